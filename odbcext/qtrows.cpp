// The row cache of a result: rows fetched on demand batch by batch, a
// directory of 32-row blocks, moving between rows, reading and locating values,
// and the add-row.
#include "qtinternal.h"

#include <string.h>

namespace {

const LONG kUnknownSize = 2048;
const LONG kBlock = 32;
const LONG kDirectoryGrowth = 256;

bool HasResult(const QTObject* qt) { return qt->columns || (qt->flags & QTF_NODATA); }

// The type a column is delivered and fetched in.
LONG DeliveryType(const QTColumnInfo& c)
{
    if ((c.flags & QTCOL_CONVERSION) && c.conversionType)
        return c.conversionType;
    return c.valueType;
}

bool Inline(LONG type) { return type >= QT_SHORT && type <= QT_TIMESTAMP && type != QT_BINARY; }

// Bytes of the fetch buffer of a column that is read out of line.
LONG BufferSize(const QTColumnInfo& c, LONG type)
{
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

bool EnsureFetchBuffer(QTObject* qt)
{
    LONG need = qt->columnCount * sizeof(QTValue);
    for (LONG i = 0; i < qt->columnCount; i++) {
        LONG t = DeliveryType(qt->columns[i]);
        if (!Inline(t))
            need += BufferSize(qt->columns[i], t);
    }
    if (qt->fetchBuffer && qt->fetchBufferSize >= need)
        return true;
    qt->fetchBuffer = static_cast<char*>(_QTMemFree(qt->fetchBuffer));
    qt->fetchBuffer = static_cast<char*>(QTALLOC(qt, need, QTK_ROW));
    qt->fetchBufferSize = qt->fetchBuffer ? need : 0;
    return qt->fetchBuffer != nullptr;
}

void EndOfResult(QTObject* qt)
{
    qt->lastRow = qt->rowCount = qt->lastFetched;
}

bool EnterInDirectory(QTObject* qt, QTRow* row)
{
    if (row->number == 1)
        return true;
    if (!qt->directory) {
        qt->directory = static_cast<QTRowDirectory*>(
            QTALLOC(qt, sizeof(LONG) + kDirectoryGrowth * sizeof(QTRow*), QTK_ROW));
        if (!qt->directory)
            return false;
        qt->directory->capacity = kDirectoryGrowth;
        qt->directory->rows[0] = qt->firstRow;
    }
    if ((row->number - 1) % kBlock)
        return true;
    LONG entry = (row->number - 1) / kBlock;
    if (entry >= qt->directory->capacity) {
        LONG capacity = qt->directory->capacity + kDirectoryGrowth;
        auto* grown = static_cast<QTRowDirectory*>(
            _QTMemReAlloc(nullptr, qt->directory, sizeof(LONG) + capacity * sizeof(QTRow*)));
        if (!grown)
            return false;
        grown->capacity = capacity;
        qt->directory = grown;
    }
    qt->directory->rows[entry] = row;
    return true;
}

// Fetches one row into the cache (the fetch buffer starts with one value
// record per column, then the out-of-line fetch buffers); 547 at the end of the result.
LONG FetchRow(QTObject* qt)
{
    if (qt->rowCount >= 0 || !qt->hstmt || qt->columnCount == 0)
        return QT_EOFD;
    SQLRETURN rc = SQLFetch(qt->hstmt);
    if (!SQL_SUCCEEDED(rc)) {
        EndOfResult(qt);
        return QT_EOFD;
    }
    if (!EnsureFetchBuffer(qt))
        return QT_MEMF;
    // Read every column into the scratch area first, so that the row gets one
    // area of exactly the size its values need.
    LONG n = qt->columnCount;
    LONG dataBytes = 0;
    QTValue* values = reinterpret_cast<QTValue*>(qt->fetchBuffer);
    char* scratch = qt->fetchBuffer + n * sizeof(QTValue);
    for (LONG i = 0; i < n; i++) {
        const QTColumnInfo& c = qt->columns[i];
        LONG type = DeliveryType(c);
        QTValue& v = values[i];
        memset(&v, 0, sizeof(v));
        v.type = type;
        v.indicator = QT_NULL_VALUE;
        SQLLEN got = 0;
        if (Inline(type)) {
            SQLRETURN r = SQLGetData(qt->hstmt, (SQLUSMALLINT)(i + 1), CType(type), v.v.raw,
                                     sizeof(v.v.raw), &got);
            if (!SQL_SUCCEEDED(r)) {
                _QTDebugGetError(qt, SQL_NULL_HDBC, qt->hstmt);
                v.type = -1;  // unreadable: the cell stays empty
                continue;
            }
            if (got == SQL_NULL_DATA || got == 0) {
                memset(v.v.raw, 0, sizeof(v.v.raw));
                continue;
            }
            if (type == QT_SHORT || type == QT_BOOL)
                v.v.l = v.v.s;
            v.indicator = QT_VALUE_PRESENT;
            v.length = InlineLength(type);
            continue;
        }
        LONG size = BufferSize(c, type);
        SQLRETURN r = SQLGetData(qt->hstmt, (SQLUSMALLINT)(i + 1), CType(type), scratch, size, &got);
        if (!SQL_SUCCEEDED(r)) {
            _QTDebugGetError(qt, SQL_NULL_HDBC, qt->hstmt);
            v.type = -1;
            scratch += size;
            continue;
        }
        if (got != SQL_NULL_DATA && got != 0) {
            LONG length = got;
            LONG room = type == QT_BINARY ? size : size - 1;
            if (got == SQL_NO_TOTAL || got > room)
                length = room;
            if (type != QT_BINARY) {
                scratch[length] = 0;
                while (length > 0 && scratch[length - 1] == ' ')
                    scratch[--length] = 0;
                length++;  // the terminating NUL
            }
            v.indicator = QT_VALUE_PRESENT;
            v.length = length;
            v.v.p = scratch;
            dataBytes += (length + 3) & ~3;
        }
        scratch += size;
    }
    // Allocating from the last row's segment onward skips the full segments
    // that hold the rows before it.
    void* neighbour = qt->lastCached ? static_cast<void*>(qt->lastCached) : static_cast<void*>(qt);
    LONG bytes = QTROW_HEADER + n * sizeof(QTCell) + dataBytes;
    QTRow* row = static_cast<QTRow*>(QTHeapMemAlloc((reinterpret_cast<QTAreaHeader*>(neighbour) - 1)->owner,
                                                    bytes, QTK_ROW, __FILE__, __LINE__));
    if (!row)
        return QT_MEMF;
    char* data = reinterpret_cast<char*>(row) + QTROW_HEADER + n * sizeof(QTCell);
    for (LONG i = 0; i < n; i++) {
        QTCell& cell = row->cells[i];
        cell.column = &qt->columns[i];
        QTValue& v = values[i];
        if (v.type == -1) {
            cell.fetched.type = DeliveryType(qt->columns[i]);
            cell.fetched.indicator = QT_NULL_VALUE;
            cell.flags = QTCELL_NULL;
            continue;
        }
        if (v.indicator == QT_NULL_VALUE)
            cell.flags = QTCELL_NULL;
        else if (!Inline(v.type)) {
            memcpy(data, v.v.p, v.length);
            v.v.p = data;
            data += (v.length + 3) & ~3;
        }
        cell.fetched = v;
        cell.changed.type = v.type;
        cell.changed.indicator = QT_NULL_VALUE;
    }
    row->number = ++qt->lastFetched;
    if (qt->lastCached)
        qt->lastCached->next = row;
    else
        qt->firstRow = row;
    qt->lastCached = row;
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
        if (s != QT_SUCCESS)
            return i ? (LONG)QT_SUCCESS : s;
        status = QT_SUCCESS;
    }
    return status;
}

void _QTInitializeFetch(QTObject* qt)
{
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
    QTRow* row = _QTFindRowData(qt, n);
    if (!row)
        return missing;
    qt->current = row;
    qt->currentRow = n;
    return QT_SUCCESS;
}

LONG NextRow(QTObject* qt)
{
    LONG target = qt->currentRow < 1 ? 1 : qt->currentRow + 1;
    LONG status = MoveTo(qt, target, QT_EOFD);
    if (status == QT_EOFD)
        SetEnd(qt, true);
    return status;
}

QTSTATUS Answer(QTObject* qt, LONG status)
{
    _QTSetConnectTimeActivity(qt);
    return _QTSetInternalErrorCode(qt, status);
}

}  // namespace

LONG QTReadingRow(QTObject* qt, QTRow** out)
{
    if (!HasResult(qt))
        return QT_NOEX;
    if (qt->currentRow == DB_POSADDROW && qt->addRow) {
        *out = qt->addRow;
        return QT_SUCCESS;
    }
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
    return (cell.flags & QTCELL_CHANGED) ? cell.changed : cell.fetched;
}

LONG ReadValue(QTObject* qt, LONG column, LONG size, void* buffer, LONG* indicator, bool original)
{
    if (!buffer || size <= 0 || !QTWritable(buffer, size) ||
        (indicator && !QTWritable(indicator, sizeof(*indicator))))
        return QT_BADP;
    memset(buffer, 0, size);
    if (indicator)
        *indicator = QT_NULL_VALUE;
    QTRow* row = nullptr;
    LONG status = QTReadingRow(qt, &row);
    if (status != QT_SUCCESS)
        return status;
    if (column < 1 || column > qt->columnCount)
        return QT_INVC;
    const QTCell& cell = row->cells[column - 1];
    const QTValue& source = original ? cell.fetched : CurrentValue(cell);
    LONG type = DeliveryType(qt->columns[column - 1]);
    QTValue value;
    char text[64];
    const QTValue* result = &source;
    if (source.type != type && source.indicator != QT_NULL_VALUE) {
        memset(&value, 0, sizeof(value));
        value.type = type;
        value.v.p = text;
        status = _QTDataConversion(qt, &value, &source);
        if (status != QT_SUCCESS)
            return status;
        result = &value;
    }
    if (result->indicator == QT_NULL_VALUE)
        return QT_SUCCESS;
    if (indicator)
        *indicator = QT_VALUE_PRESENT;
    if (Inline(result->type)) {
        memcpy(buffer, result->v.raw, result->length < size ? result->length : size);
    } else if (result->type == QT_BINARY) {
        memcpy(buffer, result->v.p, result->length < size ? result->length : size);
    } else {
        // Text: at most size - 1 characters, always terminated inside the buffer.
        LONG n = result->length > 0 ? result->length - 1 : 0;
        if (n > size - 1)
            n = size - 1;
        memcpy(buffer, result->v.p, n);
        static_cast<char*>(buffer)[n] = 0;
    }
    return QT_SUCCESS;
}

bool TextMatches(const char* row, const char* wanted)
{
    if (!*row && !*wanted)
        return true;
    if (!*row || !*wanted)
        return false;
    return _stricmp(row, wanted) == 0 || strstr(row, wanted) != nullptr;
}

// Whether the row meets every criterion; a conversion failure is answered.
LONG RowMatches(QTObject* qt, QTRow* row, LONG count, const QTCriterion* criteria, bool* match)
{
    *match = true;
    for (LONG i = 0; i < count && *match; i++) {
        const QTCriterion& c = criteria[i];
        if (c.column < 1 || c.column > qt->columnCount)
            return QT_INVC;
        const QTValue& source = CurrentValue(row->cells[c.column - 1]);
        LONG type = c.value.type ? c.value.type : DeliveryType(qt->columns[c.column - 1]);
        char text[256];
        QTValue value;
        memset(&value, 0, sizeof(value));
        value.type = type;
        if (type == QT_TEXT) {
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
        if (value.indicator == QT_NULL_VALUE) {
            *match = false;
            continue;
        }
        switch (type) {
        case QT_SHORT: case QT_BOOL: *match = value.v.s == c.value.v.s; break;
        case QT_LONG: *match = value.v.l == c.value.v.l; break;
        case QT_DOUBLE: *match = value.v.d == c.value.v.d; break;
        case QT_DATE: case QT_TIME: case QT_DATETIME: case QT_TIMESTAMP:
            *match = memcmp(value.v.raw, c.value.v.raw, InlineLength(type)) == 0;
            break;
        default:
            if (!value.v.p || !c.value.v.p)
                return QT_BADP;
            *match = value.length == c.value.length &&
                     memcmp(value.v.p, c.value.v.p, value.length) == 0;
            _QTMemFree(value.v.p);
        }
    }
    return QT_SUCCESS;
}

QTSTATUS Locate(QTObject* qt, LONG count, const QTCriterion* criteria, bool next)
{
    if (!QTIsObject(qt) || count < 0 || (count && (!criteria ||
        IsBadReadPtr(criteria, count * sizeof(QTCriterion)))))
        return QT_BADP;
    if (!HasResult(qt))
        return Answer(qt, QT_NOEX);
    LONG n = qt->currentRow < 1 ? 1 : qt->currentRow + (next ? 1 : 0);
    for (;; n++) {
        QTRow* row = _QTFindRowData(qt, n);
        if (!row)
            return Answer(qt, QT_EOFD);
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
        LONG current = qt->currentRow;
        _QTInitializeFetch(qt);
        if (current == DB_POSADDROW) {
            qt->currentRow = current;
            qt->current = nullptr;
        }
    }
    while (qt->lastCached && qt->lastCached->number < n && _QTFetchMemData(qt) == QT_SUCCESS) {
    }
    if (!qt->lastCached || qt->lastCached->number < n)
        return nullptr;
    if (qt->lastCached->number == n)
        return qt->lastCached;
    QTRow* row = qt->firstRow;
    if (qt->directory && (n - 1) / kBlock < qt->directory->capacity &&
        qt->directory->rows[(n - 1) / kBlock])
        row = qt->directory->rows[(n - 1) / kBlock];
    while (row && row->number < n)
        row = row->next;
    return row && row->number == n ? row : nullptr;
}

void QTFreeFetchBuffer(QTObject* qt)
{
    qt->fetchBuffer = static_cast<char*>(_QTMemFree(qt->fetchBuffer));
    qt->fetchBufferSize = 0;
}

extern "C" QTEXPORT SHORT QTAPI _QTTestEndOfData(QTObject* qt)
{
    if (!QTIsObject(qt) || !HasResult(qt) || (qt->flags & QTF_NODATA))
        return 1;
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
    while ((status = NextRow(qt)) == QT_SUCCESS) {
    }
    if (status == QT_EOFD) {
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
    SetEnd(qt, _QTTestEndOfData(qt) != 0);
    return Answer(qt, status);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTCurrentRow(QTObject* qt, LONG* out)
{
    if (!QTIsObject(qt) || !QTWritable(out, sizeof(*out)))
        return QT_BADP;
    if (!HasResult(qt))
        return Answer(qt, QT_NOEX);
    if ((qt->flags & QTF_NODATA) || qt->columnCount == 0)
        return Answer(qt, QT_NODA);
    *out = qt->currentRow == -1 ? 1 : qt->currentRow;
    return Answer(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTRows(QTObject* qt, LONG* out)
{
    if (!QTIsObject(qt) || !QTWritable(out, sizeof(*out)))
        return QT_BADP;
    if (!HasResult(qt))
        return Answer(qt, QT_NOEX);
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
    if (!QTIsObject(qt) || !QTWritable(out, sizeof(*out)))
        return QT_BADP;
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
    if (!qt->columns)
        return Answer(qt, QT_NOEX);
    if (qt->addRow)
        return Answer(qt, QT_AHVR);
    LONG n = qt->columnCount;
    QTRow* row = static_cast<QTRow*>(QTALLOC(qt, QTROW_HEADER + n * sizeof(QTCell), QTK_ROW));
    if (!row)
        return Answer(qt, QT_MEMF);
    row->flags = QTROW_ADDROW;
    row->number = DB_POSADDROW;
    for (LONG i = 0; i < n; i++) {
        QTCell& cell = row->cells[i];
        cell.column = &qt->columns[i];
        cell.flags = QTCELL_NULL;
        cell.fetched.type = cell.changed.type = DeliveryType(qt->columns[i]);
        cell.fetched.indicator = cell.changed.indicator = QT_NULL_VALUE;
    }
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
    if (!QTIsObject(qt) || !QTWritable(value, sizeof(*value)))
        return QT_BADP;
    QTRow* row = nullptr;
    LONG status = QTReadingRow(qt, &row);
    if (status == QT_SUCCESS && (column < 1 || column > qt->columnCount))
        status = QT_INVC;
    if (status != QT_SUCCESS)
        return Answer(qt, status);
    LONG type = value->type ? value->type : DeliveryType(qt->columns[column - 1]);
    memset(value, 0, sizeof(*value));
    value->type = type;
    return Answer(qt, _QTDataConversion(qt, value, &CurrentValue(row->cells[column - 1])));
}
