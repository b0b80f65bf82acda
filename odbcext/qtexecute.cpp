// SQL texts and their named parameters, preparing and executing statements,
// describing result columns, and the catalogue queries (tables, fields,
// procedures, the values of one column).
#include "qtinternal.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Upper limit on marker positions in one text. It sizes the fixed array in ExecuteWithParameters,
// and a parameter used three times takes three of the 200 places.
const LONG kMaxOccurrences = 200;

// Names and values are parallel lists: item i of one belongs to item i of the other. They are
// freed together so that an index found through the names cannot meet values from an earlier text.
void FreeParameterLists(QTObject* qt)
{
    qt->paramNames = QTListFree(qt->paramNames);
    qt->paramValues = QTListFree(qt->paramValues);
}

// The count has to return to 0 with the pointer, because QTGetFieldInfo appends at fieldCacheCount
// when it fills a new cache. The key is cleared too, so it cannot describe entries that are gone.
void FreeFieldCache(QTObject* qt)
{
    qt->fieldCache = static_cast<QTColumnInfo*>(_QTMemFree(qt->fieldCache));
    qt->fieldCacheCount = 0;
    memset(&qt->fieldCacheKey, 0, sizeof(qt->fieldCacheKey));
}

void FreeSelectList(QTObject* qt)
{
    qt->selectList = static_cast<QTColumnInfo*>(_QTMemFree(qt->selectList));
    qt->selectCount = 0;
}

// QTF_PREPARED describes this handle, so both go together; a flag left set would send
// QTExecuteStmt to SQLExecute with a null handle. A second call finds no handle and does nothing
// harmful.
void DropStatement(QTObject* qt)
{
    if (qt->hstmt)
        SQLFreeStmt(qt->hstmt, SQL_DROP);
    qt->hstmt = SQL_NULL_HSTMT;
    qt->flags &= ~QTF_PREPARED;
}

// How a parameter value is bound: a value that is exactly one SQL literal keeps
// that literal's kind and value; anything else is plain text and never SQL.
struct BoundValue {
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN size = 1;
    SQLSMALLINT digits = 0;
    // SQL_NTS makes the driver measure the text up to its terminator. Classify replaces it with
    // SQL_NULL_DATA for a NULL and with 0 for the fixed-size numbers, whose length the C type
    // already gives.
    SQLLEN indicator = SQL_NTS;
    LONG asLong = 0;
    long long asBig = 0;
    double asDouble = 0;
    std::string text;
};

// Accepts an optional sign, digits with an optional point, and an optional exponent, with nothing
// left over. "5." and ".5" pass, while ".", "+" and "1e" fail for lack of digits. *integral means
// something only when the result is true: "12" gives true, "12.0" and "1e3" give false.
bool IsNumberLiteral(const std::string& s, bool* integral)
{
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-'))
        i++;
    size_t digits = 0;
    while (i < n && isdigit((unsigned char)s[i])) { i++; digits++; }
    *integral = true;
    if (i < n && s[i] == '.') {
        *integral = false;
        i++;
        while (i < n && isdigit((unsigned char)s[i])) { i++; digits++; }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        *integral = false;
        i++;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            i++;
        size_t exp = 0;
        while (i < n && isdigit((unsigned char)s[i])) { i++; exp++; }
        if (exp == 0)
            return false;
    }
    return i == n;
}

// A quoted text literal with its apostrophes doubled inside; gives the text.
bool IsTextLiteral(const std::string& s, std::string* text)
{
    if (s.size() < 2 || s.front() != '\'' || s.back() != '\'')
        return false;
    text->clear();
    for (size_t i = 1; i + 1 < s.size(); i++) {
        if (s[i] == '\'') {
            // An apostrophe inside must be followed by a second one that is not the closing quote.
            // In 'it''s' the pair at positions 3 and 4 gives one apostrophe and the text it's;
            // 'a'' fails because the second apostrophe of its pair is the closing one.
            if (i + 2 >= s.size() || s[i + 1] != '\'')
                return false;
            i++;
        }
        text->push_back(s[i]);
    }
    return true;
}

// Tries NULL, then a number, then quoted text, and otherwise takes the whole value as text. The
// tests use a copy trimmed of blanks, but plain text is bound from raw, so its outer blanks
// survive. Thus NULL in any letter case is a database null, while 'NULL' in apostrophes is the
// four-letter text.
BoundValue Classify(const char* value)
{
    BoundValue b;
    std::string raw = value ? value : "";
    size_t first = raw.find_first_not_of(" \t\r\n");
    size_t last = raw.find_last_not_of(" \t\r\n");
    std::string s = first == std::string::npos ? "" : raw.substr(first, last - first + 1);
    bool integral = false;
    if (_stricmp(s.c_str(), "NULL") == 0) {
        b.indicator = SQL_NULL_DATA;
    } else if (IsNumberLiteral(s, &integral)) {
        // strtoll sets errno on overflow but does not clear it on success, so an old error would
        // otherwise make a good integer look too large.
        errno = 0;
        long long v = integral ? strtoll(s.c_str(), nullptr, 10) : 0;
        // The smallest type that holds the value is chosen: 42 goes as SQL_INTEGER and 3000000000
        // as SQL_BIGINT. 99999999999999999999 overflows strtoll, sets errno and falls through to a
        // double, which keeps only about 15 to 17 significant digits.
        if (integral && errno == 0 && v >= -2147483647LL - 1 && v <= 2147483647LL) {
            b.cType = SQL_C_LONG;
            b.sqlType = SQL_INTEGER;
            b.size = 10;
            b.asLong = (LONG)v;
            b.indicator = 0;
        } else if (integral && errno == 0) {
            b.cType = SQL_C_SBIGINT;
            b.sqlType = SQL_BIGINT;
            b.size = 19;
            b.asBig = v;
            b.indicator = 0;
        } else {
            b.cType = SQL_C_DOUBLE;
            b.sqlType = SQL_DOUBLE;
            b.size = 15;
            b.asDouble = strtod(s.c_str(), nullptr);
            b.indicator = 0;
        }
    } else if (IsTextLiteral(s, &b.text)) {
        // The column size stays at least 1 even for an empty text, since ODBC drivers may refuse a
        // character parameter declared with size 0. The bound text itself is still empty.
        b.size = b.text.empty() ? 1 : b.text.size();
    } else {
        // IsTextLiteral may have left the start of a failed literal in b.text, so the assignment
        // here must replace it entirely.
        b.text = raw;
        b.size = raw.empty() ? 1 : raw.size();
    }
    return b;
}

// Returns an address inside b, so b must neither move nor change between SQLBindParameter and the
// execution, which is when the driver reads it.
SQLPOINTER ValuePointer(BoundValue& b)
{
    switch (b.cType) {
    case SQL_C_LONG: return &b.asLong;
    case SQL_C_SBIGINT: return &b.asBig;
    case SQL_C_DOUBLE: return &b.asDouble;
    default: return const_cast<char*>(b.text.c_str());
    }
}

// Executes the object's text with every parameter occurrence made a marker and
// its value bound; the precise status.
LONG ExecuteWithParameters(QTObject* qt, SQLHSTMT hstmt, const char* text)
{
    // One entry for each place where a parameter appears, not one for each name. The index in an
    // entry leads to the value, so a name used twice gives two markers bound to the same value.
    QTParamOccurrence occ[kMaxOccurrences];
    LONG count = QTFindParameters(text, qt->paramNames, occ, kMaxOccurrences);
    // The count can be larger than the array that was passed in. Stopping here keeps the loops
    // below from reading entries that do not exist.
    if (count > kMaxOccurrences)
        return QT_INTE;
    std::string sql;
    LONG at = 0;
    for (LONG i = 0; i < count; i++) {
        // Copies the text between the previous occurrence and this one, then puts a marker in
        // place of the name. An occurrence with start 10 and length 3 copies characters 0 to 9,
        // adds the marker and goes on at 13. This needs the occurrences in ascending order without
        // overlap.
        sql.append(text + at, occ[i].start - at);
        sql.push_back('?');
        at = occ[i].start + occ[i].length;
    }
    sql.append(text + at);
    // The vector gets its full size before the first binding. Growing it in the loop would move
    // the elements and leave the driver with addresses of freed memory.
    std::vector<BoundValue> values(count);
    for (LONG i = 0; i < count; i++) {
        values[i] = Classify(QTListGetItemPtr(qt->paramValues, occ[i].index));
        BoundValue& b = values[i];
        // ODBC numbers parameters from 1 in the order of the markers, which is the order of the
        // occurrences. The value and its indicator are bound by address and read in SQLExecDirect
        // below, while the vector still lives.
        SQLRETURN rc = SQLBindParameter(hstmt, (SQLUSMALLINT)(i + 1), SQL_PARAM_INPUT, b.cType,
                                        b.sqlType, b.size, b.digits, ValuePointer(b), 0,
                                        &b.indicator);
        if (!SQL_SUCCEEDED(rc))
            return _QTDebugGetError(qt, SQL_NULL_HDBC, hstmt);
    }
    SQLRETURN rc = SQLExecDirect(hstmt, (SQLCHAR*)sql.c_str(), SQL_NTS);
    // SQL_NO_DATA is not a failure here: an UPDATE or DELETE that matches no row may return it.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        return _QTDebugGetError(qt, SQL_NULL_HDBC, hstmt);
    return QT_SUCCESS;
}

// The return code is not looked at; an attribute the driver cannot supply comes back as the
// initial 0, which leaves the matching flag in DescribeColumns off.
LONG ColAttrNum(SQLHSTMT hstmt, SQLUSMALLINT col, SQLUSMALLINT attr)
{
    SQLLEN value = 0;
    SQLColAttributes(hstmt, col, attr, nullptr, 0, nullptr, &value);
    return (LONG)value;
}

// Describes the result columns of the object's statement.
LONG DescribeColumns(QTObject* qt, SQLSMALLINT count)
{
    // The flags of each entry are only or-ed in below and never set to a start value, so this code
    // depends on QTALLOC handing out cleared memory.
    qt->columns = static_cast<QTColumnInfo*>(
        QTALLOC(qt, (count + 1) * sizeof(QTColumnInfo), QTK_COLUMNS));
    if (!qt->columns)
        return QT_MEMF;
    LONG described = 0;
    for (SQLUSMALLINT c = 1; c <= count; c++) {
        QTColumnInfo& ci = qt->columns[c - 1];
        char name[257] = {0};
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLColAttributes(qt->hstmt, c, SQL_COLUMN_NAME, name, sizeof(name) - 1,
                                        &length, nullptr);
        // Description ends at the first column that fails or has no name. Since columnCount is set
        // from described, it covers just the columns before that one, and entries past it are not
        // to be used.
        if (!SQL_SUCCEEDED(rc) || !name[0])
            break;
        QTCopyText(ci.name, sizeof(ci.name), name);
        ci.sqlType = ColAttrNum(qt->hstmt, c, SQL_COLUMN_TYPE);
        ci.length = ColAttrNum(qt->hstmt, c, SQL_COLUMN_LENGTH);
        ci.displaySize = ColAttrNum(qt->hstmt, c, SQL_COLUMN_DISPLAY_SIZE);
        ci.precision = ColAttrNum(qt->hstmt, c, SQL_COLUMN_PRECISION);
        ci.scale = ColAttrNum(qt->hstmt, c, SQL_COLUMN_SCALE);
        // A length of 0 stands for no usable limit. Long types and negative answers are brought to
        // this one value so that readers of the entry need not know the driver's special codes.
        if (ci.length == SQL_NO_TOTAL || ci.length < 0 || ci.sqlType == SQL_LONGVARCHAR ||
            ci.sqlType == SQL_LONGVARBINARY)
            ci.length = ci.displaySize = 0;
        if (ci.displaySize < 0)
            ci.displaySize = 0;
        ci.valueType = QTValueType(ci.sqlType, &ci.typeFlags);
        if (qt->selectList && (LONG)(c - 1) < qt->selectCount)
            QTCopyText(ci.table, sizeof(ci.table), qt->selectList[c - 1].table);
        if (ColAttrNum(qt->hstmt, c, SQL_COLUMN_NULLABLE) == SQL_NO_NULLS)
            ci.flags |= QTCOL_NOTNULL;
        if (ColAttrNum(qt->hstmt, c, SQL_COLUMN_UNSIGNED))
            ci.flags |= QTCOL_UNSIGNED;
        if (ColAttrNum(qt->hstmt, c, SQL_COLUMN_MONEY))
            ci.flags |= QTCOL_MONEY;
        LONG updatable = ColAttrNum(qt->hstmt, c, SQL_COLUMN_UPDATABLE);
        if (updatable == 1 || updatable == 2)
            ci.flags |= QTCOL_UPDATABLE;
        if (ColAttrNum(qt->hstmt, c, SQL_COLUMN_AUTO_INCREMENT))
            ci.flags |= QTCOL_AUTOINCREMENT;
        if (ColAttrNum(qt->hstmt, c, SQL_COLUMN_CASE_SENSITIVE))
            ci.flags |= QTCOL_CASESENSITIVE;
        // The flag is set only for a column usable with every comparison; drivers report columns
        // limited to LIKE, or to everything except LIKE, with other values.
        if (ColAttrNum(qt->hstmt, c, SQL_COLUMN_SEARCHABLE) == SQL_SEARCHABLE)
            ci.flags |= QTCOL_SEARCHABLE;
        described++;
    }
    qt->columnCount = described;
    return QT_SUCCESS;
}

// Prepares the object's text (after QTSetSQL / QTSetNativeSQL).
LONG Prepare(QTObject* qt)
{
    qt->select = 0;
    _QTFreeCacheResultSet(qt, 0);
    FreeFieldCache(qt);
    FreeSelectList(qt);
    FreeParameterLists(qt);
    qt->flags &= ~(QTF_NODATA | QTF_PREPARED);
    if (!qt->sql)
        return QT_SUCCESS;
    // Parsing also runs without a connection, so that the parameters are
    // known; only the table names of the select list need the data source.
    QTSQLParse(qt, qt->sql, nullptr, nullptr);
    // The text and its parameter lists stay in place on this return. Once a connection exists,
    // QTExecuteStmt can still run the text directly, since QTF_PREPARED is not set.
    if (!QTConnected(qt))
        return QT_NCON;
    LONG status = QT_SUCCESS;
    if (QTListCountItems(qt->paramNames) == 0) {
        bool allocated = false;
        // _QTFreeCacheResultSet above normally drops the handle along with a result. A handle that
        // is still here is used again after its cursor is closed, as ODBC does not allow preparing
        // over an open cursor.
        if (!qt->hstmt) {
            if (!SQL_SUCCEEDED(SQLAllocStmt(qt->connection->hdbc, &qt->hstmt)))
                return _QTDebugGetError(qt, SQL_NULL_HDBC, SQL_NULL_HSTMT);
            allocated = true;
        } else {
            SQLFreeStmt(qt->hstmt, SQL_CLOSE);
        }
        if (SQL_SUCCEEDED(SQLPrepare(qt->hstmt, (SQLCHAR*)qt->sql, SQL_NTS))) {
            qt->flags |= QTF_PREPARED;
        } else {
            status = _QTDebugGetError(qt, SQL_NULL_HDBC, qt->hstmt);
            // Only a handle made in this call is dropped; one that existed before stays with the
            // object, without QTF_PREPARED. The text goes in both cases, so a later QTExecute
            // answers QT_NOEX instead of running a rejected statement.
            if (allocated)
                DropStatement(qt);
            qt->sql = static_cast<char*>(_QTMemFree(qt->sql));
            FreeFieldCache(qt);
            FreeSelectList(qt);
            FreeParameterLists(qt);
        }
    }
    _QTSetConnectTimeActivity(qt);
    return status;
}

// Replaces the object's text and prepares it. The old text is freed before the new one is copied,
// so text must not point into qt->sql. A null or empty text leaves the object without a statement
// and still succeeds.
QTSTATUS SetText(QTObject* qt, const char* text, LONG length, bool native)
{
    qt->sql = static_cast<char*>(_QTMemFree(qt->sql));
    qt->flags |= QTF_CHANGED;
    if (text && *text) {
        // A length of 0 means the text ends at its terminator. Only n bytes are copied and no
        // terminator is written, so the extra byte must already be zero when QTALLOC returns.
        LONG n = length ? length : (LONG)strlen(text);
        qt->sql = static_cast<char*>(QTALLOC(qt, n + 1, QTK_SQL));
        if (!qt->sql)
            return _QTSetInternalErrorCode(qt, QT_MEMF);
        memcpy(qt->sql, text, n);
        if (native)
            qt->flags |= QTF_NATIVE;
        else
            qt->flags &= ~QTF_NATIVE;
    }
    if (!native)
        _QTSetConnectTimeActivity(qt);
    return _QTSetInternalErrorCode(qt, Prepare(qt));
}

}  // namespace

void QTFreeStatementState(QTObject* qt)
{
    _QTFreeCacheResultSet(qt, 3);
    // The call above can leave the statement open while resultRefs is still above zero. This one
    // drops it regardless, and does nothing if it has already gone.
    DropStatement(qt);
    FreeParameterLists(qt);
    qt->sql = static_cast<char*>(_QTMemFree(qt->sql));
    FreeSelectList(qt);
    FreeFieldCache(qt);
    qt->select = 0;
}

// Clears the cached rows in every case, and the statement, columns and fetch buffer only for mode
// 3 or when columns are described. While resultRefs stays above zero after the decrement, that
// second group is kept: with 2 references the first call leaves 1 and frees rows only.
void _QTFreeCacheResultSet(QTObject* qt, int mode)
{
    if (mode == 3 || qt->columns) {
        if (qt->resultRefs > 0 && --qt->resultRefs > 0)
            goto rows;
        DropStatement(qt);
        qt->columns = static_cast<QTColumnInfo*>(_QTMemFree(qt->columns));
        QTFreeFetchBuffer(qt);
        qt->flags &= ~(QTF_NODATA | QTF_ENDOFDATA);
    }
rows:
    // The rows go with their segments; the values changed in them have areas of
    // their own in the object's heap (a text or bytes outside the row).
    for (QTRow* r = qt->rowsWithOwnValues ? qt->firstRow : nullptr; r; r = r->next) {
        if (!(r->flags & QTROW_OWNVALUES))
            continue;
        // Each row is preceded by an area header whose size gives the row's extent. A text or byte
        // pointer inside that range is part of the row and must not be freed by itself; one
        // outside has its own area and would leak if skipped.
        const char* start = reinterpret_cast<const char*>(r);
        const char* end = start + (reinterpret_cast<const QTAreaHeader*>(r) - 1)->size;
        for (LONG i = 0; i < qt->columnCount; i++) {
            QTCell& cell = r->cells[i];
            const char* fetched = static_cast<const char*>(cell.fetched.v.p);
            bool outOfLine = cell.fetched.type == QT_TEXT || cell.fetched.type == QT_BINARY;
            if (outOfLine && fetched && (fetched < start || fetched >= end))
                _QTMemFree(cell.fetched.v.p);
            if (cell.flags & QTCELL_CHANGED)
                QTFreeChangedValue(cell);
        }
    }
    // The emptied segments serve the next result: the system need not map and
    // clear their pages again.
    while (qt->rowSegments) {
        QTHeapHeader* seg = qt->rowSegments;
        qt->rowSegments = seg->next;
        seg->next = qt->spareRowSegments;
        qt->spareRowSegments = seg;
    }
    qt->rowTop = qt->rowLimit = nullptr;
    qt->rowsWithOwnValues = 0;
    qt->fetchFailure = 0;
    qt->firstRow = qt->lastCached = qt->current = nullptr;
    qt->addRow = static_cast<QTRow*>(_QTMemFree(qt->addRow));
    qt->directory = static_cast<QTRowDirectory*>(_QTMemFree(qt->directory));
    qt->columnCount = 0;
    qt->rowCount = qt->currentRow = -1;
    qt->lastRow = qt->lastFetched = 0;
}

// Maps a driver type to the library's value type and gives 0 for a type it does not know.
// typeFlags is always written, so it must not be null.
LONG QTValueType(LONG sqlType, LONG* typeFlags)
{
    *typeFlags = 0;
    switch (sqlType) {
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return QT_BINARY;
    // SQL_BIGINT is delivered as text because a 64-bit value does not fit a LONG, and a double is
    // exact only up to 53 bits: 9007199254740993 would come back changed.
    case SQL_BIGINT: case SQL_CHAR: return QT_TEXT;
    case SQL_VARCHAR: case SQL_LONGVARCHAR: *typeFlags = 4; return QT_TEXT;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_DECIMAL: case SQL_NUMERIC:
        return QT_DOUBLE;
    case SQL_SMALLINT: return QT_SHORT;
    case SQL_TINYINT: *typeFlags = 2; return QT_SHORT;
    case SQL_INTEGER: return QT_LONG;
    case SQL_BIT: return QT_BOOL;
    case SQL_DATE: case SQL_TYPE_DATE: return QT_DATE;
    case SQL_TIME: case SQL_TYPE_TIME: return QT_TIME;
    case SQL_TIMESTAMP: case SQL_TYPE_TIMESTAMP: *typeFlags = 6; return QT_TIMESTAMP;
    default: return 0;
    }
}

// A null text is allowed here and clears the statement, whereas QTSetNativeSQL refuses it. Only
// the first byte is probed; the caller answers for the rest, up to length or the terminator.
extern "C" QTEXPORT QTSTATUS QTAPI QTSetSQL(QTObject* qt, const char* text, LONG length)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if ((text && IsBadReadPtr(text, 1)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    return SetText(qt, text, length, false);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSetNativeSQL(QTObject* qt, const char* text, LONG length)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!text || IsBadReadPtr(text, 1))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    return SetText(qt, text, length, true);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTNumParameters(QTObject* qt, LONG* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = QTListCountItems(qt->paramNames);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

// Parameters count from 1 for callers and from 0 in the list, so n = 1 reads item 0. Success is
// reported whatever the list returns, so the caller has to look at *out.
extern "C" QTEXPORT QTSTATUS QTAPI QTGetParameterNamePtr(QTObject* qt, LONG n, char** out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = QTListGetItemPtr(qt->paramNames, n - 1);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetParameterValue(QTObject* qt, LONG n, char** out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = QTListGetItemPtr(qt->paramValues, n - 1);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

// Stores the value as given; its type is decided by Classify at each execution. The text 12 is
// therefore sent as an integer, '12' with apostrophes as text, and NULL as a database null.
extern "C" QTEXPORT QTSTATUS QTAPI QTSetParameterValue(QTObject* qt, LONG n, const char* text,
                                                     LONG length)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (n < 1 || n > QTListCountItems(qt->paramValues) || !text)
        return _QTSetInternalErrorCode(qt, QT_BADP);
    if (!QTListReplaceItem(qt->paramValues, n - 1, text, length))
        return _QTSetInternalErrorCode(qt, QT_MEMF);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTExecute(QTObject* qt) { return QTExecuteStmt(qt, nullptr, 0); }

// Runs either the given text or the object's own. A prepared text without parameters runs again on
// its handle; everything else gets a new handle, which replaces the object's statement only once
// it has succeeded and gives a result. A failed direct run, or an UPDATE given as text, thus
// leaves the earlier result as it was.
extern "C" QTEXPORT QTSTATUS QTAPI QTExecuteStmt(QTObject* qt, const char* text, LONG length)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if ((text && IsBadReadPtr(text, 1)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    if (!QTConnected(qt))
        return _QTSetInternalErrorCode(qt, QT_NCON);
    bool params = QTListCountItems(qt->paramNames) > 0;
    const char* direct = text ? text : qt->sql;
    if (!direct && !(qt->flags & QTF_PREPARED))
        return _QTSetInternalErrorCode(qt, QT_NOEX);
    _QTSetWaitCursor(qt);
    LONG status = QT_SUCCESS;
    SQLHSTMT hstmt = qt->hstmt;
    // True while the new handle belongs to this function alone. It turns false when qt->hstmt
    // takes the handle over; if it is still true at the end, the handle is dropped there.
    bool fresh = false;
    if ((qt->flags & QTF_PREPARED) && !text && !params) {
        // Close the cursor of the previous run, or re-running fails.
        SQLFreeStmt(hstmt, SQL_CLOSE);
        SQLRETURN rc = SQLExecute(hstmt);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            status = _QTDebugGetError(qt, SQL_NULL_HDBC, hstmt);
    } else if (!SQL_SUCCEEDED(SQLAllocStmt(qt->connection->hdbc, &hstmt))) {
        status = _QTDebugGetError(qt, SQL_NULL_HDBC, SQL_NULL_HSTMT);
        hstmt = SQL_NULL_HSTMT;
    } else {
        fresh = true;
        // Parameters belong to the object's own text. A text passed by the caller goes to the
        // driver unchanged, even if the object has parameters at that moment.
        if (params && !text) {
            status = ExecuteWithParameters(qt, hstmt, qt->sql);
        } else {
            SQLRETURN rc = SQLExecDirect(hstmt, (SQLCHAR*)direct,
                                         text && length ? length : SQL_NTS);
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
                status = _QTDebugGetError(qt, SQL_NULL_HDBC, hstmt);
        }
    }
    if (status == QT_SUCCESS) {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(hstmt, &columns);
        // A statement gives a result when the driver describes columns (also
        // for statements the grammar does not know, like PRAGMA), or when the
        // parser saw a query in the object's own text. The select flag says
        // nothing about a text given here, which was never parsed.
        if (columns > 0 || (qt->select && !text)) {
            if (fresh) {
                _QTFreeCacheResultSet(qt, 3);
                DropStatement(qt);
                qt->hstmt = hstmt;
                fresh = false;
            } else {
                // Re-run of the prepared statement: only its rows go.
                SQLHSTMT keep = qt->hstmt;
                // The handle is hidden while the old result is freed, so that DropStatement finds
                // nothing to drop. It would clear QTF_PREPARED as well, which is why the flag is
                // saved and put back.
                qt->hstmt = SQL_NULL_HSTMT;
                DWORD prepared = qt->flags & QTF_PREPARED;
                _QTFreeCacheResultSet(qt, 3);
                qt->hstmt = keep;
                qt->flags |= prepared;
            }
            qt->flags &= ~(QTF_NODATA | QTF_ENDOFDATA);
            // columnCount has to be 0 before describing: if DescribeColumns runs out of memory it
            // never sets the count, and the 0 then leads to QTF_NODATA below.
            qt->columnCount = qt->lastRow = qt->lastFetched = 0;
            qt->rowCount = qt->currentRow = -1;
            if (columns > 0)
                status = DescribeColumns(qt, columns);
            if (qt->columnCount == 0)
                qt->flags |= QTF_NODATA;
        }
    }
    if (fresh)
        SQLFreeStmt(hstmt, SQL_DROP);
    _QTSetConnectTimeActivity(qt);
    _QTRestoreClientCursor(qt);
    return _QTSetInternalErrorCode(qt, status);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTColumns(QTObject* qt, LONG* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = qt->columnCount;
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

// Compares without regard to case and returns a position counted from 1, or 0 for no match. With
// columns ID, Name and NAME, the name "name" gives 2, since the first of several equal names wins.
LONG QTFindFieldIdInternal(QTObject* qt, const char* name)
{
    for (LONG i = 0; i < qt->columnCount; i++)
        if (_stricmp(qt->columns[i].name, name) == 0)
            return i + 1;
    return 0;
}

extern "C" QTEXPORT QTSTATUS QTAPI QTFindFieldId(QTObject* qt, const char* name, LONG* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!name || IsBadReadPtr(name, 1) || !QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = QTFindFieldIdInternal(qt, name);
    return _QTSetInternalErrorCode(qt, *out ? QT_SUCCESS : QT_INVC);
}

namespace {

// Connects by a record for one catalogue call and puts the previous current
// connection back afterwards.
struct ScopedConnect {
    QTObject* qt;
    QTConnection* previous;
    QTConnection* made = nullptr;
    BOOL tempSource = FALSE;
    QTConnectInfo* ci;
    LONG status = QT_SUCCESS;

    // Without connect the constructor touches neither the record nor the connection, so a null
    // record is allowed and the calls that follow use the current connection. With it, each step
    // runs only if the one before succeeded, and status keeps the first failure.
    ScopedConnect(QTObject* q, QTConnectInfo* record, bool connect) : qt(q), previous(q->connection), ci(record)
    {
        if (!connect)
            return;
        char name[32];
        status = _QTBuildDataSourceName(qt, ci, name, sizeof(name));
        if (status == QT_SUCCESS)
            status = _QTAutoRegisterDataSource(qt, ci, &tempSource);
        if (status == QT_SUCCESS)
            status = QTConnectInternal(qt, ci);
        if (status == QT_SUCCESS)
            made = qt->connection;
    }
    // Also cleans up after a partial start: a temporary data source is removed even if the
    // connection failed. The connection is released before the source it came from. Statements
    // made on it must be freed before the scope ends.
    ~ScopedConnect()
    {
        if (made)
            QTReleaseConnection(qt, made);
        if (tempSource)
            _QTDeleteTempDataSource(qt, ci);
        qt->connection = previous;
    }
};

// Appends column `col` of every row of a catalogue result to a new list,
// stopping at the first empty name.
LONG CollectNames(QTObject* qt, SQLHSTMT hstmt, SQLUSMALLINT col, QTLIST** out)
{
    QTLIST* list = QTListCreate(qt, 0);
    if (!list)
        return QT_MEMF;
    char name[257];
    while (SQL_SUCCEEDED(SQLFetch(hstmt))) {
        SQLLEN length = 0;
        name[0] = 0;
        if (!SQL_SUCCEEDED(SQLGetData(hstmt, col, SQL_C_CHAR, name, sizeof(name), &length)) ||
            length <= 0 || !name[0])
            break;
        if (QTListAppendItem(list, name, 0) < 0) {
            QTListFree(list);
            return QT_MEMF;
        }
    }
    *out = list;
    return QT_SUCCESS;
}

enum Catalogue { kColumns, kTables, kProcedures };

LONG RunCatalogue(QTObject* qt, Catalogue what, const char* table, QTLIST** out)
{
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocStmt(qt->connection->hdbc, &hstmt)))
        return _QTDebugGetError(qt, SQL_NULL_HDBC, SQL_NULL_HSTMT);
    SQLRETURN rc;
    // The ODBC standard fixes these positions: the name is column 3 in the results of SQLTables
    // and SQLProcedures, and column 4 in that of SQLColumns.
    SQLUSMALLINT col = 3;
    if (what == kColumns) {
        rc = SQLColumns(hstmt, nullptr, 0, nullptr, 0, (SQLCHAR*)table, SQL_NTS, nullptr, 0);
        col = 4;
    } else if (what == kTables) {
        rc = SQLTables(hstmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    } else {
        rc = SQLProcedures(hstmt, nullptr, 0, nullptr, 0, nullptr, 0);
    }
    LONG status = SQL_SUCCEEDED(rc) ? CollectNames(qt, hstmt, col, out)
                                    : _QTDebugGetError(qt, SQL_NULL_HDBC, hstmt);
    SQLFreeStmt(hstmt, SQL_DROP);
    return status;
}

// Null gives false, so callers that accept a missing record test ci before they ask. Write access
// is required too, because the record is passed on to helpers as non-const.
bool ReadableRecord(QTConnectInfo* ci)
{
    return ci && !IsBadReadPtr(ci, sizeof(*ci)) && !IsBadWritePtr(ci, sizeof(*ci));
}

}  // namespace

// Accepts a plain or a quoted identifier; s must not be null. Unquoted, dbo.orders passes and a
// name with a space fails, while bytes from 128 up are let through for non-ASCII letters. Quoted,
// "a""b" passes because its inner quote is doubled, but "a"."b" fails because text follows a
// closing quote.
bool QTSafeIdentifier(const char* s)
{
    if (!*s)
        return false;
    if (*s == '"') {
        for (s++; *s; s++)
            if (*s == '"') {
                if (s[1] != '"')
                    return s[1] == 0;
                s++;
            }
        return false;
    }
    for (; *s; s++)
        if (!isalnum((unsigned char)*s) && *s != '_' && *s != '.' && *s != '$' &&
            (unsigned char)*s < 128)
            return false;
    return true;
}

namespace {

LONG ColumnValues(QTObject* qt, QTConnectInfo* ci, LONG order, SHORT distinct, bool firstOnly,
                  QTLIST** out)
{
    if (_QTSetSelectRef(ci) != QT_SUCCESS || !ci->table[0] || !ci->field[0])
        return QT_BADP;
    // Table and column names cannot be bound as parameters and are pasted into the SQL below, so
    // their form is checked before anything is built or connected.
    if (!QTSafeIdentifier(ci->table) || !QTSafeIdentifier(ci->field))
        return QT_BADP;
    char selectFmt[64], orderFmt[64], distinctWord[32], direction[16] = "";
    if (!QTLoadString(1007, selectFmt, sizeof(selectFmt)) ||
        !QTLoadString(1008, orderFmt, sizeof(orderFmt)) ||
        !QTLoadString(1009, distinctWord, sizeof(distinctWord)))
        return QT_SNFD;
    // An order of 1 or 2 loads a direction word; any other value leaves direction empty, and no
    // ordering is added to the query.
    if ((order == 1 || order == 2) && !QTLoadString(order == 1 ? 1010 : 1011, direction,
                                                   sizeof(direction)))
        return QT_SNFD;
    _QTSetWaitCursor(qt);
    LONG status;
    {
        // The inner block ends the temporary connection before the cursor is restored. The
        // statement must be dropped inside it, while its connection still exists.
        ScopedConnect scope(qt, ci, true);
        status = scope.status;
        SQLHSTMT hstmt = SQL_NULL_HSTMT;
        char* buffer = nullptr;
        if (status == QT_SUCCESS && !SQL_SUCCEEDED(SQLAllocStmt(qt->connection->hdbc, &hstmt)))
            status = _QTDebugGetError(qt, SQL_NULL_HDBC, SQL_NULL_HSTMT);
        if (status == QT_SUCCESS) {
            buffer = static_cast<char*>(QTALLOC(qt, 4096, QTK_STMTBUF));
            if (!buffer)
                status = QT_MEMF;
        }
        if (status == QT_SUCCESS) {
            char sql[600];
            int n = snprintf(sql, sizeof(sql), selectFmt, distinct ? distinctWord : "", ci->field,
                             ci->table);
            // n is where the first part ends. The ordering is added only if that point lies inside
            // the buffer, since sizeof(sql) - n would otherwise wrap round to a huge size.
            if (direction[0] && n >= 0 && n < (int)sizeof(sql))
                snprintf(sql + n, sizeof(sql) - n, orderFmt, ci->field, direction);
            if (!SQL_SUCCEEDED(SQLExecDirect(hstmt, (SQLCHAR*)sql, SQL_NTS)))
                status = _QTDebugGetError(qt, SQL_NULL_HDBC, hstmt);
        }
        QTLIST* list = nullptr;
        while (status == QT_SUCCESS && SQL_SUCCEEDED(SQLFetch(hstmt))) {
            SQLLEN length = 0;
            buffer[0] = 0;
            SQLGetData(hstmt, 1, SQL_C_CHAR, buffer, 4096, &length);
            if (length == 0)
                break;
            // A NULL is passed over and reading goes on, so firstOnly yields the first value that
            // is not NULL. Values longer than 4095 bytes arrive cut to the buffer.
            if (length == SQL_NULL_DATA || !buffer[0])
                continue;
            list = QTListExtAppend(qt, list, buffer, 0);
            if (!list) {
                status = QT_MEMF;
                break;
            }
            if (firstOnly)
                break;
        }
        // With no values found, *out keeps the null its callers stored beforehand and the status
        // is still success, so callers must expect a null list.
        if (list)
            *out = list;
        if (hstmt)
            SQLFreeStmt(hstmt, SQL_DROP);
        _QTMemFree(buffer);
    }
    _QTRestoreClientCursor(qt);
    return status;
}

}  // namespace

// Without a table in the record it lists the columns of the current result. With one it asks the
// driver, over the record's data source if it names one and over the current connection otherwise.
extern "C" QTEXPORT QTSTATUS QTAPI QTListFields(QTObject* qt, QTConnectInfo* ci, QTLIST** out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)) || (ci && !ReadableRecord(ci)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = nullptr;
    LONG status = QT_SUCCESS;
    if (!ci || !ci->table[0]) {
        if (!qt->hstmt || qt->columnCount == 0)
            return _QTSetInternalErrorCode(qt, QT_NCOL);
        QTLIST* list = QTListCreate(qt, 0);
        if (!list)
            return _QTSetInternalErrorCode(qt, QT_MEMF);
        for (LONG i = 0; i < qt->columnCount; i++)
            QTListAppendItem(list, qt->columns[i].name, 0);
        *out = list;
        return _QTSetInternalErrorCode(qt, QT_SUCCESS);
    }
    _QTSetWaitCursor(qt);
    {
        ScopedConnect scope(qt, ci, ci->dataSource[0] != 0);
        status = scope.status;
        if (status == QT_SUCCESS && !QTConnected(qt))
            status = QT_NCON;
        if (status == QT_SUCCESS)
            status = RunCatalogue(qt, kColumns, ci->table, out);
        // SQLColumns does not fail for an unknown table; it returns no rows. The empty list is
        // therefore freed and turned into QT_NCOL.
        if (status == QT_SUCCESS && QTListCountItems(*out) == 0) {
            *out = QTListFree(*out);
            status = QT_NCOL;
        }
    }
    _QTRestoreClientCursor(qt);
    return _QTSetInternalErrorCode(qt, status);
}

namespace {

// The record is optional: without one, or without a data source in it, the current connection is
// used. Unlike QTListFields, an empty list is returned here as success.
QTSTATUS ListByRecord(QTObject* qt, QTConnectInfo* ci, Catalogue what, QTLIST** out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)) || (ci && !ReadableRecord(ci)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = nullptr;
    _QTSetWaitCursor(qt);
    LONG status;
    {
        ScopedConnect scope(qt, ci, ci && ci->dataSource[0]);
        status = scope.status;
        if (status == QT_SUCCESS && !QTConnected(qt))
            status = QT_NCON;
        if (status == QT_SUCCESS)
            status = RunCatalogue(qt, what, nullptr, out);
    }
    _QTRestoreClientCursor(qt);
    return _QTSetInternalErrorCode(qt, status);
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTListTables(QTObject* qt, QTConnectInfo* ci, QTLIST** out)
{
    return ListByRecord(qt, ci, kTables, out);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTListProcedures(QTObject* qt, QTConnectInfo* ci, QTLIST** out)
{
    return ListByRecord(qt, ci, kProcedures, out);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTFetchColumn(QTObject* qt, QTConnectInfo* ci, LONG order,
                                               SHORT distinct, QTLIST** out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!ReadableRecord(ci) || !QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = nullptr;
    return _QTSetInternalErrorCode(qt, ColumnValues(qt, ci, order, distinct, false, out));
}

extern "C" QTEXPORT QTSTATUS QTAPI QTFirstValue(QTObject* qt, QTConnectInfo* ci, LONG order,
                                              SHORT distinct, QTLIST** out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!ReadableRecord(ci) || !QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = nullptr;
    return _QTSetInternalErrorCode(qt, ColumnValues(qt, ci, order, distinct, true, out));
}

// Column numbers count from 1. For a table, the first call reads all its columns into fieldCache,
// so asking for columns 1, 2 and 3 in turn makes one catalogue query. Without a table the answer
// comes from the current result and the cache is not touched.
extern "C" QTEXPORT QTSTATUS QTAPI QTGetFieldInfo(QTObject* qt, QTConnectInfo* ci, LONG column,
                                                QTColumnInfo* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)) || (ci && !ReadableRecord(ci)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    if (column < 1)
        return _QTSetInternalErrorCode(qt, QT_INVC);
    if (!ci || !ci->table[0]) {
        if (column > qt->columnCount)
            return _QTSetInternalErrorCode(qt, QT_INVC);
        *out = qt->columns[column - 1];
        return _QTSetInternalErrorCode(qt, QT_SUCCESS);
    }
    LONG status = QT_SUCCESS;
    _QTSetWaitCursor(qt);
    bool cached = qt->fieldCache && _stricmp(qt->fieldCacheKey.dataSource, ci->dataSource) == 0 &&
                  _stricmp(qt->fieldCacheKey.table, ci->table) == 0;
    if (!cached) {
        FreeFieldCache(qt);
        ScopedConnect scope(qt, ci, ci->dataSource[0] != 0);
        status = scope.status;
        if (status == QT_SUCCESS && !QTConnected(qt))
            status = QT_NCON;
        SQLHSTMT hstmt = SQL_NULL_HSTMT;
        if (status == QT_SUCCESS && !SQL_SUCCEEDED(SQLAllocStmt(qt->connection->hdbc, &hstmt)))
            status = _QTDebugGetError(qt, SQL_NULL_HDBC, SQL_NULL_HSTMT);
        if (status == QT_SUCCESS &&
            !SQL_SUCCEEDED(SQLColumns(hstmt, nullptr, 0, nullptr, 0, (SQLCHAR*)ci->table, SQL_NTS,
                                      nullptr, 0)))
            status = _QTDebugGetError(qt, SQL_NULL_HDBC, hstmt);
        LONG capacity = 21;
        if (status == QT_SUCCESS) {
            qt->fieldCache = static_cast<QTColumnInfo*>(
                QTALLOC(qt, capacity * sizeof(QTColumnInfo), QTK_COLUMNS));
            if (!qt->fieldCache)
                status = QT_MEMF;
        }
        while (status == QT_SUCCESS && SQL_SUCCEEDED(SQLFetch(hstmt))) {
            // Checked before the write, so there is always room for the entry that follows. The
            // capacity goes from 21 to 41, then 61.
            if (qt->fieldCacheCount == capacity) {
                capacity += 20;
                // The new address is kept apart until it is known to be good; on failure
                // qt->fieldCache still holds the old block, which FreeFieldCache releases below.
                void* grown = _QTMemReAlloc(nullptr, qt->fieldCache, capacity * sizeof(QTColumnInfo));
                if (!grown) {
                    status = QT_MEMF;
                    break;
                }
                qt->fieldCache = static_cast<QTColumnInfo*>(grown);
            }
            QTColumnInfo& e = qt->fieldCache[qt->fieldCacheCount];
            memset(&e, 0, sizeof(e));
            SQLLEN n = 0;
            SQLINTEGER number = 0;
            // The ODBC standard places the name at 4, the data type at 5, the size at 7 and the
            // decimal digits at 9. They are read in ascending order because many drivers refuse to
            // go back to an earlier column.
            SQLGetData(hstmt, 4, SQL_C_CHAR, e.name, sizeof(e.name), &n);
            SQLGetData(hstmt, 5, SQL_C_SLONG, &number, 0, &n);
            e.sqlType = number;
            // SQLGetData leaves the buffer alone for a NULL, so number is cleared before each read
            // to keep the previous column's value from showing through.
            number = 0;
            SQLGetData(hstmt, 7, SQL_C_SLONG, &number, 0, &n);
            e.length = n == SQL_NULL_DATA ? 0 : number;
            number = 0;
            SQLGetData(hstmt, 9, SQL_C_SLONG, &number, 0, &n);
            e.scale = n == SQL_NULL_DATA ? 0 : number;
            e.conversionType = QT_TEXT;
            e.valueType = QTValueType(e.sqlType, &e.typeFlags);
            QTCopyText(e.table, sizeof(e.table), ci->table);
            qt->fieldCacheCount++;
        }
        if (hstmt)
            SQLFreeStmt(hstmt, SQL_DROP);
        // The key is stored only after the whole table was read. A partly filled cache is thrown
        // away, so the next call asks the driver again.
        if (status == QT_SUCCESS)
            qt->fieldCacheKey = *ci;
        else
            FreeFieldCache(qt);
    }
    if (status == QT_SUCCESS) {
        if (column > qt->fieldCacheCount)
            status = QT_INVC;
        else
            *out = qt->fieldCache[column - 1];
    }
    _QTRestoreClientCursor(qt);
    return _QTSetInternalErrorCode(qt, status);
}

// Works on the current connection only and returns the bare status without recording it in the
// object. A table without columns gives an empty list and success; the caller frees the list.
LONG QTListTableColumns(QTObject* qt, const char* table, QTLIST** out)
{
    *out = nullptr;
    if (!QTConnected(qt))
        return QT_NCON;
    return RunCatalogue(qt, kColumns, table, out);
}
