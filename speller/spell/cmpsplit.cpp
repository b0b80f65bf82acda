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

// Right part word[start..len): a dictionary word that may stand as a right
// part, or itself a compound while the depth allows.
bool RightPart(const char* word, int start, int len, ICBuff* icb, int depth) {
    if (start >= len) return false;
    if (LookupPart(word, start, len - start, icb)) {
        const WorkRec* w = icb->work;
        for (int h = 0; h < w->homCount; ++h)
            if (w->homFlags[h] & EF_08) return true;
    }
    if (depth + 1 >= kMaxCompoundDepth) return false;
    CompoundState* st = State(icb);
    CompoundState keep = *st;
    int r = ICcmp(word + start, len - start, icb, depth + 1);
    int lookups = st->lookups;
    *st = keep;
    st->lookups = lookups;
    return r == RES_FOUND;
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

// Builds word with `insert` after k characters of the left part and the rest
// from `from` on into the corrected compound.
void Corrected(ICBuff* icb, const char* word, int len, int k, const char* insert, int from) {
    CompoundState* st = State(icb);
    int n = 0;
    char* out = st->corrected;
    for (int i = 0; i < k && n < kMaxWord; ++i) out[n++] = word[i];
    st->seam1 = static_cast<uint16_t>(n);
    for (const char* p = insert; *p && n < kMaxWord; ++p) out[n++] = *p;
    st->seam2 = static_cast<uint16_t>(n);
    for (int i = from; i < len && n < kMaxWord; ++i) out[n++] = word[i];
    out[n] = 0;
}

bool LiquidAt(const char* word, int len, int i) { return i < len && (word[i] == 'l' || word[i] == 'r'); }

// Doubled consonants at the seam (seam code 1): three equal letters written as
// two, or the reverse. found says whether the right part follows directly.
int ICcmpdbl(const char* word, int len, const CompoundCand& c, bool found, ICBuff* icb, int depth) {
    CompoundState* st = State(icb);
    int k = c.leftLen;
    bool german = icb->settings->language == 6;
    if (c.seamCode != 1 || k < 2) return found ? RES_FOUND : RES_NOTFOUND;
    char ch[2] = {word[k - 1], 0};
    if (!found) {
        if (!RightPart(word, k - 1, len, icb, depth)) return RES_NOTFOUND;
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

// ICcmpvow: the vowels beside the seam at k of a Dutch compound whose right
// part follows (found) or not; a hyphen typed there is checked too.
int ICcmpvow(const char* word, int len, const CompoundCand& c, bool found, ICBuff* icb, int depth) {
    CompoundState* st = State(icb);
    int k = c.leftLen;
    if (k < 1 || k >= len) return RES_NOTFOUND;
    if (word[k] == '-') {
        if (!RightPart(word, k + 1, len, icb, depth)) return RES_NOTFOUND;
        if (VowelIndex(word[k - 1]) >= 0 && VowelIndex(word[k + 1]) >= 0) {
            st->result |= CR_SEAM_OK;
            return RES_FOUND;
        }
        if (len > 18 || (c.entryFlags & EF_80)) return RES_NOTFOUND;
        Corrected(icb, word, len, k, "", k + 1);   // the hyphen is not written
        st->result |= CR_HYPHEN_DROPPED;
        return RES_SUGGESTED;
    }
    int last = VowelIndex(word[k - 1]);
    if (!found) {
        // The diaeresis the seam takes ("zee\xEBgel"): the right part is the word without it.
        unsigned char at = static_cast<unsigned char>(word[k]);
        if (last < 0 || (at != 0xEB && at != 0xEF) || len > kMaxWord) return RES_NOTFOUND;
        char plain[kMaxWord + 1];
        memcpy(plain, word, len);
        plain[k] = at == 0xEB ? 'e' : 'i';
        if (!RightPart(plain, k, len, icb, depth)) return RES_NOTFOUND;
        st->result |= CR_SEAM_OK;
        return RES_FOUND;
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

}  // namespace

int ICcomcap(int left, int right) {
    if (left == 0 && right == 0) return 0;
    if (left == 1 && right == 0) return 1;
    if (left == 2 && right == 2) return 2;
    return 3;
}

int ICcmplmc(const char* word, int len, ICBuff* icb, CompoundCand* out) {
    const uint8_t* filter = icb->engine->section[SEC_LEFTFILTER];
    if (!filter || icb->engine->sectionSize[SEC_LEFTFILTER] < 8192) return 0;
    WorkRec* w = icb->work;
    int passes = icb->settings->language == 6 ? 1 : 2;
    int count = 0;
    for (int pass = 0; pass < passes && count < kMaxCandidates; ++pass) {
        uint16_t n = 0, x = 0;
        for (int d = 0; d + 1 < len && count < kMaxCandidates; ++d) {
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
            for (int h = 0; h < w->homCount; ++h) {
                if (!(w->homFlags[h] & EF_04)) continue;
                uint16_t f = w->homComp[h];
                CompoundCand& k = out[count];
                k.leftLen = static_cast<uint16_t>(d + 1);
                k.linkClass = static_cast<uint8_t>((f >> 8) & 0x0F);
                k.obligatory = (f & 0x80) != 0;
                bool taken = LinkTaken(icb, k.linkClass);
                k.mayOmit = !k.obligatory && taken;
                k.noLink = !k.obligatory && !taken;
                k.altClass = static_cast<uint8_t>((f >> 2) & 0x1F);
                k.seamCode = static_cast<uint8_t>(f & 0x03);
                k.cls = w->homClass[h];
                k.entryFlags = w->homFlags[h];
                ++count;
                break;
            }
        }
    }
    // Longest left part first, the second pass before the first.
    for (int i = 0, j = count - 1; i < j; ++i, --j) std::swap(out[i], out[j]);
    return count;
}

int ICcmp(const char* word, int len, ICBuff* icb, int depth) {
    CompoundState* st = State(icb);
    if (!st || depth >= kMaxCompoundDepth) return RES_NOTFOUND;
    CompoundCand cands[kMaxCandidates];
    int count = ICcmplmc(word, len, icb, cands);
    bool proposed = false;
    CompoundState best{};
    for (int i = 0; i < count; ++i) {
        const CompoundCand& c = cands[i];
        int k = c.leftLen;
        char link[5];
        LinkOf(icb, c.linkClass, link);
        int ll = static_cast<int>(strlen(link));
        st->leftLen = static_cast<uint16_t>(k);
        st->leftClass = c.cls;
        if (ll && k + ll < len && !memcmp(word + k, link, ll)) {
            if (RightPart(word, k + ll, len, icb, depth)) {
                st->split = static_cast<uint16_t>(k + ll);
                st->result |= CR_SEAM_OK;
                return RES_FOUND;
            }
        }
        if (c.obligatory && ll) continue;   // the element must be written: no proposal
        bool dutch = icb->settings->language == 11;
        bool found = !(dutch && word[k] == '-') && RightPart(word, k, len, icb, depth);
        uint16_t before = st->result;
        int r = dutch ? ICcmpvow(word, len, c, found, icb, depth) : ICcmpdbl(word, len, c, found, icb, depth);
        if (r == RES_FOUND) {
            st->split = static_cast<uint16_t>(k);
            st->result |= CR_SEAM_OK;
            return RES_FOUND;
        }
        if (r == RES_SUGGESTED && !proposed && depth == 0) {
            proposed = true;
            best = *st;
        }
        st->result = before;
    }
    if (proposed) {
        int lookups = st->lookups;
        *st = best;
        st->lookups = lookups;
        return RES_SUGGESTED;
    }
    return RES_NOTFOUND;
}
