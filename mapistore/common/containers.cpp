// Locking of message containers and the per-thread database they lead to.
#include "containers.h"

static SCB *SessionOf(MCCB *container)
{
    return (SCB *)container->head.parentPtr;
}

StatusWord qmcSetThreadIDInitialized(MCCB *container, uint32_t processId, uint32_t threadId, int initialise)
{
    if (!container || !SessionOf(container))
        return QMC_ERR_INVALID_HANDLE;
    SCB *session = SessionOf(container);
    if (!initialise)
        return qmcSlotGiveUp(session, processId, threadId, &container->database);
    DatabaseHandle database = 0;
    int index = -1;
    StatusWord status = qmcSlotTake(session, processId, threadId, container->database, &database, &index);
    if (status)
        return status;
    container->database = database;
    container->collection = session->slots[index].collection;
    return QMC_OK;
}

int qmcThreadInitialized(MCCB *container, uint32_t processId, uint32_t threadId, int *index)
{
    if (!container || !SessionOf(container))
        return 0;
    int at = qmcSlotFind(SessionOf(container), processId, threadId);
    if (at < 0)
        return 0;
    if (index)
        *index = at;
    return 1;
}

StatusWord qmcLockMCCB(MemHandle container, MCCB **out)
{
    if (!out)
        return QMC_ERR_INVALID_PARAMETER;
    *out = nullptr;
    void *block = nullptr;
    StatusWord status = qmcLockBlock(container, QMC_MAGIC_MCCB, &block);
    if (status)
        return status;
    MCCB *locked = (MCCB *)block;
    status = qmcSetThreadIDInitialized(locked, GetCurrentProcessId(), GetCurrentThreadId(), 1);
    if (status) {
        qmcUnlockBlock(locked);
        return status;
    }
    *out = locked;
    return QMC_OK;
}

void qmcUnlockMCCB(MCCB *container)
{
    qmcUnlockBlock(container);
}

StatusWord qmcThreadRelease(MemHandle container)
{
    // Locked without the thread binding: releasing must not take a slot first.
    void *block = nullptr;
    if (qmcLockBlock(container, QMC_MAGIC_MCCB, &block))
        return QMC_ERR_INVALID_HANDLE;
    MCCB *locked = (MCCB *)block;
    SCB *session = SessionOf(locked);
    uint32_t processId = GetCurrentProcessId(), threadId = GetCurrentThreadId();
    StatusWord status = QMC_OK;
    bool creator = session->creatorThread == threadId && session->creatorProcess == processId;
    int index = -1;
    // Slot 0 is the opener's own handle, which stays until the container closes.
    if (!creator && qmcThreadInitialized(locked, processId, threadId, &index) && index > 0) {
        if (qmcSetThreadIDInitialized(locked, processId, threadId, 0))
            status = QMC_ERR_INVALID_HANDLE;
        else
            OSTermThread();
    }
    qmcUnlockBlock(locked);
    return status;
}
