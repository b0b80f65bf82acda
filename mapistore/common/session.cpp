// Thread slots of the session: one re-opened database handle per thread.
#include "session.h"

#include <string.h>

// Gives each thread that uses a session its own database handle, kept in a fixed table in the
// session block. Slot 0 is for the owner and holds a handle supplied from outside; the others hold
// handles reopened by qmcSlotTake. A threadId of 0 marks a free slot. The table must be
// initialised first and the owner set before other threads take slots, and slotLock guards it
// until qmcSlotsClose.
void qmcSlotsInit(SCB *session)
{
    memset(session->slots, 0, sizeof session->slots);
    InitializeCriticalSection(&session->slotLock);
}

void qmcSlotsClose(SCB *session)
{
    // Starts at 1 because slot 0's handle was not opened here and remains its supplier's to close.
    for (int i = 1; i < QMC_THREAD_SLOTS; i++) {
        if (!session->slots[i].threadId)
            continue;
        if (session->slots[i].collection)
            QIFCloseCollection(session->slots[i].collection);
        if (session->slots[i].database)
            QSFDbClose(session->slots[i].database);
    }
    memset(session->slots, 0, sizeof session->slots);
    // Nothing may use the slots from here on. The table is torn down without taking the lock, so
    // other threads must have finished with it before.
    DeleteCriticalSection(&session->slotLock);
}

void qmcSlotsSetOwner(SCB *session, uint32_t processId, uint32_t threadId, DatabaseHandle database)
{
    EnterCriticalSection(&session->slotLock);
    QMCThreadSlot &slot = session->slots[0];
    slot.threadId = threadId;
    slot.processId = processId;
    slot.initialised = 1;
    slot.database = database;
    slot.collection = 0;
    LeaveCriticalSection(&session->slotLock);
}

// Call with the slot lock held.
static int FindLocked(const SCB *session, uint32_t processId, uint32_t threadId)
{
    for (int i = 0; i < QMC_THREAD_SLOTS; i++) {
        const QMCThreadSlot &slot = session->slots[i];
        // Both ids must match, so the same thread id in another process is a different user.
        if (slot.threadId == threadId && slot.processId == processId && slot.initialised == 1)
            return i;
    }
    return -1;
}

// The lock is released before returning, so the index is only a snapshot; it stays valid as long
// as that thread keeps its slot.
int qmcSlotFind(SCB *session, uint32_t processId, uint32_t threadId)
{
    EnterCriticalSection(&session->slotLock);
    int index = FindLocked(session, processId, threadId);
    LeaveCriticalSection(&session->slotLock);
    return index;
}

// Returns the thread's existing handle, or reopens `current` in the first free slot. Repeated
// calls from one thread therefore share one handle and are not counted: a single qmcSlotGiveUp
// ends them all.
StatusWord qmcSlotTake(SCB *session, uint32_t processId, uint32_t threadId, DatabaseHandle current,
                       DatabaseHandle *database, int *index)
{
    if (!threadId || !database)
        return QMC_ERR_INVALID_PARAMETER;
    EnterCriticalSection(&session->slotLock);
    int at = FindLocked(session, processId, threadId);
    if (at < 0) {
        for (int i = 0; i < QMC_THREAD_SLOTS && at < 0; i++)
            if (!session->slots[i].threadId)
                at = i;
        if (at < 0) {
            LeaveCriticalSection(&session->slotLock);
            return QMC_ERR_NO_THREAD_SLOT;
        }
        // The thread is initialised before its first database call, and that is undone if the
        // reopen fails. The lock stays held throughout, so no other thread can pick the same free
        // slot.
        OSInitThread();
        DatabaseHandle reopened = 0;
        CoreStatus core = QSFDbReopen(current, &reopened);
        if (core) {
            OSTermThread();
            LeaveCriticalSection(&session->slotLock);
            return QMC_STATUS(QMC_ERR_NO_THREAD_SLOT, core);
        }
        // Filled in only after the reopen succeeded, so a failure leaves the slot free.
        QMCThreadSlot &slot = session->slots[at];
        slot.threadId = threadId;
        slot.processId = processId;
        slot.initialised = 1;
        slot.database = reopened;
        slot.collection = 0;
    }
    *database = session->slots[at].database;
    if (index)
        *index = at;
    LeaveCriticalSection(&session->slotLock);
    return QMC_OK;
}

StatusWord qmcSlotGiveUp(SCB *session, uint32_t processId, uint32_t threadId, DatabaseHandle *database)
{
    EnterCriticalSection(&session->slotLock);
    int at = FindLocked(session, processId, threadId);
    if (at < 0) {
        LeaveCriticalSection(&session->slotLock);
        return QMC_ERR_NO_THREAD_SLOT;
    }
    StatusWord status = QMC_OK;
    // The owner's slot is never released; giving it up just returns its handle.
    if (at > 0) {
        QMCThreadSlot &slot = session->slots[at];
        if (slot.collection)
            QIFCloseCollection(slot.collection);
        // Cleared before the database is closed: if that close fails the slot is kept, and a
        // repeated call must not close the collection twice.
        slot.collection = 0;
        CoreStatus core = QSFDbClose(slot.database);
        if (core) {
            status = QMC_STATUS(QMC_ERR_GENERAL, core);
        } else {
            memset(&slot, 0, sizeof slot);
        }
    }
    // The caller gets the owner's handle to fall back on, even when closing its own failed.
    if (database)
        *database = session->slots[0].database;
    LeaveCriticalSection(&session->slotLock);
    return status;
}
