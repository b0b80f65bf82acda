/* The launcher's own byte-string routines (it links no library of the product).
 * Counts and lengths are 16-bit. */
#ifndef LAUNCHER_LSTRING_H
#define LAUNCHER_LSTRING_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fills `count` bytes of `dst` with `byte`. */
void Csetmem(char *dst, WORD count, char byte);

/* Length of `s` without its terminator. */
WORD Cstrlen(const char *s);

/* Copies at most `count` bytes, stopping after a copied terminator; when
 * `count` bytes were copied without one, writes a terminator at dst[count]
 * (so `dst` needs count + 1 bytes). */
void Cstrncpy(char *dst, const char *src, WORD count);

/* Appends `src` so that `dst` holds at most `count` characters; does nothing
 * when it already holds `count` or more. `dst` needs count + 1 bytes. */
void Cstrncat(char *dst, const char *src, WORD count);

/* Compares at most `count` bytes as signed characters: their difference at the
 * first mismatch; 0 when `count` matched or both ended together; 1 when `b`
 * ended first, -1 when `a` ended first. */
int Cstrncmp(const char *a, const char *b, WORD count);

/* Writes `value` in decimal, no sign, no leading zeros (at most 6 bytes). */
void Cwtoa(WORD value, char *buffer);

/* Empty; called immediately before the client library's main entry. */
void qem(void);

#ifdef __cplusplus
}
#endif

#endif
