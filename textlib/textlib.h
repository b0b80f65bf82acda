// textlib: multi-byte string functions and character-set translation driven by
// the table library "tablelib.t32".
//
// Calling convention: every export is __cdecl (QZAPI), the variadic
// qzSTRSprintf included, and exported under its plain name.
//
// A string session (VNO_INFO, opened by qzSTROpenStrSession) names the
// character set of the strings it is used with. In a session of CSID 160 every
// string is made of 16-bit units ended by a 16-bit zero; in every other session
// of bytes ended by a zero byte. Strings are therefore passed as void pointers;
// functions that move through a string take the address of the caller's
// pointer. Every function returns a status (QZSTR_*) and passes its results
// through out-pointers.
#ifndef TEXTLIB_TEXTLIB_H
#define TEXTLIB_TEXTLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QZAPI __cdecl

typedef uint16_t QZSTATUS;
typedef struct VNO_INFO VNO_INFO;

enum {
  QZSTR_OK = 0,
  QZSTR_FAILED = 1536,       // general failure
  QZSTR_NOT_FOUND = 1544,    // nothing found, unknown code page, end of tokens or breaks
  QZSTR_TLB_ERROR = 1548,    // damaged table library
  QZSTR_TRUE = 1550,         // answer of the character-class tests
  QZSTR_TLB_MISSING = 1554,  // table library not found
};

// CSIDs with a meaning of their own.
enum { QZCSID_UNICODE = 160, QZCSID_VMBCS = 256 };

// Sessions and tables.
QZSTATUS QZAPI qzSTROpenStrSession(VNO_INFO **session, const uint16_t *dosCountry,
                                   const char *language, uint16_t csid);
QZSTATUS QZAPI qzSTRCloseStrSession(VNO_INFO *session);
// list type 1: translation tables, 2: collation tables. The list holds names
// and stays valid (with the table headers) until qzSTRFreeTableList.
QZSTATUS QZAPI qzSTRGetTableList(const uint16_t *csid, uint16_t listType, char ***list);
QZSTATUS QZAPI qzSTRSetTable(VNO_INFO *session, const char *entry);
QZSTATUS QZAPI qzSTRFreeTableList(char **list);
// direction 2: CSID to code page; any other: code page to CSID.
QZSTATUS QZAPI qzSTRCsidConv(uint32_t *csid, uint16_t *codePage, uint16_t direction);

// Translation and conversion.
QZSTATUS QZAPI qzSTRCpyXlate(VNO_INFO *targetSession, VNO_INFO *sourceSession, void *target,
                             const void *source, uint16_t flags);
QZSTATUS QZAPI qzSTRnCpyXlate(VNO_INFO *targetSession, VNO_INFO *sourceSession, void *target,
                              const void *source, uint16_t count, uint16_t flags);
enum { QZCONV_UPPER = 0x1, QZCONV_LOWER = 0x2, QZCONV_HALF = 0x4, QZCONV_FULL = 0x8,
       QZCONV_STRIP_ACCENTS = 0x10 };
QZSTATUS QZAPI qzSTRConv(VNO_INFO *session, void *target, const void *source, uint16_t flags);
QZSTATUS QZAPI qzSTRHalf(VNO_INFO *session, void *target, const void *source);
QZSTATUS QZAPI qzSTRFull(VNO_INFO *session, void *target, const void *source);

// Comparison: *result is -1, 0 or 1.
enum { QZCMP_IGNORE_CASE = 0x1, QZCMP_IGNORE_WEIGHTS = 0x4, QZCMP_DIGITS_LAST = 0x8 };
QZSTATUS QZAPI qzSTRCmp(VNO_INFO *session, const void *a, const void *b, int16_t *result);
QZSTATUS QZAPI qzSTRnCmp(VNO_INFO *session, const void *a, const void *b, uint32_t n,
                         int16_t *result);
QZSTATUS QZAPI qzSTREqual(VNO_INFO *session, const void *a, const void *b, uint16_t options,
                          int16_t *result);
QZSTATUS QZAPI qzSTRnEqual(VNO_INFO *session, const void *a, const void *b, uint16_t options,
                           uint32_t n, int16_t *result);

// Copying (the target must have room).
QZSTATUS QZAPI qzSTRCpy(VNO_INFO *session, void *target, const void *source);
QZSTATUS QZAPI qzSTRnCpy(VNO_INFO *session, void *target, const void *source, uint32_t n);
QZSTATUS QZAPI qzSTRCat(VNO_INFO *session, void *target, const void *source);
QZSTATUS QZAPI qzSTRnCat(VNO_INFO *session, void *target, const void *source, uint32_t n);
QZSTATUS QZAPI qzSTRTerm(VNO_INFO *session, void *position);

// Searching: the result replaces *string, null when nothing is found.
QZSTATUS QZAPI qzSTRChr(VNO_INFO *session, void **string, const uint16_t *character);
QZSTATUS QZAPI qzSTRrChr(VNO_INFO *session, void **string, const uint16_t *character);
QZSTATUS QZAPI qzSTRcSpn(VNO_INFO *session, const void *string, const void *set, uint32_t *count);
QZSTATUS QZAPI qzSTRSpn(VNO_INFO *session, const void *string, const void *set, uint32_t *count);
QZSTATUS QZAPI qzSTRStr(VNO_INFO *session, void **string, const void *pattern);
QZSTATUS QZAPI qzSTRPbrk(VNO_INFO *session, void **string, const void *set);

// Tokens, moving, words and line breaks; QZSTR_NOT_FOUND when there is none.
QZSTATUS QZAPI qzSTRTok(VNO_INFO *session, void **string, const void *delimiters);
QZSTATUS QZAPI qzSTRNext(VNO_INFO *session, void **position);
QZSTATUS QZAPI qzSTRPrev(VNO_INFO *session, void **position);
QZSTATUS QZAPI qzSTRNextWord(VNO_INFO *session, void **position);
QZSTATUS QZAPI qzSTRPrevWord(VNO_INFO *session, void **position, const void *start);
QZSTATUS QZAPI qzSTRLineBrk(VNO_INFO *session, void **position);

// Character classes: QZSTR_TRUE or 0.
QZSTATUS QZAPI qzSTRIsalpha(VNO_INFO *session, const void *character);
QZSTATUS QZAPI qzSTRIsalnum(VNO_INFO *session, const void *character);
QZSTATUS QZAPI qzSTRIsascii(VNO_INFO *session, const void *character);
QZSTATUS QZAPI qzSTRIscntrl(VNO_INFO *session, const void *character);
QZSTATUS QZAPI qzSTRIsdigit(VNO_INFO *session, const void *character);
QZSTATUS QZAPI qzSTRIslower(VNO_INFO *session, const void *character);
QZSTATUS QZAPI qzSTRIspunct(VNO_INFO *session, const void *character);
QZSTATUS QZAPI qzSTRIsspace(VNO_INFO *session, const void *character);
QZSTATUS QZAPI qzSTRIsforcebrk(VNO_INFO *session, const void *character);
QZSTATUS QZAPI qzSTRIsupper(VNO_INFO *session, const void *character);
QZSTATUS QZAPI qzSTRIsxdigit(VNO_INFO *session, const void *character);
QZSTATUS QZAPI qzSTRIsleadbyte(VNO_INFO *session, const void *character);

// Lengths and sizes.
QZSTATUS QZAPI qzSTRLen(VNO_INFO *session, const void *string, uint32_t *length);
QZSTATUS QZAPI qzSTRLenBytes(VNO_INFO *session, const void *string, uint32_t *bytes);
QZSTATUS QZAPI qzSTRnLenBytes(VNO_INFO *session, const void *string, uint32_t n, uint32_t *bytes);
QZSTATUS QZAPI qzSTRSizeofNull(VNO_INFO *session, uint16_t *size);

// Numbers.
QZSTATUS QZAPI qzSTRAtoi(VNO_INFO *session, const void *string, int32_t *value);
QZSTATUS QZAPI qzSTRAtol(VNO_INFO *session, const void *string, int32_t *value);
QZSTATUS QZAPI qzSTRAtof(VNO_INFO *session, const void *string, double *value,
                         const void *decimalChar);

// Run-length packing of 16-bit text into bytes, one run of a common high byte
// per call; decode each run with the count its encoding gave. A unit whose low
// byte is 0 (U+3000, U+0100) cannot sit inside a run, whose zero byte ends it:
// it is packed alone, as a run of count 1 whose only byte is that zero.
QZSTATUS QZAPI qzSTRRunLenEncode(uint8_t *target, const uint16_t **source, uint16_t maxCount,
                                 uint16_t *count, uint16_t *highByte);
QZSTATUS QZAPI qzSTRRunLenDecode(uint16_t *target, const uint8_t *source, uint16_t maxCount,
                                 uint16_t highByte);

// Formatted output in the session's unit; *length gets the units written.
QZSTATUS QZAPI qzSTRSprintf(VNO_INFO *session, uint16_t *length, void *target,
                            const void *format, ...);

#ifdef __cplusplus
}
#endif

#endif
