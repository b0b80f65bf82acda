// Finnish morphology library "fimorph.dll": one entry, MORFO, driven by a
// request record that the speller allocates and fills.
#pragma once

#include <windows.h>

#include <cstdint>

enum { MORFO_OPEN = 1, MORFO_CLOSE = 2, MORFO_VERIFY = 3 };

#pragma pack(push, 1)
struct MorphRequest {
    int32_t request;          //   0: MORFO_*
    int32_t result;           //   4: 10 found, 11 not found, 2 alternatives offered
    char dictDir[128];        //   8: dictionary directory with a trailing backslash (open)
    char dataFile[132];       // 136: data file name, "varenfi1.dc2" (open)
    uint32_t flags;           // 268: flags the speller adds to its verdict
    char word[65];            // 272: the word, internal character set, lower case
    uint8_t pad0;
    uint16_t wordLen;         // 338
    uint8_t pad1[8];
    uint16_t altCount;        // 348: number of alternatives
    char alts[242];           // 350: alternatives, NUL-separated
    const uint32_t* att;      // 592: attribute table of the speller
    uint8_t* work;            // 596: the library's work area (10560 bytes; last 4 bytes: library handle)
    uint32_t typedMask[2];    // 600: capitalisation mask of the typed word
    uint8_t typedClass;       // 608
    uint8_t pad2[3];
    uint32_t mask0[60];       // 612: first mask words, index homograph * 20 + alternative
    uint32_t mask1[60];       // 852: second mask words
    uint8_t classes[60];      // 1092: classes, same index
    uint8_t homCount[20];     // 1152: homographs per alternative (0: the word itself)
    uint8_t reserved;         // 1172: 0
    uint8_t trailingPeriod;   // 1173
    uint8_t verified;         // 1174: 1 after a verify
    uint8_t pad3;
};
#pragma pack(pop)
static_assert(sizeof(MorphRequest) == 1176, "morphology request record");
static_assert(offsetof(MorphRequest, flags) == 268 && offsetof(MorphRequest, wordLen) == 338 &&
              offsetof(MorphRequest, alts) == 350 && offsetof(MorphRequest, att) == 592 &&
              offsetof(MorphRequest, mask0) == 612 && offsetof(MorphRequest, classes) == 1092 &&
              offsetof(MorphRequest, homCount) == 1152 && offsetof(MorphRequest, verified) == 1174,
              "offsets the speller and the library share");

constexpr int kMorphWorkSize = 10560;

// Answers a request: open 1 (nonzero) / 0, close 1, verify with result set.
extern "C" int WINAPI MORFO(MorphRequest* request);
