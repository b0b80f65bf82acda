// Conversions of strings to numbers, through the process-wide work buffer for
// 16-bit strings and qzSTRAtof.
#include <stdlib.h>
#include <string.h>

#include "internal.h"

namespace {

enum { kConvBuff = 256 };
// qzsConvBuff: shared by the whole process (conversions are not reentrant).
char qzsConvBuff[kConvBuff];

// Copies a string into the work buffer as bytes, replacing the decimal
// character by ".". A 16-bit string stops at its first unit above 0x7F. The
// copy is bounded by the buffer: a longer text is converted from its first
// 255 characters.
const char *to_buffer(VNO_INFO *s, const void *string, int decimal) {
  bool wide = sess_wide(s);
  size_t i = 0;
  for (; i < kConvBuff - 1; i++) {
    uint16_t u = unit_at(string, wide, i);
    if (!u || (wide && u > 0x7F)) break;
    qzsConvBuff[i] = decimal >= 0 && u == (uint16_t)decimal ? '.' : (char)u;
  }
  qzsConvBuff[i] = 0;
  return qzsConvBuff;
}

}  // namespace

QZSTATUS QZAPI qzSTRAtoi(VNO_INFO *s, const void *string, int32_t *value) {
  if (!value) return QZSTR_OK;
  *value = 0;
  if (!string) return QZSTR_OK;
  *value = atoi(sess_wide(s) ? to_buffer(s, string, -1) : (const char *)string);
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRAtol(VNO_INFO *s, const void *string, int32_t *value) {
  if (!value) return QZSTR_OK;
  *value = 0;
  if (!string) return QZSTR_OK;
  *value = (int32_t)atol(sess_wide(s) ? to_buffer(s, string, -1) : (const char *)string);
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRAtof(VNO_INFO *s, const void *string, double *value, const void *decimalChar) {
  if (!value) return QZSTR_OK;
  *value = 0;
  if (!string) return QZSTR_OK;
  int decimal = decimalChar ? unit_at(decimalChar, sess_wide(s), 0) : -1;
  *value = atof(to_buffer(s, string, decimal));
  return QZSTR_OK;
}
