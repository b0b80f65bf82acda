// QueryTool: the C query interface of odbcext over ODBC.
//
// Every function takes the query object first and answers a 16-bit status:
// QT_SUCCESS (500), QT_FAIL (501, the precise code is in the object's last-error
// record, read with QTGetLastError), QT_CANCELLED (502), or QT_BADP (600) for an
// object or pointer that is not one of ours. Everything the interface hands out
// lives in the query object's own heap and is freed with QTFree / QTListFree, or
// with the object.
//
// Calling convention: every QT function is __cdecl (plain exported names);
// the client callback and the timer procedure are __stdcall.
#pragma once

#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QTAPI __cdecl
#ifdef ODBCEXT_BUILD
#define QTEXPORT  // odbcext.def names every export and its ordinal
#else
#define QTEXPORT __declspec(dllimport)
#endif

typedef unsigned short QTSTATUS;

// Status codes; each code but 500 names an ERROR resource (message, explanation).
enum {
    QT_SUCCESS = 500, QT_FAIL = 501, QT_CANCELLED = 502,
    QT_MEMF = 540, QT_NCON = 541, QT_CCON = 542, QT_NOEX = 543, QT_INVR = 544,
    QT_CARR = 545, QT_NODA = 546, QT_EOFD = 547, QT_INVC = 548, QT_NCOL = 549,
    QT_UNIM = 550,
    QT_BADP = 600, QT_NODM = 601, QT_LIBM = 602, QT_BADS = 603, QT_SNFD = 604,
    QT_INTR = 605, QT_ACCS = 606, QT_TYPE = 607, QT_ENTR = 608, QT_DSTY = 609,
    QT_DRVN = 610, QT_FITY = 611, QT_FILT = 612, QT_INST = 613, QT_NODR = 614,
    QT_NOSV = 615, QT_NAPE = 616, QT_SVRQ = 617, QT_TMPL = 618, QT_BROW = 619,
    QT_CANF = 620, QT_CNVR = 621, QT_CNVD = 622, QT_INTE = 623, QT_UPDB = 624,
    QT_NUNQ = 625, QT_RDON = 626, QT_RUNC = 627, QT_CXIN = 628, QT_RCHG = 629,
    QT_NAUT = 630, QT_AHVR = 631, QT_CPAR = 632,
    QT_ODBC = 720, QT_HSTMT = 721, QT_SQLP = 722
};

// Client callback messages (answer QT_NOT_HANDLED to leave the work to the library).
enum {
    QTCB_NOT_HANDLED = 503,
    QTCB_GET_SEGMENT = 3041,    // arg: bytes wanted; out: void** memory supplied
    QTCB_FREE_SEGMENT = 3042,   // arg: memory handle (0 for client memory); out: segment
    QTCB_LOGIN = 3064,          // out: two 256-byte fields, user id then password
    QTCB_WAIT_BEGIN = 3065,
    QTCB_WAIT_END = 3066
};

// Value types of columns and values.
enum {
    QT_TEXT = 1, QT_SHORT = 2, QT_LONG = 3, QT_DOUBLE = 4, QT_BINARY = 5,
    QT_BOOL = 6, QT_DATE = 7, QT_DATETIME = 8, QT_TIME = 9, QT_TIMESTAMP = 10
};

// Indicators of a QTValue.
enum { QT_NULL_VALUE = -2, QT_VALUE_PRESENT = -4 };

// QTGetStatus bits.
#define QTST_CONNECTED     0x80000000u
#define QTST_ENDOFDATA     0x40000000u
#define QTST_NODATA        0x20000000u
#define QTST_HASCOLUMNS    0x08000000u
#define QTST_PREPARED      0x01000000u
#define QTST_OPTION4       0x00000004u
#define QTST_ERRORPENDING  0x00000001u

// QTTransactions / QTClose kinds, QTPosRow targets, QTIsSupported bits.
enum { DB_COMMIT = 1, DB_ROLLBACK = 2, DB_CLOSE = 3, DB_CANCELADDROW = -1,
       DB_POSADDROW = -3 };
enum { DB_READONLY = 1, DB_CURSORS = 2, DB_PROCEDURES = 4 };

typedef struct QTObject QTObject;
typedef struct QTLIST QTLIST;
typedef struct QTSQDocument QTSQDocument;
struct QTSQSection;
struct QTSQEntry;

// Answers QTCB_NOT_HANDLED for messages it leaves to the library.
typedef QTSTATUS(CALLBACK* QTClientCallback)(void* data, QTObject* qt, DWORD message,
                                              DWORD arg, void* out);

#pragma pack(push, 1)

// Last-error record (QTGetLastError, QTGetErrorInfo); the texts live in the object.
typedef struct QTErrorRecord {
    LONG code;               // 500 when there is no error
    LONG nativeCode;         // as given to QTSetErrorCode; 0 for ODBC errors
    DWORD reserved;
    const char* message;     // null when none
    const char* explanation; // null when none
} QTErrorRecord;
static_assert(sizeof(QTErrorRecord) == 20, "QTErrorRecord is 20 bytes");

// One login: the first record of a chain with a non-empty user id is used.
typedef struct QTLogin {
    struct QTLogin* next;
    char name[260];
    char userId[256];
    char password[256];
} QTLogin;
static_assert(sizeof(QTLogin) == 776, "QTLogin layout");

// Connect record, filled by the caller. An empty dataSource is built by the
// library and written back; a path starting with two backslashes is split into
// server and path.
typedef struct QTConnectInfo {
    DWORD reserved;
    DWORD typeCode;          // connections are shared only between equal codes
    char typeName[64];
    char dataSource[64];
    char server[64];
    char path[256];
    char table[64];
    char field[64];
    QTLogin* logins;
} QTConnectInfo;
static_assert(sizeof(QTConnectInfo) == 588, "QTConnectInfo is 588 bytes");

// Type-table entry of QTGetDataSourceTypeInfo.
typedef struct QTDataSourceTypeInfo {
    DWORD typeCode;
    char typeName[64];
    char extensions[256];    // e.g. "*.TXT;*.CSV"; empty for server types
} QTDataSourceTypeInfo;
static_assert(sizeof(QTDataSourceTypeInfo) == 324, "QTDataSourceTypeInfo layout");

// In/out record of QTGetDataSourceInfo: the caller gives the type name, the
// browse fills in the rest.
typedef struct QTDataSourceInfo {
    char typeName[64];
    DWORD typeCode;
    char dataSource[36];     // at most 32 characters, terminated
    LONG levels;             // connection levels the driver asked for
    DWORD passwordLevels;    // bit n: level n (from 0) asks for a password
} QTDataSourceInfo;
static_assert(sizeof(QTDataSourceInfo) == 112, "QTDataSourceInfo layout");

// Column description of a result or of a table.
typedef struct QTColumnInfo {
    char name[64];
    char table[64];          // from the select list; empty when unknown
    LONG valueType;          // QT_TEXT ... QT_TIMESTAMP, 0 when not mapped
    LONG typeFlags;
    LONG sqlType;
    LONG length;             // 0 when unknown
    LONG displaySize;        // 0 when unknown
    LONG precision;
    LONG scale;
    DWORD flags;             // QTCOL_*
    LONG conversionType;     // 0: the value type
} QTColumnInfo;
static_assert(sizeof(QTColumnInfo) == 164, "QTColumnInfo is 164 bytes");

#define QTCOL_CONVERSION    0x01
#define QTCOL_UPDATABLE     0x02
#define QTCOL_AUTOINCREMENT 0x04
#define QTCOL_NOTNULL       0x08
#define QTCOL_MONEY         0x10
#define QTCOL_UNSIGNED      0x20
#define QTCOL_CASESENSITIVE 0x40
#define QTCOL_SEARCHABLE    0x80
#define QTCOL_EXPRESSION    0x01   // in parser select-list entries

// A value: types 2, 3, 6 hold a 32-bit word, 4 a double, 7-10 the ODBC
// date/time/timestamp structure inline; text and binary a pointer to the bytes.
typedef struct QTValue {
    LONG type;               // 0 in a request: the column's own type
    LONG indicator;          // QT_NULL_VALUE or QT_VALUE_PRESENT
    LONG length;             // bytes; text counts its terminating NUL
    union {
        LONG l;
        SHORT s;
        double d;
        DATE_STRUCT date;
        TIME_STRUCT time;
        TIMESTAMP_STRUCT ts;
        void* p;
        BYTE raw[16];
    } v;
} QTValue;
static_assert(sizeof(QTValue) == 28, "QTValue is 28 bytes");

// A locate criterion: column number and the wanted value.
typedef struct QTCriterion {
    LONG column;
    QTValue value;
} QTCriterion;
static_assert(sizeof(QTCriterion) == 32, "QTCriterion is 32 bytes");

// Text list returned by every enumeration. Items are NUL-terminated texts in
// one buffer reached through an offset array.
struct QTLIST {
    DWORD flags;             // 0x8000: a sorted insertion was asked for
    LONG count;
    LONG cursor;             // index of the current item, -1 before the first
    DWORD* offsets;          // area: one byte offset per item
    char* items;             // area: the texts one after another
    char* current;
};
static_assert(sizeof(QTLIST) == 24, "QTLIST is 24 bytes");

// What QTSQGetEntryInfo answers: the value in place (not terminated), and
// the section and entry it belongs to.
typedef struct QTSQEntryInfo {
    const char* value;
    LONG length;
    struct QTSQSection* section;
    struct QTSQEntry* entry;
} QTSQEntryInfo;
static_assert(sizeof(QTSQEntryInfo) == 16, "QTSQEntryInfo is 16 bytes");

#pragma pack(pop)

// Query objects and status.
QTEXPORT QTSTATUS QTAPI QTCreate(DWORD client, QTClientCallback callback, void* data,
                                 QTObject** out);
QTEXPORT QTSTATUS QTAPI QTDestroy(QTObject* qt);
QTEXPORT QTSTATUS QTAPI QTGetLastError(QTObject* qt, QTErrorRecord* out);
QTEXPORT QTSTATUS QTAPI QTGetErrorInfo(QTObject* qt, LONG code, QTErrorRecord* out);
QTEXPORT QTSTATUS QTAPI QTSetErrorCode(QTObject* qt, LONG code, LONG nativeCode,
                                       const char* message, const char* explanation);
QTEXPORT QTSTATUS QTAPI _QTShowAllErrors(QTObject* qt, SHORT on);
QTEXPORT QTSTATUS QTAPI QTGetStatus(QTObject* qt, DWORD* out);
QTEXPORT QTSTATUS QTAPI QTGetOptions(QTObject* qt, DWORD* out);
QTEXPORT QTSTATUS QTAPI QTSetOptions(QTObject* qt, DWORD options);
QTEXPORT QTSTATUS QTAPI QTIsSupported(QTObject* qt, DWORD* out);
QTEXPORT QTSTATUS QTAPI QTGetTableInfo(QTObject* qt, QTConnectInfo* ci, LONG size, char* buffer);

// Connections and transactions.
QTEXPORT QTSTATUS QTAPI QTConnectTo(QTObject* qt, QTConnectInfo* ci);
QTEXPORT QTSTATUS QTAPI QTDisconnectFrom(QTObject* qt, QTConnectInfo* ci);
QTEXPORT QTSTATUS QTAPI QTDisconnectAll(QTObject* qt);
QTEXPORT QTSTATUS QTAPI QTGetDataSourceName(QTObject* qt, LONG size, char* buffer);
QTEXPORT QTSTATUS QTAPI QTGetUserID(QTObject* qt, LONG size, char* buffer);
QTEXPORT QTSTATUS QTAPI QTSetUserID(QTObject* qt, const char* userId, const char* password);
QTEXPORT QTSTATUS QTAPI QTSetTimeOut(QTObject* qt, QTConnectInfo* ci, LONG disconnect,
                                     LONG courtesy);
QTEXPORT QTSTATUS QTAPI QTGetTimeOut(QTObject* qt, QTConnectInfo* ci, LONG* disconnect,
                                     LONG* courtesy);
QTEXPORT QTSTATUS QTAPI QTIsConnectTimedOut(QTObject* qt, QTConnectInfo* ci, SHORT* out);
QTEXPORT QTSTATUS QTAPI QTIsCourtesyTimedOut(QTObject* qt, QTConnectInfo* ci, SHORT* out);
// Exported undecorated as a timer procedure; callers reach it with GetProcAddress.
QTEXPORT void CALLBACK QTDisconnectTimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);
QTEXPORT QTSTATUS QTAPI QTTransactions(QTObject* qt, LONG kind);
QTEXPORT QTSTATUS QTAPI QTClose(QTObject* qt, LONG kind);
QTEXPORT QTSTATUS QTAPI QTSetAutoCommit(QTObject* qt, QTConnectInfo* ci, SHORT value);
QTEXPORT QTSTATUS QTAPI QTIsAutoCommit(QTObject* qt, QTConnectInfo* ci, SHORT* out);
QTEXPORT QTSTATUS QTAPI QTSetReadOnly(QTObject* qt, QTConnectInfo* ci, SHORT flag);
QTEXPORT QTSTATUS QTAPI QTIsReadOnly(QTObject* qt, QTConnectInfo* ci, SHORT* out);
QTEXPORT QTSTATUS QTAPI QTExecProcedure(QTObject* qt, void*, void*, void*, void*, void*,
                                        void*, void*, void*, void*, void*, void*, void*,
                                        void*, void*, void*, void*, void*, void*, void*,
                                        void*);

// Memory.
QTEXPORT QTSTATUS QTAPI QTFree(void* p);
QTEXPORT void* QTAPI _QTMemAlloc(void* area, LONG size, LONG kind, const char* file, LONG line);
QTEXPORT void* QTAPI _QTMemFree(void* p);

// Lists.
QTEXPORT QTLIST* QTAPI QTListCreate(void* area, LONG size);
QTEXPORT QTLIST* QTAPI QTListExtAppend(void* area, QTLIST* list, const char* text, LONG length);
QTEXPORT LONG QTAPI QTListAppendItem(QTLIST* list, const char* text, LONG length);
QTEXPORT QTLIST* QTAPI QTListInsertItem(QTLIST* list, LONG position, const char* text,
                                        LONG length);
QTEXPORT QTLIST* QTAPI QTListInsertSortedItem(QTLIST* list, const char* text, LONG length);
QTEXPORT QTLIST* QTAPI QTListDeleteItem(QTLIST* list, LONG index);
QTEXPORT LONG QTAPI QTListCountItems(QTLIST* list);
QTEXPORT LONG QTAPI QTListGetInitialize(QTLIST* list);
QTEXPORT char* QTAPI QTListGetItemPtr(QTLIST* list, LONG index);
QTEXPORT LONG QTAPI QTListGetItem(QTLIST* list, LONG index, char* buffer, LONG size);
QTEXPORT LONG QTAPI QTListGetNextItem(QTLIST* list, char* buffer, LONG size);
QTEXPORT char* QTAPI QTListGetNextItemPtr(QTLIST* list);
QTEXPORT LONG QTAPI QTListLocateItem(QTLIST* list, const char* text, LONG length);
QTEXPORT QTLIST* QTAPI QTListCopy(QTLIST* list);
QTEXPORT QTLIST* QTAPI QTListFree(QTLIST* list);

// Statements, results, rows.
QTEXPORT QTSTATUS QTAPI QTSetSQL(QTObject* qt, const char* text, LONG length);
QTEXPORT QTSTATUS QTAPI QTSetNativeSQL(QTObject* qt, const char* text, LONG length);
QTEXPORT QTSTATUS QTAPI QTExecute(QTObject* qt);
QTEXPORT QTSTATUS QTAPI QTExecuteStmt(QTObject* qt, const char* text, LONG length);
QTEXPORT QTSTATUS QTAPI QTNumParameters(QTObject* qt, LONG* out);
QTEXPORT QTSTATUS QTAPI QTGetParameterNamePtr(QTObject* qt, LONG n, char** out);
QTEXPORT QTSTATUS QTAPI QTGetParameterValue(QTObject* qt, LONG n, char** out);
QTEXPORT QTSTATUS QTAPI QTSetParameterValue(QTObject* qt, LONG n, const char* text, LONG length);
QTEXPORT QTSTATUS QTAPI QTColumns(QTObject* qt, LONG* out);
QTEXPORT QTSTATUS QTAPI QTFindFieldId(QTObject* qt, const char* name, LONG* out);
QTEXPORT QTSTATUS QTAPI QTGetFieldInfo(QTObject* qt, QTConnectInfo* ci, LONG column,
                                       QTColumnInfo* out);
QTEXPORT QTSTATUS QTAPI QTListFields(QTObject* qt, QTConnectInfo* ci, QTLIST** out);
QTEXPORT QTSTATUS QTAPI QTListTables(QTObject* qt, QTConnectInfo* ci, QTLIST** out);
QTEXPORT QTSTATUS QTAPI QTListProcedures(QTObject* qt, QTConnectInfo* ci, QTLIST** out);
QTEXPORT QTSTATUS QTAPI QTFetchColumn(QTObject* qt, QTConnectInfo* ci, LONG order,
                                      SHORT distinct, QTLIST** out);
QTEXPORT QTSTATUS QTAPI QTFirstValue(QTObject* qt, QTConnectInfo* ci, LONG order,
                                     SHORT distinct, QTLIST** out);
QTEXPORT QTSTATUS QTAPI QTFirstRow(QTObject* qt);
QTEXPORT QTSTATUS QTAPI QTNextRow(QTObject* qt);
QTEXPORT QTSTATUS QTAPI QTPrevRow(QTObject* qt);
QTEXPORT QTSTATUS QTAPI QTLastRow(QTObject* qt);
QTEXPORT QTSTATUS QTAPI QTPosRow(QTObject* qt, LONG row);
QTEXPORT QTSTATUS QTAPI QTCurrentRow(QTObject* qt, LONG* out);
QTEXPORT QTSTATUS QTAPI QTRows(QTObject* qt, LONG* out);
QTEXPORT SHORT QTAPI _QTTestEndOfData(QTObject* qt);
QTEXPORT QTSTATUS QTAPI QTLocateRow(QTObject* qt, LONG count, const QTCriterion* criteria);
QTEXPORT QTSTATUS QTAPI QTLocateNextRow(QTObject* qt, LONG count, const QTCriterion* criteria);
QTEXPORT QTSTATUS QTAPI QTFetchAhead(QTObject* qt);
QTEXPORT QTSTATUS QTAPI QTGetFetchBatchSize(QTObject* qt, LONG* out);
QTEXPORT QTSTATUS QTAPI QTSetFetchBatchSize(QTObject* qt, LONG n);
QTEXPORT QTSTATUS QTAPI QTGetCacheLimit(QTObject* qt, LONG* out);
QTEXPORT QTSTATUS QTAPI QTSetCacheLimit(QTObject* qt, LONG n);
QTEXPORT QTSTATUS QTAPI QTAddRow(QTObject* qt);
QTEXPORT QTSTATUS QTAPI QTFetch(QTObject* qt, LONG column, LONG size, void* buffer,
                                LONG* indicator);
QTEXPORT QTSTATUS QTAPI QTFetchOriginalData(QTObject* qt, LONG column, LONG size,
                                            void* buffer, LONG* indicator);
QTEXPORT QTSTATUS QTAPI QTFetchAllocate(QTObject* qt, LONG column, QTValue* value);

// Generated row updates. QTSetValue changes a cell of the current row (the
// add-row while it is current); QTUpdateRow writes a changed row back (row 0
// is the current row; DB_POSADDROW, or 0 at the add-row, inserts the add-row);
// QTHasRowChanged re-selects a row by its fetched values (546: changed or
// gone, 625: not unique). Values are always bound, never put into the text.
QTEXPORT QTSTATUS QTAPI QTSetValue(QTObject* qt, LONG column, const QTValue* value);
QTEXPORT QTSTATUS QTAPI QTUpdateRow(QTObject* qt, LONG row);
QTEXPORT QTSTATUS QTAPI QTHasRowChanged(QTObject* qt, LONG row, SHORT* changed);

// Data sources: installed and known type names, the sources ODBC lists (of
// one type when given), and a source's odbc.ini entries as "key=value;" text
// (freed with QTFree).
QTEXPORT QTSTATUS QTAPI QTListDataSourceTypes(QTObject* qt, QTLIST** out);
QTEXPORT QTSTATUS QTAPI QTListValidDataSourceTypes(QTObject* qt, QTLIST** out);
QTEXPORT QTSTATUS QTAPI QTListDataSources(QTObject* qt, const char* typeName, const char* server,
                                          QTLIST** out);
QTEXPORT QTSTATUS QTAPI QTGetRegistrationInfo(QTObject* qt, const char* name, char** out);
// The servers of the sources of a type, each once; whether a type is
// server-based and has sources.
QTEXPORT QTSTATUS QTAPI QTListServers(QTObject* qt, const char* typeName, QTLIST** out);
QTEXPORT QTSTATUS QTAPI QTIsBrowsingSupported(QTObject* qt, const char* typeName, SHORT* out);
// Code, name and file extensions of a type (600 while no types are known, 630
// for an unknown name).
QTEXPORT QTSTATUS QTAPI QTGetDataSourceTypeInfo(QTObject* qt, const char* typeName,
                                                QTDataSourceTypeInfo* out);
// Walks the connection levels of a source with SQLBrowseConnect, taking each
// level's value from the source's odbc.ini section and the login from the
// client (message 3064) where a later level asks for a password.
QTEXPORT QTSTATUS QTAPI QTGetDataSourceInfo(QTObject* qt, const char* name, QTDataSourceInfo* info);
// Adds the source named in `name` (of the type, from its template, with the
// server and database given) and reports the source that the data-source list
// gained: its name, server and database, each cut to its buffer; all three
// emptied when the list gained none.
QTEXPORT QTSTATUS QTAPI QTConfigDataSource(QTObject* qt, const char* typeName, char* name,
                                           LONG nameSize, char* server, LONG serverSize,
                                           char* database, LONG databaseSize);

// Saved-query documents. Documents answer 500, 501 (the code in the
// document's record), or 600 for bad arguments. QTSQSetEntry flags: 0x1 the
// current section and entry, 0x2 replace the value, 0x4 add when missing (or
// set the raw text without a key), 0x8 delete the entry, 0x10 add another
// entry of the key, 0x20 set the raw text, 0x40 create the section, 0x80
// delete the section, 0x8000 keep the caller's value pointer.
QTEXPORT QTSTATUS QTAPI QTSQOpen(const char* source, QTClientCallback callback, void* data,
                                 QTSQDocument** out);
QTEXPORT LONG QTAPI QTSQFree(QTSQDocument* doc);
QTEXPORT LONG QTAPI QTSQIsFileName(QTSQDocument* doc);
QTEXPORT QTLIST* QTAPI QTSQListSections(QTSQDocument* doc);
QTEXPORT QTSTATUS QTAPI QTSQGetSizeSavedQuery(QTSQDocument* doc, LONG* out);
// size -1: `output` names a file written anew (null answered); size > 0: into
// the buffer when it fits; 0: a new area the caller frees with QTFree.
QTEXPORT char* QTAPI QTSQGetSavedQuery(QTSQDocument* doc, char* output, LONG size);
// `out` is a buffer of `size` bytes, or with size 0 a char** receiving a new area.
QTEXPORT QTSTATUS QTAPI QTSQGetEntry(QTSQDocument* doc, const char* section, const char* key,
                                     void* out, LONG size);
QTEXPORT QTSTATUS QTAPI QTSQGetNextEntry(QTSQDocument* doc, const char* section,
                                         const char* key, void* out, LONG size);
QTEXPORT QTSTATUS QTAPI QTSQGetEntryInfo(QTSQDocument* doc, const char* section,
                                         const char* key, QTSQEntryInfo* out);
QTEXPORT QTSTATUS QTAPI QTSQGetNextEntryInfo(QTSQDocument* doc, const char* section,
                                             const char* key, QTSQEntryInfo* out);
QTEXPORT QTSTATUS QTAPI QTSQGetEntryList(QTSQDocument* doc, const char* section,
                                         const char* key, QTLIST** out);
QTEXPORT QTSTATUS QTAPI QTSQGetNextEntryList(QTSQDocument* doc, const char* section,
                                             const char* key, QTLIST** out);
QTEXPORT QTSTATUS QTAPI QTSQGetEntryName(QTSQDocument* doc, char* buffer, LONG size);
QTEXPORT LONG QTAPI QTSQTestMultipleEntries(QTSQDocument* doc, const char* section,
                                            const char* key);
QTEXPORT QTSTATUS QTAPI QTSQSetEntry(QTSQDocument* doc, const char* section, const char* key,
                                     const char* value, DWORD flags);
QTEXPORT QTSTATUS QTAPI QTSQSetEntryList(QTSQDocument* doc, const char* section,
                                         const char* key, QTLIST* list, DWORD flags);
// A query object's data sources (section Connect) and SQL (section SQL).
QTEXPORT QTSTATUS QTAPI QTUpdateSavedQuery(QTObject* qt, QTSQDocument* doc);
QTEXPORT QTSTATUS QTAPI QTGetSavedQueryPtr(QTObject* qt, QTSQDocument** out);
QTEXPORT QTSTATUS QTAPI QTGetSavedQueryDoc(QTObject* qt, char* buffer, LONG size, char** out);
QTEXPORT QTSTATUS QTAPI QTSubmitDoc(QTObject* qt, const char* source);
QTEXPORT QTSTATUS QTAPI QTSubmitQuery(QTObject* qt, QTSQDocument* doc);

// Conversion.
QTEXPORT QTSTATUS QTAPI QTSetDataConversion(QTObject* qt, LONG column, LONG type);

#ifdef __cplusplus
}
#endif
