// Recipients of messages being composed, resolved through the address book
// when the message is saved or sent; sending through the router's mail.box
// and the gateway's; forwarding; reading recipients back row by row.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common_mailfile_fixture.h"
#include "existing.h"
#include "recipients.h"
#include "headers.h"
#include "itemwrite.h"
#include "send.h"
#include "utilities.h"
#include "views.h"

namespace {

// Text from which the fixture builds the databases. A name with [] takes a list split at
// semicolons, and one without it takes a single text, so SendTo has three entries and CopyTo one.
// The numbers at the right are note IDs: the tests open the memo of mail.qsf as note 2, so a note
// put before it would break them. bo.qsf starts without documents, so what is found there later
// was delivered.
const char kMail[] =
    "database names.qsf\n"
    "document\n Form: Person\n Type: Person\n FullName[]: CN=Bo Ek/O=Acme; Bo Ek\n MailFile: bo.qsf\nend\n"
    "document\n Form: Group\n Type: Group\n ListName: Sales\n Members[]: CN=Cy Dahl/O=Acme; CN=Di Fox/O=Acme\nend\n"
    "database mail.box\n"
    "database bo.qsf\n"
    "view ($VIM256)\n"
    "database mail.qsf\n"
    "view ($VIM256)\n"                                                                         // 1
    "document\n Form: Memo\n Subject: Three\n SendTo[]: A One; B Two; C Three\n CopyTo: Solo\n"  // 2
    " IntendedRecipient: Ann\n FailureReason: No such user\n Body~: Original text\nend\n";

// Gives a record that passes the checks, which tests then spoil one field at a time. The address
// decides the path: left empty, the name is looked up in the address book; filled in, the address
// is used as it stands.
qmcRecipient Recipient(const char *name, const char *address = "")
{
    qmcRecipient r = {};
    r.nameKind = QMC_NAME_KIND;
    strcpy(r.name, name);
    r.addressKind = QMC_NAME_KIND;
    strcpy(r.address, address);
    return r;
}

// Gathers the IDs first, so that notes are opened, changed or deleted after the scan has ended and
// not during it.
CoreStatus CORE_API CollectId(void *param, NoteId id, uint16_t)
{
    ((std::vector<NoteId> *)param)->push_back(id);
    return 0;
}

// The session, its container and the databases come from MailFileTest. This class adds the means
// to compose a message and to look through what a send or a save left in a database.
class Sending : public MailFileTest {
protected:
    void SetUp() override
    {
        dll_ = LoadLibraryA("mapistore.dll");  // the forward header's labels
        Open(kMail);
    }
    void TearDown() override
    {
        // The base class cleans up while the DLL is still loaded, the reverse of the order in
        // SetUp.
        MailFileTest::TearDown();
        if (dll_)
            FreeLibrary(dll_);
    }
    MemHandle Compose()
    {
        MemHandle message = 0;
        EXPECT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &message));
        // Header field 91 is the subject, given with its length of 5 and no terminator. The tests
        // later find their message among the other notes by this "Hello".
        EXPECT_EQ(QMC_OK, SetMessageHeader(message, 91, 1, 5, "Hello"));
        return message;
    }
    // Calls `check` with each document of a database.
    template <class Check>
    void EachDocument(const char *path, Check check)
    {
        DatabaseHandle db = 0;
        ASSERT_EQ(0, QSFDbOpen(path, &db));
        std::vector<NoteId> ids;
        QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, CollectId, &ids);
        // A failed ASSERT leaves just this function and a missing note means check is not called.
        // Callers therefore count the notes they saw, or a check that did not run would pass.
        for (NoteId id : ids) {
            NoteHandle note = 0;
            ASSERT_EQ(0, QSFNoteOpen(db, id, 0, &note));
            check(note);
            QSFNoteClose(note);
        }
        QSFDbClose(db);
    }
    HMODULE dll_ = nullptr;
};

// Index 0 of the counts belongs to the To class and index 1 to Copy. "Bo Ek" has no address and
// raises lookupCounts[0]; "Zed" has one and raises directCounts[1] and the routing count instead.
TEST_F(Sending, RecipientsGoToTheListsTheirFormSays)
{
    MemHandle message = Compose();
    qmcRecipient named = Recipient("Bo Ek"), addressed = Recipient("Zed", "zed@example.org");
    EXPECT_EQ(QMC_OK, SetMessageRecipient(message, QMC_CLASS_TO, &named));
    EXPECT_EQ(QMC_OK, SetMessageRecipient(message, QMC_CLASS_COPY, &addressed));
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    EXPECT_EQ(1, mcb->lookupCounts[0]) << "a name alone is looked up";
    EXPECT_EQ(0, mcb->directCounts[0]);
    EXPECT_EQ(1, mcb->directCounts[1]) << "an address is taken as it is";
    EXPECT_EQ(1, mcb->routing.count) << "and routed";
    EXPECT_EQ(1, mcb->hasRecipients);
    qmcUnlockMCB(mcb);
    // Three records with one fault each: a wrong name kind, an empty name, and an address whose
    // kind is 0.
    qmcRecipient badKind = Recipient("X");
    badKind.nameKind = 1;
    qmcRecipient empty = Recipient("");
    qmcRecipient badAddress = Recipient("X", "x@y");
    badAddress.addressKind = 0;
    for (const qmcRecipient *r : {&badKind, &empty, &badAddress})
        EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, SetMessageRecipient(message, QMC_CLASS_TO, r));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, SetMessageRecipient(message, QMC_CLASS_GATEWAY_TO, &named))
        << "gateway classes belong to gateway sessions";
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, SetMessageRecipient(message, 5, &named));
    EXPECT_EQ(QMC_OK, CloseMessage(message));
}

// Follows three recipients through a send. "Bo Ek" becomes the full name from the address book,
// "Sales" is replaced by its two members, and Zed's address is taken unchanged. SendTo thus has
// one entry, CopyTo three, and Recipients the four of them together.
TEST_F(Sending, SendingResolvesNamesAndDepositsInTheRoutersBox)
{
    MemHandle message = Compose();
    qmcRecipient bo = Recipient("Bo Ek"), sales = Recipient("Sales"), zed = Recipient("Zed", "zed@example.org");
    ASSERT_EQ(QMC_OK, SetMessageRecipient(message, QMC_CLASS_TO, &bo));
    ASSERT_EQ(QMC_OK, SetMessageRecipient(message, QMC_CLASS_COPY, &sales));
    ASSERT_EQ(QMC_OK, SetMessageRecipient(message, QMC_CLASS_COPY, &zed));
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    ASSERT_EQ(QMC_OK, qmcSendMessage(mcb, nullptr, nullptr));
    qmcUnlockMCB(mcb);
    // After a successful send the test frees the message's memory itself instead of calling
    // CloseMessage. The count at the end shows that the session no longer lists the message. The
    // block must be unlocked first.
    OSMemFree(message);
    int boxed = 0;
    EachDocument("mail.box", [&](NoteHandle note) {
        boxed++;
        EXPECT_EQ(std::vector<std::string>({"CN=Bo Ek/O=Acme"}), Entries(note, "SendTo"));
        EXPECT_EQ(std::vector<std::string>({"CN=Cy Dahl/O=Acme", "CN=Di Fox/O=Acme", "zed@example.org"}),
                  Entries(note, "CopyTo"));
        // The group's name is kept apart in this item, since CopyTo shows its members in its
        // place.
        EXPECT_EQ(std::vector<std::string>({"Sales"}), Entries(note, "RecipientGroupsExpanded"));
        EXPECT_EQ(std::vector<std::string>({"CN=Bo Ek/O=Acme", "CN=Cy Dahl/O=Acme", "CN=Di Fox/O=Acme",
                                            "zed@example.org"}),
                  Entries(note, "Recipients"));
        EXPECT_TRUE(Entries(note, "BlindCopyTo").empty());
    });
    EXPECT_EQ(1, boxed);
    int kept = 0;
    // mail.qsf also holds the memo "Three", so the copy is picked out by its subject; the
    // comparison adds 1 for a match and 0 otherwise.
    EachDocument("mail.qsf", [&](NoteHandle note) { kept += Entries(note, "Subject") == std::vector<std::string>{"Hello"}; });
    EXPECT_EQ(1, kept) << "the sent copy is kept";
    SCB *scb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockSCB(session_, (void **)&scb));
    EXPECT_EQ(0u, scb->composing.total);
    qmcUnlockSCB(scb);
}

// The router's part, as small as it can be: every message of mail.box goes to
// the mail file of each person of its routing list (other addresses leave
// this machine), delivered now, and leaves the box.
int DeliverMailBox()
{
    int delivered = 0;
    DatabaseHandle box = 0;
    EXPECT_EQ(0, QSFDbOpen("mail.box", &box));
    std::vector<NoteId> ids;
    // The loop deletes notes from the box, so the IDs are collected before it starts.
    QSFDbScanNotes(box, NOTE_CLASS_DOCUMENT, nullptr, CollectId, &ids);
    for (NoteId id : ids) {
        NoteHandle note = 0;
        if (QSFNoteOpen(box, id, 0, &note)) {
            ADD_FAILURE() << "note " << id << " of the box does not open";
            // A note that does not open is reported and stays in the box, and the loop goes on
            // with the next one.
            continue;
        }
        for (uint16_t i = 0; i < myQSFItemGetTextListEntries(note, "Recipients"); i++) {
            char name[256];
            QSFItemGetTextListEntry(note, "Recipients", i, name, sizeof name);
            MemHandle value = 0;
            if (NAMELookup(nullptr, 0, "$Users", name, "MailFile", &value))
                continue;
            uint32_t size = 0;
            OSMemGetSize(value, &size);
            // Two bytes stand before the text and no terminator after it: for "bo.qsf" the value
            // is 8 bytes long, and 6 are taken from offset 2. The string copies them, so the value
            // can then be unlocked and freed.
            std::string file((const char *)OSLockObject(value) + 2, size - 2);
            OSUnlockObject(value);
            OSMemFree(value);
            DatabaseHandle target = 0;
            NoteHandle copy = 0;
            EXPECT_EQ(0, QSFDbOpen(file.c_str(), &target)) << file;
            EXPECT_EQ(0, QSFNoteCreate(target, &copy));
            BLOCKID item;
            // With no name given the walk visits the note's items in turn, passing the current
            // item to get the next, until a nonzero status ends it.
            for (CoreStatus more = QSFItemInfo(note, nullptr, 0, &item, nullptr, nullptr, nullptr); !more;
                 more = QSFItemInfoNext(note, item, nullptr, 0, &item, nullptr, nullptr, nullptr)) {
                char itemName[256];
                uint16_t flags = 0, length = 0;
                QSFItemQuery(item, itemName, sizeof itemName, &length, &flags, nullptr, nullptr, nullptr);
                // Copying by block with the item's own flags carries its value over whatever its
                // type, so the delivered note matches the sent one item for item.
                EXPECT_EQ(0, QSFItemAppendByBLOCKID(copy, flags, item, itemName, length));
            }
            TIMEDATE now;
            OSCurrentTIMEDATE(&now);
            // The delivery time is the one item that the router adds. It must be set before
            // QSFNoteUpdate stores the copy.
            EXPECT_EQ(0, QSFItemSetTime(copy, "DeliveredDate", &now));
            EXPECT_EQ(0, QSFNoteUpdate(copy, 0));
            QSFNoteClose(copy);
            QSFDbClose(target);
            // Counts copies, not messages: one message to two people here would give 2.
            delivered++;
        }
        QSFNoteClose(note);
        // The note leaves the box even when no entry was a person here, for then its recipients
        // are elsewhere.
        EXPECT_EQ(0, QSFNoteDelete(box, id, 0));
    }
    QSFDbClose(box);
    return delivered;
}

// The whole way of a message: composed with a body, sent to mail.box, moved on by DeliverMailBox,
// then counted as new, opened and read in the recipient's file through the same interface.
TEST_F(Sending, ASentMessageReachesTheRecipientsMailFileAsNewMailFromItsSender)
{
    MemHandle bo = 0;
    // The container is opened before anything is delivered, so the message arrives while it is
    // open and qmcNewMessages has to notice it.
    ASSERT_EQ(QMC_OK, qmcOpenMessageContainer(session_, "bo.qsf", module_, &bo));
    MemHandle message = Compose();
    qmcRecipient name = Recipient("Bo Ek"), away = Recipient("Zed", "zed@example.org");
    ASSERT_EQ(QMC_OK, SetMessageRecipient(message, QMC_CLASS_TO, &name));
    ASSERT_EQ(QMC_OK, SetMessageRecipient(message, QMC_CLASS_COPY, &away));
    // The size is the length of the text, 10 characters, without the terminator.
    qmcBuffFileDesc body = {10, (char *)"Body text.", 0, nullptr};
    ASSERT_EQ(QMC_OK, SetMessageItem(message, QMC_ITEM_BODY, "VIM_TEXT", 0, nullptr, &body, TRUE));
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    ASSERT_EQ(QMC_OK, qmcSendMessage(mcb, nullptr, nullptr));
    qmcUnlockMCB(mcb);
    OSMemFree(message);
    ASSERT_EQ(1, DeliverMailBox()) << "one person here; the other address leaves the machine";

    MCCB *mccb = nullptr;
    uint16_t fresh = 0;
    ASSERT_EQ(QMC_OK, qmcLockMCCB(bo, &mccb));
    EXPECT_EQ(QMC_OK, qmcNewMessages(mccb, &fresh, module_));
    qmcUnlockMCCB(mccb);
    EXPECT_EQ(1, fresh) << "new mail in the recipient's file";
    std::vector<NoteId> ids;
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("bo.qsf", &db));
    QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, CollectId, &ids);
    QSFDbClose(db);
    // One document is expected, because the file had just a view before the delivery.
    ASSERT_EQ(1u, ids.size());
    MemHandle opened = 0;
    ASSERT_EQ(QMC_OK, OpenMessage(bo, ids[0], 0, 0, &opened));
    char subject[64] = "", from[64] = "";
    qmcDate delivered = {};
    // The request names three fields with the size and place of each answer: 91 is the subject, 35
    // the sender and 20 the delivery date, which takes 12 bytes.
    qmcAttrDesc fields[] = {{91, sizeof subject, subject}, {35, sizeof from, from}, {20, 12, &delivered}};
    ASSERT_EQ(QMC_OK, GetMessageHeader(opened, 3, fields));
    EXPECT_STREQ("Hello", subject);
    EXPECT_STREQ("Ann Lee", from);
    EXPECT_EQ((uint32_t)QMC_DATE_LOCAL, delivered.kind);
    qmcItemDesc item = {};
    // Asks for at most one item, chosen by its kind. The number found in the answer is what
    // GetMessageItem needs below.
    uint32_t position = 0, count = 1, kind = QMC_ITEM_BODY;
    BOOL more = FALSE;
    ASSERT_EQ(QMC_OK, EnumerateMessageItems(opened, &position, 1, &count, &item, QMC_SELECT_ITEM_KIND, &kind, &more));
    ASSERT_EQ(1u, count);
    char text[64] = "";
    qmcBuffFileDesc into = {sizeof text, text, 0, nullptr};
    ASSERT_EQ(QMC_OK, GetMessageItem(opened, item.number, 0, "QMC_UNWRAPPED_TEXT", 0, &into));
    // The size goes in as the room in the buffer and comes back as the length written, so the
    // string is cut there and not at a terminator.
    EXPECT_EQ("Body text.", std::string(text, into.size));
    EXPECT_EQ(QMC_OK, CloseMessage(opened));
    EXPECT_EQ(QMC_OK, qmcCloseTheContainer(bo, FALSE));
}

TEST_F(Sending, WithoutKeepingACopyNothingStaysInTheMailFile)
{
    MemHandle message = Compose();
    qmcRecipient bo = Recipient("Bo Ek");
    uint16_t no = 0;
    ASSERT_EQ(QMC_OK, SetMessageRecipient(message, QMC_CLASS_BLIND, &bo));
    // Header field 81 is a two-byte flag that says whether a sent message is kept. It is on by
    // default, so it has to be turned off here.
    ASSERT_EQ(QMC_OK, SetMessageHeader(message, 81, 1, 2, &no));
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    ASSERT_EQ(QMC_OK, qmcSendMessage(mcb, nullptr, nullptr));
    qmcUnlockMCB(mcb);
    OSMemFree(message);
    int kept = 0;
    // The send itself succeeded, so 0 means that the message was sent and left no copy, not that
    // it was refused.
    EachDocument("mail.qsf", [&](NoteHandle note) { kept += Entries(note, "Subject") == std::vector<std::string>{"Hello"}; });
    EXPECT_EQ(0, kept);
}

TEST_F(Sending, AMessageWithoutRecipientsIsNotSent)
{
    MemHandle message = Compose();
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    EXPECT_EQ((StatusWord)QMC_ERR_NO_RECIPIENTS, qmcSendMessage(mcb, nullptr, nullptr));
    qmcUnlockMCB(mcb);
    // A refused send leaves the message with its holder, who ends it by CloseMessage. After a
    // successful one the tests free the memory directly.
    EXPECT_EQ(QMC_OK, CloseMessage(message)) << "it stays open";
}

// Closing with the save flag on, header field 23, resolves the recipients as a send does: "Bo Ek"
// is stored as CN=Bo Ek/O=Acme. A draft thus holds full names and not what was typed.
TEST_F(Sending, ADraftWithRecipientsIsSavedWithThem)
{
    MemHandle message = Compose();
    qmcRecipient bo = Recipient("Bo Ek");
    uint16_t yes = 1;
    ASSERT_EQ(QMC_OK, SetMessageRecipient(message, QMC_CLASS_TO, &bo));
    ASSERT_EQ(QMC_OK, SetMessageHeader(message, 23, 1, 2, &yes));
    ASSERT_EQ(QMC_OK, CloseMessage(message));
    int drafts = 0;
    EachDocument("mail.qsf", [&](NoteHandle note) {
        if (Entries(note, "Subject") == std::vector<std::string>{"Hello"}) {
            drafts++;
            EXPECT_EQ(std::vector<std::string>({"CN=Bo Ek/O=Acme"}), Entries(note, "SendTo"));
        }
    });
    EXPECT_EQ(1, drafts);
}

TEST_F(Sending, ForwardingAppendsTheHeaderAndTheBody)
{
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("mail.qsf", &db));
    NoteHandle original = 0;
    ASSERT_EQ(0, QSFNoteOpen(db, 2, 0, &original));
    MemHandle message = Compose();
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    // The original is put straight into the slot from which qmcForwardMessage takes it.
    mcb->forwarding[3] = original;
    ASSERT_EQ(QMC_OK, qmcForwardMessage(mcb, TRUE));
    // The body has to be closed before its text can be read from the note. The field is then set
    // to 0 so that CloseMessage does not close it a second time.
    ASSERT_EQ(0, CompoundTextClose(mcb->body));
    mcb->body = 0;
    // List entries are joined by a comma and a space, and an empty bcc keeps its line. A blank
    // line parts the header from the original body.
    EXPECT_EQ("To:\tA One, B Two, C Three\r\ncc:\tSolo\r\nbcc:\t\r\nSubject:\tThree\r\n\r\nOriginal text",
              BodyText(mcb->note));
    // The original belongs to the test, which closes it below. The slot is emptied first so that
    // CloseMessage leaves it alone.
    mcb->forwarding[3] = 0;
    qmcUnlockMCB(mcb);
    EXPECT_EQ(QMC_OK, CloseMessage(message));
    QSFNoteClose(original);
    QSFDbClose(db);
}

TEST_F(Sending, AForwardedListLongerThanTheWorkBlockIsCut)
{
    NoteHandle original = 0;
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("mail.qsf", &db));
    // This note is built in memory and not stored, since forwarding needs just an open note.
    ASSERT_EQ(0, QSFNoteCreate(db, &original));
    MemHandle list = 0;
    uint16_t size = 0;
    ASSERT_EQ(0, ListAllocate(0, 0, TRUE, &list, nullptr, &size));
    std::string entry(250, 'n');
    uint16_t added = 0;
    // Entries of 250 characters are added until the list takes no more. The counter serves as the
    // position of the next entry and, at the end, as their number.
    while (ListAddEntry(list, TRUE, &size, added, entry.data(), (uint16_t)entry.size()) == 0)
        added++;
    ASSERT_EQ(0, QSFItemAppendByHANDLE(original, 0, "SendTo", 6, list, size));
    // Forwarding appends the original's body as well, so the note is given a short one.
    HCOMPOUND body = 0;
    ASSERT_EQ(0, CompoundTextCreate(original, "Body", &body));
    ASSERT_EQ(0, CompoundTextAddText(body, 0, 0, "text", 4, "\r\n", 0, nullptr));
    ASSERT_EQ(0, CompoundTextClose(body));
    MemHandle message = Compose();
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    mcb->forwarding[3] = original;
    // The check is that a header text too long for the block does not make forwarding fail.
    EXPECT_EQ(QMC_OK, qmcForwardMessage(mcb, TRUE)) << added << " entries";
    mcb->forwarding[3] = 0;
    qmcUnlockMCB(mcb);
    EXPECT_EQ(QMC_OK, CloseMessage(message));
    QSFNoteClose(original);
    QSFDbClose(db);
}

TEST_F(Sending, RecipientsReadBackRowByRow)
{
    MemHandle message = 0;
    ASSERT_EQ(QMC_OK, OpenMessage(container_, 2, 0, 0, &message));
    // The size in a request is also the step between rows: row 0 is written to names[0] and row 1
    // to names[1], 64 bytes further on.
    char names[3][64];
    uint32_t ones[3];
    qmcAttrDesc requests[2] = {{53, sizeof names[0], names}, {29, 4, ones}};
    qmcRecipientPosition position = {};
    uint16_t rows = 2, more = 0;
    // A direction of -1 from a fresh position starts at the end of the list. Of three recipients
    // the two rows are the last and the one before it, the position moves on to 2, and more is 1
    // for the one left.
    ASSERT_EQ(QMC_OK, EnumerateMessageRecipients(message, QMC_CLASS_TO, &position, -1, 2, requests, &rows, &more));
    EXPECT_EQ(2, rows);
    EXPECT_STREQ("C Three", names[0]);
    EXPECT_STREQ("B Two", names[1]);
    EXPECT_EQ(1u, ones[1]);
    EXPECT_EQ(2u, position.next);
    EXPECT_EQ(1, more);

    // A position belongs to one run through one class, so it is cleared before the next. rows goes
    // in as the most wanted, here 5, and comes back as the number given, here 1.
    position = {};
    rows = 5;
    ASSERT_EQ(QMC_OK, EnumerateMessageRecipients(message, QMC_CLASS_COPY, &position, 1, 2, requests, &rows, &more));
    EXPECT_EQ(1, rows) << "a single text is one row";
    EXPECT_EQ(1u, position.next);
    EXPECT_EQ(0, more);
    // The position stands at 1 in a list of one row. Reading on from the end is an error, not an
    // answer of no rows.
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER,
              EnumerateMessageRecipients(message, QMC_CLASS_COPY, &position, 1, 2, requests, &rows, &more));

    char reasons[2][64];
    qmcAttrDesc reason = {30, sizeof reasons[0], reasons};
    position = {};
    rows = 1;
    // The memo has an intended recipient but no alternate one, so the alternate report is refused
    // while the plain report below gives its reason.
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER,
              EnumerateMessageRecipients(message, QMC_CLASS_REPORT_ALT, &position, 1, 1, &reason, &rows, &more));
    ASSERT_EQ(QMC_OK, EnumerateMessageRecipients(message, QMC_CLASS_REPORT, &position, 1, 1, &reason, &rows, &more));
    EXPECT_STREQ("No such user", reasons[0]);
    qmcRecipient row;
    // Field 75 asks for the whole recipient record instead of single fields. The tag marks it as
    // filled in by the library.
    qmcAttrDesc record = {75, sizeof row, &row};
    position = {};
    rows = 1;
    ASSERT_EQ(QMC_OK, EnumerateMessageRecipients(message, QMC_CLASS_TO, &position, 1, 1, &record, &rows, &more));
    EXPECT_STREQ("A One", row.name);
    EXPECT_EQ((uint32_t)QMC_RECIPIENT_TAG, row.tag);
    EXPECT_EQ(QMC_OK, CloseMessage(message));
}

// A gateway session stores what it sends in its own mail.box.
class GatewaySending : public Sending {
protected:
    void SetUp() override
    {
        Sending::SetUp();
        // The gateway session is opened beside the ordinary one that Sending::SetUp has made, and
        // the two are closed separately.
        ASSERT_EQ(QMC_OK, qmcSessionCreate(TRUE, nullptr, nullptr, nullptr, 0, 0x2C, QMC_SESSION_MAIL, &gateway_));
    }
    void TearDown() override
    {
        // The gateway session is closed before the base class takes down the databases and the
        // DLL.
        if (gateway_) {
            EXPECT_EQ(QMC_OK, qmcCloseSession(gateway_));
        }
        Sending::TearDown();
    }
    // A message to `recipient` of `recipientClass` sent through the gateway
    // session, after a save while composing when `savedFirst`.
    void Send(uint32_t recipientClass, qmcRecipient recipient, bool savedFirst = false)
    {
        MemHandle message = 0;
        ASSERT_EQ(QMC_OK, CreateMessage(gateway_, "VIM_MAIL", &message));
        ASSERT_EQ(QMC_OK, SetMessageRecipient(message, recipientClass, &recipient));
        MCB *mcb = nullptr;
        ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
        if (savedFirst) {
            // Stores the message once while it is still being composed, so the send that follows
            // meets items that are already in the note.
            ASSERT_EQ(QMC_OK, qmcWriteComposedMessage(mcb));
        }
        ASSERT_EQ(QMC_OK, qmcSendMessageGateway(mcb));
        qmcUnlockMCB(mcb);
        // As after an ordinary send, the memory is freed directly and not through CloseMessage.
        OSMemFree(message);
    }
    MemHandle gateway_ = 0;
};

TEST_F(GatewaySending, OnlyBlindCopiesGiveOnlyTheirItem)
{
    Send(QMC_CLASS_BLIND, Recipient("Hidden One", "hidden@example.org"));
    int boxed = 0;
    EachDocument("mail.box", [&](NoteHandle note) {
        boxed++;
        EXPECT_EQ(std::vector<std::string>({"hidden@example.org"}), Entries(note, "BlindCopyTo"));
        EXPECT_EQ(std::vector<std::string>({"hidden@example.org"}), Entries(note, "Recipients"));
        // The item must be absent and not just empty, which is why this asks for the item itself:
        // Entries would give an empty list in both cases.
        EXPECT_EQ(QSFItemInfo(note, "SendTo", 6, nullptr, nullptr, nullptr, nullptr), CORE_ERR_NO_ITEM);
        EXPECT_EQ(QSFItemInfo(note, "CopyTo", 6, nullptr, nullptr, nullptr, nullptr), CORE_ERR_NO_ITEM);
    });
    EXPECT_EQ(1, boxed);
}

TEST_F(GatewaySending, ASaveWhileComposingLeavesOneItemPerListToTheSend)
{
    Send(QMC_CLASS_TO, Recipient("Ann", "ann@example.org"), true);
    int boxed = 0;
    EachDocument("mail.box", [&](NoteHandle note) {
        boxed++;
        int items = 0;
        BLOCKID item;
        // A note can hold several items of one name, so they are counted by walking from one
        // SendTo to the next. A save and a send that each added their own would give 2.
        for (CoreStatus more = QSFItemInfo(note, "SendTo", 6, &item, nullptr, nullptr, nullptr); !more;
             more = QSFItemInfoNext(note, item, "SendTo", 6, &item, nullptr, nullptr, nullptr))
            ++items;
        EXPECT_EQ(1, items);
        EXPECT_EQ(std::vector<std::string>({"ann@example.org"}), Entries(note, "SendTo"));
    });
    EXPECT_EQ(1, boxed);
}

TEST_F(GatewaySending, GatewayOnlyRecipientsAreNoRecipients)
{
    MemHandle message = 0;
    ASSERT_EQ(QMC_OK, CreateMessage(gateway_, "VIM_MAIL", &message));
    qmcRecipient copy = Recipient("Cy", "cy@example.org");
    // The gateway session accepts this class, but it does not count as addressing anyone, so
    // building the recipients reports that there are none.
    ASSERT_EQ(QMC_OK, SetMessageRecipient(message, QMC_CLASS_GATEWAY_COPY, &copy));
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    qmcRouterRecord record = {};
    EXPECT_EQ((StatusWord)QMC_ERR_NO_RECIPIENTS, qmcBuildMessageRecipients(mcb, nullptr, nullptr, &record));
    qmcUnlockMCB(mcb);
    EXPECT_EQ(QMC_OK, CloseMessage(message));
}

TEST_F(GatewaySending, AFailedStoreLeavesTheMessageOpenForItsHolder)
{
    MemHandle message = 0;
    ASSERT_EQ(QMC_OK, CreateMessage(gateway_, "VIM_MAIL", &message));
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    // The true list is set aside while a false handle makes the store fail. It must be put back
    // before CloseMessage, which would otherwise be given the false handle and miss the true list.
    MemHandle routing = mcb->routing.list;
    mcb->routing.list = 0xDEAD;  // a list the note cannot take
    EXPECT_NE(QMC_OK, qmcSendMessageGateway(mcb));
    // Finding the Form item proves that the failed send did not close the note.
    EXPECT_EQ(0, QSFItemInfo(mcb->note, "Form", 4, nullptr, nullptr, nullptr, nullptr)) << "the note is still open";
    mcb->routing.list = routing;
    qmcUnlockMCB(mcb);
    EXPECT_EQ(QMC_OK, CloseMessage(message));
    SCB *scb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockSCB(gateway_, (void **)&scb));
    // The failed send left the message to its holder, and closing it then took it off the
    // session's list.
    EXPECT_EQ(0u, scb->composing.total);
    qmcUnlockSCB(scb);
}

}  // namespace
