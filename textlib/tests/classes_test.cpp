// Character classes, lengths, numbers and run-length packing.
#include <gtest/gtest.h>

#include <string.h>

#include "fixture.h"

namespace {

// Calls the library on short fixed texts and compares exact results, in many cases once with
// 16-bit units and once with bytes. UseLibrary comes first in a test that opens sessions, because
// it sets the directory that is current when they open. Session 160 is given 16-bit units here, 82
// bytes and 18 double-byte text. The run-length tests need no session: an encode call moves the
// source pointer on past the units it packed, and the decoder rebuilds them from the packed bytes
// and the high byte.
typedef QZSTATUS(QZAPI *ClassTest)(VNO_INFO *, const void *);

struct ClassCase {
  const char *name;
  ClassTest test;
  // At most 0xFF in this table, because the 8-bit call narrows the unit to one byte.
  uint16_t unit;
  bool expected;
};

TEST(Classes, AsciiByTheCLibraryOthersByProperties) {
  UseLibrary lib;
  Session wide(160), narrow(82);
  const ClassCase cases[] = {
      {"alpha a", qzSTRIsalpha, 'a', true},        {"alpha 1", qzSTRIsalpha, '1', false},
      {"ascii 7F", qzSTRIsascii, 0x7F, true},      {"ascii 80", qzSTRIsascii, 0x80, false},
      {"forcebrk A", qzSTRIsforcebrk, 'A', false}, {"leadbyte 81", qzSTRIsleadbyte, 0x81, false},
      {"alpha E9", qzSTRIsalpha, 0xE9, true},      {"upper C9", qzSTRIsupper, 0xC9, true},
      {"lower C9", qzSTRIslower, 0xC9, false},     {"alnum C9", qzSTRIsalnum, 0xC9, true},
      {"space A0", qzSTRIsspace, 0xA0, true},      {"punct AB", qzSTRIspunct, 0xAB, true},
      {"digit 30", qzSTRIsdigit, '3', true},       {"xdigit f", qzSTRIsxdigit, 'f', true},
      {"cntrl 01", qzSTRIscntrl, 0x01, true},      {"cntrl 81", qzSTRIscntrl, 0x81, true},
  };
  for (const ClassCase &c : cases) {
    uint16_t w[2] = {c.unit, 0};
    uint8_t n[2] = {(uint8_t)c.unit, 0};
    EXPECT_EQ(c.expected ? QZSTR_TRUE : 0, c.test(wide, w)) << c.name << " (16-bit)";
    EXPECT_EQ(c.expected ? QZSTR_TRUE : 0, c.test(narrow, n)) << c.name << " (8-bit)";
  }
  const uint16_t ideograph[] = {0x4E00, 0}, fullDigit[] = {0xFF13, 0}, greek[] = {0x391, 0};
  EXPECT_EQ(QZSTR_TRUE, qzSTRIsforcebrk(wide, ideograph));
  EXPECT_EQ(QZSTR_TRUE, qzSTRIsdigit(wide, fullDigit));
  EXPECT_EQ(QZSTR_TRUE, qzSTRIsxdigit(wide, fullDigit));
  EXPECT_EQ(QZSTR_TRUE, qzSTRIsupper(wide, greek));
  // the property table passes 64 KB: its last entries are read whole
  const uint16_t fullwidthZ[] = {0xFF3A, 0}, fullwidthz[] = {0xFF5A, 0};
  EXPECT_EQ(QZSTR_TRUE, qzSTRIsupper(wide, fullwidthZ));
  EXPECT_EQ(QZSTR_TRUE, qzSTRIslower(wide, fullwidthz));
}

TEST(Classes, DoubleByteCharactersAreReadWhole) {
  UseLibrary lib;
  Session sjis(18);
  // In Shift-JIS 0x82 0x60 is one fullwidth A and 0x88 0xEA one kanji, while 0xB6 is a kana of a
  // single byte.
  const uint8_t fullA[] = {0x82, 0x60, 0}, kanji[] = {0x88, 0xEA, 0}, halfKa[] = {0xB6, 0};
  EXPECT_EQ(QZSTR_TRUE, qzSTRIsupper(sjis, fullA));
  EXPECT_EQ(QZSTR_TRUE, qzSTRIsforcebrk(sjis, kanji));
  EXPECT_EQ(0, qzSTRIsupper(sjis, kanji));
  EXPECT_EQ(QZSTR_TRUE, qzSTRIsforcebrk(sjis, halfKa));
}

TEST(Lengths, UnitsAndBytes) {
  UseLibrary none("none");
  Session wide(160), narrow(82);
  uint32_t n;
  // The byte length counts the terminator: 3 + 1 units of 2 bytes make 8, and 4 bytes in the
  // narrow session. qzSTRLen below leaves it out and gives 3.
  qzSTRLenBytes(wide, W("abc").data(), &n);
  EXPECT_EQ(8u, n);
  qzSTRLenBytes(narrow, "abc", &n);
  EXPECT_EQ(4u, n);
  qzSTRLen(wide, W("abc").data(), &n);
  EXPECT_EQ(3u, n);
  const struct {
    bool wide;
    // The limit n is in units, and the terminator counts if it is reached: narrow 10 stops at 3 +
    // 1 = 4 bytes, wide 3 gives 3 x 2 = 6, and wide 4 takes the terminator in for 8.
    uint32_t n, expected;
  } cases[] = {{false, 2, 2}, {false, 3, 3}, {false, 10, 4}, {true, 3, 6}, {true, 4, 8}, {true, 0, 0}};
  for (auto &c : cases) {
    qzSTRnLenBytes(c.wide ? wide : narrow, c.wide ? (const void *)W("abc").data() : "abc", c.n, &n);
    EXPECT_EQ(c.expected, n) << c.wide << " " << c.n;
  }
  uint16_t z;
  qzSTRSizeofNull(wide, &z);
  EXPECT_EQ(2, z);
  qzSTRSizeofNull(narrow, &z);
  EXPECT_EQ(1, z);
}

TEST(Numbers, IntegersAndReals) {
  UseLibrary none("none");
  Session wide(160), narrow(82);
  int32_t i;
  auto s = U({'1', '2', 0x00E9, '3'});
  qzSTRAtoi(wide, s.data(), &i);
  EXPECT_EQ(12, i);
  qzSTRAtol(narrow, "-77x", &i);
  EXPECT_EQ(-77, i);
  double d;
  qzSTRAtof(narrow, "3,5", &d, ",");
  EXPECT_DOUBLE_EQ(3.5, d);
  auto wd = W("2,25");
  uint16_t comma[] = {',', 0};
  qzSTRAtof(wide, wd.data(), &d, comma);
  EXPECT_DOUBLE_EQ(2.25, d);
  // a text longer than the work buffer is converted from its start
  std::string longText = "1.5" + std::string(1000, '0');
  qzSTRAtof(narrow, longText.c_str(), &d, ".");
  EXPECT_DOUBLE_EQ(1.5, d);
  std::vector<uint16_t> longWide(2000, '7');
  longWide.push_back(0);
  qzSTRAtoi(wide, longWide.data(), &i);
  // Two thousand sevens overflow 32 bits; the exact result is left open and only zero is ruled
  // out.
  EXPECT_NE(0, i);
}

TEST(RunLength, PacksOneRunPerCall) {
  auto src = U({0x0141, 0x0142, 0x0243});
  const uint16_t *p = src.data();
  uint8_t packed[16];
  uint16_t count, high;
  // A run is units with the same high byte: 0x0141 and 0x0142 pack to 41 42 with high 1, and p
  // stops at 0x0243 for the next call.
  qzSTRRunLenEncode(packed, &p, 10, &count, &high);
  EXPECT_EQ(2, count);
  EXPECT_EQ(1, high);
  EXPECT_EQ(src.data() + 2, p);
  EXPECT_EQ(0, memcmp("\x41\x42", packed, 3));
  uint16_t out[8];
  // The limit of 10 is larger than the run; decoding stops at the packed zero and leaves two units
  // and a terminator, 6 bytes.
  qzSTRRunLenDecode(out, packed, 10, 1);
  EXPECT_EQ(0, memcmp(U({0x0141, 0x0142}).data(), out, 6));
  qzSTRRunLenEncode(packed, &p, 10, &count, &high);
  EXPECT_EQ(1, count);
  EXPECT_EQ(2, high);
  auto empty = U({});
  p = empty.data();
  qzSTRRunLenEncode(packed, &p, 10, &count, &high);
  EXPECT_EQ(0, count);
  EXPECT_EQ(0, high);
}

TEST(RunLength, UnitsWithLowByteZeroEndARunAndPackAlone) {
  // U+3000 and U+0100 would pack to the zero byte that ends a run
  auto src = U({0x3001, 0x3000, 0x3002, 0x0100, 0x0141});
  const uint16_t *p = src.data();
  uint8_t packed[8];
  uint16_t count, high;
  // U+3001 and U+3000 share the high byte 0x30, yet the run ends after one unit, before the low
  // byte of zero.
  qzSTRRunLenEncode(packed, &p, 10, &count, &high);
  EXPECT_EQ(1, count);
  EXPECT_EQ(src.data() + 1, p);
  qzSTRRunLenEncode(packed, &p, 10, &count, &high);
  EXPECT_EQ(1, count);
  EXPECT_EQ(0x30, high);
  EXPECT_EQ(0, packed[0]);
  EXPECT_EQ(src.data() + 2, p);
}

TEST(RunLength, TextPackedRunByRunDecodesToItself) {
  auto src = U({'a', 0x3000, 0x3000, 0x3042, 0x3044, 0x0100, 0x0101, 'z'});
  std::vector<uint16_t> decoded;
  const uint16_t *p = src.data();
  for (int runs = 0; *p && runs < 20; runs++) {
    uint8_t packed[16];
    uint16_t count, high, out[16];
    qzSTRRunLenEncode(packed, &p, 10, &count, &high);
    ASSERT_GT(count, 0) << "the packing stalled";
    // The count is needed here: a packed U+3000 is a lone zero byte, and count 1 tells it from an
    // empty run.
    qzSTRRunLenDecode(out, packed, count, high);
    decoded.insert(decoded.end(), out, out + count);
  }
  decoded.push_back(0);
  EXPECT_EQ(src, decoded);
}

TEST(RunLength, MaximumCountBoundsBothWays) {
  auto src = U({0x41, 0x42, 0x43, 0x44});
  const uint16_t *p = src.data();
  uint8_t packed[8];
  uint16_t count, high;
  // The maximum does not include the ending zero, so packed needs one byte more than it.
  qzSTRRunLenEncode(packed, &p, 2, &count, &high);
  EXPECT_EQ(2, count);
  EXPECT_EQ(0, packed[2]);
  uint16_t out[8];
  qzSTRRunLenDecode(out, (const uint8_t *)"ABCD", 3, 0);
  EXPECT_EQ(0, memcmp(U({'A', 'B', 'C'}).data(), out, 8));
}

}  // namespace
