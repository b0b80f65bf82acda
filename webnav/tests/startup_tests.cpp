// Start-up of the retriever: the library loaded as the core loads it.
#include "peers.h"

#include "src/startup.h"

#include "corelib.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the start-up helpers directly and then the entry point of webnav.dll as a loaded library.
// The last test calls the entry point twice and judges each call by the core's log, so the log has
// to be cleared before each of them.
TEST(Startup, WinSockFailuresMapToTheirMessages)
{
    EXPECT_EQ(0, WinSockMessage(0));
    EXPECT_EQ(13062, WinSockMessage(10022));
    EXPECT_EQ(13102, WinSockMessage(10091));
    EXPECT_EQ(13103, WinSockMessage(10092));
    EXPECT_EQ(13112, WinSockMessage(10067));
}

TEST(Startup, TheLongerHostNameWins)
{
    EXPECT_STREQ("host.example.org", LongerHostName("host", "host.example.org"));
    EXPECT_STREQ("longlocalname", LongerHostName("longlocalname", "short"));
    EXPECT_STREQ("abcd", LongerHostName("abcd", "wxyz")) << "equal lengths keep the gethostname name";
    EXPECT_STREQ("abcd", LongerHostName("abcd", nullptr));
}

TEST(Startup, RunsOncePerProcessAndStaysIdleWithoutDatabase)
{
    peers::ClearLog();
    HMODULE dll = LoadLibraryA("webnav.dll");
    ASSERT_NE(nullptr, dll);
    typedef CoreStatus(__stdcall * Init)();
    // A small integer in place of the name pointer makes GetProcAddress look up by ordinal. The
    // export must be reachable both ways, at the same address.
    void* byOrdinal = reinterpret_cast<void*>(GetProcAddress(dll, (LPCSTR)1));
    ASSERT_NE(nullptr, byOrdinal);
    EXPECT_EQ(byOrdinal, reinterpret_cast<void*>(GetProcAddress(dll, "InitWEBNAV")));
    Init init = reinterpret_cast<Init>(byOrdinal);
    EXPECT_EQ(0, init());
    std::string log = peers::ReadLog();
    EXPECT_NE(std::string::npos, log.find("WEBNAV: Arcweb NAV starting")) << log;
    EXPECT_EQ(std::string::npos, log.find("Using the database"));
    char status[64];
    AddInGetStatus(status, sizeof status);
    EXPECT_STREQ("Initializing", status);
    // Without this the lines of the first call would still be there, and the empty log expected
    // below could not show that the second call did nothing.
    peers::ClearLog();
    EXPECT_EQ(0, init()) << "a second start-up does nothing";
    EXPECT_EQ("", peers::ReadLog());
}

}  // namespace
