// Semaphores that live in the caller's memory (a static block, as a rule).
#include "internal.h"

extern "C" {

CoreStatus CORE_API OSInitSem(OSSEM* sem)
{
    if (!sem)
        return CORE_ERR_BADARG;
    InitializeCriticalSection(&sem->lock);
    return 0;
}

void CORE_API OSLockSem(OSSEM* sem)
{
    EnterCriticalSection(&sem->lock);
}

void CORE_API OSUnlockSem(OSSEM* sem)
{
    LeaveCriticalSection(&sem->lock);
}

void CORE_API OSDestroySem(OSSEM* sem)
{
    DeleteCriticalSection(&sem->lock);
}

CoreStatus CORE_API OSInitRWSem(OSRWSEM* sem)
{
    if (!sem)
        return CORE_ERR_BADARG;
    sem->noReaders = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (!sem->noReaders)
        return CORE_ERR_NOMEMORY;
    InitializeCriticalSection(&sem->writer);
    InitializeCriticalSection(&sem->count);
    sem->readers = 0;
    return 0;
}

// A reader passes through the writer lock, so a waiting writer holds new readers off;
// with new readers held off, a writer only has to wait for the count to reach 0.
void CORE_API OSLockReadSem(OSRWSEM* sem)
{
    EnterCriticalSection(&sem->writer);
    EnterCriticalSection(&sem->count);
    if (++sem->readers == 1)
        ResetEvent(sem->noReaders);
    LeaveCriticalSection(&sem->count);
    LeaveCriticalSection(&sem->writer);
}

void CORE_API OSUnlockReadSem(OSRWSEM* sem)
{
    EnterCriticalSection(&sem->count);
    if (--sem->readers == 0)
        SetEvent(sem->noReaders);
    LeaveCriticalSection(&sem->count);
}

void CORE_API OSLockWriteSem(OSRWSEM* sem)
{
    EnterCriticalSection(&sem->writer);
    WaitForSingleObject(sem->noReaders, INFINITE);
}

void CORE_API OSUnlockWriteSem(OSRWSEM* sem)
{
    LeaveCriticalSection(&sem->writer);
}

void CORE_API OSDestroyRWSem(OSRWSEM* sem)
{
    DeleteCriticalSection(&sem->count);
    DeleteCriticalSection(&sem->writer);
    CloseHandle(sem->noReaders);
}

}  // extern "C"
