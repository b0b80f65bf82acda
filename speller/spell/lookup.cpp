// Main dictionary lookup: block index search, code expansion, entry decoding.
//
// Block: W-bit codes, most significant bit first, ended by code 0 or the end of
// the block (version 6: the last 4 bytes are a skip record, not codes). Code c
// <= L is a pool string (offset = little-endian pair-code bytes, length =
// code-length byte); c > L is a pair (first = byte1 << 4 | byte0 >> 4, second =
// (byte0 & 15) << 8 | length byte). Entries: control byte (bits 0-5 dropped
// characters, bit 7 first letter capital, bit 6 upper-case bytes follow), the
// characters (>= 4), a terminator t (0-3) and t attribute bytes, the last one
// the variety byte.
#include "lookup.h"

#include <cstring>
#include <new>

#include "filecover.h"

namespace {

constexpr int kStackDepth = 20;
constexpr int kCodeOut = 256;

int CompareKey(const uint8_t* a, const uint8_t* b, int k) {
    for (int i = 0; i < k; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

int CompareWords(const char* a, int alen, const char* b, int blen) {
    int n = alen < blen ? alen : blen;
    int c = memcmp(a, b, n);
    if (c) return c;
    return alen - blen;
}

// Link class from the first attribute byte, the rest ORed in from the middle ones.
uint16_t CompoundFlags(const DicEntry& e, const Settings* s) {
    if (!s->compoundRules || e.nattrs < 2) return 0;
    uint16_t f = static_cast<uint16_t>((e.attrs[0] & 0x0F) << 8);
    for (int i = 1; i < e.nattrs - 1; ++i) f |= e.attrs[i];
    return f;
}

bool ClassThreeOnly(const DicEntry& e, const Settings* s) {
    if (!e.nattrs) return false;
    if (s->english) return e.nattrs >= 2 && (e.attrs[e.nattrs - 2] & 0x20);
    return (e.attrs[e.nattrs - 1] & 0x3F) == 0x20;
}

void RecordHomograph(WorkRec* w, const DicEntry& e, uint16_t flags, const Settings* s) {
    int h = w->homCount;
    if (h >= kMaxHomographs) {
        // Full ("KA", "Ka", "kA" before "ka"): a lower capitalisation class
        // accepts more typed forms, so it takes the place of the highest one.
        h = 0;
        for (int i = 1; i < kMaxHomographs; ++i)
            if (w->homClass[i] > w->homClass[h]) h = i;
        if (w->homClass[h] <= e.cls) return;
    } else {
        ++w->homCount;
    }
    w->homClass[h] = static_cast<uint8_t>(e.cls);
    w->homMask[h][0] = e.mask[0];
    w->homMask[h][1] = e.mask[1];
    w->homFlags[h] = flags;
    w->homComp[h] = CompoundFlags(e, s);
    w->homPos[h] = e.nattrs ? (e.attrs[e.nattrs - 1] & 0x1F) : 0;
    w->homClitic[h] = (s->clitics && e.nattrs >= 3) ? e.attrs[0] : 0;
}

// First word of block b (lower case), or false when it cannot be read.
bool FirstWord(ICBuff* icb, int b, DicEntry* e) {
    WorkRec* w = icb->work;
    if (!w->firstKnown[b]) {
        if (!SFreadBlock(icb, b)) return false;
        EntryReader r(w, icb->settings->att);
        if (!r.Next(e)) e->word[0] = 0;
        memcpy(w->firstWords[b], e->word, sizeof e->word);
        w->firstKnown[b] = 1;
    }
    CopyBounded(e->word, sizeof e->word, w->firstWords[b]);
    e->len = static_cast<int>(strlen(e->word));
    return true;
}

// Marks of the decoded block in the work record, written to its mark area;
// their size in bytes.
int BuildMarks(WorkRec* w, const uint32_t* att) {
    uint8_t* out = w->markBuf;
    const int maxMarks = (w->markCap - 2) / (2 + 3 + kMaxWord);
    // Records are written after room for the most offsets, then moved down.
    uint8_t* rec = out + 2 + 2 * maxMarks;
    int count = 0, records = 0;
    EntryReader r(w, att);
    DicEntry e;
    char prev[kMaxWord + 1];
    int prevLen = 0;
    for (int n = 0;; ++n) {
        int offset = static_cast<int>(r.Position() - w->current);
        if (!r.Next(&e)) break;
        if (n && n % kMarkEvery == 0 && count < maxMarks) {
            out[2 + 2 * count] = static_cast<uint8_t>(records);
            out[3 + 2 * count] = static_cast<uint8_t>(records >> 8);
            ++count;
            rec[records++] = static_cast<uint8_t>(offset);
            rec[records++] = static_cast<uint8_t>(offset >> 8);
            rec[records++] = static_cast<uint8_t>(prevLen);
            memcpy(rec + records, prev, prevLen);
            records += prevLen;
        }
        memcpy(prev, e.word, e.len);
        prevLen = e.len;
    }
    int head = 2 + 2 * count;
    out[0] = static_cast<uint8_t>(count);
    out[1] = static_cast<uint8_t>(count >> 8);
    for (int i = 0; i < count; ++i) {
        unsigned where = head + (out[2 + 2 * i] | out[3 + 2 * i] << 8);
        out[2 + 2 * i] = static_cast<uint8_t>(where);
        out[3 + 2 * i] = static_cast<uint8_t>(where >> 8);
    }
    memmove(out + head, rec, records);
    return head + records;
}

}  // namespace

bool InVariety(const DicEntry& e, const Settings* s, uint32_t variety) {
    if (!e.nattrs) return true;
    uint8_t v = e.attrs[e.nattrs - 1];
    if (s->english) return (v & variety & 0xF0) && (!(v & 0x0F) || (v & variety & 0x0F));
    return (v & variety) != 0;
}

uint16_t EntryFlags(const DicEntry& e, const Settings* s, int typedClass) {
    uint16_t f = 0;
    if (!s->compoundRules) {
        if (s->english && e.nattrs >= 2 && (e.attrs[e.nattrs - 2] & 0x40)) f |= EF_NEEDS_PERIOD;
        if (s->english && e.nattrs >= 2 && (e.attrs[e.nattrs - 2] & 0x10)) f |= EF_TAKES_AN;
        if (s->language == 1 && e.nattrs >= 2 && (e.attrs[e.nattrs - 2] & 0x01)) f |= EF_NEGATION;
        return f;
    }
    if (e.nattrs < 2) return f;
    bool german = s->language == 6;
    uint8_t first = e.attrs[0];
    if (first & 0x10) f |= EF_04;
    if (first & 0x20) f |= EF_08;
    if (first & 0x40) f |= (german && (typedClass == 0 || typedClass == 2)) ? EF_10 : EF_NEEDS_PERIOD;
    if (first & 0x80) f |= german ? EF_NOT_ALONE : (s->language == 11 ? EF_80 : 0);
    uint8_t pos = e.attrs[e.nattrs - 1] & 0x3F;
    if (pos == 0x3F) f |= EF_NOPOS;
    else if (pos & 0x20) f |= EF_ALT;
    return f;
}

uint16_t SettleFlags(uint16_t f, int entryClass, const Settings* s) {
    if (!s->compoundRules) return f;
    bool german = s->language == 6;
    if ((f & EF_10) && (!german || ((f & EF_04) && !(f & EF_08))))
        f = static_cast<uint16_t>((f & ~EF_10) | EF_NEEDS_PERIOD);
    if (german && entryClass == 1) f &= static_cast<uint16_t>(~EF_NOT_ALONE);
    return f;
}

int SFbisrch(const char* word, int start, int end, int* count, const Settings* s,
             const uint8_t* index) {
    uint8_t key[4] = {' ', ' ', ' ', ' '};
    int k = s->keyLen;
    for (int i = 0; i < k && start + i <= end; ++i) key[i] = static_cast<uint8_t>(word[start + i]);
    int lo = 0, hi = s->blocks, b = -1;
    while (hi - lo >= 2) {
        int mid = (lo + hi) / 2;
        int c = CompareKey(index + 4 * mid, key, k);
        if (c > 0) hi = mid;
        else if (c < 0) lo = mid;
        else {
            b = mid;
            break;
        }
    }
    if (b < 0) b = lo;
    while (b > 0 && !CompareKey(index + 4 * (b - 1), key, k)) --b;
    int n = 0;
    while (b + n + 1 < s->blocks && !CompareKey(index + 4 * (b + n + 1), key, k)) ++n;
    // A word that shares the key of a block's first word but sorts before it
    // ends the previous block.
    if (b > 0 && !CompareKey(index + 4 * b, key, k)) {
        --b;
        ++n;
    }
    *count = n;
    return b;
}

int SFexpand(const Settings* s, const EngineRec* e, unsigned code, uint8_t* out) {
    const uint8_t* pc = e->section[SEC_PAIRCODES];
    const uint8_t* cl = e->section[SEC_CODELENS];
    const uint8_t* pool = e->section[SEC_POOL];
    unsigned stack[kStackDepth];
    int sp = 0, n = 0;
    stack[sp++] = code;
    while (sp) {
        unsigned c = stack[--sp];
        if (c <= s->largestLiteral) {
            unsigned off = pc[2 * c] | pc[2 * c + 1] << 8, len = cl[c];
            if (n + len > kCodeOut) return -1;
            memcpy(out + n, pool + off, len);   // inside the pool: checked at open
            n += static_cast<int>(len);
        } else {
            if (sp + 2 > kStackDepth) return -1;
            stack[sp++] = (pc[2 * c] & 0x0F) << 8 | cl[c];    // second, expanded after
            stack[sp++] = pc[2 * c + 1] << 4 | pc[2 * c] >> 4; // first
        }
    }
    return n;
}

bool SFreadBlock(ICBuff* icb, int b) {
    WorkRec* w = icb->work;
    const Settings* s = icb->settings;
    if (w->block == b) return true;
    w->block = -1;
    w->streamLen = 0;
    w->current = w->stream;
    if (b < 0 || b >= s->blocks) return false;
    w->marks = nullptr;
    DecodedBlock& kept = w->decoded[b % w->decodedSlots];
    if (kept.block == b) {
        w->current = kept.bytes;
        w->streamLen = kept.len;
        w->marks = kept.bytes + kept.marksAt;
        w->block = b;
        return true;
    }
    uint32_t at = s->dataOffset + static_cast<uint32_t>(b) * s->blockSize;
    const EngineRec* e = icb->engine;
    const uint8_t* buf = w->blockBuf;
    if (e->view) {
        if (at + s->blockSize > e->fileSize) return false;   // a short read
        buf = e->view + at;
    } else {
        int32_t got = 0;
        if (SLSeek(icb->file, static_cast<int32_t>(at), 0) ||
            SLRead(icb->file, s->blockSize, w->blockBuf, &got) || got != s->blockSize)
            return false;
    }
    unsigned bits = 8u * (s->version >= 6 ? s->blockSize - 4u : s->blockSize);
    unsigned width = s->codeWidth, mask = (1u << width) - 1;
    uint8_t* out = w->stream;
    int len = 0;
    for (unsigned bit = 0; bit + width <= bits; bit += width) {
        // The code's bits lie within three bytes (width <= 12).
        unsigned byte = bit >> 3;
        uint32_t window = static_cast<uint32_t>(buf[byte]) << 16;
        if (byte + 1 < s->blockSize) window |= static_cast<uint32_t>(buf[byte + 1]) << 8;
        if (byte + 2 < s->blockSize) window |= buf[byte + 2];
        unsigned c = (window >> (24 - (bit & 7) - width)) & mask;
        if (!c) break;
        uint16_t n = e->expansionLen[c];
        if (n == kNoExpansion || len + n > w->streamCap) break;   // damaged: keep what came before
        const uint8_t* from = e->expansion + e->expansionAt[c];
        if (n <= kExpansionSlack) {
            // Most codes expand to a few bytes: one fixed-size copy (both buffers
            // have the slack) costs less than a call per code.
            memcpy(out + len, from, kExpansionSlack);
        } else {
            memcpy(out + len, from, n);
        }
        len += n;
    }
    w->streamLen = len;
    w->block = b;
    int marks = BuildMarks(w, icb->settings->att);
    w->marks = w->markBuf;
    // Kept when there is memory for it; the work area serves meanwhile.
    int need = len + marks;
    if (kept.cap < need) {
        uint8_t* bigger = new (std::nothrow) uint8_t[need];
        if (!bigger) return true;
        delete[] kept.bytes;
        kept.bytes = bigger;
        kept.cap = need;
    }
    memcpy(kept.bytes, w->stream, len);
    memcpy(kept.bytes + len, w->markBuf, marks);
    kept.len = len;
    kept.marksAt = len;
    kept.block = b;
    w->current = kept.bytes;
    w->marks = kept.bytes + len;
    return true;
}

EntryReader::EntryReader(const WorkRec* w, const uint32_t* att)
    : p_(w->current), end_(w->current + w->streamLen), att_(att) {}

bool EntryReader::Next(DicEntry* e) {
    if (p_ >= end_) return false;
    uint8_t ctl = *p_++;
    int drop = ctl & 0x3F;
    if (drop > curLen_) return false;
    curLen_ -= drop;
    e->mask[0] = e->mask[1] = 0;
    uint32_t upper[2] = {0, 0};
    while (p_ < end_ && *p_ >= 4) {
        char c = static_cast<char>(*p_++);
        if (curLen_ >= kMaxWord) return false;
        if ((ctl & 0x40) && IsCapital(att_, c)) {
            c = ToLower(att_, c);
            MaskSet(upper, curLen_);
        }
        cur_[curLen_++] = c;
    }
    if (p_ >= end_) return false;
    int t = *p_++;
    if (end_ - p_ < t) return false;
    memcpy(e->attrs, p_, t);
    e->nattrs = t;
    p_ += t;
    memcpy(e->word, cur_, curLen_);
    e->word[curLen_] = 0;
    e->len = curLen_;
    e->mask[0] = upper[0];
    e->mask[1] = upper[1];
    e->firstCapital = (ctl & 0x80) != 0;
    e->cls = -1;
    return true;
}

void SFclassify(DicEntry* e, const uint32_t* att) {
    // Capitals: the first letter (bit 7) and the upper-case bytes of this entry
    // (a compiler never keeps a start that holds inner capitals).
    int letters = 0, capitals = 0, first = -1;
    for (int i = 0; i < e->len; ++i)
        if (IsLetter(att, e->word[i])) {
            if (first < 0) first = i;
            ++letters;
        }
    if (e->firstCapital && first >= 0) MaskSet(e->mask, first);
    for (int i = 0; i < e->len; ++i) capitals += MaskHas(e->mask, i);
    if (!capitals) e->cls = 0;
    else if (capitals == 1 && MaskHas(e->mask, first)) e->cls = 1;
    else if (capitals == letters) e->cls = 2;
    else e->cls = 3;
}

namespace {

// Finds the entries of the decoded block equal to a lower-case word without
// rebuilding each entry: it keeps only how many leading characters the
// current entry shares with the word. An entry that keeps more characters of
// the one before than that shares its first difference from the word, so it
// still sorts before the word and is skipped unread.
class EntryScanner {
public:
    enum { kMatch, kPast, kEnd };
    EntryScanner(const WorkRec* w, const uint32_t* att, const char* word, int len)
        : p_(w->current), end_(w->current + w->streamLen), att_(att), word_(word), len_(len) {
        if (w->marks) StartAtMark(w->current, w->marks);
    }

    // kMatch: *e is the next entry equal to the word; kPast: an entry sorts
    // after it; kEnd: the block ends first (or an entry is damaged).
    int Next(DicEntry* e) {
        while (p_ < end_) {
            uint8_t ctl = *p_++;
            int drop = ctl & 0x3F;
            if (drop > curLen_) return kEnd;
            int keep = curLen_ - drop;
            const uint8_t* chars = p_;
            while (p_ < end_ && *p_ >= 4) ++p_;
            int added = static_cast<int>(p_ - chars);
            if (p_ >= end_ || keep + added > kMaxWord) return kEnd;
            int t = *p_++;
            if (end_ - p_ < t) return kEnd;
            const uint8_t* attrs = p_;
            p_ += t;
            curLen_ = keep + added;
            if (keep > shared_) continue;
            shared_ = keep;
            bool upper = (ctl & 0x40) != 0;
            int i = 0;
            for (; i < added; ++i, ++shared_) {
                char c = Lower(chars[i], upper);
                if (shared_ == len_ || c != word_[shared_]) {
                    if (shared_ == len_ || static_cast<uint8_t>(c) > static_cast<uint8_t>(word_[shared_]))
                        return kPast;
                    break;
                }
            }
            if (i < added || shared_ < len_) continue;
            memcpy(e->word, word_, len_);
            e->word[len_] = 0;
            e->len = len_;
            e->mask[0] = e->mask[1] = 0;
            if (upper)
                for (int k = 0; k < added; ++k)
                    if (IsCapital(att_, static_cast<char>(chars[k]))) MaskSet(e->mask, keep + k);
            memcpy(e->attrs, attrs, t);
            e->nattrs = t;
            e->firstCapital = (ctl & 0x80) != 0;
            e->cls = -1;
            return kMatch;
        }
        return kEnd;
    }

private:
    // Starts at the last mark whose word before it sorts before the word.
    void StartAtMark(const uint8_t* bytes, const uint8_t* marks) {
        int lo = 0, hi = marks[0] | marks[1] << 8;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            const uint8_t* r = Mark(marks, mid);
            if (CompareWords(reinterpret_cast<const char*>(r + 3), r[2], word_, len_) < 0) lo = mid + 1;
            else hi = mid;
        }
        if (!lo) return;
        const uint8_t* r = Mark(marks, lo - 1);
        p_ = bytes + (r[0] | r[1] << 8);
        curLen_ = r[2];
        shared_ = 0;
        while (shared_ < curLen_ && shared_ < len_ && static_cast<char>(r[3 + shared_]) == word_[shared_]) ++shared_;
    }
    static const uint8_t* Mark(const uint8_t* marks, int i) {
        return marks + (marks[2 + 2 * i] | marks[3 + 2 * i] << 8);
    }

    char Lower(uint8_t b, bool upper) const {
        char c = static_cast<char>(b);
        return upper && IsCapital(att_, c) ? ToLower(att_, c) : c;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    const uint32_t* att_;
    const char* word_;
    int len_;
    int curLen_ = 0;
    int shared_ = 0;   // leading characters the current entry shares with the word
};

}  // namespace

int SFdecode(const char* word, int len, int first, int count, ICBuff* icb) {
    WorkRec* w = icb->work;
    const Settings* s = icb->settings;
    // Start at the last block whose first word sorts before the word.
    int b = first + count;
    for (; b > first; --b) {
        DicEntry e;
        if (!FirstWord(icb, b, &e)) return RES_NOTFOUND;
        if (CompareWords(e.word, e.len, word, len) < 0) break;
    }
    bool matched = false;
    for (; b <= first + count; ++b) {
        if (!SFreadBlock(icb, b)) return matched ? RES_FOUND : RES_NOTFOUND;
        EntryScanner scan(w, s->att, word, len);
        DicEntry e;
        for (int found; (found = scan.Next(&e)) != EntryScanner::kEnd;) {
            if (found == EntryScanner::kPast) return matched ? RES_FOUND : RES_NOTFOUND;
            if (!InVariety(e, s, w->variety)) continue;
            SFclassify(&e, s->att);
            if (ClassThreeOnly(e, s) && w->typedClass != 3) continue;
            uint16_t flags = SettleFlags(EntryFlags(e, s, w->typedClass), e.cls, s);
            RecordHomograph(w, e, flags, s);
            matched = true;
            if (e.cls == w->typedClass && e.mask[0] == w->typedMask[0] && e.mask[1] == w->typedMask[1] &&
                !(flags & EF_NOT_ALONE))
                return RES_FOUND;
        }
    }
    return matched ? RES_FOUND : RES_NOTFOUND;
}

int ICget(const char* word, int len, ICBuff* icb) {
    const Settings* s = icb->settings;
    WorkRec* w = icb->work;
    if (len > s->longest || len < 1) return RES_NOTFOUND;
    w->request = REQ_VERIFY;
    w->entryFlags = 0;
    w->homCount = 0;
    int count = 0;
    int first = SFbisrch(word, 0, len - 1, &count, s, icb->engine->section[SEC_INDEX]);
    if (SFdecode(word, len, first, count, icb) != RES_FOUND) return RES_NOTFOUND;
    // The capitalisation verdict judges the homographs; a word is found here
    // when one of them may stand for it.
    for (int i = 0; i < w->homCount; ++i)
        if (!(w->homFlags[i] & EF_NOT_ALONE)) {
            w->entryFlags = w->homFlags[i];
            return RES_FOUND;
        }
    w->entryFlags = w->homFlags[0];   // only parts that do not stand alone
    return RES_NOTFOUND;
}
