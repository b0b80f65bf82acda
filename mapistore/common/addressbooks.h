// Address books of a session: listed from the location and mail server,
// opened by name, and searched for people and groups with a small cache of
// names found.
#pragma once

#include "headers.h"
#include "session.h"

#define QMC_NAME_CACHE 25

#pragma pack(push, 1)
struct qmcNameCacheEntry {
    NoteId id;
    char name[256];  // product character set
};

// Address book (magic QMC_MAGIC_ABCB, parent: the session), zero-filled.
struct ABCB {
    QMCChildHeader head;
    DatabaseHandle database;
    uint16_t processId;  // of the opener (low halves; not used to pick handles)
    uint16_t threadId;
    char path[100];
    CollectionHandle people;  // "($VIMPeople)", 0 until needed
    CollectionHandle groups;  // "($VIMGroups)"
    CollectionHandle peopleAndGroups;  // "($VIMPeopleAndGroups)"
    qmcNameCacheEntry peopleCache[QMC_NAME_CACHE];  // entry 0 is the most recent
    qmcNameCacheEntry groupCache[QMC_NAME_CACHE];
};
static_assert(sizeof(ABCB) == 13128, "address book block is 13,128 bytes");
#pragma pack(pop)

enum { QMC_AB_PERSON = 0, QMC_AB_GROUP = 1 };

StatusWord qmcLockABCB(MemHandle book, ABCB **out);
void qmcUnlockABCB(ABCB *book);

// Opens "QMC_PRIVATE" (the local NAMES.QSF), "QMC_PUBLIC" (NAMES.QSF of the
// session's mail server; the local one without a server) or a path. 8 or 1
// with the core error; nothing stays open after a failure.
StatusWord qmcOpenAddressBook(MemHandle session, const char *name, MemHandle *book);
// Closes the collections and the database and frees the block; unless
// `automatic` (the session is closing) it leaves the session's list. 0.
StatusWord qmcCloseTheBook(ABCB *book, MemHandle handle, BOOL automatic);
void qmcAutoCloseAddressBook(void *entry);
StatusWord qmcAddressBookOpened(SCB *session, MemHandle book);
void qmcAddressBookClosed(MemHandle session, MemHandle book);

// Open the view collection of people, groups, or both, once. 1 with the core error.
StatusWord qmcNeedPeople(ABCB *book);
StatusWord qmcNeedGroups(ABCB *book);
StatusWord qmcNeedPeopleGroups(ABCB *book);

// The note of an entry found by note id, or by name among people and then
// groups; its kind (QMC_AB_PERSON, QMC_AB_GROUP). 5 without either; 1 with
// the core error, also for a note of another type (closed again).
StatusWord qmcOpenABEntryByRefOrName(ABCB *book, NoteId noteId, uint32_t reference, const char *name,
                                     NoteHandle *note, NoteId *id, uint16_t *kind);
// Finds `name` through the cache or the collection and opens its note; a
// cached id whose note is gone is looked up afresh. The core's error number
// (0x404 when the view has no such name).
uint16_t qmcOpenABEntry(SCB *session, DatabaseHandle database, CollectionHandle collection,
                        qmcNameCacheEntry *cache, const char *name, NoteHandle *note, NoteId *id);

#pragma pack(push, 1)
struct qmcBookPosition {
    uint32_t next;  // one more than the index of the last book returned; 0: not started
    uint32_t reserved;
};
#pragma pack(pop)
// Lists the session's address books into the attribute requests (22 the
// title, 53 the path, 86 and 98 fixed numbers), `direction` 1 or -1 from the
// position. 5 for bad arguments; 8 or 1 with the core error.
StatusWord qmcEnumerateAddressBooks(MemHandle session, qmcBookPosition *position, int32_t direction, uint16_t count,
                                    qmcAttrDesc *attributes, uint16_t *rows, uint16_t *more);
// The books of this machine's location and then of the session's mail
// server: their paths and titles as two text lists (0 when there are none).
StatusWord qmcBuildBookLists(SCB *session, uint16_t *count, MemHandle *paths, MemHandle *titles);
StatusWord qmcGetBooks(const char *server, uint16_t *count, MemHandle paths, uint16_t *pathsSize, MemHandle titles,
                       uint16_t *titlesSize);
