// Copying, searching, tokens, words and line breaks in both units.
#include <gtest/gtest.h>

#include <string.h>

#include "fixture.h"

namespace {

// Runs the string calls through two sessions, 160 with 16-bit units and 82 with bytes, often
// putting the same text through both. The search and movement calls take the address of a pointer:
// the start goes in, and the place found comes back through it. Results are therefore checked as
// positions in the buffer, and the pointer is set again before an unrelated search. CheckWords
// carries the tables of word and line-break cases through either unit size.
class Units : public testing::Test {
 protected:
  // Declared ahead of the sessions so that it is built before them and destroyed after them.
  UseLibrary lib_;
  Session wide_{160}, narrow_{82};
};

TEST_F(Units, CopyingInSixteenBitUnits) {
  uint16_t t[8];
  // The 0xEE filling marks units that a call did not write.
  memset(t, 0xEE, sizeof t);
  // A count of 4 with two characters writes 'a', 'b', 0, 0 and must leave t[4] alone.
  qzSTRnCpy(wide_, t, W("ab").data(), 4);
  // U adds a terminator of its own, which makes five units out of four.
  EXPECT_EQ(U({'a', 'b', 0, 0}).size(), 5u);
  EXPECT_EQ(0, memcmp(t, U({'a', 'b', 0}).data(), 6));
  EXPECT_EQ(0, t[3]);
  EXPECT_EQ(0xEEEE, t[4]);
  memset(t, 0xEE, sizeof t);
  qzSTRnCpy(wide_, t, W("abcdef").data(), 4);
  EXPECT_EQ(0xEEEE, t[4]);  // no terminator
  auto target = W("ab");
  // Makes room for the appended text; the vector from W("ab") has no space beyond its own string.
  target.resize(8);
  // Two of the three characters are appended and then a terminator: five units, hence the 10 bytes
  // compared.
  qzSTRnCat(wide_, target.data(), W("xyz").data(), 2);
  EXPECT_EQ(0, memcmp(target.data(), W("abxy").data(), 10));
  qzSTRCat(wide_, target.data(), W("!").data());
  EXPECT_EQ(0, memcmp(target.data(), W("abxy!").data(), 12));
  qzSTRCpy(wide_, t, W("hi").data());
  qzSTRTerm(wide_, t + 1);
  EXPECT_EQ(0, memcmp(t, W("h").data(), 4));
}

TEST_F(Units, CopyingInBytes) {
  char t[16] = "ab";
  qzSTRnCat(narrow_, t, "xyz", 2);
  EXPECT_STREQ("abxy", t);
  qzSTRCpy(narrow_, t, "hello");
  qzSTRTerm(narrow_, t + 2);
  EXPECT_STREQ("he", t);
}

TEST_F(Units, Searching) {
  auto s = W("abca");
  void *p = s.data();
  uint16_t a = 'a', zero = 0, x = 'x';
  qzSTRrChr(wide_, &p, &a);
  EXPECT_EQ(s.data() + 3, p);
  p = s.data();
  // The terminator counts as part of the text, so a search for 0 finds index 4 of "abca".
  qzSTRChr(wide_, &p, &zero);
  EXPECT_EQ(s.data() + 4, p);
  auto empty = W("");
  p = empty.data();
  qzSTRrChr(wide_, &p, &x);
  EXPECT_EQ(nullptr, p);
  auto ab = W("ab");
  p = ab.data();
  // The needle begins like the text but is longer, so the comparison has to end at the text's
  // terminator.
  qzSTRStr(wide_, &p, W("abc").data());
  EXPECT_EQ(nullptr, p);
  p = ab.data();
  qzSTRStr(wide_, &p, W("").data());
  EXPECT_EQ(ab.data(), p);
  auto hay = W("xxabyab");
  p = hay.data();
  qzSTRStr(wide_, &p, W("ab").data());
  EXPECT_EQ(hay.data() + 2, p);
  // Starts at 7 so that the expected 0 must have been written by the call.
  uint32_t n = 7;
  qzSTRSpn(wide_, hay.data(), W("").data(), &n);
  EXPECT_EQ(0u, n);
  qzSTRSpn(wide_, hay.data(), W("x").data(), &n);
  EXPECT_EQ(2u, n);
  // Counts up to the first character found in the set: in "xxabyab" that is 'b' at 3, ahead of 'y'
  // at 4.
  qzSTRcSpn(wide_, hay.data(), W("by").data(), &n);
  EXPECT_EQ(3u, n);
  p = hay.data();
  qzSTRPbrk(wide_, &p, W("y").data());
  EXPECT_EQ(hay.data() + 4, p);
  p = hay.data();
  qzSTRPbrk(wide_, &p, W("q").data());
  EXPECT_EQ(nullptr, p);
  char text[] = "abca";
  p = text;
  // The 16-bit character also serves the byte session, because on this little-endian platform its
  // first byte is 'a'.
  qzSTRrChr(narrow_, &p, &a);
  EXPECT_EQ(text + 3, p);
}

TEST_F(Units, TokensShareOnePosition) {
  for (VNO_INFO *s : {wide_.get(), narrow_.get()}) {
    bool w = s == wide_.get();
    auto ws = W("a,,b");
    char ns[] = "a,,b";
    void *str = w ? (void *)ws.data() : (void *)ns;
    const void *delim = w ? (const void *)W(",").data() : (const void *)",";
    // A named vector keeps the wide delimiter alive through all the calls; a temporary would end
    // with its own statement.
    auto wdelim = W(",");
    if (w) delim = wdelim.data();
    void *p = str;
    ASSERT_EQ(QZSTR_OK, qzSTRTok(s, &p, delim));
    EXPECT_EQ(str, p);
    // Null asks for the next token from the position kept since the last call.
    p = nullptr;
    ASSERT_EQ(QZSTR_OK, qzSTRTok(s, &p, delim));
    // The empty token between the commas is skipped, so 'b' at index 3 comes next: byte 6 in wide
    // text, byte 3 in narrow.
    EXPECT_EQ((uint8_t *)str + 3 * (w ? 2 : 1), p);
    p = nullptr;
    EXPECT_EQ(QZSTR_NOT_FOUND, qzSTRTok(s, &p, delim));
    EXPECT_EQ(nullptr, p);
    p = nullptr;
    EXPECT_EQ(QZSTR_NOT_FOUND, qzSTRTok(s, &p, delim));
  }
}

TEST_F(Units, MovingByUnits) {
  auto s = W("a");
  // Starts on the terminator, which qzSTRNext must not step over.
  void *p = s.data() + 1;
  qzSTRNext(wide_, &p);
  EXPECT_EQ(s.data() + 1, p);
  p = s.data();
  qzSTRNext(wide_, &p);
  EXPECT_EQ(s.data() + 1, p);
  qzSTRPrev(wide_, &p);
  EXPECT_EQ(s.data(), p);
}

// Positions in a text given as offsets; -1 for "not found".
struct WordCase {
  const char *text;
  int from;
  int expected;
};

// Offsets in the cases count characters and are scaled by the unit size, so one table serves both
// sessions. When nothing is found the pointer must stay where it was.
void CheckWords(VNO_INFO *s, bool wide, const WordCase *cases, size_t n,
                QZSTATUS (*step)(VNO_INFO *, void **, const uint8_t *)) {
  for (size_t i = 0; i < n; i++) {
    auto wtext = W(cases[i].text);
    uint8_t *base = wide ? (uint8_t *)wtext.data() : (uint8_t *)cases[i].text;
    unsigned unit = wide ? 2 : 1;
    void *p = base + cases[i].from * unit;
    QZSTATUS st = step(s, &p, base);
    if (cases[i].expected < 0) {
      EXPECT_EQ(QZSTR_NOT_FOUND, st) << cases[i].text << " from " << cases[i].from;
      EXPECT_EQ(base + cases[i].from * unit, p);
    } else {
      EXPECT_EQ(QZSTR_OK, st) << cases[i].text << " from " << cases[i].from;
      EXPECT_EQ(cases[i].expected, ((uint8_t *)p - base) / (int)unit) << cases[i].text << " from " << cases[i].from;
    }
  }
}

// These wrappers give the three calls one signature. Only the backward step uses the start of the
// text, as the limit it may not pass.
QZSTATUS Next(VNO_INFO *s, void **p, const uint8_t *) { return qzSTRNextWord(s, p); }
QZSTATUS Prev(VNO_INFO *s, void **p, const uint8_t *start) { return qzSTRPrevWord(s, p, start); }
QZSTATUS Break(VNO_INFO *s, void **p, const uint8_t *) { return qzSTRLineBrk(s, p); }

TEST_F(Units, WordsAndLineBreaks) {
  const WordCase next[] = {{"hello, world", 0, 7}, {"hello, world", 7, -1}, {"a b", 1, 2}, {"", 0, -1}};
  const WordCase prev[] = {{"hello world", 6, 0}, {"hello world", 0, -1}, {"one two three", 8, 4},
                           {"ab  ", 4, 0}};
  // In "(hello), world" the closing bracket and comma stay with the word, so the first break is at
  // the blank, 8, and the next before 'w', 9.
  const WordCase brk[] = {{"(hello), world", 0, 8}, {"(hello), world", 8, 9}, {"(hello), world", 9, -1},
                          {"", 0, -1}, {"a-b", 0, 1}, {"see [x] now", 3, 4}};
  for (bool wide : {false, true}) {
    VNO_INFO *s = wide ? wide_.get() : narrow_.get();
    CheckWords(s, wide, next, sizeof next / sizeof *next, Next);
    CheckWords(s, wide, prev, sizeof prev / sizeof *prev, Prev);
    CheckWords(s, wide, brk, sizeof brk / sizeof *brk, Break);
  }
}

TEST_F(Units, IdeographsBreakOneByOne) {
  // Force-break characters: each one is a word and a place to break.
  auto text = U({0x65E5, 0x672C, 0x8A9E, ' ', 'a', 'b'});
  void *p = text.data();
  ASSERT_EQ(QZSTR_OK, qzSTRLineBrk(wide_, &p));
  EXPECT_EQ(text.data() + 1, p);
  ASSERT_EQ(QZSTR_OK, qzSTRNextWord(wide_, &p));
  EXPECT_EQ(text.data() + 2, p);
  ASSERT_EQ(QZSTR_OK, qzSTRLineBrk(wide_, &p));
  EXPECT_EQ(text.data() + 3, p);
  // From index 3, the blank, the next word is 'a' at 4. The pointer runs on through all four
  // calls.
  ASSERT_EQ(QZSTR_OK, qzSTRNextWord(wide_, &p));
  EXPECT_EQ(text.data() + 4, p);
}

TEST_F(Units, AccentedLettersAreWordCharacters) {
  // The blank after \xE9 also ends the hex escape; the letters of "bar" would otherwise be read as
  // more digits.
  const char text[] = "caf\xE9 bar";
  void *p = (void *)text;
  ASSERT_EQ(QZSTR_OK, qzSTRNextWord(narrow_, &p));
  EXPECT_EQ(text + 5, p);
}

}  // namespace
