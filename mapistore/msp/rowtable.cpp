// An in-memory table of rows made once.
#include "msp/rowtable.h"

#include <string.h>

ROWTABLE::ROWTABLE(const MapiMemRoutines &mem, HINSTANCE instance)
    : MapiObject<IMAPITable>("ROWTABLE", mem, instance, &m_cs)
{
    InitializeCriticalSection(&m_cs);
}

ROWTABLE::~ROWTABLE() = default;

// Copies columns and rows, so the caller's lists may go away afterwards. The full column set is
// kept apart from the current one, because SetColumns replaces only the latter.
ROWTABLE *ROWTABLE::Create(const SPropTagArray *columns, const std::vector<Row> &rows, const MapiMemRoutines &mem,
                           HINSTANCE instance)
{
    ROWTABLE *table = new ROWTABLE(mem, instance);
    if (!table)
        return nullptr;
    table->m_allColumns.assign(columns->aulPropTag, columns->aulPropTag + columns->cValues);
    table->m_columns = table->m_allColumns;
    table->m_rows = rows;
    return table;
}

void ROWTABLE::FinalRelease()
{
    DeleteCriticalSection(&m_cs);
    delete this;
}

STDMETHODIMP ROWTABLE::QueryInterface(REFIID iid, void **out)
{
    static const IID *const kIds[] = {&IID_IMAPITable};
    return QueryInterfaceOf(iid, out, kIds, 1);
}

STDMETHODIMP_(ULONG) ROWTABLE::AddRef()
{
    return AddRefOf();
}

STDMETHODIMP_(ULONG) ROWTABLE::Release()
{
    return ReleaseOf(this);
}

STDMETHODIMP ROWTABLE::GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR *error)
{
    return GetLastErrorOf(hr, flags, error);
}

// The rows are complete from the start and nothing is filled later, so the answer is constant.
STDMETHODIMP ROWTABLE::GetStatus(ULONG *status, ULONG *type)
{
    if (!MapiCanWrite(status, sizeof *status) || !MapiCanWrite(type, sizeof *type))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *status = TBLSTAT_COMPLETE;
    *type = TBLTYPE_SNAPSHOT;
    return S_OK;
}

STDMETHODIMP ROWTABLE::SetColumns(LPSPropTagArray columns, ULONG)
{
    Trace("SetColumns");
    // The count is read only after its own 4 bytes are known to be readable, and the whole array
    // is tested after that. The upper limit keeps the size from overflowing 32 bits: 0x0FFFFFFF
    // tags take 0x3FFFFFFC bytes, plus 4 for the count. Tags the table does not have are accepted;
    // QueryRows returns them as error values.
    if (!MapiCanRead(columns, 4) || columns->cValues == 0 || columns->cValues > 0x0FFFFFFF ||
        !MapiCanRead(columns, CbSPropTagArray(columns)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    Enter();
    m_columns.assign(columns->aulPropTag, columns->aulPropTag + columns->cValues);
    Leave();
    return S_OK;
}

STDMETHODIMP ROWTABLE::QueryColumns(ULONG flags, LPSPropTagArray *columns)
{
    Trace("QueryColumns");
    if (!MapiCanWrite(columns, sizeof *columns))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    Enter();
    // The set is only a reference to a member, so the lock is kept until the tags are copied;
    // SetColumns could otherwise replace them between sizing and copying.
    const std::vector<ULONG> &set = (flags & TBL_ALL_COLUMNS) ? m_allColumns : m_columns;
    SCODE sc = m_mem.allocate(CbNewSPropTagArray(set.size()), (void **)columns);
    if (sc == S_OK) {
        (*columns)->cValues = (ULONG)set.size();
        memcpy((*columns)->aulPropTag, set.data(), set.size() * sizeof(ULONG));
    }
    Leave();
    return sc == S_OK ? S_OK : SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
}

STDMETHODIMP ROWTABLE::GetRowCount(ULONG, ULONG *count)
{
    if (!MapiCanWrite(count, sizeof *count))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *count = (ULONG)m_rows.size();
    return S_OK;
}

// Moves relative to the origin and stops at either end without an error; `sought`, which may be
// null, tells the distance really moved. With 10 rows and the position at 7, a count of 5 stops at
// 10 and gives 3, and a count of -9 stops at 0 and gives -7.
STDMETHODIMP ROWTABLE::SeekRow(BOOKMARK origin, LONG count, LONG *sought)
{
    Trace("SeekRow");
    LONG base;
    Enter();
    if (origin == BOOKMARK_BEGINNING)
        base = 0;
    else if (origin == BOOKMARK_CURRENT)
        base = (LONG)m_position;
    else if (origin == BOOKMARK_END)
        base = (LONG)m_rows.size();
    else {
        Leave();
        return SetErrorStatus(MAPI_E_INVALID_BOOKMARK, QMC_ERR_INVALID_PARAMETER);
    }
    LONG to = base + count;
    if (to < 0)
        to = 0;
    if (to > (LONG)m_rows.size())
        to = (LONG)m_rows.size();
    m_position = (ULONG)to;
    Leave();
    if (sought)
        *sought = to - base;
    return S_OK;
}

STDMETHODIMP ROWTABLE::SeekRowApprox(ULONG numerator, ULONG denominator)
{
    if (!denominator || numerator > denominator)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    Enter();
    // MulDiv rounds to the nearest row: with 10 rows, 1/3 goes to row 3 and 2/3 to row 7. Equal
    // numbers go to the end, behind the last row.
    m_position = (ULONG)MulDiv((int)m_rows.size(), (int)numerator, (int)denominator);
    Leave();
    return S_OK;
}

// An empty table answers 0/1, so a caller can divide by the denominator.
STDMETHODIMP ROWTABLE::QueryPosition(ULONG *row, ULONG *numerator, ULONG *denominator)
{
    if (!MapiCanWrite(row, 4) || !MapiCanWrite(numerator, 4) || !MapiCanWrite(denominator, 4))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *row = m_position;
    *numerator = m_position;
    *denominator = m_rows.empty() ? 1 : (ULONG)m_rows.size();
    return S_OK;
}

// Fills one column value from the row's first cell with exactly this tag, type included.
// Variable-length data is allocated onto `base`, the row's property array, so freeing that array
// frees its values too.
SCODE ROWTABLE::BuildValue(ULONG tag, const Row &row, LPSPropValue base, SPropValue *to)
{
    to->ulPropTag = tag;
    to->dwAlignPad = 0;
    for (const Cell &cell : row) {
        if (cell.tag != tag)
            continue;
        switch (PROP_TYPE(tag)) {
        case PT_BINARY:
            to->Value.bin.cb = (ULONG)cell.bytes.size();
            // An empty binary needs no allocation and is returned as size 0 with a null pointer.
            to->Value.bin.lpb = nullptr;
            if (!cell.bytes.empty()) {
                SCODE sc = m_mem.allocateMore((ULONG)cell.bytes.size(), base, (void **)&to->Value.bin.lpb);
                if (sc != S_OK)
                    return sc;
                memcpy(to->Value.bin.lpb, cell.bytes.data(), cell.bytes.size());
            }
            return S_OK;
        case PT_STRING8: {
            // One more byte for the terminator, which c_str() supplies: a text of 3 bytes takes 4.
            SCODE sc = m_mem.allocateMore((ULONG)cell.bytes.size() + 1, base, (void **)&to->Value.lpszA);
            if (sc != S_OK)
                return sc;
            memcpy(to->Value.lpszA, cell.bytes.c_str(), cell.bytes.size() + 1);
            return S_OK;
        }
        case PT_BOOLEAN:
            to->Value.b = (unsigned short)cell.number;
            return S_OK;
        default:
            to->Value.l = (LONG)cell.number;
            return S_OK;
        }
    }
    // An absent cell is not a failure of the call: the column keeps its place, with the type
    // changed to PT_ERROR, and the rest of the row is still delivered.
    to->ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
    to->Value.err = MAPI_E_NOT_FOUND;
    return S_OK;
}

// Returns up to `count` rows from the current position; reading backwards is refused. With 10 rows
// and the position at 8, a count of 5 gives 2 rows and moves to 10. The next call succeeds with an
// empty set, which is how the end shows.
STDMETHODIMP ROWTABLE::QueryRows(LONG count, ULONG flags, LPSRowSet *rows)
{
    Trace("QueryRows");
    if (!MapiCanWrite(rows, sizeof *rows) || count <= 0)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(ULONG)TBL_NOADVANCE)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    *rows = nullptr;
    Enter();
    // Unsigned subtraction: it relies on the position never lying beyond the row count, or it
    // would wrap to a huge number.
    ULONG left = (ULONG)m_rows.size() - m_position;
    ULONG n = left < (ULONG)count ? left : (ULONG)count;
    LPSRowSet set = nullptr;
    SCODE sc = m_mem.allocate(CbNewSRowSet(n), (void **)&set);
    if (sc == S_OK) {
        memset(set, 0, CbNewSRowSet(n));
        for (ULONG i = 0; i < n && sc == S_OK; ++i) {
            LPSPropValue props = nullptr;
            sc = m_mem.allocate((ULONG)(m_columns.size() * sizeof(SPropValue)), (void **)&props);
            if (sc != S_OK)
                break;
            set->aRow[i].cValues = (ULONG)m_columns.size();
            set->aRow[i].lpProps = props;
            // Counted as soon as the row owns its array and before its values are built, so the
            // cleanup below also frees a row that failed halfway.
            set->cRows = i + 1;
            for (size_t c = 0; c < m_columns.size() && sc == S_OK; ++c)
                sc = BuildValue(m_columns[c], m_rows[m_position + i], props, &props[c]);
        }
        if (sc != S_OK) {
            for (ULONG i = 0; i < set->cRows; ++i)
                m_mem.free(set->aRow[i].lpProps);
            m_mem.free(set);
            set = nullptr;
        }
    }
    // The position moves only when the whole set was built, so a failed call can be repeated
    // without losing rows.
    if (sc == S_OK && !(flags & TBL_NOADVANCE))
        m_position += n;
    Leave();
    if (sc != S_OK)
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    *rows = set;
    return S_OK;
}

// Expands to the whole body of a method. The interface requires all of these, but the table offers
// no notifications, searching, restricting, sorting, bookmarks or categories.
#define NO_SUPPORT(...) { return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE); }
STDMETHODIMP ROWTABLE::Advise(ULONG, LPMAPIADVISESINK, ULONG *) NO_SUPPORT()
STDMETHODIMP ROWTABLE::Unadvise(ULONG) NO_SUPPORT()
STDMETHODIMP ROWTABLE::FindRow(LPSRestriction, BOOKMARK, ULONG) NO_SUPPORT()
STDMETHODIMP ROWTABLE::Restrict(LPSRestriction, ULONG) NO_SUPPORT()
STDMETHODIMP ROWTABLE::CreateBookmark(BOOKMARK *) NO_SUPPORT()
STDMETHODIMP ROWTABLE::FreeBookmark(BOOKMARK) NO_SUPPORT()
STDMETHODIMP ROWTABLE::SortTable(LPSSortOrderSet, ULONG) NO_SUPPORT()
STDMETHODIMP ROWTABLE::QuerySortOrder(LPSSortOrderSet *) NO_SUPPORT()
STDMETHODIMP ROWTABLE::Abort() NO_SUPPORT()
STDMETHODIMP ROWTABLE::ExpandRow(ULONG, LPBYTE, ULONG, ULONG, LPSRowSet *, ULONG *) NO_SUPPORT()
STDMETHODIMP ROWTABLE::CollapseRow(ULONG, LPBYTE, ULONG, ULONG *) NO_SUPPORT()
STDMETHODIMP ROWTABLE::WaitForCompletion(ULONG, ULONG, ULONG *) NO_SUPPORT()
STDMETHODIMP ROWTABLE::GetCollapseState(ULONG, ULONG, LPBYTE, ULONG *, LPBYTE *) NO_SUPPORT()
STDMETHODIMP ROWTABLE::SetCollapseState(ULONG, ULONG, LPBYTE, BOOKMARK *) NO_SUPPORT()
#undef NO_SUPPORT
