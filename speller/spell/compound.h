// Compound words: the split search over the compound sections of the file and
// the state it leaves for the compound verifier.
#pragma once

#include <cstdint>

#include "spell.h"

constexpr int kMaxCandidates = 16;
// Right parts are split again for compounds of three or more words; the depth
// and the number of look-ups per word bound that search.
constexpr int kMaxCompoundDepth = 4;
constexpr int kCompoundLookups = 400;

// Result flags of the split search (CompoundState::result).
enum : uint16_t {
    CR_LINK_APPENDED = 0x01, CR_LINK_INSERTED = 0x02, CR_LINK_INSERTED_AT = 0x08, CR_HYPHEN_DROPPED = 0x10,
    CR_TRIPLE_LR = 0x20, CR_HYPHEN_FORM = 0x80, CR_SEAM_ALT = 0x100, CR_SEAM_OK = 0x200,
    CR_TRAILING = 0x400, CR_HYPHEN_RIGHT = 0x800, CR_HL_TRIPLE = 0x1000, CR_HL_DOUBLE = 0x2000,
    CR_DIAERESIS = 0x4000, CR_REPL_AREA = 0x8000,
};

// A left part the dictionary allows, with the compound flags of its entry.
struct CompoundCand {
    uint16_t leftLen;
    uint8_t linkClass;      // 0-15
    bool obligatory;        // the linking element must be written
    bool mayOmit;           // the class takes a linking element that may be left out
    bool noLink;            // the class takes none
    uint8_t altClass;       // seam alternatives, 31 none
    uint8_t seamCode;       // 1 three equal consonants as two, 2 hyphen between
    uint8_t cls;            // capitalisation class of its entry
    uint32_t mask[2];       // and its capitals
    uint16_t entryFlags;
    uint8_t pos;            // the entry's position code (an alternative marker's place)
};

// Compound work area (ICBuff::compoundArea), cleared for every word.
struct CompoundState {
    uint16_t leftLen, split;         // left part length; start of the right part
    uint8_t leftClass;
    uint16_t leftFlags;              // entry flags of the left part
    uint32_t leftMask[2];
    uint8_t leftPos, rightPos;       // position codes of the parts' entries
    uint16_t rightStart;
    uint8_t rightClass;              // 2 or 3: the right part is written with capitals
    uint32_t rightMask[2];           // its capitals, from its own start
    uint16_t rightFlags;
    char corrected[kMaxWord + 1];    // the corrected compound, when one was built
    uint32_t correctedCaps[2];       // the typed capitals carried into it
    uint16_t seam1, seam2;           // seam positions inside it
    uint16_t result;                 // CR_*
    int lookups;                     // look-ups left for this word
};

// Left-part candidates of word[0..len) into out (at most kMaxCandidates), in
// the order they are to be tried; the whole word is one only when `whole` (a
// trailing hyphen follows it). Returns their number.
int ICcmplmc(const char* word, int len, ICBuff* icb, CompoundCand* out, bool whole = false);

// Right part word[start..len): 10 a word that may stand as a right part (or a
// compound itself while depth allows), 2 a word written with capitals (an
// abbreviation), 11 none. The right part's class, mask and flags are recorded.
int ICcmprmc(const char* word, int start, int len, ICBuff* icb, int depth);

// Split search of word[0..len) (lower case). 10 a compound, 2 a corrected
// compound in CompoundState::corrected (the replacement area when result has
// CR_REPL_AREA), 11 none. depth counts the right parts split already.
int ICcmp(const char* word, int len, ICBuff* icb, int depth);

// Combined capitalisation class of a left and a right part; mask receives the
// left mask with the right one moved to the right part's start.
int ICcomcap(int left, int right, const uint32_t* leftMask = nullptr, const uint32_t* rightMask = nullptr,
             int rightStart = 0, uint32_t* mask = nullptr);
