// Checking words: verification, corrections and the previous word.
#include <cstring>

#include "interface.h"
#include "speller.h"

namespace {

// Turns engine results into the answers the client's calls return. OurVerify converts the word,
// runs the engine and may leave one or two replacements in the process-wide onealt and twoalt,
// with doalts set. A following OurCorrect hands those out instead of searching; otherwise it runs
// the engine in correction mode and copies at most ten proposals. Both need the block and the
// globals that OurInit prepared.
void SetAlt(char* alt, const char* word) { CopyBounded(alt, 80, word); }

// Where the word lies inside the token the client passed.
void WordBounds(const ICBuff* icb, const char* token, WORD* start, WORD* count) {
    int s = 0, e = 0;
    uint32_t pf = 0;
    SLpar(token, &s, &e, &pf, att_tab);
    int n = static_cast<int>(strlen(token));
    // SLpar reports end 0 for an empty token, which would count one character; -1 makes the count
    // 0.
    if (n == 0) e = -1;
    int c = e - s + 1;
    // The two flags widen the span over a neighbour SLpar stripped: for "etc." with span 0 to 2,
    // the after flag raises the count from 3 to 4.
    if ((icb->flags & FL_BEFORE_BELONGS) && s > 0) {
        --s;
        ++c;
    }
    if ((icb->flags & FL_AFTER_BELONGS) && s + c < n) ++c;
    if (start) *start = static_cast<WORD>(s);
    if (count) *count = static_cast<WORD>(c < 0 ? 0 : c);
}

// Order matters: a repeated word is reported before anything else, and slash or dash words get
// their own answers only under extra processing.
int NotFound(const ICBuff* icb, const char* word) {
    if (icb->flags & FL_REPEATED) return SPELL_REPEATED;
    if (icb->detail & DT_HYPHEN_PARTS) return SPELL_CORRECT;
    if (DoExtraProcessing) {
        if (strchr(word, '/')) return SPELL_SLASH_WORD;
        if (strstr(word, "--") || strchr(word, static_cast<char>(CH_DASH))) return SPELL_DASH_WORD;
    }
    return SPELL_NOT_FOUND;
}

}  // namespace

extern "C" int WINAPI OurVerify(void* block, const char* word, DWORD length, WORD* start, WORD* count, DWORD) {
    ICBuff* icb = static_cast<ICBuff*>(block);
    if (!icb || !word) return SPELL_FAILURE;
    length = LOWORD(length);
    size_t len = length ? length : strlen(word);
    // An overlong word passes as correct without reaching the engine, and start and count stay as
    // the caller set them.
    if (len > kMaxWord) return SPELL_CORRECT;
    char local[kMaxWord + 1];
    ToInternal(word, static_cast<int>(len), local);
    // Clears what the previous word left, so that OurCorrect cannot offer its replacements for
    // this one.
    doalts = 0;
    onealt[0] = twoalt[0] = 0;
    EndListings(icb);
    icb->request = REQ_VERIFY;
    int r = ICspl(local, icb);
    if (icb->settings) WordBounds(icb, local, start, count);
    switch (r) {
    case RES_SUGGESTED:
        if (icb->detail & DT_TWO_ALTS) {
            // The second replacement starts right after the first one's terminator.
            SetAlt(onealt, icb->suggText);
            SetAlt(twoalt, icb->suggText + strlen(icb->suggText) + 1);
        } else if (!(icb->flags & 0x3)) {
            // French keeps the clitics split off the word around the replacement.
            char alt[80] = "";
            size_t n = 0;
            if (CurrentLanguage == 5) {
                CopyBounded(alt, sizeof alt, icb->cliticPrefix, sizeof icb->cliticPrefix);
                n = strlen(alt);
            }
            CopyBounded(alt + n, sizeof alt - n, icb->suggText);
            n = strlen(alt);
            if (CurrentLanguage == 5) CopyBounded(alt + n, sizeof alt - n, icb->cliticSuffix, sizeof icb->cliticSuffix);
            SetAlt(onealt, alt);
        }
        doalts = 1;
        return NotFound(icb, local);
    case RES_CONDITIONAL:
    case RES_NOTFOUND:
        return NotFound(icb, local);
    case RES_UNCHECKED:
        return SPELL_CORRECT;
    case RES_FOUND:
        if ((icb->detail & DT_USER_FOUND) && CaseSensUserDict) {
            const uint32_t* typed = icb->work->typedMask;
            return typed[0] == icb->refMask[0] && typed[1] == icb->refMask[1] ? SPELL_CORRECT : SPELL_NOT_FOUND;
        }
        if (icb->flags & FL_REPEATED) return SPELL_REPEATED;
        if ((icb->detail & DT_USER_REPL) && (icb->detail & DT_USER_REPL_AREA)) {
            SetAlt(onealt, icb->replacement);
            doalts = 1;
            return SPELL_NOT_FOUND;
        }
        return SPELL_CORRECT;
    default:
        return r;
    }
}

extern "C" int WINAPI OurCorrect(void* block, const char* word, DWORD length, char (*slots)[SPELL_SLOT_SIZE],
                                 WORD* count, DWORD firstSlot, DWORD mode) {
    ICBuff* icb = static_cast<ICBuff*>(block);
    *count = 0;
    firstSlot = LOWORD(firstSlot);
    length = LOWORD(length);
    if (doalts) {
        // doalts may be set with no text stored, and that means there is nothing to propose.
        if (!onealt[0]) return SPELL_NO_SUGGESTIONS;
        ToClient(onealt, slots[firstSlot + 1], SPELL_SLOT_SIZE);
        *count = 1;
        if (twoalt[0]) {
            ToClient(twoalt, slots[firstSlot + 2], SPELL_SLOT_SIZE);
            *count = 2;
        }
        // doalts stays set while the texts are emptied, so asking again yields no suggestions
        // instead of a search.
        onealt[0] = twoalt[0] = 0;
        return SPELL_LIST_READY;
    }
    char local[kMaxWord + 1] = "";
    if (length != SPELL_NO_WORD) {
        size_t len = length ? length : strlen(word);
        ToInternal(word, static_cast<int>(len > kMaxWord ? kMaxWord : len), local);
    }
    // Only raised, so a request already at correction or beyond is kept until OurVerify resets it.
    if (icb->request < REQ_CORRECT) icb->request = REQ_CORRECT;
    int r = ICspl(local, icb);
    if (r == RES_NOTFOUND) return SPELL_NO_SUGGESTIONS;
    // Unless the whole list is wanted at once, an unfinished search returns the count so far and
    // fills no slots.
    if (r != RES_EXHAUSTED && mode != SPELL_LIST_AT_ONCE) return icb->suggCount;
    int n = icb->suggCount > 10 ? 10 : icb->suggCount;
    // Slot firstSlot itself is left alone: three proposals with firstSlot 0 land in slots 1 to 3.
    for (int k = 0; k < n; ++k) ToClient(icb->suggText + icb->suggOffsets[k], slots[firstSlot + 1 + k], SPELL_SLOT_SIZE);
    *count = static_cast<WORD>(n);
    return icb->suggCount > 10 ? SPELL_MORE_THAN_TEN : SPELL_LIST_READY;
}

extern "C" int WINAPI ClearPrevWord(void* block) {
    static_cast<ICBuff*>(block)->prevWord[0] = 0;
    return 1;
}
