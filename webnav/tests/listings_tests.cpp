// Directory listings and Gopher menus as the retriever stores them: pages of
// the web database whose entries show the built-in icons and link to their
// items, every server-supplied text escaped.
#include "peers.h"
#include "webdb.h"

#include "src/cache.h"
#include "src/navglobals.h"
#include "src/page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace webdb;

// The stored page of `url`, with its rich text and link list.
struct StoredPage {
    // The strings hold the note's items of the same names, and they stay empty when the note
    // cannot be opened. A stub of "1" marks a page that is to be fetched again next time.
    std::string stub, urls, title, url;
    std::vector<Record> records;
};

// Goes the way a lookup goes: the URL gives a universal ID from the cache, the ID gives a note in
// the database, and the note gives its items. A note that cannot be found or opened yields an
// empty page, which then fails the caller's own checks. The database is closed in either case.
StoredPage ReadPage(const char* database, const std::string& url)
{
    StoredPage page;
    TIMEDATE replica;
    UNIVERSALNOTEID unid;
    int stub;
    EXPECT_TRUE(GetURLInfoFromCache(url.c_str(), &replica, &unid, &stub)) << url;
    DatabaseHandle db;
    EXPECT_EQ(0, QSFDbOpen(database, &db));
    NoteId id;
    NoteHandle note;
    if (QSFDbGetNoteInfoByUNID(db, &unid, &id, nullptr, nullptr) == 0 && QSFNoteOpen(db, id, 0, &note) == 0) {
        page.stub = Item(note, "Stub");
        page.urls = Item(note, "$URL");
        page.title = Item(note, "Title");
        page.url = Item(note, "URL");
        page.records = RichText(note, "CD_TEXT");
        QSFNoteClose(note);
    }
    QSFDbClose(db);
    return page;
}

int Graphics(const std::vector<Record>& records)
{
    int n = 0;
    // The comparison counts as 1 or 0, so the sum is the number of graphic records.
    for (const Record& r : records)
        n += r.signature == CDSIG_GRAPHIC;
    return n;
}

class Listings : public testing::Test {
protected:
    // Store fills the image cache anew for each page and one test swaps an icon in it, so the
    // cache is emptied to keep that from reaching the next test.
    void TearDown() override { FlushImageCache(); }

    // Retrieves `url` into a fresh web database (with the icons) and reads it back.
    StoredPage Store(const char* database, const std::string& url)
    {
        UNIVERSALNOTEID stub;
        MakeWebDatabase(database, url, &stub);
        // The database name has to be in place and the cache set up before the load, because
        // ReadPage finds the stored page through that cache.
        strcpy(DbNameBuf, database);
        EXPECT_EQ(0, InitGlobalCache(szDbName));
        put_icons_in_cache();
        // The hook runs after the icons are cached and before the page is loaded. This is the one
        // moment at which a test can replace an icon and see the effect in the stored page.
        before();
        EXPECT_EQ(HT_LOADED, load_document_text(url.c_str(), ""));
        return ReadPage(database, url);
    }
    // The default does nothing but is not empty: calling an empty std::function would throw.
    std::function<void()> before = [] {};
};

TEST_F(Listings, AnFtpDirectoryIsStoredWithIconsAndEscapedNames)
{
    // The third name is itself an img tag with quotes in it. It has to come out as visible text,
    // and its quote must not turn up unescaped in the stored links.
    peers::FtpServer server({}, {{"/pub",
                                  "-rw-r--r--   1 ftp ftp   7 Jan 01 10:00 my notes.txt\r\n"
                                  "drwxr-xr-x   2 ftp ftp 512 Jan 01 10:00 sub\r\n"
                                  "-rw-r--r--   1 ftp ftp   7 Jan 01 10:00 <img src=\"http://127.0.0.1:1/x.gif\">\r\n"}});
    StoredPage page = Store("weblisting.qsf", server.Url("ftp", "/pub"));
    EXPECT_EQ("1", page.stub) << "a listing is fetched again next time";
    // Three entries and the link to the parent directory make four.
    EXPECT_EQ(4, Graphics(page.records)) << "the parent's folder and one icon per entry";
    std::string text = AllText(page.records);
    EXPECT_NE(std::string::npos, text.find("my notes.txt")) << "a name keeps its blanks";
    EXPECT_NE(std::string::npos, text.find("<img src=\"http://127.0.0.1:1/x.gif\">")) << "a name is only text";
    std::string base = server.Url("ftp", "");
    EXPECT_NE(std::string::npos, page.urls.find(base + "/pub/my%20notes.txt")) << page.urls;
    EXPECT_NE(std::string::npos, page.urls.find(base + "/pub/sub")) << page.urls;
    EXPECT_EQ(std::string::npos, page.urls.find("x.gif\"")) << page.urls;
}

TEST_F(Listings, APasswordInTheUrlLogsInButIsNeitherStoredNorLogged)
{
    peers::FtpServer server({}, {{"/pub", "-rw-r--r--   1 ftp ftp   7 Jan 01 10:00 a.txt\r\n"}});
    std::string url = server.Url("ftp", "/pub");
    url.insert(url.find("//") + 2, "anna:s3cret@");
    peers::ClearLog();
    // The debug flags are global, so they are saved here and put back as soon as the page is
    // stored.
    uint16_t savedFlags = DebugFlag;
    DebugFlag = 0xFFFF;  // every trace and log line too
    StoredPage page = Store("webpassword.qsf", url);
    DebugFlag = savedFlags;
    bool sent = false;
    for (const std::string& c : server.commands())
        sent = sent || c == "PASS s3cret";
    EXPECT_TRUE(sent) << "the login uses it";
    // The stored address keeps the user name and loses only the password.
    std::string bare = server.Url("ftp", "/pub");
    bare.insert(bare.find("//") + 2, "anna@");
    EXPECT_EQ(bare, page.url);
    for (const std::string* stored : {&page.url, &page.title, &page.urls})
        EXPECT_EQ(std::string::npos, stored->find("s3cret")) << *stored;
    EXPECT_EQ(std::string::npos, AllText(page.records).find("s3cret"));
    // The raw bytes of each record are searched too, since a record can hold text that is not part
    // of the displayed page.
    for (const Record& r : page.records)
        EXPECT_EQ(std::string::npos, r.body.find("s3cret")) << "no doc-link comment keeps it";
    EXPECT_EQ(std::string::npos, peers::ReadLog().find("s3cret")) << peers::ReadLog();
}

TEST_F(Listings, AGopherMenuIsStoredWithIconsAndEscapedTexts)
{
    // Each line is a type character and a title, then selector, host and port separated by tabs; a
    // single dot ends the menu. The third host contains quotes and a blank, which could break out
    // of a quoted link address if they were copied as they are.
    peers::GopherServer server(std::map<std::string, std::string>{{"",
                                 "0About <b>us</b>\t/about.txt\t127.0.0.1\t70\r\n"
                                 "1Docs\t/docs\t127.0.0.1\t70\r\n"
                                 "IPicture\t/p.gif\t127.0.0.1\" x=\"\t70\r\n"
                                 ";Film\t/f.mpg\t127.0.0.1\t70\r\n"
                                 ".\r\n"}});
    StoredPage page = Store("webmenu.qsf", server.Url("gopher", "/"));
    EXPECT_EQ(4, Graphics(page.records)) << "one icon per entry, films included";
    std::string text = AllText(page.records);
    EXPECT_NE(std::string::npos, text.find("About <b>us</b>")) << text;
    EXPECT_NE(std::string::npos, text.find("Docs"));
    // The address is built from the host, the type 1 and the escaped selector, so "/docs" becomes
    // "%2Fdocs". Port 70 is left out because it is Gopher's default.
    EXPECT_NE(std::string::npos, page.urls.find("gopher://127.0.0.1/1%2Fdocs")) << page.urls;
    EXPECT_NE(std::string::npos, page.urls.find("127.0.0.1%22%20x=%22")) << "a host cannot end the address";
}

TEST_F(Listings, AnIconWithoutItsFileShowsAsText)
{
    peers::FtpServer server({}, {{"/", "-rw-r--r--   1 ftp ftp   7 Jan 01 10:00 a.txt\r\n"}});
    before = [] {
        // The record gets a size but names a file that does not exist. It is cached under the name
        // of the text icon after the real icons, so it is the one the listing uses. Instead of the
        // picture, the page shows "Image here".
        ImageRecord* gone = (ImageRecord*)calloc(1, sizeof(ImageRecord));
        gone->width = gone->height = 16;
        gone->file = strdup("C:\\no such directory\\text.cd");
        CacheImageData("internal-NAV-text", gone);
    };
    StoredPage page = Store("webnoicon.qsf", server.Url("ftp", "/"));
    EXPECT_NE(std::string::npos, AllText(page.records).find("a.txt")) << "the page is written all the same";
    EXPECT_NE(std::string::npos, AllText(page.records).find("Image here"));
}

}  // namespace
