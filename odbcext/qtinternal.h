// Records and helpers shared by the query interface's modules; not for callers.
#pragma once

#include "querytool.h"

#include <stddef.h>

// ---- Heap (qtheap.cpp) -------------------------------------------------------

#define QT_AREA_SIGNATURE 0x514D
#define QT_HEAP_SIZE 49152

// Area kinds: only 1, 7, 8 and 9 change behaviour.
enum {
    QTK_OBJECT = 1, QTK_STMTBUF = 2, QTK_COLUMNS = 3, QTK_SQL = 4, QTK_BROWSE = 5, QTK_HOLD = 6,
    QTK_LIST = 7, QTK_ROW = 8, QTK_SAVEDQUERY = 9, QTK_SQSOURCE = 10, QTK_SQTEXT = 11, QTK_SQSECTION = 12,
    QTK_SQENTRY = 13, QTK_CONVERTED = 14,
    QTK_REGISTRY = 15, QTK_CHANGEDVALUE = 17, QTK_PARSER = 19
};

#pragma pack(push, 1)

// In front of each segment of a heap. The free list of a segment is in address
// order; `largestFree` lets allocation skip a segment without walking it.
struct QTHeapHeader {
    QTHeapHeader* next;
    void* firstFree;          // data pointer of the first free area, null when none
    QTClientCallback callback;
    const char* file;
    void* callbackData;
    LONG size;                // data size plus this header
    LONG largestFree;         // header included
    LONG kind;
    LONG line;
    HGLOBAL memory;           // 0 when the client supplied the segment
};
static_assert(sizeof(QTHeapHeader) == 40, "segment header");

// Directly in front of every area handed out; free space is always zero-filled.
struct QTAreaHeader {
    QTHeapHeader* owner;
    void* nextFree;           // data pointer of the next free area (only while free)
    const char* file;
    DWORD reserved1;
    void* clientData;         // script layer
    LONG size;                // whole area, header included
    LONG line;
    LONG refCount;            // script layer
    LONG usable;              // the request rounded up
    LONG used;                // bytes in use (lists, growing texts)
    DWORD reserved2;
    DWORD signature;          // QT_AREA_SIGNATURE
    LONG kind;
    WORD inUse;
    WORD pad;
};
static_assert(sizeof(QTAreaHeader) == 56, "area header");

#pragma pack(pop)

QTHeapHeader* QTHeapCreate(QTClientCallback cb, void* data, LONG size, LONG kind,
                           const char* file, LONG line);
QTHeapHeader* QTHeapFree(QTHeapHeader* seg);
void* QTHeapMemAlloc(QTHeapHeader* seg, LONG size, LONG kind, const char* file, LONG line);
void* QTHeapMemFree(void* p);
QTAreaHeader* _lpQTAreaHeader(const void* p);
void* _QTMemReAlloc(void* heapArea, void* area, LONG size);
BOOL VERIFY_DATAACCESS(const void* p);
// Kind of an area, 0 for a pointer that is not one.
LONG QTAreaKind(const void* p);

#define QTALLOC(area, size, kind) _QTMemAlloc((area), (size), (kind), __FILE__, __LINE__)

// ---- Lists (qtlist.cpp) -------------------------------------------------------

QTLIST* QTListReplaceItem(QTLIST* list, LONG index, const char* text, LONG length);
BOOL CHECKQTLIST(const void* p);

// ---- Rows and results (qtrows.cpp) -------------------------------------------

#pragma pack(push, 1)
struct QTRow;

// One cell of a cached row; its current value is `changed` when QTCELL_CHANGED,
// and `changed` means nothing without that flag.
struct QTCell {
    DWORD flags;              // QTCELL_*
    QTValue fetched;
    QTValue changed;
    QTColumnInfo* column;
};
static_assert(sizeof(QTCell) == 64, "a cell is 64 bytes");
#define QTCELL_NULL 0x1
#define QTCELL_CHANGED 0x2

// What a fetched text keeps, beside its pointer, in the spare bytes of its
// value: how many trailing blanks were removed, whether a null one was an
// empty text at the source, and whether it was cut to its fetch buffer. The
// conditions that find the row again need the stored value, not the cached one.
inline LONG& QTTrimmedBlanks(QTValue& v) { return *reinterpret_cast<LONG*>(v.v.raw + 8); }
inline LONG QTTrimmedBlanks(const QTValue& v) { return *reinterpret_cast<const LONG*>(v.v.raw + 8); }
inline BYTE& QTEmptyText(QTValue& v) { return v.v.raw[12]; }
inline BYTE QTEmptyText(const QTValue& v) { return v.v.raw[12]; }
inline BYTE& QTCutText(QTValue& v) { return v.v.raw[13]; }
inline BYTE QTCutText(const QTValue& v) { return v.v.raw[13]; }

// A cached row: header, one cell per column, then the text and binary data.
struct QTRow {
    DWORD flags;              // QTROW_*
    LONG number;
    QTRow* next;
    QTCell cells[1];
};
#define QTROW_ADDROW 0x1
#define QTROW_CHANGED 0x2
#define QTROW_OWNVALUES 0x4     // some cell has a value in an area of its own
#define QTROW_HEADER 12

// Entry k points at row 32k + 1.
struct QTRowDirectory {
    LONG capacity;
    QTRow* rows[1];
};
#pragma pack(pop)

// ---- Connections (qtconnect.cpp) ---------------------------------------------

struct QTConnection {
    LONG refCount;
    QTConnection* next;
    QTConnection* prev;
    char dataSource[256];
    DWORD client;
    DWORD typeCode;
    QTLogin login;            // what it was opened with
    SQLHDBC hdbc;             // null while disconnected
    LONG busy;                // the timer leaves a busy connection open
    LONG lastActivity;        // seconds of the activity clock (Now in qtconnect.cpp)
    LONG disconnectTimeOut;   // seconds, 0 = none
    LONG courtesyTimeOut;
    BOOL manualCommit;        // auto-commit switched off: kept busy for the timer
    BOOL tempSource;          // its source was registered for it: removed with the record
    BOOL sqlServer;           // ... and has a win.ini [SQLSERVER] entry
};

// The holds one query object has on connections: each connect adds one, each
// release takes one away, and an object releases only what it holds.
struct QTHold {
    QTHold* next;
    QTConnection* connection;
    LONG count;
};

// ---- The query object ---------------------------------------------------------

#define QTF_ERRORPENDING 0x1
#define QTF_CHANGED 0x2
#define QTF_SHOWERRORS 0x200
#define QTF_READONLY 0x800000
#define QTF_PREPARED 0x1000000
#define QTF_NATIVE 0x2000000
#define QTF_NODATA 0x20000000
#define QTF_ENDOFDATA 0x40000000

#define QT_ERRTEXT_SIZE 5120

struct QTObject {
    DWORD flags;              // QTF_*
    DWORD options;
    DWORD client;             // connections are shared only within one client
    QTConnection* connection; // current connection or null
    QTHold* holds;            // kind 6 areas, one per connection held
    QTClientCallback callback;
    void* callbackData;
    SQLHENV henv;
    QTErrorRecord error;
    char* errorText;          // 5,120-byte area holding the record's texts
    // Statement and result.
    LONG resultRefs;
    SQLHSTMT hstmt;           // statement of the prepared text or of the result
    char* sql;                // kind 4, or null
    SHORT select;             // the parser saw a query that returns rows
    LONG columnCount;
    LONG currentRow;          // -1 before the first, -3 at the add-row, else 1-based
    LONG rowCount;            // -1 until the end of data was met
    LONG lastFetched;
    LONG lastRow;             // 0 until the end was met
    LONG batchSize;           // 0 means 1
    LONG cacheLimit;
    QTColumnInfo* columns;    // kind 3, one per column
    QTColumnInfo* selectList; // kind 19, from the parser
    LONG selectCount;
    QTRow* current;
    QTRow* firstRow;
    QTRow* lastCached;
    QTRow* addRow;
    QTRowDirectory* directory;
    void* savedQuery;
    QTLIST* paramNames;       // item n of both lists is parameter n + 1
    QTLIST* paramValues;
    // Cache of QTGetFieldInfo for one table.
    LONG fieldCacheCount;
    QTColumnInfo* fieldCache;
    QTConnectInfo fieldCacheKey;
    // Scratch area a row is read into before it gets its own exact-size area.
    char* fetchBuffer;
    LONG fetchBufferSize;
    // Segments the cached rows are carved from, given back whole with the rows.
    QTHeapHeader* rowSegments;       // the one rows are carved from first
    QTHeapHeader* spareRowSegments;  // emptied ones, kept for the next result
    char* rowTop;                    // where the next row goes, and the end of its segment
    char* rowLimit;
    LONG fetchFailure;               // why the last fetch failed, until a move reports it
    LONG rowsWithOwnValues;   // rows marked QTROW_OWNVALUES
    // The live objects of the process, most recently checked first.
    QTObject* nextLive;
};

// ---- Status flow and shared services (qtobject.cpp) ---------------------------

// Records `code` (texts from the ERROR resource) and answers what callers see:
// 500, 501, or the code itself for an invalid object. For 500 the object
// must have been checked already.
QTSTATUS _QTSetInternalErrorCode(QTObject* qt, LONG code);
// Records the ODBC diagnostics of the handles; answers 720.
QTSTATUS _QTDebugGetError(QTObject* qt, SQLHDBC hdbc, SQLHSTMT hstmt);
// Records `code` with its texts even where the status flow would keep the
// record (501); answers the code.
LONG QTRecordFailure(QTObject* qt, LONG code);
QTSTATUS _QTCallBack(QTObject* qt, DWORD message, DWORD arg, void* out);
// Asks the client for user id and password (message 3064) into two 256-byte
// buffers, left as they are unless the client answers; the cursor present
// before the call is put back. Answers what the client answered.
QTSTATUS QTAskLogin(QTObject* qt, char* user, char* password);
void _QTSetWaitCursor(QTObject* qt);
void _QTRestoreClientCursor(QTObject* qt);
BOOL QTIsObject(const QTObject* qt);
// Message and explanation of the ERROR resource of `code`; null when missing.
void QTErrorTexts(LONG code, const char** message, const char** explanation);
// Copies the texts into a 5,120-byte buffer and points the record at them.
void QTStoreErrorTexts(QTErrorRecord* record, char* buffer, const char* message,
                       const char* explanation);
BOOL QTWritable(const void* p, size_t size);
HINSTANCE QTModule();
// Loads string `id` of the library; false when missing.
BOOL QTLoadString(UINT id, char* buffer, int size);

// Bounded copy that always terminates (size > 0).
void QTCopyText(char* to, size_t size, const char* from);

// _QTSetInternalErrorCode, with its most frequent case (success on a clean
// record) answered in place: row loops make millions of calls.
inline QTSTATUS QTAnswer(QTObject* qt, LONG status)
{
    if (status == QT_SUCCESS && qt->error.code == QT_SUCCESS && !(qt->flags & QTF_ERRORPENDING))
        return QT_SUCCESS;
    return _QTSetInternalErrorCode(qt, status);
}

// ---- Connections (qtconnect.cpp) ---------------------------------------------

// The activity clock, in seconds. Only idle times are computed from it, so the
// tick count serves (its wrap after 49 days makes one idle time negative, which
// only delays a disconnect); it is read on every call of the interface, and the
// calendar clock (time(), GetSystemTimeAsFileTime) costs a system call or more
// each time under Wine, the tick count nothing.
inline LONG QTActivityClock() { return (LONG)(GetTickCount() / 1000); }

// _QTSetConnectTimeActivity in place, for the calls of row loops.
inline void QTStampActivity(QTObject* qt)
{
    if (qt->connection)
        qt->connection->lastActivity = QTActivityClock();
}

BOOL QTConnected(const QTObject* qt);
void _QTSetConnectTimeActivity(QTObject* qt);
QTConnection* _QTFreeConnection(QTObject* qt, QTConnection* c);
// Takes one more hold of `c` for `qt` and makes it the current connection;
// false (nothing changed) when out of memory.
bool QTTakeConnection(QTObject* qt, QTConnection* c);
// Gives up one of the object's holds on `c` (closing it when nobody holds it
// any more); false when the object holds none.
bool QTReleaseConnection(QTObject* qt, QTConnection* c);
// Gives up every hold of the object.
void QTReleaseAllConnections(QTObject* qt);
// Connects by the record (the work of QTConnectTo); precise status.
LONG QTConnectInternal(QTObject* qt, QTConnectInfo* ci);
// Connection a record designates, or the current one for null.
QTConnection* QTConnectionOf(QTObject* qt, QTConnectInfo* ci);
SQLHENV QTEnvironment();
// Stops the disconnect timer (the library is going, or no object is left).
void QTStopDisconnectTimer();
// The process list of connections, most recent first.
QTConnection* QTFirstConnection();

// ---- Data sources (qtregistry.cpp) -------------------------------------------

LONG _QTSetSelectRef(QTConnectInfo* ci);
LONG _QTBuildDataSourceName(QTObject* qt, QTConnectInfo* ci, char* buffer, LONG size);
// `nameBuilt`: the record's name was built from its type and path (a source
// found under it must hold that path).
LONG _QTAutoRegisterDataSource(QTObject* qt, QTConnectInfo* ci, BOOL* created, bool nameBuilt = false);
LONG _QTDeleteTempDataSource(QTObject* qt, QTConnectInfo* ci);
// Removes a registered source by name (its section, its [ODBC Data Sources]
// entry and, for SQL Server, its win.ini entry).
void QTRemoveDataSource(const char* name, bool sqlServer);

// ---- Results (qtexecute.cpp, qtrows.cpp) --------------------------------------

// Frees cached rows and descriptions; mode 3 also drops the statement.
void _QTFreeCacheResultSet(QTObject* qt, int mode);
void QTFreeStatementState(QTObject* qt);
LONG QTValueType(LONG sqlType, LONG* typeFlags);
QTRow* _QTFindRowData(QTObject* qt, LONG n);
LONG QTFindFieldIdInternal(QTObject* qt, const char* name);
// The current row for reading or changing values, moving to row 1 when none
// is current (the add-row while it is current); 543 without a result, 547
// when there is no row.
LONG QTReadingRow(QTObject* qt, QTRow** out);
// A plain (possibly qualified) identifier or a double-quoted one: a name that
// may stand in generated SQL without changing the statement.
bool QTSafeIdentifier(const char* s);

// ---- Generated row updates (qtupdate.cpp) -------------------------------------

// Deletes the current row's record from `table` (compared exactly), found by
// its fetched values; 500 without doing anything when no cached row is current.
LONG QTDeleteRow(QTObject* qt, const char* table);
void QTFreeFetchBuffer(QTObject* qt);
// Gives the row segments back to the system (the spare ones too).
void QTFreeRowSegments(QTObject* qt);
// Releases a changed cell's own copy of its text or bytes.
void QTFreeChangedValue(QTCell& cell);
// Column names of a table on the current connection (the parser's lookups).
LONG QTListTableColumns(QTObject* qt, const char* table, QTLIST** out);

// ---- Parser (qtparser.cpp) ----------------------------------------------------

QTSTATUS QTSQLParse(QTObject* qt, const char* text, void* unused1, void* unused2);

// One parameter occurrence in a text: where it stands and which parameter it is.
struct QTParamOccurrence {
    LONG start;
    LONG length;
    LONG index;               // 0-based in the parameter lists
};
// Finds the parameter occurrences of `text` the way the parser reads them
// (strings and quoted names skipped, names matched whole); answers the count,
// at most `max` recorded.
LONG QTFindParameters(const char* text, QTLIST* names, QTParamOccurrence* out, LONG max);
// Name of the parameter written as `token` (without its question marks).
void QTParameterName(const char* token, LONG length, const char** name, LONG* nameLength);

// ---- Conversion (qtconvert.cpp) -----------------------------------------------

LONG _QTDataConversion(QTObject* qt, QTValue* target, const QTValue* source);
