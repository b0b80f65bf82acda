// Block index search and block decoding of the main dictionary.
#pragma once

#include <cstdint>

#include "spell.h"

// One decoded dictionary entry.
struct DicEntry {
    char word[kMaxWord + 1];   // lower case
    int len;
    int cls;                   // capitalisation class of the entry, -1 until SFclassify
    bool firstCapital;         // control byte bit 7
    uint32_t mask[2];          // its capitals
    uint8_t attrs[3];
    int nattrs;
};

// Does an entry's variety byte admit the chosen variety (English rules in EN files)?
bool InVariety(const DicEntry& e, const Settings* s, uint32_t variety);

// Entry flags carried by the attribute bytes. With compound rules the first
// byte holds them (and the compound class) and the variety byte's low bits a
// position code; without, English files mark abbreviations in the language byte.
uint16_t EntryFlags(const DicEntry& e, const Settings* s, int typedClass);

// Flags as the exact lookup settles them for the entry's class.
uint16_t SettleFlags(uint16_t f, int entryClass, const Settings* s);

// First block that can hold word[start..end]; *count receives how many further
// blocks may hold it too.
int SFbisrch(const char* word, int start, int end, int* count, const Settings* s,
             const uint8_t* index);

// Reads and expands block b into the work record's stream; false on a failed
// seek or short read (the remembered block is then forgotten).
bool SFreadBlock(ICBuff* icb, int b);

// Walks the entries of the expanded block in the work record. Next() gives the
// following entry, false at the end of the block (or at a damaged entry).
class EntryReader {
public:
    explicit EntryReader(const WorkRec* w, const uint32_t* att);
    bool Next(DicEntry* e);
    const uint8_t* Position() const { return p_; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    const uint32_t* att_;
    char cur_[kMaxWord + 1];
    int curLen_ = 0;
};

// Completes an entry's capitals and class (deferred: most entries are only compared).
void SFclassify(DicEntry* e, const uint32_t* att);

// Exact lookup of a lower-case word over blocks first..first+count (request 3):
// records the homographs in the work record; RES_FOUND when any matched.
int SFdecode(const char* word, int len, int first, int count, ICBuff* icb);

// Expanded bytes of one code, at most 256; -1 when the code's expansion is
// deeper than 20 codes or longer than 256 bytes (outside the format).
int SFexpand(const Settings* s, const EngineRec* e, unsigned code, uint8_t* out);
