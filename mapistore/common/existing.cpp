// Open messages and their open items: locks, registration and closing.
#include "existing.h"
#include "trace.h"

#include <string.h>

// Opens existing notes as message blocks, records open messages in their container and open items
// in their message, and closes both again. The lists hold handles, which are locked to a block
// while work is done on it. An explicit close takes the handle out of its parent's list; the
// automatic close, used as a callback while a list is being closed, leaves that list alone. Either
// way the block is unlocked and then freed, so the pointer is dead afterwards.
StatusWord qmcLockMACB(MemHandle message, MACB **out)
{
    return qmcLockBlock(message, QMC_MAGIC_MACB, (void **)out);
}

void qmcUnlockMACB(MACB *message)
{
    qmcUnlockBlock(message);
}

StatusWord qmcLockICB(MemHandle item, ICB **out)
{
    return qmcLockBlock(item, QMC_MAGIC_ICB, (void **)out);
}

void qmcUnlockICB(ICB *item)
{
    qmcUnlockBlock(item);
}

StatusWord qmcExistingMessageOpened(MCCB *container, MemHandle message)
{
    return qmcListInsert(&container->messages, &message);
}

void qmcExistingMessageClosed(MemHandle container, MemHandle message)
{
    void *block = nullptr;
    if (qmcLockBlock(container, QMC_MAGIC_MCCB, &block))
        return;
    qmcListRemove(&((MCCB *)block)->messages, &message);
    qmcUnlockBlock(block);
}

StatusWord qmcItemOpened(MACB *message, MemHandle item)
{
    return qmcListInsert(&message->openItems, &item);
}

void qmcItemClosed(MemHandle message, MemHandle item)
{
    MACB *locked = nullptr;
    if (qmcLockMACB(message, &locked))
        return;
    qmcListRemove(&locked->openItems, &item);
    qmcUnlockMACB(locked);
}

StatusWord OpenMessage(MemHandle handle, NoteId noteId, uint32_t reference, uint32_t reserved, MemHandle *out)
{
    qmcTrace("OpenMessage\n");
    if ((!noteId && !reference) || reserved || !out)
        return QMC_ERR_INVALID_PARAMETER;
    *out = 0;
    MCCB *container = nullptr;
    StatusWord status = qmcLockMCCB(handle, &container);
    if (status)
        return status;
    MemHandle block = 0;
    CoreStatus core = OSMemAlloc(0, sizeof(MACB), &block);
    if (core) {
        qmcUnlockMCCB(container);
        return QMC_STATUS(QMC_ERR_NO_MEMORY, core);
    }
    MACB *message = (MACB *)OSLockObject(block);
    memset(message, 0, sizeof *message);
    message->head.magic = QMC_MAGIC_MACB;
    message->head.self = block;
    message->head.parent = handle;
    message->head.parentPtr = container;
    message->noteId = noteId;
    core = QSFNoteOpen(container->database, noteId, 0, &message->note);
    if (core) {
        // Zero tells the cleanup below that there is no note to close.
        message->note = 0;
        status = QMC_STATUS(QMC_ERR_OPEN_FAILED, core);
    }
    if (!status) {
        QSFNoteGetInfo(message->note, NOTE_INFO_OID, &message->unid);
        status = BuildItemList(message);
    }
    if (!status)
        status = qmcListInit(&message->openItems, 10, sizeof(MemHandle));
    // Registering comes last: once the handle is in the container's list nothing can fail any
    // more, so the list never keeps a handle freed by the cleanup.
    if (!status)
        status = qmcExistingMessageOpened(container, block);
    if (status) {
        if (message->note)
            QSFNoteClose(message->note);
        // Either list may still be all zero from the memset here, so qmcListClose must accept a
        // list that was never initialised.
        qmcListClose(&message->items, nullptr);
        qmcListClose(&message->openItems, nullptr);
        OSUnlockObject(block);
        OSMemFree(block);
        qmcUnlockMCCB(container);
        return status;
    }
    OSUnlockObject(block);
    qmcUnlockMCCB(container);
    *out = block;
    return QMC_OK;
}

StatusWord qmcCloseExistingMessage(MACB *message, MemHandle handle, BOOL automatic)
{
    if (message->note)
        QSFNoteClose(message->note);
    qmcListClose(&message->items, nullptr);
    // Items still open are closed through qmcAutoCloseItem, which does not remove them from this
    // list while it is being closed.
    qmcListClose(&message->openItems, qmcAutoCloseItem);
    if (!automatic)
        qmcExistingMessageClosed(message->head.parent, handle);
    qmcUnlockMACB(message);
    OSMemFree(handle);
    return QMC_OK;
}

void qmcAutoCloseExistingMsg(void *entry)
{
    MemHandle handle = *(MemHandle *)entry;
    MACB *message = nullptr;
    if (qmcLockMACB(handle, &message) == QMC_OK)
        qmcCloseExistingMessage(message, handle, TRUE);
}

StatusWord qmcCloseItem(ICB *item, MemHandle handle, BOOL automatic)
{
    // Must precede the unlock and free below, since the parent's handle is read from the block.
    if (!automatic)
        qmcItemClosed(item->head.parent, handle);
    // The file is closed before it is deleted, because Windows may refuse to delete an open file.
    if (item->open)
        OSFileClose(item->open);
    if (item->inFile)
        OSFileDelete(item->file);
    qmcUnlockICB(item);
    OSMemFree(handle);
    return QMC_OK;
}

void qmcAutoCloseItem(void *entry)
{
    MemHandle handle = *(MemHandle *)entry;
    ICB *item = nullptr;
    if (qmcLockICB(handle, &item) == QMC_OK)
        qmcCloseItem(item, handle, TRUE);
}

StatusWord CloseMessageItem(MemHandle handle)
{
    ICB *item = nullptr;
    // Whatever the lock status was, the caller sees an invalid handle.
    if (qmcLockICB(handle, &item))
        return QMC_ERR_INVALID_HANDLE;
    return qmcCloseItem(item, handle, FALSE);
}
