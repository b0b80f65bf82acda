/*
 * Presents the messages of a folder, the outgoing queue or the recipients of a message as a MAPI
 * table. A row source supplies the counts and records: NewMSTable builds the table and takes the
 * first count, and QueryRows then refills a block of cached records and has BuildColumn turn each
 * into property values. The table's position, row count, columns, cache and sinks are shared
 * state, which the reading and subscribing methods use under the table's lock. Position and cache
 * index must advance together, and a changed count can move the position back. RowsChanged is the
 * way in for outside changes: it recounts and then tells the subscribed sinks.
 */
#include "msp/table.h"

#include <string.h>

#include "corelib.h"
#include "msp/contents.h"
#include "msp/mapiutil.h"

namespace {
// Has the layout of SPropTagArray, a count followed by the tags, but with a fixed length so that
// it can be a constant. DefaultColumns casts it to the MAPI type, so the order of the fields must
// stay.
template <ULONG N>
struct TagSet {
    ULONG cValues;
    ULONG aulPropTag[N];
};

// The leading number is what CopyTagArray goes by, so it has to change together with the list and
// the template argument.
const TagSet<24> kContentsColumns = {24, {PR_ENTRYID, PR_LAST_MODIFICATION_TIME, PR_INSTANCE_KEY, PR_HASATTACH,
    PR_SUBJECT_A, PR_SENDER_NAME_A, PR_DISPLAY_TO_A, PR_DISPLAY_CC_A, PR_CLIENT_SUBMIT_TIME,
    PR_MESSAGE_DELIVERY_TIME, PR_MESSAGE_FLAGS, PR_PRIORITY, PR_CONVERSATION_KEY, PR_SEARCH_KEY, PR_ICON,
    PR_MINI_ICON, PR_SENSITIVITY, PR_MESSAGE_CLASS_A, PR_RECORD_KEY, PR_SPOOLER_STATUS, PR_SENT_REPRESENTING_NAME_A,
    PR_MESSAGE_SIZE, PR_MSG_STATUS, PR_IMPORTANCE}};
const TagSet<13> kOutgoingColumns = {13, {PR_ENTRYID, PR_SUBMIT_FLAGS, PR_INSTANCE_KEY, PR_DISPLAY_TO_A,
    PR_DISPLAY_CC_A, PR_DISPLAY_BCC_A, PR_SENDER_NAME_A, PR_SUBJECT_A, PR_CLIENT_SUBMIT_TIME, PR_PRIORITY,
    PR_MESSAGE_FLAGS, PR_MESSAGE_SIZE, PR_SPOOLER_STATUS}};
const TagSet<12> kRecipientColumns = {12, {PR_ROWID, PR_DISPLAY_NAME_A, PR_ENTRYID, PR_RECIPIENT_TYPE,
    PR_ADDRTYPE_A, PR_SENDER_NAME_A, PR_SENDER_ENTRYID, PR_CLIENT_SUBMIT_TIME, PR_RESPONSIBILITY,
    PR_EMAIL_ADDRESS_A, PR_SPOOLER_STATUS, PR_TRANSPORT_STATUS}};

// Returns shared constants with const cast away: the result must be neither written to nor freed.
// m_columnsOwned tells such a set from one allocated by SetColumns.
LPSPropTagArray DefaultColumns(ULONG kind)
{
    switch (kind) {
    case MSTABLE_OUTGOING:
        return (LPSPropTagArray)&kOutgoingColumns;
    case MSTABLE_RECIPIENTS:
        return (LPSPropTagArray)&kRecipientColumns;
    default:
        return (LPSPropTagArray)&kContentsColumns;
    }
}

// The order QuerySortOrder reports. SortTable accepts any request and leaves it as it is.
const SSortOrderSet kSortOrder = {1, 0, 0, {{PR_ENTRYID, TABLE_SORT_ASCEND}}};

bool IsZero(const FILETIME &t)
{
    return t.dwLowDateTime == 0 && t.dwHighDateTime == 0;
}

SCODE CopyTagArray(const MapiMemRoutines &mem, const SPropTagArray *from, LPSPropTagArray *to)
{
    // The count field plus four bytes a tag: 3 columns take 4 + 12 = 16 bytes.
    ULONG size = CbNewSPropTagArray(from->cValues);
    SCODE sc = mem.allocate(size, (void **)to);
    if (sc == S_OK)
        memcpy(*to, from, size);
    return sc;
}
}

// Frees what a record owns and zeroes the rest, so clearing the same record again is harmless. A
// new field that owns memory must be added to this list and to those in CopyMSCRec.
void ClearMSCRec(_MSCREC *rec, LPFREEBUFFER freeBuffer)
{
    void *owned[] = {rec->toText, rec->ccText, rec->bccText, rec->senderId.lpb, rec->conversationKey.lpb,
                     rec->searchKey.lpb, rec->icon.lpb, rec->miniIcon.lpb, rec->recordKey.lpb,
                     rec->instanceKey.lpb};
    for (void *p : owned)
        if (p)
            freeBuffer(p);
    memset(rec, 0, sizeof *rec);
}

// Makes a deep copy. What the target held before is overwritten without being freed, so it must be
// empty or cleared beforehand.
SCODE CopyMSCRec(_MSCREC *to, const _MSCREC &from, LPALLOCATEBUFFER allocate, LPFREEBUFFER freeBuffer)
{
    *to = from;
    char **texts[] = {&to->toText, &to->ccText, &to->bccText};
    MSBinary *binaries[] = {&to->senderId, &to->conversationKey, &to->searchKey, &to->icon,
                            &to->miniIcon, &to->recordKey,       &to->instanceKey};
    // Nothing is shared: each owned field is cleared before its copy is made.
    for (char **text : texts)
        *text = nullptr;
    // Were these pointers left as copied, ClearMSCRec after a failed allocation would free memory
    // that still belongs to the source record.
    for (MSBinary *binary : binaries)
        binary->lpb = nullptr;
    SCODE sc = S_OK;
    const char *fromTexts[] = {from.toText, from.ccText, from.bccText};
    for (int i = 0; i < 3 && sc == S_OK; i++)
        if (fromTexts[i] && (sc = allocate((ULONG)strlen(fromTexts[i]) + 1, (void **)texts[i])) == S_OK)
            strcpy(*texts[i], fromTexts[i]);
    const MSBinary *fromBinaries[] = {&from.senderId, &from.conversationKey, &from.searchKey, &from.icon,
                                      &from.miniIcon, &from.recordKey,       &from.instanceKey};
    // Source and target are paired by index, so both lists must keep the same order, and the
    // limits 3 and 7 must follow their lengths.
    for (int i = 0; i < 7 && sc == S_OK; i++)
        if (fromBinaries[i]->lpb && (sc = allocate(fromBinaries[i]->cb, (void **)&binaries[i]->lpb)) == S_OK)
            memcpy(binaries[i]->lpb, fromBinaries[i]->lpb, fromBinaries[i]->cb);
    if (sc != S_OK) {
        ClearMSCRec(to, freeBuffer);
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    return S_OK;
}

SCODE NewMSTable(const MSTableContext &context, MSTABLE **out)
{
    MapiTrace("NewMSTable");
    *out = nullptr;
    // A contents table needs its folder, a recipient table its message.
    if (!context.source || (context.kind != MSTABLE_OUTGOING && !context.parentId))
        return MAPI_E_INVALID_PARAMETER;
    MSTABLE *table = new MSTABLE(context);
    if (!table)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    // Counting the rows can fail, which a constructor cannot return, so it is a step of its own.
    // On failure Release is used, not delete, so that FinalRelease undoes what the constructor set
    // up.
    if (!table->Init()) {
        table->Release();
        return MAPI_E_EXTENDED_ERROR;
    }
    *out = table;
    return S_OK;
}

// Uses the lock from the context, or its own m_cs when none is given; m_cs is set up and deleted
// in both cases. The advise base is the low 24 bits of the object's address: a table at 0x12345678
// has base 0x345678, so its slot 2 is connection 0x34567A.
MSTABLE::MSTABLE(const MSTableContext &c)
    : MapiObject<IMAPITable>("MSTABLE", c.mem, c.instance, c.lock ? c.lock : &m_cs), m_unicode(c.unicode), m_support(c.support),
      m_source(c.source), m_kind(c.kind), m_malloc(c.malloc), m_folderOwn(c.folderOwn),
      m_folderParent(c.folderParent), m_folderNoteId(c.kind == MSTABLE_RECIPIENTS ? 0 : c.folderNoteId),
      m_folderParentNoteId(c.folderParentNoteId), m_hasParent(c.parentId != nullptr),
      m_columns(DefaultColumns(c.kind)), m_newMessage(c.kind == MSTABLE_RECIPIENTS && c.newMessage),
      m_toCount(c.toCount), m_ccCount(c.ccCount), m_bccCount(c.bccCount),
      m_adviseBase((ULONG)(ULONG_PTR)this & 0xFFFFFF), m_owner(c.owner), m_ownerGone(c.ownerGone)
{
    Trace("MSTABLE Constructor");
    memcpy(m_storeUid, c.storeUid, sizeof m_storeUid);
    if (c.parentId)
        m_parentId = *c.parentId;
    else
        memset(&m_parentId, 0, sizeof m_parentId);
    memset(m_cache, 0, sizeof m_cache);
    InitializeCriticalSection(&m_cs);
    // The function is looked up by name at run time, and without it the table works with no idle
    // routine. The registration holds this table's address, so FinalRelease has to end it before
    // the object is deleted.
    if (RegisterIdleProc registerIdle = (RegisterIdleProc)(void *)MapiUtilProc("FtgRegisterIdleRoutine@20"))
        m_idle = registerIdle(fMSTABLEIdleRoutine, this, -2, 300, FIROWAIT);
}

BOOL STDAPICALLTYPE MSTABLE::fMSTABLEIdleRoutine(LPVOID)
{
    MapiTrace("fMSTABLEIdleRoutine");
    return TRUE;
}

bool MSTABLE::Init()
{
    // The recipients of a new message are not counted yet: QueryRows does that when it is first
    // asked for rows.
    if (m_newMessage)
        return true;
    StatusWord status = m_source->CountRows(&m_rowCount);
    if (status != 0) {
        SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        return false;
    }
    return true;
}

MSTABLE::~MSTABLE()
{
    Trace("~MSTABLE Destructor");
}

// Runs when the last reference goes. Only columns set by the caller are freed, as the default sets
// are constants. The owner is told while the object still exists, so that it can drop its pointer,
// and deleting the object has to stay the last step.
void MSTABLE::FinalRelease()
{
    if (m_columnsOwned)
        m_mem.free(m_columns);
    for (ULONG *&bookmark : m_bookmarks) {
        if (bookmark)
            m_mem.free(bookmark);
        bookmark = nullptr;
    }
    FreeRestriction();
    // Sinks still held are not released: their owners went without Unadvise.
    if (m_sinks && m_malloc)
        m_malloc->Free(m_sinks);
    DeleteCriticalSection(&m_cs);
    if (m_idle)
        if (DeregisterIdleProc deregister = (DeregisterIdleProc)(void *)MapiUtilProc("DeregisterIdleRoutine@4"))
            deregister(m_idle);
    if (m_ownerGone)
        m_ownerGone(m_owner, this);
    for (_MSCREC &rec : m_cache)
        ClearMSCRec(&rec, m_mem.free);
    delete this;
}

STDMETHODIMP MSTABLE::QueryInterface(REFIID iid, void **out)
{
    static const IID *const ids[] = {&IID_IMAPITable};
    return QueryInterfaceOf(iid, out, ids, 1);
}

STDMETHODIMP_(ULONG) MSTABLE::AddRef()
{
    return AddRefOf();
}

STDMETHODIMP_(ULONG) MSTABLE::Release()
{
    // A release too many is caught here and answered with 0, so that it does not run the final
    // release again.
    if ((LONG)m_refs <= 0) {
        AssertFailed("m_ObjRefCount > 0", "table.cpp");
        return 0;
    }
    return ReleaseOf(this);
}

STDMETHODIMP MSTABLE::GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR *error)
{
    return GetLastErrorOf(hr, flags, error);
}

// Takes the first empty slot, or adds one at the end. The number returned is the base plus the
// slot: with slots 0 and 1 in use the next is base + 2, and if slot 0 is given up first, its
// number is handed out again.
STDMETHODIMP MSTABLE::Advise(ULONG mask, LPMAPIADVISESINK sink, ULONG *connection)
{
    Trace("Advise");
    if (mask != fnevTableModified || !MapiCanRead(sink, sizeof(void *)) ||
        !MapiCanWrite(connection, sizeof *connection))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (!m_malloc)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_HANDLE);
    Enter();
    ULONG slot = 0;
    while (slot < m_adviseSlots && m_sinks[slot])
        ++slot;
    if (slot == m_adviseSlots) {
        void *grown = m_sinks ? m_malloc->Realloc(m_sinks, (slot + 1) * sizeof *m_sinks)
                              : m_malloc->Alloc((slot + 1) * sizeof *m_sinks);
        // A failed Realloc leaves the old array as it was, so m_sinks is assigned only after this
        // test and the existing subscriptions survive.
        if (!grown) {
            Leave();
            return SetErrorStatus(MAPI_E_NOT_ENOUGH_MEMORY, QMC_ERR_NO_MEMORY);
        }
        m_sinks = (LPMAPIADVISESINK *)grown;
        ++m_adviseSlots;
    }
    m_sinks[slot] = sink;
    sink->AddRef();
    ++m_adviseCount;
    *connection = m_adviseBase + slot;
    Leave();
    return S_OK;
}

STDMETHODIMP MSTABLE::Unadvise(ULONG connection)
{
    Trace("Unadvise");
    Enter();
    ULONG slot = connection - m_adviseBase;
    // The first test is needed because the subtraction is unsigned and wraps for a number below
    // the base.
    if (connection < m_adviseBase || slot >= m_adviseSlots || !m_sinks[slot]) {
        Leave();
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    }
    m_sinks[slot]->Release();
    // The slot is emptied, not removed, because moving later sinks down would change the
    // connection numbers their owners hold.
    m_sinks[slot] = nullptr;
    --m_adviseCount;
    Leave();
    return S_OK;
}

STDMETHODIMP MSTABLE::GetStatus(ULONG *status, ULONG *type)
{
    Trace("GetStatus");
    if (!MapiCanWrite(status, sizeof *status) || !MapiCanWrite(type, sizeof *type))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *status = TBLSTAT_COMPLETE;
    *type = TBLTYPE_DYNAMIC;
    return S_OK;
}

STDMETHODIMP MSTABLE::SetColumns(LPSPropTagArray columns, ULONG flags)
{
    Trace("SetColumns");
    // Both flags are accepted but change nothing: the columns are set before the call returns.
    if (flags & ~(ULONG)(TBL_NOWAIT | TBL_BATCH))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    if (!MapiCanRead(columns, sizeof(ULONG)) || !MapiCanRead(columns, columns->cValues * 4 + 4))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    for (ULONG i = 0; i < columns->cValues; ++i)
        if (PROP_TYPE(columns->aulPropTag[i]) == PT_ERROR)
            return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    LPSPropTagArray copy = nullptr;
    // Copied before the old set is touched, so the table keeps its columns when memory runs out.
    SCODE sc = CopyTagArray(m_mem, columns, &copy);
    if (sc != S_OK)
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    Enter();
    if (m_columnsOwned)
        m_mem.free(m_columns);
    m_columns = copy;
    m_columnsOwned = true;
    Leave();
    return S_OK;
}

STDMETHODIMP MSTABLE::QueryColumns(ULONG flags, LPSPropTagArray *columns)
{
    Trace("QueryColumns");
    if (!MapiCanWrite(columns, sizeof *columns))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(ULONG)TBL_ALL_COLUMNS)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    Enter();
    // TBL_ALL_COLUMNS gives the default set of this kind of table, even after SetColumns.
    // BuildColumn can fill further columns that the set does not list, PR_PARENT_ENTRYID among
    // them. The caller owns the copy.
    SCODE sc = CopyTagArray(m_mem, (flags & TBL_ALL_COLUMNS) ? DefaultColumns(m_kind) : m_columns, columns);
    Leave();
    return sc == S_OK ? S_OK : SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
}

STDMETHODIMP MSTABLE::GetRowCount(ULONG flags, ULONG *count)
{
    Trace("GetRowCount");
    if (!MapiCanWrite(count, sizeof *count))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~3u)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    Enter();
    if (m_source->FollowsItsRows())
        Recount();
    HRESULT hr = S_OK;
    // Rows are checked against the restriction as they are read, so the number of matches may
    // leave out rows not reached yet. The warning code tells the caller so.
    if (m_restriction) {
        *count = m_matchedCount;
        hr = MAPI_W_APPROX_COUNT;
    } else {
        *count = m_rowCount;
    }
    Leave();
    return hr;
}

STDMETHODIMP MSTABLE::SortTable(LPSSortOrderSet, ULONG)
{
    Trace("SortTable");
    return S_OK;
}

STDMETHODIMP MSTABLE::QuerySortOrder(LPSSortOrderSet *order)
{
    Trace("QuerySortOrder");
    if (!MapiCanWrite(order, sizeof *order))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    ULONG size = CbSSortOrderSet(&kSortOrder);
    SCODE sc = m_mem.allocate(size, (void **)order);
    if (sc != S_OK)
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    memcpy(*order, &kSortOrder, size);
    return S_OK;
}

STDMETHODIMP MSTABLE::Abort()
{
    Trace("Abort");
    return S_OK;
}

STDMETHODIMP MSTABLE::ExpandRow(ULONG, LPBYTE, ULONG, ULONG, LPSRowSet *, ULONG *)
{
    Trace("ExpandRow");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP MSTABLE::CollapseRow(ULONG, LPBYTE, ULONG, ULONG *)
{
    Trace("CollapseRow");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP MSTABLE::WaitForCompletion(ULONG, ULONG, ULONG *)
{
    Trace("WaitForCompletion");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP MSTABLE::GetCollapseState(ULONG, ULONG, LPBYTE, ULONG *, LPBYTE *)
{
    Trace("GetCollapseState");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP MSTABLE::SetCollapseState(ULONG, ULONG, LPBYTE, BOOKMARK *)
{
    Trace("SetCollapseState");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

// Replaces the count without moving m_position, which Recount does.
StatusWord MSTABLE::SetNumTableEntries()
{
    Trace("SetNumTableEntries");
    return m_source->CountRows(&m_rowCount);
}

StatusWord MSTABLE::FillMSCache(LONG count, BOOL *more)
{
    Trace("FillMSCache");
    for (_MSCREC &rec : m_cache)
        ClearMSCRec(&rec, m_mem.free);
    // A negative count asks for a full block, and a larger one is cut to the size of the cache.
    ULONG wanted = count < 0 || (ULONG)count > MSCACHE_ROWS ? MSCACHE_ROWS : (ULONG)count;
    ULONG filled = 0;
    *more = FALSE;
    // QueryRows passes -1 and so reads without the detailed setting; a count of 0 or more turns it
    // on.
    m_source->detailed = count >= 0;
    StatusWord status = m_source->FillRows(m_readPos, m_position, wanted, m_cache, &filled, more);
    // After a failure no record counts as valid, so readers do not use a block that was filled
    // only in part.
    m_cacheFilled = status ? 0 : filled;
    if (status != 0)
        SetErrorStatus(MAPI_E_UNABLE_TO_COMPLETE, status);
    return status;
}

void MSTABLE::Recount()
{
    ULONG count = m_rowCount;
    // If the source cannot count, the old number stays. A changed number makes the restriction's
    // marks useless, as they are kept by row position and the rows may have moved.
    if (m_source->CountRows(&count) == 0 && count != m_rowCount) {
        m_rowCount = count;
        if (m_restriction)
            MarkRowsUnchecked();
    }
    // QueryRows subtracts the position from the count without a sign, so a position past the end
    // would wrap to a huge number of rows. If 10 rows have been read and 7 remain, the position
    // becomes 7.
    if (m_position > m_rowCount)
        m_position = m_rowCount;
}

void MSTABLE::RowsChanged(ULONG event, const EID *row)
{
    Trace("RowsChanged");
    Enter();
    Recount();
    NOTIFICATION n = {};
    SPropValue index = {};
    n.ulEventType = fnevTableModified;
    n.info.tab.ulTableEvent = event;
    index.ulPropTag = PR_ENTRYID;
    // Without a row the index is empty, and sinks learn only that something changed.
    index.Value.bin.cb = row ? sizeof *row : 0;
    index.Value.bin.lpb = (BYTE *)row;
    n.info.tab.propIndex = index;
    n.info.tab.propPrior.ulPropTag = PR_NULL;
    // Called with the table's lock held, after the recount, so a sink that asks for the row count
    // sees the new one. The notification lives on this stack: a sink must copy whatever it wants
    // to keep.
    for (ULONG slot = 0; slot < m_adviseSlots; slot++)
        if (m_sinks[slot])
            m_sinks[slot]->OnNotify(1, &n);
    Leave();
}

// Turns the table's position into the place where reading starts. Saved recipients are numbered
// afresh within the To, Cc and Bcc groups: with 3 To, 2 Cc and 1 Bcc, position 4 becomes 1, the
// second Cc, and position 5 becomes 0, the only Bcc. Other tables use the position itself.
SCODE MSTABLE::SetRefPosition()
{
    m_readPos[1] = 0;
    if (m_kind != MSTABLE_RECIPIENTS || m_newMessage)
        m_readPos[0] = m_position;
    else if (m_position < m_toCount)
        m_readPos[0] = m_position;
    else if (m_position < m_toCount + m_ccCount)
        m_readPos[0] = m_position - m_toCount;
    else if (m_position < m_rowCount)
        m_readPos[0] = m_position - m_toCount - m_ccCount;
    else
        m_readPos[0] = 0;
    return S_OK;
}

// Allocated as part of base, the row's property array, so freeing that array frees the values too.
// The error path of QueryRows relies on this.
SCODE MSTABLE::CopyBytes(LPSPropValue base, const void *data, ULONG size, void **copy)
{
    SCODE sc = m_mem.allocateMore(size, base, copy);
    if (sc == S_OK)
        memcpy(*copy, data, size);
    return sc;
}

// Fills one column from a cached record. Text and binary values are copied, since the cache is
// cleared at the next block while the caller keeps its rows.
void MSTABLE::BuildColumn(ULONG tag, const _MSCREC *rec, LPSPropValue base, SPropValue *value)
{
    value->ulPropTag = tag;
    value->dwAlignPad = 0;
    SCODE sc = S_OK;
    auto text = [&](const char *s) {
        // Missing text keeps its string tag with a null pointer and is no error, so callers must
        // test the pointer.
        if (!s) {
            value->Value.lpszA = nullptr;
            return;
        }
        sc = CopyBytes(base, s, (ULONG)strlen(s) + 1, (void **)&value->Value.lpszA);
    };
    auto binary = [&](const void *data, ULONG size) {
        value->Value.bin.cb = size;
        value->Value.bin.lpb = nullptr;
        if (size)
            sc = CopyBytes(base, data, size, (void **)&value->Value.bin.lpb);
    };
    // A time that was not set, both halves zero, is replaced by the fallback: a message without a
    // delivery time shows its submit time.
    auto time = [&](const FILETIME &t, const FILETIME &fallback) { value->Value.ft = IsZero(t) ? fallback : t; };
    switch (tag) {
    case PR_NULL:
        value->Value.l = 0;
        break;
    case PR_SUBJECT_A:
        text(rec->subject);
        break;
    case PR_SENDER_NAME_A:
    case PR_SENT_REPRESENTING_NAME_A:
        text(rec->senderName);
        break;
    case PR_DISPLAY_TO_A:
        // Without a To list the sender's name is shown.
        text(rec->toText ? rec->toText : rec->senderName);
        break;
    case PR_DISPLAY_CC_A:
        text(rec->ccText);
        break;
    case PR_DISPLAY_BCC_A:
        text(rec->bccText);
        break;
    case PR_MESSAGE_CLASS_A:
        text(rec->messageClass);
        break;
    case PR_CLIENT_SUBMIT_TIME:
        value->Value.ft = rec->submitted;
        break;
    case PR_MESSAGE_DELIVERY_TIME:
        time(rec->delivered, rec->submitted);
        break;
    case PR_LAST_MODIFICATION_TIME:
        time(rec->modified, rec->submitted);
        break;
    case PR_MESSAGE_FLAGS:
        value->Value.l = rec->messageFlags;
        break;
    case PR_IMPORTANCE:
        value->Value.l = rec->importance;
        break;
    case PR_SPOOLER_STATUS:
        value->Value.l = rec->spoolerStatus;
        break;
    case PR_MSG_STATUS:
        value->Value.l = rec->msgStatus;
        break;
    case PR_MESSAGE_SIZE:
        value->Value.l = rec->messageSize;
        break;
    case PR_SENSITIVITY:
        value->Value.l = rec->sensitivity;
        break;
    case PR_ACCESS:
    case PR_ACCESS_LEVEL:
        value->Value.l = rec->access;
        break;
    case PR_PRIORITY:
        // 0 is non-urgent and 2 is urgent; any other number counts as normal.
        value->Value.l = rec->priority == 0 ? PRIO_NONURGENT : rec->priority == 2 ? PRIO_URGENT : PRIO_NORMAL;
        break;
    case PR_HASATTACH:
        value->Value.b = (rec->messageFlags & MSGFLAG_HASATTACH) ? 1 : 0;
        break;
    case PR_CONVERSATION_KEY:
        binary(rec->conversationKey.lpb, rec->conversationKey.cb);
        break;
    case PR_SEARCH_KEY:
        binary(rec->searchKey.lpb, rec->searchKey.cb);
        break;
    case PR_ICON:
        binary(rec->icon.lpb, rec->icon.cb);
        break;
    case PR_MINI_ICON:
        binary(rec->miniIcon.lpb, rec->miniIcon.cb);
        break;
    case PR_RECORD_KEY:
        binary(rec->recordKey.lpb, rec->recordKey.cb);
        break;
    case PR_INSTANCE_KEY:
        binary(rec->instanceKey.lpb, rec->instanceKey.cb);
        break;
    case PR_ENTRYID:
        // Message rows carry no stored identifier, so it is put together from the record's note
        // and row number and the folder's ids. It is zeroed first so that the padding does not
        // hold stray bytes. Recipient rows get an address identifier instead.
        if (m_kind != MSTABLE_RECIPIENTS) {
            EID eid;
            memset(&eid, 0, sizeof eid);
            memcpy(eid.storeUid, m_storeUid, sizeof eid.storeUid);
            eid.type = EID_TYPE_MESSAGE;
            eid.version = EID_VERSION;
            eid.own = {rec->noteId, rec->rowNumber};
            eid.parent = m_folderOwn;
            eid.ownNoteId = m_folderNoteId;
            eid.parentNoteId = m_folderParentNoteId;
            binary(&eid, sizeof eid);
        } else {
            BYTE id[ADDRESS_ID_SIZE];
            BuildAddressId(id, rec->objectType == MAPI_MAILUSER ? 1 : 2, rec->displayName, rec->addressKind,
                           rec->emailAddress);
            binary(id, sizeof id);
        }
        break;
    case PR_PARENT_ENTRYID:
        if (m_hasParent)
            binary(&m_parentId, sizeof m_parentId);
        else
            binary(nullptr, 0);
        break;
    case PR_OBJECT_TYPE:
        value->Value.l = m_kind == MSTABLE_RECIPIENTS ? rec->objectType : MAPI_MESSAGE;
        break;
    case PR_ROWID:
        value->Value.l = rec->rowId;
        break;
    case PR_RECIPIENT_TYPE:
        value->Value.l = rec->recipientType;
        break;
    case PR_DISPLAY_TYPE:
        value->Value.l = rec->displayType;
        break;
    case PR_TRANSPORT_STATUS:
        value->Value.l = rec->transportStatus;
        break;
    case PR_RESPONSIBILITY:
        value->Value.b = rec->responsibility ? 1 : 0;
        break;
    case PR_SENDER_ENTRYID:
        binary(rec->senderId.lpb, rec->senderId.cb);
        break;
    case PR_DISPLAY_NAME_A:
        text(rec->displayName);
        break;
    case PR_EMAIL_ADDRESS_A:
        text(rec->emailAddress);
        break;
    case PR_ADDRTYPE_A:
        text(rec->addressType[0] ? rec->addressType : "Ombra");
        break;
    default:
        // An unknown column does not fail the row: its tag keeps the id but takes the error type,
        // and the value is MAPI_E_NOT_FOUND. A failed copy below is reported in the same way, for
        // that column alone.
        value->ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
        value->Value.err = MAPI_E_NOT_FOUND;
        break;
    }
    if (sc != S_OK) {
        value->ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
        value->Value.err = sc;
    }
}

STDMETHODIMP MSTABLE::QueryRows(LONG count, ULONG flags, LPSRowSet *rows)
{
    Trace("QueryRows");
    // The count Init skipped is taken here, again on each call while it is 0. With still no
    // recipients the call succeeds with a null row set, before the count and flags are looked at.
    if (m_newMessage && m_rowCount == 0 && MapiCanWrite(rows, sizeof *rows)) {
        StatusWord status = SetNumTableEntries();
        if (status != 0)
            return SetErrorStatus(MAPI_E_UNABLE_TO_COMPLETE, status);
        if (m_rowCount == 0) {
            *rows = nullptr;
            return S_OK;
        }
    }
    if (!MapiCanWrite(rows, sizeof *rows) || count == 0)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    // A negative count asks MAPI for rows backwards, which this table does not offer.
    if (count < 0)
        return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
    if (flags & ~(ULONG)TBL_NOADVANCE)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);

    Enter();
    if (m_source->FollowsItsRows())
        Recount();
    ULONG start = m_position;
    // The lesser of the rows left and the rows asked for: at position 8 of 10, a request for 5
    // gives 2.
    ULONG n = m_rowCount - m_position < (ULONG)count ? m_rowCount - m_position : (ULONG)count;
    LPSRowSet set = nullptr;
    SCODE sc = m_mem.allocate(CbNewSRowSet(n), (void **)&set);
    if (sc != S_OK) {
        Leave();
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    }
    // cRows starts at 0 and grows only as rows are completed, so the error path frees exactly the
    // finished ones.
    memset(set, 0, CbNewSRowSet(n));
    // Ends the call after an error: gives back all rows built so far, restores the position if the
    // caller asked not to advance, and leaves the lock, so each use must return at once.
    auto fail = [&](SCODE failure, StatusWord status) {
        for (ULONG i = 0; i < set->cRows; ++i)
            m_mem.free(set->aRow[i].lpProps);
        m_mem.free(set);
        *rows = nullptr;
        if (flags & TBL_NOADVANCE) {
            m_position = start;
            SetRefPosition();
        }
        Leave();
        return SetErrorStatus(failure, status);
    };

    ULONG index = 0;
    BOOL more = FALSE;
    if (n > 0) {
        SetRefPosition();
        StatusWord status = FillMSCache(-1, &more);
        if (status != 0)
            return fail(MAPI_E_UNABLE_TO_COMPLETE, status);
    }
    // Takes the cache to the next block when the current one is used up; false at the end of the rows.
    // The rows end with the entries read, even when the count said more.
    auto nextRecord = [&](StatusWord *status) {
        *status = 0;
        if (index < m_cacheFilled)
            return true;
        // A block that ended before the cache was full is the last one, whatever more says.
        if (!more || index < MSCACHE_ROWS)
            return false;
        *status = FillMSCache(-1, &more);
        index = 0;
        return *status == 0 && m_cacheFilled > 0;
    };
    while (set->cRows < n) {
        StatusWord status = 0;
        if (!nextRecord(&status)) {
            if (status != 0)
                return fail(MAPI_E_UNABLE_TO_COMPLETE, status);
            break;
        }
        // Skips rows that do not match. Each is checked at most once while its mark stands, and
        // position and index advance together so that the record tested is the one at m_position.
        // Running out of rows ends the call with those found so far.
        if (m_restriction) {
            bool ended = false;
            while (true) {
                if (!Checked(m_position))
                    ValidateEntry(m_position, &m_cache[index]);
                if (Matched(m_position))
                    break;
                ++m_position;
                ++index;
                if (m_position >= m_rowCount || !nextRecord(&status)) {
                    ended = true;
                    break;
                }
            }
            // A failed refill also ends the inner loop, so it is told apart here from a plain end
            // of the rows.
            if (status != 0)
                return fail(MAPI_E_UNABLE_TO_COMPLETE, status);
            if (ended)
                break;
        }
        const _MSCREC *rec = &m_cache[index];
        ++m_position;
        ++index;
        LPSPropValue props = nullptr;
        // Each row gets an allocation of its own, as MAPI callers free the rows of a set one by
        // one.
        sc = m_mem.allocate(m_columns->cValues * sizeof(SPropValue) + 4, (void **)&props);
        if (sc != S_OK)
            return fail(sc, QMC_ERR_NO_MEMORY);
        for (ULONG c = 0; c < m_columns->cValues; ++c)
            BuildColumn(m_columns->aulPropTag[c], rec, props, &props[c]);
        set->aRow[set->cRows].cValues = m_columns->cValues;
        set->aRow[set->cRows].lpProps = props;
        ++set->cRows;
    }
    if (flags & TBL_NOADVANCE) {
        // Reading moved the position, so it is put back, and the read position is worked out again
        // to agree with it.
        m_position = start;
        SetRefPosition();
    }
    Leave();
    *rows = set;
    return S_OK;
}
