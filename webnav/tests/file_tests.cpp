// The suffix map: built-in entries, the suffix file, compressed endings.
#include "wwwlib/www.h"

#include "src/navglobals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class SuffixMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        remove("mimetype.ext");
        HTFileClear();
        HTFileInit();
    }
    void TearDown() override
    {
        remove("mimetype.ext");
        remove("custom.ext");
        HTFileClear();
        HTFileInit();
    }
    static std::string Format(const char* name, int* compressed = nullptr)
    {
        int c = -1;
        HTFormat f = HTFileFormat(name, nullptr, HTNodeCreate("text/plain"), &c);
        if (compressed)
            *compressed = c;
        return HTAtom_name(f);
    }
};

TEST_F(SuffixMap, FindsBuiltInSuffixesWithoutRegardToCase)
{
    const struct {
        const char* name;
        const char* format;
        int compressed;
    } cases[] = {
        {"/pics/cat.GIF", "image/gif", 0},
        {"page.html", "text/html", 0},
        {"page.htm", "text/html", 0},
        {"photo.jpeg", "image/jpeg", 0},
        {"notes.txt.gz", "text/plain", 2},
        {"archive.tar.Z", "text/plain", 1},       // unknown suffix under .Z: the default
        {"cgi.gif?x=1", "image/gif", 0},          // the query is cut
        {"data.gz?x=1", "application/octet-stream", 0},  // no compression seen with a query
        {"README", "text/plain", 0},
        {"box.zip", "application/zip", 0},
    };
    for (const auto& c : cases) {
        int compressed = -1;
        EXPECT_EQ(c.format, Format(c.name, &compressed)) << c.name;
        EXPECT_EQ(c.compressed, compressed) << c.name;
    }
    EXPECT_STREQ(".gif", HTFileSuffix(HTNodeCreate("image/gif")));
    EXPECT_STREQ("", HTFileSuffix(HTNodeCreate("application/x-none")));
    EXPECT_STREQ("text/html", HTFileMimeType("a.HTML", "x/y"));
    EXPECT_STREQ("x/y", HTFileMimeType("a.unknown", "x/y"));
}

TEST_F(SuffixMap, SuffixFileEntriesWinOverBuiltInOnes)
{
    FILE* f = fopen("custom.ext", "w");
    ASSERT_TRUE(f);
    fputs("# comment line\n\ntext/x-special spc SPC\nimage/png png\ntext/plain gif\n", f);
    fputs(std::string(400, 'x').c_str(), f);  // an overlong line is skipped whole
    fputs(" tail\n", f);
    fclose(f);
    EXPECT_EQ(4, HTLoadExtensionsConfigFile("custom.ext"));
    EXPECT_EQ("text/x-special", Format("a.spc"));
    EXPECT_EQ("text/x-special", Format("a.SPC"));
    EXPECT_EQ("image/png", Format("b.png"));
    EXPECT_EQ("text/plain", Format("c.gif")) << "the newest entry is found first";
    EXPECT_EQ("text/plain", Format("d.tail"));
    EXPECT_EQ(-1, HTLoadExtensionsConfigFile("missing.ext"));
}

TEST_F(SuffixMap, OnlyPlainSuffixesAreTaken)
{
    FILE* f = fopen("custom.ext", "w");
    ASSERT_TRUE(f);
    fputs("image/gif gif&calc x.y ok2 caf\xE9\n", f);
    fclose(f);
    EXPECT_EQ(1, HTLoadExtensionsConfigFile("custom.ext"));
    EXPECT_EQ("image/gif", Format("a.ok2"));
    EXPECT_EQ("text/plain", Format("a.gif&calc"));
    EXPECT_EQ("text/plain", Format("a.x.y"));
}

TEST_F(SuffixMap, InitReadsTheMapFileOfTheCurrentDirectory)
{
    FILE* f = fopen("mimetype.ext", "w");
    ASSERT_TRUE(f);
    fputs("application/x-demo demo\r\n", f);
    fclose(f);
    HTFileClear();
    HTFileInit();
    EXPECT_EQ("application/x-demo", Format("x.demo"));
    EXPECT_EQ("image/gif", Format("x.gif"));
}

}  // namespace
