// Support of the internal tests: tables of a generated library by name.
#ifndef TEXTLIB_TESTS_INTERNAL_H
#define TEXTLIB_TESTS_INTERNAL_H

#include <string.h>

#include "fixture.h"
#include "../internal.h"

// Loads the body of the named table from the library in use (null if none).
inline uint8_t *LoadByName(const char *name) {
  uint8_t *block;
  uint16_t count, stride;
  if (qzSTRIGetTableHeaders(&block, &count, &stride)) return nullptr;
  uint8_t *body = nullptr;
  for (uint16_t i = 0; i < count; i++)
    if (strcmp((const char *)block + (size_t)i * stride + TLB_HDR_NAME, name) == 0)
      qzSTRILoadTable(block + (size_t)i * stride, &body);
  qzSTRIFreeTableHeaders();
  return body;
}

// One lookup of a NUL-terminated source: target bytes, status and bytes taken.
struct Lookup {
  std::vector<uint8_t> target;
  uint16_t status = 0, taken = 0, size = 0;
};

inline Lookup Look(const uint8_t *table, const VNO_INFO *s, const void *source, uint16_t room = 32,
                   uint32_t flags = 0) {
  Lookup r;
  uint8_t t[64] = {0};
  const uint8_t *p = (const uint8_t *)source;
  r.size = room;
  r.taken = VNLINT_lookup(&p, 0xFFFF, table, t, &r.size, &r.status, s, flags);
  if (r.status <= LK_JOINED) r.target.assign(t, t + r.size);
  return r;
}

#endif
