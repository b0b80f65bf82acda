// Compound-aware verification: the whole word first, then the letter 0xDF
// typed as ss, leading digits and the split search; and the spelling variants
// of words whose spelling changes at a seam (old and new forms point at each
// other through the replacement area).
#include <windows.h>

#include <cstring>

#include "compound.h"
#include "lookup.h"
#include "userdict.h"

namespace {

// The homographs of the word in hand, kept across the look-ups of a rebuild.
struct Homographs {
    explicit Homographs(const WorkRec* w) : count(w->homCount), entryFlags(w->entryFlags) {
        memcpy(cls, w->homClass, sizeof cls);
        memcpy(mask, w->homMask, sizeof mask);
        memcpy(flags, w->homFlags, sizeof flags);
    }
    void Restore(WorkRec* w) const {
        w->homCount = count;
        w->entryFlags = entryFlags;
        memcpy(w->homClass, cls, sizeof cls);
        memcpy(w->homMask, mask, sizeof mask);
        memcpy(w->homFlags, flags, sizeof flags);
    }
    uint16_t count, entryFlags;
    uint8_t cls[kMaxHomographs];
    uint32_t mask[kMaxHomographs][2];
    uint16_t flags[kMaxHomographs];
};

// ICcmpsft: a main-dictionary word not excluded by a user dictionary.
bool Acceptable(const char* word, int len, ICBuff* icb) {
    if (ICget(word, len, icb) != RES_FOUND) return false;
    uint32_t flags = icb->flags;
    uint16_t detail = icb->detail;
    ICusrver(word, len, icb);
    bool excluded = (icb->flags & FL_EXCLUDED) != 0;
    icb->flags = flags;
    icb->detail = detail;
    return !excluded;
}

// Spelling at a seam (ICcmpsmh): forward writes ck as kk and two equal letters
// before another letter as three; reverse undoes both. The first form that is
// a word goes to out: 2 forward, 10 reverse; 11 none.
int Respell(const char* word, int len, bool reverse, char* out, ICBuff* icb) {
    bool german = icb->settings->language == 6;
    for (int i = 1; i < len; ++i) {
        char t[kMaxWord + 2];
        int n = -1;
        if (!reverse) {
            if (german && word[i - 1] == 'c' && word[i] == 'k') {
                memcpy(t, word, len + 1);
                t[i - 1] = 'k';
                n = len;
            } else if (word[i - 1] == word[i] && (i + 1 >= len || word[i + 1] != word[i]) &&
                       (i < 2 || word[i - 2] != word[i]) && len < kMaxWord) {
                memcpy(t, word, i);
                t[i] = word[i];
                memcpy(t + i + 1, word + i, len - i + 1);
                n = len + 1;
            }
        } else {
            if (german && word[i - 1] == 'k' && word[i] == 'k') {
                memcpy(t, word, len + 1);
                t[i - 1] = 'c';
                n = len;
            } else if (i + 1 < len && word[i - 1] == word[i] && word[i + 1] == word[i]) {
                memcpy(t, word, i);
                memcpy(t + i, word + i + 1, len - i);
                n = len - 1;
            }
        }
        if (n > 0 && Acceptable(t, n, icb)) {
            memcpy(out, t, n + 1);
            return reverse ? RES_FOUND : RES_SUGGESTED;
        }
    }
    return RES_NOTFOUND;
}

// The typed capitals carried over to a word of another length (positions after
// the seam follow it).
void Recapitalise(char* word, ICBuff* icb) {
    const WorkRec* w = icb->work;
    const uint32_t* att = icb->settings->att;
    int len = static_cast<int>(strlen(word));
    if (w->typedClass == 2) {
        for (int i = 0; i < len; ++i) word[i] = ToUpper(att, word[i]);
    } else if (w->typedClass == 1 || (w->typedClass == 3 && MaskHas(w->typedMask, 0))) {
        word[0] = ToUpper(att, word[0]);
    }
}

// ICcmpmnd: a found word with a variant mark; its other spelling goes to the
// replacement area. The verdict stays 10.
void OtherSpelling(const char* word, int len, ICBuff* icb) {
    WorkRec* w = icb->work;
    if (!(w->entryFlags & (EF_ALT | EF_NOPOS)) || icb->softHyphenOption) return;
    Homographs keep(w);
    char out[kMaxWord + 2];
    int r = Respell(word, len, (w->entryFlags & EF_ALT) != 0, out, icb);
    keep.Restore(w);
    if (r == RES_NOTFOUND) return;
    Recapitalise(out, icb);
    CopyBounded(icb->replacement, sizeof icb->replacement, out);
    icb->detail |= DT_USER_REPL_AREA | (r == RES_SUGGESTED ? DT_SEAM : DT_USER_REPL);
}

// A found compound stands for one homograph of the combined class.
void CompoundHomograph(ICBuff* icb, int cls) {
    WorkRec* w = icb->work;
    w->homCount = 1;
    w->homClass[0] = static_cast<uint8_t>(cls);
    w->homMask[0][0] = w->homMask[0][1] = 0;
    if (cls == 1) MaskSet(w->homMask[0], 0);
    if (cls == 2)
        for (int i = 0; i < icb->wordLen; ++i) MaskSet(w->homMask[0], i);
    w->homFlags[0] = 0;
    w->homComp[0] = 0;
    w->entryFlags = 0;
}

// ICcmpspc: capitals SS for 0xDF, and a dictionary word behind leading digits.
int Special(char* word, int len, ICBuff* icb) {
    WorkRec* w = icb->work;
    const uint32_t* att = icb->settings->att;
    if (w->typedClass == 2) {
        for (int i = 0; i + 1 < len; ++i) {
            if (word[i] != 's' || word[i + 1] != 's') continue;
            char t[kMaxWord + 1];
            memcpy(t, word, i);
            t[i] = static_cast<char>(0xDF);
            memcpy(t + i + 1, word + i + 2, len - i - 1);
            if (ICverify(t, len - 1, icb) == RES_FOUND) {
                icb->engine->wordStatus |= WS_IN_MAIN;
                CompoundHomograph(icb, 2);
                return RES_FOUND;
            }
        }
    }
    int d = 0;
    while (d < len && (Att(att, word[d]) & AT_DIGIT)) ++d;
    if (d > 0 && d < len) {
        if (ICget(word + d, len - d, icb) == RES_FOUND)
            for (int h = 0; h < w->homCount; ++h)
                if (w->homClass[h] == 0 || (w->homFlags[h] & 0x11)) {
                    CompoundHomograph(icb, w->typedClass);
                    return RES_FOUND;
                }
    }
    return RES_NOTFOUND;
}

}  // namespace

int ICcompound(char* word, int len, ICBuff* icb) {
    WorkRec* w = icb->work;
    CompoundState* st = static_cast<CompoundState*>(icb->compoundArea);
    const uint32_t* att = icb->settings->att;
    bool german = icb->settings->language == 6;
    if (!st) return ICverify(word, len, icb);
    memset(st, 0, sizeof *st);
    st->lookups = kCompoundLookups;
    icb->highlight[0] = icb->highlight[1] = 0;
    int r = ICverify(word, len, icb);
    if (r == RES_FOUND) OtherSpelling(word, len, icb);
    // After a leading hyphen a word that may stand as a right part ("-zimmer")
    // ends a compound written apart.
    if (r == RES_FOUND && icb->leadingHyphen)
        for (int h = 0; h < w->homCount; ++h)
            if (w->homFlags[h] & EF_08) st->result |= CR_HYPHEN_RIGHT;
    if (r != RES_NOTFOUND || (icb->detail & DT_USER_FOUND) || (icb->flags & FL_EXCLUDED)) return r;
    if (german && w->typedClass == 0 && !icb->leadingHyphen && !(Att(att, word[0]) & AT_DIGIT))
        return RES_NOTFOUND;   // German compounds are nouns: lower case is no compound
    if (Special(word, len, icb) == RES_FOUND) return RES_FOUND;
    // Compounds join words: a token with other characters (a path, an address)
    // is none, and would only spend the split search's look-ups.
    for (int i = 0; i < len; ++i)
        if (!IsLetter(att, word[i]) && word[i] != '-' && word[i] != '\'') return RES_NOTFOUND;
    r = ICcmp(word, len, icb, 0);
    if (r == RES_NOTFOUND) {
        w->homCount = 0;
        return RES_NOTFOUND;
    }
    icb->engine->wordStatus |= WS_COMPOUND;
    CompoundHomograph(icb, ICcomcap(st->leftClass, 0));
    if (r == RES_FOUND) return RES_FOUND;
    char out[kMaxWord + 1];
    CopyBounded(out, sizeof out, st->corrected);
    Recapitalise(out, icb);
    if (st->result & CR_REPL_AREA) {
        // Another spelling of an accepted compound: the word stands, the
        // other form is offered beside it.
        CopyBounded(icb->replacement, sizeof icb->replacement, out);
        bool spelling = st->result & (CR_HL_DOUBLE | CR_HYPHEN_FORM | CR_DIAERESIS);
        icb->detail |= DT_USER_REPL_AREA | (spelling ? DT_USER_REPL : DT_SEAM);
        MaskSet(icb->highlight, st->seam1 ? st->seam1 - 1 : 0);
        return RES_FOUND;
    }
    ClearSuggestions(icb);
    AddSuggestion(icb, out);
    icb->flags |= FL_COMPOUND_SUGG;
    icb->engine->wordStatus |= WS_SUGGESTED;
    return RES_SUGGESTED;
}
