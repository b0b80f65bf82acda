// Core text lists, ranges and single values as script arrays.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corelib.h"
#include "pool.h"
#include "rvengine.h"
#include "session.h"

namespace {

// Turns lists, ranges and single values in the core's memory layout into script arrays and checks
// the elements. The tests build their input by hand, some with the core's list calls and some as
// structs, pass it to the session object's conversion methods and read the result back as plain
// strings through Elements. The engine has to exist before the session object, which is built on
// its instance, and teardown runs in the opposite order. One test stays below the session object
// and checks only the core list's own size limit.
class Arrays : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine_ = RVECreateEngine();
        ASSERT_EQ(objext::RVBEMemInit(), 0);
        object_ = new (RVEInstanceOf(engine_)) objext::AOSession(RVEInstanceOf(engine_));
    }
    void TearDown() override
    {
        delete object_;
        objext::RVBEMemTerm();
        RVEDestroyEngine(engine_);
    }
    // Every element, Strings as text and numbers and Dates as the engine writes them.
    std::vector<std::string> Elements(const RVsValue& array)
    {
        std::vector<std::string> out;
        // The bounds start out as an empty range, so the loop has nothing to visit unless the
        // engine fills them in.
        int32_t lower = 1, upper = 0;
        // A value that holds no array yields one marker string, so a comparison fails with
        // readable text instead of an empty list.
        if (!RVEArrayBounds(engine_, &array, &lower, &upper))
            return {"<no array>"};
        EXPECT_EQ(lower, 0);
        for (int32_t i = lower; i <= upper; i++) {
            RVsValue element;
            RVEArrayElement(engine_, &array, i, &element);
            char text[64];
            // An element that is not a String is read from the double member, so this helper suits
            // arrays of Strings, Doubles or Dates but not of Integers.
            if (RVEBaseType(&element) == RVTYPE_STRING)
                RVEValueText(engine_, &element, text, sizeof text);
            else
                std::snprintf(text, sizeof text, "%g", element.v.d);
            out.push_back(text);
        }
        return out;
    }
    RVEngine* engine_ = nullptr;
    objext::AOSession* object_ = nullptr;
};

TEST_F(Arrays, TextListsBecomeStringArraysWithLineFeeds)
{
    MemHandle list = 0;
    uint16_t size = 0;
    ASSERT_EQ(ListAllocate(0, 0, FALSE, &list, nullptr, &size), 0);
    // The index is an insert position: alpha goes to 0, the entry with the zero byte to 1, the
    // empty one to 1 as well, which pushes the former to 2, and first to 0, which moves them all
    // up by one.
    ASSERT_EQ(ListAddEntry(list, FALSE, &size, 0, "alpha", 5), 0);
    ASSERT_EQ(ListAddEntry(list, FALSE, &size, 1, "b\0c", 3), 0);
    ASSERT_EQ(ListAddEntry(list, FALSE, &size, 1, "", 0), 0);
    ASSERT_EQ(ListAddEntry(list, FALSE, &size, 0, "first", 5), 0);
    const void* locked = OSLockObject(list);
    EXPECT_EQ(ListGetNumEntries(locked, FALSE), 4);
    EXPECT_EQ(ListGetSize(locked, FALSE), size);
    // Two bytes for the count, a two-byte length for each of the four entries, and 5 + 3 + 0 + 5 =
    // 13 bytes of text make 23.
    EXPECT_EQ(size, 2 + 4 * 2 + 13);
    RVsValue target = RVEEmpty();
    object_->AOTextListToArray(locked, &target);
    // The list is unlocked and freed before the array is read, so the elements must not point into
    // its memory.
    OSUnlockObject(list);
    OSMemFree(list);
    EXPECT_EQ(target.type, RVTYPE_ARRAY | RVTYPE_STRING);
    EXPECT_EQ(Elements(target), (std::vector<std::string>{"first", "alpha", "", "b\nc"}));

    RVsValue none = RVEEmpty();
    // No list at all still gives an array, with one empty string in it.
    object_->AOTextListToArray(nullptr, &none);
    EXPECT_EQ(Elements(none), (std::vector<std::string>{""}));
}

TEST_F(Arrays, ListsRefuseToGrowPast64K)
{
    MemHandle list = 0;
    uint16_t size = 0;
    ASSERT_EQ(ListAllocate(0, 0, TRUE, &list, nullptr, &size), 0);
    // One entry of 40000 bytes fits the 16-bit size, but two need over 80000, past the 65535 it
    // can hold.
    std::string big(40000, 'x');
    EXPECT_EQ(ListAddEntry(list, TRUE, &size, 0, big.c_str(), (uint16_t)big.size()), 0);
    EXPECT_EQ(ListAddEntry(list, TRUE, &size, 1, big.c_str(), (uint16_t)big.size()), CORE_ERR_TOOBIG);
    // The refused entry must leave the list as it was, with the first one still counted.
    EXPECT_EQ(ListGetNumEntries(OSLockObject(list), TRUE), 1);
    OSUnlockObject(list);
    OSMemFree(list);
}

TEST_F(Arrays, RangesBecomeDoubleArraysAndTimesLocalDates)
{
#pragma pack(push, 1)
    // Packing keeps the doubles directly behind the range header; with default alignment the
    // compiler could put a gap between them.
    struct {
        RANGE head;
        double numbers[2];
    } numbers = {{2, 0}, {1.5, -2.25}};
#pragma pack(pop)
    RVsValue target = RVEEmpty();
    object_->AONumDateListToArray(OMBRA_TYPE_NUMBER_RANGE, &numbers, &target);
    EXPECT_EQ(Elements(target), (std::vector<std::string>{"1.5", "-2.25"}));

    TIMEDATE noon;
    ASSERT_EQ(ConvertTextToTIMEDATE(nullptr, nullptr, "2026-07-15 12:00", 0xFFFF, &noon), 0);
    struct {
        RANGE head;
        TIMEDATE times[1];
    } times = {{1, 0}, {noon}};
    RVsValue dates = RVEEmpty();
    object_->AONumDateListToArray(OMBRA_TYPE_TIME_RANGE, &times, &dates);
    RVsValue element;
    ASSERT_TRUE(RVEArrayElement(engine_, &dates, 0, &element));
    char text[32];
    // The clock time parsed from text has to come back unchanged, with only the seconds added.
    RVEDateText(engine_, element.v.d, text, sizeof text);
    EXPECT_STREQ(text, "2026-07-15 12:00:00");
}

TEST_F(Arrays, SingleValuesBecomeOneElementArrays)
{
    struct {
        uint16_t type;
        char text[5];
    } text = {OMBRA_TYPE_TEXT, {'a', '\0', 'b', 'c', 'd'}};
    RVsValue target = RVEEmpty();
    // The length covers the two-byte type and four characters, so the d is cut off, and the zero
    // byte comes out as a line feed.
    object_->AOValueToArray(OMBRA_TYPE_TEXT, &text, 2 + 4, &target);
    EXPECT_EQ(Elements(target), (std::vector<std::string>{"a\nbc"}));

#pragma pack(push, 1)
    struct {
        uint16_t type;
        double number;
    } number = {OMBRA_TYPE_NUMBER, 42.5};
    // Eight bytes of data sit between the type and the name, so of the 14 bytes passed only the
    // last 4 are text.
    struct {
        uint16_t type;
        char data[8];
        char text[4];
    } user = {OMBRA_TYPE_USERID, {0}, {'A', 'n', 'n', 'a'}};
#pragma pack(pop)
    // The target still holds the array from the text case, so a conversion has to replace an
    // earlier value.
    object_->AOValueToArray(OMBRA_TYPE_NUMBER, &number, sizeof number, &target);
    EXPECT_EQ(Elements(target), (std::vector<std::string>{"42.5"}));
    object_->AOValueToArray(OMBRA_TYPE_USERID, &user, sizeof user, &target);
    EXPECT_EQ(Elements(target), (std::vector<std::string>{"Anna"}));

    // A formula has no array form here: the target keeps its Integer type.
    RVsValue untouched = RVEInteger(3);
    object_->AOValueToArray(OMBRA_TYPE_FORMULA, &number, sizeof number, &untouched);
    EXPECT_EQ(untouched.type, RVTYPE_INTEGER);
}

}  // namespace
