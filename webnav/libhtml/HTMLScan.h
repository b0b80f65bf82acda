// Scanning a page's text a word at a time: the parser and the builder look
// for a byte in megabytes of text, which the C library here reads a byte at
// a time.
#pragma once

#include <stdint.h>
#include <string.h>

// The first `c` from `p` on, or the terminating NUL when there is none.
inline const char* FindByteOrEnd(const char* p, char c)
{
    while (((uintptr_t)p & 3) != 0) {
        if (*p == c || !*p)
            return p;
        p++;
    }
    const uint32_t ones = 0x01010101u, highs = 0x80808080u, pattern = ones * (uint8_t)c;
    for (;;) {
        // An aligned word never crosses into another page.
        uint32_t word;
        memcpy(&word, p, 4);
        uint32_t matched = word ^ pattern;
        if (((word - ones) & ~word & highs) | ((matched - ones) & ~matched & highs))
            break;
        p += 4;
    }
    while (*p != c && *p)
        p++;
    return p;
}

inline char* FindByteOrEnd(char* p, char c)
{
    return const_cast<char*>(FindByteOrEnd(static_cast<const char*>(p), c));
}
