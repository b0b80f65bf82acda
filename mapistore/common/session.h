// The session control block and the thread slots through which every MAPI
// thread reaches the mail database with a handle of its own (core database
// handles belong to the thread that opened them).
#pragma once

#include <windows.h>
#include <corelib.h>

#include "blocks.h"
#include "qmclist.h"

#define QMC_THREAD_SLOTS 50
#define QMC_SESSION_NO_DATABASE 121  // session mode: address books only
#define QMC_SESSION_MAIL 122         // session mode: the mail database is open

enum { QMC_ERR_NO_THREAD_SLOT = 62 };

#pragma pack(push, 1)
// One thread's use of the mail database. Thread and process ids are kept
// whole: two threads whose ids agree in their low 16 bits must not share a
// handle.
struct QMCThreadSlot {
    uint32_t threadId;   // 0 = free
    uint32_t processId;
    uint32_t initialised;  // 1 once the handle below is the thread's
    DatabaseHandle database;
    CollectionHandle collection;
    // Which view `collection` shows (see MCCB): per thread like the collection.
    uint32_t viewKey;
    uint16_t viewKind;
};
static_assert(sizeof(QMCThreadSlot) == 24, "thread slot is 24 bytes");

// The session block (magic QMC_MAGIC_SCB), zero-filled at creation.
struct SCB {
    QMCSessionHeader head;
    uint16_t gateway;             // non-zero in gateway mode
    char userName[257];           // abbreviated, product character set
    char mailServer[257];         // empty for a local mail file and in gateway mode
    char mailFile[101];           // "mail.box" in gateway mode
    uint32_t charSet;             // character-set code given at creation
    uint32_t mode;                // QMC_SESSION_NO_DATABASE or QMC_SESSION_MAIL
    MemHandle charSetTable;       // 0: text stays in the product set
    uint32_t previousHandler;     // not used: the handler is installed once for all sessions
    char password[256];           // given at creation, product set; wiped at close
    DatabaseHandle database;      // 0 in QMC_SESSION_NO_DATABASE
    uint32_t creatorThread;
    uint32_t creatorProcess;
    // Guards the slots, and each container from its lock to its unlock (its
    // current database and collection are the locking thread's meanwhile):
    // the store's objects and the tables, each with a critical section of
    // its own, lock containers on different threads.
    CRITICAL_SECTION slotLock;
    QMCThreadSlot slots[QMC_THREAD_SLOTS];
    QMCLIST composing;            // MCB handles
    QMCLIST containers;           // MCCB handles
    QMCLIST addressBooks;         // ABCB handles
};
#pragma pack(pop)

// Makes the slot table usable; every slot free. Pairs with qmcSlotsClose.
void qmcSlotsInit(SCB *session);
// Closes the database of every slot but slot 0 (the opener's own handle,
// which its container closes) and frees the table's lock.
void qmcSlotsClose(SCB *session);

// Slot 0: the thread that opens the mail database uses its own handle.
void qmcSlotsSetOwner(SCB *session, uint32_t processId, uint32_t threadId, DatabaseHandle database);
// The index of the calling thread's initialised slot, or -1.
int qmcSlotFind(SCB *session, uint32_t processId, uint32_t threadId);
// The calling thread's database: its slot's, else a free slot filled with a
// handle re-opened from `current`. 62 when all slots are taken, 62 with the
// core error when the re-open fails (no slot is taken then).
StatusWord qmcSlotTake(SCB *session, uint32_t processId, uint32_t threadId, DatabaseHandle current,
                       DatabaseHandle *database, int *index);
// Gives the thread's slot up and closes its handle; *database becomes slot
// 0's. 62 for a thread without a slot, the core status when the close fails.
// The owner's slot 0 is never given up here.
StatusWord qmcSlotGiveUp(SCB *session, uint32_t processId, uint32_t threadId, DatabaseHandle *database);

#pragma pack(push, 1)
// Who a session (or, without one, the current ID) belongs to.
struct QMCEntityName {
    uint32_t kind;        // QMC_ENTITY_USER
    char reserved[256];   // zero
    char name[512];       // the user's abbreviated name, native character set
};
#pragma pack(pop)
static_assert(sizeof(QMCEntityName) == 772, "entity name record is 772 bytes");
#define QMC_ENTITY_USER 63

// Fills `out` with the session's user (session 0: the current ID's user).
// 5 without a record, 10 for a handle that is not a session, the status of
// qmcUsername without one.
StatusWord qmcGetEntityName(MemHandle session, QMCEntityName *out);
// Empties `name` and puts the current user's abbreviated name in `user`;
// 5 unless both buffers and sizes are given, else the status of qmcUsername.
StatusWord qmcGetDefaultSessionInfo(uint16_t nameSize, char *name, uint16_t userSize, char *user);

// Creates a session for the current ID (see qmcSessionCreate) in normal
// mode; `version` is ignored.
StatusWord qmcOpenSession(const char *name, const char *userName, const char *password, uint32_t version,
                          uint32_t charSet, uint32_t mode, MemHandle *session);
// Creates a session: takes the current ID (its password, when it has one,
// through the signal-9 handler), loads the character-set table and, in mode
// QMC_SESSION_MAIL, opens the mail database: the location's mail file, or
// "mail.box" in gateway mode. Statuses: 5 for a session name, a user other
// than the ID's, no out pointer or an unknown character set; 23 password
// needed; 11 wrong password, a password for an ID without one, or one longer
// than the 255 bytes kept; 9 no mail file in the location, or one longer than
// the block's field; 1 with the core error when the table, the ID or the
// database cannot be read; 8 no memory. A failure leaves nothing behind.
StatusWord qmcSessionCreate(BOOL gateway, const char *name, const char *userName, const char *password,
                            uint32_t version, uint32_t charSet, uint32_t mode, MemHandle *session);
// Closes the session's lists, its database and table, gives the ID back,
// wipes the session's password and frees the block; the last session open
// restores the signal-9 handler that was there before the first. 10 when the handle is not a session.
StatusWord qmcCloseSession(MemHandle session);
// The signal-9 handler: answers the core's password request with the
// password of the session the calling thread is creating, else of the
// newest session open.
void CORE_API qmcSpecialCallback(KFMPROMPT *prompt);
