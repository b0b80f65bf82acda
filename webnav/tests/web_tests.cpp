// The web database end to end: stub documents filled from a loopback server
// as rich text with doc links, the URL cache loaded from the database, and
// the DLL's open-note hook and note lookup by URL in a host process.
#include "peers.h"
#include "webdb.h"

#include "src/cache.h"
#include "src/cdwriter.h"
#include "src/hook.h"
#include "src/linklist.h"
#include "src/navglobals.h"
#include "src/page.h"

#include "corelib.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace webdb;

// Takes pages from a loopback server through the retriever into a web database and reads back the
// notes, link lists and cache entries. Each test makes a database with a stub for page A, loads it
// into the global cache and then retrieves pages directly, through the hook called in this
// process, or through the DLL in a child process. The server's request record shows whether a page
// was really fetched. The cache has to be loaded before a page is retrieved, because it ties URLs
// to the ids of their notes.
const char kPageA[] =
    "<html><head><title>Page A</title></head><body><h1>Welcome</h1>"
    "<p>See <a href=\"b.html\">page B</a> and <a href=\"/b.html\">B again</a>, "
    "<a href=\"c.html\">a missing page</a> and <a href=\"#top\">the top</a>.</p>"
    "<p><img src=\"pic.gif\" alt=\"Picture\"><img src=\"broken.gif\" alt=\"Broken\"></p>"
    "<p>Fish &amp; chips &lt;3</p></body></html>";
// Has no html, head or body tags, and its relative link leads back to page A, so the two pages
// refer to each other.
const char kPageB[] = "<title>Page B</title>Back to <a href=\"a.html\">A</a>.";
// The smallest GIF: one transparent pixel.
const char kGif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";

// Matches the start of the raw request line. Whatever has no branch of its own gets the 404 page,
// which is how c.html, broken.gif and the very long URL come to fail.
std::string Reply(const std::string& request)
{
    auto page = [](const char* status, const char* type, const std::string& body) {
        // No Content-Length is sent; the end of the body is the server's shutdown of the
        // connection.
        return std::string("HTTP/1.0 ") + status + "\r\nContent-Type: " + type + "\r\n\r\n" + body;
    };
    if (request.find("GET /a.html") == 0)
        return page("200 OK", "text/html", kPageA);
    if (request.find("GET /b.html") == 0)
        return page("200 OK", "text/html", kPageB);
    if (request.find("GET /big.html") == 0) {
        // Exactly 16000 bytes of HTML, nested 40 levels deep.
        std::string html;
        // The 40 tags of 12 bytes make 480 bytes and the word adds 4, so the padding is 16000 -
        // 484 = 15516 spaces.
        for (int i = 0; i < 40; i++)
            html += "<blockquote>";
        html += "deep";
        html += std::string(16000 - html.size(), ' ');
        return page("200 OK", "text/html", html);
    }
    if (request.find("GET /secret.html") == 0)
        return page("401 Unauthorized", "text/html", "<title>Locked</title>Log in first.");
    // The GIF contains zero bytes, so its length is passed explicitly; one is taken off for the
    // terminator of the literal.
    if (request.find("GET /pic.gif") == 0)
        return page("200 OK", "image/gif", std::string(kGif, sizeof kGif - 1));
    return page("404 Not Found", "text/html", "<title>Not here</title>No such page.");
}


// Gives each test a server of its own, whose request record therefore starts empty.
class WebDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_.reset(new peers::HttpServer([](const std::string& request, int) { return Reply(request); }));
        pageA_ = server_->Url("http", "/a.html");
        pageB_ = server_->Url("http", "/b.html");
        pageC_ = server_->Url("http", "/c.html");
    }
    // Other tests count the image cache from its icons.
    void TearDown() override { FlushImageCache(); }

    std::unique_ptr<peers::HttpServer> server_;
    std::string pageA_, pageB_, pageC_;
};

// Follows one stub all the way: known to the cache, retrieved, written as rich text with its link
// lists, and then one of its link targets retrieved in turn.
TEST_F(WebDatabase, StubIsFilledWithRichTextAndDocLinksToNewStubs)
{
    UNIVERSALNOTEID stubA;
    MakeWebDatabase("webwriter.qsf", pageA_, &stubA);
    strcpy(DbNameBuf, "webwriter.qsf");
    ASSERT_EQ(0, InitGlobalCache(szDbName));
    EXPECT_TRUE(IsURLReallyCached(pageA_.c_str()));
    EXPECT_FALSE(IsURLReady(pageA_.c_str())) << "the stub is not retrieved yet";

    EXPECT_EQ(HT_LOADED, load_document_text(pageA_.c_str(), ""));
    EXPECT_TRUE(IsURLReady(pageA_.c_str()));

    DatabaseHandle db;
    ASSERT_EQ(0, QSFDbOpen("webwriter.qsf", &db));
    NoteId id;
    ASSERT_EQ(0, QSFDbGetNoteInfoByUNID(db, &stubA, &id, nullptr, nullptr)) << "the stub keeps its universal id";
    NoteHandle note;
    ASSERT_EQ(0, QSFNoteOpen(db, id, 0, &note));
    EXPECT_EQ("Page A", Item(note, "Title"));
    EXPECT_EQ("0", Item(note, "Stub")) << "a 200 reply makes the page permanent";
    EXPECT_EQ(pageA_, Item(note, "URL"));
    EXPECT_EQ("HTMLForm", Item(note, "Form"));
    EXPECT_EQ(kPageA, Item(note, "HTML_TEXT"));

    std::vector<Record> records = RichText(note, "CD_TEXT");
    std::string text = AllText(records);
    EXPECT_NE(std::string::npos, text.find("Welcome"));
    EXPECT_NE(std::string::npos, text.find("Fish & chips <3")) << "entities are read, the stored HTML keeps them";
    EXPECT_NE(std::string::npos, text.find("the top")) << "an in-page reference stays text";
    EXPECT_EQ(std::string::npos, text.find("Picture")) << "a converted image shows itself";
    EXPECT_NE(std::string::npos, text.find("Broken")) << "an image that cannot be loaded shows its alt text";
    int graphics = 0;
    // Page A has two images, but only the one that the server delivers may leave a graphic record.
    for (const Record& r : records)
        if (r.signature == CDSIG_GRAPHIC) {
            graphics++;
            EXPECT_EQ(std::string("\x01\x00\x01\x00", 4) + std::string(kGif, sizeof kGif - 1), r.body)
                << "the GIF's size and bytes through the import filter";
        }
    EXPECT_EQ(1, graphics);
    std::vector<std::string> linkTexts = LinkTexts(records);
    EXPECT_EQ((std::vector<std::string>{"page B", "B again", "a missing page"}), linkTexts);
    // The list has one entry per link in document order, so page B appears twice. The prefix is
    // the same on both sides and only shows up in a failure message.
    EXPECT_EQ(pageA_ + "|" + pageB_ + ";" + pageB_ + ";" + pageC_, pageA_ + "|" + Item(note, "$URL"));

    uint16_t type;
    BLOCKID value;
    uint32_t length;
    ASSERT_EQ(0, QSFItemInfo(note, "$Links", 6, nullptr, &type, &value, &length));
    EXPECT_EQ(OMBRA_TYPE_NOTELINK_LIST, type);
    // The value begins with a two-byte type word and the list follows it. The FALSE passed to the
    // list functions below fits a pointer that is already past that word.
    const void* list = (const uint8_t*)OSLockBlock(value, nullptr) + 2;
    ASSERT_EQ(3, LinkListGetNumEntries(list, FALSE));
    NOTELINK links[3];
    for (uint16_t i = 0; i < 3; i++)
        ASSERT_EQ(0, LinkListGetEntry(list, FALSE, i, &links[i]));
    // Index 3 is one past the last entry. The output is links[0], which is compared again below,
    // so the failing call has to leave it as it is.
    EXPECT_EQ(ERR_LINK_INDEX, LinkListGetEntry(list, FALSE, 3, &links[0]));
    EXPECT_TRUE(SameId(links[0].note, links[1].note)) << "two links to one URL name one target";
    EXPECT_FALSE(SameId(links[0].note, links[2].note));
    DBREPLICAINFO replica;
    QSFDbReplicaInfoGet(db, &replica);
    // The links carry the replica id of this very database, so they lead to notes inside it.
    EXPECT_EQ(0, memcmp(&replica.ID, &links[0].replicaId, sizeof replica.ID));
    NoteId viewId;
    ASSERT_EQ(0, QIFFindDesignNote(db, "The Web", NOTE_CLASS_VIEW, &viewId));
    NoteHandle view;
    QSFNoteOpen(db, viewId, 0, &view);
    UNIVERSALNOTEID viewUnid;
    QSFNoteGetInfo(view, NOTE_INFO_OID, &viewUnid);
    QSFNoteClose(view);
    EXPECT_TRUE(SameId(viewUnid, links[0].view));
    QSFNoteClose(note);
    EXPECT_NE(0, QSFDbGetNoteInfoByUNID(db, &links[2].note, &id, nullptr, nullptr))
        << "a link target is only an id until it is opened";

    // The missing page: the server's error page, kept as a stub under the linked id.
    EXPECT_EQ(HT_NOT_FOUND, load_document_text(pageC_.c_str(), ""));
    // The same id that could not be found before the load now resolves, so the link written
    // earlier in page A leads to this note.
    ASSERT_EQ(0, QSFDbGetNoteInfoByUNID(db, &links[2].note, &id, nullptr, nullptr));
    ASSERT_EQ(0, QSFNoteOpen(db, id, 0, &note));
    EXPECT_EQ("1", Item(note, "Stub")) << "a 404 page is retrieved again next time";
    EXPECT_EQ("Not here", Item(note, "Title"));
    EXPECT_NE(0, QSFItemInfo(note, "$URL", 4, nullptr, nullptr, nullptr, nullptr)) << "no links, no lists";
    EXPECT_NE(0, QSFItemInfo(note, "$Links", 6, nullptr, nullptr, nullptr, nullptr));
    QSFNoteClose(note);
    QSFDbClose(db);
}

// After the load, page A is permanent while page B has not been fetched and is known only as a
// link target. Both must be found with those states after the database has been loaded a second
// time.
TEST_F(WebDatabase, ALoadedDatabaseKnowsItsPagesAndTheirLinkTargets)
{
    UNIVERSALNOTEID stubA;
    MakeWebDatabase("webscan.qsf", pageA_, &stubA);
    strcpy(DbNameBuf, "webscan.qsf");
    ASSERT_EQ(0, InitGlobalCache(szDbName));
    load_document_text(pageA_.c_str(), "");
    // Forget nothing, but load the same database again: the entries agree.
    ASSERT_EQ(0, InitGlobalCache(szDbName));
    TIMEDATE replica;
    UNIVERSALNOTEID unid;
    int stub;
    ASSERT_TRUE(GetURLInfoFromCache(pageA_.c_str(), &replica, &unid, &stub));
    EXPECT_TRUE(SameId(stubA, unid));
    EXPECT_EQ(0, stub);
    ASSERT_TRUE(GetURLInfoFromCache(pageB_.c_str(), &replica, &unid, &stub));
    EXPECT_EQ(-1, stub) << "a link target is a stub until retrieved";
    EXPECT_TRUE(IsUNIDAStub(&replica, &unid));
}

// Entries of $URL and $Links belong together by position, so their counts must agree and each URL
// must end inside its list. Each case breaks one of these rules by hand, and the load must then
// fail with 13278 and name the field in the log.
TEST_F(WebDatabase, BrokenLinkListsStopTheLoad)
{
    const struct {
        const char* name;
        uint16_t urls;
        uint16_t claimedLength;  // of the last URL, 0: its own
    } cases[] = {
        {"two links but three URLs", 3, 0},
        {"a URL length past the end of the list", 2, 60000},
    };
    for (const auto& c : cases) {
        UNIVERSALNOTEID stubA;
        MakeWebDatabase("webbroken.qsf", pageA_, &stubA);
        DatabaseHandle db;
        ASSERT_EQ(0, QSFDbOpen("webbroken.qsf", &db));
        NoteId id;
        QSFDbGetNoteInfoByUNID(db, &stubA, &id, nullptr, nullptr);
        NoteHandle note;
        QSFNoteOpen(db, id, 0, &note);
        MemHandle links;
        uint32_t size;
        ASSERT_EQ(0, LinkListAllocate(0, TRUE, &links, nullptr, &size));
        NOTELINK link = {};
        link.note.note.word[0] = 7;
        LinkListAddEntry(links, TRUE, &size, 0, &link);
        LinkListAddEntry(links, TRUE, &size, 5, &link);
        ASSERT_EQ(0, QSFItemAppendByHANDLE(note, 0, "$Links", 6, links, size));
        MemHandle urls;
        uint16_t urlsSize;
        ListAllocate(0, 0, TRUE, &urls, nullptr, &urlsSize);
        uint16_t type = OMBRA_TYPE_TEXT_LIST;
        // Fills in the type word at the front of the list, which the stored item value has to
        // begin with.
        memcpy(OSLockObject(urls), &type, 2);
        OSUnlockObject(urls);
        for (uint16_t i = 0; i < c.urls; i++)
            ListAddEntry(urls, TRUE, &urlsSize, i, "x", 1);
        // With two URLs the offset is 4 + 2 * 1 = 6, the length word of the second one. Its true
        // length of 1 is replaced by 60000, far more than the list holds.
        if (c.claimedLength) {
            // type word, count, then one length word per entry
            memcpy((uint8_t*)OSLockObject(urls) + 4 + 2 * (c.urls - 1), &c.claimedLength, 2);
            OSUnlockObject(urls);
        }
        ASSERT_EQ(0, QSFItemAppendByHANDLE(note, 0, "$URL", 4, urls, urlsSize));
        ASSERT_EQ(0, QSFNoteUpdate(note, 0));
        QSFNoteClose(note);
        QSFDbClose(db);
        // Cleared for each case, so that the message of the first cannot satisfy the check of the
        // second.
        peers::ClearLog();
        EXPECT_EQ(13278, InitGlobalCache("webbroken.qsf")) << c.name;
        EXPECT_NE(std::string::npos, peers::ReadLog().find("from field $URL")) << c.name << peers::ReadLog();
    }
}


// Puts one page on each side of the size limit: big.html has exactly 16000 bytes and must lose the
// summary flag, while the short page A must keep it.
TEST_F(WebDatabase, LargeAndDeepPagesAreWritten)
{
    UNIVERSALNOTEID stubA;
    MakeWebDatabase("webbig.qsf", pageA_, &stubA);
    strcpy(DbNameBuf, "webbig.qsf");
    ASSERT_EQ(0, InitGlobalCache(szDbName));
    std::string big = server_->Url("http", "/big.html");
    ASSERT_EQ(HT_LOADED, load_document_text(big.c_str(), ""));
    ASSERT_EQ(HT_LOADED, load_document_text(pageA_.c_str(), ""));
    DatabaseHandle db;
    ASSERT_EQ(0, QSFDbOpen("webbig.qsf", &db));
    TIMEDATE replica;
    UNIVERSALNOTEID unid;
    int stub;
    // No stub was made for big.html, so its note came into being with the load and its id has to
    // be asked from the cache.
    ASSERT_TRUE(GetURLInfoFromCache(big.c_str(), &replica, &unid, &stub));
    NoteId id;
    ASSERT_EQ(0, QSFDbGetNoteInfoByUNID(db, &unid, &id, nullptr, nullptr));
    NoteHandle note;
    ASSERT_EQ(0, QSFNoteOpen(db, id, 0, &note));
    uint32_t length = 0;
    QSFItemInfo(note, "HTML_TEXT", 9, nullptr, nullptr, nullptr, &length);
    EXPECT_EQ(2u + 16000u, length) << "the whole raw HTML behind its type word";
    EXPECT_EQ(0, ItemFlags(note, "HTML_TEXT") & ITEM_SUMMARY) << "16000 bytes and more are no summary";
    std::vector<Record> records = RichText(note, "CD_TEXT");
    int styles = 0;
    // Each matching record adds 1. Of the 40 nested quotes only 32 bring a style of their own; the
    // other 8 add none.
    for (const Record& r : records)
        styles += r.signature == CDSIG_STYLE && r.body.find("Indent ") != std::string::npos;
    EXPECT_EQ(32, styles) << "levels past 31 take the deepest style";
    EXPECT_NE(std::string::npos, AllText(records).find("deep"));
    QSFNoteClose(note);
    ASSERT_EQ(0, QSFDbGetNoteInfoByUNID(db, &stubA, &id, nullptr, nullptr));
    ASSERT_EQ(0, QSFNoteOpen(db, id, 0, &note));
    EXPECT_EQ(ITEM_SUMMARY, ItemFlags(note, "HTML_TEXT") & ITEM_SUMMARY);
    QSFNoteClose(note);
    QSFDbClose(db);
}

// The hook called as the extension manager calls it, in this process.
TEST_F(WebDatabase, TheHookRetrievesOnlyStubsOfTheWebDatabase)
{
    UNIVERSALNOTEID stubA;
    MakeWebDatabase("webevents.qsf", pageA_, &stubA);
    strcpy(DbNameBuf, "webevents.qsf");
    ASSERT_EQ(0, InitGlobalCache(szDbName));
    ASSERT_EQ(0, QSFDbCreate("other.qsf", 0, FALSE));
    DatabaseHandle web, other;
    ASSERT_EQ(0, QSFDbOpen("webevents.qsf", &web));
    ASSERT_EQ(0, QSFDbOpen("other.qsf", &other));
    // Packs the arguments in the order database, id, flags, address of the note handle. The status
    // 1234 is easy to recognise, so getting it back shows that the hook passed it through
    // unchanged.
    auto call = [](DatabaseHandle db, UNIVERSALNOTEID* unid, uint16_t event, uint16_t type) {
        NoteHandle note = 0;
        uint16_t flags = 0;
        void* args[] = {(void*)(uintptr_t)db, unid, (void*)(uintptr_t)flags, &note};
        EMRECORD record = {event, type, 1234, args};
        return EventCallback(&record);
    };
    EXPECT_EQ(1234, call(web, &stubA, EM_NOTEOPENBYUNID, EM_AFTER)) << "an after-notification keeps its status";
    EXPECT_EQ(CORE_STS_EM_CONTINUE, call(web, &stubA, 31, EM_BEFORE)) << "other events are not served";
    EXPECT_EQ(CORE_STS_EM_CONTINUE, call(other, &stubA, EM_NOTEOPENBYUNID, EM_BEFORE))
        << "the same id in another database is not a stub of the web";
    // While the mark is set the hook leaves even a stub of the right database alone. It must be
    // cleared again, or the call with event 64 below would not retrieve the page.
    MarkURLInProgress(pageA_.c_str());
    EXPECT_EQ(CORE_STS_EM_CONTINUE, call(web, &stubA, EM_NOTEOPENBYUNID, EM_BEFORE));
    ClearURLInProgress(pageA_.c_str());
    // Covers the four calls above: the after-notification, the other event, the other database and
    // the page in progress.
    EXPECT_TRUE(server_->requests().empty()) << "nothing was retrieved";
    EXPECT_EQ(CORE_STS_EM_CONTINUE, call(web, &stubA, 64, EM_BEFORE));
    EXPECT_FALSE(server_->requests().empty()) << "event 64 retrieves the stub like 30";
    EXPECT_TRUE(IsURLReady(pageA_.c_str()));
    QSFDbClose(web);
    QSFDbClose(other);

    UNIVERSALNOTEID unid = {};
    std::string secret = server_->Url("http", "/secret.html");
    // The server answers this URL with 401, and the lookup reports that as an error code instead
    // of as a found note.
    EXPECT_EQ(13154, GetNoteInfoByURL(secret.c_str(), nullptr, nullptr, &unid));
    UNIVERSALNOTEID again = {};
    // Taken after the lookup of the locked page, so that requests made for it do not count against
    // page A.
    size_t requests = server_->requests().size();
    EXPECT_EQ(0, GetNoteInfoByURL(pageA_.c_str(), nullptr, nullptr, &again));
    EXPECT_TRUE(SameId(stubA, again));
    EXPECT_EQ(requests, server_->requests().size()) << "a retrieved page is not fetched again";
}

// The DLL in a host process of its own, as the core loads it.
TEST_F(WebDatabase, TheHookFillsStubsOpenedByUniversalId)
{
    UNIVERSALNOTEID stubA;
    MakeWebDatabase("webhook.qsf", pageA_, &stubA);
    // A URL longer than the hook's first lookup buffer.
    std::string longUrl = server_->Url("http", "/" + std::string(300, 'x') + ".html");
    UNIVERSALNOTEID stubLong;
    {
        DatabaseHandle db;
        ASSERT_EQ(0, QSFDbOpen("webhook.qsf", &db));
        AddStub(db, longUrl, &stubLong);
        // Closed before a child process opens the same database.
        QSFDbClose(db);
    }
    // Names the database that the DLL is to use in the probe processes started below.
    ASSERT_EQ(0, OSSetEnvironmentVariable("WEBNAV_DATABASE", "webhook.qsf"));
    char dataDir[MAX_PATH];
    OSGetDataDirectory(dataDir, sizeof dataDir);
    std::string out = std::string(dataDir) + "\\probe.txt";
    // Runs the probe with the given command words and returns the text it wrote to the output
    // file. The server goes on answering from its own thread while this one waits for the child,
    // at most 60 s.
    auto run = [&](const std::string& commands) {
        testkit::ChildOptions options;
        options.timeoutMs = 60000;
        testkit::ChildResult result =
            testkit::RunChild("\"" + testkit::ProgramDir() + "\\webnav_hookprobe.exe\" \"" + out +
                                  "\" webhook.qsf " + commands,
                              options);
        EXPECT_TRUE(result.started && !result.timedOut);
        EXPECT_EQ(0u, result.exitCode);
        return testkit::ReadFileText(out);
    };
    // Prints the 16 bytes in memory order. Each snprintf writes two digits and a terminator that
    // the next one overwrites, so the last terminator lands in text[32], the end of the buffer.
    auto hexOf = [](const UNIVERSALNOTEID& id) {
        char text[33];
        for (int i = 0; i < 16; i++)
            snprintf(text + 2 * i, 3, "%02x", ((const uint8_t*)&id)[i]);
        return std::string(text);
    };
    std::string hex = hexOf(stubA);

    // Opens the stub, follows its first link and looks up page A by URL. The output has one line
    // for the start-up and then one for each command, in the same order.
    std::string first = run(std::string("open ") + hex + " follow 0 url " + pageA_);
    std::istringstream lines(first);
    std::string init, openA, openB, urlA;
    std::getline(lines, init), std::getline(lines, openA), std::getline(lines, openB), std::getline(lines, urlA);
    EXPECT_EQ("init 0", init);
    // After the status come the title, the stub mark and the number of links: page A is permanent
    // and has three.
    EXPECT_EQ("open 0 Page A|0|3", openA) << "the stub was filled before the core opened it";
    EXPECT_EQ("open 0 Page B|0|1", openB) << "the doc link led to a new note under the link's id";
    EXPECT_EQ(std::string("url 0 ") + hex, urlA);
    size_t requests = server_->requests().size();
    EXPECT_EQ(4u, requests) << "page A, its two pictures, page B";

    // A new process loads its cache from the database: no page is fetched again.
    std::string second =
        run(std::string("url ") + pageA_ + " url " + pageB_ + " open " + hex + " open " + hexOf(stubLong));
    EXPECT_NE(std::string::npos, second.find(std::string("url 0 ") + hex)) << second;
    EXPECT_NE(std::string::npos, second.find("open 0 Page A|0|3")) << second;
    EXPECT_NE(std::string::npos, second.find("open 0 Not here|1|0")) << "the long URL was fetched whole: " << second;
    std::vector<std::string> all = server_->requests();
    // Only the long URL, still a stub, may cause a request; pages A and B must come from the
    // database.
    ASSERT_EQ(requests + 1, all.size()) << "retrieved pages stay in the database";
    // The space after .html is the one before the protocol version, so a match shows that the URL
    // was neither cut short nor extended.
    EXPECT_EQ(0u, all.back().find("GET /" + std::string(300, 'x') + ".html ")) << all.back();
    // The setting outlives this test, and a later start-up of the DLL could otherwise still pick
    // up this database.
    OSSetEnvironmentVariable("WEBNAV_DATABASE", "");
}

}  // namespace
