// The engine services table, called the way a class library calls it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rvengine.h"

namespace {

// Calls the engine's service table directly, passing the service object and the instance first as
// a class library does. The fixture creates an engine and takes the instance, its service object
// and the operations table from it; the engine is the one thing torn down. Dates, strings, arrays
// and value conversion are exercised, and results are often read back through the host-side RVE
// functions, so both views of a value have to agree. The parameterised suites build on the same
// fixture, with a new engine for each case.
class Services : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine_ = RVECreateEngine();
        instance_ = RVEInstanceOf(engine_);
        self_ = instance_->services;
        ops_ = self_->ops;
    }
    void TearDown() override { RVEDestroyEngine(engine_); }
    // The buffer starts out empty, so a failed conversion also shows up as a text mismatch.
    std::string DateText(double date)
    {
        char text[100] = "";
        EXPECT_EQ(ops_->DateToText(self_, instance_, date, 0, sizeof text, text), 0);
        return text;
    }
    RVEngine* engine_ = nullptr;
    RVsApiInstance* instance_ = nullptr;
    RVsApiServices* self_ = nullptr;
    const RVsApiServicesOps* ops_ = nullptr;
};

TEST_F(Services, ServiceObjectSitsAtOffset30OfTheInstance)
{
    // Offset 30 is not a multiple of the pointer size, so the pointer is copied out bytewise
    // instead of being read in place.
    RVsApiServices* atOffset;
    std::memcpy(&atOffset, reinterpret_cast<const char*>(instance_) + 30, sizeof atOffset);
    EXPECT_EQ(atOffset, self_);
    EXPECT_NE(ops_->RegisterClass, nullptr);
    EXPECT_NE(ops_->ValueConvert, nullptr);
}

// The parts are signed here and cast to the unsigned fields of RVsDateParts in the test.
struct PartsCase {
    int16_t year, month, day;
    const char* text;
};

class DateParts : public Services, public ::testing::WithParamInterface<PartsCase> {};

TEST_P(DateParts, FromPartsNormalisesLikeTheLanguage)
{
    const PartsCase& c = GetParam();
    RVsDateParts parts = {(uint16_t)c.year, (uint16_t)c.month, (uint16_t)c.day};
    double date = 0;
    ops_->DateFromParts(self_, instance_, &parts, &date);
    EXPECT_EQ(DateText(date), c.text);
}

// Month 13 of 2026 rolls into January 2027, and day 0 of March is the last day of February. For 0,
// 0, 0 month 0 is December of year -1, and its day 0 is 30 November.
INSTANTIATE_TEST_SUITE_P(Dates, DateParts,
    ::testing::Values(PartsCase{1899, 12, 30, "1899-12-30"}, PartsCase{2026, 12, 18, "2026-12-18"},
                      PartsCase{2026, 13, 1, "2027-01-01"}, PartsCase{2026, 3, 0, "2026-02-28"},
                      PartsCase{0, 0, 0, "-001-11-30"}));

TEST_F(Services, DatesSplitIntoPartsAndTextAndBack)
{
    RVsDateParts date = {2026, 7, 15}, time = {14, 30, 5};
    double day = 0, fraction = 0;
    ops_->DateFromParts(self_, instance_, &date, &day);
    ops_->TimeFromParts(self_, instance_, &time, &fraction);
    // Day and fraction add up to one date value, whole days before the point and time of day after
    // it.
    EXPECT_EQ(DateText(day + fraction), "2026-07-15 14:30:05");
    RVsDateParts back = {};
    ops_->TimeToParts(self_, instance_, day + fraction, &back);
    // Packs three parts into one number: 14, 30 and 5 give 143005, and below 2026, 7 and 15 give
    // 20260715.
    EXPECT_EQ(back.a * 10000 + back.b * 100 + back.c, 143005);
    ops_->DateToParts(self_, instance_, day + fraction, &back);
    EXPECT_EQ(back.a * 10000 + back.b * 100 + back.c, 20260715);
    double read = 0;
    EXPECT_EQ(ops_->TextToDate(self_, instance_, "2026-07-15 14:30:05", 0, 1, &read, 2), 0);
    // The tolerance is in days, so 1e-9 is less than a tenth of a millisecond.
    EXPECT_NEAR(read, day + fraction, 1e-9);
    // A bare number, a day February lacks and a minute above 59 are refused, not normalised as
    // DateFromParts would do.
    for (const char* notDate : {"12", "", "2026-02-30", "soon", "10:61"})
        EXPECT_NE(ops_->TextToDate(self_, instance_, notDate, 0, 1, &read, 2), 0) << notDate;
}

TEST_F(Services, StringsAndTheirTexts)
{
    // The length 5 cuts the text to "hello"; 0xFFFF further down takes it up to its terminating
    // zero.
    RVsString handle = ops_->StringCreate(self_, instance_, "hello world", 5, 2);
    char* text = ops_->StringGetText(self_, instance_, handle, 0xFFFF, 2);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    ops_->StringFreeText(self_, instance_, text);
    RVsValue value = RVEEmpty();
    value.type = RVTYPE_STRING;
    value.v.str = ops_->StringCreate(self_, instance_, "whole", 0xFFFF, 2);
    char read[8];
    EXPECT_EQ(RVEValueText(engine_, &value, read, sizeof read), 5);
    EXPECT_STREQ(read, "whole");
}

TEST_F(Services, ArraysAreWrittenThroughTheirElementPointerAndResized)
{
    // One dimension with bounds 0 to 2, so three doubles.
    RVsArrayDesc desc = {RVDECL_DOUBLE, 1, 0, 2};
    RVsArray array = nullptr;
    ASSERT_EQ(ops_->ArrayCreate(self_, instance_, &desc, nullptr, &array), 0);
    auto* numbers = static_cast<double*>(array->elements);
    numbers[0] = 1.5;
    numbers[2] = 3.5;
    RVsArrayBounds bounds = {1, 0, 4};
    // The resize may move the storage, so `numbers` must not be used after this call.
    ASSERT_EQ(ops_->ArrayRedim(self_, instance_, &array, 1, 1, &bounds), 0);
    RVsValue value = RVEEmpty();
    ASSERT_EQ(ops_->ArrayAssign(self_, instance_, &array, &value, 0), 0);
    EXPECT_EQ(value.type, RVTYPE_ARRAY | RVTYPE_DOUBLE);
    int32_t lower = -1, upper = -1;
    ASSERT_TRUE(RVEArrayBounds(engine_, &value, &lower, &upper));
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 4);
    RVsValue element;
    ASSERT_TRUE(RVEArrayElement(engine_, &value, 2, &element));
    EXPECT_EQ(element.v.d, 3.5) << "kept across the resize";
    // Index 5 is one past the new upper bound of 4.
    EXPECT_FALSE(RVEArrayElement(engine_, &value, 5, &element));
}

TEST_F(Services, HostArraysCarryTheirTypeAndBoundsForTheLibrary)
{
    RVsValue texts[2];
    RVEStringValue(engine_, "first", &texts[0]);
    RVEStringValue(engine_, "second", &texts[1]);
    RVsValue value;
    ASSERT_EQ(RVEArrayValue(engine_, RVDECL_STRING, texts, 2, &value), 0);
    EXPECT_EQ(value.type, RVTYPE_ARRAY | RVTYPE_STRING);
    const RVsArrayHead* head = static_cast<const RVsArrayHead*>(value.v.p);
    EXPECT_EQ(head->elementType, (uint32_t)RVDECL_STRING);
    EXPECT_EQ(head->dimensions, 1);
    EXPECT_EQ(head->lower, 0);
    EXPECT_EQ(head->upper, 1);
    // The elements are string handles, not characters, so the second one goes through
    // StringGetText.
    char* text = ops_->StringGetText(self_, instance_, static_cast<RVsString*>(head->elements)[1], 0xFFFF, 2);
    EXPECT_STREQ(text, "second");
    ops_->StringFreeText(self_, instance_, text);

    RVsValue mixed[2] = {RVEInteger(7), texts[0]};
    ASSERT_EQ(RVEArrayValue(engine_, RVDECL_VARIANT, mixed, 2, &value), 0);
    EXPECT_EQ(value.type, RVTYPE_ARRAY | RVTYPE_VARIANT);
    RVsValue element;
    ASSERT_TRUE(RVEArrayElement(engine_, &value, 1, &element));
    EXPECT_EQ(RVEBaseType(&element), RVTYPE_STRING);

    ASSERT_EQ(RVEArrayValue(engine_, RVDECL_DOUBLE, nullptr, 0, &value), 0);
    head = static_cast<const RVsArrayHead*>(value.v.p);
    // The upper bound of -1 is held as 65535 in 16 bits; 65535 - 0 + 1 is 65536, which the cast
    // brings back to 0.
    EXPECT_EQ((uint16_t)(head->upper - head->lower + 1), 0) << "an array without elements";
    // A string is not parsed into a Double element, so the call is refused.
    EXPECT_EQ(RVEArrayValue(engine_, RVDECL_DOUBLE, texts, 1, &value), RVE_ERR_ARGS);
}

// Of `status` just zero or nonzero counts, and `to` is ignored when a failure is expected.
struct ConvertCase {
    RVsValue from;
    uint16_t status;
    double to;
};

class Convert : public Services, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(Convert, ToDouble)
{
    // Conversion overwrites its argument, so it works on a copy of the parameter.
    RVsValue value = GetParam().from;
    EXPECT_EQ(ops_->ValueConvert(self_, instance_, &value, RVTYPE_DOUBLE) != 0, GetParam().status != 0);
    if (!GetParam().status) {
        EXPECT_EQ(value.type, RVTYPE_DOUBLE);
        EXPECT_EQ(value.v.d, GetParam().to);
    }
}

RVsValue Single(float f)
{
    RVsValue v = RVEEmpty();
    std::memcpy(v.v.bytes, &f, 4);
    v.type = 4;
    return v;
}

// The units are ten-thousandths, so 12345 stands for 1.2345.
RVsValue Currency(int64_t units)
{
    RVsValue v = RVEEmpty();
    std::memcpy(v.v.bytes, &units, 8);
    v.type = 6;
    return v;
}

// A true Boolean is stored as -1, hence the expected -1.0. The object has no numeric form and must
// be refused.
INSTANTIATE_TEST_SUITE_P(Values, Convert,
    ::testing::Values(ConvertCase{RVEInteger(-7), 0, -7.0}, ConvertCase{RVELong(100000), 0, 100000.0},
                      ConvertCase{Single(2.5f), 0, 2.5}, ConvertCase{Currency(12345), 0, 1.2345},
                      ConvertCase{RVEBoolean(1), 0, -1.0}, ConvertCase{RVEDate(3.25), 0, 3.25},
                      ConvertCase{RVsValue{{0}, RVTYPE_OBJECT, {0}}, 1, 0}));

}  // namespace
