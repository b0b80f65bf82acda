// The clitic section, the stems' clitic bits, the capitalisation verdict over
// prefix, stem and suffix, and the clitic check of correction candidates.
#include <cstring>
#include <initializer_list>

#include "clitic.h"
#include "lookup.h"
#include "userdict.h"

// Splits a joined word's questions into table lookups: a clitic hashes to a 16-bit set of
// compatibility bits, a stem's dictionary class byte expands to bits of the same kind, and the two
// fit when their AND is not zero. FindStem gathers a stem's bits from the user dictionaries or the
// main one. ICcltcap and SFcltscr both work on the prefix and suffix already stored in `icb`, the
// first to judge capitals, the second to filter correction candidates. The lookups hand their
// homographs over in the shared work record, so each result must be read before the next lookup.
uint16_t CliticBits(const ICBuff* icb, const char* word, int start, int end) {
    const uint8_t* t = icb->engine->section[SEC_CLITIC];
    unsigned count = icb->engine->sectionSize[SEC_CLITIC] / 4u;
    // The slot is masked with count - 1, so the number of entries must be a power of two; any
    // other size counts as no table.
    if (!t || !count || (count & (count - 1)) || end - start < 1) return 0;
    unsigned h, x;
    SLfun(word + start, end - start, &h, &x);
    unsigned slot = x & (count - 1);
    unsigned grow = h & 7;
    // The step grows by 2 * grow before each move, so the moves are 3 + g, 3 + 3g, 3 + 5g and so
    // on. With g = 2 it starts at 1 and the moves are 5, 9, 13.
    int step = 3 - static_cast<int>(grow);
    for (int probe = 0; probe < 9; ++probe) {
        const uint8_t* e = t + 4 * slot;
        uint32_t v = (uint32_t(e[0]) << 24) | (uint32_t(e[1]) << 16) | (uint32_t(e[2]) << 8) | e[3];
        // An all-zero entry ends the probe chain, so the clitic is not in the table.
        if (!v) return 0;
        // An entry holds no spelling: the low 15 bits of the hash identify it and the upper half
        // is the answer, with CB_SUBJECT as its top bit.
        if ((v & 0x7FFF) == (h & 0x7FFF)) return static_cast<uint16_t>(v >> 16);
        step += 2 * static_cast<int>(grow);
        slot = static_cast<unsigned>((static_cast<int>(slot) + step) % static_cast<int>(count) +
                                     static_cast<int>(count)) % count;
    }
    return 0;
}

// An entry's clitic class byte c: prefix bits from its low four bits, suffix
// bits from bits 4-6, each language its own way.
void StemBits(int lang, uint8_t c, StemInfo* st) {
    int low = c & 0x0F, k = (c & 0x70) >> 4;
    switch (lang) {
    case kFrench: {
        static const uint16_t kPre[16] = {0, 1, 2, 4, 8, 0, 0x10, 0x20, 0x40};
        st->pre |= kPre[low];
        // k = 1 gives 0x80 and k = 6 gives 0x1000; 0 and 7 add no suffix bit.
        if (k >= 1 && k <= 6) st->suf |= static_cast<uint16_t>(0x80 << (k - 1));
        break;
    }
    case kPortuguese:
        // Class 0 gives 0x80, the bit the Portuguese rules mask out when they ask whether a stem
        // takes pronouns at all.
        if ((c & 7) <= 4) st->suf |= static_cast<uint16_t>(0x80 << (c & 7));
        break;
    case kCatalan: {
        static const uint16_t kPre[5] = {0, 1, 2, 0x200, 0x400};
        if (low <= 4) st->pre |= kPre[low];
        if (k == 1 || k == 2) st->suf |= static_cast<uint16_t>(k);
        break;
    }
    case kItalian:
        if (low >= 1 && low <= 11) st->pre |= static_cast<uint16_t>(1 << (low - 1));
        if (c & 0x10) st->suf |= 0x100;
        break;
    case kSpanish:
        // The first homograph with a stress class sets it, while the suffix bits of all of them
        // are ORed. Where homographs differ, the caller has to expand each class byte into a
        // StemInfo of its own.
        if (!st->stress) st->stress = static_cast<uint8_t>(low);
        st->suf |= static_cast<uint16_t>(k << 9);
        break;
    default: break;
    }
}

namespace {

// A stem the user added takes every clitic. The verdict is the stem's, so the
// word's own state is kept.
bool UserWord(const char* stem, int len, int from, ICBuff* icb) {
    WorkRec* w = icb->work;
    if (!icb->userDicts) return false;
    uint32_t typed[2] = {w->typedMask[0], w->typedMask[1]};
    uint32_t flags = icb->flags, ref[2] = {icb->refMask[0], icb->refMask[1]};
    uint16_t detail = icb->detail;
    // The mask counts positions in the whole word, but the stem is looked up alone, so its bits
    // move down by `from`: with from = 2, bit 2 becomes bit 0. The whole word's mask is put back
    // after the call.
    w->typedMask[0] = w->typedMask[1] = 0;
    for (int i = 0; i < len; ++i)
        if (MaskHas(typed, from + i)) MaskSet(w->typedMask, i);
    bool found = ICusrver(stem, len, icb) == RES_FOUND;
    w->typedMask[0] = typed[0];
    w->typedMask[1] = typed[1];
    icb->flags = flags;
    icb->detail = detail;
    icb->refMask[0] = ref[0];
    icb->refMask[1] = ref[1];
    return found;
}

// Typed capitalisation of word[from..from+len): class and mask.
int TypedPart(const ICBuff* icb, const char* word, int from, int len, char* out, uint32_t* mask) {
    const uint32_t* att = icb->settings->att;
    memcpy(out, word + from, len);
    out[len] = 0;
    // The stored word is in small letters; the capitals come back from the typed mask, so that
    // SLcap can class this part by itself with positions counted from 0.
    for (int i = 0; i < len; ++i)
        if (MaskHas(icb->work->typedMask, from + i)) out[i] = ToUpper(att, out[i]);
    mask[0] = mask[1] = 0;
    return len ? SLcap(out, 0, len - 1, mask, att) : 0;
}

void Recap(char* part, int len, int cls, const uint32_t* mask, const uint32_t* att) {
    for (int i = 0; i < len; ++i) part[i] = ToLower(att, part[i]);
    SLrecap(part, len, cls, mask, 0, att);
}

// Catalan: a soft hyphen typed between two l of the stem stands for the
// middle dot ("col-locar-lo" with a soft hyphen: "col·locar"). Where the dot
// goes when the dotted stem is a word, else -1.
int MiddleDotStem(const char* stem, int len, int from, ICBuff* icb) {
    const uint32_t* soft = icb->work->softMask;
    // The dotted form is one character longer, so a stem of kMaxWord characters has no room for
    // it.
    if (icb->settings->language != kCatalan || !(soft[0] | soft[1]) || len >= kMaxWord) return -1;
    for (int i = 1; i < len; ++i) {
        if (!MaskHas(soft, from + i) || stem[i - 1] != 'l' || stem[i] != 'l') continue;
        char dotted[kMaxWord + 1];
        memcpy(dotted, stem, i);
        dotted[i] = static_cast<char>(CH_MIDDLE_DOT);
        memcpy(dotted + i + 1, stem + i, len - i);
        dotted[len + 1] = 0;
        // On success this lookup leaves the dotted word's homographs in the work record, where
        // FindStem reads them.
        if (ICget(dotted, len + 1, icb) == RES_FOUND) {
            icb->detail |= DT_USER_REPL;
            return i;
        }
    }
    return -1;
}

// Writes the middle dot into part[0..*len) at `at`.
void InsertDot(char* part, int* len, int at) {
    // The count includes the terminating zero; the buffer needs room for one more character.
    memmove(part + at + 1, part + at, *len - at + 1);
    part[at] = static_cast<char>(CH_MIDDLE_DOT);
    ++*len;
}

}  // namespace

bool FindStem(const char* word, int start, int end, ICBuff* icb, StemInfo* st) {
    *st = StemInfo();
    int len = end - start;
    if (len < 1 || len > kMaxWord) return false;
    char stem[kMaxWord + 1];
    memcpy(stem, word + start, len);
    stem[len] = 0;
    if (UserWord(stem, len, start, icb)) {
        // The bits stay 0 for a user word, so callers must test `user` before they compare bits.
        st->user = true;
        return true;
    }
    WorkRec* w = icb->work;
    // The stem as typed goes first; the middle dot is tried only when that is no word.
    if (ICget(stem, len, icb) != RES_FOUND && MiddleDotStem(stem, len, start, icb) < 0) return false;
    for (int h = 0; h < w->homCount; ++h) StemBits(icb->settings->language, w->homClitic[h], st);
    return true;
}

int ICcltcap(ICBuff* icb) {
    WorkRec* w = icb->work;
    const uint32_t* att = icb->settings->att;
    int lang = icb->settings->language;
    int p = static_cast<int>(strnlen(icb->cliticPrefix, sizeof icb->cliticPrefix - 1));
    int q = static_cast<int>(strnlen(icb->cliticSuffix, sizeof icb->cliticSuffix - 1));
    int n = icb->wordLen;
    char whole[3 * kMaxWord];
    memcpy(whole, icb->cliticPrefix, p);
    memcpy(whole + p, icb->word, n);
    memcpy(whole + p + n, icb->cliticSuffix, q);
    char pre[kMaxWord + 1], stem[kMaxWord + 1], suf[kMaxWord + 1];
    uint32_t pm[2], sm[2], qm[2];
    int pc = TypedPart(icb, whole, 0, p, pre, pm);
    int a = TypedPart(icb, whole, p, n, stem, sm);
    int qc = TypedPart(icb, whole, p + n, q, suf, qm);
    // A Catalan stem typed with a soft hyphen for its middle dot is the dotted
    // word, capitals and all.
    char look[kMaxWord + 2];
    memcpy(look, icb->word, n);
    look[n] = 0;
    bool user = UserWord(icb->word, n, p, icb);
    int dot = user ? -1 : MiddleDotStem(look, n, p, icb);
    if (dot >= 0) {
        // `k` takes the growth of `look`, so that `n` grows just once, with `stem`.
        int k = n;
        InsertDot(look, &k, dot);
        InsertDot(stem, &n, dot);
        a = SLcap(stem, 0, n - 1, sm, att);
    }
    // The dictionary's capitals of the stem (a user word's are its own).
    int b = 0;
    uint32_t bm[2] = {0, 0};
    if (!user && ICget(look, n, icb) == RES_FOUND && w->homCount) {
        // With two homographs of classes 0 and 1 the one of class 0 is taken, so small letters are
        // accepted: classes {1, 0} give h = 1 and b = 0. Otherwise the first homograph counts.
        int h = (w->homCount == 2 && w->homClass[0] + w->homClass[1] == 1) ? (w->homClass[0] == 0 ? 0 : 1) : 0;
        b = w->homClass[h];
        bm[0] = w->homMask[h][0];
        bm[1] = w->homMask[h][1];
    } else {
        // With the typed capitals as the reference, none of the tests for stemChange can hold.
        b = a;
        bm[0] = sm[0];
        bm[1] = sm[1];
    }
    bool same = sm[0] == bm[0] && sm[1] == bm[1];
    // The stem changes when it has a lower class than the dictionary's and another mask (typed 0,
    // dictionary 1), when it is of class 3 and the dictionary's is not, or, behind a prefix, when
    // both are of class 3 with different masks. Typed 1 against dictionary 0 stands.
    bool stemChange = (!same && a < b) || (a == 3 && b != 3) || (p && a == 3 && b == 3 && !same);
    bool changed = false;
    if (stemChange) {
        // A stem the dictionary has in small letters keeps a typed first capital.
        int cls = b == 0 && MaskHas(sm, 0) ? 1 : b;
        Recap(stem, n, cls, bm, att);
        changed = true;
    }
    if (p && (pc == 3 || (pc == 2 && a != 2))) {
        Recap(pre, p, pc == 2 && !stemChange ? 1 : 0, pm, att);
        changed = true;
    }
    if (q) {
        bool subject = lang == kItalian && (CliticBits(icb, icb->cliticSuffix, 0, q) & CB_SUBJECT);
        int want = qc;
        if (!stemChange) {
            // A suffix of the stem's own class stays. Otherwise it follows the stem: behind a stem
            // of class 2 it becomes 2, and behind class 0 a suffix of class 1 becomes 0, except
            // that an Italian subject pronoun keeps its capital.
            if (qc != a) want = a == 2 ? 2 : (subject ? 1 : 0);
        } else {
            want = a == 2 ? 2 : 0;
        }
        if (want != qc) {
            Recap(suf, q, want, qm, att);
            changed = true;
        }
    }
    if (!changed) return RES_FOUND;
    if ((icb->secVariety & 0x80) && (lang == kFrench || lang == kSpanish)) {
        SFremacc(stem, att, lang);
        // The test is for the capital letter, so it must come after the suffix has been
        // re-capitalised.
        if (strlen(suf) >= 3 && static_cast<unsigned char>(suf[2]) == 0xC0) SFremacc(suf, att, lang);   // "-LÀ"
    }
    char out[3 * kMaxWord];
    if (lang == kFrench) {
        // French puts the clitics back around the replacement itself.
        CopyBounded(icb->cliticPrefix, sizeof icb->cliticPrefix, pre);
        CopyBounded(icb->cliticSuffix, sizeof icb->cliticSuffix, suf);
        CopyBounded(out, kMaxWord + 1, stem);
    } else {
        size_t len = 0;
        for (const char* part : {pre, stem, suf}) {
            size_t k = strlen(part);
            memcpy(out + len, part, k);
            len += k;
        }
        // The joined form is cut to kMaxWord characters.
        out[len < kMaxWord ? len : kMaxWord] = 0;
    }
    Propose(icb, out, FL_CAPS);
    return RES_SUGGESTED;
}

bool SFcltscr(const char* stem, int len, uint8_t cliticClass, ICBuff* icb) {
    int lang = icb->settings->language;
    const uint32_t* att = icb->settings->att;
    int p = static_cast<int>(strnlen(icb->cliticPrefix, sizeof icb->cliticPrefix - 1));
    int q = static_cast<int>(strnlen(icb->cliticSuffix, sizeof icb->cliticSuffix - 1));
    if (len < 1 || !IsCliticLanguage(lang)) return true;
    StemInfo st;
    StemBits(lang, cliticClass, &st);
    if (p) {
        uint16_t bits = CliticBits(icb, icb->cliticPrefix, 0, p);
        bool vowel = (Att(att, stem[0]) & (AT_VOWEL | AT_H)) || stem[0] == 'h';
        // An elided prefix needs a vowel or h behind it. The one exception, "d'yeux", is decided
        // here without looking at a suffix.
        if (!vowel) return lang == kFrench && !strcmp(icb->cliticPrefix, "d'") && len == 4 && !memcmp(stem, "yeux", 4);
        if (!(bits & st.pre)) return false;
        bool frontOnly = !strcmp(icb->cliticPrefix, "c'") || !strcmp(icb->cliticPrefix, "ch'") ||
                         !strcmp(icb->cliticPrefix, "finch'");
        // These Italian prefixes also need a front vowel next, whatever the class bits allow.
        if (lang == kItalian && frontOnly && !(Att(att, stem[0]) & AT_FRONT_VOWEL)) return false;
    }
    if (q && lang != kCatalan) {
        uint16_t bits = CliticBits(icb, icb->cliticSuffix, 0, q);
        // The candidate is in small letters, so the capitals are judged by the class of the typed
        // word.
        if (!(bits & st.suf)) return FrenchCapitalLa(icb, icb->cliticSuffix, st.suf, icb->work->typedClass == 2);
        // Matching bits are not enough for a French subject pronoun: "donne" passes before
        // "-t-il", "donnes" does not.
        if (lang == kFrench && (bits & CB_SUBJECT) && !FrenchAgrees(stem, len, icb->cliticSuffix)) return false;
    }
    return true;
}
