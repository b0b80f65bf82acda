// The launcher's own string routines and the frame placement rule.
#include <gtest/gtest.h>

#include <cstring>

#include "lframe.h"
#include "lstring.h"

namespace {

// These tests call the string routines and PlaceFrame directly, without starting the launcher.
// Tables of inputs and expected results cover the comparison, number and placement rules, and
// small buffers cover the writing routines. Several buffers are first filled with '#', so a byte
// written too far would show. The expected values pin down the edge cases: count 0, a full
// destination, signed bytes and a screen smaller than the frame.
struct CompareCase {
    const char* a;
    const char* b;
    WORD count;
    int expected;
};

// "opener" against "open " differs at the fifth character, giving 101 - 32 = 69. The byte E9
// counts as -23, so against 'e' the result is -124; an unsigned comparison would give +132. A
// count of 0 compares nothing and answers 0 even for different strings.
TEST(Cstrncmp, AnswersMismatchDifferenceOrWhichEndedFirst) {
    const CompareCase cases[] = {
        {"open file", "open ", 5, 0},    // count characters matched
        {"open", "open ", 5, -1},        // a ended first
        {"open ", "open", 5, 1},         // b ended first
        {"", "", 5, 0},                  // both ended together
        {"abc", "abc", 9, 0},
        {"Open ", "open ", 5, 'O' - 'o'},
        {"opener", "open ", 5, 'e' - ' '},
        {"\xE9t\xE9", "et", 2, (signed char)'\xE9' - 'e'},  // bytes compare signed
        {"x", "y", 0, 0},
    };
    for (const CompareCase& c : cases)
        EXPECT_EQ(c.expected, Cstrncmp(c.a, c.b, c.count)) << '"' << c.a << "\" vs \"" << c.b << '"';
}

TEST(Cstrncpy, StopsAfterTheTerminatorOrTerminatesAtCount) {
    char buf[8];
    memset(buf, '#', sizeof buf);
    Cstrncpy(buf, "ab", 5);
    EXPECT_STREQ("ab", buf);
    EXPECT_EQ('#', buf[3]);  // nothing written past the copied terminator

    memset(buf, '#', sizeof buf);
    // Five characters fill buf[0] to buf[4] and the added terminator takes buf[5], so buf[6] is
    // the first byte that must stay untouched.
    Cstrncpy(buf, "abcdefgh", 5);
    EXPECT_STREQ("abcde", buf);
    EXPECT_EQ('#', buf[6]);
}

TEST(Cstrncat, AppendsUpToCountAndLeavesAFullDestinationAlone) {
    char buf[10] = "dir";
    // "dir" holds 3 characters, so 6 of the source fit before the limit of 9, and the terminator
    // takes the tenth byte.
    Cstrncat(buf, "\\stringres", 9);
    EXPECT_STREQ("dir\\strin", buf);
    Cstrncat(buf, ".DLL", 9);
    EXPECT_STREQ("dir\\strin", buf);  // already holds count characters

    char fits[16] = "C:";
    Cstrncat(fits, "\\x", 15);
    EXPECT_STREQ("C:\\x", fits);
}

TEST(Cstrlen, CountsUpToTheTerminator) {
    EXPECT_EQ(0, Cstrlen(""));
    EXPECT_EQ(9, Cstrlen("CLIENTLIB"));
}

TEST(Cwtoa, WritesUnsignedDecimalWithoutLeadingZeros) {
    const struct {
        WORD value;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {126, "126"}, {1000, "1000"}, {65535, "65535"}};
    // 65535 is the largest WORD and shows that the value is not taken as signed; its five digits
    // and the terminator use 6 bytes.
    for (const auto& c : cases) {
        char buf[8];
        memset(buf, '#', sizeof buf);
        Cwtoa(c.value, buf);
        EXPECT_STREQ(c.text, buf);
    }
}

TEST(Csetmem, FillsExactlyCountBytes) {
    char buf[6] = "abcde";
    Csetmem(buf, 3, 'z');
    EXPECT_STREQ("zzzde", buf);
    // A count of 0 must write nothing, which a loop that tests only after the first byte would get
    // wrong.
    Csetmem(buf, 0, 'q');
    EXPECT_STREQ("zzzde", buf);
}

struct PlacementCase {
    const char* what;
    int height, leading, aveWidth, screenW, screenH;
    FramePlacement expected;
};

// In the first case the width is 82 * 7 = 574 and the height 32 * 16 = 512, centred at (1024 -
// 574) / 2 = 225 and (768 - 512) / 2 = 128. Leading is added to the height, so 13 + 3 gives the
// same 512. A size is capped at the screen less 10, as 32 * 32 = 1024 becomes 758, which leaves a
// margin of 5.
TEST(PlaceFrame, SizesBy82CharactersAnd32LinesCappedAndCentred) {
    const PlacementCase cases[] = {
        {"fits", 16, 0, 7, 1024, 768, {225, 128, 574, 512}},
        {"leading counts", 13, 3, 6, 1024, 768, {266, 128, 492, 512}},
        {"too tall", 30, 2, 7, 1024, 768, {225, 5, 574, 758}},
        {"too wide", 16, 0, 14, 1024, 768, {5, 128, 1014, 512}},
        {"small screen", 16, 0, 8, 640, 480, {5, 5, 630, 470}},
    };
    for (const PlacementCase& c : cases) {
        FramePlacement p = PlaceFrame(c.height, c.leading, c.aveWidth, c.screenW, c.screenH);
        EXPECT_EQ(c.expected.left, p.left) << c.what;
        EXPECT_EQ(c.expected.top, p.top) << c.what;
        EXPECT_EQ(c.expected.width, p.width) << c.what;
        EXPECT_EQ(c.expected.height, p.height) << c.what;
    }
}

}  // namespace
