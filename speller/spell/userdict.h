// User dictionaries: in-memory word lists with an open-addressing hash index,
// driven by request records through IPusr.
#pragma once

#include <cstdint>

#include "spell.h"

enum : int32_t {
    UD_OPEN = 0, UD_LOOKUP = 1, UD_ADD = 2, UD_DELETE = 3, UD_CLOSE = 4,
    UD_LIST_START = 5, UD_LIST_END = 6, UD_LIST_NEXT = 7, UD_WILDCARD = 8,
};

// Detail codes of a request.
enum : int32_t {
    UDD_ADDED = 1, UDD_SEARCHED = 2, UDD_NOT_FOUND = 3, UDD_TOO_MANY = 4, UDD_PRESENT = 5,
    UDD_NOT_OPEN = 6, UDD_DELETE_MISSING = 7, UDD_BAD_LENGTH = 8, UDD_LISTING = 9,
    UDD_LIST_SETUP = 10, UDD_NO_LISTING_END = 11, UDD_NO_GROWTH = 12, UDD_NO_LISTING_NEXT = 13,
    UDD_LIST_DONE = 14, UDD_BAD_LANGUAGE = 15, UDD_UNKNOWN = 16, UDD_CASE_CONFLICT = 17,
    UDD_LOST = 999,
};

constexpr int32_t kUdMinMemory = 512, kUdMaxMemory = 183295;
constexpr int kUdMaxMatches = 10;
constexpr int kUdReplArea = 200;
constexpr int kUdMaxWild = 20;

struct UdHeader;

// One match of the last look-up.
struct UdMatch {
    uint8_t cls;                 // capitalisation class of the entry
    uint32_t mask[2];            // its capitals
    uint32_t markers[2];         // positions whose capitalisation counts
    uint8_t change;              // change entry (replacement or exclusion)
    uint8_t language;
    int16_t replOffset;          // in replArea, -1 none
};

// Request record: one per dictionary; IPusr works on a copy and copies it back.
struct UserDictRequest {
    int32_t request;             // UD_*
    int32_t result;              // 0 success, 8 failure
    int32_t detail;              // UDD_*
    int32_t memSize;             // bytes, 512..183295
    int32_t growth;              // step, 0: 2048
    char spillPrefix[128];       // directory of spill files; empty: the temporary folder
    int32_t open;
    int32_t changeNext;          // next add is a change entry
    uint8_t caseMarker;          // 3
    int32_t wordCount, freePlaces, freePool;
    char word[kMaxWord + 1];
    int32_t wordLen;
    uint8_t language;            // 0 (every language) to 31
    const uint32_t* att;
    uint32_t caseMask[2];        // add: letters whose capitalisation counts
    char replacement[kMaxWord + 1];  // add: replacement of a change entry, empty none
    UdMatch matches[kUdMaxMatches];
    char replArea[kUdReplArea];
    int32_t exact;               // index of the exact match, -1 none
    int32_t matchCount;
    bool caseConflict;           // look-up: a match differs only in capitals it requires
    int16_t limit;               // listing: words to deliver
    char order;                  // 's' sorted, 'u' pool order
    char direction;              // 'f' forward, 'b' backward
    char listed[kMaxWord + 1];   // next-word: the word, its replacement and marks
    char listedRepl[kMaxWord + 1];
    uint8_t listedChange, listedLanguage;
    UdHeader* header;
};

// Runs record->request on the word (len 0..64, language 0..31). 0 or 8; the
// detail code says more. The record is updated in every case.
int IPusr(const char* word, int len, int language, UserDictRequest* record);

// The hash shared with the frequent-word table: h (reduced modulo 32749) and
// the running XOR x over the lower-case word.
void SLfun(const char* low, int len, unsigned* h, unsigned* x);

// Spill files for regrowing: writes a block to a fresh file (its name into
// name, MAX_PATH bytes) under prefix (empty: the temporary folder); reads it
// back and deletes the file. Both return 0 or 8.
int UdSpillWrite(const char* prefix, const void* data, uint32_t size, char* name);
int UdSpillRead(const char* name, void* data, uint32_t size);

// Verification against the open user dictionaries: 10 found (detail bit 0x20),
// 11 not found (flag 0x20 when an exclusion matched), 2 replacement proposed.
int ICusrver(const char* word, int len, ICBuff* icb);

// User correction passes (requests 104-107): 10 when a candidate was added.
int ICusrcor(ICBuff* icb);

// Ends a listing left open on dictionary slot `slot`, so look-ups work again.
void UdEndListing(ICBuff* icb, int slot);
