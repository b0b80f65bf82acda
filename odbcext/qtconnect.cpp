// Connections shared between the query objects of one client, their logins,
// idle time-outs and the disconnect timer, transactions and connection options.
#include "qtinternal.h"

#include <string.h>

// Connection records are allocated from this area and not from a query object's, because several
// objects of a client can hold one record and it can stay listed after the last of them lets go.
void* QTSharedArea();

namespace {

QTConnection* g_connections;     // process list, most recent first
// One timer serves the whole process. It is 0 while none runs; QTSetTimeOut starts it and
// QTStopDisconnectTimer ends it.
UINT_PTR g_timer;

// Activity stamps and idle checks must use this same clock, since idle time is the difference of
// two readings. The time-outs are compared with that difference directly, so they are in the
// clock's unit.
LONG Now() { return QTActivityClock(); }

// Entries without a user id are skipped, even if they carry a password. Null means that the caller
// gave no login, and ConnectRegistered may then ask the user.
const QTLogin* FirstLogin(const QTConnectInfo* ci)
{
    for (const QTLogin* l = ci ? ci->logins : nullptr; l; l = l->next)
        if (l->userId[0])
            return l;
    return nullptr;
}

// A connection is shared only with the same client, type, source and the same
// credentials: a caller who gave no password never gets an authenticated one.
QTConnection* FindShared(DWORD client, DWORD type, const char* name, const QTLogin* login)
{
    // No login compares as two empty strings. A user name typed at the prompt is stored in the
    // record, so a later caller who passes no login does not match that record.
    const char* user = login ? login->userId : "";
    const char* password = login ? login->password : "";
    for (QTConnection* c = g_connections; c; c = c->next) {
        if (c->client != client || c->typeCode != type || _stricmp(c->dataSource, name) != 0)
            continue;
        // User ids match without regard to case, passwords must match exactly.
        if (_stricmp(c->login.userId, user) != 0 || strcmp(c->login.password, password) != 0)
            continue;
        return c;
    }
    return nullptr;
}

// The record's own next and prev stay as they were, but DropRecord frees it right afterwards, so a
// caller walking the list has to read next beforehand.
void Unlink(QTConnection* c)
{
    if (c->prev)
        c->prev->next = c->next;
    else
        g_connections = c->next;
    if (c->next)
        c->next->prev = c->prev;
}

// Unlinks and frees a record; a source registered for it goes once no other
// record (another login) still connects through it.
void DropRecord(QTConnection* c)
{
    // Unlinking comes first so that the scan below does not meet this record and take the source
    // for one still in use.
    Unlink(c);
    bool shared = false;
    for (QTConnection* o = g_connections; o; o = o->next)
        shared = shared || _stricmp(o->dataSource, c->dataSource) == 0;
    if (c->tempSource && !shared)
        QTRemoveDataSource(c->dataSource, c->sqlServer != 0);
    // A plain memset just before a free may be optimized away; SecureZeroMemory is not, so the
    // password does not linger in released memory.
    SecureZeroMemory(&c->login, sizeof(c->login));
    _QTMemFree(c);
}

// Closes the handle but keeps the record with its login and counts, so ConnectRegistered can open
// it again later. A record already closed is left alone, which lets callers skip the check.
void CloseOdbc(QTConnection* c)
{
    if (!c->hdbc)
        return;
    // ODBC refuses to free a handle that is still connected, so the disconnect has to come first.
    SQLDisconnect(c->hdbc);
    SQLFreeConnect(c->hdbc);
    c->hdbc = SQL_NULL_HDBC;
}

// Opens the ODBC connection of a record; the precise status.
LONG OpenOdbc(QTObject* qt, const char* name, const char* user, const char* password,
              SQLHDBC* out)
{
    // The caller's handle is written on success alone; after a failure it keeps its former value,
    // which is null for both callers.
    SQLHDBC hdbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocConnect(QTEnvironment(), &hdbc)))
        return _QTDebugGetError(qt, SQL_NULL_HDBC, SQL_NULL_HSTMT);
    SQLRETURN rc = SQLConnect(hdbc, (SQLCHAR*)name, SQL_NTS, (SQLCHAR*)user, SQL_NTS,
                              (SQLCHAR*)password, SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
        // The diagnostics belong to the handle, so they must be read before it is freed.
        LONG status = _QTDebugGetError(qt, hdbc, SQL_NULL_HSTMT);
        SQLFreeConnect(hdbc);
        return status;
    }
    *out = hdbc;
    return QT_SUCCESS;
}

// True when the data source's browse answer asks for a password; never fails.
bool AsksForPassword(QTObject* qt, const char* name)
{
    char request[300];
    char keyword[64];
    // The prefix may take at most 64 of the 300 bytes, which leaves room for the source name
    // appended below.
    if (!QTLoadString(1000, request, 64) || !QTLoadString(1003, keyword, sizeof(keyword)))
        return false;
    if (strpbrk(name, ";{}"))
        return false;  // would add attributes of its own to the request
    strncat(request, name, sizeof(request) - strlen(request) - 1);
    char* answer = static_cast<char*>(QTALLOC(qt, 8192, QTK_BROWSE));
    if (!answer)
        return false;
    bool asks = false;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    if (SQL_SUCCEEDED(SQLAllocConnect(QTEnvironment(), &hdbc))) {
        SQLSMALLINT length = 0;
        // The browse request names just the source. SQL_NEED_DATA means the driver listed the
        // attributes it still wants in the answer; success means that nothing was missing and the
        // handle is now connected.
        SQLRETURN rc = SQLBrowseConnect(hdbc, (SQLCHAR*)request, SQL_NTS, (SQLCHAR*)answer,
                                        8191, &length);
        if (SQL_SUCCEEDED(rc) || rc == SQL_NEED_DATA) {
            size_t klen = strlen(keyword);
            // Entries are separated by semicolons, and a leading star marks an optional one. The
            // keyword must reach right up to the value: for a keyword "K=", the entry "*K=?" loses
            // its star, matches two characters and has '?' at p[2], so the answer is true.
            for (char* p = answer; *p;) {
                char* end = strchr(p, ';');
                if (*p == '*')
                    p++;
                if (_strnicmp(p, keyword, klen) == 0) {
                    asks = p[klen] == '?';
                    break;
                }
                if (!end)
                    break;
                p = end + 1;
            }
            // This ends an unfinished browse as well as a completed connection; without it the
            // handle could not be freed.
            SQLDisconnect(hdbc);
        }
        SQLFreeConnect(hdbc);
    }
    _QTMemFree(answer);
    return asks;
}

}  // namespace

QTConnection* QTFirstConnection() { return g_connections; }

// An object can still hold a record whose handle the idle timer has closed; that counts as not
// connected.
BOOL QTConnected(const QTObject* qt) { return qt->connection && qt->connection->hdbc; }

void _QTSetConnectTimeActivity(QTObject* qt) { QTStampActivity(qt); }

// Without a connect info this is the object's current record, otherwise the first listed one of
// the same client, type and source. The login is not compared, so among several logins for one
// source the most recently added record wins. The handle may be closed, and callers that need it
// open must check.
QTConnection* QTConnectionOf(QTObject* qt, QTConnectInfo* ci)
{
    if (!ci)
        return qt->connection;
    if (IsBadReadPtr(ci, sizeof(*ci)))
        return nullptr;
    char name[32];
    if (_QTBuildDataSourceName(qt, ci, name, sizeof(name)) != QT_SUCCESS)
        return nullptr;
    for (QTConnection* c = g_connections; c; c = c->next)
        if (c->client == qt->client && c->typeCode == ci->typeCode &&
            _stricmp(c->dataSource, name) == 0)
            return c;
    return nullptr;
}

// Gives up one reference. The last one closes the handle, and the record itself goes too unless
// its courtesy time still runs. The successor is returned because the record may be gone
// afterwards; it is read first for the same reason.
QTConnection* _QTFreeConnection(QTObject* qt, QTConnection* c)
{
    QTConnection* next = c->next;
    // Records of another client are left untouched.
    if (c->client != qt->client)
        return next;
    // The releasing object is done with it, whoever else still holds it.
    if (qt->connection == c)
        qt->connection = nullptr;
    // A new record that nobody holds arrives with a count of 0 and drops to -1, which also passes
    // this test; the count is then put back to 0.
    if (--c->refCount > 0)
        return next;
    c->refCount = 0;
    _QTSetWaitCursor(qt);
    CloseOdbc(c);
    // With a courtesy time of 60 and the last activity 20 ago, the record stays listed with a
    // closed handle, and a matching connect reopens it with the stored login. With a courtesy time
    // of 0 it is dropped at once.
    if (c->courtesyTimeOut == 0 || Now() - c->lastActivity > c->courtesyTimeOut) {
        DropRecord(c);
    }
    _QTRestoreClientCursor(qt);
    return next;
}

namespace {

// Returns the link that points to the hold, so a caller can remove the entry without knowing its
// predecessor. If there is no hold, the link is the null one at the end of the list, where a new
// entry can be stored.
QTHold** FindHold(QTObject* qt, const QTConnection* c)
{
    QTHold** link = &qt->holds;
    while (*link && (*link)->connection != c)
        link = &(*link)->next;
    return link;
}

}  // namespace

// Adds one reference and makes the record current. The object's hold count and the record's
// refCount rise together, so refCount stays the sum of the holds of the objects using it.
bool QTTakeConnection(QTObject* qt, QTConnection* c)
{
    QTHold** link = FindHold(qt, c);
    if (!*link) {
        // Neither count nor next is set here, so the entry relies on QTALLOC handing out zeroed
        // memory. If the allocation fails, no count has changed yet.
        QTHold* h = static_cast<QTHold*>(QTALLOC(qt, sizeof(QTHold), QTK_HOLD));
        if (!h)
            return false;
        h->connection = c;
        *link = h;
    }
    (*link)->count++;
    c->refCount++;
    qt->connection = c;
    return true;
}

// Gives back one of possibly several holds; false means the object holds none, and then nothing
// changes. After two connects to the same record it takes two releases to use up the hold.
bool QTReleaseConnection(QTObject* qt, QTConnection* c)
{
    QTHold** link = FindHold(qt, c);
    QTHold* h = *link;
    if (!h)
        return false;
    if (--h->count <= 0) {
        *link = h->next;
        _QTMemFree(h);
    }
    // This comes last because it may free the record.
    _QTFreeConnection(qt, c);
    return true;
}

void QTReleaseAllConnections(QTObject* qt)
{
    qt->connection = nullptr;
    // Each hold is taken off the list and freed before its references are given back, so its count
    // is copied first. As refCount includes these references, the record cannot be dropped before
    // the last round of the inner loop.
    while (qt->holds) {
        QTHold* h = qt->holds;
        QTConnection* c = h->connection;
        LONG count = h->count;
        qt->holds = h->next;
        _QTMemFree(h);
        while (count-- > 0)
            _QTFreeConnection(qt, c);
    }
}

void QTStopDisconnectTimer()
{
    if (g_timer) {
        KillTimer(nullptr, g_timer);
        // Clearing the id lets a later QTSetTimeOut start a new timer.
        g_timer = 0;
    }
}

// Closes and drops every connection and stops the timer: called when the last
// query object goes, so the timer can never fire into an unloaded library.
void QTReleaseEnvironment()
{
    // DropRecord unlinks the head, so the loop starts from the new head each time. Reference
    // counts and courtesy times are ignored here.
    while (g_connections) {
        QTConnection* c = g_connections;
        CloseOdbc(c);
        DropRecord(c);
    }
    QTStopDisconnectTimer();
}

namespace {

LONG ConnectRegistered(QTObject* qt, QTConnectInfo* ci, const char* name);

}  // namespace

// Settles the source name, registers the source if needed, connects, and then ties the
// registration to the record or takes it back. The name is written into the caller's structure on
// the way.
LONG QTConnectInternal(QTObject* qt, QTConnectInfo* ci)
{
    char name[32];
    // This has to be read before the name is copied into ci, after which the field is no longer
    // empty.
    bool nameBuilt = !ci->dataSource[0];
    LONG status = _QTBuildDataSourceName(qt, ci, name, sizeof(name));
    if (status != QT_SUCCESS)
        return status;
    QTCopyText(ci->dataSource, sizeof(ci->dataSource), name);
    if (!name[0])
        return QT_CCON;
    // Tells whether this call made the registration. One that already existed must survive a
    // failed connect.
    BOOL created = FALSE;
    status = _QTAutoRegisterDataSource(qt, ci, &created, nameBuilt);
    if (status != QT_SUCCESS)
        return status;
    status = ConnectRegistered(qt, ci, name);
    if (created && status == QT_SUCCESS) {
        // Registered for this connection alone: it goes with the record.
        qt->connection->tempSource = TRUE;
        // Kept in the record because DropRecord needs it to remove the source, long after ci is
        // out of reach.
        qt->connection->sqlServer = _stricmp(ci->typeName, "SQL Server") == 0;
    } else if (created) {
        // No record took over the new registration, so it is removed here.
        _QTDeleteTempDataSource(qt, ci);
    }
    return status;
}

namespace {

LONG ConnectRegistered(QTObject* qt, QTConnectInfo* ci, const char* name)
{
    LONG status = QT_SUCCESS;
    const QTLogin* login = FirstLogin(ci);
    QTConnection* c = FindShared(qt->client, ci->typeCode, name, login);
    // The record was closed by the idle timer or kept for its courtesy time. Reopening it in place
    // gives the connection back to other objects that still hold the record.
    if (c && !c->hdbc) {
        status = OpenOdbc(qt, c->dataSource, c->login.userId, c->login.password, &c->hdbc);
        if (status != QT_SUCCESS)
            return status;
    }
    bool waited = false;
    if (!c) {
        _QTSetWaitCursor(qt);
        waited = true;
        char user[256] = "";
        char password[256] = "";
        if (login) {
            QTCopyText(user, sizeof(user), login->userId);
            QTCopyText(password, sizeof(password), login->password);
        } else if (AsksForPassword(qt, name)) {
            QTSTATUS answer = QTAskLogin(qt, user, password);
            // Both outcomes leave before anything was opened. A cancel is passed on as such, while
            // a failed prompt becomes QT_CCON.
            if (answer == QT_CANCELLED || answer == QT_FAIL) {
                _QTRestoreClientCursor(qt);
                return answer == QT_CANCELLED ? QT_CANCELLED : QT_CCON;
            }
        }
        SQLHDBC hdbc = SQL_NULL_HDBC;
        status = OpenOdbc(qt, name, user, password, &hdbc);
        if (status != QT_SUCCESS) {
            SecureZeroMemory(password, sizeof(password));
            _QTRestoreClientCursor(qt);
            return status;
        }
        c = static_cast<QTConnection*>(QTALLOC(QTSharedArea(), sizeof(QTConnection), QTK_OBJECT));
        if (!c) {
            // No record owns the open handle yet, so it has to be closed here or it would be lost.
            SQLDisconnect(hdbc);
            SQLFreeConnect(hdbc);
            _QTRestoreClientCursor(qt);
            return QT_MEMF;
        }
        // New records go to the head, which is what makes QTConnectionOf find the latest first.
        c->next = g_connections;
        if (g_connections)
            g_connections->prev = c;
        g_connections = c;
        QTCopyText(c->dataSource, sizeof(c->dataSource), name);
        c->hdbc = hdbc;
        c->client = qt->client;
        c->typeCode = ci->typeCode;
        QTCopyText(c->login.userId, sizeof(c->login.userId), user);
        QTCopyText(c->login.password, sizeof(c->login.password), password);
        SecureZeroMemory(password, sizeof(password));
    }
    // Stamping the activity restarts the idle time, so the timer does not close a reused
    // connection on account of its earlier idleness.
    c->lastActivity = Now();
    c->busy = c->manualCommit;
    if (!QTTakeConnection(qt, c))
        status = QT_MEMF;
    if (status != QT_SUCCESS && c->refCount == 0)
        _QTFreeConnection(qt, c);  // a new record nobody holds
    if (waited)
        _QTRestoreClientCursor(qt);
    return status;
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTConnectTo(QTObject* qt, QTConnectInfo* ci)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    // The structure must be writable as well, because QTConnectInternal stores the resolved source
    // name in it.
    if (!ci || IsBadReadPtr(ci, sizeof(*ci)) || IsBadWritePtr(ci, sizeof(*ci)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    qt->flags |= QTF_CHANGED;
    LONG status = QTConnectInternal(qt, ci);
    if (status == QT_SUCCESS) {
        // If the driver cannot report the mode it stays 0, which is SQL_MODE_READ_WRITE, and the
        // object is treated as writable.
        SQLUINTEGER mode = 0;
        SQLGetConnectOption(qt->connection->hdbc, SQL_ACCESS_MODE, &mode);
        if (mode)
            qt->flags |= QTF_READONLY;
        else
            qt->flags &= ~QTF_READONLY;
    }
    return _QTSetInternalErrorCode(qt, status);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTDisconnectFrom(QTObject* qt, QTConnectInfo* ci)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    QTConnection* c = QTConnectionOf(qt, ci);
    // The lookup can find a record that another object of this client opened; without a hold of
    // its own this object must not release it.
    if (!c || !*FindHold(qt, c))
        return _QTSetInternalErrorCode(qt, QT_NCON);  // not one this object holds
    // The statements run on the current connection, so they have to go while it is still open.
    // Releasing another connection leaves them alone.
    if (c == qt->connection)
        QTFreeStatementState(qt);
    QTReleaseConnection(qt, c);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTDisconnectAll(QTObject* qt)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    // Statements go before the connections they run on. An object without connections still gets a
    // success.
    QTFreeStatementState(qt);
    QTReleaseAllConnections(qt);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

namespace {

// Copies a text of the current connection, always terminated within the size.
QTSTATUS CopyConnectionText(QTObject* qt, LONG size, char* buffer, bool user)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (size <= 0 || !QTWritable(buffer, size))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    if (!QTConnected(qt))
        return _QTSetInternalErrorCode(qt, QT_NCON);
    QTCopyText(buffer, size, user ? qt->connection->login.userId : qt->connection->dataSource);
    _QTSetConnectTimeActivity(qt);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTGetDataSourceName(QTObject* qt, LONG size, char* buffer)
{
    return CopyConnectionText(qt, size, buffer, false);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetUserID(QTObject* qt, LONG size, char* buffer)
{
    return CopyConnectionText(qt, size, buffer, true);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSetUserID(QTObject* qt, const char* userId,
                                             const char* password)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!qt->connection)
        return _QTSetInternalErrorCode(qt, QT_NCON);
    // This changes the stored login alone, not the session already open. The new values count when
    // FindShared compares logins and when a closed record is reopened, and they apply to the other
    // objects sharing the record.
    QTLogin& login = qt->connection->login;
    // Two nulls clear the login; a single null leaves that part as it is.
    if (!userId && !password) {
        memset(login.userId, 0, sizeof(login.userId));
        memset(login.password, 0, sizeof(login.password));
    }
    if (userId)
        QTCopyText(login.userId, sizeof(login.userId), userId);
    if (password)
        QTCopyText(login.password, sizeof(login.password), password);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSetTimeOut(QTObject* qt, QTConnectInfo* ci, LONG disconnect,
                                              LONG courtesy)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    QTConnection* c = QTConnectionOf(qt, ci);
    if (!c)
        return _QTSetInternalErrorCode(qt, QT_NCON);
    // The time-outs belong to the shared record, so they hold for its other users too.
    c->disconnectTimeOut = disconnect;
    c->courtesyTimeOut = courtesy;
    // Without a window, SetTimer ignores the id 1 and returns one of its own, which KillTimer
    // needs later. The check runs every 5000 ms, so a connection can outlive its time-out by about
    // five seconds, and longer if the thread dispatches no messages.
    if (!g_timer)
        g_timer = SetTimer(nullptr, 1, 5000, QTDisconnectTimerProc);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetTimeOut(QTObject* qt, QTConnectInfo* ci, LONG* disconnect,
                                              LONG* courtesy)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    // Either pointer may be null when the caller does not want that value.
    if ((disconnect && !QTWritable(disconnect, 4)) ||
        (courtesy && !QTWritable(courtesy, 4)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    QTConnection* c = QTConnectionOf(qt, ci);
    if (!c)
        return _QTSetInternalErrorCode(qt, QT_NCON);
    if (disconnect)
        *disconnect = c->disconnectTimeOut;
    if (courtesy)
        *courtesy = c->courtesyTimeOut;
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTIsConnectTimedOut(QTObject* qt, QTConnectInfo* ci, SHORT* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    QTConnection* c = QTConnectionOf(qt, ci);
    // A time-out of 0 means none is set, and this is answered like a missing connection.
    if (!c || c->disconnectTimeOut == 0)
        return _QTSetInternalErrorCode(qt, QT_NCON);
    *out = Now() - c->lastActivity > c->disconnectTimeOut;
    // The query also acts: a timed-out open connection that this object holds is released, and the
    // status is then that of the disconnect. The answer in out has been written before.
    if (*out && c->hdbc && *FindHold(qt, c))
        return QTDisconnectFrom(qt, ci);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTIsCourtesyTimedOut(QTObject* qt, QTConnectInfo* ci, SHORT* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    QTConnection* c = QTConnectionOf(qt, ci);
    if (!c || c->courtesyTimeOut == 0)
        return _QTSetInternalErrorCode(qt, QT_NCON);
    *out = Now() - c->lastActivity > c->courtesyTimeOut;
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT void CALLBACK QTDisconnectTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    // One reading serves the whole sweep. With a time-out of 600 and the last activity at 1000, a
    // connection stays open at 1600 and is closed at 1601. Records stay in the list, so walking on
    // through next is sound.
    LONG now = Now();
    for (QTConnection* c = g_connections; c; c = c->next)
        if (c->hdbc && c->disconnectTimeOut && !c->busy &&
            now - c->lastActivity > c->disconnectTimeOut)
            CloseOdbc(c);
}

namespace {

// Commits or rolls back the current connection's transaction; a refusal (a
// COMMIT the server turns down) is the driver's error, never success.
LONG EndTransaction(QTObject* qt, LONG kind)
{
    // Any kind other than DB_COMMIT rolls back, so the callers check the kind first.
    SQLHDBC hdbc = qt->connection->hdbc;
    if (!SQL_SUCCEEDED(SQLTransact(QTEnvironment(), hdbc, kind == DB_COMMIT ? SQL_COMMIT : SQL_ROLLBACK)))
        return _QTDebugGetError(qt, hdbc, SQL_NULL_HSTMT);
    return QT_SUCCESS;
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTTransactions(QTObject* qt, LONG kind)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTConnected(qt))
        return _QTSetInternalErrorCode(qt, QT_NCON);
    _QTSetConnectTimeActivity(qt);
    if (kind == DB_COMMIT || kind == DB_ROLLBACK) {
        _QTSetWaitCursor(qt);
        LONG status = EndTransaction(qt, kind);
        _QTRestoreClientCursor(qt);
        if (status != QT_SUCCESS)
            return _QTSetInternalErrorCode(qt, status);
    } else if (kind == DB_CANCELADDROW) {
        // The driver is not involved in dropping a pending new row; having none is a success too.
        if (qt->addRow) {
            // The position must leave the row before it is freed, or current would point into
            // released memory.
            if (qt->currentRow == DB_POSADDROW) {
                qt->currentRow = -1;
                qt->current = nullptr;
            }
            qt->addRow = static_cast<QTRow*>(_QTMemFree(qt->addRow));
        }
    } else {
        return _QTSetInternalErrorCode(qt, QT_BADP);
    }
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTClose(QTObject* qt, LONG kind)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTConnected(qt))
        return _QTSetInternalErrorCode(qt, QT_NCON);
    _QTSetConnectTimeActivity(qt);
    if (kind != DB_COMMIT && kind != DB_ROLLBACK && kind != DB_CLOSE)
        return _QTSetInternalErrorCode(qt, QT_BADP);
    // A refused commit does not stop the clean-up: the result set is freed all the same and the
    // driver's error is returned at the end. DB_CLOSE leaves the transaction as it is.
    LONG status = kind == DB_CLOSE ? (LONG)QT_SUCCESS : EndTransaction(qt, kind);
    _QTSetWaitCursor(qt);
    _QTFreeCacheResultSet(qt, 3);
    // The statement counts as unprepared from here on.
    qt->flags &= ~QTF_PREPARED;
    _QTRestoreClientCursor(qt);
    return _QTSetInternalErrorCode(qt, status);
}

namespace {

// The connection an option call works on, or null after recording 541.
QTConnection* OptionConnection(QTObject* qt, QTConnectInfo* ci)
{
    QTConnection* c = QTConnectionOf(qt, ci);
    // A record whose handle is closed is no use for options and is treated like none; the callers
    // then record QT_NCON.
    return c && c->hdbc ? c : nullptr;
}

}  // namespace

namespace {

// Sets a connection option of the designated connection; `done` runs on success.
template <typename Done>
QTSTATUS SetOption(QTObject* qt, QTConnectInfo* ci, SQLUSMALLINT option, SQLULEN value, Done done)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    QTConnection* c = OptionConnection(qt, ci);
    if (!c)
        return _QTSetInternalErrorCode(qt, QT_NCON);
    c->lastActivity = Now();
    if (!SQL_SUCCEEDED(SQLSetConnectOption(c->hdbc, option, value)))
        return _QTSetInternalErrorCode(qt, _QTDebugGetError(qt, c->hdbc, SQL_NULL_HSTMT));
    // Running this after the driver has accepted the value keeps the library's own flags in step
    // with the connection.
    done();
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

// Reads a yes/no connection option; `strict` answers 541 (after recording the
// driver's error) when the option cannot be read, else it reads as 0.
QTSTATUS IsOption(QTObject* qt, QTConnectInfo* ci, SQLUSMALLINT option, SHORT* out, bool strict)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    QTConnection* c = OptionConnection(qt, ci);
    if (!c)
        return _QTSetInternalErrorCode(qt, QT_NCON);
    SQLUINTEGER value = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectOption(c->hdbc, option, &value)) && strict) {
        // The driver's details are recorded first, then the general status is returned.
        _QTDebugGetError(qt, c->hdbc, SQL_NULL_HSTMT);
        return _QTSetInternalErrorCode(qt, QT_NCON);
    }
    *out = value ? 1 : 0;
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTSetAutoCommit(QTObject* qt, QTConnectInfo* ci, SHORT value)
{
    // Without auto-commit a transaction may be open at any time: the idle timer
    // must not close the connection under it.
    return SetOption(qt, ci, SQL_AUTOCOMMIT, (SQLULEN)(USHORT)value, [&] {
        if (QTConnection* c = OptionConnection(qt, ci)) {
            // Only 0 selects manual commit; script True, which is -1, counts as auto-commit like 1
            // does.
            c->manualCommit = value == 0;
            c->busy = c->manualCommit;
        }
    });
}

extern "C" QTEXPORT QTSTATUS QTAPI QTIsAutoCommit(QTObject* qt, QTConnectInfo* ci, SHORT* out)
{
    // Strict, because an unreadable option would otherwise be reported as manual commit.
    return IsOption(qt, ci, SQL_AUTOCOMMIT, out, true);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSetReadOnly(QTObject* qt, QTConnectInfo* ci, SHORT flag)
{
    return SetOption(qt, ci, SQL_ACCESS_MODE, flag ? SQL_MODE_READ_ONLY : SQL_MODE_READ_WRITE, [&] {
        if (flag)
            qt->flags |= QTF_READONLY;
        else
            qt->flags &= ~QTF_READONLY;
    });
}

extern "C" QTEXPORT QTSTATUS QTAPI QTIsReadOnly(QTObject* qt, QTConnectInfo* ci, SHORT* out)
{
    // Not strict: a driver that cannot report the access mode is taken as read-write.
    return IsOption(qt, ci, SQL_ACCESS_MODE, out, false);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTExecProcedure(QTObject* qt, void*, void*, void*, void*, void*,
                                                 void*, void*, void*, void*, void*, void*, void*,
                                                 void*, void*, void*, void*, void*, void*, void*,
                                                 void*)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    return _QTSetInternalErrorCode(qt, QTConnected(qt) ? QT_CARR : QT_NCON);
}
