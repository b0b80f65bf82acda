// MAPI's compressed-RTF container, the form PR_RTF_COMPRESSED holds: a
// 16-byte header (the size of what follows its first word, the RTF's size,
// the kind "LZFu" or "MELA", a CRC-32 of what follows the header) and the
// RTF, LZ-compressed against a 4,096-byte dictionary that starts with
// common RTF words ("LZFu") or stored as it is ("MELA").
#pragma once

#include <stddef.h>

#include <vector>

enum {
    QMC_RTF_COMPRESSED = 0x75465A4C,    // "LZFu"
    QMC_RTF_UNCOMPRESSED = 0x414C454D,  // "MELA"
};

// `rtf` in the compressed form.
std::vector<char> qmcCompressRTF(const char *rtf, size_t length);

// The RTF inside a container of either kind; data that does not start with
// a container header is taken as RTF as it is. False when the container is
// damaged: sizes beyond the data, a CRC that does not match, or less RTF
// than the header announces.
bool qmcDecompressRTF(const char *data, size_t length, std::vector<char> *rtf);
