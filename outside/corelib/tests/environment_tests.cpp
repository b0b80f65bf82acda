// The environment file, the user, the location and the address books.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "corelib.h"
#include "testkit.h"

namespace {

// Runs the library's settings calls against a throwaway data directory and checks what they return
// and what a second process changes there. SetUp points OMBRA_DATA at a new directory before each
// test and TearDown unsets it, so settings from one test don't reach the next. AddressBooks
// inherits this, which gives each parameter row its own directory. Settings go through
// OSSetEnvironmentVariable, while OMBRA_DATA and OMBRA_ON_SERVER are variables of the process
// itself.
class Environment : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("corelib-env");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
    }
    void TearDown() override { SetEnvironmentVariableA("OMBRA_DATA", nullptr); }
    // Turns a missing variable into a marker, so a test can tell it from one that is set to an
    // empty string, which comes back as "".
    std::string Get(const char* name)
    {
        char value[256];
        return OSGetEnvironmentString(name, value, sizeof value) ? value : "<absent>";
    }
    std::string dir_;
};

TEST_F(Environment, VariablesPersistInTheDataDirectory)
{
    char dir[MAX_PATH];
    ASSERT_GT(OSGetDataDirectory(dir, sizeof dir), 0);
    EXPECT_EQ(std::string(dir), dir_);
    EXPECT_EQ(Get("Colour"), "<absent>");
    EXPECT_EQ(OSSetEnvironmentVariable("Colour", "blue"), 0);
    EXPECT_EQ(OSSetEnvironmentInt("Count", -12), 0);
    EXPECT_EQ(OSSetEnvironmentVariable("colour", "green"), 0) << "names compare without case";
    EXPECT_EQ(Get("COLOUR"), "green");
    EXPECT_EQ(OSGetEnvironmentLong("Count"), -12);
    EXPECT_EQ(OSGetEnvironmentLong("Colour"), 0);
    EXPECT_EQ(OSSetEnvironmentVariable("Empty", ""), 0);
    EXPECT_EQ(Get("Empty"), "");
    std::string file = testkit::ReadFileText(dir_ + "\\ombra.ini");
    // The second set, spelt colour, replaced the value but kept the name as first written.
    EXPECT_NE(file.find("Colour=green"), std::string::npos) << file;
}

TEST_F(Environment, RefusesNamesAndValuesThatWouldBreakTheFile)
{
    EXPECT_EQ(OSSetEnvironmentVariable("a=b", "x"), CORE_ERR_BADARG);
    // Written as is, the line break would end this entry and make Injected=1 an entry of its own;
    // the last check shows it did not.
    EXPECT_EQ(OSSetEnvironmentVariable("Line", "one\r\nInjected=1"), CORE_ERR_BADARG);
    EXPECT_EQ(OSSetEnvironmentVariable("", "x"), CORE_ERR_BADARG);
    EXPECT_EQ(Get("Injected"), "<absent>");
}

TEST_F(Environment, AnotherProcessSeesAChangeAtOnce)
{
    EXPECT_EQ(OSSetEnvironmentVariable("Shared", "before"), 0);
    std::string command = "\"" + testkit::ProgramDir() + "\\corelib_tests.exe\" --env-set Shared after \"" + dir_ + "\"";
    testkit::ChildResult child = testkit::RunChild(command);
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0u);
    // This process has already written before, so an answer from a stale copy in memory would show
    // here.
    EXPECT_EQ(Get("Shared"), "after");
}

TEST_F(Environment, UserNameAndLocationComeFromTheEnvironment)
{
    char text[256];
    EXPECT_EQ(SECKFMGetUserName(text), 0);
    EXPECT_STRNE(text, "") << "the Windows user when none is set";
    OSSetEnvironmentVariable("UserName", "Anna Berg/Sales");
    EXPECT_EQ(SECKFMGetUserName(text), 0);
    EXPECT_STREQ(text, "Anna Berg/Sales");
    EXPECT_EQ(LocGetInfo(LOC_MAILSERVER, text), CORE_ERR_NO_LOCATION_ITEM);
    OSSetEnvironmentVariable("Location.2", "Mail/Sales");
    EXPECT_EQ(LocGetInfo(LOC_MAILSERVER, text), 0);
    EXPECT_STREQ(text, "Mail/Sales");
}

TEST_F(Environment, OnServerSwitchFollowsTheProcess)
{
    EXPECT_EQ(OSStaticGlobalIsInitialized(0, STATIC_GLOBAL_SERVER), 0);
    SetEnvironmentVariableA("OMBRA_ON_SERVER", "1");
    EXPECT_NE(OSStaticGlobalIsInitialized(0, STATIC_GLOBAL_SERVER), 0);
    // TearDown clears only OMBRA_DATA, so without this later tests in the same process would still
    // run as on a server.
    SetEnvironmentVariableA("OMBRA_ON_SERVER", nullptr);
}

struct BookCase {
    const char* server;
    const char* variable;  // the variable that lists the books, null to leave it unset
    const char* list;
    CoreStatus status;
    const char* books;  // NUL-separated paths joined by '|'
};

class AddressBooks : public Environment, public ::testing::WithParamInterface<BookCase> {};

TEST_P(AddressBooks, ListTheConfiguredBooks)
{
    const BookCase& c = GetParam();
    if (c.variable)
        OSSetEnvironmentVariable(c.variable, c.list);
    uint16_t count = 99;
    MemHandle paths = 0;
    EXPECT_EQ(NAMEGetAddressBooks(c.server, 0, &count, &paths), c.status);
    std::string joined;
    if (paths) {
        uint32_t size = 0;
        OSMemGetSize(paths, &size);
        auto* text = static_cast<const char*>(OSLockObject(paths));
        // Goes by the size, not the first NUL, to reach the later paths: the 21 bytes of names.qsf
        // and people.qsf with their terminators become names.qsf|people.qsf|.
        for (uint32_t i = 0; i < size; i++)
            joined += text[i] ? text[i] : '|';
        OSUnlockObject(paths);
        OSMemFree(paths);
    }
    EXPECT_EQ(joined, c.books);
}

// An unset NAMES gives names.qsf, but NAMES set to nothing gives no books and still succeeds. For
// Hub, an unset list means server down, an empty one an error with the remote bit added.
INSTANTIATE_TEST_SUITE_P(Books, AddressBooks,
    ::testing::Values(BookCase{nullptr, nullptr, nullptr, 0, "names.qsf|"},
                      BookCase{"", "NAMES", "names.qsf, people.qsf", 0, "names.qsf|people.qsf|"},
                      BookCase{nullptr, "NAMES", "", 0, ""},
                      BookCase{"Hub", nullptr, nullptr, CORE_ERR_SERVER_DOWN, ""},
                      BookCase{"Hub", "NAMES@Hub", "", CORE_ERR_NO_SERVER_BOOKS | CORE_STS_REMOTE, ""},
                      BookCase{"Hub", "NAMES@Hub", "corp.qsf", 0, "corp.qsf|"}));

}  // namespace
