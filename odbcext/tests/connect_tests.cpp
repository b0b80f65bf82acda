// Connections: sharing between the objects of one client and only with the
// same credentials, releasing, idle time-outs, transactions and options.
#include "qtfixture.h"
#include "qtinternal.h"

using namespace qttest;

namespace {

// The signature Windows prescribes for timer callbacks: window, message, timer id and tick count.
// It lets the tests call the exported procedure themselves instead of waiting for a real timer to
// fire.
typedef void(CALLBACK* TimerProc)(HWND, UINT, UINT_PTR, DWORD);

// Looks the procedure up by name in the copy of odbcext.dll already loaded into the process;
// GetModuleHandleA neither loads the module nor adds a reference. GetProcAddress answers null when
// the name is not exported, so a test should check the result before calling through it.
TimerProc DisconnectTimer()
{
    return reinterpret_cast<TimerProc>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("odbcext.dll"), "QTDisconnectTimerProc")));
}

// Two query objects; whether they share a connection shows in a temporary
// table, which SQLite keeps per connection.
class SharingTest : public ::testing::Test {
protected:
    void SetUp() override { source = SqliteSource("share"); }
    void TearDown() override
    {
        for (QTObject* q : objects)
            QTDestroy(q);
    }
    // Creates an object without a connection and records it, so that TearDown destroys it even
    // when an ASSERT ends the test early.
    QTObject* Make(DWORD client)
    {
        QTObject* q = nullptr;
        EXPECT_EQ(QTCreate(client, nullptr, nullptr, &q), QT_SUCCESS);
        objects.push_back(q);
        return q;
    }
    QTObject* Connected(DWORD client, Source s)
    {
        QTObject* q = Make(client);
        EXPECT_EQ(QTConnectTo(q, &s.info), QT_SUCCESS) << LastExplanation(q);
        return q;
    }
    // False means that the select failed, which happens when the object's connection has no
    // scratch table and also when the object has no connection. Check the connection separately
    // where the difference matters.
    static bool SeesTemp(QTObject* q) { return QTExecuteStmt(q, "select * from scratch", 0) == QT_SUCCESS; }
    // Returns void because ASSERT_EQ needs that. A failure here ends only this helper, and the
    // calling test runs on.
    static void MakeTemp(QTObject* q)
    {
        ASSERT_EQ(QTExecuteStmt(q, "create temp table scratch (a integer)", 0), QT_SUCCESS);
    }
    // Works on a copy, so the plain source keeps having no login set. The login is zeroed first,
    // which leaves the fields not filled here empty. Both texts must fit the fixed arrays of
    // QTLogin.
    Source WithLogin(const std::string& user, const std::string& password)
    {
        Source s = source;
        s.login = QTLogin{};
        strcpy(s.login.userId, user.c_str());
        strcpy(s.login.password, password.c_str());
        s.info.logins = &s.login;
        return s;
    }
    Source source{""};
    // Holds the objects handed out by Make, in order of creation. A test that destroys one itself
    // must also take it out of here, or TearDown would destroy it a second time.
    std::vector<QTObject*> objects;
};

TEST_F(SharingTest, ObjectsOfOneClientShareOneConnectionUntilTheLastLetsGo)
{
    QTObject* a = Connected(1, source);
    QTObject* b = Connected(1, source);
    ASSERT_EQ(a->connection, b->connection);
    EXPECT_EQ(a->connection->refCount, 2);
    MakeTemp(a);
    EXPECT_TRUE(SeesTemp(b));
    // Kept aside because disconnecting clears the connection pointer of the object, while the
    // record lives on as long as another object holds it.
    QTConnection* shared = b->connection;
    // A null source stands for the object's current connection. The count falls from 2 to 1, so
    // the SQLite connection and its temporary table must survive.
    EXPECT_EQ(QTDisconnectFrom(a, nullptr), QT_SUCCESS);
    EXPECT_EQ(a->connection, nullptr);
    EXPECT_EQ(shared->refCount, 1);
    EXPECT_TRUE(SeesTemp(b));  // still open
    EXPECT_EQ(QTDisconnectFrom(b, nullptr), QT_SUCCESS);
    DWORD status = 1;
    QTGetStatus(b, &status);
    EXPECT_EQ(status & QTST_CONNECTED, 0u);
    // SQLite drops a temporary table together with its connection. If scratch were still visible
    // here, the last release would have left the old connection open for reuse.
    QTObject* c = Connected(1, source);
    EXPECT_FALSE(SeesTemp(c));  // a new connection
}

TEST_F(SharingTest, AnObjectReleasesOnlyTheHoldItHas)
{
    QTObject* a = Connected(1, source);
    QTObject* b = Connected(1, source);
    MakeTemp(b);
    EXPECT_EQ(QTDisconnectFrom(a, &source.info), QT_SUCCESS);
    // If this second release succeeded, it would take the count from 1 to 0 and close the
    // connection that b is still using.
    EXPECT_EQ(QTDisconnectFrom(a, &source.info), QT_FAIL);  // a holds nothing any more
    EXPECT_EQ(LastCode(a), QT_NCON);
    EXPECT_EQ(QTDisconnectAll(a), QT_SUCCESS);
    ASSERT_NE(b->connection, nullptr);
    EXPECT_EQ(b->connection->refCount, 1);
    // A third source connected meanwhile cannot take the place of b's.
    Source third = SqliteSource("third");
    QTObject* c = Connected(1, third);
    ASSERT_EQ(QTExecuteStmt(c, "create table only_here (a integer)", 0), QT_SUCCESS);
    EXPECT_TRUE(SeesTemp(b));
    // The table exists only in the third source, so this failure shows that b still works on its
    // own database and was not moved to the newer connection.
    EXPECT_EQ(QTExecuteStmt(b, "select * from only_here", 0), QT_FAIL);
    // Time-outs and a different client's DisconnectAll leave b's hold alone too.
    QTObject* d = Make(1);
    // d was never connected. Naming the source is enough for an object of the same client to reach
    // the time-out of the shared connection.
    ASSERT_EQ(QTSetTimeOut(d, &source.info, 1, 0), QT_SUCCESS);
    Sleep(1100 * 2);
    SHORT timedOut = 0;
    // The limit of 1 second has passed after 2.2 seconds, so the answer is 1. The question comes
    // from an object without a hold, and b must still see its temporary table afterwards.
    EXPECT_EQ(QTIsConnectTimedOut(d, &source.info, &timedOut), QT_SUCCESS);
    EXPECT_EQ(timedOut, 1);
    EXPECT_TRUE(SeesTemp(b));
}

TEST_F(SharingTest, ASourceRegisteredForAConnectionGoesWithItsLastHolder)
{
    // Answers whether odbc.ini has a Driver entry in the section named after the source. The
    // default is empty, so a missing section and a missing key both count as not registered.
    auto registered = [this] {
        char driver[64] = "";
        GetPrivateProfileStringA(source.info.dataSource, "Driver", "", driver, sizeof(driver), "odbc.ini");
        return driver[0] != 0;
    };
    EXPECT_FALSE(registered());
    QTObject* a = Connected(1, source);
    QTObject* b = Connected(1, source);
    EXPECT_TRUE(registered());
    EXPECT_EQ(QTDisconnectFrom(a, nullptr), QT_SUCCESS);
    EXPECT_TRUE(registered());
    // Destroying an object releases its hold just as a disconnect does. b is the last holder by
    // now, so the registration must go too.
    EXPECT_EQ(QTDestroy(b), QT_SUCCESS);
    // b was the last object made, so the last entry is the one to drop before TearDown runs
    // through the list.
    objects.pop_back();
    EXPECT_FALSE(registered());
    // A failed connect leaves nothing behind either.
    Source broken("QtBroken" + std::to_string(GetCurrentProcessId()),
                  "Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=1");
    // This source has a full driver string but names a server on port 1, where no database is
    // expected to answer. The process id in the name keeps parallel runs from looking at each
    // other's odbc.ini section.
    EXPECT_EQ(QTConnectTo(a, &broken.info), QT_FAIL);
    char driver[64] = "";
    GetPrivateProfileStringA(broken.info.dataSource, "Driver", "", driver, sizeof(driver), "odbc.ini");
    EXPECT_STREQ(driver, "");
}

TEST_F(SharingTest, ObjectsOfDifferentClientsNeverShare)
{
    QTObject* a = Connected(1, source);
    QTObject* b = Connected(2, source);
    EXPECT_NE(a->connection, b->connection);
    // The pointers alone would only show two records. The temporary table shows that there are two
    // separate SQLite connections behind them.
    MakeTemp(a);
    EXPECT_FALSE(SeesTemp(b));
}

// A login to try against a connection opened as Scott with password tiger; shares tells whether it
// must get that same connection.
struct LoginCase {
    const char* user;
    const char* password;
    bool shares;
};

TEST_F(SharingTest, AConnectionIsSharedOnlyWithTheSameCredentials)
{
    const LoginCase cases[] = {
        {"Scott", "tiger", true},
        {"SCOTT", "tiger", true},   // user ids ignore case
        {"Scott", "TIGER", false},  // passwords do not
        {"Scott", "", false},
        {"Other", "tiger", false},
    };
    // The owner stays connected through the whole loop, so its connection is there to be shared in
    // each case. All logins are expected to connect, and a difference shows only in which
    // connection they get.
    QTObject* owner = Connected(1, WithLogin("Scott", "tiger"));
    MakeTemp(owner);
    for (const LoginCase& c : cases) {
        QTObject* q = Connected(1, WithLogin(c.user, c.password));
        EXPECT_EQ(q->connection == owner->connection, c.shares) << c.user << "/" << c.password;
        EXPECT_EQ(SeesTemp(q), c.shares) << c.user << "/" << c.password;
    }
    // A caller who gives no login never gets the authenticated connection.
    QTObject* anonymous = Connected(1, source);
    EXPECT_NE(anonymous->connection, owner->connection);
    EXPECT_FALSE(SeesTemp(anonymous));
}

TEST_F(SharingTest, DisconnectAllReleasesEveryConnectionOfTheClient)
{
    QTObject* a = Connected(1, source);
    Source second = SqliteSource("second");
    // A second connect on the same object adds a hold and does not replace the first one.
    // DisconnectAll therefore has two connections to release here.
    ASSERT_EQ(QTConnectTo(a, &second.info), QT_SUCCESS);
    // Same source but client 2. Its connection must outlive the call below, which is limited to
    // the client of the object it is made on.
    QTObject* other = Connected(2, source);
    EXPECT_EQ(QTDisconnectAll(a), QT_SUCCESS);
    EXPECT_EQ(a->connection, nullptr);
    EXPECT_EQ(QTExecuteStmt(a, "select 1", 0), QT_FAIL);
    EXPECT_EQ(LastCode(a), QT_NCON);
    EXPECT_EQ(QTExecuteStmt(other, "select 1", 0), QT_SUCCESS);  // another client's
}

TEST_F(SharingTest, AnIdleConnectionIsClosedByTheTimerAndReopenedOnTheNextConnect)
{
    QTObject* a = Connected(1, source);
    ASSERT_NE(DisconnectTimer(), nullptr);
    ASSERT_EQ(QTSetTimeOut(a, nullptr, 1, 0), QT_SUCCESS);
    // Starting at -1 makes the expected 0 meaningful: the call must really have written the
    // courtesy time.
    LONG disconnect = 0, courtesy = -1;
    EXPECT_EQ(QTGetTimeOut(a, nullptr, &disconnect, &courtesy), QT_SUCCESS);
    EXPECT_EQ(disconnect, 1);
    EXPECT_EQ(courtesy, 0);
    // Called directly with the arguments of a timer message. Hardly any of the 1 second limit has
    // passed, so this first round must leave the ODBC handle alone.
    DisconnectTimer()(nullptr, WM_TIMER, 1, 0);
    EXPECT_NE(a->connection->hdbc, nullptr);  // not idle long enough
    SHORT timedOut = 1;
    EXPECT_EQ(QTIsConnectTimedOut(a, nullptr, &timedOut), QT_SUCCESS);
    EXPECT_EQ(timedOut, 0);
    Sleep(2100);
    DisconnectTimer()(nullptr, WM_TIMER, 1, 0);
    // The object still points at the record, so the timer may close only the handle inside it.
    // Freeing the record would leave a with a dangling pointer.
    ASSERT_NE(a->connection, nullptr);  // the record stays
    EXPECT_EQ(a->connection->hdbc, nullptr);
    EXPECT_EQ(QTExecuteStmt(a, "select 1", 0), QT_FAIL);
    EXPECT_EQ(LastCode(a), QT_NCON);
    EXPECT_EQ(QTIsConnectTimedOut(a, nullptr, &timedOut), QT_SUCCESS);
    EXPECT_EQ(timedOut, 1);
    QTObject* b = Connected(1, source);  // reconnects the kept record
    EXPECT_EQ(QTExecuteStmt(b, "select 1", 0), QT_SUCCESS);
}

TEST_F(SharingTest, TheTimerLeavesAConnectionWithoutAutoCommitOpen)
{
    QTObject* a = Connected(1, source);
    // Without auto-commit the create table below opens a transaction that stays open until a
    // commit or rollback. Closing the idle connection at that point would lose the work.
    ASSERT_EQ(QTSetAutoCommit(a, nullptr, 0), QT_SUCCESS);
    ASSERT_EQ(QTExecuteStmt(a, "create table pending (a integer)", 0), QT_SUCCESS);
    ASSERT_EQ(QTSetTimeOut(a, nullptr, 1, 0), QT_SUCCESS);
    Sleep(2100);
    DisconnectTimer()(nullptr, WM_TIMER, 1, 0);
    EXPECT_NE(a->connection->hdbc, nullptr);  // its transaction may still be open
    EXPECT_EQ(QTTransactions(a, DB_COMMIT), QT_SUCCESS);
    ASSERT_EQ(QTSetAutoCommit(a, nullptr, 1), QT_SUCCESS);
    // A second full wait, so that the connection is past its limit even if the commit and the
    // switch counted as use. With auto-commit on again, the timer must now close it.
    Sleep(2100);
    DisconnectTimer()(nullptr, WM_TIMER, 1, 0);
    EXPECT_EQ(a->connection->hdbc, nullptr);
}

TEST_F(SharingTest, IsConnectTimedOutDisconnectsAnIdleConnection)
{
    QTObject* a = Connected(1, source);
    ASSERT_EQ(QTSetTimeOut(a, nullptr, 1, 5), QT_SUCCESS);
    SHORT courtesy = 1;
    EXPECT_EQ(QTIsCourtesyTimedOut(a, nullptr, &courtesy), QT_SUCCESS);
    EXPECT_EQ(courtesy, 0);
    Sleep(2100);
    SHORT timedOut = 0;
    EXPECT_EQ(QTIsConnectTimedOut(a, nullptr, &timedOut), QT_SUCCESS);
    EXPECT_EQ(timedOut, 1);
    // The timer leaves the record in place with an empty handle. Here the asking object is the
    // sole holder and gives up its hold as well, so its pointer becomes null.
    EXPECT_EQ(a->connection, nullptr);
}

TEST_F(SharingTest, TimeOutQueriesWithoutATimeOutAnswer541)
{
    QTObject* a = Connected(1, source);
    SHORT flag = 0;
    // With no time-out set there is nothing to compare the idle time with, so the call fails
    // instead of answering 0.
    EXPECT_EQ(QTIsConnectTimedOut(a, nullptr, &flag), QT_FAIL);
    EXPECT_EQ(LastCode(a), QT_NCON);
    EXPECT_EQ(QTIsCourtesyTimedOut(a, nullptr, &flag), QT_FAIL);
}

TEST_F(SharingTest, ARecordDesignatesItsConnectionAndNamesAreReported)
{
    QTObject* a = Connected(1, WithLogin("Scott", "tiger"));
    char buffer[64];
    EXPECT_EQ(QTGetDataSourceName(a, sizeof(buffer), buffer), QT_SUCCESS);
    EXPECT_STREQ(buffer, source.info.dataSource);
    EXPECT_EQ(QTGetUserID(a, sizeof(buffer), buffer), QT_SUCCESS);
    EXPECT_STREQ(buffer, "Scott");
    char small[4];
    // Four bytes hold three characters and the terminator, so Scott comes back as Sco. A short
    // buffer is not an error.
    EXPECT_EQ(QTGetUserID(a, sizeof(small), small), QT_SUCCESS);
    EXPECT_STREQ(small, "Sco");  // cut and still terminated
    EXPECT_EQ(QTSetUserID(a, "New", nullptr), QT_SUCCESS);
    QTGetUserID(a, sizeof(buffer), buffer);
    EXPECT_STREQ(buffer, "New");
    // The record carries no login, yet it reaches the connection opened for Scott. Reading the
    // time-out back through a null source gives the same 30, so both ways lead to one connection.
    EXPECT_EQ(QTSetTimeOut(a, &source.info, 30, 60), QT_SUCCESS);
    LONG disconnect = 0;
    EXPECT_EQ(QTGetTimeOut(a, nullptr, &disconnect, nullptr), QT_SUCCESS);
    EXPECT_EQ(disconnect, 30);
    Source unknown = SqliteSource("unknown");
    EXPECT_EQ(QTGetTimeOut(a, &unknown.info, &disconnect, nullptr), QT_FAIL);
    EXPECT_EQ(LastCode(a), QT_NCON);
}

TEST_F(SharingTest, ConnectFailuresLeaveTheCurrentConnectionAlone)
{
    QTObject* a = Connected(1, source);
    QTConnection* current = a->connection;
    Source unnamed("");
    EXPECT_EQ(QTConnectTo(a, &unnamed.info), QT_FAIL);
    EXPECT_EQ(LastCode(a), QT_BADP);  // no name and no type to build one from
    // This one has a name but no driver string, and the name is not registered. The failure is
    // therefore QT_NAUT, while the broken source below gets as far as the driver and ends in
    // QT_ODBC.
    Source unregistered("QtNoSuchSource");
    EXPECT_EQ(QTConnectTo(a, &unregistered.info), QT_FAIL);
    EXPECT_EQ(LastCode(a), QT_NAUT);
    Source broken("QtBrokenSource" + std::to_string(GetCurrentProcessId()),
                  "Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=1");
    EXPECT_EQ(QTConnectTo(a, &broken.info), QT_FAIL);
    EXPECT_EQ(LastCode(a), QT_ODBC);
    EXPECT_EQ(LastMessage(a), "ODBC could not complete the requested operation.");
    EXPECT_FALSE(LastExplanation(a).empty());
    // Comparing the pointer shows that none of the three failed attempts released or replaced what
    // the object held before.
    EXPECT_EQ(a->connection, current);
}

class TransactionTest : public SqliteTest {};

TEST_F(TransactionTest, RollbackUndoesAndCommitKeepsWorkDoneWithoutAutoCommit)
{
    // Created while auto-commit is still on, so the rollback below undoes the insert and not the
    // table.
    Run({"create table t (a integer)"});
    SHORT on = 0;
    EXPECT_EQ(QTIsAutoCommit(qt, nullptr, &on), QT_SUCCESS);
    EXPECT_EQ(on, 1);
    ASSERT_EQ(QTSetAutoCommit(qt, nullptr, 0), QT_SUCCESS);
    EXPECT_EQ(QTIsAutoCommit(qt, nullptr, &on), QT_SUCCESS);
    EXPECT_EQ(on, 0);
    Run({"insert into t values (1)"});
    EXPECT_EQ(QTTransactions(qt, DB_ROLLBACK), QT_SUCCESS);
    Run({"insert into t values (2)"});
    EXPECT_EQ(QTTransactions(qt, DB_COMMIT), QT_SUCCESS);
    ASSERT_EQ(QTSetSQL(qt, "select a from t", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    // Moving to the last row fetches the whole result, which makes the row count final. It also
    // leaves that row current, so the value read below is the 2 that was committed after the 1 was
    // rolled back.
    ASSERT_EQ(QTLastRow(qt), QT_SUCCESS);
    LONG rows = 0;
    EXPECT_EQ(QTRows(qt, &rows), QT_SUCCESS);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Long(1), 2);
    // 7 is neither DB_COMMIT nor DB_ROLLBACK and must be refused as a bad parameter.
    EXPECT_EQ(QTTransactions(qt, 7), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_BADP);
}

TEST_F(TransactionTest, CloseFreesTheResult)
{
    Run({"create table t (a integer)", "insert into t values (1)"});
    ASSERT_EQ(QTSetSQL(qt, "select a from t", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    EXPECT_EQ(QTClose(qt, 9), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_BADP);
    EXPECT_EQ(QTClose(qt, DB_CLOSE), QT_SUCCESS);
    LONG columns = -1;
    QTColumns(qt, &columns);
    EXPECT_EQ(columns, 0);
    // After the close the object behaves as if nothing had been executed: no columns, and a row
    // request answers QT_NOEX.
    EXPECT_EQ(QTNextRow(qt), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_NOEX);
}

TEST_F(TransactionTest, StatusShowsConnectedAndEndOfDataBeforeAnyExecution)
{
    DWORD status = 0;
    EXPECT_EQ(QTGetStatus(qt, &status), QT_SUCCESS);
    // An exact comparison, so the two top bits must be set and no other. A stray prepared bit, for
    // example, would fail the test.
    EXPECT_EQ(status, 0xC0000000u);
    DWORD supported = 0xFF;
    EXPECT_EQ(QTIsSupported(qt, &supported), QT_SUCCESS);
    EXPECT_EQ(supported & DB_READONLY, 0u);
    SHORT readOnly = 1;
    EXPECT_EQ(QTIsReadOnly(qt, nullptr, &readOnly), QT_SUCCESS);
    EXPECT_EQ(readOnly, 0);
}

TEST_F(TransactionTest, AReadOnlySwitchIsKeptOnTheObjectAndAskedOfTheDriver)
{
    ASSERT_EQ(QTSetReadOnly(qt, nullptr, 1), QT_SUCCESS) << LastExplanation(qt);
    EXPECT_TRUE(qt->flags & QTF_READONLY);
    SHORT readOnly = 0;
    EXPECT_EQ(QTIsReadOnly(qt, nullptr, &readOnly), QT_SUCCESS);
    DWORD supported = 0;
    EXPECT_EQ(QTIsSupported(qt, &supported), QT_SUCCESS);
    // Whether the driver honours the switch is left open. The test demands only that both queries
    // give the same answer, while the flag on the object is set either way.
    EXPECT_EQ(readOnly == 1, (supported & DB_READONLY) != 0);
    ASSERT_EQ(QTSetReadOnly(qt, nullptr, 0), QT_SUCCESS);
    EXPECT_FALSE(qt->flags & QTF_READONLY);
    EXPECT_EQ(QTIsReadOnly(qt, nullptr, &readOnly), QT_SUCCESS);
    EXPECT_EQ(readOnly, 0);
}

}  // namespace
