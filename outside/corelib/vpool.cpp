// Virtual pools: bounded heaps from which callers allocate blocks named by handle.
//
// A pool reserves its whole limit of address space once; blocks are carved from
// it with a header in front of each, so nothing is ever allocated beyond the
// limit. A block handle is the offset of its data from the pool's base.
#include "internal.h"

#include <atomic>
#include <vector>

namespace {

// In front of every block: its total size (header included, a multiple of 8)
// and a check word tying the header to its own offset, so a stray address is
// not taken for a block.
struct Header {
    uint32_t size;
    uint32_t check;
};
const uint32_t kUsed = 0x80000000u;
const uint32_t kCheckMagic = 0x5A3C0000u;
const uint32_t kLockMagic = 0x4C4F434Bu;

struct Pool {
    uint16_t id = 0;
    uint16_t blockType = 0;
    uint8_t* base = nullptr;
    uint32_t limit = 0;
    uint32_t top = 0;       // end of the carved part
    uint32_t freeBlocks = 0;  // freed blocks below top; none: allocation carves at once
    CRITICAL_SECTION lock;
    bool live = false;
};

CRITICAL_SECTION registryLock;
std::vector<Pool*>* pools;

uint32_t CheckFor(uint32_t offset, bool used)
{
    return (kCheckMagic ^ offset) | (used ? kUsed : 0);
}

Header* HeaderAt(Pool* pool, uint32_t offset)
{
    return reinterpret_cast<Header*>(pool->base + offset);
}

// The live pool of a handle (index + 1), or null.
Pool* Lookup(VPoolHandle handle)
{
    EnterCriticalSection(&registryLock);
    Pool* pool = handle && handle <= pools->size() ? (*pools)[handle - 1] : nullptr;
    if (pool && !pool->live)
        pool = nullptr;
    LeaveCriticalSection(&registryLock);
    return pool;
}

// Pools deleted so far: a lock taken since the last deletion names a live
// pool and reaches it without the registry (pools are kept until shutdown).
std::atomic<uint32_t> deletions;

Pool* LockedPool(VPOOLLOCK* lock)
{
    if (!lock || lock->magic != kLockMagic)
        return nullptr;
    if (lock->state && lock->deletions == deletions.load(std::memory_order_acquire))
        return static_cast<Pool*>(lock->state);
    return Lookup(lock->pool);
}

// The block whose data begins at `offset`, or null; call with the pool's lock held.
Header* UsedBlock(Pool* pool, uint32_t offset)
{
    if (offset < sizeof(Header) || offset > pool->top || offset % 8 != 0)
        return nullptr;
    uint32_t at = offset - sizeof(Header);
    Header* header = HeaderAt(pool, at);
    return header->check == CheckFor(at, true) ? header : nullptr;
}

}  // namespace

namespace core {

void PoolStartup()
{
    InitializeCriticalSection(&registryLock);
    pools = new std::vector<Pool*>;
}

void PoolShutdown()
{
    for (Pool* pool : *pools) {
        if (pool->live) {
            VirtualFree(pool->base, 0, MEM_RELEASE);
            DeleteCriticalSection(&pool->lock);
        }
        delete pool;
    }
    delete pools;
    DeleteCriticalSection(&registryLock);
}

}  // namespace core

extern "C" {

CoreStatus CORE_API OSCreateVPool(uint16_t id, uint16_t blockType, uint32_t maxSize, uint32_t, uint32_t,
                                  VPoolHandle* handle)
{
    if (!handle || maxSize < 64)
        return CORE_ERR_BADARG;
    *handle = 0;
    maxSize &= ~7u;
    EnterCriticalSection(&registryLock);
    for (Pool* pool : *pools) {
        if (pool->live && pool->id == id) {
            LeaveCriticalSection(&registryLock);
            return CORE_ERR_POOL_EXISTS;
        }
    }
    void* base = VirtualAlloc(nullptr, maxSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!base) {
        LeaveCriticalSection(&registryLock);
        return CORE_ERR_NOMEMORY;
    }
    Pool* pool = new Pool;
    pool->id = id;
    pool->blockType = blockType;
    pool->base = static_cast<uint8_t*>(base);
    pool->limit = maxSize;
    InitializeCriticalSection(&pool->lock);
    pool->live = true;
    pools->push_back(pool);
    *handle = (VPoolHandle)pools->size();
    LeaveCriticalSection(&registryLock);
    return 0;
}

CoreStatus CORE_API OSDeleteVPool(VPoolHandle handle)
{
    EnterCriticalSection(&registryLock);
    Pool* pool = handle && handle <= pools->size() ? (*pools)[handle - 1] : nullptr;
    CoreStatus status = CORE_ERR_BADHANDLE;
    if (pool && pool->live) {
        pool->live = false;
        deletions.fetch_add(1, std::memory_order_release);
        VirtualFree(pool->base, 0, MEM_RELEASE);
        DeleteCriticalSection(&pool->lock);
        status = 0;
    }
    LeaveCriticalSection(&registryLock);
    return status;
}

CoreStatus CORE_API OSLockVPool(VPoolHandle handle, VPOOLLOCK* lock)
{
    // The count first: a deletion after it makes the lock look the pool up again.
    uint32_t deleted = deletions.load(std::memory_order_acquire);
    Pool* pool = Lookup(handle);
    if (!pool || !lock)
        return CORE_ERR_BADHANDLE;
    lock->pool = handle;
    lock->base = pool->base;
    lock->limit = pool->limit;
    lock->magic = kLockMagic;
    lock->state = pool;
    lock->deletions = deleted;
    return 0;
}

void CORE_API OSUnlockVPool(VPOOLLOCK* lock)
{
    if (lock)
        lock->magic = 0;
}

CoreStatus CORE_API OSAllocVBlock(VPOOLLOCK* lock, uint32_t size, VBlock* block)
{
    Pool* pool = LockedPool(lock);
    if (!pool || !block)
        return CORE_ERR_BADHANDLE;
    *block = 0;
    if (size > pool->limit)
        return CORE_ERR_POOL_FULL;
    uint32_t need = (size + sizeof(Header) + 7u) & ~7u;
    EnterCriticalSection(&pool->lock);
    // First fit among the freed blocks, merging runs of free neighbours on the way.
    uint32_t at = pool->freeBlocks ? 0 : pool->top;
    while (at < pool->top) {
        Header* header = HeaderAt(pool, at);
        if (header->check == CheckFor(at, false)) {
            uint32_t next = at + header->size;
            while (next < pool->top && HeaderAt(pool, next)->check == CheckFor(next, false)) {
                header->size += HeaderAt(pool, next)->size;
                next = at + header->size;
                pool->freeBlocks--;
            }
            if (header->size >= need)
                break;
        }
        at += header->size;
    }
    if (at >= pool->top) {
        if (pool->limit - pool->top < need) {
            LeaveCriticalSection(&pool->lock);
            return CORE_ERR_POOL_FULL;
        }
        at = pool->top;
        pool->top += need;
        HeaderAt(pool, at)->size = need;
    } else {
        pool->freeBlocks--;
    }
    Header* header = HeaderAt(pool, at);
    if (header->size - need >= 2 * sizeof(Header)) {
        uint32_t rest = at + need;
        HeaderAt(pool, rest)->size = header->size - need;
        HeaderAt(pool, rest)->check = CheckFor(rest, false);
        header->size = need;
        pool->freeBlocks++;
    }
    header->check = CheckFor(at, true);
    ZeroMemory(header + 1, header->size - sizeof(Header));
    *block = at + sizeof(Header);
    LeaveCriticalSection(&pool->lock);
    return 0;
}

void CORE_API OSFreeVBlock(VPOOLLOCK* lock, VBlock block)
{
    Pool* pool = LockedPool(lock);
    if (!pool)
        return;
    EnterCriticalSection(&pool->lock);
    if (Header* header = UsedBlock(pool, block)) {
        header->check = CheckFor(block - sizeof(Header), false);
        pool->freeBlocks++;
    }
    LeaveCriticalSection(&pool->lock);
}

void* CORE_API OSVBlockAddr(VPOOLLOCK* lock, VBlock block)
{
    Pool* pool = LockedPool(lock);
    if (!pool)
        return nullptr;
    // A used block's header changes only when the block is freed, so it is
    // read without the pool's lock (this is called for every block reached).
    return UsedBlock(pool, block) ? pool->base + block : nullptr;
}

VBlock CORE_API OSVBlockHandle(VPOOLLOCK* lock, const void* address)
{
    Pool* pool = LockedPool(lock);
    const uint8_t* at = static_cast<const uint8_t*>(address);
    if (!pool || at < pool->base || at >= pool->base + pool->limit)
        return 0;
    EnterCriticalSection(&pool->lock);
    VBlock block = (VBlock)(at - pool->base);
    if (!UsedBlock(pool, block))
        block = 0;
    LeaveCriticalSection(&pool->lock);
    return block;
}

}  // extern "C"
