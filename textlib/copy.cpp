// Copying and joining strings in the session's unit.
#include <string.h>

#include "internal.h"

QZSTATUS QZAPI qzSTRCpy(VNO_INFO *s, void *target, const void *source) {
  if (!target || !source) return QZSTR_OK;
  if (!sess_wide(s)) {
    strcpy((char *)target, (const char *)source);
    return QZSTR_OK;
  }
  // The length is in units, so one is added for the terminator before doubling to bytes.
  memmove(target, source, (unit_len(source, true) + 1) * 2);
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRnCpy(VNO_INFO *s, void *target, const void *source, uint32_t n) {
  if (!target || !source) return QZSTR_OK;
  if (!sess_wide(s)) {
    strncpy((char *)target, (const char *)source, n);
    return QZSTR_OK;
  }
  uint32_t i = 0;
  // Keeps the strncpy rule for 16-bit units: exactly n units are written. With n = 4, "ab" is
  // padded with two zeros, while "abcd" gets no terminator.
  for (; i < n; i++) {
    uint16_t u = unit_at(source, true, i);
    if (!u) break;
    unit_put(target, true, i, u);
  }
  for (; i < n; i++) unit_put(target, true, i, 0);
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRCat(VNO_INFO *s, void *target, const void *source) {
  if (!target || !source) return QZSTR_OK;
  bool wide = sess_wide(s);
  // The length in units is scaled to bytes, so the copy begins on the old terminator and
  // overwrites it.
  return qzSTRCpy(s, (uint8_t *)target + unit_len(target, wide) * sess_unit(s), source);
}

QZSTATUS QZAPI qzSTRnCat(VNO_INFO *s, void *target, const void *source, uint32_t n) {
  if (!target || !source) return QZSTR_OK;
  if (!sess_wide(s)) {
    strncat((char *)target, (const char *)source, n);
    return QZSTR_OK;
  }
  size_t at = unit_len(target, true);
  uint32_t i = 0;
  for (; i < n; i++) {
    uint16_t u = unit_at(source, true, i);
    if (!u) break;
    unit_put(target, true, at + i, u);
  }
  // A terminator is written even when n cuts the source, so the target needs room for its own
  // length plus n + 1 units.
  unit_put(target, true, at + i, 0);
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRTerm(VNO_INFO *s, void *position) {
  if (position) unit_put(position, sess_wide(s), 0, 0);
  return QZSTR_OK;
}
