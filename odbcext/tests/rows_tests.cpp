// The row cache: rows fetched as far as the caller reaches, in batches,
// found through the 32-row directory; moving, positioning, locating, reading
// values into callers' buffers, and the add-row.
#include "qtfixture.h"
#include "qtinternal.h"

using namespace qttest;

namespace {

// Checks the row cache between driver and caller on a SQLite table of 100 rows, where row k holds
// k and "name k", so that a value read tells which row is current. SetUp ends with the query
// executed but no row fetched; moves and reads then fetch what they need. The tests therefore
// depend on the order of their calls, and compare the public answers with internal fields such as
// currentRow and lastFetched. Tests based on SqliteTest start from an empty database and create
// their own table.
class RowsTest : public SqliteTest {
protected:
    void SetUp() override
    {
        SqliteTest::SetUp();
        Run({"create table n (i integer, name varchar(20))"});
        // All rows go into one statement, "(1, 'name 1'),(2, 'name 2')" and so on, with a comma
        // before every tuple but the first.
        std::string insert = "insert into n values ";
        for (int i = 1; i <= 100; i++)
            insert += (i > 1 ? ",(" : "(") + std::to_string(i) + ", 'name " + std::to_string(i) + "')";
        Run({insert});
        // Without the order by, SQL promises no order, and row numbers could not be compared with
        // values.
        ASSERT_EQ(QTSetSQL(qt, "select i, name from n order by i", 0), QT_SUCCESS);
        ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    }
    // The row number as callers see it. It is 1 even before the first move, when the field
    // currentRow holds -1.
    LONG Current()
    {
        LONG row = 0;
        EXPECT_EQ(QTCurrentRow(qt, &row), QT_SUCCESS);
        return row;
    }
};

TEST_F(RowsTest, TheRowCountIsKnownOnlyOnceTheEndWasMet)
{
    LONG rows = 0;
    // The cache cannot know the count before it has met the end, so it refuses instead of giving
    // the number fetched so far.
    EXPECT_EQ(QTRows(qt, &rows), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_INVR);
    EXPECT_EQ(qt->lastFetched, 0);  // nothing fetched by the execution
    ASSERT_EQ(QTLastRow(qt), QT_SUCCESS);
    EXPECT_EQ(QTRows(qt, &rows), QT_SUCCESS);
    EXPECT_EQ(rows, 100);
    EXPECT_EQ(Current(), 100);
    EXPECT_EQ(Long(1), 100);
    EXPECT_FALSE(_QTTestEndOfData(qt));  // the last move cleared the end flag
}

TEST_F(RowsTest, MovingForwardAndBackStopsAtBothEnds)
{
    EXPECT_EQ(Current(), 1);  // before the first row
    EXPECT_EQ(qt->currentRow, -1);
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);
    EXPECT_EQ(Current(), 1);
    // Stepping back from row 1 fails and stays there; it does not return to the position before
    // the first row.
    EXPECT_EQ(QTPrevRow(qt), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_CARR);
    EXPECT_EQ(Current(), 1);
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);
    ASSERT_EQ(QTPrevRow(qt), QT_SUCCESS);
    EXPECT_EQ(Long(1), 1);
    ASSERT_EQ(QTPosRow(qt, 100), QT_SUCCESS);
    // Stepping past row 100 also stays on the row, but has its own code and sets the end flag,
    // which the next successful move clears.
    EXPECT_EQ(QTNextRow(qt), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_EOFD);
    EXPECT_EQ(LastMessage(qt), "The end of data has been reached");
    EXPECT_TRUE(_QTTestEndOfData(qt));
    DWORD status = 0;
    QTGetStatus(qt, &status);
    // The mask picks out the two bits of interest, so other status bits may have any value.
    EXPECT_EQ(status & (QTST_ENDOFDATA | QTST_HASCOLUMNS), QTST_ENDOFDATA | QTST_HASCOLUMNS);
    EXPECT_EQ(Current(), 100);
    ASSERT_EQ(QTFirstRow(qt), QT_SUCCESS);
    EXPECT_FALSE(_QTTestEndOfData(qt));
}

TEST_F(RowsTest, PositioningReachesAnyRowAndRefusesRowsThatDoNotExist)
{
    // The order mixes jumps forward, which fetch, with jumps back into the cache. Rows 33 and 65
    // begin a block of 32 and row 64 ends one, so an error of one in the block lookup would show.
    const std::pair<LONG, LONG> cases[] = {{70, 70}, {3, 3}, {64, 64}, {65, 65}, {33, 33}, {100, 100}, {1, 1}};
    for (auto [row, value] : cases) {
        ASSERT_EQ(QTPosRow(qt, row), QT_SUCCESS) << row;
        EXPECT_EQ(Long(1), value);
        EXPECT_EQ(Text(2), "name " + std::to_string(value));
    }
    EXPECT_EQ(QTPosRow(qt, 101), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_CARR);
    // Row 0 is a valid target: it returns to the position before the first row.
    EXPECT_EQ(QTPosRow(qt, 0), QT_SUCCESS);
    EXPECT_EQ(qt->currentRow, -1);
    // No add-row has been started, so there is none to move to.
    EXPECT_EQ(QTPosRow(qt, DB_POSADDROW), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_CPAR);
}

TEST_F(RowsTest, TheDirectoryPointsAtTheFirstRowOfEachBlockOf32)
{
    ASSERT_EQ(QTPosRow(qt, 70), QT_SUCCESS);
    ASSERT_NE(qt->directory, nullptr);
    EXPECT_EQ(qt->directory->capacity, 256);
    // Seventy rows reach into a third block, and the blocks begin at rows 1, 33 and 65.
    for (LONG k = 0; k < 3; k++)
        EXPECT_EQ(qt->directory->rows[k]->number, 32 * k + 1);
    // Keeping the pointer shows that the later visit finds the same row object, which a second
    // fetch would not prove by its value alone.
    QTRow* row70 = qt->current;
    ASSERT_EQ(QTPosRow(qt, 1), QT_SUCCESS);
    ASSERT_EQ(QTPosRow(qt, 70), QT_SUCCESS);
    EXPECT_EQ(qt->current, row70);  // found in the cache, not fetched again
    EXPECT_EQ(qt->lastFetched, 70);
}

TEST_F(RowsTest, ABatchSizeOfTenFetchesTenRowsAtTheFirstAccess)
{
    ASSERT_EQ(QTSetFetchBatchSize(qt, 10), QT_SUCCESS);
    LONG size = 0;
    QTGetFetchBatchSize(qt, &size);
    EXPECT_EQ(size, 10);
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);
    EXPECT_EQ(qt->lastFetched, 10);
    // Row 11 is one past the first batch and brings in rows 11 to 20; fetching ahead then adds 21
    // to 30.
    ASSERT_EQ(QTPosRow(qt, 11), QT_SUCCESS);
    EXPECT_EQ(qt->lastFetched, 20);
    ASSERT_EQ(QTFetchAhead(qt), QT_SUCCESS);
    EXPECT_EQ(qt->lastFetched, 30);
    EXPECT_EQ(Current(), 11);  // fetching ahead does not move
    EXPECT_EQ(QTSetFetchBatchSize(qt, -1), QT_FAIL);
    // A batch of one is stored as 0 in the field but reported as 1, so code that reads batchSize
    // directly must allow for 0.
    QTSetFetchBatchSize(qt, 1);
    QTGetFetchBatchSize(qt, &size);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(qt->batchSize, 0);
    // With every row in the cache there is nothing left to fetch ahead, which is reported as the
    // end of data.
    QTLastRow(qt);
    EXPECT_EQ(QTFetchAhead(qt), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_EOFD);
}

TEST_F(RowsTest, ReadingAValueFirstMovesToRowOne)
{
    // No move has been made since the execution, so the read itself must leave the position before
    // the first row.
    EXPECT_EQ(Long(1), 1);
    EXPECT_EQ(qt->currentRow, 1);
}

TEST_F(RowsTest, LocatingFindsTheFirstRowThatMeetsEveryCriterion)
{
    QTCriterion c[2] = {};
    c[0].column = 2;
    c[0].value.type = QT_TEXT;
    c[0].value.v.p = const_cast<char*>("name 7");
    ASSERT_EQ(QTLocateRow(qt, 1, c), QT_SUCCESS);
    EXPECT_EQ(Long(1), 7);
    ASSERT_EQ(QTLocateNextRow(qt, 1, c), QT_SUCCESS);  // "name 70" contains it
    EXPECT_EQ(Long(1), 70);
    c[1].column = 1;
    c[1].value.type = QT_LONG;
    // The search goes on after row 70. Rows 71 to 74 contain "name 7" too, but only 75 also meets
    // the second criterion.
    c[1].value.v.l = 75;
    ASSERT_EQ(QTLocateNextRow(qt, 2, c), QT_SUCCESS);
    EXPECT_EQ(Long(1), 75);
    // Row 3 lies behind the current row, and searching for the next match does not wrap around, so
    // it runs to the end.
    c[1].value.v.l = 3;
    EXPECT_EQ(QTLocateNextRow(qt, 2, c), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_EOFD);
    // A text criterion without a text is a bad parameter, not a search for null values.
    c[0].value.v.p = nullptr;
    EXPECT_EQ(QTLocateRow(qt, 1, c), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_BADP);
}

struct LocateCase {
    const char* stored;
    const char* wanted;
    bool found;
};

TEST_F(SqliteTest, TextCriteriaMatchEqualWithoutCaseOrContainedWithCase)
{
    // Equal texts match whatever their case, as SMITH and smith do. A part must match in case, so
    // Smi is found and smi is not. An empty text matches nothing, although every text contains it.
    const LocateCase cases[] = {
        {"Smith", "Smi", true}, {"SMITH", "smith", true}, {"Smith", "smi", false},
        {"Smith", "ith", true}, {"Smith", "", false},     {"Smith", "Smithy", false},
    };
    Run({"create table p (name varchar(20))"});
    for (const LocateCase& c : cases) {
        // The table holds just the one row of this case, so the outcome depends on this pair
        // alone.
        Run({"delete from p", std::string("insert into p values ('") + c.stored + "')"});
        ASSERT_EQ(QTSetSQL(qt, "select name from p", 0), QT_SUCCESS);
        ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
        QTCriterion k{};
        k.column = 1;
        k.value.type = QT_TEXT;
        k.value.v.p = const_cast<char*>(c.wanted);
        EXPECT_EQ(QTLocateRow(qt, 1, &k) == QT_SUCCESS, c.found) << c.stored << " / " << c.wanted;
    }
}

TEST_F(SqliteTest, TextValuesLoseTrailingBlanksAndFitTheCallersBuffer)
{
    // SQLite keeps the two trailing blanks as stored, so it is the library that drops them.
    Run({"create table s (v varchar(20), e varchar(5))", "insert into s values ('abc  ', '')"});
    ASSERT_EQ(QTSetSQL(qt, "select v, e from s", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    QTValue v{};
    ASSERT_EQ(QTFetchAllocate(qt, 1, &v), QT_SUCCESS);
    EXPECT_EQ(v.type, QT_TEXT);
    // The length counts the terminator: three letters and the null.
    EXPECT_EQ(v.length, 4);
    EXPECT_STREQ(static_cast<char*>(v.v.p), "abc");
    EXPECT_EQ(QTFree(v.v.p), QT_SUCCESS);
    char buffer[8];
    // Filled with a marker, so that a write past the stated size of 3 can be seen in buffer[3].
    memset(buffer, '#', sizeof(buffer));
    LONG indicator = 0;
    ASSERT_EQ(QTFetch(qt, 1, 3, buffer, &indicator), QT_SUCCESS);
    EXPECT_EQ(indicator, QT_VALUE_PRESENT);
    EXPECT_STREQ(buffer, "ab");  // cut, terminated inside the buffer
    EXPECT_EQ(buffer[3], '#');   // and nothing written beyond it
    ASSERT_EQ(QTFetch(qt, 2, 3, buffer, &indicator), QT_SUCCESS);
    EXPECT_EQ(indicator, QT_NULL_VALUE);  // an empty text is fetched as null
    // A size of 0 leaves no room even for the terminator and is refused.
    EXPECT_EQ(QTFetch(qt, 1, 0, buffer, &indicator), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_BADP);
    // The result has two columns, so column 3 does not exist.
    EXPECT_EQ(QTFetch(qt, 3, sizeof(buffer), buffer, &indicator), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_INVC);
}

TEST_F(SqliteTest, LongTextsOfUnknownSizeAreCutAt2047Characters)
{
    // The hex of 2000 zero bytes is 4000 characters long, cut here to 3000, well above the limit.
    Run({"create table big (t text)", "insert into big values (substr(hex(zeroblob(2000)), 1, 3000))"});
    ASSERT_EQ(QTSetSQL(qt, "select t from big", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    QTValue v{};
    ASSERT_EQ(QTFetchAllocate(qt, 1, &v), QT_SUCCESS);
    // The 2047 characters kept and their terminator make 2048.
    EXPECT_EQ(v.length, 2048);
    EXPECT_EQ(strlen(static_cast<char*>(v.v.p)), 2047u);
}

TEST_F(SqliteTest, AResultWithoutRowsHasNoCurrentRow)
{
    Run({"create table e (a integer)"});
    ASSERT_EQ(QTSetSQL(qt, "select a from e", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    // This first attempt to fetch meets the end at once. From then on the result is known to be
    // empty, and the later calls answer accordingly.
    EXPECT_EQ(QTFirstRow(qt), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_CARR);
    LONG row = 0;
    EXPECT_EQ(QTCurrentRow(qt, &row), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_NODA);
    EXPECT_TRUE(_QTTestEndOfData(qt));
    EXPECT_EQ(QTNextRow(qt), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_EOFD);
    EXPECT_EQ(QTLastRow(qt), QT_SUCCESS);  // the end was met: nothing more to do
    EXPECT_EQ(QTRows(qt, &row), QT_SUCCESS);
    EXPECT_EQ(row, 0);
    LONG value = 0;
    EXPECT_EQ(QTFetch(qt, 1, sizeof(value), &value, nullptr), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_EOFD);
}

TEST_F(SqliteTest, WithoutAResultRowFunctionsAnswer543)
{
    LONG row = 0;
    // The calls in the braces run from left to right, so the code checked at the end is that of
    // QTAddRow, the last of them.
    const QTSTATUS calls[] = {QTFirstRow(qt), QTNextRow(qt), QTLastRow(qt), QTPosRow(qt, 1),
                              QTCurrentRow(qt, &row), QTRows(qt, &row), QTAddRow(qt)};
    for (QTSTATUS s : calls)
        EXPECT_EQ(s, QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_NOEX);
}

TEST_F(RowsTest, OneAddRowAtATimeUntilItIsDropped)
{
    ASSERT_EQ(QTAddRow(qt), QT_SUCCESS);
    EXPECT_EQ(qt->currentRow, DB_POSADDROW);
    LONG indicator = 0;
    LONG value = 7;
    // Reading from a new add-row succeeds, and the indicator says null, as no value has been set
    // yet.
    EXPECT_EQ(QTFetch(qt, 1, sizeof(value), &value, &indicator), QT_SUCCESS);
    EXPECT_EQ(indicator, QT_NULL_VALUE);
    EXPECT_EQ(QTAddRow(qt), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_AHVR);
    // Moving to another row does not drop the add-row, so it can be returned to.
    ASSERT_EQ(QTPosRow(qt, 5), QT_SUCCESS);
    ASSERT_EQ(QTPosRow(qt, DB_POSADDROW), QT_SUCCESS);
    // Cancelling drops the add-row even while it is the current row; after that a new one may be
    // started.
    EXPECT_EQ(QTTransactions(qt, DB_CANCELADDROW), QT_SUCCESS);
    EXPECT_EQ(qt->addRow, nullptr);
    EXPECT_EQ(QTPosRow(qt, DB_POSADDROW), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_CPAR);
    EXPECT_EQ(QTAddRow(qt), QT_SUCCESS);
}

TEST_F(RowsTest, TheCacheLimitIsStoredOnly)
{
    EXPECT_EQ(QTSetCacheLimit(qt, 50), QT_SUCCESS);
    LONG limit = 0;
    EXPECT_EQ(QTGetCacheLimit(qt, &limit), QT_SUCCESS);
    EXPECT_EQ(limit, 50);
    EXPECT_EQ(QTSetCacheLimit(qt, -2), QT_FAIL);
    // All 100 rows are still fetched, twice the limit of 50 that was set.
    ASSERT_EQ(QTLastRow(qt), QT_SUCCESS);
    EXPECT_EQ(qt->lastFetched, 100);
}

}  // namespace
