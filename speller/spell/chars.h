// Character support of the engine: conversion between the client's character
// set and the internal one, the per-language attribute tables, the word parser
// and the capitalisation helpers.
//
// Internal set: single bytes, ASCII below 0x80; bytes 1 and 2 are wildcards
// (any one character, any run) and 3 the soft hyphen / case marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Attribute bits (one 32-bit word per internal code).
constexpr uint32_t AT_H = 0x80000000;  // h, a vowel to the elision rules
constexpr uint32_t AT_CAPITAL = 0x40000000;  // its small letter is code + 0x20
constexpr uint32_t AT_SMALL = 0x20000000;  // its capital is code - 0x20
constexpr uint32_t AT_VOWEL = 0x10000000;
constexpr uint32_t AT_DIGIT = 0x08000000;
constexpr uint32_t AT_ACUTE = 0x04000000;
constexpr uint32_t AT_DIAERESIS = 0x00040000;
constexpr uint32_t AT_GRAVE = 0x00020000;
constexpr uint32_t AT_CIRCUMFLEX = 0x00004000;
constexpr uint32_t AT_ANY_ACCENT = 0x04064000;
constexpr uint32_t AT_ASCII = 0x00080000;
constexpr uint32_t AT_ITALIAN_1000 = 0x00001000;
constexpr uint32_t AT_FRONT_VOWEL = 0x00000800;
constexpr uint32_t AT_OTHER_LETTER = 0x00000040;
constexpr uint32_t AT_MARKER = 0x00100000;
constexpr uint32_t AT_SPACE = 0x02000000;
constexpr uint32_t AT_PUNCT = 0x01000000;
constexpr uint32_t AT_EDGE = 0x00000400;
constexpr uint32_t AT_END_QUIET = 0x00A00000;
constexpr uint32_t AT_START_QUIET = 0x00400000;

// Characters the engine names.
constexpr unsigned char CH_ANY = 1, CH_RUN = 2, CH_SOFT_HYPHEN = 3, CH_DASH = 0x97,
                         CH_MIDDLE_DOT = 0xB7;
// The Dutch letter ij (internal codes of the client's \xFF and \x9F).
constexpr unsigned char CH_IJ = 0xFD, CH_IJ_CAPITAL = 0xDD;

// Parse flags of SLpar.
enum : uint32_t {
    PF_OTHER_PUNCT = 0x100, PF_TRAIL_PERIOD = 0x200, PF_TRAIL_HYPHEN = 0x400,
    PF_LEAD_HYPHEN = 0x800, PF_TRAIL_APOS = 0x1000, PF_LEAD_APOS = 0x2000,
    PF_INNER_PUNCT = 0x40000,
};

extern const uint32_t* const SLatt1_tab;   // Western languages (256 entries)
extern const uint32_t* const SLatt2_tab;   // Czech
extern const uint32_t* const SLatt5_tab;   // Russian
extern const uint32_t* const SLattGreek_tab;   // Greek

// Greek has an engine language of its own after those of the client's table,
// with the Greek code page's conversion and attribute tables.
constexpr int LNG_GREEK = 17;

// Accent tables: ICbaccent for 0xE0-0xFF (small letter without accent),
// chkaccent / SFchkaccent for 0xC0-0xDF (capital without accent; 0: none).
extern const unsigned char ICbaccent[32];
extern const unsigned char chkaccent[32];
extern const unsigned char SFchkaccent[32];

// The letter without its accent in the same case (0: none): Greek and Central
// European letters through their tables' own, others through chkaccent.
char SLbase(unsigned char c, const uint32_t* att);
// The small letter without its accent that the accent pass compares (0: none):
// ICbaccent, or the Greek or Central European table's own.
char SLbaseSmall(unsigned char c, const uint32_t* att);
// Whether c is on the accented side of a one-letter pair the accent pass
// lists: in the Central European table a letter with an accent or a stroke
// (they lie on both sides of 0xE0: č 0xE8, š 0xB9, ł 0xB3), elsewhere 0xE0
// and above.
bool SLaccentSide(unsigned char c, const uint32_t* att);

enum { CNV_TO_CLIENT = 0, CNV_TO_INTERNAL = 1 };

// Converts `len` bytes into dst (may equal src). 0, or 8 when the language has
// no table (dst unchanged).
int SLchcnv(const char* src, int len, char* dst, int direction, int language);
int SLfchcnv(const char* src, int len, char* dst, int direction, int language);

// Attribute table of an engine language; nullptr for 4, 15 and above 17.
const uint32_t* SLLngToA(int language);

inline uint32_t Att(const uint32_t* att, char c) { return att[static_cast<unsigned char>(c)]; }
inline bool IsCapital(const uint32_t* att, char c) { return Att(att, c) & AT_CAPITAL; }
inline bool IsSmall(const uint32_t* att, char c) { return Att(att, c) & AT_SMALL; }
inline bool IsLetter(const uint32_t* att, char c) {
    return Att(att, c) & (AT_CAPITAL | AT_SMALL | AT_OTHER_LETTER | AT_H);
}
inline char ToLower(const uint32_t* att, char c) { return IsCapital(att, c) ? char(c + 0x20) : c; }
inline char ToUpper(const uint32_t* att, char c) { return IsSmall(att, c) ? char(c - 0x20) : c; }

// Separates a token's word from its edge punctuation: the word is
// word[*start..*end] (inclusive); *flags gets PF_*. 8 when the word is a single
// character, else 0.
int SLpar(const char* word, int* start, int* end, uint32_t* flags, const uint32_t* att);

// Whether a token (with its edge punctuation) is a web or e-mail address or a
// file path rather than a word.
bool SLaddress(const char* token, const uint32_t* att);

// 64-bit position masks: bit 31 of mask[0] is the first character.
inline void MaskSet(uint32_t* mask, int pos) {
    if (pos < 64) mask[pos / 32] |= 0x80000000u >> (pos % 32);
}
inline bool MaskHas(const uint32_t* mask, int pos) {
    return pos < 64 && (mask[pos / 32] & (0x80000000u >> (pos % 32)));
}

// Capitalisation class of word[start..end]: 0 lower case, 1 first letter
// capital, 2 all capitals, 3 mixed; mask gets the capitals' positions.
int SLcap(const char* word, int start, int end, uint32_t* mask, const uint32_t* att);

// Re-capitalises a lower-case word to `cls` (the higher of cls and typed unless
// typed is 3, which keeps the mask).
void SLrecap(char* word, int len, int cls, const uint32_t* mask, int typed, const uint32_t* att);

// English ordinals: 1 when word[start..end] is digits and a two-letter suffix
// (out empty when correct, else the corrected ordinal), 0 otherwise.
int SLord(const char* word, char* out, int start, int end, const uint32_t* att);

// 1 when every character is a digit.
int SLisint(const char* word, const uint32_t* att);

// Masks of single hyphens, slashes, dashes (runs of '-' and 0x97) and ellipses
// (runs of three or more '.') over word[start..end]. Returns 0.
int SLmap(const char* word, int start, int end, uint32_t* hyphen, uint32_t* slash,
          uint32_t* dash, uint32_t* ellipsis);

// Copies at most n bytes of src (stopping at its NUL) into dst of cap bytes,
// always terminated.
inline void CopyBounded(char* dst, size_t cap, const char* src, size_t n = static_cast<size_t>(-1)) {
    size_t len = strnlen(src, n < cap - 1 ? n : cap - 1);
    memcpy(dst, src, len);
    dst[len] = 0;
}
