// Compound-aware verification: the whole word first, then the letter 0xDF
// typed as ss, leading digits and the split search; and the spelling variants
// of words whose spelling changes at a seam (old and new forms point at each
// other through the replacement area).
#include <windows.h>

#include <cstring>

#include "compound.h"
#include "lookup.h"
#include "typed.h"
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

bool PlainVowel(char c) { return c && strchr("aeiou", c); }

// A Dutch form at position i: forward (a word with the variant mark) the
// diaeresis at i is dropped or a doubled vowel before i made single, as at a
// hyphenation point ("ma\xEFs", ma-is); reverse, at the marked position, a
// vowel before a consonant is doubled or the vowel after a vowel takes the
// diaeresis. The length of the form in t, or -1.
int DutchForm(const char* word, int len, int i, bool reverse, int pos, char* t, const uint32_t* att) {
    static const char kWithDiaeresis[] = "\xE4\xEB\xEF\xF6\xFC";
    if (!reverse) {
        if (Att(att, word[i]) & AT_DIAERESIS) {
            memcpy(t, word, len + 1);
            t[i] = SLbase(word[i], att);
            return len;
        }
        if (i >= 2 && word[i - 1] == word[i - 2] && PlainVowel(word[i - 1]) && !PlainVowel(word[i])) {
            memcpy(t, word, i - 1);
            memcpy(t + i - 1, word + i, len - i + 1);
            return len - 1;
        }
        return -1;
    }
    if (i != pos || !PlainVowel(word[i - 1]) || len >= kMaxWord) return -1;
    if (!PlainVowel(word[i])) {
        memcpy(t, word, i);
        t[i] = word[i - 1];
        memcpy(t + i + 1, word + i, len - i + 1);
        return len + 1;
    }
    memcpy(t, word, len + 1);
    t[i] = kWithDiaeresis[strchr("aeiou", word[i]) - "aeiou"];
    return len;
}

// Spelling at a seam (ICcmpsmh): forward writes ck as kk and two equal letters
// before another letter as three; reverse undoes both. Dutch has forms of its
// own (DutchForm); its forward form must be an entry written as at a
// hyphenation point. pos is the entry's marked position. The first form that
// is a word goes to out: 2 forward, 10 reverse; 11 none.
int Respell(const char* word, int len, bool reverse, int pos, char* out, ICBuff* icb) {
    bool german = icb->settings->language == 6, dutch = icb->settings->language == 11;
    WorkRec* w = icb->work;
    for (int i = 1; i < len; ++i) {
        char t[kMaxWord + 2];
        int n = -1;
        if (dutch) {
            n = DutchForm(word, len, i, reverse, pos, t, icb->settings->att);
        } else if (!reverse) {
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
        if (n <= 0 || !Acceptable(t, n, icb)) continue;
        bool marked = false;
        for (int h = 0; h < w->homCount; ++h) marked |= (w->homFlags[h] & EF_ALT) != 0;
        if (dutch && !reverse && !marked) continue;
        memcpy(out, t, n + 1);
        return reverse ? RES_FOUND : RES_SUGGESTED;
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
    // The homographs stand lowest class first: the first is the one a word
    // typed plainly stands for ("mais" before the name "Mais").
    if (!w->homCount || !(w->homFlags[0] & (EF_ALT | EF_NOPOS)) || icb->softHyphenOption) return;
    Homographs keep(w);
    char out[kMaxWord + 2];
    int r = Respell(word, len, (w->homFlags[0] & EF_ALT) != 0, w->homPos[0], out, icb);
    keep.Restore(w);
    if (r == RES_NOTFOUND) return;
    Recapitalise(out, icb);
    CopyBounded(icb->replacement, sizeof icb->replacement, out);
    icb->detail |= DT_USER_REPL_AREA | (r == RES_SUGGESTED ? DT_SEAM : DT_USER_REPL);
}

// A found compound stands for one homograph of the combined class.
void CompoundHomograph(ICBuff* icb, int cls, const uint32_t* mask = nullptr) {
    WorkRec* w = icb->work;
    w->homCount = 1;
    w->homClass[0] = static_cast<uint8_t>(cls);
    w->homMask[0][0] = w->homMask[0][1] = 0;
    if (mask && cls == 3) {
        w->homMask[0][0] = mask[0];
        w->homMask[0][1] = mask[1];
    }
    if (cls == 1) MaskSet(w->homMask[0], 0);
    if (cls == 2)
        for (int i = 0; i < icb->wordLen; ++i) MaskSet(w->homMask[0], i);
    w->homFlags[0] = 0;
    w->homComp[0] = 0;
    w->entryFlags = 0;
}

// The homograph of the compound the split search found.
void SplitHomograph(ICBuff* icb) {
    const CompoundState* st = static_cast<const CompoundState*>(icb->compoundArea);
    uint32_t left[2] = {st->leftMask[0], st->leftMask[1]};
    if (st->leftClass == 1) {
        left[0] = left[1] = 0;
        MaskSet(left, 0);
    } else if (st->leftClass == 2) {
        left[0] = left[1] = 0;
        for (int i = 0; i < st->leftLen; ++i) MaskSet(left, i);
    }
    uint32_t mask[2];
    int cls = ICcomcap(st->leftClass, st->rightClass, left, st->rightMask, st->rightStart, mask);
    CompoundHomograph(icb, cls, mask);
}

// The corrected compound as the client sees it: the typed capitals carried
// over, all capitals for a word typed so.
void CorrectedText(const ICBuff* icb, char* out) {
    const CompoundState* st = static_cast<const CompoundState*>(icb->compoundArea);
    const uint32_t* att = icb->settings->att;
    CopyBounded(out, kMaxWord + 1, st->corrected);
    for (int i = 0; out[i]; ++i)
        if (icb->work->typedClass == 2 || MaskHas(st->correctedCaps, i)) out[i] = ToUpper(att, out[i]);
}

// Puts a corrected compound where it belongs: another spelling of an accepted
// word beside it (10), else into the suggestions (2).
int Propose(ICBuff* icb) {
    CompoundState* st = static_cast<CompoundState*>(icb->compoundArea);
    char out[kMaxWord + 1];
    CorrectedText(icb, out);
    if (st->result & CR_HL_DOUBLE) icb->detail |= DT_USER_REPL;
    if (st->result & CR_HL_TRIPLE) icb->detail |= DT_SEAM;
    if (st->result & CR_REPL_AREA) {
        CopyBounded(icb->replacement, sizeof icb->replacement, out);
        bool spelling = st->result & (CR_HL_DOUBLE | CR_HYPHEN_FORM | CR_DIAERESIS);
        icb->detail |= DT_USER_REPL_AREA | (spelling ? DT_USER_REPL : DT_SEAM);
        MaskSet(icb->highlight, st->seam1 ? st->seam1 - 1 : 0);
        return RES_FOUND;
    }
    if (icb->trailingHyphen) {
        if (st->split == 0) st->result |= CR_TRAILING;
        else icb->flags |= FL_AFTER_BELONGS;
    }
    ClearSuggestions(icb);
    AddSuggestion(icb, out);
    icb->flags |= FL_COMPOUND_SUGG;
    icb->engine->wordStatus |= WS_SUGGESTED;
    return RES_SUGGESTED;
}

// The verdict of a split search's result r.
int SplitVerdict(int r, ICBuff* icb) {
    if (r == RES_NOTFOUND) {
        icb->work->homCount = 0;
        return RES_NOTFOUND;
    }
    icb->engine->wordStatus |= WS_COMPOUND;
    SplitHomograph(icb);
    return r == RES_FOUND ? RES_FOUND : Propose(icb);
}

// icsfthypchk: a part written as at a hyphenation point wants the typed soft
// hyphen at its marked position (from the part's start `at`).
bool SoftHyphenAt(const ICBuff* icb, int at, int pos) {
    const uint32_t* soft = icb->work->softMask;
    return (soft[0] | soft[1]) && MaskHas(soft, at + pos);
}

// ICcmpfnd: a found compound whose part the dictionary writes as at a
// hyphenation point ("Zukker" for Zuk-ker) is rebuilt from the parts' own
// spellings (Zuckerdose); the rebuilt compound is proposed.
int RebuiltCompound(const char* word, int len, ICBuff* icb) {
    const CompoundState* st = static_cast<const CompoundState*>(icb->compoundArea);
    WorkRec* w = icb->work;
    bool leftAlt = st->leftFlags & EF_ALT, rightAlt = st->rightStart && (st->rightFlags & EF_ALT);
    if (!leftAlt && !rightAlt) return RES_FOUND;
    if (icb->softHyphenOption && ((leftAlt && !SoftHyphenAt(icb, 0, st->leftPos)) ||
                                  (rightAlt && !SoftHyphenAt(icb, st->rightStart, st->rightPos))))
        icb->flags |= FL_SOFTHYPHEN;
    Homographs keep(w);
    char out[kMaxWord + 2];
    int n = 0;
    auto part = [&](int from, int to, bool alt, int pos) {
        char piece[kMaxWord + 2], rebuilt[kMaxWord + 2];
        memcpy(piece, word + from, to - from);
        piece[to - from] = 0;
        const char* use = alt && Respell(piece, to - from, true, pos, rebuilt, icb) == RES_FOUND ? rebuilt : piece;
        for (const char* c = use; *c && n < kMaxWord; ++c) out[n++] = *c;
    };
    int right = st->rightStart ? st->rightStart : len;
    part(0, st->leftLen, leftAlt, st->leftPos);
    part(st->leftLen, right, false, 0);
    part(right, len, rightAlt, st->rightPos);
    out[n] = 0;
    keep.Restore(w);
    if (n == len && !memcmp(out, word, len)) return RES_FOUND;
    Recapitalise(out, icb);
    ClearSuggestions(icb);
    AddSuggestion(icb, out);
    icb->detail |= DT_COMPOUND_SOFT;
    icb->engine->wordStatus |= WS_SUGGESTED;
    return RES_SUGGESTED;
}

// ICcmpspc: capitals SS for 0xDF (the word itself or a compound of it), and a
// dictionary word behind leading digits.
int Special(char* word, int len, ICBuff* icb) {
    WorkRec* w = icb->work;
    CompoundState* st = static_cast<CompoundState*>(icb->compoundArea);
    const uint32_t* att = icb->settings->att;
    if (icb->settings->language == 6 && w->typedClass == 2 && !(icb->detail & DT_TWO_ALTS)) {
        for (int i = 0; i + 1 < len; ++i) {
            if (word[i] != 's' || word[i + 1] != 's') continue;
            char t[kMaxWord + 1];
            memcpy(t, word, i);
            t[i] = static_cast<char>(0xDF);
            memcpy(t + i + 1, word + i + 2, len - i - 1);
            TypedState typed(w);
            typed.Shift(i + 1, -1);
            if (ICverify(t, len - 1, icb) == RES_FOUND) {
                icb->engine->wordStatus |= WS_IN_MAIN;
                CompoundHomograph(icb, 2);
                return RES_FOUND;
            }
            int r = ICcmp(t, len - 1, icb, 0);
            if (r == RES_FOUND && static_cast<unsigned char>(t[st->split - 1]) == 0xDF && t[st->split] == 's') {
                // "FUSSSOHLE": the three letters s are parted by a hyphen.
                st->corrected[0] = 0;
                memcpy(st->corrected, word, i + 2);
                st->corrected[i + 2] = '-';
                memcpy(st->corrected + i + 3, word + i + 2, len - i - 1);
                st->correctedCaps[0] = st->correctedCaps[1] = 0;
                r = RES_SUGGESTED;
            } else if (r == RES_SUGGESTED) {
                // the corrected compound written with ss again
                char ss[kMaxWord + 1];
                int n = 0;
                for (const char* q = st->corrected; *q && n < kMaxWord; ++q) {
                    if (static_cast<unsigned char>(*q) == 0xDF && n + 2 <= kMaxWord) ss[n++] = 's', ss[n++] = 's';
                    else ss[n++] = *q;
                }
                ss[n] = 0;
                memcpy(st->corrected, ss, n + 1);
            }
            if (r == RES_FOUND) {
                icb->engine->wordStatus |= WS_COMPOUND;
                CompoundHomograph(icb, 2);
                return RES_FOUND;
            }
            if (r == RES_SUGGESTED) {
                icb->engine->wordStatus |= WS_COMPOUND;
                CompoundHomograph(icb, 2);
                return Propose(icb);
            }
            memset(st, 0, sizeof *st);
            st->lookups = kCompoundLookups;
        }
    }
    // A word the dictionary writes as two ("garnicht"): the entry marks where
    // the second begins.
    if ((icb->detail & DT_TWO_ALTS) && w->homCount && w->homPos[0] > 0 && w->homPos[0] < len &&
        len < kMaxWord) {
        int at = w->homPos[0];
        char two[kMaxWord + 1];
        memcpy(two, word, at);
        two[at] = ' ';
        memcpy(two + at + 1, word + at, len - at + 1);
        if (w->typedClass == 2) {
            for (char* c = two; *c; ++c) *c = ToUpper(att, *c);
        } else if (MaskHas(w->typedMask, 0)) {
            two[0] = ToUpper(att, two[0]);
        }
        ClearSuggestions(icb);
        AddSuggestion(icb, two);
        icb->refMask[0] = icb->refMask[1] = 0;
        icb->engine->wordStatus |= WS_SUGGESTED;
        return RES_SUGGESTED;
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

// ICcmphhy: a hyphenated word. An abbreviation in capitals before the hyphen
// and a right part after it make a compound ("GNU-Projekt"); otherwise the
// word joined at its hyphen is split and, being a compound, proposed.
int HyphenatedCompound(const char* word, int len, ICBuff* icb) {
    WorkRec* w = icb->work;
    CompoundState* st = static_cast<CompoundState*>(icb->compoundArea);
    const char* hy = static_cast<const char*>(memchr(word, '-', len));
    if (!hy) return RES_NOTFOUND;
    int h = static_cast<int>(hy - word);
    if (h > 0 && h + 1 < len && ICget(word, h, icb) == RES_FOUND) {
        struct { uint8_t cls; uint32_t mask[2]; } before[kMaxHomographs];
        int n = 0;
        for (int i = 0; i < w->homCount; ++i)
            if (w->homClass[i] >= 2) before[n++] = {w->homClass[i], {w->homMask[i][0], w->homMask[i][1]}};
        if (n && ICget(word + h + 1, len - h - 1, icb) == RES_FOUND) {
            for (int j = 0; j < w->homCount; ++j) {
                if (!(w->homFlags[j] & EF_08)) continue;
                uint32_t right[2] = {w->homMask[j][0], w->homMask[j][1]};
                int rcls = w->homClass[j];
                for (int i = 0; i < n; ++i) {
                    uint32_t mask[2];
                    int cls = ICcomcap(before[i].cls, rcls, before[i].mask, right, h + 1, mask);
                    icb->engine->wordStatus |= WS_COMPOUND;
                    CompoundHomograph(icb, 3, mask);
                    w->homClass[0] = static_cast<uint8_t>(cls);
                    return RES_FOUND;   // the capitalisation verdict compares the masks
                }
            }
        }
    }
    // The word joined at its first hyphen.
    char joined[kMaxWord + 1];
    memcpy(joined, word, h);
    memcpy(joined + h, word + h + 1, len - h);
    int r;
    {
        TypedState typed(w);
        typed.Shift(h + 1, -1);
        uint8_t leading = icb->leadingHyphen;
        icb->leadingHyphen = 0;
        memset(st, 0, sizeof *st);
        st->lookups = kCompoundLookups;
        r = ICcmp(joined, len - 1, icb, 0);
        icb->leadingHyphen = leading;
        // a joined word accepted with another spelling beside it is a compound
        if (r == RES_SUGGESTED && (st->result & CR_REPL_AREA)) r = RES_FOUND;
        if (r == RES_FOUND) {
            memcpy(st->corrected, joined, len);
            st->correctedCaps[0] = w->typedMask[0];
            st->correctedCaps[1] = w->typedMask[1];
        }
    }
    if (r == RES_NOTFOUND) {
        icb->refMask[0] = icb->refMask[1] = 0;
        return RES_NOTFOUND;
    }
    icb->engine->wordStatus |= WS_COMPOUND;
    CompoundHomograph(icb, w->typedClass == 2 ? 2 : icb->settings->language == 6 ? 1 : 0);
    bool joinedFound = r == RES_FOUND;
    if (w->typedClass != 2) {
        // capitalised as one word: a noun's capital after the hyphen goes
        bool first = MaskHas(w->typedMask, 0);
        st->correctedCaps[0] = first ? 0x80000000u : 0;
        st->correctedCaps[1] = 0;
    }
    st->result = static_cast<uint16_t>((st->result & ~(CR_SEAM_OK | CR_REPL_AREA)) | CR_HYPHEN_DROPPED);
    Propose(icb);
    // A compound of correct words written with a hyphen stands; its closed
    // form is offered.
    if (joinedFound) icb->detail |= DT_HYPHEN_PARTS;
    return RES_SUGGESTED;
}

// A word with a trailing hyphen: the left part of a compound written apart
// ("Haus- und Gartenarbeit", "Arbeits- und Sozialrecht").
int TrailingHyphen(char* word, int len, ICBuff* icb) {
    WorkRec* w = icb->work;
    CompoundState* st = static_cast<CompoundState*>(icb->compoundArea);
    int r = ICcmp(word, len, icb, 0);
    if (r == RES_FOUND) {
        if (st->result & 0x7200) icb->flags |= FL_AFTER_BELONGS;
        return SplitVerdict(r, icb);
    }
    if (r == RES_SUGGESTED && (st->result & CR_SEAM_ALT) && !strcmp(st->corrected, word)) {
        st->result = static_cast<uint16_t>((st->result & ~CR_SEAM_ALT) | CR_SEAM_OK);
        icb->flags |= FL_AFTER_BELONGS;
        return RES_CONDITIONAL;
    }
    if (r == RES_SUGGESTED) return SplitVerdict(r, icb);
    if (icb->flags & FL_AFTER_BELONGS) return RES_NOTFOUND;   // refused above
    r = ICverify(word, len, icb);
    if (r != RES_FOUND) return r;
    bool leftPart = false, capitals = false;
    for (int h = 0; h < w->homCount; ++h) {
        leftPart |= (w->homFlags[h] & EF_04) != 0;
        capitals |= h < 2 && w->homClass[h] == 2;
    }
    if (((st->result & CR_LINK_APPENDED) || !leftPart) && !capitals) {
        icb->flags |= FL_AFTER_BELONGS;
        return RES_CONDITIONAL;
    }
    return RES_FOUND;
}

// Dutch: a word typed with accents on its letters may be a compound without
// them ("kóffiekopje"); that form is proposed.
int UnaccentedCompound(const char* word, int len, ICBuff* icb) {
    CompoundState* st = static_cast<CompoundState*>(icb->compoundArea);
    char plain[kMaxWord + 1];
    CopyBounded(plain, sizeof plain, word, len);
    if (!ICremacc(plain, 3, icb)) return RES_NOTFOUND;
    memset(st, 0, sizeof *st);
    st->lookups = kCompoundLookups;
    int r = ICcmp(plain, len, icb, 0);
    if (r == RES_NOTFOUND) return RES_NOTFOUND;
    if (r == RES_FOUND || (st->result & CR_REPL_AREA)) {
        memcpy(st->corrected, plain, len + 1);
        st->correctedCaps[0] = icb->work->typedMask[0];
        st->correctedCaps[1] = icb->work->typedMask[1];
    }
    st->result &= static_cast<uint16_t>(~CR_REPL_AREA);
    icb->engine->wordStatus |= WS_COMPOUND;
    SplitHomograph(icb);
    return Propose(icb);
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
    // An entry written with a hyphen at an edge ("nano-", "-cijferig") is one
    // word of the dictionary or none.
    if (len > 1 && (word[len - 1] == '-' || word[0] == '-')) return ICverify(word, len, icb);
    // Compounds join words: a token with other characters (a path, an address)
    // is none, and would only spend the split search's look-ups.
    bool letters = true;
    for (int i = 0; i < len; ++i)
        letters &= IsLetter(att, word[i]) || word[i] == '-' || word[i] == '\'';
    if (icb->trailingHyphen && len && word[len - 1] != '-' && letters) return TrailingHyphen(word, len, icb);
    int r = ICverify(word, len, icb);
    if (r == RES_NOTFOUND && icb->trailingApos && len > 1 && word[len - 1] == '\'' &&
        !(icb->flags & FL_EXCLUDED)) {
        // A genitive apostrophe after a word ("Hans'") is not part of it.
        if (ICverify(word, len - 1, icb) == RES_FOUND) {
            word[len - 1] = 0;
            icb->wordLen = static_cast<uint16_t>(--len);
            r = RES_FOUND;
        }
    } else if (r == RES_FOUND && icb->trailingApos) {
        icb->trailingApos = 0;
    }
    if (r == RES_FOUND) OtherSpelling(word, len, icb);
    // After a leading hyphen a word that may stand as a right part ("-zimmer")
    // ends a compound written apart.
    if (r == RES_FOUND && icb->leadingHyphen)
        for (int h = 0; h < w->homCount; ++h)
            if (w->homFlags[h] & EF_08) st->result |= CR_HYPHEN_RIGHT;
    if (r != RES_NOTFOUND || (icb->detail & DT_USER_FOUND) || (icb->flags & FL_EXCLUDED)) return r;
    // German compounds are nouns: lower case is no compound (a word written
    // as two still says where it parts).
    bool noCompound = german && w->typedClass == 0 && !icb->leadingHyphen && !(Att(att, word[0]) & AT_DIGIT);
    if (noCompound && !(icb->detail & DT_TWO_ALTS)) return RES_NOTFOUND;
    r = Special(word, len, icb);
    if (r != RES_NOTFOUND || noCompound) return r;
    if (!letters) return RES_NOTFOUND;
    r = SplitVerdict(ICcmp(word, len, icb, 0), icb);
    if (r == RES_FOUND) return RebuiltCompound(word, len, icb);
    if (r != RES_NOTFOUND) return r;
    if (memchr(word, '-', len)) {
        r = HyphenatedCompound(word, len, icb);
        if (r != RES_NOTFOUND) return r;
    }
    if (icb->settings->language == 11) return UnaccentedCompound(word, len, icb);
    return RES_NOTFOUND;
}
