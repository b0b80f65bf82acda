// Character conversion, attribute tables, word parser and capitalisation.
#include "chars.h"

#include <array>
#include <cstring>

namespace {

using Table = std::array<uint32_t, 256>;
using Bytes = std::array<unsigned char, 128>;

// Holds what the speller knows about single characters, and the word parsers built on it.
// Attribute tables for four alphabets and the byte conversions are built at compile time, and
// SLLngToA and SLchcnv choose among them by language number. The attribute tables are indexed by
// internal codes, so text must be converted first. SLpar trims a token to an inclusive range of
// the kind SLcap, SLord and SLmap take. The base-letter functions recognise an alphabet by
// comparing the table pointer, so a copied table would not be recognised.
constexpr bool In(int c, const char* set) {
    // Compared as unsigned, since a plain char such as 0xE0 may be negative and would then never
    // equal c.
    for (; *set; ++set)
        if (static_cast<unsigned char>(*set) == c) return true;
    return false;
}

// Punctuation and the rows every table shares below 0x80.
constexpr void FillAscii(Table& t) {
    for (int c = 1; c <= 3; ++c) t[c] = AT_MARKER;
    t[' '] = t['\t'] = AT_SPACE | AT_EDGE;
    for (int c = '0'; c <= '9'; ++c) t[c] = AT_DIGIT;
    // Only rows still empty become punctuation, which keeps the digits set above; letters are left
    // out because their rows follow below.
    for (int c = 0x21; c < 0x7F; ++c)
        if (!t[c] && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z')) t[c] = AT_PUNCT;
    // Added to the row, so these characters stay punctuation and also gain the bit by which SLpar
    // strips them.
    for (const char* p = ",;:!?\"()[]{}<>*"; *p; ++p) t[static_cast<unsigned char>(*p)] |= AT_EDGE;
    // This row and the next two are assigned whole and replace what the loops above stored.
    t['.'] = 0x01A00610;
    t['-'] = 0x01600600;
    t['\''] = 0x01602630;
    for (int c = 'a'; c <= 'z'; ++c) {
        uint32_t v = AT_ASCII | (In(c, "aeiou") ? AT_VOWEL : 0) | (In(c, "ei") ? AT_FRONT_VOWEL : 0);
        t[c] = AT_SMALL | v;
        // A capital lies 0x20 below its small letter and gets the same vowel bits: 'e' at 0x65
        // also fills 'E' at 0x45.
        t[c - 0x20] = AT_CAPITAL | v;
    }
    // The rows for h overwrite those from the loop, so these lines must stay after it.
    t['h'] = AT_H | AT_SMALL;
    t['H'] = AT_H | AT_CAPITAL;
}

// Accent and vowel bits of a Latin-1 style small letter at 0xE0-0xFE.
constexpr uint32_t LatinSmallBits(int c) {
    uint32_t v = 0;
    // 0xF7 belongs among the vowels because internally it is the small oe ligature, not the
    // division sign.
    if (In(c, "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
              "\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC"))
        v |= AT_VOWEL;
    if (In(c, "\xE1\xE9\xED\xF3\xFA")) v |= AT_ACUTE;
    if (In(c, "\xE0\xE8\xEC\xF2\xF9")) v |= AT_GRAVE;
    if (In(c, "\xE2\xEA\xEE\xF4\xFB")) v |= AT_CIRCUMFLEX;
    // This bit is wider than its name: it also marks ã, å, ç and ñ (0xE3, 0xE5, 0xE7, 0xF1), so
    // testing it does not test for two dots alone.
    if (In(c, "\xE3\xE4\xE5\xE7\xEB\xEF\xF1\xF5\xF6\xFC\xFD")) v |= AT_DIAERESIS;
    return v;
}

constexpr Table MakeWestern() {
    Table t{};
    FillAscii(t);
    // Internal codes: capitals 0xC0-0xDE (0xD7 is the OE ligature, 0xDD Y with
    // diaeresis), small letters 0x20 above.
    for (int c = 0xE0; c <= 0xFE; ++c) {
        t[c] = AT_SMALL | LatinSmallBits(c);
        t[c - 0x20] = AT_CAPITAL | LatinSmallBits(c);
    }
    // The loop stops at 0xFE because 0xFF would pair with 0xDF, which is not its capital. Both
    // therefore get a caseless row by hand.
    t[0xDF] = AT_OTHER_LETTER;            // sharp s
    t[0xFF] = t[0x9F] = AT_OTHER_LETTER;  // y and Y with acute
    t[0x8A] = t[0x9A] = t[0x8E] = t[0x9E] = t[0x83] = AT_OTHER_LETTER;
    t[0x97] = 0x01E00630;
    t[0x96] = 0x01600600;
    t[0xA0] = AT_SPACE | AT_EDGE;
    for (int c : {0x91, 0x92, 0x93, 0x94, 0xAB, 0xBB, 0xA1, 0xBF, 0x85}) t[c] = AT_PUNCT | AT_EDGE;
    return t;
}

// Czech (internal codes of the Central European set): capitals 0xC0-0xDE but
// 0xD7, small letters 0x20 above; the permuted upper rows are other letters.
constexpr Table MakeCzech() {
    Table t{};
    FillAscii(t);
    for (int c = 0xE0; c <= 0xFE; ++c) {
        if (c == 0xF7) continue;
        uint32_t v = In(c, "\xE1\xE9\xED\xF3\xFA\xFD") ? AT_ACUTE : 0;
        if (In(c, "\xE1\xE4\xE9\xEB\xEC\xED\xF3\xF4\xF6\xF9\xFA\xFC\xFD")) v |= AT_VOWEL;
        t[c] = AT_SMALL | v;
        t[c - 0x20] = AT_CAPITAL | v;
    }
    t[0xDF] = AT_OTHER_LETTER;
    // The permuted upper rows pair their letters the same way (Ą Ł Ľ Ś Š Ş Ť Ź Ž Ż).
    for (int c : {0x91, 0x93, 0x95, 0x96, 0x99, 0x9A, 0x9B, 0x9C, 0x9E, 0x9F}) {
        // Keeping the distance of 0x20 here too lets CentralBase reach the small letter of any
        // capital by one addition, as from 0x99 to 0xB9.
        t[c] = AT_CAPITAL;
        t[c + 0x20] = AT_SMALL;
    }
    // Must run after the pairs are set, since it claims each row still empty from 0x80 to 0xBF as
    // a caseless letter.
    for (int c = 0x80; c < 0xC0; ++c)
        if (!t[c]) t[c] = AT_OTHER_LETTER;
    return t;
}

// Russian: Cyrillic capitals 0xC0-0xDF, small letters 0xE0-0xFF.
constexpr Table MakeRussian() {
    Table t{};
    FillAscii(t);
    for (int c = 0xE0; c <= 0xFF; ++c) {
        uint32_t v = In(c, "\xE0\xE5\xE8\xEE\xF3\xFB\xFD\xFE\xFF") ? AT_VOWEL : 0;
        t[c] = AT_SMALL | v;
        t[c - 0x20] = AT_CAPITAL | v;
    }
    // The permuted upper rows: Ґ Ё Ђ Ѓ Є Ѕ І Ї Ј Љ Њ Ћ Ќ Ў Џ, each 0x20 below its small letter.
    for (int c = 0x80; c <= 0x8F; ++c) {
        // 0x8D and 0xAD form no pair; the loop below makes both caseless letters.
        if (c == 0x8D) continue;
        uint32_t v = In(c, "\x81\x84\x86\x87\x8E") ? AT_VOWEL : 0;
        t[c] = AT_CAPITAL | v;
        t[c + 0x20] = AT_SMALL | v;
    }
    for (int c = 0x80; c < 0xC0; ++c)
        if (!t[c]) t[c] = AT_OTHER_LETTER;
    return t;
}

// Greek (internal codes of the Greek set): capitals 0xC1-0xDB but 0xD2, small
// letters 0x20 above; the letters with tonos pair the same way in the upper
// rows (Ά 0x82 with ά 0xA2 ... Ώ 0x9F with ώ 0xBF). Final sigma and the two
// letters with tonos and diaeresis have no capital of their own.
constexpr unsigned char kGreekTonos[] = {0x82, 0x98, 0x99, 0x9A, 0x9C, 0x9E, 0x9F};

constexpr Table MakeGreek() {
    Table t{};
    FillAscii(t);
    for (int c = 0xC1; c <= 0xDB; ++c) {
        if (c == 0xD2) continue;
        uint32_t v = In(c, "\xC1\xC5\xC7\xC9\xCF\xD5\xD9\xDA\xDB") ? AT_VOWEL : 0;
        // 0xDA and 0xDB are iota and upsilon with diaeresis, and their small letters at 0xFA and
        // 0xFB get the same bits.
        if (c >= 0xDA) v |= AT_DIAERESIS;
        t[c] = AT_CAPITAL | v;
        t[c + 0x20] = AT_SMALL | v;
    }
    for (unsigned char c : kGreekTonos) {
        t[c] = AT_CAPITAL | AT_VOWEL | AT_ACUTE;
        t[c + 0x20] = AT_SMALL | AT_VOWEL | AT_ACUTE;
    }
    t[0xF2] = t[0x83] = t[0xB5] = AT_OTHER_LETTER;   // final sigma, florin, micro
    // These are the two small letters with both marks. They sit 0x20 apart without being a pair,
    // so they are entered as caseless.
    t[0xC0] = t[0xE0] = AT_OTHER_LETTER | AT_VOWEL | AT_ACUTE | AT_DIAERESIS;
    t[0x97] = 0x01E00630;
    t[0x96] = 0x01600600;
    t[0xA0] = AT_SPACE | AT_EDGE;
    // quotes, guillemets, ellipsis and the raised point (the Greek colon)
    for (int c : {0x91, 0x92, 0x93, 0x94, 0x84, 0xDC, 0x8B, 0x9B, 0xAB, 0xBB, 0x85, 0xB7})
        t[c] = AT_PUNCT | AT_EDGE;
    return t;
}

// Being constant data, the tables are ready before any run-time initialisation uses the pointers
// exported below.
constexpr Table kWestern = MakeWestern();
constexpr Table kCzech = MakeCzech();
constexpr Table kRussian = MakeRussian();
constexpr Table kGreek = MakeGreek();

// Client-to-internal permutations of 0x80-0xBF; the rest is identity.
constexpr unsigned char kCzechB[64] = {
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x99, 0x8B, 0x96, 0x9B, 0x9E, 0x9C,
    0xA7, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0x8C, 0x8D, 0xA8, 0x8E, 0xB9, 0x8F, 0xB6, 0xBB, 0xBE, 0xBC,
    0x90, 0xB7, 0x92, 0x93, 0x94, 0x91, 0xA6, 0x97, 0x98, 0xA9, 0x9A, 0xAB, 0xAC, 0x9D, 0xAE, 0x9F,
    0xB0, 0x8A, 0xB2, 0xB3, 0xB4, 0xAA, 0xAD, 0xA0, 0xB8, 0xB1, 0xBA, 0xAF, 0x95, 0xBD, 0xB5, 0xBF};
constexpr unsigned char kRussianB[64] = {
    0x82, 0x83, 0x9A, 0xA3, 0x9C, 0x9D, 0x9E, 0x9F, 0x98, 0xB0, 0x89, 0xB1, 0x8A, 0x8C, 0x8B, 0x8F,
    0xA2, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0xBF, 0x99, 0xA9, 0x9B, 0xAA, 0xAC, 0xAB, 0xAF,
    0x90, 0x8E, 0xAE, 0x88, 0xB2, 0x80, 0xB3, 0xAD, 0x81, 0xB4, 0x84, 0xB5, 0xB6, 0x8D, 0xB7, 0x87,
    0xB8, 0xB9, 0x86, 0xA6, 0xA0, 0xBA, 0xBB, 0xBC, 0xA1, 0xBE, 0xA4, 0xBD, 0xA8, 0x85, 0xA5, 0xA7};

// Greek, client to internal for 0x80-0xFF: each capital with tonos moves 0x20
// below its small letter, the sign it displaces to the small letter's place.
constexpr unsigned char kGreekB[128] = {
    0x80, 0x81, 0xDC, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0xDD, 0xDE, 0xDF, 0x9B, 0xFC, 0x9D, 0xFD, 0xFE,
    0xA0, 0xA1, 0x82, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0x98, 0x99, 0x9A, 0xBB, 0x9C, 0xBD, 0x9E, 0x9F,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xA2, 0xB8, 0xB9, 0xBA,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xBC, 0xBE, 0xBF, 0xFF};

constexpr Bytes MakeWesternCnv() {
    Bytes b{};
    for (int i = 0; i < 128; ++i) b[i] = static_cast<unsigned char>(0x80 + i);
    // Each pair is exchanged, which makes the map its own inverse, so one table serves both
    // directions: 0x9C becomes 0xF7 and 0xF7 becomes 0x9C.
    const int swaps[][2] = {{0x8C, 0xD7}, {0x9C, 0xF7}, {0x9F, 0xDD}, {0xA4, 0xA8}, {0xFD, 0xFF}};
    for (const auto& s : swaps) {
        b[s[0] - 0x80] = static_cast<unsigned char>(s[1]);
        b[s[1] - 0x80] = static_cast<unsigned char>(s[0]);
    }
    return b;
}

// perm replaces the first N codes from 0x80 and the rest map to themselves, so a 64-entry table
// leaves 0xC0 to 0xFF unchanged.
template <size_t N> constexpr Bytes MakeForward(const unsigned char (&perm)[N]) {
    Bytes b{};
    for (int i = 0; i < 128; ++i) b[i] = static_cast<unsigned char>(0x80 + i);
    for (size_t i = 0; i < N; ++i) b[i] = perm[i];
    return b;
}

// Needs f to be a permutation of 0x80 to 0xFF, because a code missing from f would leave a zero in
// its entry. In the Czech table 0x8A maps to 0x99, so the inverse stores 0x8A at index 0x19.
constexpr Bytes Inverse(const Bytes& f) {
    Bytes b{};
    for (int i = 0; i < 128; ++i) b[f[i] - 0x80] = static_cast<unsigned char>(0x80 + i);
    return b;
}

constexpr Bytes kWesternCnv = MakeWesternCnv();
constexpr Bytes kCzechToInternal = MakeForward(kCzechB);
constexpr Bytes kCzechToClient = Inverse(kCzechToInternal);
constexpr Bytes kRussianToInternal = MakeForward(kRussianB);
constexpr Bytes kRussianToClient = Inverse(kRussianToInternal);
constexpr Bytes kGreekToInternal = MakeForward(kGreekB);
constexpr Bytes kGreekToClient = Inverse(kGreekToInternal);

// Conversion table of a language and direction; nullptr: none.
const Bytes* CnvTable(int language, int direction) {
    switch (language) {
    // Any direction other than CNV_TO_CLIENT counts as towards the internal set.
    case 1: return direction == CNV_TO_CLIENT ? &kCzechToClient : &kCzechToInternal;
    case 2: return direction == CNV_TO_CLIENT ? &kRussianToClient : &kRussianToInternal;
    case LNG_GREEK: return direction == CNV_TO_CLIENT ? &kGreekToClient : &kGreekToInternal;
    case 4: case 15: return nullptr;
    default: return language >= 0 && language <= 16 ? &kWesternCnv : nullptr;
    }
}

}  // namespace

const uint32_t* const SLatt1_tab = kWestern.data();
const uint32_t* const SLatt2_tab = kCzech.data();
const uint32_t* const SLatt5_tab = kRussian.data();
const uint32_t* const SLattGreek_tab = kGreek.data();

// Indexed by code minus 0xE0; zero means there is no plain letter to offer. It is narrower than
// chkaccent: ã and å have a base there but none here.
const unsigned char ICbaccent[32] = {
    'a', 'a', 'a', 0, 'a', 0, 0, 0, 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
    0, 0, 'o', 'o', 'o', 0, 'o', 0, 0, 'u', 'u', 'u', 'u', 0, 0, 0};
const unsigned char chkaccent[32] = {
    'A', 'A', 'A', 'A', 'A', 'A', 0, 'c', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',
    0, 0, 'O', 'O', 'O', 'O', 'O', 0, 0, 'U', 'U', 'U', 'U', 0, 0, 0};
const unsigned char SFchkaccent[32] = {
    'A', 'A', 'A', 'A', 'A', 'A', 0, 'c', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',
    0, 0, 'O', 'O', 'O', 'O', 'O', 0, 0, 'U', 'U', 'U', 'U', 0, 0, 0};

namespace {

// Greek letters with an accent and their plain forms (internal codes): tonos,
// diaeresis, and both on iota and upsilon.
constexpr unsigned char kGreekAccented[][2] = {
    {0x82, 0xC1}, {0x98, 0xC5}, {0x99, 0xC7}, {0x9A, 0xC9}, {0x9C, 0xCF}, {0x9E, 0xD5}, {0x9F, 0xD9},
    {0xA2, 0xE1}, {0xB8, 0xE5}, {0xB9, 0xE7}, {0xBA, 0xE9}, {0xBC, 0xEF}, {0xBE, 0xF5}, {0xBF, 0xF9},
    {0xDA, 0xC9}, {0xDB, 0xD5}, {0xFA, 0xE9}, {0xFB, 0xF5}, {0xC0, 0xE9}, {0xE0, 0xF5}};

// Returns 0 for a letter without an accent, so callers must test the result before storing it.
// Case is kept: 0x82 gives 0xC1 and 0xA2 gives 0xE1.
char GreekBase(unsigned char c) {
    for (const auto& a : kGreekAccented)
        if (a[0] == c) return static_cast<char>(a[1]);
    return 0;
}

// Greek capitals as a word in capitals writes them: without tonos, sigma for
// the final sigma, the diaeresis kept.
char GreekCapital(unsigned char c) {
    if (c == 0xF2) return static_cast<char>(0xD3);
    // Must come before the acute test, because these two carry that bit as well and GreekBase
    // would take the diaeresis off together with the tonos.
    if (c == 0xC0 || c == 0xE0) return static_cast<char>(c == 0xC0 ? 0xDA : 0xDB);
    // The tonos goes first, so 0xA2 becomes 0xE1 and then the plain capital 0xC1.
    if (kGreek[c] & AT_ACUTE) c = static_cast<unsigned char>(GreekBase(c));
    return ToUpper(kGreek.data(), static_cast<char>(c));
}

// Central European letters with an accent and their plain small letters
// (internal codes; the capitals lie 0x20 below). The letters with a stroke
// (ł, đ) are letters of their own.
constexpr unsigned char kCentralAccented[][2] = {
    {0xE0, 'r'}, {0xE1, 'a'}, {0xE2, 'a'}, {0xE3, 'a'}, {0xE4, 'a'}, {0xE5, 'l'}, {0xE6, 'c'},
    {0xE7, 'c'}, {0xE8, 'c'}, {0xE9, 'e'}, {0xEA, 'e'}, {0xEB, 'e'}, {0xEC, 'e'}, {0xED, 'i'},
    {0xEE, 'i'}, {0xEF, 'd'}, {0xF1, 'n'}, {0xF2, 'n'}, {0xF3, 'o'}, {0xF4, 'o'}, {0xF5, 'o'},
    {0xF6, 'o'}, {0xF8, 'r'}, {0xF9, 'u'}, {0xFA, 'u'}, {0xFB, 'u'}, {0xFC, 'u'}, {0xFD, 'y'},
    {0xFE, 't'}, {0xB1, 'a'}, {0xB5, 'l'}, {0xB6, 's'}, {0xB9, 's'}, {0xBA, 's'}, {0xBB, 't'},
    {0xBC, 'z'}, {0xBE, 'z'}, {0xBF, 'z'}};

// Knows small letters only; 0 means the letter has no plain form.
char CentralBaseSmall(unsigned char c) {
    for (const auto& a : kCentralAccented)
        if (a[0] == c) return static_cast<char>(a[1]);
    return 0;
}

char CentralBase(unsigned char c) {
    if (char b = CentralBaseSmall(c)) return b;
    // A capital borrows the base of its small letter: 0xC8 looks up 0xE8, finds 'c' and returns
    // 'C'. The capital test keeps codes without such a partner out of the addition.
    if (kCzech[c] & AT_CAPITAL)
        if (char b = CentralBaseSmall(static_cast<unsigned char>(c + 0x20))) return static_cast<char>(b - 0x20);
    return 0;
}

}  // namespace

// Plain letter for an accented one, or 0 when there is none. The Greek and Central European tables
// have their own lists, and any other table is read by the Latin layout.
char SLbase(unsigned char c, const uint32_t* att) {
    if (att == SLattGreek_tab) return GreekBase(c);
    if (att == SLatt2_tab) return CentralBase(c);
    if (c >= 0xC0 && c <= 0xDF) return static_cast<char>(chkaccent[c - 0xC0]);
    if (c >= 0xE0) {
        unsigned char capital = chkaccent[c - 0xE0];
        // A capital entry is lowered by adding 0x20, while a small or zero entry passes unchanged:
        // 0xE9 finds 'E' and gives 'e', 0xE7 finds 'c' and gives 'c'.
        return capital >= 'A' && capital <= 'Z' ? static_cast<char>(capital + 0x20) : static_cast<char>(capital);
    }
    return 0;
}

// Answers 0 for capitals, unlike SLbase. In the Latin layout it also knows fewer letters: 0xE5
// gives 0 here but 'a' from SLbase.
char SLbaseSmall(unsigned char c, const uint32_t* att) {
    if (att == SLattGreek_tab) return (att[c] & AT_CAPITAL) ? 0 : GreekBase(c);
    if (att == SLatt2_tab) return CentralBaseSmall(c);
    return c >= 0xE0 ? static_cast<char>(ICbaccent[c - 0xE0]) : 0;
}

// Outside the Central European table this only tests the code, so true does not promise a base:
// 0xE6 passes although SLbase returns 0 for it.
bool SLaccentSide(unsigned char c, const uint32_t* att) {
    // ł and đ carry a stroke, which no decomposition takes off.
    if (att == SLatt2_tab) return CentralBase(c) != 0 || c == 0xB3 || c == 0x93 || c == 0xF0 || c == 0xD0;
    return c >= 0xE0;
}

// Returns 8 and writes nothing when the language has no table. Each byte becomes one byte, so src
// and dst may be the same buffer, as ToInternal and ToClient rely on. No terminator is added.
int SLchcnv(const char* src, int len, char* dst, int direction, int language) {
    const Bytes* t = CnvTable(language, direction);
    if (!t) return 8;
    for (int i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(src[i]);
        dst[i] = static_cast<char>(c < 0x80 ? c : (*t)[c - 0x80]);
    }
    return 0;
}

int SLfchcnv(const char* src, int len, char* dst, int direction, int language) {
    return SLchcnv(src, len, dst, direction, language);
}

// Null for languages 4 and 15 and for numbers out of range, the same cases in which CnvTable has
// no conversion; keep the two switches in step.
const uint32_t* SLLngToA(int language) {
    switch (language) {
    case 1: return SLatt2_tab;
    case 2: return SLatt5_tab;
    case LNG_GREEK: return SLattGreek_tab;
    case 4: case 15: return nullptr;
    default: return language >= 0 && language <= 16 ? SLatt1_tab : nullptr;
    }
}

// Trims edge characters, the end first, and returns 8 when no more than one character remains.
// Bits are only added to flags, so the caller must clear it beforehand. For "(word)," the range is
// 1 to 4.
int SLpar(const char* word, int* start, int* end, uint32_t* flags, const uint32_t* att) {
    int n = static_cast<int>(strlen(word));
    *start = *end = 0;
    if (n <= 1) return 8;
    int e = n - 1;
    // Stopping at index 0 keeps e valid for a token made of edge characters alone, which then
    // leaves through the e == 0 return.
    while (e > 0 && (Att(att, word[e]) & AT_EDGE)) {
        if (!(Att(att, word[e]) & AT_END_QUIET)) *flags |= PF_OTHER_PUNCT;
        --e;
    }
    if (e < n - 1) {
        // The first character stripped is the token's last one.
        char c = word[n - 1];
        // Index n - 2 exists because n is at least 2 here. Two hyphens at the end are read as a
        // dash and set no hyphen flag.
        if (c == '.') *flags |= PF_TRAIL_PERIOD;
        else if (c == '\'') *flags |= PF_TRAIL_APOS;
        else if (c == '-' && word[n - 2] != '-') *flags |= PF_TRAIL_HYPHEN;
    }
    *end = e;
    if (e == 0) return 8;
    int s = 0;
    while (s < e && (Att(att, word[s]) & AT_EDGE)) {
        // Keeps the period of a number such as ".5", whose range stays 0 to 1.
        if (word[s] == '.' && (Att(att, word[s + 1]) & AT_DIGIT)) break;  // decimal point
        if (!(Att(att, word[s]) & AT_START_QUIET)) *flags |= PF_OTHER_PUNCT;
        ++s;
    }
    if (s > 0) {
        // The character right before the word decides, whatever was stripped further out.
        if (word[s - 1] == '\'') *flags |= PF_LEAD_APOS;
        else if (word[s - 1] == '-' && (s < 2 || word[s - 2] != '-')) *flags |= PF_LEAD_HYPHEN;
    }
    *start = s;
    // A single remaining character also gives 8, though start and end are already stored and
    // usable.
    return s == e ? 8 : 0;
}

// Classes are 0 for no capitals, 1 for the first letter only, 2 for all capitals and 3 for a
// mixture. Mask positions count from start: "McDonald" is class 3 with positions 0 and 2 marked.
int SLcap(const char* word, int start, int end, uint32_t* mask, const uint32_t* att) {
    mask[0] = mask[1] = 0;
    int capitals = 0, smalls = 0, firstLetter = -1, firstCapital = -1;
    for (int i = start; i <= end && word[i]; ++i) {
        uint32_t a = Att(att, word[i]);
        if (a & AT_CAPITAL) {
            MaskSet(mask, i - start);
            if (firstCapital < 0) firstCapital = i;
            ++capitals;
        } else if (a & (AT_SMALL | AT_OTHER_LETTER)) {
            // Caseless letters count as small, so "STRAßE" is class 3 rather than 2.
            ++smalls;
        }
        if (firstLetter < 0 && (a & (AT_CAPITAL | AT_SMALL | AT_OTHER_LETTER))) firstLetter = i;
    }
    // Tested before the all-capitals case, so a lone "I" is class 1. The comparison is with the
    // first letter, not the first character, so "3D" is class 1 too.
    if (capitals == 1 && firstCapital == firstLetter) return 1;
    if (capitals && !smalls) return 2;
    if (capitals) return 3;
    return 0;
}

void SLrecap(char* word, int len, int cls, const uint32_t* mask, int typed, const uint32_t* att) {
    // The typed class can raise cls but not lower it: a class 1 word typed in capitals comes out
    // as class 2. A mixed typing, 3, leaves cls alone.
    if (typed != 3 && typed > cls) cls = typed;
    if (cls == 1) {
        // Skips leading characters that are not letters and capitalises the first letter only.
        for (int i = 0; i < len; ++i)
            if (IsLetter(att, word[i])) {
                word[i] = ToUpper(att, word[i]);
                break;
            }
    } else if (cls == 2) {
        bool greek = att == SLattGreek_tab;
        for (int i = 0; i < len; ++i)
            word[i] = greek ? GreekCapital(static_cast<unsigned char>(word[i])) : ToUpper(att, word[i]);
    } else if (cls == 3) {
        // The mask is two 32-bit words, so positions from 64 on have no bit to consult.
        for (int i = 0; i < len && i < 64; ++i)
            if (MaskHas(mask, i)) word[i] = ToUpper(att, word[i]);
    }
}

// Returns 0 unless the range is digits plus a known two-letter suffix. On 1, an empty out means
// the suffix was right; otherwise out holds the corrected form, so "21th" gives "21st".
int SLord(const char* word, char* out, int start, int end, const uint32_t* att) {
    out[0] = 0;
    int digits = 0;
    while (start + digits <= end && (Att(att, word[start + digits]) & AT_DIGIT)) ++digits;
    // The exact length rules out anything after the suffix and keeps both suffix reads inside the
    // range.
    if (digits == 0 || end - start + 1 != digits + 2) return 0;
    char s0 = ToLower(att, word[start + digits]), s1 = ToLower(att, word[start + digits + 1]);
    static const char* const kSuffixes[] = {"th", "st", "nd", "rd"};
    bool known = false;
    for (const char* s : kSuffixes) known |= s0 == s[0] && s1 == s[1];
    if (!known) return 0;
    int last = word[start + digits - 1] - '0';
    int tens = digits >= 2 ? word[start + digits - 2] - '0' : 0;
    // The tens digit is checked first, so 11, 12, 13 and also 112 take "th", while 21 and 102
    // follow their last digit.
    const char* want = (tens == 1) ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    if (s0 == want[0] && s1 == want[1]) return 1;
    // out needs room for the digits, two letters and the terminator.
    memcpy(out, word + start, digits);
    out[digits] = want[0];
    out[digits + 1] = want[1];
    out[digits + 2] = 0;
    return 1;
}

int SLisint(const char* word, const uint32_t* att) {
    // Without this test an empty word would pass the loop and count as a number.
    if (!*word) return 0;
    for (; *word; ++word)
        if (!(Att(att, *word) & AT_DIGIT)) return 0;
    return 1;
}

// Sorts the joining characters into four maps of 64 positions each, counted from start rather than
// from the beginning of word.
int SLmap(const char* word, int start, int end, uint32_t* hyphen, uint32_t* slash,
          uint32_t* dash, uint32_t* ellipsis) {
    hyphen[0] = hyphen[1] = slash[0] = slash[1] = dash[0] = dash[1] = ellipsis[0] = ellipsis[1] = 0;
    for (int i = start; i <= end && word[i]; ++i) {
        int pos = i - start;
        char c = word[i];
        if (c == '-') {
            int run = 1;
            while (i + run <= end && word[i + run] == '-') ++run;
            // Catches the last hyphen of a run, which sees no hyphen after it: in "a--b" both 1
            // and 2 are marked as dash, while the one in "a-b" is a hyphen.
            bool before = i > start && word[i - 1] == '-';
            if (run > 1 || before) MaskSet(dash, pos);
            else MaskSet(hyphen, pos);
        } else if (static_cast<unsigned char>(c) == CH_DASH) {
            MaskSet(dash, pos);
        } else if (c == '/') {
            MaskSet(slash, pos);
        } else if (c == '.') {
            int a = i, b = i;
            while (a > start && word[a - 1] == '.') --a;
            while (b < end && word[b + 1] == '.') ++b;
            // Each period measures its whole run in both directions, so all three in "..." are
            // marked and a pair is not.
            if (b - a + 1 >= 3) MaskSet(ellipsis, pos);
        }
    }
    return 0;
}
