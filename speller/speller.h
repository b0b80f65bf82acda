// The speller's exports, as a client calls them. Words cross in the client's
// character set (the Windows character set of the language).
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// OurInit flags.
#define SPELL_CASE_SENSITIVE_USER 0x1   /* user-dictionary matches must agree in capitals */
#define SPELL_NO_USER_DICT 0x2          /* no user dictionaries */
#define SPELL_EXTRA_PROCESSING 0x4      /* report slash (8) and dash (9) words */

// OurVerify results.
#define SPELL_NOT_FOUND 2
#define SPELL_CORRECT 4
#define SPELL_REPEATED 5
#define SPELL_FAILURE 8
#define SPELL_SLASH_WORD 8
#define SPELL_DASH_WORD 9

// OurCorrect results (besides a suggestion count that asks for another call).
#define SPELL_MORE_THAN_TEN 10
#define SPELL_LIST_READY 55
#define SPELL_NO_SUGGESTIONS 65
#define SPELL_LIST_AT_ONCE 55           /* mode */
#define SPELL_NO_WORD 0xFFFF            /* length: continue with the stored word */

#define SPELL_LIST_START 128            /* OurReadUserDict mode */
#define SPELL_SLOT_SIZE 65              /* bytes of one suggestion slot */
#define SPELL_LANGUAGE_ROWS 27

// Lengths and indices are 16-bit values in 32-bit slots: the upper half is ignored.

// Size of the control block the client allocates: 1184.
int WINAPI GetICBuffSize(void);
// Opens the engine for a language index (0-26): 1 success, 0 failure.
int WINAPI OurInit(void* block, const char* directory, DWORD unused1, const char* secondUserDict,
                   DWORD unused2, DWORD languageIndex, DWORD flags);
// Verifies one token; *start and *count receive where the word lies in it.
int WINAPI OurVerify(void* block, const char* word, DWORD length, WORD* start, WORD* count, DWORD unused);
// Suggestions for the last word (length SPELL_NO_WORD) or a new one into
// slots[firstSlot + 1 + k] (65-byte entries).
int WINAPI OurCorrect(void* block, const char* word, DWORD length, char (*slots)[SPELL_SLOT_SIZE],
                      WORD* count, DWORD firstSlot, DWORD mode);
int WINAPI OurTerm(void* block, DWORD languageIndex);
// Adds a word to user dictionary 0 or 1: 1 added, 0 not.
int WINAPI OurAddUser(void* block, const char* word, DWORD length, DWORD dictionary);
// Mode SPELL_LIST_START starts a sorted listing; any other mode fetches the
// next word into out (65 bytes). 1 when a word came (or the listing started).
int WINAPI OurReadUserDict(char* out, void* block, DWORD mode);
// out (at least 27 bytes): out[0] = number of installed languages, out[1..]
// their indices (1-26). Returns 0.
int WINAPI QueryLanguages(unsigned char* out, const char* directory);
int WINAPI ClearPrevWord(void* block);

#ifdef __cplusplus
}
#endif
