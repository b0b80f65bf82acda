// Run-length packing of 16-bit text: one run of units sharing a high byte is
// stored as their low bytes, ended by a zero byte.
#include "internal.h"

QZSTATUS QZAPI qzSTRRunLenEncode(uint8_t *target, const uint16_t **source, uint16_t maxCount,
                                 uint16_t *count, uint16_t *highByte) {
  uint16_t n = 0, h = 0;
  if (target && source && *source) {
    const uint8_t *p = (const uint8_t *)*source;
    h = (uint16_t)(rd16(p) >> 8);
    // A unit whose low byte is 0 would read as the end of the run: it ends
    // the run, and first in the source it is a run of its own.
    uint16_t first = rd16(p);
    if (first && !(first & 0xFF) && maxCount) {
      target[0] = 0;
      n = 1;
    } else {
      for (uint16_t u; n < maxCount && (u = rd16(p + 2 * n)) != 0 && (u >> 8) == h && (u & 0xFF); n++)
        target[n] = (uint8_t)u;
      target[n] = 0;
    }
    *source = (const uint16_t *)(p + 2 * n);
    if (n == 0 && rd16(p) == 0) h = 0;
  }
  if (count) *count = n;
  if (highByte) *highByte = h;
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRRunLenDecode(uint16_t *target, const uint8_t *source, uint16_t maxCount,
                                 uint16_t highByte) {
  if (!target) return QZSTR_OK;
  uint8_t *t = (uint8_t *)target;
  uint16_t n = 0;
  if (source && !source[0] && maxCount == 1 && (highByte & 0xFF)) {
    // the run of one unit whose low byte is 0
    unit_put(t, true, n++, (uint16_t)(highByte << 8));
  }
  for (; source && n < maxCount && source[n]; n++) unit_put(t, true, n, (uint16_t)((highByte << 8) | source[n]));
  unit_put(t, true, n, 0);
  return QZSTR_OK;
}
