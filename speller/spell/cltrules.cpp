// What each language asks of a stem and the enclitics behind it: French
// subject pronouns agree with the verb's ending, Catalan pronouns take the
// hyphen or the apostrophe the verb's ending wants, Spanish pronouns move the
// stress (an accent where the stressed vowel is no longer the last but one),
// Italian infinitives lose their final e ("farlo"), and Portuguese pronouns
// take their l- or n-form after some endings ("fazê-lo", "dão-no").
#include <cstdio>
#include <cstring>

#include "clitic.h"
#include "lookup.h"

namespace {

bool EndsWith(const char* word, int len, const char* tail) {
    int n = static_cast<int>(strlen(tail));
    return len >= n && !memcmp(word + len - n, tail, n);
}

bool OneOf(const char* s, const char* const* list) {
    for (; *list; ++list)
        if (!strcmp(s, *list)) return true;
    return false;
}

// The proposal stem + suffix, capitalised as the word was typed.
int ProposeJoined(ICBuff* icb, const char* stem, int n, const char* suffix, uint32_t flags) {
    char out[kMaxWord + 1];
    int q = static_cast<int>(strlen(suffix));
    if (n + q > kMaxWord) return RES_NOTFOUND;
    memcpy(out, stem, n);
    memcpy(out + n, suffix, q + 1);
    const uint32_t* att = icb->settings->att;
    WorkRec* w = icb->work;
    if (w->typedClass == 2) SLrecap(out, n + q, 2, w->typedMask, 0, att);
    else if (MaskHas(w->typedMask, 0)) out[0] = ToUpper(att, out[0]);
    Propose(icb, out, flags);
    return RES_SUGGESTED;
}

// --- Spanish ----------------------------------------------------------------

char Acute(char c) {
    switch (c) {
    case 'a': return '\xE1';
    case 'e': return '\xE9';
    case 'i': return '\xED';
    case 'o': return '\xF3';
    case 'u': return '\xFA';
    default: return c;
    }
}
char Plain(char c) {
    switch (static_cast<unsigned char>(c)) {
    case 0xE1: return 'a';
    case 0xE9: return 'e';
    case 0xED: return 'i';
    case 0xF3: return 'o';
    case 0xFA: return 'u';
    default: return c;
    }
}
bool HasAcute(const char* s, int n, const uint32_t* att) {
    for (int i = 0; i < n; ++i)
        if (Att(att, s[i]) & AT_ACUTE) return true;
    return false;
}

// The stress rule. `dict` is the stem as the dictionary has it (the typed
// stem, one of its accent variants, or the typed stem with an s added).
int Stress(ICBuff* icb, const char* word, int at, uint16_t bits, const StemInfo& st, const char* dict, int dn,
           bool variant, bool sAdded) {
    const uint32_t* att = icb->settings->att;
    WorkRec* w = icb->work;
    const char* suffix = word + at;
    if (!(st.suf & bits)) {
        if (variant) return RES_NOTFOUND;
        icb->flags |= CF_AGREEMENT;
        return RES_CONDITIONAL;
    }
    int pos = dn - st.stress;
    if (!st.stress || pos < 0 || pos >= dn) return RES_NOTFOUND;
    bool free = ((icb->secVariety & 0x80) && w->typedClass == 2) || MaskHas(w->typedMask, pos);
    // Stressed on its last syllable: no vowel after the stressed one.
    bool lastSyllable = true;
    for (int i = pos + 1; i < dn; ++i) lastSyllable &= !(Att(att, dict[i]) & AT_VOWEL);
    bool single = (bits & 0x02) && lastSyllable;
    bool dropS = sAdded || ((bits & 0x01) && dict[dn - 1] == 's');
    char t[kMaxWord + 2];
    uint32_t joined = sAdded ? 0u : uint32_t(CF_JOINED);
    if (HasAcute(dict, dn, att)) {
        if (dropS) return ProposeJoined(icb, dict, dn - 1, suffix, joined);
        if (variant && !free) return ProposeJoined(icb, dict, dn, suffix, CF_ACCENT);
        return RES_FOUND;
    }
    if (variant) {
        if (single) return ProposeJoined(icb, dict, dn, suffix, CF_ACCENT);
        if (sAdded && free) return RES_FOUND;
        int n = at;
        memcpy(t, word, n);
        if (sAdded) t[n++] = 's';
        if (pos < n && (Att(att, t[pos]) & AT_ACUTE)) {
            if (dropS) return sAdded ? RES_FOUND : ProposeJoined(icb, t, n - 1, suffix, CF_JOINED);
            return RES_FOUND;
        }
        for (int i = 0; i < n; ++i) t[i] = Plain(t[i]);
        if (pos < n) t[pos] = Acute(t[pos]);
        return ProposeJoined(icb, t, dropS ? n - 1 : n, suffix, CF_ACCENT | (dropS ? joined : 0u));
    }
    if (single) return RES_FOUND;
    memcpy(t, dict, dn);
    int n = dn;
    bool accent = false;
    if (!free && Acute(t[pos]) != t[pos]) {
        t[pos] = Acute(t[pos]);
        accent = true;
    }
    uint32_t flags = accent ? uint32_t(CF_ACCENT) : 0u;
    if (dropS) {
        --n;
        flags |= joined;
    }
    if (n == dn && !accent) return RES_FOUND;
    return ProposeJoined(icb, t, n, suffix, flags);
}

// The stress rule for each homograph of the stem found, each with its own
// stress class and clitic bits: the first verdict decides. A stem typed as
// found is judged by a homograph that takes the pronoun, if any.
int StressEach(ICBuff* icb, const char* word, int at, uint16_t bits, const StemInfo& all, const char* dict, int dn,
               bool variant, bool sAdded) {
    WorkRec* w = icb->work;
    int n = w->homCount;
    if (all.user || n <= 1) return Stress(icb, word, at, bits, all, dict, dn, variant, sAdded);
    uint8_t classes[kMaxHomographs];
    memcpy(classes, w->homClitic, n);
    bool fits = false;
    for (int h = 0; h < n; ++h) {
        StemInfo one;
        StemBits(kSpanish, classes[h], &one);
        if (!variant && !(one.suf & bits)) continue;
        fits = true;
        int r = Stress(icb, word, at, bits, one, dict, dn, variant, sAdded);
        if (r != RES_NOTFOUND) return r;
    }
    return fits ? RES_NOTFOUND : Stress(icb, word, at, bits, all, dict, dn, variant, sAdded);
}

// The stem is no word: its accent variants, then (before "nos" or "se") the
// stem with the s the joined form dropped ("vámonos").
int SpanishVariants(const char* word, int at, uint16_t bits, ICBuff* icb) {
    const uint32_t* att = icb->settings->att;
    // Each variant of stem[0..n) with one acute accent added or taken away,
    // the dictionary's, through the stress rule.
    auto variants = [&](const char* stem, int n, bool sAdded) {
        char v[kMaxWord + 2];
        for (int i = 0; i < n; ++i) {
            char c = stem[i];
            char other = (Att(att, c) & AT_ACUTE) ? Plain(c) : Acute(c);
            if (other == c) continue;
            memcpy(v, stem, n);
            v[i] = other;
            StemInfo st;
            if (!FindStem(v, 0, n, icb, &st)) continue;
            int r = StressEach(icb, word, at, bits, st, v, n, true, sAdded);
            if (r != RES_NOTFOUND) return r;
        }
        return int(RES_NOTFOUND);
    };
    int r = variants(word, at, false);
    if (r != RES_NOTFOUND || !(bits & 0x01) || at >= kMaxWord) return r;
    // "comprémonos": the s of "compremos" dropped before the pronoun
    char s[kMaxWord + 2];
    memcpy(s, word, at);
    s[at] = 's';
    StemInfo st;
    if (FindStem(s, 0, at + 1, icb, &st)) return StressEach(icb, word, at, bits, st, s, at + 1, false, true);
    return variants(s, at + 1, true);
}

// --- Italian ----------------------------------------------------------------

int Italian(const char* word, int len, int at, uint16_t bits, const StemInfo& st, SuffixSearch* search,
            ICBuff* icb) {
    if (st.suf & bits) {
        // "farelo" is written "farlo".
        if (at >= 2 && word[at - 2] == 'r' && word[at - 1] == 'e')
            return ProposeJoined(icb, word, at - 1, word + at, CF_JOINED);
        return RES_FOUND;
    }
    if (search->remembered >= 0) return search->Restore(icb);
    if (len - at >= 3) search->remembered = at;
    return RES_NOTFOUND;
}

int ItalianNotFound(const char* word, int len, int at, uint16_t bits, SuffixSearch* search, ICBuff* icb) {
    if (search->remembered >= 0) return search->Restore(icb);
    if (word[at - 1] != 'r' || at >= kMaxWord) return RES_NOTFOUND;
    char inf[kMaxWord + 1];
    memcpy(inf, word, at);
    inf[at] = 'e';   // "prender" + "selo": the infinitive "prendere"
    StemInfo st;
    return FindStem(inf, 0, at + 1, icb, &st) && (st.user || (st.suf & bits)) ? RES_FOUND : RES_NOTFOUND;
}

// --- Portuguese -------------------------------------------------------------

// Pronoun classes: any verb form, "-nos" after a first person plural that
// dropped its s, the l-forms after a dropped r, s or z, the plain o-forms
// after a vowel, the n-forms after a nasal, a pronoun and a future ending
// after the future's stem ("dar-te-ei", "dir-te-ei"), l-forms only after a
// dropped r or z.
enum : uint16_t {
    PT_ANY = 0x01, PT_NOS = 0x02, PT_L = 0x04, PT_PLAIN = 0x08, PT_N = 0x10, PT_FUTURE = 0x20, PT_L_AFTER_S = 0x40
};

bool PtWord(const char* s, int n, ICBuff* icb, StemInfo* st) { return FindStem(s, 0, n, icb, st); }

bool Nasal(const char* w, int n) {
    return (n >= 1 && w[n - 1] == 'm') || EndsWith(w, n, "\xE3o") || EndsWith(w, n, "\xF5" "e");
}

// The vowel an infinitive's r leaves accented ("fazê-lo", "dá-lo",
// "possuí-lo", "pô-lo"), plain; 0 for any other letter.
char PtPlainVowel(char c) {
    switch (static_cast<unsigned char>(c)) {
    case 0xE1: return 'a';
    case 0xEA: return 'e';
    case 0xED: return 'i';
    case 0xF4: return 'o';
    default: return 0;
    }
}

// stem[0..n) with `tail` appended is a word.
bool PtWith(const char* stem, int n, const char* tail, ICBuff* icb) {
    char t[kMaxWord + 4];
    int k = static_cast<int>(strlen(tail));
    if (n + k > kMaxWord) return false;
    memcpy(t, stem, n);
    memcpy(t + n, tail, k);
    StemInfo st;
    return PtWord(t, n + k, icb, &st);
}

// The pronoun's other form after the verb's ending: "-lo" for "-o" after r, s
// or z (dropped, the vowel before it accented: "fazê-lo", and "qué-lo" for a
// stem in "er" that is the start of an infinitive in "erer"), "-no" after a
// nasal, "-o" for "-lo" after a vowel.
int PtOtherForm(const char* word, int at, ICBuff* icb) {
    const char* suffix = word + at;
    const char* plain = suffix + 1;
    bool l = plain[0] == 'l' || plain[0] == 'n';
    if (l) ++plain;
    char stem[kMaxWord + 1], suf[16];
    int n = at;
    memcpy(stem, word, n);
    char last = stem[n - 1];
    bool querer = last == 'r' && n >= 2 && stem[n - 2] == 'e' && PtWith(word, at, "er", icb);
    uint32_t flags = CF_OTHER_FORM | CF_ACCENT;
    if (querer) {
        --n;
        stem[n - 1] = '\xE9';
        flags = (l ? 0u : uint32_t(CF_OTHER_FORM)) | CF_JOINED | CF_ACCENT;
        snprintf(suf, sizeof suf, "-l%s", plain);
    } else if (!l && (last == 'r' || last == 's' || last == 'z')) {
        --n;
        char& v = stem[n - 1];
        if (v == 'a') v = '\xE1';
        else if (v == 'e') v = '\xEA';
        else if (v == 'o') v = '\xF4';
        snprintf(suf, sizeof suf, "-l%s", plain);
    } else if (!l && Nasal(stem, n)) {
        snprintf(suf, sizeof suf, "-n%s", plain);
        flags = CF_OTHER_FORM;
    } else if (l) {
        snprintf(suf, sizeof suf, "-%s", plain);
        flags = CF_OTHER_FORM;
    } else {
        icb->flags |= CF_AGREEMENT;
        return RES_CONDITIONAL;
    }
    return ProposeJoined(icb, stem, n, suf, flags);
}

// The stem before the pronoun is no word (or a word that takes no pronoun,
// whose suffix bits are `stemSuf`): the verb form it stands for.
int PortugueseNotFound(const char* word, int at, uint16_t bits, uint16_t stemSuf, ICBuff* icb) {
    char t[kMaxWord + 4];
    memcpy(t, word, at);
    int n = at;
    StemInfo st;
    if (bits & PT_NOS) {
        // "vamo-nos": the verb form "vamos" lost its s before the pronoun
        t[n] = 's';
        return PtWord(t, n + 1, icb, &st) && (st.user || (st.suf & ~0x80)) ? RES_FOUND : RES_NOTFOUND;
    }
    if (bits & PT_FUTURE) {
        // "dir-te-ei", "far-lhe-ia": the future of dizer, fazer is built on "dir", "far"
        if (t[n - 1] != 'r') return RES_NOTFOUND;
        t[n - 1] = 'z';
        return PtWord(t, n, icb, &st) ? RES_FOUND : RES_NOTFOUND;
    }
    if (!(bits & (PT_L | PT_L_AFTER_S))) return RES_NOTFOUND;
    if (static_cast<unsigned char>(t[n - 1]) == 0xE9) {
        t[n - 1] = 'e';   // "qué-lo": "querer"
        memcpy(t + n, "rer", 3);
        return PtWord(t, n + 3, icb, &st) ? RES_FOUND : RES_NOTFOUND;
    }
    // "fazê-lo": fazer; "fá-lo": faz
    if (char v = PtPlainVowel(t[n - 1])) t[n - 1] = v;
    t[n] = 'r';
    if (PtWord(t, n + 1, icb, &st)) return RES_FOUND;
    if (!(bits & PT_L_AFTER_S)) {
        t[n] = 's';   // "fazemo-lo": "fazemos"
        if (PtWord(t, n + 1, icb, &st)) {
            if (st.user || (st.suf & 0x300)) return RES_FOUND;
            icb->flags |= CF_AGREEMENT;
            return RES_CONDITIONAL;
        }
    }
    t[n] = 'z';   // "fi-lo": "fiz"
    if (PtWord(t, n + 1, icb, &st)) return RES_FOUND;
    if (stemSuf & 0x80) {
        icb->flags |= CF_AGREEMENT;   // a word, but none that takes the pronoun
        return RES_CONDITIONAL;
    }
    return RES_NOTFOUND;
}

int Portuguese(const char* word, int at, uint16_t bits, const StemInfo& st, ICBuff* icb) {
    bool verb = st.user || (st.suf & ~0x80);
    if (!verb && (bits & (PT_L | PT_L_AFTER_S))) return PortugueseNotFound(word, at, bits, st.suf, icb);
    if (!verb) {
        icb->flags |= CF_AGREEMENT;
        return RES_CONDITIONAL;
    }
    if (bits & PT_ANY) return RES_FOUND;
    char last = word[at - 1];
    if (bits & PT_FUTURE) {
        if (last == 'r') return RES_FOUND;
        icb->flags |= CF_AGREEMENT;
        return RES_CONDITIONAL;
    }
    bool vowelEnd = !(last == 'r' || last == 's' || last == 'z') && !Nasal(word, at);
    if ((bits & PT_PLAIN) && vowelEnd) return RES_FOUND;
    if ((bits & PT_N) && Nasal(word, at)) return RES_FOUND;
    if (bits & (PT_L | PT_L_AFTER_S)) {
        char t[kMaxWord + 1];
        memcpy(t, word, at);
        // "dá-lo", "possuí-lo": a verb form that is also the infinitive without its r
        if (char v = PtPlainVowel(last)) {
            t[at - 1] = v;
            if (PtWith(t, at, "r", icb)) return RES_FOUND;
            t[at - 1] = last;
        }
        // "compra-lo": the second person "compras" lost its s
        if (PtWith(t, at, "s", icb)) return RES_FOUND;
    }
    return PtOtherForm(word, at, icb);
}

}  // namespace

void SpanishJoinedAccent(char* stem, int len, uint8_t cliticClass, const char* suffix, ICBuff* icb) {
    const uint32_t* att = icb->settings->att;
    StemInfo st;
    StemBits(kSpanish, cliticClass, &st);
    int pos = len - st.stress;
    if (!st.stress || pos < 0 || pos >= len || HasAcute(stem, len, att)) return;
    bool lastSyllable = true;
    for (int i = pos + 1; i < len; ++i) lastSyllable &= !(Att(att, stem[i]) & AT_VOWEL);
    uint16_t bits = CliticBits(icb, suffix, 0, static_cast<int>(strlen(suffix)));
    if (!((bits & 0x02) && lastSyllable)) stem[pos] = Acute(stem[pos]);
}

bool FrenchAgrees(const char* stem, int len, const char* pronoun) {
    static const char* const kT[] = {"t-il", "t-elle", "t-on", nullptr};
    static const char* const kDT[] = {"il", "elle", "on", nullptr};
    static const char* const kNT[] = {"il", "elle", "on", "ils", "elles", nullptr};
    static const char* const kS[] = {"je", "tu", "y", "en", "y-en", nullptr};
    static const char* const kX[] = {"je", "tu", nullptr};
    static const char* const kZ[] = {"y", "en", "y-en", nullptr};
    if (len < 1 || pronoun[0] != '-') return false;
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

bool FrenchCapitalLa(const ICBuff* icb, const char* suffix, uint16_t stemBits, bool stemInCapitals) {
    return icb->settings->language == kFrench && icb->secVariety == 0x80 && stemInCapitals && (stemBits & 0x1A00) &&
           !strcmp(suffix, "-la");
}

bool TypedInCapitals(const ICBuff* icb, const char* word, int from, int to) {
    const uint32_t* att = icb->settings->att;
    for (int i = from; i < to; ++i)
        if (IsSmall(att, word[i]) && !MaskHas(icb->work->typedMask, i)) return false;
    return to > from;
}

int SuffixSearch::Restore(ICBuff* icb) {
    if (remembered < 0) return RES_NOTFOUND;
    restored = true;
    icb->flags |= CF_AGREEMENT;
    return RES_CONDITIONAL;
}

int StemAndSuffix(const char* word, int len, int at, uint16_t bits, const StemInfo& st, SuffixSearch* search,
                  ICBuff* icb) {
    if (st.user) return RES_FOUND;
    switch (icb->settings->language) {
    case kFrench:
        if (!(bits & st.suf) && FrenchCapitalLa(icb, word + at, st.suf, TypedInCapitals(icb, word, 0, at)))
            return RES_FOUND;
        if (!(bits & st.suf) || ((bits & CB_SUBJECT) && !FrenchAgrees(word, at, word + at))) break;
        return RES_FOUND;
    case kSpanish: return StressEach(icb, word, at, bits, st, word, at, false, false);
    case kItalian: return Italian(word, len, at, bits, st, search, icb);
    case kPortuguese: return Portuguese(word, at, bits, st, icb);
    default:
        if (bits & st.suf) return RES_FOUND;
        break;
    }
    icb->flags |= CF_AGREEMENT;
    return RES_CONDITIONAL;
}

int StemNotFound(const char* word, int len, int at, uint16_t bits, SuffixSearch* search, ICBuff* icb) {
    switch (icb->settings->language) {
    case kSpanish: return SpanishVariants(word, at, bits, icb);
    case kItalian: return ItalianNotFound(word, len, at, bits, search, icb);
    case kPortuguese: return PortugueseNotFound(word, at, bits, 0, icb);
    default: return RES_NOTFOUND;
    }
}
