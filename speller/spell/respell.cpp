// Words not found as typed that the dictionary writes with other letters:
// Russian jo (in the variety that judges it) and Dutch accents of emphasis.
#include <cstring>

#include "spell.h"

namespace {

constexpr char kJo = static_cast<char>(0xA1), kE = static_cast<char>(0xE5);
// A word with more e's than this is not tried with every jo among them.
constexpr int kJoPlaces = 6;

int Lookup(char* word, int len, ICBuff* icb) {
    return icb->settings->compoundRules ? ICcompound(word, len, icb) : ICverify(word, len, icb);
}

// Proposes `form` (found, lower case) capitalised as the dictionary wants it,
// else as the word was typed.
int Propose(char* form, int len, ICBuff* icb) {
    if (ICcapcod(form, icb) == RES_FOUND) {
        const WorkRec* w = icb->work;
        SLrecap(form, len, w->typedClass, w->typedMask, w->typedClass, icb->settings->att);
        ClearSuggestions(icb);
        AddSuggestion(icb, form);
    }
    icb->flags |= FL_CORRECTED;
    return RES_SUGGESTED;
}

// Russian: jo typed where the dictionary writes e stands; e typed where it
// writes jo proposes the form with jo.
int Jo(const char* word, int len, ICBuff* icb) {
    char t[kMaxWord + 1];
    memcpy(t, word, len + 1);
    bool jo = false;
    for (int i = 0; i < len; ++i)
        if (t[i] == kJo) {
            t[i] = kE;
            jo = true;
        }
    if (jo && ICverify(t, len, icb) == RES_FOUND) {
        int r = ICfndchk(t, icb);
        // A capitalisation proposal keeps the jo typed.
        if (r == RES_SUGGESTED && icb->suggCount == 1) {
            char* s = icb->suggText + icb->suggOffsets[0];
            for (int i = 0; i < len && s[i]; ++i)
                if (word[i] == kJo) s[i] = kJo;
        }
        return r;
    }
    int places[kJoPlaces], n = 0;
    for (int i = 0; i < len; ++i)
        if (word[i] == kE) {
            if (n == kJoPlaces) return RES_NOTFOUND;
            places[n++] = i;
        }
    for (int set = 1; set < (1 << n); ++set) {
        memcpy(t, word, len + 1);
        for (int k = 0; k < n; ++k)
            if (set & (1 << k)) t[places[k]] = kJo;
        if (ICverify(t, len, icb) == RES_FOUND) return Propose(t, len, icb);
    }
    return RES_NOTFOUND;
}

// Dutch: a word typed with accents of emphasis ("vóór", "dát") proposes the
// dictionary's word without them.
int DutchAccents(const char* word, int len, ICBuff* icb) {
    char t[kMaxWord + 1];
    memcpy(t, word, len + 1);
    uint16_t flags = icb->work->workFlags;
    int changed = ICremacc(t, 3, icb);
    icb->work->workFlags = flags;
    if (!changed) return RES_NOTFOUND;
    int r = Lookup(t, len, icb);
    if (r == RES_SUGGESTED) return r;   // a corrected compound
    return r == RES_FOUND ? Propose(t, len, icb) : RES_NOTFOUND;
}

}  // namespace

int ICrespell(char* word, int len, ICBuff* icb) {
    int lang = icb->settings->language;
    if (lang == 2 && icb->secVariety == 0x40) return Jo(word, len, icb);
    if (lang == 11) return DutchAccents(word, len, icb);
    if (lang == LNG_GREEK) return ICgrcaps(word, len, icb);
    return RES_NOTFOUND;
}
