// Text between the product character set and the caller's native set, user
// names in their abbreviated and canonical forms, and text-list entries.
#pragma once

#include <windows.h>
#include <corelib.h>

#include "status.h"

// Modes of qmcStringCopy.
enum {
    QMC_COPY_EXPORT = 1,           // product set -> native set
    QMC_COPY_IMPORT = 2,           // native set -> product set
    QMC_COPY_NAME_TERMINATED = 4,  // with QMC_COPY_NAME and EXPORT: source is NUL-terminated
    QMC_COPY_TERMINATE = 8,        // NUL-terminate; the text uses at most size - 1 bytes
    QMC_COPY_NAME = 0x10,          // a user name: abbreviated on export, canonicalised on import
};
#define QMC_WHOLE_TEXT 0xFFFF  // source length of a NUL-terminated source
#define QMC_NAME_BUFFER 256    // names are processed in buffers of this size

// Copies `source` into `destination` (`size` bytes) and returns the bytes
// written, the terminator not counted. With a table (of CLSRead) and a
// direction the core translates; without one, or with neither direction, the
// text is copied unchanged and cut to the room. A table that cannot be
// locked copies nothing.
uint16_t qmcStringCopy(MemHandle table, uint16_t mode, const char *source, uint16_t sourceLength, char *destination,
                       uint16_t size);

// A user name in abbreviated or canonical form into `output` (`size` bytes,
// NUL-terminated); returns its length, 0 when it does not fit. A name that
// is not terminated is taken up to `length` bytes, at most 255.
uint16_t qmcAbbreviate(const char *name, uint16_t length, BOOL terminated, char *output, uint16_t size);
uint16_t qmcCanonicalize(const char *name, uint16_t length, BOOL terminated, char *output, uint16_t size);

// Inserts `text` at `index` of the text list `list` (see ListAddEntry),
// canonicalised first when `canonicalise` is set, translated to the product
// set with a table. The core status of the insertion or of the work area's
// allocation; CORE_ERR_BADARG when a translation or canonicalisation gives nothing.
CoreStatus qmcListAddEntry(MemHandle table, MemHandle list, BOOL prefixed, BOOL canonicalise, uint16_t *listSize,
                           uint16_t index, const char *text, uint16_t length);

// The current user's abbreviated name; 9 with the core error when the ID
// has no user, 9 alone when the name does not fit `size` bytes.
StatusWord qmcUsername(char *output, uint16_t size);
