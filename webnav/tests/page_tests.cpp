// Page loading into a text, URL forms and titles.
#include "peers.h"

#include "src/page.h"

#include "testkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Takes over a malloc'ed string: copies it and frees it, so a call can be checked in one
// expression. Null becomes "<null>", which keeps it apart from an empty string.
std::string Take(char* text)
{
    std::string s = text ? text : "<null>";
    free(text);
    return s;
}

TEST(PageTitles, FollowTheUrlsScheme)
{
    const struct {
        const char* url;
        const char* title;
    } cases[] = {
        {"news:comp.lang.c", "USENET newsgroup comp.lang.c"},
        {"news:123@host", "USENET article 123@host"},
        {"nntp:group", "USENET newsgroup group"},
        {"nntp://host/article", "USENET article //host/article"},
        {"file:///c:/pages/a.html", "Local file c:/pages/a.html"},
        {"file://localhost/pages/a.html", "Local file /pages/a.html"},
        {"file://server/pub/a.txt", "Remote file server/pub/a.txt"},
        {"ftp://site/pub/file", "Remote file site/pub/file"},
        {"http://www.example/index.html", "HTTP file /www.example/index.html"},
        {"gopher://host/1", "Untitled URL gopher://host/1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.title, Take(MakeTitle(c.url))) << c.url;
}

TEST(PageUrls, CanonicalFormsAndLocalFiles)
{
    EXPECT_EQ("http://h/a/c.html", Take(url_canonicalize("c.html#x", "http://h/a/b.html")));
    // The fragment kept is that of the name, "#x". The "#y" of the base address is not carried
    // over.
    EXPECT_EQ("http://h/a/c.html#x", Take(url_canonicalize_keep_anchor("c.html#x", "http://h/a/b.html#y")));
    EXPECT_EQ("x", Take(url_extract_anchor("http://h/p#x")));
    EXPECT_EQ("ftp", Take(url_extract_access("ftp://h/p", "")));
    EXPECT_EQ("file://localhost/abs/page.html", Take(url_canonicalize_local("/abs/page.html")));
    // The current directory belongs to the whole process, so it is saved here and put back at the
    // end.
    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof saved, saved);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\windows"));
    EXPECT_EQ("file://localhost/C:/windows/page.html", Take(url_canonicalize_local("page.html")))
        << "a drive path becomes a URL path";
    // The root is a case of its own because "C:\\" already ends in a separator, whereas
    // "C:\\windows" does not. Just one slash may stand before the file name in both.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    EXPECT_EQ("file://localhost/C:/page.html", Take(url_canonicalize_local("page.html")));
    SetCurrentDirectoryA(saved);
}

TEST(PageLoading, ServerErrorPagesKeepTheirText)
{
    const struct {
        const char* status;
        bool serversText;
    } cases[] = {
        {"200 OK", true}, {"404 Not Found", true}, {"403 Forbidden", true}, {"500 Oops", true},
        {"410 Gone", false},  // -18: the error page
    };
    for (const auto& c : cases) {
        peers::HttpServer server(std::string("HTTP/1.0 ") + c.status + "\r\nContent-Type: text/html\r\n\r\n<p>own</p>");
        char* text = nullptr;
        std::string url = server.Url("http", "/p");
        // The buffer is filled for failures as well, either with the server's own page or with a
        // generated error page, so the text is checked whatever the status.
        LoadURLToBuffer(url.c_str(), &text);
        std::string page = Take(text);
        if (c.serversText)
            EXPECT_EQ("<p>own</p>", page) << c.status;
        else
            EXPECT_EQ(0u, page.find("<H1>ERROR</H1> Requested document (URL " + url + ") could not be accessed."))
                << page;
    }
}

TEST(PageLoading, TheErrorPageNamesTheRedirectTargetInFull)
{
    // A long redirect target that fails: the page names it whole, however long.
    std::string longPath = "/" + std::string(200, 'r');
    // The target has to exist before the redirecting server, whose Location header contains its
    // address.
    peers::HttpServer target("HTTP/1.0 410 Gone\r\n\r\n");
    std::string to = target.Url("http", longPath);
    peers::HttpServer first("HTTP/1.0 302 Found\r\nLocation: " + to + "\r\n\r\n");
    char* text = nullptr;
    // The status is that of the target, where 410 becomes HT_SERVER_ERROR. The 302 of the first
    // server does not show, and the error page names the target too, not the address that was
    // asked for.
    EXPECT_EQ(HT_SERVER_ERROR, LoadURLToBuffer(first.Url("http", "/s").c_str(), &text));
    std::string page = Take(text);
    EXPECT_NE(std::string::npos, page.find("(URL " + to + ")"));
    EXPECT_NE(std::string::npos, page.find("refusing to serve the document to you.<p>"));
}

TEST(PageLoading, NoContentKeepsThePageMarker)
{
    peers::HttpServer server("HTTP/1.0 204 No Content\r\n\r\n");
    char* text = nullptr;
    EXPECT_EQ(HT_NO_DATA, LoadURLToBuffer(server.Url("http", "/p").c_str(), &text));
    // The caller gets the marker and not an empty text, so a 204 can be told from a page that has
    // no content.
    EXPECT_EQ(std::string("<access-override>"), Take(text));
}

TEST(PageLoading, ToAFile)
{
    peers::HttpServer server("HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\nGIF89a-bytes");
    char path[MAX_PATH];
    GetTempPathA(sizeof path, path);
    std::string file = std::string(path) + "webnav-image.gif";
    // The result here is 1 for success and 0 for failure, not one of the HT_ codes.
    EXPECT_EQ(1, LoadURLToFile(server.Url("http", "/i.gif").c_str(), file.c_str()));
    EXPECT_EQ("GIF89a-bytes", testkit::ReadFileText(file));
    DeleteFileA(file.c_str());
    peers::HttpServer missing("HTTP/1.0 404 Not Found\r\n\r\n");
    EXPECT_EQ(0, LoadURLToFile(missing.Url("http", "/i.gif").c_str(), file.c_str()));
}

}  // namespace
