// The container's view collection, its unread table and new-mail detection.
#include "views.h"
#include "trace.h"

#include <stdio.h>
#include <string.h>

static SCB *SessionOf(MCCB *container)
{
    return (SCB *)container->head.parentPtr;
}

// The calling thread's slot learns what the container now shows, so that its
// next lock finds it again.
static void RecordInSlot(MCCB *container)
{
    SCB *session = SessionOf(container);
    int slot = -1;
    if (!session || !qmcThreadInitialized(container, GetCurrentProcessId(), GetCurrentThreadId(), &slot))
        return;
    session->slots[slot].collection = container->collection;
    session->slots[slot].viewKey = container->viewKey;
    session->slots[slot].viewKind = container->viewKind;
}

CoreStatus qmcOpenCollection(DatabaseHandle database, const char *name, BOOL upToDate, NoteId viewId,
                             MemHandle unread, CollectionHandle *collection)
{
    if (!viewId) {
        CoreStatus core = QIFFindDesignNote(database, name, NOTE_CLASS_VIEW, &viewId);
        if (core)
            return core;
    }
    uint16_t flags = upToDate ? 0 : OPEN_NOT_UP_TO_DATE;
    if (unread)
        flags |= OPEN_KEEP_UNREAD;
    return QIFOpenCollection(database, database, viewId, flags, unread, collection, nullptr, nullptr, nullptr,
                             nullptr);
}

NoteId qmcDefaultViewNote(DatabaseHandle database)
{
    char name[32];
    snprintf(name, sizeof name, "($VIM%lu)", (unsigned long)QMC_DEFAULT_VIEW);
    NoteId view = 0;
    return QIFFindDesignNote(database, name, NOTE_CLASS_VIEW, &view) ? 0 : view;
}

void qmcDeaccessCollection(MCCB *container)
{
    if (container->collection)
        QIFCloseCollection(container->collection);
    container->collection = 0;
    container->viewKey = 0;
    container->viewKind = QMC_VIEW_NONE;
    RecordInSlot(container);
}

StatusWord qmcAccessCollection(MCCB *container, uint32_t number, BOOL upToDate, NoteId viewId)
{
    qmcTrace("qmcAccessCollection\n");
    uint16_t kind = viewId ? QMC_VIEW_NOTE : QMC_VIEW_NUMBER;
    uint32_t key = viewId ? viewId : number;
    if (container->collection && kind == container->viewKind && key == container->viewKey)
        return QMC_OK;
    qmcDeaccessCollection(container);
    char name[256] = "";
    if (!viewId)
        snprintf(name, sizeof name, "($VIM%lu)", (unsigned long)number);
    CollectionHandle collection = 0;
    CoreStatus core = qmcOpenCollection(container->database, name, upToDate, viewId, container->unreadTable,
                                        &collection);
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    container->collection = collection;
    container->viewKey = key;
    container->viewKind = kind;
    RecordInSlot(container);
    return QMC_OK;
}

StatusWord qmcUpdateUnreadList(MCCB *container, NoteId viewId, uint32_t *count)
{
    if (!container->collection) {
        StatusWord status = qmcAccessCollection(container, QMC_DEFAULT_VIEW, FALSE, viewId);
        if (status)
            return status;
        // The next access opens its view afresh.
        container->viewKey = 0;
        container->viewKind = QMC_VIEW_NONE;
        RecordInSlot(container);
    } else {
        CoreStatus core = QIFUpdateFilters(container->collection, 1);
        if (core)
            return QMC_STATUS(QMC_ERR_GENERAL, core);
    }
    if (count)
        *count = IDEntries(container->unreadTable);
    return QMC_OK;
}

StatusWord qmcIsMessageUnread(MCCB *container, NoteId noteId, BOOL *unread)
{
    TIMEDATE modified = {};
    QSFDbModifiedTime(container->database, &modified, nullptr);
    if (!container->unreadFilled || memcmp(&modified, &container->unreadAsOf, sizeof modified) != 0) {
        if (StatusWord status = qmcUpdateUnreadList(container, 0, nullptr))
            return status;
        container->unreadAsOf = modified;
        container->unreadFilled = 1;
    }
    *unread = container->unreadTable && IDIsPresent(container->unreadTable, noteId);
    return QMC_OK;
}

// Takes the note out of (or puts it back into) the unread table and writes the marks.
static StatusWord MarkMessage(MemHandle handle, NoteId noteId, uint32_t reference, NoteId viewId, bool read)
{
    if (!noteId && !reference)
        return QMC_ERR_INVALID_PARAMETER;
    MCCB *container = nullptr;
    StatusWord status = qmcLockMCCB(handle, &container);
    if (status)
        return status;
    bool opened = false;
    if (!container->collection) {
        status = qmcAccessCollection(container, QMC_DEFAULT_VIEW, FALSE, viewId);
        opened = status == QMC_OK;
    }
    if (!status) {
        if (read)
            IDDelete(container->unreadTable, noteId, nullptr);
        else
            IDInsert(container->unreadTable, noteId, nullptr);
        CoreStatus core = QIFUpdateFilters(container->collection, 1);
        if (core)
            status = QMC_STATUS(QMC_ERR_GENERAL, core);
    }
    if (opened)
        qmcDeaccessCollection(container);
    qmcUnlockMCCB(container);
    return status;
}

StatusWord qmcMarkMessageAsRead(MemHandle handle, NoteId noteId, uint32_t reference, NoteId viewId)
{
    qmcTrace("qmcMarkMessageAsRead\n");
    return MarkMessage(handle, noteId, reference, viewId, true);
}

StatusWord qmcMarkMessageAsUnread(MemHandle handle, NoteId noteId, uint32_t reference, NoteId viewId)
{
    qmcTrace("qmcMarkMessageAsUnread\n");
    return MarkMessage(handle, noteId, reference, viewId, false);
}

CoreStatus CORE_API qmcNewMessageActionRtn(void *context, const SEARCH_MATCH *match, const void *)
{
    uint16_t *flag = (uint16_t *)context;
    if (flag && !(match->seFlags & SE_DELETED) && (match->matchFlags & SEARCH_MATCH_FORMULA))
        *flag = 1;
    return 0;
}

StatusWord qmcNewMessages(MCCB *container, uint16_t *flag, HINSTANCE module)
{
    if (flag)
        *flag = 0;
    CoreStatus core;
    if (!container->newMailMark.word[0] && !container->newMailMark.word[1]) {
        if ((core = QSFDbModifiedTime(container->database, &container->newMailMark, nullptr)) != 0)
            return QMC_STATUS(QMC_ERR_GENERAL, core);
        char formula[256] = "";
        HMODULE from = module ? (HMODULE)module : GetModuleHandleA("mapistore");
        uint16_t length = OSLoadString(from, QMC_TEXT_NEW_MAIL_FORMULA, formula, sizeof formula);
        uint16_t formulaLength = 0, errors[5] = {};
        core = QSFFormulaCompile(nullptr, 0, formula, length, &container->newMailFormula, &formulaLength,
                                 &errors[0], &errors[1], &errors[2], &errors[3], &errors[4]);
        if (core) {
            // Reported by status only: the store also runs in the spooler,
            // where no one is there to close a box.
            container->newMailFormula = 0;
            return QMC_STATUS(QMC_ERR_GENERAL, core);
        }
        return QMC_OK;
    }
    core = QSFSearch(container->database, container->newMailFormula, nullptr, 0x10, NOTE_CLASS_DOCUMENT,
                     &container->newMailMark, qmcNewMessageActionRtn, flag, &container->newMailMark);
    return core ? QMC_STATUS(QMC_ERR_GENERAL, core) : (StatusWord)QMC_OK;
}
