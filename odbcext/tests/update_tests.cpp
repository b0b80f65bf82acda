// Generated row updates: changed cells written back per table, the row found
// by its fetched values (re-selected first), the add-row inserted, rows
// deleted; values always bound, so a value with SQL in it stays a value.
#include "qtfixture.h"
#include "qtinternal.h"

using namespace qttest;

namespace {

// Only the pointer is stored, so the text must outlive the value; string literals do. The length
// stays 0 from the initialiser. A null pointer is usable only once the caller also changes the
// indicator to QT_NULL_VALUE.
QTValue TextValue(const char* text)
{
    QTValue v{};
    v.type = QT_TEXT;
    v.indicator = QT_VALUE_PRESENT;
    v.v.p = const_cast<char*>(text);
    return v;
}

// A present fixed-size value of `type`; `set` fills it.
template <typename Set>
QTValue FixedValue(LONG type, LONG length, Set set)
{
    QTValue v{};
    v.type = type;
    v.indicator = QT_VALUE_PRESENT;
    v.length = length;
    set(v);
    return v;
}

// The lambda captures n by value and fills the union member that matches QT_LONG; type, length and
// member have to agree.
QTValue LongValue(LONG n) { return FixedValue(QT_LONG, 4, [n](QTValue& v) { v.v.l = n; }); }
QTValue DoubleValue(double d) { return FixedValue(QT_DOUBLE, 8, [d](QTValue& v) { v.v.d = d; }); }

// Runs on a query object of its own, so the tested object's result stays.
class Other {
public:
    // The source is copied because QTConnectTo is handed a pointer to a non-const info while s is
    // const. The checks are EXPECT, since the ASSERT macros return from the function and cannot be
    // used in a constructor.
    explicit Other(const Source& s)
    {
        EXPECT_EQ(QTCreate(1, nullptr, nullptr, &qt), QT_SUCCESS);
        Source copy = s;
        EXPECT_EQ(QTConnectTo(qt, &copy.info), QT_SUCCESS);
    }
    ~Other() { QTDestroy(qt); }
    void Run(const char* sql) { EXPECT_EQ(QTExecuteStmt(qt, sql, 0), QT_SUCCESS) << LastExplanation(qt); }
    // The rows of `sql`, each as "a|b|..." (null as <null>).
    std::vector<std::string> Rows(const char* sql)
    {
        // A row (7, null) comes back as "7|<null>". A text that itself reads "<null>" would look
        // the same, so test data should avoid it.
        std::vector<std::string> rows;
        EXPECT_EQ(QTSetSQL(qt, sql, 0), QT_SUCCESS);
        EXPECT_EQ(QTExecute(qt), QT_SUCCESS) << LastExplanation(qt);
        LONG columns = 0;
        QTColumns(qt, &columns);
        while (QTNextRow(qt) == QT_SUCCESS) {
            std::string row;
            for (LONG c = 1; c <= columns; c++) {
                QTValue v{};
                v.type = QT_TEXT;
                // The fetch allocates the text, which is then owned here and given back with
                // QTFree after it has been copied into the row. A null value is recognised by its
                // indicator alone, and its pointer is neither read nor freed.
                QTFetchAllocate(qt, c, &v);
                row += (c > 1 ? "|" : "") +
                       std::string(v.indicator == QT_NULL_VALUE ? "<null>" : static_cast<char*>(v.v.p));
                if (v.indicator != QT_NULL_VALUE)
                    QTFree(v.v.p);
            }
            rows.push_back(row);
        }
        return rows;
    }
    QTObject* qt = nullptr;
};

using Rows = std::vector<std::string>;

// Tests shared by SQLite and PostgreSQL.
class UpdateTest : public QueryTest {
protected:
    // Brings the database to a known state: people holds 7 O'Brien and 8 Ann, and notes holds one
    // row for 7. The source is kept so that a test can open an Other on the same database. A table
    // created by a test that also runs on PostgreSQL has to be in the drop list below, or the
    // second run would find it already there.
    void Connect(const Source& s)
    {
        source = s;
        ASSERT_EQ(QTConnectTo(qt, &source.info), QT_SUCCESS) << LastExplanation(qt);
        // The result is ignored on purpose, as the table does not exist on a first run.
        QTExecuteStmt(qt, "drop table people", 0);
        // A server keeps the tables of earlier tests.
        for (const char* table : {"notes", "checked_t", "defaults_t", "num_t"})
            QTExecuteStmt(qt, ("drop table " + std::string(table)).c_str(), 0);
        Run({"create table people (id integer, name varchar(20), seq integer)",
             "insert into people values (7, 'O''Brien', 1)",
             "insert into people values (8, 'Ann', 2)",
             "create table notes (pid integer, note varchar(30))",
             "insert into notes values (7, 'first')"});
    }
    // Leaves the object on the first row, which the tests then change with Set. An ASSERT that
    // fails here returns from this helper only; the calling test goes on. The statement must yield
    // at least one row.
    void Select(const char* sql)
    {
        ASSERT_EQ(QTSetSQL(qt, sql, 0), QT_SUCCESS);
        ASSERT_EQ(QTExecute(qt), QT_SUCCESS) << LastExplanation(qt);
        ASSERT_EQ(QTFirstRow(qt), QT_SUCCESS);
    }
    // Taking the value by copy gives it an address, so temporaries such as LongValue(42) can be
    // passed directly. It changes the cell in the object only; the database sees it at
    // QTUpdateRow.
    void Set(LONG column, QTValue v) { ASSERT_EQ(QTSetValue(qt, column, &v), QT_SUCCESS) << LastCode(qt); }

    void WritesTheChangedCellBound()
    {
        // The id is selected along with the name, so the fetched values single out one row of
        // people.
        Select("select id, name from people where id = 7");
        // A value that would end the text and start a statement if pasted.
        Set(2, TextValue("x';drop table people"));
        EXPECT_EQ(Text(2), "x';drop table people");  // the changed value reads back
        ASSERT_EQ(QTUpdateRow(qt, 1), QT_SUCCESS) << LastCode(qt) << LastExplanation(qt);
        // Reading through a second connection shows what reached the database rather than what the
        // tested object keeps in its cache.
        Other other(source);
        EXPECT_EQ(other.Rows("select id, name from people order by id"),
                  (Rows{"7|x';drop table people", "8|Ann"}));
        // Written: the new value is now the fetched one; another write finds it.
        EXPECT_EQ(QTUpdateRow(qt, 1), QT_FAIL);
        // With no cell changed since the last write there is nothing to send, and that is answered
        // as a failure with its own code.
        EXPECT_EQ(LastCode(qt), QT_RUNC);
        Set(2, TextValue("O'Brien"));
        ASSERT_EQ(QTUpdateRow(qt, 1), QT_SUCCESS) << LastExplanation(qt);
        EXPECT_EQ(other.Rows("select name from people where id = 7"), (Rows{"O'Brien"}));
    }

    // The integer counterpart of the text test: only Ann's seq goes from 2 to 42, and row 7 keeps
    // its 1.
    void WritesNumbers()
    {
        Select("select id, seq from people where id = 8");
        Set(2, LongValue(42));
        // Row 0 is accepted in place of a row number and writes the row Select left current, here
        // the only one fetched.
        ASSERT_EQ(QTUpdateRow(qt, 0), QT_SUCCESS) << LastExplanation(qt);
        Other other(source);
        EXPECT_EQ(other.Rows("select id, seq from people order by id"), (Rows{"7|1", "8|42"}));
    }

    // The row is looked up by the values fetched earlier, 7 and O'Brien. Once the other connection
    // has renamed it, no row matches, so both the check and the write answer QT_NODA and the other
    // user's value survives.
    void AnotherUsersChangeStopsTheWrite()
    {
        Select("select id, name from people where id = 7");
        Other other(source);
        other.Run("update people set name = 'Changed' where id = 7");
        SHORT changed = 0;
        // A changed row is reported twice over: the call fails and the flag is set to 1. An
        // unchanged row answers success and 0, as UnchangedAndMissingRows checks.
        EXPECT_EQ(QTHasRowChanged(qt, 1, &changed), QT_FAIL);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(LastCode(qt), QT_NODA);
        Set(2, TextValue("Mine"));
        EXPECT_EQ(QTUpdateRow(qt, 1), QT_FAIL);
        EXPECT_EQ(LastCode(qt), QT_NODA);
        EXPECT_EQ(other.Rows("select name from people where id = 7"), (Rows{"Changed"}));
    }

    // Only the name is set on the add-row. The id and seq columns have no default in people, so
    // they read back as null.
    void InsertsTheAddRow()
    {
        Select("select id, name, seq from people order by id");
        ASSERT_EQ(QTAddRow(qt), QT_SUCCESS);
        Set(2, TextValue("New'comer"));
        ASSERT_EQ(QTUpdateRow(qt, DB_POSADDROW), QT_SUCCESS) << LastExplanation(qt);
        EXPECT_EQ(qt->addRow, nullptr);  // detached once written
        Other other(source);
        // Ordered by name because it is the one column filled in all three rows. Ordering by id
        // would put the null first on SQLite but last on PostgreSQL, and the expected list could
        // not be shared.
        EXPECT_EQ(other.Rows("select id, name, seq from people order by name"),
                  (Rows{"8|Ann|2", "<null>|New'comer|<null>", "7|O'Brien|1"}));
    }

    // The join gives one row, as notes has an entry for 7 only. Cell 2 belongs to people and cell
    // 4 to notes, so a single QTUpdateRow has to reach both tables.
    void TwoTablesTwoStatements()
    {
        // Qualified columns count as expressions: plain names find their tables.
        Select("select id, name, pid, note from people, notes where id = pid");
        Set(2, TextValue("Brian"));
        Set(4, TextValue("second"));
        ASSERT_EQ(QTUpdateRow(qt, 1), QT_SUCCESS) << LastExplanation(qt);
        Other other(source);
        EXPECT_EQ(other.Rows("select name from people where id = 7"), (Rows{"Brian"}));
        EXPECT_EQ(other.Rows("select note from notes"), (Rows{"second"}));
    }

    // Distinguishes a cell never set from one set to null. Row 1 leaves seq alone and gets the
    // default 5; row 2 sets seq to null and gets null, not 5. Its name is left unset too, and is
    // null because that column has no default.
    void InsertLeavesUnsetColumnsToTheirDefaults()
    {
        // The row with id 0 is there because Select insists on a first row before the add-row can
        // be tried.
        Run({"create table defaults_t (id integer, name varchar(20), seq integer default 5)",
             "insert into defaults_t values (0, 'Zero', 0)"});
        Select("select id, name, seq from defaults_t");
        ASSERT_EQ(QTAddRow(qt), QT_SUCCESS);
        Set(1, LongValue(1));
        Set(2, TextValue("One"));
        ASSERT_EQ(QTUpdateRow(qt, DB_POSADDROW), QT_SUCCESS) << LastExplanation(qt);
        ASSERT_EQ(QTAddRow(qt), QT_SUCCESS);
        Set(1, LongValue(2));
        QTValue null = TextValue(nullptr);
        // TextValue marks its value as present, so the indicator has to be overwritten for the
        // cell to count as null.
        null.indicator = QT_NULL_VALUE;
        Set(3, null);  // a null set on purpose is written as null
        ASSERT_EQ(QTUpdateRow(qt, DB_POSADDROW), QT_SUCCESS) << LastExplanation(qt);
        Other other(source);
        EXPECT_EQ(other.Rows("select id, name, seq from defaults_t order by id"),
                  (Rows{"0|Zero|0", "1|One|5", "2|<null>|<null>"}));
    }

    // The second table refuses its part of the row: the first table's part
    // is not left written while the cells say nothing was.
    void ALaterTableFailingLeavesNoTableWritten()
    {
        // The check is what makes the second write fail: 99 breaks n < 10, while 3, used further
        // down, passes it.
        Run({"create table checked_t (pid integer, n integer check (n < 10))",
             "insert into checked_t values (7, 1)"});
        Select("select id, name, pid, n from people, checked_t where id = pid");
        Set(2, TextValue("Brian"));
        Set(4, LongValue(99));
        EXPECT_EQ(QTUpdateRow(qt, 1), QT_FAIL);
        EXPECT_EQ(LastCode(qt), QT_NOEX);
        // Both cells are back at their fetched values, including the name, whose own update was
        // acceptable.
        EXPECT_EQ(Text(2), "O'Brien");
        EXPECT_EQ(Long(4), 1);
        Other other(source);
        EXPECT_EQ(other.Rows("select name from people where id = 7"), (Rows{"O'Brien"}));
        SHORT autoCommit = 0;
        ASSERT_EQ(QTIsAutoCommit(qt, nullptr, &autoCommit), QT_SUCCESS);
        EXPECT_EQ(autoCommit, 1);  // the connection commits by itself again
        // And the same row, written whole, lands in both tables.
        Set(2, TextValue("Brian"));
        // The failed write dropped both changes, so each cell is set anew before the retry.
        Set(4, LongValue(3));
        ASSERT_EQ(QTUpdateRow(qt, 1), QT_SUCCESS) << LastExplanation(qt);
        EXPECT_EQ(other.Rows("select name, n from people, checked_t where id = pid"), (Rows{"Brian|3"}));
    }

    // Under the caller's own transaction the table already written stays
    // written there, and its cell keeps the value written.
    void UnderTheCallersTransactionWrittenTablesKeepTheirValues()
    {
        Run({"create table checked_t (pid integer, n integer check (n < 10))",
             "insert into checked_t values (7, 1)"});
        Select("select id, name, pid, n from people, checked_t where id = pid");
        // Switched off after the select and before the changes, so the failing write runs inside a
        // transaction that the caller has to end.
        ASSERT_EQ(QTSetAutoCommit(qt, nullptr, 0), QT_SUCCESS);
        Set(2, TextValue("Brian"));
        Set(4, LongValue(99));
        EXPECT_EQ(QTUpdateRow(qt, 1), QT_FAIL);
        // The two cells now differ in outcome: the name shows what was written to people, while n
        // falls back to its fetched 1 because checked_t refused 99.
        EXPECT_EQ(Text(2), "Brian");
        EXPECT_EQ(Long(4), 1);
        // The rollback comes before auto-commit is restored, since ODBC commits an open
        // transaction when auto-commit is switched on.
        EXPECT_EQ(QTTransactions(qt, DB_ROLLBACK), QT_SUCCESS);
        ASSERT_EQ(QTSetAutoCommit(qt, nullptr, 1), QT_SUCCESS);
    }

    // The text for x has 16 characters while a double takes 8 bytes. Cut to 8 it would be
    // 3.141592, and the product below would read 3141.592 instead of 3141.59265358979.
    void NumbersAreWrittenWholeWhateverTheColumnsSize()
    {
        Run({"create table num_t (id integer, amount numeric(10,2), x float)",
             "insert into num_t values (1, 0, 0)"});
        Select("select id, amount, x from num_t");
        Set(2, DoubleValue(12.34));
        // A number given as text longer than the float's binary size.
        Set(3, TextValue("3.14159265358979"));
        ASSERT_EQ(QTUpdateRow(qt, 1), QT_SUCCESS) << LastCode(qt) << LastExplanation(qt);
        Other other(source);
        // Scaling in SQL brings the decimals into plain view: 12.34 * 100 is 1234, so a lost
        // fraction would show as 1200.
        EXPECT_EQ(other.Rows("select amount * 100, x * 1000 from num_t"), (Rows{"1234|3141.59265358979"}));
    }

    // Filled by Connect; empty before that, so an Other may be opened only afterwards.
    Source source{""};
};

// Runs the shared tests on SQLite and carries the tests that exist for SQLite alone.
class SqliteUpdateTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        Connect(SqliteSource(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
};

class PostgresUpdateTest : public UpdateTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so without a server neither the base set-up nor
        // the test body runs.
        if (!HavePostgres())
            GTEST_SKIP() << "no PostgreSQL server";
        UpdateTest::SetUp();
        Connect(PostgresSource());
    }
};

// The bodies live in UpdateTest so that both databases run the same steps. A new shared method
// does nothing until it is registered here, once for each fixture.
TEST_F(SqliteUpdateTest, WritesTheChangedCellBound) { WritesTheChangedCellBound(); }
TEST_F(SqliteUpdateTest, WritesNumbers) { WritesNumbers(); }
TEST_F(SqliteUpdateTest, AnotherUsersChangeStopsTheWrite) { AnotherUsersChangeStopsTheWrite(); }
TEST_F(SqliteUpdateTest, InsertsTheAddRow) { InsertsTheAddRow(); }
TEST_F(SqliteUpdateTest, TwoTablesTwoStatements) { TwoTablesTwoStatements(); }
TEST_F(PostgresUpdateTest, WritesTheChangedCellBound) { WritesTheChangedCellBound(); }
TEST_F(PostgresUpdateTest, WritesNumbers) { WritesNumbers(); }
TEST_F(PostgresUpdateTest, AnotherUsersChangeStopsTheWrite) { AnotherUsersChangeStopsTheWrite(); }
TEST_F(PostgresUpdateTest, InsertsTheAddRow) { InsertsTheAddRow(); }
TEST_F(PostgresUpdateTest, TwoTablesTwoStatements) { TwoTablesTwoStatements(); }
TEST_F(SqliteUpdateTest, InsertLeavesUnsetColumnsToTheirDefaults) { InsertLeavesUnsetColumnsToTheirDefaults(); }
TEST_F(PostgresUpdateTest, InsertLeavesUnsetColumnsToTheirDefaults) { InsertLeavesUnsetColumnsToTheirDefaults(); }
TEST_F(SqliteUpdateTest, ALaterTableFailingLeavesNoTableWritten) { ALaterTableFailingLeavesNoTableWritten(); }
TEST_F(PostgresUpdateTest, ALaterTableFailingLeavesNoTableWritten) { ALaterTableFailingLeavesNoTableWritten(); }
TEST_F(SqliteUpdateTest, UnderTheCallersTransactionWrittenTablesKeepTheirValues)
{
    UnderTheCallersTransactionWrittenTablesKeepTheirValues();
}
TEST_F(PostgresUpdateTest, UnderTheCallersTransactionWrittenTablesKeepTheirValues)
{
    UnderTheCallersTransactionWrittenTablesKeepTheirValues();
}
TEST_F(SqliteUpdateTest, NumbersAreWrittenWholeWhateverTheColumnsSize) { NumbersAreWrittenWholeWhateverTheColumnsSize(); }
TEST_F(PostgresUpdateTest, NumbersAreWrittenWholeWhateverTheColumnsSize) { NumbersAreWrittenWholeWhateverTheColumnsSize(); }

// Column 1 is computed, so there is no table column to write it to; column 9 is beyond the two
// selected. QTSetValue is called directly because Set asserts success.
TEST_F(SqliteUpdateTest, ExpressionsAndReadOnlyAnswerNotUpdatable)
{
    Select("select id + 1, name from people where id = 7");
    QTValue v = LongValue(1);
    EXPECT_EQ(QTSetValue(qt, 1, &v), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_RDON);
    EXPECT_EQ(QTSetValue(qt, 9, &v), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_BADP);
    // Set on the object after the select: column 2 is an ordinary column, so the refusal that
    // follows comes from the flag alone.
    qt->flags |= QTF_READONLY;
    QTValue t = TextValue("x");
    EXPECT_EQ(QTSetValue(qt, 2, &t), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_RDON);
}

TEST_F(SqliteUpdateTest, UnchangedAndMissingRows)
{
    Select("select id, name from people order by id");
    EXPECT_EQ(QTUpdateRow(qt, 1), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_RUNC);
    // Starts at 1 so that the 0 expected below can only come from the call.
    SHORT changed = 1;
    EXPECT_EQ(QTHasRowChanged(qt, 2, &changed), QT_SUCCESS);
    EXPECT_EQ(changed, 0);
    // People has two rows, so row 3 does not exist.
    EXPECT_EQ(QTHasRowChanged(qt, 3, &changed), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_CARR);
    EXPECT_EQ(QTUpdateRow(qt, DB_POSADDROW), QT_FAIL);  // no add-row
    EXPECT_EQ(LastCode(qt), QT_BADP);
}

// A second, identical Ann makes the fetched values match two rows. An update by those values would
// change both, so it is refused with QT_NUNQ and neither is touched.
TEST_F(SqliteUpdateTest, ARowThatIsNotUniqueIsNotWritten)
{
    Run({"insert into people values (8, 'Ann', 2)"});
    Select("select id, name from people where id = 8");
    Set(2, TextValue("Anna"));
    EXPECT_EQ(QTUpdateRow(qt, 1), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_NUNQ);
    Other other(source);
    EXPECT_EQ(other.Rows("select name from people where id = 8"), (Rows{"Ann", "Ann"}));
}

TEST_F(SqliteUpdateTest, AFailedWriteDropsTheChanges)
{
    Run({"create table strict_t (id integer, n integer check (n < 10))",
         "insert into strict_t values (1, 1)"});
    Select("select id, n from strict_t");
    Set(2, LongValue(99));
    EXPECT_EQ(QTUpdateRow(qt, 1), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_NOEX);
    EXPECT_EQ(Long(2), 1);  // back to the fetched value
    // Trying again without setting a cell answers "nothing changed", which proves the rejected 99
    // is no longer pending.
    EXPECT_EQ(QTUpdateRow(qt, 1), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_RUNC);
}

// The fetched text differs from the stored one: 'abc  ' is kept as abc and '' as null. SQLite
// compares texts without ignoring trailing blanks, so a plain comparison with the cached values
// would miss both rows. The writes succeed only if the search allows for this.
TEST_F(SqliteUpdateTest, RowsWithTrailingBlanksOrEmptyTextsAreFoundAgain)
{
    Run({"create table pad_t (id integer, code varchar(10), note varchar(10))",
         "insert into pad_t values (1, 'abc  ', 'x')", "insert into pad_t values (2, '', 'y')"});
    Select("select id, code, note from pad_t order by id");
    EXPECT_EQ(Text(2), "abc");  // the cache keeps the text without its blanks
    Set(3, TextValue("one"));
    ASSERT_EQ(QTUpdateRow(qt, 1), QT_SUCCESS) << LastCode(qt) << LastExplanation(qt);
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);
    EXPECT_EQ(Text(2), "<null>");  // and an empty text as null
    Set(3, TextValue("two"));
    // Row 2 is the row QTNextRow moved to, the same one Set has just changed.
    ASSERT_EQ(QTUpdateRow(qt, 2), QT_SUCCESS) << LastCode(qt) << LastExplanation(qt);
    Other other(source);
    EXPECT_EQ(other.Rows("select note from pad_t order by id"), (Rows{"one", "two"}));
}

// Six characters are offered to a varchar(3). SQLite does not enforce declared lengths, so the
// refusal has to come before the database is asked, with a code other than the QT_NOEX of a
// rejected statement.
TEST_F(SqliteUpdateTest, ValuesLongerThanTheColumnAreNotBound)
{
    Run({"create table short_t (id integer, code varchar(3))", "insert into short_t values (1, 'abc')"});
    Select("select id, code from short_t");
    Set(2, TextValue("abcdef"));
    EXPECT_EQ(QTUpdateRow(qt, 1), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_UPDB);
}

}  // namespace
