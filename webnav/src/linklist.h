// Doc-link lists: the value of a "$Links" item in a core memory block:
// [u16 type word OMBRA_TYPE_NOTELINK_LIST when prefixed] u16 count, then
// count 40-byte doc links.
#pragma once

#include "corelib.h"

enum { LINKLIST_BLOCK_TYPE = 19483, ERR_LINK_INDEX = 1541 };

// A list of `count` zeroed links; its byte size to *size. The pointer out
// (may be null) stays valid while the block is locked by it.
CoreStatus LinkListAllocate(uint16_t count, BOOL prefixed, MemHandle* handle, void** pointer, uint32_t* size);
// Inserts `link` at `index` (past the end: appended); *size before and after.
CoreStatus LinkListAddEntry(MemHandle handle, BOOL prefixed, uint32_t* size, uint16_t index, const NOTELINK* link);
// Removes entry `index` (ERR_LINK_INDEX when it is not below the count); *size
// before and after.
CoreStatus LinkListRemoveEntry(MemHandle handle, BOOL prefixed, uint32_t* size, uint16_t index);
// Empties the list; *size becomes the size of an empty list.
CoreStatus LinkListRemoveAllEntries(MemHandle handle, BOOL prefixed, uint32_t* size);
// Removes entry `index` of a "$URL" text list with its type word (the
// text-list routine of the core); *size before and after.
CoreStatus LinkListRemoveURLEntry(MemHandle urls, uint16_t* size, uint16_t index);
// Entry `index` of a locked list; ERR_LINK_INDEX when it is not below the count.
CoreStatus LinkListGetEntry(const void* list, BOOL prefixed, uint16_t index, NOTELINK* link);
uint16_t LinkListGetNumEntries(const void* list, BOOL prefixed);
uint32_t LinkListGetSize(const void* list, BOOL prefixed);
