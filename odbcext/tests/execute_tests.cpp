// Statements: named parameters bound safely, prepared and direct execution,
// result descriptions and the catalogue queries.
#include "qtfixture.h"
#include "qtinternal.h"

using namespace qttest;

namespace {

class ExecuteTest : public SqliteTest {
protected:
    void SetUp() override
    {
        // The base class must run first, since the statements below need its connection.
        SqliteTest::SetUp();
        // The values of a are stored out of order, so a query that relies on order must say so.
        // One name contains a quote and one is null, which the binding tests use.
        Run({"create table t (a integer, b integer, name varchar(20))",
             "insert into t values (1, 5, 'one')", "insert into t values (5, 2, 'five')",
             "insert into t values (3, 3, 'O''Brien')", "insert into t values (4, 4, NULL)"});
    }

    // Runs the object's text with the given parameter values and answers the
    // values of the first column, or "<status n>" when it fails.
    std::vector<std::string> Rows(const std::string& sql, std::vector<std::string> values)
    {
        std::vector<std::string> out;
        // Setting the text already finds the parameters and prepares the statement, so a mistake
        // in the SQL shows here and not at execution.
        if (QTSetSQL(qt, sql.c_str(), 0) != QT_SUCCESS)
            return {"<set " + std::to_string(LastCode(qt)) + ">"};
        // Parameters are numbered from 1, in the order in which their names first appear in the
        // text.
        for (size_t i = 0; i < values.size(); i++)
            if (QTSetParameterValue(qt, (LONG)i + 1, values[i].c_str(), 0) != QT_SUCCESS)
                return {"<param " + std::to_string(LastCode(qt)) + ">"};
        if (QTExecute(qt) != QT_SUCCESS)
            return {"<execute " + std::to_string(LastCode(qt)) + ">"};
        // Runs until QTNextRow no longer succeeds, normally at the end of the data. For an insert,
        // update or delete the answer has no meaning, and the tests ignore it.
        while (QTNextRow(qt) == QT_SUCCESS)
            out.push_back(Text(1));
        return out;
    }
};

using Texts = std::vector<std::string>;

TEST_F(ExecuteTest, ANamedParameterStandsForEachOfItsOccurrences)
{
    // The single value 5 fills both places: row one matches by b = 5 and row five by a = 5. Two
    // separate parameters would leave the second without a value.
    EXPECT_EQ(Rows("select name from t where a = ?x? or b = ?x? order by a", {"5"}),
              (Texts{"one", "five"}));
    LONG n = 0;
    QTNumParameters(qt, &n);
    EXPECT_EQ(n, 1);
    char* name = nullptr;
    QTGetParameterNamePtr(qt, 1, &name);
    EXPECT_STREQ(name, "x");
    char* value = nullptr;
    QTGetParameterValue(qt, 1, &value);
    EXPECT_STREQ(value, "5");
    // The text has two markers but one parameter, so number 2 does not exist.
    EXPECT_EQ(QTSetParameterValue(qt, 2, "1", 0), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_BADP);
}

// A statement, its parameter values in order, and the first column of the rows it must give.
struct BindCase {
    const char* sql;
    std::vector<std::string> values;
    Texts rows;
};

TEST_F(ExecuteTest, AValueIsBoundAsTheLiteralItSpellsOrElseAsPlainText)
{
    const BindCase cases[] = {
        // One SQL literal: its kind and value.
        {"select name from t where a = ?x?", {"3"}, {"O'Brien"}},
        {"select name from t where a = ?x?", {" 3 "}, {"O'Brien"}},
        {"select name from t where a < ?x? order by a", {"2.5"}, {"one"}},
        {"select name from t where name = ?n?", {"'O''Brien'"}, {"O'Brien"}},
        {"select coalesce(?v?, 'none') from t where a = 1", {"NULL"}, {"none"}},
        {"select ?v? + 1 from t where a = 1", {"-4"}, {"-3"}},
        // Anything else is text and can never become SQL.
        {"select name from t where name = ?n?", {"five"}, {"five"}},
        {"select name from t where a = ?x?", {"1 or 1=1"}, {}},
        {"select name from t where name = ?n?", {"x' or 'a'='a"}, {}},
        {"select name from t where name = ?n?", {"O'Brien"}, {"O'Brien"}},
        {"select name from t where a = ?x?", {"3; delete from t"}, {}},
        {"select ?v? from t where a = 1", {"it's ?x? text"}, {"it's ?x? text"}},
    };
    // A value that reads as one literal is bound with that kind, so 3 and 3 with blanks around it
    // both find a = 3. The quoted literal loses its outer quotes, and O'Brien without them is no
    // literal and is bound as it stands, so both find the same row. The value 1 or 1=1 is compared
    // as one piece of text and matches nothing; as SQL it would give all four rows. A marker
    // inside a value is not replaced again.
    for (const BindCase& c : cases)
        EXPECT_EQ(Rows(c.sql, c.values), c.rows) << c.sql << " with " << c.values[0];
    EXPECT_EQ(Rows("select count(*) from t", {}), (Texts{"4"}));  // nothing was deleted
}

TEST_F(ExecuteTest, NamesMatchWholeAndALoneMarkerIsItsOwnParameter)
{
    // The names x and xy share a beginning and must still be two parameters. The single question
    // mark has no name and takes the third value, so only the row 1, 5, one fits.
    EXPECT_EQ(Rows("select name from t where a = ?x? and b = ?xy? and name = ?", {"1", "5", "one"}),
              (Texts{"one"}));
    LONG n = 0;
    QTNumParameters(qt, &n);
    ASSERT_EQ(n, 3);
    const char* names[] = {"x", "xy", "?"};
    for (LONG i = 1; i <= 3; i++) {
        char* name = nullptr;
        QTGetParameterNamePtr(qt, i, &name);
        EXPECT_STREQ(name, names[i - 1]);
    }
    // Names are compared without regard to case, so one value serves both markers. The row with a
    // = 4 has a null name, which shows as <null>.
    EXPECT_EQ(Rows("select name from t where a = ?X? or b = ?x?", {"4"}), (Texts{"<null>"}));
    QTNumParameters(qt, &n);
    EXPECT_EQ(n, 1);  // one parameter whatever the case
}

TEST_F(ExecuteTest, QuestionMarksInsideStringsAreNoParameters)
{
    // The marker inside the string literal stays as written, and only ?y? is bound. The value is a
    // quoted literal, so just the exclamation mark is appended.
    EXPECT_EQ(Rows("select '?x?' || ?y? from t where a = 1", {"'!'"}), (Texts{"?x?!"}));
    LONG n = 0;
    QTNumParameters(qt, &n);
    EXPECT_EQ(n, 1);
}

TEST_F(ExecuteTest, AParameterInEachKindOfStatementIsBound)
{
    // The answers of this insert and the update after it are not checked directly. The queries
    // that follow find the row as 10, 11, TEN only if both were bound correctly.
    Rows("insert into t (a, b, name) values (?a?, ?b?, ?n?)", {"10", "11", "'ten'"});
    Rows("update t set name = ?n? where a = ?a?", {"'TEN'", "10"});
    EXPECT_EQ(Rows("select name from t where a in (?p?, 99) and b between ?lo? and ?hi?",
                   {"10", "0", "20"}),
              (Texts{"TEN"}));
    EXPECT_EQ(Rows("select a from t where name like ?p?", {"'T%'"}), (Texts{"10"}));
    // The new row has b = 11 and is shut out by b < 11, so the largest remaining a is 5. Without a
    // working bound value in the subquery, 10 could come back.
    EXPECT_EQ(Rows("select a from t where a = (select max(a) from t where b < ?b?)", {"11"}),
              (Texts{"5"}));
    Rows("delete from t where a = ?a?", {"10"});
    EXPECT_EQ(Rows("select count(*) from t", {}), (Texts{"4"}));
}

TEST_F(ExecuteTest, TheSamePreparedQueryRunsTwiceAndSeesNewRows)
{
    ASSERT_EQ(QTSetSQL(qt, "select count(*) from t", 0), QT_SUCCESS);
    DWORD status = 0;
    QTGetStatus(qt, &status);
    // The statement is prepared as soon as the text is set, before any execution.
    EXPECT_TRUE(status & QTST_PREPARED);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);
    EXPECT_EQ(Text(1), "4");
    Run({"insert into t values (9, 9, 'nine')"});
    // Runs again without setting the text anew. The earlier result is still open, so it has to
    // give way, and the count must rise from 4 to 5 instead of repeating the old row.
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS) << LastExplanation(qt);
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);
    EXPECT_EQ(Text(1), "5");
}

TEST_F(ExecuteTest, ExecuteRunsTheObjectsTextNotTheLastDirectStatement)
{
    ASSERT_EQ(QTSetSQL(qt, "select name from t where a = 1", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecuteStmt(qt, "select name from t where a = 5", 0), QT_SUCCESS);
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);
    EXPECT_EQ(Text(1), "five");
    // The direct statement replaced the result but not the object's own text, so this run must go
    // back to a = 1.
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);
    EXPECT_EQ(Text(1), "one");
}

TEST_F(ExecuteTest, AStatementWithoutResultLeavesThePreviousResultAsItWas)
{
    ASSERT_EQ(QTSetSQL(qt, "select a from t order by a", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    // The SQLite driver ends a pending cursor when its connection runs
    // another statement, so the rows are cached first.
    ASSERT_EQ(QTLastRow(qt), QT_SUCCESS);
    ASSERT_EQ(QTExecuteStmt(qt, "update t set b = 0", 0), QT_SUCCESS);
    // Row 2 in order of a is 3, from the sequence 1, 3, 4, 5. The position, the column count and
    // the row count still belong to the select, not to the update.
    ASSERT_EQ(QTPosRow(qt, 2), QT_SUCCESS) << LastCode(qt);
    EXPECT_EQ(Long(1), 3);
    LONG columns = 0, rows = 0;
    QTColumns(qt, &columns);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(QTRows(qt, &rows), QT_SUCCESS);
    EXPECT_EQ(rows, 4);
}

TEST_F(ExecuteTest, ADriverErrorIsRecordedWithItsTextAndTheTextIsDropped)
{
    // The unknown column is caught when the text is prepared, so setting it already fails.
    EXPECT_EQ(QTSetSQL(qt, "select nosuch from t", 0), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_ODBC);
    EXPECT_EQ(LastMessage(qt), "ODBC could not complete the requested operation.");
    EXPECT_NE(LastExplanation(qt).find("nosuch"), std::string::npos) << LastExplanation(qt);
    EXPECT_EQ(qt->sql, nullptr);
    // The failed text was dropped, so there is nothing to run. The answer is QT_NOEX and not a
    // repeat of the driver's error.
    EXPECT_EQ(QTExecute(qt), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_NOEX);
    EXPECT_EQ(QTExecuteStmt(qt, "select * from nowhere", 0), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_ODBC);
}

TEST_F(ExecuteTest, TheResultColumnsAreDescribed)
{
    Run({"create table d (id integer not null, label varchar(12), amount double, born date)"});
    ASSERT_EQ(QTSetSQL(qt, "select id, label, amount, born, id + 1 from d", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    LONG columns = 0;
    QTColumns(qt, &columns);
    ASSERT_EQ(columns, 5);
    // What each column must report. An sqlType of 0 means that the types are not checked, which is
    // used for the expression, since it has no declared type and belongs to no table.
    struct Want {
        const char* name;
        LONG sqlType;
        LONG valueType;
        const char* table;
    } want[] = {{"id", SQL_INTEGER, QT_LONG, "d"},
                {"label", SQL_VARCHAR, QT_TEXT, "d"},
                {"amount", SQL_DOUBLE, QT_DOUBLE, "d"},
                {"born", SQL_DATE, QT_DATE, "d"},
                {"id + 1", 0, 0, ""}};
    for (LONG c = 1; c <= columns; c++) {
        QTColumnInfo info{};
        ASSERT_EQ(QTGetFieldInfo(qt, nullptr, c, &info), QT_SUCCESS);
        EXPECT_STREQ(info.name, want[c - 1].name);
        if (want[c - 1].sqlType) {
            EXPECT_EQ(info.sqlType, want[c - 1].sqlType) << info.name;
            EXPECT_EQ(info.valueType, want[c - 1].valueType) << info.name;
        }
        EXPECT_STREQ(info.table, want[c - 1].table) << info.name;
    }
    QTColumnInfo info{};
    QTGetFieldInfo(qt, nullptr, 2, &info);
    EXPECT_EQ(info.length, 12);
    EXPECT_EQ(info.typeFlags, 4);
    EXPECT_EQ(QTGetFieldInfo(qt, nullptr, 6, &info), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_INVC);
    LONG id = 0;
    // The search ignores case and answers the number of the column counted from 1, so AMOUNT is 3.
    EXPECT_EQ(QTFindFieldId(qt, "AMOUNT", &id), QT_SUCCESS);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(QTFindFieldId(qt, "missing", &id), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_INVC);
}

TEST_F(ExecuteTest, CatalogueQueriesListTablesFieldsAndColumnValues)
{
    Run({"create table customers (id integer, city varchar(20))",
         "insert into customers values (1, 'Oslo'), (2, 'Bergen'), (3, 'Oslo'), (4, NULL), (5, 'Aas')"});
    QTLIST* list = nullptr;
    ASSERT_EQ(QTListTables(qt, nullptr, &list), QT_SUCCESS);
    // Only the presence of the tables is checked, as any position from 0 up will do. The list may
    // hold other tables, and their order is not fixed here.
    EXPECT_GE(QTListLocateItem(list, "customers", 0), 0);
    EXPECT_GE(QTListLocateItem(list, "t", 0), 0);
    QTListFree(list);

    QTConnectInfo ci = source.info;
    strcpy(ci.table, "customers");
    ASSERT_EQ(QTListFields(qt, &ci, &list), QT_SUCCESS);
    ASSERT_EQ(QTListCountItems(list), 2);
    EXPECT_STREQ(QTListGetItemPtr(list, 1), "city");
    QTFree(list);

    strcpy(ci.field, "city");
    ASSERT_EQ(QTFetchColumn(qt, &ci, 2, 1, &list), QT_SUCCESS);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> values;
    for (LONG i = 0; i < QTListCountItems(list); i++)
        values.push_back(QTListGetItemPtr(list, i));
    // Five rows give three values: Oslo appears once although it is stored twice, the null is left
    // out, and the rest keep the order in which they were stored.
    EXPECT_EQ(values, (Texts{"Oslo", "Bergen", "Aas"}));
    ASSERT_EQ(QTFirstValue(qt, &ci, 1, 0, &list), QT_SUCCESS);
    ASSERT_EQ(QTListCountItems(list), 1);
    // A single item, and it is Aas, which sorts first although it was stored last.
    EXPECT_STREQ(QTListGetItemPtr(list, 0), "Aas");

    QTColumnInfo info{};
    // With a source and table given, the call describes a column of that table and not of the
    // object's current result.
    ASSERT_EQ(QTGetFieldInfo(qt, &ci, 2, &info), QT_SUCCESS);
    EXPECT_STREQ(info.name, "city");
    EXPECT_EQ(info.conversionType, QT_TEXT);
    EXPECT_EQ(QTGetFieldInfo(qt, &ci, 3, &info), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_INVC);

    strcpy(ci.table, "nosuchtable");
    EXPECT_EQ(QTListFields(qt, &ci, &list), QT_FAIL);
    // An unknown table is reported as having no columns and not as a driver error.
    EXPECT_EQ(LastCode(qt), QT_NCOL);
}

TEST_F(ExecuteTest, ListingAnUnregisteredSourceRegistersItOnlyForTheCall)
{
    Source other = SqliteSource("listing");
    // Only the name of the source differs. With the path pointing at the fixture's file, finding
    // table t shows that the temporary connection really opened that database.
    memcpy(other.info.path, source.info.path, sizeof(other.info.path));  // the same file
    QTLIST* list = nullptr;
    ASSERT_EQ(QTListTables(qt, &other.info, &list), QT_SUCCESS) << LastExplanation(qt);
    EXPECT_GE(QTListLocateItem(list, "t", 0), 0);
    char driver[64];
    GetPrivateProfileStringA(other.info.dataSource, "Driver", "", driver, sizeof(driver), "odbc.ini");
    EXPECT_STREQ(driver, "");  // the temporary registration is gone again
    EXPECT_EQ(qt->connection->refCount, 1);  // and the object's own connection is back
    char name[64];
    QTGetDataSourceName(qt, sizeof(name), name);
    EXPECT_STREQ(name, source.info.dataSource);
}

TEST_F(ExecuteTest, ColumnValueQueriesTakeOnlyNamesNeverSql)
{
    QTConnectInfo ci = source.info;
    strcpy(ci.table, "t");
    QTLIST* list = nullptr;
    // None of these is a single plain name: a second statement, an expression, an empty name and a
    // name with a blank. QT_BADP shows that they are refused by the library, since an error from
    // the driver would be QT_ODBC.
    const char* fields[] = {"name from t; drop table t; --", "name,(select 1)", "", "a b"};
    for (const char* field : fields) {
        strcpy(ci.field, field);
        EXPECT_EQ(QTFetchColumn(qt, &ci, 0, 0, &list), QT_FAIL) << field;
        EXPECT_EQ(LastCode(qt), QT_BADP) << field;
    }
    // A name in double quotes is still one name and is accepted. Three of the four rows have a
    // name, so the null one is left out.
    strcpy(ci.field, "\"name\"");
    EXPECT_EQ(QTFetchColumn(qt, &ci, 1, 0, &list), QT_SUCCESS);
    EXPECT_EQ(QTListCountItems(list), 3);
}

TEST_F(ExecuteTest, ExecutingWithoutAConnectionKeepsTheTextForLater)
{
    QTObject* other = nullptr;
    ASSERT_EQ(QTCreate(1, nullptr, nullptr, &other), QT_SUCCESS);
    // The call fails because nothing can be prepared without a connection, but the text has been
    // read and kept, as the parameter count of 1 shows.
    EXPECT_EQ(QTSetSQL(other, "select name from t where a = ?x?", 0), QT_FAIL);
    EXPECT_EQ(LastCode(other), QT_NCON);
    LONG n = 0;
    QTNumParameters(other, &n);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(QTConnectTo(other, &source.info), QT_SUCCESS);
    QTSetParameterValue(other, 1, "5", 0);
    // The kept text is prepared and run now, without being set again after the connect.
    ASSERT_EQ(QTExecute(other), QT_SUCCESS);
    ASSERT_EQ(QTNextRow(other), QT_SUCCESS);
    char name[16];
    QTFetch(other, 1, sizeof(name), name, nullptr);
    EXPECT_STREQ(name, "five");
    // This object was made by the test and not by the fixture, so the test has to destroy it.
    QTDestroy(other);
}

}  // namespace
