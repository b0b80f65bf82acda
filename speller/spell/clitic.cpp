// Clitics and elision (French): articles and pronouns that lost their vowel
// before an apostrophe ("l'", "qu'", "jusqu'"), enclitic pronouns after a
// hyphen ("-moi", "-t-il"), and the apostrophe an elision was typed without.
// The clitic section says which clitics exist and what they join; each
// entry's clitic class says what the stem takes.
#include <windows.h>

#include <cstring>

#include "lookup.h"
#include "userdict.h"

namespace {

constexpr uint16_t CB_SUBJECT = 0x8000;   // a subject pronoun after a verb
enum : uint32_t { CF_CONDITION = 0x01, CF_AGREEMENT = 0x02, CF_LONE = 0x10, CF_ELISION = 0x2000 };
constexpr int kMaxClitic = 9;

// SFcltchk: the compatibility bits of word[start..end) in the clitic table,
// or 0 when it is no clitic.
uint16_t CliticBits(const ICBuff* icb, const char* word, int start, int end) {
    const uint8_t* t = icb->engine->section[SEC_CLITIC];
    unsigned count = icb->engine->sectionSize[SEC_CLITIC] / 4u;
    if (!t || !count || (count & (count - 1)) || end - start < 1) return 0;
    unsigned h, x;
    SLfun(word + start, end - start, &h, &x);
    unsigned slot = x & (count - 1);
    unsigned grow = h & 7;
    int step = 3 - static_cast<int>(grow);
    for (int probe = 0; probe < 9; ++probe) {
        const uint8_t* e = t + 4 * slot;
        uint32_t v = (uint32_t(e[0]) << 24) | (uint32_t(e[1]) << 16) | (uint32_t(e[2]) << 8) | e[3];
        if (!v) return 0;
        if ((v & 0x7FFF) == (h & 0x7FFF)) return static_cast<uint16_t>(v >> 16);
        step += 2 * static_cast<int>(grow);
        slot = static_cast<unsigned>((static_cast<int>(slot) + step) % static_cast<int>(count) +
                                     static_cast<int>(count)) % count;
    }
    return 0;
}

// Stem bits from an entry's clitic class (French): prefixes from the low four
// bits, suffixes from bits 4-6.
uint16_t PrefixBits(uint8_t c) {
    static const uint16_t kBits[16] = {0, 1, 2, 4, 8, 0, 0x10, 0x20, 0x40};
    return kBits[c & 0x0F];
}
uint16_t SuffixBits(uint8_t c) {
    int k = (c & 0x70) >> 4;
    return k >= 1 && k <= 6 ? static_cast<uint16_t>(0x80 << (k - 1)) : 0;
}

// Looks the stem word[start..end) up; the OR of its homographs' prefix and
// suffix bits. False when it is no word.
bool Stem(const char* word, int start, int end, ICBuff* icb, uint16_t* pre, uint16_t* suf) {
    *pre = *suf = 0;
    int len = end - start;
    if (len < 1 || len > kMaxWord) return false;
    char stem[kMaxWord + 1];
    memcpy(stem, word + start, len);
    stem[len] = 0;
    WorkRec* w = icb->work;
    if (ICget(stem, len, icb) != RES_FOUND) return false;
    for (int h = 0; h < w->homCount; ++h) {
        *pre |= PrefixBits(w->homClitic[h]);
        *suf |= SuffixBits(w->homClitic[h]);
    }
    return true;
}

bool EndsWith(const char* word, int len, const char* tail) {
    int n = static_cast<int>(strlen(tail));
    return len >= n && !memcmp(word + len - n, tail, n);
}

bool OneOf(const char* s, const char* const* list) {
    for (; *list; ++list)
        if (!strcmp(s, *list)) return true;
    return false;
}

// French subject pronoun after a verb: the verb's ending decides which forms
// it takes ("donne-t-il", "dit-il", "ai-je").
bool Agrees(const char* stem, int len, const char* pronoun) {
    static const char* const kT[] = {"t-il", "t-elle", "t-on", nullptr};
    static const char* const kDT[] = {"il", "elle", "on", nullptr};
    static const char* const kNT[] = {"il", "elle", "on", "ils", "elles", nullptr};
    static const char* const kS[] = {"je", "tu", "y", "en", "y-en", nullptr};
    static const char* const kX[] = {"je", "tu", nullptr};
    static const char* const kZ[] = {"y", "en", "y-en", nullptr};
    if (len < 1) return false;
    const char* p = pronoun + 1;   // past the hyphen
    switch (stem[len - 1]) {
    case 'a': case 'c': case 'e': return OneOf(p, kT);
    case 'd': case 't': return OneOf(p, EndsWith(stem, len, "nt") ? kNT : kDT);
    case 'i': return EndsWith(stem, len, "ai") && !strcmp(p, "je");
    case 's': return OneOf(p, kS);
    case 'x': return OneOf(p, kX);
    case 'z': return OneOf(p, kZ);
    case '\xE9': return !strcmp(p, "je");
    default: return false;
    }
}

// Elision comes before a vowel, a mute h and the adverb y ("n'y", "s'y").
bool StartsAsVowel(const ICBuff* icb, char c) {
    return (Att(icb->settings->att, c) & AT_VOWEL) || c == 'h' || c == 'y';
}

// The stem alone stays in the word; prefix and suffix go beside it.
void Split(ICBuff* icb, const char* word, int len, int start, int end) {
    CopyBounded(icb->cliticPrefix, sizeof icb->cliticPrefix, word, start);
    CopyBounded(icb->cliticSuffix, sizeof icb->cliticSuffix, word + end, len - end);
    char stem[kMaxWord + 1];
    CopyBounded(stem, sizeof stem, word + start, end - start);
    CopyBounded(icb->word, sizeof icb->word, stem);
    icb->wordLen = static_cast<uint16_t>(end - start);
    icb->engine->wordStatus |= WS_CLITIC;
}

int Prefixed(const char* word, int len, ICBuff* icb) {
    const char* apos = static_cast<const char*>(memchr(word, '\'', len < kMaxClitic ? len : kMaxClitic));
    if (!apos) return RES_NOTFOUND;
    int p = static_cast<int>(apos - word) + 1;
    uint16_t bits = CliticBits(icb, word, 0, p);
    if (!bits) return RES_NOTFOUND;
    if (p == len) {
        icb->flags |= CF_LONE;
        return RES_CONDITIONAL;
    }
    uint16_t pre, suf;
    if (!Stem(word, p, len, icb, &pre, &suf)) return RES_NOTFOUND;
    Split(icb, word, len, p, len);
    if (!(bits & pre) || !StartsAsVowel(icb, word[p])) {
        icb->flags |= CF_CONDITION;   // a word, but no elision before it
        return RES_CONDITIONAL;
    }
    return RES_FOUND;
}

int Suffixed(const char* word, int len, ICBuff* icb) {
    for (int k = len < 12 ? len : 12; k >= 2; --k) {
        int at = len - k;
        if (word[at] != '-') continue;
        uint16_t bits = CliticBits(icb, word, at, len);
        if (!bits) continue;
        if (at == 0) {
            icb->flags |= CF_LONE;
            return RES_CONDITIONAL;
        }
        uint16_t pre, suf;
        if (!Stem(word, 0, at, icb, &pre, &suf)) continue;
        Split(icb, word, len, 0, at);
        if (!(bits & suf) || ((bits & CB_SUBJECT) && !Agrees(word, at, icb->cliticSuffix))) {
            icb->flags |= CF_AGREEMENT;
            return RES_CONDITIONAL;
        }
        return RES_FOUND;
    }
    return RES_NOTFOUND;
}

// An elision typed without its apostrophe ("lhomme"): proposes "l'homme".
int MissingApostrophe(const char* word, int len, ICBuff* icb) {
    if (len <= 2 || icb->trailingPeriod || !strchr("cdjlmnstv", word[0]) || len + 1 > kMaxWord) return RES_NOTFOUND;
    char with[kMaxWord + 1] = {word[0], '\''};
    uint16_t bits = CliticBits(icb, with, 0, 2);
    uint16_t pre, suf;
    if (!bits || !StartsAsVowel(icb, word[1]) || !Stem(word, 1, len, icb, &pre, &suf) || !(bits & pre))
        return RES_NOTFOUND;
    memcpy(with + 2, word + 1, len - 1);
    with[len + 1] = 0;
    if (icb->work->typedClass == 1 || icb->work->typedClass == 2) with[0] = ToUpper(icb->settings->att, with[0]);
    ClearSuggestions(icb);
    AddSuggestion(icb, with);
    icb->flags |= CF_ELISION;
    icb->engine->wordStatus |= WS_SUGGESTED;
    return RES_SUGGESTED;
}

}  // namespace

int ICclitic(char* word, ICBuff* icb) {
    int len = static_cast<int>(strnlen(word, kMaxWord));
    icb->cliticPrefix[0] = icb->cliticSuffix[0] = 0;
    if (icb->settings->language != 5 || len < 2) return RES_NOTFOUND;
    if (ICget(word, len, icb) == RES_FOUND) return RES_NOTFOUND;   // a word of its own
    char copy[kMaxWord + 1];
    memcpy(copy, word, len + 1);   // the splits rewrite icb->word
    int r = Prefixed(copy, len, icb);
    if (r == RES_NOTFOUND) r = Suffixed(copy, len, icb);
    if (r == RES_NOTFOUND) r = MissingApostrophe(copy, len, icb);
    if (r == RES_NOTFOUND) {
        icb->cliticPrefix[0] = icb->cliticSuffix[0] = 0;
        CopyBounded(icb->word, sizeof icb->word, copy);
        icb->wordLen = static_cast<uint16_t>(len);
    }
    return r;
}
