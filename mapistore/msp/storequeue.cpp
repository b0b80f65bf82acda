// The store's notifications, receive folders and outgoing queue: client
// subscriptions, the spooler's queue over the Outbox, and the private
// notifications by which the client's and the spooler's store objects (each
// in its own process) keep each other's tables up to date.
#include <string.h>

#include <string>
#include <vector>

#include "containers.h"
#include "msp/contents.h"
#include "msp/folder.h"
#include "msp/message.h"
#include "msp/notifblock.h"
#include "msp/parent.h"
#include "msp/store.h"
#include "msp/table.h"

namespace {

// Sets the key for table changes apart from StoreKey, since both are built from m_resourceUid.
const ULONG kTableKeyTag = 0xABCD;
// The events a client may ask for in Advise, the low eight bits. fnevExtended lies outside them,
// so a client cannot subscribe to the private channel that SubscribePrivate uses.
const ULONG kObjectEvents = 0xFF;

// A notification key over `size` bytes.
std::vector<BYTE> Key(const void *bytes, ULONG size)
{
    // The layout of a MAPI NOTIFKEY: a byte count, then the bytes. The 20 bytes of TableKey, for
    // example, give a vector of 24 whose first four hold the number 20.
    std::vector<BYTE> key(sizeof(ULONG) + size);
    memcpy(key.data(), &size, sizeof size);
    memcpy(key.data() + sizeof size, bytes, size);
    return key;
}
// Points into the vector, so the vector must stay alive and unchanged until the MAPI call that
// uses the key returns.
LPNOTIFKEY KeyPtr(std::vector<BYTE> &key)
{
    return (LPNOTIFKEY)key.data();
}

// The standard key of an entry: its identifier with the padding cleared.
std::vector<BYTE> EntryKey(const EID *eid)
{
    // Works on a copy, so the caller's identifier keeps its padding. Without the clearing, two
    // identifiers of one object that differ only in padding would give different keys, and a
    // subscriber would miss its notifications.
    EID key = *eid;
    memset(key.padding, 0, sizeof key.padding);
    return Key(&key, sizeof key);
}

bool IsOurMessage(LPMESSAGE message)
{
    return message && MapiCanRead(message, sizeof(void *));
}

}  // namespace

std::vector<BYTE> IMS::StoreKey() const
{
    return Key(m_resourceUid, sizeof m_resourceUid);
}

std::vector<BYTE> IMS::TableKey() const
{
    BYTE bytes[20];
    // The 4 tag bytes and 16 identifier bytes fill the array exactly; a longer tag needs a larger
    // array and a new offset for the second copy.
    memcpy(bytes, &kTableKeyTag, 4);
    memcpy(bytes + 4, m_resourceUid, 16);
    return Key(bytes, sizeof bytes);
}

// Takes the identifier as it stands, padding included, where EntryKey clears it. Subscriber and
// sender both build the key here, so a change to its form has to be made in this one place to keep
// them matching.
std::vector<BYTE> IMS::OutboxKey() const
{
    return Key(&m_outboxId, sizeof m_outboxId);
}

// With an entry identifier the client hears of that folder or message; with size 0 it hears of the
// whole store, through StoreKey. NotifyNewMail posts under both kinds of key. On failure
// *connection is 0, provided the arguments passed the first checks.
STDMETHODIMP IMS::Advise(ULONG size, LPENTRYID entryId, ULONG mask, LPMAPIADVISESINK sink, ULONG *connection)
{
    Trace("Advise");
    if ((size && !MapiCanRead(entryId, size)) || !MapiCanWrite(connection, sizeof *connection) ||
        !MapiCanRead(sink, sizeof(void *)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (mask & ~kObjectEvents)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    CSLockOut();
    *connection = 0;
    SCODE sc = S_OK;
    std::vector<BYTE> key;
    if (size) {
        const EID *eid = (const EID *)entryId;
        if (size != sizeof(EID) || FIsInvalidEID(size, entryId))
            sc = SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
        else if (!FIsFolder(eid) && !FIsMessage(eid))
            sc = SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
        else
            key = EntryKey(eid);
    } else {
        key = StoreKey();
    }
    // The tests on sc keep the first error: a bad identifier is not overwritten by the lack of a
    // support object, and nothing is subscribed with an empty key.
    if (sc == S_OK && !m_support)
        sc = SetErrorStatus(MAPI_E_CALL_FAILED, QMC_ERR_STORE_CALL);
    if (sc == S_OK && (sc = m_support->Subscribe(KeyPtr(key), mask, 0, sink, connection)) != S_OK)
        SetErrorStatus(sc, QMC_ERR_STORE_CALL);
    CSUnLock();
    return sc;
}

// Also accepts the store's own private connections. When one of those is ended, its number and
// sink are cleared too, so that GetOutgoingQueue can subscribe afresh and EndPrivateNotifications
// does not end it twice.
STDMETHODIMP IMS::Unadvise(ULONG connection)
{
    Trace("Unadvise");
    if (!connection)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    CSLockOut();
    SCODE sc = m_support ? m_support->Unsubscribe(connection) : SetErrorStatus(MAPI_E_CALL_FAILED, QMC_ERR_STORE_CALL);
    LPMAPIADVISESINK ended = nullptr;
    if (connection == m_queueConnection) {
        m_queueConnection = 0;
        ended = m_queueSink;
        m_queueSink = nullptr;
    }
    if (connection == m_tableConnection) {
        m_tableConnection = 0;
        ended = m_tableSink;
        m_tableSink = nullptr;
    }
    CSUnLock();
    // Done after the lock is given back, because the callbacks behind these sinks take the store's
    // lock themselves. A null sink, the usual case for a client's connection, is ignored.
    EndPrivateSink(ended);
    return sc;
}

// Receive folders: which folder receives which message class, kept in the
// folder records for the life of the store object.
STDMETHODIMP IMS::SetReceiveFolder(LPTSTR messageClass, ULONG flags, ULONG size, LPENTRYID id)
{
    Trace("SetReceiveFolder");
    if (!IsWritable())
        return SetErrorStatus(MAPI_E_NO_ACCESS, QMC_ERR_STORE_CALL);
    // Class names are kept and compared as 8-bit text, so a wide string is refused before it is
    // read.
    if (flags & MAPI_UNICODE)
        return SetErrorStatus(MAPI_E_BAD_CHARWIDTH, QMC_ERR_INVALID_PARAMETER);
    const char *text = (const char *)messageClass;
    if (text && !MapiCanRead(text, 1))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    // With neither a folder nor a class there is nothing to act on; an empty class is allowed only
    // along with a folder.
    if (!id && (!text || !*text))
        return SetErrorStatus(MAPI_E_CALL_FAILED, QMC_ERR_STORE_CALL);
    if (id && (size != sizeof(EID) || !MapiCanRead(id, size) || FIsInvalidEID(size, id)))
        return SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
    if (!text)
        text = "IPM";
    // A slot holds 79 characters and its terminator: a longer class is refused, not cut.
    if (strnlen(text, RECEIVE_CLASS_SIZE) >= RECEIVE_CLASS_SIZE)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (!id)
        return S_OK;
    // The arguments have passed by now; from here on the folder records are read and changed,
    // which needs the lock.
    CSLockOut();
    FolderRec *found = FindFolderRec((const EID *)id);
    SCODE sc = S_OK;
    if (!found) {
        sc = SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
    } else {
        found->receiveFolder = TRUE;
        // A class belongs to one folder at a time, so it is first taken from whichever record
        // holds it, the target's own included. The comparison ignores case: setting "ipm.note"
        // removes a held "IPM.Note". This also keeps the target from holding the class twice.
        for (ULONG slot = 1; slot <= m_highestFolder; ++slot) {
            FolderRec *rec = &m_folderRecs[slot];
            for (char *&held : rec->receiveClass)
                if (held && lstrcmpiA(held, text) == 0) {
                    m_mem.free(held);
                    held = nullptr;
                }
        }
        char **free = nullptr;
        for (char *&held : found->receiveClass)
            if (!held && !free)
                free = &held;
        // Every place in this folder is taken by another class: the one at index 4 gives way to
        // the new class. The pointer is nulled after the free so that a failed allocation does not
        // leave it dangling.
        if (!free) {
            free = &found->receiveClass[4];
            m_mem.free(*free);
            *free = nullptr;
        }
        // The full slot size is allocated whatever the length of the text. The length check above
        // ensures that lstrcpynA has room for the text and its terminator and cuts nothing.
        if ((sc = m_mem.allocate(RECEIVE_CLASS_SIZE, (void **)free)) != S_OK)
            SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
        else
            lstrcpynA(*free, text, RECEIVE_CLASS_SIZE);
    }
    CSUnLock();
    return sc;
}

// Looks through the records for a place holding this class, ignoring case, and falls back to the
// Inbox. After a fallback explicitClass stays null, which tells the caller that no folder was set
// for the class.
STDMETHODIMP IMS::GetReceiveFolder(LPTSTR messageClass, ULONG flags, ULONG *size, LPENTRYID *id,
                                   LPTSTR *explicitClass)
{
    Trace("GetReceiveFolder");
    if (!MapiCanWrite(size, sizeof *size) || !MapiCanWrite(id, sizeof *id) ||
        (explicitClass && !MapiCanWrite(explicitClass, sizeof *explicitClass)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *size = 0;
    *id = nullptr;
    if (explicitClass)
        *explicitClass = nullptr;
    if (flags & MAPI_UNICODE)
        return SetErrorStatus(MAPI_E_BAD_CHARWIDTH, QMC_ERR_INVALID_PARAMETER);
    // A null or unreadable class is looked up as "IPM", the same default SetReceiveFolder uses for
    // a null class.
    const char *text = messageClass && MapiCanRead(messageClass, 1) ? (const char *)messageClass : "IPM";
    CSLockOut();
    const FolderRec *match = nullptr;
    const char *stored = nullptr;
    for (ULONG slot = 1; slot <= m_highestFolder && !match; ++slot)
        for (const char *held : m_folderRecs[slot].receiveClass)
            if (held && lstrcmpiA(held, text) == 0) {
                match = &m_folderRecs[slot];
                stored = held;
                break;
            }
    EID *eid = nullptr;
    SCODE sc = FolderEID(match ? match : &m_folderRecs[SLOT_INBOX], &eid);
    // The class is copied because the stored text can be freed by a later SetReceiveFolder, while
    // the caller keeps its copy.
    if (sc == S_OK && match && explicitClass) {
        char *copy = nullptr;
        if ((sc = m_mem.allocate((ULONG)strlen(stored) + 1, (void **)&copy)) == S_OK) {
            strcpy(copy, stored);
            *explicitClass = (LPTSTR)copy;
        }
    }
    if (sc == S_OK) {
        *size = sizeof(EID);
        *id = (LPENTRYID)eid;
    } else {
        // Reached when the copy of the class failed after the identifier was made. *size and *id
        // are still 0 and null, so the caller has nothing to free.
        if (eid)
            m_mem.free(eid);
        SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    }
    CSUnLock();
    return sc;
}

STDMETHODIMP IMS::GetReceiveFolderTable(ULONG, LPMAPITABLE *)
{
    Trace("GetReceiveFolderTable");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

// The spooler's queue: a table over the Outbox, renewed when the other
// store tells of a change.
SCODE IMS::NewOutgoingTableData(MSTABLE **out)
{
    if (out)
        *out = nullptr;
    // The table is made on first use and kept in m_outgoing, so later calls share one table and
    // its position. A failed attempt leaves the field null, and the next call tries again.
    if (!m_outgoing) {
        LPUNKNOWN unknown = nullptr;
        ULONG type = 0;
        SCODE sc = OpenEntry(sizeof m_outboxId, (LPENTRYID)&m_outboxId, nullptr, MAPI_MODIFY, &type, &unknown);
        if (sc != S_OK)
            return sc;
        FLDR *outbox = (FLDR *)(IMAPIFolder *)unknown;
        sc = NewContentsTable(outbox, MSTABLE_OUTGOING, &m_outgoing);
        outbox->Release();  // the table holds its folder
        if (sc != S_OK) {
            m_outgoing = nullptr;
            return SetErrorStatus(sc, QMC_ERR_CONTENTS_TABLE);
        }
    }
    if (out) {
        // The caller gets a reference of its own; the one in m_outgoing lasts until
        // ReleaseOutgoingTable.
        m_outgoing->AddRef();
        *out = m_outgoing;
    }
    return S_OK;
}

// For the spooler's store object alone: other clients get MAPI_E_NO_SUPPORT. Besides handing out
// the shared table, it makes sure the store is subscribed to queue changes, without which
// OutQueueUpdate would not be called to refresh the table.
STDMETHODIMP IMS::GetOutgoingQueue(ULONG flags, LPMAPITABLE *table)
{
    Trace("GetOutgoingQueue");
    if (!MapiCanWrite(table, sizeof *table))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *table = nullptr;
    if (!m_spooler)
        return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
    if (flags)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    CSLockOut();
    MSTABLE *queue = nullptr;
    SCODE sc = NewOutgoingTableData(&queue);
    // HrSetupPrivateNotifications may have subscribed already; a nonzero connection prevents a
    // second subscription, which would report each change twice.
    if (sc == S_OK && !m_queueConnection)
        sc = SubscribePrivate(OutboxKey(), &m_queueConnection, &m_queueSink, OutQueueUpdate);
    // Only the caller's reference is dropped. The table stays in m_outgoing for the next call,
    // which tries the subscription again.
    if (sc != S_OK && queue) {
        queue->Release();
        queue = nullptr;
    }
    CSUnLock();
    *table = queue;
    return sc;
}

// Wraps the callback in a sink and subscribes it for fnevExtended, the event that carries the
// private blocks. Whatever the outcome, the sink held in *kept before is ended and replaced, by
// null on failure, so a caller must not go on using the old one.
SCODE IMS::SubscribePrivate(std::vector<BYTE> key, ULONG *connection, LPMAPIADVISESINK *kept, NotifCallback callback)
{
    if (!m_support)
        return SetErrorStatus(MAPI_E_CALL_FAILED, QMC_ERR_STORE_CALL);
    LPMAPIADVISESINK sink = nullptr;
    SCODE sc = NewCallbackSink(callback, this, &sink);
    if (sc == S_OK && (sc = m_support->Subscribe(KeyPtr(key), fnevExtended, 0, sink, connection)) != S_OK) {
        sink->Release();
        sink = nullptr;
    }
    // The store keeps the sink to detach it before it goes.
    EndPrivateSink(*kept);
    *kept = sink;
    return sc == S_OK ? S_OK : SetErrorStatus(sc, QMC_ERR_STORE_CALL);
}

void IMS::EndPrivateSink(LPMAPIADVISESINK sink)
{
    if (!sink)
        return;
    // Detaching comes first because releasing this reference need not destroy the sink: MAPI may
    // still hold one, and an attached sink would go on calling into the store.
    DetachCallbackSink(sink);
    sink->Release();
}

// Either both channels are open on return or neither is: if the table subscription fails, the
// queue subscription made just before is undone. Unsubscribe is called without a test because that
// first success needed m_support.
SCODE IMS::HrSetupPrivateNotifications()
{
    Trace("HrSetupPrivateNotifications");
    SCODE sc = SubscribePrivate(OutboxKey(), &m_queueConnection, &m_queueSink, OutQueueUpdate);
    if (sc == S_OK &&
        (sc = SubscribePrivate(TableKey(), &m_tableConnection, &m_tableSink, TblNotifCallback)) != S_OK) {
        m_support->Unsubscribe(m_queueConnection);
        m_queueConnection = 0;
        EndPrivateSink(m_queueSink);
        m_queueSink = nullptr;
    }
    return sc;
}

// The connections and sinks are taken out of the fields under the lock, so a second call finds
// zeros and nulls and does nothing. The sinks are ended outside it, as in Unadvise, because their
// callbacks wait for the same lock.
void IMS::EndPrivateNotifications()
{
    CSLockOut();
    if (m_support) {
        for (ULONG *connection : {&m_queueConnection, &m_tableConnection})
            if (*connection)
                m_support->Unsubscribe(*connection);
    }
    m_queueConnection = m_tableConnection = 0;
    LPMAPIADVISESINK sinks[] = {m_queueSink, m_tableSink};
    m_queueSink = m_tableSink = nullptr;
    CSUnLock();
    // MAPI may be delivering through them still: a call under way ends
    // before the store can go, later ones do nothing.
    for (LPMAPIADVISESINK sink : sinks)
        EndPrivateSink(sink);
}

void IMS::ReleaseOutgoingTable()
{
    MSTABLE *outgoing = m_outgoing;
    // Cleared before the release, since releasing the last reference runs MSTABLE::FinalRelease,
    // which calls back to the table's owner; code run from there finds no half-destroyed table
    // here.
    m_outgoing = nullptr;
    if (outgoing)
        outgoing->Release();
}

// Tells every store object of this database that a queued message came,
// changed (`row` its identifier) or went.
SCODE IMS::HrUpdateOutgoingQueue(const EID *row, ULONG event)
{
    Trace("HrUpdateOutgoingQueue");
    if (!m_support)
        return S_OK;
    // The change is described as an ordinary table notification, flattened into a block of bytes
    // and sent inside an extended one. OutQueueUpdate undoes this, so the head size and event type
    // used here must match those it passes to ReadNotifBlock.
    NOTIFICATION n = {};
    SPropValue index = {};
    index.ulPropTag = PR_INSTANCE_KEY;
    index.Value.bin.cb = sizeof *row;
    index.Value.bin.lpb = (BYTE *)row;
    n.ulEventType = fnevTableModified;
    n.info.tab.ulTableEvent = event;
    n.info.tab.propIndex = index;
    n.info.tab.propPrior.ulPropTag = PR_NULL;
    std::vector<BYTE> block;
    SCODE sc = BuildNotifBlock(n, sizeof(OutgoingNotifHead), &block);
    if (sc != S_OK)
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    NOTIFICATION ext = {};
    ext.ulEventType = fnevExtended;
    ext.info.ext = {0, (ULONG)block.size(), block.data()};
    std::vector<BYTE> key = OutboxKey();
    ULONG flags = 0;
    sc = m_support->Notify(KeyPtr(key), 1, &ext, &flags);
    return sc == S_OK ? S_OK : SetErrorStatus(sc, QMC_ERR_STORE_CALL);
}

// Sends one table change to the store objects listening on TableKey, with the row's folder as the
// parent. Without a support object there is nobody to tell, and that counts as success.
SCODE IMS::HrSendNotif(const EID *parent, const EID *id, ULONG event, ULONG objectType)
{
    if (!m_support)
        return S_OK;
    NOTIFICATION n = {};
    n.ulEventType = fnevObjectModified;
    n.info.obj.cbEntryID = sizeof *id;
    n.info.obj.lpEntryID = (LPENTRYID)id;
    n.info.obj.ulObjType = objectType;
    n.info.obj.cbParentID = sizeof *parent;
    n.info.obj.lpParentID = (LPENTRYID)parent;
    std::vector<BYTE> block;
    SCODE sc = BuildNotifBlock(n, sizeof(TableNotifHead), &block);
    if (sc != S_OK)
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    // An object notification has no field for the table event, so it travels at the start of the
    // block, where TblNotifCallback picks it up as head.event.
    memcpy(block.data(), &event, sizeof event);
    NOTIFICATION ext = {};
    ext.ulEventType = fnevExtended;
    ext.info.ext = {0, (ULONG)block.size(), block.data()};
    std::vector<BYTE> key = TableKey();
    ULONG flags = 0;
    // While Notify runs, a notice that comes back to this same object is dropped by
    // TblNotifCallback; otherwise its tables would hear of their own change a second time.
    m_sendingTable = TRUE;
    sc = m_support->Notify(KeyPtr(key), 1, &ext, &flags);
    m_sendingTable = FALSE;
    return sc == S_OK ? S_OK : SetErrorStatus(sc, QMC_ERR_STORE_CALL);
}

// A queue change told by a store object of this database (this one too):
// the outgoing table recounts and tells its sinks.
ULONG IMS::OutQueueUpdate(void *context, ULONG count, LPNOTIFICATION notifications)
{
    IMS *self = (IMS *)context;
    if (count != 1 || notifications->ulEventType != fnevExtended || notifications->info.ext.ulEvent != 0)
        return 0;
    std::vector<BYTE> copy;
    NOTIFICATION *n = nullptr;
    if (ReadNotifBlock(notifications->info.ext.pbEventParameters, notifications->info.ext.cb,
                       sizeof(OutgoingNotifHead), fnevTableModified, &copy, &n) != S_OK)
        return 0;
    self->CSLockOut();
    // The client's store may be subscribed without having opened the queue, so there may be no
    // table to refresh.
    if (self->m_outgoing) {
        const SBinary &key = n->info.tab.propIndex.Value.bin;
        // An index that is not exactly one EID is passed on as null: the table still recounts, and
        // its sinks get an empty index.
        const EID *row = key.cb == sizeof(EID) ? (const EID *)key.lpb : nullptr;
        self->m_outgoing->RowsChanged(n->info.tab.ulTableEvent, row);
    }
    self->CSUnLock();
    return 0;
}

// A folder row changed in another store object of this database: this
// store's tables hear of it as if the change were its own.
ULONG IMS::TblNotifCallback(void *context, ULONG count, LPNOTIFICATION notifications)
{
    IMS *self = (IMS *)context;
    if (count != 1 || notifications->ulEventType != fnevExtended || notifications->info.ext.ulEvent != 0 ||
        self->m_sendingTable)
        return 0;
    std::vector<BYTE> copy;
    NOTIFICATION *n = nullptr;
    const BYTE *block = notifications->info.ext.pbEventParameters;
    if (ReadNotifBlock(block, notifications->info.ext.cb, sizeof(TableNotifHead), fnevObjectModified, &copy, &n) !=
        S_OK)
        return 0;
    TableNotifHead head;
    // Copied out, not read in place, because the bytes of the block need not be aligned for the
    // structure.
    memcpy(&head, block, sizeof head);
    const OBJECT_NOTIFICATION &o = n->info.obj;
    // The sizes are checked before the next lines copy each identifier as a whole EID.
    if ((o.ulObjType != MAPI_FOLDER && o.ulObjType != MAPI_MESSAGE) || o.cbEntryID != sizeof(EID) ||
        o.cbParentID != sizeof(EID))
        return 0;
    // Local copies, because LocalizeEID takes them by pointer to turn them into this store's
    // identifiers.
    EID parent = *(const EID *)o.lpParentID, id = *(const EID *)o.lpEntryID;
    if (self->FIsInvalidEID(sizeof(EID), (const ENTRYID *)&parent) || !FIsFolder(&parent) ||
        self->FIsInvalidEID(sizeof(EID), (const ENTRYID *)&id))
        return 0;
    self->CSLockOut();
    // The other store numbers its folders its own way: the rows are told
    // under this store's identifiers, a folder it made loaded here first.
    const bool folderGone = o.ulObjType == MAPI_FOLDER && head.event == TABLE_ROW_DELETED;
    // For a deleted folder the second argument is false, since there is nothing left to load. If
    // either identifier has no local form, the tables are not told.
    if (self->LocalizeEID(&parent, !folderGone) && self->LocalizeEID(&id, !folderGone)) {
        // A folder's records go first, so the rows above tell what their
        // folders hold without it.
        if (folderGone)
            self->RemoveFolderRecords(id.ownNoteId);
        // Set for the length of this one call and under the lock, which marks the change as
        // another store's while TableChange handles it.
        self->m_applyingRemote = TRUE;
        self->TableChange(&parent, &id, head.event, (LONG)id.own.b - 1, o.ulObjType);
        self->m_applyingRemote = FALSE;
    }
    self->CSUnLock();
    return 0;
}

STDMETHODIMP IMS::SetLockState(LPMESSAGE message, ULONG lockState)
{
    Trace("SetLockState");
    if (!m_spooler)
        return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
    if (lockState != MSG_LOCKED && lockState != MSG_UNLOCKED)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    if (!IsOurMessage(message))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    CSLockOut();
    ULONG flags = 0;
    SCODE sc = HrGetSingleProp(message, m_mem.free, PR_MESSAGE_FLAGS, &flags);
    if (sc != S_OK) {
        CSUnLock();
        return SetErrorStatus(sc, 87);
    }
    if (!(flags & MSGFLAG_SUBMIT)) {
        CSUnLock();
        return SetErrorStatus(MAPI_E_NOT_IN_QUEUE, 121);
    }
    // Starts at 0 and the result of the read is not tested, so a message without the property
    // counts as unlocked.
    ULONG submit = 0;
    HrGetSingleProp(message, m_mem.free, PR_SUBMIT_FLAGS, &submit);
    bool locked = (submit & SUBMITFLAG_LOCKED) != 0;
    // Asking for the state the message is already in succeeds without saving anything.
    if (locked != (lockState == MSG_LOCKED)) {
        // The lock lives in the note, so every store object sees it.
        MESSAGE *ours = (MESSAGE *)message;
        sc = ours->SetMessageFlags(lockState == MSG_LOCKED ? 2 : 0, PR_SUBMIT_FLAGS, SUBMITFLAG_LOCKED);
        // Kept open for reading and writing, because the message belongs to the caller, who goes
        // on using it.
        if (sc == S_OK)
            sc = message->SaveChanges(KEEP_OPEN_READWRITE);
        if (sc != S_OK)
            SetErrorStatus(sc, QMC_ERR_PROFILE_WRITE);
    }
    CSUnLock();
    return sc;
}

STDMETHODIMP IMS::FinishedMsg(ULONG flags, ULONG size, LPENTRYID id)
{
    Trace("FinishedMsg");
    if (!m_spooler)
        return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
    if (flags)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    if (size != sizeof(EID) || !MapiCanRead(id, size) || FIsInvalidEID(size, id))
        return SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
    // Copied now, because the queue is told of this row at the very end, after the message itself
    // has been given away.
    EID eid = *(const EID *)id;
    LPUNKNOWN unknown = nullptr;
    ULONG type = 0;
    SCODE sc = OpenEntry(size, id, nullptr, MAPI_MODIFY, &type, &unknown);
    if (sc != S_OK)
        return sc;
    if (type != MAPI_MESSAGE) {
        unknown->Release();
        return SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_HANDLE);
    }
    MESSAGE *message = (MESSAGE *)(IMessage *)unknown;
    // Sent: no longer submitted nor unsent, read, and unlocked.
    sc = message->SetMessageFlags(5, PR_MESSAGE_FLAGS, MSGFLAG_SUBMIT | MSGFLAG_UNSENT);
    if (sc == S_OK)
        sc = message->SetMessageFlags(2, PR_MESSAGE_FLAGS, MSGFLAG_READ);
    if (sc == S_OK)
        sc = message->SetMessageFlags(0, PR_SUBMIT_FLAGS, SUBMITFLAG_LOCKED);
    // Saved only when all three flag changes worked, so the note is not stored half changed.
    if (sc == S_OK)
        sc = message->SaveChanges(KEEP_OPEN_READWRITE);
    if (sc != S_OK) {
        message->Release();
        return sc;
    }
    // MAPI's DoSentMail takes the message and releases it.
    sc = m_support ? m_support->DoSentMail(0, message) : MAPI_E_CALL_FAILED;
    if (sc != S_OK)
        SetErrorStatus(sc, QMC_ERR_STORE_CALL);
    // Told even when DoSentMail failed: the saved note is no longer submitted, so its row has left
    // the queue either way. The send error is the one returned if both steps fail.
    SCODE told = HrUpdateOutgoingQueue(&eid, TABLE_ROW_DELETED);
    return sc != S_OK ? sc : told;
}

STDMETHODIMP IMS::AbortSubmit(ULONG size, LPENTRYID id, ULONG flags)
{
    Trace("AbortSubmit");
    if (flags)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    if (size != sizeof(EID) || !MapiCanRead(id, size) || FIsInvalidEID(size, id))
        return SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
    CSLockOut();
    // The spooler may hold the message locked: open it as the spooler would.
    BOOL spooler = m_spooler;
    // Changed only under the store's lock and put back right after OpenEntry, before any result is
    // looked at, so no error path can leave a client's store marked as the spooler's.
    m_spooler = TRUE;
    LPUNKNOWN unknown = nullptr;
    ULONG type = 0;
    SCODE sc = OpenEntry(size, id, nullptr, MAPI_MODIFY, &type, &unknown);
    m_spooler = spooler;
    if (sc == S_OK && type != MAPI_MESSAGE)
        sc = SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_HANDLE);
    if (sc == S_OK) {
        MESSAGE *message = (MESSAGE *)(IMessage *)unknown;
        ULONG messageFlags = 0;
        // messageFlags starts at 0, so a message whose flags cannot be read is reported as not in
        // the queue.
        HrGetSingleProp(message, m_mem.free, PR_MESSAGE_FLAGS, &messageFlags);
        if (!(messageFlags & MSGFLAG_SUBMIT))
            sc = SetErrorStatus(MAPI_E_NOT_IN_QUEUE, 121);
        // Out of the queue: neither submitted nor locked any more.
        if (sc == S_OK)
            sc = message->SetMessageFlags(0, PR_SUBMIT_FLAGS, SUBMITFLAG_LOCKED);
        if (sc == S_OK)
            sc = message->SetMessageFlags(0, PR_MESSAGE_FLAGS, MSGFLAG_SUBMIT);
        if (sc == S_OK)
            sc = message->SaveChanges(KEEP_OPEN_READWRITE);
        // The queue hears of it last, once the change is saved, so that a table reading the rows
        // again finds the new state.
        if (sc == S_OK)
            sc = HrUpdateOutgoingQueue((const EID *)id, TABLE_ROW_DELETED);
    }
    // Also covers an object of the wrong type, which was opened and then refused.
    if (unknown)
        unknown->Release();
    CSUnLock();
    return sc;
}

// Passes the spooler's notification on unchanged, after checking that it names a message and a
// folder with valid identifiers.
STDMETHODIMP IMS::NotifyNewMail(LPNOTIFICATION notification)
{
    Trace("NotifyNewMail");
    if (!m_spooler)
        return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
    if (!MapiCanRead(notification, sizeof *notification))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    const NEWMAIL_NOTIFICATION &mail = notification->info.newmail;
    CSLockOut();
    SCODE sc = S_OK;
    if (mail.cbEntryID != sizeof(EID) || !MapiCanRead(mail.lpEntryID, sizeof(EID)) ||
        FIsInvalidEID(sizeof(EID), mail.lpEntryID) || !FIsMessage((const EID *)mail.lpEntryID) ||
        mail.cbParentID != sizeof(EID) || !MapiCanRead(mail.lpParentID, sizeof(EID)) ||
        FIsInvalidEID(sizeof(EID), mail.lpParentID) || !FIsFolder((const EID *)mail.lpParentID))
        sc = SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
    if (sc == S_OK && m_support) {
        std::vector<BYTE> folderKey = EntryKey((const EID *)mail.lpParentID), storeKey = StoreKey();
        ULONG flags = 0;
        // Posted under the folder's key and then the store's, so both clients watching the folder
        // and clients that called Advise with size 0 hear of the mail. If the first post fails the
        // second is not tried.
        sc = m_support->Notify(KeyPtr(folderKey), 1, notification, &flags);
        if (sc == S_OK)
            sc = m_support->Notify(KeyPtr(storeKey), 1, notification, &flags);
        if (sc != S_OK)
            SetErrorStatus(sc, QMC_ERR_STORE_CALL);
    }
    CSUnLock();
    return sc;
}
