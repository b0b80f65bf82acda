// What a message and its attachments need of the store and the folder that
// hold them. The store implements it; tests play it over a mail database.
#pragma once

#include <windows.h>
#include <mapix.h>

#include <vector>

#include "msp/eid.h"

class MessageHost {
public:
    virtual ~MessageHost() = default;
    // The store's recursive lock: it guards the store with its folders,
    // messages and attachments.
    virtual void CSLockOut() = 0;
    virtual void CSUnLock() = 0;
    // TRUE for the spooler's store object.
    virtual BOOL IsForSpooler() = 0;
    virtual const uint8_t *ResourceUid() = 0;
    // The store's lists of open messages and attachments (closed with the store).
    virtual SCODE RegisterObject(IUnknown *object, BOOL attachment) = 0;
    virtual SCODE DeregisterObject(IUnknown *object, BOOL attachment) = 0;
    // A message of `folder` was written into the database (`first`: its
    // first update, its note id just given). The folder takes the note in,
    // recounts, and tells the outgoing queue when `messageFlags` has
    // MSGFLAG_SUBMIT or the message is no longer queued.
    virtual SCODE MessageSaved(const EID &folder, NoteId note, BOOL first, ULONG messageFlags) = 0;
    // The unread count of `folder` changed by `delta` for note `note`.
    virtual void UnreadChanged(const EID &folder, NoteId note, LONG delta) = 0;
    // The identifier of the store's Sent folder; FALSE when it has none.
    virtual BOOL SentFolderId(EID *out) = 0;
    // The store's own entry identifier (as MAPI wraps it); FALSE when it has none.
    virtual BOOL StoreEntryId(std::vector<BYTE> *out)
    {
        (void)out;
        return FALSE;
    }
};
