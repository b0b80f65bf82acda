// Rich text, the extension manager's open-note event and the item
// conveniences the extensions write web pages with.
#include "corelib.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives each test a new database with one open note that has not been saved yet.
class NoteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetEnvironmentVariableA("OMBRA_DATA", testkit::MakeTempDir("corelib-rt").c_str());
        ASSERT_EQ(0, QSFDbCreate("rich.qsf", 0, FALSE));
        ASSERT_EQ(0, QSFDbOpen("rich.qsf", &db_));
        ASSERT_EQ(0, QSFNoteCreate(db_, &note_));
    }
    void TearDown() override
    {
        // The note is closed before the database it belongs to.
        QSFNoteClose(note_);
        QSFDbClose(db_);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // "P" for a paragraph, "[" and "]" around links, text in between.
    std::string Shape(const char* item)
    {
        uint16_t type;
        BLOCKID value;
        uint32_t length;
        if (QSFItemInfo(note_, item, (uint16_t)strlen(item), nullptr, &type, &value, &length))
            return "<none>";
        // The item's value begins with a two-byte type word, which is skipped here and taken off
        // the length below.
        const uint8_t* p = (const uint8_t*)OSLockBlock(value, nullptr) + 2;
        std::string shape;
        for (uint32_t at = 0; at < length - 2;) {
            CDHEADER h;
            memcpy(&h, p + at, sizeof h);
            if (h.signature == CDSIG_PARAGRAPH)
                shape += "P";
            else if (h.signature == CDSIG_TEXT)
                shape += std::string((const char*)p + at + 8, h.length - 8);
            else if (h.signature == CDSIG_LINKBEGIN)
                shape += "[";
            else if (h.signature == CDSIG_LINKEND)
                shape += "]";
            // Other kinds of record add nothing to the shape but are still stepped over by their
            // length.
            at += h.length;
        }
        return shape;
    }
    DatabaseHandle db_ = 0;
    NoteHandle note_ = 0;
};

TEST_F(NoteFixture, CompoundTextSplitsParagraphsAndWrapsLinks)
{
    HCOMPOUND c;
    ASSERT_EQ(0, CompoundTextCreate(note_, "Body", &c));
    COMPOUNDSTYLE style;
    CompoundTextInitStyle(&style);
    uint32_t plain, other;
    ASSERT_EQ(0, CompoundTextDefineStyle(c, "", &style, &plain));
    // The same settings under another name make a separate style.
    ASSERT_EQ(0, CompoundTextDefineStyle(c, "Other", &style, &other));
    EXPECT_NE(plain, other);
    // With COMP_PARA_LINE each delimiter starts a new paragraph, which gives "PaPb".
    EXPECT_EQ(0, CompoundTextAddText(c, plain, 0, "a\r\nb", 4, "\r\n", COMP_PARA_LINE, nullptr));
    // Here just a blank line separates paragraphs. "c" continues the one holding "b", the single
    // break stays in the text, and "e" starts a new one.
    EXPECT_EQ(0, CompoundTextAddText(c, plain, 0, "c\r\nd\r\n\r\ne", 9, "\r\n", COMP_PARA_BLANK_LINE, nullptr));
    EXPECT_EQ(0, CompoundTextAddText(c, other, 0, "f", 1, "\r\n", 0, nullptr)) << "a new style, a new paragraph";
    TIMEDATE replica = {{1, 2}};
    UNIVERSALNOTEID view = {}, target = {};
    // The link has the style of "f", so it stays in that paragraph as "[go]".
    EXPECT_EQ(0, CompoundTextAddHotDocLink(c, &replica, &view, &target, "comment", 0x1008, 0, other, 0, "go", 2,
                                           "\r\n", COMP_PARA_LINE, nullptr));
    EXPECT_EQ(0, CompoundTextAddParagraph(c, other, 0, "g", 1, nullptr));
    EXPECT_EQ(CORE_ERR_NO_FILE, CompoundTextAssimilateFile(c, "no-such.cd", nullptr));
    ASSERT_EQ(0, CompoundTextClose(c));
    EXPECT_EQ(CORE_ERR_BAD_COMPOUND, CompoundTextClose(c)) << "a closed compound text is gone";
    EXPECT_EQ("PaPbc\r\ndPePf[go]Pg", Shape("Body"));
}

TEST_F(NoteFixture, ACopiedCompoundTextIsWrittenIntoItsOwnNote)
{
    NoteHandle other = 0;
    ASSERT_EQ(0, QSFNoteCreate(db_, &other));
    HCOMPOUND source, copy;
    ASSERT_EQ(0, CompoundTextCreate(note_, "Body", &source));
    // Both are created for the same item of note_. Copying must move the second one over to the
    // other note.
    ASSERT_EQ(0, CompoundTextCreate(note_, "Body", &copy));
    COMPOUNDSTYLE style;
    CompoundTextInitStyle(&style);
    uint32_t plain;
    ASSERT_EQ(0, CompoundTextDefineStyle(source, "NoteText", &style, &plain));
    ASSERT_EQ(0, CompoundTextAddText(source, plain, 0, "a\r\nb", 4, "\r\n", COMP_PARA_LINE, nullptr));
    ASSERT_EQ(0, CompoundTextAddParagraph(copy, 0, 0, "dropped", 7, nullptr));
    // A source that does not exist is refused, and the target can still be used afterwards.
    EXPECT_EQ(CORE_ERR_BAD_COMPOUND, CompoundTextCopy(copy, 9999, &other, db_));
    ASSERT_EQ(0, CompoundTextCopy(copy, source, &other, db_));
    // Both go on apart: the copy in the same paragraph and style, the source unchanged by it.
    uint32_t same;
    ASSERT_EQ(0, CompoundTextDefineStyle(copy, "NoteText", &style, &same));
    EXPECT_EQ(plain, same) << "the copy knows the source's styles";
    // With no flags and the same style, "c" joins the paragraph of "b". This also shows that the
    // text "dropped" was replaced by the copy.
    ASSERT_EQ(0, CompoundTextAddText(copy, same, 0, "c", 1, "\r\n", 0, nullptr));
    ASSERT_EQ(0, CompoundTextAddText(source, plain, 0, "d", 1, "\r\n", 0, nullptr));
    ASSERT_EQ(0, CompoundTextClose(copy));
    ASSERT_EQ(0, CompoundTextClose(source));
    EXPECT_EQ("PaPbd", Shape("Body"));
    // Shape reads note_, so the notes are swapped for one check and swapped back before the
    // cleanup.
    std::swap(note_, other);
    EXPECT_EQ("PaPbc", Shape("Body")) << "written into the note given";
    std::swap(note_, other);
    QSFNoteClose(other);
}

TEST_F(NoteFixture, AssimilatedFilesMustHoldWholeRecords)
{
    char dir[MAX_PATH];
    OSGetDataDirectory(dir, sizeof dir);
    std::string good = std::string(dir) + "\\good.cd", bad = std::string(dir) + "\\bad.cd";
    // A complete text record: 8 bytes before the text, then one character, with 9 as its stated
    // length.
    const uint8_t record[] = {CDSIG_TEXT, 0, 9, 0, 0, 0, 0, 0, 'x'};
    FILE* f = fopen(good.c_str(), "wb");
    fwrite(record, 1, sizeof record, f);
    fclose(f);
    f = fopen(bad.c_str(), "wb");
    fwrite(record, 1, sizeof record - 1, f);  // the record says 9 bytes
    fclose(f);
    HCOMPOUND c;
    ASSERT_EQ(0, CompoundTextCreate(note_, "Body", &c));
    // The bad file goes first. The final shape "x" shows that the refused one left nothing behind.
    EXPECT_EQ(CORE_ERR_BADARG, CompoundTextAssimilateFile(c, bad.c_str(), nullptr));
    EXPECT_EQ(0, CompoundTextAssimilateFile(c, good.c_str(), nullptr));
    ASSERT_EQ(0, CompoundTextClose(c));
    EXPECT_EQ("x", Shape("Body"));
}

TEST_F(NoteFixture, AUniversalIdGivenBeforeTheFirstUpdateIsKept)
{
    UNIVERSALNOTEID wanted;
    ASSERT_EQ(0, QSFDbGenerateOID(db_, &wanted));
    UNIVERSALNOTEID another;
    QSFDbGenerateOID(db_, &another);
    EXPECT_NE(0, memcmp(&wanted, &another, sizeof wanted)) << "each id is fresh";
    // Set before the note is first saved, so the update must store it under this id instead of a
    // new one.
    ASSERT_EQ(0, QSFNoteSetInfo(note_, NOTE_INFO_OID, &wanted));
    ASSERT_EQ(0, QSFItemSetText(note_, "Title", "one", 3));
    ASSERT_EQ(0, QSFItemSetText(note_, "Title", "two", 3)) << "setting replaces";
    ASSERT_EQ(0, QSFNoteUpdate(note_, 0));
    NoteId id;
    ASSERT_EQ(0, QSFDbGetNoteInfoByUNID(db_, &wanted, &id, nullptr, nullptr));
    char title[16];
    QSFItemGetText(note_, "Title", title, sizeof title);
    EXPECT_STREQ("two", title);
}

// The open-note event, seen by a test extension.
struct Seen {
    // Hook receives just the record, so it reports through this global. Assigning a new Seen()
    // resets it between steps.
    std::vector<std::string> calls;
    // What Hook returns before the open: this value lets it go ahead, while an error stops it.
    CoreStatus answer = CORE_STS_EM_CONTINUE;
    bool reopen = false;
} seen;

CoreStatus CORE_API Hook(EMRECORD* record)
{
    seen.calls.push_back((record->notificationType == EM_BEFORE ? "before " : "after ") +
                         std::to_string(record->status));
    if (seen.reopen && record->notificationType == EM_BEFORE) {
        // The extension opens the same note itself: it is not called again for it.
        NoteHandle inner;
        DatabaseHandle db = (DatabaseHandle)(uintptr_t)record->args[0];
        if (QSFNoteOpenByUNID(db, (const UNIVERSALNOTEID*)record->args[1], 0, &inner) == 0)
            QSFNoteClose(inner);
    }
    // After the open, the status is handed back as it came, so the hook does not alter the
    // outcome.
    return record->notificationType == EM_BEFORE ? seen.answer : record->status;
}

TEST_F(NoteFixture, OpenByUniversalIdTellsTheExtensionsBeforeAndAfter)
{
    // The note must be saved before it can be opened by its universal id.
    ASSERT_EQ(0, QSFNoteUpdate(note_, 0));
    UNIVERSALNOTEID unid;
    QSFNoteGetInfo(note_, NOTE_INFO_OID, &unid);
    uint16_t recursion;
    // Registering with this id is what keeps the hook from being called for an open it makes
    // itself.
    ASSERT_EQ(0, EMCreateRecursionID(&recursion));
    HEMREGISTRATION registration;
    ASSERT_EQ(0, EMRegister(EM_NOTEOPENBYUNID, EM_REG_BEFORE | EM_REG_AFTER, Hook, recursion, &registration));
    NoteHandle opened;
    seen = Seen();
    seen.reopen = true;
    ASSERT_EQ(0, QSFNoteOpenByUNID(db_, &unid, 0, &opened));
    QSFNoteClose(opened);
    // Hook opened the note a second time inside the first call, yet two calls are recorded and not
    // four.
    EXPECT_EQ((std::vector<std::string>{"before 0", "after 0"}), seen.calls);

    seen = Seen();
    seen.answer = CORE_ERR_NO_ACCESS;
    EXPECT_EQ(CORE_ERR_NO_ACCESS, QSFNoteOpenByUNID(db_, &unid, 0, &opened)) << "a before-callback can refuse";
    // A refused open also sets the handle to 0.
    EXPECT_EQ(0u, opened);

    seen = Seen();
    UNIVERSALNOTEID missing = {};
    EXPECT_EQ(CORE_ERR_NOTE_MISSING, QSFNoteOpenByUNID(db_, &missing, 0, &opened));
    // The before-call comes ahead of the lookup, so it sees 0 even for a missing note. The
    // after-call gets the failure.
    EXPECT_EQ((std::vector<std::string>{"before 0", "after 549"}), seen.calls);
    EXPECT_EQ(0, EMDeregister(registration));
    seen = Seen();
    // With the hook deregistered, the same open must leave the list empty.
    QSFNoteOpenByUNID(db_, &unid, 0, &opened);
    QSFNoteClose(opened);
    EXPECT_TRUE(seen.calls.empty());
}

}  // namespace
