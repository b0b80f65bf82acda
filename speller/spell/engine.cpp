// The engine entry ICspl: request dispatch, per-word setup, the correction
// sequence, and the suggestion area.
#include <cstring>

#include "spell.h"
#include "userdict.h"

namespace {

int BitCount(uint32_t v) {
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

// Variety checks of every request but open and close; 0 when they pass.
int CheckVarieties(ICBuff* icb) {
    if (icb->secOffered) {
        if (BitCount(icb->secVariety) != 1 || !(icb->secVariety & icb->secOffered)) {
            icb->warning |= WARN_SECONDARY;
            return RES_FAIL;
        }
    }
    if (icb->dicVarieties == 0x80) {
        icb->variety = 0x80;
    } else {
        if (!(icb->variety & icb->dicVarieties & 0xFFF0)) {
            icb->warning |= WARN_VARIETY;
            return RES_FAIL;
        }
        if (BitCount(icb->variety & 0xF0) > 1) icb->warning |= WARN_MANY_VARIETIES;
    }
    return 0;
}

// Appends text to the word in hand when it fits.
void AppendToWord(ICBuff* icb, const char* text) {
    size_t n = strlen(text);
    if (!n || icb->wordLen + n > kMaxWord) return;
    memcpy(icb->word + icb->wordLen, text, n + 1);
    icb->wordLen = static_cast<uint16_t>(icb->wordLen + n);
}

// A word given to the first correction call keeps its period, which the
// short-word pass compares with abbreviations ("eg." for "e.g."). A Spanish
// or Italian word keeps the pronouns joined to it (the passes compare each
// stem with them joined); a Portuguese clitic prefix takes the suffix's place
// (Portuguese words take their pronouns behind them).
void WholeTypedWord(ICBuff* icb) {
    int lang = icb->settings->language;
    if ((lang == 8 || lang == 9) && icb->cliticSuffix[0]) AppendToWord(icb, icb->cliticSuffix);
    if (lang == 12 && icb->cliticPrefix[0])
        CopyBounded(icb->cliticSuffix, sizeof icb->cliticSuffix, icb->cliticPrefix, sizeof icb->cliticPrefix);
    if (icb->trailingPeriod) AppendToWord(icb, ".");
}

// First correction call: the word as the passes want it.
int StartCorrection(const char* word, ICBuff* icb) {
    if (strlen(word) < 2 && !(word[0] == 0 && icb->wordLen >= 2)) return RES_FAIL;
    // Russian written with e for jo: the passes see e where jo was typed.
    char shifted[kMaxWord + 1];
    if (icb->settings->language == 2 && icb->secVariety == 0x40 && word[0]) {
        CopyBounded(shifted, sizeof shifted, word);
        for (char* c = shifted; *c; ++c)
            if ((static_cast<unsigned char>(*c) | 0x20) == 0xA1) *c = static_cast<char>(*c + 0x44);
        word = shifted;
    }
    bool skip = false;
    int r = ICsplini(word, icb, &skip);
    if (r == RES_NOTFOUND && !icb->word[0]) return RES_NOTFOUND;
    const uint32_t* att = icb->settings->att;
    if (icb->work->typedClass == 2)
        for (int i = 0; i < icb->wordLen; ++i) icb->word[i] = ToLower(att, icb->word[i]);
    if (word[0]) {
        // Czech "-li" is the clitic suffix here too: the passes correct the
        // word before it, and each candidate gets it back.
        if (icb->settings->language == 1) {
            int len = icb->wordLen;
            ICczli(icb->word, &len, icb);
        }
        WholeTypedWord(icb);
    }
    icb->work->request = 101;
    return 0;
}

}  // namespace

bool AddSuggestion(ICBuff* icb, const char* word) {
    size_t len = strlen(word);
    if (!len || icb->suggCount >= kMaxOffsets) return false;
    // Ranking reorders the offsets, not the text: the text ends after the
    // word that lies furthest in, whichever rank it has.
    size_t used = 0;
    for (int i = 0; i < icb->suggCount; ++i) {
        const char* s = icb->suggText + icb->suggOffsets[i];
        if (!strcmp(s, word)) return false;
        size_t end = icb->suggOffsets[i] + strlen(s) + 1;
        if (end > used) used = end;
    }
    if (used + len + 1 > kSuggArea) return false;
    memcpy(icb->suggText + used, word, len + 1);
    icb->suggOffsets[icb->suggCount++] = static_cast<uint16_t>(used);
    if (icb->work) icb->work->suggCount = icb->suggCount;
    if (icb->engine) icb->engine->wordStatus |= WS_SUGGESTED;
    return true;
}

void ClearSuggestions(ICBuff* icb) {
    memset(icb->suggText, 0, sizeof icb->suggText);
    memset(icb->suggOffsets, 0, sizeof icb->suggOffsets);
    icb->suggCount = icb->secondCount = 0;
    if (icb->work) icb->work->suggCount = icb->work->secondCount = 0;
}

int ICsplini(const char* word, ICBuff* icb, bool* skip) {
    *skip = true;
    WorkRec* w = icb->work;
    EngineRec* e = icb->engine;
    ClearSuggestions(icb);
    w->entryFlags = 0;
    w->homCount = 0;
    w->softMask[0] = w->softMask[1] = 0;
    w->seam = -1;
    w->corNext = w->corStop = 0;
    w->corAdded = false;
    icb->refMask[0] = icb->refMask[1] = 0;
    icb->highlight[0] = icb->highlight[1] = 0;
    e->wordStatus = 0;
    if (icb->variety != e->lastVariety || icb->secVariety != e->lastSecVariety) {
        CacheClear(icb);
        e->lastVariety = icb->variety;
        e->lastSecVariety = icb->secVariety;
    }
    if (!word[0]) return RES_NOTFOUND;
    icb->cliticPrefix[0] = icb->cliticSuffix[0] = 0;
    int pre = ICpre(const_cast<char*>(word), icb);
    if (pre == RES_UNCHECKED) {
        int u = icb->wordLen ? ICusrver(icb->word, icb->wordLen, icb) : RES_NOTFOUND;
        if (u == RES_FOUND) return RES_FOUND;
        if (icb->flags & FL_EXCLUDED) return RES_NOTFOUND;
        ICdblchk(icb);
        return (icb->flags & FL_CAPS) ? RES_SUGGESTED : RES_UNCHECKED;
    }
    if (pre == RES_WILDCARDS && w->request == REQ_VERIFY) return RES_NOTFOUND;
    if (pre == RES_SUGGESTED && (icb->detail & DT_TWO_ALTS)) return RES_SUGGESTED;
    *skip = false;
    icb->replacement[0] = 0;
    return pre;
}

int ICspl(const char* word, ICBuff* icb) {
    icb->flags = 0;
    int32_t req = icb->request;
    if (req != REQ_OPEN && !(icb->status & ST_OPEN)) {
        icb->flags = FL_NOT_OPEN;
        return icb->result = RES_FAIL;
    }
    if (req != REQ_OPEN && req != REQ_CLOSE) {
        if (CheckVarieties(icb)) return icb->result = RES_FAIL;
        size_t len = word[0] ? strlen(word) : icb->wordLen;
        if (len > kMaxWord) return icb->result = RES_FAIL;
        icb->work->variety = icb->variety;
        icb->work->secVariety = icb->secVariety;
        // Later correction requests keep the pass the work record reached.
        if (req <= REQ_CORRECT) icb->work->request = req;
    }
    int r = RES_FAIL;
    if (req == REQ_OPEN) {
        icb->status = 0;
        icb->warning = 0;
        r = ICint(icb) ? RES_FAIL : 0;
        if (r) ICtrm(icb);
        return icb->result = r;
    }
    if (req == REQ_CLOSE) return icb->result = ICtrm(icb);
    if (req == REQ_VERIFY) {
        if (!word[0]) return icb->result = RES_FAIL;
        bool skip = false;
        r = ICsplini(word, icb, &skip);
        if (!skip) {
            r = ICprever(icb->word, r, icb);
            ICdblchk(icb);
        }
        return icb->result = r;
    }
    WorkRec* w = icb->work;
    if (req == REQ_CORRECT) {
        r = StartCorrection(word, icb);
        if (r) return icb->result = r;
        req = 101;
    }
    if (req == 101) {
        w->candLimit = 20;
        uint16_t before = icb->suggCount;
        int c = ICcorrect(icb->word, icb);
        if (c == 0 && icb->suggCount <= 20 && icb->suggCount == before) {
            w->request = 103;
            r = RES_EXHAUSTED;
        } else {
            r = RES_FOUND;
        }
    } else if (req >= 103 && req <= 107) {
        if (req == 103) {
            ClearSuggestions(icb);
            req = 104;
        }
        for (w->request = req; w->request <= 107; ++w->request) ICusrcor(icb);
        r = icb->suggCount ? RES_FOUND : RES_NOTFOUND;
        if (r == RES_NOTFOUND) r = RES_EXHAUSTED;
    } else if (req >= 108) {
        r = RES_EXHAUSTED;
    }
    icb->request = w->request;
    return icb->result = r;
}

