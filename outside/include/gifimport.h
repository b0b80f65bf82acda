/* The GIF import filter (gifimport.dll): one GIF picture converted into a
 * rich-text file of CD records (corelib.h) that CompoundTextAssimilateFile
 * appends. Its one entry is exported at ordinal 1. */
#ifndef OUTSIDE_GIFIMPORT_H
#define OUTSIDE_GIFIMPORT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define GIFIMPORT_STATIC_ASSERT static_assert
#else
#define GIFIMPORT_STATIC_ASSERT _Static_assert
#endif

#pragma pack(push, 1)
/* What the caller asks for: where the rich text goes, and its font. */
typedef struct GIFIMPORTPARAMS {
    char output[100];
    uint32_t font;
} GIFIMPORTPARAMS;
#pragma pack(pop)
GIFIMPORT_STATIC_ASSERT(sizeof(GIFIMPORTPARAMS) == 104, "GIFIMPORTPARAMS");

enum { GIFIMPORT_TO_RICHTEXT = 3 };
/* Statuses: 0 converted; the input cannot be read, is no GIF, is too large
 * for one record, or the output cannot be written. */
enum { GIFIMPORT_NO_INPUT = 1, GIFIMPORT_NOT_GIF = 2, GIFIMPORT_TOO_LARGE = 3, GIFIMPORT_NO_OUTPUT = 4 };

/* Converts the GIF file `gifPath` into params->output. `mode` is
 * GIFIMPORT_TO_RICHTEXT; the two reserved words are 0. */
typedef uint16_t(__stdcall *GIFIMPORTPROC)(GIFIMPORTPARAMS *params, uint16_t mode, uint32_t reserved1,
                                           uint32_t reserved2, const char *gifPath);

#ifdef __cplusplus
}
#endif

#endif
