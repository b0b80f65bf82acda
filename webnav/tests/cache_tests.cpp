// The URL cache and the image cache.
#include "src/cache.h"
#include "src/icons.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

UNIVERSALNOTEID Unid(uint32_t n)
{
    UNIVERSALNOTEID u = {};
    u.note.word[0] = n;
    u.file.word[1] = 0xABCD;
    return u;
}

TIMEDATE Replica(uint32_t n)
{
    TIMEDATE t = {{n, 0x1234}};
    return t;
}

TEST(UrlCache, BucketsFollowTheFormula)
{
    // Nine bytes below 0x80: the first byte read is the one at index 7.
    const char* url = "abcdefghi";
    int32_t h = 0;
    for (int i = 0; i < 10; i++)
        h += (signed char)url[(h * i + 7) % 9];
    EXPECT_EQ(h % 200, URLBucket(url));
    EXPECT_EQ(-1, URLBucket(""));
    const char high[] = "http://h/\xE9\xE8\xFF\x80\x81";
    int bucket = URLBucket(high);
    EXPECT_GE(bucket, 0);
    EXPECT_LT(bucket, 200);
    AddURLToCache(high);
    EXPECT_EQ(1, IsURLCached(high));
    // The formula as written, over URLs of every length up to 300 and bytes
    // high and low.
    std::string text;
    for (int length = 1; length <= 300; length++) {
        text += (char)(length % 7 == 0 ? 0x80 + length % 100 : 'a' + length % 26);
        int32_t sum = 0;
        for (int i = 0; i < 10; i++) {
            int32_t index = (sum * i + 7) % length;
            sum += (signed char)text[index < 0 ? index + length : index];
        }
        EXPECT_EQ((sum % 200 + 200) % 200, URLBucket(text.c_str())) << length;
    }
}

TEST(UrlCache, EntriesKeepTheirNoteAndState)
{
    ASSERT_EQ(0, InitURLCache());
    AddURLToCache("");
    EXPECT_EQ(0, IsURLCached(""));
    const char* url = "http://cache.example/page.html#frag";
    AddURLToCache(url);
    EXPECT_EQ(1, IsURLCached("http://cache.example:80/page.html")) << "looked up by canonical form";
    EXPECT_EQ(0, IsURLReallyCached(url));
    EXPECT_EQ(0, IsURLReady(url));

    TIMEDATE replica = Replica(7);
    UNIVERSALNOTEID unid = Unid(42);
    EXPECT_EQ(1, AddURLInfoToCache(url, &replica, &unid, 1));
    EXPECT_EQ(1, IsUNIDCached(&replica, &unid));
    EXPECT_EQ(1, IsUNIDAStub(&replica, &unid));
    TIMEDATE other = Replica(8);
    EXPECT_EQ(0, IsUNIDCached(&other, &unid)) << "another database never matches";
    // Zero ids and an unknown stub state keep what is stored.
    UNIVERSALNOTEID zero = {};
    TIMEDATE none = {};
    EXPECT_EQ(1, AddURLInfoToCache(url, &none, &zero, -1));
    TIMEDATE gotReplica;
    UNIVERSALNOTEID gotUnid;
    int stub = 99;
    ASSERT_EQ(1, GetURLInfoFromCache(url, &gotReplica, &gotUnid, &stub));
    EXPECT_EQ(0, memcmp(&unid, &gotUnid, sizeof unid));
    EXPECT_EQ(0, TimeDateCollate(&replica, &gotReplica));
    EXPECT_EQ(1, stub);
    EXPECT_EQ(1, AddURLInfoToCache(url, nullptr, nullptr, 0));
    EXPECT_EQ(1, IsURLReady(url));
    EXPECT_EQ(0, IsUNIDAStub(&replica, &unid));

    char buffer[128];
    ASSERT_EQ(1, GetURLFromUNID(buffer, sizeof buffer, &replica, &unid));
    EXPECT_STREQ("http://cache.example/page.html", buffer);
    char tiny[8];
    ASSERT_EQ(1, GetURLFromUNID(tiny, sizeof tiny, &replica, &unid));
    EXPECT_STREQ("http://", tiny) << "cut to the buffer";

    EXPECT_EQ(0, IsURLInProgress(url));
    EXPECT_EQ(1, MarkURLInProgress(url));
    EXPECT_EQ(1, IsURLInProgress(url));
    EXPECT_EQ(1, ClearURLInProgress(url));
    EXPECT_EQ(0, IsURLInProgress(url));
    EXPECT_EQ(0, MarkURLInProgress("http://never.added/"));
}

TEST(UrlCache, AUrlTakenAsItsOwnKeyIsOneCanonicalisingLeavesAlone)
{
    const struct {
        const char* url;
        int own;
    } cases[] = {
        {"http://site.example/items/7.html", 1},
        {"http://site.example", 1},
        {"http://site.example//twice/slashed", 1},
        {"http://site.example:8080/q?x=1&y=2", 1},
        {"http://site.example:80/page.html", 0},
        {"http://site.example:80:80/page.html", 0},
        {"http://site.example/a/../b.html", 0},
        {"http://site.example/page.html#part", 0},
        {"http://user:secret@site.example/page.html", 0},
        {"HTTP://site.example/page.html", 0},
        {"ftp://site.example/file.txt", 0},
        {"/items/7.html", 0},
        {"http:///nohost", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.own, IsURLCacheKey(c.url)) << c.url;
        if (c.own) {
            char* key = URLCacheKey(c.url);
            ASSERT_NE(nullptr, key);
            EXPECT_STREQ(c.url, key) << "the cache's own form";
            free(key);
        }
    }
}

TEST(UrlCache, ManyEntriesFoundByUrlAndByTheirLatestNote)
{
    // Enough entries for the indexes to grow several times; every note id
    // then changes, so the lookup by note must forget the first ids (and
    // still find every entry under its new one).
    ASSERT_EQ(0, InitURLCache());
    const uint32_t n = 5000;
    TIMEDATE replica = Replica(31);
    auto url = [](uint32_t i) { return "http://many.example/items/" + std::to_string(i) + ".html"; };
    for (uint32_t i = 0; i < n; i++) {
        UNIVERSALNOTEID unid = Unid(1000000 + i);
        ASSERT_EQ(1, AddURLInfoToCache(url(i).c_str(), &replica, &unid, -1));
    }
    for (uint32_t i = 0; i < n; i += 2) {
        UNIVERSALNOTEID unid = Unid(2000000 + i);
        ASSERT_EQ(1, AddURLInfoToCache(url(i).c_str(), &replica, &unid, 1));
    }
    char buffer[128];
    for (uint32_t i = 0; i < n; i++) {
        ASSERT_EQ(1, IsURLCached(url(i).c_str())) << i;
        UNIVERSALNOTEID first = Unid(1000000 + i), second = Unid(2000000 + i);
        const UNIVERSALNOTEID& latest = i % 2 ? first : second;
        ASSERT_EQ(1, GetURLFromUNID(buffer, sizeof buffer, &replica, &latest)) << i;
        EXPECT_EQ(url(i), buffer);
        if (i % 2 == 0) {
            EXPECT_EQ(0, IsUNIDCached(&replica, &first)) << i;
        }
    }
}

ImageRecord* Picture(int width, int height, const std::string& file = "")
{
    ImageRecord* r = (ImageRecord*)calloc(1, sizeof(ImageRecord));
    r->width = width;
    r->height = height;
    if (!file.empty()) {
        r->file = strdup(file.c_str());
        r->temporary = 1;
    }
    return r;
}

TEST(ImageCache, IconsAreDrawnIntoRichTextFilesOfTheirOwn)
{
    put_icons_in_cache();
    for (const char* name : {"binary", "error", "folder", "graphic", "noerror", "mpeg", "sound", "text", "unknown",
                             "www-link", "index", "directory", "image"}) {
        ImageRecord* icon = CachedImageData((std::string("internal-NAV-") + name).c_str());
        ASSERT_TRUE(icon && icon->file) << name;
        EXPECT_FALSE(icon->temporary) << "an icon's file stays while the process runs";
        FILE* f = fopen(icon->file, "rb");
        ASSERT_TRUE(f) << name;
        char bytes[1024];
        size_t n = fread(bytes, 1, sizeof bytes, f);
        fclose(f);
        // One graphic record: header, 16 x 16, then a whole GIF.
        ASSERT_GT(n, 20u);
        CDHEADER header;
        memcpy(&header, bytes, sizeof header);
        EXPECT_EQ(CDSIG_GRAPHIC, header.signature) << name;
        EXPECT_EQ(n, header.length) << name;
        EXPECT_EQ(std::string("\x10\0\x10\0GIF87a\x10\0\x10\0", 14), std::string(bytes + 4, 14)) << name;
        EXPECT_EQ(';', bytes[n - 1]) << name;
    }
    unsigned char gif[512];
    size_t length;
    EXPECT_FALSE(IconGif("movie", gif, sizeof gif, &length)) << "only the 13 built-in names";
}

TEST(ImageCache, AReplacedRecordIsFreedAndRecounted)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string first = std::string(dir) + "webnav-first.cd";
    fclose(fopen(first.c_str(), "w"));
    uint32_t base = ImageCacheTotal();
    CacheImageData("http://img/replaced.gif", Picture(100, 100, first));  // 9 KB
    EXPECT_EQ(base + 9, ImageCacheTotal());
    CacheImageData("http://img/replaced.gif", Picture(20, 20));           // 1 KB
    EXPECT_EQ(base + 1, ImageCacheTotal());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(first.c_str())) << "the old record's file went with it";
    CacheImageData("http://img/replaced.gif", nullptr);
    EXPECT_EQ(base, ImageCacheTotal());
}

TEST(ImageCache, RemovesTheOldestImagesBeforeTheWatermark)
{
    put_icons_in_cache();
    put_icons_in_cache();  // made again: each icon is replaced, not counted twice
    ASSERT_NE(nullptr, CachedImageData("internal-NAV-folder"));
    uint32_t base = ImageCacheTotal();
    EXPECT_EQ(13u, base) << "13 icons of 16 x 16 count 1 KB each";

    image_cache_size = (int32_t)base + 30;
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string oldFile = std::string(dir) + "webnav-old.cd";
    FILE* f = fopen(oldFile.c_str(), "w");
    fclose(f);
    CacheImageData("http://img/old.gif", Picture(100, 100, oldFile));    // 9 KB
    CacheImageData("http://img/second.gif", Picture(100, 100));          // 9 KB
    CacheImageData("http://img/small.gif", Picture(20, 20));             // 1 KB
    EXPECT_EQ(base + 19, ImageCacheTotal());
    SetImageCacheFlushWatermark();
    CachedImageData("http://img/second.gif");  // used by the page: stamped after the watermark

    CacheImageData("http://img/new.gif", Picture(120, 120));             // 14 KB: 46 > 43
    EXPECT_EQ(nullptr, CachedImageData("http://img/old.gif")) << "the oldest went first";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(oldFile.c_str())) << "with its temporary file";
    EXPECT_NE(nullptr, CachedImageData("http://img/second.gif"));
    EXPECT_NE(nullptr, CachedImageData("http://img/new.gif"));
    EXPECT_NE(nullptr, CachedImageData("internal-NAV-folder")) << "icons stay";
    EXPECT_EQ(base + 24, ImageCacheTotal());

    // Nothing old enough to remove: the image is entered anyway.
    SetImageCacheFlushWatermark();
    CacheImageData("http://img/huge.gif", Picture(200, 200));            // 39 KB
    EXPECT_NE(nullptr, CachedImageData("http://img/huge.gif"));
    EXPECT_GT(ImageCacheTotal(), (uint32_t)image_cache_size);

    FlushImageCache();
    EXPECT_EQ(nullptr, CachedImageData("http://img/huge.gif"));
    EXPECT_EQ(base, ImageCacheTotal());
    EXPECT_NE(nullptr, CachedImageData("internal-NAV-image"));
    image_cache_size = 2048;
}

}  // namespace
