// Note-id tables: sorted sets of NoteIds kept in a memory handle.
//
// Layout of the block: u32 count, u16 alignment, u16 reserved, then count
// NoteIds in ascending order. Callers serialise their use of one table.
#include "internal.h"

#include <algorithm>
#include <cstring>

namespace {

#pragma pack(push, 1)
// Implements a set of note ids as a sorted array inside a memory handle, searched by bisection.
// Each operation goes through Ids, which checks and locks the block, and unlocks it when done. The
// ascending order without duplicates, kept by IDInsert and IDDelete, is what the lookups and
// IDScan rely on.
struct TableHead {
    uint32_t count;
    uint16_t alignment;
    uint16_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(TableHead) == 8, "TableHead");

// The table's ids; null when the handle is not a table. Unlock after use.
NoteId* Ids(MemHandle table, TableHead** head)
{
    uint32_t size = 0;
    if (OSMemGetSize(table, &size) || size < sizeof(TableHead))
        return nullptr;
    *head = static_cast<TableHead*>(OSLockObject(table));
    // Dividing the space avoids an overflow that multiplying a bad count could cause: a 20-byte
    // block has room for (20 - 8) / 4 = 3 ids. On this failure the block is unlocked here, so
    // callers unlock only after a non-null result.
    if ((*head)->count > (size - sizeof(TableHead)) / sizeof(NoteId)) {
        OSUnlockObject(table);
        return nullptr;
    }
    return reinterpret_cast<NoteId*>(*head + 1);
}

}  // namespace

extern "C" {

CoreStatus CORE_API IDCreateTable(uint16_t alignment, MemHandle* table)
{
    CoreStatus status = OSMemAlloc(0, sizeof(TableHead), table);
    if (status)
        return status;
    static_cast<TableHead*>(OSLockObject(*table))->alignment = alignment;
    OSUnlockObject(*table);
    return 0;
}

CoreStatus CORE_API IDDestroyTable(MemHandle table)
{
    return OSMemFree(table);
}

CoreStatus CORE_API IDInsert(MemHandle table, NoteId id, BOOL* inserted)
{
    if (inserted)
        *inserted = FALSE;
    TableHead* head;
    NoteId* ids = Ids(table, &head);
    if (!ids)
        return CORE_ERR_BADHANDLE;
    NoteId* at = std::lower_bound(ids, ids + head->count, id);
    // An id already present is success, with *inserted left FALSE.
    if (at != ids + head->count && *at == id) {
        OSUnlockObject(table);
        return 0;
    }
    // The position is kept as an index because resizing may move the block, and the pointers end
    // with the unlock.
    uint32_t index = (uint32_t)(at - ids), count = head->count;
    OSUnlockObject(table);
    CoreStatus status = OSMemRealloc(table, sizeof(TableHead) + (count + 1) * sizeof(NoteId));
    if (status)
        return status;
    ids = Ids(table, &head);
    // Opens a gap: adding 30 to 10, 20, 40 finds index 2 and moves one id up.
    std::memmove(ids + index + 1, ids + index, (count - index) * sizeof(NoteId));
    ids[index] = id;
    head->count = count + 1;
    OSUnlockObject(table);
    if (inserted)
        *inserted = TRUE;
    return 0;
}

CoreStatus CORE_API IDDelete(MemHandle table, NoteId id, BOOL* deleted)
{
    if (deleted)
        *deleted = FALSE;
    TableHead* head;
    NoteId* ids = Ids(table, &head);
    if (!ids)
        return CORE_ERR_BADHANDLE;
    NoteId* at = std::lower_bound(ids, ids + head->count, id);
    if (at != ids + head->count && *at == id) {
        // Closes the gap but leaves the block's size alone, so a block may have more room than its
        // count needs.
        std::memmove(at, at + 1, (ids + head->count - at - 1) * sizeof(NoteId));
        head->count--;
        if (deleted)
            *deleted = TRUE;
    }
    OSUnlockObject(table);
    return 0;
}

BOOL CORE_API IDIsPresent(MemHandle table, NoteId id)
{
    TableHead* head;
    NoteId* ids = Ids(table, &head);
    if (!ids)
        return FALSE;
    BOOL present = std::binary_search(ids, ids + head->count, id);
    OSUnlockObject(table);
    return present;
}

// Gives 0 both for an empty table and for a handle that is no table.
uint32_t CORE_API IDEntries(MemHandle table)
{
    TableHead* head;
    if (!Ids(table, &head))
        return 0;
    uint32_t count = head->count;
    OSUnlockObject(table);
    return count;
}

BOOL CORE_API IDScan(MemHandle table, BOOL first, NoteId* id)
{
    TableHead* head;
    NoteId* ids = Ids(table, &head);
    if (!ids || !id)
        return FALSE;
    // Continues with the first id greater than *id, so a scan goes on correctly even if that id
    // has been deleted meanwhile. At the end *id stays unchanged.
    NoteId* at = first ? ids : std::upper_bound(ids, ids + head->count, *id);
    BOOL found = at != ids + head->count;
    if (found)
        *id = *at;
    OSUnlockObject(table);
    return found;
}

}  // extern "C"
