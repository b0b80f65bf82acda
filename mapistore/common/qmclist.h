// QMCLIST: the growable entry list embedded in control blocks (handles of
// child blocks, item-list entries). Up to ten segments, each one core memory
// block of at most 65,535 bytes holding entries back to back; all 90 bytes
// are zero while the list is closed.
#pragma once

#include <corelib.h>

#include "status.h"

#define QMCLIST_SEGMENTS 10
#define QMCLIST_SEGMENT_MAX 65535u
#define QMCLIST_BLOCK_TYPE 0x4000

#pragma pack(push, 1)
struct QMCLIST {
    uint16_t entrySize;                     // bytes per entry
    uint16_t growth;                        // entries added each time a segment grows
    uint16_t segments;                      // segments in use (1 after qmcListInit)
    uint16_t capacity[QMCLIST_SEGMENTS];    // entries each segment's block holds
    uint16_t count[QMCLIST_SEGMENTS];       // entries stored in each segment
    MemHandle blocks[QMCLIST_SEGMENTS];     // 0 = segment not allocated yet
    uint32_t total;                         // entries of all segments
};
#pragma pack(pop)
static_assert(sizeof(QMCLIST) == 90, "QMCLIST is 90 bytes");

// Called by qmcListClose with the address of each entry in order.
typedef void (*QMCListCloseRoutine)(void *entry);

// Zeroes the list and allocates its first segment for `growth` entries.
// 8 with the core error when the allocation fails (the list stays zero);
// 5 for a zero growth or entry size.
StatusWord qmcListInit(QMCLIST *list, uint16_t growth, uint16_t entrySize);
// Appends a copy of `entry` (entrySize bytes) to the first segment that has
// room or can grow. 8 with the core error when the core refuses memory,
// 8 alone when all ten segments are full; the list keeps what it held.
StatusWord qmcListInsert(QMCLIST *list, const void *entry);
// Removes the first entry equal to `key` (entrySize bytes): 1, or 0 when absent.
int qmcListRemove(QMCLIST *list, const void *key);
// Copies the entry at 0-based `index`, counting across segments: 1, or 0
// when the index is past the last entry.
int qmcListReturn(const QMCLIST *list, uint32_t index, void *entry);
// Calls `close` (when given) for each entry, frees the segments and zeroes the list.
void qmcListClose(QMCLIST *list, QMCListCloseRoutine close);
