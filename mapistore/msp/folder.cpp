/*
 * Implements the MAPI folder object over a record that belongs to the store. NewFLDR copies the
 * identifier and registers the folder, which holds a reference on the store; Invalidate undoes the
 * registration and lets go of the record, and FinalRelease frees the rest. Most properties are
 * read from and written to that record, while the counts come from the database. Contents tables
 * are made per caller and listed for change notices; the hierarchy table is built once and shared
 * by its views. Opening entries and saving are passed on to the store.
 */
#include "msp/folder.h"

#include <mapiutil.h>
#include <string.h>

#include <vector>

#include "containers.h"
#include "msp/contents.h"
#include "msp/mapiutil.h"
#include "msp/messagefactory.h"
#include "msp/parent.h"
#include "msp/store.h"
#include "msp/table.h"
#include "views.h"

namespace {

// GetProps falls back on this set when no tags are given, and GetPropList hands it out. A new tag
// must raise the 11 in the type, in the first member and in both places in GetPropList.
const SizedSPropTagArray(11, kFolderDefaultProps) = {
    11,
    {PR_OBJECT_TYPE, PR_RECORD_KEY, PR_FOLDER_TYPE, PR_CONTENT_COUNT, PR_CONTENT_UNREAD, PR_STORE_ENTRYID,
     PR_STORE_RECORD_KEY, PR_SUBFOLDERS, PR_ENTRYID, PR_PARENT_ENTRYID, PR_INSTANCE_KEY}};

bool ReadableTags(const SPropTagArray *tags)
{
    // The count itself must be readable before it is used, and its cap keeps the product small: at
    // most 4 * 65536 = 262144 bytes. An array of 11 tags needs 4 * 12 = 48.
    return MapiCanRead(tags, sizeof(ULONG)) && tags->cValues < 0x10000 &&
           MapiCanRead(tags, sizeof(ULONG) * (tags->cValues + 1));
}

}  // namespace

// PR_INSTANCE_KEY must stay among the columns: GetHierarchyTable names it as the index column, and
// HierarchyChanged deletes rows by it.
const HierarchyColumns kHierarchyColumns = {
    12,
    {PR_INSTANCE_KEY, PR_LAST_MODIFICATION_TIME, PR_ENTRYID, PR_DISPLAY_NAME_A, PR_OBJECT_TYPE, PR_COMMENT_A,
     PR_CONTENT_COUNT, PR_CONTENT_UNREAD, PR_STATUS, PR_SUBFOLDERS, PR_FOLDER_TYPE, PR_DEPTH}};

// Brings an open collection up to date before it is counted. The read asks for zero entries and
// passes no buffers; it is made for the signal word, whose SIGNAL_COLLECTION_CHANGED bit decides
// whether an update is needed.
CoreStatus RefreshCollection(CollectionHandle collection)
{
    COLLECTIONPOSITION at = {};
    uint16_t signal = 0;
    if (CoreStatus core = QIFReadEntries(collection, &at, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT, 0, READ_MASK_NOTEID,
                                         nullptr, nullptr, nullptr, nullptr, &signal))
        return core;
    return (signal & SIGNAL_COLLECTION_CHANGED) ? QIFUpdateCollection(collection) : 0;
}

SCODE NewFLDR(const EID *eid, IMS *store, LPCIID iid, ULONG flags, FLDR **out)
{
    MapiTrace("NewFLDR");
    *out = nullptr;
    if (iid && !IsEqualGUID(*iid, IID_IMAPIFolder) && !IsEqualGUID(*iid, IID_IMAPIContainer) &&
        !IsEqualGUID(*iid, IID_IMAPIProp) && !IsEqualGUID(*iid, IID_IUnknown))
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    EID *copy = nullptr;
    if (FAILED(store->Mem().allocate(sizeof(EID), (void **)&copy)))
        return MAPI_E_NOT_ENOUGH_MEMORY;
    *copy = *eid;
    store->GetResourceUID(copy->storeUid);
    FLDR *folder = new FLDR(copy, store, flags);
    if (!folder) {
        store->Mem().free(copy);
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    SCODE sc = store->RegisterIFLDR(folder);
    if (FAILED(sc)) {
        // The folder has owned copy since its constructor, so releasing the folder replaces
        // freeing copy here.
        folder->Release();
        return sc;
    }
    *out = folder;
    return S_OK;
}

FLDR::FLDR(EID *eid, IMS *store, ULONG flags)
    : MapiObject<IMAPIFolder>("FLDR", store->Mem(), store->GetInstHandle(), store->StoreLock()), m_store(store),
      m_eid(eid), m_writable(flags & MAPI_MODIFY), m_support(store->GetMAPISup()),
      m_session(store->GetSessionHandle()), m_container(store->GetRootFolder())
{
    Trace("FLDR Constructor");
    // The store stays while any of its folders does.
    m_store->AddRef();
}

FLDR::~FLDR()
{
    Trace("~FLDR Destructor");
}

STDMETHODIMP FLDR::QueryInterface(REFIID iid, void **out)
{
    static const IID *const ids[] = {&IID_IMAPIFolder, &IID_IMAPIContainer, &IID_IMAPIProp};
    return QueryInterfaceOf(iid, out, ids, 3);
}

STDMETHODIMP_(ULONG) FLDR::AddRef()
{
    return AddRefOf();
}

STDMETHODIMP_(ULONG) FLDR::Release()
{
    return ReleaseOf(this);
}

// Cuts the folder off from the store while callers may still hold references. The m_invalid test
// makes a second call do nothing, which FinalRelease relies on when the folder was invalidated
// earlier. The record is the store's, so it is forgotten, not freed. Views still open keep their
// reference on the folder; their ViewRelease finds m_hierarchy null, leaves the count alone and
// just releases the folder.
void FLDR::Invalidate()
{
    Trace("InvalidateFLDR");
    Enter();
    if (!m_invalid) {
        m_invalid = TRUE;
        m_store->DeregisterIFLDR(this);
        if (m_hierarchy)
            m_hierarchy->Release();
        m_hierarchy = nullptr;
        m_hierarchyViews = 0;
        m_rec = nullptr;
    }
    Leave();
}

void FLDR::FinalRelease()
{
    Invalidate();
    // The pointer is saved because the members are gone after delete. The store is released last,
    // since this may be its final reference and Invalidate still calls it.
    IMS *store = m_store;
    m_mem.free(m_eid);
    delete this;
    store->Release();
}

STDMETHODIMP FLDR::GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR *error)
{
    return GetLastErrorOf(hr, flags, error);
}

STDMETHODIMP FLDR::SaveChanges(ULONG flags)
{
    Trace("SaveChanges");
    if (SCODE sc = CheckValid())
        return sc;
    // The valid bits are KEEP_OPEN_READONLY (1), KEEP_OPEN_READWRITE (2) and FORCE_SAVE (4). The
    // two keep-open bits exclude each other, so 3 and 7 are refused while 6 passes.
    if ((flags & ~7u) ||
        (flags & (KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE)) == (KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    // The folder's properties are the store's record: the store's save is the folder's.
    return m_store->IsWritable() ? m_store->SaveChanges(flags) : S_OK;
}

// Copies data into memory chained to base, so that one free of the value array releases all that
// GetProps attached to it. Size 0 gives a null pointer and S_OK without touching data, which lets
// GetProps pass null for a key the record lacks.
SCODE FLDR::CopyBytes(LPSPropValue base, const void *data, ULONG size, LPVOID *out)
{
    *out = nullptr;
    if (!size)
        return S_OK;
    SCODE sc = m_mem.allocateMore(size, base, out);
    if (FAILED(sc)) {
        *out = nullptr;
        return sc;
    }
    memcpy(*out, data, size);
    return S_OK;
}

// Counts in one of two ways: for a record marked isFolder the database counts the folder's
// documents; otherwise the note's collection is opened, refreshed and counted. The two error codes
// are looked at only after the container is unlocked, so a single unlock serves success and
// failure alike.
SCODE FLDR::CountContents(ULONG *count)
{
    *count = 0;
    if (!m_rec || !m_rec->noteId)
        return S_OK;  // the root, the IPM subtree and special folders the database lacks hold nothing
    MCCB *mccb = nullptr;
    StatusWord status = qmcLockMCCB(m_container, &mccb);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    CoreStatus core = 0;
    uint32_t n = 0;
    if (m_rec->isFolder) {
        core = FolderDocCount(mccb->database, 0, m_rec->noteId, 0, &n);
    } else {
        status = qmcAccessCollection(mccb, QMC_DEFAULT_VIEW, TRUE, m_rec->noteId);
        if (!status && !(core = RefreshCollection(mccb->collection)))
            core = QIFFolderCount(mccb->collection, &n);
    }
    qmcUnlockMCCB(mccb);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    if (core)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_STATUS(QMC_ERR_GENERAL, core));
    *count = n;
    return S_OK;
}

// Fills one SPropValue per tag and knows two kinds of failure. copy concerns a single property:
// its tag becomes PT_ERROR with the code as value, and the call ends in MAPI_W_ERRORS_RETURNED. sc
// concerns the whole call, as when a count fails: the loop stops, the array is freed and the
// caller gets nothing. With three tags of which the second is unknown, count is 3 and the second
// value holds MAPI_E_NOT_FOUND.
STDMETHODIMP FLDR::GetProps(LPSPropTagArray tags, ULONG flags, ULONG *count, LPSPropValue *values)
{
    Trace("GetProps");
    if (m_invalid)
        return MAPI_E_INVALID_OBJECT;
    if ((tags && !ReadableTags(tags)) || !MapiCanWrite(count, sizeof *count) ||
        !MapiCanWrite(values, sizeof *values))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *count = 0;
    *values = nullptr;
    if (flags & MAPI_UNICODE)
        return MAPI_E_BAD_CHARWIDTH;
    Enter();
    if (!tags)
        tags = (LPSPropTagArray)&kFolderDefaultProps;
    if (tags->cValues == 0) {
        Leave();
        return S_OK;
    }
    LPSPropValue v = nullptr;
    SCODE sc = m_mem.allocate(tags->cValues * sizeof(SPropValue), (void **)&v);
    if (FAILED(sc)) {
        Leave();
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    }
    memset(v, 0, tags->cValues * sizeof(SPropValue));
    bool errors = false;
    static const char empty[] = "";
    for (ULONG i = 0; i < tags->cValues && SUCCEEDED(sc); i++) {
        ULONG tag = tags->aulPropTag[i];
        SPropValue &p = v[i];
        p.ulPropTag = tag;
        SCODE copy = S_OK;
        // Whole tags are compared, type included, so a string asked for as PT_UNICODE ends in the
        // default case and is reported as not found.
        switch (tag) {
        case PR_OBJECT_TYPE:
            p.Value.l = MAPI_FOLDER;
            break;
        case PR_ENTRYID:
            p.Value.bin.cb = sizeof(EID);
            copy = CopyBytes(v, m_eid, sizeof(EID), (LPVOID *)&p.Value.bin.lpb);
            break;
        case PR_INSTANCE_KEY:
            // The key is made on first use as a copy of the folder's identifier, unless SetProps
            // has put one there. It is allocated on its own, not chained to v, because it stays in
            // the record after this call.
            if (m_rec && !m_rec->instanceKey) {
                EID *key = nullptr;
                if (FAILED(m_mem.allocate(sizeof(EID), (void **)&key))) {
                    sc = SetErrorStatus(MAPI_E_NOT_ENOUGH_MEMORY, QMC_ERR_NO_MEMORY);
                    break;
                }
                *key = *m_eid;
                m_rec->instanceKey = key;
            }
            p.Value.bin.cb = sizeof(EID);
            copy = CopyBytes(v, m_rec ? m_rec->instanceKey : m_eid, sizeof(EID), (LPVOID *)&p.Value.bin.lpb);
            break;
        case PR_RECORD_KEY:
            // A missing key comes back as an empty binary, with cb 0 and a null pointer, not as an
            // error.
            p.Value.bin.cb = m_rec && m_rec->recordKey ? 16 : 0;
            copy = CopyBytes(v, m_rec ? m_rec->recordKey : nullptr, p.Value.bin.cb, (LPVOID *)&p.Value.bin.lpb);
            break;
        case PR_PARENT_ENTRYID:
            p.Value.bin.cb = m_rec && m_rec->parentEntryId ? sizeof(EID) : 0;
            copy = CopyBytes(v, m_rec ? m_rec->parentEntryId : nullptr, p.Value.bin.cb,
                             (LPVOID *)&p.Value.bin.lpb);
            break;
        case PR_STORE_ENTRYID:
        case PR_STORE_RECORD_KEY: {
            ULONG size = 0;
            BYTE *id = nullptr;
            m_store->GetEntryID(&size, &id);
            if (tag == PR_STORE_RECORD_KEY) {
                size = 16;
                id = (BYTE *)m_store->ResourceUID();
            }
            p.Value.bin.cb = size;
            copy = CopyBytes(v, id, size, (LPVOID *)&p.Value.bin.lpb);
            break;
        }
        case PR_DISPLAY_NAME_A:
        case PR_COMMENT_A: {
            const char *text = m_rec ? (tag == PR_DISPLAY_NAME_A ? m_rec->displayName : m_rec->comment) : nullptr;
            if (!text)
                text = empty;
            // The terminator is counted, so even an empty text copies one byte and lpszA is not
            // null on success.
            copy = CopyBytes(v, text, (ULONG)strlen(text) + 1, (LPVOID *)&p.Value.lpszA);
            break;
        }
        case PR_DEPTH:
            // Depth is counted from the IPM subtree: its reference (0, 1) gives 0, a folder (2, 2)
            // gives 1 and the root (0, 0) gives -1.
            p.Value.l = (LONG)m_eid->own.b - 1;
            break;
        case PR_FOLDER_TYPE:
            p.Value.l = m_rec ? (LONG)m_rec->folderType : FOLDER_GENERIC;
            break;
        case PR_CONTENT_COUNT: {
            ULONG n = 0;
            sc = CountContents(&n);
            if (m_rec)
                m_rec->contentCount = n;
            p.Value.l = (LONG)n;
            break;
        }
        case PR_CONTENT_UNREAD: {
            ULONG n = 0;
            if (m_rec && m_rec->noteId) {
                StatusWord status = m_store->QueryUnreadMailCount(m_container, m_rec->noteId, &n);
                if (status) {
                    sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
                    break;
                }
            }
            if (m_rec)
                m_rec->unreadCount = n;
            p.Value.l = (LONG)n;
            break;
        }
        case PR_SUBFOLDERS:
            p.Value.b = m_rec ? (unsigned short)(m_rec->hasSubfolders != 0) : 0;
            break;
        case PR_STATUS:
            p.Value.l = 0;
            break;
        case PR_IMPORTANCE:
            p.Value.l = 1;
            break;
        case PR_ACCESS:
        case PR_ACCESS_LEVEL:
            p.Value.l = 0x1F;
            break;
        default:
            copy = MAPI_E_NOT_FOUND;
            break;
        }
        if (FAILED(copy)) {
            p.ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
            p.Value.err = copy;
            errors = true;
        }
    }
    if (FAILED(sc)) {
        m_mem.free(v);
        Leave();
        return sc;
    }
    if (errors)
        SetErrorStatus(MAPI_W_ERRORS_RETURNED, QMC_ERR_PROPS_MISSING);
    *count = tags->cValues;
    *values = v;
    Leave();
    return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
}

STDMETHODIMP FLDR::GetPropList(ULONG, LPSPropTagArray *tags)
{
    Trace("GetPropList");
    if (SCODE sc = CheckValid())
        return sc;
    if (!MapiCanWrite(tags, sizeof *tags))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    Enter();
    // The list is fixed and does not depend on the record. GetProps answers further tags when
    // asked, such as PR_DEPTH and PR_DISPLAY_NAME_A.
    SCODE sc = m_mem.allocate(CbNewSPropTagArray(11), (void **)tags);
    if (FAILED(sc)) {
        *tags = nullptr;
        SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    } else {
        memcpy(*tags, &kFolderDefaultProps, CbNewSPropTagArray(11));
    }
    Leave();
    return sc;
}

STDMETHODIMP FLDR::OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN *)
{
    Trace("OpenProperty");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

// Writes the values into the store's record in order, then saves. The first failed allocation ends
// the loop and skips the save, but values written before it stay in the record. A computed tag
// does not fail the call; it is only listed in problems, if the caller passed that pointer.
STDMETHODIMP FLDR::SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray *problems)
{
    Trace("SetProps");
    if (SCODE sc = CheckValid())
        return sc;
    if ((count && (!values || !MapiCanRead(values, count * sizeof(SPropValue)))) ||
        (problems && !MapiCanWrite(problems, sizeof *problems)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (problems)
        *problems = nullptr;
    Enter();
    SCODE sc = S_OK;
    std::vector<ULONG> computed;
    for (ULONG i = 0; i < count && m_rec && SUCCEEDED(sc); i++) {
        const SPropValue &p = values[i];
        // The new copy is made before the old one is freed, so a failed allocation leaves the
        // field as it was. Size 0 clears the field to null. Old values are freed through m_mem, so
        // whatever these record fields point to must come from that allocator.
        auto replace = [&](void **field, const void *data, ULONG size) {
            void *copy = nullptr;
            if (size && FAILED(m_mem.allocate(size, &copy)))
                return SetErrorStatus(MAPI_E_NOT_ENOUGH_MEMORY, QMC_ERR_NO_MEMORY);
            if (size)
                memcpy(copy, data, size);
            if (*field)
                m_mem.free(*field);
            *field = copy;
            return S_OK;
        };
        switch (p.ulPropTag) {
        case PR_ACCESS:
        case PR_ACCESS_LEVEL:
            m_rec->access = (ULONG)p.Value.l;
            break;
        case PR_OBJECT_TYPE:
            m_rec->objectType = (ULONG)p.Value.l;
            break;
        case PR_FOLDER_TYPE:
            m_rec->folderType = (ULONG)p.Value.l;
            break;
        case PR_SUBFOLDERS:
            m_rec->hasSubfolders = p.Value.b != 0;
            break;
        case PR_PARENT_ENTRYID:
            // The size must match exactly, because GetProps later copies sizeof(EID) bytes from
            // this field.
            if (p.Value.bin.cb == sizeof(EID))
                sc = replace((void **)&m_rec->parentEntryId, p.Value.bin.lpb, sizeof(EID));
            break;
        case PR_INSTANCE_KEY:
            if (p.Value.bin.cb == sizeof(EID))
                sc = replace((void **)&m_rec->instanceKey, p.Value.bin.lpb, sizeof(EID));
            break;
        case PR_RECORD_KEY:
            if (p.Value.bin.cb == 16)
                sc = replace((void **)&m_rec->recordKey, p.Value.bin.lpb, 16);
            break;
        case PR_DISPLAY_NAME_A:
        case PR_COMMENT_A: {
            const char *text = p.Value.lpszA && MapiCanRead(p.Value.lpszA, 1) ? p.Value.lpszA : "";
            char **field = p.ulPropTag == PR_DISPLAY_NAME_A ? &m_rec->displayName : &m_rec->comment;
            // An empty text is stored as null, which GetProps turns back into an empty string; a
            // five-letter name takes 5 + 1 = 6 bytes.
            sc = replace((void **)field, text, *text ? (ULONG)strlen(text) + 1 : 0);
            break;
        }
        // The identifier, the store's keys and the counts are the store's
        // own: computed, never taken from a caller.
        case PR_ENTRYID:
        case PR_CONTENT_COUNT:
        case PR_CONTENT_UNREAD:
        case PR_STORE_ENTRYID:
        case PR_STORE_RECORD_KEY:
            computed.push_back(i);
            break;
        default:
            break;
        }
    }
    if (SUCCEEDED(sc) && problems && !computed.empty()) {
        // For a display name at 0, PR_CONTENT_COUNT at 1 and PR_ENTRYID at 2, computed is {1, 2}
        // and two problems are listed. If this allocation fails, problems stays null and the call
        // can still succeed.
        if (FAILED(m_mem.allocate(CbNewSPropProblemArray(computed.size()), (void **)problems))) {
            *problems = nullptr;
        } else {
            (*problems)->cProblem = (ULONG)computed.size();
            for (size_t k = 0; k < computed.size(); k++)
                (*problems)->aProblem[k] = {computed[k], values[computed[k]].ulPropTag, (SCODE)MAPI_E_COMPUTED};
        }
    }
    if (SUCCEEDED(sc))
        sc = SaveChanges(KEEP_OPEN_READWRITE);
    Leave();
    return sc;
}

STDMETHODIMP FLDR::DeleteProps(LPSPropTagArray, LPSPropProblemArray *problems)
{
    Trace("DeleteProps");
    if (problems && MapiCanWrite(problems, sizeof *problems))
        *problems = nullptr;
    return CheckValid();
}

STDMETHODIMP FLDR::CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                          LPSPropProblemArray *)
{
    Trace("CopyTo");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP FLDR::CopyProps(LPSPropTagArray, ULONG, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG, LPSPropProblemArray *)
{
    Trace("CopyProps");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP FLDR::GetNamesFromIDs(LPSPropTagArray *, LPGUID, ULONG, ULONG *, LPMAPINAMEID **)
{
    Trace("GetNamesFromIDs");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP FLDR::GetIDsFromNames(ULONG count, LPMAPINAMEID *names, ULONG flags, LPSPropTagArray *tags)
{
    Trace("GetIDsFromNames");
    if (SCODE sc = CheckValid())
        return sc;
    if (!MapiCanWrite(tags, sizeof *tags) || (count && !names))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~MAPI_CREATE)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    return m_store->GetIDsFromNames(count, names, flags, tags);
}

STDMETHODIMP FLDR::GetContentsTable(ULONG flags, LPMAPITABLE *out)
{
    Trace("GetContentsTable");
    if (SCODE sc = CheckValid())
        return sc;
    if (!MapiCanWrite(out, sizeof *out))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *out = nullptr;
    if (flags & MAPI_ASSOCIATED)
        return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
    if (flags & ~(MAPI_DEFERRED_ERRORS | MAPI_UNICODE))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    Enter();
    // Every caller gets a table of its own: position, columns and
    // restriction are a reader's, not the folder's.
    MSTABLE *table = nullptr;
    SCODE sc = NewContentsTable(this, MSTABLE_CONTENTS, &table);
    if (FAILED(sc)) {
        SetErrorStatus(sc, QMC_ERR_CONTENTS_TABLE);
    } else if (FAILED(sc = AddCONSNode(&m_contentsTables, table))) {
        // The table reports its end to ContentsTableGone, which finds no node for it and so leaves
        // the view count alone.
        table->Release();
        SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    } else {
        m_contentsViews++;
        *out = table;
    }
    m_store->SetCurActiveFolderRef(m_eid->own, m_eid->parent, m_eid->ownNoteId);
    Leave();
    return sc;
}

// Called for a table that is going away. Its node must leave the list here, or ContentsChanged
// would call a dead object. The count drops only if the table was listed.
void FLDR::ContentsTableGone(MSTABLE *table)
{
    Enter();
    if (SUCCEEDED(DeleteCONSNode(&m_contentsTables, table)) && m_contentsViews)
        m_contentsViews--;
    Leave();
}

void FLDR::ContentsChanged(const EID *message, ULONG event)
{
    Enter();
    // The nodes hold contents tables, hence the cast. RowsChanged must leave this list as it is,
    // because node->next is read after it returns.
    for (CONS *node = m_contentsTables; node; node = node->next)
        ((MSTABLE *)node->object)->RowsChanged(event, message);
    Leave();
}

void FLDR::ClearWalkMarks()
{
    // The marks sit in the store's folder records, which its folders share, so a walk from one
    // folder must not meet marks left by another. Slots run from 1 up to and including
    // HighestFolder.
    for (ULONG slot = 1; slot <= m_store->HighestFolder(); slot++)
        m_store->Folder(slot)->walkMark = 0;
}

// The first call creates the table data and walks the folders into it; later calls add a view on
// the same data. Each view counts in m_hierarchyViews and holds a reference on the folder, and
// ViewRelease gives both back. A failure in building or viewing drops the shared data and the
// count, so the next call builds anew.
STDMETHODIMP FLDR::GetHierarchyTable(ULONG flags, LPMAPITABLE *out)
{
    Trace("GetHierarchyTable");
    if (SCODE sc = CheckValid())
        return sc;
    if (!MapiCanWrite(out, sizeof *out))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *out = nullptr;
    if (flags & ~(CONVENIENT_DEPTH | MAPI_DEFERRED_ERRORS))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    Enter();
    SCODE sc = S_OK;
    if (!m_hierarchy) {
        sc = MapiCreateTable(&IID_IMAPITableData, &m_mem, TBLTYPE_DYNAMIC, PR_INSTANCE_KEY,
                             (LPSPropTagArray)&kHierarchyColumns, &m_hierarchy);
        if (FAILED(sc)) {
            m_hierarchy = nullptr;
            SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
        } else {
            ClearWalkMarks();
            sc = HierarchyEntry(0, (flags & CONVENIENT_DEPTH) ? 20 : 25, m_eid, m_hierarchy);
        }
    }
    if (SUCCEEDED(sc)) {
        sc = m_hierarchy->HrGetView(nullptr, ViewRelease, (ULONG)(ULONG_PTR)this, out);
        if (SUCCEEDED(sc)) {
            ClearWalkMarks();
            m_hierarchyViews++;
            AddRef();  // the view's callback names this folder
        }
    }
    if (FAILED(sc)) {
        *out = nullptr;
        if (m_hierarchy)
            m_hierarchy->Release();
        m_hierarchy = nullptr;
        m_hierarchyViews = 0;
    }
    Leave();
    return sc;
}

// Runs when a view goes. With two views open, the first call takes the count from 2 to 1 and the
// data stays; the second takes it to 0 and releases it. A view on data dropped earlier does not
// match m_hierarchy, so it cannot lower the count of a newer table.
void STDAPICALLTYPE FLDR::ViewRelease(ULONG folderData, LPTABLEDATA data, LPMAPITABLE)
{
    FLDR *folder = (FLDR *)(ULONG_PTR)folderData;
    folder->Enter();
    if (data == folder->m_hierarchy && folder->m_hierarchyViews && --folder->m_hierarchyViews == 0) {
        folder->m_hierarchy->Release();
        folder->m_hierarchy = nullptr;
    }
    folder->Leave();
    // This comes last and outside the lock, since it may be the final reference and the folder is
    // then gone.
    folder->Release();
}

// Keeps a built hierarchy table in step with a changed child; without one nothing is needed, as
// the next GetHierarchyTable walks the folders afresh. A deleted row is looked up by instance key,
// for which the child's identifier is used. Other events update the row, with depth counted as for
// PR_DEPTH: a child (3, 2) goes in at depth 1.
void FLDR::HierarchyChanged(const EID *child, ULONG event)
{
    Enter();
    if (m_hierarchy) {
        if (event == TABLE_ROW_DELETED) {
            SPropValue key = {};
            key.ulPropTag = PR_INSTANCE_KEY;
            key.Value.bin.cb = sizeof(EID);
            key.Value.bin.lpb = (BYTE *)child;
            m_hierarchy->HrDeleteRow(&key);
        } else {
            UpdateRow(m_hierarchy, child, TRUE, (LONG)child->own.b - 1);
        }
    }
    Leave();
}

STDMETHODIMP FLDR::OpenEntry(ULONG size, LPENTRYID id, LPCIID iid, ULONG flags, ULONG *type, LPUNKNOWN *out)
{
    Trace("OpenEntry");
    if (SCODE sc = CheckValid())
        return sc;
    if (!id)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    return m_store->OpenEntry(size, id, iid, flags, type, out);
}

STDMETHODIMP FLDR::SetSearchCriteria(LPSRestriction, LPENTRYLIST, ULONG)
{
    Trace("SetSearchCriteria");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP FLDR::GetSearchCriteria(ULONG, LPSRestriction *, LPENTRYLIST *, ULONG *)
{
    Trace("GetSearchCriteria");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP FLDR::CreateMessage(LPCIID iid, ULONG flags, LPMESSAGE *out)
{
    Trace("CreateMessage");
    if (SCODE sc = CheckValid())
        return sc;
    if ((iid && !MapiCanRead(iid, sizeof(IID))) || (flags & ~MAPI_DEFERRED_ERRORS) ||
        !MapiCanWrite(out, sizeof *out))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *out = nullptr;
    Enter();
    EID *eid = nullptr;
    SCODE sc = NewEID(EID_TYPE_MESSAGE, GetFolderNoteId(), &eid, FALSE);
    if (SUCCEEDED(sc)) {
        m_store->GetResourceUID(eid->storeUid);
        // MAPI_MODIFY is added because the caller has yet to fill the new message. The identifier
        // is freed below whatever the outcome, so the message object must not keep this pointer.
        sc = NewMessageObject(this, eid, flags | MAPI_MODIFY, TRUE, iid, out);
        if (FAILED(sc))
            SetErrorStatus(sc, QMC_ERR_MESSAGE_CREATE);
        m_mem.free(eid);
    }
    Leave();
    return sc;
}

// The database lists the unread messages, so a message is read when its note id, own.a, is not in
// that table, or when there is no table. An unsaved message is reported as unread without locking
// the container.
SCODE FLDR::IsRead(const EID *message, BOOL *read)
{
    *read = FALSE;
    if (FIsUnsavedEID(message))
        return S_OK;
    MCCB *mccb = nullptr;
    StatusWord status = qmcLockMCCB(m_container, &mccb);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    *read = !(mccb->unreadTable && IDIsPresent(mccb->unreadTable, message->own.a));
    qmcUnlockMCCB(mccb);
    return S_OK;
}

// Tells whether a folder object is open for eid by comparing it with the store's registered
// folders until one matches. A failed comparison ends the search with used still FALSE, so the
// result code must be checked first.
SCODE FLDR::InUse(const EID *eid, BOOL *used)
{
    *used = FALSE;
    for (CONS *node = m_store->GetlpconsIFLDR(); node && !*used; node = node->next) {
        ULONG same = FALSE;
        SCODE sc = m_store->CompareEntryIDs(sizeof(EID), (LPENTRYID)((FLDR *)node->object)->Getlpeid(),
                                            sizeof(EID), (LPENTRYID)eid, 0, &same);
        if (FAILED(sc))
            return sc;
        *used = same;
    }
    return S_OK;
}

BOOL FLDR::IsSpecialFolder(const EID *eid) const
{
    return FIsRoot(eid) || FIsInbox(eid) || FIsTrash(eid) || FIsDraft(eid) || FIsIPMSubTree(eid);
}

// Compares the 16-byte resource uids, not the pointers, so two store objects with the same uid
// count as one store.
SCODE FLDR::SameStore(FLDR *other, BOOL *same)
{
    *same = memcmp(m_store->ResourceUID(), other->GetStorePtr()->ResourceUID(), 16) == 0;
    return S_OK;
}

SCODE FLDR::IncrementROProps(LONG, ULONG)
{
    // The counts are computed from the database whenever they are read;
    // a change only has to drop the cached ones.
    if (m_rec)
        m_rec->contentCount = m_rec->unreadCount = 0;
    return S_OK;
}

STDMETHODIMP FLDR::SetReadFlags(LPENTRYLIST list, ULONG, LPMAPIPROGRESS, ULONG flags)
{
    Trace("SetReadFlags");
    if (SCODE sc = CheckValid())
        return sc;
    if (!list)
        return S_OK;
    if (!MapiCanRead(list, sizeof *list) || !MapiCanRead(list->lpbin, list->cValues * sizeof(SBinary)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    Enter();
    SCODE sc = S_OK;
    // Entries are handled in order up to the first result other than S_OK, warnings included;
    // messages done before it keep their new flag.
    for (ULONG i = 0; i < list->cValues && sc == S_OK; i++) {
        const SBinary &b = list->lpbin[i];
        if (m_store->FIsInvalidEID(b.cb, (LPENTRYID)b.lpb) || !FIsMessage((const EID *)b.lpb)) {
            sc = SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
            break;
        }
        ULONG type = 0;
        LPMESSAGE message = nullptr;
        sc = OpenEntry(b.cb, (LPENTRYID)b.lpb, nullptr, 0, &type, (LPUNKNOWN *)&message);
        if (SUCCEEDED(sc)) {
            sc = message->SetReadFlag(flags);
            message->Release();
        }
    }
    Leave();
    return sc;
}

// Does the work of GetMessageStatus and SetMessageStatus. status receives the value from before
// the change, which is what SetMessageStatus must return. A null newStatus or a zero mask makes
// this a plain read.
SCODE FLDR::MessageStatus(ULONG size, LPENTRYID id, const ULONG *newStatus, ULONG mask, ULONG *status)
{
    if (m_store->FIsInvalidEID(size, id) || !FIsMessage((const EID *)id))
        return SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
    Enter();
    ULONG type = 0;
    LPMESSAGE message = nullptr;
    SCODE sc = OpenEntry(size, id, nullptr, 0, &type, (LPUNKNOWN *)&message);
    if (SUCCEEDED(sc)) {
        ULONG value = 0;
        sc = HrGetSingleProp(message, m_mem.free, PR_MSG_STATUS, &value);
        if (SUCCEEDED(sc)) {
            *status = value;
            if (newStatus && mask) {
                // Bits outside the mask survive: value 5, mask 3 and new status 2 give (5 & ~3) |
                // 2 = 4 | 2 = 6, while the caller gets the old 5.
                value = (value & ~mask) | (*newStatus & mask);
                sc = HrSetSingleProp(message, m_mem.free, PR_MSG_STATUS, &value);
                if (SUCCEEDED(sc))
                    message->SaveChanges(KEEP_OPEN_READWRITE);
            }
        }
        message->Release();
    }
    Leave();
    return sc;
}

STDMETHODIMP FLDR::GetMessageStatus(ULONG size, LPENTRYID id, ULONG flags, ULONG *status)
{
    Trace("GetMessageStatus");
    if (SCODE sc = CheckValid())
        return sc;
    if (flags || !MapiCanWrite(status, sizeof *status))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    return MessageStatus(size, id, nullptr, 0, status);
}

STDMETHODIMP FLDR::SetMessageStatus(ULONG size, LPENTRYID id, ULONG newStatus, ULONG mask, ULONG *oldStatus)
{
    Trace("SetMessageStatus");
    if (SCODE sc = CheckValid())
        return sc;
    if (!MapiCanWrite(oldStatus, sizeof *oldStatus))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    return MessageStatus(size, id, &newStatus, mask, oldStatus);
}

STDMETHODIMP FLDR::SaveContentsSort(LPSSortOrderSet order, ULONG flags)
{
    Trace("SaveContentsSort");
    if (SCODE sc = CheckValid())
        return sc;
    // The fixed head has to be readable before CbSSortOrderSet can take the sort count from it to
    // size the second check.
    if (!MapiCanRead(order, CbNewSSortOrderSet(0)) || !MapiCanRead(order, CbSSortOrderSet(order)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~RECURSIVE_SORT)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    // The folder keeps no sort order of its own: the tables report theirs.
    Enter();
    SCODE sc = SaveChanges(0);
    Leave();
    return sc;
}
