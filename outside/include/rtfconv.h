/* The RTF converters: rtfimport.dll turns an RTF file into a rich-text file
 * of CD records (corelib.h) that CompoundTextAssimilateFile appends;
 * rtfexport.dll turns such a file back into RTF. Each takes one parameter
 * block naming both files and answers 0 or an RTFCONV_* failure.
 *
 * The RTF understood is what mail bodies carry: paragraphs (\par, \line,
 * \sect), tabs, escaped characters (\\ \{ \} \'hh \uN with \ucN), and groups;
 * font, colour and style tables, pictures, objects, headers, field
 * instructions and \* destinations are passed over. Text bytes are the
 * product character set on the rich-text side and Windows-1252 on the RTF
 * side; the stand-in's product set is Windows-1252 too. */
#ifndef OUTSIDE_RTFCONV_H
#define OUTSIDE_RTFCONV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define RTFCONV_STATIC_ASSERT static_assert
#else
#define RTFCONV_STATIC_ASSERT _Static_assert
#endif

#pragma pack(push, 1)
/* RTF2CD's block (zero-filled by the caller). */
typedef struct RTF2CDPARAMS {
    uint8_t reserved1[6];
    char input[99];  /* the RTF file */
    uint8_t reserved2[9];
    char output[99]; /* the rich-text file to create */
    uint8_t reserved3;
    uint16_t version; /* 1 */
    uint32_t flags;   /* 3 */
} RTF2CDPARAMS;
/* CD2RTF's block. */
typedef struct CD2RTFPARAMS {
    char input[100];  /* the rich-text file */
    char output[100]; /* the RTF file to create */
    uint32_t flags;   /* 0 */
} CD2RTFPARAMS;
#pragma pack(pop)
RTFCONV_STATIC_ASSERT(sizeof(RTF2CDPARAMS) == 220, "RTF2CDPARAMS");
RTFCONV_STATIC_ASSERT(sizeof(CD2RTFPARAMS) == 204, "CD2RTFPARAMS");

enum {
    RTFCONV_NO_INPUT = 1,  /* the input cannot be read */
    RTFCONV_BAD_INPUT = 2, /* no RTF, or no run of whole CD records */
    RTFCONV_NO_OUTPUT = 3  /* the output cannot be written */
};

/* Exported at ordinal 1 of rtfimport.dll and rtfexport.dll. */
uint16_t __stdcall RTF2CD(RTF2CDPARAMS *params);
uint16_t __stdcall CD2RTF(CD2RTFPARAMS *params);

#ifdef __cplusplus
}
#endif

#endif
