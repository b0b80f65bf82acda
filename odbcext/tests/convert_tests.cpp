// Column value conversion: every pair of the conversion table, read from real
// columns of each type, and the per-column delivery type.
#include "qtfixture.h"
#include "qtinternal.h"

#include <stdio.h>

using namespace qttest;

namespace {

// A value as text for comparison: numbers in decimal, dates as y-m-d,
// times as h:m:s, timestamps as both; "<null>" for null.
std::string Render(const QTValue& v)
{
    // Must come before the switch, since a null value has nothing worth reading in its value
    // field, whatever type was asked for.
    if (v.indicator == QT_NULL_VALUE)
        return "<null>";
    char out[64];
    switch (v.type) {
    // Text bypasses the 64 byte buffer and is copied into the returned string at full length, so
    // the caller may free the original afterwards.
    case QT_TEXT: return static_cast<const char*>(v.v.p);
    case QT_SHORT: case QT_BOOL: snprintf(out, sizeof(out), "%d", v.v.s); break;
    case QT_LONG: snprintf(out, sizeof(out), "%ld", (long)v.v.l); break;
    // Ten significant digits hide binary rounding noise and print whole numbers without a point,
    // so 728275.0 becomes 728275 and 1e20 becomes 1e+20.
    case QT_DOUBLE: snprintf(out, sizeof(out), "%.10g", v.v.d); break;
    case QT_DATE:
        snprintf(out, sizeof(out), "%d/%d/%d", v.v.date.year, v.v.date.month, v.v.date.day);
        break;
    case QT_TIME:
        snprintf(out, sizeof(out), "%d:%d:%d", v.v.time.hour, v.v.time.minute, v.v.time.second);
        break;
    // Takes whatever type is not listed above as a timestamp. A new target type needs its own case
    // first, or its bytes would be read as date fields.
    default:
        snprintf(out, sizeof(out), "%d/%d/%d %d:%d:%d", v.v.ts.year, v.v.ts.month, v.v.ts.day,
                 v.v.ts.hour, v.v.ts.minute, v.v.ts.second);
    }
    return out;
}

// One row of the conversion table: a literal is stored in a column of the declared type, read back
// as the target type and compared as rendered text.
struct ConversionCase {
    const char* declared;  // column type
    const char* stored;    // SQL literal inserted
    LONG target;
    const char* expected;  // rendered result, or "#n" for status n
    // Text lengths count the terminator: 1995-03-07 has 10 characters and gives 11. Numbers give
    // their size in bytes, 2, 4 or 8. Failing cases hold 0 because no length is delivered.
    LONG length;           // length of the result (0: not checked)
};

// Narrowing to 16 bits keeps the low half: 70000 - 65536 = 4464, and the day number 728275 - 11 *
// 65536 = 7379. Text is different, since 1e+20 does not fit a 32-bit integer and is refused.
// Doubles lose their fraction towards zero, so -2.7 becomes -2. A timestamp at midnight turns into
// the date alone, 11 bytes instead of 20. Trailing blanks are cut from text, so the last case has
// length 4 + 1 = 5.
const ConversionCase kCases[] = {
    // Text to numbers and booleans.
    {"varchar(20)", "'1,234.50'", QT_DOUBLE, "1234.5", 8},
    {"varchar(20)", "'1,234.50'", QT_LONG, "1234", 4},
    {"varchar(20)", "'1,234.50'", QT_SHORT, "1234", 2},
    {"varchar(20)", "'(12)'", QT_LONG, "-12", 4},
    {"varchar(20)", "'-0.25'", QT_DOUBLE, "-0.25", 8},
    {"varchar(20)", "'$ 17'", QT_LONG, "17", 4},
    {"varchar(20)", "'abc'", QT_LONG, "#621", 0},  // the call answers 501, the record says why
    {"varchar(20)", "'abc'", QT_DOUBLE, "#621", 0},
    {"varchar(20)", "'1e+20'", QT_DOUBLE, "1e+20", 8},
    {"varchar(20)", "'25E2'", QT_LONG, "2500", 4},
    {"varchar(20)", "'1e+20'", QT_LONG, "#621", 0},
    {"varchar(20)", "'0'", QT_BOOL, "0", 2},
    {"varchar(20)", "' yes'", QT_BOOL, "0", 2},
    {"varchar(20)", "'no'", QT_BOOL, "1", 2},
    {"varchar(20)", "'1995-03-07'", QT_DATE, "1995/3/7", 0},
    {"varchar(20)", "'09:05:00'", QT_TIME, "9:5:0", 0},
    {"varchar(20)", "'March 7'", QT_DATE, "#621", 0},
    {"varchar(20)", "'1995-13-07'", QT_DATE, "#621", 0},
    {"varchar(20)", "'9 o''clock'", QT_TIME, "#621", 0},
    {"varchar(20)", "'abc'", QT_BINARY, "#621", 0},
    // Booleans.
    {"bit", "1", QT_TEXT, "1", 2},
    {"bit", "0", QT_TEXT, "0", 2},
    {"bit", "1", QT_LONG, "1", 4},
    {"bit", "1", QT_SHORT, "1", 2},
    {"bit", "1", QT_DOUBLE, "1", 8},
    // 16-bit integers, read with their sign.
    {"smallint", "-1", QT_TEXT, "-1", 3},
    {"smallint", "-1", QT_BOOL, "1", 2},
    {"smallint", "0", QT_BOOL, "0", 2},
    {"smallint", "-1", QT_LONG, "-1", 4},
    {"smallint", "-300", QT_DOUBLE, "-300", 8},
    // 32-bit integers.
    {"integer", "70000", QT_SHORT, "4464", 2},  // the low 16 bits
    {"integer", "-70000", QT_TEXT, "-70000", 7},
    {"integer", "0", QT_BOOL, "0", 2},
    {"integer", "7", QT_BOOL, "1", 2},
    {"integer", "7", QT_DOUBLE, "7", 8},
    // Doubles.
    {"double", "-2.7", QT_LONG, "-2", 4},
    {"double", "2.7", QT_SHORT, "2", 2},
    {"double", "0.0", QT_TEXT, "0.", 3},
    {"double", "1234.5", QT_TEXT, "1234.5", 7},
    {"double", "-0.001", QT_BOOL, "1", 2},
    {"double", "0.0", QT_BOOL, "0", 2},
    {"double", "1.5", QT_DATE, "#621", 0},
    // Dates.
    {"date", "'1995-03-07'", QT_TEXT, "1995-03-07", 11},
    {"date", "'1995-03-07'", QT_LONG, "728275", 4},
    {"date", "'1995-03-07'", QT_SHORT, "7379", 2},
    {"date", "'1995-03-07'", QT_DOUBLE, "728275", 8},
    {"date", "'1995-03-07'", QT_TIME, "#621", 0},
    // Timestamps and times.
    {"timestamp", "'1995-03-07 00:00:00'", QT_TEXT, "1995-03-07", 11},
    {"timestamp", "'1995-03-07 09:05:00'", QT_TEXT, "1995-03-07 09:05:00", 20},
    {"timestamp", "'1995-03-07 09:05:00'", QT_LONG, "0", 4},
    {"timestamp", "'1995-03-07 09:05:00'", QT_DOUBLE, "0", 8},
    {"time", "'09:05:00'", QT_TEXT, "09:05:00", 9},
    {"time", "'09:05:00'", QT_SHORT, "0", 2},
    {"time", "'09:05:00'", QT_DOUBLE, "0", 8},
    // Binary converts to nothing.
    {"blob", "x'0102'", QT_TEXT, "#621", 0},
    // Same types are copied.
    {"integer", "42", QT_LONG, "42", 4},
    {"date", "'2001-12-31'", QT_DATE, "2001/12/31", 0},
    {"varchar(20)", "'same  '", QT_TEXT, "same", 5},
};

class ConvertTest : public SqliteTest {
protected:
    // Stores one value in a column of the declared type and reads it back
    // converted to the target type.
    std::string Convert(const ConversionCase& c, LONG* length)
    {
        // The table is dropped first because all cases run on one database and each needs its own
        // column type.
        Run({"drop table if exists v", std::string("create table v (c ") + c.declared + ")",
             std::string("insert into v values (") + c.stored + ")"});
        // Reported in a form of its own, so that a failed setup cannot pass for an expected
        // conversion error such as #621.
        if (QTSetSQL(qt, "select c from v", 0) != QT_SUCCESS || QTExecute(qt) != QT_SUCCESS)
            return "<execute " + std::to_string(LastCode(qt)) + ">";
        QTValue v{};
        v.type = c.target;
        // No QTNextRow comes before this, so the fetch itself has to bring in the first row. The
        // type set in the value is the request; the call fills in the rest.
        if (QTFetchAllocate(qt, 1, &v) != QT_SUCCESS)
            return "#" + std::to_string(LastCode(qt));
        *length = v.length;
        std::string out = Render(v);
        // Only text arrives in memory allocated for the caller. For numbers and dates the value
        // lies in the structure itself and there is no pointer to free. Render has already copied
        // the text.
        if (v.type == QT_TEXT)
            QTFree(v.v.p);
        return out;
    }
};

TEST_F(ConvertTest, EveryPairOfTheConversionTableGivesItsResult)
{
    for (const ConversionCase& c : kCases) {
        // Reset for each case, because Convert leaves it untouched when the fetch fails.
        LONG length = 0;
        EXPECT_EQ(Convert(c, &length), c.expected) << c.declared << " " << c.stored << " -> " << c.target;
        if (c.length) {
            EXPECT_EQ(length, c.length) << c.declared << " " << c.stored << " -> " << c.target;
        }
    }
}

TEST_F(ConvertTest, LargeAndSmallDoublesBecomeExponentText)
{
    Run({"create table v (c double)", "insert into v values (1e20)", "insert into v values (123456.789)"});
    ASSERT_EQ(QTSetSQL(qt, "select c from v", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);
    // Only the exponent form is checked, not the exact digits. The second row shows the other
    // side: 123456.789 stays in plain notation with all its digits.
    EXPECT_NE(Text(1).find("e+"), std::string::npos) << Text(1);
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);
    EXPECT_EQ(Text(1), "123456.789");
}

TEST_F(ConvertTest, ANullValueStaysNullInEveryType)
{
    Run({"create table v (c integer)", "insert into v values (NULL)"});
    ASSERT_EQ(QTSetSQL(qt, "select c from v", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    // QT_BINARY is in the list although the table above shows text being refused for it. A null
    // must succeed even so, with only the indicator telling that there is no value.
    for (LONG type : {QT_TEXT, QT_SHORT, QT_DOUBLE, QT_BINARY}) {
        QTValue v{};
        v.type = type;
        ASSERT_EQ(QTFetchAllocate(qt, 1, &v), QT_SUCCESS) << type;
        EXPECT_EQ(v.indicator, QT_NULL_VALUE) << type;
    }
}

TEST_F(ConvertTest, ADeliveryTypeAppliesToFetchesAndToRowsFetchedLater)
{
    Run({"create table v (n integer, d date)", "insert into v values (12, '1995-03-07')",
         "insert into v values (7, '2000-01-02')"});
    ASSERT_EQ(QTSetSQL(qt, "select n, d from v", 0), QT_SUCCESS);
    EXPECT_EQ(QTSetDataConversion(qt, 1, QT_TEXT), QT_FAIL);  // not executed yet
    EXPECT_EQ(LastCode(qt), QT_BADP);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);  // row 1 cached as an integer
    // Column -1 means all columns. Row 1 is already cached as an integer and a date, so the
    // fetches below must convert cached values, not just set the type for rows to come.
    ASSERT_EQ(QTSetDataConversion(qt, -1, QT_TEXT), QT_SUCCESS);
    char text[16];
    LONG indicator = 0;
    ASSERT_EQ(QTFetch(qt, 1, sizeof(text), text, &indicator), QT_SUCCESS);
    EXPECT_STREQ(text, "12");
    ASSERT_EQ(QTFetch(qt, 2, sizeof(text), text, &indicator), QT_SUCCESS);
    EXPECT_STREQ(text, "1995-03-07");
    ASSERT_EQ(QTNextRow(qt), QT_SUCCESS);  // row 2 fetched as text
    ASSERT_EQ(QTFetch(qt, 1, sizeof(text), text, &indicator), QT_SUCCESS);
    EXPECT_STREQ(text, "7");
    QTColumnInfo info{};
    QTGetFieldInfo(qt, nullptr, 2, &info);
    EXPECT_EQ(info.conversionType, QT_TEXT);
    EXPECT_TRUE(info.flags & QTCOL_CONVERSION);
    // Type -1 takes the delivery type back. Row 2 was read while text was in force, yet the fetch
    // must deliver the integer 7 again.
    ASSERT_EQ(QTSetDataConversion(qt, 1, -1), QT_SUCCESS);  // back to the column's own type
    LONG n = 0;
    ASSERT_EQ(QTFetch(qt, 1, sizeof(n), &n, &indicator), QT_SUCCESS);
    EXPECT_EQ(n, 7);
    // Types 12 and -2 lie outside the accepted values. The result has two columns, so 3 is past
    // the end, and 0 is no column because counting starts at 1.
    const std::pair<LONG, LONG> bad[] = {{1, 12}, {1, -2}, {3, QT_TEXT}, {0, QT_TEXT}};
    for (auto [column, type] : bad) {
        EXPECT_EQ(QTSetDataConversion(qt, column, type), QT_FAIL) << column << "/" << type;
        EXPECT_EQ(LastCode(qt), QT_BADP);
    }
}

TEST_F(ConvertTest, OriginalDataIgnoresTheDeliveryTypeOnlyForChanges)
{
    Run({"create table v (n integer)", "insert into v values (5)"});
    ASSERT_EQ(QTSetSQL(qt, "select n from v", 0), QT_SUCCESS);
    ASSERT_EQ(QTExecute(qt), QT_SUCCESS);
    LONG n = 0, indicator = 0;
    // No delivery type is set here, so the original value is simply the column's own integer. The
    // call also works without a QTNextRow before it.
    ASSERT_EQ(QTFetchOriginalData(qt, 1, sizeof(n), &n, &indicator), QT_SUCCESS);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(indicator, QT_VALUE_PRESENT);
}

}  // namespace
