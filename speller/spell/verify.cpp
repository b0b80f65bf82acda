// Verification pipeline: preprocessing of the token, the ordered lookups, the
// found-word and capitalisation verdicts, the language fallbacks (period,
// ordinals, dotted acronyms, hyphenated words) and the repeated-word check.
#include <cstring>
#include <utility>

#include "compound.h"
#include "fimorph.h"
#include "lookup.h"
#include "spell.h"
#include "typed.h"
#include "userdict.h"

namespace {

// A position mask is 64 bits in two words, position 0 being the top bit of m[0], so both words
// must be tested.
bool HasMask(const uint32_t* m) { return m[0] || m[1]; }

// ICpre compares this count with 2 to leave tokens with hardly any letters unchecked; digits and
// punctuation inside the word do not count.
int Letters(const char* w, int len, const uint32_t* att) {
    int n = 0;
    for (int i = 0; i < len; ++i) n += IsLetter(att, w[i]) ? 1 : 0;
    return n;
}

// Capitalisation acceptance: typed class t with mask tm against an entry.
bool SLchk(int t, const uint32_t* tm, int e, const uint32_t* em, bool hyphen, bool leadHyphen) {
    // Class 1 is a capital on the first letter, class 2 capitals on every letter, class 3 capitals
    // at the places its mask gives, and 0 the plain form. Only class 3 needs its mask compared,
    // since the other classes imply theirs.
    bool same = tm[0] == em[0] && tm[1] == em[1];
    // After a leading hyphen a class 3 entry must match capital for capital, so the hyphen
    // concessions further down do not apply to it.
    if (leadHyphen && e == 3 && !same) return false;
    if (t == e && e < 3) return true;
    // More capitals than the entry has are accepted, fewer are not: typed class 1 or 2 passes
    // against an entry of class 0, while typed class 0 against an entry of class 1 falls through
    // to false.
    if (e < t && e < 3) return true;
    if (t == 2 && e == 3) return hyphen || same;
    if (t == 3 && e == 3) {
        if (same) return true;
        // With a hyphen, a capital the user put at the start is accepted.
        uint32_t diff0 = tm[0] ^ em[0];
        // The masks may differ in position 0 alone, and the typed one must be the one that has it.
        // Typed 0x90000000 against entry 0x10000000 gives 0x80000000 and passes; with the two
        // swapped the difference is the same, but the last test fails.
        return hyphen && diff0 == 0x80000000u && tm[1] == em[1] && (tm[0] & 0x80000000u);
    }
    return false;
}

// A single homograph for a word the cache or the frequent table answered.
void CachedHomograph(WorkRec* w, int cls, uint16_t flags, int len, const uint32_t* att, const char* low) {
    // The tables answer with a class and flags only, so the mask is rebuilt from the class. This
    // works for classes 0 to 2; class 3 would be left with an empty mask, which is why ICverify
    // never stores one in the cache.
    w->homCount = 1;
    w->homClass[0] = static_cast<uint8_t>(cls);
    w->homMask[0][0] = w->homMask[0][1] = 0;
    w->homFlags[0] = flags;
    w->homComp[0] = 0;
    w->homPos[0] = 0;
    w->homClitic[0] = 0;
    for (int i = 0; i < len; ++i) {
        bool letter = IsLetter(att, low[i]);
        if (cls == 2 && letter) MaskSet(w->homMask[0], i);
        // The capital goes on the first letter, which need not be position 0 when the word starts
        // with some other character.
        if (cls == 1 && letter) {
            MaskSet(w->homMask[0], i);
            break;
        }
    }
}

// The section is one string of words separated by single spaces. Comparing lengths before bytes
// keeps a listed word from matching a longer or shorter one, and without the section no word may
// be repeated.
bool Repeatable(const ICBuff* icb, const char* word) {
    const char* list = reinterpret_cast<const char*>(icb->engine->section[SEC_REPEATABLE]);
    if (!list) return false;
    size_t n = strlen(word);
    for (const char* p = list; *p;) {
        const char* sp = strchr(p, ' ');
        size_t len = sp ? static_cast<size_t>(sp - p) : strlen(p);
        if (len == n && !memcmp(p, word, n)) return true;
        if (!sp) break;
        p = sp + 1;
    }
    return false;
}

// The choice between compound and plain lookup is made here, so the retries with an added
// character and the hyphen parts follow the same rule as the word itself. ICacrnym calls ICverify
// directly and never tries compounds.
int Lookup(char* word, int len, ICBuff* icb) {
    return icb->settings->compoundRules ? ICcompound(word, len, icb) : ICverify(word, len, icb);
}

// Catalan writes the geminate l with a middle dot ("col·legi"); a soft hyphen
// typed between the two l stands where the dot belongs. Found, the dotted
// form becomes the word, its capitals shifted past the dot.
int MiddleDot(char* word, int* len, ICBuff* icb) {
    WorkRec* w = icb->work;
    // The dotted form is one character longer, so a word already at kMaxWord cannot be tried.
    if (icb->settings->language != 3 || !HasMask(w->softMask) || *len >= kMaxWord) return RES_NOTFOUND;
    for (int i = 1; i < *len; ++i) {
        // A soft hyphen is recorded at the index of the letter after it. For "col" and "legi" with
        // one between them the bit is 3, word[2] and word[3] are both l, and the dot goes in at
        // index 3.
        if (!MaskHas(w->softMask, i) || word[i - 1] != 'l' || word[i] != 'l') continue;
        char dotted[kMaxWord + 1];
        memcpy(dotted, word, i);
        dotted[i] = static_cast<char>(CH_MIDDLE_DOT);
        memcpy(dotted + i + 1, word + i, *len - i + 1);
        uint32_t shifted[2] = {0, 0};
        for (int k = 0; k < *len; ++k)
            if (MaskHas(w->typedMask, k)) MaskSet(shifted, k < i ? k : k + 1);
        TypedState keep(w);
        w->typedMask[0] = shifted[0];
        w->typedMask[1] = shifted[1];
        if (Lookup(dotted, *len + 1, icb) != RES_FOUND) continue;
        // The saved mask is replaced too, so that what keep puts back matches the longer word. On
        // a failed try it is left alone and the typed capitals return unshifted.
        keep.mask_[0] = shifted[0];
        keep.mask_[1] = shifted[1];
        memcpy(word, dotted, *len + 2);
        icb->wordLen = static_cast<uint16_t>(++*len);
        icb->detail |= DT_USER_REPL;
        return RES_FOUND;
    }
    return RES_NOTFOUND;
}

}  // namespace

// The found-word checks: capitalisation first, since it picks the homograph
// whose marks (a period it wants) then count.
int ICfndchk(char* word, ICBuff* icb) {
    WorkRec* w = icb->work;
    // A user dictionary word is accepted as it stands, before the hyphen, capital and period
    // checks.
    if (icb->detail & DT_USER_FOUND) return RES_FOUND;
    const CompoundState* st = static_cast<const CompoundState*>(icb->compoundArea);
    // The right part of a compound split at a hyphen naturally has that hyphen before it, so it is
    // exempt from the condition below.
    bool rightPart = icb->settings->compoundRules && st && (st->result & CR_HYPHEN_RIGHT);
    if (icb->leadingHyphen && !rightPart) {
        icb->flags |= FL_BEFORE_BELONGS;
        return RES_CONDITIONAL;
    }
    // Before a hyphen, in a file without compounds, only an entry written with
    // it stands (tried first); another word is found with a condition.
    if (icb->trailingHyphen && !icb->settings->compoundRules) {
        icb->flags |= FL_AFTER_BELONGS;
        return RES_CONDITIONAL;
    }
    // On acceptance ICcapcod copies the flags of the chosen homograph into entryFlags, and the
    // tests below read them there. They must therefore stay after this call.
    int r = ICcapcod(word, icb);
    if (r != RES_FOUND) return r;
    // English: "an" before a word that takes "a", "a" before one that takes "an";
    // capitals may be read as letters ("an FBI") or as a word ("a NASA").
    if (icb->settings->english && !icb->leadPunct[0] && w->typedClass != 2) {
        // prevWord is stored in lower case by ICdblchk, so plain comparisons are enough. The flags
        // are only a remark on the article; the verdict on the word does not change.
        bool an = (w->entryFlags & EF_TAKES_AN) != 0;
        if (!strcmp(icb->prevWord, "a") && an) icb->flags |= FL_WANTS_AN;
        if (!strcmp(icb->prevWord, "an") && !an) icb->flags |= FL_WANTS_A;
    }
    // Dutch: a capitalised ij is IJ ("IJs", "IJzer"), unless the dictionary
    // writes the word with a capital I alone (the names "Ijaw", "Ijen").
    bool writtenIj = false;
    for (int h = 0; h < w->homCount; ++h) writtenIj |= w->homClass[h] == 1;
    if (icb->settings->language == 11 && word[0] == 'i' && word[1] == 'j' && MaskHas(w->typedMask, 0) &&
        !MaskHas(w->typedMask, 1) && w->typedClass != 2 && !writtenIj) {
        char out[kMaxWord + 1];
        int len = static_cast<int>(strlen(word));
        memcpy(out, word, len + 1);
        // The typed capitals are put back first, then the j is raised: "Ijzer" arrives as "ijzer"
        // with bit 0 set, becomes "Ijzer" and is suggested as "IJzer".
        for (int i = 0; i < len; ++i)
            if (MaskHas(w->typedMask, i)) out[i] = ToUpper(icb->settings->att, out[i]);
        out[1] = 'J';
        ClearSuggestions(icb);
        AddSuggestion(icb, out);
        icb->flags |= FL_CAPS;
        return RES_SUGGESTED;
    }
    if ((w->entryFlags & EF_APOSTROPHE) && (w->workFlags & WF_APOSTROPHE)) icb->flags |= FL_BEFORE_BELONGS;
    // Without a period the entry is at best conditional, or suggested if a suggestion was already
    // recorded in wordStatus. With one, the word is found and the period is marked as part of it.
    if (w->entryFlags & EF_NEEDS_PERIOD) {
        if (!icb->trailingPeriod) {
            icb->flags |= FL_ABBREV;
            return (icb->engine->wordStatus & WS_SUGGESTED) ? RES_SUGGESTED : RES_CONDITIONAL;
        }
        icb->flags |= FL_AFTER_BELONGS;
    }
    return RES_FOUND;
}

namespace {

// Dotted acronym: capital letter-period pairs, optionally ending in s or 's.
int ICacrnym(char* word, int len, ICBuff* icb) {
    WorkRec* w = icb->work;
    const uint32_t* att = icb->settings->att;
    // The last period may still be in the word or may have been split off as trailing punctuation,
    // so either one qualifies.
    if (len > 33 || (!icb->trailingPeriod && word[len - 1] != '.')) return RES_NOTFOUND;
    int end = len;
    const char* suffix = "";
    if (end >= 2 && word[end - 2] == '\'' && word[end - 1] == 's') {
        suffix = "'s";
        end -= 2;
    } else if (end >= 1 && word[end - 1] == 's' && !MaskHas(w->typedMask, end - 1) && end >= 2 && word[end - 2] == '.') {
        suffix = "s";
        end -= 1;
    }
    char letters[kMaxWord + 1];
    int n = 0;
    // Letters sit at the even positions, each a typed capital followed by a period. The last one
    // may lack its period: "u.s.a" has end 5, i takes 0, 2 and 4, and letters becomes "usa".
    for (int i = 0; i < end; i += 2) {
        if (!IsLetter(att, word[i]) || !MaskHas(w->typedMask, i)) return RES_NOTFOUND;
        bool last = i + 1 >= end;
        if (!last && word[i + 1] != '.') return RES_NOTFOUND;
        letters[n++] = word[i];
    }
    // A single letter with a period is an initial rather than an acronym, and is left to the other
    // checks.
    if (n < 2) return RES_NOTFOUND;
    const char* tries[2] = {suffix, nullptr};
    if (suffix[0] == 's' && (w->variety & 0x80)) tries[1] = "'s";
    for (const char* sfx : tries) {
        if (!sfx) continue;
        char cand[kMaxWord + 1];
        int cl = n + static_cast<int>(strlen(sfx));
        memcpy(cand, letters, n);
        memcpy(cand + n, sfx, strlen(sfx) + 1);
        TypedState keep(w);
        // The lookup must see the capitals of the undotted form, whose positions differ from those
        // typed. "USA" is class 2 with mask 0xE0000000; "USAs" has the same mask but class 3,
        // because the s is small.
        w->typedClass = static_cast<uint8_t>(sfx[0] ? 3 : 2);
        w->typedMask[0] = w->typedMask[1] = 0;
        for (int i = 0; i < n; ++i) MaskSet(w->typedMask, i);
        if (ICverify(cand, cl, icb) != RES_FOUND) continue;
        // Being in the dictionary is not enough, the entry itself must be written in capitals.
        // Otherwise "U.S." would be taken for the ordinary word "us".
        for (int h = 0; h < w->homCount; ++h)
            if (w->homClass[h] == 2 || (sfx[0] && w->homClass[h] == 3)) {
                // Only the n letters are raised and the suffix stays small. The result is always a
                // suggestion of the undotted form, never a plain acceptance.
                for (int i = 0; i < n; ++i) cand[i] = ToUpper(att, cand[i]);
                ClearSuggestions(icb);
                AddSuggestion(icb, cand);
                icb->detail |= DT_ACRONYM;
                return RES_SUGGESTED;
            }
    }
    return RES_NOTFOUND;
}

// Verifies one part of a hyphenated word: found and acceptable (10), found in
// another capitalisation (2, corrected into out), or not found (11).
int ICdblver(char* part, int len, const uint32_t* mask, char* out, ICBuff* icb) {
    WorkRec* w = icb->work;
    const uint32_t* att = icb->settings->att;
    // out starts as the part with its typed capitals, so every accepting return below leaves the
    // text as the user wrote it.
    memcpy(out, part, len);
    out[len] = 0;
    for (int i = 0; i < len; ++i)
        if (MaskHas(mask, i)) out[i] = ToUpper(att, out[i]);
    char digits[kMaxWord + 1];
    memcpy(digits, part, len);
    digits[len] = 0;
    // A part that SLisint accepts, as in a word joined to a number, passes without a dictionary
    // lookup.
    if (SLisint(digits, att)) return RES_FOUND;
    TypedState keep(w);
    w->typedMask[0] = mask[0];
    w->typedMask[1] = mask[1];
    // The class is worked out anew for the part, since the class of the whole word need not fit
    // it: "McDonald-like" is mixed as a whole, but "like" is class 0.
    w->typedClass = static_cast<uint8_t>(ClassOf(part, len, mask, att));
    if (Lookup(part, len, icb) != RES_FOUND) return RES_NOTFOUND;
    if (icb->detail & DT_USER_FOUND) return RES_FOUND;
    // Hyphen is passed as true, so a part of class 3 also gets the looser rules for all capitals
    // and for an added first capital.
    for (int h = 0; h < w->homCount; ++h)
        if (SLchk(w->typedClass, mask, w->homClass[h], w->homMask[h], true, false)) return RES_FOUND;
    // No homograph accepts the capitals, so one is chosen to correct them: the last of the typed
    // class, or the first in the list when none has it.
    int h = 0;
    for (int i = 0; i < w->homCount; ++i)
        if (w->homClass[i] == w->typedClass) h = i;
    memcpy(out, part, len);
    SLrecap(out, len, w->homClass[h], w->homMask[h], w->typedClass, att);
    return RES_SUGGESTED;
}

// Hyphenated word: the joined form, else every part.
int ichhchk(char* word, int len, ICBuff* icb) {
    WorkRec* w = icb->work;
    char joined[kMaxWord + 1];
    uint32_t jmask[2] = {0, 0};
    int n = 0;
    for (int i = 0; i < len; ++i) {
        if (word[i] == '-' && MaskHas(icb->hyphenMask, i)) continue;
        // The capital moves to the letter's index in the joined form, which is smaller by the
        // number of hyphens dropped so far.
        if (MaskHas(w->typedMask, i)) MaskSet(jmask, n);
        joined[n++] = word[i];
    }
    joined[n] = 0;
    char out[kMaxWord + 1];
    // The joined form is tried before the parts and proposed as the better spelling: if "email" is
    // in the dictionary, "e-mail" yields it as a suggestion. A joined form that would need other
    // capitals does not count.
    if (n >= 2 && ICdblver(joined, n, jmask, out, icb) == RES_FOUND) {
        ClearSuggestions(icb);
        AddSuggestion(icb, out);
        icb->detail |= DT_HYPHEN_PARTS;
        return RES_SUGGESTED;
    }
    char whole[kMaxWord + 1];
    int wl = 0;
    bool corrected = false;
    // The bound includes len so that an empty part after a final hyphen is also seen. Empty parts,
    // as in "a--b", fail the whole word.
    for (int from = 0; from <= len;) {
        int to = from;
        while (to < len && !(word[to] == '-' && MaskHas(icb->hyphenMask, to))) ++to;
        int plen = to - from;
        if (plen < 1) return RES_NOTFOUND;
        char part[kMaxWord + 1];
        memcpy(part, word + from, plen);
        part[plen] = 0;
        uint32_t pmask[2];
        SubMask(w->typedMask, from, plen, pmask);
        int r = ICdblver(part, plen, pmask, out, icb);
        if (r == RES_NOTFOUND) return RES_NOTFOUND;
        // One corrected part turns the whole word into a suggestion, but the loop goes on, because
        // a later part may still be unknown.
        corrected |= r == RES_SUGGESTED;
        memcpy(whole + wl, out, plen);
        wl += plen;
        if (to < len) whole[wl++] = '-';
        from = to + 1;
        if (to >= len) break;
    }
    whole[wl] = 0;
    icb->detail |= DT_HYPHEN_PARTS;
    if (corrected) {
        ClearSuggestions(icb);
        AddSuggestion(icb, whole);
        return RES_SUGGESTED;
    }
    // Good parts do not prove the combination, so the word is accepted only with a condition.
    return RES_CONDITIONAL;
}

// Finnish: the morphology library decides.
int ICfinver(char* word, int len, ICBuff* icb) {
    EngineRec* e = icb->engine;
    MorphRequest* m = e->morph;
    WorkRec* w = icb->work;
    // The request record is shared and reused, so the result and the counts of the previous word
    // are cleared before the call.
    m->request = MORFO_VERIFY;
    m->result = 0;
    CopyBounded(m->word, sizeof m->word, word, len);
    m->wordLen = static_cast<uint16_t>(len);
    m->att = icb->settings->att;
    m->work = e->morphWork;
    m->typedMask[0] = w->typedMask[0];
    m->typedMask[1] = w->typedMask[1];
    m->typedClass = w->typedClass;
    m->trailingPeriod = icb->trailingPeriod;
    m->altCount = 0;
    m->verified = 0;
    e->morfo(m);
    e->wordStatus |= WS_MORPH;
    icb->flags |= m->flags;
    if (icb->trailingPeriod) {
        // The library judged the period with the word.
        icb->trailingPeriod = 0;
        icb->flags ^= 0x200000;
    }
    if (m->result == RES_FOUND) {
        // The library's homographs replace those of the failed dictionary lookup, so ICfndchk can
        // judge capitals in the usual way. Their flags are zero, so no demand for a period or an
        // apostrophe arises from them.
        w->homCount = 0;
        for (int h = 0; h < m->homCount[0] && h < kMaxHomographs; ++h) {
            w->homClass[h] = m->classes[h * 20];
            w->homMask[h][0] = m->mask0[h * 20];
            w->homMask[h][1] = m->mask1[h * 20];
            w->homFlags[h] = 0;
            ++w->homCount;
        }
        // With no homographs there are no capitals to compare, and the library's word is final.
        if (!w->homCount) return RES_FOUND;
        return ICfndchk(word, icb);
    }
    if (m->result == RES_SUGGESTED) {
        const char* p = m->alts;
        // The alternatives lie one after another, each ended by a zero byte. The loop stops at the
        // count, at the end of the buffer or at an empty string, whichever comes first.
        for (int a = 0; a < m->altCount && p < m->alts + sizeof m->alts && *p; ++a) {
            char alt[kMaxWord + 1];
            CopyBounded(alt, sizeof alt, p, strnlen(p, sizeof m->alts - (p - m->alts)));
            SLrecap(alt, static_cast<int>(strlen(alt)), w->typedClass, w->typedMask, w->typedClass,
                    icb->settings->att);
            AddSuggestion(icb, alt);
            p += strlen(p) + 1;
        }
        return icb->suggCount ? RES_SUGGESTED : RES_NOTFOUND;
    }
    return RES_NOTFOUND;
}

}  // namespace

// Looks the word up again with its first letter replaced by each other form in that letter's row,
// in the order listed, and stops at the first hit. The caller's word is not changed; only the
// homographs that ICget found remain. The word must already be in lower case, since the rows are
// keyed by small letters.
int ICcltuna(const char* word, int len, ICBuff* icb) {
    static const char* const kVariants[] = {"a\xE0\xE2\xE4", "e\xE9\xE8\xEA\xEB", "i\xEE\xEF", "o\xF4\xF6",
                                            "u\xF9\xFB\xFC", "c\xE7"};
    for (const char* v : kVariants) {
        if (word[0] != v[0]) continue;
        for (const char* a = v + 1; *a; ++a) {
            char cand[kMaxWord + 1];
            memcpy(cand, word, len);
            cand[0] = *a;
            cand[len] = 0;
            if (ICget(cand, len, icb) == RES_FOUND) return RES_FOUND;
        }
    }
    return RES_NOTFOUND;
}

namespace {

// Retries the word with the character that follows it in the token (a period
// or hyphen that belongs to a dictionary entry); found, the character joins
// the word and leaves the trailing punctuation.
// Looks up `with`, the word and one character beside it; found, it becomes
// the word. A failed try leaves the flags as they were.
bool JoinIfFound(char* word, int* len, const char* with, ICBuff* icb) {
    // Only the flags are put back. The homographs in the work record are always those of the
    // latest lookup, so a caller must not rely on earlier ones after a failed try.
    uint32_t saved = icb->flags;
    if (Lookup(const_cast<char*>(with), *len + 1, icb) != RES_FOUND) {
        icb->flags = saved;
        return false;
    }
    // Copies the old length plus the added character and the zero byte, which is why callers first
    // check that the word is shorter than kMaxWord.
    memcpy(word, with, *len + 2);
    icb->wordLen = static_cast<uint16_t>(++*len);
    return true;
}

bool TakeTrailing(char* word, int* len, char ch, ICBuff* icb) {
    if (*len >= kMaxWord || icb->trailPunct[0] != ch) return false;
    char with[kMaxWord + 1];
    memcpy(with, word, *len);
    with[*len] = ch;
    with[*len + 1] = 0;
    if (!JoinIfFound(word, len, with, icb)) return false;
    // Moving strlen bytes from the second character takes the zero byte along: ".)" becomes ")".
    memmove(icb->trailPunct, icb->trailPunct + 1, strlen(icb->trailPunct));
    icb->flags |= FL_AFTER_BELONGS;
    return true;
}

// An entry written with the hyphen before the word ("-cijferig"): found, the
// hyphen joins the word and leaves the leading punctuation; *verdict gets the
// capitalisation verdict.
bool TakeLeadingHyphen(char* word, int* len, ICBuff* icb, int* verdict) {
    size_t lp = strlen(icb->leadPunct);
    if (*len >= kMaxWord || !lp || icb->leadPunct[lp - 1] != '-') return false;
    WorkRec* w = icb->work;
    char with[kMaxWord + 1];
    with[0] = '-';
    memcpy(with + 1, word, *len + 1);
    TypedState keep(w);
    // Every capital moves one place right to make room for the hyphen, so 0x80000000 becomes
    // 0x40000000. The second word goes first, because it takes over the lowest bit of the first
    // word before that is shifted out.
    w->typedMask[1] = w->typedMask[1] >> 1 | w->typedMask[0] << 31;
    w->typedMask[0] >>= 1;
    if (!JoinIfFound(word, len, with, icb)) return false;
    icb->leadPunct[lp - 1] = 0;
    icb->leadingHyphen = 0;
    // The capitals are judged inside this function, while the shifted mask still applies; after
    // the return, keep has put back the typed one, which does not fit the word with its hyphen.
    icb->flags |= FL_BEFORE_BELONGS;
    *verdict = ICcapcod(word, icb);
    return true;
}

}  // namespace

// Splits the token into punctuation and word, fills in the typed capitals and position masks, and
// settles the simple cases itself. RES_NOTFOUND does not only mean a bad word here: it is also the
// normal result for one that ICprever must still look up.
int ICpre(char* token, ICBuff* icb) {
    WorkRec* w = icb->work;
    const Settings* s = icb->settings;
    const uint32_t* att = s->att;
    int lang = s->language;
    icb->detail = 0;
    w->workFlags = 0;
    w->typedClass = 0;
    w->typedMask[0] = w->typedMask[1] = 0;
    icb->trailingPeriod = icb->trailingHyphen = icb->leadingHyphen = 0;
    icb->trailingApos = icb->leadingApos = 0;
    icb->word[0] = 0;
    icb->wordLen = 0;
    char tok[kMaxWord + 1];
    CopyBounded(tok, sizeof tok, token, strlen(token));
    if (w->request == REQ_VERIFY && SLaddress(tok, att)) return RES_UNCHECKED;
    uint32_t pf = 0;
    int start = 0, end = 0;
    int single = SLpar(tok, &start, &end, &pf, att);
    int tlen = static_cast<int>(strlen(tok));
    CopyBounded(icb->leadPunct, sizeof icb->leadPunct, tok, start);
    // end is the index of the last character of the word, not one past it. For "(word)," start is
    // 1, end is 4 and the length 7, which leaves the two characters after the word.
    CopyBounded(icb->trailPunct, sizeof icb->trailPunct, tok + end + 1, tlen - end - 1);
    if (single) {
        unsigned char c = static_cast<unsigned char>(tok[start]);
        CopyBounded(icb->word, sizeof icb->word, tok + start, 1);
        icb->word[0] = ToLower(att, icb->word[0]);
        icb->wordLen = 1;
        // One ordinary character is not checked, though a lone small i in English still gets "I"
        // as a suggestion and the capitals flag. A wildcard falls through to the wildcard handling
        // below.
        if (c != CH_ANY && c != CH_RUN) {
            if (lang == 16 && c == 'i' && !(pf & PF_TRAIL_PERIOD)) {
                ClearSuggestions(icb);
                AddSuggestion(icb, "I");
                icb->flags |= FL_CAPS;
            }
            return RES_UNCHECKED;
        }
    }
    // Apostrophes at the edges.
    if ((pf & PF_LEAD_APOS) && (pf & PF_TRAIL_APOS)) pf &= ~(PF_LEAD_APOS | PF_TRAIL_APOS);
    if (pf & PF_TRAIL_APOS) {
        char before = ToLower(att, tok[end]);
        // Whether the apostrophe is part of the word depends on the language and on the letter
        // before it. If it is, end moves on to include it; otherwise its flag is dropped and it
        // counts as a quotation mark.
        bool belongs = lang == 5 || lang == 9 || lang == 6 ||
                       (lang != 16 && lang != 8 &&
                        ((before == 's' && s->compoundRules) || before == 'z' || before == 'x'));
        if (belongs) ++end;
        else pf &= ~PF_TRAIL_APOS;
    }
    // The flag survives only in languages with words that start with an apostrophe. The character
    // is not added here; ICprever tries the word with it later.
    if ((pf & PF_LEAD_APOS) && !(lang == 16 || lang == 11 || lang == 6 || lang == 3)) pf &= ~PF_LEAD_APOS;
    if ((pf & PF_LEAD_HYPHEN) && (pf & PF_TRAIL_HYPHEN) && !s->clitics) return RES_NOTFOUND;
    w->pflags = pf;
    icb->trailingPeriod = (pf & PF_TRAIL_PERIOD) ? 1 : 0;
    icb->trailingHyphen = (pf & PF_TRAIL_HYPHEN) ? 1 : 0;
    icb->leadingHyphen = (pf & PF_LEAD_HYPHEN) ? 1 : 0;
    icb->trailingApos = (pf & PF_TRAIL_APOS) ? 1 : 0;
    icb->leadingApos = (pf & PF_LEAD_APOS) ? 1 : 0;
    // Soft hyphens: kept as positions, removed from the word.
    char word[kMaxWord + 1];
    int n = 0;
    for (int i = start; i <= end; ++i) {
        if (static_cast<unsigned char>(tok[i]) == CH_SOFT_HYPHEN) {
            // n is the index the next kept letter will get, so the mask marks the letter after the
            // soft hyphen. One at the start or the end divides nothing and gets no position.
            if (n == 0) {
                if (icb->softHyphenOption) icb->detail |= DT_SOFT_HYPHENS;
            } else if (i < end) {
                MaskSet(w->softMask, n);
            }
            continue;
        }
        // Dutch: the letter ij is the two letters, both capitals when capitalised.
        unsigned char c = static_cast<unsigned char>(tok[i]);
        // The letter grows into two characters, so it is split only if both fit.
        if (lang == 11 && (c == CH_IJ || c == CH_IJ_CAPITAL) && n + 2 <= kMaxWord) {
            word[n++] = c == CH_IJ ? 'i' : 'I';
            word[n++] = c == CH_IJ ? 'j' : 'J';
            continue;
        }
        word[n++] = tok[i];
    }
    word[n] = 0;
    if (!n) return RES_UNCHECKED;
    // Class and mask must be taken before the loop below turns the word to lower case, as from
    // then on they are the only record of the typed capitals.
    w->typedClass = static_cast<uint8_t>(SLcap(word, 0, n - 1, w->typedMask, att));
    bool wild = false, onlyWild = true, accentedCapital = false;
    for (int i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(word[i]);
        bool isWild = c == CH_ANY || c == CH_RUN;
        wild |= isWild;
        onlyWild &= isWild;
        if (IsCapital(att, word[i]) && (Att(att, word[i]) & AT_VOWEL) && (Att(att, word[i]) & AT_ANY_ACCENT))
            accentedCapital = true;
        // Only an apostrophe inside the word counts; ICfndchk combines this mark with the entry's
        // own apostrophe flag.
        if (word[i] == '\'' && i > 0 && i < n - 1) w->workFlags |= WF_APOSTROPHE;
        word[i] = ToLower(att, word[i]);
    }
    CopyBounded(icb->word, sizeof icb->word, word, n);
    icb->wordLen = static_cast<uint16_t>(n);
    SLmap(word, 0, n - 1, icb->hyphenMask, icb->slashMask, icb->dashMask, icb->ellipsisMask);
    if (lang == 8 && icb->secVariety == 0x80 && accentedCapital) return RES_NOTFOUND;
    if (onlyWild && w->request == REQ_VERIFY) return RES_WILDCARDS;
    if (s->clitics && !wild) {
        int c = ICclitic(icb->word, icb);
        if (c == RES_FOUND || c == RES_SUGGESTED || c == RES_CONDITIONAL) return c;
    }
    // The trailing period is an exception because a single letter with a period can be an
    // abbreviation.
    if (Letters(word, n, att) < 2 && !wild && !icb->trailingPeriod) return RES_UNCHECKED;
    if (lang == 5 && icb->secVariety == 0x80 && accentedCapital) {
        icb->flags |= FL_ACCENTED_CAPITAL;
        return RES_NOTFOUND;
    }
    return RES_NOTFOUND;
}

// Asks the sources in turn: user dictionary, cache, frequent words, main dictionary. The user
// dictionary comes first so that its words and exclusions overrule the rest. On success the
// homographs are in the work record, and the capitals are still to be judged by ICcapcod.
int ICverify(char* word, int len, ICBuff* icb) {
    WorkRec* w = icb->work;
    EngineRec* e = icb->engine;
    const Settings* s = icb->settings;
    // Cleared before any source is asked, so that homographs of an earlier lookup cannot be taken
    // for those of this word.
    w->homCount = 0;
    w->entryFlags = 0;
    int u = ICusrver(word, len, icb);
    if (u == RES_FOUND || u == RES_SUGGESTED) return u;
    if (icb->flags & FL_EXCLUDED) return RES_NOTFOUND;
    if (len > s->longest) return RES_NOTFOUND;
    uint16_t kept = 0;
    // The cache keeps no entry's hyphen marks, which decide a word at a hyphen.
    int known = icb->trailingHyphen || icb->leadingHyphen ? -1 : CacheLookup(icb, word, len, w->typedClass, &kept);
    if (known >= 0) {
        e->wordStatus |= WS_IN_CACHE;
        CachedHomograph(w, known, kept, len, s->att, word);
        return RES_FOUND;
    }
    known = icb->trailingHyphen || icb->leadingHyphen ? -1 : FreqLookup(icb, word, len, w->typedClass, &kept);
    if (known >= 0) {
        e->wordStatus |= WS_IN_FREQ;
        CachedHomograph(w, known, kept, len, s->att, word);
        return RES_FOUND;
    }
    int r = ICget(word, len, icb);
    if (r == RES_FOUND) {
        e->wordStatus |= WS_IN_MAIN;
        // Only an unambiguous word is cached, because an entry there holds one class and its
        // flags. Several homographs, the mask of class 3 or the excluded flags would be lost or
        // misjudged on the next hit.
        if (w->homCount == 1 && w->homClass[0] != 3 && !(w->entryFlags & (0x71 | EF_NOPOS)))
            CacheStore(icb, word, len, w->homClass[0], w->entryFlags);
        if (w->entryFlags & EF_10) {
            icb->flags |= FL_ABBREV;
            return RES_CONDITIONAL;
        }
    } else {
        if (w->entryFlags & EF_NOT_ALONE) icb->detail |= DT_TWO_ALTS;
        if ((s->language == 5 || s->language == 8) && icb->secVariety == 0x80 && w->typedClass >= 1) {
            bool consonantFirst = !(Att(s->att, word[0]) & AT_VOWEL);
            // With only the first letter capital, the other forms are tried just for a vowel; a
            // word starting with a consonant needs class 2 or 3.
            if (!(w->typedClass == 1 && consonantFirst) && ICcltuna(word, len, icb) == RES_FOUND) {
                icb->flags &= ~FL_ACCENTED_CAPITAL;
                return RES_FOUND;
            }
        }
        return RES_NOTFOUND;
    }
    // Lowest class first, so the capitalisation verdict prefers plain forms.
    for (int i = 1; i < w->homCount; ++i)
        for (int j = i; j > 0 && w->homClass[j - 1] > w->homClass[j]; --j) {
            // The arrays describe one homograph per index, so all of them must be swapped
            // together. A new array for homographs has to be added here too.
            std::swap(w->homClass[j - 1], w->homClass[j]);
            std::swap(w->homMask[j - 1][0], w->homMask[j][0]);
            std::swap(w->homMask[j - 1][1], w->homMask[j][1]);
            std::swap(w->homFlags[j - 1], w->homFlags[j]);
            std::swap(w->homComp[j - 1], w->homComp[j]);
            std::swap(w->homPos[j - 1], w->homPos[j]);
            std::swap(w->homClitic[j - 1], w->homClitic[j]);
        }
    return RES_FOUND;
}

int ICcapcod(char* word, ICBuff* icb) {
    WorkRec* w = icb->work;
    const uint32_t* att = icb->settings->att;
    int len = static_cast<int>(strlen(word));
    bool hyphen = HasMask(icb->hyphenMask);
    // No homographs means there is no dictionary spelling to compare with, so the capitals stand
    // and entryFlags stays as it was.
    if (!w->homCount) return RES_FOUND;
    // Of the acceptable homographs, one that needs no period wins when none follows.
    int accepted = -1;
    for (int h = 0; h < w->homCount; ++h)
        if (SLchk(w->typedClass, w->typedMask, w->homClass[h], w->homMask[h], hyphen, icb->leadingHyphen)) {
            bool wantsPeriod = (w->homFlags[h] & EF_NEEDS_PERIOD) && !icb->trailingPeriod;
            // A homograph that lacks its period is kept only as a reserve: a later acceptable one
            // without that demand replaces it and ends the search.
            if (accepted < 0 || !wantsPeriod) accepted = h;
            if (!wantsPeriod) break;
        }
    if (accepted >= 0) {
        w->entryFlags = w->homFlags[accepted];
        return RES_FOUND;
    }
    // No homograph fits, so one is chosen to write the suggestion: the one of the typed class,
    // else the last, which has the highest class after the sort in ICverify. Typed "paris" with
    // the single entry "Paris" yields "Paris".
    int pick = 0;
    if (w->homCount > 1) {
        pick = -1;
        for (int h = 0; h < w->homCount && pick < 0; ++h)
            if (w->homClass[h] == w->typedClass) pick = h;
        if (pick < 0) pick = w->homCount - 1;
    }
    char out[kMaxWord + 1];
    CopyBounded(out, sizeof out, word, len);
    int cls = w->homClass[pick];
    SLrecap(out, len, cls, w->homMask[pick], cls == 3 ? 3 : 0, att);
    ClearSuggestions(icb);
    AddSuggestion(icb, out);
    icb->flags |= FL_CAPS;
    return RES_SUGGESTED;
}

// Runs the tries in order and stops at the first verdict. Verdicts already reached by ICpre pass
// straight through. The costlier or weaker guesses, such as acronyms and hyphen parts, come only
// after the plain lookups have failed.
int ICprever(char* word, int pre, ICBuff* icb) {
    WorkRec* w = icb->work;
    const Settings* s = icb->settings;
    int lang = s->language;
    // A local copy that the helpers advance together with icb->wordLen when a character joins the
    // word; later steps must use it rather than an earlier length.
    int len = icb->wordLen;
    if (pre == RES_FOUND || pre == RES_SUGGESTED || pre == RES_CONDITIONAL) return pre;
    if (icb->flags & FL_ACCENTED_CAPITAL) return RES_NOTFOUND;
    if (lang == 1) {
        ICczli(word, &len, icb);
        int neg = ICczneg(word, len, icb);
        if (neg != RES_NOTFOUND) return neg;
    }
    // An entry written with its trailing hyphen ("nano-", "pseudo-") is the word.
    if (icb->trailingHyphen && TakeTrailing(word, &len, '-', icb)) {
        icb->trailingHyphen = 0;
        return ICcapcod(word, icb);
    }
    int r = RES_NOTFOUND;
    if (icb->leadingHyphen && TakeLeadingHyphen(word, &len, icb, &r)) return r;
    r = Lookup(word, len, icb);
    if (icb->detail & DT_USER_PROPOSED) return r;
    if (r == RES_NOTFOUND) r = MiddleDot(word, &len, icb);
    if (r == RES_NOTFOUND && icb->leadingApos && (lang == 16 || lang == 11 || lang == 6) && len < kMaxWord) {
        char with[kMaxWord + 1];
        with[0] = '\'';
        memcpy(with + 1, word, len + 1);
        // As with the leading hyphen, the capitals shift one place for the added character, and
        // ICcapcod must run before keep restores them.
        TypedState keep(w);
        w->typedMask[1] = w->typedMask[1] >> 1 | w->typedMask[0] << 31;
        w->typedMask[0] >>= 1;
        if (Lookup(with, len + 1, icb) == RES_FOUND) {
            memcpy(word, with, len + 2);
            icb->wordLen = static_cast<uint16_t>(++len);
            size_t lp = strlen(icb->leadPunct);
            if (lp) icb->leadPunct[lp - 1] = 0;
            icb->flags |= FL_BEFORE_BELONGS;
            r = ICcapcod(word, icb);
            return r;
        }
    }
    if (r == RES_NOTFOUND) {
        int v = ICrespell(word, len, icb);
        if (v != RES_NOTFOUND) return v;
    }
    if (r == RES_FOUND) r = ICfndchk(word, icb);
    // Also reached when the bare word was only conditional, so an entry spelled with its period
    // can still improve the verdict.
    if (icb->trailingPeriod && r != RES_FOUND && r != RES_SUGGESTED && !icb->cliticSuffix[0] &&
        TakeTrailing(word, &len, '.', icb)) {
        // The period is now inside the word. ICcapcod is called directly, since ICfndchk would ask
        // an entry marked EF_NEEDS_PERIOD for yet another one.
        icb->trailingPeriod = 0;   // an abbreviation
        return ICcapcod(word, icb);
    }
    if (r != RES_NOTFOUND) return r;
    if (lang == 16) {
        char out[kMaxWord + 1];
        // An empty out means the ordinal is right as typed; otherwise out holds the corrected
        // form.
        if (SLord(word, out, 0, len - 1, s->att)) {
            if (!out[0]) return RES_FOUND;
            ClearSuggestions(icb);
            AddSuggestion(icb, out);
            icb->flags |= FL_ORDINAL;
            return RES_SUGGESTED;
        }
    }
    r = ICacrnym(word, len, icb);
    if (r != RES_NOTFOUND) return r;
    // Without the library's entry point the language is handled like the others, hyphen parts
    // included.
    bool finnish = lang == 14 && icb->engine->morfo;
    if (HasMask(icb->hyphenMask) && lang != 5 && lang != 12 && lang != 3 && !finnish) {
        r = ichhchk(word, len, icb);
        if (r != RES_NOTFOUND) return r;
    }
    if (finnish && !HasMask(icb->hyphenMask) && !icb->leadingHyphen && !icb->trailingHyphen)
        return ICfinver(word, len, icb);
    return RES_NOTFOUND;
}

// Call this after the word has been verified: it overwrites prevWord, which ICfndchk still needs
// for the test of "a" and "an".
void ICdblchk(ICBuff* icb) {
    char full[kMaxWord + 21];
    // The clitics are put back so that whole typed words are compared. With 9 characters at most
    // on each side and the zero byte, the total is kMaxWord + 19, which fits in full.
    size_t p = strnlen(icb->cliticPrefix, 9), w = strnlen(icb->word, kMaxWord), s = strnlen(icb->cliticSuffix, 9);
    memcpy(full, icb->cliticPrefix, p);
    memcpy(full + p, icb->word, w);
    memcpy(full + p + w, icb->cliticSuffix, s);
    full[p + w + s] = 0;
    if (p + w + s > kMaxWord) full[kMaxWord] = 0;
    for (char* c = full; *c; ++c) *c = ToLower(icb->settings->att, *c);
    if (!icb->leadPunct[0] && full[0] && !strcmp(full, icb->prevWord) && !Repeatable(icb, full))
        icb->flags |= FL_REPEATED;
    // Punctuation after a word breaks the sequence, so "that, that" is not reported, and neither
    // is a repeat with punctuation before the second word.
    if (icb->trailPunct[0]) icb->prevWord[0] = 0;
    else CopyBounded(icb->prevWord, sizeof icb->prevWord, full, strlen(full));
}
