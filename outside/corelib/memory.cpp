// Memory handles (movable blocks named by a 32-bit handle) and fixed local blocks.
//
// A handle is (generation << 20) | (slot + 1): a freed slot is reused with the
// next generation, so a stale handle is refused instead of reaching a new block.
#include "internal.h"

#include <cstring>
#include <vector>

namespace {

// One entry of the handle table. The generation outlives the block: it is kept while the slot is
// free and raised at the next allocation, which is what makes old handles fail.
struct Slot {
    void* data = nullptr;
    uint32_t size = 0;
    uint16_t type = 0;
    uint16_t generation = 0;
    int locks = 0;
    bool used = false;
};

const uint32_t kSlotBits = 20;
// The low 20 bits hold slot + 1, which leaves the upper 12 bits for the generation.
const uint32_t kSlotMask = (1u << kSlotBits) - 1;

CRITICAL_SECTION lock;
std::vector<Slot>* slots;
// Indexes of released slots; the one freed last is reused first.
std::vector<uint32_t>* freeSlots;
DWORD lastErrorTls = TLS_OUT_OF_INDEXES;

// The slot of a live handle, or null; call with the lock held.
Slot* Find(MemHandle handle)
{
    // Handle 0x00300005 means index 4, generation 3. A zero slot number would wrap around here, so
    // it is refused on the next line.
    uint32_t index = (handle & kSlotMask) - 1;
    if ((handle & kSlotMask) == 0 || index >= slots->size())
        return nullptr;
    Slot& slot = (*slots)[index];
    if (!slot.used || slot.generation != (handle >> kSlotBits))
        return nullptr;
    // The pointer leads into the vector, which may move when a slot is added, so it must not be
    // followed after the lock is released.
    return &slot;
}

void* HeapZeroed(uint32_t size)
{
    // A size of zero still takes one byte, so null can only mean that the allocation failed.
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size ? size : 1);
}

}  // namespace

namespace core {

// Has to run before any other function here, since they rely on the lock, the tables and the
// thread slot it creates.
void MemoryStartup()
{
    InitializeCriticalSection(&lock);
    slots = new std::vector<Slot>;
    freeSlots = new std::vector<uint32_t>;
    lastErrorTls = TlsAlloc();
}

// Frees blocks whose handles were never released. Fixed local blocks are not tracked and are not
// freed here. No other call may be running or follow.
void MemoryShutdown()
{
    for (Slot& slot : *slots)
        if (slot.used)
            HeapFree(GetProcessHeap(), 0, slot.data);
    delete slots;
    delete freeSlots;
    TlsFree(lastErrorTls);
    DeleteCriticalSection(&lock);
}

}  // namespace core

extern "C" {

CoreStatus CORE_API OSMemAlloc(uint16_t type, uint32_t size, MemHandle* handle)
{
    if (!handle)
        return CORE_ERR_BADARG;
    *handle = 0;
    if (size >= 0x40000000u)
        return CORE_ERR_TOOBIG;
    void* data = HeapZeroed(size);
    if (!data)
        return CORE_ERR_NOMEMORY;
    EnterCriticalSection(&lock);
    uint32_t index;
    if (!freeSlots->empty()) {
        index = freeSlots->back();
        freeSlots->pop_back();
    } else if (slots->size() < kSlotMask) {
        index = (uint32_t)slots->size();
        slots->emplace_back();
    } else {
        LeaveCriticalSection(&lock);
        HeapFree(GetProcessHeap(), 0, data);
        return CORE_ERR_NOMEMORY;
    }
    Slot& slot = (*slots)[index];
    slot.data = data;
    slot.size = size;
    slot.type = type;
    slot.locks = 0;
    slot.used = true;
    // The generation wraps at 12 bits, and 4095 is followed by 1, not 0. The first handle ever
    // given out is therefore 0x00100001, and no live handle has generation 0.
    slot.generation = (uint16_t)((slot.generation + 1) & 0xFFF);
    if (slot.generation == 0)
        slot.generation = 1;
    *handle = ((MemHandle)slot.generation << kSlotBits) | (index + 1);
    LeaveCriticalSection(&lock);
    return 0;
}

CoreStatus CORE_API OSMemRealloc(MemHandle handle, uint32_t size)
{
    if (size >= 0x40000000u)
        return CORE_ERR_TOOBIG;
    EnterCriticalSection(&lock);
    Slot* slot = Find(handle);
    CoreStatus status = CORE_ERR_BADHANDLE;
    if (slot) {
        // The block may move, so pointers from an earlier OSLockObject must be fetched again.
        // Added bytes are zero, and on failure the old block and size remain.
        void* data = HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, slot->data, size ? size : 1);
        if (data) {
            slot->data = data;
            slot->size = size;
            status = 0;
        } else {
            status = CORE_ERR_NOMEMORY;
        }
    }
    LeaveCriticalSection(&lock);
    return status;
}

CoreStatus CORE_API OSMemGetSize(MemHandle handle, uint32_t* size)
{
    EnterCriticalSection(&lock);
    Slot* slot = Find(handle);
    // Reports the size asked for, which can be 0. A null size pointer turns the call into a check
    // of the handle.
    if (slot && size)
        *size = slot->size;
    LeaveCriticalSection(&lock);
    return slot ? 0 : CORE_ERR_BADHANDLE;
}

CoreStatus CORE_API OSMemFree(MemHandle handle)
{
    EnterCriticalSection(&lock);
    Slot* slot = Find(handle);
    if (slot) {
        // The lock count is not consulted, so callers must be done with the block's pointer.
        HeapFree(GetProcessHeap(), 0, slot->data);
        slot->data = nullptr;
        slot->used = false;
        freeSlots->push_back((handle & kSlotMask) - 1);
    }
    LeaveCriticalSection(&lock);
    return slot ? 0 : CORE_ERR_BADHANDLE;
}

void* CORE_API OSLockObject(MemHandle handle)
{
    EnterCriticalSection(&lock);
    Slot* slot = Find(handle);
    void* data = nullptr;
    if (slot) {
        // The count only lets OSUnlockObject refuse an unmatched unlock; it does not pin the
        // block.
        slot->locks++;
        data = slot->data;
    }
    LeaveCriticalSection(&lock);
    return data;
}

BOOL CORE_API OSUnlockObject(MemHandle handle)
{
    EnterCriticalSection(&lock);
    Slot* slot = Find(handle);
    BOOL ok = slot && slot->locks > 0;
    if (ok)
        slot->locks--;
    LeaveCriticalSection(&lock);
    return ok;
}

CoreStatus CORE_API OSLocalAlloc(uint32_t size, void** block)
{
    if (!block)
        return CORE_ERR_BADARG;
    *block = size < 0x40000000u ? HeapZeroed(size) : nullptr;
    return *block ? 0 : (size < 0x40000000u ? CORE_ERR_NOMEMORY : CORE_ERR_TOOBIG);
}

void* CORE_API OSLocalAllocNoStatus(uint32_t size)
{
    void* block = nullptr;
    CoreStatus status = OSLocalAlloc(size, &block);
    // Stored on success too, so OSLocalGetLastError reflects this thread's latest call to this
    // function, not an older failure.
    TlsSetValue(lastErrorTls, (void*)(uintptr_t)status);
    return block;
}

CoreStatus CORE_API OSLocalGetLastError(void)
{
    return (CoreStatus)(uintptr_t)TlsGetValue(lastErrorTls);
}

void CORE_API OSLocalFree(void* block)
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

}  // extern "C"
