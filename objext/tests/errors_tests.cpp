// Building error texts and raising core statuses.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "errors.h"
#include "rvengine.h"

namespace {

using objext::ISOInsMessage;

// Checks two steps of error reporting: ISOInsMessage puts inserts into a numbered template, and
// RaiseCoreStatus and ErrMgrRaise1 hand the finished error to an engine. The first runs from a
// table of InsertCase rows, the second on a bare engine made for each test.
struct InsertCase {
    const char* templ;
    std::vector<const char*> inserts;
    uint16_t size;
    const char* text;
};

class Inserts : public ::testing::TestWithParam<InsertCase> {};

TEST_P(Inserts, FillTheTemplate)
{
    const InsertCase& c = GetParam();
    char buffer[64];
    // Starts at a value no row expects, so a length that is not written shows up.
    uint16_t length = 999;
    // The size comes from the row and not from the buffer, so a row can force a cut.
    ISOInsMessage(c.inserts.data(), (uint16_t)c.inserts.size(), c.templ, buffer, c.size, &length);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(length, std::string(c.text).size());
}

// An insert that is missing or null becomes empty, while %0 and a lone % stay as they are. The
// size counts the terminator: with 18, "Invalid date (a l" keeps 17 characters.
INSTANTIATE_TEST_SUITE_P(Table, Inserts,
    ::testing::Values(InsertCase{"Database %1 could not be deleted", {"archive"}, 64,
                                 "Database archive could not be deleted"},
                      InsertCase{"%1 and %3", {"one"}, 64, "one and %3"},
                      InsertCase{"Note copy from %1 to %2 failed", {"a.qsf", nullptr}, 64, "Note copy from a.qsf to  failed"},
                      InsertCase{"100% sure, %0 and %", {"x"}, 64, "100% sure, %0 and %"},
                      InsertCase{"Invalid date (%1)", {"a long insert"}, 18, "Invalid date (a l"},
                      InsertCase{"%2%1", {"b", "a"}, 64, "ab"}));

class CoreStatus : public ::testing::Test {
protected:
    void SetUp() override { engine_ = RVECreateEngine(); }
    void TearDown() override { RVEDestroyEngine(engine_); }
    RVEngine* engine_;
};

// The flag bits of a status say how it came about; the text and the number are the error's.
TEST_F(CoreStatus, FlagBitsAreStrippedBeforeTheTextIsLookedUp)
{
    // The result 0 means that an error was raised. The flag is gone from the number, and the
    // insert stands in parentheses behind the text.
    EXPECT_EQ(objext::RaiseCoreStatus(RVEInstanceOf(engine_), 1037 | 0x4000, "soon"), 0);
    uint16_t number = 0;
    char text[256];
    ASSERT_TRUE(RVELastError(engine_, &number, text, sizeof text));
    EXPECT_EQ(number, 1037);
    EXPECT_STREQ(text, "Unable to interpret time or date (soon)");
}

TEST_F(CoreStatus, WithoutTextNothingIsRaised)
{
    // A status without a text gives 1 and leaves the engine without an error, so the caller has to
    // deal with it.
    EXPECT_EQ(objext::RaiseCoreStatus(RVEInstanceOf(engine_), 3333, nullptr), 1);
    EXPECT_EQ(RVEErrorCount(engine_), 0u);
}

TEST_F(CoreStatus, AMessageWithoutTextRaisesAnEmptyTextWithItsId)
{
    // Outside objext.dll there is no string table of the library to load from.
    objext::ErrMgrRaise1(RVEInstanceOf(engine_), objext::MSG_TEXT, "insert");
    uint16_t number = 0;
    // Filled beforehand, so that the empty text must have been written by the call.
    char text[64] = "unchanged";
    ASSERT_TRUE(RVELastError(engine_, &number, text, sizeof text));
    EXPECT_EQ(number, 4029);
    EXPECT_STREQ(text, "");
}

}  // namespace
