// Locking of message containers and the per-thread database they lead to.
#include "containers.h"

#include <string.h>

#include "existing.h"
#include "views.h"

// Keeps each thread working on its own database handle while all of them share one container
// block. Opening fills the block, makes the opening thread the owner of slot 0 and enters the
// container in the session. From then on a lock finds or takes the calling thread's slot and
// copies that slot's database, collection and view into the container, holding the session's
// slotLock until the matching unlock. A thread that is finished gives its slot up, and closing the
// container empties every slot before the block is freed.
static SCB *SessionOf(MCCB *container)
{
    return (SCB *)container->head.parentPtr;
}

StatusWord qmcSetThreadIDInitialized(MCCB *container, uint32_t processId, uint32_t threadId, int initialise)
{
    if (!container || !SessionOf(container))
        return QMC_ERR_INVALID_HANDLE;
    SCB *session = SessionOf(container);
    if (!initialise) {
        // Passing the address of the container's database lets the call point it back at slot 0's
        // handle; the collection and view fields below must follow, so that all four describe the
        // same slot.
        StatusWord status = qmcSlotGiveUp(session, processId, threadId, &container->database);
        if (!status) {
            container->collection = session->slots[0].collection;
            container->viewKey = session->slots[0].viewKey;
            container->viewKind = session->slots[0].viewKind;
        }
        return status;
    }
    DatabaseHandle database = 0;
    int index = -1;
    // Asked before qmcSlotTake, because afterwards the thread has a slot either way and a first
    // use could no longer be told from a repeat.
    bool fresh = qmcSlotFind(session, processId, threadId) < 0;
    // These values may belong to whichever thread locked last; they are kept so that a failed
    // first use can put the container back unchanged.
    DatabaseHandle previous = container->database;
    CollectionHandle previousCollection = container->collection;
    uint32_t previousKey = container->viewKey;
    uint16_t previousKind = container->viewKind;
    StatusWord status = qmcSlotTake(session, processId, threadId, container->database, &database, &index);
    if (status)
        return status;
    container->database = database;
    container->collection = session->slots[index].collection;
    container->viewKey = session->slots[index].viewKey;
    container->viewKind = session->slots[index].viewKind;
    if (!fresh)
        return QMC_OK;
    // A new thread starts on the default view, opened on its own handle.
    status = qmcAccessCollection(container, QMC_DEFAULT_VIEW, FALSE, 0);
    // Without its default view the new slot is of no use, so it is given up again. The null
    // argument leaves the container's database alone here, since all four fields are restored from
    // the saved values below.
    if (status) {
        qmcSlotGiveUp(session, processId, threadId, nullptr);
        OSTermThread();
        container->database = previous;
        container->collection = previousCollection;
        container->viewKey = previousKey;
        container->viewKind = previousKind;
    }
    return status;
}

// `index` is written only when a slot is found, so a caller may rely on it only after a result of
// 1.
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

// Locks the memory chain first, because slotLock lives inside the session block and can be reached
// only while that block is locked. Success returns with slotLock held, so the same thread must
// call qmcUnlockMCCB once for each successful lock.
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
    SCB *session = SessionOf(locked);
    if (!session) {
        qmcUnlockBlock(locked);
        return QMC_ERR_INVALID_HANDLE;
    }
    // The container's current database and collection are the locking
    // thread's until it unlocks: no other thread may rebind them meanwhile.
    EnterCriticalSection(&session->slotLock);
    status = qmcSetThreadIDInitialized(locked, GetCurrentProcessId(), GetCurrentThreadId(), 1);
    // Undone in reverse order: slotLock is left while the session block that contains it is still
    // locked.
    if (status) {
        LeaveCriticalSection(&session->slotLock);
        qmcUnlockBlock(locked);
        return status;
    }
    *out = locked;
    return QMC_OK;
}

void qmcUnlockMCCB(MCCB *container)
{
    // Read before the unlock, after which the container's parentPtr may no longer be used.
    SCB *session = container ? SessionOf(container) : nullptr;
    qmcUnlockBlock(container);
    if (session)
        LeaveCriticalSection(&session->slotLock);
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
    // Both ids must match the session's creator; the creator's call returns 0 and changes nothing,
    // as does that of a thread without a slot.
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

StatusWord qmcMessageContainerOpened(SCB *session, MemHandle container)
{
    return qmcListInsert(&session->containers, &container);
}

// Takes the session's handle and locks it itself; if that lock fails, the list is left as it is.
void qmcMessageContainerClosed(MemHandle session, MemHandle container)
{
    SCB *scb = nullptr;
    if (qmcLockSCB(session, (void **)&scb))
        return;
    qmcListRemove(&scb->containers, &container);
    qmcUnlockSCB(scb);
}

// Undoes an open up to where it got; the block is locked, the session too.
static void DropContainer(SCB *session, MCCB *container, MemHandle handle)
{
    // No message can have been opened through a container that is still being built, so no close
    // routine is passed. The checks that follow rely on the block having been zero-filled: a field
    // still 0 was never acquired.
    qmcListClose(&container->messages, nullptr);
    if (container->newMailFormula)
        OSMemFree(container->newMailFormula);
    if (container->collection)
        QIFCloseCollection(container->collection);
    if (container->unreadTable)
        IDDestroyTable(container->unreadTable);
    if (container->database)
        QSFDbClose(container->database);
    // Slot 0 was given the database handle just closed; clearing it keeps later code from using or
    // closing that handle again.
    memset(&session->slots[0], 0, sizeof session->slots[0]);
    // Only the container's own lock is released. qmcUnlockBlock would follow parentPtr and unlock
    // the session too, which the caller still does itself.
    OSUnlockObject(handle);
    OSMemFree(handle);
}

StatusWord qmcOpenMessageContainer(MemHandle session, const char *path, HINSTANCE module, MemHandle *out)
{
    if (!out)
        return QMC_ERR_INVALID_PARAMETER;
    *out = 0;
    SCB *scb = nullptr;
    StatusWord status = qmcLockSCB(session, (void **)&scb);
    if (status)
        return status;
    MemHandle handle = 0;
    CoreStatus core = OSMemAlloc(0, sizeof(MCCB), &handle);
    if (core) {
        qmcUnlockSCB(scb);
        return QMC_STATUS(QMC_ERR_NO_MEMORY, core);
    }
    MCCB *container = (MCCB *)OSLockObject(handle);
    memset(container, 0, sizeof *container);
    container->head.magic = QMC_MAGIC_MCCB;
    container->head.self = handle;
    container->head.parent = session;
    // The block was locked directly, not through qmcLockBlock, so the parent pointer has to be set
    // by hand for the calls below that reach the session through it.
    container->head.parentPtr = scb;
    core = QSFDbOpen(path ? path : scb->mailFile, &container->database);
    if (core) {
        // Zeroed so that DropContainer does not close a handle that was never opened.
        container->database = 0;
        status = QMC_STATUS(QMC_ERR_GENERAL, core);
    }
    if (!status)
        qmcSlotsSetOwner(scb, GetCurrentProcessId(), GetCurrentThreadId(), container->database);
    if (!status && (core = IDCreateTable(4, &container->unreadTable)) != 0)
        status = QMC_STATUS(QMC_ERR_GENERAL, core);
    if (!status)
        status = qmcNewMessages(container, nullptr, module);
    if (!status)
        status = qmcListInit(&container->messages, 10, sizeof(MemHandle));
    // Entered last, so a container that failed earlier never appears in the session's list and
    // DropContainer has nothing to remove there.
    if (!status)
        status = qmcMessageContainerOpened(scb, handle);
    if (status) {
        DropContainer(scb, container, handle);
        qmcUnlockSCB(scb);
        return status;
    }
    container->head.parentPtr = nullptr;
    OSUnlockObject(handle);
    qmcUnlockSCB(scb);
    *out = handle;
    return QMC_OK;
}

StatusWord qmcCloseTheContainer(MemHandle handle, BOOL automatic)
{
    if (!handle)
        return QMC_ERR_INVALID_HANDLE;
    // Locked without the thread binding: closing must not take a slot first.
    void *block = nullptr;
    StatusWord status = qmcLockBlock(handle, QMC_MAGIC_MCCB, &block);
    if (status)
        return status;
    MCCB *container = (MCCB *)block;
    SCB *session = (SCB *)container->head.parentPtr;
    // When the session is closing, its list is already being worked through, so the entry is left
    // in place.
    if (!automatic)
        qmcMessageContainerClosed(container->head.parent, handle);
    // Messages go first, while the database handles they were opened from are still valid.
    qmcListClose(&container->messages, qmcAutoCloseExistingMsg);
    if (container->newMailFormula)
        OSMemFree(container->newMailFormula);
    container->newMailFormula = 0;
    // Every thread's collection and handle goes, whichever thread closes:
    // slot 0 holds the container's own handle.
    EnterCriticalSection(&session->slotLock);
    for (int i = 0; i < QMC_THREAD_SLOTS; i++) {
        QMCThreadSlot &slot = session->slots[i];
        // A thread id of 0 marks a free slot.
        if (!slot.threadId)
            continue;
        if (slot.collection)
            QIFCloseCollection(slot.collection);
        if (slot.database) {
            // Detaches the unread table from this handle before closing it; the table itself is
            // destroyed only after the loop, when no slot's handle refers to it.
            QSFDbAssociateUnreadList(slot.database, 0);
            QSFDbClose(slot.database);
        }
        memset(&slot, 0, sizeof slot);
    }
    LeaveCriticalSection(&session->slotLock);
    if (container->unreadTable)
        IDDestroyTable(container->unreadTable);
    // Unlocks the session along with the container, and must precede the free because it reads the
    // block's header.
    qmcUnlockBlock(container);
    OSMemFree(handle);
    return QMC_OK;
}

void qmcAutoCloseContainer(void *entry)
{
    // `entry` points at the list's stored handle, not at a container; TRUE skips the removal from
    // the session's list.
    qmcCloseTheContainer(*(MemHandle *)entry, TRUE);
}
