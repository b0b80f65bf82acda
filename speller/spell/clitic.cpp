// Clitics and elision in the Romance languages: articles, prepositions and
// pronouns that lost their vowel before an apostrophe ("l'", "dell'", "qu'"),
// enclitic pronouns behind a verb, joined directly ("hacerlo", "prenderselo")
// or by a hyphen or apostrophe ("donne-t-il", "fer-ho", "veure'l",
// "fazê-lo"), and the apostrophe an elision was typed without. The clitic
// section says which clitics exist and what they join; each entry's clitic
// class says what the stem takes (cliticrules.cpp reads them per language).
#include <windows.h>

#include <cstring>

#include "clitic.h"
#include "lookup.h"
#include "userdict.h"

namespace {

constexpr int kMaxClitic = 9;

// Elision comes before a vowel, a mute h and, in French, the adverb y ("n'y").
bool StartsAsVowel(const ICBuff* icb, char c) {
    uint32_t a = Att(icb->settings->att, c);
    return (a & (AT_VOWEL | AT_H)) || c == 'h' || (icb->settings->language == kFrench && c == 'y');
}

// Italian: words written with an apostrophe that elide only before e and i.
bool FrontVowelOnly(const char* prefix) {
    return !strcmp(prefix, "c'") || !strcmp(prefix, "ch'") || !strcmp(prefix, "finch'");
}

// The elision rules once the prefix's bits fit the stem's.
int Elision(ICBuff* icb, const char* prefix, const char* stem) {
    const uint32_t* att = icb->settings->att;
    int lang = icb->settings->language;
    bool vowel = StartsAsVowel(icb, stem[0]);
    if (lang == kItalian) {
        if (!vowel) {
            if (stem[1] && (Att(att, stem[1]) & AT_VOWEL)) {
                icb->flags |= CF_CONDITION;
                return RES_CONDITIONAL;
            }
            return RES_FOUND;
        }
        if (FrontVowelOnly(prefix) && !(Att(att, stem[0]) & AT_FRONT_VOWEL)) {
            icb->flags |= CF_CONDITION;
            return RES_CONDITIONAL;
        }
        return RES_FOUND;
    }
    if (!vowel) {
        icb->flags |= CF_CONDITION;   // a word, but no elision before it
        return RES_CONDITIONAL;
    }
    return RES_FOUND;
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

// French of France and Spanish of Spain write capitals without their accents:
// a capitalised stem may be an accented word ("L'Ecole"), whose bits count.
bool UnaccentedStem(const char* word, int start, int end, ICBuff* icb, StemInfo* st) {
    int lang = icb->settings->language;
    WorkRec* w = icb->work;
    if ((lang != kFrench && lang != kSpanish) || icb->secVariety != 0x80 || !MaskHas(w->typedMask, start) ||
        ICcltuna(word + start, end - start, icb) != RES_FOUND)
        return false;
    *st = StemInfo();
    for (int h = 0; h < w->homCount; ++h) StemBits(lang, w->homClitic[h], st);
    return true;
}

// Italian, a prefix of one letter before a stem that is no word: the letter
// may belong to the word ("l'avoro" for "lavoro").
int JoinedLetter(const char* word, int len, ICBuff* icb) {
    char joined[kMaxWord + 1];
    joined[0] = word[0];
    memcpy(joined + 1, word + 2, len - 2);
    joined[len - 1] = 0;
    if (ICget(joined, len - 1, icb) != RES_FOUND) return RES_NOTFOUND;
    Propose(icb, joined, CF_ELISION);
    icb->flags &= ~CF_CONDITION;
    return RES_SUGGESTED;
}

int Prefixed(const char* word, int len, ICBuff* icb) {
    int lang = icb->settings->language;
    const char* apos = static_cast<const char*>(memchr(word, '\'', len < kMaxClitic ? len : kMaxClitic));
    if (!apos) return RES_NOTFOUND;
    int p = static_cast<int>(apos - word) + 1;
    if (lang == kCatalan && p != 2) return RES_NOTFOUND;
    uint16_t bits = CliticBits(icb, word, 0, p);
    if (!bits) return RES_NOTFOUND;
    if (p == len) {
        icb->flags |= CF_LONE;
        return RES_CONDITIONAL;
    }
    char prefix[kMaxClitic + 1];
    CopyBounded(prefix, sizeof prefix, word, p);
    StemInfo st;
    if (!FindStem(word, p, len, icb, &st) && !UnaccentedStem(word, p, len, icb, &st)) {
        if (lang == kItalian && p == 2) return JoinedLetter(word, len, icb);
        return RES_NOTFOUND;
    }
    Split(icb, word, len, p, len);
    if (st.user || (bits & st.pre)) return Elision(icb, prefix, word + p);
    icb->flags |= CF_CONDITION;   // a word, but not one this prefix elides before
    return RES_CONDITIONAL;
}

// Where the suffix search may split: the suffix's first character.
bool SuffixStart(int lang, char c) {
    if (lang == kFrench || lang == kPortuguese) return c == '-';
    if (lang == kCatalan) return c == '-' || c == '\'';
    return true;
}

int Suffixed(const char* word, int len, ICBuff* icb) {
    int lang = icb->settings->language;
    int most = (lang == kItalian || lang == kSpanish || lang == kCatalan) ? 8 : 12;
    SuffixSearch search;
    for (int k = len < most ? len : most; k >= (lang == kPortuguese ? 1 : 2); --k) {
        int at = len - k;
        if (!SuffixStart(lang, word[at])) continue;
        uint16_t bits = CliticBits(icb, word, at, len);
        if (!bits) continue;
        if (at == 0) {
            icb->flags |= CF_LONE | (lang == kPortuguese ? uint32_t(CF_CONDITION) : 0u);
            return RES_CONDITIONAL;
        }
        StemInfo st;
        bool found = FindStem(word, 0, at, icb, &st) || UnaccentedStem(word, 0, at, icb, &st);
        int r = found ? StemAndSuffix(word, len, at, bits, st, &search, icb)
                      : StemNotFound(word, len, at, bits, &search, icb);
        if (r == RES_NOTFOUND) continue;   // a shorter suffix may fit
        if (r != RES_SUGGESTED || !icb->suggCount) Split(icb, word, len, 0, search.restored ? search.remembered : at);
        return r;
    }
    int r = search.Restore(icb);
    if (r != RES_NOTFOUND) Split(icb, word, len, 0, search.remembered);
    return r;
}

// French: an elision typed without its apostrophe ("lhomme"): proposes "l'homme".
int MissingApostrophe(const char* word, int len, ICBuff* icb) {
    if (len <= 2 || icb->trailingPeriod || !strchr("cdjlmnstv", word[0]) || len + 1 > kMaxWord) return RES_NOTFOUND;
    char with[kMaxWord + 1] = {word[0], '\''};
    uint16_t bits = CliticBits(icb, with, 0, 2);
    StemInfo st;
    if (!bits || !StartsAsVowel(icb, word[1]) || !FindStem(word, 1, len, icb, &st) || !(st.user || (bits & st.pre)))
        return RES_NOTFOUND;
    memcpy(with + 2, word + 1, len - 1);
    with[len + 1] = 0;
    if (icb->work->typedClass == 1 || icb->work->typedClass == 2) with[0] = ToUpper(icb->settings->att, with[0]);
    Propose(icb, with, CF_ELISION);
    return RES_SUGGESTED;
}

// A trailing apostrophe kept with the word: a word written with it (French
// "aujourd'", "jusqu'"; RES_FOUND, for the pipeline to judge), a clitic alone,
// or punctuation after all.
int TrailingApostrophe(char* word, int* len, ICBuff* icb) {
    if (!icb->trailingApos || *len < 2 || word[*len - 1] != '\'') return RES_NOTFOUND;
    if (ICget(word, *len, icb) == RES_FOUND) return RES_FOUND;
    if (CliticBits(icb, word, 0, *len)) {
        icb->flags |= CF_LONE;
        return RES_CONDITIONAL;
    }
    word[--*len] = 0;
    size_t n = strnlen(icb->trailPunct, sizeof icb->trailPunct - 1);
    if (n + 1 < sizeof icb->trailPunct) {
        memmove(icb->trailPunct + 1, icb->trailPunct, n + 1);
        icb->trailPunct[0] = '\'';
    }
    icb->trailingApos = 0;
    icb->wordLen = static_cast<uint16_t>(*len);
    return RES_NOTFOUND;
}

// A clitic standing alone after a hyphen (or, in Catalan, an apostrophe): "-moi", "'l".
int LoneClitic(const char* word, int len, ICBuff* icb) {
    int lang = icb->settings->language;
    char lead = icb->leadingHyphen ? '-' : (icb->leadingApos && lang == kCatalan) ? '\'' : 0;
    if (!lead || (lang != kFrench && lang != kPortuguese && lang != kCatalan) || len >= kMaxWord) return RES_NOTFOUND;
    char with[kMaxWord + 1];
    with[0] = lead;
    memcpy(with + 1, word, len + 1);
    if (!CliticBits(icb, with, 0, len + 1)) return RES_NOTFOUND;
    icb->flags |= CF_LONE;
    return RES_CONDITIONAL;
}

// Spanish writes one acute accent at most and never a grave or a circumflex;
// a word with more, or with those, is none of its forms.
bool NoSpanishAccents(const char* word, int len, const uint32_t* att) {
    int n = 0;
    for (int i = 0; i < len; ++i) {
        uint32_t a = Att(att, word[i]);
        if (a & (AT_GRAVE | AT_CIRCUMFLEX)) return true;
        n += (a & AT_ACUTE) ? 1 : 0;
    }
    return n > 1;
}

}  // namespace

void Propose(ICBuff* icb, const char* word, uint32_t flags) {
    ClearSuggestions(icb);
    AddSuggestion(icb, word);
    icb->flags |= flags;
    icb->engine->wordStatus |= WS_SUGGESTED;
}

int ICclitic(char* word, ICBuff* icb) {
    int len = static_cast<int>(strnlen(word, kMaxWord));
    int lang = icb->settings->language;
    icb->cliticPrefix[0] = icb->cliticSuffix[0] = 0;
    if (!IsCliticLanguage(lang) || len < 1) return RES_NOTFOUND;
    char copy[kMaxWord + 1];
    memcpy(copy, word, len + 1);   // the splits rewrite icb->word
    int r = TrailingApostrophe(copy, &len, icb);
    if (r == RES_FOUND) return RES_NOTFOUND;   // a word of its own
    if (r == RES_NOTFOUND) r = LoneClitic(copy, len, icb);
    if (r != RES_NOTFOUND || len < 2) return r;
    if (ICget(copy, len, icb) == RES_FOUND) return RES_NOTFOUND;   // a word of its own
    if (lang == kSpanish && NoSpanishAccents(copy, len, icb->settings->att)) return RES_NOTFOUND;
    bool apostrophe = memchr(copy, '\'', len) != nullptr, hyphen = memchr(copy, '-', len) != nullptr;
    if (lang != kPortuguese && apostrophe) r = Prefixed(copy, len, icb);
    bool suffixes = !((lang == kFrench || lang == kPortuguese) && !hyphen) && !(lang == kCatalan && !apostrophe && !hyphen);
    if (r == RES_NOTFOUND && suffixes) r = Suffixed(copy, len, icb);
    if (r == RES_NOTFOUND && lang == kFrench) r = MissingApostrophe(copy, len, icb);
    if (r == RES_FOUND) r = ICcltcap(icb);
    if (r == RES_NOTFOUND) {
        icb->cliticPrefix[0] = icb->cliticSuffix[0] = 0;
        CopyBounded(icb->word, sizeof icb->word, copy);
        icb->wordLen = static_cast<uint16_t>(len);
    }
    return r;
}
