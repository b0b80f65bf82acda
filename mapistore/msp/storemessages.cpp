// The store's messages: made for a folder, told of the store's lock and
// lists, and heard when they are saved (the folder takes the note in and its
// tables hear of the row).
#include <string.h>

#include "containers.h"
#include "msp/attach.h"
#include "msp/folder.h"
#include "msp/message.h"
#include "msp/messagefactory.h"
#include "msp/store.h"

// openFlags has no effect here: created alone decides the flag given to NewMSG. The caller gets a
// message only once InitMSGProps has succeeded too; on failure *out stays null, and a message
// already made is released here.
SCODE NewMessageObject(FLDR *folder, const EID *eid, ULONG openFlags, BOOL created, LPCIID iid, LPMESSAGE *out)
{
    *out = nullptr;
    IMS *store = folder->GetStorePtr();
    MessageContext c = {};
    c.host = store->Host();
    c.folder = folder;
    c.folderId = *folder->Getlpeid();
    c.support = store->GetMAPISup();
    c.mem = store->Mem();
    c.instance = store->GetInstHandle();
    c.session = store->GetSessionHandle();
    c.container = store->GetRootFolder();
    (void)openFlags;
    MESSAGE *message = nullptr;
    SCODE sc = NewMSG(c, eid, iid, created ? MSG_OPEN_CREATE : 0, &message);
    if (FAILED(sc))
        return sc;
    sc = message->InitMSGProps();
    if (FAILED(sc)) {
        message->Release();
        return sc;
    }
    *out = message;
    return S_OK;
}

// Asks for the message interface first and the attachment interface second; an object with neither
// is left alone. The casts need those interfaces to come from this provider's own MESSAGE and
// ATTACH classes, and the reference each successful query adds is dropped after use.
void InvalidateMessageObject(LPUNKNOWN object)
{
    LPMESSAGE message = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IMessage, (void **)&message))) {
        static_cast<MESSAGE *>(message)->InvalidateMSG();
        message->Release();
        return;
    }
    LPATTACH attach = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IAttachment, (void **)&attach))) {
        static_cast<ATTACH *>(attach)->InvalidateATTACH();
        attach->Release();
    }
}

// The identifier of a folder's row for a note (row number 0).
EID StoreMessageHost::MessageRow(const EID &folderId, NoteId note)
{
    EID row = {};
    m_store->GetResourceUID(row.storeUid);
    row.type = EID_TYPE_MESSAGE;
    row.version = EID_VERSION;
    row.own = {note, 0};
    // The folder's own pair becomes the row's parent, and both note ids are the folder's, not the
    // message's. MSTABLE::BuildColumn lays out PR_ENTRYID in the same way.
    row.parent = folderId.own;
    row.ownNoteId = folderId.ownNoteId;
    row.parentNoteId = folderId.parentNoteId;
    return row;
}

void StoreMessageHost::CSLockOut()
{
    m_store->CSLockOut();
}

void StoreMessageHost::CSUnLock()
{
    m_store->CSUnLock();
}

BOOL StoreMessageHost::IsForSpooler()
{
    return m_store->fIsforSpooler();
}

const uint8_t *StoreMessageHost::ResourceUid()
{
    return m_store->ResourceUID();
}

SCODE StoreMessageHost::RegisterObject(IUnknown *object, BOOL attachment)
{
    return attachment ? m_store->RegisterIATCH(object) : m_store->RegisterIMSG(object);
}

SCODE StoreMessageHost::DeregisterObject(IUnknown *object, BOOL attachment)
{
    return attachment ? m_store->DeregisterIATCH(object) : m_store->DeregisterIMSG(object);
}

SCODE StoreMessageHost::MessageSaved(const EID &folderId, NoteId note, BOOL first, ULONG messageFlags)
{
    // Held until the end, so that joining the folder and telling the tables are one step for other
    // threads that take this lock.
    m_store->CSLockOut();
    SCODE sc = S_OK;
    FolderRec *rec = m_store->FindFolderRec(&folderId);
    // A new message of a database folder joins it (a view finds its own).
    if (first && rec && rec->isFolder && rec->noteId) {
        MCCB *mccb = nullptr;
        StatusWord status = qmcLockMCCB(m_store->GetRootFolder(), &mccb);
        MemHandle ids = 0;
        // Each core call runs only if the steps before it succeeded. FolderDocAdd takes a table of
        // ids, so the single note goes into a temporary one, destroyed below whether or not the
        // add worked.
        CoreStatus core = status ? 0 : IDCreateTable(4, &ids);
        if (!status && !core && !(core = IDInsert(ids, note, nullptr)))
            core = FolderDocAdd(mccb->database, 0, rec->noteId, ids, 0);
        if (ids)
            IDDestroyTable(ids);
        if (!status)
            qmcUnlockMCCB(mccb);
        // A failed database lock is reported as it is; a core error is wrapped with
        // QMC_ERR_GENERAL.
        if (status || core)
            sc = m_store->SetErrorStatus(MAPI_E_EXTENDED_ERROR, status ? status : QMC_STATUS(QMC_ERR_GENERAL, core));
    }
    // When the folder could not take the note in, neither the tables nor the queue hear of a row.
    if (SUCCEEDED(sc)) {
        EID row = MessageRow(folderId, note);
        m_store->TableChange(&folderId, &row, first ? TABLE_ROW_ADDED : TABLE_ROW_MODIFIED, 0, MAPI_MESSAGE);
        // A message marked for the spooler in the Outbox is in the outgoing queue.
        if ((messageFlags & MSGFLAG_SUBMIT) && FIsOutbox(&folderId))
            sc = m_store->HrUpdateOutgoingQueue(&row, first ? TABLE_ROW_ADDED : TABLE_ROW_MODIFIED);
    }
    m_store->CSUnLock();
    return sc;
}

void StoreMessageHost::UnreadChanged(const EID &folderId, NoteId note, LONG)
{
    // Unlike MessageSaved, this takes no lock itself and does not call HrUpdateOutgoingQueue.
    EID row = MessageRow(folderId, note);
    m_store->TableChange(&folderId, &row, TABLE_ROW_MODIFIED, 0, MAPI_MESSAGE);
}

BOOL StoreMessageHost::StoreEntryId(std::vector<BYTE> *out)
{
    ULONG size = 0;
    BYTE *id = nullptr;
    m_store->GetEntryID(&size, &id);
    if (!id)
        return FALSE;
    out->assign(id, id + size);
    return TRUE;
}

BOOL StoreMessageHost::SentFolderId(EID *out)
{
    const FolderRec *sent = m_store->Folder(SLOT_SENT);
    // Without a note the Sent folder cannot be named: the caller gets FALSE and *out keeps its old
    // value.
    if (!sent || !sent->noteId)
        return FALSE;
    EID *eid = nullptr;
    if (FAILED(m_store->FolderEID(sent, &eid)))
        return FALSE;
    *out = *eid;
    MAPIFreeBuffer(eid);
    return TRUE;
}
