// Buffer or file descriptors.
#include "descriptor.h"

BOOL qmcCheckBuffFileDesc(const qmcBuffFileDesc *descriptor)
{
    return descriptor && (descriptor->buffer || descriptor->file);
}
