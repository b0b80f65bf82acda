// Formatted output: the C library's formatting for 8-bit sessions; for 16-bit
// sessions a parser of the 16-bit format that writes strings and characters
// itself and widens the C library's text of every other conversion.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "internal.h"

namespace {

struct Conversion {
  uint16_t flags = 0;  // 4 space, 8 "#", 2 "+", 1 "-"
  bool hasWidth = false, hasPrecision = false;
  uint16_t width = 0, precision = 0;
  uint16_t prefix = 0;  // 0x20 long, 0x10 short
  uint16_t type = 0;
};

struct Format {
  const uint8_t *p;
  uint16_t at() const { return rd16(p); }
  void step() { p += 2; }
};

bool digit(uint16_t u) { return u >= '0' && u <= '9'; }

uint16_t number(Format &f) {
  uint32_t v = 0;
  while (digit(f.at())) {
    v = v * 10 + (f.at() - '0');
    if (v > 0xFFFF) v = 0xFFFF;
    f.step();
  }
  return (uint16_t)v;
}

}  // namespace

// Each step reads its part of a conversion and answers whether it is still
// valid.
static bool qzSTRISprintfGetFlags(Format &f, Conversion &conv) {
  switch (f.at()) {
    case 0: return false;
    case ' ': conv.flags = 4; f.step(); break;
    case '#': conv.flags = 8; f.step(); break;
    case '+': conv.flags = 2; f.step(); break;
    case '-': conv.flags = 1; f.step(); break;
  }
  return true;
}

static bool qzSTRISprintfGetWidth(Format &f, Conversion &conv) {
  if (digit(f.at())) {
    conv.hasWidth = true;
    conv.width = number(f);
  }
  return true;
}

static bool qzSTRISprintfGetPrecision(Format &f, Conversion &conv) {
  if (f.at() == '.') {
    f.step();
    if (digit(f.at())) {
      conv.hasPrecision = true;
      conv.precision = number(f);
    }
  }
  return true;
}

static bool qzSTRISprintfGetPrefix(Format &f, Conversion &conv) {
  switch (f.at()) {
    case 0: return false;
    case 'l': case 'L': conv.prefix = 0x20; f.step(); break;
    case 'h': conv.prefix = 0x10; f.step(); break;
  }
  return true;
}

static bool qzSTRISprintfGetType(Format &f, Conversion &conv) {
  uint16_t u = f.at();
  if (!u || u > 0x7F || !strchr("diouxXefgEGcsnp", (char)u)) return false;
  conv.type = u;
  f.step();
  return true;
}

struct Output {
  uint8_t *t;
  uint32_t n = 0;
  void put(uint16_t u) { unit_put(t, true, n++, u); }
};

// Writes a 16-bit string by the rules of "s".
static void put_string(Output &out, const Conversion &conv, const uint8_t *str) {
  size_t len = str ? unit_len(str, true) : 0;
  if (!conv.hasWidth && !conv.hasPrecision) {
    for (size_t i = 0; i < len; i++) out.put(rd16(str + 2 * i));
    return;
  }
  size_t n = conv.hasPrecision && conv.precision < len ? conv.precision : len;
  if (conv.flags == 1) {
    for (size_t i = 0; i < n; i++) out.put(rd16(str + 2 * i));
    for (size_t i = n; conv.hasWidth && i < conv.width; i++) out.put(' ');
    return;
  }
  for (size_t i = n; conv.hasWidth && i < conv.width; i++) out.put(' ');
  for (size_t i = 0; i < n; i++) out.put(rd16(str + 2 * i));
}

// Writes one conversion; from/to delimit its text after "%".
static void qzSTRISprintfOutput(Output &out, const Conversion &conv, const uint8_t *from,
                                const uint8_t *to, va_list *ap) {
  bool real = strchr("efgEG", (char)conv.type) != nullptr;
  if (conv.type == 's') {
    put_string(out, conv, (const uint8_t *)va_arg(*ap, const uint16_t *));
    return;
  }
  if (conv.type == 'c') {
    uint8_t one[4] = {0};
    unit_put(one, true, 0, (uint16_t)va_arg(*ap, unsigned int));
    put_string(out, conv, one);
    return;
  }
  if (conv.type == 'n') {
    // A count written through the argument list is a write to wherever the
    // caller's arguments point: it is taken and ignored.
    (void)va_arg(*ap, void *);
    return;
  }
  // The 8-bit conversion; "L" would ask for a long double, which the
  // argument list does not hold.
  std::string c8 = "%";
  for (const uint8_t *q = from; q < to; q += 2)
    if (!(real && rd16(q) == 'L')) c8 += (char)rd16(q);
  std::string text;
  int need;
  if (real) {
    double v = va_arg(*ap, double);
    need = snprintf(nullptr, 0, c8.c_str(), v);
    if (need > 0) {
      text.resize((size_t)need + 1);
      snprintf(&text[0], text.size(), c8.c_str(), v);
    }
  } else {
    unsigned int v = va_arg(*ap, unsigned int);
    need = snprintf(nullptr, 0, c8.c_str(), v);
    if (need > 0) {
      text.resize((size_t)need + 1);
      snprintf(&text[0], text.size(), c8.c_str(), v);
    }
  }
  for (int i = 0; i < need; i++) out.put((uint8_t)text[i]);
}

// True when an 8-bit format holds a "%n" conversion.
static bool has_count_conversion(const char *f) {
  for (; *f; f++) {
    if (*f != '%') continue;
    f++;
    if (*f == '%') continue;
    while (*f && strchr("-+ #0123456789.*lhLI", *f)) f++;
    if (*f == 'n') return true;
    if (!*f) break;
  }
  return false;
}

QZSTATUS QZAPI qzSTRSprintf(VNO_INFO *s, uint16_t *length, void *target, const void *format, ...) {
  if (length) *length = 0;
  if (!target || !format) return QZSTR_FAILED;
  va_list ap;
  va_start(ap, format);
  uint32_t n;
  if (!sess_wide(s)) {
    if (has_count_conversion((const char *)format)) {
      va_end(ap);
      *(char *)target = 0;
      return QZSTR_FAILED;
    }
    int r = vsprintf((char *)target, (const char *)format, ap);
    n = r > 0 ? (uint32_t)r : 0;
  } else {
    Output out{(uint8_t *)target};
    Format f{(const uint8_t *)format};
    while (f.at()) {
      if (f.at() != '%') {
        out.put(f.at());
        f.step();
        continue;
      }
      f.step();
      const uint8_t *start = f.p;
      Conversion conv;
      if (qzSTRISprintfGetFlags(f, conv) && qzSTRISprintfGetWidth(f, conv) &&
          qzSTRISprintfGetPrecision(f, conv) && qzSTRISprintfGetPrefix(f, conv) &&
          qzSTRISprintfGetType(f, conv)) {
        qzSTRISprintfOutput(out, conv, start, f.p, &ap);
      } else {
        out.put('%');
        f.p = start;
      }
    }
    unit_put(out.t, true, out.n, 0);
    n = out.n;
  }
  va_end(ap);
  if (length) *length = (uint16_t)(n > 0xFFFF ? 0xFFFF : n);
  return n ? QZSTR_OK : QZSTR_FAILED;
}
