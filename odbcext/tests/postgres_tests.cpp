// The query interface against a PostgreSQL server (started by with-postgres.sh):
// password logins and the login prompt, sharing by credentials, transactions,
// read-only connections, parameters and the server's column types.
#include "qtfixture.h"
#include "qtinternal.h"

using namespace qttest;

namespace {

// Runs the query interface against a live PostgreSQL server, through a source that SetUp registers
// under a new name and connects for each test. Statements whose results do not matter go through
// Run; queries go through QTSetSQL and QTExecute, then a move to a row, then Text or Long. Login
// tests create further query objects beside the fixture's qt, because its connection is already
// authenticated and can be shared. Transaction tests switch auto-commit off after creating their
// table and on again before they end.
class PostgresTest : public QueryTest {
protected:
    void SetUp() override
    {
        // Skipping returns before the base SetUp has created qt, so qt stays null and TearDown has
        // nothing to destroy.
        if (!HavePostgres())
            GTEST_SKIP() << "no PostgreSQL server (run through with-postgres.sh)";
        QueryTest::SetUp();
        source = PostgresSource();
        ASSERT_EQ(QTConnectTo(qt, &source.info), QT_SUCCESS) << LastExplanation(qt);
    }
    // Kept as a member because info.logins points at the login inside the same object. Assigning
    // to it points logins at this copy's own login, not at the temporary's.
    Source source{""};
};

// Client callback answering the login prompt from a fixed login.
TEST_F(PostgresTest, AWrongPasswordIsRefusedWithTheServersMessage)
{
    Source wrong = PostgresSource();
    // Changing the login record is enough, since wrong.info.logins points at it. The source also
    // has a name of its own, so it is not the one qt is connected to.
    strcpy(wrong.login.password, "not the password");
    QTObject* other = nullptr;
    ASSERT_EQ(QTCreate(1, nullptr, nullptr, &other), QT_SUCCESS);
    EXPECT_EQ(QTConnectTo(other, &wrong.info), QT_FAIL);
    EXPECT_EQ(LastCode(other), QT_ODBC);
    EXPECT_NE(LastExplanation(other).find("password"), std::string::npos) << LastExplanation(other);
    QTDestroy(other);
}

TEST_F(PostgresTest, AnAuthenticatedConnectionIsNotHandedToACallerWithoutPassword)
{
    // A temporary table is visible only to the session that created it. The select through the
    // second object below therefore shows that the server session is shared, and not just that the
    // pointers are equal.
    Run({"create temp table mine (a integer)"});
    Source anonymous = PostgresSource(false);
    strcpy(anonymous.info.dataSource, source.info.dataSource);  // the same source, no login
    QTObject* other = nullptr;
    ASSERT_EQ(QTCreate(1, nullptr, nullptr, &other), QT_SUCCESS);
    EXPECT_EQ(QTConnectTo(other, &anonymous.info), QT_FAIL);  // must log in itself
    EXPECT_EQ(LastCode(other), QT_ODBC);
    // A refused connect must leave the object without a connection, not holding the authenticated
    // one it was denied.
    EXPECT_EQ(other->connection, nullptr);
    QTObject* same = nullptr;
    ASSERT_EQ(QTCreate(1, nullptr, nullptr, &same), QT_SUCCESS);
    // The same source with the same login is handed the open connection.
    ASSERT_EQ(QTConnectTo(same, &source.info), QT_SUCCESS);
    EXPECT_EQ(same->connection, qt->connection);
    EXPECT_EQ(QTExecuteStmt(same, "select * from mine", 0), QT_SUCCESS);
    QTDestroy(same);
    QTDestroy(other);
}

TEST_F(PostgresTest, WithoutLoginASourceThatNeedsAPasswordIsRefused)
{
    // The PostgreSQL driver cannot be browsed, so nothing tells the library
    // that the source asks for a password: it connects without one.
    Source anonymous = PostgresSource(false);
    // The prompt is the callback data, so it has to outlive the object. Its user and password are
    // empty: even if it were called, it would supply no login.
    LoginPrompt prompt;
    QTObject* other = nullptr;
    ASSERT_EQ(QTCreate(9, LoginPrompt::Callback, &prompt, &other), QT_SUCCESS);
    EXPECT_EQ(QTConnectTo(other, &anonymous.info), QT_FAIL);
    EXPECT_EQ(LastCode(other), QT_ODBC);
    EXPECT_NE(LastExplanation(other).find("password"), std::string::npos) << LastExplanation(other);
    QTDestroy(other);
}

TEST_F(PostgresTest, ACommitTheServerRefusesIsReportedAsTheServersError)
{
    // A deferred unique constraint is checked at commit and not at each insert. Both inserts of 1
    // succeed, and the commit is the first call that can fail. The table is created while
    // auto-commit is still on, so the rollbacks below do not remove it.
    Run({"create table deferred_u (a integer unique deferrable initially deferred)"});
    ASSERT_EQ(QTSetAutoCommit(qt, nullptr, 0), QT_SUCCESS);
    Run({"insert into deferred_u values (1)", "insert into deferred_u values (1)"});
    EXPECT_EQ(QTTransactions(qt, DB_COMMIT), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_ODBC);
    EXPECT_NE(LastExplanation(qt).find("duplicate"), std::string::npos) << LastExplanation(qt);
    // Ends the failed transaction before the next inserts; its status is not checked.
    QTTransactions(qt, DB_ROLLBACK);
    // The second round repeats the duplicate with 2, because QTClose with DB_COMMIT is another way
    // to commit and must report the server's refusal too.
    Run({"insert into deferred_u values (2)", "insert into deferred_u values (2)"});
    EXPECT_EQ(QTClose(qt, DB_COMMIT), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_ODBC);
    QTTransactions(qt, DB_ROLLBACK);
    ASSERT_EQ(QTSetAutoCommit(qt, nullptr, 1), QT_SUCCESS);
}

TEST_F(PostgresTest, RollbackUndoesAndCommitKeeps)
{
    Run({"create table tx (a integer)"});
    ASSERT_EQ(QTSetAutoCommit(qt, nullptr, 0), QT_SUCCESS);
    // Starts at 1 so that reading 0 afterwards shows that the call wrote the answer.
    SHORT on = 1;
    EXPECT_EQ(QTIsAutoCommit(qt, nullptr, &on), QT_SUCCESS);
    EXPECT_EQ(on, 0);
    // The 1 is rolled back and the 2 is committed by QTClose, so exactly one row holding 2 must
    // remain.
    Run({"insert into tx values (1)"});
    ASSERT_EQ(QTTransactions(qt, DB_ROLLBACK), QT_SUCCESS);
    Run({"insert into tx values (2)"});
    ASSERT_EQ(QTClose(qt, DB_COMMIT), QT_SUCCESS);
    ASSERT_EQ(QTSetAutoCommit(qt, nullptr, 1), QT_SUCCESS);
    ASSERT_EQ(QTSetSQL(qt, "select a from tx", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    // The row count is available only once the end has been met. This move also leaves the last
    // row current, which Long reads below.
    ASSERT_EQ(QTLastRow(qt), QT_SUCCESS);
    LONG rows = 0;
    QTRows(qt, &rows);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Long(1), 2);
}

TEST_F(PostgresTest, ParametersAreBoundByTheirLiteralKindOrAsText)
{
    Run({"create table people (id integer, name varchar(30))",
         "insert into people values (1, 'Ann'), (2, 'O''Brien'), (3, NULL)"});
    // An unquoted 2 is compared with the integer id. The quoted literal loses its outer quotes and
    // its doubled quote, giving O'Brien. The last value is no integer, so the execution fails;
    // pasted into the statement it would have matched every row.
    const std::pair<const char*, const char*> cases[] = {
        {"2", "O'Brien"}, {"'O''Brien'", "O'Brien"}, {"1 or 1=1", "<execute 501>"},
    };
    for (auto [value, want] : cases) {
        bool text = value[0] == '\'';
        ASSERT_EQ(QTSetSQL(qt, text ? "select name from people where name = ?v?"
                                    : "select name from people where id = ?v?", 0), QT_SUCCESS);
        QTSetParameterValue(qt, 1, value, 0);
        // Stays empty when the execution succeeds but finds no row, which differs from every
        // expected result.
        std::string got;
        if (QTExecute(qt) != QT_SUCCESS)
            got = "<execute 501>";
        else if (QTNextRow(qt) == QT_SUCCESS)
            got = Text(1);
        EXPECT_EQ(got, want) << value;
    }
    ASSERT_EQ(QTSetSQL(qt, "select name from people where name = ?v?", 0), QT_SUCCESS);
    // There is no leading quote, so the whole value is bound as one text, inner quotes included.
    QTSetParameterValue(qt, 1, "x' or '1'='1", 0);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    EXPECT_EQ(QTNextRow(qt), QT_FAIL);  // plain text matches nobody
    // An unquoted NULL must be bound as a null value for coalesce to give none; bound as text it
    // would come back as the word NULL.
    ASSERT_EQ(QTSetSQL(qt, "select coalesce(?v?, 'none')", 0), QT_SUCCESS);
    QTSetParameterValue(qt, 1, "NULL", 0);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS) << LastExplanation(qt);
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);
    EXPECT_EQ(Text(1), "none");
}

// The declared type and the stored literal are pasted into the statements, so literals of text and
// date types carry their own quotes.
struct TypeCase {
    const char* declared;
    const char* stored;
    LONG valueType;
    const char* text;
};

TEST_F(PostgresTest, TheServersTypesMapToValueTypesAndReadBackAsText)
{
    // The bigint 9000000000 is above 2147483647, the largest 32-bit LONG, and is expected as text.
    // The numeric column has two decimals but reads back as 1234.5, because it passes through a
    // double. The server pads char(6) to six characters, and the padding is gone from the result.
    const TypeCase cases[] = {
        {"smallint", "-7", QT_SHORT, "-7"},
        {"integer", "123456", QT_LONG, "123456"},
        {"bigint", "9000000000", QT_TEXT, "9000000000"},
        {"numeric(10,2)", "1234.5", QT_DOUBLE, "1234.5"},
        {"double precision", "-0.25", QT_DOUBLE, "-0.25"},
        {"real", "1.5", QT_DOUBLE, "1.5"},
        {"varchar(20)", "'text'", QT_TEXT, "text"},
        {"char(6)", "'ab'", QT_TEXT, "ab"},
        {"date", "'1995-03-07'", QT_DATE, "1995-03-07"},
        {"time", "'09:05:00'", QT_TIME, "09:05:00"},
        {"timestamp", "'1995-03-07 09:05:00'", QT_TIMESTAMP, "1995-03-07 09:05:00"},
    };
    for (const TypeCase& c : cases) {
        // The table is rebuilt for each type; "if exists" covers the first pass, when there is
        // none.
        Run({"drop table if exists typed", std::string("create table typed (c ") + c.declared + ")",
             std::string("insert into typed values (") + c.stored + ")"});
        ASSERT_EQ(QTSetSQL(qt, "select c from typed", 0), QT_SUCCESS);
        ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
        QTColumnInfo info{};
        // Column information is available after the execution, before any move to a row.
        ASSERT_EQ(QTGetFieldInfo(qt, nullptr, 1, &info), QT_SUCCESS);
        EXPECT_EQ(info.valueType, c.valueType) << c.declared << " (SQL type " << info.sqlType << ")";
        EXPECT_STREQ(info.table, "typed") << c.declared;
        ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);
        EXPECT_EQ(Text(1), c.text) << c.declared;
    }
}

TEST_F(PostgresTest, CatalogueQueriesSeeTheServersTables)
{
    Run({"create table catalogued (id integer, city varchar(20))",
         "insert into catalogued values (1, 'Oslo'), (2, 'Bergen'), (3, 'Oslo')"});
    QTLIST* list = nullptr;
    ASSERT_EQ(QTListTables(qt, nullptr, &list), QT_SUCCESS) << LastExplanation(qt);
    // Other tests leave tables in the same database, so only a valid position is asked for, not a
    // particular one.
    EXPECT_GE(QTListLocateItem(list, "catalogued", 0), 0);
    // The copy still points at the login in source, which outlives it. Table and field are then
    // filled in to narrow each query.
    QTConnectInfo ci = source.info;
    strcpy(ci.table, "catalogued");
    ASSERT_EQ(QTListFields(qt, &ci, &list), QT_SUCCESS);
    EXPECT_EQ(QTListCountItems(list), 2);
    strcpy(ci.field, "city");
    // Three rows hold two cities: each must come once, in alphabetical order, although Oslo was
    // inserted first.
    ASSERT_EQ(QTFetchColumn(qt, &ci, 1, 1, &list), QT_SUCCESS);
    ASSERT_EQ(QTListCountItems(list), 2);
    EXPECT_STREQ(QTListGetItemPtr(list, 0), "Bergen");
    EXPECT_STREQ(QTListGetItemPtr(list, 1), "Oslo");
}

TEST_F(PostgresTest, ManyRowsArePagedThroughTheCache)
{
    Run({"create table series as select g as n from generate_series(1, 500) g"});
    ASSERT_EQ(QTSetSQL(qt, "select n from series order by n", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    ASSERT_EQ(QTSetFetchBatchSize(qt, 50), QT_SUCCESS);
    // In batches of 50, row 321 lies in the seventh, rows 301 to 350, so fetching stops at 350.
    ASSERT_EQ(QTPosRow(qt, 321), QT_SUCCESS);
    EXPECT_EQ(Long(1), 321);
    EXPECT_EQ(qt->lastFetched, 350);
    // Row 33 was passed on the way to 321, so this goes back within the rows already fetched.
    ASSERT_EQ(QTPosRow(qt, 33), QT_SUCCESS);
    EXPECT_EQ(Long(1), 33);
    ASSERT_EQ(QTLastRow(qt), QT_SUCCESS);
    LONG rows = 0;
    QTRows(qt, &rows);
    EXPECT_EQ(rows, 500);
}

}  // namespace
