// Operations a restricted agent may not run on a server, on a session made
// directly (an agent context is what restricts a session).
#include <windows.h>

#include <gtest/gtest.h>

#include "corelib.h"
#include "database.h"
#include "document.h"
#include "embedded.h"
#include "log.h"
#include "rtitem.h"
#include "pool.h"
#include "rvengine.h"
#include "session.h"
#include "testkit.h"

namespace {

using objext::AOSession;

// Runs library operations on a session that is marked as being on a server and holds no
// permissions. The tests call objects through AODispatchMethod with a method number and a value
// array, then check the raised error number and that the file, variable or attachment is missing.
// Some then grant the permission on the same session and repeat the call, which shows that the
// refusal came from the permission alone. Setup and teardown mirror each other, since the session
// lives in memory tied to the engine instance and the pool.
class Restricted : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("objext-restricted");
        // Set before the engine is created and cleared after it is destroyed, so the engine sees
        // one data directory for its whole life.
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        engine_ = RVECreateEngine();
        // Taken before the session is allocated and paired with RVBEMemTerm in TearDown.
        ASSERT_EQ(objext::RVBEMemInit(), 0);
        session_ = new (RVEInstanceOf(engine_)) AOSession(RVEInstanceOf(engine_));
        ASSERT_NE(session_, nullptr);
        session_->onServer = 1;
        session_->permissions = 0;
    }
    void TearDown() override
    {
        // The session goes first, while the pool and the engine instance it was allocated with
        // still exist.
        delete session_;
        objext::RVBEMemTerm();
        RVEDestroyEngine(engine_);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // Gives the number of the engine's last error, or 0 when there is none, so a test can compare
    // it directly.
    uint16_t Raised()
    {
        uint16_t number = 0;
        return RVELastError(engine_, &number, nullptr, 0) ? number : 0;
    }
    std::string dir_;
    RVEngine* engine_ = nullptr;
    AOSession* session_ = nullptr;
};

// One row of the table: the permission asked for and the message number expected when it is
// missing.
struct PermissionCase {
    uint32_t permission;
    uint16_t message;
};

class RestrictedOperations : public Restricted, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(RestrictedOperations, RaiseTheirMessage)
{
    EXPECT_EQ(session_->AOSCheckRestricted(GetParam().permission), GetParam().message);
    EXPECT_EQ(Raised(), GetParam().message);
}

// The value 31 is 1+2+4+8+16, all five bits at once. It must raise 4183, the message of bit 1, so
// that bit decides when several are missing.
INSTANTIATE_TEST_SUITE_P(Table, RestrictedOperations,
    ::testing::Values(PermissionCase{1, 4183}, PermissionCase{31, 4183}, PermissionCase{2, 4179},
                      PermissionCase{4, 4180}, PermissionCase{8, 4181}, PermissionCase{16, 4182}));

// Covers both ways past the check: the bit is granted while on a server, or no bit is granted but
// the session is not on one. The error count at the end spans both calls.
TEST_F(Restricted, AllowedWhenThePermissionIsGrantedOrNotOnAServer)
{
    session_->permissions = 16;
    EXPECT_EQ(session_->AOSCheckRestricted(16), 0);
    session_->permissions = 0;
    session_->onServer = 0;
    EXPECT_EQ(session_->AOSCheckRestricted(2), 0);
    EXPECT_EQ(RVEErrorCount(engine_), 0u);
}

TEST_F(Restricted, SetEnvironmentVarSetsNothing)
{
    const char name[] = "Locked";
    RVsValue values[2] = {RVEEmpty(), RVEInteger(5)};
    values[0].type = RVTYPE_STRING;
    values[0].v.p = (void*)name;
    tag_AdtMsgMethod method = {values, 0, 1203};
    // The dispatch returns 0 although the call is refused; the refusal shows only as a raised
    // error. The other tests here rely on the same split.
    EXPECT_EQ(session_->AODispatchMethod(&method), 0);
    EXPECT_EQ(Raised(), 4182);
    char text[16];
    // Proves that the refusal came before the effect: the variable does not exist afterwards.
    EXPECT_FALSE(OSGetEnvironmentString("Locked", text, sizeof text));
}

TEST_F(Restricted, LogFileOpensNothingWithoutDiskAccess)
{
    std::string path = dir_ + "\\restricted.log";
    objext::ALog* log = new (RVEInstanceOf(engine_)) objext::ALog(session_, "Agent");
    ASSERT_NE(log, nullptr);
    RVsValue values[1] = {RVEEmpty()};
    values[0].type = RVTYPE_STRING;
    values[0].v.p = (void*)path.c_str();
    tag_AdtMsgMethod method = {values, 0, 1319};
    EXPECT_EQ(log->AODispatchMethod(&method), 0);
    EXPECT_EQ(Raised(), 4179);
    // Two separate checks: the log object holds no open file, and no file was created on disk
    // either.
    EXPECT_EQ(log->file, 0u);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    delete log;
}

TEST_F(Restricted, RichTextTakesNoServerFileWithoutDiskAccess)
{
    ASSERT_EQ(QSFDbCreate("rich.qsf", 0xFF01, FALSE), 0);
    std::string source = dir_ + "\\secret.cd";
    // The file has to exist and be readable as rich text, or the refused call would prove nothing.
    // The second call below reads this same file.
    FILE* f = fopen(source.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const uint8_t record[] = {CDSIG_TEXT, 0, 14, 0, 1, 0, 0, 10, 's', 'e', 'c', 'r', 'e', 't'};
    fwrite(record, 1, sizeof record, f);
    fclose(f);
    objext::AODatabase* db = session_->AOSNewDatabase(nullptr, "rich.qsf", false);
    ASSERT_TRUE(db && db->OpenPath());
    objext::AONote* doc = new (RVEInstanceOf(engine_)) objext::AONote(db, 0);
    objext::AORTItem* body = new (RVEInstanceOf(engine_)) objext::AORTItem(doc, "Body", BLOCKID{});
    ASSERT_TRUE(body->AORTCreate());
    RVsValue values[1] = {RVEEmpty()};
    values[0].type = RVTYPE_STRING;
    values[0].v.p = (void*)source.c_str();
    tag_AdtMsgMethod method = {values, 0, 1357};
    EXPECT_EQ(body->AODispatchMethod(&method), 0);
    EXPECT_EQ(Raised(), 4179);
    EXPECT_EQ(body->compound, 0u) << "nothing was read";
    // Only the permission changes; the item, the values and the method block are the same as in
    // the refused call.
    session_->permissions = objext::AGENT_PERMIT_DISK;
    EXPECT_EQ(body->AODispatchMethod(&method), 0);
    EXPECT_NE(body->compound, 0u) << "read once the agent may use the disk";
    delete doc;
}

TEST_F(Restricted, AttachmentsTakeAndGiveNoServerFileWithoutDiskAccess)
{
    ASSERT_EQ(QSFDbCreate("attach.qsf", 0xFF01, FALSE), 0);
    std::string source = dir_ + "\\secret.txt";
    FILE* f = fopen(source.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("secret", f);
    fclose(f);
    objext::AODatabase* db = session_->AOSNewDatabase(nullptr, "attach.qsf", false);
    ASSERT_TRUE(db && db->OpenPath());
    objext::AONote* doc = new (RVEInstanceOf(engine_)) objext::AONote(db, 0);
    objext::AORTItem* body = new (RVEInstanceOf(engine_)) objext::AORTItem(doc, "Body", BLOCKID{});
    ASSERT_TRUE(body->AORTCreate());
    // Slot 0 receives the resulting object, so the arguments start at slot 1. The three string
    // slots are set to empty texts first, and slot 3 then gets the source path.
    RVsValue values[5] = {RVEEmpty(), RVEInteger(objext::EMBED_ATTACHMENT), RVEEmpty(), RVEEmpty(), RVEEmpty()};
    for (int i = 2; i < 5; i++) {
        values[i].type = RVTYPE_STRING;
        values[i].v.p = (void*)"";
    }
    values[3].v.p = (void*)source.c_str();
    tag_AdtMsgMethod embed = {values, 0, 1361};
    EXPECT_EQ(body->AODispatchMethod(&embed), 0);
    EXPECT_EQ(Raised(), 4179);
    EXPECT_EQ(values[0].v.obj.handle, nullptr);
    // Looks at the note itself, so an attachment made without returning an object would be noticed
    // as well.
    EXPECT_FALSE(QSFNoteHasObjects(doc->note, nullptr)) << "nothing was attached";

    // The attachment has to be made with permission, because the second half of the test needs one
    // to extract.
    session_->permissions = objext::AGENT_PERMIT_DISK;
    EXPECT_EQ(body->AODispatchMethod(&embed), 0);
    ASSERT_NE(values[0].v.obj.handle, nullptr) << "attached once the agent may use the disk";
    auto* attached = static_cast<objext::AOEmbedded*>(values[0].v.obj.handle);

    // Withdrawn again before the extraction: holding an object obtained with the permission must
    // not be enough to write a file.
    session_->permissions = 0;
    std::string target = dir_ + "\\copy.txt";
    RVsValue path = RVEEmpty();
    path.type = RVTYPE_STRING;
    path.v.p = (void*)target.c_str();
    tag_AdtMsgMethod extract = {&path, 0, 1449};
    EXPECT_EQ(attached->AODispatchMethod(&extract), 0);
    EXPECT_EQ(Raised(), 4179);
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing was written";
    delete doc;
}

}  // namespace
