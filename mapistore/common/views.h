// The view collection a message container keeps open: views named
// "($VIM<n>)" by number, or by their view note id.
#pragma once

#include "containers.h"

#define QMC_DEFAULT_VIEW 256  // opened for unread counts and marks without a view note id

// Opens the collection of the view `name` (found among the view design
// notes) or of the view note `viewId` when it is not 0; with `unread` the
// core keeps that note-id table filled with the unread documents.
CoreStatus qmcOpenCollection(DatabaseHandle database, const char *name, BOOL upToDate, NoteId viewId,
                             MemHandle unread, CollectionHandle *collection);
// Makes view `number` (or the view note `viewId`) the locked container's
// open collection, closing the one open before; nothing changes when it is
// already the open one. The calling thread's slot records the collection.
// 1 with the core error when the view cannot be found or opened (no
// collection is open then).
StatusWord qmcAccessCollection(MCCB *container, uint32_t number, BOOL upToDate, NoteId viewId);
// Closes the container's collection, if one is open.
void qmcDeaccessCollection(MCCB *container);
