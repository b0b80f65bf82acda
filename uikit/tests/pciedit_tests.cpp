// The edit field of a script dialog: its text, selection and lines read and
// written in the caller's character set through the realised native field.
#include <gtest/gtest.h>

#include <string>

#include "facet.h"
#include "pciedit.h"

namespace {

// Drives one edit child of a panel: Make connects in the character set a test picks, builds the
// panel and the edit in it and realizes the panel, after which the test reads and writes through
// edit. Each test has to call Make first, since there is no SetUp and edit is null until then.
// TearDown only disconnects.
class EditField : public ::testing::Test {
protected:
    // The type behind text follows set: char strings for set 0, WCHAR strings for RVS_CS_UNICODE.
    // The ASSERT_ macros return from the function they stand in, so this has to stay a void
    // function.
    void Make(unsigned long flags, const void* text, int set = 0) {
        connection = KELDConnect(3, nullptr, set);
        ASSERT_NE(connection, nullptr);
        ASSERT_EQ(connection->CreateContainer(&panel, KW_PANEL, nullptr, 1, 0, 0, 300, 200, 0), KELD_OK);
        iPCIWindow* w = nullptr;
        ASSERT_EQ(panel->CreateChild(&w, KW_EDIT, KI_EDIT, 7, 10, 10, 200, 120, flags, (void*)text), KELD_OK);
        edit = static_cast<iPCIEdit*>(w);
        ASSERT_EQ(panel->Realize(), KELD_OK);
    }
    void TearDown() override {
        // The connection is still null if Make could not connect.
        if (connection) connection->Disconnect();
    }
    // For set 0 only, as the result is read as a char string. The size goes in as the room in the
    // buffer.
    std::string Text() {
        char buf[128];
        int size = sizeof buf;
        EXPECT_EQ(edit->GetText(buf, &size), KELD_OK);
        return buf;
    }

    iKELDConnection* connection = nullptr;
    iPCIContainer* panel = nullptr;
    iPCIEdit* edit = nullptr;
};

TEST_F(EditField, StartsWithItsTextAndTakesNewOnes) {
    Make(0, "first");
    EXPECT_EQ(edit->GetInterfaceType(), KI_EDIT);
    EXPECT_TRUE(edit->IsInterfaceType(KI_CONTROL));
    EXPECT_EQ(Text(), "first");
    int n = 0;
    edit->GetTextLen(&n);
    EXPECT_EQ(n, 5);
    edit->GetTextByteCount(&n);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(edit->SetText("second"), KELD_OK);
    EXPECT_EQ(Text(), "second");
    // Room for three characters and the terminator: "second" is cut to "sec", while size comes
    // back as 6, the full length and not the cut one.
    char buf[4];
    int size = sizeof buf;
    EXPECT_EQ(edit->GetText(buf, &size), KELD_BUFFERSMALL);
    EXPECT_STREQ(buf, "sec");
    EXPECT_EQ(size, 6);
    EXPECT_EQ(edit->SetText(""), KELD_OK);
    // The failed call left 6 in size, so the room has to be set again before each read.
    size = sizeof buf;
    EXPECT_EQ(edit->GetText(buf, &size), KELD_OK);
    EXPECT_EQ(size, 0);
}

TEST_F(EditField, SelectionIsReadWhicheverEndIsFirst) {
    Make(0, "hello world");
    char buf[32] = "x";
    int size = sizeof buf;
    // Equal ends select nothing. The buffer starts as "x", so the zero checked below must have
    // been written by the call.
    edit->SetSelection(0, 3, 3);
    EXPECT_EQ(edit->GetTextSelection(buf, &size), KELD_OK);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(buf[0], 0);
    // The end is exclusive: 6 to 11 covers the five characters of "world".
    edit->SetSelection(0, 6, 11);
    size = sizeof buf;
    EXPECT_EQ(edit->GetTextSelection(buf, &size), KELD_OK);
    EXPECT_STREQ(buf, "world");
    int len = 0;
    edit->GetTextSelectionLen(&len);
    EXPECT_EQ(len, 5);
    // Works on the range selected above, so only "world" is exchanged.
    edit->ReplaceSelection("there");
    EXPECT_EQ(Text(), "hello there");
}

TEST_F(EditField, LinesOfAMultiLineField) {
    Make(PCIE_MULTILINE, "one\r\ntwo\r\nthree");
    int multi = 0;
    edit->GetMultiLine(&multi);
    EXPECT_EQ(multi, 1);
    int lines = 0;
    edit->GetLineCount(&lines);
    EXPECT_EQ(lines, 3);
    char buf[32];
    int size = sizeof buf;
    // Lines count from 0, and the length of 3 leaves out the line break.
    EXPECT_EQ(edit->GetTextLine(1, buf, &size), KELD_OK);
    EXPECT_STREQ(buf, "two");
    EXPECT_EQ(size, 3);
    int n = 0;
    EXPECT_EQ(edit->GetLineCharCount(2, &n), KELD_OK);
    EXPECT_EQ(n, 5);
    size = sizeof buf;
    // The buffer still holds "two" here; a missing line must empty it, not leave the old text
    // behind.
    EXPECT_EQ(edit->GetTextLine(9, buf, &size), KELD_NOLINE);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(edit->GetLineCharCount(9, &n), KELD_NOLINE);
    EXPECT_EQ(n, 0);
    edit->ReplaceLine(0, "ONE");
    size = sizeof buf;
    edit->GetTextLine(0, buf, &size);
    EXPECT_STREQ(buf, "ONE");
    edit->SetMultiLine(0);
    edit->GetMultiLine(&multi);
    EXPECT_EQ(multi, 0);
}

TEST_F(EditField, OptionsAndLimits) {
    Make(0, nullptr);
    EXPECT_EQ(Text(), "");
    // Neither 0 nor 1, so the check shows that WantsTab wrote its answer.
    char wants = 9;
    edit->SetWantsTab(1);
    edit->WantsTab(&wants);
    EXPECT_EQ(wants, 1);
    edit->SetMaxLength(12);
    int limit = 0;
    edit->GetMaxLength(&limit);
    EXPECT_EQ(limit, 12);
}

TEST_F(EditField, ByteCountsAreInItsOwnConnectionsSet) {
    Make(PCIE_MULTILINE, L"one\r\ntwo", RVS_CS_UNICODE);
    iKELDConnection* other = KELDConnect(4, nullptr, 0);
    other->SetContext();  // an 8-bit caller's record is current
    int n = 0;
    edit->GetTextByteCount(&n);
    EXPECT_EQ(n, 16);
    edit->GetLineByteCount(1, &n);
    EXPECT_EQ(n, 6);
    other->Disconnect();
}

TEST_F(EditField, NoSuchLineGivesAnEmptyTextInTwoByteSetsToo) {
    Make(PCIE_MULTILINE, L"one\r\ntwo", RVS_CS_UNICODE);
    WCHAR buf[8];
    // Both characters are filled, so a terminator of one byte would leave buf[0] nonzero.
    buf[0] = buf[1] = L'x';
    int size = sizeof buf;
    EXPECT_EQ(edit->GetTextLine(9, buf, &size), KELD_NOLINE);
    EXPECT_EQ(buf[0], 0) << "both bytes of the terminator";
    size = 1;  // too small for the terminator: nothing written
    buf[0] = L'x';
    EXPECT_EQ(edit->GetTextLine(9, buf, &size), KELD_NOLINE);
    EXPECT_EQ(buf[0], L'x');
    size = 8;
    // Even without a buffer the answer is still KELD_NOLINE.
    EXPECT_EQ(edit->GetTextLine(9, nullptr, &size), KELD_NOLINE);
    size = sizeof buf;
    EXPECT_EQ(edit->GetTextLine(1, buf, &size), KELD_OK);
    EXPECT_EQ(std::wstring(buf), L"two");
}

}  // namespace
