// Binary and collating comparison.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

// Compares pairs of texts and checks the sign written through the last argument: -1, 0 or 1. The
// collation tests go through qzSTREqual and qzSTRnEqual, whose order depends on the library
// UseLibrary selects, the country and language of the session and the option bits. The binary
// tests go by unit values alone. UseLibrary has to come before a session is opened.
struct EqualCase {
  const char *a, *b;
  uint16_t options;
  // Limit in units: 3 makes abc and abcd equal, 0 makes x and y equal.
  uint32_t n;
  int16_t expected;
};

TEST(Collation, AsciiOrderWithoutTables) {
  UseLibrary none("none");
  Session s(82);
  // Together the pairs fix one order: apostrophe, hyphen, space, digits, letters with lower case
  // just before upper, then ! and ~. Option 0x1 ignores case, and 0x8 moves digits behind letters.
  const EqualCase cases[] = {
      {"apple", "Apple", 0, 65535, -1}, {"apple", "Apple", 0x1, 65535, 0},
      {"a-b", "ab", 0, 65535, -1},      {"9", "A", 0, 65535, -1},
      {"9", "A", 0x8, 65535, 1},        {"abc", "abcd", 0, 65535, -1},
      {"abc", "abcd", 0, 3, 0},         {"x", "y", 0, 0, 0},
      {"a!", "a~", 0, 65535, -1},       {"'", "-", 0, 65535, -1},
      {"-", " ", 0, 65535, -1},         {" ", "0", 0, 65535, -1},
      {"b", "B", 0, 65535, -1},         {"B", "c", 0, 65535, -1},
      {"z", "!", 0, 65535, -1},         {"abc", "abc", 0, 65535, 0},
  };
  for (const EqualCase &c : cases) {
    // A start value that no case expects shows a call that wrote nothing.
    int16_t r = 99;
    EXPECT_EQ(QZSTR_OK, qzSTRnEqual(s, c.a, c.b, c.options, c.n, &r));
    EXPECT_EQ(c.expected, r) << c.a << " / " << c.b << " options " << c.options;
  }
}

TEST(Collation, AccentedLettersSortWithTheirBase) {
  UseLibrary lib;
  Session s(82);
  int16_t r;
  qzSTREqual(s, "\xE9t\xE9", "ete", 0, &r);
  EXPECT_EQ(1, r);  // the accent weighs, after the plain letter
  qzSTREqual(s, "\xE9t\xE9", "f", 0, &r);
  EXPECT_EQ(-1, r);  // but less than the next letter
  qzSTREqual(s, "\xE9t\xE9", "ete", 0x4, &r);
  EXPECT_EQ(0, r);  // option 0x4 clears the accent weights
  // a character the table lacks sorts after every ASCII character
  Session u(160);
  auto ideograph = U({0x4E00}), tilde = W("~");
  qzSTREqual(u, ideograph.data(), tilde.data(), 0, &r);
  EXPECT_EQ(1, r);
}

TEST(Collation, SwedishSessionsPutRingAfterZ) {
  UseLibrary lib;
  uint16_t sweden = 46, us = 1;
  VNO_INFO *sv = nullptr, *en = nullptr;
  ASSERT_EQ(QZSTR_OK, qzSTROpenStrSession(&sv, &sweden, "sve", 160));
  ASSERT_EQ(QZSTR_OK, qzSTROpenStrSession(&en, &us, "enu", 160));
  auto ring = U({0xE5}), z = W("z");
  int16_t r;
  // The same two texts go to both sessions, so only country and language can turn the result from
  // 1 to -1.
  qzSTREqual(sv, ring.data(), z.data(), 0, &r);
  EXPECT_EQ(1, r);
  qzSTREqual(en, ring.data(), z.data(), 0, &r);
  EXPECT_EQ(-1, r);
  qzSTRCloseStrSession(sv);
  qzSTRCloseStrSession(en);
}

TEST(Collation, UpperWeightOfTheCollationTable) {
  UseLibrary lib("select");
  uint16_t germany = 49;
  VNO_INFO *s = nullptr;
  ASSERT_EQ(QZSTR_OK, qzSTROpenStrSession(&s, &germany, "deu", 160));
  auto a = W("A"), b = W("a");
  int16_t r;
  qzSTREqual(s, a.data(), b.data(), 0x1, &r);
  EXPECT_NE(0, r);  // 0x2000 is not among the cleared bits
  qzSTRCloseStrSession(s);
  // Opened while the same library is current, so the difference lies in the session.
  Session plain(160);
  qzSTREqual(plain, a.data(), b.data(), 0x1, &r);
  EXPECT_EQ(0, r);
}

TEST(Collation, TwoToOneTablesSendLettersToTheTable) {
  UseLibrary lib("select");
  uint16_t netherlands = 31;
  VNO_INFO *s = nullptr;
  ASSERT_EQ(QZSTR_OK, qzSTROpenStrSession(&s, &netherlands, "nld", 160));
  int16_t r;
  // the Dutch table values only e acute: every other letter is "not held"
  auto eAcute = U({0xE9}), a = W("a"), b = W("b");
  qzSTREqual(s, a.data(), b.data(), 0, &r);
  EXPECT_EQ(0, r);
  // The value of a letter the table holds lies below that of one it does not.
  qzSTREqual(s, eAcute.data(), a.data(), 0, &r);
  EXPECT_EQ(-1, r);
  qzSTRCloseStrSession(s);
}

TEST(Collation, CountsAtMost65535Units) {
  UseLibrary none("none");
  Session s(82);
  std::string a(70000, 'a'), b(70000, 'a');
  // Index 66000 lies beyond the 65535 units compared, so the texts count as equal.
  b[66000] = 'b';
  int16_t r = 5;
  qzSTREqual(s, a.c_str(), b.c_str(), 0, &r);
  EXPECT_EQ(0, r);
}

TEST(BinaryCompare, UnitsAndBytes) {
  UseLibrary none("none");
  Session wide(160), narrow(82);
  int16_t r;
  qzSTRCmp(wide, W("b").data(), W("a").data(), &r);
  EXPECT_EQ(1, r);
  qzSTRnCmp(wide, W("abc").data(), W("abd").data(), 2, &r);
  EXPECT_EQ(0, r);
  qzSTRnCmp(wide, W("abc").data(), W("abd").data(), 3, &r);
  EXPECT_EQ(-1, r);
  qzSTRnCmp(wide, W("x").data(), W("y").data(), 0, &r);
  EXPECT_EQ(0, r);
  auto high = U({0x8000}), low = U({0x7FFF});
  qzSTRCmp(wide, high.data(), low.data(), &r);
  EXPECT_EQ(1, r);  // unsigned units
  // As a signed byte 0xE9 would be -23 and sort before e.
  qzSTRCmp(narrow, "\xE9", "e", &r);
  EXPECT_EQ(1, r);
  qzSTRCmp(narrow, "ab", "abc", &r);
  EXPECT_EQ(-1, r);
}

}  // namespace
