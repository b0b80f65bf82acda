// Main-dictionary suggestions. The file's correction-pass table says which
// passes run and with what budgets; most passes walk the quadgram table for
// plausible word beginnings, decode the blocks those beginnings lie in and keep
// the words within the pass's edit budget. One pass reads the list of common
// corrections. Each call runs passes until one adds suggestions.
//
// Every table read here comes from the file and is bounds-checked on use.
#include "suggest.h"

#include <cstdlib>
#include <cstring>

#include "clitic.h"
#include "lookup.h"
#include "userdict.h"

namespace {

constexpr int kMaxQuadgrams = 500;
constexpr int kMaxPairPositions = 500;
constexpr int kRows = 13;
// The first call goes on through the passes until its list holds this many
// (or the stop pass is reached), so that it is not left with the one or two
// words a pass found.
constexpr int kFirstListLength = 5;
constexpr int kOtherSpelling = 1000;   // more than any score of letter counts

enum PassKind : uint8_t {
    K_SWAPS = 1, K_PREFIX = 2, K_START_PAIRS = 3, K_ACCENTS = 4, K_COMMON = 5,
    K_START_VOWELS = 6, K_LAST_LETTER = 7, K_SHORT = 8, K_NE = 9,
};

bool Vowel(const uint32_t* att, char c) { return Att(att, c) & AT_VOWEL; }

int FieldLen(const uint8_t* f) {
    int n = 0;
    while (n < 4 && f[n] != ' ') ++n;
    return n;
}
const char* From(const PairTable& p, int i) { return reinterpret_cast<const char*>(p.rows + 8 * i); }
const char* To(const PairTable& p, int i) { return reinterpret_cast<const char*>(p.rows + 8 * i + 4); }
int FromLen(const PairTable& p, int i) { return FieldLen(p.rows + 8 * i); }
int ToLen(const PairTable& p, int i) { return FieldLen(p.rows + 8 * i + 4); }

// Does pair i's from-part stand in t at position i0 (within tl)?
bool FromAt(const PairTable& p, int i, const char* t, int tl, int at) {
    int n = FromLen(p, i);
    return n && at + n <= tl && !memcmp(t + at, From(p, i), n);
}

// Does one listed pair, at one position, turn t into c exactly? With
// lettersToo false, pairs of one letter for one ("s" for "z") do not count.
bool OnePairApart(const PairTable& p, const char* t, int tl, const char* c, int cl, bool lettersToo = true) {
    for (int at = 0; at < tl; ++at) {
        if (at > cl || (at && c[at - 1] != t[at - 1])) return false;
        for (int i = 0; i < p.count; ++i) {
            int fn = FromLen(p, i), tn = ToLen(p, i);
            if (!lettersToo && fn == 1 && tn == 1) continue;
            if (cl == tl - fn + tn && FromAt(p, i, t, tl, at) && !memcmp(c + at, To(p, i), tn) &&
                !memcmp(c + at + tn, t + at + fn, tl - at - fn))
                return true;
        }
    }
    return false;
}

// Spends one edit of E and one of V (both vowels) or C; false when none is left.
bool Spend(EditBudget* b, bool vowels) {
    if (b->E <= 0) return false;
    int* k = vowels ? &b->V : &b->C;
    if (*k <= 0) return false;
    --b->E;
    --*k;
    return true;
}

bool Bru(const uint32_t* att, const PairTable& pairs, const char* t, int tl, int i, const char* c, int cl,
         int j, EditBudget b, bool top) {
    if (abs((tl - i) - (cl - j)) > b.D) return false;
    while (i < tl && j < cl && t[i] == c[j]) ++i, ++j;
    if (i == tl && j == cl) return true;
    EditBudget n = b;
    if (i < tl && j < cl && Spend(&n, Vowel(att, t[i]) && Vowel(att, c[j])) &&
        Bru(att, pairs, t, tl, i + 1, c, cl, j + 1, n, false))
        return true;
    if (top) {
        if (i + 1 < tl && j + 1 < cl && t[i] == c[j + 1] && t[i + 1] == c[j] &&
            Bru(att, pairs, t, tl, i + 2, c, cl, j + 2, b, false))
            return true;
        if (i + 2 < tl && j + 2 < cl && t[i] == c[j + 2] && t[i + 2] == c[j] && t[i + 1] == c[j + 1] &&
            Bru(att, pairs, t, tl, i + 3, c, cl, j + 3, b, false))
            return true;
    }
    if (i < tl) {   // a letter of t deleted
        n = b;
        bool free = i > 0 && t[i] == t[i - 1];
        if ((free || Spend(&n, Vowel(att, t[i]))) && (--n.D, Bru(att, pairs, t, tl, i + 1, c, cl, j, n, false)))
            return true;
    }
    if (j < cl) {   // a letter of c inserted
        n = b;
        bool free = j > 0 && c[j] == c[j - 1];
        if ((free || Spend(&n, Vowel(att, c[j]))) && (--n.D, Bru(att, pairs, t, tl, i, c, cl, j + 1, n, false)))
            return true;
    }
    if (b.E > 0 && b.P > 0)
        for (int p = 0; p < pairs.count; ++p) {
            int tn = ToLen(pairs, p);
            if (!FromAt(pairs, p, t, tl, i) || j + tn > cl || memcmp(c + j, To(pairs, p), tn)) continue;
            n = b;
            --n.E;
            --n.P;
            if (Bru(att, pairs, t, tl, i + FromLen(pairs, p), c, cl, j + tn, n, false)) return true;
        }
    return false;
}

bool Qbr(const uint32_t* att, const PairTable& pairs, const char* q, int ql, int j, const char* t, int tl,
         int i, EditBudget b) {
    while (i < tl && j < ql && q[j] == t[i]) ++i, ++j;
    if (j >= ql || q[j] == ' ') return true;
    if (b.E <= 0) return false;
    EditBudget n = b;
    if (i < tl && Spend(&n, Vowel(att, t[i]) && Vowel(att, q[j])) && Qbr(att, pairs, q, ql, j + 1, t, tl, i + 1, n))
        return true;
    n = b;
    --n.E;
    if (i + 1 < tl && j + 1 < ql && q[j] == t[i + 1] && q[j + 1] == t[i] &&
        Qbr(att, pairs, q, ql, j + 2, t, tl, i + 2, n))
        return true;
    if (i + 2 < tl && j + 2 < ql && q[j] == t[i + 2] && q[j + 2] == t[i] && q[j + 1] == t[i + 1] &&
        Qbr(att, pairs, q, ql, j + 3, t, tl, i + 3, n))
        return true;
    if (i < tl) {
        n = b;
        if ((i > 0 && t[i] == t[i - 1]) || Spend(&n, Vowel(att, t[i])))
            if (Qbr(att, pairs, q, ql, j, t, tl, i + 1, n)) return true;
    }
    n = b;
    if ((j > 0 && q[j] == q[j - 1]) || Spend(&n, Vowel(att, q[j])))
        if (Qbr(att, pairs, q, ql, j + 1, t, tl, i, n)) return true;
    if (b.P > 0)
        for (int p = 0; p < pairs.count; ++p) {
            if (!FromAt(pairs, p, t, tl, i)) continue;
            int tn = ToLen(pairs, p), k = 0;
            while (k < tn && j + k < ql && q[j + k] == To(pairs, p)[k]) ++k;
            if (k < tn && j + k < ql && q[j + k] != ' ') continue;   // the to-part differs inside q
            n = b;
            --n.E;
            --n.P;
            if (Qbr(att, pairs, q, ql, j + k, t, tl, i + FromLen(pairs, p), n)) return true;
        }
    return false;
}

// One correction pass over the word in hand.
struct Pass {
    int m, kind;
    EditBudget cand, quad;
};

// A pair that applies to the word: its position and the pair's index.
struct PairAt {
    uint8_t pos;
    uint16_t pair;
};

// A beginning made of the typed word's letters in a given order: letter k of
// q is typed letter at[k] (-1: any letter). Past either end both read as
// blanks, as the quadgram table pads a shorter beginning, so a short q fits
// only a short word, except where a shape compares fewer letters of a q
// shorter than 4: `upto` of them, or (0) as many as q has.
struct Shape {
    signed char at[4];
    int8_t upto;
};

enum Walk { W_GO, W_SKIP_TWO, W_STOP };

class Corrector {
public:
    Corrector(ICBuff* icb, const char* word);
    // Runs pass p; false when the suggestion limit was reached.
    bool Run(const Pass& p);
    int typedLen() const { return tl_; }
    // Czech: the word in hand is the typed one without its "ne"; candidates
    // are the forms that carry the negation mark, with "ne" put back.
    void Negated(const char* whole);
    const char* typed() const { return t_; }
    // Spanish and Italian: the typed word holds its pronouns, which go on each candidate.
    bool joinsSuffix() const { return jl_ > 0; }

private:
    template <class F> void WalkQuadgrams(F f) const;
    bool Collect(const char* q, int ql);
    bool FitsShape(const Shape& s, const char* q, int ql) const;
    bool KindOne(const char* q, int ql) const;
    bool KindPrefix(const char* q, int ql, Walk* walk) const;
    bool PairExplains(const char* q, int ql) const;
    bool KindShort(const char* q, int ql) const;
    void AccentLetters();
    bool KindAccent(const char* q, int ql, Walk* walk) const;
    void KindNe();
    void RunOn(const char* word, int len, bool negated);
    void Enumerate(const char* q, int ql);
    bool Candidate(DicEntry* e);
    bool Fits(const DicEntry* e, bool cutE, const char* suffix, int sl) const;
    bool Accept(DicEntry* e);
    bool ShortEquivalent(const char* c, int cl) const;
    void Common();
    void BlockRange(const char* prefix, int n, int* first, int* last) const;

    ICBuff* icb_;
    const Settings* s_;
    const EngineRec* e_;
    const uint32_t* att_;
    PairTable pairs_;
    char t_[kMaxWord + 1] = {};   // the typed word, lower case
    int tl_ = 0;                  // its length in the pass in hand
    // A period typed after the word counts only where abbreviations are
    // compared with periods ignored (the short-word pass).
    int bare_ = 0, withPeriod_ = 0;
    char base_[kMaxWord + 1] = {};   // without accents (accent pass)
    bool accentLetters_[4][256] = {};
    PairAt at_[kMaxPairPositions];
    int nat_ = 0;
    Pass pass_{};
    char quads_[kMaxQuadgrams][4];
    int nquads_ = 0;
    bool full_ = false;
    bool negated_ = false;              // candidates need the negation mark
    char whole_[kMaxWord + 1] = {};     // the typed word with its "ne"
    int wholeLen_ = 0;
    char joined_[sizeof ICBuff::cliticSuffix] = {};   // the pronouns behind a Spanish or Italian stem
    int jl_ = 0;
    bool cutE_ = false;   // the candidate in hand is an Italian infinitive joined without its e
    char tail_[sizeof ICBuff::cliticSuffix] = {};   // pronouns a Spanish or Italian word ends in
    int tal_ = 0;
    bool withTail_ = false;   // the candidate in hand is a stem with them
};

// Puts `suffix` in the clitic suffix's place while a candidate is checked
// and written out (nothing when it is null).
class SuffixInPlace {
public:
    SuffixInPlace(ICBuff* icb, const char* suffix) : icb_(icb), on_(suffix != nullptr) {
        if (!on_) return;
        memcpy(keep_, icb->cliticSuffix, sizeof keep_);
        CopyBounded(icb->cliticSuffix, sizeof icb->cliticSuffix, suffix);
    }
    ~SuffixInPlace() {
        if (on_) memcpy(icb_->cliticSuffix, keep_, sizeof keep_);
    }

private:
    ICBuff* icb_;
    bool on_;
    char keep_[sizeof ICBuff::cliticSuffix];
};

Corrector::Corrector(ICBuff* icb, const char* word)
    : icb_(icb), s_(icb->settings), e_(icb->engine), att_(icb->settings->att), pairs_(SFpairs(icb->engine)) {
    CopyBounded(t_, sizeof t_, word);
    tl_ = static_cast<int>(strlen(t_));
    for (int i = 0; i < tl_; ++i) t_[i] = ToLower(att_, t_[i]);
    withPeriod_ = tl_;
    if (tl_ > 1 && t_[tl_ - 1] == '.') --tl_;
    bare_ = tl_;
    memcpy(base_, t_, sizeof base_);
    for (int i = 0; i < tl_; ++i) {
        if (char b = SLbaseSmall(static_cast<unsigned char>(base_[i]), att_)) base_[i] = b;
    }
    // A Spanish or Italian word is corrected with its pronouns ("vezlo"), each
    // stem compared with them joined ("ver" as "verlo").
    int lang = s_->language;
    int q = static_cast<int>(strnlen(icb->cliticSuffix, sizeof icb->cliticSuffix - 1));
    if ((lang == 8 || lang == 9) && q && q < bare_ && !memcmp(t_ + bare_ - q, icb->cliticSuffix, q)) {
        memcpy(joined_, icb->cliticSuffix, q);
        jl_ = q;
    }
    // A slip in the stem leaves the pronouns unsplit ("hacrelo"): the
    // longest the word ends in is tried behind each stem too.
    if ((lang == 8 || lang == 9) && !q)
        for (int k = bare_ - 2 < 8 ? bare_ - 2 : 8; k >= 2 && !tal_; --k)
            if (CliticBits(icb, t_, bare_ - k, bare_)) {
                memcpy(tail_, t_ + bare_ - k, k);
                tal_ = k;
            }
    for (int i = 0; i < tl_ && nat_ < kMaxPairPositions; ++i)
        for (int p = 0; p < pairs_.count && nat_ < kMaxPairPositions; ++p)
            if (FromAt(pairs_, p, t_, tl_, i)) at_[nat_++] = {static_cast<uint8_t>(i), static_cast<uint16_t>(p)};
}

// Visits every beginning of the quadgram table in order: f(q, length).
template <class F> void Corrector::WalkQuadgrams(F f) const {
    const uint8_t* sec = e_->section[SEC_QUADGRAM];
    unsigned size = e_->sectionSize[SEC_QUADGRAM];
    if (size < 6) return;
    unsigned a = (sec[0] << 8 | sec[1]), n = (sec[2] << 8 | sec[3]), r = (sec[4] << 8 | sec[5]);
    if (!a || !r || !n) return;
    unsigned A = a - 1, R = r - 1, Q = A + 2 * n;
    if (Q + 2 * n > size || R + 510 > size) return;
    auto offset = [&](unsigned i) { return (sec[Q + i] << 8 | sec[Q + n + i]) - 1; };
    for (unsigned i = 0; i + 1 < n; ++i) {
        int from = offset(i), to = offset(i + 1);
        if (from < 0 || to < from || static_cast<unsigned>(to) > size) return;   // damaged
        char q[4] = {static_cast<char>(sec[A + i]), static_cast<char>(sec[A + n + i]), 0, 0};
        char prev3 = 0, prev4 = 0;
        for (int p = from; p < to;) {
            char c3, c4;
            if (sec[p] == 0xFF) {
                if (p + 2 >= to) return;
                c3 = static_cast<char>(sec[p + 1]);
                c4 = static_cast<char>(sec[p + 2]);
                p += 3;
            } else {
                unsigned j = sec[p++];
                if (!j) return;
                c3 = static_cast<char>(sec[R + j - 1]);
                c4 = static_cast<char>(sec[R + j + 255]);
            }
            q[2] = c3 ? c3 : prev3;
            q[3] = c4 ? c4 : prev4;
            prev3 = q[2];
            prev4 = q[3];
            int ql = 0;
            while (ql < 4 && q[ql] != ' ') ++ql;
            if (!ql) continue;
            Walk w = f(q, ql);
            if (w == W_STOP) return;
            if (w == W_SKIP_TWO) break;
        }
    }
}

bool Corrector::Collect(const char* q, int ql) {
    if (nquads_ >= kMaxQuadgrams) return false;
    memset(quads_[nquads_], ' ', 4);
    memcpy(quads_[nquads_], q, ql);
    ++nquads_;
    return true;
}

// Letter k of the typed word, 0 past its end.
#define T(k) ((k) < tl_ ? t_[k] : '\0')

bool Corrector::FitsShape(const Shape& s, const char* q, int ql) const {
    int n = ql >= 4 ? 4 : s.upto ? s.upto : ql;
    for (int k = 0; k < n; ++k) {
        if (s.at[k] < 0) continue;
        char typed = s.at[k] < tl_ ? t_[s.at[k]] : ' ';
        if ((k < ql ? q[k] : ' ') != typed) return false;
    }
    return true;
}

bool Corrector::KindOne(const char* q, int ql) const {
    // t1 t0 t2 t3 fits a 2- or 3-letter q as far as it goes, t0 t2 t1 t3 a
    // 3-letter one without its fourth letter.
    static const Shape kShapes[] = {
        {{1, 0, 2, 3}, 0}, {{0, 0, 1, 2}, 4}, {{0, 1, 1, 2}, 4}, {{0, 1, 2, 2}, 4}, {{0, 1, 2, 3}, 4},
        {{0, 1, 2, 4}, 4}, {{0, 1, 3, 2}, 4}, {{0, 1, 3, 4}, 4}, {{0, 2, 1, 3}, 3}, {{0, 2, 3, 4}, 4},
        {{1, 2, 3, 4}, 4},
    };
    if (!((q[0] == T(1) && ql > 1 && q[1] == T(0)) ||
          (q[0] == T(0) && ql > 1 && (q[1] == T(0) || q[1] == T(1) || q[1] == T(2)))))
        return false;
    for (const auto& shape : kShapes) {
        if (shape.at[0] == 1 && shape.at[1] == 2 && T(2) != T(0)) continue;
        if (FitsShape(shape, q, ql)) return true;
    }
    return false;
}

bool Corrector::KindPrefix(const char* q, int ql, Walk* walk) const {
    auto at = [&](int k) { return k < ql ? q[k] : ' '; };
    unsigned char q0 = q[0], t0 = T(0);
    int m = pass_.m;
    if (m >= 1) {
        if (q0 != t0) {
            *walk = q0 > t0 ? W_STOP : W_GO;
            return false;
        }
        if (m >= 2 && at(1) != T(1)) return false;
        if (m == 1 && at(1) == T(1)) return false;
        if (m == 2 && at(2) == T(2)) return false;
        if (m >= 3 && at(2) != T(2)) return false;
        if (m >= 4 && at(3) != T(3)) return false;
        return true;
    }
    if (ql >= 3 && q[0] == T(0) && q[1] == T(1) && q[2] == T(2)) return false;
    if (q[0] == T(0)) return false;
    // A letter before the word, the first letter replaced (a 3-letter q
    // without its fourth), the first letter dropped.
    static const Shape kShapes[] = {{{-1, 0, 1, 2}, 4}, {{-1, 1, 2, 3}, 3}, {{1, 2, 3, 4}, 4}};
    for (const auto& shape : kShapes)
        if (FitsShape(shape, q, ql)) return true;
    if (ql > 1 && q[1] != T(0) && q[1] != T(1) && q[1] != T(2)) *walk = W_SKIP_TWO;
    return false;
}

// Does a pair at position 0 or 1 turn the word's beginning into q?
bool Corrector::PairExplains(const char* q, int ql) const {
    for (int k = 0; k < nat_ && at_[k].pos <= 1; ++k) {
        int p = at_[k].pair, pos = at_[k].pos;
        char made[kMaxWord + 8];
        int n = 0;
        if (pos == 1) made[n++] = t_[0];
        memcpy(made + n, To(pairs_, p), ToLen(pairs_, p));
        n += ToLen(pairs_, p);
        for (int i = pos + FromLen(pairs_, p); i < tl_ && n < ql; ++i) made[n++] = t_[i];
        if (n >= ql && !memcmp(made, q, ql)) return true;
    }
    return false;
}

// Short words: a pair explains q, q is the word with one letter removed, or
// the word's beginning with periods ignored.
bool Corrector::KindShort(const char* q, int ql) const {
    if (PairExplains(q, ql)) return true;
    if (ql == tl_ - 1)
        for (int skip = 0; skip < tl_; ++skip) {
            int k = 0;
            for (int i = 0; i < tl_ && k <= ql; ++i)
                if (i != skip) {
                    if (k == ql || q[k] != t_[i]) break;
                    ++k;
                }
            if (k == ql) return true;
        }
    int i = 0, k = 0;
    while (i < tl_ && k < ql) {
        if (t_[i] == '.') ++i;
        else if (q[k] == '.') ++k;
        else if (t_[i] == q[k]) ++i, ++k;
        else return false;
    }
    return k == ql || i == tl_;
}

// Accent pass: the letters each of the word's first four positions may take
// in a beginning: the word's (accents removed), and the accented or plain
// forms that one-letter pairs across the accent give for it.
void Corrector::AccentLetters() {
    memset(accentLetters_, 0, sizeof accentLetters_);
    for (int k = 0; k < 4 && k < tl_; ++k) {
        accentLetters_[k][static_cast<unsigned char>(base_[k])] = true;
        for (int p = 0; p < pairs_.count; ++p) {
            if (FromLen(pairs_, p) != 1 || ToLen(pairs_, p) != 1) continue;
            unsigned char from = From(pairs_, p)[0], to = To(pairs_, p)[0];
            if (SLaccentSide(from, att_) != SLaccentSide(to, att_) &&
                (from == static_cast<unsigned char>(base_[k]) || from == static_cast<unsigned char>(t_[k])))
                accentLetters_[k][to] = true;
        }
    }
}

// Does q begin a word the accent pass looks at? The first three letters are
// compared whatever q's length (a shorter q ends in spaces, which the word's
// letters do not match), the fourth only when q has four. A first or second
// letter that fits no position skips the rest of its two-letter beginning.
bool Corrector::KindAccent(const char* q, int ql, Walk* walk) const {
    for (int k = 0; k < 4; ++k) {
        if (k >= ql && (k == 3 || k >= tl_)) break;
        if (k >= ql || k >= tl_) return false;
        if (!accentLetters_[k][static_cast<unsigned char>(q[k])]) {
            if (k < 2) *walk = W_SKIP_TWO;
            return false;
        }
    }
    return true;
}

void Corrector::BlockRange(const char* prefix, int n, int* first, int* last) const {
    const uint8_t* index = e_->section[SEC_INDEX];
    int k = s_->keyLen;
    uint8_t lo[4], hi[4];
    for (int i = 0; i < k; ++i) {
        lo[i] = i < n ? static_cast<uint8_t>(prefix[i]) : 0;
        hi[i] = i < n ? static_cast<uint8_t>(prefix[i]) : 0xFF;
    }
    // Blocks are few hundred: the last below lo and the last not above hi.
    int b = 0, e = 0;
    for (int i = 0; i < s_->blocks; ++i) {
        int cl = memcmp(index + 4 * i, lo, k), ch = memcmp(index + 4 * i, hi, k);
        if (cl < 0) b = i;
        if (ch <= 0) e = i;
    }
    *first = b;
    *last = e < b ? b : e;
}

void Corrector::Enumerate(const char* q, int ql) {
    int n = 0;
    while (n < ql && q[n] != ' ') ++n;
    int first, last;
    BlockRange(q, n, &first, &last);
    for (int b = first; b <= last && !full_; ++b) {
        if (!SFreadBlock(icb_, b)) return;
        EntryReader r(icb_->work, att_);
        DicEntry e;
        while (!full_ && r.Next(&e)) {
            int c = memcmp(e.word, q, n < e.len ? n : e.len);
            if (c > 0 || (!c && e.len < n && memcmp(e.word, q, e.len) > 0)) return;
            if (c < 0 || e.len < n) continue;
            if (Candidate(&e) && !Accept(&e)) return;
        }
    }
}

bool Corrector::ShortEquivalent(const char* c, int cl) const {
    if (OnePairApart(pairs_, t_, tl_, c, cl)) return true;
    // One letter inserted or dropped.
    const char* longer = cl > tl_ ? c : t_;
    const char* shorter = cl > tl_ ? t_ : c;
    int ln = cl > tl_ ? cl : tl_, sn = cl > tl_ ? tl_ : cl;
    if (ln == sn + 1) {
        int i = 0;
        while (i < sn && longer[i] == shorter[i]) ++i;
        if (!memcmp(longer + i + 1, shorter + i, sn - i)) return true;
    }
    int i = 0, k = 0;
    while (i < tl_ || k < cl) {
        if (i < tl_ && t_[i] == '.') ++i;
        else if (k < cl && c[k] == '.') ++k;
        else if (i < tl_ && k < cl && t_[i] == c[k]) ++i, ++k;
        else return false;
    }
    return true;
}

// The candidate filter: variety, length, the pass's own conditions, the test.
bool Corrector::Candidate(DicEntry* e) {
    const WorkRec* w = icb_->work;
    if (!InVariety(*e, s_, w->variety)) return false;
    // An Italian infinitive joins its pronouns without its final e ("farlo").
    bool infinitive = s_->language == 9 && e->len > 2 && e->word[e->len - 2] == 'r' && e->word[e->len - 1] == 'e';
    withTail_ = false;
    cutE_ = infinitive && icb_->cliticSuffix[0];
    if (Fits(e, cutE_, joined_, jl_)) return true;
    if (!tal_) return false;
    cutE_ = infinitive;
    withTail_ = Fits(e, cutE_, tail_, tal_);
    return withTail_;
}

// The pass's test of the entry (less its final e when cutE), with `suffix`
// joined to it when sl is not 0.
bool Corrector::Fits(const DicEntry* e, bool cutE, const char* suffix, int sl) const {
    char joined[kMaxWord + 1];
    const char* c = e->word;
    int cl = e->len - (cutE ? 1 : 0);
    if (sl) {
        if (cl + sl > kMaxWord) return false;
        memcpy(joined, e->word, cl);
        memcpy(joined + cl, suffix, sl);
        c = joined;
        cl += sl;
    }
    if (abs(cl - tl_) > pass_.cand.D) return false;
    // The word itself, unless the slip was in a "ne" in front of it.
    if (cl == tl_ && !memcmp(c, t_, tl_) && !(negated_ && pass_.kind == K_NE)) return false;
    if (pass_.kind == K_LAST_LETTER) {
        if (!tl_ || c[cl - 1] != t_[tl_ - 1]) return false;
        if (cl > 6 && (tl_ < 3 || memcmp(c + cl - 3, t_ + tl_ - 3, 3))) return false;
    }
    if (pass_.kind == K_SHORT) return ShortEquivalent(c, cl);
    return SFcorbru(att_, pairs_, t_, tl_, c, cl, pass_.cand, pass_.kind != K_ACCENTS);
}

// Checks the word as a suggestion and adds it re-capitalised; false when the
// suggestion area is full.
bool Corrector::Accept(DicEntry* e) {
    WorkRec* w = icb_->work;
    SuffixInPlace tail(icb_, withTail_ ? tail_ : nullptr);
    SFclassify(e, att_);
    uint16_t flags = SettleFlags(EntryFlags(*e, s_, w->typedClass), e->cls, s_);
    if (negated_) {
        size_t suffix = strnlen(icb_->cliticSuffix, sizeof icb_->cliticSuffix - 1);   // "-li"
        if (!(flags & EF_NEGATION) || e->len + 2 + suffix > kMaxWord) return true;
        // "ne" and the form as the dictionary writes it, then the typed capitals.
        char word[kMaxWord + 1] = "ne";
        memcpy(word + 2, e->word, e->len + 1);
        SLrecap(word + 2, e->len, e->cls, e->mask, 0, att_);
        SLrecap(word, e->len + 2, w->typedClass, w->typedMask, w->typedClass, att_);
        memcpy(word + 2 + e->len, icb_->cliticSuffix, suffix);
        word[2 + e->len + suffix] = 0;
        AddSuggestion(icb_, word);
        full_ = icb_->suggCount >= w->candLimit;
        return !full_;
    }
    if (s_->language != 11 && ((flags & EF_10) || ((flags & EF_NOT_ALONE) && w->typedClass == 0))) return true;
    if ((flags & EF_ALT) && !(w->softMask[0] | w->softMask[1])) return true;
    if (s_->clitics && (icb_->cliticPrefix[0] || icb_->cliticSuffix[0]) &&
        !SFcltscr(e->word, e->len, e->nattrs >= 3 ? e->attrs[0] : 0, icb_))
        return true;
    char word[kMaxWord + 1];
    memcpy(word, e->word, e->len + 1);
    // The user dictionaries may exclude the word; their verdict is not this word's.
    uint32_t flagsBefore = icb_->flags;
    uint16_t detailBefore = icb_->detail;
    uint32_t ref[2] = {icb_->refMask[0], icb_->refMask[1]};
    char repl[sizeof icb_->replacement];
    memcpy(repl, icb_->replacement, sizeof repl);
    icb_->flags = 0;
    ICusrver(word, e->len, icb_);
    bool excluded = icb_->flags & FL_EXCLUDED;
    icb_->flags = flagsBefore;
    icb_->detail = detailBefore;
    icb_->refMask[0] = ref[0];
    icb_->refMask[1] = ref[1];
    memcpy(icb_->replacement, repl, sizeof repl);
    if (excluded) return true;
    int typed = w->typedClass;
    SLrecap(word, e->len, e->cls, e->mask, typed == 3 ? 0 : typed, att_);
    if (typed == 3) SLrecap(word, e->len, 3, w->typedMask, 3, att_);
    if ((w->secVariety & 0x80) && (s_->language == 5 || s_->language == 8)) SFremacc(word, att_, s_->language);
    if (cutE_) word[e->len - 1] = 0;
    if (s_->language == 8 && icb_->cliticSuffix[0] && e->nattrs >= 3)
        SpanishJoinedAccent(word, e->len, e->attrs[0], icb_->cliticSuffix, icb_);
    char full[3 * kMaxWord];
    CopyBounded(full, sizeof full, icb_->cliticPrefix, sizeof icb_->cliticPrefix);
    size_t n = strlen(full);
    CopyBounded(full + n, sizeof full - n, word);
    n = strlen(full);
    CopyBounded(full + n, sizeof full - n, icb_->cliticSuffix, sizeof icb_->cliticSuffix);
    if (strlen(full) > kMaxWord) return true;
    AddSuggestion(icb_, full);
    full_ = icb_->suggCount >= w->candLimit;
    return !full_;
}

// The list of common corrections: the right form of the typed word.
void Corrector::Common() {
    const char* p = reinterpret_cast<const char*>(e_->section[SEC_COMMON]);
    const char* end = p + e_->sectionSize[SEC_COMMON];
    while (p < end) {
        const char* wrong = p;
        const char* z = static_cast<const char*>(memchr(p, 0, end - p));
        if (!z) return;
        const char* right = z + 1;
        const char* z2 = right < end ? static_cast<const char*>(memchr(right, 0, end - right)) : nullptr;
        if (!z2) return;
        p = z2 + 1;
        if (z - wrong != tl_ || memcmp(wrong, t_, tl_) || z2 - right > kMaxWord) continue;
        char word[kMaxWord + 1];
        memcpy(word, right, z2 - right + 1);
        const WorkRec* w = icb_->work;
        SLrecap(word, static_cast<int>(z2 - right), 0, w->typedMask, w->typedClass, att_);
        AddSuggestion(icb_, word);
        return;
    }
}

void Corrector::Negated(const char* whole) {
    CopyBounded(whole_, sizeof whole_, whole);
    wholeLen_ = static_cast<int>(strlen(whole_));
    for (int i = 0; i < wholeLen_; ++i) whole_[i] = ToLower(att_, whole_[i]);
    if (wholeLen_ > 1 && whole_[wholeLen_ - 1] == '.') whole_[--wholeLen_] = 0;
    negated_ = true;
}

// The pass's walk and enumeration for another word in place of the typed one.
void Corrector::RunOn(const char* word, int len, bool negated) {
    char keep[kMaxWord + 1];
    memcpy(keep, t_, sizeof keep);
    int keepLen = tl_;
    bool keepNegated = negated_;
    memcpy(t_, word, len);
    t_[len] = 0;
    tl_ = len;
    negated_ = negated;
    nquads_ = 0;
    WalkQuadgrams([&](const char* q, int) {
        if (q[0] != t_[0]) return q[0] > t_[0] ? W_STOP : W_GO;
        if (SFcorqbr(att_, pairs_, q, 4, t_, tl_, pass_.quad) && !Collect(q, 4)) return W_STOP;
        return W_GO;
    });
    qsort(quads_, nquads_, 4, [](const void* a, const void* b) { return memcmp(a, b, 4); });
    for (int i = 0; i < nquads_ && !full_; ++i)
        if (!i || memcmp(quads_[i], quads_[i - 1], 4)) Enumerate(quads_[i], 4);
    memcpy(t_, keep, sizeof keep);
    tl_ = keepLen;
    negated_ = keepNegated;
}

// Czech "ne": when the other passes corrected the word without it, the whole
// word ("nebo" for "nebp"); otherwise the word after a mistyped "ne" at
// offsets 1 to 3 ("nmám", "enmám", "nexmám"), as a negated form.
void Corrector::KindNe() {
    if (negated_) {
        RunOn(whole_, wholeLen_, false);
        return;
    }
    for (int o = 1; o <= 3 && !full_; ++o) {
        if (tl_ - o < 2) break;
        bool mistyped = (o == 1 && (t_[0] == 'n' || t_[0] == 'e')) ||
                        (o == 2 && t_[0] == 'e' && t_[1] == 'n') ||
                        (o == 3 && t_[0] == 'n' && (t_[1] == 'e' || t_[2] == 'e'));
        if (mistyped) RunOn(t_ + o, tl_ - o, true);
    }
}

bool Corrector::Run(const Pass& p) {
    pass_ = p;
    tl_ = p.kind == K_SHORT ? withPeriod_ : bare_;
    nquads_ = 0;
    if (p.kind == K_COMMON) {
        Common();
        return icb_->suggCount < icb_->work->candLimit;
    }
    if (p.kind == K_NE) {
        if (s_->language == 1) KindNe();
        return !full_;
    }
    if (p.kind == K_ACCENTS && (s_->language == 16 || s_->language == 2)) return true;
    if (p.kind == K_ACCENTS) AccentLetters();
    if (p.kind == K_START_PAIRS && !(nat_ && at_[0].pos <= 1)) return true;
    bool vowelStart = tl_ && Vowel(att_, t_[0]);
    if (p.kind == K_START_VOWELS && !vowelStart && !(nat_ && at_[0].pos == 0)) return true;
    WalkQuadgrams([&](const char* q, int ql) {
        Walk walk = W_GO;
        bool take = false, test = true;
        EditBudget budget = p.quad;
        switch (p.kind) {
        case K_SWAPS: take = KindOne(q, ql); break;
        case K_PREFIX:
        case K_LAST_LETTER: take = KindPrefix(q, ql, &walk); break;
        case K_START_PAIRS:
            take = PairExplains(q, ql);
            test = ql < 4;
            break;
        case K_START_VOWELS:
            take = !(ql >= 3 && q[0] == T(0) && q[1] == T(1) && q[2] == T(2)) &&
                   ((vowelStart && Vowel(att_, q[0]) && q[0] != T(0)) || PairExplains(q, ql));
            budget = p.cand;
            break;
        case K_SHORT:
            take = KindShort(q, ql);
            test = false;
            break;
        case K_ACCENTS:
            take = KindAccent(q, ql, &walk);
            test = false;
            break;
        }
        if (take && test) take = SFcorqbr(att_, pairs_, q, ql, t_, tl_, budget);
        if (take && !Collect(q, ql)) return W_STOP;
        return walk;
    });
    // In ascending order, each once.
    qsort(quads_, nquads_, 4, [](const void* a, const void* b) { return memcmp(a, b, 4); });
    for (int i = 0; i < nquads_ && !full_; ++i)
        if (!i || memcmp(quads_[i], quads_[i - 1], 4)) Enumerate(quads_[i], 4);
    return !full_;
}

#undef T

// Column p of the pass table.
Pass ReadPass(const uint8_t* tab, int n, int p) {
    auto row = [&](int r) { return static_cast<int>(tab[r * n + p]); };
    Pass x;
    x.m = row(0);
    x.kind = row(1);
    x.cand = {row(2), row(3), row(4), row(5), row(6)};
    x.quad = {row(7), row(8), row(9), row(10), 0};
    return x;
}

// The word in lower case into out (kMaxWord + 1 bytes): its length, -1 when too long.
int LowerCopy(const uint32_t* att, const char* w, char* out) {
    int n = 0;
    for (; w[n]; ++n) {
        if (n == kMaxWord) return -1;
        out[n] = ToLower(att, w[n]);
    }
    out[n] = 0;
    return n;
}

}  // namespace

PairTable SFpairs(const EngineRec* e) {
    PairTable p;
    p.rows = e->section[SEC_PAIRS];
    p.count = p.rows ? e->sectionSize[SEC_PAIRS] / 8 : 0;
    return p;
}

bool SFcorbru(const uint32_t* att, const PairTable& pairs, const char* t, int tl, const char* c, int cl,
              EditBudget b, bool swaps) {
    return Bru(att, pairs, t, tl, 0, c, cl, 0, b, swaps);
}

bool SFcorqbr(const uint32_t* att, const PairTable& pairs, const char* q, int ql, const char* t, int tl,
              EditBudget b) {
    return Qbr(att, pairs, q, ql, 0, t, tl, 0, b);
}

int SFcorscore(const uint32_t* att, const char* w, const char* s) {
    int wl = static_cast<int>(strlen(w)), sl = static_cast<int>(strlen(s));
    int count[256] = {};
    // A letter counts only where the next one is not the same (a doubling is one).
    for (int i = 0; i < wl; ++i) {
        char c = ToLower(att, w[i]);
        if (i + 1 >= wl || ToLower(att, w[i + 1]) != c) ++count[static_cast<unsigned char>(c)];
    }
    for (int i = 0; i < sl; ++i) {
        char c = ToLower(att, s[i]);
        if (i + 1 >= sl || ToLower(att, s[i + 1]) != c) --count[static_cast<unsigned char>(c)];
    }
    int diff = 0;
    for (int v = 0; v < 256; ++v)
        if (count[v]) diff += abs(count[v]) * (Vowel(att, static_cast<char>(v)) ? 2 : 3);
    int run = 0;
    for (int i = 0; i < wl; ++i)
        for (int j = 0; j < sl; ++j) {
            int k = 0;
            while (i + k < wl && j + k < sl && ToLower(att, w[i + k]) == ToLower(att, s[j + k])) ++k;
            if (k > run) run = k;
        }
    bool lastDiffers = !wl || !sl || ToLower(att, w[wl - 1]) != ToLower(att, s[sl - 1]);
    // Of two spellings of one word ("friend", "Friend"), the one capitalised as typed.
    bool capitalDiffers = wl && sl && IsCapital(att, w[0]) != IsCapital(att, s[0]);
    return 2 * (diff + 2 * abs(wl - sl)) + (lastDiffers ? 16 : 0) - run + (capitalDiffers ? 1 : 0);
}

void SFcorsrt(const char* w, int first, int last, ICBuff* icb) {
    if (first >= last) return;
    const uint32_t* att = icb->settings->att;
    int score[kMaxOffsets];
    // A word one spelling pair of several letters away from the typed one is
    // another spelling of it ("Strasse" for "Straße"): it goes first, though
    // its letter counts differ more than those of a word of one letter changed
    // ("Starre"). A pair of one letter for one is a slip like any other.
    PairTable pairs = icb->engine ? SFpairs(icb->engine) : PairTable{};
    char lw[kMaxWord + 1], ls[kMaxWord + 1];
    int wl = LowerCopy(att, w, lw);
    for (int i = first; i <= last; ++i) {
        const char* s = icb->suggText + icb->suggOffsets[i];
        score[i] = SFcorscore(att, w, s);
        if (wl >= 0 && pairs.count && OnePairApart(pairs, lw, wl, ls, LowerCopy(att, s, ls), false))
            score[i] -= kOtherSpelling;
    }
    // Adjacent swaps only: equal scores keep the order found.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = first; i < last; ++i)
            if (score[i] > score[i + 1]) {
                int s = score[i];
                score[i] = score[i + 1];
                score[i + 1] = s;
                uint16_t o = icb->suggOffsets[i];
                icb->suggOffsets[i] = icb->suggOffsets[i + 1];
                icb->suggOffsets[i + 1] = o;
                swapped = true;
            }
    }
}

int ICcorrect(const char* word, ICBuff* icb) {
    WorkRec* w = icb->work;
    const EngineRec* e = icb->engine;
    int n = e->sectionSize[SEC_PASSES] / kRows;
    if (!n || !e->section[SEC_PASSES] || icb->suggCount >= w->candLimit) return 0;
    // Czech files (those with a pass for "ne") correct a word beginning with
    // "ne" as the negation of a form.
    const uint8_t* tab = e->section[SEC_PASSES];
    bool negated = false;
    if (icb->settings->language == 1 && word[0] == 'n' && word[1] == 'e' && strlen(word) >= 4)
        for (int p = 0; p < n && !negated; ++p) negated = tab[n + p] == K_NE;
    Corrector cor(icb, negated ? word + 2 : word);
    if (negated) cor.Negated(word);
    int tl = cor.typedLen();
    char full[3 * kMaxWord];   // the typed word as the ranking sees it, clitics included
    CopyBounded(full, sizeof full, icb->cliticPrefix, sizeof icb->cliticPrefix);
    size_t fl = strlen(full);
    CopyBounded(full + fl, sizeof full - fl, negated ? word : cor.typed(), negated ? tl + 2 : tl);
    fl = strlen(full);
    if (!cor.joinsSuffix()) CopyBounded(full + fl, sizeof full - fl, icb->cliticSuffix, sizeof icb->cliticSuffix);
    bool english = icb->settings->language == 16, french = icb->settings->language == 5;
    bool filling = false;
    for (int p = w->corNext; p < n && (!w->corStop || p < w->corStop); ++p) {
        w->corNext = static_cast<uint8_t>(p + 1);
        Pass pass = ReadPass(e->section[SEC_PASSES], n, p);
        uint8_t keepShort = e->section[SEC_PASSES][11 * n + p];
        if (pass.kind == K_LAST_LETTER && (tl < 2 || tl > 6)) continue;
        if (pass.kind == K_SHORT && tl > 4) continue;
        if (!keepShort && tl < 4) continue;
        if ((icb->suggCount || tl < 9) && pass.cand.C == 2) pass.cand.C = 1;
        if (p == 14 && pass.cand.C == 1) pass.cand.C = 0;
        if (!english && !french) {
            if (pass.kind == K_SWAPS) pass.cand.D = 3;
            else if (pass.cand.D && pass.kind != K_SHORT && p < 14) pass.cand.D = p < 12 ? 1 : 2;
        }
        int before = icb->suggCount;
        bool room = cor.Run(pass);
        SFcorsrt(full, before, icb->suggCount - 1, icb);
        if (!room || icb->suggCount >= w->candLimit) return 0;
        bool added = icb->suggCount > before;
        if (added && !before) w->corStop = static_cast<uint8_t>(p + 4 > 8 ? p + 4 : 8);
        int more = w->corNext < n && w->corNext < w->corStop ? 1 : 0;
        if (added && (!w->corAdded || pass.kind == K_COMMON)) {
            w->corAdded = true;
            // A first list this short is mostly words that share a slip in
            // the typed beginning: the next passes add theirs behind them.
            filling = pass.kind != K_COMMON && icb->suggCount < kFirstListLength;
            if (!filling) return more;
        }
        if (filling && icb->suggCount >= kFirstListLength) return more;
    }
    return 0;
}
