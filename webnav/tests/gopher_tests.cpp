// The Gopher client against a server of our own.
#include "peers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using peers::GopherServer;
using peers::MainText;
using Replies = std::map<std::string, std::string>;

TEST(GopherClient, RendersTheTopMenu)
{
    GopherServer server(Replies{{"",
                          "0About us\t/about.txt\tgopher.example\t70\r\n"
                          "1Docs\t/docs\tgopher.example\t0\r\n"
                          "8Login\tguest\tbbs.example\t23\r\n"
                          "hWeb page\tGET /index.html\tweb.example\t80\r\n"
                          "wWorld\thttp://www.example/\tx\t0\r\n"
                          "3Something failed\t\terror.host\t1\r\n"
                          "iInformation only\r\n"
                          ".\r\n"}});
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(server.Url("gopher", "/").c_str()));
    ASSERT_EQ(1u, server.selectors().size());
    EXPECT_EQ("", server.selectors()[0]) << "the top menu has an empty selector";
    std::string page = MainText();
    EXPECT_EQ(0u, page.find("<H1>Gopher Menu</H1><DL>")) << page;
    EXPECT_NE(std::string::npos,
              page.find("<DT></DT><DD> <A HREF=\"//gopher.example:70/0%2Fabout.txt\"><IMG SRC=\"internal-NAV-text\"> "
                        "About us</A>"))
        << page;
    EXPECT_NE(std::string::npos, page.find("<A HREF=\"//gopher.example/1%2Fdocs\">")) << "port 0 is dropped";
    EXPECT_NE(std::string::npos, page.find("<A HREF=\"telnet://guest@bbs.example:23/\">"));
    EXPECT_NE(std::string::npos, page.find("<A HREF=\"http://www.example/\"><IMG SRC=\"internal-NAV-www-link\">"));
    EXPECT_NE(std::string::npos, page.find("Something failed"));
    EXPECT_EQ(std::string::npos, page.find("error.host"));
    EXPECT_EQ(std::string::npos, page.find("Web page")) << "types without an icon make no entry";
    EXPECT_NE(std::string::npos, page.find("</DL>"));
}

TEST(GopherClient, DocumentsGoThroughTheStreamStackByType)
{
    GopherServer server(Replies{{"/about.txt", "plain <words>\r\n"}, {"/page", "<p>html</p>"}});
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(server.Url("gopher", "/0/about.txt").c_str()));
    EXPECT_EQ("<PLAINTEXT>\nplain <words>\r\n", MainText());
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(server.Url("gopher", "/h/page").c_str()));
    EXPECT_EQ("<p>html</p>", MainText());
}

TEST(GopherClient, SearchesWithoutQueryNeedNoServer)
{
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute("gopher://127.0.0.1:1/7/search"));
    EXPECT_EQ("<H1>Searchable Gopher Index</H1><ISINDEX>", MainText());
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute("gopher://127.0.0.1:1/2/phones"));
    EXPECT_EQ("<H1>Searchable CSO Phonebook</H1><ISINDEX>", MainText());
}

TEST(GopherClient, IndexQueriesAreSentUnescapedAfterATab)
{
    GopherServer server(Replies{{"/search\tweb navigator", "0Hit\t/hit\thost\t70\r\n.\r\n"}});
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(server.Url("gopher", "/7/search?web%20navigator").c_str()));
    ASSERT_EQ(1u, server.selectors().size());
    EXPECT_EQ("/search\tweb navigator", server.selectors()[0]);
    EXPECT_NE(std::string::npos, MainText().find("Hit</A>"));
}

TEST(GopherClient, ControlCharactersCannotEndTheSelectorEarly)
{
    GopherServer server(Replies{});
    HTLoadAbsolute(server.Url("gopher", "/0/a%0D%0Ab").c_str());
    ASSERT_EQ(1u, server.selectors().size());
    EXPECT_EQ("/a  b", server.selectors()[0]);
}

TEST(GopherClient, PhoneBookAnswersGetAHeadingPerRecord)
{
    GopherServer server(Replies{{"query name=smith",
                          "102:There were 2 matches to your request.\r\n"
                          "-200:1:name:John Smith\r\n"
                          "-200:1:phone:555-1234\r\n"
                          "-200:2:name:Jane Smith\r\n"
                          "200:Ok.\r\n"}});
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(server.Url("gopher", "/2/phones?name=smith").c_str()));
    std::string page = MainText();
    // The text after the second colon: field name and value.
    EXPECT_EQ("<H1>CSO Search Results</H1><PRE></PRE><H2>name:John Smith</H2><PRE>phone:555-1234\n</PRE>"
              "<H2>name:Jane Smith</H2><PRE></PRE>",
              page);
}

TEST(GopherClient, OverlongMenuLinesAreCut)
{
    std::string longName(3000, 'n');
    GopherServer server(Replies{{"", "0" + longName + "\t/x\thost\t70\r\n.\r\n"}});
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(server.Url("gopher", "/").c_str()));
    std::string page = MainText();
    EXPECT_NE(std::string::npos, page.find(std::string(1022, 'n')));
    EXPECT_EQ(std::string::npos, page.find(std::string(1023, 'n')));
}

}  // namespace
