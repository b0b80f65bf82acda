#include "fakemapiutil.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

LONG g_tables = 0;
LONG g_failWrites = 0;

// One value copied into `owner`'s block (texts and binaries with it).
void CopyValue(const SPropValue &from, SPropValue *to, void *owner)
{
    *to = from;
    if (PROP_TYPE(from.ulPropTag) == PT_STRING8 && from.Value.lpszA) {
        size_t n = strlen(from.Value.lpszA) + 1;
        MAPIAllocateMore((ULONG)n, owner, (void **)&to->Value.lpszA);
        memcpy(to->Value.lpszA, from.Value.lpszA, n);
    } else if (PROP_TYPE(from.ulPropTag) == PT_BINARY && from.Value.bin.cb) {
        MAPIAllocateMore(from.Value.bin.cb, owner, (void **)&to->Value.bin.lpb);
        memcpy(to->Value.bin.lpb, from.Value.bin.lpb, from.Value.bin.cb);
    }
}

struct Row {
    std::string key;
    std::vector<SPropValue> values;  // point into `block`
    void *block = nullptr;
};

class FakeTableData;

class FakeView final : public IMAPITable {
public:
    FakeView(FakeTableData *data, CALLERRELEASE *release, ULONG callerData);
    STDMETHODIMP QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetLastError(HRESULT, ULONG, LPMAPIERROR *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP Advise(ULONG mask, LPMAPIADVISESINK sink, ULONG *connection) override
    {
        if (mask != fnevTableModified || !sink || !connection)
            return MAPI_E_INVALID_PARAMETER;
        sink->AddRef();
        m_sinks.push_back(sink);
        *connection = (ULONG)m_sinks.size();
        return S_OK;
    }
    STDMETHODIMP Unadvise(ULONG connection) override
    {
        if (!connection || connection > m_sinks.size() || !m_sinks[connection - 1])
            return MAPI_E_NOT_FOUND;
        m_sinks[connection - 1]->Release();
        m_sinks[connection - 1] = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetStatus(ULONG *status, ULONG *type) override
    {
        *status = TBLSTAT_COMPLETE;
        *type = TBLTYPE_DYNAMIC;
        return S_OK;
    }
    STDMETHODIMP SetColumns(LPSPropTagArray columns, ULONG) override
    {
        m_columns.assign(columns->aulPropTag, columns->aulPropTag + columns->cValues);
        return S_OK;
    }
    STDMETHODIMP QueryColumns(ULONG, LPSPropTagArray *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetRowCount(ULONG, ULONG *count) override;
    STDMETHODIMP SeekRow(BOOKMARK origin, LONG count, LONG *sought) override
    {
        if (origin != BOOKMARK_BEGINNING)
            return MAPI_E_NO_SUPPORT;
        m_position = count < 0 ? 0 : (ULONG)count;
        if (sought)
            *sought = (LONG)m_position;
        return S_OK;
    }
    STDMETHODIMP SeekRowApprox(ULONG, ULONG) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP QueryPosition(ULONG *row, ULONG *, ULONG *) override
    {
        *row = m_position;
        return S_OK;
    }
    STDMETHODIMP FindRow(LPSRestriction, BOOKMARK, ULONG) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP Restrict(LPSRestriction, ULONG) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP CreateBookmark(BOOKMARK *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP FreeBookmark(BOOKMARK) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SortTable(LPSSortOrderSet, ULONG) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP QuerySortOrder(LPSSortOrderSet *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP QueryRows(LONG count, ULONG flags, LPSRowSet *rows) override;
    STDMETHODIMP Abort() override { return S_OK; }
    STDMETHODIMP ExpandRow(ULONG, LPBYTE, ULONG, ULONG, LPSRowSet *, ULONG *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP CollapseRow(ULONG, LPBYTE, ULONG, ULONG *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP WaitForCompletion(ULONG, ULONG, ULONG *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetCollapseState(ULONG, ULONG, LPBYTE, ULONG *, LPBYTE *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetCollapseState(ULONG, ULONG, LPBYTE, BOOKMARK *) override { return MAPI_E_NO_SUPPORT; }

    void Notify(ULONG event, const Row *row)
    {
        NOTIFICATION n = {};
        n.ulEventType = fnevTableModified;
        n.info.tab.ulTableEvent = event;
        if (row && !row->values.empty())
            n.info.tab.propIndex = row->values[0];
        for (LPMAPIADVISESINK sink : m_sinks)
            if (sink)
                sink->OnNotify(1, &n);
    }

private:
    FakeTableData *m_data;
    CALLERRELEASE *m_release;
    ULONG m_callerData;
    ULONG m_refs = 1;
    ULONG m_position = 0;
    std::vector<ULONG> m_columns;
    std::vector<LPMAPIADVISESINK> m_sinks;
};

class FakeTableData final : public ITableData {
public:
    FakeTableData(ULONG indexColumn, LPSPropTagArray columns) : m_index(indexColumn)
    {
        m_columns.assign(columns->aulPropTag, columns->aulPropTag + columns->cValues);
        InterlockedIncrement(&g_tables);
    }
    STDMETHODIMP QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        if (--m_refs)
            return m_refs;
        for (Row &row : m_rows)
            MAPIFreeBuffer(row.block);
        InterlockedDecrement(&g_tables);
        delete this;
        return 0;
    }
    STDMETHODIMP HrGetView(LPSSortOrderSet, CALLERRELEASE *release, ULONG callerData, LPMAPITABLE *out) override
    {
        FakeView *view = new FakeView(this, release, callerData);
        m_views.push_back(view);
        AddRef();
        *out = view;
        return S_OK;
    }
    STDMETHODIMP HrModifyRow(LPSRow row) override
    {
        if (g_failWrites)
            return MAPI_E_NOT_ENOUGH_MEMORY;
        const SPropValue *key = PpropFindProp(row->lpProps, row->cValues, m_index);
        if (!key)
            return MAPI_E_INVALID_PARAMETER;
        Row copy;
        copy.key.assign((const char *)key->Value.bin.lpb, key->Value.bin.cb);
        MAPIAllocateBuffer(1, &copy.block);
        copy.values.resize(row->cValues);
        for (ULONG i = 0; i < row->cValues; i++)
            CopyValue(row->lpProps[i], &copy.values[i], copy.block);
        for (Row &old : m_rows)
            if (old.key == copy.key) {
                MAPIFreeBuffer(old.block);
                old = copy;
                NotifyViews(TABLE_ROW_MODIFIED, &old);
                return S_OK;
            }
        m_rows.push_back(copy);
        NotifyViews(TABLE_ROW_ADDED, &m_rows.back());
        return S_OK;
    }
    STDMETHODIMP HrDeleteRow(LPSPropValue key) override
    {
        std::string wanted((const char *)key->Value.bin.lpb, key->Value.bin.cb);
        for (size_t i = 0; i < m_rows.size(); i++)
            if (m_rows[i].key == wanted) {
                Row gone = m_rows[i];
                m_rows.erase(m_rows.begin() + i);
                NotifyViews(TABLE_ROW_DELETED, &gone);
                MAPIFreeBuffer(gone.block);
                return S_OK;
            }
        return MAPI_E_NOT_FOUND;
    }
    STDMETHODIMP HrQueryRow(LPSPropValue, LPSRow *, ULONG *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP HrEnumRow(ULONG, LPSRow *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP HrNotify(ULONG, ULONG, LPSPropValue) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP HrInsertRow(ULONG, LPSRow) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP HrModifyRows(ULONG, LPSRowSet) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP HrDeleteRows(ULONG, LPSRowSet, ULONG *) override { return MAPI_E_NO_SUPPORT; }

    void ViewGone(FakeView *view)
    {
        for (size_t i = 0; i < m_views.size(); i++)
            if (m_views[i] == view)
                m_views.erase(m_views.begin() + i);
    }
    void NotifyViews(ULONG event, const Row *row)
    {
        for (FakeView *view : m_views)
            view->Notify(event, row);
    }
    const std::vector<Row> &Rows() const { return m_rows; }
    const std::vector<ULONG> &Columns() const { return m_columns; }

private:
    ULONG m_refs = 1;
    ULONG m_index;
    std::vector<ULONG> m_columns;
    std::vector<Row> m_rows;
    std::vector<FakeView *> m_views;
};

FakeView::FakeView(FakeTableData *data, CALLERRELEASE *release, ULONG callerData)
    : m_data(data), m_release(release), m_callerData(callerData), m_columns(data->Columns())
{
}

STDMETHODIMP_(ULONG) FakeView::Release()
{
    if (--m_refs)
        return m_refs;
    for (LPMAPIADVISESINK sink : m_sinks)
        if (sink)
            sink->Release();
    m_data->ViewGone(this);
    FakeTableData *data = m_data;
    if (m_release)
        m_release(m_callerData, data, this);
    data->Release();
    delete this;
    return 0;
}

STDMETHODIMP FakeView::GetRowCount(ULONG, ULONG *count)
{
    *count = (ULONG)m_data->Rows().size();
    return S_OK;
}

STDMETHODIMP FakeView::QueryRows(LONG count, ULONG, LPSRowSet *rows)
{
    const std::vector<Row> &all = m_data->Rows();
    ULONG n = 0;
    while (m_position + n < all.size() && (LONG)n < count)
        n++;
    MAPIAllocateBuffer(CbNewSRowSet(n), (void **)rows);
    (*rows)->cRows = n;
    for (ULONG r = 0; r < n; r++) {
        const Row &row = all[m_position + r];
        SRow &out = (*rows)->aRow[r];
        out.ulAdrEntryPad = 0;
        out.cValues = (ULONG)m_columns.size();
        MAPIAllocateBuffer((ULONG)(m_columns.size() * sizeof(SPropValue)), (void **)&out.lpProps);
        for (size_t c = 0; c < m_columns.size(); c++) {
            const SPropValue *v = nullptr;
            for (const SPropValue &candidate : row.values)
                if (PROP_ID(candidate.ulPropTag) == PROP_ID(m_columns[c]))
                    v = &candidate;
            if (v) {
                CopyValue(*v, &out.lpProps[c], out.lpProps);
            } else {
                out.lpProps[c].ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(m_columns[c]));
                out.lpProps[c].Value.err = MAPI_E_NOT_FOUND;
            }
        }
    }
    m_position += n;
    return S_OK;
}

}  // namespace

LONG FakeTableDataCount()
{
    return g_tables;
}

void FakeFailTableWrites(BOOL fail)
{
    InterlockedExchange(&g_failWrites, fail ? 1 : 0);
}

namespace {
struct Idle {
    PFNIDLE routine;
    LPVOID parameter;
};
std::vector<Idle *> g_idle;
CRITICAL_SECTION *IdleLock()
{
    static CRITICAL_SECTION cs;
    static bool made = (InitializeCriticalSection(&cs), true);
    (void)made;
    return &cs;
}
}  // namespace

LONG FakeIdleRoutineCount()
{
    EnterCriticalSection(IdleLock());
    LONG n = (LONG)g_idle.size();
    LeaveCriticalSection(IdleLock());
    return n;
}

BOOL FakeRunIdleRoutines()
{
    EnterCriticalSection(IdleLock());
    std::vector<Idle *> all = g_idle;
    LeaveCriticalSection(IdleLock());
    BOOL answers = TRUE;
    for (Idle *idle : all)
        answers = idle->routine(idle->parameter) && answers;
    return answers;
}

extern "C" __declspec(dllexport) FTG STDAPICALLTYPE FtgRegisterIdleRoutine(PFNIDLE routine, LPVOID parameter, short,
                                                                             ULONG, USHORT)
{
    Idle *idle = new Idle{routine, parameter};
    EnterCriticalSection(IdleLock());
    g_idle.push_back(idle);
    LeaveCriticalSection(IdleLock());
    return idle;
}

extern "C" __declspec(dllexport) void STDAPICALLTYPE DeregisterIdleRoutine(FTG ftg)
{
    EnterCriticalSection(IdleLock());
    for (size_t i = 0; i < g_idle.size(); i++)
        if (g_idle[i] == ftg) {
            delete g_idle[i];
            g_idle.erase(g_idle.begin() + i);
            break;
        }
    LeaveCriticalSection(IdleLock());
}

extern "C" __declspec(dllexport) SCODE STDAPICALLTYPE CreateTable(LPCIID, ALLOCATEBUFFER *, ALLOCATEMORE *,
                                                                  FREEBUFFER *, LPVOID, ULONG, ULONG indexColumn,
                                                                  LPSPropTagArray columns, LPTABLEDATA *out)
{
    *out = new FakeTableData(indexColumn, columns);
    return S_OK;
}

// MAPI's wrapped store identifier: flags, MAPI's store-wrapper uid, version
// and flag bytes, the provider's file name, then the store's own identifier.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE WrapStoreEntryID(ULONG, LPTSTR dllName, ULONG size,
                                                                         LPENTRYID id, ULONG *wrappedSize,
                                                                         LPENTRYID *wrapped)
{
    static const BYTE kWrapperUid[16] = {0x38, 0xA1, 0xBB, 0x10, 0x05, 0xE5, 0x10, 0x1A,
                                         0xA1, 0xBB, 0x08, 0x00, 0x2B, 0x2A, 0x56, 0xC2};
    const char *name = (const char *)dllName;
    ULONG nameSize = (ULONG)strlen(name) + 1;
    ULONG head = (4 + 16 + 2 + nameSize + 3) & ~3u;
    BYTE *out = nullptr;
    MAPIAllocateBuffer(head + size, (void **)&out);
    memset(out, 0, head);
    memcpy(out + 4, kWrapperUid, 16);
    memcpy(out + 22, name, nameSize);
    memcpy(out + head, id, size);
    *wrappedSize = head + size;
    *wrapped = (LPENTRYID)out;
    return S_OK;
}
