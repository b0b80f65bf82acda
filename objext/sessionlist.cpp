// The session list.
#include "sessionlist.h"

#include "corelib.h"
#include "pool.h"
#include "session.h"

namespace objext {

namespace {

// Head of the list, one per loaded copy of the library; the newest session first.
AOSession* sessionHead;

// With `create`, the caller that gets CORE_STS_STATIC_CREATED initialises the semaphore before it
// ends the block's initialisation; status 0 means the block was already there. A failed
// OSInitRWSem leaves `status` set, so the block is destroyed and the caller gets null.
OSRWSEM* ListSemaphore(bool create)
{
    if (!create)
        return static_cast<OSRWSEM*>(OSStaticMem(0, BLOCK_SESSION_LIST_SEM));
    OSRWSEM* sem = nullptr;
    CoreStatus status = OSStaticMemBeginInit(0, BLOCK_SESSION_LIST_SEM, 82, reinterpret_cast<void**>(&sem));
    if (status == CORE_STS_STATIC_CREATED) {
        status = OSInitRWSem(sem);
        OSStaticMemEndInit(BLOCK_SESSION_LIST_SEM);
        if (status)
            OSStaticMemDestroy(0, BLOCK_SESSION_LIST_SEM);
    }
    return status ? nullptr : sem;
}

}  // namespace

AOSession* AOFindSession(RVsApiInstance* instance)
{
    OSRWSEM* sem = ListSemaphore(true);
    if (!sem)
        return nullptr;
    OSLockReadSem(sem);
    AOSession* found = sessionHead;
    // A null `instance` ends the loop before its first step, which leaves the head, the newest
    // session.
    while (instance && found && found->instance != instance)
        found = static_cast<AOSession*>(found->next);
    OSUnlockReadSem(sem);
    return found;
}

void AOAddSession(AOSession* session)
{
    OSRWSEM* sem = ListSemaphore(true);
    if (!sem)
        return;
    OSLockWriteSem(sem);
    // The new node is linked in front of the old head before `sessionHead` moves to it; an empty
    // list needs no link.
    if (sessionHead)
        sessionHead->AddBefore(session);
    sessionHead = session;
    OSUnlockWriteSem(sem);
}

void AORemoveSession(AOSession* session)
{
    OSRWSEM* sem = ListSemaphore(false);
    if (!sem)
        return;
    OSLockWriteSem(sem);
    // The head moves on while `session->next` still leads to the rest of the list.
    if (sessionHead == session)
        sessionHead = static_cast<AOSession*>(session->next);
    session->RemoveNode();
    OSUnlockWriteSem(sem);
}

}  // namespace objext
