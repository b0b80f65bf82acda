/*
 * Implements the message store object that MAPI clients hold: its properties, its named property
 * map, the opening of folders and messages by entry identifier, and its orderly end. An identifier
 * is first matched against the store's UID, then resolved to a record in the folder table, from
 * which the folder object is made; a message is opened through its folder. Folders, messages and
 * attachments register in three lists, which CloseIMS walks to invalidate them before it frees
 * what they may use. Public methods take the store's lock around shared state, while helpers such
 * as NameToIDMapLookup rely on their caller holding it.
 */
#include "msp/store.h"

#include <mapiutil.h>
#include <string.h>

#include "containers.h"
#include "msp/folder.h"
#include "msp/logon.h"
#include "msp/messagefactory.h"
#include "msp/parent.h"
#include "msp/profile.h"
#include "views.h"

namespace {

// GetProps uses this list when the caller names no tags, and GetPropList returns it as it stands.
// Both copy the whole array, so its length and STORE_PROP_COUNT must stay in step.
const ULONG kStorePropTags[STORE_PROP_COUNT] = {
    PR_STORE_ENTRYID, PR_STORE_RECORD_KEY, PR_ENTRYID, PR_RECORD_KEY, PR_DISPLAY_NAME, PR_OMBRA_ACCOUNT,
    PR_STORE_SUPPORT_MASK, PR_OBJECT_TYPE, PR_IPM_SUBTREE_ENTRYID, PR_VALID_FOLDER_MASK, PR_IPM_OUTBOX_ENTRYID,
    PR_IPM_WASTEBASKET_ENTRYID, PR_IPM_SENTMAIL_ENTRYID, PR_MDB_PROVIDER, PR_FINDER_ENTRYID, PR_VIEWS_ENTRYID,
    PR_COMMON_VIEWS_ENTRYID,
};
const ULONG kStoreSupportMask = 0x1A9;
// IMsgStore has 27 methods; an invalidated store answers every one of them.
const ULONG kStoreMethods = 27;

// Laid out like an SPropTagArray but with room for the full list, so that GetProps can build one
// on the stack and cast its address.
struct StoreTags {
    ULONG cValues;
    ULONG aulPropTag[STORE_PROP_COUNT];
};

// The count has to be readable before it can tell how long the array is. The added 1 stands for
// the count itself: 3 tags need 16 bytes.
bool Readable(const SPropTagArray *tags)
{
    return MapiCanRead(tags, sizeof(ULONG)) && MapiCanRead(tags, sizeof(ULONG) * (tags->cValues + 1));
}

// These adapters give InvalidateList one signature for three kinds of object. The lists hold
// untyped pointers, so the pointer registered must be the very one the cast here expects: an FLDR
// for a folder, an IUnknown for the others.
void InvalidateFolderNode(void *folder)
{
    InvalidateThisFolder((FLDR *)folder);
}
void InvalidateMessageNode(void *object)
{
    InvalidateMessageObject((LPUNKNOWN)object);
}
void InvalidateAttachNode(void *attach)
{
    InvalidateThisAttach(attach);
    InvalidateMessageObject((LPUNKNOWN)attach);
}

}  // namespace

// The logon must not be null, since the initializers call it. A constructor has no return value,
// so a refused allocation is reported through `failed`; the lock is set up before that can happen,
// which leaves the object fit for FinalRelease either way.
IMS::IMS(const char *displayName, HINSTANCE instance, ULONG window, MSPLOGON *logon, LPMAPISUP support,
         ULONG access, BOOL spooler, const MapiMemRoutines &mem, LPMALLOC malloc, BOOL *failed)
    : MapiObject<IMsgStore>("IMS", mem, instance, &m_cs), m_window(window), m_access(access), m_spooler(spooler),
      m_logon(logon), m_malloc(malloc), m_support(support), m_session(logon->GetSessionHandle()),
      m_container(logon->GetRootFolder())
{
    Trace("IMS Constructor");
    InitializeCriticalSection(&m_cs);
    // Owned pointers in a record, such as parentEntryId, are freed when they are not null, so the
    // records must start out zeroed.
    memset(m_folderRecs, 0, sizeof m_folderRecs);
    *failed = FALSE;
    size_t n = strlen(displayName);
    // One byte more than the text and its zero need: for a name of 4 characters 6 bytes are
    // allocated and 5 copied.
    if (FAILED(m_mem.allocate((ULONG)n + 2, (void **)&m_displayName))) {
        m_displayName = nullptr;
        *failed = TRUE;
        return;
    }
    memcpy(m_displayName, displayName, n + 1);
}

IMS::~IMS()
{
    // Nothing is left to free: FinalRelease deletes the object after CloseIMS has given up what it
    // owned.
    Trace("~IMS Destructor");
}

STDMETHODIMP IMS::QueryInterface(REFIID iid, void **out)
{
    static const IID *const ids[] = {&IID_IMAPIProp, &IID_IMsgStore};
    return QueryInterfaceOf(iid, out, ids, 2);
}

STDMETHODIMP_(ULONG) IMS::AddRef()
{
    return AddRefOf();
}

STDMETHODIMP_(ULONG) IMS::Release()
{
    Trace("Release");
    CSLockOut();
    // The new count is kept in a local because FinalRelease may delete the object, after which
    // m_refs can no longer be read for the return value.
    ULONG refs = --m_refs;
    CSUnLock();
    if (refs == 0)
        FinalRelease();
    return refs;
}

void IMS::FinalRelease()
{
    // The private sinks end first, outside the lock: a notification under
    // way on MAPI's thread needs it to finish.
    EndPrivateNotifications();
    CSLockOut();
    if (!m_closed)
        CloseIMS();
    // The flag is read under the lock, which must then be left before it is destroyed: deleting a
    // critical section that is still owned is undefined.
    const bool closed = m_closed != FALSE;
    CSUnLock();
    if (closed) {
        DeleteCriticalSection(&m_cs);
        delete this;
    }
}

STDMETHODIMP IMS::GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR *error)
{
    return GetLastErrorOf(hr, flags, error);
}

StatusWord IMS::BuildResourceUID()
{
    Trace("BuildResourceUID");
    MCCB *mccb = nullptr;
    StatusWord status = qmcLockMCCB(m_container, &mccb);
    if (status)
        return status;
    TIMEDATE id = {};
    CoreStatus core = QSFDbIDGet(mccb->database, &id);
    // Unlocked before the result is looked at, so the failure path cannot leave the container
    // locked.
    qmcUnlockMCCB(mccb);
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    // FIsInvalidEID compares all 16 bytes, so those the database id does not fill must have a
    // fixed value. As this comes after the error check, a failure leaves the earlier UID
    // untouched.
    memset(m_resourceUid, 0, sizeof m_resourceUid);
    memcpy(m_resourceUid, &id, sizeof id);
    return 0;
}

SCODE IMS::SetEntryID(ULONG size, const ENTRYID *id)
{
    // The copy is made before the old identifier is freed: a refused allocation leaves the store
    // with the one it had, and `id` may even point at that old one.
    BYTE *copy = nullptr;
    if (SCODE sc = m_mem.allocate(size, (void **)&copy))
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    memcpy(copy, id, size);
    if (m_entryId)
        m_mem.free(m_entryId);
    m_entryId = copy;
    m_entryIdSize = size;
    return S_OK;
}

SCODE IMS::SaveChanges(ULONG flags)
{
    Trace("SaveChanges");
    // The two KEEP_OPEN flags contradict each other, so each is accepted alone but not both
    // together. FORCE_SAVE may go with either.
    if ((flags & ~(KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE | FORCE_SAVE)) ||
        (flags & (KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE)) == (KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    if (flags && !IsWritable())
        return SetErrorStatus(MAPI_E_NO_ACCESS, QMC_ERR_NO_ACCESS);
    if (!m_props)
        return SetErrorStatus(MAPI_E_NO_ACCESS, QMC_ERR_GETPROPS);
    SCODE sc = m_props->SaveChanges(flags);
    Trace("SaveChanges COMPLETED");
    return sc;
}

STDMETHODIMP IMS::GetProps(LPSPropTagArray tags, ULONG flags, ULONG *count, LPSPropValue *values)
{
    Trace("GetProps");
    if (!MapiCanWrite(count, sizeof *count) || !MapiCanWrite(values, sizeof *values) || (tags && !Readable(tags)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *count = 0;
    *values = nullptr;
    // An empty tag array asks for nothing and gets a count of 0 and a null array. A null `tags` is
    // a different request: it selects the full list below.
    if (tags && tags->cValues == 0)
        return S_OK;
    if (flags & MAPI_UNICODE)
        return MAPI_E_BAD_CHARWIDTH;
    StoreTags all = {STORE_PROP_COUNT, {}};
    memcpy(all.aulPropTag, kStorePropTags, sizeof kStorePropTags);
    CSLockOut();
    SCODE sc = m_props ? m_props->GetProps(tags ? tags : (LPSPropTagArray)&all, flags, count, values)
                       : MAPI_E_NO_ACCESS;
    // MAPI_W_ERRORS_RETURNED means that some of the tags had no value while the array is still
    // good, so it is passed on without being recorded as an error.
    if (sc != S_OK && sc != MAPI_W_ERRORS_RETURNED)
        SetErrorStatus(sc, QMC_ERR_GETPROPS);
    CSUnLock();
    return sc;
}

STDMETHODIMP IMS::GetPropList(ULONG, LPSPropTagArray *tags)
{
    Trace("GetPropList");
    if (!MapiCanWrite(tags, sizeof *tags))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    CSLockOut();
    // The array becomes the caller's to free. It comes from the fixed list, so this works even
    // when m_props is null.
    SCODE sc = m_mem.allocate(CbNewSPropTagArray(STORE_PROP_COUNT), (void **)tags);
    if (FAILED(sc)) {
        *tags = nullptr;
        SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    } else {
        (*tags)->cValues = STORE_PROP_COUNT;
        memcpy((*tags)->aulPropTag, kStorePropTags, sizeof kStorePropTags);
    }
    CSUnLock();
    return sc;
}

STDMETHODIMP IMS::OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN *)
{
    Trace("OpenProperty");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray *problems)
{
    Trace("SetProps");
    if ((count && (!values || !MapiCanRead(values, count * sizeof(SPropValue)))) ||
        (problems && !MapiCanWrite(problems, sizeof *problems)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (!m_props || !IsWritable())
        return SetErrorStatus(MAPI_E_NO_ACCESS, QMC_ERR_GETPROPS);
    CSLockOut();
    SCODE sc = m_props->SetProps(count, values, problems);
    // A change is saved at once, without the caller having to call SaveChanges. The result is then
    // that of the save, so a failure here can also mean that the values were accepted but not
    // written. DeleteProps works the same way.
    if (SUCCEEDED(sc))
        sc = SaveChanges(KEEP_OPEN_READWRITE);
    else
        SetErrorStatus(sc, QMC_ERR_PROFILE_WRITE);
    CSUnLock();
    return sc;
}

STDMETHODIMP IMS::DeleteProps(LPSPropTagArray tags, LPSPropProblemArray *problems)
{
    Trace("DeleteProps");
    if (!tags || !Readable(tags) || (problems && !MapiCanWrite(problems, sizeof *problems)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (!m_props || !IsWritable())
        return SetErrorStatus(MAPI_E_NO_ACCESS, QMC_ERR_GETPROPS);
    if (problems)
        *problems = nullptr;
    CSLockOut();
    SCODE sc = m_props->DeleteProps(tags, problems);
    if (SUCCEEDED(sc))
        sc = SaveChanges(KEEP_OPEN_READWRITE);
    else
        SetErrorStatus(sc, QMC_ERR_DELETEPROPS);
    CSUnLock();
    return sc;
}

STDMETHODIMP IMS::CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG, LPMAPIPROGRESS, LPCIID, LPVOID dest, ULONG flags,
                         LPSPropProblemArray *)
{
    Trace("CopyTo");
    if (!dest)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    // The arguments are judged before the refusal, so a malformed call gets its specific error and
    // a well-formed one MAPI_E_NO_SUPPORT.
    if (flags & ~(MAPI_MOVE | MAPI_NOREPLACE | MAPI_DIALOG))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::CopyProps(LPSPropTagArray, ULONG, LPMAPIPROGRESS, LPCIID, LPVOID dest, ULONG flags,
                            LPSPropProblemArray *)
{
    Trace("CopyProps");
    if (!dest)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(MAPI_MOVE | MAPI_NOREPLACE | MAPI_DIALOG))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::GetNamesFromIDs(LPSPropTagArray *, LPGUID, ULONG flags, ULONG *count, LPMAPINAMEID **)
{
    Trace("GetNamesFromIDs");
    if (!MapiCanWrite(count, sizeof *count))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::GetIDsFromNames(ULONG count, LPMAPINAMEID *names, ULONG flags, LPSPropTagArray *tags)
{
    Trace("GetIDsFromNames");
    if (!MapiCanWrite(tags, sizeof *tags))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~MAPI_CREATE)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    // Null names yield an empty tag array and S_OK, not a list of the names mapped so far.
    if (!names)
        count = 0;
    else if (!MapiCanRead(names, count * sizeof *names))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (count > 0xFFFF)
        return SetErrorStatus(MAPI_E_TOO_BIG, QMC_ERR_INVALID_PARAMETER);
    SCODE sc = m_mem.allocate(CbNewSPropTagArray(count), (void **)tags);
    if (FAILED(sc)) {
        *tags = nullptr;
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    }
    (*tags)->cValues = count;
    CSLockOut();
    bool unmapped = false;
    for (ULONG i = 0; i < count && SUCCEEDED(sc); i++) {
        if (!MapiCanRead(names[i], sizeof(MAPINAMEID))) {
            sc = SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
            break;
        }
        sc = NameToIDMapLookup(flags, names[i], &(*tags)->aulPropTag[i]);
        // An unknown name is no failure unless MAPI_CREATE was given and the map is full: its slot
        // gets PT_ERROR and the loop goes on. With an empty map, no MAPI_CREATE and two names,
        // both slots hold PT_ERROR and the call returns MAPI_W_ERRORS_RETURNED.
        if (FAILED(sc))
            SetErrorStatus(sc, QMC_ERR_NAMED_ID);
        else if ((*tags)->aulPropTag[i] == PT_ERROR)
            unmapped = true;
    }
    CSUnLock();
    if (FAILED(sc))
        return sc;
    return unmapped ? MAPI_W_ERRORS_RETURNED : S_OK;
}

SCODE IMS::NameToIDMapLookup(ULONG flags, const MAPINAMEID *name, ULONG *tag)
{
    // A name without a readable property set is filed under GUID_NULL, so that it still has a set
    // to be compared by.
    const GUID *set = name->lpguid && MapiCanRead(name->lpguid, sizeof(GUID)) ? name->lpguid : &GUID_NULL;
    bool isString = name->ulKind == MNID_STRING;
    for (ULONG i = 0; i < m_namedCount; i++) {
        const NamedEntry &e = m_named[i];
        // A name is its property set and its number or text: the same text in
        // two sets names two properties.
        if (e.isString != isString || !IsEqualGUID(e.set, *set))
            continue;
        // Text is compared without regard to case, so "Size" and "SIZE" in one set share a tag.
        if (isString ? lstrcmpiW(e.text, name->Kind.lpwstrName) == 0 : e.number == (ULONG)name->Kind.lID) {
            *tag = e.tag;
            return S_OK;
        }
    }
    if (!(flags & MAPI_CREATE)) {
        *tag = PT_ERROR;
        return S_OK;
    }
    if (m_namedCount >= NAMED_MAP_SIZE)
        return SetErrorStatus(MAPI_E_TABLE_TOO_BIG, QMC_ERR_TOO_MANY_NAMES);
    // The slot is filled while it still lies beyond m_namedCount, which grows at the very end. If
    // the text cannot be allocated, the map is unchanged and the next new name starts this slot
    // afresh.
    NamedEntry &e = m_named[m_namedCount];
    e = NamedEntry{};
    e.isString = isString;
    e.set = *set;
    if (isString) {
        size_t n = lstrlenW(name->Kind.lpwstrName);
        if (SCODE sc = m_mem.allocate((ULONG)(n + 1) * sizeof(WCHAR), (void **)&e.text))
            return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
        memcpy(e.text, name->Kind.lpwstrName, (n + 1) * sizeof(WCHAR));
    } else {
        e.number = (ULONG)name->Kind.lID;
    }
    // The number follows from the slot: the first name gets tag 0x80000000, the third 0x80020000.
    // It therefore depends on the order in which names were first asked for and holds for this
    // store object's map; the type is left unspecified.
    e.tag = PROP_TAG(PT_UNSPECIFIED, 0x8000 + m_namedCount);
    *tag = e.tag;
    m_namedCount++;
    return S_OK;
}

void IMS::FreeNamedMap()
{
    for (ULONG i = 0; i < m_namedCount; i++)
        if (m_named[i].text)
            m_mem.free(m_named[i].text);
    memset(m_named, 0, sizeof m_named);
    m_namedCount = 0;
}

BOOL IMS::FIsInvalidEID(ULONG size, const ENTRYID *id) const
{
    // The exact size and readability come first, since the fields are read through a cast. The
    // type is not judged here: OpenEntry turns down the kinds it cannot open.
    if (size != sizeof(EID) || !MapiCanRead(id, sizeof(EID)))
        return TRUE;
    const EID *eid = (const EID *)id;
    return eid->version != EID_VERSION || memcmp(eid->storeUid, m_resourceUid, 16) != 0;
}

STDMETHODIMP IMS::CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG flags,
                                  ULONG *result)
{
    Trace("CompareEntryIDs");
    if (flags)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    if (!MapiCanWrite(result, sizeof *result))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *result = FALSE;
    if (FIsInvalidEID(size1, id1) || FIsInvalidEID(size2, id2))
        return SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
    // Another store object of the database numbers its folders its own way:
    // both identifiers are taken as this store's before they are compared.
    EID first = *(const EID *)id1, second = *(const EID *)id2;
    // LocalizeEID works on the two copies, so the caller's identifiers keep the numbering they
    // came with.
    CSLockOut();
    LocalizeEID(&first, false);
    LocalizeEID(&second, false);
    CSUnLock();
    const EID *a = &first, *b = &second;
    // For a message these fields also name the folder it was listed in, so one note reached
    // through two different folders compares as different.
    bool same = memcmp(a->flags, b->flags, 4) == 0 && a->type == b->type && SameRefs(a->parent, b->parent) &&
                a->ownNoteId == b->ownNoteId && a->parentNoteId == b->parentNoteId;
    // A message is its note: the row it was listed at is no part of its identity.
    if (a->type == EID_TYPE_MESSAGE)
        same = same && a->own.a == b->own.a;
    else
        same = same && SameRefs(a->own, b->own);
    *result = same;
    return S_OK;
}

FolderRec *IMS::FindFolderRec(const EID *eid)
{
    // Slot 0 is left out, and m_highestFolder is itself a slot in use, hence the <=. The result
    // points into the table and is not the caller's to free.
    for (ULONG slot = 1; slot <= m_highestFolder; slot++) {
        FolderRec &rec = m_folderRecs[slot];
        if (SameRefs(rec.own, eid->own) && SameRefs(rec.parent, eid->parent) && rec.noteId == eid->ownNoteId)
            return &rec;
    }
    return nullptr;
}

SCODE IMS::FolderEID(const FolderRec *rec, EID **out)
{
    // The root is recognized by the address of its record, so `rec` must point into m_folderRecs:
    // a copy of the root's record would yield an ordinary folder identifier. The caller frees the
    // result, as OpenEntry does with MAPIFreeBuffer.
    const bool root = rec == &m_folderRecs[SLOT_ROOT];
    SCODE sc = HrConstructID(m_resourceUid, root ? EID_TYPE_ROOT : EID_TYPE_FOLDER, rec->own, out);
    if (FAILED(sc))
        return sc;
    (*out)->parent = rec->parent;
    (*out)->ownNoteId = rec->noteId;
    (*out)->parentNoteId = rec->parentNoteId;
    return S_OK;
}

SCODE IMS::OpenFolderEntry(const EID *eid, ULONG flags, LPCIID iid, FolderRec *rec, const EID *parent, FLDR **out)
{
    FLDR *folder = nullptr;
    // The folder object is asked for with MAPI_MODIFY whatever the caller's flags; OpenEntry has
    // by then refused a caller who asked to modify a store that is not writable.
    SCODE sc = NewFLDR(eid, this, iid, flags | MAPI_MODIFY, &folder);
    if (FAILED(sc))
        return SetErrorStatus(sc, QMC_ERR_FOLDER_CREATE);
    folder->SetPtrFolderRec(rec);
    if (parent) {
        // The record remembers its parent's identifier (PR_PARENT_ENTRYID).
        EID *copy = nullptr;
        // Failing to store the parent does not fail the open: the record just keeps the identifier
        // it had. The record owns this copy, so the caller still frees its own `parent`.
        if (SUCCEEDED(m_mem.allocate(sizeof(EID), (void **)&copy))) {
            *copy = *parent;
            if (rec->parentEntryId)
                m_mem.free(rec->parentEntryId);
            rec->parentEntryId = copy;
        }
    }
    *out = folder;
    return S_OK;
}

STDMETHODIMP IMS::OpenEntry(ULONG size, LPENTRYID id, LPCIID iid, ULONG flags, ULONG *type, LPUNKNOWN *out)
{
    Trace("OpenEntry");
    if ((iid && !MapiCanRead(iid, sizeof(IID))) || !MapiCanWrite(out, sizeof *out) ||
        (type && !MapiCanWrite(type, sizeof *type)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(MAPI_MODIFY | MAPI_DEFERRED_ERRORS | MAPI_BEST_ACCESS))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    // A size of 0 skips the check, because it stands for the root folder and `id` is then not
    // looked at.
    if (size && FIsInvalidEID(size, id))
        return SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
    if ((flags & MAPI_MODIFY) && !IsWritable())
        return SetErrorStatus(MAPI_E_NO_ACCESS, QMC_ERR_NO_ACCESS);
    *out = nullptr;
    CSLockOut();
    SCODE sc = S_OK;
    const EID *eid = size ? (const EID *)id : nullptr;
    EID *built = nullptr;
    if (!eid || FIsRoot(eid)) {
        sc = FolderEID(&m_folderRecs[SLOT_ROOT], &built);
        if (SUCCEEDED(sc)) {
            // The root's record is reset when the root is asked for without an identifier; opening
            // it by its identifier leaves the record as it is.
            if (!eid)
                ResetFolderRec(&m_folderRecs[SLOT_ROOT], true);
            FLDR *folder = nullptr;
            sc = OpenFolderEntry(built, flags, iid, &m_folderRecs[SLOT_ROOT], nullptr, &folder);
            if (SUCCEEDED(sc)) {
                *out = (LPUNKNOWN)(IMAPIFolder *)folder;
                if (type)
                    *type = MAPI_FOLDER;
            }
        } else {
            SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
        }
    } else if (FIsMessage(eid)) {
        // The message's folder is named by the identifier itself: its own
        // reference and note id are the folder's.
        EID folderId = *eid;
        folderId.type = EID_TYPE_FOLDER;
        folderId.own = eid->parent;
        FolderRec *rec = nullptr;
        // The message's parent reference must equal the folder's own, and its ownNoteId the
        // folder's note id. Above slot 0, a record whose own.b is 0 is passed over.
        for (ULONG slot = 0; slot <= m_highestFolder && !rec; slot++)
            if (SameRefs(m_folderRecs[slot].own, eid->parent) && m_folderRecs[slot].noteId == eid->ownNoteId &&
                (slot == 0 || m_folderRecs[slot].own.b != 0))
                rec = &m_folderRecs[slot];
        // A message of a folder another store object of the database numbered.
        EID local = *eid;
        // The reference did not match, so the folder is looked up by note id alone and the
        // identifier rewritten to this store's numbering. The rewrite goes into `local`, which
        // spares the caller's memory and stays alive until the message is made.
        if (!rec && (rec = FolderRecByNote(eid->ownNoteId, true)) != nullptr) {
            local.parent = rec->own;
            local.parentNoteId = rec->parentNoteId;
            eid = &local;
        }
        FLDR *folder = nullptr;
        if (!rec) {
            sc = SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
        } else if (FAILED(sc = FolderEID(rec, &built))) {
            SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
        } else {
            // The caller's flags and interface are meant for the message, so the folder is opened
            // without them.
            sc = OpenFolderEntry(built, 0, nullptr, rec, nullptr, &folder);
        }
        if (SUCCEEDED(sc)) {
            LPMESSAGE message = nullptr;
            sc = NewMessageObject(folder, eid, flags, FALSE, iid, &message);
            if (FAILED(sc)) {
                SetErrorStatus(sc, QMC_ERR_MESSAGE_CREATE);
            } else if (!m_spooler && FIsLockedMessage(message, sizeof(EID), (LPENTRYID)eid, this)) {
                message->Release();
                sc = SetErrorStatus(MAPI_E_BUSY, QMC_ERR_BUSY);
            } else {
                *out = (LPUNKNOWN)message;
                if (type)
                    *type = MAPI_MESSAGE;
            }
        }
        if (folder)
            folder->Release();  // the message keeps what it needs of its folder
    } else if (FIsFolder(eid)) {
        FolderRec *rec = FolderRecOf(eid, true);
        // A folder another store object of the database numbered: this store's identifier.
        if (rec && rec != FindFolderRec(eid)) {
            if (SUCCEEDED(FolderEID(rec, &built)))
                eid = built;
            else
                rec = nullptr;
        }
        EID *parent = nullptr;
        if (!rec || FAILED(HrGetParentEID(this, eid, &parent))) {
            sc = SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
        } else {
            FLDR *folder = nullptr;
            sc = OpenFolderEntry(eid, flags, iid, rec, parent, &folder);
            if (SUCCEEDED(sc)) {
                *out = (LPUNKNOWN)(IMAPIFolder *)folder;
                if (type)
                    *type = MAPI_FOLDER;
            }
        }
        if (parent)
            MAPIFreeBuffer(parent);
    } else {
        sc = SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
    }
    // Freed last, because `eid` may point at it until the folder has been opened.
    if (built)
        MAPIFreeBuffer(built);
    CSUnLock();
    return sc;
}

SCODE IMS::GetStoreEntryID(ULONG *count, LPSPropValue *values)
{
    Trace("GetStoreEntryID");
    SizedSPropTagArray(2, tags) = {2, {PR_STORE_ENTRYID, PR_STORE_RECORD_KEY}};
    *count = 0;
    *values = nullptr;
    SCODE sc = GetProps((LPSPropTagArray)&tags, 0, count, values);
    // Both properties are required. If one is missing, GetProps answers with a warning, which
    // becomes MAPI_E_NOT_FOUND here, and the partial array is freed. On success the caller frees
    // the array.
    if (sc != S_OK) {
        if (*values)
            m_mem.free(*values);
        *count = 0;
        *values = nullptr;
        return FAILED(sc) ? sc : MAPI_E_NOT_FOUND;
    }
    return S_OK;
}

// The lists keep bare pointers for InvalidateList to follow, so an object must deregister before
// it is destroyed.
SCODE IMS::RegisterIFLDR(void *folder)
{
    SCODE sc = AddCONSNode(&m_folders, folder);
    return FAILED(sc) ? SetErrorStatus(sc, 113) : sc;
}
SCODE IMS::DeregisterIFLDR(void *folder)
{
    SCODE sc = DeleteCONSNode(&m_folders, folder);
    return FAILED(sc) ? SetErrorStatus(sc, 112) : sc;
}
SCODE IMS::RegisterIMSG(void *message)
{
    SCODE sc = AddCONSNode(&m_messages, message);
    return FAILED(sc) ? SetErrorStatus(sc, 111) : sc;
}
SCODE IMS::DeregisterIMSG(void *message)
{
    SCODE sc = DeleteCONSNode(&m_messages, message);
    return FAILED(sc) ? SetErrorStatus(sc, 109) : sc;
}
SCODE IMS::RegisterIATCH(void *attach)
{
    SCODE sc = AddCONSNode(&m_attachments, attach);
    return FAILED(sc) ? SetErrorStatus(sc, 115) : sc;
}
SCODE IMS::DeregisterIATCH(void *attach)
{
    SCODE sc = DeleteCONSNode(&m_attachments, attach);
    return FAILED(sc) ? SetErrorStatus(sc, 114) : sc;
}

void IMS::SetCurActiveFolderRef(const qmcRef &own, const qmcRef &parent, NoteId noteId)
{
    m_activeOwn = own;
    m_activeParent = parent;
    m_activeNoteId = noteId;
    m_hasActive = TRUE;
}

// The values are copied out whether or not any were set: m_hasActive tells that, and CloseIMS
// clears the flag but not the values.
void IMS::GetCurActiveFolderRef(qmcRef *own, qmcRef *parent, NoteId *noteId) const
{
    *own = m_activeOwn;
    *parent = m_activeParent;
    *noteId = m_activeNoteId;
}

StatusWord IMS::QueryUnreadMailCount(MemHandle container, NoteId viewId, ULONG *count)
{
    Trace("QueryUnreadMailCount");
    if (!count)
        return QMC_ERR_INVALID_PARAMETER;
    *count = 0;
    MCCB *mccb = nullptr;
    StatusWord status = qmcLockMCCB(container, &mccb);
    if (status)
        return status;
    // The folder's own documents that are unread: its collection, read
    // against the container's unread table.
    status = qmcAccessCollection(mccb, QMC_DEFAULT_VIEW, TRUE, viewId);
    if (!status) {
        if (CoreStatus core = RefreshCollection(mccb->collection))
            status = QMC_STATUS(QMC_ERR_GENERAL, core);
    }
    // A container without an unread table leaves the count at 0 and still reports success.
    if (!status && mccb->unreadTable) {
        COLLECTIONPOSITION position = {};
        for (bool first = true;; first = false) {
            MemHandle buffer = 0;
            uint32_t returned = 0;
            uint16_t signal = 0;
            CoreStatus core = QIFReadEntries(mccb->collection, &position, first ? NAVIGATE_NEXT : NAVIGATE_NEXT, 1,
                                             NAVIGATE_NEXT, 0xFFFF, READ_MASK_NOTEID | READ_MASK_UNREAD, &buffer,
                                             nullptr, nullptr, &returned, &signal);
            if (core) {
                status = QMC_STATUS(QMC_ERR_GENERAL, core);
                break;
            }
            if (!buffer)
                break;
            const BYTE *p = (const BYTE *)OSLockObject(buffer);
            // An entry takes 6 bytes, a 4-byte note id and a 2-byte unread mark, copied out
            // because p need not be aligned. Entries with the id's top bit set are left out:
            // (0x8FE, 1), (0x80000004, 1) and (0x902, 0) add 1 to the count.
            for (uint32_t i = 0; i < returned; i++, p += 6) {
                NoteId id;
                uint16_t unread;
                memcpy(&id, p, 4);
                memcpy(&unread, p + 4, 2);
                if (!(id & 0x80000000u) && unread)
                    ++*count;
            }
            OSUnlockObject(buffer);
            OSMemFree(buffer);
            if (returned < 0xFFFF)
                break;
        }
    }
    // Errors after the lock was taken are kept in `status` instead of being returned at once, so
    // that each path unlocks here.
    qmcUnlockMCCB(mccb);
    return status;
}

STDMETHODIMP IMS::StoreLogoff(ULONG *flags)
{
    Trace("StoreLogoff");
    if (!MapiCanWrite(flags, sizeof *flags))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (*flags & ~0x1Fu)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    CSLockOut();
    SCODE sc = S_OK;
    if (m_support)
        sc = m_support->StoreLogoffTransports(flags);
    // LOGOFF_COMPLETE must come from the transports: the check on entry refuses it from the
    // caller, as it lies outside 0x1F. The access bit set below keeps CloseIMS from logging the
    // transports off a second time.
    if (SUCCEEDED(sc) && (*flags & LOGOFF_COMPLETE)) {
        m_access |= STORE_ACCESS_LOGGED_OFF;
        if (m_logon)
            m_logon->SetIMSPtr(nullptr);
        m_logon = nullptr;
        if (m_support)
            m_support->MakeInvalid(0, this, m_refs, kStoreMethods);
    }
    if (SUCCEEDED(sc))
        *flags = LOGOFF_COMPLETE;
    CSUnLock();
    return sc;
}

void IMS::InvalidateList(CONS **list, void (*invalidate)(void *))
{
    // Each object takes itself off the list as it is invalidated.
    while (*list) {
        CONS *first = *list;
        invalidate(first->object);
        // If the object has not removed itself, its node is taken off here, or the loop would
        // never end. Otherwise `first` may already be freed, so its address is compared but the
        // node is not read.
        if (*list == first)
            DeleteCONSNode(list, first->object);
    }
}

void IMS::CloseIMS()
{
    Trace("CloseIMS");
    if (m_closed)
        return;
    // FinalRelease has already called this before taking the lock, so it must tolerate a second
    // call.
    EndPrivateNotifications();
    ReleaseOutgoingTable();
    // Open objects are invalidated while the store is still whole: a folder holds a pointer to its
    // record in m_folderRecs, and those records are freed further down.
    InvalidateList(&m_folders, InvalidateFolderNode);
    InvalidateList(&m_messages, InvalidateMessageNode);
    InvalidateList(&m_attachments, InvalidateAttachNode);
    if (!(m_access & STORE_ACCESS_LOGGED_OFF) && m_support) {
        ULONG logoff = LOGOFF_ABORT;
        m_support->StoreLogoffTransports(&logoff);
    }
    if (m_displayName)
        m_mem.free(m_displayName);
    m_displayName = nullptr;
    if (m_entryId)
        m_mem.free(m_entryId);
    m_entryId = nullptr;
    m_entryIdSize = 0;
    if (m_props)
        m_props->Release();
    m_props = nullptr;
    m_hasActive = FALSE;
    for (ULONG slot = 0; slot <= m_highestFolder && slot < FOLDER_SLOTS; slot++)
        FreeFolderRec(&m_folderRecs[slot]);
    FreeNamedMap();
    if (m_logon)
        m_logon->SetIMSPtr(nullptr);
    m_logon = nullptr;
    // The member is cleared with the rest of the state, while the local keeps the support object
    // at hand for the last calls.
    LPMAPISUP support = m_support;
    m_support = nullptr;
    m_closed = TRUE;
    // With references outstanding, the object cannot be deleted, so MAPI is told to make its
    // methods answer with an error. It needs the reference count to know when the last holder lets
    // go. When FinalRelease is the caller after the last Release, the count is 0 and this is
    // skipped.
    if (m_refs > 0 && support)
        support->MakeInvalid(0, this, m_refs, kStoreMethods);
    if (m_spooler && support)
        support->Release();
}
