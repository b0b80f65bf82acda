// The row cache of a result: rows fetched on demand batch by batch, a
// directory of 32-row blocks, moving between rows, reading and locating values,
// and the add-row.
#include "qtinternal.h"

#include <intrin.h>
#include <string.h>

namespace {

// Fetch buffer bytes for an out-of-line column whose declared length or display size is not
// positive; a longer value is cut to it.
const LONG kUnknownSize = 2048;
// Rows per directory entry: entry 0 points at row 1, entry 1 at row 33, entry 2 at row 65.
const LONG kBlock = 32;
// Entries added each time the directory fills up; 256 entries of 32 rows cover 8192 rows.
const LONG kDirectoryGrowth = 256;
const LONG kRowSegmentSize = 512 * 1024;

// A result without rows still counts as one, through QTF_NODATA, so moves on it answer end of data
// and not QT_NOEX.
bool HasResult(const QTObject* qt) { return qt->columns || (qt->flags & QTF_NODATA); }

// The type a column is delivered and fetched in.
LONG DeliveryType(const QTColumnInfo& c)
{
    // The conversion flag alone is not enough: with a conversion type of 0 the column keeps its
    // own value type.
    if ((c.flags & QTCOL_CONVERSION) && c.conversionType)
        return c.conversionType;
    return c.valueType;
}

// Depends on the numeric order of the QT_ constants. A type whose number falls inside this range
// is kept in the cell itself, and InlineLength gives it the timestamp size unless it has a case
// there.
bool Inline(LONG type) { return type >= QT_SHORT && type <= QT_TIMESTAMP && type != QT_BINARY; }

// Bytes of the fetch buffer of a column that is read out of line.
LONG BufferSize(const QTColumnInfo& c, LONG type)
{
    // The extra byte makes room for the terminating NUL of text: a display size of 10 gives a
    // buffer of 11. Binary values have no NUL and may fill the whole buffer.
    if (type == QT_BINARY)
        return c.length > 0 ? c.length + 1 : kUnknownSize;
    return c.displaySize > 0 ? c.displaySize + 1 : kUnknownSize;
}

LONG InlineLength(LONG type)
{
    switch (type) {
    case QT_SHORT: case QT_BOOL: return 2;
    case QT_LONG: return 4;
    case QT_DOUBLE: return 8;
    case QT_DATE: return sizeof(DATE_STRUCT);
    case QT_TIME: return sizeof(TIME_STRUCT);
    default: return sizeof(TIMESTAMP_STRUCT);
    }
}

SQLSMALLINT CType(LONG type)
{
    switch (type) {
    case QT_SHORT: case QT_BOOL: return SQL_C_SSHORT;
    case QT_LONG: return SQL_C_SLONG;
    case QT_DOUBLE: return SQL_C_DOUBLE;
    case QT_DATE: return SQL_C_DATE;
    case QT_TIME: return SQL_C_TIME;
    case QT_DATETIME: case QT_TIMESTAMP: return SQL_C_TIMESTAMP;
    case QT_BINARY: return SQL_C_BINARY;
    default: return SQL_C_CHAR;
    }
}

// How each column of a result is read, worked out once per result (and again
// after a conversion type changes): the fetch plan lives in the fetch buffer.
struct ColumnPlan {
    LONG type;               // delivery type
    SQLSMALLINT cType;
    bool inlineValue;
    // Zero for an inline value, which then adds nothing to maxRowBytes.
    LONG size;               // fetch buffer of an out-of-line value
    // The caller's buffers last found writable for this column: a loop over
    // the rows hands in the same ones call after call.
    const void* buffer;
    // Largest size found writable at this address since it was stored; WritableBuffers accepts
    // smaller sizes without a new test.
    LONG bufferSize;
    const void* indicator;
};
struct FetchPlan {
    LONG columns;
    LONG maxRowBytes;        // header, cells and every fetch buffer
    // Really `columns` entries long: Plan allocates the tail by hand, so sizeof(FetchPlan) is not
    // the size of a plan.
    ColumnPlan column[1];
};

FetchPlan* Plan(QTObject* qt)
{
    // The plan is built on first use and then reused until QTFreeFetchBuffer drops it. It copies
    // the delivery types, so a changed conversion type takes effect on later fetches only after
    // the plan has been dropped.
    if (qt->fetchBuffer)
        return reinterpret_cast<FetchPlan*>(qt->fetchBuffer);
    LONG n = qt->columnCount;
    auto* plan = static_cast<FetchPlan*>(
        QTALLOC(qt, (LONG)(offsetof(FetchPlan, column) + n * sizeof(ColumnPlan)), QTK_ROW));
    if (!plan)
        return nullptr;
    plan->columns = n;
    plan->maxRowBytes = QTROW_HEADER + n * (LONG)sizeof(QTCell);
    for (LONG i = 0; i < n; i++) {
        ColumnPlan& c = plan->column[i];
        c.buffer = c.indicator = nullptr;
        c.bufferSize = 0;
        c.type = DeliveryType(qt->columns[i]);
        c.cType = CType(c.type);
        c.inlineValue = Inline(c.type);
        c.size = c.inlineValue ? 0 : BufferSize(qt->columns[i], c.type);
        // Rounds each buffer up to 4 bytes, so 11 counts as 12. FetchRow advances by the same
        // rounding of a length that is at most the buffer size, which is why a row cannot outgrow
        // this sum.
        plan->maxRowBytes += (c.size + 3) & ~3;
    }
    qt->fetchBuffer = reinterpret_cast<char*>(plan);
    return plan;
}

void EndOfResult(QTObject* qt)
{
    // A rowCount that is no longer negative marks the total as known, and FetchRow then stops
    // asking the driver. With no rows fetched, both fields become 0.
    qt->lastRow = qt->rowCount = qt->lastFetched;
}

bool EnterInDirectory(QTObject* qt, QTRow* row)
{
    // The directory is put off until a second row arrives, so a one-row result never allocates
    // one.
    if (row->number == 1)
        return true;
    if (!qt->directory) {
        qt->directory = static_cast<QTRowDirectory*>(
            QTALLOC(qt, sizeof(LONG) + kDirectoryGrowth * sizeof(QTRow*), QTK_ROW));
        if (!qt->directory)
            return false;
        qt->directory->capacity = kDirectoryGrowth;
        // Row 1 returned above before a directory existed, so its entry is filled in here.
        qt->directory->rows[0] = qt->firstRow;
    }
    // Only the first row of a block is entered: row 33 gives (33 - 1) % 32 = 0 and goes into entry
    // 1, while row 34 returns here.
    if ((row->number - 1) % kBlock)
        return true;
    LONG entry = (row->number - 1) / kBlock;
    // The first growth comes with row 8193, whose entry 256 equals the initial capacity.
    if (entry >= qt->directory->capacity) {
        LONG capacity = qt->directory->capacity + kDirectoryGrowth;
        auto* grown = static_cast<QTRowDirectory*>(
            _QTMemReAlloc(nullptr, qt->directory, sizeof(LONG) + capacity * sizeof(QTRow*)));
        // qt->directory is replaced only after a successful reallocation. FetchRow ignores the
        // false returned here, because _QTFindRowData walks from the first row when an entry lies
        // beyond the capacity.
        if (!grown)
            return false;
        grown->capacity = capacity;
        qt->directory = grown;
    }
    qt->directory->rows[entry] = row;
    return true;
}

// Asks for the cache lines of an area about to be written (the SSE prefetch,
// which every processor Wine runs on has): under load the row cache's writes
// otherwise wait for memory line by line.
void PrefetchRow(const char* p, LONG bytes)
{
    for (LONG i = 0; i < bytes; i += 64)
        __asm__ volatile("prefetcht0 %0" : : "m"(p[i]));
}

// Room for a row of at most `bytes` at the top of the row segments, chaining
// a spare or new segment when the last one has too little left. Rows are
// carved one after the other and never freed alone: the segments go whole.
char* RowRoom(QTObject* qt, LONG bytes)
{
    // The area header in front of the row is part of the room, and the pointer returned is where
    // that header goes.
    LONG need = (LONG)sizeof(QTAreaHeader) + bytes;
    // The top is returned but not moved. FetchRow moves it once the row is complete, by the bytes
    // really used, so the unused part of the worst-case size goes to the next row.
    if (qt->rowTop && qt->rowLimit - qt->rowTop >= need)
        return qt->rowTop;
    QTHeapHeader* seg = qt->spareRowSegments;
    // Only the first spare segment is looked at; if it is too small it stays in the spare list and
    // a new segment is created.
    if (seg && seg->size - (LONG)sizeof(QTHeapHeader) >= need) {
        qt->spareRowSegments = seg->next;
    } else {
        QTHeapHeader* own = _lpQTAreaHeader(qt)->owner;
        seg = QTHeapCreate(own->callback, own->callbackData, need > kRowSegmentSize ? need : kRowSegmentSize,
                           QTK_ROW, __FILE__, __LINE__);
        if (!seg)
            return nullptr;
        // Not a heap for other allocations: its free list stays empty.
        seg->firstFree = nullptr;
        seg->largestFree = 0;
    }
    // The segment in use is the head of the list, which FetchRow relies on when it writes
    // qt->rowSegments into the area header. Earlier segments stay where they are, so pointers to
    // their rows remain valid; the space left at their end is given up.
    seg->next = qt->rowSegments;
    qt->rowSegments = seg;
    qt->rowTop = reinterpret_cast<char*>(seg + 1);
    qt->rowLimit = reinterpret_cast<char*>(seg) + seg->size;
    return qt->rowTop;
}

// Fetches one row into the cache, every value read straight into its place in
// the row; 547 at the end of the result.
LONG FetchRow(QTObject* qt)
{
    // Once EndOfResult has set rowCount the driver is not called again, so repeated moves past the
    // end cost nothing.
    if (qt->rowCount >= 0 || !qt->hstmt || qt->columnCount == 0)
        return QT_EOFD;
    SQLRETURN rc = SQLFetch(qt->hstmt);
    if (rc == SQL_NO_DATA) {
        EndOfResult(qt);
        return QT_EOFD;
    }
    if (!SQL_SUCCEEDED(rc)) {
        // A failed fetch is an error of its own, not the end of the data.
        _QTDebugGetError(qt, SQL_NULL_HDBC, qt->hstmt);
        // A failed fetch also closes the result: the rows read so far stay usable and nothing more
        // is fetched.
        EndOfResult(qt);
        // Kept for MoveTo, because the status itself can get lost on the way: _QTFetchMemData
        // reports success when earlier rows of the batch arrived.
        qt->fetchFailure = QT_ODBC;
        return QT_ODBC;
    }
    FetchPlan* plan = Plan(qt);
    char* room = plan ? RowRoom(qt, plan->maxRowBytes) : nullptr;
    if (!room) {
        qt->fetchFailure = QT_MEMF;
        return QT_MEMF;
    }
    QTAreaHeader* area = reinterpret_cast<QTAreaHeader*>(room);
    QTRow* row = reinterpret_cast<QTRow*>(area + 1);
    LONG n = plan->columns;
    // Out-of-line values start right behind the last cell. `data` is always the next free place
    // and moves on only when a value has been kept.
    char* data = reinterpret_cast<char*>(row) + QTROW_HEADER + n * sizeof(QTCell);
    for (LONG i = 0; i < n; i++) {
        const ColumnPlan& c = plan->column[i];
        QTCell& cell = row->cells[i];
        QTValue& v = cell.fetched;
        cell.column = &qt->columns[i];
        // Each cell starts out as NULL, so every early `continue` below leaves a consistent empty
        // cell.
        cell.flags = QTCELL_NULL;  // `changed` stays unset until a value is set
        v.type = c.type;
        v.indicator = QT_NULL_VALUE;
        v.length = 0;
        memset(v.v.raw, 0, sizeof(v.v.raw));
        SQLLEN got = 0;
        // An out-of-line value is read at the next free place with its full buffer size; only the
        // part kept is claimed afterwards.
        char* target = c.inlineValue ? reinterpret_cast<char*>(v.v.raw) : data;
        SQLLEN space = c.inlineValue ? (SQLLEN)sizeof(v.v.raw) : c.size;
        SQLRETURN r = SQLGetData(qt->hstmt, (SQLUSMALLINT)(i + 1), c.cType, target, space, &got);
        if (!SQL_SUCCEEDED(r)) {
            _QTDebugGetError(qt, SQL_NULL_HDBC, qt->hstmt);  // unreadable: the cell stays empty
            // The failed read may have left part of a value behind, which a NULL cell must not
            // show.
            memset(v.v.raw, 0, sizeof(v.v.raw));
            continue;
        }
        // A zero length is treated as NULL for every type. For text the mark set below keeps an
        // empty string distinguishable from a real NULL.
        if (got == SQL_NULL_DATA || got == 0) {
            memset(v.v.raw, 0, sizeof(v.v.raw));
            if (got == 0 && c.type == QT_TEXT)
                QTEmptyText(v) = 1;
            continue;
        }
        cell.flags = 0;
        v.indicator = QT_VALUE_PRESENT;
        if (c.inlineValue) {
            // Widens the 16-bit value with its sign, so that -1 also reads as -1 through the long
            // member; the recorded length stays 2.
            if (c.type == QT_SHORT || c.type == QT_BOOL)
                v.v.l = v.v.s;
            v.length = InlineLength(c.type);
            continue;
        }
        // A value cut to its buffer reports its whole length: keep what fits.
        LONG length = got;
        // Text gives up one byte to the NUL, binary does not.
        LONG fits = c.type == QT_BINARY ? c.size : c.size - 1;
        // SQL_NO_TOTAL is negative and would pass the comparison alone, so it is tested by itself.
        // With a text buffer of 11 and a reported length of 25, 10 characters are kept and the
        // value is marked as cut.
        bool cut = got == SQL_NO_TOTAL || got > fits;
        if (cut)
            length = fits;
        LONG blanks = 0;
        if (c.type != QT_BINARY) {
            data[length] = 0;
            // Trailing blanks are dropped but counted: "ab  " arrives with length 4 and ends with
            // length 2 and blanks 2. A value of blanks only becomes empty text, yet stays present
            // and not NULL.
            while (length > 0 && data[length - 1] == ' ') {
                data[--length] = 0;
                blanks++;
            }
            // The stored length of text therefore includes the NUL, 3 for "ab"; ReadValue takes it
            // off again.
            length++;  // the terminating NUL
        }
        v.length = length;
        v.v.p = data;
        QTTrimmedBlanks(v) = blanks;
        QTCutText(v) = cut;
        // Claims only what was kept, rounded up to 4: a length of 3 uses 4 bytes, whatever the
        // size of the fetch buffer. The next column is read over the rest.
        data += (length + 3) & ~3;
    }
    // Runs from the row header to the end of the last value; the area header is added separately.
    LONG bytes = (LONG)(data - reinterpret_cast<char*>(row));
    const QTAreaHeader header = {qt->rowSegments, nullptr, __FILE__, 0, nullptr,
                                 (LONG)sizeof(QTAreaHeader) + bytes, __LINE__, 0, bytes, bytes,
                                 0, QT_AREA_SIGNATURE, QTK_ROW, 1, 0};
    *area = header;
    qt->rowTop += sizeof(QTAreaHeader) + bytes;
    // The next row goes right after this one: its lines are asked for now, so
    // they arrive while the driver fetches.
    if (qt->rowLimit - qt->rowTop >= plan->maxRowBytes + (LONG)sizeof(QTAreaHeader))
        PrefetchRow(qt->rowTop, plan->maxRowBytes + (LONG)sizeof(QTAreaHeader));
    row->flags = 0;
    row->next = nullptr;
    // Rows are numbered from 1 without gaps, in fetch order. The number is taken only here, so a
    // fetch that fails earlier leaves both the numbering and the chain untouched.
    row->number = ++qt->lastFetched;
    if (qt->lastCached)
        qt->lastCached->next = row;
    else
        qt->firstRow = row;
    qt->lastCached = row;
    // Comes after the linking, since a new directory takes its first entry from qt->firstRow.
    EnterInDirectory(qt, row);
    return QT_SUCCESS;
}

// One batch: a row when the batch size is 0, else up to that many.
LONG _QTFetchMemData(QTObject* qt)
{
    LONG n = qt->batchSize > 0 ? qt->batchSize : 1;
    LONG status = QT_EOFD;
    for (LONG i = 0; i < n; i++) {
        LONG s = FetchRow(qt);
        // A batch that ends early is a success if it brought any row: with a batch size of 10 and
        // 4 rows left, this call succeeds and the next one answers QT_EOFD.
        if (s != QT_SUCCESS)
            return i ? (LONG)QT_SUCCESS : s;
        status = QT_SUCCESS;
    }
    return status;
}

void _QTInitializeFetch(QTObject* qt)
{
    // The status is not passed on; whether a first row exists decides between standing on row 1
    // and QTF_NODATA.
    _QTFetchMemData(qt);
    if (qt->firstRow) {
        qt->current = qt->firstRow;
        qt->currentRow = 1;
    } else {
        qt->flags |= QTF_NODATA;
    }
}

void SetEnd(QTObject* qt, bool on)
{
    if (on)
        qt->flags |= QTF_ENDOFDATA;
    else
        qt->flags &= ~QTF_ENDOFDATA;
}

// Moves to row n; the precise status.
LONG MoveTo(QTObject* qt, LONG n, LONG missing)
{
    // May fetch as many batches as it takes to reach row n. If the row is not found, the position
    // is left alone and `missing` is the caller's word for it, such as QT_EOFD or QT_CARR.
    QTRow* row = _QTFindRowData(qt, n);
    if (!row && qt->fetchFailure) {
        // The move met a failed fetch: that, not the end of the data, is its answer.
        LONG failure = qt->fetchFailure;
        // Cleared as it is answered, so one failed fetch is reported by one move only.
        qt->fetchFailure = 0;
        return failure;
    }
    if (!row)
        return missing;
    qt->current = row;
    qt->currentRow = n;
    return QT_SUCCESS;
}

LONG NextRow(QTObject* qt)
{
    // Any position below 1 counts as standing before the first row, so the first step goes to row
    // 1.
    LONG target = qt->currentRow < 1 ? 1 : qt->currentRow + 1;
    LONG status = MoveTo(qt, target, QT_EOFD);
    // The position stays on the last row; the flag alone records that a step went past it.
    if (status == QT_EOFD)
        SetEnd(qt, true);
    return status;
}

QTSTATUS Answer(QTObject* qt, LONG status)
{
    QTStampActivity(qt);
    return QTAnswer(qt, status);
}

}  // namespace

LONG QTReadingRow(QTObject* qt, QTRow** out)
{
    if (!HasResult(qt))
        return QT_NOEX;
    // The add-row is recognised by its number; qt->current need not point to it.
    if (qt->currentRow == DB_POSADDROW && qt->addRow) {
        *out = qt->addRow;
        return QT_SUCCESS;
    }
    // A read before any move positions on row 1 by itself, and the position stays there
    // afterwards.
    if (!qt->current) {
        if (MoveTo(qt, 1, QT_EOFD) != QT_SUCCESS) {
            SetEnd(qt, true);
            return QT_EOFD;
        }
    }
    *out = qt->current;
    return QT_SUCCESS;
}

namespace {

const QTValue& CurrentValue(const QTCell& cell)
{
    // A changed value hides the fetched one without overwriting it, which is what lets
    // QTFetchOriginalData still find it.
    return (cell.flags & QTCELL_CHANGED) ? cell.changed : cell.fetched;
}

// Whether the caller's buffers for a read of `column` may be written.
bool WritableBuffers(QTObject* qt, LONG column, LONG size, const void* buffer, const LONG* indicator)
{
    // The slot for remembering buffers lives in the fetch plan. Without a plan, or with a column
    // out of range, there is no slot and the buffers are tested on each call.
    ColumnPlan* c = qt->fetchBuffer && column >= 1 && column <= qt->columnCount
                        ? &reinterpret_cast<FetchPlan*>(qt->fetchBuffer)->column[column - 1]
                        : nullptr;
    if (size <= 0)
        return false;
    // After a buffer of 256 bytes was accepted, 100 bytes at the same address pass here, while 300
    // bytes or another indicator are tested again.
    if (c && buffer == c->buffer && size <= c->bufferSize && indicator == c->indicator)
        return true;
    if (!buffer || !QTWritable(buffer, size) ||
        (indicator && !QTWritable(indicator, sizeof(*indicator))))
        return false;
    if (c) {
        c->buffer = buffer;
        c->bufferSize = size;
        c->indicator = indicator;
    }
    return true;
}

LONG ReadValue(QTObject* qt, LONG column, LONG size, void* buffer, LONG* indicator, bool original)
{
    // Comes before the column and row checks because the error paths below already clear the
    // buffer and set the indicator.
    if (!WritableBuffers(qt, column, size, buffer, indicator))
        return QT_BADP;
    if (indicator)
        *indicator = QT_NULL_VALUE;
    QTRow* row = nullptr;
    LONG status = QTReadingRow(qt, &row);
    // Checked after the row, so a missing result or row is answered before a bad column number.
    if (status == QT_SUCCESS && (column < 1 || column > qt->columnCount))
        status = QT_INVC;
    if (status != QT_SUCCESS) {
        memset(buffer, 0, size);
        return status;
    }
    const QTCell& cell = row->cells[column - 1];
    const QTValue& source = original ? cell.fetched : CurrentValue(cell);
    LONG type = DeliveryType(qt->columns[column - 1]);
    QTValue value;
    char text[64];
    const QTValue* result = &source;
    // Differs when the conversion type was changed after the row had been cached. A NULL needs no
    // conversion, whatever its type.
    if (source.type != type && source.indicator != QT_NULL_VALUE) {
        memset(&value, 0, sizeof(value));
        value.type = type;
        value.v.p = text;
        status = _QTDataConversion(qt, &value, &source);
        if (status != QT_SUCCESS) {
            memset(buffer, 0, size);
            return status;
        }
        result = &value;
    }
    // The buffer ends up cleared wherever the value does not fill it.
    char* out = static_cast<char*>(buffer);
    LONG copied = 0;
    if (result->indicator != QT_NULL_VALUE) {
        if (indicator)
            *indicator = QT_VALUE_PRESENT;
        if (Inline(result->type) || result->type == QT_BINARY) {
            // A value longer than the buffer is cut without a status of its own; a 4-byte value
            // read into 10 bytes leaves 6 to clear.
            copied = result->length < size ? result->length : size;
            memcpy(out, Inline(result->type) ? result->v.raw : result->v.p, copied);
        } else {
            // Text: at most size - 1 characters, always terminated inside the buffer.
            copied = result->length > 0 ? result->length - 1 : 0;
            // "abc" has a stored length of 4, so 3 characters are copied; into a buffer of 3 bytes
            // only "ab" goes, followed by the NUL. WritableBuffers has ruled out sizes below 1, so
            // this limit is never negative.
            if (copied > size - 1)
                copied = size - 1;
            memcpy(out, result->v.p, copied);
        }
    }
    // Inline string store: the calls of a fetch loop clear far more than they copy.
    __stosb(reinterpret_cast<unsigned char*>(out + copied), 0, (size_t)(size - copied));
    return QT_SUCCESS;
}

bool TextMatches(const char* row, const char* wanted)
{
    // Empty text matches only empty text. Without these two tests strstr would find an empty
    // criterion in every row.
    if (!*row && !*wanted)
        return true;
    if (!*row || !*wanted)
        return false;
    // The whole text compares without regard to case, a part of it with case: "Smith" is matched
    // by "SMITH" and by "mit", but not by "MIT".
    return _stricmp(row, wanted) == 0 || strstr(row, wanted) != nullptr;
}

// Whether the row meets every criterion; a conversion failure is answered.
LONG RowMatches(QTObject* qt, QTRow* row, LONG count, const QTCriterion* criteria, bool* match)
{
    *match = true;
    // The criteria are combined with "and", stopping at the first one that fails; a count of 0
    // matches every row.
    for (LONG i = 0; i < count && *match; i++) {
        const QTCriterion& c = criteria[i];
        if (c.column < 1 || c.column > qt->columnCount)
            return QT_INVC;
        const QTValue& source = CurrentValue(row->cells[c.column - 1]);
        // A criterion without a type is compared in the delivery type of its column.
        LONG type = c.value.type ? c.value.type : DeliveryType(qt->columns[c.column - 1]);
        char text[256];
        QTValue value;
        memset(&value, 0, sizeof(value));
        value.type = type;
        if (type == QT_TEXT) {
            // Leaves a NULL text value empty, so an empty criterion matches it.
            text[0] = 0;
            if (source.type == QT_TEXT) {
                if (source.indicator != QT_NULL_VALUE)
                    QTCopyText(text, sizeof(text), static_cast<const char*>(source.v.p));
                value.indicator = source.indicator;
            } else {
                value.v.p = text;
                LONG status = _QTDataConversion(qt, &value, &source);
                if (status != QT_SUCCESS)
                    return status;
            }
            if (!c.value.v.p)
                return QT_BADP;
            *match = TextMatches(text, static_cast<const char*>(c.value.v.p));
            continue;
        }
        LONG status = _QTDataConversion(qt, &value, &source);
        if (status != QT_SUCCESS)
            return status;
        // Unlike NULL text, a NULL of any other type matches no criterion.
        if (value.indicator == QT_NULL_VALUE) {
            *match = false;
            continue;
        }
        switch (type) {
        case QT_SHORT: case QT_BOOL: *match = value.v.s == c.value.v.s; break;
        case QT_LONG: *match = value.v.l == c.value.v.l; break;
        case QT_DOUBLE: *match = value.v.d == c.value.v.d; break;
        // Compared byte by byte over the structure, so timestamps must agree in every field,
        // including the fraction.
        case QT_DATE: case QT_TIME: case QT_DATETIME: case QT_TIMESTAMP:
            *match = memcmp(value.v.raw, c.value.v.raw, InlineLength(type)) == 0;
            break;
        default:
            if (!value.v.p || !c.value.v.p)
                return QT_BADP;
            *match = value.length == c.value.length &&
                     memcmp(value.v.p, c.value.v.p, value.length) == 0;
            // v.p was cleared before the conversion, so what it points to now came from the
            // conversion and is released here.
            _QTMemFree(value.v.p);
        }
    }
    return QT_SUCCESS;
}

QTSTATUS Locate(QTObject* qt, LONG count, const QTCriterion* criteria, bool next)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (count < 0 || (count && (!criteria ||
        IsBadReadPtr(criteria, count * sizeof(QTCriterion)))))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    if (!HasResult(qt))
        return Answer(qt, QT_NOEX);
    // Standing on row 5, QTLocateRow starts with row 5 itself and QTLocateNextRow with row 6; with
    // no position both start at row 1.
    LONG n = qt->currentRow < 1 ? 1 : qt->currentRow + (next ? 1 : 0);
    for (;; n++) {
        QTRow* row = _QTFindRowData(qt, n);
        if (!row)
            return Answer(qt, QT_EOFD);
        // The position moves along with the search, so after an unsuccessful one it is on the last
        // row examined, not back where it began.
        qt->current = row;
        qt->currentRow = n;
        bool match = false;
        LONG status = RowMatches(qt, row, count, criteria, &match);
        if (status != QT_SUCCESS)
            return Answer(qt, status);
        if (match)
            return Answer(qt, QT_SUCCESS);
    }
}

}  // namespace

QTRow* _QTFindRowData(QTObject* qt, LONG n)
{
    if (n == DB_POSADDROW)
        return qt->addRow;
    if (n < 1)
        return nullptr;
    // The first fetch: nothing fetched yet (the add-row may be current).
    if (!qt->firstRow && qt->lastFetched == 0 && qt->rowCount < 0) {
        // _QTInitializeFetch moves to row 1, which must not take the caller off the add-row, so
        // that position is put back.
        LONG current = qt->currentRow;
        _QTInitializeFetch(qt);
        if (current == DB_POSADDROW) {
            qt->currentRow = current;
            qt->current = nullptr;
        }
    }
    // Fetches until row n is cached or nothing more comes; the last batch may run past n.
    while (qt->lastCached && qt->lastCached->number < n && _QTFetchMemData(qt) == QT_SUCCESS) {
    }
    if (!qt->lastCached || qt->lastCached->number < n)
        return nullptr;
    // The usual case when stepping forward: the row just fetched is found without a search.
    if (qt->lastCached->number == n)
        return qt->lastCached;
    QTRow* row = qt->firstRow;
    // Row 70 gives (70 - 1) / 32 = 2, so the walk starts at row 65 and takes 5 steps. Without a
    // usable entry it starts at the first row, which is slower but finds the same row.
    if (qt->directory && (n - 1) / kBlock < qt->directory->capacity &&
        qt->directory->rows[(n - 1) / kBlock])
        row = qt->directory->rows[(n - 1) / kBlock];
    while (row && row->number < n)
        row = row->next;
    return row && row->number == n ? row : nullptr;
}

void QTFreeRowSegments(QTObject* qt)
{
    // Every cached row goes with its segment. firstRow, lastCached, current, the directory and
    // rowTop are not reset here, so the caller must not use them afterwards.
    qt->rowSegments = QTHeapFree(qt->rowSegments);
    qt->spareRowSegments = QTHeapFree(qt->spareRowSegments);
}

void QTFreeFetchBuffer(QTObject* qt)
{
    // This drops the fetch plan and with it the remembered caller buffers; the next fetched row
    // builds a new plan.
    qt->fetchBuffer = static_cast<char*>(_QTMemFree(qt->fetchBuffer));
    qt->fetchBufferSize = 0;
}

extern "C" QTEXPORT SHORT QTAPI _QTTestEndOfData(QTObject* qt)
{
    // Having no usable result counts as being at the end, so a loop that runs until this call
    // returns non-zero stops.
    if (!QTIsObject(qt) || !HasResult(qt) || (qt->flags & QTF_NODATA))
        return 1;
    // Standing on the last row is not enough: a step past it must have been tried, which is what
    // the flag records.
    return qt->lastRow > 0 && qt->currentRow == qt->lastRow && (qt->flags & QTF_ENDOFDATA);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTFirstRow(QTObject* qt)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!HasResult(qt))
        return Answer(qt, QT_NOEX);
    SetEnd(qt, false);
    return Answer(qt, MoveTo(qt, 1, QT_CARR));
}

extern "C" QTEXPORT QTSTATUS QTAPI QTNextRow(QTObject* qt)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!HasResult(qt))
        return Answer(qt, QT_NOEX);
    return Answer(qt, NextRow(qt));
}

extern "C" QTEXPORT QTSTATUS QTAPI QTPrevRow(QTObject* qt)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!HasResult(qt))
        return Answer(qt, QT_NOEX);
    // Row 1 and every position below it have no previous row; neither the position nor the end
    // flag changes.
    if (qt->currentRow <= 1)
        return Answer(qt, QT_CARR);
    SetEnd(qt, false);
    return Answer(qt, MoveTo(qt, qt->currentRow - 1, QT_CARR));
}

extern "C" QTEXPORT QTSTATUS QTAPI QTLastRow(QTObject* qt)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!HasResult(qt))
        return Answer(qt, QT_NOEX);
    SetEnd(qt, false);
    LONG status;
    // Walks row by row because the number of the last row is unknown until the driver reports the
    // end. Everything on the way is cached.
    while ((status = NextRow(qt)) == QT_SUCCESS) {
    }
    if (status == QT_EOFD) {
        // The step that found the end set the flag, but the caller asked for the last row and did
        // not step past it.
        SetEnd(qt, false);
        status = QT_SUCCESS;
    }
    return Answer(qt, status);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTPosRow(QTObject* qt, LONG row)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!HasResult(qt))
        return Answer(qt, QT_NOEX);
    LONG status = QT_SUCCESS;
    // Gives up the position, so that the next read or step starts at row 1.
    if (row == 0 || row == -1) {
        qt->currentRow = -1;
        qt->current = nullptr;
    } else if (row == DB_POSADDROW) {
        if (!qt->addRow)
            status = QT_CPAR;
        else
            qt->currentRow = DB_POSADDROW;
    } else {
        status = MoveTo(qt, row, QT_CARR);
    }
    // For a result with rows this can only keep or clear the flag, since _QTTestEndOfData itself
    // requires it to be set. With QTF_NODATA it sets the flag.
    SetEnd(qt, _QTTestEndOfData(qt) != 0);
    return Answer(qt, status);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTCurrentRow(QTObject* qt, LONG* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    if (!HasResult(qt))
        return Answer(qt, QT_NOEX);
    if ((qt->flags & QTF_NODATA) || qt->columnCount == 0)
        return Answer(qt, QT_NODA);
    *out = qt->currentRow == -1 ? 1 : qt->currentRow;
    return Answer(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTRows(QTObject* qt, LONG* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    if (!HasResult(qt))
        return Answer(qt, QT_NOEX);
    // The count is known only after the end has been met, for example by QTLastRow; until then the
    // answer is QT_INVR.
    if (qt->rowCount < 0)
        return Answer(qt, QT_INVR);
    *out = qt->rowCount;
    return Answer(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTLocateRow(QTObject* qt, LONG count, const QTCriterion* criteria)
{
    return Locate(qt, count, criteria, false);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTLocateNextRow(QTObject* qt, LONG count,
                                                 const QTCriterion* criteria)
{
    return Locate(qt, count, criteria, true);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTFetchAhead(QTObject* qt)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!HasResult(qt))
        return Answer(qt, QT_NOEX);
    if (qt->rowCount >= 0)
        return Answer(qt, QT_EOFD);
    if (!qt->firstRow && qt->lastFetched == 0) {
        LONG before = qt->currentRow;
        _QTInitializeFetch(qt);
        // The first fetch put the position on row 1; a caller who had none gets that state back.
        if (before == -1) {
            qt->currentRow = -1;  // fetching ahead does not move
            qt->current = nullptr;
        }
        return Answer(qt, qt->firstRow ? QT_SUCCESS : QT_EOFD);
    }
    return Answer(qt, _QTFetchMemData(qt));
}

namespace {

QTSTATUS GetSetting(QTObject* qt, LONG* out, LONG value)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = value;
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

// Stores a non-negative setting (600 for a negative one).
QTSTATUS SetSetting(QTObject* qt, LONG n, LONG QTObject::*field, LONG stored)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (n < 0)
        return _QTSetInternalErrorCode(qt, QT_BADP);
    qt->*field = stored;
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTGetFetchBatchSize(QTObject* qt, LONG* out)
{
    // The value is worked out before GetSetting checks the object, so the object is tested here as
    // well. A stored 0 is reported as 1.
    return GetSetting(qt, out, QTIsObject(qt) && qt->batchSize ? qt->batchSize : 1);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSetFetchBatchSize(QTObject* qt, LONG n)
{
    return SetSetting(qt, n, &QTObject::batchSize, n == 1 ? 0 : n);  // 1 is stored as 0
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetCacheLimit(QTObject* qt, LONG* out)
{
    return GetSetting(qt, out, QTIsObject(qt) ? qt->cacheLimit : 0);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSetCacheLimit(QTObject* qt, LONG n)
{
    return SetSetting(qt, n, &QTObject::cacheLimit, n);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTAddRow(QTObject* qt)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    // QTF_NODATA alone does not do here, because the cells are built from the column descriptions.
    if (!qt->columns)
        return Answer(qt, QT_NOEX);
    // There is room for one add-row at a time.
    if (qt->addRow)
        return Answer(qt, QT_AHVR);
    LONG n = qt->columnCount;
    QTRow* row = static_cast<QTRow*>(QTALLOC(qt, QTROW_HEADER + n * sizeof(QTCell), QTK_ROW));
    if (!row)
        return Answer(qt, QT_MEMF);
    row->flags = QTROW_ADDROW;
    row->number = DB_POSADDROW;
    for (LONG i = 0; i < n; i++) {
        // Both values of a cell get the delivery type and start as NULL, so reading the original
        // data of an add-row works like reading the current data.
        QTCell& cell = row->cells[i];
        cell.column = &qt->columns[i];
        cell.flags = QTCELL_NULL;
        cell.fetched.type = cell.changed.type = DeliveryType(qt->columns[i]);
        cell.fetched.indicator = cell.changed.indicator = QT_NULL_VALUE;
    }
    // The add-row is kept apart from the cached rows: it is not in their chain or directory and
    // does not count in lastFetched.
    qt->addRow = row;
    qt->currentRow = DB_POSADDROW;
    return Answer(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTFetch(QTObject* qt, LONG column, LONG size, void* buffer,
                                         LONG* indicator)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    return Answer(qt, ReadValue(qt, column, size, buffer, indicator, false));
}

extern "C" QTEXPORT QTSTATUS QTAPI QTFetchOriginalData(QTObject* qt, LONG column, LONG size,
                                                     void* buffer, LONG* indicator)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    return Answer(qt, ReadValue(qt, column, size, buffer, indicator, true));
}

extern "C" QTEXPORT QTSTATUS QTAPI QTFetchAllocate(QTObject* qt, LONG column, QTValue* value)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(value, sizeof(*value)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    QTRow* row = nullptr;
    LONG status = QTReadingRow(qt, &row);
    if (status == QT_SUCCESS && (column < 1 || column > qt->columnCount))
        status = QT_INVC;
    if (status != QT_SUCCESS)
        return Answer(qt, status);
    // The type is an input, with 0 asking for the delivery type, and must be read before the
    // structure is cleared. A pointer the caller left in it is dropped, not freed.
    LONG type = value->type ? value->type : DeliveryType(qt->columns[column - 1]);
    memset(value, 0, sizeof(*value));
    value->type = type;
    return Answer(qt, _QTDataConversion(qt, value, &CurrentValue(row->cells[column - 1])));
}
