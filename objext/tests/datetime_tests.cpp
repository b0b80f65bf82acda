// OmbraDateTime, run in Europe/Berlin (one hour east of GMT, two in summer).
#include "objext_fixture.h"

namespace objext_test {
namespace {

// Builds OmbraDateTime values from text and reads them back both as text (LocalTime, GMTTime) and
// as script dates (RVLocalTime, RVGMTTime). Two tables cover the accepted text forms and the
// Adjust methods; the remaining tests cover unset values, wildcard dates and times, differences
// and errors. Expected values depend on the Berlin clock, including its change on 29 March 2026.
class DateTime : public ObjextTest {
protected:
    RVsValue Make(const char* text) { return New("OmbraDateTime", {Str(text)}); }
    std::string Local(const RVsValue& time) { return Text(Get(time, "LocalTime")); }
};

// One input text with every reading expected of it. The zone counts hours with the sign reversed,
// so Berlin is -1 although it lies east of GMT. It stays -1 in summer, when dst turns to -1, the
// script's True, to account for the second hour.
struct TextCase {
    const char* text;
    const char* local;
    const char* gmt;
    int16_t zone;
    int16_t dst;
    const char* rvLocal;
    const char* rvGmt;
};

class DateTimeText : public DateTime, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DateTimeText, ReadsInEveryForm)
{
    const TextCase& c = GetParam();
    RVsValue time = Make(c.text);
    EXPECT_FALSE(LastError().raised);
    EXPECT_EQ(Local(time), c.local);
    EXPECT_EQ(Text(Get(time, "GMTTime")), c.gmt);
    RVsValue zone = Get(time, "TimeZone");
    // The type is checked as well because an unset object answers TimeZone with a Date.
    EXPECT_EQ(zone.type, RVTYPE_INTEGER);
    EXPECT_EQ(zone.v.i, c.zone);
    EXPECT_EQ(Get(time, "IsDST").v.i, c.dst);
    EXPECT_EQ(DateText(Get(time, "RVLocalTime")), c.rvLocal);
    EXPECT_EQ(DateText(Get(time, "RVGMTTime")), c.rvGmt);
}

// In July 10:30 loses two hours and becomes 08:30 GMT; in January it loses one and becomes 09:30.
// A text marked GMT keeps zone 0, and even its local time reads in GMT. A date without a time is
// not shifted at all, so both readings give 2026-12-24.
INSTANTIATE_TEST_SUITE_P(Texts, DateTimeText,
    ::testing::Values(TextCase{"2026-07-15 10:30:00", "2026-07-15 10:30:00", "2026-07-15 08:30:00 GMT", -1, -1,
                               "2026-07-15 10:30:00", "2026-07-15 08:30:00"},
                      TextCase{"2026-01-15 10:30", "2026-01-15 10:30:00", "2026-01-15 09:30:00 GMT", -1, 0,
                               "2026-01-15 10:30:00", "2026-01-15 09:30:00"},
                      TextCase{"2026-01-15 23:30 GMT", "2026-01-15 23:30:00 GMT", "2026-01-15 23:30:00 GMT", 0, 0,
                               "2026-01-15 23:30:00", "2026-01-15 23:30:00"},
                      TextCase{"2026-12-24", "2026-12-24", "2026-12-24", -1, 0, "2026-12-24", "2026-12-24"}));

TEST_F(DateTime, UnsetObjectsReadAsDateZero)
{
    // Both texts leave the object unset, but only the unreadable one raises an error. Even
    // TimeZone and IsDST then read as a Date of 0.
    for (const char* text : {"", "no date at all"}) {
        RVsValue time = Make(text);
        Raised raised = LastError();
        if (*text) {
            EXPECT_EQ(raised.number, 4045);
            EXPECT_EQ(raised.text, "Invalid date (no date at all)");
        } else {
            EXPECT_FALSE(raised.raised);
        }
        for (const char* property : {"LocalTime", "GMTTime", "RVLocalTime", "TimeZone", "IsDST"}) {
            RVsValue value = Get(time, property);
            EXPECT_EQ(value.type, RVTYPE_DATE) << property;
            EXPECT_EQ(value.v.d, 0.0) << property;
        }
    }
}

TEST_F(DateTime, SettingLocalTimeKeepsTheOldValueWhenTheTextIsNoDate)
{
    RVsValue time = Make("2026-03-01 08:00");
    EXPECT_EQ(Set(time, "LocalTime", Str("2026-03-02 09:15")), 0);
    EXPECT_EQ(Local(time), "2026-03-02 09:15:00");
    // Set returns 0 although the text is refused; the refusal shows only in LastError. The write
    // to GMTTime below fails in Set's own result instead.
    EXPECT_EQ(Set(time, "LocalTime", Str("31 February")), 0);
    EXPECT_EQ(LastError().number, 4045);
    EXPECT_EQ(Local(time), "2026-03-02 09:15:00");
    EXPECT_EQ(Set(time, "GMTTime", Str("2026-01-01")), RVE_ERR_READONLY);
}

TEST_F(DateTime, ScriptDatesAreReadAsLocalTime)
{
    RVsValue time = Make("");
    // The whole part counts days and the fraction is the time: 0.6041666667 of a day is 14.5
    // hours, or 14:30.
    RVsValue summer = RVEDate(46218.6041666667);  // 2026-07-15 14:30:00
    EXPECT_EQ(Set(time, "RVLocalTime", summer), 0);
    EXPECT_EQ(DateText(Get(time, "RVLocalTime")), "2026-07-15 14:30:00");
    EXPECT_EQ(Set(time, "RVLocalTime", Str("not a date")), 0);
    EXPECT_EQ(DateText(Get(time, "RVLocalTime")), "2026-07-15 14:30:00") << "only Dates are taken";
}

TEST_F(DateTime, AnyDateAndAnyTime)
{
    // After SetAnyDate an unset object reads as Empty and no longer as Date 0, so the two states
    // can be told apart.
    RVsValue unset = Make("");
    Call(unset, "SetAnyDate");
    EXPECT_EQ(Get(unset, "LocalTime").type, RVTYPE_EMPTY) << "both words wild: no text";

    RVsValue time = Make("2026-07-15 10:30:00");
    Call(time, "SetAnyDate");
    EXPECT_EQ(Local(time), "10:30:00");
    // Without a date the time converts over the engine's date of year 0, month 0, day 0.
    EXPECT_EQ(DateText(Get(time, "RVLocalTime")), "-001-11-30 10:30:00");

    RVsValue day = Make("2026-07-15 10:30:00");
    Call(day, "SetAnyTime");
    EXPECT_EQ(Local(day), "2026-07-15");
    // With the time wild there are no seconds to move, so this raises an error, unlike adjusting
    // an unset value, which is silently ignored.
    Call(day, "AdjustSecond", {RVEInteger(5)});
    EXPECT_EQ(LastError().number, 4222);
    EXPECT_EQ(LastError().text, "Could not adjust date/time");
}

struct AdjustCase {
    const char* method;
    int16_t amount;
    const char* result;
};

class DateTimeAdjust : public DateTime, public ::testing::WithParamInterface<AdjustCase> {};

TEST_P(DateTimeAdjust, MovesTheValue)
{
    // The last day of March makes the month step show its rule: February has no 31st, so one month
    // back lands on the 28th.
    RVsValue time = Make("2026-03-31 10:30:00");
    Call(time, GetParam().method, {RVEInteger(GetParam().amount)});
    EXPECT_FALSE(LastError().raised);
    EXPECT_EQ(Local(time), GetParam().result);
}

// Fourteen hours from 10:30 give 24:30, which carries into 1 April. Three days back cross the
// clock change, yet the time of day stays 10:30.
INSTANTIATE_TEST_SUITE_P(Units, DateTimeAdjust,
    ::testing::Values(AdjustCase{"AdjustSecond", 45, "2026-03-31 10:30:45"},
                      AdjustCase{"AdjustMinute", -31, "2026-03-31 09:59:00"},
                      AdjustCase{"AdjustHour", 14, "2026-04-01 00:30:00"},
                      AdjustCase{"AdjustDay", -3, "2026-03-28 10:30:00"},
                      AdjustCase{"AdjustMonth", -1, "2026-02-28 10:30:00"},
                      AdjustCase{"AdjustYear", 2, "2028-03-31 10:30:00"}));

TEST_F(DateTime, AdjustingAnUnsetValueDoesNothing)
{
    RVsValue time = Make("");
    Call(time, "AdjustDay", {RVEInteger(1)});
    EXPECT_FALSE(LastError().raised);
    EXPECT_EQ(Get(time, "LocalTime").type, RVTYPE_DATE);
}

TEST_F(DateTime, TimeDifferenceInSecondsNeedsTwoValues)
{
    RVsValue before = Make("2026-03-28 12:00");
    RVsValue after = Make("2026-03-29 12:00");  // the clocks went forward in between
    RVsValue seconds = Call(after, "TimeDifference", {before});
    EXPECT_EQ(seconds.type, RVTYPE_LONG);
    // Noon on the 28th is 11:00 GMT and noon on the 29th is 10:00 GMT, so 23 hours lie between
    // them. The argument is subtracted from the object, which gives the negative result when they
    // are swapped. The 82800 seconds would not fit a 16-bit Integer.
    EXPECT_EQ(seconds.v.l, 23 * 3600);
    EXPECT_EQ(Call(before, "TimeDifference", {after}).v.l, -23 * 3600);

    RVsValue unset = Make("");
    Call(after, "TimeDifference", {unset});
    EXPECT_EQ(LastError().number, 4088);
    Call(unset, "TimeDifference", {after});
    EXPECT_EQ(LastError().text, "Date value not initialized");
    Call(after, "TimeDifference", {RVEEmpty()});
    EXPECT_EQ(LastError().number, 4088);
}

TEST_F(DateTime, ErrorTextsAreCutAt511Characters)
{
    // The full message would have 14 characters before the digits, 600 digits and a closing
    // bracket, 615 in all, so the cut drops the bracket too.
    std::string text(600, '7');
    Make(text.c_str());
    Raised raised = LastError();
    EXPECT_EQ(raised.number, 4045);
    EXPECT_EQ(raised.text.size(), 511u);
    EXPECT_EQ(raised.text.substr(0, 16), "Invalid date (77");
}

TEST_F(DateTime, SetNowGivesTheCurrentTime)
{
    RVsValue time = Make("");
    Call(time, "SetNow");
    // The clock's exact value can't be predicted, so the test only asks that it lies after a fixed
    // past date.
    RVsValue earlier = Make("2020-01-01 00:00");
    RVsValue seconds = Call(time, "TimeDifference", {earlier});
    EXPECT_GT(seconds.v.l, 0);
}

}  // namespace
}  // namespace objext_test
