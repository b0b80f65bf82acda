// The segmented entry list of the control blocks.
#include "qmclist.h"

#include <string.h>

StatusWord qmcListInit(QMCLIST *list, uint16_t growth, uint16_t entrySize)
{
    if (!list)
        return QMC_ERR_INVALID_PARAMETER;
    // Cleared before the sizes are checked, so a list refused here has entry size 0 and
    // qmcListInsert rejects it.
    memset(list, 0, sizeof *list);
    if (!growth || !entrySize || (uint32_t)growth * entrySize > QMCLIST_SEGMENT_MAX)
        return QMC_ERR_INVALID_PARAMETER;
    MemHandle block = 0;
    // Only the first segment gets a block now; qmcListInsert makes the others when they are
    // needed.
    CoreStatus core = OSMemAlloc(QMCLIST_BLOCK_TYPE, (uint32_t)growth * entrySize, &block);
    if (core)
        return QMC_STATUS(QMC_ERR_NO_MEMORY, core);
    list->entrySize = entrySize;
    list->growth = growth;
    list->segments = 1;
    list->capacity[0] = growth;
    list->blocks[0] = block;
    return QMC_OK;
}

// Stores the entry at the end of segment s, which has room.
static StatusWord StoreAt(QMCLIST *list, int s, const void *entry)
{
    // The counts change only after the entry has been copied, so a failed lock leaves the list's
    // contents as they were.
    char *data = (char *)OSLockObject(list->blocks[s]);
    if (!data)
        return QMC_STATUS(QMC_ERR_NO_MEMORY, CORE_ERR_BADHANDLE);
    memcpy(data + (uint32_t)list->count[s] * list->entrySize, entry, list->entrySize);
    OSUnlockObject(list->blocks[s]);
    list->count[s]++;
    list->total++;
    if (list->segments < s + 1)
        list->segments = (uint16_t)(s + 1);
    return QMC_OK;
}

StatusWord qmcListInsert(QMCLIST *list, const void *entry)
{
    if (!list || !entry || !list->entrySize)
        return QMC_ERR_INVALID_PARAMETER;
    // The first segment with room takes the entry, so after a removal a new entry can land before
    // older ones in later segments. Position therefore does not show the order of insertion.
    for (int s = 0; s < QMCLIST_SEGMENTS; s++) {
        if (list->count[s] < list->capacity[s])
            return StoreAt(list, s, entry);
        // A full segment grows by `growth` entries. With growth 10 and 4-byte entries, the 11th
        // entry asks for (10 + 10) * 4 = 80 bytes. A size above the segment limit sends the search
        // to the next segment.
        uint32_t size = ((uint32_t)list->capacity[s] + list->growth) * list->entrySize;
        if (size > QMCLIST_SEGMENT_MAX)
            continue;
        CoreStatus core;
        if (list->blocks[s]) {
            core = OSMemRealloc(list->blocks[s], size);
        } else {
            MemHandle block = 0;
            core = OSMemAlloc(QMCLIST_BLOCK_TYPE, size, &block);
            if (!core)
                list->blocks[s] = block;
        }
        // A block the core finds too big is treated like a full segment; any other error ends the
        // insert.
        if (CORE_ERR(core) == CORE_ERR_TOOBIG)
            continue;
        if (core)
            return QMC_STATUS(QMC_ERR_NO_MEMORY, core);
        list->capacity[s] = (uint16_t)(list->capacity[s] + list->growth);
        return StoreAt(list, s, entry);
    }
    return QMC_ERR_NO_MEMORY;
}

int qmcListRemove(QMCLIST *list, const void *key)
{
    if (!list || !key)
        return 0;
    for (int s = 0; s < list->segments && s < QMCLIST_SEGMENTS; s++) {
        if (!list->count[s])
            continue;
        char *data = (char *)OSLockObject(list->blocks[s]);
        if (!data)
            continue;
        for (uint16_t i = 0; i < list->count[s]; i++) {
            char *at = data + (uint32_t)i * list->entrySize;
            // The whole entry is compared, and only the first match is removed.
            if (memcmp(at, key, list->entrySize) == 0) {
                // The later entries of this segment close the gap: with 5 entries and i = 1, 3
                // move down. Entries do not move between segments, and an emptied segment keeps
                // its block for reuse.
                memmove(at, at + list->entrySize, (uint32_t)(list->count[s] - i - 1) * list->entrySize);
                list->count[s]--;
                list->total--;
                OSUnlockObject(list->blocks[s]);
                return 1;
            }
        }
        OSUnlockObject(list->blocks[s]);
    }
    return 0;
}

int qmcListReturn(const QMCLIST *list, uint32_t index, void *entry)
{
    if (!list || !entry)
        return 0;
    uint32_t before = 0;
    for (int s = 0; s < list->segments && s < QMCLIST_SEGMENTS; s++) {
        // The index counts from 0 across the segments. With 3 and 2 entries, index 4 passes the
        // first segment, `before` becomes 3, and slot 1 of the second is copied.
        if (index < before + list->count[s]) {
            const char *data = (const char *)OSLockObject(list->blocks[s]);
            if (!data)
                return 0;
            memcpy(entry, data + (index - before) * list->entrySize, list->entrySize);
            OSUnlockObject(list->blocks[s]);
            return 1;
        }
        before += list->count[s];
    }
    return 0;
}

void qmcListClose(QMCLIST *list, QMCListCloseRoutine close)
{
    if (!list)
        return;
    // Every segment: a block allocated just before a failed store is freed too.
    for (int s = 0; s < QMCLIST_SEGMENTS; s++) {
        if (!list->blocks[s])
            continue;
        if (close && list->count[s]) {
            char *data = (char *)OSLockObject(list->blocks[s]);
            if (data) {
                // The routine gets a pointer into the locked block and must not change this list,
                // because the loop reads its count and positions as it goes.
                for (uint16_t i = 0; i < list->count[s]; i++)
                    close(data + (uint32_t)i * list->entrySize);
                OSUnlockObject(list->blocks[s]);
            }
        }
        OSMemFree(list->blocks[s]);
    }
    // The list is now empty with entry size 0: closing it again does nothing, and inserting needs
    // a new qmcListInit.
    memset(list, 0, sizeof *list);
}
