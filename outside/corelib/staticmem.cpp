// Static memory: process-wide blocks named by a 16-bit id.
//
// A block is created by the first OSStaticMemBeginInit of its id; until that
// caller's OSStaticMemEndInit, other callers of the id wait, so nobody sees a
// block half initialised.
#include "internal.h"

#include <map>

namespace {

struct Block {
    void* data = nullptr;
    uint32_t size = 0;
    bool ready = false;
    DWORD creator = 0;
};

CRITICAL_SECTION lock;
HANDLE initDone;  // pulsed (manual reset, set then reset) whenever a block is ready or destroyed
std::map<uint16_t, Block>* blocks;

}  // namespace

namespace core {

void StaticMemStartup()
{
    InitializeCriticalSection(&lock);
    initDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    blocks = new std::map<uint16_t, Block>;
}

void StaticMemShutdown()
{
    for (auto& entry : *blocks)
        HeapFree(GetProcessHeap(), 0, entry.second.data);
    delete blocks;
    CloseHandle(initDone);
    DeleteCriticalSection(&lock);
}

}  // namespace core

extern "C" {

CoreStatus CORE_API OSStaticMemBeginInit(uint32_t, uint16_t id, uint32_t size, void** block)
{
    if (!block)
        return CORE_ERR_BADARG;
    *block = nullptr;
    for (;;) {
        EnterCriticalSection(&lock);
        auto found = blocks->find(id);
        if (found == blocks->end()) {
            void* data = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size ? size : 1);
            if (!data) {
                LeaveCriticalSection(&lock);
                return CORE_ERR_NOMEMORY;
            }
            Block& created = (*blocks)[id];
            created.data = data;
            created.size = size;
            created.creator = GetCurrentThreadId();
            *block = data;
            LeaveCriticalSection(&lock);
            return CORE_STS_STATIC_CREATED;
        }
        Block& existing = found->second;
        if (existing.ready || existing.creator == GetCurrentThreadId()) {
            CoreStatus status = existing.size >= size ? 0 : CORE_ERR_STATIC_SIZE;
            if (status == 0)
                *block = existing.data;
            LeaveCriticalSection(&lock);
            return status;
        }
        LeaveCriticalSection(&lock);
        // Another thread is initialising it; look again once it is done (or after a moment).
        WaitForSingleObject(initDone, 10);
    }
}

void CORE_API OSStaticMemEndInit(uint16_t id)
{
    EnterCriticalSection(&lock);
    auto found = blocks->find(id);
    if (found != blocks->end())
        found->second.ready = true;
    LeaveCriticalSection(&lock);
    PulseEvent(initDone);
}

void* CORE_API OSStaticMem(uint32_t, uint16_t id)
{
    EnterCriticalSection(&lock);
    auto found = blocks->find(id);
    void* data = found != blocks->end() ? found->second.data : nullptr;
    LeaveCriticalSection(&lock);
    return data;
}

void CORE_API OSStaticMemDestroy(uint32_t, uint16_t id)
{
    EnterCriticalSection(&lock);
    auto found = blocks->find(id);
    if (found != blocks->end()) {
        HeapFree(GetProcessHeap(), 0, found->second.data);
        blocks->erase(found);
    }
    LeaveCriticalSection(&lock);
    PulseEvent(initDone);
}

}  // extern "C"
