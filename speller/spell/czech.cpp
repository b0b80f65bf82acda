// Czech: negation and the conditional "-li".
//
// The dictionary stores a negated form ("nemám") not as a word of its own: the
// form it negates ("mám") carries the negation mark, so a word beginning with
// "ne" is first looked up without it. A word that only begins so ("nebo",
// "nerv") is found as it stands.
#include <cstring>

#include "lookup.h"
#include "spell.h"
#include "typed.h"
#include "userdict.h"

namespace {

// Keeps only the homographs that carry the negation mark; false when none does.
bool KeepNegatable(WorkRec* w) {
    int n = 0;
    for (int h = 0; h < w->homCount; ++h) {
        if (!(w->homFlags[h] & EF_NEGATION)) continue;
        w->homClass[n] = w->homClass[h];
        w->homMask[n][0] = w->homMask[h][0];
        w->homMask[n][1] = w->homMask[h][1];
        w->homFlags[n] = w->homFlags[h];
        w->homComp[n] = w->homComp[h];
        w->homPos[n] = w->homPos[h];
        w->homClitic[n] = w->homClitic[h];
        ++n;
    }
    w->homCount = static_cast<uint16_t>(n);
    if (n) w->entryFlags = w->homFlags[0];
    return n > 0;
}

// The proposals were made for the negated form: "ne" goes back in front, as typed.
void PrefixSuggestions(ICBuff* icb, const uint32_t* typedMask) {
    const uint32_t* att = icb->settings->att;
    char words[kMaxOffsets][kMaxWord + 1];
    int n = icb->suggCount;
    for (int k = 0; k < n; ++k) {
        words[k][0] = MaskHas(typedMask, 0) ? ToUpper(att, 'n') : 'n';
        words[k][1] = MaskHas(typedMask, 1) ? ToUpper(att, 'e') : 'e';
        CopyBounded(words[k] + 2, kMaxWord - 1, icb->suggText + icb->suggOffsets[k]);
    }
    ClearSuggestions(icb);
    for (int k = 0; k < n; ++k) AddSuggestion(icb, words[k]);
}

}  // namespace

void ICczli(char* word, int* len, ICBuff* icb) {
    int n = *len;
    if (n < 5 || memcmp(word + n - 3, "-li", 3)) return;
    n -= 3;
    word[n] = 0;
    *len = n;
    icb->wordLen = static_cast<uint16_t>(n);
    CopyBounded(icb->cliticSuffix, sizeof icb->cliticSuffix, "-li");
    // The hyphen went with the suffix.
    if (n < 64) icb->hyphenMask[n / 32] &= ~(0x80000000u >> (n % 32));
}

int ICczneg(char* word, int len, ICBuff* icb) {
    if (len <= 2 || word[0] != 'n' || word[1] != 'e') return RES_NOTFOUND;
    // The user dictionaries judge the word as typed (an entry, an exclusion).
    uint32_t flags = icb->flags;
    int u = ICusrver(word, len, icb);
    bool user = u == RES_FOUND || u == RES_SUGGESTED || (icb->flags & FL_EXCLUDED);
    icb->flags = flags;
    if (user) return RES_NOTFOUND;
    WorkRec* w = icb->work;
    const uint32_t* att = icb->settings->att;
    char* rest = word + 2;
    int rl = len - 2;
    TypedState keep(w);
    uint32_t mask[2];
    SubMask(keep.mask_, 2, rl, mask);
    w->typedMask[0] = mask[0];
    w->typedMask[1] = mask[1];
    w->typedClass = static_cast<uint8_t>(ClassOf(rest, rl, mask, att));
    if (ICget(rest, rl, icb) != RES_FOUND || !KeepNegatable(w)) return RES_NOTFOUND;
    icb->engine->wordStatus |= WS_IN_MAIN;
    int r = ICfndchk(rest, icb);
    if (r == RES_SUGGESTED) PrefixSuggestions(icb, keep.mask_);
    return r;
}
