// Messages being composed: the new note's first items, their lists, and
// that closing the message or its session frees them.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "messages.h"
#include "testkit.h"

namespace {

// Each test gets its own temporary data directory holding an empty mail.qsf and mail.box, and
// starts its session through Open(), which picks a gateway or an ordinary one. TearDown closes
// whatever session_ still names, so a test that closes the session itself must set session_ back
// to 0. Item and Composed lock a message or the session, read one value and unlock again, so they
// can be called between other steps.
class Composing : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("mapistore-mcb");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(0, OSSetEnvironmentVariable("UserName", "CN=Ann Lee/O=Acme"));
        ASSERT_EQ(0, OSSetEnvironmentVariable("Location.22", "mail.qsf"));
        ASSERT_EQ(0, QSFDbCreate("mail.qsf", 0xFF01, FALSE));
        ASSERT_EQ(0, QSFDbCreate("mail.box", 0xFF01, FALSE));
    }
    void TearDown() override
    {
        if (session_) {
            EXPECT_EQ(QMC_OK, qmcCloseSession(session_));
        }
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    void Open(BOOL gateway)
    {
        ASSERT_EQ(QMC_OK, qmcSessionCreate(gateway, nullptr, nullptr, nullptr, 0, 0x10, QMC_SESSION_MAIL, &session_));
    }
    std::string Item(MemHandle handle, const char *name)
    {
        MCB *message = nullptr;
        EXPECT_EQ(QMC_OK, qmcLockMCB(handle, &message));
        char text[64] = "";
        // The string is built from the returned length, and a missing item reads as "". The tests
        // use that to show that an item was not written.
        uint16_t length = QSFItemGetText(message->note, name, text, sizeof text);
        qmcUnlockMCB(message);
        return std::string(text, length);
    }
    uint32_t Composed()
    {
        SCB *scb = nullptr;
        EXPECT_EQ(QMC_OK, qmcLockSCB(session_, (void **)&scb));
        // This counts the messages the session holds open for composing. The tests follow it to
        // see that creating adds one and closing takes it away.
        uint32_t total = scb->composing.total;
        qmcUnlockSCB(scb);
        return total;
    }
    std::string dir_;
    MemHandle session_ = 0;
};

// "VIM_MAIL" becomes the form Memo and gets no MessageType, while another type name is stored in
// MessageType and gets no Form. Either way the message starts with the same defaults and lists.
TEST_F(Composing, MailIsAMemoAndOtherTypesAreNamed)
{
    Open(FALSE);
    MemHandle mail = 0, note = 0;
    ASSERT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &mail));
    ASSERT_EQ(QMC_OK, CreateMessage(session_, "IPM.Note", &note));
    EXPECT_EQ("Memo", Item(mail, "Form"));
    EXPECT_EQ("", Item(mail, "MessageType"));
    EXPECT_EQ("IPM.Note", Item(note, "MessageType"));
    EXPECT_EQ("", Item(note, "Form"));
    for (MemHandle m : {mail, note}) {
        EXPECT_EQ("N", Item(m, "DeliveryPriority"));
        EXPECT_EQ("B", Item(m, "DeliveryReport"));
        MCB *message = nullptr;
        ASSERT_EQ(QMC_OK, qmcLockMCB(m, &message));
        EXPECT_EQ(1, message->keepCopy);
        // With saveOnClose at 0 a plain close drops the message. The draft test below sets it to 1
        // to have the note stored.
        EXPECT_EQ(0, message->saveOnClose);
        EXPECT_NE(0u, message->body);
        for (int i = 0; i < 3; i++) {
            EXPECT_NE(0u, message->lookupLists[i]);
            EXPECT_NE(0u, message->directLists[i]);
        }
        EXPECT_NE(0u, message->routing.list);
        EXPECT_NE(0u, message->categories.list);
        qmcUnlockMCB(message);
    }
    // The count goes from 2 to 1 when mail is closed, and the two refused closes after it must
    // free nothing.
    EXPECT_EQ(2u, Composed());
    EXPECT_EQ(QMC_OK, CloseMessage(mail));
    EXPECT_EQ(1u, Composed());
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, CloseMessage(mail));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, CloseMessage(session_)) << "not a message";
    // The session's close drops the message still being composed.
    ASSERT_EQ(QMC_OK, qmcCloseSession(session_));
    // TearDown would otherwise close the same session again and fail.
    session_ = 0;
    MCB *message = nullptr;
    // The note's handle was not closed by the test, so its refusal here shows that the session's
    // close freed it.
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, qmcLockMCB(note, &message));
}

TEST_F(Composing, GatewayMessagesHaveNoLookupLists)
{
    Open(TRUE);
    MemHandle handle = 0;
    ASSERT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &handle));
    MCB *message = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(handle, &message));
    for (int i = 0; i < 3; i++) {
        // Recipients of a gateway message are not looked up, so the three lookup lists stay 0
        // while the direct lists exist as usual.
        EXPECT_EQ(0u, message->lookupLists[i]);
        EXPECT_NE(0u, message->directLists[i]);
    }
    qmcUnlockMCB(message);
}

// Scan callback; param points to the int that counts the notes.
CoreStatus CORE_API CountDocument(void *param, NoteId, uint16_t)
{
    ++*(int *)param;
    return 0;
}

TEST_F(Composing, RefusedCreationsAndADraftWithoutRecipients)
{
    Open(FALSE);
    MemHandle handle = 1;
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, CreateMessage(session_, nullptr, &handle));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, CreateMessage(0, "VIM_MAIL", &handle));
    // Neither refusal may leave a half-made message in the session's list.
    EXPECT_EQ(0u, Composed());

    ASSERT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &handle));
    MCB *message = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(handle, &message));
    // The flag is set straight in the locked block, and CloseMessage reads it later.
    message->saveOnClose = 1;
    qmcUnlockMCB(message);
    // A draft is kept before anyone is addressed.
    EXPECT_EQ(QMC_OK, CloseMessage(handle));
    EXPECT_EQ(0u, Composed());
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("mail.qsf", &db));
    int documents = 0;
    QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, CountDocument, &documents);
    // The database was created empty, so the one document is the draft.
    EXPECT_EQ(1, documents);
    QSFDbClose(db);
}

TEST(ComposingWithoutDatabase, AnAddressBookSessionCannotCompose)
{
    std::string dir = testkit::MakeTempDir("mapistore-mcb-ab");
    SetEnvironmentVariableA("OMBRA_DATA", dir.c_str());
    ASSERT_EQ(0, OSSetEnvironmentVariable("UserName", "Ann Lee"));
    ASSERT_EQ(0, OSSetEnvironmentVariable("Location.22", "mail.qsf"));
    MemHandle session = 0, handle = 1;
    ASSERT_EQ(QMC_OK, qmcSessionCreate(FALSE, nullptr, nullptr, nullptr, 0, 0x10, QMC_SESSION_NO_DATABASE, &session));
    StatusWord status = CreateMessage(session, "VIM_MAIL", &handle);
    // A status carries two numbers: the library's own error and the core's error behind it. Both
    // must be set here.
    EXPECT_EQ(QMC_ERR_GENERAL, QMC_OWN(status));
    EXPECT_NE(0u, QMC_CORE(status));
    // The handle went in as 1, so 0 proves that the failure cleared it.
    EXPECT_EQ(0u, handle);
    EXPECT_EQ(QMC_OK, qmcCloseSession(session));
    SetEnvironmentVariableA("OMBRA_DATA", nullptr);
}

}  // namespace
