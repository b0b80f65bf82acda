// Generated row updates: cells changed with QTSetValue are written back with
// statements the library builds per table of the result, the row identified by
// the values it had when fetched (re-selected first, so a row another user
// changed is not overwritten). Every value goes to the driver as a bound
// parameter and every column name is quoted, so no value or name can change
// what a statement does.
#include "qtinternal.h"

#include <string.h>

#include <list>
#include <string>
#include <vector>

namespace {

const size_t kStatementLimit = 4000;
const LONG kLongColumn = 512;

bool HasResult(const QTObject* qt) { return qt->columns || (qt->flags & QTF_NODATA); }

QTSTATUS Answer(QTObject* qt, LONG status)
{
    _QTSetConnectTimeActivity(qt);
    return _QTSetInternalErrorCode(qt, status);
}

bool OutOfLine(LONG type) { return type == QT_TEXT || type == QT_BINARY; }

// Whether a column's length counts characters or bytes of the value itself; for
// numbers and dates it is the size of the driver's binary form.
bool LengthBounded(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
    case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR:
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
        return true;
    default:
        return false;
    }
}


// One parameter of a statement; its data stays put until the statement ran.
struct Parameter {
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    SQLULEN precision;
    SQLSMALLINT scale;
    SQLPOINTER data;
    SQLLEN length;
    SQLLEN indicator;
    QTValue value;            // inline values are bound from this copy
};

// A statement being generated: its text and the values for its markers.
struct Generated {
    std::string text;
    std::vector<Parameter> parameters;
    std::list<std::string> values;  // texts made for markers; they stay put until the statement ran
};

// Quotes a column name with the data source's identifier quote (doubled
// inside), so any name the driver reports stands as one identifier.
std::string QuoteName(QTObject* qt, const char* name)
{
    char quote[4] = {0};
    SQLSMALLINT got = 0;
    SQLGetInfo(qt->connection->hdbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof(quote), &got);
    if (!quote[0] || quote[0] == ' ')
        return name;
    std::string out(1, quote[0]);
    for (const char* p = name; *p; p++) {
        out += *p;
        if (*p == quote[0])
            out += *p;
    }
    return out + quote[0];
}

// Appends a marker for `v` (the value of column `c`). 624 when a value is
// longer than the column holds.
LONG AddParameter(Generated& g, const QTColumnInfo& c, const QTValue& v)
{
    Parameter p{};
    p.value = v;
    p.sqlType = (SQLSMALLINT)c.sqlType;
    p.precision = c.precision > 0 ? c.precision : c.length;
    // Decimals keep their digits after the point.
    if (c.sqlType == SQL_DECIMAL || c.sqlType == SQL_NUMERIC)
        p.scale = (SQLSMALLINT)(c.scale > 0 ? c.scale : 0);
    bool bounded = c.length > 0 && LengthBounded(p.sqlType);
    if (v.indicator == QT_NULL_VALUE) {
        p.cType = SQL_C_CHAR;
        p.indicator = SQL_NULL_DATA;
    } else if (v.type == QT_BINARY) {
        p.cType = SQL_C_BINARY;
        p.data = v.v.p;
        p.length = p.indicator = v.length;
        if (bounded && v.length > c.length)
            return QT_UPDB;
    } else if (v.type == QT_SHORT || v.type == QT_BOOL || v.type == QT_LONG ||
               v.type == QT_DOUBLE || (v.type >= QT_DATE && v.type <= QT_TIMESTAMP)) {
        switch (v.type) {
        case QT_SHORT: case QT_BOOL: p.cType = SQL_C_SSHORT; break;
        case QT_LONG: p.cType = SQL_C_SLONG; break;
        case QT_DOUBLE: p.cType = SQL_C_DOUBLE; break;
        case QT_DATE: p.cType = SQL_C_DATE; break;
        case QT_TIME: p.cType = SQL_C_TIME; break;
        default: p.cType = SQL_C_TIMESTAMP; break;
        }
        p.indicator = 0;  // fixed-length C types: the driver knows the size
        if (p.cType == SQL_C_TIMESTAMP)
            p.scale = (SQLSMALLINT)(c.scale > 0 ? c.scale : 0);
    } else {
        p.cType = SQL_C_CHAR;
        p.data = v.v.p;
        LONG n = v.v.p ? (LONG)strlen(static_cast<const char*>(v.v.p)) : 0;
        if (bounded && n > c.length)
            return QT_UPDB;
        p.length = n + 1;
        p.indicator = SQL_NTS;
        if (p.precision == 0)
            p.precision = n > 0 ? n : 1;
    }
    g.parameters.push_back(p);
    g.text += "?";
    return QT_SUCCESS;
}

// Whether column `c` can identify a row: binary, date-and-time and timestamp
// columns cannot, nor (with `skipLong`) columns longer than 512.
bool Identifies(const QTColumnInfo& c, LONG type, bool skipLong)
{
    if (skipLong && c.length > kLongColumn)
        return false;
    switch (type) {
    case QT_TEXT: case QT_DATE: case QT_TIME:
    case QT_SHORT: case QT_LONG: case QT_DOUBLE: case QT_BOOL:
        return true;
    default:
        return false;
    }
}

// Appends the condition of column `i` on its fetched value.
LONG AddCondition(QTObject* qt, Generated& g, LONG i, const QTCell& cell)
{
    const QTColumnInfo& c = qt->columns[i];
    g.text += QuoteName(qt, c.name);
    const QTValue& fetched = cell.fetched;
    bool text = fetched.type == QT_TEXT;
    if (fetched.indicator == QT_NULL_VALUE && !(text && QTEmptyText(fetched))) {
        g.text += " IS NULL";
        return QT_SUCCESS;
    }
    g.text += " = ";
    if (!text || (fetched.indicator != QT_NULL_VALUE && QTTrimmedBlanks(fetched) == 0))
        return AddParameter(g, c, fetched);
    // The text as the source holds it: empty, or with its trailing blanks.
    QTValue stored = fetched;
    stored.indicator = QT_VALUE_PRESENT;
    g.values.push_back(fetched.indicator == QT_NULL_VALUE
                           ? std::string()
                           : std::string(static_cast<const char*>(fetched.v.p)) +
                                 std::string((size_t)QTTrimmedBlanks(fetched), ' '));
    stored.v.p = const_cast<char*>(g.values.back().c_str());
    stored.length = (LONG)g.values.back().size() + 1;
    return AddParameter(g, c, stored);
}

// Appends " where " and the conditions of every identifying column of `table`
// (all tables for null), joined by `joint`; 623 when none identifies the row.
LONG AddConditions(QTObject* qt, Generated& g, const QTRow* row, const char* table,
                   const char* where, const char* joint, bool skipLong)
{
    size_t start = g.text.size();
    bool first = true;
    for (LONG i = 0; i < qt->columnCount; i++) {
        const QTColumnInfo& c = qt->columns[i];
        if (!c.table[0] || (table && _stricmp(c.table, table) != 0))
            continue;
        if (!Identifies(c, row->cells[i].fetched.type, skipLong) || QTCutText(row->cells[i].fetched))
            continue;  // a value cut to its buffer no longer says what the row holds
        g.text += first ? where : joint;
        first = false;
        LONG status = AddCondition(qt, g, i, row->cells[i]);
        if (status != QT_SUCCESS)
            return status;
    }
    // Without a condition the statement would reach every row of the table.
    if (first || g.text.size() - start > kStatementLimit)
        return QT_INTE;
    return QT_SUCCESS;
}

// The tables of the result's columns in column order, each once (compared
// without regard to case).
std::vector<std::string> Tables(const QTObject* qt)
{
    std::vector<std::string> tables;
    for (LONG i = 0; i < qt->columnCount; i++) {
        const char* t = qt->columns[i].table;
        if (!t[0])
            continue;
        bool known = false;
        for (const std::string& s : tables)
            known = known || _stricmp(s.c_str(), t) == 0;
        if (!known)
            tables.push_back(t);
    }
    return tables;
}

// A table name as the caller's own SQL wrote it; refused when it is not one
// identifier (plain or quoted), since it goes into the generated text.
LONG TableName(const std::string& table, std::string* out)
{
    if (!QTSafeIdentifier(table.c_str()))
        return QT_INTE;
    *out = table;
    return QT_SUCCESS;
}

// Allocates a statement, binds the parameters and runs the text: prepared
// when `prepare` (722 when that fails), else directly. Execution failures
// record the driver's message, then 543. The statement is left in *out.
LONG Run(QTObject* qt, Generated& g, bool prepare, SQLHSTMT* out, SQLRETURN* rc)
{
    *out = SQL_NULL_HSTMT;
    if (g.text.size() > kStatementLimit)
        return QT_INTE;
    SQLHDBC hdbc = qt->connection->hdbc;
    if (!SQL_SUCCEEDED(SQLAllocStmt(hdbc, out))) {
        *out = SQL_NULL_HSTMT;
        _QTDebugGetError(qt, hdbc, SQL_NULL_HSTMT);
        return QT_NOEX;
    }
    SQLHSTMT hstmt = *out;
    if (prepare && !SQL_SUCCEEDED(SQLPrepare(hstmt, (SQLCHAR*)g.text.c_str(), SQL_NTS))) {
        _QTDebugGetError(qt, SQL_NULL_HDBC, hstmt);
        return QT_SQLP;
    }
    for (size_t i = 0; i < g.parameters.size(); i++) {
        Parameter& p = g.parameters[i];
        SQLPOINTER data = p.data ? p.data : static_cast<SQLPOINTER>(p.value.v.raw);
        if (!SQL_SUCCEEDED(SQLBindParameter(hstmt, (SQLUSMALLINT)(i + 1), SQL_PARAM_INPUT,
                                            p.cType, p.sqlType, p.precision, p.scale, data,
                                            p.length, &p.indicator))) {
            _QTDebugGetError(qt, SQL_NULL_HDBC, hstmt);
            return QT_UPDB;
        }
    }
    *rc = prepare ? SQLExecute(hstmt) : SQLExecDirect(hstmt, (SQLCHAR*)g.text.c_str(), SQL_NTS);
    if (!SQL_SUCCEEDED(*rc) && *rc != SQL_NO_DATA) {
        _QTDebugGetError(qt, SQL_NULL_HDBC, hstmt);
        return QT_NOEX;
    }
    return QT_SUCCESS;
}

void Drop(SQLHSTMT hstmt)
{
    if (hstmt != SQL_NULL_HSTMT)
        SQLFreeStmt(hstmt, SQL_DROP);
}

// The row a number designates: 0 is the current row.
QTRow* RowOf(QTObject* qt, LONG n)
{
    if (n == 0)
        return qt->currentRow == DB_POSADDROW ? qt->addRow : qt->current;
    return _QTFindRowData(qt, n);
}

bool Contains(const std::vector<std::string>& tables, const char* table)
{
    for (const std::string& t : tables)
        if (_stricmp(t.c_str(), table) == 0)
            return true;
    return false;
}

// Ends an edit of `row`: each changed cell's value becomes its fetched value
// when `keep` or when its table is one of `written`, else it is dropped; the
// row's change marks go.
void FinishEdit(QTObject* qt, QTRow* row, bool keep, const std::vector<std::string>& written = {})
{
    for (LONG i = 0; i < qt->columnCount; i++) {
        QTCell& cell = row->cells[i];
        if (!(cell.flags & QTCELL_CHANGED))
            continue;
        if (keep || Contains(written, qt->columns[i].table)) {
            QTValue v = cell.changed;
            if (OutOfLine(v.type) && v.indicator != QT_NULL_VALUE) {
                // The changed copy becomes the fetched value's own area.
                cell.changed.v.p = nullptr;
            }
            if (OutOfLine(cell.fetched.type) && cell.fetched.v.p &&
                QTAreaKind(cell.fetched.v.p) == QTK_CHANGEDVALUE)
                _QTMemFree(cell.fetched.v.p);
            cell.fetched = v;
            cell.flags = v.indicator == QT_NULL_VALUE ? (cell.flags | QTCELL_NULL)
                                                      : (cell.flags & ~QTCELL_NULL);
        } else {
            QTFreeChangedValue(cell);
        }
        cell.changed.type = cell.fetched.type;
        cell.changed.indicator = QT_NULL_VALUE;
        cell.changed.length = 0;
        cell.flags &= ~QTCELL_CHANGED;
    }
    row->flags &= ~(QTROW_ADDROW | QTROW_CHANGED);
}

LONG HasRowChanged(QTObject* qt, QTRow* row, SHORT* changed)
{
    *changed = 1;
    Generated g;
    std::string columns;
    std::string from;
    for (const std::string& t : Tables(qt)) {
        std::string name;
        if (TableName(t, &name) != QT_SUCCESS)
            return QT_INTE;
        from += (from.empty() ? "" : ",") + name;
    }
    for (LONG i = 0; i < qt->columnCount; i++) {
        const QTColumnInfo& c = qt->columns[i];
        if (c.table[0] && Identifies(c, row->cells[i].fetched.type, true))
            columns += (columns.empty() ? "" : ",") + QuoteName(qt, c.name);
    }
    if (columns.empty())
        return QT_INTE;
    g.text = "SELECT " + columns + " FROM " + from;
    LONG status = AddConditions(qt, g, row, nullptr, " WHERE ", " and ", true);
    if (status != QT_SUCCESS)
        return status;
    SQLHSTMT hstmt;
    SQLRETURN rc;
    status = Run(qt, g, false, &hstmt, &rc);
    if (status == QT_SUCCESS) {
        int rows = 0;
        while (rows < 2 && SQL_SUCCEEDED(SQLFetch(hstmt)))
            rows++;
        *changed = rows == 1 ? 0 : 1;
        status = rows == 1 ? (LONG)QT_SUCCESS : rows == 0 ? (LONG)QT_NODA : (LONG)QT_NUNQ;
    } else if (status != QT_INTE && status != QT_UPDB) {
        status = QT_NOEX;
    }
    Drop(hstmt);
    return status;
}

// The writes of one row to several tables, made one transaction when the
// connection commits each statement by itself: a later table's failure then
// leaves none written, as the row's cells say. Under the caller's own
// transaction the tables written stay written, and so do their cells.
class RowWrite {
public:
    RowWrite(QTObject* qt, size_t tables) : qt_(qt), hdbc_(qt->connection->hdbc)
    {
        own_ = tables > 1 && !qt->connection->manualCommit &&
               SQL_SUCCEEDED(SQLSetConnectOption(hdbc_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    }
    ~RowWrite()
    {
        if (own_)
            End(false);
    }
    void Written(const std::string& table) { written_.push_back(table); }
    // Commits (or after a failure rolls back) what this write began; the
    // tables whose cells a failed write still keeps.
    LONG Finish(LONG status, std::vector<std::string>* kept)
    {
        if (own_) {
            LONG end = End(status == QT_SUCCESS);
            if (status == QT_SUCCESS)
                status = end;
        } else if (status != QT_SUCCESS) {
            *kept = written_;
        }
        return status;
    }

private:
    LONG End(bool commit)
    {
        own_ = false;
        LONG status = QT_SUCCESS;
        if (!SQL_SUCCEEDED(SQLTransact(QTEnvironment(), hdbc_, commit ? SQL_COMMIT : SQL_ROLLBACK))) {
            _QTDebugGetError(qt_, hdbc_, SQL_NULL_HSTMT);
            status = QT_NOEX;
            if (commit)
                SQLTransact(QTEnvironment(), hdbc_, SQL_ROLLBACK);
        }
        SQLSetConnectOption(hdbc_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
        return status;
    }

    QTObject* qt_;
    SQLHDBC hdbc_;
    bool own_ = false;
    std::vector<std::string> written_;
};

// Checks shared by the operations: a connection and a described result.
LONG Ready(QTObject* qt)
{
    if (!QTConnected(qt))
        return QT_NCON;
    if (!qt->columns || qt->columnCount == 0)
        return QT_NCOL;
    return QT_SUCCESS;
}

LONG UpdateRow(QTObject* qt, QTRow* row)
{
    if (!(row->flags & QTROW_CHANGED))
        return QT_RUNC;
    SHORT changed = 1;
    LONG status = HasRowChanged(qt, row, &changed);
    if (status != QT_SUCCESS)
        return status;
    std::vector<std::string> tables = Tables(qt);
    RowWrite write(qt, tables.size());
    for (const std::string& table : tables) {
        Generated g;
        std::string name;
        status = TableName(table, &name);
        if (status != QT_SUCCESS)
            break;
        g.text = "UPDATE " + name + " SET ";
        bool any = false;
        for (LONG i = 0; i < qt->columnCount && status == QT_SUCCESS; i++) {
            const QTColumnInfo& c = qt->columns[i];
            if (!(row->cells[i].flags & QTCELL_CHANGED) || _stricmp(c.table, table.c_str()) != 0)
                continue;
            g.text += (any ? ", " : "") + QuoteName(qt, c.name) + " = ";
            any = true;
            status = AddParameter(g, c, row->cells[i].changed);
        }
        if (status != QT_SUCCESS)
            break;
        if (!any)
            continue;
        status = AddConditions(qt, g, row, table.c_str(), " where ", " AND ", true);
        if (status != QT_SUCCESS)
            break;
        SQLHSTMT hstmt;
        SQLRETURN rc = SQL_SUCCESS;
        status = Run(qt, g, true, &hstmt, &rc);
        Drop(hstmt);
        // The row went between the re-select and the write.
        if (status == QT_SUCCESS && rc == SQL_NO_DATA)
            status = QT_NODA;
        if (status != QT_SUCCESS)
            break;
        write.Written(table);
    }
    std::vector<std::string> kept;
    status = write.Finish(status, &kept);
    FinishEdit(qt, row, status == QT_SUCCESS, kept);
    return status;
}

LONG InsertRow(QTObject* qt)
{
    QTRow* row = qt->addRow;
    if (!row)
        return QT_BADP;
    if (!(row->flags & QTROW_CHANGED))
        return QT_RUNC;
    LONG status = QT_SUCCESS;
    std::vector<std::string> tables = Tables(qt);
    RowWrite write(qt, tables.size());
    for (const std::string& table : tables) {
        Generated g;
        std::string name;
        status = TableName(table, &name);
        if (status != QT_SUCCESS)
            break;
        std::string columns;
        std::string values;
        bool any = false;
        for (LONG i = 0; i < qt->columnCount && status == QT_SUCCESS; i++) {
            const QTColumnInfo& c = qt->columns[i];
            if (_stricmp(c.table, table.c_str()) != 0)
                continue;
            // Columns left unset are not named, so their defaults apply.
            const QTCell& cell = row->cells[i];
            if (!(cell.flags & QTCELL_CHANGED))
                continue;
            columns += (columns.empty() ? "" : ", ") + QuoteName(qt, c.name);
            g.text = values + (values.empty() ? "" : ", ");
            if (cell.changed.indicator == QT_NULL_VALUE)
                g.text += "NULL";
            else
                status = AddParameter(g, c, cell.changed);
            values = g.text;
            any = true;
        }
        if (status != QT_SUCCESS)
            break;
        // A table none of whose columns was set gets no row.
        if (!any)
            continue;
        g.text = "INSERT INTO " + name + " (" + columns + " ) VALUES ( " + values + " ) ";
        SQLHSTMT hstmt;
        SQLRETURN rc;
        status = Run(qt, g, false, &hstmt, &rc);
        Drop(hstmt);
        if (status != QT_SUCCESS)
            break;
        write.Written(table);
    }
    std::vector<std::string> kept;
    status = write.Finish(status, &kept);
    FinishEdit(qt, row, status == QT_SUCCESS);
    if (qt->currentRow == DB_POSADDROW) {
        qt->currentRow = -1;
        qt->current = nullptr;
    }
    for (LONG i = 0; i < qt->columnCount; i++) {
        QTCell& cell = row->cells[i];
        QTFreeChangedValue(cell);
        if (OutOfLine(cell.fetched.type) && cell.fetched.v.p &&
            QTAreaKind(cell.fetched.v.p) == QTK_CHANGEDVALUE)
            _QTMemFree(cell.fetched.v.p);
    }
    qt->addRow = static_cast<QTRow*>(_QTMemFree(qt->addRow));
    return status;
}

LONG SetValue(QTObject* qt, LONG column, const QTValue* value)
{
    if (!HasResult(qt))
        return QT_NOEX;
    if (column < 1 || column > qt->columnCount)
        return QT_BADP;
    const QTColumnInfo& c = qt->columns[column - 1];
    if ((qt->flags & QTF_READONLY) || !(c.flags & QTCOL_UPDATABLE) || !c.table[0])
        return QT_RDON;
    QTRow* row = nullptr;
    LONG status = QTReadingRow(qt, &row);
    if (status != QT_SUCCESS)
        return status;
    QTCell& cell = row->cells[column - 1];
    QTFreeChangedValue(cell);
    cell.changed = *value;
    QTValue& v = cell.changed;
    if (v.indicator == QT_NULL_VALUE) {
        v.length = 0;
        v.v.p = nullptr;
    } else if (v.type == QT_TEXT || v.type == QT_BINARY) {
        if (!v.v.p)
            v.indicator = QT_NULL_VALUE;
        LONG n = v.length;
        if (v.type == QT_TEXT && v.v.p) {
            // A length counts the terminator; 0 asks for the text's own length.
            LONG text = (LONG)strnlen(static_cast<const char*>(value->v.p),
                                      n > 0 ? (size_t)n : (size_t)-1);
            n = text + 1;
            if (text == 0)
                v.indicator = QT_NULL_VALUE;
        }
        if (v.indicator == QT_NULL_VALUE) {
            v.length = 0;
            v.v.p = nullptr;
        } else {
            char* copy = static_cast<char*>(QTALLOC(qt, n > 0 ? n : 1, QTK_CHANGEDVALUE));
            if (!copy)
                return QT_MEMF;
            memcpy(copy, value->v.p, v.type == QT_TEXT ? n - 1 : n);
            if (v.type == QT_TEXT)
                copy[n - 1] = 0;
            v.v.p = copy;
            v.length = n;
        }
    }
    cell.flags |= QTCELL_CHANGED;
    row->flags |= QTROW_CHANGED;
    if (!(row->flags & QTROW_OWNVALUES) && row != qt->addRow) {
        row->flags |= QTROW_OWNVALUES;
        qt->rowsWithOwnValues++;
    }
    return QT_SUCCESS;
}

}  // namespace

void QTFreeChangedValue(QTCell& cell)
{
    // Only a changed cell's value is kept up: cached rows leave it unset.
    if (!(cell.flags & QTCELL_CHANGED))
        return;
    if ((cell.changed.type == QT_TEXT || cell.changed.type == QT_BINARY) && cell.changed.v.p &&
        QTAreaKind(cell.changed.v.p) == QTK_CHANGEDVALUE)
        _QTMemFree(cell.changed.v.p);
    cell.changed.v.p = nullptr;
}

LONG QTDeleteRow(QTObject* qt, const char* table)
{
    LONG status = Ready(qt);
    if (status != QT_SUCCESS)
        return status;
    QTRow* row = qt->current;
    if (!row || row == qt->addRow)
        return QT_SUCCESS;
    bool belongs = false;
    for (LONG i = 0; i < qt->columnCount; i++)
        belongs = belongs || (table && strcmp(qt->columns[i].table, table) == 0);
    if (!belongs)
        return QT_BADP;
    Generated g;
    std::string name;
    status = TableName(table, &name);
    if (status != QT_SUCCESS)
        return status;
    // Only a condition that finds this one row may delete: counted first.
    Generated count;
    count.text = "SELECT COUNT(*) FROM " + name;
    status = AddConditions(qt, count, row, table, " WHERE ", " AND ", false);
    if (status != QT_SUCCESS)
        return status;
    SQLHSTMT hstmt;
    SQLRETURN rc;
    status = Run(qt, count, false, &hstmt, &rc);
    SQLINTEGER matching = 0;
    SQLLEN got = 0;
    if (status == QT_SUCCESS &&
        (!SQL_SUCCEEDED(SQLFetch(hstmt)) ||
         !SQL_SUCCEEDED(SQLGetData(hstmt, 1, SQL_C_SLONG, &matching, 0, &got)))) {
        _QTDebugGetError(qt, SQL_NULL_HDBC, hstmt);
        status = QT_NOEX;
    }
    Drop(hstmt);
    if (status != QT_SUCCESS)
        return status;
    if (matching != 1)
        return matching == 0 ? QT_RCHG : QT_NUNQ;
    g.text = "DELETE FROM " + name;
    status = AddConditions(qt, g, row, table, " WHERE ", " AND ", false);
    if (status != QT_SUCCESS)
        return status;
    status = Run(qt, g, false, &hstmt, &rc);
    Drop(hstmt);
    return status;
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSetValue(QTObject* qt, LONG column, const QTValue* value)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!value || IsBadReadPtr(value, sizeof(*value)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    return Answer(qt, SetValue(qt, column, value));
}

extern "C" QTEXPORT QTSTATUS QTAPI QTHasRowChanged(QTObject* qt, LONG row, SHORT* changed)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(changed, sizeof(*changed)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    LONG status = Ready(qt);
    QTRow* r = status == QT_SUCCESS ? RowOf(qt, row) : nullptr;
    if (status == QT_SUCCESS && (!r || r == qt->addRow))
        status = QT_CARR;
    if (status == QT_SUCCESS) {
        _QTSetWaitCursor(qt);
        status = HasRowChanged(qt, r, changed);
        _QTRestoreClientCursor(qt);
    }
    return Answer(qt, status);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTUpdateRow(QTObject* qt, LONG row)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    LONG status = Ready(qt);
    if (status == QT_SUCCESS) {
        _QTSetWaitCursor(qt);
        if (row == DB_POSADDROW || (row == 0 && qt->currentRow == DB_POSADDROW)) {
            status = InsertRow(qt);
        } else {
            QTRow* r = RowOf(qt, row);
            status = r ? UpdateRow(qt, r) : (LONG)QT_CARR;
        }
        _QTRestoreClientCursor(qt);
    }
    return Answer(qt, status);
}
