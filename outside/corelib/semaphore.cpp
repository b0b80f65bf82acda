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
    InitializeCriticalSection(&sem->writer);
    sem->readers = 0;
    return 0;
}

// A reader passes through the writer lock, so a writer holding it keeps new
// readers off and only waits for those inside to leave. Readers never block
// each other and cost no kernel call.
void CORE_API OSLockReadSem(OSRWSEM* sem)
{
    EnterCriticalSection(&sem->writer);
    InterlockedIncrement(&sem->readers);
    LeaveCriticalSection(&sem->writer);
}

void CORE_API OSUnlockReadSem(OSRWSEM* sem)
{
    InterlockedDecrement(&sem->readers);
}

void CORE_API OSLockWriteSem(OSRWSEM* sem)
{
    EnterCriticalSection(&sem->writer);
    while (InterlockedCompareExchange(&sem->readers, 0, 0) != 0)
        Sleep(0);
}

void CORE_API OSUnlockWriteSem(OSRWSEM* sem)
{
    LeaveCriticalSection(&sem->writer);
}

void CORE_API OSDestroyRWSem(OSRWSEM* sem)
{
    DeleteCriticalSection(&sem->writer);
}

}  // extern "C"
