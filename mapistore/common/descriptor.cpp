// Buffer or file descriptors and file sizes.
#include "descriptor.h"

// Tells whether a descriptor has a place for its data, and sizes a file by opening it just for
// that.
BOOL qmcCheckBuffFileDesc(const qmcBuffFileDesc *descriptor)
{
    return descriptor && (descriptor->buffer || descriptor->file);
}

CoreStatus qmcGetFileSize(const char *path, uint32_t *size)
{
    FileHandle file = 0;
    CoreStatus core = OSFileOpen(path, 0, &file);
    if (core)
        return core;
    core = OSFileSize(file, size);
    OSFileClose(file);
    return core;
}
