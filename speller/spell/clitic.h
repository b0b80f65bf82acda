// Clitic analysis shared by its steps: the clitic section, the stems' bits
// and the per-language rules of a stem and its clitics.
#pragma once

#include <cstdint>

#include "spell.h"

// Engine languages with clitics.
enum { kCatalan = 3, kFrench = 5, kSpanish = 8, kItalian = 9, kPortuguese = 12 };
inline bool IsCliticLanguage(int lang) {
    return lang == kCatalan || lang == kFrench || lang == kSpanish || lang == kItalian || lang == kPortuguese;
}

// Verdict flags of the clitic analysis.
enum : uint32_t {
    CF_CONDITION = 0x01,   // a word, but the clitic does not elide before it
    CF_AGREEMENT = 0x02,   // the clitic does not fit the stem
    CF_ACCENT = 0x04,      // proposed with the accent the joined form needs
    CF_LONE = 0x10,        // a clitic standing alone
    CF_JOINED = 0x1000,    // proposed with the stem's ending changed
    CF_ELISION = 0x2000,   // proposed with the apostrophe of an elision
    CF_OTHER_FORM = 0x80000,   // proposed with the pronoun's other form
};
constexpr uint16_t CB_SUBJECT = 0x8000;   // French: a subject pronoun after a verb

// SFcltchk: the compatibility bits of word[start..end) in the clitic table,
// or 0 when it is no clitic.
uint16_t CliticBits(const ICBuff* icb, const char* word, int start, int end);

// What a stem takes: prefix and suffix bits (the OR of its homographs'),
// Spanish stress class (characters from the end to the stressed vowel), and
// whether the user dictionaries hold it (it takes every clitic).
struct StemInfo {
    uint16_t pre = 0, suf = 0;
    uint8_t stress = 0;
    bool user = false;
};
void StemBits(int lang, uint8_t cliticClass, StemInfo* st);

// Looks word[start..end) up in the user and main dictionaries.
bool FindStem(const char* word, int start, int end, ICBuff* icb, StemInfo* st);

// Italian: a longer suffix after a stem that takes none, remembered while a
// shorter one is tried.
struct SuffixSearch {
    int remembered = -1;   // where that suffix began
    bool restored = false;  // the verdict is that suffix's: the word splits there
    int Restore(ICBuff* icb);
};

// The stem word[0..at) before the suffix word[at..len) with bits `bits`:
// found (`st`) or not. RES_NOTFOUND lets the search try a shorter suffix.
int StemAndSuffix(const char* word, int len, int at, uint16_t bits, const StemInfo& st, SuffixSearch* search,
                  ICBuff* icb);
int StemNotFound(const char* word, int len, int at, uint16_t bits, SuffixSearch* search, ICBuff* icb);

// French: does a subject pronoun ("-t-il", with its hyphen) agree with the
// verb's ending ("donne-t-il", "dit-il", "ai-je")?
bool FrenchAgrees(const char* stem, int len, const char* pronoun);

// French of France writes "là" in capitals without its accent: "-LA" after a
// noun in capitals ("CE JOUR-LA") is "-là", not the pronoun.
bool FrenchCapitalLa(const ICBuff* icb, const char* suffix, uint16_t stemBits, bool stemInCapitals);
// Is word[from..to) typed in capitals?
bool TypedInCapitals(const ICBuff* icb, const char* word, int from, int to);

// Spanish: the acute accent a stem (small letters) takes when `suffix` is
// joined to it ("vea" + "lo": "véalo"), written into it.
void SpanishJoinedAccent(char* stem, int len, uint8_t cliticClass, const char* suffix, ICBuff* icb);

// Puts a corrected form into the suggestion area.
void Propose(ICBuff* icb, const char* word, uint32_t flags);

// Capitalisation verdict over prefix, stem and suffix: RES_FOUND, or
// RES_SUGGESTED with the re-capitalised form.
int ICcltcap(ICBuff* icb);

// SFcltscr: may a correction candidate (lower case, its clitic class byte)
// stand between the clitics split off the typed word?
bool SFcltscr(const char* stem, int len, uint8_t cliticClass, ICBuff* icb);
