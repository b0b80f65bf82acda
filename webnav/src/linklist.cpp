// Doc-link lists.
#include "linklist.h"

#include <cstring>

namespace {

// Edits a packed array of doc links inside a memory block, addressed by handle. Body skips the
// optional type word, so the other routines find the count at the same place in both forms;
// prefixed must therefore match the way the list was allocated. Fields are copied with memcpy
// because the links need not be aligned. Adding enlarges the block before shifting links up, while
// removing shifts them down before the block shrinks. The caller keeps the byte size and passes it
// to each change.
uint8_t* Body(void* list, BOOL prefixed)
{
    return (uint8_t*)list + (prefixed ? sizeof(uint16_t) : 0);
}

}  // namespace

CoreStatus LinkListAllocate(uint16_t count, BOOL prefixed, MemHandle* handle, void** pointer, uint32_t* size)
{
    uint32_t bytes = (prefixed ? 2u : 0u) + 2u + (uint32_t)count * sizeof(NOTELINK);
    if (CoreStatus status = OSMemAlloc(LINKLIST_BLOCK_TYPE, bytes, handle))
        return status;
    uint8_t* list = (uint8_t*)OSLockObject(*handle);
    if (prefixed) {
        uint16_t type = OMBRA_TYPE_NOTELINK_LIST;
        memcpy(list, &type, sizeof type);
    }
    memcpy(Body(list, prefixed), &count, sizeof count);
    // Handing out the pointer leaves the block locked, and the caller then has to unlock it;
    // without a pointer the lock ends here.
    if (pointer)
        *pointer = list;
    else
        OSUnlockObject(*handle);
    if (size)
        *size = bytes;
    return 0;
}

CoreStatus LinkListAddEntry(MemHandle handle, BOOL prefixed, uint32_t* size, uint16_t index, const NOTELINK* link)
{
    uint8_t* list = (uint8_t*)OSLockObject(handle);
    if (!list)
        return CORE_ERR_BADHANDLE;
    uint16_t count = LinkListGetNumEntries(list, prefixed);
    OSUnlockObject(handle);
    // The count is 16 bits wide, so one more entry would wrap it to 0.
    if (count == 0xFFFF)
        return CORE_ERR_TOOBIG;
    uint32_t bytes = *size + sizeof(NOTELINK);
    if (CoreStatus status = OSMemRealloc(handle, bytes))
        return status;
    list = (uint8_t*)OSLockObject(handle);
    uint8_t* links = Body(list, prefixed) + sizeof count;
    if (index > count)
        index = count;
    // The ranges overlap, hence memmove. With 3 links and index 1, links 1 and 2 move to 2 and 3,
    // 80 bytes; when appending, nothing moves.
    memmove(links + (index + 1) * sizeof(NOTELINK), links + index * sizeof(NOTELINK),
            (count - index) * sizeof(NOTELINK));
    memcpy(links + index * sizeof(NOTELINK), link, sizeof *link);
    count++;
    memcpy(Body(list, prefixed), &count, sizeof count);
    OSUnlockObject(handle);
    *size = bytes;
    return 0;
}

CoreStatus LinkListRemoveEntry(MemHandle handle, BOOL prefixed, uint32_t* size, uint16_t index)
{
    uint8_t* list = (uint8_t*)OSLockObject(handle);
    if (!list || !size)
        return CORE_ERR_BADHANDLE;
    uint16_t count = LinkListGetNumEntries(list, prefixed);
    if (index >= count) {
        OSUnlockObject(handle);
        return ERR_LINK_INDEX;
    }
    uint8_t* links = Body(list, prefixed) + sizeof count;
    memmove(links + index * sizeof(NOTELINK), links + (index + 1) * sizeof(NOTELINK),
            (count - index - 1) * sizeof(NOTELINK));
    count--;
    // The new count must be stored before LinkListGetSize runs, since that reads it back from the
    // block.
    memcpy(Body(list, prefixed), &count, sizeof count);
    *size = LinkListGetSize(list, prefixed);
    OSUnlockObject(handle);
    // By now the list and *size already describe the shorter list, so an error from here concerns
    // the resizing, not the removal.
    return OSMemRealloc(handle, *size);
}

CoreStatus LinkListRemoveAllEntries(MemHandle handle, BOOL prefixed, uint32_t* size)
{
    uint8_t* list = (uint8_t*)OSLockObject(handle);
    if (!list || !size)
        return CORE_ERR_BADHANDLE;
    uint16_t count = 0;
    // The old links are not cleared; a count of 0 puts them outside the list, whose size becomes 4
    // bytes with the type word and 2 without.
    memcpy(Body(list, prefixed), &count, sizeof count);
    *size = LinkListGetSize(list, prefixed);
    OSUnlockObject(handle);
    return OSMemRealloc(handle, *size);
}

CoreStatus LinkListRemoveURLEntry(MemHandle urls, uint16_t* size, uint16_t index)
{
    return ListRemoveEntry(urls, TRUE, size, index);
}

CoreStatus LinkListGetEntry(const void* list, BOOL prefixed, uint16_t index, NOTELINK* link)
{
    if (index >= LinkListGetNumEntries(list, prefixed))
        return ERR_LINK_INDEX;
    const uint8_t* links = Body(const_cast<void*>(list), prefixed) + sizeof(uint16_t);
    memcpy(link, links + index * sizeof(NOTELINK), sizeof *link);
    return 0;
}

uint16_t LinkListGetNumEntries(const void* list, BOOL prefixed)
{
    uint16_t count;
    memcpy(&count, Body(const_cast<void*>(list), prefixed), sizeof count);
    return count;
}

uint32_t LinkListGetSize(const void* list, BOOL prefixed)
{
    return (prefixed ? 2u : 0u) + 2u + (uint32_t)LinkListGetNumEntries(list, prefixed) * sizeof(NOTELINK);
}
