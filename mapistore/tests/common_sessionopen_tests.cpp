// Sessions: the ID and its password, the character set, the mail database,
// and that nothing stays behind a failed creation or a close.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "containers.h"
#include "session.h"
#include "statustext.h"
#include "testkit.h"

namespace {

// SHA-256 of "secret", as an ID with that password keeps it.
const char kSecretDigest[] = "2bb1b87d13acad6621975845e70f331de99e587ba9d7a8235e210fccde5a0411";

// Does nothing; its address serves as a mark. The tests install it first and check that it is back
// in place after a session ends or fails to open.
void CORE_API OtherHandler(KFMPROMPT *) {}

// Each test starts with a user name, a mail file setting, the two databases and OtherHandler as
// password handler. TearDown does not close session_, so a test closes what it opened. A session
// left open would also show up there as a handler that was not handed back.
class Sessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("mapistore-scb");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(0, OSSetEnvironmentVariable("UserName", "CN=Ann Lee/O=Acme"));
        ASSERT_EQ(0, OSSetEnvironmentVariable("Location.22", "mail.qsf"));
        ASSERT_EQ(0, QSFDbCreate("mail.qsf", 0xFF01, FALSE));
        ASSERT_EQ(0, QSFDbCreate("mail.box", 0xFF01, FALSE));
        OSSetSignalHandler(OS_SIGNAL_GET_PASSWORD, OtherHandler);
    }
    void TearDown() override
    {
        // Every session path hands the handler that was there back.
        EXPECT_EQ((OSSIGNALPROC)OtherHandler, OSSetSignalHandler(OS_SIGNAL_GET_PASSWORD, nullptr));
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    StatusWord Create(const char *password, uint32_t charSet = 0x10, BOOL gateway = FALSE,
                      uint32_t mode = QMC_SESSION_MAIL)
    {
        // The defaults give an ordinary session with a database. The server and user names are
        // left null, so they come from the settings.
        return qmcSessionCreate(gateway, nullptr, nullptr, password, 0, charSet, mode, &session_);
    }
    std::string MailFile()
    {
        SCB *scb = nullptr;
        EXPECT_EQ(0u, qmcLockSCB(session_, (void **)&scb));
        char path[256] = "", expanded[256] = "";
        if (scb->database)
            QSFDbPathGet(scb->database, path, expanded);
        // "+db" is added when the session holds an open database, so one comparison checks both
        // the file's name and whether it was opened: "mail.box+db" against "mail.qsf".
        std::string file = scb->mailFile + std::string(scb->database ? "+db" : "");
        qmcUnlockSCB(scb);
        return file;
    }
    std::string dir_;
    MemHandle session_ = 0;
};

// The given name "Ann Lee/Acme" is matched with the ID's CN=Ann Lee/O=Acme, and the session keeps
// the short form.
TEST_F(Sessions, OpenTheLocationsMailFileForTheIDsUser)
{
    ASSERT_EQ(QMC_OK, qmcOpenSession("", "Ann Lee/Acme", nullptr, 99, 0x10, QMC_SESSION_MAIL, &session_));
    SCB *scb = nullptr;
    ASSERT_EQ(0u, qmcLockSCB(session_, (void **)&scb));
    EXPECT_STREQ("Ann Lee/Acme", scb->userName);
    EXPECT_STREQ("mail.qsf", scb->mailFile);
    EXPECT_EQ(0, scb->gateway);
    EXPECT_NE(0u, scb->database);
    EXPECT_NE(0u, scb->charSetTable);
    EXPECT_EQ(GetCurrentThreadId(), scb->creatorThread);
    qmcUnlockSCB(scb);
    EXPECT_EQ(QMC_OK, qmcCloseSession(session_));
    // The variable still holds the old handle, and a second close must refuse it.
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, qmcCloseSession(session_));
}

TEST_F(Sessions, RefusedCreationsReturnTheirStatusAndLeaveNothing)
{
    struct Case {
        const char *what;
        const char *digest;    // the ID's password, or none
        const char *password;
        uint32_t charSet;
        const char *mailFile;  // the location's
        StatusWord expected;
    };
    // 154 characters, more than the session's field for the mail file takes. The name must be
    // refused and not cut, since a cut name could mean another file.
    const std::string longFile = std::string(150, 'm') + ".qsf";
    const Case cases[] = {
        {"ID password, none given", kSecretDigest, nullptr, 0x10, "mail.qsf", QMC_ERR_PASSWORD_REQUIRED},
        {"ID password, empty given", kSecretDigest, "", 0x10, "mail.qsf", QMC_ERR_PASSWORD_REQUIRED},
        {"wrong password", kSecretDigest, "guess", 0x10, "mail.qsf", QMC_ERR_BAD_PASSWORD},
        {"password for an ID without one", "", "secret", 0x10, "mail.qsf", QMC_ERR_BAD_PASSWORD},
        {"unknown character set", "", nullptr, 0x99, "mail.qsf", QMC_ERR_INVALID_PARAMETER},
        {"no mail file", "", nullptr, 0x10, "", QMC_ERR_UNCONFIGURED},
        {"mail file past the field", "", nullptr, 0x10, longFile.c_str(),
         QMC_STATUS(QMC_ERR_UNCONFIGURED, CORE_ERR_TOOBIG)},
        {"missing database", "", nullptr, 0x10, "absent.qsf", QMC_STATUS(QMC_ERR_GENERAL, CORE_ERR_NO_FILE)},
    };
    // Each row goes wrong at one point and has the rest in order, so its status tells which check
    // refused it. Where the core gave a reason, it is expected in the status too.
    for (const Case &c : cases) {
        ASSERT_EQ(0, OSSetEnvironmentVariable("IDPasswordDigest", c.digest));
        ASSERT_EQ(0, OSSetEnvironmentVariable("Location.22", c.mailFile));
        // Set to 1 so that the 0 expected below shows that the failure cleared it.
        session_ = 1;
        EXPECT_EQ(c.expected, Create(c.password, c.charSet)) << c.what;
        EXPECT_EQ(0u, session_) << c.what;
        // Setting a handler returns the one before it, so this call checks that the failed
        // creation put OtherHandler back and leaves it there for the next row.
        EXPECT_EQ((OSSIGNALPROC)OtherHandler, OSSetSignalHandler(OS_SIGNAL_GET_PASSWORD, OtherHandler)) << c.what;
    }
    const char *longPassword = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
                               "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
                               "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
                               "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    ASSERT_EQ(0, OSSetEnvironmentVariable("IDPasswordDigest", kSecretDigest));
    // The password is 256 characters long. The location still names absent.qsf from the last row,
    // so this status also shows that the password is checked before the database is opened.
    EXPECT_EQ((StatusWord)QMC_ERR_BAD_PASSWORD, Create(longPassword)) << "a password is never cut";
    // The ID still has its password and none is given here or in the next call. Both return the
    // parameter error, so the names are checked before the password.
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER,
              qmcSessionCreate(FALSE, "name", nullptr, nullptr, 0, 0x10, QMC_SESSION_MAIL, &session_));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER,
              qmcSessionCreate(FALSE, nullptr, "Bo Berg/Acme", nullptr, 0, 0x10, QMC_SESSION_MAIL, &session_));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER,
              qmcSessionCreate(FALSE, nullptr, nullptr, nullptr, 0, 0x10, QMC_SESSION_MAIL, nullptr));
}

TEST_F(Sessions, TheRightPasswordTakesTheIDAndIsWipedAtClose)
{
    ASSERT_EQ(0, OSSetEnvironmentVariable("IDPasswordDigest", kSecretDigest));
    ASSERT_EQ(QMC_OK, Create("secret"));
    // While the session is open the core's password request is answered.
    EXPECT_EQ(0, SECKFMUserInfo(SECKFM_INFO_TAKE, nullptr, nullptr));
    ASSERT_EQ(QMC_OK, qmcCloseSession(session_));
    // The password is gone with the session: the handler has nothing to give.
    OSSIGNALPROC previous = OSSetSignalHandler(OS_SIGNAL_GET_PASSWORD, qmcSpecialCallback);
    EXPECT_EQ(CORE_ERR_BAD_PASSWORD, SECKFMUserInfo(SECKFM_INFO_TAKE, nullptr, nullptr));
    OSSetSignalHandler(OS_SIGNAL_GET_PASSWORD, previous);
}

// A gateway session opens mail.box here and leaves the server empty although Location.2 names one.
// An address book session takes the mail file and the server from the settings but opens no
// database.
TEST_F(Sessions, GatewayModeOpensMailBoxAndAddressBookModeNoDatabase)
{
    ASSERT_EQ(0, OSSetEnvironmentVariable("Location.2", "Hub/Acme"));
    ASSERT_EQ(QMC_OK, Create(nullptr, 0x2C, TRUE));
    EXPECT_EQ("mail.box+db", MailFile());
    SCB *scb = nullptr;
    ASSERT_EQ(0u, qmcLockSCB(session_, (void **)&scb));
    EXPECT_EQ(0u, scb->charSetTable) << "the product's own set needs no table";
    EXPECT_STREQ("", scb->mailServer);
    qmcUnlockSCB(scb);
    ASSERT_EQ(QMC_OK, qmcCloseSession(session_));

    ASSERT_EQ(QMC_OK, Create(nullptr, 0x10, FALSE, QMC_SESSION_NO_DATABASE));
    EXPECT_EQ("mail.qsf", MailFile());
    ASSERT_EQ(0u, qmcLockSCB(session_, (void **)&scb));
    EXPECT_STREQ("Hub/Acme", scb->mailServer);
    qmcUnlockSCB(scb);
    ASSERT_EQ(QMC_OK, qmcCloseSession(session_));
}

}  // namespace

namespace {

TEST_F(Sessions, StatusTextsOfTheOwnNumberAndTheCoreError)
{
    ASSERT_EQ(QMC_OK, Create(nullptr));
    // This finds a DLL that is already loaded and does not load it, which is why the handle is
    // checked.
    HMODULE texts = GetModuleHandleA("corelib.dll");
    ASSERT_NE(nullptr, texts);
    // The buffers start with "x", so an untouched one could be told from one that was set to an
    // empty text.
    char own[64] = "x", core[64] = "x", cut[8];
    // One status with two errors in it; each is turned into text in its own buffer.
    StatusWord status = QMC_STATUS(CORE_ERR_NO_USER, CORE_ERR_NO_LOCATION_ITEM);
    EXPECT_EQ(QMC_OK, GetStatusText(texts, session_, status, sizeof own, own, sizeof core, core));
    EXPECT_STREQ("No user ID is available", own);
    EXPECT_STREQ("The current location has no such setting", core);
    EXPECT_EQ(QMC_OK, GetStatusText(texts, session_, status, sizeof cut, cut, 0, core));
    // A buffer of 8 takes 7 characters and the terminator: "No user ID is available" is cut to "No
    // user".
    EXPECT_STREQ("No user", cut);
    EXPECT_STREQ("The current location has no such setting", core) << "no size: the buffer is left alone";
    // A number without a text gives an empty string and still succeeds.
    EXPECT_EQ(QMC_OK, GetStatusText(texts, session_, 60000, sizeof own, own, 0, nullptr));
    EXPECT_STREQ("", own);
    ASSERT_EQ(QMC_OK, qmcCloseSession(session_));
    // The texts are given for an open session, so the same call fails once it is closed.
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, GetStatusText(texts, session_, status, sizeof own, own, 0, nullptr));
}

// Each session answers the core's password requests with its own password,
// so closing one leaves the others able to answer.
TEST_F(Sessions, ClosingOneSessionLeavesTheOthersPassword)
{
    ASSERT_EQ(0, OSSetEnvironmentVariable("IDPasswordDigest", kSecretDigest));
    MemHandle first = 0, second = 0;
    ASSERT_EQ(QMC_OK, qmcSessionCreate(FALSE, nullptr, nullptr, "secret", 0, 0x10, QMC_SESSION_MAIL, &first));
    ASSERT_EQ(QMC_OK, qmcSessionCreate(FALSE, nullptr, nullptr, "secret", 0, 0x10, QMC_SESSION_MAIL, &second));
    ASSERT_EQ(QMC_OK, qmcCloseSession(first));
    // The core must forget the password it was given before. Otherwise the next request could
    // succeed without asking a session.
    SECKFMAccess(SECKFM_ACCESS_FORGET, 0, nullptr, 0);
    EXPECT_EQ(0, SECKFMUserInfo(SECKFM_INFO_TAKE, nullptr, nullptr)) << "the open session still answers";
    ASSERT_EQ(QMC_OK, qmcCloseSession(second));
    // The second session was opened while the first one's handler was in place. What comes back at
    // the end must still be the handler from before both.
    EXPECT_EQ((OSSIGNALPROC)OtherHandler, OSSetSignalHandler(OS_SIGNAL_GET_PASSWORD, OtherHandler))
        << "the last close hands the first handler back";
    ASSERT_EQ(0, OSSetEnvironmentVariable("IDPasswordDigest", ""));
}

// A session closed with its container open closes it too.
TEST_F(Sessions, ClosingASessionClosesItsContainers)
{
    ASSERT_EQ(QMC_OK, Create(nullptr));
    DatabaseHandle own = 0;
    {
        // The new mail file is empty, so the view ($VIM256) is added through a separate handle
        // before the container is opened.
        DatabaseHandle db = 0;
        ASSERT_EQ(0, QSFDbOpen("mail.qsf", &db));
        NoteHandle view = 0;
        uint16_t viewClass = NOTE_CLASS_VIEW;
        ASSERT_EQ(0, QSFNoteCreate(db, &view));
        // The class must be set before the note is stored, so that it is saved as a view and not
        // as a document.
        QSFNoteSetInfo(view, NOTE_INFO_CLASS, &viewClass);
        // The 9 is the length of the title without a terminator.
        QSFItemSetText(view, "$TITLE", "($VIM256)", 9);
        ASSERT_EQ(0, QSFNoteUpdate(view, 0));
        QSFNoteClose(view);
        QSFDbClose(db);
    }
    MemHandle container = 0;
    ASSERT_EQ(QMC_OK, qmcOpenMessageContainer(session_, nullptr, GetModuleHandleA(nullptr), &container));
    MCCB *mccb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCCB(container, &mccb));
    // The container's database handle is noted while the container is open, as its block can no
    // longer be locked after the session's close.
    own = mccb->database;
    qmcUnlockMCCB(mccb);
    ASSERT_EQ(QMC_OK, qmcCloseSession(session_));
    char path[256];
    // A failing path query shows that the database handle was closed, and the next check that the
    // container itself is gone.
    EXPECT_NE(0, QSFDbPathGet(own, path, nullptr));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, qmcCloseTheContainer(container, FALSE));
}

}  // namespace
