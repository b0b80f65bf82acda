// Comparison: binary by unit value, and collating by 32-bit collation values
// (ASCII valued inline, every other character from the collation table).
#include <string.h>

#include "internal.h"

namespace {

// Compares rather than subtracts, because the difference of two 32-bit values need not fit the
// 16-bit result.
int16_t sign(uint32_t a, uint32_t b) { return a == b ? 0 : a > b ? 1 : -1; }

// The settings qzSTRnEqual fixes once for a comparison, with the rule that values one unit.
// value() does not apply mask; its caller does.
struct Collation {
  const VNO_INFO *s;
  bool inlineLetters;
  uint32_t upperWeight;
  uint32_t mask;
  bool digitsLast;

  // The value of the unit at p; last is the value computed before for the
  // same string, kept for a character the table cannot value.
  uint32_t value(const void *p, uint16_t u, uint32_t last) const {
    bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    // Both cases share the top byte: with an upperWeight of 2, "a" is 0x41000001 and "A"
    // 0x41000002, so lower case sorts first and the mask 0xFFFFFFFC makes them equal.
    if (letter && inlineLetters)
      return ((uint32_t)(u & ~0x20) << 24) | (u >= 'a' ? 1 : upperWeight);
    // "9" is 0x39000000, below "A". With digitsLast it becomes 0x69000000, above "Z" at 0x5A000000
    // plus its weight.
    if (u >= '0' && u <= '9') return ((uint32_t)u << 24) + (digitsLast ? 0x30000000 : 0);
    if (u < 0x20 || u > 0x7F || letter) {
      uint32_t v;
      return qzSTRICollVal(s, p, &v) == QZSTR_OK ? v : last;
    }
    // Space, apostrophe and hyphen sort before digits and inline letters; the other ASCII
    // punctuation sorts after them, "!" being 0x7F210000.
    if (u == ' ') return 0x00040000;
    if (u == '\'') return 0x00010000;
    if (u == '-') return 0x00020000;
    return 0x7F000000 | ((uint32_t)u << 16);
  }
};

}  // namespace

QZSTATUS QZAPI qzSTRnCmp(VNO_INFO *s, const void *a, const void *b, uint32_t n, int16_t *result) {
  if (!result) return QZSTR_OK;
  *result = 0;
  if (!a || !b || n == 0) return QZSTR_OK;
  if (sess_wide(s)) {
    uint32_t i = 0;
    uint16_t x = rd16((const uint8_t *)a), y = rd16((const uint8_t *)b);
    // Testing i + 1 against n keeps unit n unread; a shared terminator also ends the loop.
    while (x == y && x && i + 1 < n) {
      i++;
      x = unit_at(a, true, i);
      y = unit_at(b, true, i);
    }
    *result = sign(x, y);
    return QZSTR_OK;
  }
  int c = strncmp((const char *)a, (const char *)b, n);
  *result = c == 0 ? 0 : c > 0 ? 1 : -1;
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRCmp(VNO_INFO *s, const void *a, const void *b, int16_t *result) {
  if (!sess_wide(s)) {
    if (!result) return QZSTR_OK;
    *result = 0;
    if (!a || !b) return QZSTR_OK;
    int c = strcmp((const char *)a, (const char *)b);
    *result = c == 0 ? 0 : c > 0 ? 1 : -1;
    return QZSTR_OK;
  }
  // The largest count leaves the end to a difference or a terminator.
  return qzSTRnCmp(s, a, b, 0xFFFFFFFFu, result);
}

QZSTATUS QZAPI qzSTRnEqual(VNO_INFO *s, const void *a, const void *b, uint16_t options, uint32_t n,
                           int16_t *result) {
  if (!result) return QZSTR_OK;
  *result = 0;
  if (n == 0 || !a || !b) return QZSTR_OK;
  bool wide = sess_wide(s);
  Collation c;
  c.s = s;
  c.inlineLetters = !s || !s->Collate2to1Table;
  c.upperWeight = s && s->CollateTable && s->CollateTable[TLB_HDR_DATA] == 1 ? 0x2000 : 2;
  c.mask = 0xFFFFFFFFu;
  if (options & QZCMP_IGNORE_CASE) c.mask &= 0xFFFFFFFCu;
  if (options & QZCMP_IGNORE_WEIGHTS) c.mask &= 0xFFFFFC03u;
  c.digitsLast = (options & QZCMP_DIGITS_LAST) != 0;
  unsigned unit = wide ? 2 : 1;
  const uint8_t *p = (const uint8_t *)a, *q = (const uint8_t *)b;
  uint32_t va = 0, vb = 0;
  uint16_t ua = unit_at(p, wide, 0), ub = unit_at(q, wide, 0);
  while (n > 0 && ua && ub) {
    // The previous value is passed in, so a character the table cannot value repeats the one
    // before it, or counts as 0 at the start.
    va = c.value(p, ua, va) & c.mask;
    vb = c.value(q, ub, vb) & c.mask;
    if (va != vb) break;
    p += unit;
    q += unit;
    n--;
    ua = unit_at(p, wide, 0);
    ub = unit_at(q, wide, 0);
  }
  // A string ended within the count, so the units themselves decide: the shorter string sorts
  // first, and two terminators are equal.
  if (n > 0 && (!ua || !ub)) {
    va = ua;
    vb = ub;
  }
  *result = sign(va, vb);
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTREqual(VNO_INFO *s, const void *a, const void *b, uint16_t options,
                          int16_t *result) {
  return qzSTRnEqual(s, a, b, options, 65535, result);
}
