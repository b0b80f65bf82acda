// State shared by the speller's exports: one open engine per process, the
// client's language table and the conversions at the interface.
#pragma once

#include <cstdint>

#include "spell/spell.h"

constexpr int kLanguageRows = 27;

// Language table by the client's language index: engine language number
// (0: taken from the dictionary), variety mask, two-letter file code.
extern const uint8_t Languages[kLanguageRows];
extern const uint32_t Dialects[kLanguageRows];
extern const char LangAbbr[];   // two letters per index

// Globals of the open engine (a second OurInit overwrites them).
extern uint8_t CurrentLanguage;
extern uint8_t CaseSensUserDict, NoUserDict, DoExtraProcessing;
extern const uint32_t* att_tab;
extern char onealt[80], twoalt[80];
extern uint16_t doalts;

// directory + "\varen" + code + "1.dic" into out (128 bytes); false when too long.
bool DictionaryPath(const char* directory, int index, char* out);

// Client text (len bytes) into a NUL-terminated internal word of at most 64 bytes.
void ToInternal(const char* text, int len, char* out);
// Internal word back into the client's set, bounded by capacity.
void ToClient(const char* word, char* out, int capacity);

// Ends a user-dictionary listing the client left open.
void EndListings(ICBuff* icb);
