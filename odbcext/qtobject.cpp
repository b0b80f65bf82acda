// Query objects, the process-wide environment, the client callback, the wait
// state and the status flow with its last-error record.
#include "qtinternal.h"

#include "libstart.h"

#include <string.h>

namespace {

// The environment record: the number of live query objects and the one ODBC
// environment they share; it lives in the shared segment.
struct QTEnvRecord {
    LONG refCount;
    SQLHENV henv;
    QTObject* live;  // the live query objects, a handle is checked against them
};

LONG cProcessesAttached;
HMODULE g_helper;                 // odbchelp.dll, kept loaded once found
QTHeapHeader* g_shared;           // shared segment
QTEnvRecord* lpDataAccessSysData;
HCURSOR g_waitCursor;
HCURSOR g_savedCursor;
bool g_waiting;

const char* ResourceBody(LONG code, DWORD* size)
{
    HINSTANCE module = QTModule();
    HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(code), "ERROR");
    if (!res)
        return nullptr;
    HGLOBAL g = LoadResource(module, res);
    *size = SizeofResource(module, res);
    return g ? static_cast<const char*>(LockResource(g)) : nullptr;
}

// Copies message and explanation into the object's text buffer and points the
// record at them (message when shorter than the buffer, explanation when it fits
// in what remains).
void StoreTexts(QTObject* qt, const char* message, const char* explanation)
{
    QTStoreErrorTexts(&qt->error, qt->errorText, message, explanation);
}

}  // namespace

void QTStoreErrorTexts(QTErrorRecord* record, char* buffer, const char* message,
                       const char* explanation)
{
    record->message = nullptr;
    record->explanation = nullptr;
    memset(buffer, 0, QT_ERRTEXT_SIZE);
    size_t used = 0;
    if (message) {
        size_t n = strlen(message);
        if (n < QT_ERRTEXT_SIZE) {
            memcpy(buffer, message, n);
            record->message = buffer;
            used = n + 1;
        }
    }
    if (explanation) {
        size_t n = strlen(explanation);
        if (used + n < QT_ERRTEXT_SIZE) {
            memcpy(buffer + used, explanation, n);
            record->explanation = buffer + used;
        }
    }
}

void QTErrorTexts(LONG code, const char** message, const char** explanation)
{
    DWORD size = 0;
    const char* body = ResourceBody(code, &size);
    *message = *explanation = nullptr;
    if (!body || size == 0)
        return;
    *message = body;
    size_t n = strnlen(body, size);
    if (n + 1 < size)
        *explanation = body + n + 1;
}

namespace {

// Every successful call comes through here, so the text buffer is emptied
// only when the record points into it.
void ClearRecord(QTObject* qt, LONG code)
{
    if (qt->error.message || qt->error.explanation)
        memset(qt->errorText, 0, QT_ERRTEXT_SIZE);
    memset(&qt->error, 0, sizeof(qt->error));
    qt->error.code = code;
    qt->flags &= ~QTF_ERRORPENDING;
}

void DestroyObject(QTObject* qt)
{
    QTHeapHeader* seg = _lpQTAreaHeader(qt)->owner;
    QTHeapFree(seg);
}

}  // namespace

HINSTANCE QTModule() { return hMyInstance; }

// Attach loads the wait cursor; the last detach destroys it, stops the timer
// (it must not fire into the unloaded library) and lets the helper library go,
// unless the process is ending, when no outside code may be called.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH && cProcessesAttached++ == 0) {
        g_waitCursor = LoadCursor(nullptr, IDC_WAIT);
        g_waiting = false;
    } else if (reason == DLL_PROCESS_DETACH && --cProcessesAttached == 0 && !reserved) {
        QTStopDisconnectTimer();
        if (g_waitCursor)
            DestroyCursor(g_waitCursor);
        g_waitCursor = nullptr;
        if (g_helper)
            FreeLibrary(g_helper);
        g_helper = nullptr;
    }
    return TRUE;
}

SQLHENV QTEnvironment() { return lpDataAccessSysData ? lpDataAccessSysData->henv : SQL_NULL_HENV; }

BOOL QTLoadString(UINT id, char* buffer, int size)
{
    return LoadStringA(QTModule(), id, buffer, size) > 0;
}

void QTCopyText(char* to, size_t size, const char* from)
{
    size_t n = from ? strnlen(from, size - 1) : 0;
    memcpy(to, from, n);
    to[n] = 0;
}

// A handle is valid when it is one of the live objects: no memory is read
// through a pointer that may be anything. The one found moves to the front, so
// the calls of a loop on one object find it at once.
BOOL QTIsObject(const QTObject* qt)
{
    if (!qt || !lpDataAccessSysData)
        return FALSE;
    QTObject** head = &lpDataAccessSysData->live;
    if (*head == qt)
        return TRUE;
    for (QTObject** link = head; *link; link = &(*link)->nextLive) {
        QTObject* o = *link;
        if (o == qt) {
            *link = o->nextLive;
            o->nextLive = *head;
            *head = o;
            return TRUE;
        }
    }
    return FALSE;
}

namespace {

void Unlive(QTObject* qt)
{
    for (QTObject** link = &lpDataAccessSysData->live; *link; link = &(*link)->nextLive)
        if (*link == qt) {
            *link = qt->nextLive;
            return;
        }
}

}  // namespace

BOOL QTWritable(const void* p, size_t size) { return p && !IsBadWritePtr((void*)p, size); }

QTSTATUS _QTSetInternalErrorCode(QTObject* qt, LONG code)
{
    if (code == QT_SUCCESS) {
        // Every caller has checked the object before it succeeds; this runs
        // on each call of the interface, so a clean record is left alone.
        if (qt->error.code != QT_SUCCESS || (qt->flags & QTF_ERRORPENDING))
            ClearRecord(qt, QT_SUCCESS);
        return QT_SUCCESS;
    }
    if (code == QT_FAIL || code == QT_ODBC)
        return QT_FAIL;
    const char* message;
    const char* explanation;
    QTErrorTexts(code, &message, &explanation);
    return QTSetErrorCode(qt, code, 0, message, explanation);
}

LONG QTRecordFailure(QTObject* qt, LONG code)
{
    const char* message;
    const char* explanation;
    QTErrorTexts(code, &message, &explanation);
    QTSetErrorCode(qt, code, 0, message, explanation);
    return code;
}

QTSTATUS _QTDebugGetError(QTObject* qt, SQLHDBC hdbc, SQLHSTMT hstmt)
{
    if (!hdbc && qt->connection)
        hdbc = qt->connection->hdbc;
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR text[512] = {0};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLError(QTEnvironment(), hdbc ? hdbc : SQL_NULL_HDBC,
                            hstmt ? hstmt : SQL_NULL_HSTMT, state, &native, text,
                            sizeof(text) - 1, &length);
    if (!SQL_SUCCEEDED(rc))
        text[0] = 0;
    if (SQL_SUCCEEDED(rc) && (qt->flags & QTF_SHOWERRORS))
        MessageBoxA(nullptr, (const char*)text, "VarenQuery Error", MB_OK | MB_ICONERROR);
    const char* message;
    const char* explanation;
    QTErrorTexts(QT_ODBC, &message, &explanation);
    memset(&qt->error, 0, sizeof(qt->error));
    qt->error.code = QT_ODBC;
    StoreTexts(qt, message, (const char*)text);
    qt->flags |= QTF_ERRORPENDING;
    return QT_ODBC;
}

QTSTATUS _QTCallBack(QTObject* qt, DWORD message, DWORD arg, void* out)
{
    QTAreaHeader* h = _lpQTAreaHeader(qt);
    if (!h || !h->owner->callback)
        return QTCB_NOT_HANDLED;
    return h->owner->callback(h->owner->callbackData, qt, message, arg, out);
}

QTSTATUS QTAskLogin(QTObject* qt, char* user, char* password)
{
    char fields[512] = {0};
    HCURSOR before = GetCursor();
    QTSTATUS answer = _QTCallBack(qt, QTCB_LOGIN, 0, fields);
    SetCursor(before);
    if (answer != QTCB_NOT_HANDLED && answer != QT_FAIL && answer != QT_CANCELLED) {
        QTCopyText(user, 256, fields);
        QTCopyText(password, 256, fields + 256);
    }
    SecureZeroMemory(fields, sizeof(fields));
    return answer;
}

void _QTSetWaitCursor(QTObject* qt)
{
    if (g_waiting)
        return;
    if (_QTCallBack(qt, QTCB_WAIT_BEGIN, 0, nullptr) == QTCB_NOT_HANDLED)
        g_savedCursor = SetCursor(g_waitCursor);
    g_waiting = true;
}

void _QTRestoreClientCursor(QTObject* qt)
{
    if (!g_waiting)
        return;
    g_waiting = false;
    if (_QTCallBack(qt, QTCB_WAIT_END, 0, nullptr) == QTCB_NOT_HANDLED)
        SetCursor(g_savedCursor);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTCreate(DWORD client, QTClientCallback callback, void* data,
                                          QTObject** out)
{
    if (!QTWritable(out, sizeof(*out)))
        return QT_BADP;
    if (callback && IsBadCodePtr(reinterpret_cast<FARPROC>(reinterpret_cast<void*>(callback))))
        return QT_BADP;
    *out = nullptr;
    if (!g_helper) {
        HMODULE helper = LoadLibraryA("odbchelp.dll");
        if ((UINT_PTR)helper < 32)
            return QT_NODM;
        g_helper = helper;
    }
    if (!g_shared) {
        g_shared = QTHeapCreate(callback, data, QT_HEAP_SIZE, QTK_OBJECT, __FILE__, __LINE__);
        if (!g_shared)
            return QT_MEMF;
        lpDataAccessSysData = static_cast<QTEnvRecord*>(
            QTHeapMemAlloc(g_shared, sizeof(QTEnvRecord), QTK_OBJECT, __FILE__, __LINE__));
        if (!lpDataAccessSysData) {
            g_shared = QTHeapFree(g_shared);
            return QT_MEMF;
        }
        SQLAllocEnv(&lpDataAccessSysData->henv);
    }
    QTHeapHeader* seg = QTHeapCreate(callback, data, QT_HEAP_SIZE, QTK_OBJECT, __FILE__, __LINE__);
    QTObject* qt = seg ? static_cast<QTObject*>(
        QTHeapMemAlloc(seg, sizeof(QTObject), QTK_OBJECT, __FILE__, __LINE__)) : nullptr;
    char* text = qt ? static_cast<char*>(QTALLOC(qt, QT_ERRTEXT_SIZE, QTK_OBJECT)) : nullptr;
    if (!text) {
        QTHeapFree(seg);
        return QT_MEMF;
    }
    qt->client = client;
    qt->callback = callback;
    qt->callbackData = data;
    qt->errorText = text;
    qt->error.code = QT_SUCCESS;
    qt->henv = lpDataAccessSysData->henv;
    qt->currentRow = -1;
    qt->rowCount = -1;
    qt->nextLive = lpDataAccessSysData->live;
    lpDataAccessSysData->live = qt;
    lpDataAccessSysData->refCount++;
    *out = qt;
    return QT_SUCCESS;
}

// Releases the process-wide state once the last object is gone.
void QTReleaseEnvironment();

extern "C" QTEXPORT QTSTATUS QTAPI QTDestroy(QTObject* qt)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    QTDisconnectAll(qt);
    QTFreeStatementState(qt);
    QTFreeRowSegments(qt);
    QTSQFree(static_cast<QTSQDocument*>(qt->savedQuery));
    Unlive(qt);
    if (--lpDataAccessSysData->refCount <= 0) {
        QTReleaseEnvironment();
        SQLFreeEnv(lpDataAccessSysData->henv);
        lpDataAccessSysData = nullptr;
        g_shared = QTHeapFree(g_shared);
    }
    // Connection records live in the shared segment, so nothing else refers
    // to this object's heap and it can go with the object.
    DestroyObject(qt);
    return QT_SUCCESS;
}

// Heap of the process-wide records (connections).
void* QTSharedArea() { return lpDataAccessSysData; }

extern "C" QTEXPORT QTSTATUS QTAPI QTGetLastError(QTObject* qt, QTErrorRecord* out)
{
    if (!QTIsObject(qt)) {
        if (QTWritable(out, sizeof(*out))) {
            memset(out, 0, sizeof(*out));
            out->code = QT_BADP;
        }
        return QT_BADP;
    }
    if (!QTWritable(out, sizeof(*out)))
        return QT_BADP;
    *out = qt->error;
    return (QTSTATUS)qt->error.code;
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetErrorInfo(QTObject* qt, LONG code, QTErrorRecord* out)
{
    if (!QTWritable(out, sizeof(*out)))
        return QT_BADP;
    if (!QTIsObject(qt)) {
        memset(out, 0, sizeof(*out));
        out->code = QT_BADP;
        return QT_BADP;
    }
    if (code == 0)
        return QTGetLastError(qt, out);
    memset(out, 0, sizeof(*out));
    out->code = code;
    if (code == QT_SUCCESS || code == QT_CANCELLED)
        return (QTSTATUS)code;
    if (code == QT_FAIL || code == QT_ODBC)
        return QT_FAIL;
    // The resource texts themselves (NUL-terminated, loaded with the module):
    // copying them into the object's buffer would overwrite the texts of the
    // last error that the object's record still points at.
    QTErrorTexts(code, &out->message, &out->explanation);
    return (QTSTATUS)code;
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSetErrorCode(QTObject* qt, LONG code, LONG nativeCode,
                                                const char* message, const char* explanation)
{
    if (!QTIsObject(qt))
        return (QTSTATUS)code;
    ClearRecord(qt, code);
    if (code == 0 || code == QT_SUCCESS || code == QT_CANCELLED)
        return (QTSTATUS)code;
    qt->error.nativeCode = nativeCode;
    if (!message && !explanation)
        QTErrorTexts(code, &message, &explanation);  // the code's own texts
    StoreTexts(qt, message, explanation);
    qt->flags |= QTF_ERRORPENDING;
    return QT_FAIL;
}

extern "C" QTEXPORT QTSTATUS QTAPI _QTShowAllErrors(QTObject* qt, SHORT on)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (on)
        qt->flags |= QTF_SHOWERRORS;
    else
        qt->flags &= ~QTF_SHOWERRORS;
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetStatus(QTObject* qt, DWORD* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    DWORD s = 0;
    if (QTConnected(qt)) {
        s |= QTST_CONNECTED;
        if (qt->columnCount > 0)
            s |= QTST_HASCOLUMNS;
        if (_QTTestEndOfData(qt))
            s |= QTST_ENDOFDATA;
        if (qt->flags & QTF_NODATA)
            s |= QTST_NODATA;
    }
    if (qt->options & 0x4)
        s |= QTST_OPTION4;
    if (qt->flags & QTF_PREPARED)
        s |= QTST_PREPARED;
    if (qt->flags & QTF_ERRORPENDING)
        s |= QTST_ERRORPENDING;
    *out = s;
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetOptions(QTObject* qt, DWORD* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = qt->options;
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSetOptions(QTObject* qt, DWORD options)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    qt->options = options;
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTIsSupported(QTObject* qt, DWORD* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    if (!QTConnected(qt))
        return _QTSetInternalErrorCode(qt, QT_NCON);
    SQLHDBC hdbc = qt->connection->hdbc;
    auto yes = [hdbc](SQLUSMALLINT info) {
        char answer[4] = {0};
        SQLSMALLINT n = 0;
        SQLGetInfo(hdbc, info, answer, sizeof(answer), &n);
        return answer[0] == 'Y' || answer[0] == 'y';
    };
    DWORD bits = 0;
    if (yes(SQL_ROW_UPDATES))
        bits |= DB_CURSORS;
    if (yes(SQL_PROCEDURES))
        bits |= DB_PROCEDURES;
    SQLUINTEGER mode = 0;
    SQLGetConnectOption(hdbc, SQL_ACCESS_MODE, &mode);
    if (yes(SQL_DATA_SOURCE_READ_ONLY) || mode)
        bits |= DB_READONLY;
    *out = bits;
    _QTSetConnectTimeActivity(qt);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetTableInfo(QTObject* qt, QTConnectInfo* ci, LONG size,
                                                char* buffer)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!ci || IsBadWritePtr(ci, sizeof(*ci)) || size <= 0 ||
        !QTWritable(buffer, size))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    if (_QTSetSelectRef(ci) != QT_SUCCESS)
        return _QTSetInternalErrorCode(qt, QT_BADP);
    QTCopyText(buffer, size, "Created: 01-01-93 Updated 06-03-93");
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}
