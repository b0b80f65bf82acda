// Allocating string helpers and case-blind comparison.
#include "www.h"

#include "../src/navlog.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Compares text without regard to case, keeps malloc'd strings up to date through a pointer to
// them, splits text into fields and escapes it for HTML. The comparisons return a value below,
// equal to or above zero, as strcmp does. HTSACopy and HTSACat may free or move the old text, so
// *dest must be null or come from malloc, and other pointers to that text must not be used
// afterwards.
int strcasecomp(const char* a, const char* b)
{
    for (;; a++, b++) {
        int diff = tolower((unsigned char)*a) - tolower((unsigned char)*b);
        if (diff)
            return diff;
        if (!*a)
            return 0;
    }
}

// Looks at no more than n bytes, so a matching start gives 0; the MIME parser tests field names
// this way.
int strncasecomp(const char* a, const char* b, int n)
{
    for (; n > 0; a++, b++, n--) {
        int diff = tolower((unsigned char)*a) - tolower((unsigned char)*b);
        if (diff)
            return diff;
        if (!*a)
            return 0;
    }
    return 0;
}

// The old text is freed before the copy is made, so src must not point into it. Null src just
// clears *dest.
char* HTSACopy(char** dest, const char* src)
{
    free(*dest);
    *dest = nullptr;
    if (src) {
        *dest = (char*)malloc(strlen(src) + 1);
        if (!*dest)
            NAVLogOutOfMemory("wwwlib\\string", "HTSACopy: Cannot malloc copy buffer");
        else
            strcpy(*dest, src);
    }
    return *dest;
}

char* HTSACat(char** dest, const char* src)
{
    if (!src || !*src)
        return *dest;
    if (!*dest) {
        *dest = (char*)malloc(strlen(src) + 1);
        if (!*dest) {
            NAVLogOutOfMemory("wwwlib\\string", "HTSACat: Cannot malloc copy buffer");
            return nullptr;
        }
        strcpy(*dest, src);
        return *dest;
    }
    size_t length = strlen(*dest);
    // Appending "cd" to "ab" needs 2 + 2 + 1 = 5 bytes. When realloc fails the old block survives,
    // so *dest stays valid.
    char* grown = (char*)realloc(*dest, length + strlen(src) + 1);
    if (!grown) {
        NAVLogOutOfMemory("wwwlib\\string", "HTSACat: Cannot realloc copy buffer");
        return *dest;
    }
    strcpy(grown + length, src);
    *dest = grown;
    return grown;
}

// Ends each field in place with a zero and moves the cursor behind it, so the text must be
// writable. The input a "b c" gives a, then b c, then null; a pair of quotes with nothing inside
// gives an empty field, not null.
char* HTNextField(char** cursor)
{
    char* p = *cursor;
    if (!p)
        return nullptr;
    while (*p && isspace((unsigned char)*p))
        p++;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char* start;
    if (*p == '"') {
        start = ++p;
        while (*p && *p != '"')
            p++;
    } else {
        start = p;
        while (*p && !isspace((unsigned char)*p))
            p++;
    }
    if (*p)
        *p++ = 0;
    *cursor = p;
    return start;
}

// Each input character is looked at once, so the "&" of an added entity is not escaped again.
std::string HTMLEscaped(const std::string& text)
{
    std::string result;
    for (char c : text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        default: result += c;
        }
    }
    return result;
}

// "%" passes unchanged, so an address that is already escaped keeps its "%20". The unsigned c
// gives bytes from 0x80 up a valid index into hex.
std::string HTAttributeEscaped(const std::string& address)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char c : address) {
        if (c <= ' ' || c >= 0x7F || strchr("\"<>&'", c)) {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 15];
        } else {
            result += (char)c;
        }
    }
    return result;
}
