// Split search of compound words: left parts admitted by the left-component
// filter and found with the left-part flag, linking elements, the right part
// and the doubled consonants at the seam.
#include <windows.h>

#include <cstring>
#include <utility>

#include "compound.h"
#include "lookup.h"

namespace {

uint16_t Reduce(uint16_t n) { return n > 32748 ? static_cast<uint16_t>(n - 32749) : n; }
uint16_t Step(uint16_t n, uint8_t c) {
    return static_cast<uint16_t>(((n & 0x7F) * 256) + (n >> 7) * 19 + c);
}

// Does the filter admit a prefix ending here, given its hash n and running x?
bool FilterHas(const uint8_t* filter, uint16_t n, uint16_t x) {
    uint16_t slot = n & 0x1FFF;
    uint8_t key = static_cast<uint8_t>(x & 0xFF);
    uint16_t step = static_cast<uint16_t>(3 - key);
    for (int probe = 0; probe < 50; ++probe) {
        uint8_t b = filter[slot];
        if (b == key) return true;
        if (!b) return false;
        step = static_cast<uint16_t>(step + 2 * key);
        slot = static_cast<uint16_t>((slot + step) & 0x1FFF);
    }
    return false;
}

CompoundState* State(ICBuff* icb) { return static_cast<CompoundState*>(icb->compoundArea); }

// Looks word[start..start+len) up in the main dictionary, counting against the
// word's budget; the homographs stay in the work record. False when none.
bool LookupPart(const char* word, int start, int len, ICBuff* icb) {
    CompoundState* st = State(icb);
    icb->work->homCount = 0;
    if (len < 1 || len > kMaxWord || st->lookups <= 0) return false;
    --st->lookups;
    char part[kMaxWord + 1];
    memcpy(part, word + start, len);
    part[len] = 0;
    ICget(part, len, icb);
    return icb->work->homCount > 0;
}

bool Vowel(const ICBuff* icb, char c) { return (Att(icb->settings->att, c) & AT_VOWEL) != 0; }
bool Scandinavian(const ICBuff* icb) {
    int lang = icb->settings->language;
    return lang == 7 || lang == 10 || lang == 13;
}

// Capitalisation class of the typed word[from..len), from the typed mask.
int TypedPartClass(const ICBuff* icb, const char* word, int from, int len) {
    const uint32_t* tm = icb->work->typedMask;
    int letters = 0, capitals = 0;
    bool first = false;
    for (int i = from; i < len; ++i) {
        if (!IsLetter(icb->settings->att, word[i])) continue;
        bool cap = MaskHas(tm, i);
        if (!letters) first = cap;
        ++letters;
        capitals += cap ? 1 : 0;
    }
    if (!capitals) return 0;
    if (capitals == letters && letters > 1) return 2;
    return capitals == 1 && first ? 1 : 3;
}

const char* LinkOf(const ICBuff* icb, int cls, char* out) {
    const uint8_t* t = icb->engine->section[SEC_LINKING];
    out[0] = 0;
    if (t && 4 * (cls + 1) <= icb->engine->sectionSize[SEC_LINKING]) {
        memcpy(out, t + 4 * cls, 4);
        out[4] = 0;
    }
    return out;
}

bool LinkTaken(const ICBuff* icb, int cls) {
    const uint8_t* t = icb->engine->section[SEC_LINKFLAGS];
    return t && cls < icb->engine->sectionSize[SEC_LINKFLAGS] && t[cls];
}

// Alternative k (0-2) of a seam-alternative class, empty past its list.
const char* AlternativeOf(const ICBuff* icb, int cls, int k, char* out) {
    const uint8_t* t = icb->engine->section[SEC_SEAMALTS];
    out[0] = 0;
    int at = 4 * (3 * cls + k);
    if (cls != 31 && t && at + 4 <= icb->engine->sectionSize[SEC_SEAMALTS]) {
        memcpy(out, t + at, 4);
        out[4] = 0;
    }
    return out;
}

// Builds word with `insert` after k characters of the left part and the rest
// from `from` on into the corrected compound; the typed capitals follow.
void Corrected(ICBuff* icb, const char* word, int len, int k, const char* insert, int from) {
    CompoundState* st = State(icb);
    const uint32_t* tm = icb->work->typedMask;
    int n = 0;
    char* out = st->corrected;
    uint32_t* caps = st->correctedCaps;
    caps[0] = caps[1] = 0;
    for (int i = 0; i < k && n < kMaxWord; ++i, ++n) {
        out[n] = word[i];
        if (MaskHas(tm, i)) MaskSet(caps, n);
    }
    st->seam1 = static_cast<uint16_t>(n);
    for (const char* p = insert; *p && n < kMaxWord; ++p) out[n++] = *p;
    st->seam2 = static_cast<uint16_t>(n);
    for (int i = from; i < len && n < kMaxWord; ++i, ++n) {
        out[n] = word[i];
        if (MaskHas(tm, i)) MaskSet(caps, n);
    }
    out[n] = 0;
}

// ICcmpexc mode 1: a seam that makes a dictionary word of the whole compound
// when the typed seam text word[k..k+typed) is replaced; it becomes the
// corrected compound. A linking element typed where the left part takes none
// is tried left out.
bool SeamAlternative(const char* word, int len, const CompoundCand& c, int typed, ICBuff* icb) {
    int k = c.leftLen;
    char form[kMaxWord + 1];
    auto makesWord = [&](const char* seam) {
        int sl = static_cast<int>(strlen(seam)), n = len - typed + sl;
        if (n < 1 || n > kMaxWord || (sl == typed && !memcmp(word + k, seam, sl))) return false;
        memcpy(form, word, k);
        memcpy(form + k, seam, sl);
        memcpy(form + k + sl, word + k + typed, len - k - typed);
        if (!LookupPart(form, 0, n, icb)) return false;
        Corrected(icb, word, len, k, seam, k + typed);
        return true;
    };
    if (typed && c.noLink && makesWord("")) return true;
    for (int i = 0; i < 3; ++i) {
        char alt[5];
        if (!*AlternativeOf(icb, c.altClass, i, alt)) break;
        if (makesWord(alt)) return true;
    }
    return false;
}

// ICcmpexc mode 0: a left part that takes no linking element may still be
// joined by one of its seam alternatives; the length of the one typed before
// a right part, else 0.
int TypedAlternative(const char* word, int len, const CompoundCand& c, ICBuff* icb, int depth) {
    if (!c.noLink) return 0;
    int k = c.leftLen;
    for (int i = 0; i < 3; ++i) {
        char alt[5];
        if (!*AlternativeOf(icb, c.altClass, i, alt)) break;
        int sl = static_cast<int>(strlen(alt));
        if (k + sl < len && !memcmp(word + k, alt, sl) && ICcmprmc(word, k + sl, len, icb, depth) == RES_FOUND)
            return sl;
    }
    return 0;
}

// ICcmpprm: the right part after the left part and a seam of seamLen
// characters, where a hyphen may stand.
int ICcmpprm(const char* word, int len, int k, int seamLen, ICBuff* icb, int depth) {
    int p = k + seamLen;
    bool hyphen = p < len && word[p] == '-';
    int from = hyphen ? p + 1 : p;
    if (from >= len || p < 1) return RES_NOTFOUND;
    int r = ICcmprmc(word, from, len, icb, depth);
    if (r == RES_FOUND) {
        if (!hyphen) return RES_FOUND;
        // A hyphen at the seam: between two vowels in the Scandinavian
        // languages; in German capitals where it parts the sharp s from an s
        // ("FUSS-SOHLE").
        if (Scandinavian(icb) && Vowel(icb, word[p - 1]) && Vowel(icb, word[from])) return RES_FOUND;
        bool german = icb->settings->language == 6;
        if (german && icb->work->typedClass == 2 && static_cast<unsigned char>(word[p - 1]) == 0xDF &&
            word[from] == 's' && (icb->work->variety & 0x80))
            return RES_FOUND;
        return RES_NOTFOUND;
    }
    if (r != RES_SUGGESTED) return RES_NOTFOUND;
    CompoundState* st = State(icb);
    if (icb->settings->language == 11) st->rightFlags &= static_cast<uint16_t>(~EF_ALT);
    if (memchr(word, '-', len)) return RES_FOUND;
    // A right part in capitals (an abbreviation) is written after a hyphen.
    int typed = depth == 0 ? TypedPartClass(icb, word, from, len) : 0;
    if (typed != 2 && (typed != 3 || icb->settings->language == 6)) return RES_NOTFOUND;
    Corrected(icb, word, len, p, "-", p);
    if (st->rightFlags & EF_ALT) {
        // the sharp s is written ss in a hyphenated form
        char ss[kMaxWord + 1];
        int n = 0;
        for (const char* q = st->corrected; *q && n < kMaxWord; ++q) {
            if (static_cast<unsigned char>(*q) == 0xDF && n + 2 <= kMaxWord) {
                ss[n++] = 's';
                ss[n++] = 's';
            } else {
                ss[n++] = *q;
            }
        }
        ss[n] = 0;
        memcpy(st->corrected, ss, n + 1);
    }
    st->result |= CR_HYPHEN_FORM;
    return RES_SUGGESTED;
}

bool LiquidAt(const char* word, int len, int i) { return i < len && (word[i] == 'l' || word[i] == 'r'); }

// Doubled consonants at the seam: seam code 1 writes three equal consonants as
// two (German "Schiffahrt" beside "Schifffahrt"), seam code 2 parts them by a
// hyphen (Norwegian "akutt-tegn"). found says whether the right part follows
// directly.
int ICcmpdbl(const char* word, int len, const CompoundCand& c, bool found, ICBuff* icb, int depth) {
    CompoundState* st = State(icb);
    int k = c.leftLen;
    bool german = icb->settings->language == 6;
    int seam = c.seamCode;
    // Swiss German writes ss for the sharp s and keeps all three letters s
    // at a seam ("Fusssohle").
    if (german && (icb->work->variety & 0x40) && k >= 1 && word[k - 1] == 's') seam = 0;
    if (seam == 0 || seam == 3 || k < 2 || k >= len) return found ? RES_FOUND : RES_NOTFOUND;
    char ch[2] = {word[k - 1], 0};
    if (seam == 2) {
        if (!found) {
            if (word[k] != '-' || k + 1 >= len || word[k + 1] != word[k - 1]) return RES_NOTFOUND;
            st->result |= CR_SEAM_OK;
            return ICcmprmc(word, k + 1, len, icb, depth) == RES_FOUND ? RES_FOUND : RES_NOTFOUND;
        }
        if (word[k - 1] != word[k]) return RES_FOUND;
        Corrected(icb, word, len, k, "-", k);
        st->result |= CR_HYPHEN_FORM;
        return RES_SUGGESTED;
    }
    if (!found) {
        if (ICcmprmc(word, k - 1, len, icb, depth) != RES_FOUND) return RES_NOTFOUND;
        Corrected(icb, word, len, k, ch, k);   // the letter written three times
        st->result |= (german && LiquidAt(word, len, k)) ? CR_TRIPLE_LR : (CR_HL_TRIPLE | CR_REPL_AREA);
        return RES_SUGGESTED;
    }
    if (word[k - 1] != word[k]) return RES_FOUND;
    if (german && LiquidAt(word, len, k + 1)) {
        st->result |= CR_SEAM_OK;
        return RES_FOUND;
    }
    Corrected(icb, word, len, k, "", k + 1);   // one letter fewer
    st->result |= CR_HL_DOUBLE | CR_REPL_AREA;
    return RES_SUGGESTED;
}

// Dutch vowels at a seam, rows the left part's last vowel, columns the right
// part's first (a, e, i, o, u): 1 the seam takes a hyphen ("auto-ongeluk"),
// 2 the right part's first letter a diaeresis ("zeeëgel").
constexpr uint8_t kVowelSeam[5][5] = {
    {1, 0, 0, 0, 1}, {0, 2, 2, 0, 1}, {0, 1, 1, 0, 0}, {0, 1, 0, 1, 1}, {0, 0, 1, 0, 1},
};
int VowelIndex(char c) {
    const char* v = strchr("aeiou", c);
    return c && v ? static_cast<int>(v - "aeiou") : -1;
}

// ICcmpvow: the vowels beside the seam of a Dutch compound whose right part
// follows (found) or not; a hyphen typed there is checked too. The seam lies
// after a one-letter linking element typed (link classes 2 and 8).
int ICcmpvow(const char* word, int len, const CompoundCand& c, bool found, bool linkTyped, ICBuff* icb,
             int depth) {
    CompoundState* st = State(icb);
    int k = c.leftLen + ((linkTyped && (c.linkClass == 2 || c.linkClass == 8)) || st->rightClass ? 1 : 0);
    if (k < 1 || k >= len) return RES_NOTFOUND;
    const uint32_t* att = icb->settings->att;
    // The letter at `at` without its diaeresis, for a right part the seam's
    // hyphen already parts ("radio-öproep", "radioöproep" for radio-oproep).
    char plain[kMaxWord + 1];
    auto withoutDiaeresis = [&](int at) {
        char base = at < len && (Att(att, word[at]) & AT_DIAERESIS) ? SLbase(word[at], att) : 0;
        if (!base || len > kMaxWord) return false;
        memcpy(plain, word, len);
        plain[at] = base;
        return ICcmprmc(plain, at, len, icb, depth) == RES_FOUND;
    };
    if (word[k] == '-') {
        if (ICcmprmc(word, k + 1, len, icb, depth) != RES_FOUND) {
            if (!withoutDiaeresis(k + 1)) return RES_NOTFOUND;
            bool vowels = VowelIndex(word[k - 1]) >= 0 && VowelIndex(plain[k + 1]) >= 0;
            if (!vowels && len <= 18 && !(c.entryFlags & EF_80) && !(st->rightFlags & EF_80)) {
                Corrected(icb, plain, len, k, "", k + 1);
                st->result |= CR_HYPHEN_DROPPED;
            } else {
                Corrected(icb, plain, len, len, "", len);
            }
            return RES_SUGGESTED;
        }
        if (VowelIndex(word[k - 1]) >= 0 && VowelIndex(word[k + 1]) >= 0) {
            st->result |= CR_SEAM_OK;
            return RES_FOUND;
        }
        if (len > 18 || (c.entryFlags & EF_80) || (st->rightFlags & EF_80)) return RES_NOTFOUND;
        Corrected(icb, word, len, k, "", k + 1);   // the hyphen is not written
        st->result |= CR_HYPHEN_DROPPED;
        return RES_SUGGESTED;
    }
    int last = VowelIndex(word[k - 1]);
    if (!found) {
        // A diaeresis at the seam: the right part is the word without it. After
        // e it is the seam's own ("zee\xEBgel"); a linking element before a or
        // o is written plain; elsewhere the seam takes a hyphen instead.
        if (last < 0 || !withoutDiaeresis(k)) return RES_NOTFOUND;
        if (word[k - 1] == 'e' && (plain[k] == 'e' || plain[k] == 'i')) {
            st->result |= CR_SEAM_OK;
            return RES_FOUND;
        }
        bool plainSeam = linkTyped && (plain[k] == 'a' || plain[k] == 'o');
        Corrected(icb, plain, len, k, plainSeam ? "" : "-", k);
        return RES_SUGGESTED;
    }
    int first = VowelIndex(word[k]);
    int rule = last >= 0 && first >= 0 ? kVowelSeam[last][first] : 0;
    if (rule == 1) {
        Corrected(icb, word, len, k, "-", k);
        st->result |= CR_HYPHEN_FORM | CR_REPL_AREA;
        return RES_SUGGESTED;
    }
    if (rule == 2 && (word[k] == 'e' || word[k] == 'i')) {
        char marked[2] = {static_cast<char>(word[k] == 'e' ? 0xEB : 0xEF), 0};
        Corrected(icb, word, len, k, marked, k + 1);
        st->result |= CR_DIAERESIS | CR_REPL_AREA;
        return RES_SUGGESTED;
    }
    st->result |= CR_SEAM_OK;
    return RES_FOUND;
}

// A Dutch vowel-rule proposal for a right part not found is checked once more
// against the left part's seam alternatives: a seam that makes a word of the
// list replaces all between the left part and the proposal's right part.
int RecheckedProposal(const CompoundCand& c, int r, ICBuff* icb, int depth) {
    CompoundState* st = State(icb);
    if (r != RES_SUGGESTED || depth) return r;
    char form[kMaxWord + 1];
    memcpy(form, st->corrected, kMaxWord + 1);
    int n = static_cast<int>(strnlen(form, kMaxWord)), typed = st->seam2 - c.leftLen;
    // a proposal with no seam of its own (a diaeresis dropped) keeps its form
    if (typed >= 0 && st->seam2 < n && SeamAlternative(form, n, c, typed, icb))
        st->result |= CR_HYPHEN_DROPPED | CR_SEAM_ALT;
    return r;
}

// The seam rule of the language once the right part was checked.
int SeamRule(const char* word, int len, const CompoundCand& c, bool found, ICBuff* icb, int depth) {
    if (icb->settings->language == 11)
        return found ? ICcmpvow(word, len, c, true, false, icb, depth)
                     : RecheckedProposal(c, ICcmpvow(word, len, c, false, false, icb, depth), icb, depth);
    return ICcmpdbl(word, len, c, found, icb, depth);
}

// One left-part candidate: 10 the word is a compound with it, 2 a corrected
// compound stands, 11 not with this left part (kNoOther: nor with another).
constexpr int kNoOther = -1;
int TryCandidate(const char* word, int len, const CompoundCand& c, int count, ICBuff* icb, int depth) {
    CompoundState* st = State(icb);
    WorkRec* w = icb->work;
    bool dutch = icb->settings->language == 11;
    int k = c.leftLen;
    char link[5];
    LinkOf(icb, c.linkClass, link);
    int ll = static_cast<int>(strlen(link));
    bool mustLink = c.obligatory && ll && link[0] != '-';
    st->leftLen = static_cast<uint16_t>(k);
    st->split = static_cast<uint16_t>(k);
    st->leftClass = c.cls;
    st->leftFlags = c.entryFlags;
    st->leftMask[0] = c.mask[0];
    st->leftMask[1] = c.mask[1];
    st->leftPos = c.pos;
    st->rightClass = 0;
    // The whole word as a left part: a trailing hyphen ends it ("Haus- und
    // Gartenarbeit"); an obligatory linking element is written before it.
    if (k >= len) {
        if (c.cls != 2 && c.cls != 3 && mustLink) {
            if (icb->settings->language == 6 && w->typedClass == 0) {
                icb->flags |= FL_AFTER_BELONGS;
                return kNoOther;
            }
            Corrected(icb, word, len, k, link, k);
            st->result |= CR_LINK_APPENDED | CR_TRAILING;
            return RES_SUGGESTED;
        }
        st->result |= CR_TRAILING;
        icb->detail &= static_cast<uint16_t>(~(DT_USER_REPL_AREA | DT_USER_REPL | DT_SEAM));
        return RES_FOUND;
    }
    // The linking element typed.
    if (ll && k + ll <= len && !memcmp(word + k, link, ll)) {
        bool dutchLink = dutch && (c.linkClass == 2 || c.linkClass == 8);
        if (k + ll == len) {
            if (depth == 0 && icb->trailingHyphen) {
                st->split = static_cast<uint16_t>(len);
                st->result |= CR_TRAILING;
                return RES_FOUND;
            }
        } else {
            int r = ICcmpprm(word, len, k, ll, icb, depth);
            if (r == RES_FOUND) {
                st->split = static_cast<uint16_t>(k + ll);
                if (depth == 0 && SeamAlternative(word, len, c, ll, icb)) {
                    st->result |= CR_SEAM_ALT;
                    return RES_SUGGESTED;
                }
                if (!dutchLink) {
                    st->result |= CR_SEAM_OK;
                    return RES_FOUND;
                }
                return ICcmpvow(word, len, c, true, true, icb, depth);
            }
            if (r == RES_SUGGESTED) return r;
            if (dutchLink) {
                int v = ICcmpvow(word, len, c, false, true, icb, depth);
                if (v != RES_NOTFOUND) return RecheckedProposal(c, v, icb, depth);
            }
        }
        if (!c.mayOmit) return RES_NOTFOUND;
    }
    // The right part directly after the left part.
    int r = ICcmpprm(word, len, k, 0, icb, depth);
    if (r == RES_SUGGESTED) return mustLink ? RES_NOTFOUND : r;
    if (r == RES_FOUND) {
        if (depth == 0 && SeamAlternative(word, len, c, 0, icb)) {
            st->result |= CR_SEAM_ALT;
            return RES_SUGGESTED;
        }
        if (mustLink) {
            // The obligatory element left out: Dutch writes it in when no
            // other split is possible.
            if (!dutch || depth || (count > 1 && word[k] != '-')) return count > 1 ? RES_NOTFOUND : kNoOther;
            Corrected(icb, word, len, k, link, k);
            st->result |= CR_LINK_INSERTED | CR_LINK_INSERTED_AT;
            return RES_SUGGESTED;
        }
        int v = SeamRule(word, len, c, true, icb, depth);
        if (v == RES_FOUND) st->result |= CR_SEAM_OK;
        return v;
    }
    if (mustLink) return RES_NOTFOUND;
    int alt = TypedAlternative(word, len, c, icb, depth);
    if (alt) {
        st->split = static_cast<uint16_t>(k + alt);
        st->result |= CR_SEAM_OK;
        return RES_FOUND;
    }
    return SeamRule(word, len, c, false, icb, depth);
}

}  // namespace

int ICcomcap(int left, int right, const uint32_t* leftMask, const uint32_t* rightMask, int rightStart,
             uint32_t* mask) {
    if (mask) {
        mask[0] = leftMask ? leftMask[0] : 0;
        mask[1] = leftMask ? leftMask[1] : 0;
        for (int i = 0; rightMask && i + rightStart < 64; ++i)
            if (MaskHas(rightMask, i)) MaskSet(mask, i + rightStart);
    }
    if (left == 0 && right == 0) return 0;
    if (left == 1 && right == 0) return 1;
    if (left == 2 && right == 2) return 2;
    return 3;
}

int ICcmprmc(const char* word, int start, int len, ICBuff* icb, int depth) {
    CompoundState* st = State(icb);
    if (start >= len) return RES_NOTFOUND;
    if (LookupPart(word, start, len - start, icb)) {
        const WorkRec* w = icb->work;
        int abbreviation = -1, part = -1;
        st->rightStart = static_cast<uint16_t>(start);
        for (int h = 0; h < w->homCount; ++h) {
            // of the right parts, the one in the lowest class ("mais" before the name "Mais")
            if ((w->homFlags[h] & EF_08) && (part < 0 || w->homClass[h] < w->homClass[part])) part = h;
            if (w->homClass[h] >= 2 && abbreviation < 0) abbreviation = h;
        }
        if (part >= 0) {
            bool caps = w->homClass[part] >= 2;   // a noun's capital is the compound's first
            st->rightClass = caps ? w->homClass[part] : 0;
            st->rightMask[0] = caps ? w->homMask[part][0] : 0;
            st->rightMask[1] = caps ? w->homMask[part][1] : 0;
            st->rightFlags = w->homFlags[part];
            st->rightPos = w->homPos[part];
            return RES_FOUND;
        }
        if (abbreviation >= 0) {
            st->rightClass = w->homClass[abbreviation];
            st->rightMask[0] = w->homMask[abbreviation][0];
            st->rightMask[1] = w->homMask[abbreviation][1];
            st->rightFlags = w->homFlags[abbreviation];
            return RES_SUGGESTED;
        }
    }
    if (depth + 1 >= kMaxCompoundDepth) return RES_NOTFOUND;
    CompoundState keep = *st;
    int r = ICcmp(word + start, len - start, icb, depth + 1);
    int lookups = st->lookups;
    CompoundState inner = *st;
    *st = keep;
    st->lookups = lookups;
    st->rightClass = 0;
    st->rightFlags = 0;
    // A right part that is a compound itself: its last part, when written as
    // at a hyphenation point, is the word's for the rebuild ("veevoermais").
    if (r == RES_FOUND && inner.rightStart && (inner.rightFlags & EF_ALT)) {
        st->rightStart = static_cast<uint16_t>(start + inner.rightStart);
        st->rightFlags = EF_ALT;
        st->rightPos = inner.rightPos;
    }
    return r == RES_FOUND ? RES_FOUND : RES_NOTFOUND;
}

int ICcmplmc(const char* word, int len, ICBuff* icb, CompoundCand* out, bool whole) {
    const uint8_t* filter = icb->engine->section[SEC_LEFTFILTER];
    if (!filter || icb->engine->sectionSize[SEC_LEFTFILTER] < 8192) return 0;
    WorkRec* w = icb->work;
    int passes = icb->settings->language == 6 ? 1 : 2;
    int last = whole ? len : len - 1;
    int count = 0;
    for (int pass = 0; pass < passes && count < kMaxCandidates; ++pass) {
        uint16_t n = 0, x = 0;
        for (int d = 0; d < last && count < kMaxCandidates; ++d) {
            uint8_t c = static_cast<uint8_t>(word[d]);
            n = Step(n, c);
            if (c == 0xDF) {   // hashed as the two letters ss
                n = Reduce(static_cast<uint16_t>(n - 108));
                x ^= n;
                n = Step(n, 0x73);
            }
            if (d == 0 && pass == 0) n = static_cast<uint16_t>(n - 0x20);
            n = Reduce(n);
            x ^= n;
            if (!FilterHas(filter, n, x) || !LookupPart(word, 0, d + 1, icb)) continue;
            // Of the homographs that may stand as a left part, the one in the
            // lowest class: it admits the most capitalisations ("fjell" before
            // the name "Fjell").
            int pick = -1;
            for (int h = 0; h < w->homCount; ++h)
                if ((w->homFlags[h] & EF_04) && (pick < 0 || w->homClass[h] < w->homClass[pick])) pick = h;
            if (pick < 0) continue;
            uint16_t f = w->homComp[pick];
            CompoundCand& k = out[count++];
            k.leftLen = static_cast<uint16_t>(d + 1);
            k.linkClass = static_cast<uint8_t>((f >> 8) & 0x0F);
            k.obligatory = (f & 0x80) != 0;
            bool taken = LinkTaken(icb, k.linkClass);
            k.mayOmit = !k.obligatory && taken;
            k.noLink = !k.obligatory && !taken;
            k.altClass = static_cast<uint8_t>((f >> 2) & 0x1F);
            k.seamCode = static_cast<uint8_t>(f & 0x03);
            k.cls = w->homClass[pick];
            k.mask[0] = w->homMask[pick][0];
            k.mask[1] = w->homMask[pick][1];
            k.entryFlags = w->homFlags[pick];
            k.pos = w->homPos[pick];
        }
    }
    // Longest left part first, the second pass before the first.
    for (int i = 0, j = count - 1; i < j; ++i, --j) std::swap(out[i], out[j]);
    return count;
}

int ICcmp(const char* word, int len, ICBuff* icb, int depth) {
    CompoundState* st = State(icb);
    if (!st || depth >= kMaxCompoundDepth) return RES_NOTFOUND;
    // A word after a leading hyphen that may stand as a right part ("-zimmer").
    if (depth == 0 && icb->leadingHyphen && ICcmprmc(word, 0, len, icb, depth) == RES_FOUND) {
        st->split = 0;
        st->result |= CR_HYPHEN_RIGHT;
        return RES_FOUND;
    }
    CompoundCand cands[kMaxCandidates];
    int count = ICcmplmc(word, len, icb, cands, depth == 0 && icb->trailingHyphen);
    bool proposed = false;
    CompoundState best{};
    for (int i = 0; i < count; ++i) {
        uint16_t before = st->result;
        int r = TryCandidate(word, len, cands[i], count, icb, depth);
        if (r == RES_FOUND) return RES_FOUND;
        if (r == RES_SUGGESTED && !proposed && depth == 0) {
            proposed = true;
            best = *st;
        }
        st->result = before;
        if (r == kNoOther) break;
    }
    if (proposed) {
        int lookups = st->lookups;
        *st = best;
        st->lookups = lookups;
        return RES_SUGGESTED;
    }
    return RES_NOTFOUND;
}
