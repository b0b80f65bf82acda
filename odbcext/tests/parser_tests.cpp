// The SQL parser as the query library sees it: parameters, the query kind, the
// select-list columns with their tables.
#include "qtfixture.h"
#include "qtinternal.h"

using namespace qttest;

namespace {

// Looks at the SQL parser through what QTSetSQL leaves in the query object: the parameter names,
// the select flag and the select list with a table for each column. The fixture creates t, t1 and
// t2 first, because matching columns to tables needs real ones. QTSetSQL also hands the text to
// the driver, so its answer mixes two verdicts; tests of pure parsing therefore ignore that answer
// or merely rule out QT_BADP.
class ParserTest : public SqliteTest {
protected:
    void SetUp() override
    {
        // The base class has to connect first, since the tables are created through its
        // connection.
        SqliteTest::SetUp();
        Run({"create table t (a integer, b integer, c integer)", "create table t1 (x integer, y integer)",
             "create table t2 (z integer)"});
    }
    std::vector<std::string> Parameters(const char* sql)
    {
        // Only QT_BADP is ruled out: names are collected even from a text the driver may refuse,
        // such as one with an unclosed parameter.
        EXPECT_NE(QTSetSQL(qt, sql, 0), QT_BADP);
        std::vector<std::string> out;
        LONG n = 0;
        QTNumParameters(qt, &n);
        // Parameters are numbered from 1.
        for (LONG i = 1; i <= n; i++) {
            char* name = nullptr;
            QTGetParameterNamePtr(qt, i, &name);
            // A std::string cannot be made from null, so a missing name becomes a visible marker.
            out.push_back(name ? name : "<null>");
        }
        return out;
    }
    // (column, table) of each select-list entry the parser made.
    std::vector<std::pair<std::string, std::string>> SelectList(const char* sql)
    {
        QTSetSQL(qt, sql, 0);
        std::vector<std::pair<std::string, std::string>> out;
        // Statements that are not queries have a count of 0 and give an empty result.
        for (LONG i = 0; i < qt->selectCount; i++) {
            const QTColumnInfo& e = qt->selectList[i];
            // An expression is shown by a marker, so the cases do not depend on the name stored
            // for it.
            out.emplace_back(e.flags & QTCOL_EXPRESSION ? "<expr>" : e.name, e.table);
        }
        return out;
    }
};

using Texts = std::vector<std::string>;
using Entries = std::vector<std::pair<std::string, std::string>>;

struct ParameterCase {
    const char* sql;
    // Expected names in order of first appearance.
    Texts names;
};

TEST_F(ParserTest, ParametersAreFoundWhereverTheyStandEachNameOnce)
{
    // Names are compared without regard to case and the first spelling wins, so ?X? and ?x? give
    // just "X". Two bare question marks give a single entry named "?", and one inside a quoted
    // text is no parameter.
    const ParameterCase cases[] = {
        {"select a, b from t where c = ?x?", {"x"}},
        {"select a from t where a = ?X? or b = ?x?", {"X"}},
        {"select a from t where a = ? and b = ?", {"?"}},
        {"select a from t where a = ?first? and b = ?second? and c = ?first?", {"first", "second"}},
        {"select a from t where a = ?open", {"open"}},
        {"insert into t (a, b) values (?a?, ?b?)", {"a", "b"}},
        {"update t set a = ?new? where b = ?old?", {"new", "old"}},
        {"delete from t where a in (?one?, ?two?)", {"one", "two"}},
        {"select a from t where a between ?lo? and ?hi?", {"lo", "hi"}},
        {"select a from t where a = (select max(x) from t1 where y < ?limit?)", {"limit"}},
        {"select '?x?', a from t", {}},
        {"select \"a\" from t where b = ?after?", {"after"}},  // past what the grammar reads
        {"select a from t where ?p? = 1 limit 5", {"p"}},
    };
    for (const ParameterCase& c : cases)
        EXPECT_EQ(Parameters(c.sql), c.names) << c.sql;
}

struct SelectCase {
    const char* sql;
    // Expected (column, table) pairs; an empty table means that none was assigned.
    Entries entries;
};

TEST_F(ParserTest, SelectListColumnsGetTheTablesThatHoldThem)
{
    // A star is expanded to the columns of all tables, in table order. A qualified name such as
    // t.a counts as an expression. In the case with t1 q, x loses its table to the alias while a
    // still finds t.
    const SelectCase cases[] = {
        {"select a, b from t where c = ?x?", {{"a", "t"}, {"b", "t"}}},
        {"select * from t1, t2", {{"x", "t1"}, {"y", "t1"}, {"z", "t2"}}},
        {"select x, z from t1, t2", {{"x", "t1"}, {"z", "t2"}}},
        {"select t.a from t", {{"<expr>", ""}}},
        {"select a + 1, b from t", {{"<expr>", ""}, {"b", "t"}}},
        {"select a from t x", {{"a", ""}}},  // an alias ends the table run
        {"select x, a from t1 q, t", {{"x", ""}, {"a", "t"}}},
        {"select count(*) from t", {{"<expr>", ""}}},
        {"update t set a = 1", {}},
    };
    for (const SelectCase& c : cases)
        EXPECT_EQ(SelectList(c.sql), c.entries) << c.sql;
}

TEST_F(ParserTest, OnlyQueriesSetTheSelectFlag)
{
    const std::pair<const char*, SHORT> cases[] = {
        {"select a from t", 1},
        {"select a from t where a in (select x from t1) order by a desc", 1},
        {"select a from t union select x from t1", 1},
        {"select a from t for update of a", 1},
        {"update t set a = 1", 0},
        {"insert into t values (1, 2, 3)", 0},
        {"delete from t", 0},
        {"create table q (a integer)", 0},
        {"{call something}", 0},
    };
    for (auto [sql, select] : cases) {
        // The answer is ignored, because the flag comes from the text even if the driver refuses
        // the statement.
        QTSetSQL(qt, sql, 0);
        EXPECT_EQ(qt->select, select) << sql;
    }
}

TEST_F(ParserTest, TheResultDescriptionCarriesTheParsersTableNames)
{
    ASSERT_EQ(QTSetSQL(qt, "select x, z, x + z from t1, t2", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    // The third column, x + z, is computed and so belongs to no table.
    const char* tables[] = {"t1", "t2", ""};
    for (LONG c = 1; c <= 3; c++) {
        QTColumnInfo info{};
        ASSERT_EQ(QTGetFieldInfo(qt, nullptr, c, &info), QT_SUCCESS);
        EXPECT_STREQ(info.table, tables[c - 1]) << c;
    }
}

TEST_F(ParserTest, DeeplyNestedTextIsRefusedNotRunOutOfStack)
{
    // Depth 30 must still be parsed in full, down to the table of the column; depth 10000 must end
    // in an error and not in a stack overflow.
    for (int depth : {30, 10000}) {
        std::string sql = "select a from t where a = " + std::string(depth, '(') + "1" +
                          std::string(depth, ')');
        QTSTATUS s = QTSetSQL(qt, sql.c_str(), 0);
        if (depth == 30) {
            EXPECT_EQ(s, QT_SUCCESS) << LastExplanation(qt);
            EXPECT_EQ(qt->select, 1);
            ASSERT_EQ(qt->selectCount, 1);
            EXPECT_STREQ(qt->selectList[0].table, "t");
        } else {
            EXPECT_EQ(s, QT_FAIL);  // the driver refuses it too; the process lives on
        }
    }
    // A long chain of additions nests without any parentheses, so a limit on those alone would not
    // catch it.
    std::string sum = "select a";
    for (int i = 0; i < 10000; i++)
        sum += "+a";
    EXPECT_EQ(QTSetSQL(qt, (sum + " from t").c_str(), 0), QT_FAIL);
}

TEST_F(ParserTest, TextTheGrammarRejectsIsStillPreparedAndRun)
{
    ASSERT_EQ(QTSetSQL(qt, "select 1.2.3 from t", 0), QT_FAIL);  // the driver's verdict
    // QT_ODBC shows that the refusal came from the driver and not from the parser.
    EXPECT_EQ(LastCode(qt), QT_ODBC);
    // The same object takes a new text after the failure, and the select flag is set although the
    // grammar does not cover the end of the statement.
    ASSERT_EQ(QTSetSQL(qt, "select a from t limit 1", 0), QT_SUCCESS);  // beyond the grammar
    EXPECT_EQ(qt->select, 1);
    EXPECT_EQ(QTExecute(qt), QT_SUCCESS);
    ASSERT_EQ(QTExecuteStmt(qt, "pragma table_info(t)", 0), QT_SUCCESS);
    LONG columns = 0;
    QTColumns(qt, &columns);
    EXPECT_GT(columns, 0);  // a statement the grammar does not know still gives its rows
    // Moves to the end first, so that all rows have been reached when they are counted.
    ASSERT_EQ(QTLastRow(qt), QT_SUCCESS);
    LONG rows = 0;
    QTRows(qt, &rows);
    EXPECT_EQ(rows, 3);
}

}  // namespace
