// User interaction: log lines and notifications, nobody asked.
#include "peers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using peers::ReadLog;
using peers::TakeNotifications;

class Interaction : public ::testing::Test {
protected:
    void SetUp() override
    {
        peers::ClearLog();
        TakeNotifications();
    }
};

TEST_F(Interaction, EachCallLogsAndPostsItsMark)
{
    HTAlert(0, "disk full");
    HTStatus(0, "working");
    EXPECT_EQ(1, HTConfirm("go on?"));
    char* answer = HTPrompt("name?", "guest");
    EXPECT_STREQ("guest", answer) << "the prompt returns its default at once";
    free(answer);
    EXPECT_EQ(nullptr, HTPromptPassword("password for ftp?"));
    EXPECT_EQ((std::vector<std::string>{"[!] disk full", "[*] working", "[+] go on?", "[?] name?",
                                        "[#] password for ftp?"}),
              TakeNotifications());
    std::string log = ReadLog();
    EXPECT_NE(std::string::npos, log.find("WEBNAV: Alert: disk full")) << log;
    EXPECT_NE(std::string::npos, log.find("WEBNAV: Status: working"));
    EXPECT_NE(std::string::npos, log.find("WEBNAV: User confirmed message go on? with 1"));
    EXPECT_NE(std::string::npos, log.find("WEBNAV: User responded guest to name? (def=guest)"));
    EXPECT_NE(std::string::npos, log.find("WEBNAV: User responded to password for ftp? with pw=\r\n"));
}

TEST_F(Interaction, GivenIdsAndEmptyTexts)
{
    HTStatus(13241, "example.org");
    HTAlert(0, "");
    HTStatus(0, nullptr);
    EXPECT_EQ((std::vector<std::string>{"[*] example.org"}), TakeNotifications());
    EXPECT_NE(std::string::npos, ReadLog().find("Looking up host example.org"));
}

TEST_F(Interaction, LongTextsAreCutToOneNotification)
{
    HTStatus(0, std::string(300, 'x').c_str());
    std::vector<std::string> posted = TakeNotifications();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(255u, posted[0].size());
    EXPECT_EQ("[*] " + std::string(251, 'x'), posted[0]);
}

}  // namespace
