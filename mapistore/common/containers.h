// The message container block and the lock that binds the calling thread to
// its own handle of the mail database.
#pragma once

#include "session.h"

#pragma pack(push, 1)
// Message container (magic QMC_MAGIC_MCCB, parent: the session), zero-filled
// at creation. While the container is locked, `database` and `collection`
// are the calling thread's.
struct MCCB {
    QMCChildHeader head;
    DatabaseHandle database;
    CollectionHandle collection;
    uint32_t viewKey;        // view number or view note id of the open collection
    QMCLIST messages;        // MACB handles opened through this container
    MemHandle unreadTable;   // note-id table of the unread documents
    MemHandle newMailFormula;
    TIMEDATE newMailMark;    // zero until the first new-mail call
    // What viewKey is: a view number and a view note id may be equal (view
    // 256 and note 256) and still name different views.
    uint16_t viewKind;       // QMC_VIEW_NONE, QMC_VIEW_NUMBER or QMC_VIEW_NOTE
    // The unread table was last filled when the database's documents had
    // this modification time (unreadFilled 0: never).
    TIMEDATE unreadAsOf;
    uint16_t unreadFilled;
};
#pragma pack(pop)

enum { QMC_VIEW_NONE = 0, QMC_VIEW_NUMBER = 1, QMC_VIEW_NOTE = 2 };

// Opens the container of a logon: the mail database at `path` (null: the
// session's mail file) with its unread table and new-mail detection, entered
// in the session. `module` is the store's instance (0: found by name) whose
// string table holds the new-mail formula. The session's lock status; 8
// with the core error for memory; 1 with the core error when the database
// cannot be opened or the formula does not compile. A failure leaves nothing.
StatusWord qmcOpenMessageContainer(MemHandle session, const char *path, HINSTANCE module, MemHandle *container);
// Closes the container's open messages, collections and every database
// handle of its threads, and frees it; unless `automatic` (the session is
// closing) it is removed from the session. 10 for a handle that is not a
// container.
StatusWord qmcCloseTheContainer(MemHandle container, BOOL automatic);
// The close routine of the session's container list.
void qmcAutoCloseContainer(void *entry);
StatusWord qmcMessageContainerOpened(SCB *session, MemHandle container);
void qmcMessageContainerClosed(MemHandle session, MemHandle container);

// Locks the container and its session and points the container at the
// calling thread's database (a slot is taken on the thread's first lock);
// other threads wait at their lock of a container of the session until
// qmcUnlockMCCB. 10 for a handle that is not a container; 62 when no slot
// can be had, nothing locked then.
StatusWord qmcLockMCCB(MemHandle container, MCCB **out);
void qmcUnlockMCCB(MCCB *container);

// With `initialise` 1: points the locked container at the thread's slot,
// taking a slot on first use (62 when none is free or the re-open fails).
// With 0: gives the thread's slot up and points the container back at slot
// 0's database (62 for a thread without a slot).
StatusWord qmcSetThreadIDInitialized(MCCB *container, uint32_t processId, uint32_t threadId, int initialise);
// 1 and the slot's index when the thread has an initialised slot, else 0.
int qmcThreadInitialized(MCCB *container, uint32_t processId, uint32_t threadId, int *index);
// A thread is done with the store: its slot is given up and its handle
// closed, unless it created the session. 10 for a handle that is not a
// container or a slot that could not be given up.
StatusWord qmcThreadRelease(MemHandle container);
