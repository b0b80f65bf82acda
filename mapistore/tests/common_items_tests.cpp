// Open messages and their item lists: the body, attached files and items,
// read whole into buffers and files, or in pieces.
#include <gtest/gtest.h>

#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common_mailfile_fixture.h"
#include "existing.h"
#include "messages.h"
#include "rtf.h"
#include "rtfconv.h"

namespace {

const char kMail[] =
    "database mail.qsf\n"
    "view ($VIM256)\n"                                                          // 1
    "document\n Form: Memo\n Subject: Plans\n Body~: First line\\nSecond line\n"  // 2
    " Body~: Third\n $FILE: notes\\plan.txt = the plan\n $FILE: b.txt = bee\nend\n"
    "document\n Form: Memo\n Subject: Plain\n Body: just text\nend\n"           // 3
    "document\n Form: Memo\n Subject: Nothing\nend\n";                          // 4

class Items : public MailFileTest {
protected:
    void SetUp() override { Open(kMail); }
    void TearDown() override
    {
        if (message_) {
            EXPECT_EQ(QMC_OK, CloseMessage(message_));
        }
        message_ = 0;
        MailFileTest::TearDown();
    }
    std::vector<qmcItemEntry> List(NoteId id)
    {
        EXPECT_EQ(QMC_OK, OpenMessage(container_, id, 0, 0, &message_));
        std::vector<qmcItemEntry> entries;
        MACB *message = nullptr;
        if (qmcLockMACB(message_, &message))
            return entries;
        qmcItemEntry entry;
        for (uint32_t i = 0; qmcListReturn(&message->items, i, &entry); i++)
            entries.push_back(entry);
        qmcUnlockMACB(message);
        return entries;
    }
    std::string Get(uint32_t number, const char *format, StatusWord expected = QMC_OK)
    {
        char buffer[4096];
        qmcBuffFileDesc data = {sizeof buffer, buffer, 0, nullptr};
        EXPECT_EQ(expected, GetMessageItem(message_, number, 0, format, 0, &data));
        return expected ? std::string() : std::string(buffer, data.size);
    }
    std::string ReadFile(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    MemHandle message_ = 0;
};

TEST_F(Items, TheBodyComesFirstThenTheFilesThenEveryItem)
{
    std::vector<qmcItemEntry> entries = List(2);
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ((uint32_t)QMC_ITEM_BODY, entries[0].desc.kind);
    EXPECT_STREQ("VIM_RTF", entries[0].desc.format);
    EXPECT_EQ(1234u, entries[0].desc.number);
    uint32_t sum = 0;
    for (const qmcItemEntry &entry : entries)
        if (entry.desc.kind == QMC_ITEM_APPLICATION && !strcmp(entry.desc.name, "Body"))
            sum += entry.desc.size;
    EXPECT_EQ(sum, entries[0].desc.size) << "the two rich-text items make one body";
    EXPECT_EQ((uint32_t)QMC_ITEM_ATTACHMENT, entries[1].desc.kind);
    EXPECT_STREQ("plan.txt", entries[1].desc.name);
    EXPECT_STREQ("notes", entries[1].desc.path);
    EXPECT_EQ(8u, entries[1].desc.size);
    EXPECT_STREQ("b.txt", entries[2].desc.name);
    EXPECT_STREQ("", entries[2].desc.path);
    for (size_t i = 0; i < entries.size(); i++)
        EXPECT_EQ(1234u + i, entries[i].desc.number);
    bool subject = false;
    for (const qmcItemEntry &entry : entries)
        if (!strcmp(entry.desc.name, "Subject")) {
            subject = true;
            EXPECT_STREQ("OMBRA_TYPE_TEXT", entry.desc.format);
            EXPECT_EQ(5u, entry.desc.size);
        }
    EXPECT_TRUE(subject);
}

TEST_F(Items, APlainTextBodyHasNoBodyEntry)
{
    std::vector<qmcItemEntry> entries = List(3);
    ASSERT_FALSE(entries.empty());
    for (const qmcItemEntry &entry : entries)
        EXPECT_NE((uint32_t)QMC_ITEM_BODY, entry.desc.kind);
    EXPECT_EQ(1234u, entries[0].desc.number);
}

TEST_F(Items, TheBodyReadsAsTextWrappedOrNotAndAsRtf)
{
    List(2);
    EXPECT_EQ("First line\r\nSecond line\r\nThird", Get(1234, "VIM_TEXT"));
    EXPECT_EQ("First line\r\nSecond line\r\nThird", Get(1234, "QMC_UNWRAPPED_TEXT"));
    std::string rtf = Get(1234, "VIM_RTF");
    EXPECT_EQ(0u, rtf.find("{\\rtf1"));
    EXPECT_NE(std::string::npos, rtf.find("Second line\\par"));
    Get(1234, "VIM_HTML", QMC_ERR_NO_CONVERSION);
    char small[4];
    qmcBuffFileDesc data = {sizeof small, small, 0, nullptr};
    EXPECT_EQ((StatusWord)QMC_ERR_BUFFER_TOO_SMALL, GetMessageItem(message_, 1234, 0, "VIM_TEXT", 0, &data));
}

TEST_F(Items, AnUnknownBodyFormatLeavesNoFile)
{
    List(2);
    std::string path = dir_ + "\\body.txt";
    qmcBuffFileDesc data = {0, nullptr, 0, path.c_str()};
    EXPECT_EQ((StatusWord)QMC_ERR_NO_CONVERSION, GetMessageItem(message_, 1234, 0, "VIM_HTML", 0, &data));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
    EXPECT_EQ((StatusWord)QMC_OK, GetMessageItem(message_, 1234, 0, "VIM_TEXT", 0, &data));
    EXPECT_EQ("First line\r\nSecond line\r\nThird", ReadFile(path));
    EXPECT_EQ(ReadFile(path).size(), data.size);
}

TEST_F(Items, AttachedFilesGoOnlyIntoFiles)
{
    List(2);
    std::string path = dir_ + "\\out.txt";
    qmcBuffFileDesc file = {0, nullptr, 0, path.c_str()};
    EXPECT_EQ(QMC_OK, GetMessageItem(message_, 1235, 0, nullptr, QMC_ATTACHMENT_FORMAT, &file));
    EXPECT_EQ("the plan", ReadFile(path));
    EXPECT_EQ(8u, file.size);
    char buffer[64];
    qmcBuffFileDesc memory = {sizeof buffer, buffer, 0, nullptr};
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER,
              GetMessageItem(message_, 1235, 0, nullptr, QMC_ATTACHMENT_FORMAT, &memory));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, GetMessageItem(message_, 1235, 0, nullptr, 0, &file));
}

TEST_F(Items, NumbersOutsideTheListAndLongPathsAreRefused)
{
    size_t count = List(2).size();
    Get(1233, nullptr, QMC_ERR_INVALID_PARAMETER);
    Get((uint32_t)(1234 + count), nullptr, QMC_ERR_INVALID_PARAMETER);
    qmcBuffFileDesc none = {0, nullptr, 0, nullptr};
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, GetMessageItem(message_, 1234, 0, "VIM_TEXT", 0, &none));
    std::string path = dir_ + "\\" + std::string(120, 'x') + ".txt";
    qmcBuffFileDesc longPath = {0, nullptr, 0, path.c_str()};
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER,
              GetMessageItem(message_, 1235, 0, nullptr, QMC_ATTACHMENT_FORMAT, &longPath));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, GetMessageItem(message_, 1234, 0, "VIM_TEXT", 0, &longPath));
}

TEST_F(Items, AnItemReadsAsItsValueBytes)
{
    std::vector<qmcItemEntry> entries = List(2);
    for (const qmcItemEntry &entry : entries)
        if (!strcmp(entry.desc.name, "Subject")) {
            EXPECT_EQ("Plans", Get(entry.desc.number, nullptr));
            Get(entry.desc.number, "VIM_TEXT", QMC_ERR_INVALID_PARAMETER);
        }
}

TEST_F(Items, AFileRecordNamingMoreThanItsValueHoldsIsRefused)
{
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("mail.qsf", &db));
    NoteHandle note = 0;
    ASSERT_EQ(0, QSFNoteOpen(db, 4, 0, &note));
    struct {
        FILEOBJECT record;
        char name[4];
    } value = {};
    value.record.nameLength = 300;  // the value holds 4 bytes of name
    memcpy(value.name, "a.tx", 4);
    ASSERT_EQ(0, QSFItemAppend(note, 0, "$FILE", 5, OMBRA_TYPE_OBJECT, &value, sizeof value));
    ASSERT_EQ(0, QSFNoteUpdate(note, 0));
    QSFNoteClose(note);
    QSFDbClose(db);
    StatusWord status = OpenMessage(container_, 4, 0, 0, &message_);
    EXPECT_EQ(QMC_ERR_GENERAL, QMC_OWN(status));
    EXPECT_EQ(0u, message_);
}

TEST_F(Items, OpeningChecksItsArguments)
{
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, OpenMessage(container_, 0, 0, 0, &message_));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, OpenMessage(container_, 2, 0, 1, &message_));
    EXPECT_EQ(QMC_STATUS(QMC_ERR_OPEN_FAILED, CORE_ERR_NOTE_MISSING), OpenMessage(container_, 99, 0, 0, &message_));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, OpenMessage(session_, 2, 0, 0, &message_));
    EXPECT_EQ(0u, message_);
}

TEST_F(Items, ClosingTheContainerClosesItsMessagesAndTheirItems)
{
    List(2);
    uint32_t length = 0;
    MemHandle item = 0;
    ASSERT_EQ(QMC_OK, OpenMessageItem(message_, 1234, 0, "VIM_TEXT", 0, &length, &item));
    ICB *icb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockICB(item, &icb));
    std::string file = icb->file;
    qmcUnlockICB(icb);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str()));
    ASSERT_EQ(QMC_OK, qmcCloseTheContainer(container_, FALSE));
    container_ = 0;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str())) << "the item's file went with it";
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, CloseMessageItem(item));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, CloseMessage(message_));
    message_ = 0;
}

// A long body read in small pieces gives what one read gives.
TEST_F(Items, ABodyReadInPiecesEqualsOneRead)
{
    std::string text;
    for (int i = 0; i < 400; i++)
        text += "Paragraph " + std::to_string(i) + " of a long body\\n";
    std::string description = std::string(kMail) + "document\n Form: Memo\n Body~: " + text + "\nend\n";
    TearDown();
    Open(description);
    List(5);
    uint32_t length = 0;
    MemHandle item = 0;
    ASSERT_EQ(QMC_OK, OpenMessageItem(message_, 1234, 0, "QMC_UNWRAPPED_TEXT", 0, &length, &item));
    std::vector<char> whole(length);
    qmcReadRequest one = {length, whole.data(), 0, 0};
    ASSERT_EQ(QMC_OK, ReadItemStream(item, &one));
    EXPECT_EQ(length, one.count);
    std::string pieces;
    qmcReadRequest request = {0, nullptr, 0, 0};
    char buffer[4096];
    for (;;) {
        request.count = sizeof buffer;
        request.buffer = buffer;
        if (ReadItemStream(item, &request))
            break;
        pieces.append(buffer, request.count);
    }
    EXPECT_EQ(0u, request.count) << "a read at the end gives nothing";
    EXPECT_EQ(std::string(whole.begin(), whole.end()), pieces);
    EXPECT_GT(pieces.size(), 10000u);
    EXPECT_EQ(QMC_OK, CloseMessageItem(item));
}

TEST_F(Items, AnRtfBodyRoundTrips)
{
    List(2);
    std::string rtf = Get(1234, "VIM_RTF");
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("mail.qsf", &db));
    NoteHandle note = 0;
    ASSERT_EQ(0, QSFNoteCreate(db, &note));
    HCOMPOUND body = 0;
    ASSERT_EQ(0, CompoundTextCreate(note, "Body", &body));
    ASSERT_EQ(0, AddRTFBuff(body, rtf.data(), (uint32_t)rtf.size()));
    ASSERT_EQ(0, CompoundTextClose(body));
    char path[MAX_PATH];
    ASSERT_EQ(0, OSCreateTempFile("rt", path, sizeof path));
    uint32_t size = 0;
    ASSERT_EQ(0, MailGetMessageBodyText(note, nullptr, "\r\n", 0, TRUE, path, &size));
    EXPECT_EQ("First line\r\nSecond line\r\nThird", ReadFile(path));
    OSFileDelete(path);
    QSFNoteClose(note);
    QSFDbClose(db);

}

// Hand-written RTF as mail programs write it: tables and destinations are
// passed over, escapes become their characters.
TEST_F(Items, RtfImportKeepsTheTextOfTheBody)
{
    const char sample[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                          "{\\*\\generator x;}\\f0\\fs20 Caf\\'e9 {\\b bold}\\par\r\n"
                          "na\\u239?ve\\tab end \\{x\\}\\par}";
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("mail.qsf", &db));
    NoteHandle note = 0;
    ASSERT_EQ(0, QSFNoteCreate(db, &note));
    HCOMPOUND body = 0;
    ASSERT_EQ(0, CompoundTextCreate(note, "Body", &body));
    ASSERT_EQ(0, AddRTFBuff(body, sample, (uint32_t)strlen(sample)));
    ASSERT_EQ(0, CompoundTextClose(body));
    char path[MAX_PATH];
    ASSERT_EQ(0, OSCreateTempFile("rt", path, sizeof path));
    ASSERT_EQ(0, MailGetMessageBodyText(note, nullptr, "\r\n", 0, FALSE, path, nullptr));
    EXPECT_EQ("Caf\xe9 bold\r\nna\xefve\tend {x}", ReadFile(path));
    OSFileDelete(path);
    HCOMPOUND other = 0;
    ASSERT_EQ(0, CompoundTextCreate(note, "Other", &other));
    EXPECT_EQ(RTFCONV_BAD_INPUT, AddRTFBuff(other, "plain", 5)) << "text that is no RTF";
    CompoundTextDiscard(other);
    QSFNoteClose(note);
    QSFDbClose(db);
}

}  // namespace
