// MAPI's compressed-RTF container: the published example, round trips of
// texts that exercise literals, references into the starting dictionary,
// references that overlap what they write and a dictionary that wraps, and
// damaged containers.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "compressedrtf.h"

namespace {

// Reads a header word in the machine's byte order, which is the container's on Windows. It copies
// the bytes, so `at` need not be aligned, but four bytes must exist there.
uint32_t Word(const std::vector<char> &data, size_t at)
{
    uint32_t value;
    memcpy(&value, data.data() + at, 4);
    return value;
}

// Takes ints because values such as 0xf1 do not fit a signed char and could not stand in a braced
// list of char.
std::vector<char> Bytes(std::initializer_list<int> list)
{
    std::vector<char> out;
    for (int b : list)
        out.push_back((char)b);
    return out;
}

// The format's published example: 43 bytes of RTF in 45 after the first word.
const std::vector<char> kExample =
    Bytes({0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5, 0xc7, 0xa7,
           0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20,
           0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f,
           0xa0});
const char kExampleText[] = "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n";

TEST(CompressedRtf, ThePublishedExampleExpandsAndCompressesBack)
{
    std::vector<char> rtf;
    ASSERT_TRUE(qmcDecompressRTF(kExample.data(), kExample.size(), &rtf));
    EXPECT_EQ(kExampleText, std::string(rtf.begin(), rtf.end()));
    // Asks for the same bytes, not just for a text that expands again, so a change in how the
    // compressor picks its references fails here even if round trips still work.
    EXPECT_TRUE(qmcCompressRTF(kExampleText, sizeof kExampleText - 1) == kExample) << "compressed as published";
}

// Appends whole pieces until the size is reached, then cuts the last one. An empty piece with a
// size above 0 would loop forever.
std::string Repeated(const std::string &piece, size_t size)
{
    std::string out;
    while (out.size() < size)
        out += piece;
    out.resize(size);
    return out;
}

// A linear congruential generator with a fixed seed, so each run gets the same bytes. Bits 16 to
// 23 are used because the lowest bits of such a generator repeat after a short period.
std::string AllBytes(size_t size)
{
    std::string out;
    uint32_t x = 12345;
    for (size_t i = 0; i < size; i++) {
        x = x * 1103515245u + 12345u;
        out.push_back((char)(x >> 16));
    }
    return out;
}

TEST(CompressedRtf, TextsComeBackAsTheyWentInWithTheHeaderFilledIn)
{
    struct Case {
        const char *what;
        std::string text;
        bool smaller;  // compresses to less than the text
    } cases[] = {
        {"nothing", "", false},
        {"one byte", "{", false},
        {"the example's text", kExampleText, false},
        {"words of the starting dictionary", "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}\\par \\pard\\plain", true},
        {"one byte repeated: references overlap what they write", std::string(300, 'x'), true},
        {"a run longer than the longest reference", Repeated("WXYZ", 100), true},
        {"a megabyte of RTF: the dictionary wraps", Repeated("{\\b bold} and \\i italic\\i0  text\\par\r\n", 1 << 20),
         true},
        {"every byte value, hardly repeating", AllBytes(20000), false},
    };
    for (const Case &c : cases) {
        std::vector<char> packed = qmcCompressRTF(c.text.data(), c.text.size());
        // Checked with ASSERT, since the reads below would run past a container shorter than its
        // header.
        ASSERT_GE(packed.size(), 16u) << c.what;
        // The first word counts what follows it, so it is 4 less than the whole: 45 for the 49
        // bytes of the example.
        EXPECT_EQ(packed.size() - 4, Word(packed, 0)) << c.what;
        EXPECT_EQ(c.text.size(), Word(packed, 4)) << c.what;
        EXPECT_EQ((uint32_t)QMC_RTF_COMPRESSED, Word(packed, 8)) << c.what;
        // Nothing is asked of the size of the other texts; they may grow by the header and more.
        if (c.smaller) {
            EXPECT_LT(packed.size(), c.text.size()) << c.what;
        }
        std::vector<char> back;
        ASSERT_TRUE(qmcDecompressRTF(packed.data(), packed.size(), &back)) << c.what;
        EXPECT_TRUE(std::string(back.begin(), back.end()) == c.text) << c.what;
    }
}

TEST(CompressedRtf, StoredAndPlainRtfComeThroughAsTheyAre)
{
    const std::string rtf = "{\\rtf1 stored}";
    std::vector<char> stored(16);
    // The size word counts the three header words after it as well as the text: 14 + 12 = 26. A
    // stored text has a CRC of 0.
    uint32_t header[4] = {(uint32_t)rtf.size() + 12, (uint32_t)rtf.size(), QMC_RTF_UNCOMPRESSED, 0};
    memcpy(stored.data(), header, 16);
    stored.insert(stored.end(), rtf.begin(), rtf.end());
    std::vector<char> out;
    ASSERT_TRUE(qmcDecompressRTF(stored.data(), stored.size(), &out));
    EXPECT_EQ(rtf, std::string(out.begin(), out.end()));
    // Without a known header the bytes are taken as RTF. `out` still holds the first result, so
    // this also shows that it is replaced, not appended to.
    ASSERT_TRUE(qmcDecompressRTF(rtf.data(), rtf.size(), &out));
    EXPECT_EQ(rtf, std::string(out.begin(), out.end()));
}

// Each case spoils one thing in a fresh copy of the example. Offset 12 is in the CRC and 20 in the
// compressed data. Offset 0 makes the size 127 where 45 bytes follow; offsets 4 and 7 make the
// announced text 127 bytes or 0x7f00002b, about 2 GB, instead of 43. The CRC does not cover the
// header, so the sizes need checks of their own.
TEST(CompressedRtf, DamagedContainersAreRefused)
{
    struct Case {
        const char *what;
        size_t at;     // byte changed (or, with cut, bytes kept)
        int value;
        bool cut;
    } cases[] = {
        {"a CRC that does not match", 12, 0x00, false},
        {"a compressed byte changed", 20, 0x73, false},
        {"a size beyond the data", 0, 0x7f, false},
        {"more RTF announced than the data holds", 4, 0x7f, false},
        {"more RTF announced than any data could hold", 7, 0x7f, false},
        {"data cut short", 40, 0, true},
    };
    for (const Case &c : cases) {
        std::vector<char> data = kExample;
        if (c.cut)
            data.resize(c.at);
        else
            data[c.at] = (char)c.value;
        std::vector<char> out;
        EXPECT_FALSE(qmcDecompressRTF(data.data(), data.size(), &out)) << c.what;
    }
}

}  // namespace
