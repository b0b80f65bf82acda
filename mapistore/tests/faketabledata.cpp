// MAPI's in-memory table data (CreateTable), which Wine's mapi32 lacks, as
// the test programs play it for the store: rows kept by their index column;
// views with columns, restriction, sort order, bookmarks and positions, which
// tell their sinks of every row change they can see. No categories: like
// MAPI's own, these tables are never categorized. As MAPI's, a table's data
// and its views are used from any thread: one lock of the data serialises
// them (a store changes rows on MAPI's notification thread while a client
// reads a view).
#include "fakemapiutil.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Tables alive, counted up in the constructor and down at the last Release.
LONG g_tables = 0;
// One switch for all tables of the program, read by HrModifyRow.
LONG g_failWrites = 0;

// One value copied into `owner`'s block (texts and binaries with it).
void CopyValue(const SPropValue &from, SPropValue *to, void *owner)
{
    *to = from;
    if (PROP_TYPE(from.ulPropTag) == PT_STRING8 && from.Value.lpszA) {
        size_t n = strlen(from.Value.lpszA) + 1;
        // Chained to the owner, so freeing that one block also frees the text.
        MAPIAllocateMore((ULONG)n, owner, (void **)&to->Value.lpszA);
        memcpy(to->Value.lpszA, from.Value.lpszA, n);
    } else if (PROP_TYPE(from.ulPropTag) == PT_BINARY && from.Value.bin.cb) {
        MAPIAllocateMore(from.Value.bin.cb, owner, (void **)&to->Value.bin.lpb);
        memcpy(to->Value.bin.lpb, from.Value.bin.lpb, from.Value.bin.cb);
    }
}

// The bytes that identify a value of the index column.
std::string KeyOf(const SPropValue &v)
{
    // Keys are compared for equality alone. For numbers they are the raw bytes in memory, which do
    // not sort in numeric order. The type is not part of the key.
    switch (PROP_TYPE(v.ulPropTag)) {
    case PT_BINARY:
        return std::string((const char *)v.Value.bin.lpb, v.Value.bin.cb);
    case PT_STRING8:
        return v.Value.lpszA ? v.Value.lpszA : "";
    case PT_I8:
    case PT_SYSTIME:
        return std::string((const char *)&v.Value.li, sizeof v.Value.li);
    default:
        return std::string((const char *)&v.Value.l, sizeof v.Value.l);
    }
}

// Orders two values of one type: texts ignoring case, binaries by bytes
// then length; false in *comparable for values of different types.
int Compare(const SPropValue &a, const SPropValue &b, bool *comparable)
{
    *comparable = PROP_TYPE(a.ulPropTag) == PROP_TYPE(b.ulPropTag);
    if (!*comparable)
        return 0;
    switch (PROP_TYPE(a.ulPropTag)) {
    case PT_STRING8:
        return lstrcmpiA(a.Value.lpszA ? a.Value.lpszA : "", b.Value.lpszA ? b.Value.lpszA : "");
    case PT_BINARY: {
        // The common length is compared first and the shorter one sorts first on a tie: {1, 2}
        // against {1, 2, 0} gives 0 from memcmp, then 2 - 3 = -1.
        ULONG n = std::min(a.Value.bin.cb, b.Value.bin.cb);
        int c = n ? memcmp(a.Value.bin.lpb, b.Value.bin.lpb, n) : 0;
        return c ? c : (int)a.Value.bin.cb - (int)b.Value.bin.cb;
    }
    case PT_I8:
    case PT_SYSTIME:
        // Compared rather than subtracted, since a 64-bit difference may not fit the int result.
        return a.Value.li.QuadPart < b.Value.li.QuadPart ? -1 : a.Value.li.QuadPart > b.Value.li.QuadPart;
    case PT_BOOLEAN:
        // Any nonzero value counts as true, so 1 and 2 are equal here.
        return (a.Value.b != 0) - (b.Value.b != 0);
    default:
        return a.Value.l < b.Value.l ? -1 : a.Value.l > b.Value.l;
    }
}

// Copying a Row copies the pointers and not the block, so two copies share one block. There is no
// destructor that frees it; the table frees it explicitly, once.
struct Row {
    std::string key;
    std::vector<SPropValue> values;  // point into `block`
    void *block = nullptr;

    const SPropValue *Find(ULONG tag) const
    {
        // Matches by id whatever the type, and treats an error entry as an absent column.
        for (const SPropValue &v : values)
            if (PROP_ID(v.ulPropTag) == PROP_ID(tag) && PROP_TYPE(v.ulPropTag) != PT_ERROR)
                return &v;
        return nullptr;
    }
};

// Takes a comparison result, negative, zero or positive, and answers whether it satisfies the
// operator. Operators not listed satisfy nothing.
bool Relation(int c, ULONG relop)
{
    switch (relop) {
    case RELOP_LT:
        return c < 0;
    case RELOP_LE:
        return c <= 0;
    case RELOP_GT:
        return c > 0;
    case RELOP_GE:
        return c >= 0;
    case RELOP_EQ:
        return c == 0;
    case RELOP_NE:
        return c != 0;
    default:
        return false;
    }
}

// The content test of a restriction. Both values must be texts or both binaries; another pairing
// does not match.
bool Contains(const SPropValue &value, const SPropValue &wanted, ULONG fuzzy)
{
    std::string text, part;
    if (PROP_TYPE(value.ulPropTag) == PT_STRING8 && PROP_TYPE(wanted.ulPropTag) == PT_STRING8) {
        text = value.Value.lpszA ? value.Value.lpszA : "";
        part = wanted.Value.lpszA ? wanted.Value.lpszA : "";
    } else if (PROP_TYPE(value.ulPropTag) == PT_BINARY && PROP_TYPE(wanted.ulPropTag) == PT_BINARY) {
        text = KeyOf(value);
        part = KeyOf(wanted);
    } else {
        return false;
    }
    if (fuzzy & (FL_IGNORECASE | FL_LOOSE)) {
        CharLowerBuffA(&text[0], (DWORD)text.size());
        CharLowerBuffA(&part[0], (DWORD)part.size());
    }
    // The low 16 bits choose the kind of match and the high bits hold the case options, so they
    // are masked apart. What is neither substring nor prefix is compared whole.
    switch (fuzzy & 0xFFFF) {
    case FL_SUBSTRING:
        return text.find(part) != std::string::npos;
    case FL_PREFIX:
        // A text shorter than the prefix fails, as compare then sees fewer characters: "ab" does
        // not start with "abc".
        return text.compare(0, part.size(), part) == 0;
    default:
        return text == part;
    }
}

ULONG SizeOf(const SPropValue &v)
{
    switch (PROP_TYPE(v.ulPropTag)) {
    case PT_STRING8:
        // The terminator counts, so "abc" has size 4.
        return v.Value.lpszA ? (ULONG)strlen(v.Value.lpszA) + 1 : 0;
    case PT_BINARY:
        return v.Value.bin.cb;
    case PT_I8:
    case PT_SYSTIME:
        return 8;
    case PT_BOOLEAN:
        return 2;
    default:
        return 4;
    }
}

// A restriction as the view keeps it: the caller's tree copied with its values.
struct Restriction {
    // One flat record serves every kind of restriction, and each kind uses just the fields it
    // needs. RES_SIZE keeps its byte count in `mask`.
    ULONG type = RES_AND;
    ULONG relop = 0, tag = 0, tag2 = 0, fuzzy = 0, mask = 0;
    SPropValue value = {};
    std::string bytes;  // what `value` points to
    std::vector<Restriction> children;

    explicit Restriction(const SRestriction &r) : type(r.rt)
    {
        auto keep = [&](const SPropValue *v) {
            if (!v)
                return;
            value = *v;
            if (PROP_TYPE(v->ulPropTag) == PT_STRING8 && v->Value.lpszA)
                bytes.assign(v->Value.lpszA, strlen(v->Value.lpszA) + 1);
            else if (PROP_TYPE(v->ulPropTag) == PT_BINARY)
                bytes.assign((const char *)v->Value.bin.lpb, v->Value.bin.cb);
        };
        switch (r.rt) {
        case RES_AND:
        case RES_OR:
            // OR is read through the AND member too; the two MAPI structures have the same layout.
            for (ULONG i = 0; i < r.res.resAnd.cRes; ++i)
                children.emplace_back(r.res.resAnd.lpRes[i]);
            break;
        case RES_NOT:
            children.emplace_back(*r.res.resNot.lpRes);
            break;
        case RES_CONTENT:
            fuzzy = r.res.resContent.ulFuzzyLevel;
            tag = r.res.resContent.ulPropTag;
            keep(r.res.resContent.lpProp);
            break;
        case RES_PROPERTY:
            relop = r.res.resProperty.relop;
            tag = r.res.resProperty.ulPropTag;
            keep(r.res.resProperty.lpProp);
            break;
        case RES_COMPAREPROPS:
            relop = r.res.resCompareProps.relop;
            tag = r.res.resCompareProps.ulPropTag1;
            tag2 = r.res.resCompareProps.ulPropTag2;
            break;
        case RES_BITMASK:
            relop = r.res.resBitMask.relBMR;
            tag = r.res.resBitMask.ulPropTag;
            mask = r.res.resBitMask.ulMask;
            break;
        case RES_SIZE:
            relop = r.res.resSize.relop;
            tag = r.res.resSize.ulPropTag;
            mask = r.res.resSize.cb;
            break;
        case RES_EXIST:
            tag = r.res.resExist.ulPropTag;
            break;
        }
    }
    Restriction(const Restriction &other) : type(other.type), relop(other.relop), tag(other.tag), tag2(other.tag2),
        fuzzy(other.fuzzy), mask(other.mask), value(other.value), bytes(other.bytes), children(other.children)
    {
        // The copied string holds its bytes at another address, so the pointer in `value` has to
        // be aimed at this object's own copy.
        Point();
    }
    void Point()
    {
        if (PROP_TYPE(value.ulPropTag) == PT_STRING8 && value.Value.lpszA)
            value.Value.lpszA = &bytes[0];
        else if (PROP_TYPE(value.ulPropTag) == PT_BINARY)
            value.Value.bin.lpb = (LPBYTE)bytes.data();
    }
    // Looks through the whole tree for kinds that Matches cannot evaluate. Restrict and FindRow
    // ask this first and answer MAPI_E_TOO_COMPLEX, so that such a kind is not silently taken as
    // matching nothing.
    bool Known() const
    {
        switch (type) {
        case RES_AND:
        case RES_OR:
        case RES_NOT:
            for (const Restriction &c : children)
                if (!c.Known())
                    return false;
            return true;
        case RES_CONTENT:
        case RES_PROPERTY:
        case RES_COMPAREPROPS:
        case RES_BITMASK:
        case RES_SIZE:
        case RES_EXIST:
            return true;
        default:
            return false;
        }
    }
    bool Matches(const Row &row) const
    {
        const SPropValue *v = row.Find(tag);
        bool comparable = false;
        switch (type) {
        case RES_AND:
            // With no children an AND matches every row, and the OR below matches none.
            for (const Restriction &c : children)
                if (!c.Matches(row))
                    return false;
            return true;
        case RES_OR:
            for (const Restriction &c : children)
                if (c.Matches(row))
                    return true;
            return false;
        case RES_NOT:
            // Negates the plain answer, so a row lacking the column, which fails a property test,
            // passes its negation.
            return !children[0].Matches(row);
        case RES_CONTENT:
            return v && Contains(*v, value, fuzzy);
        case RES_PROPERTY: {
            // When the row lacks the column, `comparable` stays false and the test fails whatever
            // the operator, RELOP_NE included.
            int c = v ? Compare(*v, value, &comparable) : 0;
            return comparable && Relation(c, relop);
        }
        case RES_COMPAREPROPS: {
            const SPropValue *w = row.Find(tag2);
            int c = v && w ? Compare(*v, *w, &comparable) : 0;
            return comparable && Relation(c, relop);
        }
        case RES_BITMASK:
            // For a value of 5 and a mask of 4 the bit is set, so BMR_NEZ matches and BMR_EQZ does
            // not.
            return v && ((v->Value.l & mask) != 0) == (relop == BMR_NEZ);
        case RES_SIZE:
            // Both sizes are made signed before subtracting, so a smaller value gives a negative
            // result and not a huge one.
            return v && Relation((int)SizeOf(*v) - (int)mask, relop);
        case RES_EXIST:
            return v != nullptr;
        }
        return false;
    }
};

class FakeTableData;

using Hold = std::lock_guard<std::recursive_mutex>;

// A view copies no rows: it keeps columns, restriction, sort order and position, and works out the
// visible rows from the data at each call. It holds a reference on the data, while the data lists
// the view without counting it. The data calls Leaving and Changed on it around row changes.
class FakeView final : public IMAPITable {
public:
    FakeView(FakeTableData *data, CALLERRELEASE *release, ULONG callerData);
    STDMETHODIMP QueryInterface(REFIID iid, void **out) override
    {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IMAPITable)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetLastError(HRESULT, ULONG, LPMAPIERROR *error) override
    {
        if (error)
            *error = nullptr;
        return S_OK;
    }
    STDMETHODIMP Advise(ULONG mask, LPMAPIADVISESINK sink, ULONG *connection) override
    {
        Hold hold(*m_lock);
        if (!(mask & fnevTableModified) || !sink || !connection)
            return MAPI_E_INVALID_PARAMETER;
        sink->AddRef();
        // The connection number is the slot's index plus one, so zero is not a valid connection.
        m_sinks.push_back(sink);
        *connection = (ULONG)m_sinks.size();
        return S_OK;
    }
    STDMETHODIMP Unadvise(ULONG connection) override
    {
        Hold hold(*m_lock);
        if (!connection || connection > m_sinks.size() || !m_sinks[connection - 1])
            return MAPI_E_NOT_FOUND;
        m_sinks[connection - 1]->Release();
        // The slot is emptied and not erased, since erasing would shift the numbers of later
        // connections.
        m_sinks[connection - 1] = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetStatus(ULONG *status, ULONG *type) override
    {
        if (!status || !type)
            return MAPI_E_INVALID_PARAMETER;
        *status = TBLSTAT_COMPLETE;
        *type = TBLTYPE_DYNAMIC;
        return S_OK;
    }
    STDMETHODIMP SetColumns(LPSPropTagArray columns, ULONG) override
    {
        Hold hold(*m_lock);
        if (!columns || !columns->cValues)
            return MAPI_E_INVALID_PARAMETER;
        m_columns.assign(columns->aulPropTag, columns->aulPropTag + columns->cValues);
        return S_OK;
    }
    STDMETHODIMP QueryColumns(ULONG flags, LPSPropTagArray *out) override;
    STDMETHODIMP GetRowCount(ULONG, ULONG *count) override
    {
        Hold hold(*m_lock);
        if (!count)
            return MAPI_E_INVALID_PARAMETER;
        *count = (ULONG)Visible().size();
        return S_OK;
    }
    STDMETHODIMP SeekRow(BOOKMARK origin, LONG count, LONG *sought) override;
    STDMETHODIMP SeekRowApprox(ULONG numerator, ULONG denominator) override
    {
        Hold hold(*m_lock);
        if (!denominator || numerator > denominator)
            return MAPI_E_INVALID_PARAMETER;
        ULONG rows = (ULONG)Visible().size();
        // Multiplied in 64 bits before dividing, so large counts do not overflow. The result
        // rounds down: 10 rows at 1/3 gives row 3.
        SetPosition((ULONG)((ULONGLONG)rows * numerator / denominator));
        return S_OK;
    }
    // The fraction is the row index over the number of visible rows, so an empty view answers 0
    // over 0.
    STDMETHODIMP QueryPosition(ULONG *row, ULONG *numerator, ULONG *denominator) override
    {
        Hold hold(*m_lock);
        if (!row || !numerator || !denominator)
            return MAPI_E_INVALID_PARAMETER;
        *row = *numerator = Position();
        *denominator = (ULONG)Visible().size();
        return S_OK;
    }
    STDMETHODIMP FindRow(LPSRestriction restriction, BOOKMARK origin, ULONG flags) override;
    STDMETHODIMP Restrict(LPSRestriction restriction, ULONG flags) override;
    STDMETHODIMP CreateBookmark(BOOKMARK *bookmark) override
    {
        Hold hold(*m_lock);
        if (!bookmark)
            return MAPI_E_INVALID_PARAMETER;
        *bookmark = m_nextBookmark++;
        m_bookmarks[*bookmark] = m_at;
        return S_OK;
    }
    STDMETHODIMP FreeBookmark(BOOKMARK bookmark) override
    {
        Hold hold(*m_lock);
        // The predefined bookmarks have nothing stored, so freeing one succeeds without effect.
        if (bookmark <= BOOKMARK_END)
            return S_OK;
        return m_bookmarks.erase(bookmark) ? S_OK : MAPI_E_INVALID_BOOKMARK;
    }
    STDMETHODIMP SortTable(LPSSortOrderSet order, ULONG flags) override;
    STDMETHODIMP QuerySortOrder(LPSSortOrderSet *order) override;
    STDMETHODIMP QueryRows(LONG count, ULONG flags, LPSRowSet *rows) override;
    STDMETHODIMP Abort() override { return S_OK; }
    STDMETHODIMP ExpandRow(ULONG, LPBYTE, ULONG, ULONG, LPSRowSet *rows, ULONG *more) override
    {
        if (rows)
            *rows = nullptr;
        if (more)
            *more = 0;
        return MAPI_E_NOT_FOUND;  // no category heading has that key
    }
    STDMETHODIMP CollapseRow(ULONG, LPBYTE, ULONG, ULONG *count) override
    {
        if (count)
            *count = 0;
        return MAPI_E_NOT_FOUND;
    }
    STDMETHODIMP WaitForCompletion(ULONG, ULONG, ULONG *status) override
    {
        if (status)
            *status = TBLSTAT_COMPLETE;
        return S_OK;
    }
    STDMETHODIMP GetCollapseState(ULONG, ULONG, LPBYTE, ULONG *, LPBYTE *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetCollapseState(ULONG, ULONG, LPBYTE, BOOKMARK *) override { return MAPI_E_NO_SUPPORT; }

    // A row of the data changed: added (before null), deleted (after null) or modified.
    void Changed(const Row *before, const Row *after);
    // A row is about to go: a position on it moves to the row after it.
    void Leaving(const Row &row);

private:
    // The rows this view shows, in its order.
    std::vector<const Row *> Visible() const;
    // The position as an index of Visible(); the end when its row is gone.
    ULONG Position() const;
    void SetPosition(ULONG index);
    // The view's columns of a row, allocated as one block.
    SCODE RowValues(const Row &row, ULONG *count, LPSPropValue *values) const;
    void Tell(NOTIFICATION &n);

    FakeTableData *m_data;
    // Reached by pointer because all views of a table share it. It is recursive since locked
    // methods call one another, as FindRow does SeekRow, and since sinks are told with the lock
    // held and may read the view from the same thread.
    std::recursive_mutex *m_lock;  // the data's
    CALLERRELEASE *m_release;
    ULONG m_callerData;
    LONG m_refs = 1;
    // The position is kept as the key of the row there (the end when empty),
    // so rows added or removed before it do not move it.
    std::string m_at;
    // Tells the end apart from the start when `m_at` is empty: with this false, an empty key means
    // the first row.
    bool m_atEnd = false;
    std::map<BOOKMARK, std::string> m_bookmarks;
    // Numbers start above the predefined bookmarks, so the two cannot be confused.
    BOOKMARK m_nextBookmark = BOOKMARK_END + 1;
    std::vector<ULONG> m_columns;
    std::unique_ptr<Restriction> m_restriction;
    // Most significant key first; empty means the order in which rows were added.
    std::vector<SSortOrder> m_sort;
    // Each holds a reference; a null entry is a connection that was ended.
    std::vector<LPMAPIADVISESINK> m_sinks;
};

// Owns the rows and tells each open view of changes. A row is written or deleted, and the views
// notified, under one hold of the lock, so another thread cannot see a change half made. Only
// whole-row writes, single deletions and views are supported.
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
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // Each open view holds a reference, so the last Release comes after the views are gone.
        if (LONG refs = InterlockedDecrement(&m_refs))
            return refs;
        for (std::unique_ptr<Row> &row : m_rows)
            MAPIFreeBuffer(row->block);
        InterlockedDecrement(&g_tables);
        delete this;
        return 0;
    }
    STDMETHODIMP HrGetView(LPSSortOrderSet order, CALLERRELEASE *release, ULONG callerData,
                           LPMAPITABLE *out) override
    {
        Hold hold(m_lock);
        FakeView *view = new FakeView(this, release, callerData);
        if (order && view->SortTable(order, 0) != S_OK) {
            view->Release();
            return MAPI_E_TOO_COMPLEX;
        }
        m_views.push_back(view);
        // The view's own reference on the data, given back at the end of FakeView::Release.
        AddRef();
        *out = view;
        return S_OK;
    }
    STDMETHODIMP HrModifyRow(LPSRow row) override
    {
        Hold hold(m_lock);
        if (g_failWrites)
            return MAPI_E_NOT_ENOUGH_MEMORY;
        // A row without the index column cannot be identified and is refused, as is a null row.
        const SPropValue *key = row ? PpropFindProp(row->lpProps, row->cValues, m_index) : nullptr;
        if (!key)
            return MAPI_E_INVALID_PARAMETER;
        Row copy;
        copy.key = KeyOf(*key);
        // The block is tiny because it only serves as the owner to which CopyValue chains the
        // texts and binaries.
        MAPIAllocateBuffer(1, &copy.block);
        copy.values.resize(row->cValues);
        for (ULONG i = 0; i < row->cValues; i++)
            CopyValue(row->lpProps[i], &copy.values[i], copy.block);
        // A row with the same key is replaced whole: properties missing from the new row are
        // dropped and not merged. It keeps its place in the order and its address.
        for (std::unique_ptr<Row> &old : m_rows) {
            if (old->key != copy.key)
                continue;
            std::unique_ptr<Row> before(new Row(*old));
            MAPIFreeBuffer(old->block);
            *old = copy;
            for (FakeView *view : m_views)
                view->Changed(before.get(), old.get());
            return S_OK;
        }
        // A new key goes to the end, and the views are told with no earlier state, which makes it
        // an addition.
        m_rows.emplace_back(new Row(copy));
        for (FakeView *view : m_views)
            view->Changed(nullptr, m_rows.back().get());
        return S_OK;
    }
    STDMETHODIMP HrDeleteRow(LPSPropValue key) override
    {
        Hold hold(m_lock);
        if (!key)
            return MAPI_E_INVALID_PARAMETER;
        std::string wanted = KeyOf(*key);
        for (size_t i = 0; i < m_rows.size(); i++) {
            if (m_rows[i]->key != wanted)
                continue;
            // Must come before the erase, since a view standing on this row needs to find the row
            // after it.
            for (FakeView *view : m_views)
                view->Leaving(*m_rows[i]);
            // Taken out of the list but kept alive, so that Changed sees the table without the row
            // and can still read its values. The block is freed once every view has been told.
            std::unique_ptr<Row> gone = std::move(m_rows[i]);
            m_rows.erase(m_rows.begin() + i);
            for (FakeView *view : m_views)
                view->Changed(gone.get(), nullptr);
            MAPIFreeBuffer(gone->block);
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
        // Without this the next row change would call into a deleted view.
        Hold hold(m_lock);
        m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    }
    // Takes no lock itself; the views call it while holding the data's lock, and must not keep the
    // reference past that.
    const std::vector<std::unique_ptr<Row>> &Rows() const { return m_rows; }
    const std::vector<ULONG> &Columns() const { return m_columns; }
    ULONG Index() const { return m_index; }
    std::recursive_mutex &Lock() { return m_lock; }

private:
    std::recursive_mutex m_lock;
    LONG m_refs = 1;
    ULONG m_index;
    std::vector<ULONG> m_columns;
    // Rows in the order they were added; each keeps its address while it lives.
    std::vector<std::unique_ptr<Row>> m_rows;
    // Plain pointers without references; each view takes itself out in its Release.
    std::vector<FakeView *> m_views;
};

// Starts with all the data's columns and no restriction or sort order. It takes no reference on
// the data; HrGetView does that.
FakeView::FakeView(FakeTableData *data, CALLERRELEASE *release, ULONG callerData)
    : m_data(data), m_lock(&data->Lock()), m_release(release), m_callerData(callerData), m_columns(data->Columns())
{
}

STDMETHODIMP_(ULONG) FakeView::Release()
{
    if (LONG refs = InterlockedDecrement(&m_refs))
        return refs;
    // Out of the view list first, under the lock; the caller's callback runs
    // outside it (it takes the caller's own locks, which are taken before
    // the data's).
    m_data->ViewGone(this);
    for (LPMAPIADVISESINK sink : m_sinks)
        if (sink)
            sink->Release();
    FakeTableData *data = m_data;
    // The callback still gets a live table and view, because both are let go only after it
    // returns.
    if (m_release)
        m_release(m_callerData, data, this);
    // This may delete the data together with its lock, so the lock must not be held here and the
    // members are not used afterwards.
    data->Release();
    delete this;
    return 0;
}

std::vector<const Row *> FakeView::Visible() const
{
    // Built anew at each call, so it reflects the latest rows. The pointers hold only until the
    // next change, which is why callers keep the lock while using them.
    std::vector<const Row *> rows;
    for (const std::unique_ptr<Row> &row : m_data->Rows())
        if (!m_restriction || m_restriction->Matches(*row))
            rows.push_back(row.get());
    // The sort is stable, so rows equal in every key stay in the order they were added.
    std::stable_sort(rows.begin(), rows.end(), [this](const Row *a, const Row *b) {
        for (const SSortOrder &key : m_sort) {
            const SPropValue *x = a->Find(key.ulPropTag), *y = b->Find(key.ulPropTag);
            bool comparable = false;
            // A row without the column sorts after one that has it.
            int c = x && y ? Compare(*x, *y, &comparable) : x ? -1 : y ? 1 : 0;
            // The reversal also applies to missing columns: in a descending sort, rows without the
            // column come first.
            if (key.ulOrder == TABLE_SORT_DESCEND)
                c = -c;
            if (c)
                return c < 0;
        }
        return false;
    });
    return rows;
}

ULONG FakeView::Position() const
{
    std::vector<const Row *> rows = Visible();
    if (m_atEnd)
        return (ULONG)rows.size();
    // Looks the row up by key, so the index follows it when rows are added before it or the order
    // changes. A key that is no longer visible answers the end, and an empty one the first row.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->key == m_at)
            return (ULONG)i;
    return m_at.empty() ? 0 : (ULONG)rows.size();
}

void FakeView::SetPosition(ULONG index)
{
    std::vector<const Row *> rows = Visible();
    // With 3 rows, index 3 or more means the end. An empty view is not marked as at the end, so
    // rows added later are read from the first one on.
    m_atEnd = index >= rows.size() && !rows.empty();
    m_at = index < rows.size() ? rows[index]->key : std::string();
}

STDMETHODIMP FakeView::SeekRow(BOOKMARK origin, LONG count, LONG *sought)
{
    Hold hold(*m_lock);
    LONG rows = (LONG)Visible().size();
    LONG from;
    if (origin == BOOKMARK_BEGINNING) {
        from = 0;
    } else if (origin == BOOKMARK_CURRENT) {
        from = (LONG)Position();
    } else if (origin == BOOKMARK_END) {
        from = rows;
    } else {
        auto mark = m_bookmarks.find(origin);
        if (mark == m_bookmarks.end())
            return MAPI_E_INVALID_BOOKMARK;
        // Position() works from the members, so the bookmark is put in their place for one lookup
        // and the view's own position is then restored.
        std::string saved = m_at;
        bool savedEnd = m_atEnd;
        m_at = mark->second;
        m_atEnd = mark->second.empty() && rows;
        from = (LONG)Position();
        m_at = saved;
        m_atEnd = savedEnd;
    }
    // Kept within the view, and the caller is told the rows really moved. With 5 rows, from row 3
    // a count of 4 stops at 5 and reports 2; a count of -10 stops at 0 and reports -3.
    LONG to = std::max(0L, std::min(rows, from + count));
    SetPosition((ULONG)to);
    if (sought)
        *sought = to - from;
    return S_OK;
}

STDMETHODIMP FakeView::FindRow(LPSRestriction restriction, BOOKMARK origin, ULONG flags)
{
    Hold hold(*m_lock);
    if (!restriction)
        return MAPI_E_INVALID_PARAMETER;
    Restriction wanted(*restriction);
    if (!wanted.Known())
        return MAPI_E_TOO_COMPLEX;
    // SeekRow below moves the view, so the old position is kept for a search that finds nothing.
    std::string saved = m_at;
    bool savedEnd = m_atEnd;
    if (origin != BOOKMARK_CURRENT && SeekRow(origin, 0, nullptr) != S_OK)
        return MAPI_E_INVALID_BOOKMARK;
    std::vector<const Row *> rows = Visible();
    LONG at = (LONG)Position();
    bool backward = (flags & DIR_BACKWARD) != 0;
    // Forward starts with the row at the position, backward with the one before it. Backward from
    // the end, where `at` equals the number of rows, therefore begins with the last row.
    for (LONG i = backward ? at - 1 : at; i >= 0 && i < (LONG)rows.size(); i += backward ? -1 : 1)
        if (wanted.Matches(*rows[i])) {
            SetPosition((ULONG)i);
            return S_OK;
        }
    m_at = saved;
    m_atEnd = savedEnd;
    return MAPI_E_NOT_FOUND;
}

STDMETHODIMP FakeView::Restrict(LPSRestriction restriction, ULONG)
{
    Hold hold(*m_lock);
    // Built and checked before the old one is replaced, so a refused restriction leaves the view
    // as it was. A null restriction shows all rows again.
    std::unique_ptr<Restriction> kept(restriction ? new Restriction(*restriction) : nullptr);
    if (kept && !kept->Known())
        return MAPI_E_TOO_COMPLEX;
    m_restriction = std::move(kept);
    // The visible rows are different now, so the view goes back to the first one and earlier
    // bookmarks become invalid.
    SetPosition(0);
    m_bookmarks.clear();
    // The work is already done, but sinks are told as they would be after an asynchronous
    // restriction.
    NOTIFICATION n = {};
    n.info.tab.ulTableEvent = TABLE_RESTRICT_DONE;
    Tell(n);
    return S_OK;
}

STDMETHODIMP FakeView::SortTable(LPSSortOrderSet order, ULONG)
{
    Hold hold(*m_lock);
    if (!order)
        return MAPI_E_INVALID_PARAMETER;
    if (order->cCategories)
        return MAPI_E_TOO_COMPLEX;  // tables of data are never categorized
    // All keys are checked before any is stored, so a refused order leaves the current one in
    // place.
    for (ULONG i = 0; i < order->cSorts; ++i)
        if (order->aSort[i].ulOrder != TABLE_SORT_ASCEND && order->aSort[i].ulOrder != TABLE_SORT_DESCEND)
            return MAPI_E_TOO_COMPLEX;
    m_sort.assign(order->aSort, order->aSort + order->cSorts);
    // As after a restriction, reading starts over at the first row and bookmarks are dropped.
    SetPosition(0);
    m_bookmarks.clear();
    NOTIFICATION n = {};
    n.info.tab.ulTableEvent = TABLE_SORT_DONE;
    Tell(n);
    return S_OK;
}

STDMETHODIMP FakeView::QuerySortOrder(LPSSortOrderSet *order)
{
    Hold hold(*m_lock);
    if (!order)
        return MAPI_E_INVALID_PARAMETER;
    // The caller owns the result and frees it with MAPIFreeBuffer. With no sort order set it has
    // zero keys.
    if (SCODE sc = MAPIAllocateBuffer(CbNewSSortOrderSet(m_sort.size()), (void **)order))
        return sc;
    (*order)->cSorts = (ULONG)m_sort.size();
    (*order)->cCategories = (*order)->cExpanded = 0;
    std::copy(m_sort.begin(), m_sort.end(), (*order)->aSort);
    return S_OK;
}

STDMETHODIMP FakeView::QueryColumns(ULONG flags, LPSPropTagArray *out)
{
    Hold hold(*m_lock);
    if (!out)
        return MAPI_E_INVALID_PARAMETER;
    // With the flag the answer is every column of the table, otherwise those chosen with
    // SetColumns.
    const std::vector<ULONG> &tags = (flags & TBL_ALL_COLUMNS) ? m_data->Columns() : m_columns;
    if (SCODE sc = MAPIAllocateBuffer(CbNewSPropTagArray(tags.size()), (void **)out))
        return sc;
    (*out)->cValues = (ULONG)tags.size();
    std::copy(tags.begin(), tags.end(), (*out)->aulPropTag);
    return S_OK;
}

SCODE FakeView::RowValues(const Row &row, ULONG *count, LPSPropValue *values) const
{
    if (SCODE sc = MAPIAllocateBuffer((ULONG)(m_columns.size() * sizeof(SPropValue)), (void **)values))
        return sc;
    *count = (ULONG)m_columns.size();
    // Gives one value per column in the view's column order. A column the row lacks becomes an
    // error entry, so callers can index by column without searching.
    for (size_t c = 0; c < m_columns.size(); c++) {
        const SPropValue *v = row.Find(m_columns[c]);
        if (v) {
            CopyValue(*v, &(*values)[c], *values);
        } else {
            (*values)[c] = {};
            (*values)[c].ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(m_columns[c]));
            (*values)[c].Value.err = MAPI_E_NOT_FOUND;
        }
    }
    return S_OK;
}

STDMETHODIMP FakeView::QueryRows(LONG count, ULONG flags, LPSRowSet *rows)
{
    Hold hold(*m_lock);
    if (!rows || !count)
        return MAPI_E_INVALID_PARAMETER;
    std::vector<const Row *> all = Visible();
    LONG at = (LONG)Position();
    // A negative count reads the rows before the position, still in view order. At row 5 a count
    // of -3 gives rows 2 to 4; at row 8 of 10 a count of 5 gives just 2 rows.
    LONG from = count > 0 ? at : std::max(0L, at + count);
    LONG n = count > 0 ? std::min(count, (LONG)all.size() - at) : at - from;
    // At the end this is an empty set with S_OK, not an error.
    if (SCODE sc = MAPIAllocateBuffer(CbNewSRowSet(n), (void **)rows))
        return sc;
    (*rows)->cRows = (ULONG)n;
    for (LONG r = 0; r < n; r++) {
        SRow &out = (*rows)->aRow[r];
        out.ulAdrEntryPad = 0;
        // Each row's values are a block of their own, as FreeProws expects when it frees a row
        // set.
        RowValues(*all[from + r], &out.cValues, &out.lpProps);
    }
    // After a forward read the position is behind the last row returned, after a backward read on
    // the first one, so repeated calls go on in the same direction.
    if (!(flags & TBL_NOADVANCE))
        SetPosition((ULONG)(count > 0 ? from + n : from));
    return S_OK;
}

void FakeView::Tell(NOTIFICATION &n)
{
    n.ulEventType = fnevTableModified;
    // Sinks run while the data's lock is held, so a sink that waits for another thread using this
    // table would block both.
    for (LPMAPIADVISESINK sink : m_sinks)
        if (sink)
            sink->OnNotify(1, &n);
}

void FakeView::Leaving(const Row &row)
{
    // A position on another row is kept by that row's key and needs no change.
    if (m_atEnd || m_at != row.key)
        return;
    // The row is still in the table here, so its successor can be found. With A, B, C and the
    // position on B it moves to C; from C it moves to the end. When the only row goes, the
    // position becomes that of an empty view.
    std::vector<const Row *> rows = Visible();
    auto it = std::find(rows.begin(), rows.end(), &row);
    if (it != rows.end() && it + 1 != rows.end()) {
        m_at = (*(it + 1))->key;
    } else {
        m_at.clear();
        m_atEnd = rows.size() > 1;
    }
}

void FakeView::Changed(const Row *before, const Row *after)
{
    // What a sink hears depends on what this view shows. A modified row that starts to match the
    // restriction is reported as added, and one that stops matching as deleted.
    bool wasSeen = before && (!m_restriction || m_restriction->Matches(*before));
    bool isSeen = after && (!m_restriction || m_restriction->Matches(*after));
    if (!wasSeen && !isSeen)
        return;
    NOTIFICATION n = {};
    n.info.tab.ulTableEvent = !isSeen ? TABLE_ROW_DELETED : wasSeen ? TABLE_ROW_MODIFIED : TABLE_ROW_ADDED;
    const Row *row = isSeen ? after : before;
    // Copied without its text or binary, so a sink has to copy what it wants to keep beyond the
    // call.
    if (const SPropValue *key = row->Find(m_data->Index()))
        n.info.tab.propIndex = *key;
    // The row before it in this view's order, for a sink that keeps the rows.
    std::vector<const Row *> rows = Visible();
    n.info.tab.propPrior.ulPropTag = PR_NULL;
    // Starts at 1 because the first row has no predecessor; for it, and for a deleted row, the
    // prior index stays PR_NULL.
    for (size_t i = 1; isSeen && i < rows.size(); ++i)
        if (rows[i] == after)
            if (const SPropValue *prior = rows[i - 1]->Find(m_data->Index()))
                n.info.tab.propPrior = *prior;
    // Filled for a visible row only; a deletion carries no column values. The block is freed right
    // after the sinks return.
    LPSPropValue values = nullptr;
    if (isSeen && RowValues(*after, &n.info.tab.row.cValues, &values) == S_OK)
        n.info.tab.row.lpProps = values;
    Tell(n);
    MAPIFreeBuffer(values);
}

}  // namespace

LONG FakeTableDataCount()
{
    return g_tables;
}

void FakeFailTableWrites(BOOL fail)
{
    // Deleting rows and reading views go on working while this is set.
    InterlockedExchange(&g_failWrites, fail ? 1 : 0);
}

// The allocators passed in are ignored and MAPI's own are used throughout. The new table starts
// with one reference, which belongs to the caller.
extern "C" __declspec(dllexport) SCODE STDAPICALLTYPE CreateTable(LPCIID, ALLOCATEBUFFER *, ALLOCATEMORE *,
                                                                  FREEBUFFER *, LPVOID, ULONG, ULONG indexColumn,
                                                                  LPSPropTagArray columns, LPTABLEDATA *out)
{
    if (!columns || !out)
        return MAPI_E_INVALID_PARAMETER;
    *out = new FakeTableData(indexColumn, columns);
    return S_OK;
}
