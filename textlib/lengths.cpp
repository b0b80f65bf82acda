// Lengths and sizes in the session's unit.
#include "internal.h"

QZSTATUS QZAPI qzSTRLen(VNO_INFO *s, const void *string, uint32_t *length) {
  if (length) *length = (uint32_t)unit_len(string, sess_wide(s));
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRLenBytes(VNO_INFO *s, const void *string, uint32_t *bytes) {
  if (bytes) *bytes = (uint32_t)(unit_len(string, sess_wide(s)) + 1) * sess_unit(s);
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRnLenBytes(VNO_INFO *s, const void *string, uint32_t n, uint32_t *bytes) {
  if (!bytes) return QZSTR_OK;
  bool wide = sess_wide(s);
  uint32_t len = 0;
  // counts at most n units, so an unterminated buffer of n units is fine
  while (len < n && string && unit_at(string, wide, len)) len++;
  uint32_t units = len + 1 < n ? len + 1 : n;
  *bytes = units * sess_unit(s);
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRSizeofNull(VNO_INFO *s, uint16_t *size) {
  if (size) *size = (uint16_t)sess_unit(s);
  return QZSTR_OK;
}
