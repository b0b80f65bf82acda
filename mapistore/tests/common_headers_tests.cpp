// Header fields of messages: each selector read from the items behind it,
// and written into open messages and messages being composed.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "common_mailfile_fixture.h"
#include "existing.h"
#include "headers.h"
#include "messages.h"
#include "utilities.h"

namespace {

// Lengths chosen against the 256 bytes in which names are processed: the name alone is too long,
// the domain just fits. They must be defined before kMail, which is built from them when the
// program starts.
const std::string kLongFrom(300, 'f'), kLongDomain(250, 'd');

// The number after each note is its note id, which the tests pass to Message. Note 2 has nearly
// every item; the others each leave out or vary some, to show defaults and fallbacks. Inserting a
// note shifts the ids after it.
const std::string kMail = std::string(
    "database mail.qsf\n"
    "view ($VIM256)\n"  // 1
    "document\n Form: Memo\n Subject: Plans\n From: CN=Bo Ek/O=Acme\n FromDomain: acme.example\n"
    " DeliveredDate@: 2026-12-01 10:00\n ExpirationDate@: 2027-01-31 12:00 GMT\n DeliveryPriority: H\n"
    " DeliveryReport: C\n ReturnReceipt: 1\n MessageSensitivity: 2\n $MapiMessageFlags: 17\n"
    " InReplyTo: abc\nend\n"                                                                     // 2
    "document\n Form: reply\n DeliveryPriority: HH\n DeliveryReport: c\n PostedDate@: 2026-11-30 08:00\nend\n"  // 3
    "document\n Form: Custom\n DeliveryReport: n\n DeliveryPriority: L\n From: ") + kLongFrom +
    "\n FromDomain: " + kLongDomain + "\nend\n"  // 4
    "document\n MessageType: IPM.Note\n From: Ann Lee/Acme\nend\n";  // 5

class Headers : public MailFileTest {
protected:
    void SetUp() override { Open(kMail); }
    // Messages are closed before the base class takes down the container they were opened from.
    void TearDown() override
    {
        for (MemHandle message : opened_)
            CloseMessage(message);
        MailFileTest::TearDown();
    }
    // Opens a message and remembers it, so that tests need not close it themselves, even when an
    // ASSERT ends them early.
    MemHandle Message(NoteId id)
    {
        MemHandle message = 0;
        EXPECT_EQ(QMC_OK, OpenMessage(container_, id, 0, 0, &message));
        opened_.push_back(message);
        return message;
    }
    template <class T>
    T Field(MemHandle message, uint32_t selector)
    {
        T value;
        // Fills the value first, so that bytes the call leaves alone show up: an unwritten flag
        // reads 0x5A5A, not a believable 0. T must be a type that can be set byte by byte.
        memset(&value, 0x5A, sizeof value);
        qmcAttrDesc request = {selector, sizeof value, &value};
        EXPECT_EQ(QMC_OK, GetMessageHeader(message, 1, &request)) << selector;
        return value;
    }
    std::string Text(MemHandle message, uint32_t selector)
    {
        // Room for more than the 300 characters of note 4's sender, so a shortened text is not the
        // work of this buffer.
        char text[600];
        qmcAttrDesc request = {selector, sizeof text, text};
        EXPECT_EQ(QMC_OK, GetMessageHeader(message, 1, &request)) << selector;
        return text;
    }
    // Reads the item straight from the message's note, not through GetMessageHeader, so tests of
    // writing see the stored form, such as "L" for priority 0.
    std::string Item(MemHandle message, const char *name)
    {
        MACB *macb = nullptr;
        EXPECT_EQ(QMC_OK, qmcLockMACB(message, &macb));
        char text[256] = "";
        QSFItemGetText(macb->note, name, text, sizeof text);
        qmcUnlockMACB(macb);
        return text;
    }
    std::vector<MemHandle> opened_;
};

TEST_F(Headers, FlagsAndNumbersComeFromTheirItems)
{
    MemHandle full = Message(2), reply = Message(3), custom = Message(4), typed = Message(5);
    // Priority, selector 71, is 2 for "H", 0 for "L" and 1 for a missing item, but also 1 for
    // "HH", which is not taken as "H". Selector 60 is 0 for the "n" of note 4 and 1 for "C" or no
    // item at all.
    const struct {
        MemHandle message;
        uint32_t selector;
        uint16_t value;
    } flags[] = {
        {full, 21, 1},  {reply, 21, 1}, {custom, 21, 0}, {full, 60, 1},  {custom, 60, 0}, {typed, 60, 1},
        {full, 71, 2},  {reply, 71, 1}, {custom, 71, 0}, {typed, 71, 1}, {full, 79, 1},   {typed, 79, 0},
        {full, 82, 2},  {typed, 82, 0}, {full, 57, 0},   {full, 84, 0},
    };
    for (const auto &c : flags)
        EXPECT_EQ(c.value, Field<uint16_t>(c.message, c.selector)) << "selector " << c.selector;
    EXPECT_EQ(17u, Field<uint32_t>(full, 277));
    EXPECT_EQ(0u, Field<uint32_t>(full, 278));
    EXPECT_EQ(5u, Field<uint32_t>(full, 92));
}

TEST_F(Headers, TextsAndTheMessageType)
{
    MemHandle full = Message(2), reply = Message(3), custom = Message(4), typed = Message(5);
    EXPECT_EQ("Plans", Text(full, 91));
    EXPECT_EQ("Bo Ek/Acme", Text(full, 35)) << "names abbreviated";
    EXPECT_EQ("abc", Text(full, 40));
    // The forms Memo and reply both give VIM_MAIL, while Custom comes back under its own name.
    EXPECT_EQ("VIM_MAIL", Text(full, 98));
    EXPECT_EQ("VIM_MAIL", Text(reply, 98));
    EXPECT_EQ("Custom", Text(custom, 98));
    EXPECT_EQ("IPM.Note", Text(typed, 98)) << "without a form, the message type item";
    EXPECT_EQ("IPM.Note", Text(full, 280)) << "the class every message has";
    EXPECT_EQ(32u, Text(full, 100).size());
    char shortText[4];
    qmcAttrDesc cut = {91, sizeof shortText, shortText};
    ASSERT_EQ(QMC_OK, GetMessageHeader(full, 1, &cut));
    EXPECT_STREQ("Pl", shortText) << "size - 2 bytes and the zero";
}

TEST_F(Headers, DatesFallBackToThePostingAndTheNotesTime)
{
    MemHandle full = Message(2), reply = Message(3), bare = Message(5);
    qmcDate delivered = Field<qmcDate>(full, 19);
    EXPECT_EQ((uint32_t)QMC_DATE_LOCAL, delivered.kind);
    // A date is packed as year, month and day in 16, 8 and 8 bits: 2026-12-01 is 0x07EA0C01.
    EXPECT_EQ((2026u << 16) | (12u << 8) | 1u, delivered.date);
    // Note 3 has a PostedDate but no DeliveredDate. Note 5 has neither and falls back once more.
    EXPECT_EQ((2026u << 16) | (11u << 8) | 30u, Field<qmcDate>(reply, 19).date) << "the posting time";
    EXPECT_EQ((uint32_t)QMC_DATE_LOCAL, Field<qmcDate>(bare, 19).kind) << "the note's own time, never zeros";
    // Selector 20 has no such fallback: without a date all three fields are 0, which callers must
    // be ready for.
    qmcDate none = Field<qmcDate>(bare, 20);
    EXPECT_EQ(0u, none.kind | none.date | none.time);
    FILETIME expires = Field<FILETIME>(full, 112);
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&expires, &st));
    EXPECT_EQ(2027, st.wYear);
    EXPECT_EQ(12, st.wHour) << "file times are UTC";
    // The same item as above, read as a packed date. Noon GMT is still the 31st in local time as
    // well, unless the zone is twelve hours or more east.
    EXPECT_EQ((2027u << 16) | (1u << 8) | 31u, Field<qmcDate>(full, 27).date);
    FILETIME missing = Field<FILETIME>(bare, 112);
    EXPECT_EQ(0u, missing.dwLowDateTime | missing.dwHighDateTime);
}

// The address is the name, " @ " and the domain. In note 4 the name is cut to 255 characters plus
// the zero, and the address comes back empty, not cut.
TEST_F(Headers, TheSenderAsARecipient)
{
    qmcRecipient from = Field<qmcRecipient>(Message(2), 34);
    EXPECT_EQ((uint32_t)QMC_RECIPIENT_TAG, from.tag);
    EXPECT_STREQ("Bo Ek/Acme", from.name);
    EXPECT_STREQ("Bo Ek/Acme @ acme.example", from.address);
    qmcRecipient local = Field<qmcRecipient>(Message(5), 34);
    EXPECT_STREQ("Ann Lee/Acme", local.address) << "without a domain the name is the address";
    qmcRecipient tooLong = Field<qmcRecipient>(Message(4), 34);
    EXPECT_EQ(kLongFrom.substr(0, 255), tooLong.name) << "names are processed in 256 bytes";
    EXPECT_STREQ("", tooLong.address);
}

// The first request is valid and the second is not. The subject buffer must keep its text, which
// proves that the whole array is checked before the first value is written; callers never get half
// of the answers.
TEST_F(Headers, EveryRequestIsCheckedBeforeAnyIsRead)
{
    MemHandle full = Message(2);
    char subject[64] = "untouched", unid[32];
    uint16_t flag = 7;
    const struct {
        uint32_t selector, size;
        StatusWord status;
    } cases[] = {
        {100, sizeof unid, QMC_ERR_BUFFER_TOO_SMALL}, {74, 4, QMC_ERR_UNSUPPORTED},
        {75, 4, QMC_ERR_INVALID_SELECTOR},           {21, 4, QMC_ERR_INVALID_PARAMETER},
        {35, 1, QMC_ERR_INVALID_PARAMETER},          {91, 0, QMC_ERR_INVALID_PARAMETER},
    };
    for (const auto &c : cases) {
        qmcAttrDesc requests[2] = {{91, sizeof subject, subject}, {c.selector, c.size, c.selector == 100 ? unid : (void *)&flag}};
        EXPECT_EQ(c.status, GetMessageHeader(full, 2, requests)) << c.selector;
        EXPECT_STREQ("untouched", subject) << c.selector;
    }
    qmcAttrDesc none = {91, sizeof subject, nullptr};
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, GetMessageHeader(full, 1, &none));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, GetMessageHeader(full, 0, &none));
    qmcAttrDesc subjectOnly = {91, sizeof subject, subject};
    // The handle is valid but belongs to a container, and the kind is checked.
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, GetMessageHeader(container_, 1, &subjectOnly));
}

TEST_F(Headers, WritingAnOpenMessage)
{
    MemHandle full = Message(2), reply = Message(3);
    uint16_t zero = 0, one = 1, four = 4, two = 2, big = 16384;
    // Succeeds without changing anything, so QMC_OK does not mean that the item was written. Note
    // 3's lower-case "c" gets no such protection and becomes "N".
    EXPECT_EQ(QMC_OK, SetMessageHeader(full, 60, 0, 2, &zero));
    EXPECT_EQ("C", Item(full, "DeliveryReport")) << "a confirmed report stays";
    EXPECT_EQ(QMC_OK, SetMessageHeader(reply, 60, 0, 2, &zero));
    EXPECT_EQ("N", Item(reply, "DeliveryReport"));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, SetMessageHeader(full, 82, 0, 2, &four));
    // The refused value 4 has left the item as it was. The accepted values are not one unbroken
    // range, as 16384 passes next.
    EXPECT_EQ("2", Item(full, "MessageSensitivity"));
    EXPECT_EQ(QMC_OK, SetMessageHeader(full, 82, 0, 2, &big));
    EXPECT_EQ("16384", Item(full, "MessageSensitivity"));
    EXPECT_EQ(QMC_OK, SetMessageHeader(full, 71, 0, 2, &zero));
    EXPECT_EQ("L", Item(full, "DeliveryPriority"));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, SetMessageHeader(full, 71, 0, 2, &four));
    // The size of a text is its length without the zero: 6 for "Budget".
    EXPECT_EQ(QMC_OK, SetMessageHeader(full, 91, 0, 6, "Budget"));
    EXPECT_EQ("Budget", Text(full, 91));
    uint32_t flags = 42;
    EXPECT_EQ(QMC_OK, SetMessageHeader(full, 277, 0, 4, &flags));
    EXPECT_EQ(42u, Field<uint32_t>(full, 277));
    qmcDate date = Field<qmcDate>(full, 19);
    // 12 is the size of a qmcDate: kind, date and time of 4 bytes each.
    EXPECT_EQ(QMC_OK, SetMessageHeader(full, 78, 0, 12, &date));
    EXPECT_EQ(date.date, Field<qmcDate>(full, 78).date);
    // These selectors are refused once a message is open. 23 and 42 are accepted by the test
    // below, on a message being composed.
    const uint32_t composingOnly[] = {19, 23, 24, 34, 42, 81, 84};
    for (uint32_t selector : composingOnly)
        EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, SetMessageHeader(full, selector, 0, 2, &one)) << selector;
    EXPECT_EQ((StatusWord)QMC_ERR_UNSUPPORTED, SetMessageHeader(full, 25, 0, 2, &one));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, SetMessageHeader(full, 999, 0, 2, &two));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, SetMessageHeader(full, 21, 0, 2, nullptr));
}

TEST_F(Headers, CategoriesOfAMessageBeingComposed)
{
    MemHandle message = 0;
    ASSERT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &message));
    uint16_t one = 1;
    // Sets the saveOnClose field checked below; nothing is saved yet.
    EXPECT_EQ(QMC_OK, SetMessageHeader(message, 23, 1, 2, &one));
    EXPECT_EQ(QMC_OK, SetMessageHeader(message, 42, 1, 4, "Work"));
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    EXPECT_EQ(1, mcb->saveOnClose);
    // The category given through selector 42 is held in the block until this call writes it to the
    // note, so it must come before the item is read.
    ASSERT_EQ(QMC_OK, qmcAddCategories(mcb));
    char text[64] = "";
    uint16_t type = 0;
    QSFItemInfo(mcb->note, "Categories", 10, nullptr, &type, nullptr, nullptr);
    EXPECT_EQ(OMBRA_TYPE_TEXT, type) << "one category is a text";
    QSFItemGetText(mcb->note, "Categories", text, sizeof text);
    EXPECT_STREQ("Work", text);
    ASSERT_EQ(QMC_OK, SetMessageCat(mcb, "Home"));
    // Writes the item anew from both categories. Had it added to the old item, "Work" would be
    // there twice and the count would be 3.
    ASSERT_EQ(QMC_OK, qmcAddCategories(mcb));
    QSFItemInfo(mcb->note, "Categories", 10, nullptr, &type, nullptr, nullptr);
    EXPECT_EQ(OMBRA_TYPE_TEXT_LIST, type);
    EXPECT_EQ(2, myQSFItemGetTextListEntries(mcb->note, "Categories"));
    // Takes back what selector 23 set before the message is closed.
    mcb->saveOnClose = 0;
    qmcUnlockMCB(mcb);
    EXPECT_EQ(QMC_OK, CloseMessage(message));
}

TEST(Summary, ValuesAreFoundByIndex)
{
    // total, count 3, lengths 4, 0, 6; a number-less text "ab", nothing, text "wxyz".
    const uint8_t summary[] = {20, 0, 3, 0, 4, 0, 0, 0, 6, 0, 0x00, 0x05, 'a', 'b', 0x00, 0x05, 'w', 'x', 'y', 'z'};
    // Values start after the two counts and three lengths, at byte 10. A length includes the two
    // type bytes, so value 2 starts at 10 + 4 + 0 = 14, its text at 16, and its length of 6 is
    // reported as 4.
    const void *value = nullptr;
    uint16_t length = 0, type = 0;
    ASSERT_EQ(1, qmcExtractSummaryValue(summary, 2, &value, &length, &type));
    EXPECT_EQ(OMBRA_TYPE_TEXT, type);
    EXPECT_EQ(4, length);
    EXPECT_EQ(0, memcmp(value, "wxyz", 4));
    // An empty value still counts as found: the result is 1 but the pointer is null, so callers
    // must test both. Index 3 is past the count and gives 0.
    ASSERT_EQ(1, qmcExtractSummaryValue(summary, 1, &value, &length, &type));
    EXPECT_EQ(nullptr, value);
    EXPECT_EQ(0, qmcExtractSummaryValue(summary, 3, &value, &length, &type));
}

}  // namespace
