/* The launcher's byte-string routines. */
#include "lstring.h"

void Csetmem(char *dst, WORD count, char byte)
{
    while (count--)
        *dst++ = byte;
}

WORD Cstrlen(const char *s)
{
    WORD n = 0;
    while (s[n])
        n++;
    return n;
}

/* Always terminates, so dst needs count + 1 bytes: "abcd" with count 3 writes "abc" and a NUL. It
   does not pad. */
void Cstrncpy(char *dst, const char *src, WORD count)
{
    WORD i;
    for (i = 0; i < count; i++) {
        dst[i] = src[i];
        if (src[i] == '\0')
            return;
    }
    dst[count] = '\0';
}

/* count limits the whole result, not the part added; dst needs count + 1 bytes. */
void Cstrncat(char *dst, const char *src, WORD count)
{
    WORD len = Cstrlen(dst);
    if (len >= count)
        return;
    Cstrncpy(dst + len, src, (WORD)(count - len));
}

/* Bytes compare as signed, so 0xE9 (-23) sorts before any ASCII letter. */
int Cstrncmp(const char *a, const char *b, WORD count)
{
    WORD i;
    for (i = 0; i < count; i++) {
        if (a[i] == '\0' && b[i] == '\0')
            return 0;
        if (b[i] == '\0')
            return 1;
        if (a[i] == '\0')
            return -1;
        if (a[i] != b[i])
            return (signed char)a[i] - (signed char)b[i];
    }
    return 0;
}

/* Digits come out lowest first and are reversed. The buffer needs up to 6 bytes, for "65535" and
   its terminator; 0 gives "0". */
void Cwtoa(WORD value, char *buffer)
{
    char digits[5];
    int n = 0;
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        *buffer++ = digits[--n];
    *buffer = '\0';
}

void qem(void)
{
}
