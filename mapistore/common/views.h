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
// The note of the default view, whose columns (the mail view's) the
// folders the store makes take; 0 when the database has none.
NoteId qmcDefaultViewNote(DatabaseHandle database);
// Makes view `number` (or the view note `viewId`) the locked container's
// open collection, closing the one open before; nothing changes when it is
// already the open one. The calling thread's slot records the collection.
// 1 with the core error when the view cannot be found or opened (no
// collection is open then).
StatusWord qmcAccessCollection(MCCB *container, uint32_t number, BOOL upToDate, NoteId viewId);
// Closes the container's collection, if one is open.
void qmcDeaccessCollection(MCCB *container);

// Brings the unread marks up to date (opening the default view, or the view
// note `viewId`, when none is open: the next access then opens its view
// afresh); the number of unread documents to *count (may be null).
StatusWord qmcUpdateUnreadList(MCCB *container, NoteId viewId, uint32_t *count);
// Whether the note is unread for the current user; the unread table is
// filled again only when the database's documents changed since it was.
StatusWord qmcIsMessageUnread(MCCB *container, NoteId noteId, BOOL *unread);
// Marks the note read for the current user. A collection opened for it is
// closed again. 5 when both ids are 0, the container's lock status, 1 with
// the core error.
StatusWord qmcMarkMessageAsRead(MemHandle container, NoteId noteId, uint32_t reference, NoteId viewId);
// Marks the note unread again, as qmcMarkMessageAsRead marks it read.
StatusWord qmcMarkMessageAsUnread(MemHandle container, NoteId noteId, uint32_t reference, NoteId viewId);
// The first call compiles the new-mail formula (text 178 of `module`, 0:
// the loaded mapistore.dll) and sets the time mark; later calls set *flag
// (may be null) when mail arrived since the mark and move the mark on.
// 1 with the core error.
StatusWord qmcNewMessages(MCCB *container, uint16_t *flag, HINSTANCE module);
// The search routine of qmcNewMessages: a matching document that is not a
// deletion sets the flag.
CoreStatus CORE_API qmcNewMessageActionRtn(void *context, const SEARCH_MATCH *match, const void *summary);
