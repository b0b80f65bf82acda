// Translation between character sets, checked against the platform's own
// converter, and case, width and accent conversion.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include "fixture.h"

namespace {

// Translates text between pairs of sessions and compares the result with the Windows converter or
// with fixed bytes, then does the same for case, accent and width conversion. In the translation
// calls the target session comes first and the source session second; both must be open, and a
// table joining their sets must be in the library unless the sets are the same. The exhaustive
// tests go through Unicode, session 160, in both directions and collect several mismatches before
// giving up. Output buffers are often filled beforehand so that missing or excess writes show.
struct CodePage {
  uint16_t csid;
  UINT cp;
};

class SingleByteSet : public testing::TestWithParam<CodePage> {};

TEST_P(SingleByteSet, EveryByteTranslatesAsThePlatformDoes) {
  UseLibrary lib;
  const CodePage c = GetParam();
  Session set(c.csid), unicode(160);
  int mismatches = 0;
  // Starts at 1 because a zero byte would be the terminator, not a character.
  for (int b = 1; b < 256; b++) {
    char src[2] = {(char)b, 0};
    WCHAR expect[4] = {0};
    ASSERT_EQ(1, MultiByteToWideChar(c.cp, 0, src, 1, expect, 4));
    // Filled with 0xFFFF so that got[1] is zero only if the call wrote the terminator.
    uint16_t got[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(unicode, set, got, src, 0));
    if (got[0] != expect[0] || got[1] != 0) {
      ADD_FAILURE() << "byte " << b << ": " << got[0] << " expected " << expect[0];
      mismatches++;
    }
    // and back
    char back[4] = {0};
    // The expected byte comes from converting the unit back, not from b itself, so the platform
    // decides both directions.
    ASSERT_EQ(1, WideCharToMultiByte(c.cp, 0, expect, 1, back, 4, nullptr, nullptr));
    uint8_t ours[8];
    memset(ours, 0xEE, sizeof ours);
    uint16_t unit[2] = {expect[0], 0};
    ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(set, unicode, ours, unit, 0));
    if (ours[0] != (uint8_t)back[0] || ours[1] != 0) {
      ADD_FAILURE() << "unit " << expect[0] << ": " << (int)ours[0] << " expected " << (int)(uint8_t)back[0];
      mismatches++;
    }
    // Mismatches do not stop the test at once; after more than ten the loop ends, to keep a wrong
    // table from flooding the output.
    if (mismatches > 10) break;
  }
}

// 37 is EBCDIC: its letters and digits are not where ASCII has them.
INSTANTIATE_TEST_SUITE_P(CodePages, SingleByteSet,
                         testing::Values(CodePage{82, 1252}, CodePage{9, 850}, CodePage{8, 437},
                                         CodePage{2, 852}, CodePage{64, 37}));

TEST(Translation, EbcdicTextIsTranslatedWholeNotCopiedAsAscii) {
  UseLibrary lib;
  Session ebcdic(64), unicode(160);
  uint8_t out[8] = {0};
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(ebcdic, unicode, out, W("abc 1.").data(), 0));
  // 'a' becomes 0x81, the blank 0x40, '1' 0xF1 and '.' 0x4B. The closing zero is compared too.
  const uint8_t expect[] = {0x81, 0x82, 0x83, 0x40, 0xF1, 0x4B, 0};
  EXPECT_EQ(0, memcmp(expect, out, sizeof expect));
  uint16_t back[8] = {0};
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(unicode, ebcdic, back, out, 0));
  // Seven units: six characters and the terminator.
  EXPECT_EQ(0, memcmp(W("abc 1.").data(), back, 7 * 2));
}

struct DoubleByteSet {
  uint16_t csid;
  UINT cp;
  int pairs;  // at least this many pairs are checked
};

class DoubleByte : public testing::TestWithParam<DoubleByteSet> {};

TEST_P(DoubleByte, EveryPairTranslatesAsThePlatformDoes) {
  UseLibrary lib;
  const DoubleByteSet c = GetParam();
  // Named after Shift-JIS, but it holds whichever of the four sets is being tested.
  Session sjis(c.csid), unicode(160);
  int checked = 0, mismatches = 0;
  for (int lead = 0x81; lead <= 0xFE && mismatches < 10; lead++) {
    // The platform decides which bytes are lead bytes of the code page; the others are skipped.
    if (!IsDBCSLeadByteEx(c.cp, (BYTE)lead)) continue;
    for (int trail = 0x40; trail <= 0xFE && mismatches < 10; trail++) {
      char src[3] = {(char)lead, (char)trail, 0};
      WCHAR expect[4] = {0};
      // The flag makes the platform reject undefined pairs instead of replacing them, so pairs
      // without a mapping are passed over.
      if (MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, src, 2, expect, 4) != 1) continue;
      // user-defined rows: the platform gives private-use units, the sets define nothing there
      if (expect[0] >= 0xE000 && expect[0] <= 0xF8FF) continue;
      checked++;
      uint16_t got[4] = {0};
      ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(unicode, sjis, got, src, 0));
      if (got[0] != expect[0] || got[1] != 0) {
        ADD_FAILURE() << std::hex << "pair " << lead << " " << trail << ": " << got[0] << " expected " << expect[0];
        mismatches++;
      }
      char back[4] = {0};
      // Several pairs of a code page can stand for the same unit, so the way back is held against
      // the platform's choice and not against the source pair. The result may be one or two bytes,
      // and n says how many to compare.
      int n = WideCharToMultiByte(c.cp, 0, expect, 1, back, 4, nullptr, nullptr);
      uint8_t ours[8] = {0};
      uint16_t unit[2] = {expect[0], 0};
      ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(sjis, unicode, ours, unit, 0));
      if (memcmp(ours, back, n) != 0 || ours[n] != 0) {
        ADD_FAILURE() << std::hex << "unit " << expect[0] << ": " << (int)ours[0] << " " << (int)ours[1]
                      << " expected " << (int)(uint8_t)back[0] << " " << (int)(uint8_t)back[1];
        mismatches++;
      }
    }
  }
  // Must be strictly more than the stated number. Otherwise a platform converter that rejected
  // nearly everything would let the test pass with hardly any pair checked.
  EXPECT_GT(checked, c.pairs);
}

INSTANTIATE_TEST_SUITE_P(CodePages, DoubleByte,
                         testing::Values(DoubleByteSet{18, 932, 7000}, DoubleByteSet{24, 949, 17000},
                                         DoubleByteSet{26, 950, 13000}, DoubleByteSet{27, 936, 21000}));

TEST(Translation, ShiftJisSingleBytes) {
  UseLibrary lib;
  Session sjis(18), unicode(160);
  for (int b = 1; b < 256; b++) {
    // Lead bytes are no characters by themselves, so both lead ranges of Shift-JIS are left out.
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) continue;
    char src[2] = {(char)b, 0};
    WCHAR expect[2] = {0};
    if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, src, 1, expect, 2) != 1) continue;
    uint16_t got[4] = {0};
    ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(unicode, sjis, got, src, 0));
    EXPECT_EQ(expect[0], got[0]) << b;
  }
}

TEST(Translation, MixedTextRoundTrips) {
  UseLibrary lib;
  Session latin(82), dos(9), unicode(160);
  const char text[] = "Caf\xE9 na\xEFve \xC6sir \x80 5";
  uint16_t wide[64];
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(unicode, latin, wide, text, 0));
  WCHAR expect[64];
  // A length of -1 includes the terminator in the count, so the comparison covers it as well.
  int n = MultiByteToWideChar(1252, 0, text, -1, expect, 64);
  EXPECT_EQ(0, memcmp(expect, wide, n * 2));
  char oem[64];
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(dos, unicode, oem, wide, 0));
  char oemExpect[64];
  WideCharToMultiByte(850, 0, expect, -1, oemExpect, 64, nullptr, nullptr);
  // the euro sign has no place in 850: ours writes the unknown character
  EXPECT_STREQ("Caf\x82 na\x8Bve \x92sir ? 5", oem);
  // 1252 -> 850 directly through their own table
  char direct[64];
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(dos, latin, direct, text, 0));
  EXPECT_STREQ("Caf\x82 na\x8Bve \x92sir ? 5", direct);
}

TEST(Translation, UntranslatableCharactersUseFallbackUnknownOrDrop) {
  UseLibrary lib;
  Session latin(82), unicode(160);
  // U+0101 (a macron): not in 1252, its fallback is "a"; U+4E00: no fallback.
  auto src = U({'x', 0x0101, 'y', 0x4E00, 'z'});
  char out[16];
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(latin, unicode, out, src.data(), 0));
  EXPECT_STREQ("xay?z", out);
  // Flag 0x4 drops a character that has neither a translation nor a fallback. U+0101 still turns
  // into "a"; just U+4E00 disappears.
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(latin, unicode, out, src.data(), 0x4));
  EXPECT_STREQ("xayz", out);
  // flag 0x8 sets the fallback table aside
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(latin, unicode, out, src.data(), 0x8));
  EXPECT_STREQ("x?y?z", out);
}

TEST(Translation, DecomposedSequencesReadAsOneCharacter) {
  UseLibrary lib;
  Session latin(82), unicode(160);
  // The letter and its combining acute are two units but give the single byte 0xE9, so three units
  // come out as two bytes.
  auto src = U({'e', 0x0301, 'x'});
  char out[8];
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(latin, unicode, out, src.data(), 0));
  EXPECT_STREQ("\xE9x", out);
}

TEST(Translation, LongRunOfMarksEnds) {
  UseLibrary lib;
  Session latin(82), unicode(160);
  std::vector<uint16_t> src = {'a'};
  // Twelve marks after one letter cannot join into one character. The translation has to get past
  // them all.
  for (int i = 0; i < 12; i++) src.push_back(0x0301);
  src.push_back('b');
  src.push_back(0);
  char out[64];
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(latin, unicode, out, src.data(), 0x4));
  // Only the last byte is checked: it proves the text after the marks was reached, whatever became
  // of the marks.
  EXPECT_EQ('b', out[strlen(out) - 1]);
}

TEST(Translation, CountedCopyPadsWithZeros) {
  UseLibrary lib;
  Session latin(82), unicode(160);
  uint16_t out[12];
  memset(out, 0xEE, sizeof out);
  // Three characters and seven zeros make up the count of 10, and out[10] keeps its filling. The
  // literal is split because 'c' would be read as a further hex digit of \xE9.
  ASSERT_EQ(QZSTR_OK, qzSTRnCpyXlate(unicode, latin, out, "a\xE9" "c", 10, 0));
  EXPECT_EQ('a', out[0]);
  EXPECT_EQ(0xE9, out[1]);
  EXPECT_EQ('c', out[2]);
  for (int i = 3; i < 10; i++) EXPECT_EQ(0, out[i]) << i;
  EXPECT_EQ(0xEEEE, out[10]);
  // a count below the length stops there
  char narrow[8];
  // Zeroed first, so the string comparison finds an end even if a copy that uses up its count
  // writes no terminator.
  memset(narrow, 0, sizeof narrow);
  auto src = W("abcdef");
  ASSERT_EQ(QZSTR_OK, qzSTRnCpyXlate(latin, unicode, narrow, src.data(), 3, 0));
  EXPECT_STREQ("abc", narrow);
}

TEST(Translation, WithinOneSetTheTextIsCopiedUnchanged) {
  UseLibrary lib;
  Session latin(82), latin2(82), sjis(18), sjis2(18), unicode(160), unicode2(160);
  uint8_t out[16];
  memset(out, 0xEE, sizeof out);
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(latin2, latin, out, "caf\xE9 x", 0));
  // The final 0xEE shows that nothing was written past the terminator.
  const uint8_t same[] = {'c', 'a', 'f', 0xE9, ' ', 'x', 0, 0xEE};
  EXPECT_EQ(0, memcmp(same, out, sizeof same));

  // a counted copy pads with zeros and counts whole characters
  memset(out, 0xEE, sizeof out);
  // The count of 2 means characters: 'a' and the pair 0x82 0xA0, three bytes in all. The count is
  // then used up, so no terminator follows and the 0xEE stays.
  ASSERT_EQ(QZSTR_OK, qzSTRnCpyXlate(sjis2, sjis, out, "a\x82\xA0" "b", 2, 0));
  const uint8_t two[] = {'a', 0x82, 0xA0, 0xEE};
  EXPECT_EQ(0, memcmp(two, out, sizeof two));
  memset(out, 0xEE, sizeof out);
  ASSERT_EQ(QZSTR_OK, qzSTRnCpyXlate(latin2, latin, out, "ab", 4, 0));
  const uint8_t padded[] = {'a', 'b', 0, 0, 0xEE};
  EXPECT_EQ(0, memcmp(padded, out, sizeof padded));

  auto wide = U({'x', 0x4E00, 0x3000});
  uint16_t units[8];
  memset(units, 0xEE, sizeof units);
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(unicode2, unicode, units, wide.data(), 0));
  // Three characters and the terminator, four units of two bytes.
  EXPECT_EQ(0, memcmp(wide.data(), units, 4 * 2));
}

TEST(Translation, NullTargetAndMissingTables) {
  UseLibrary lib;
  Session latin(82), unicode(160), other(8);
  EXPECT_EQ(QZSTR_FAILED, qzSTRCpyXlate(latin, unicode, nullptr, W("a").data(), 0));
  // no table between 850 and 437
  Session dos(9);
  char out[4];
  // The library is there but has no table for this pair of sets, so the status is an error in the
  // library and not a missing one.
  EXPECT_EQ(QZSTR_TLB_ERROR, qzSTRCpyXlate(dos, other, out, "a", 0));
}

TEST(Translation, VmbcsToUnicodeAndBack) {
  UseLibrary lib;
  Session v(256), unicode(160);
  // implicit group-1 byte (850's e acute), explicit group 0x10 kana, ASCII
  const uint8_t src[] = {'A', 0x82, 0x10, 0x82, 0xA0, 0x10, 0x10, 0xB1, 0};
  uint16_t wide[16] = {0};
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(unicode, v, wide, src, 0));
  EXPECT_EQ('A', wide[0]);
  EXPECT_EQ(0xE9, wide[1]);
  EXPECT_EQ(0x3042, wide[2]);
  EXPECT_EQ(0xFF71, wide[3]);
  // The eight source bytes give four units and then the terminator.
  EXPECT_EQ(0, wide[4]);
  uint8_t back[16] = {0};
  ASSERT_EQ(QZSTR_OK, qzSTRCpyXlate(v, unicode, back, wide, 0));
  // group 1 is implied in a VMBCS session; other groups are written
  const uint8_t expect[] = {'A', 0x82, 0x10, 0x82, 0xA0, 0x10, 0x10, 0xB1, 0};
  EXPECT_EQ(0, memcmp(expect, back, sizeof expect));
}

// Both strings are written in the bytes of the set named by the CSID.
struct ConvCase {
  uint16_t csid;
  uint16_t flags;
  const char *in;
  const char *out;
};

TEST(Conversion, CaseAndAccentsOfEightBitSets) {
  UseLibrary lib;
  // 0xDF has no capital and stays as it is. Strings are split where the next letter would be taken
  // as a hex digit.
  const ConvCase cases[] = {
      {82, QZCONV_UPPER, "Gr\xF6\xDF" "e", "GR\xD6\xDF" "E"},
      {82, QZCONV_LOWER, "\xC9T\xC9", "\xE9t\xE9"},
      {82, QZCONV_STRIP_ACCENTS, "Cr\xE8me br\xFBl\xE9" "e", "Creme brulee"},
      {9, QZCONV_UPPER, "\x82t\x82", "\x90T\x90"},
      {82, QZCONV_HALF | QZCONV_UPPER, "abc", "ABC"},
  };
  for (const ConvCase &c : cases) {
    Session s(c.csid);
    char out[32];
    ASSERT_EQ(QZSTR_OK, qzSTRConv(s, out, c.in, c.flags));
    EXPECT_STREQ(c.out, out) << c.in;
  }
  // Takes over from the library above for the rest of the test, so it must come before the session
  // that is meant to have no tables.
  UseLibrary none("none");
  Session bare(82);
  char out[32];
  qzSTRConv(bare, out, "Gr\xF6\xDF" "e", QZCONV_UPPER);
  // Without tables only ASCII letters change case: the final 'e' becomes 'E', but 0xF6 stays.
  EXPECT_STREQ("GR\xF6\xDF" "E", out);
}

TEST(Conversion, UnicodeCaseInPlace) {
  UseLibrary lib;
  Session s(160);
  auto str = U({'a', 0xE9, 0x3B1, 0x430, 0x4E00});
  // Source and target are the same buffer, so the conversion must not overwrite units it has yet
  // to read.
  ASSERT_EQ(QZSTR_OK, qzSTRConv(s, str.data(), str.data(), QZCONV_UPPER));
  EXPECT_EQ(U({'A', 0xC9, 0x391, 0x410, 0x4E00}), str);
  // The two flags combine: 0xC9 is lowered and loses its accent, ending as plain 'e'. The
  // ideograph has neither case nor accent and passes through.
  ASSERT_EQ(QZSTR_OK, qzSTRConv(s, str.data(), str.data(), QZCONV_LOWER | QZCONV_STRIP_ACCENTS));
  EXPECT_EQ(U({'a', 'e', 0x3B1, 0x430, 0x4E00}), str);
}

TEST(Conversion, DoubleByteCaseStepsByCharacter) {
  UseLibrary lib;
  Session s(256);
  // fullwidth and kana characters hold trail bytes in 0x40-0x7E: stepping by
  // bytes would upper-case them.
  const uint8_t src[] = {0x10, 0x82, 0x61, 'b', 0x10, 0x83, 0x62, 0x82, 0};
  uint8_t out[16];
  ASSERT_EQ(QZSTR_OK, qzSTRConv(s, out, src, QZCONV_UPPER));
  // Bytes 0x61 and 0x62 inside the 0x10 groups stay, though alone they would be 'a' and 'b'. The
  // single 'b' becomes 'B', and the implied-group 0x82 becomes 0x90.
  const uint8_t expect[] = {0x10, 0x82, 0x61, 'B', 0x10, 0x83, 0x62, 0x90, 0};
  EXPECT_EQ(0, memcmp(expect, out, sizeof expect));
}

TEST(Conversion, CharactersCutShortByTheTerminator) {
  // Repeated with the "none" library, so that stepping by character must stop at the terminator
  // without tables too.
  for (const char *fixture : {"", "none"}) {
    UseLibrary lib(fixture);
    Session s(256);
    // a group byte whose character the terminator cuts short: nothing after
    // the terminator is touched
    uint8_t text[] = {'a', 0x10, 0, 'x', 'y', 0};
    ASSERT_EQ(QZSTR_OK, qzSTRConv(s, text, text, QZCONV_UPPER));
    EXPECT_EQ('A', text[0]);
    // A step over the full length promised by the group byte would jump past the zero and turn
    // this into 'X'.
    EXPECT_EQ('x', text[3]) << fixture;
    EXPECT_EQ('y', text[4]) << fixture;
  }
}

TEST(Conversion, HalfAndFullCopyUnchanged) {
  UseLibrary lib;
  // Set 82 has no half-width and full-width forms to exchange, so both calls amount to a plain
  // copy.
  Session s(82);
  char out[8];
  qzSTRHalf(s, out, "abc");
  EXPECT_STREQ("abc", out);
  qzSTRFull(s, out, "xyz");
  EXPECT_STREQ("xyz", out);
}

}  // namespace
