// Opening and closing the container's view collection.
#include "views.h"

#include <stdio.h>

CoreStatus qmcOpenCollection(DatabaseHandle database, const char *name, BOOL upToDate, NoteId viewId,
                             MemHandle unread, CollectionHandle *collection)
{
    if (!viewId) {
        CoreStatus core = QIFFindDesignNote(database, name, NOTE_CLASS_VIEW, &viewId);
        if (core)
            return core;
    }
    uint16_t flags = upToDate ? 0 : 2;
    if (unread)
        flags |= 0x40;
    return QIFOpenCollection(database, database, viewId, flags, unread, collection, nullptr, nullptr, nullptr,
                             nullptr);
}

void qmcDeaccessCollection(MCCB *container)
{
    if (container->collection)
        QIFCloseCollection(container->collection);
    container->collection = 0;
    container->viewKey = 0;
}

StatusWord qmcAccessCollection(MCCB *container, uint32_t number, BOOL upToDate, NoteId viewId)
{
    uint32_t key = viewId ? viewId : number;
    if (container->collection && key == container->viewKey)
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
    SCB *session = (SCB *)container->head.parentPtr;
    int slot = -1;
    if (session && qmcThreadInitialized(container, GetCurrentProcessId(), GetCurrentThreadId(), &slot))
        session->slots[slot].collection = collection;
    container->viewKey = key;
    return QMC_OK;
}
