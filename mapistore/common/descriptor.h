// The descriptor through which item readers and writers hand data to their
// callers, in memory or in a file, and the size of such a file.
#pragma once

#include <windows.h>
#include <corelib.h>

#include <stdint.h>

#pragma pack(push, 1)
struct qmcBuffFileDesc {
    uint32_t size;       // in: the buffer's capacity; out: the data's size
    char *buffer;        // null: the data goes to or comes from `file`
    uint32_t position;   // bytes a writer appending in pieces has written so far
    const char *file;    // NUL-terminated path, native character set
};
#pragma pack(pop)
static_assert(sizeof(qmcBuffFileDesc) == 16, "descriptor is 16 bytes");

// TRUE when the descriptor names a buffer or a file.
BOOL qmcCheckBuffFileDesc(const qmcBuffFileDesc *descriptor);

// The size of the file at `path`; the core status of opening or sizing it.
CoreStatus qmcGetFileSize(const char *path, uint32_t *size);
