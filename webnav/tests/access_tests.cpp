// Anchors, protocol choice and the load loop with redirects.
#include "peers.h"

#include "src/navglobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using peers::HttpServer;
using peers::MainText;

TEST(Anchors, OnePerAddressWithoutRegardToCase)
{
    HTAnchor* a = HTAnchor_findAddress("http://Host.Example/Page");
    HTAnchor* b = HTAnchor_findAddress("HTTP://host.example/page");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(HTAnchor_parent(a), (HTParentAnchor*)a);
    HTAnchor* child = HTAnchor_findAddress("http://host.example/page#Part");
    ASSERT_NE(nullptr, child);
    EXPECT_NE(child, a);
    EXPECT_EQ(HTAnchor_parent(child), HTAnchor_parent(a));
    EXPECT_EQ(child, HTAnchor_findAddress("http://host.example/page#part"));
    char* address = HTAnchor_address(child);
    EXPECT_STREQ("http://Host.Example/Page#Part", address);
    free(address);
}

TEST(LoadLoop, UnknownSchemesHaveNoAccessMethod)
{
    EXPECT_EQ(HT_NO_ACCESS_METHOD, HTLoadAbsolute("news:comp.lang.c"));
    EXPECT_EQ(HT_NO_ACCESS_METHOD, HTLoadAbsolute("mailto:someone@example"));
}

TEST(LoadLoop, AnAddressWithoutSchemeIsAFileUrl)
{
    // Fetched over FTP from the URL's host: nobody listens on this port.
    std::string url = "//127.0.0.1:" + std::to_string(peers::UnusedPort()) + "/etc/page.txt";
    EXPECT_EQ(-1, HTLoadAbsolute(url.c_str()));
}

TEST(LoadLoop, FollowsRedirectsAndRecordsTheTarget)
{
    HttpServer target("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>moved here</p>");
    std::string to = target.Url("http", "/final.html");
    HttpServer first("HTTP/1.0 302 Found\r\nLocation: " + to + "\r\n\r\n");
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(first.Url("http", "/start.html").c_str()));
    EXPECT_STREQ(to.c_str(), AlternateURL);
    EXPECT_EQ("<p>moved here</p>", MainText());
    // The next load starts without a redirect target.
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(to.c_str()));
    EXPECT_EQ(nullptr, AlternateURL);
}

TEST(LoadLoop, ARedirectLoopIsCutOff)
{
    HttpServer* self = nullptr;
    HttpServer loop([&self](const std::string&, int) {
        return "HTTP/1.0 302 Found\r\nLocation: " + self->Url("http", "/again") + "\r\n\r\n";
    });
    self = &loop;
    EXPECT_EQ(HT_TOO_MANY_REDIRECTS, HTLoadAbsolute(loop.Url("http", "/again").c_str()));
    EXPECT_EQ(HT_MAX_REDIRECTS, (int)loop.requests().size());
}

TEST(LoadLoop, ARedirectWithoutLocationIsNotFollowed)
{
    HttpServer server("HTTP/1.0 301 Moved\r\n\r\n");
    EXPECT_EQ(HT_NOT_LOADED, HTLoadAbsolute(server.Url("http", "/x").c_str()));
    EXPECT_EQ(1u, server.requests().size());
}

TEST(LoadLoop, RelativeLoadsResolveAgainstTheBase)
{
    HttpServer server("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nrelative");
    HTParentAnchor* base = HTAnchor_parent(HTAnchor_findAddress(server.Url("http", "/dir/index.html").c_str()));
    EXPECT_EQ(HT_LOADED, HTLoadRelative("  other.txt ", base));
    ASSERT_EQ(1u, server.requests().size());
    EXPECT_EQ(0u, server.requests()[0].find("GET /dir/other.txt HTTP/1.0\r\n"));
    EXPECT_EQ(0, HTLoadRelative("   ", base)) << "an address stripped to nothing loads nothing";
}

}  // namespace
