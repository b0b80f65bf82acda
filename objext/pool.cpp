// The process-wide memory pool of the library.
//
// Block 37301 holds the semaphore that guards the pool record (block 37299:
// the core pool and the count of engine instances using it); block 37303 the
// locked pool through which blocks are allocated. The semaphore block lives
// as long as the process: another instance may be waiting on it while the
// last user of the pool leaves.
#include "pool.h"

#include <cstring>

#include "errors.h"
#include "resources.h"

namespace objext {

namespace {

#pragma pack(push, 1)
// Keeps one block allocator for all engine instances of the process and counts who is using it.
// RVBEMemInit takes the semaphore, creates the pool on first use, adds a user and has the pool
// locked; RVBEMemTerm removes a user and tears the pool down at zero. RVBEAlloc, RVBEFree and
// RVBEStrDup work through the locked pool without taking the semaphore themselves. While no locked
// pool exists, blocks come from the process heap.
struct PoolRecord {
    uint8_t reserved[48];
    VPoolHandle pool;
    uint32_t users;
};
#pragma pack(pop)
static_assert(sizeof(PoolRecord) == 56, "pool record");
// The literal sizes 48 and 72 passed to OSStaticMemBeginInit below must hold these core types.
static_assert(sizeof(OSSEM) <= 48 && sizeof(VPOOLLOCK) <= 72, "blocks");

const uint16_t kBlockType = 4139;
// Serves both as the limit given to OSCreateVPool and as the largest single request that RVBEAlloc
// passes to the pool.
const uint32_t kPoolLimit = 0x100000;

// Answers null on any nonzero status; `failure` may be null when the caller does not need the
// reason.
OSSEM* PoolSemaphore(CoreStatus* failure)
{
    OSSEM* sem = nullptr;
    CoreStatus status = OSStaticMemBeginInit(0, BLOCK_POOL_SEM, 48, reinterpret_cast<void**>(&sem));
    if (status == CORE_STS_STATIC_CREATED) {
        status = OSInitSem(sem);
        OSStaticMemEndInit(BLOCK_POOL_SEM);
        if (status) {
            OSStaticMemDestroy(0, BLOCK_POOL_SEM);
            sem = nullptr;
        }
    }
    if (failure)
        *failure = status;
    return status ? nullptr : sem;
}

VPOOLLOCK* PoolLock()
{
    return static_cast<VPOOLLOCK*>(OSStaticMem(0, BLOCK_POOL_LOCK));
}

}  // namespace

CoreStatus RVBEMemInit()
{
    CoreStatus status = 0;
    OSSEM* sem = PoolSemaphore(&status);
    if (!sem)
        return status;
    OSLockSem(sem);
    PoolRecord* record = nullptr;
    status = OSStaticMemBeginInit(0, BLOCK_POOL_RECORD, sizeof(PoolRecord), reinterpret_cast<void**>(&record));
    if (status == CORE_STS_STATIC_CREATED) {
        status = OSCreateVPool(POOL_ID, kBlockType, kPoolLimit, 0, 0, &record->pool);
        if (status) {
            OSStaticMemDestroy(0, BLOCK_POOL_RECORD);
            OSStaticMemEndInit(BLOCK_POOL_RECORD);
            OSUnlockSem(sem);
            return status;
        }
        record->users = 0;
        OSStaticMemEndInit(BLOCK_POOL_RECORD);
    } else if (status) {
        OSUnlockSem(sem);
        return status;
    }
    record->users++;
    VPOOLLOCK* lock = nullptr;
    status = OSStaticMemBeginInit(0, BLOCK_POOL_LOCK, 72, reinterpret_cast<void**>(&lock));
    if (status == CORE_STS_STATIC_CREATED) {
        status = OSLockVPool(record->pool, lock);
        if (status)
            OSStaticMemDestroy(0, BLOCK_POOL_LOCK);
        OSStaticMemEndInit(BLOCK_POOL_LOCK);
    }
    OSUnlockSem(sem);
    return status;
}

void RVBEMemTerm()
{
    auto* sem = static_cast<OSSEM*>(OSStaticMem(0, BLOCK_POOL_SEM));
    if (!sem)
        return;
    OSLockSem(sem);
    auto* record = static_cast<PoolRecord*>(OSStaticMem(0, BLOCK_POOL_RECORD));
    VPOOLLOCK* lock = PoolLock();
    // The test keeps the unsigned count from wrapping from 0 to 4294967295.
    if (record && record->users > 0)
        record->users--;
    if (record && record->users == 0) {
        // The lock is released before the pool it belongs to is deleted.
        if (lock)
            OSUnlockVPool(lock);
        OSDeleteVPool(record->pool);
        OSStaticMemDestroy(0, BLOCK_POOL_RECORD);
        OSStaticMemDestroy(0, BLOCK_POOL_LOCK);
        RMTerm();
    }
    OSUnlockSem(sem);
}

void* RVBEAlloc(RVsApiInstance* raiseInto, size_t size)
{
    void* block = nullptr;
    if (VPOOLLOCK* lock = PoolLock()) {
        VBlock handle = 0;
        // The size is compared before the cast, since narrowing first would turn a 64-bit size of
        // 0x100000010 into 0x10 and hand out a block far too small.
        if (size <= kPoolLimit && OSAllocVBlock(lock, (uint32_t)size, &handle) == 0)
            block = OSVBlockAddr(lock, handle);
    } else {
        block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size ? size : 1);
    }
    if (!block)
        ErrMgrRaise(raiseInto, MSG_OUT_OF_MEMORY);
    return block;
}

void RVBEFree(void* block)
{
    if (!block)
        return;
    VPOOLLOCK* lock = PoolLock();
    // A block may come from the heap if it was allocated before the pool existed, so the pool is
    // asked first; handle 0 sends the block to HeapFree.
    VBlock handle = lock ? OSVBlockHandle(lock, block) : 0;
    if (handle)
        OSFreeVBlock(lock, handle);
    else
        HeapFree(GetProcessHeap(), 0, block);
}

char* RVBEStrDup(RVsApiInstance* raiseInto, const char* text)
{
    if (!text || !*text)
        return nullptr;
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(RVBEAlloc(raiseInto, length + 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace objext
