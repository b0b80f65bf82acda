// The table interpreter: character reading per character set, subtable
// kinds, target forms, failure actions and statuses.
#include <gtest/gtest.h>
#include <windows.h>

#include "internal.h"

namespace {

// Drives the table interpreter directly and checks target bytes, status and the number of source
// bytes taken. Look makes one lookup and keeps the target only when the status is at most
// LK_JOINED. Tables come from LoadByName and are given back with qzSTRIFreeTable, or are borrowed
// from an open session. Later tests put whole strings through VNL_xlate_string and compare them
// with Reference, which builds the same text one lookup at a time. A translation needs
// qzSTRISetupXlateTables for its direction first.
typedef std::vector<uint8_t> Bytes;

TEST(LeadBytes, BuiltInAndFileTablesAgree) {
  UseLibrary lib;
  uint8_t *file = LoadByName("VMBCS lead bytes");
  ASSERT_NE(nullptr, file);
  const struct {
    uint8_t group, byte;
    int lead;
  } cases[] = {{0x10, 0x81, 1}, {0x10, 0xFC, 1}, {0x11, 0xA1, 1}, {0x10, 0xA0, 0},
               {0x11, 0x80, 0}, {0x13, 0xFE, 1}, {0x01, 0x81, 0}, {0x12, 0xFF, 0}};
  for (auto &c : cases) {
    // A null table selects the built-in lead bytes; the table from the library must give the same
    // answers.
    EXPECT_EQ(c.lead, VNLINT_is_leadbyte(&c.byte, nullptr, c.group)) << std::hex << (int)c.group << " " << (int)c.byte;
    EXPECT_EQ(c.lead, VNLINT_is_leadbyte(&c.byte, file, c.group)) << std::hex << (int)c.group << " " << (int)c.byte;
  }
  // In groups 0x14 to 0x17 each byte tried is a lead byte; the step of 17 takes in both 0 and 255.
  for (int g = 0x14; g <= 0x17; g++)
    for (int b = 0; b < 256; b += 17) {
      uint8_t byte = (uint8_t)b;
      EXPECT_EQ(1, VNLINT_is_leadbyte(&byte, nullptr, (uint8_t)g));
    }
  qzSTRIFreeTable(file);
}

TEST(LeadBytes, KoreanAndChineseLeadBytesAreThePlatforms) {
  UseLibrary lib;
  uint8_t *file = LoadByName("VMBCS lead bytes");
  ASSERT_NE(nullptr, file);
  // groups 0x11 and 0x13 are code pages 949 and 936, whose lead bytes start at 0x81
  const struct { uint8_t group; UINT cp; } sets[] = {{0x10, 932}, {0x11, 949}, {0x12, 950}, {0x13, 936}};
  for (auto &set : sets)
    for (int b = 0x80; b <= 0xFF; b++) {
      uint8_t byte = (uint8_t)b;
      // The platform call promises just zero or nonzero, so its answer is brought to 0 or 1 before
      // the comparison.
      int lead = IsDBCSLeadByteEx(set.cp, byte) ? 1 : 0;
      EXPECT_EQ(lead, VNLINT_is_leadbyte(&byte, nullptr, set.group)) << set.cp << " built in, byte " << b;
      EXPECT_EQ(lead, VNLINT_is_leadbyte(&byte, file, set.group)) << set.cp << " from the library, byte " << b;
    }
  qzSTRIFreeTable(file);
}

TEST(Reading, DoubleByteRoomBelowThreeOnlyMeasures) {
  UseLibrary lib;
  Session sjis(18);
  uint8_t *table = LoadByName("Shift-JIS properties");
  ASSERT_NE(nullptr, table);
  const uint8_t lead[] = {0x88, 0xEA, 0}, single[] = {0xB6, 0};
  // Room 2 is too little for both, even though 0xB6 is one byte long; taken still gives the length
  // of the character, 2 and 1.
  Lookup a = Look(table, sjis, lead, 2), b = Look(table, sjis, single, 2);
  EXPECT_EQ(LK_ROOM, a.status);
  EXPECT_EQ(3, a.size);
  EXPECT_EQ(2, a.taken);
  EXPECT_EQ(LK_ROOM, b.status);
  EXPECT_EQ(1, b.taken);
  Lookup c = Look(table, sjis, lead, 3);
  EXPECT_EQ(LK_READ, c.status);
  EXPECT_EQ(2, c.taken);
  qzSTRIFreeTable(table);
}

TEST(Reading, VoicedMarkJoinsHalfWidthKana) {
  UseLibrary lib;
  Session vm(256);
  // half-width ka with a voiced mark, both written with their group byte
  const uint8_t ka[] = {0x10, 0xB3, 0x10, 0xDE, 0};
  // Each half is a group byte and a kana byte, so joining takes 2 + 2 = 4 source bytes.
  Lookup r = Look(vm.get()->ToUpperCaseTable, vm, ka);
  EXPECT_EQ(LK_JOINED, r.status);
  EXPECT_EQ(4, r.taken);
  EXPECT_EQ(Bytes(ka, ka + 4), r.target);  // failure action 1 copies it whole
  // a mark after a character outside the range is a character of its own
  const uint8_t a[] = {0x10, 0xB1 - 0x20, 0x10, 0xDE, 0};
  EXPECT_EQ(LK_READ, Look(vm.get()->ToUpperCaseTable, vm, a).status);
}

TEST(Reading, EndOfInputAndArguments) {
  UseLibrary lib;
  Session s(82);
  // Borrowed from the session, so it is not freed here.
  uint8_t *table = s.get()->ToUpperCaseTable;
  const uint8_t empty[] = {0};
  Lookup r = Look(table, s, empty);
  EXPECT_EQ(LK_NONE, r.status);
  EXPECT_EQ(0, r.taken);
  uint8_t t[4];
  uint16_t size = 4, status;
  const uint8_t *p = nullptr;
  EXPECT_EQ(0, VNLINT_lookup(&p, 1, table, t, &size, &status, s, 0));
  EXPECT_EQ(LK_ARGUMENT, status);
  // Wrong first bytes followed by zeros must end in LK_DAMAGED rather than be read as a table.
  uint8_t bogus[256] = {'N', 'O'};
  p = (const uint8_t *)"\xE9";
  VNLINT_lookup(&p, 1, bogus, t, &size, &status, s, 0);
  EXPECT_EQ(LK_DAMAGED, status);
}

// Holds small tables for single subtable kinds, target forms and failure actions, loaded anew for
// each test.
class Kinds : public testing::Test {
 protected:
  void SetUp() override {
    // The order matters: a name's position is the table number in the cases below, so new names
    // belong at the end.
    for (const char *name : {"direct then search", "range", "range relative", "wide target", "zstring target",
                             "bad subtable type", "copy failure"})
      tables_.push_back(LoadByName(name));
    for (size_t i = 0; i < tables_.size(); i++) ASSERT_NE(nullptr, tables_[i]) << "table " << i;
  }
  // Runs before the members are destroyed, so the tables go while the session and the directory
  // are still there.
  void TearDown() override {
    for (uint8_t *t : tables_) qzSTRIFreeTable(t);
  }
  Lookup At(int table, uint8_t byte, uint16_t room = 32) {
    uint8_t src[2] = {byte, 0};
    return Look(tables_[table], s_, src, room);
  }
  UseLibrary lib_{"interp"};
  Session s_{82};
  std::vector<uint8_t *> tables_;
};

TEST_F(Kinds, SubtablesTargetsAndFailures) {
  // Table 2 computes its targets: 0x85 + 0x100 = 0x0185 gives 85 01, and 0x92 x 3 = 0x01B6 gives
  // B6 01.
  const struct {
    int table;
    uint8_t byte;
    uint16_t status;
    // Empty where the status is a failure, since Look copies no target then; 16-bit values stand
    // low byte first.
    Bytes target;
  } cases[] = {
      {0, 0x91, LK_READ, {0x41}},         // direct index
      {0, 0x92, LK_READ, {0x00}},         // direct index, empty entry
      {0, 0x85, LK_READ, {0x42}},         // below the direct range: the search after it
      {0, 0xA0, LK_READ, {0x43}},         // above it
      {0, 0xFF, LK_NONE, {}},             // in no subtable, failure action 0
      {1, 0xC5, LK_READ, {0x11, 0x22}},   // range
      {1, 0xD0, LK_READ, {0xD0}},         // failure action 1 copies
      {2, 0x85, LK_READ, {0x85, 0x01}},   // range relative: key + 0x100, 16-bit
      {2, 0x92, LK_READ, {0xB6, 0x01}},   // key x 3
      {2, 0xA5, LK_DAMAGED, {}},          // division by zero: a damaged table
      {2, 0xB0, LK_READ, {0x01}},         // failure action 3: a 16-bit one, of size 1
      {3, 0x90, LK_READ, {1, 2, 3, 4}},   // 4-byte target
      {3, 0x20, LK_READ, {0, 0, 0, 0}},   // failure action 6
      {4, 0x80, LK_READ, {'a', 'b'}},     // zero-terminated target
      {4, 0x81, LK_READ, {'x', 'y', 'z'}},
      {4, 0x82, LK_READ, {0}},            // failure action 4
      {5, 0x41, LK_DAMAGED, {}},          // subtable type 9
  };
  for (auto &c : cases) {
    Lookup r = At(c.table, c.byte);
    EXPECT_EQ(c.status, r.status) << c.table << " " << std::hex << (int)c.byte;
    EXPECT_EQ(c.target, r.target) << c.table << " " << std::hex << (int)c.byte;
  }
}

TEST_F(Kinds, TargetRoomTooSmall) {
  // The 4-byte target does not fit in 2; size then tells the room needed.
  Lookup r = At(3, 0x90, 2);
  EXPECT_EQ(LK_ROOM, r.status);
  EXPECT_EQ(4, r.size);
  EXPECT_EQ(1, r.taken);
}

TEST_F(Kinds, FailureCopiesADoubleByteCharacter) {
  Session sjis(18);
  const uint8_t kanji[] = {0x88, 0xEA, 0};
  Lookup r = Look(tables_[6], sjis, kanji);
  EXPECT_EQ(LK_READ, r.status);
  EXPECT_EQ(Bytes(kanji, kanji + 2), r.target);
}

TEST(Reading, UnicodeMarksJoinTheirBase) {
  UseLibrary lib;
  Session u(160);
  const uint16_t acute[] = {0x301}, a[] = {'a'};
  EXPECT_TRUE(VNLINT_unicode_isnonspacing((const uint8_t *)acute, u.get()->UnicodeNSMTable));
  EXPECT_FALSE(VNLINT_unicode_isnonspacing((const uint8_t *)a, u.get()->UnicodeNSMTable));
  uint8_t *table = LoadByName("Unicode composed to precomposed");
  ASSERT_NE(nullptr, table);
  const uint16_t eAcute[] = {'e', 0x301, 'x', 0};
  // The base e and U+0301 are two units, 4 bytes, and become U+00E9; the x stays unread.
  Lookup r = Look(table, u, eAcute);
  EXPECT_EQ(4, r.taken);
  EXPECT_EQ((Bytes{0xE9, 0x00}), r.target);
  // three units: a unit-string key, found only by a string search
  const uint16_t two[] = {'e', 0x301, 0x300, 0};
  r = Look(table, u, two);
  EXPECT_EQ(6, r.taken);
  EXPECT_EQ((Bytes{'e', 0, 0x01, 0x03, 0x00, 0x03}), r.target);  // not held: copied
  qzSTRIFreeTable(table);
}

TEST(Reading, TranslationPicksTheHeaderByDirection) {
  UseLibrary lib;
  Session latin(82), u(160);
  uint8_t *table = LoadByName("Unicode <-> Windows Latin 1");
  ASSERT_NE(nullptr, table);
  const uint8_t euro[] = {0x80, 0};
  // One table serves both ways: the source session decides, so 0x80 becomes U+20AC and, below,
  // U+20AC becomes 0x80.
  EXPECT_EQ((Bytes{0xAC, 0x20}), Look(table, latin, euro, 26, LK_TRANSLATE).target);
  const uint16_t back[] = {0x20AC, 0};
  EXPECT_EQ((Bytes{0x80}), Look(table, u, back, 26, LK_TRANSLATE).target);
  // a zero target is "not found" in translation
  const uint16_t none[] = {0x0101, 0};
  EXPECT_EQ(LK_NONE, Look(table, u, none, 26, LK_TRANSLATE).status);
  qzSTRIFreeTable(table);
}

TEST(Helpers, SizesOfCharactersAndRuns) {
  UseLibrary lib;
  Session vm(256);
  // In character set 256 the group byte sets the size: 0x01 or 0x18 makes a character of two
  // bytes, 0x10 one of three.
  EXPECT_EQ(2, VNLINT_sizenonascii(0x01, vm));
  EXPECT_EQ(3, VNLINT_sizenonascii(0x10, vm));
  EXPECT_EQ(2, VNLINT_sizenonascii(0x18, vm));
  EXPECT_EQ(1, VNLINT_sizenonascii(0x82, vm));
  // Changes the session for the checks that follow: in group 0x10 the byte 0x82 is a lead byte and
  // counts two, where it counted one above.
  VNL_set_info_charset(vm, 256, 0x10);
  EXPECT_EQ(2, VNLINT_sizenonascii(0x82, vm));
  EXPECT_EQ(1, VNLINT_sizenonascii(0xB1, vm));
  const uint8_t lead = 0x82;
  EXPECT_EQ(2, VNLINT_sized2INT(&lead, vm));
  EXPECT_EQ(3, VNLINT_ascii_bytesINT((const uint8_t *)"abc\x82", 10));
  EXPECT_EQ(2, VNLINT_ascii_bytesINT((const uint8_t *)"abc", 2));
  const uint16_t w[] = {'a', 'b', 0};
  EXPECT_EQ(4u, VNLINT_UNI_sized((const uint8_t *)w));
  EXPECT_EQ(0x10, VNLINT_cstogrp(97));
  EXPECT_EQ(0, VNLINT_cstogrp(82));
}

}  // namespace

namespace {

TEST(XlateString, RoomFlagsAndTables) {
  UseLibrary lib;
  Session latin(82), dos(9);
  ASSERT_EQ(QZSTR_OK, qzSTRISetupXlateTables(latin, dos));
  uint8_t t[8] = {0};
  uint16_t room = 2, status;
  // Five bytes are needed and two fit: ab is written, room comes back as 5, and the zero in t[2]
  // is untouched.
  EXPECT_EQ(VNL_TOO_SMALL, VNL_xlate_string("abcde", 0xFFFF, latin, t, &room, 0x1, dos, &status));
  EXPECT_EQ(5, room);
  EXPECT_EQ(0, memcmp("ab\0", t, 3));
  room = 8;
  // The literal is split because b is a hex digit and would otherwise be drawn into the escape
  // before it. The unknown character becomes ? and is reported in status, while the call still
  // succeeds.
  EXPECT_EQ(VNL_OK, VNL_xlate_string("a\x80" "b", 0xFFFF, latin, t, &room, 0x2, dos, &status));
  EXPECT_STREQ("a?b", (char *)t);
  EXPECT_EQ(XL_UNKNOWN, status);
  for (uint16_t bad : {0x0, 0x4, 0xB}) {
    // room is both input and output, so it is set again before each call.
    room = 8;
    EXPECT_EQ(VNL_BAD_ARGUMENT, VNL_xlate_string("a", 0xFFFF, latin, t, &room, bad, dos, &status)) << bad;
  }
  room = 8;
  // Only latin to dos was set up, so the other direction has no table.
  EXPECT_EQ(VNL_MISSING_TABLE, VNL_xlate_string("a", 0xFFFF, dos, t, &room, 0x2, latin, &status));
  EXPECT_EQ(VNL_BAD_ARGUMENT, VNL_b_xlate_string("a", 0xFFFF, latin, t, &room, 0x8 | 0x1, dos, &status));
}

// What a translation must give, character by character through the full
// interpreter: the target, the fallback table's, or the unknown text.
Bytes Reference(const VNO_INFO *ss, const VNO_INFO *ts, const uint8_t *p, uint16_t *status) {
  Bytes out;
  bool wide = ss->CSID == 160;
  *status = 0;
  // A 16-bit text ends only where both bytes are zero; U+4E00 has a zero low byte and must not
  // stop it. The bytes are read singly, because p may be odd.
  while (wide ? (p[0] | p[1]) : p[0]) {
    uint8_t t[32];
    uint16_t size = sizeof t, st;
    const uint8_t *q = p;
    uint16_t taken = VNLINT_lookup(&q, 0xFFFF, ts->TranslationTable, t, &size, &st, ss, LK_TRANSLATE);
    if (st > LK_JOINED && ts->FallbackTable) {
      // size and q are set back, since the failed lookup may have changed them.
      size = sizeof t;
      q = p;
      taken = VNLINT_lookup(&q, 0xFFFF, ts->FallbackTable, t, &size, &st, ss, LK_TRANSLATE);
      if (st <= LK_JOINED) *status |= XL_FALLBACK;
    }
    if (st <= LK_JOINED) {
      out.insert(out.end(), t, t + size);
    } else {
      out.push_back('?');
      if (ts->CSID == 160) out.push_back(0);
      *status |= XL_UNKNOWN;
      // A failed lookup may take nothing; one unit is then skipped so that the loop goes on.
      q = p + (taken ? taken : wide ? 2 : 1);
    }
    p = q;
  }
  return out;
}

// The tight loops of the translation (ASCII words, direct subtables read in
// place) give what the interpreter gives, at every start alignment and room.
TEST(XlateString, TightLoopsAgreeWithTheInterpreter) {
  UseLibrary lib;
  Session latin(82), u(160), sjis(18);
  ASSERT_EQ(QZSTR_OK, qzSTRISetupXlateTables(latin, u));
  ASSERT_EQ(QZSTR_OK, qzSTRISetupXlateTables(u, latin));
  ASSERT_EQ(QZSTR_OK, qzSTRISetupXlateTables(sjis, u));
  const std::vector<uint16_t> wide = {
      'e', 0x301, 'a', 'b', 'c', 'd', 0xE9, 0x301, 'x', 0x20AC, 0x2026, 'L', 'o', 'n', 'g', ' ', 'r',
      'u', 'n', 0x101, 0x4E00, 'q', 0x300, 0x302, 'z', 0x152, 0xFF, 0x81, 0x7F, 0x1F, 0x20, 'e', 0x301, 0};
  const std::string latin1 = "Caf\xe9 na\xefve \x80\x85 longer ASCII run \x81\x9f\xff\x01 end";
  // Ends in a lead byte with no trail byte, so the terminator follows it directly.
  const std::string japanese = "\x93\xfa\x96\x7b ABC \xb6\xc0 \x82\xa0\x81\x40x\x81";
  struct Case {
    const VNO_INFO *from, *to;
    Bytes source;
  } cases[] = {
      {u, latin, Bytes((const uint8_t *)wide.data(), (const uint8_t *)(wide.data() + wide.size()))},
      {latin, u, Bytes(latin1.begin(), latin1.end())},
      {sjis, u, Bytes(japanese.begin(), japanese.end())},
  };
  for (const Case &c : cases) {
    // Bytes of the target's terminator, which the room must hold besides the text.
    unsigned tunit = c.to->CSID == 160 ? 2 : 1;
    for (unsigned shift = 0; shift < 4; shift++) {
      // the source at each alignment (16-bit units at odd addresses too),
      // terminated
      std::vector<uint8_t> buffer(shift + c.source.size() + 2, 0);
      // The two zero bytes left behind the copy end the text in either unit.
      memcpy(buffer.data() + shift, c.source.data(), c.source.size());
      const uint8_t *src = buffer.data() + shift;
      uint16_t want;
      Bytes expected = Reference(c.from, c.to, src, &want);
      // Tries each room from none to just enough, the text plus its terminator.
      for (uint16_t room = 0; room <= expected.size() + tunit; room++) {
        // The filler past room shows a write beyond the limit.
        std::vector<uint8_t> t(room + 8, 0xEE);
        uint16_t size = room, status;
        QZSTATUS r = VNL_xlate_string(src, 0xFFFF, c.from, t.data(), &size, XF_TERMINATE, c.to, &status);
        SCOPED_TRACE(testing::Message() << "from " << c.from->CSID << " shift " << shift << " room " << room);
        // size reports the whole length without the terminator, however small the room was.
        EXPECT_EQ(expected.size(), size);
        EXPECT_EQ(want, status);
        EXPECT_EQ(room >= expected.size() + tunit ? VNL_OK : VNL_TOO_SMALL, r);
        // whatever was written is the expected text's beginning, never past the room
        size_t wrote = 0;
        while (wrote < room && wrote < expected.size() && t[wrote] == expected[wrote]) wrote++;
        if (room >= expected.size() + tunit) {
          EXPECT_EQ(expected.size(), wrote);
        }
        EXPECT_EQ(0xEE, t[room]);
      }
    }
  }
}

TEST(OneCharacter, CaseAccentsPropertiesAndCollationValues) {
  UseLibrary lib;
  Session latin(82), u(160);
  const uint8_t e[] = {0xE9, 0};
  EXPECT_EQ(0xC9, qzSTRIToUpperLookup(latin, e));
  EXPECT_EQ('e', qzSTRIStripAccLookup(latin, e));
  const uint16_t sigma[] = {0x3A3, 0};
  EXPECT_EQ(0x3C3, qzSTRIToLowerLookup(u, sigma));
  EXPECT_EQ(0x3A3, qzSTRIStripAccLookup(u, sigma));  // none: kept
  bool found;
  EXPECT_EQ(TLB_PROP_LOWER, qzSTRIGetProps(latin, e, &found) & TLB_PROP_LOWER);
  EXPECT_TRUE(found);
  uint32_t v = 0;
  const uint16_t ideograph[] = {0x4E00, 0};
  EXPECT_EQ(QZSTR_OK, qzSTRICollVal(u, ideograph, &v));
  EXPECT_EQ(0xFFFF3FFFu, v);
  EXPECT_EQ(QZSTR_OK, qzSTRICollVal(latin, e, &v));
  EXPECT_EQ(0u, v & 0xC000);
  // The top 8 bits hold the base letter in upper case, so e acute keeps to E.
  EXPECT_EQ((uint32_t)'E', v >> 24);
  EXPECT_EQ(0xE9, qzSTRIXlateChar(latin, e));  // no translation table yet: kept
}

}  // namespace
