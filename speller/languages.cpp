// The client's language table and the dictionary file names.
#include <cstring>

#include "interface.h"

// Maps a language index to its engine number, variety mask and file code through three parallel
// tables, which must keep the same row order.
const uint8_t Languages[kLanguageRows] = {16, 16, 16, 5, 5, 9, 8, 6, 11, 13, 7, 10, 12, 14,
                                          16, 6, 0, 12, 16, 0, 2, 3, 13, 11, 16, 1, 2};
const uint32_t Dialects[kLanguageRows] = {0x80, 0x8C, 0x40, 0x80, 0x40, 0x80, 0x80, 0x80, 0x40,
                                          0x80, 0x80, 0x80, 0x80, 0x80, 0x8F, 0x40, 0x80, 0x40,
                                          0x80, 0x80, 0x80, 0x80, 0x40, 0x80, 0x4F, 0x80, 0x40};
const char LangAbbr[] = "enenenfrfritspgedunoswdapofimegegrpoauplructnodumeczru";

bool DictionaryPath(const char* directory, int index, char* out) {
    if (index < 0 || index >= kLanguageRows) return false;
    char name[] = "\\varenXX1.dic";
    // Row i owns letters 2i and 2i + 1, so row 3 reads "fr" and names \varenfr1.dic.
    name[6] = LangAbbr[2 * index];
    name[7] = LangAbbr[2 * index + 1];
    size_t d = strlen(directory), n = strlen(name);
    // The name takes 13 characters and the terminator one, so the directory may have at most 114.
    if (d + n + 1 > 128) return false;
    memcpy(out, directory, d);
    memcpy(out + d, name, n + 1);
    return true;
}
