// ROWTABLE: an IMAPITable over rows made once, in memory (the attachment
// table): columns, row count, seeking and reading; no sorting, restriction
// or notifications.
#pragma once

#include <string>
#include <vector>

#include "msp/mapibase.h"

class ROWTABLE final : public MapiObject<IMAPITable> {
public:
    // One value of a row: a long or boolean in `number`, binary bytes or an
    // 8-bit text (without its zero) in `bytes`.
    struct Cell {
        ULONG tag;
        ULONG number;
        std::string bytes;
    };
    typedef std::vector<Cell> Row;
    // A table with the columns and rows (copied); null when memory is refused.
    static ROWTABLE *Create(const SPropTagArray *columns, const std::vector<Row> &rows, const MapiMemRoutines &mem,
                            HINSTANCE instance);

    STDMETHODIMP QueryInterface(REFIID iid, void **out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR *error) override;
    STDMETHODIMP Advise(ULONG mask, LPMAPIADVISESINK sink, ULONG *connection) override;
    STDMETHODIMP Unadvise(ULONG connection) override;
    STDMETHODIMP GetStatus(ULONG *status, ULONG *type) override;
    STDMETHODIMP SetColumns(LPSPropTagArray columns, ULONG flags) override;
    STDMETHODIMP QueryColumns(ULONG flags, LPSPropTagArray *columns) override;
    STDMETHODIMP GetRowCount(ULONG flags, ULONG *count) override;
    STDMETHODIMP SeekRow(BOOKMARK origin, LONG count, LONG *sought) override;
    STDMETHODIMP SeekRowApprox(ULONG numerator, ULONG denominator) override;
    STDMETHODIMP QueryPosition(ULONG *row, ULONG *numerator, ULONG *denominator) override;
    STDMETHODIMP FindRow(LPSRestriction restriction, BOOKMARK origin, ULONG flags) override;
    STDMETHODIMP Restrict(LPSRestriction restriction, ULONG flags) override;
    STDMETHODIMP CreateBookmark(BOOKMARK *bookmark) override;
    STDMETHODIMP FreeBookmark(BOOKMARK bookmark) override;
    STDMETHODIMP SortTable(LPSSortOrderSet order, ULONG flags) override;
    STDMETHODIMP QuerySortOrder(LPSSortOrderSet *order) override;
    STDMETHODIMP QueryRows(LONG count, ULONG flags, LPSRowSet *rows) override;
    STDMETHODIMP Abort() override;
    STDMETHODIMP ExpandRow(ULONG cbKey, LPBYTE key, ULONG count, ULONG flags, LPSRowSet *rows,
                           ULONG *more) override;
    STDMETHODIMP CollapseRow(ULONG cbKey, LPBYTE key, ULONG flags, ULONG *count) override;
    STDMETHODIMP WaitForCompletion(ULONG flags, ULONG timeout, ULONG *status) override;
    STDMETHODIMP GetCollapseState(ULONG flags, ULONG cbKey, LPBYTE key, ULONG *cbState, LPBYTE *state) override;
    STDMETHODIMP SetCollapseState(ULONG flags, ULONG cbState, LPBYTE state, BOOKMARK *location) override;

    void FinalRelease();

private:
    ROWTABLE(const MapiMemRoutines &mem, HINSTANCE instance);
    ~ROWTABLE();
    SCODE BuildValue(ULONG tag, const Row &row, LPSPropValue base, SPropValue *to);

    std::vector<ULONG> m_allColumns, m_columns;
    std::vector<Row> m_rows;
    ULONG m_position = 0;
    CRITICAL_SECTION m_cs;
};
