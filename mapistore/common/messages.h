// Messages being composed: new mail notes built in memory below the session
// until they are saved, sent or dropped.
#pragma once

#include "session.h"

#pragma pack(push, 1)
// A text list of a message with its byte size and entry count.
struct QMCTextList {
    MemHandle list;
    uint16_t size;
    uint16_t count;
};

// One recipient row the message object keeps; `handle` is freed with the message.
struct QMCRecipientRow {
    MemHandle handle;
    uint32_t reserved[5];
    QMCRecipientRow *next;
};
static_assert(sizeof(QMCRecipientRow) == 28, "recipient row is 28 bytes");

// Message being composed (magic QMC_MAGIC_MCB, parent: the session),
// zero-filled at creation.
struct MCB {
    QMCChildHeader head;
    NoteHandle note;         // the new note, in the session's mail database
    HCOMPOUND body;          // builds "Body"; 0 once closed
    uint32_t bodyStyle;      // style "NoteText"
    uint32_t headerStyle;    // header lines of a forwarded message; stays 0
    uint16_t mail;           // 1 when created as "VIM_MAIL"
    uint16_t secure;         // encrypt on delivery
    uint16_t sign;
    uint16_t keepCopy;       // 1: the sent note is also saved
    uint16_t saveOnClose;    // 1: closing saves a draft
    uint16_t hasRecipients;  // set by the first ordinary recipient
    uint16_t bodyWritten;    // set when the body came through the text stream
    uint32_t forwarding[4];  // read by sending; no operation sets them
    // To, copy, blind copy: names resolved through the address books
    // (none in gateway mode), then names taken as they are.
    MemHandle lookupLists[3];
    uint16_t lookupSizes[3];
    uint16_t lookupCounts[3];
    MemHandle directLists[3];
    uint16_t directSizes[3];
    uint16_t directCounts[3];
    QMCTextList routing;
    QMCTextList categories;
    QMCRecipientRow *recipientRows;
};
#pragma pack(pop)

StatusWord qmcLockMCB(MemHandle message, MCB **out);
void qmcUnlockMCB(MCB *message);

// Enters a message in (or removes it from) its session's list of messages
// being composed. Removing does nothing when the session cannot be locked.
StatusWord qmcMessageOpened(SCB *session, MemHandle message);
void qmcMessageClosed(MemHandle session, MemHandle message);

// Allocates a message block below the locked session with its text lists
// (no lookup lists in gateway mode); returned locked with its handle. 8 with
// the core error when memory is refused, nothing left allocated.
StatusWord AllocNewMessage(SCB *session, MemHandle *handle, MCB **message);
// Empties the recipient lists of a message being composed (its categories
// stay). The message's lock status; 8 with the core error for memory.
StatusWord qmcClearMessageRecipients(MemHandle message);
// Makes the recipient lists (lookup, direct, routing) and the categories of
// `to`, both locked messages being composed, copies of those of `from`, with
// their sizes and counts, and takes its has-recipients flag. 31 with the core
// error when a copy cannot be made; `to` is then left as it was.
StatusWord qmcCopyMessageLists(MCB *from, MCB *to);
// Frees the lists and recipient rows of a message from AllocNewMessage,
// then the locked block.
void FreeNewMessage(MemHandle handle, MCB *message);

// A new mail note of type `type` ("VIM_MAIL": a memo) in the session's mail
// database, entered in the session. 5 for no type or no out pointer, the
// session's lock status, 8 for memory, 1 with the core error.
StatusWord CreateMessage(MemHandle session, const char *type, MemHandle *message);
// Drops a locked message being composed: its note, body and lists; it is
// removed from the session unless `automatic` (the session is closing).
// Frees the block; 0.
StatusWord qmcKillOrCloseNewMessage(MCB *message, MemHandle handle, BOOL automatic);
// The close routine of the session's list: drops the message in the entry.
void qmcAutoAbortMessage(void *entry);
// Writes what a locked message being composed holds besides its note into
// the note (not into the database): its recipients, resolved, its categories
// and the body built so far, in place of what an earlier write put there;
// the body stays open for more. The resolution's status, 1 with the core error.
StatusWord qmcWriteComposedMessage(MCB *message);
// The bytes of the body a message being composed built so far, as its note
// will hold them once written (0 while it is empty). The message's lock status,
// 1 with the core error.
StatusWord qmcComposedBodySize(MemHandle message, uint32_t *size);
// Drops the body a message being composed built so far: it starts again,
// empty. The message's lock status, 1 with the core error.
StatusWord qmcRestartMessageBody(MemHandle message);
// Ends the body of a locked message being composed: what it built replaces
// the note's "Body". The core error.
CoreStatus qmcCloseMessageBody(MCB *message);
// Closes an open message (see qmcCloseExistingMessage), or a message being
// composed: one marked for saving is saved as a draft first (its recipients
// resolved when it has any, its categories and body written). 10 for
// another kind of block; a failure to resolve or write the items leaves the
// message open with its status; a failure to write the note (117 with the
// core error) drops it.
StatusWord CloseMessage(MemHandle message);
