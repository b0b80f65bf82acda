// Pages in real use stored in the web database: many and long links, large
// pages, BASE tags and redirects, conversions that fail.
#include "peers.h"
#include "webdb.h"

#include "src/cache.h"
#include "src/hook.h"
#include "src/navglobals.h"
#include "src/page.h"

#include "corelib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace webdb;

std::string Ok(const std::string& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + body;
}

std::string ManyLinks()
{
    std::string page = "<title>Many</title>";
    for (int i = 0; i < 3000; i++) {
        char link[128];
        snprintf(link, sizeof link, "<a href=\"/pages/number-%05d-of-the-collection.html\">%d</a> ", i, i);
        page += link;
    }
    return page;
}

std::string LongPath()
{
    return "/" + std::string(600, 'l') + ".html";
}

std::string Reply(const std::string& request)
{
    auto is = [&request](const char* path) { return request.compare(0, 5 + strlen(path), "GET " + std::string(path) + " ") == 0; };
    if (is("/many.html"))
        return Ok(ManyLinks());
    if (is("/long.html"))
        return Ok("<a href=\"" + LongPath() + "\">long</a>");
    if (is("/hugeattr.html"))
        return Ok("<a href=\"/" + std::string(1 << 20, 'h') + "\">huge</a> and <a href=\"/ok.html\">fine</a>");
    if (is("/large.html")) {
        std::string page;
        for (int i = 0; page.size() < 150000; i++)
            page += "<p>paragraph " + std::to_string(i) + "</p>\n";
        return Ok(page);
    }
    if (is("/victim.html"))
        return Ok("<title>Victim</title>the victim's own page");
    if (is("/base.html"))
        return Ok("<base href=\"/victim.html\"><title>Intruder</title><a href=\"rel.html\">rel</a>");
    if (is("/moved.html"))
        return "HTTP/1.0 302 Found\r\nLocation: /target/page.html\r\n\r\n";
    if (is("/target/page.html"))
        return Ok("<title>Target</title><a href=\"rel.html\">rel</a>");
    if (is("/partial.html"))
        return "HTTP/1.0 206 Partial Content\r\nContent-Type: text/html\r\n\r\n<title>Part</title>part";
    if (is("/short.html"))
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 900\r\n\r\n<title>Cut</title>cut";
    if (is("/broken.html"))
        return Ok("<title>Broken</title>text <img src=\"internal-NAV-text\">");
    return "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\nnone";
}

// The note of a URL as the cache names it.
class Note {
public:
    Note(const char* database, const std::string& url)
    {
        TIMEDATE replica;
        UNIVERSALNOTEID unid;
        int stub;
        NoteId id;
        if (QSFDbOpen(database, &db_) == 0 && GetURLInfoFromCache(url.c_str(), &replica, &unid, &stub) &&
            QSFDbGetNoteInfoByUNID(db_, &unid, &id, nullptr, nullptr) == 0)
            QSFNoteOpen(db_, id, 0, &note_);
    }
    ~Note()
    {
        if (note_)
            QSFNoteClose(note_);
        if (db_)
            QSFDbClose(db_);
    }
    NoteHandle get() const { return note_; }
    // Every item of the name, text or text-list entries, in order.
    std::vector<std::string> Texts(const char* name) const
    {
        std::vector<std::string> texts;
        BLOCKID item = {};
        uint16_t type;
        BLOCKID value;
        uint32_t length;
        for (CoreStatus s = QSFItemInfo(note_, name, (uint16_t)strlen(name), &item, &type, &value, &length); !s;
             s = QSFItemInfoNext(note_, item, name, (uint16_t)strlen(name), &item, &type, &value, &length)) {
            const char* bytes = (const char*)OSLockBlock(value, nullptr);
            if (type == OMBRA_TYPE_TEXT) {
                texts.emplace_back(bytes + 2, length - 2);
                continue;
            }
            for (uint16_t i = 0; i < ListGetNumEntries(bytes, TRUE); i++) {
                const char* text;
                uint16_t n;
                ListGetText(bytes, TRUE, i, &text, &n);
                texts.emplace_back(text, n);
            }
        }
        return texts;
    }

private:
    DatabaseHandle db_ = 0;
    NoteHandle note_ = 0;
};

class RealPages : public testing::Test {
protected:
    void SetUp() override
    {
        server_.reset(new peers::HttpServer([](const std::string& request, int) { return Reply(request); }));
        UNIVERSALNOTEID stub;
        MakeWebDatabase(kDatabase, Url("/victim.html"), &stub);
        strcpy(DbNameBuf, kDatabase);
        ASSERT_EQ(0, InitGlobalCache(szDbName));
    }
    void TearDown() override { FlushImageCache(); }
    std::string Url(const std::string& path) const { return server_->Url("http", path); }

    static constexpr const char* kDatabase = "webreal.qsf";
    std::unique_ptr<peers::HttpServer> server_;
};

TEST_F(RealPages, ThreeThousandLinksAreStoredInSeveralListsAndReadBackAtStart)
{
    std::string url = Url("/many.html");
    ASSERT_EQ(HT_LOADED, load_document_text(url.c_str(), ""));
    EXPECT_TRUE(IsURLReady(url.c_str())) << "the page is written and finished";
    {
        Note note(kDatabase, url);
        ASSERT_TRUE(note.get());
        EXPECT_EQ("0", Item(note.get(), "Stub"));
        std::vector<std::string> urls = note.Texts("$URL");
        ASSERT_EQ(3000u, urls.size());
        EXPECT_EQ(Url("/pages/number-02999-of-the-collection.html"), urls.back()) << "in document order";
        int pairs = 0;
        BLOCKID item = {};
        for (CoreStatus s = QSFItemInfo(note.get(), "$Links", 6, &item, nullptr, nullptr, nullptr); !s;
             s = QSFItemInfoNext(note.get(), item, "$Links", 6, &item, nullptr, nullptr, nullptr))
            pairs++;
        EXPECT_GE(pairs, 2) << "one list pair holds at most 64 KB";
        EXPECT_EQ(3000u, LinkTexts(RichText(note.get(), "CD_TEXT")).size());
    }
    ASSERT_EQ(0, InitGlobalCache(szDbName)) << "the start-up scan reads every pair";
    TIMEDATE replica;
    UNIVERSALNOTEID first, last;
    int stub;
    ASSERT_TRUE(GetURLInfoFromCache(Url("/pages/number-00000-of-the-collection.html").c_str(), &replica, &first, &stub));
    ASSERT_TRUE(GetURLInfoFromCache(Url("/pages/number-02999-of-the-collection.html").c_str(), &replica, &last, &stub));
    EXPECT_FALSE(SameId(first, last));
}

TEST_F(RealPages, ALongLinkSurvivesARestart)
{
    std::string url = Url("/long.html");
    ASSERT_EQ(HT_LOADED, load_document_text(url.c_str(), ""));
    TIMEDATE replica;
    UNIVERSALNOTEID target, scanned;
    int stub;
    ASSERT_TRUE(GetURLInfoFromCache(Url(LongPath()).c_str(), &replica, &target, &stub));
    {
        Note note(kDatabase, url);
        EXPECT_EQ(std::vector<std::string>{Url(LongPath())}, note.Texts("$URL")) << "kept whole";
    }
    peers::ClearLog();
    ASSERT_EQ(0, InitGlobalCache(szDbName)) << peers::ReadLog();
    ASSERT_TRUE(GetURLInfoFromCache(Url(LongPath()).c_str(), &replica, &scanned, &stub));
    EXPECT_TRUE(SameId(target, scanned));
}

TEST_F(RealPages, ALinkTooLongToFollowIsWrittenAsText)
{
    std::string url = Url("/hugeattr.html");
    ASSERT_EQ(HT_LOADED, load_document_text(url.c_str(), ""));
    Note note(kDatabase, url);
    ASSERT_TRUE(note.get());
    EXPECT_EQ(std::vector<std::string>{Url("/ok.html")}, note.Texts("$URL"));
    std::vector<Record> records = RichText(note.get(), "CD_TEXT");
    EXPECT_EQ(std::vector<std::string>{"fine"}, LinkTexts(records));
    EXPECT_NE(std::string::npos, AllText(records).find("huge"));
}

TEST_F(RealPages, RawHtmlPastOneItemIsSplitAndKeptWhole)
{
    std::string url = Url("/large.html");
    ASSERT_EQ(HT_LOADED, load_document_text(url.c_str(), ""));
    Note note(kDatabase, url);
    std::vector<std::string> pieces = note.Texts("HTML_TEXT");
    ASSERT_EQ(3u, pieces.size());
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_LT(piece.size(), 65535u);
        joined += piece;
    }
    std::string reply = Reply("GET /large.html HTTP/1.0");
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), joined);
}

TEST_F(RealPages, ABaseTagChangesTheLinksNotTheNoteWritten)
{
    ASSERT_EQ(HT_LOADED, load_document_text(Url("/victim.html").c_str(), ""));
    ASSERT_EQ(HT_LOADED, load_document_text(Url("/base.html").c_str(), ""));
    {
        Note victim(kDatabase, Url("/victim.html"));
        EXPECT_EQ("Victim", Item(victim.get(), "Title")) << "another URL's note is left alone";
    }
    Note intruder(kDatabase, Url("/base.html"));
    ASSERT_TRUE(intruder.get());
    EXPECT_EQ("Intruder", Item(intruder.get(), "Title"));
    EXPECT_EQ(Url("/base.html"), Item(intruder.get(), "URL"));
    EXPECT_EQ(std::vector<std::string>{Url("/rel.html")}, intruder.Texts("$URL")) << "links resolve against BASE";
}

TEST_F(RealPages, ARedirectedPageFillsTheNoteOfTheUrlAskedFor)
{
    std::string asked = Url("/moved.html");
    UNIVERSALNOTEID unid = {};
    EXPECT_EQ(0, GetNoteInfoByURL(asked.c_str(), nullptr, nullptr, &unid));
    Note note(kDatabase, asked);
    ASSERT_TRUE(note.get());
    EXPECT_EQ("Target", Item(note.get(), "Title"));
    EXPECT_EQ("0", Item(note.get(), "Stub")) << "the target's 200 reply makes it permanent";
    EXPECT_EQ(std::vector<std::string>{Url("/target/rel.html")}, note.Texts("$URL"));
    UNIVERSALNOTEID none = {};
    EXPECT_NE(0, GetNoteInfoByURL("telnet://127.0.0.1/", nullptr, nullptr, &none)) << "no note, no id";
}

TEST_F(RealPages, OnlyAWholeReplyOfAKnownSuccessCodeMakesAPagePermanent)
{
    for (const char* path : {"/partial.html", "/short.html"}) {
        std::string url = Url(path);
        load_document_text(url.c_str(), "");
        Note note(kDatabase, url);
        ASSERT_TRUE(note.get()) << path;
        EXPECT_EQ("1", Item(note.get(), "Stub")) << path << ": fetched again next time";
        EXPECT_FALSE(IsURLReady(url.c_str())) << path;
    }
}

TEST_F(RealPages, AFailedConversionLeavesAStubThatIsRetriedInTheSameNote)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string junk = std::string(dir) + "webnav-junk.cd";
    FILE* f = fopen(junk.c_str(), "wb");
    fputs("not rich text", f);
    fclose(f);
    ImageRecord* broken = (ImageRecord*)calloc(1, sizeof(ImageRecord));
    broken->width = broken->height = 16;
    broken->file = strdup(junk.c_str());
    CacheImageData("internal-NAV-text", broken);
    std::string url = Url("/broken.html");
    peers::ClearLog();
    load_document_text(url.c_str(), "");
    EXPECT_NE(std::string::npos, peers::ReadLog().find("Created a CD record of type 4")) << "the failed walk is logged";
    EXPECT_FALSE(IsURLReady(url.c_str())) << "a note holding only its form is no finished page";
    TIMEDATE replica;
    UNIVERSALNOTEID first, second;
    int stub;
    ASSERT_TRUE(GetURLInfoFromCache(url.c_str(), &replica, &first, &stub));
    EXPECT_EQ(1, stub);

    CacheImageData("internal-NAV-text", nullptr);
    ASSERT_EQ(HT_LOADED, load_document_text(url.c_str(), ""));
    EXPECT_TRUE(IsURLReady(url.c_str()));
    ASSERT_TRUE(GetURLInfoFromCache(url.c_str(), &replica, &second, &stub));
    EXPECT_TRUE(SameId(first, second));
    Note note(kDatabase, url);
    EXPECT_EQ("Broken", Item(note.get(), "Title"));
    DeleteFileA(junk.c_str());
}

}  // namespace
