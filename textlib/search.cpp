// Searching strings and the tokenizer, in the session's unit.
#include <string.h>

#include "internal.h"

namespace {

// The tokenizer's saved position, one per process.
void *pStrLast;

// The end of the set is tested before the match, so a zero unit is never a member.
bool in_set(const void *set, bool wide, uint16_t u) {
  for (size_t i = 0;; i++) {
    uint16_t c = unit_at(set, wide, i);
    if (!c) return false;
    if (c == u) return true;
  }
}

// Counts leading units, not bytes: those in the set when inside is true, those outside it when
// false. Callers multiply by sess_unit to move a byte pointer.
uint32_t span(VNO_INFO *s, const void *string, const void *set, bool inside) {
  bool wide = sess_wide(s);
  if (!wide)
    return (uint32_t)(inside ? strspn((const char *)string, (const char *)set)
                             : strcspn((const char *)string, (const char *)set));
  uint32_t n = 0;
  // The zero test comes first because in_set reports 0 as absent, which would carry an
  // inside=false scan past the terminator.
  for (uint16_t u; (u = unit_at(string, true, n)) != 0 && in_set(set, true, u) == inside;) n++;
  return n;
}

}  // namespace

QZSTATUS QZAPI qzSTRChr(VNO_INFO *s, void **string, const uint16_t *character) {
  if (!string || !*string || !character) return QZSTR_OK;
  if (!sess_wide(s)) {
    *string = (void *)strchr((const char *)*string, (uint8_t)*character);
    return QZSTR_OK;
  }
  uint8_t *p = (uint8_t *)*string;
  for (;; p += 2) {
    uint16_t u = rd16(p);
    // Comparing before the end test lets a search for 0 return the terminator's position, as
    // strchr does.
    if (u == *character) break;
    if (!u) {
      p = nullptr;
      break;
    }
  }
  *string = p;
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRrChr(VNO_INFO *s, void **string, const uint16_t *character) {
  if (!string || !*string || !character) return QZSTR_OK;
  if (!sess_wide(s)) {
    *string = (void *)strrchr((const char *)*string, (uint8_t)*character);
    return QZSTR_OK;
  }
  uint8_t *base = (uint8_t *)*string;
  size_t len = unit_len(base, true);
  // len leaves out the terminator, so the backward loop below would never meet it.
  if (*character == 0) {
    *string = base + 2 * len;
    return QZSTR_OK;
  }
  for (size_t i = len; i-- > 0;)
    if (rd16(base + 2 * i) == *character) {
      *string = base + 2 * i;
      return QZSTR_OK;
    }
  *string = nullptr;
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRcSpn(VNO_INFO *s, const void *string, const void *set, uint32_t *count) {
  if (count) *count = string && set ? span(s, string, set, false) : 0;
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRSpn(VNO_INFO *s, const void *string, const void *set, uint32_t *count) {
  if (count) *count = string && set ? span(s, string, set, true) : 0;
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRStr(VNO_INFO *s, void **string, const void *pattern) {
  if (!string || !*string || !pattern) return QZSTR_OK;
  if (!sess_wide(s)) {
    *string = (void *)strstr((const char *)*string, (const char *)pattern);
    return QZSTR_OK;
  }
  uint8_t *base = (uint8_t *)*string;
  size_t len = unit_len(base, true), plen = unit_len(pattern, true);
  // An empty pattern matches at the start, so *string stays as it is.
  if (plen == 0) return QZSTR_OK;
  if (plen > len) {
    *string = nullptr;
    return QZSTR_OK;
  }
  uint16_t first = unit_at(pattern, true, 0);
  // With len 5 and plen 2, i runs from 0 to 3, the last place where the pattern still fits.
  for (size_t i = 0; i + plen <= len; i++) {
    if (rd16(base + 2 * i) != first) continue;
    int16_t r;
    qzSTRnCmp(s, base + 2 * i, pattern, (uint32_t)plen, &r);
    if (r == 0) {
      *string = base + 2 * i;
      return QZSTR_OK;
    }
  }
  *string = nullptr;
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRPbrk(VNO_INFO *s, void **string, const void *set) {
  if (!string || !*string || !set) return QZSTR_OK;
  // The span stops at a member of the set or at the terminator; the unit found there decides
  // between a pointer and null.
  uint32_t n = span(s, *string, set, false);
  uint8_t *p = (uint8_t *)*string + n * sess_unit(s);
  *string = unit_at(p, sess_wide(s), 0) ? p : nullptr;
  return QZSTR_OK;
}

// Pass a string to start and a null *string to continue. The text is cut in place, so it must be
// writable and outlive the calls.
QZSTATUS QZAPI qzSTRTok(VNO_INFO *s, void **string, const void *delimiters) {
  if (!string || !delimiters) return QZSTR_NOT_FOUND;
  uint8_t *p = (uint8_t *)(*string ? *string : pStrLast);
  if (!p) return QZSTR_NOT_FOUND;
  bool wide = sess_wide(s);
  unsigned unit = sess_unit(s);
  // Skipping leading delimiters means no empty tokens: "a,,b" split at "," gives "a", "b", then
  // QZSTR_NOT_FOUND.
  p += span(s, p, delimiters, true) * unit;
  if (!unit_at(p, wide, 0)) {
    pStrLast = nullptr;
    *string = nullptr;
    return QZSTR_NOT_FOUND;
  }
  uint8_t *end = p + span(s, p, delimiters, false) * unit;
  // A token ended by the terminator leaves the saved position on it, so the next call finds
  // nothing instead of reading beyond the string.
  pStrLast = end;
  if (unit_at(end, wide, 0)) {
    unit_put(end, wide, 0, 0);
    pStrLast = end + unit;
  }
  *string = p;
  return QZSTR_OK;
}
