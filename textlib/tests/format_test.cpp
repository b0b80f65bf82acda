// Formatted output in both units.
#include <gtest/gtest.h>

#include <string.h>

#include "fixture.h"

namespace {

// Formats into a 16-bit or an 8-bit buffer and checks the text, the length and the status. Wide
// copies the output up to its terminator, so that it can be compared with the vectors from W and
// U. The 16-bit session has rules of its own for malformed conversions and %n, while the 8-bit
// session follows the C library for ordinary conversions.
std::vector<uint16_t> Wide(const uint16_t *s) {
  std::vector<uint16_t> v;
  while (*s) v.push_back(*s++);
  v.push_back(0);
  return v;
}

class Sprintf : public testing::Test {
 protected:
  // Declared before the sessions: members are built in this order, and the directory has to be set
  // before they open.
  UseLibrary none_{"none"};
  Session wide_{160}, narrow_{82};
  uint16_t out_[600];
  uint16_t len_ = 0;
};

TEST_F(Sprintf, StringsWidthAndPrecision) {
  auto ab = W("ab");
  const struct {
    const char *format, *expected;
  } cases[] = {{"%5s", "   ab"}, {"%-5s|", "ab   |"}, {"%.1s", "a"}, {"%5.1s", "    a"}, {"<%s>", "<ab>"}};
  for (auto &c : cases) {
    ASSERT_EQ(QZSTR_OK, qzSTRSprintf(wide_, &len_, out_, W(c.format).data(), ab.data())) << c.format;
    EXPECT_EQ(W(c.expected), Wide(out_)) << c.format;
    EXPECT_EQ(strlen(c.expected), len_);
  }
}

TEST_F(Sprintf, CharactersAndNumbers) {
  qzSTRSprintf(wide_, &len_, out_, W("%3c").data(), (unsigned)'x');
  EXPECT_EQ(W("  x"), Wide(out_));
  qzSTRSprintf(wide_, &len_, out_, W("%d").data(), 42);
  EXPECT_EQ(W("42"), Wide(out_));
  EXPECT_EQ(2, len_);
  qzSTRSprintf(wide_, &len_, out_, W("%.2f").data(), 2.5);
  EXPECT_EQ(W("2.50"), Wide(out_));
  qzSTRSprintf(wide_, &len_, out_, W("%lx-%04X").data(), 255u, 171u);
  EXPECT_EQ(W("ff-00AB"), Wide(out_));
  qzSTRSprintf(wide_, &len_, out_, W("%c%c").data(), 0x3042u, (unsigned)'!');
  EXPECT_EQ(U({0x3042, '!'}), Wide(out_));
}

TEST_F(Sprintf, MalformedConversionsAreLiteral) {
  const struct {
    const char *format, *expected;
  } cases[] = {{"%-+5d", "%-+5d"}, {"100%%", "100%%"}, {"end%", "end%"}, {"a%*b", "a%*b"}, {"tail", "tail"}};
  for (auto &c : cases) {
    // A conversion that is not accepted is copied whole, and even 100%% keeps both percent signs.
    qzSTRSprintf(wide_, &len_, out_, W(c.format).data(), 1);
    EXPECT_EQ(W(c.expected), Wide(out_)) << c.format;
  }
  EXPECT_EQ(QZSTR_FAILED, qzSTRSprintf(wide_, &len_, out_, W("").data()));
  EXPECT_EQ(0, len_);
  EXPECT_EQ(QZSTR_FAILED, qzSTRSprintf(wide_, &len_, nullptr, W("x").data()));
}

TEST_F(Sprintf, WideConversionsBeyondTheWorkAreas) {
  // Width 300 gives 299 spaces, the 7 at index 299 and the bar at 300, 301 units in all.
  ASSERT_EQ(QZSTR_OK, qzSTRSprintf(wide_, &len_, out_, W("%300d|").data(), 7));
  EXPECT_EQ(301, len_);
  EXPECT_EQ('7', out_[299]);
  EXPECT_EQ('|', out_[300]);
}

TEST_F(Sprintf, CountConversionWritesNothing) {
  int victim = 1234;
  qzSTRSprintf(wide_, &len_, out_, W("ab%nc").data(), &victim);
  EXPECT_EQ(1234, victim);
  EXPECT_EQ(W("abc"), Wide(out_));
  char narrow[32];
  // The 16-bit formatter drops %n and goes on; here the whole call fails.
  EXPECT_EQ(QZSTR_FAILED, qzSTRSprintf(narrow_, &len_, narrow, "ab%n", &victim));
  EXPECT_EQ(1234, victim);
}

TEST_F(Sprintf, EightBitIsTheCLibrary) {
  char narrow[64];
  // %5.2f gives a space and 3.14, so the length is 3 + 5 + 1 = 9.
  ASSERT_EQ(QZSTR_OK, qzSTRSprintf(narrow_, &len_, narrow, "%s=%5.2f%%", "pi", 3.14159));
  EXPECT_STREQ("pi= 3.14%", narrow);
  EXPECT_EQ(9, len_);
}

}  // namespace
