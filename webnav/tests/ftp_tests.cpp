// The FTP client against a server of our own.
#include "peers.h"

#include "src/navglobals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using peers::FtpServer;
using peers::MainText;

const std::map<std::string, std::string> kFiles = {
    {"/pub/readme.txt", "read me"},
    {"/pub/page.html", "<p>ftp page</p>"},
};
const std::map<std::string, std::string> kDirs = {
    {"/pub",
     "total 3\r\n"
     "-rw-r--r--   1 ftp ftp   7 Jan 01 10:00 readme.txt\r\n"
     "drwxr-xr-x   2 ftp ftp 512 Jan 01 10:00 sub\r\n"
     "lrwxrwxrwx   1 ftp ftp   9 Jan 01 10:00 latest -> sub\r\n"
     "not a long listing line\r\n"},
    {"/", "drwxr-xr-x   2 ftp ftp 512 Jan 01 10:00 pub\r\n"},
};

bool Sent(FtpServer& server, const std::string& command)
{
    for (const std::string& c : server.commands())
        if (c == command)
            return true;
    return false;
}

TEST(FtpClient, RetrievesAFileAnonymously)
{
    FtpServer server(kFiles, kDirs);
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(server.Url("ftp", "/pub/readme.txt").c_str()));
    EXPECT_EQ("<PLAINTEXT>\nread me", MainText());
    EXPECT_TRUE(Sent(server, "USER anonymous"));
    EXPECT_TRUE(Sent(server, std::string("PASS ") + anonymous_identity + "@" +
                                 (*machine_with_domain ? machine_with_domain : HTHostName())));
    EXPECT_TRUE(Sent(server, "TYPE I"));
    EXPECT_TRUE(Sent(server, "RETR /pub/readme.txt"));
}

TEST(FtpClient, AnnouncesTheControlConnectionsInterface)
{
    FtpServer server(kFiles, kDirs);
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(server.Url("ftp", "/pub/page.html").c_str()));
    EXPECT_EQ("<p>ftp page</p>", MainText());
    bool announced = false;
    for (const std::string& c : server.commands())
        announced = announced || c.compare(0, 17, "PORT 127,0,0,1,") == 0 || c.compare(0, 15, "PORT 127,0,0,1,") == 0;
    EXPECT_TRUE(announced);
}

TEST(FtpClient, SendsTheUrlsCredentials)
{
    FtpServer server(kFiles, kDirs);
    std::string url = "ftp://joe:s%3Acret@127.0.0.1:" + std::to_string(server.port()) + "/pub/readme.txt";
    DebugFlag = 0xFFFF;
    peers::ClearLog();
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(url.c_str()));
    DebugFlag = 0;
    EXPECT_TRUE(Sent(server, "USER joe"));
    EXPECT_TRUE(Sent(server, "PASS s:cret"));
    EXPECT_EQ(std::string::npos, peers::ReadLog().find("s:cret")) << "no password in the log";
}

TEST(FtpClient, AUserWithoutPasswordSendsUserAtHost)
{
    FtpServer server(kFiles, kDirs);
    std::string url = "ftp://joe@127.0.0.1:" + std::to_string(server.port()) + "/pub/readme.txt";
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(url.c_str()));
    EXPECT_TRUE(Sent(server, "USER joe"));
    EXPECT_TRUE(Sent(server, std::string("PASS joe@") + (*machine_with_domain ? machine_with_domain : HTHostName())));
}

TEST(FtpClient, ListsADirectoryWhenRetrIsRefused)
{
    FtpServer server(kFiles, kDirs);
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(server.Url("ftp", "/pub").c_str()));
    EXPECT_TRUE(Sent(server, "CWD /pub"));
    EXPECT_TRUE(Sent(server, "LIST"));
    std::string page = MainText();
    EXPECT_EQ(0u, page.find("<H1>FTP Directory /pub</H1>\n<DL>\n")) << page;
    EXPECT_NE(std::string::npos,
              page.find("<DT></DT><DD><A HREF=\"/\"><IMG SRC=\"internal-NAV-folder\"> Parent Directory</a>"));
    EXPECT_NE(std::string::npos,
              page.find("<A HREF=\"/pub/readme.txt\"> <IMG SRC=\"internal-NAV-text\"> readme.txt</A>\n"));
    EXPECT_NE(std::string::npos, page.find("<A HREF=\"/pub/sub\"> <IMG SRC=\"internal-NAV-folder\"> sub</A>\n"));
    EXPECT_NE(std::string::npos, page.find("<A HREF=\"/pub/sub\"> <IMG SRC=\"internal-NAV-folder\"> sub</A>\n"));
    EXPECT_EQ(std::string::npos, page.find("listing")) << "a line not in the long format is skipped";
    EXPECT_NE(std::string::npos, page.find("</DL>\n"));
}

TEST(FtpClient, TheRootHasNoParentEntry)
{
    FtpServer server(kFiles, kDirs);
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(server.Url("ftp", "/").c_str()));
    std::string page = MainText();
    EXPECT_EQ(std::string::npos, page.find("Parent Directory")) << page;
    EXPECT_NE(std::string::npos, page.find("<A HREF=\"/pub\"> <IMG SRC=\"internal-NAV-folder\"> pub</A>"));
}

TEST(FtpClient, AMultiLineGreetingIsOneReply)
{
    FtpServer server(kFiles, kDirs, "220-Welcome\r\n220-to the test\r\n 220 not the end\r\n220 ready\r\n");
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(server.Url("ftp", "/pub/readme.txt").c_str()));
    EXPECT_EQ("<PLAINTEXT>\nread me", MainText());
}

TEST(FtpClient, RefusedStepsAndServiceClosing)
{
    {
        FtpServer server(kFiles, kDirs);
        EXPECT_EQ(HT_NOT_LOADED, HTLoadAbsolute(server.Url("ftp", "/nothing/here").c_str()));
    }
    {
        FtpServer server(kFiles, kDirs);
        server.closeOn = "TYPE";
        EXPECT_EQ(-1, HTLoadAbsolute(server.Url("ftp", "/pub/readme.txt").c_str()));
    }
    {
        FtpServer server(kFiles, kDirs, "530 go away\r\n");
        EXPECT_LT(HTLoadAbsolute(server.Url("ftp", "/pub/readme.txt").c_str()), 0);
    }
}

TEST(FtpClient, FileUrlsAreFetchedOverFtp)
{
    FtpServer server(kFiles, kDirs);
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(server.Url("file", "/pub/readme.txt").c_str()));
    EXPECT_EQ("<PLAINTEXT>\nread me", MainText());
}

}  // namespace
