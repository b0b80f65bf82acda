// IMS: the store object (IMsgStore) over a user's mail database: its
// properties, the folder table, the named-property map, the lists of open
// folders, messages and attachments, entry identifiers and OpenEntry.
#pragma once

#include "msp/folderrec.h"
#include "msp/helpers.h"
#include <mapiutil.h>

#include "msp/mapibase.h"
#include "msp/messagehost.h"
#include "msp/notifblock.h"

#include <vector>

class MSPLOGON;
class FLDR;
class IMS;
class MSTABLE;

// What the store's messages and attachments ask of it.
class StoreMessageHost final : public MessageHost {
public:
    explicit StoreMessageHost(IMS *store) : m_store(store) {}
    void CSLockOut() override;
    void CSUnLock() override;
    BOOL IsForSpooler() override;
    const uint8_t *ResourceUid() override;
    SCODE RegisterObject(IUnknown *object, BOOL attachment) override;
    SCODE DeregisterObject(IUnknown *object, BOOL attachment) override;
    SCODE MessageSaved(const EID &folder, NoteId note, BOOL first, ULONG messageFlags) override;
    void UnreadChanged(const EID &folder, NoteId note, LONG delta) override;
    BOOL SentFolderId(EID *out) override;
    BOOL StoreEntryId(std::vector<BYTE> *out) override;

private:
    EID MessageRow(const EID &folderId, NoteId note);
    IMS *m_store;
};

const ULONG STORE_ACCESS_WRITE = 2;
const ULONG STORE_ACCESS_LOGGED_OFF = 4;
const ULONG NAMED_MAP_SIZE = 50;
const ULONG STORE_PROP_COUNT = 17;

// Folder and store-level own statuses the store records.
enum {
    QMC_ERR_NAMED_ID = 53,
    QMC_ERR_TOO_MANY_NAMES = 65,
    QMC_ERR_NO_ACCESS = 33,
    QMC_ERR_GETPROPS = 92,
    QMC_ERR_DELETEPROPS = 106,
    QMC_ERR_MESSAGE_CREATE = 107,
    QMC_ERR_BUSY = 41,
    QMC_ERR_FOLDER_CREATE = 120,
    QMC_ERR_STORE_KEYS = 121,
    QMC_ERR_TITLE = 15,
};

class IMS final : public MapiObject<IMsgStore> {
public:
    IMS(const char *displayName, HINSTANCE instance, ULONG window, MSPLOGON *logon, LPMAPISUP support, ULONG access,
        BOOL spooler, const MapiMemRoutines &mem, LPMALLOC malloc, BOOL *failed);

    // IUnknown, IMAPIProp
    STDMETHODIMP QueryInterface(REFIID iid, void **out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR *error) override;
    STDMETHODIMP SaveChanges(ULONG flags) override;
    STDMETHODIMP GetProps(LPSPropTagArray tags, ULONG flags, ULONG *count, LPSPropValue *values) override;
    STDMETHODIMP GetPropList(ULONG flags, LPSPropTagArray *tags) override;
    STDMETHODIMP OpenProperty(ULONG tag, LPCIID iid, ULONG options, ULONG flags, LPUNKNOWN *out) override;
    STDMETHODIMP SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray *problems) override;
    STDMETHODIMP DeleteProps(LPSPropTagArray tags, LPSPropProblemArray *problems) override;
    STDMETHODIMP CopyTo(ULONG ciidExclude, LPCIID exclude, LPSPropTagArray excludeProps, ULONG uiParam,
                        LPMAPIPROGRESS progress, LPCIID iid, LPVOID dest, ULONG flags,
                        LPSPropProblemArray *problems) override;
    STDMETHODIMP CopyProps(LPSPropTagArray include, ULONG uiParam, LPMAPIPROGRESS progress, LPCIID iid,
                           LPVOID dest, ULONG flags, LPSPropProblemArray *problems) override;
    STDMETHODIMP GetNamesFromIDs(LPSPropTagArray *tags, LPGUID guid, ULONG flags, ULONG *count,
                                 LPMAPINAMEID **names) override;
    STDMETHODIMP GetIDsFromNames(ULONG count, LPMAPINAMEID *names, ULONG flags, LPSPropTagArray *tags) override;
    // IMsgStore
    STDMETHODIMP Advise(ULONG cbEntryID, LPENTRYID entryId, ULONG mask, LPMAPIADVISESINK sink,
                        ULONG *connection) override;
    STDMETHODIMP Unadvise(ULONG connection) override;
    STDMETHODIMP CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG flags,
                                 ULONG *result) override;
    STDMETHODIMP OpenEntry(ULONG size, LPENTRYID id, LPCIID iid, ULONG flags, ULONG *type,
                           LPUNKNOWN *out) override;
    STDMETHODIMP SetReceiveFolder(LPTSTR messageClass, ULONG flags, ULONG size, LPENTRYID id) override;
    STDMETHODIMP GetReceiveFolder(LPTSTR messageClass, ULONG flags, ULONG *size, LPENTRYID *id,
                                  LPTSTR *explicitClass) override;
    STDMETHODIMP GetReceiveFolderTable(ULONG flags, LPMAPITABLE *table) override;
    STDMETHODIMP StoreLogoff(ULONG *flags) override;
    STDMETHODIMP AbortSubmit(ULONG size, LPENTRYID id, ULONG flags) override;
    STDMETHODIMP GetOutgoingQueue(ULONG flags, LPMAPITABLE *table) override;
    STDMETHODIMP SetLockState(LPMESSAGE message, ULONG lockState) override;
    STDMETHODIMP FinishedMsg(ULONG flags, ULONG size, LPENTRYID id) override;
    STDMETHODIMP NotifyNewMail(LPNOTIFICATION notification) override;

    // Creation steps (the provider's NewIMS): the resource uid from the
    // database id, the wrapped entry identifier, the folder table and the 17
    // properties. Failures record and answer their SCODE.
    StatusWord BuildResourceUID();
    SCODE SetEntryID(ULONG size, const ENTRYID *id);
    void ResetFolderTable();
    SCODE InitIMSProps(const char *account);

    // For the objects of the store.
    BOOL FIsInvalidEID(ULONG size, const ENTRYID *id) const;
    void GetResourceUID(BYTE uid[16]) const { memcpy(uid, m_resourceUid, 16); }
    const BYTE *ResourceUID() const { return m_resourceUid; }
    void GetEntryID(ULONG *size, BYTE **id) const { *size = m_entryIdSize; *id = m_entryId; }
    SCODE GetStoreEntryID(ULONG *count, LPSPropValue *values);
    SCODE RegisterIFLDR(void *folder);
    SCODE DeregisterIFLDR(void *folder);
    SCODE RegisterIMSG(void *message);
    SCODE DeregisterIMSG(void *message);
    SCODE RegisterIATCH(void *attach);
    SCODE DeregisterIATCH(void *attach);
    CONS *GetlpconsIFLDR() const { return m_folders; }
    CONS *GetlpconsIMSG() const { return m_messages; }
    const char *GetStorePath() const { return m_displayName; }
    LPMALLOC GetlpMalloc() const { return m_malloc; }
    MemHandle GetRootFolder() const { return m_container; }
    MemHandle GetSessionHandle() const { return m_session; }
    HINSTANCE GetInstHandle() const { return m_instance; }
    ULONG GetHandleParentWin() const { return m_window; }
    LPMAPISUP GetMAPISup() const { return m_support; }
    void InvalidateMAPISup() { m_support = nullptr; }
    BOOL fIsforSpooler() const { return m_spooler; }
    BOOL IsWritable() const { return (m_access & STORE_ACCESS_WRITE) != 0; }
    const MapiMemRoutines &Mem() const { return m_mem; }
    void SetCurActiveFolderRef(const qmcRef &own, const qmcRef &parent, NoteId noteId);
    void GetCurActiveFolderRef(qmcRef *own, qmcRef *parent, NoteId *noteId) const;
    CRITICAL_SECTION *StoreLock() { return &m_cs; }
    void CSLockOut() { EnterCriticalSection(&m_cs); }
    void CSUnLock() { LeaveCriticalSection(&m_cs); }
    void DetachLogon() { m_logon = nullptr; }
    MessageHost *Host() { return &m_messageHost; }
    // Closes the store: what it holds goes, holders' later calls answer
    // MAPI_E_INVALID_OBJECT. Called with the store's lock held, its private
    // notifications ended before (EndPrivateNotifications, outside the lock).
    void CloseIMS();

    // The folder table (6.171).
    FolderRec *Folder(ULONG slot) { return slot < FOLDER_SLOTS ? &m_folderRecs[slot] : nullptr; }
    ULONG HighestFolder() const { return m_highestFolder; }
    void SetHighestFolder(ULONG slot) { m_highestFolder = slot; }
    ULONG ValidFolderMask() const { return m_validMask; }
    // The record whose references and note id the folder identifier names (slots 1 up); null when none.
    FolderRec *FindFolderRec(const EID *eid);
    void ResetFolderRec(FolderRec *rec, bool root);
    BOOL FolderExists(NoteId parentNoteId, const char *name, const char *parentName, ULONG *slot);
    StatusWord LoadFolderInfo(const void *summary, NoteId noteId, const char *name, BOOL isFolder);
    StatusWord InitializeFolderHierarchy();
    BOOL IsOmbraFolderOrView(const void *summary, BOOL *isFolder);
    // A folder's unread count: the unread table's entries among the view's documents.
    StatusWord QueryUnreadMailCount(MemHandle container, NoteId viewId, ULONG *count);
    // A folder identifier of this store from a record (type 1; the root: type 0).
    SCODE FolderEID(const FolderRec *rec, EID **out);

    // Changes of a folder's rows: the hierarchy tables of the open folders and
    // the sinks of their contents tables hear of them.
    SCODE TableChange(const EID *folderId, const EID *rowId, ULONG event, LONG depth, ULONG objectType);
    // A folder moved in the database: its records and those under it are
    // reset, then loaded again from the database under their new path and
    // announced to `dest`'s tables.
    void RemoveFolderRecords(NoteId noteId);
    SCODE ReloadFolder(NoteId noteId, FLDR *dest);
    // The records of folder note `noteId` and the folders under it, loaded
    // from the database by their titles; MAPI_E_NOT_FOUND when it is no folder.
    SCODE LoadFolderTree(NoteId noteId);
    // Another store object of the database numbers its folders its own way:
    // a folder is the same when its note is. The record of folder note
    // `noteId` (loaded when this store has none yet and `load`), or null.
    FolderRec *FolderRecByNote(NoteId noteId, bool load);
    // The record a folder identifier names: by its references, else by its note.
    FolderRec *FolderRecOf(const EID *eid, bool load);
    // Makes a folder's or message's identifier from another store object of
    // the database this store's own; false when it names no folder here.
    bool LocalizeEID(EID *eid, bool load);

    // The private notifications by which the client's and the spooler's
    // store objects of one database keep each other's tables up to date
    // (storequeue.cpp): subscribed at logon, ended at close.
    SCODE HrSetupPrivateNotifications();
    void EndPrivateNotifications();
    // The close: the spooler's outgoing table goes.
    void ReleaseOutgoingTable();
    // A queued message came, changed or went (`row` its identifier).
    SCODE HrUpdateOutgoingQueue(const EID *row, ULONG event);
    // A row of a folder's tables changed: the other store objects hear of it.
    SCODE HrSendNotif(const EID *parent, const EID *id, ULONG event, ULONG objectType);

    void FinalRelease();

private:
    ~IMS();
    SCODE NameToIDMapLookup(ULONG flags, const MAPINAMEID *name, ULONG *tag);
    SCODE OpenFolderEntry(const EID *eid, ULONG flags, LPCIID iid, FolderRec *rec, const EID *parent, FLDR **out);
    void FreeFolderRec(FolderRec *rec);
    void InvalidateList(CONS **list, void (*invalidate)(void *));
    void FreeNamedMap();
    std::vector<BYTE> StoreKey() const;
    std::vector<BYTE> TableKey() const;
    std::vector<BYTE> OutboxKey() const;
    SCODE NewOutgoingTableData(MSTABLE **out);
    SCODE SubscribePrivate(std::vector<BYTE> key, ULONG *connection, LPMAPIADVISESINK *sink, NotifCallback callback);
    // Ends one private subscription's sink, outside the store's lock.
    static void EndPrivateSink(LPMAPIADVISESINK sink);
    static ULONG OutQueueUpdate(void *store, ULONG count, LPNOTIFICATION notifications);
    static ULONG TblNotifCallback(void *store, ULONG count, LPNOTIFICATION notifications);

    ULONG m_window;
    ULONG m_access;
    BOOL m_spooler;
    char *m_displayName = nullptr;
    BYTE m_resourceUid[16] = {};
    MSPLOGON *m_logon;
    CONS *m_folders = nullptr, *m_messages = nullptr, *m_attachments = nullptr;
    ULONG m_entryIdSize = 0;
    BYTE *m_entryId = nullptr;
    EID m_outboxId = {};
    struct NamedEntry {
        BOOL isString;
        GUID set;
        ULONG number;
        WCHAR *text;
        ULONG tag;
    };
    ULONG m_namedCount = 0;
    NamedEntry m_named[NAMED_MAP_SIZE] = {};
    ULONG m_validMask = 0;
    qmcRef m_activeOwn = {}, m_activeParent = {};
    NoteId m_activeNoteId = 0;
    BOOL m_hasActive = FALSE;
    CRITICAL_SECTION m_cs;
    LPMALLOC m_malloc;
    LPMAPISUP m_support;
    LPPROPDATA m_props = nullptr;
    MemHandle m_session, m_container;
    FolderRec m_folderRecs[FOLDER_SLOTS];
    ULONG m_highestFolder = FOLDER_FIXED_HIGHEST;
    BOOL m_closed = FALSE;
    StoreMessageHost m_messageHost{this};
    // The spooler's outgoing table (null until its first GetOutgoingQueue)
    // and the two private subscriptions.
    MSTABLE *m_outgoing = nullptr;
    ULONG m_queueConnection = 0, m_tableConnection = 0;
    LPMAPIADVISESINK m_queueSink = nullptr, m_tableSink = nullptr;  // detached before the store goes
    // Set while a change told by another store object is applied, so that it is not told again.
    BOOL m_applyingRemote = FALSE;
    // Set while this store object sends a table notification: its own
    // subscription hears it too, and its tables already know.
    BOOL m_sendingTable = FALSE;
};
