// The VMBCS services: group rewriting, conversion by flags, the run-time
// form and compose keys.
#include <gtest/gtest.h>

#include "internal.h"

namespace {

// Checks the VMBCS string services by feeding each a short byte string and comparing status,
// reported size and output bytes. The helpers Canonical, Force and Rvi wrap one service call each
// and pack its outcome into a Result, while the fixture supplies sessions whose optimization group
// decides which characters are written without a group prefix. Cases for an absent table open a
// further session after switching the library, because the fixture's sessions are already open by
// then.
typedef std::vector<uint8_t> Bytes;

struct Result {
  QZSTATUS status;
  Bytes out;
  // Holds the room on entry and the bytes needed on return, so it can exceed the bytes in out when
  // the target is too small.
  uint16_t size;
};

class Vmbcs : public testing::Test {
 protected:
  // Regroups the one shared session and returns it, so a pointer from an earlier call sees the new
  // group too.
  VNO_INFO *Group(uint8_t g) {
    VNL_set_info_charset(other_, 256, g);
    return other_;
  }
  UseLibrary lib_;
  Session s_{256}, other_{256};
};

Result Canonical(const char *src, const VNO_INFO *from, const VNO_INFO *to, uint16_t room = 32,
                 uint16_t count = 0xFFFF) {
  uint8_t t[64] = {0};
  Result r;
  r.size = room;
  r.status = VNL_canonical((const uint8_t *)src, count, from, t, &r.size, to);
  // The buffer is zeroed and larger than the room passed, so strlen finds an end even if the
  // service writes no terminator; output containing a zero byte would be cut there.
  r.out.assign(t, t + strlen((char *)t));
  return r;
}

TEST_F(Vmbcs, CanonicalRewritesImplicitCharacters) {
  Session zero(256);
  VNL_set_info_charset(zero, 256, 0);
  EXPECT_EQ((Bytes{'a', 0x01, 0xE9}), Canonical("a\xE9", s_, zero).out);
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xE9
  // escape.
  EXPECT_EQ((Bytes{0xE9, 'b'}), Canonical("\x01\xE9" "b", zero, s_).out);
  // a single-byte character of a double-byte group: its group twice
  VNO_INFO *kana = Group(0x10);
  EXPECT_EQ((Bytes{0x10, 0x10, 0xB1}), Canonical("\xB1", kana, zero).out);
  EXPECT_EQ((Bytes{0xB1}), Canonical("\x10\x10\xB1", zero, kana).out);
  EXPECT_EQ((Bytes{0x82, 0xA0}), Canonical("\x10\x82\xA0", zero, kana).out);
  // Three ASCII bytes plus 0x01 0xE9 need 5 bytes against a room of 4.
  Result small = Canonical("abc\xE9", s_, zero, 4);
  EXPECT_EQ(VNL_TOO_SMALL, small.status);
  EXPECT_EQ(5, small.size);
  EXPECT_EQ((Bytes{'a', 'b', 'c'}), small.out);  // the two-byte character did not fit
  // A target session of another character set is refused, even for plain ASCII text.
  Session latin(82);
  uint16_t size = 8;
  uint8_t t[8];
  EXPECT_EQ(VNL_BAD_ARGUMENT, VNL_canonical((const uint8_t *)"a", 0xFFFF, s_, t, &size, latin));
}

// The count is in characters, or in bytes when bytes is true, which selects the other entry point.
Result Force(const char *src, uint16_t flags, const VNO_INFO *s, uint16_t count = 0xFFFF, bool bytes = false) {
  uint8_t t[64] = {0};
  Result r;
  r.size = 32;
  r.status = bytes ? VNL_b_string_force((const uint8_t *)src, count, t, &r.size, flags, s)
                   : VNL_string_force((const uint8_t *)src, count, t, &r.size, flags, s);
  r.out.assign(t, t + strlen((char *)t));
  return r;
}

TEST_F(Vmbcs, StringForceFlags) {
  // 0x30 joins 0x10 and 0x20, and 0x0C below joins 0x04 and 0x08; each of these flags is accepted
  // alone but not with its partner.
  EXPECT_EQ(VNL_BAD_ARGUMENT, Force("abc", 0x30, s_).status);
  EXPECT_EQ(VNL_BAD_ARGUMENT, Force("abc", 0x0C, s_).status);
  EXPECT_EQ(VNL_BAD_ARGUMENT, Force("abc", 0x80, s_).status);
  EXPECT_EQ(VNL_BAD_ARGUMENT, Force("abc", 0x01, s_).status);  // needs CSID 160
  EXPECT_EQ((Bytes{'A', 'B', 'C'}), Force("abc", 0x20, s_).out);
  EXPECT_EQ((Bytes{'C', 'A', 'F', 0x90}), Force("caf\x82", 0x20, s_).out);  // e acute of group 1
  EXPECT_EQ((Bytes{'c', 'a', 'f', 'e'}), Force("caf\x82", 0x40, s_).out);
  EXPECT_EQ((Bytes{'C', 'A', 'F', 'E'}), Force("caf\x82", 0x60, s_).out);
  EXPECT_EQ((Bytes{'a', 'b'}), Force("abcd", 0x10, s_, 2).out);
  // full-width katakana a to half width and back
  EXPECT_EQ((Bytes{0x10, 0x10, 0xB1}), Force("\x10\x83\x41", 0x08, s_).out);
  EXPECT_EQ((Bytes{0x10, 0x83, 0x41}), Force("\x10\x10\xB1", 0x04, s_).out);
  // counted in bytes: two bytes are one group-1 character, written implied
  EXPECT_EQ((Bytes{0x90}), Force("\x01\x82" "x", 0x20, s_, 2, true).out);
  UseLibrary none("none");
  Session bare(256);
  EXPECT_EQ(VNL_MISSING_TABLE, Force("abc", 0x20, bare).status);
}

Result Rvi(const char *src, uint16_t flags, const VNO_INFO *s) {
  uint8_t t[64] = {0};
  Result r;
  r.size = 32;
  r.status = VNL_string_force_rvi((const uint8_t *)src, 0xFFFF, t, &r.size, flags, s);
  r.out.assign(t, t + strlen((char *)t));
  return r;
}

TEST_F(Vmbcs, RunTimeForm) {
  // Flag 0x2 writes a control character as 0x0F and the character plus 0x20: 0x0D becomes 0x0F
  // 0x2D, which is '-'. Flag 0x1 reverses this.
  EXPECT_EQ((Bytes{'a', 0x0F, '-', 'b'}), Rvi("a\rb", 0x2, s_).out);
  EXPECT_EQ((Bytes{0x0F, '*', 0x0F, ')', 0x0F, ','}), Rvi("\n\t\f", 0x2, s_).out);
  EXPECT_EQ((Bytes{'a', 0x0D, 'b', 0x0A}), Rvi("a\x0F-b\x0F*", 0x1, s_).out);
  EXPECT_EQ((Bytes{0x0D, 0x0A}), Rvi("\x01\r\x01\n", 0x1, s_).out);
  // The first 0xE9 has an explicit group and gains a 0x02 mark; the second has an implied group,
  // which is written out. The mark keeps the two spellings distinct, so the way back can restore
  // the explicit one.
  EXPECT_EQ((Bytes{0x02, 0x01, 0xE9, 0x01, 0xE9}), Rvi("\x01\xE9\xE9", 0x1, s_).out);
  EXPECT_EQ((Bytes{0x01, 0xE9, 'x'}), Rvi("\x02\x01\xE9x", 0x2, s_).out);
  EXPECT_EQ(VNL_BAD_ARGUMENT, Rvi("x", 0x4, s_).status);
}

TEST_F(Vmbcs, ComposeKeys) {
  // Numeric keys are a decimal group and code: 33440 is 0x82A0, giving the two bytes 0x82 0xA0,
  // while 129 fits one byte and so takes the group twice when it is not implied.
  const struct {
    const char *key;
    uint8_t group;
    QZSTATUS status;
    Bytes out;
  } cases[] = {
      {"1-200", 1, VNL_OK, {0xC8}},         {"1-200", 0, VNL_OK, {0x01, 0xC8}},
      {"16-129", 0x10, VNL_OK, {0x81}},     {"16-129", 0, VNL_OK, {0x10, 0x10, 0x81}},
      {"16-33440", 0x10, VNL_OK, {0x82, 0xA0}}, {"16-33440", 0, VNL_OK, {0x10, 0x82, 0xA0}},
      {"24-65", 1, VNL_OK, {0x18, 0x41}},   {"0-65", 1, VNL_BAD_ARGUMENT, {}},
      {"32-65", 1, VNL_BAD_ARGUMENT, {}},   {"5-0", 1, VNL_BAD_ARGUMENT, {}},
      {"e'", 1, VNL_OK, {0x82}},            {"ss", 1, VNL_OK, {0xE1}},
      {"e'", 0, VNL_OK, {0x01, 0x82}},
  };
  for (auto &c : cases) {
    uint8_t t[8] = {0};
    EXPECT_EQ(c.status, VNL_compose_key(c.key, t, Group(c.group))) << c.key << " " << (int)c.group;
    // For a refused key one byte is still examined, so the first byte of the target must have
    // stayed zero.
    EXPECT_EQ(c.out, Bytes(t, t + strnlen((char *)t, c.out.size() ? c.out.size() : 1))) << c.key;
  }
  UseLibrary none("none");
  Session bare(256);
  uint8_t t[4];
  EXPECT_EQ(VNL_MISSING_TABLE, VNL_compose_key("e'", t, bare));
  // The null key is reported as a bad argument although this session also lacks the table, so the
  // argument check takes precedence.
  EXPECT_EQ(VNL_BAD_ARGUMENT, VNL_compose_key(nullptr, t, bare));
  uint16_t g, code;
  EXPECT_EQ(1, VNLINT_scanchar("12", &g, &code));
  EXPECT_EQ(0, VNLINT_scanchar("x-1", &g, &code));
}

TEST_F(Vmbcs, OneCharacterConversions) {
  const struct {
    const char *src;
    uint16_t mode;
    Bytes out;
  } cases[] = {{"a", 0, {'A'}}, {"a", 1, {'a'}}, {"\x82", 2, {0x90}}, {"\x82", 3, {0x82}},
               {"\x10\x83\x41", 1, {0x10, 0x10, 0xB1}}};
  for (auto &c : cases) {
    const uint8_t *p = (const uint8_t *)c.src;
    uint8_t t[8];
    uint16_t size = 6, status;
    VNLINT_convert(&p, 0xFFFF, t, &size, c.mode, &status, s_);
    // Statuses up to LK_JOINED count as a successful lookup.
    EXPECT_LE(status, LK_JOINED) << c.src << " " << c.mode;
    // The returned size bounds the comparison, since this buffer is not zeroed and strlen could
    // not be used.
    EXPECT_EQ(c.out, Bytes(t, t + size)) << c.src << " mode " << c.mode;
  }
}

}  // namespace
