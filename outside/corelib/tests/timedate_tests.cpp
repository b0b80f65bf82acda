// Time and date conversions, run with the host zone America/New_York.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "corelib.h"

namespace {

// A failed conversion is recorded without stopping the test, and the caller then works on whatever
// is in `value`, which starts as zeros. The check is an EXPECT because an ASSERT cannot be used in
// a function that returns a value. The length 0xFFFF lets the text run to its terminator.
TIMEDATE Parse(const char* text)
{
    TIMEDATE value = {};
    EXPECT_EQ(ConvertTextToTIMEDATE(nullptr, nullptr, text, 0xFFFF, &value), 0) << text;
    return value;
}

// A null `format` gives the default text. The reported length is compared with the string length,
// so it must not count the terminator, and a value with no text must report 0.
std::string Text(const TIMEDATE& value, const TFMT* format = nullptr)
{
    char buffer[80];
    uint16_t length = 0;
    EXPECT_EQ(ConvertTIMEDATEToText(nullptr, format, &value, buffer, sizeof buffer, &length), 0);
    EXPECT_EQ(length, std::string(buffer).size());
    return buffer;
}

// TimeGMToLocal returns false on success, hence the EXPECT_FALSE. The fields come out in the zone
// the value itself carries: a text read with GMT gives dst 0 in July, while the same date without
// a zone gives 1.
TIME Fields(const TIMEDATE& value)
{
    TIME time = {};
    time.GM = value;
    EXPECT_FALSE(TimeGMToLocal(&time));
    return time;
}

struct TextCase {
    const char* text;
    const char* back;  // default text of the value read
    int gmHour;        // hour in GMT, -1 for a value without time
    int dst;
};

class TextRoundTrip : public ::testing::TestWithParam<TextCase> {};

// Each text is checked three ways: written back as default text, broken down in GMT, and broken
// down in its own zone for the daylight saving flag.
TEST_P(TextRoundTrip, ReadsAndWritesTheSameValue)
{
    const TextCase& c = GetParam();
    TIMEDATE value = Parse(c.text);
    EXPECT_EQ(Text(value), c.back);
    // The zeroed TIME matters here: TimeGMToLocalZone converts to the zone and dst found in the
    // structure, so 0 and 0 give the GMT hour.
    TIME gmt = {};
    gmt.GM = value;
    ASSERT_FALSE(TimeGMToLocalZone(&gmt));
    EXPECT_EQ(gmt.hour, c.gmHour);
    EXPECT_EQ(Fields(value).dst, c.dst);
}

// New York is five hours behind GMT in January, so 10:30 gives 15, and four in July, so 10:30
// gives 14. GMT+02 lies east: 16:30 less two hours is 14:30. A time without a date uses the
// standard offset, 10 + 5 = 15, and its fraction of a second does not appear in the text.
INSTANTIATE_TEST_SUITE_P(Texts, TextRoundTrip,
    ::testing::Values(TextCase{"2026-01-15 10:30:00", "2026-01-15 10:30:00", 15, 0},
                      TextCase{"2026-07-15 10:30", "2026-07-15 10:30:00", 14, 1},
                      TextCase{"  2026-07-15 14:30:00 GMT ", "2026-07-15 14:30:00 GMT", 14, 0},
                      TextCase{"2026-07-15 16:30:00 GMT+02", "2026-07-15 16:30:00 GMT+02", 14, 0},
                      TextCase{"2026-07-15", "2026-07-15", -1, 0},
                      TextCase{"10:30:15.5", "10:30:15", 15, 0}));

// The refused texts cover an empty string, a bare number, days and months the calendar lacks,
// hours and minutes out of range, an unknown word after a valid time, and a zone offset that is
// too large.
TEST(TextToTime, RefusesWhatIsNoDateOrTime)
{
    for (const char* text : {"", "12", "2026-02-30", "2026-13-01", "25:00", "10:60", "2026-07-15 10:30 soon",
                             "2026-07-15 10:30 GMT+15", "tomorrow"}) {
        TIMEDATE value = {};
        EXPECT_EQ(ConvertTextToTIMEDATE(nullptr, nullptr, text, 0xFFFF, &value), CORE_ERR_TD_CONV) << text;
    }
    TIMEDATE value = {};
    // The date takes 10 characters, the blank 1 and the time 5, so 16 ends the text just before "
    // trailing", which would otherwise be refused as " soon" is above.
    EXPECT_EQ(ConvertTextToTIMEDATE(nullptr, nullptr, "2026-07-15 10:30 trailing", 16, &value), 0)
        << "only `length` bytes are read";
}

TEST(TimeToText, GmtFieldsPutBackShowTheZoneAlways)
{
    TIME time = {};
    time.GM = Parse("2026-07-15 10:30:00");
    // The zone must be set before TimeGMToLocalZone, which reads it. The fields then hold 14:30 in
    // GMT, and TimeLocalToGM builds the value again from them, so it now carries GMT instead of
    // the host zone.
    time.zone = 0;
    time.dst = 0;
    ASSERT_FALSE(TimeGMToLocalZone(&time));
    ASSERT_FALSE(TimeLocalToGM(&time));
    TFMT always = {0, 0, TFMT_ZONE_ALWAYS, TFMT_DATETIME};
    EXPECT_EQ(Text(time.GM, &always), "2026-07-15 14:30:00 GMT");
    EXPECT_EQ(TimeDateDifference(&time.GM, &time.GM), 0);
    TIMEDATE local = Parse("2026-07-15 10:30:00");
    // Collation compares instants and not zones: 14:30 GMT and 10:30 daylight time in New York are
    // equal although their texts differ.
    EXPECT_EQ(TimeDateCollate(&time.GM, &local), 0) << "the same instant";
}

TEST(TimeFields, ValuesWithoutDateOrTimeGiveMinusOne)
{
    TIME timeOnly = Fields(Parse("08:15"));
    EXPECT_EQ(timeOnly.year, -1);
    EXPECT_EQ(timeOnly.day, -1);
    EXPECT_EQ(timeOnly.hour, 8);
    TIME dateOnly = Fields(Parse("2026-12-18"));
    EXPECT_EQ(dateOnly.hour, -1);
    // Weekdays count from 1 for Sunday, which makes Friday 6.
    EXPECT_EQ(dateOnly.weekday, 6) << "a Friday";
    TIME any = {};
    any.GM.word[0] = any.GM.word[1] = TIMEDATE_ANY;
    // With both words set to the wildcard there is nothing to convert, so the call returns true
    // for failure, and the text of such a value is empty.
    EXPECT_TRUE(TimeGMToLocal(&any));
    EXPECT_EQ(Text(any.GM), "");
}

struct AdjustCase {
    const char* from;
    // The amounts stand in the order of the TimeDateAdjust arguments, from seconds up to years,
    // and may be negative.
    int seconds, minutes, hours, days, months, years;
    const char* to;
};

class Adjust : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(Adjust, MovesByCalendarUnits)
{
    const AdjustCase& c = GetParam();
    TIMEDATE value = Parse(c.from);
    ASSERT_EQ(TimeDateAdjust(&value, c.seconds, c.minutes, c.hours, c.days, c.months, c.years), 0);
    EXPECT_EQ(Text(value), c.to);
}

// Month and year moves are cut to the last day of the target month, as January 31 becomes February
// 28. A day move keeps the wall clock across the March 8 change, but an hour move counts elapsed
// time, so 01:30 plus one hour is 03:30. A time without a date wraps at midnight. In the last case
// one day and 90 minutes back from May 1 10:00 give April 30 08:30.
INSTANTIATE_TEST_SUITE_P(Moves, Adjust,
    ::testing::Values(AdjustCase{"2026-01-31 09:00", 0, 0, 0, 0, 1, 0, "2026-02-28 09:00:00"},
                      AdjustCase{"2026-03-31 09:00", 0, 0, 0, 0, -1, 0, "2026-02-28 09:00:00"},
                      AdjustCase{"2024-02-29", 0, 0, 0, 0, 0, 1, "2025-02-28"},
                      AdjustCase{"2026-03-07 12:00", 0, 0, 0, 1, 0, 0, "2026-03-08 12:00:00"},
                      AdjustCase{"2026-03-08 01:30", 0, 0, 1, 0, 0, 0, "2026-03-08 03:30:00"},
                      AdjustCase{"2026-12-31 23:59:30", 45, 0, 0, 0, 0, 0, "2027-01-01 00:00:15"},
                      AdjustCase{"23:00", 0, 0, 2, 0, 0, 0, "01:00:00"},
                      AdjustCase{"2026-05-01 10:00", 0, -90, 0, -1, 0, 0, "2026-04-30 08:30:00"}));

TEST(AdjustFails, WhenAUnitTouchesAMissingPartOrLeavesTheCalendar)
{
    TIMEDATE dateOnly = Parse("2026-07-15");
    EXPECT_EQ(TimeDateAdjust(&dateOnly, 1, 0, 0, 0, 0, 0), CORE_ERR_TD_ANY);
    TIMEDATE timeOnly = Parse("10:00");
    EXPECT_EQ(TimeDateAdjust(&timeOnly, 0, 0, 0, 1, 0, 0), CORE_ERR_TD_ANY);
    TIMEDATE late = Parse("9999-12-31 10:00");
    // The copy is taken before the refused move, so the final comparison shows that the value was
    // not partly changed.
    TIMEDATE before = late;
    EXPECT_EQ(TimeDateAdjust(&late, 0, 0, 0, 1, 0, 0), CORE_ERR_TD_RANGE);
    EXPECT_EQ(TimeDateCollate(&late, &before), 0) << "a refused move leaves the value";
}

TEST(Difference, CountsRealSecondsAcrossDaylightSaving)
{
    TIMEDATE before = Parse("2026-03-07 12:00");
    TIMEDATE after = Parse("2026-03-08 12:00");
    // The result is the first value less the second. Clocks go forward on March 8, 2026, so noon
    // to noon is 23 hours, or 82800 seconds.
    EXPECT_EQ(TimeDateDifference(&after, &before), 23 * 3600);
    EXPECT_EQ(TimeDateDifference(&before, &after), -23 * 3600);
    EXPECT_EQ(TimeDateCollate(&before, &after), -1);
    EXPECT_EQ(TimeDateCollate(&after, &before), 1);
}

TEST(Collate, AValueWithoutDateOrTimeSortsFirst)
{
    TIMEDATE value = Parse("2026-03-07 12:00");
    TIMEDATE wildcard, noTime = value, noDate = value;
    TimeConstant(TIMECONST_WILDCARD, &wildcard);
    // One word at a time is replaced by the wildcard. The resulting order is full wildcard, then
    // word[0] missing, then word[1] missing, then the complete value; two full wildcards are
    // equal.
    noTime.word[1] = TIMEDATE_ANY;
    noDate.word[0] = TIMEDATE_ANY;
    EXPECT_EQ(TimeDateCollate(&wildcard, &value), -1);
    EXPECT_EQ(TimeDateCollate(&value, &wildcard), 1);
    EXPECT_EQ(TimeDateCollate(&noTime, &value), -1);
    EXPECT_EQ(TimeDateCollate(&noDate, &noTime), -1);
    EXPECT_EQ(TimeDateCollate(&wildcard, &wildcard), 0);
}

TEST(CurrentTime, CarriesThisMachinesZone)
{
    TIMEDATE now = {};
    OSCurrentTIMEDATE(&now);
    int32_t zone = 0, dst = 0;
    OSCurrentTimeZone(&zone, &dst);
    // Zones count hours west of GMT as positive, so New York is 5 in summer as well. The dst flag
    // depends on the day of the run and is therefore compared with what the system reports.
    EXPECT_EQ(zone, 5);
    TIME fields = Fields(now);
    EXPECT_EQ(fields.zone, 5);
    EXPECT_EQ(fields.dst, dst);
    TIMEDATE wildcard = {};
    TimeConstant(TIMECONST_WILDCARD, &wildcard);
    EXPECT_EQ(wildcard.word[0], TIMEDATE_ANY);
    EXPECT_EQ(wildcard.word[1], TIMEDATE_ANY);
}

}  // namespace
