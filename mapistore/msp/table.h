// MSTABLE: the store's IMAPITable, over a row source, with a 50-row cache,
// one current position, the ambiguous-name restriction and ten bookmarks.
#pragma once

#include <mapiutil.h>

#include "msp/eid.h"
#include "msp/mapibase.h"
#include "msp/rowcache.h"

enum MSTableKind : ULONG {
    MSTABLE_CONTENTS = 0,
    MSTABLE_OUTGOING = 2,
    MSTABLE_RECIPIENTS = 3,
};

class MSTABLE;

// What the creator (folder, message or store) tells a new table.
struct MSTableContext {
    ULONG kind;
    MSRowSource *source;
    LPMAPISUP support;
    LPMALLOC malloc;           // the store's IMalloc, for the advise array
    MapiMemRoutines mem;
    HINSTANCE instance;
    ULONG unicode;             // always 0: the logon refuses wide-character logons
    uint8_t storeUid[16];      // the store's resource uid
    qmcRef folderOwn, folderParent;
    NoteId folderNoteId, folderParentNoteId;
    const EID *parentId;       // PR_PARENT_ENTRYID: the folder's (or the message's) identifier; null: none
    BOOL newMessage;           // recipient table of a message being created
    ULONG toCount, ccCount, bccCount; // recipients of an existing message, for the read position
    void *owner;               // told when the table goes (contents pointer, view counts)
    void (*ownerGone)(void *owner, MSTABLE *table);
    // The lock the table works under: the store's for the store's tables (it
    // serialises the access layer); null gives the table a lock of its own.
    CRITICAL_SECTION *lock;
};

// Creates a table with count 1. MAPI_E_INVALID_PARAMETER without a source or
// without the object its kind needs; MAPI_E_NOT_ENOUGH_MEMORY; MAPI_E_EXTENDED_ERROR
// when the row count could not be made.
SCODE NewMSTable(const MSTableContext &context, MSTABLE **out);

class MSTABLE final : public MapiObject<IMAPITable> {
public:
    explicit MSTABLE(const MSTableContext &context);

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

    // Recounts the rows of the recipient table of a message being created.
    StatusWord SetNumTableEntries();
    // The first cached row, for the message object's initial properties.
    _MSCREC *GetMSGCacheData() { return &m_cache[0]; }
    // Fills the cache from the read position: `count` rows, or 50 for -1.
    StatusWord FillMSCache(LONG count, BOOL *more);

    // The rows of the table changed: the row count is made again and every
    // sink hears of the row (`event` TABLE_ROW_ADDED, _DELETED or _MODIFIED;
    // the row named by its PR_ENTRYID).
    void RowsChanged(ULONG event, const EID *row);

    // Builds the row count; false records the failure.
    bool Init();
    void FinalRelease();
    // MAPI's idle routine of a table: it has nothing to do between calls.
    static BOOL STDAPICALLTYPE fMSTABLEIdleRoutine(LPVOID table);

private:
    ~MSTABLE();

    SCODE SetRefPosition();
    SCODE ValidateEntry(ULONG row, const _MSCREC *rec);
    bool Checked(ULONG row) const;
    bool Matched(ULONG row) const;
    BOOL NameMatch(const char *name) const;
    const char *RowName(const _MSCREC *rec) const;
    void FreeRestriction();
    // Marks for the current row count, every row unchecked; a failure drops
    // the restriction.
    SCODE MarkRowsUnchecked();
    // The row count from the source; the restriction's marks start again
    // when it changed, the rows having moved.
    void Recount();
    // The row at `bookmark`: origin rows of SeekRow and FindRow; false records the failure.
    bool BookmarkRow(BOOKMARK bookmark, ULONG *row, SCODE *sc);
    void BuildColumn(ULONG tag, const _MSCREC *rec, LPSPropValue base, SPropValue *value);
    SCODE CopyBytes(LPSPropValue base, const void *data, ULONG size, void **copy);

    ULONG m_unicode;
    LPMAPISUP m_support;
    MSRowSource *m_source;
    ULONG m_kind;
    LPMALLOC m_malloc;
    uint8_t m_storeUid[16];
    qmcRef m_folderOwn, m_folderParent;
    NoteId m_folderNoteId, m_folderParentNoteId;
    EID m_parentId;
    bool m_hasParent;
    LPSPropTagArray m_columns;
    bool m_columnsOwned = false;
    ULONG m_rowCount = 0;
    BOOL m_newMessage;
    ULONG m_position = 0;
    ULONG m_toCount, m_ccCount, m_bccCount;
    ULONG *m_bookmarks[10] = {};
    ULONG m_matchedCount = 0;
    char *m_restriction = nullptr;
    BYTE *m_checked = nullptr;
    BYTE *m_matched = nullptr;
    ULONG m_readPos[2] = {0, 0};
    ULONG m_adviseBase;
    ULONG m_adviseCount = 0;
    ULONG m_adviseSlots = 0;
    LPMAPIADVISESINK *m_sinks = nullptr;
    CRITICAL_SECTION m_cs;
    FTG m_idle = nullptr;  // the idle routine MAPI calls while the table lives
    void *m_owner;
    void (*m_ownerGone)(void *, MSTABLE *);
    _MSCREC m_cache[MSCACHE_ROWS];
    ULONG m_cacheFilled = 0;  // records the last fill read
};
