// The HTTP/1.0 client against a server of our own.
#include "peers.h"

#include "corelib.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using peers::HttpServer;
using peers::MainText;

// The anchor is looked up by the same address that is then loaded, so its status can be read once
// the load is over. Callers that need only the HT_ result leave the pointer null.
int Load(const HttpServer& server, const char* path, HTParentAnchor** anchor = nullptr)
{
    std::string url = server.Url("http", path);
    if (anchor)
        *anchor = HTAnchor_parent(HTAnchor_findAddress(url.c_str()));
    return HTLoadAbsolute(url.c_str());
}

TEST(HttpClient, SendsOneGetWithAcceptLinesAndUserAgent)
{
    HttpServer server("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>hello</p>");
    HTParentAnchor* anchor = nullptr;
    EXPECT_EQ(HT_LOADED, Load(server, "/dir/page.html?q=1", &anchor));
    EXPECT_EQ("<p>hello</p>", MainText());
    // The anchor keeps the first digit of the HTTP status, so 200 is stored as 2.
    EXPECT_EQ(2, HTAnchor_status(anchor));
    ASSERT_EQ(1u, server.requests().size());
    const std::string request = server.requests()[0];
    EXPECT_EQ(0u, request.find("GET /dir/page.html?q=1 HTTP/1.0\r\n")) << request;
    EXPECT_NE(std::string::npos, request.find("Accept: text/html\r\n"));
    EXPECT_NE(std::string::npos, request.find("Accept: text/plain\r\n"));
    EXPECT_NE(std::string::npos, request.find("Accept: image/gif\r\n"));
    EXPECT_NE(std::string::npos, request.find("User-Agent:  Arcweb Browser/0.43\r\n")) << "two blanks";
    EXPECT_LT(request.find("Accept: text/html\r\n"), request.find("Accept: */*\r\n")) << "in table order";
    // find returns the first match, so equality with size - 4 proves two things at once: the
    // request ends with the blank line, and there is no earlier one that would cut the headers
    // short.
    EXPECT_EQ(request.size() - 4, request.find("\r\n\r\n")) << "one blank line ends the request";
    for (size_t at = request.find('\n'); at != std::string::npos; at = request.find('\n', at + 1))
        EXPECT_EQ('\r', request[at - 1]) << "every line ends in CR LF: " << request;
}

TEST(HttpClient, MapsStatusCodesToLoadStatuses)
{
    // The two numbers differ in detail: the load result separates codes such as 401 and 403, while
    // the anchor has only the class digit. A 202 or 204 is class 2 and still gives HT_NO_DATA. The
    // codes 410, 503 and 999 have no result of their own and share HT_SERVER_ERROR.
    const struct {
        const char* status;
        int result;
        int anchorStatus;
    } cases[] = {
        {"200 OK", HT_LOADED, 2},
        {"201 Created", HT_LOADED, 2},
        {"202 Accepted", HT_NO_DATA, 2},
        {"204 No Content", HT_NO_DATA, 2},
        {"206 Partial", HT_PARTIAL, 2},
        {"400 Bad", HT_BAD_REQUEST, 4},
        {"401 Unauthorized", HT_UNAUTHORIZED, 4},
        {"402 Payment", HT_PAYMENT, 4},
        {"403 Forbidden", HT_FORBIDDEN, 4},
        {"404 Not Found", HT_NOT_FOUND, 4},
        {"410 Gone", HT_SERVER_ERROR, 4},
        {"500 Oops", HT_INTERNAL_ERROR, 5},
        {"501 Not Implemented", HT_NOT_IMPLEMENTED, 5},
        {"503 Busy", HT_SERVER_ERROR, 5},
        {"999 Strange", HT_SERVER_ERROR, 9},
    };
    for (const auto& c : cases) {
        HttpServer server(std::string("HTTP/1.0 ") + c.status + "\r\nContent-Type: text/html\r\n\r\n<p>body</p>");
        HTParentAnchor* anchor = nullptr;
        EXPECT_EQ(c.result, Load(server, "/x", &anchor)) << c.status;
        EXPECT_EQ(c.anchorStatus, HTAnchor_status(anchor)) << c.status;
    }
}

TEST(HttpClient, AnErrorPageStillCarriesTheServersText)
{
    // The log is emptied first so that the message found below can only come from this load.
    peers::ClearLog();
    HttpServer server("HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<h1>No such page</h1>");
    EXPECT_EQ(HT_NOT_FOUND, Load(server, "/missing"));
    EXPECT_EQ("<h1>No such page</h1>", MainText());
    EXPECT_NE(std::string::npos,
              peers::ReadLog().find("[HTLoadHTTP] The server has not found anything matching the URI given"));
}

TEST(HttpClient, NoContentLeavesThePageUntouched)
{
    HttpServer server("HTTP/1.0 204 No Content\r\n\r\n");
    EXPECT_EQ(HT_NO_DATA, Load(server, "/x"));
    // A 204 has no body, so the text holds this marker instead of a page.
    EXPECT_EQ("<access-override>", MainText());
}

TEST(HttpClient, AReplyWithoutStatusLineIsHttp0)
{
    // The reply does not begin with an HTTP status line, so all of it is taken as the body. The
    // result is HT_PARTIAL and the anchor status is 4, even though the whole text has arrived.
    HttpServer server("<html>old server</html>");
    HTParentAnchor* anchor = nullptr;
    EXPECT_EQ(HT_PARTIAL, Load(server, "/old.html", &anchor));
    EXPECT_EQ("<html>old server</html>", MainText());
    EXPECT_EQ(4, HTAnchor_status(anchor));
}

TEST(HttpClient, ADroppedRequestIsRetriedOnceAsHttp0)
{
    // The index counts requests from 0: the first one is dropped and the second is answered. That
    // answer has no status line either, which is why the load ends as HT_PARTIAL and not as
    // HT_LOADED.
    HttpServer server([](const std::string&, int index) {
        return index == 0 ? std::string("<reset>") : std::string("<p>http0 answer</p>");
    });
    EXPECT_EQ(HT_PARTIAL, Load(server, "/page.html"));
    ASSERT_EQ(2u, server.requests().size());
    EXPECT_EQ("GET /page.html\r\n\r\n", server.requests()[1]) << "a bare request line, no headers";
    EXPECT_EQ("<p>http0 answer</p>", MainText());
}

TEST(HttpClient, AServerThatKeepsDroppingFailsAfterOneRetry)
{
    HttpServer server("<reset>");
    EXPECT_EQ(HT_NOT_LOADED, Load(server, "/x"));
    // One HTTP/1.0 request and one retry make two. A higher count would mean that the client goes
    // on retrying against a server that never answers.
    EXPECT_EQ(2u, server.requests().size());
}

TEST(HttpClient, AUrlCannotAddHeaderLines)
{
    HttpServer server("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nx");
    // The path carries a blank and a raw line break. They have to be sent as %20, %0D and %0A, so
    // that "X-Injected: 1" stays part of the request line and does not become a header of its own.
    std::string url = server.Url("http", "/a b\r\nX-Injected: 1");
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(url.c_str()));
    ASSERT_EQ(1u, server.requests().size());
    EXPECT_EQ(0u, server.requests()[0].find("GET /a%20b%0D%0AX-Injected:%201 HTTP/1.0\r\n")) << server.requests()[0];
}

TEST(HttpClient, ProgressNamesTheExpectedLength)
{
    std::string body(1000, 'b');
    HttpServer server("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\n" + body);
    // The result is thrown away on purpose: it takes out notifications left by earlier loads, so
    // the loop below sees the ones from this load.
    peers::TakeNotifications();
    EXPECT_EQ(HT_LOADED, Load(server, "/big.txt"));
    bool sized = false;
    for (const std::string& n : peers::TakeNotifications())
        sized = sized || n.find(" of 1000 bytes of data.") != std::string::npos;
    EXPECT_TRUE(sized);
    // The expected length is shared between loads. It has to be back at -1 afterwards, or a later
    // reply without Content-Length would be measured against 1000 bytes.
    EXPECT_EQ(-1, HTExpectedLength);
}

TEST(HttpClient, NothingListeningFailsTheConnection)
{
    std::string url = "http://127.0.0.1:" + std::to_string(peers::UnusedPort()) + "/";
    DWORD start = GetTickCount();
    EXPECT_EQ(HT_NOT_LOADED, HTLoadAbsolute(url.c_str()));
    // The difference of two unsigned tick counts stays right even when the counter wraps around
    // between them. The limit is in milliseconds.
    EXPECT_LT(GetTickCount() - start, 4000u) << "a refused connect is not waited out";
}

}  // namespace
