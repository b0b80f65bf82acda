// Format atoms, the stream stack, the MIME parser and the presentations.
#include "peers.h"

#include "src/htext.h"
#include "src/navglobals.h"

#include "testkit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using peers::MainText;

// Feeds a whole reply (header and body) through the stack for "www/mime".
std::string ThroughMime(const std::string& reply)
{
    HText_new();
    HTStream* s = HTStreamStack(HTNodeCreate("www/mime"), HTNodeCreate("www/present"), 0, nullptr, nullptr);
    EXPECT_NE(nullptr, s);
    if (!s)
        return "";
    s->isa->put_block(s, reply.data(), (int)reply.size());
    s->isa->end_document(s);
    s->isa->free(s);
    return MainText();
}

TEST(FormatAtoms, AreInternedByName)
{
    EXPECT_EQ(HTNodeCreate("text/html"), HTNodeCreate("text/html"));
    EXPECT_NE(HTNodeCreate("text/html"), HTNodeCreate("TEXT/HTML")) << "names compare byte for byte";
    EXPECT_EQ(HTNodeCreate("Foobar"), HTNodeCreate(""));
    EXPECT_EQ(HTNodeCreate("Foobar"), HTNodeCreate(nullptr));
    EXPECT_EQ(nullptr, HTNodeExists("never/made"));
    EXPECT_STREQ("text/html", HTNodeExists("text/html")->name);
}

TEST(StreamStack, ChoosesTheWriterByContentType)
{
    const struct {
        const char* header;
        const char* text;
    } cases[] = {
        {"Content-Type: text/html\r\n", "<b>body</b>"},
        {"CONTENT-TYPE: TEXT/HTML\r\n", "<b>body</b>"},
        {"Content-Type: text/plain\r\n", "<PLAINTEXT>\n<b>body</b>"},
        {"Content-type: text/plain; charset=us-ascii\r\n", "<PLAINTEXT>\n<b>body</b>"},
        {"Content-Type:\r\n\ttext/plain\r\n", "<PLAINTEXT>\n<b>body</b>"},  // folded value
        {"Server: x\r\nContent-Type: application/html\r\n", "<b>body</b>"},
        {"", "<PLAINTEXT>\n<b>body</b>"},  // no type: text/plain
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, ThroughMime(std::string(c.header) + "\r\n<b>body</b>")) << c.header;
}

TEST(StreamStack, SameOrSourceOutputIsTheSinkItself)
{
    HTStream sink = {nullptr};
    EXPECT_EQ(&sink, HTStreamStack(HTNodeCreate("text/html"), HTNodeCreate("www/source"), 0, &sink, nullptr));
    EXPECT_EQ(&sink, HTStreamStack(HTNodeCreate("text/html"), HTNodeCreate("text/html"), 0, &sink, nullptr));
    EXPECT_EQ(nullptr, HTStreamStack(HTNodeCreate("text/html"), HTNodeCreate("www/nowhere"), 0, &sink, nullptr));
}

TEST(MimeParser, TakesLengthAndLocation)
{
    ThroughMime("Content-Length: 1000\r\nLocation: http://elsewhere/x\r\nContent-Type: text/html\r\n\r\n");
    EXPECT_STREQ("http://elsewhere/x", HTRedirectTarget);
    free(HTRedirectTarget);
    HTRedirectTarget = nullptr;
}

TEST(MimeParser, AnUnfinishedHeaderGivesTheErrorPage)
{
    std::string text = ThroughMime("Content-Type: text/html\r\nX-Half: ");
    EXPECT_NE(std::string::npos, text.find("<H1>Error in HTTP/1.0 response</H1>")) << text;
}

TEST(Presentations, UnknownFormatsAreSavedAndNotRun)
{
    std::string text = ThroughMime("Content-Type: application/x-unknown\r\n\r\nBINARY");
    EXPECT_EQ("<access-override>", text);
}

TEST(Presentations, InternalReferenceNamesTheSavedFile)
{
    HTPresentation entry = {HTNodeCreate("application/x-ref"), HTNodeCreate("www/present"), HTSaveAndExecute,
                            (char*)"internal-reference"};
    HTStream* s = HTSaveAndExecute(&entry, nullptr, nullptr, entry.rep, 0);
    ASSERT_NE(nullptr, s);
    s->isa->put_string(s, "REFERENCED");
    s->isa->end_document(s);
    s->isa->free(s);
    std::string text = MainText();
    ASSERT_EQ(0u, text.find("<internal-reference \"")) << text;
    size_t end = text.find('"', 21);
    std::string file = text.substr(21, end - 21);
    EXPECT_EQ("REFERENCED", testkit::ReadFileText(file));
    DeleteFileA(file.c_str());
}

TEST(Presentations, NoViewerCommandRunsOnWhatAServerSends)
{
    // A "viewer" that would leave a mark if anything started it.
    FILE* viewer = fopen("wingif.cmd", "w");
    ASSERT_TRUE(viewer);
    fputs("@echo started > viewer-ran.txt\r\n", viewer);
    fclose(viewer);
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    auto saved = [&dir] {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((std::string(dir) + "nav*.gif").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE)
            FindClose(h);
        return h != INVALID_HANDLE_VALUE;
    };
    bool before = saved();
    std::string text = ThroughMime("Content-Type: image/gif\r\n\r\nGIF89a");
    EXPECT_EQ("<access-override>", text);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("viewer-ran.txt")) << "the viewer never ran";
    if (!before) {
        EXPECT_FALSE(saved()) << "the saved data went";
    }
    remove("wingif.cmd");
    remove("viewer-ran.txt");
}

TEST(Presentations, DumpToFileWritesTheBodyToTheGivenFile)
{
    char path[MAX_PATH];
    GetTempPathA(sizeof path, path);
    std::string file = std::string(path) + "webnav-dump.bin";
    DumpToFilename = &file[0];
    DumpToFile = 1;
    ThroughMime("Content-Type: text/html\r\n\r\n<p>dumped</p>");
    DumpToFile = 0;
    DumpToFilename = nullptr;
    EXPECT_EQ("<p>dumped</p>", testkit::ReadFileText(file));
    DeleteFileA(file.c_str());
}

}  // namespace
