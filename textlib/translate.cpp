// Translation between character sets, case, width and accent conversion, and
// the one-character lookups (properties, collation values) the other sources use.
#include <ctype.h>
#include <string.h>

#include <new>

#include "internal.h"

namespace {

enum { kXlateWork = 26 };

bool xlate_wide(const VNO_INFO *s) { return s->CSID >= 0xA0 && s->CSID <= 0xCF; }

bool multibyte(const VNO_INFO *s) {
  switch (s->CSID) {
    case 18: case 24: case 26: case 27: case 97: case QZCSID_VMBCS: return true;
    default: return false;
  }
}

// Writes bytes at the target's end when they fit whole; the need grows anyway.
struct Out {
  uint8_t *base;
  uint32_t room, used = 0, need = 0;
  void put(const uint8_t *p, uint32_t n) {
    if (used + n <= room && need == used) {
      uint8_t *t = base + used;
      if (n == 2) {
        t[0] = p[0];
        t[1] = p[1];
      } else {
        for (uint32_t i = 0; i < n; i++) t[i] = p[i];
      }
      used += n;
    }
    need += n;
  }
  // A run of 16-bit ASCII units, written as their low bytes.
  void narrow(const uint8_t *p, uint32_t n) {
    if (used + n > room || need != used) {
      for (uint32_t i = 0; i < n; i++) put(p + 2 * i, 1);
      return;
    }
    for (uint32_t i = 0; i < n; i++) base[used + i] = p[2 * i];
    used += n;
    need += n;
  }
  // A run of ASCII bytes, widened to 16-bit units when wide.
  void run(const uint8_t *p, uint32_t n, bool wide) {
    uint32_t bytes = wide ? 2 * n : n;
    if (used + bytes > room || need != used) {
      // what fits, unit by unit
      for (uint32_t i = 0; i < n; i++) {
        uint8_t u[2] = {p[i], 0};
        put(u, wide ? 2 : 1);
      }
      return;
    }
    uint8_t *t = base + used;
    if (wide) {
      uint32_t i = 0;
      for (; i + 4 <= n; i += 4) {
        uint32_t w;
        memcpy(&w, p + i, 4);
        uint32_t lo = (w & 0xFF) | ((w & 0xFF00) << 8), hi = ((w >> 16) & 0xFF) | ((w >> 8) & 0xFF0000);
        memcpy(t + 2 * i, &lo, 4);
        memcpy(t + 2 * i + 4, &hi, 4);
      }
      for (; i < n; i++) {
        t[2 * i] = p[i];
        t[2 * i + 1] = 0;
      }
    } else {
      memcpy(t, p, n);
    }
    used += bytes;
    need += bytes;
  }
};

// One character looked up by the session's own reading, or by its 16-bit
// unit in a 16-bit session. *ok when the lookup took place.
uint16_t lookup_first(const VNO_INFO *s, const uint8_t *table, const void *character, bool *ok,
                      uint8_t *t, uint16_t *size) {
  *ok = false;
  if (!table || !character) return 0;
  VNO_INFO keyed{};
  const VNO_INFO *reader = s;
  if (sess_wide(s)) {
    keyed.CSID = CSID_KEY_UNIT;
    reader = &keyed;
  }
  const uint8_t *p = (const uint8_t *)character;
  uint16_t status;
  VNLINT_lookup(&p, 0xFFFF, table, t, size, &status, reader, 0);
  if (status > LK_JOINED) return 0;
  *ok = true;
  return sess_wide(s) ? (*size >= 2 ? rd16(t) : t[0]) : (*size ? t[0] : 0);
}

// Converts a string in place through a table, ASCII through the C library
// (or not at all without one). Multi-byte sets step by whole characters and
// keep a character whose conversion would change its length.
void map_in_place(const VNO_INFO *s, void *string, const uint8_t *table, int (*ascii)(int),
                  bool zeroKeeps) {
  if (!s || !string) return;
  uint8_t t[32];
  if (sess_wide(s)) {
    for (uint8_t *p = (uint8_t *)string; rd16(p); p += 2) {
      uint16_t u = rd16(p);
      if (u >= 0x20 && u <= 0x7F) {
        if (ascii) unit_put(p, true, 0, (uint16_t)ascii(u));
        continue;
      }
      bool ok;
      uint16_t size = sizeof t;
      uint16_t v = lookup_first(s, table, p, &ok, t, &size);
      if (ok && size >= 2 && !(zeroKeeps && v == 0)) unit_put(p, true, 0, v);
    }
    return;
  }
  bool whole = multibyte(s);
  for (uint8_t *p = (uint8_t *)string; *p;) {
    if (*p >= 0x20 && *p <= 0x7F) {
      if (ascii) *p = (uint8_t)ascii(*p);
      p++;
      continue;
    }
    uint16_t taken = 1;
    if (table) {
      const uint8_t *q = p;
      uint16_t size = sizeof t, status;
      taken = VNLINT_lookup(&q, 0xFFFF, table, t, &size, &status, s, 0);
      if (!whole || taken == 0) taken = 1;
      bool ok = status <= LK_JOINED && size && !(zeroKeeps && t[0] == 0);
      if (ok && (!whole || size == taken)) memcpy(p, t, whole ? size : 1);
    } else if (whole && VNLINT_sizenonascii(*p, s)) {
      taken = VNLINT_sizenonascii(*p, s);
    }
    // never step past the terminator
    for (uint16_t i = 0; i < taken && *p; i++) p++;
  }
}

// Four bytes 0x20-0x7F: every byte below 0x80, and at least 0x20 (adding
// 0x60 sets its top bit).
inline bool ascii4(uint32_t x) {
  return !(x & 0x80808080u) && ((x + 0x60606060u) & 0x80808080u) == 0x80808080u;
}

// Length of the run of bytes 0x20-0x7F at p, at most max; four at a time
// where the words are aligned (an aligned word never reaches past the page
// that holds the string's terminator).
uint32_t ascii_run(const uint8_t *p, uint32_t max) {
  uint32_t n = 0;
  while (n < max && ((uintptr_t)(p + n) & 3) && p[n] >= 0x20 && p[n] <= 0x7F) n++;
  if ((uintptr_t)(p + n) & 3) return n;
  while (n + 4 <= max) {
    uint32_t w;
    memcpy(&w, p + n, 4);
    if (!ascii4(w)) break;
    n += 4;
  }
  while (n < max && p[n] >= 0x20 && p[n] <= 0x7F) n++;
  return n;
}

// The common characters in one tight loop, written straight into the
// target while it has room: ASCII (bytes, or units when asciiFromUnicode)
// and what the cursor's leading subtables hold. Stops at the first
// character that needs more (the terminator, a possible combining mark, a
// key the interpreter must walk for); *p and *left move past what was done.
// Everything the loops read is copied into locals first: stores through the
// target's byte pointer would otherwise make the compiler reload it.
struct Span {
  const VNLINT_CURSOR *cursor;
  const VNO_INFO *source;
  bool srcWide, tgtWide, asciiFromUnicode, asciiKept, limited;
};

// The loop of byte_span for a double-byte set into 16-bit units, when the
// lead-byte data and the leading subtables are direct indexes of 2-byte
// targets; on its own so that its values stay in registers. Translates at
// most `most` characters and returns how many; p moves past them.
template <bool OneStep>
__attribute__((noinline)) uint32_t double_units(const uint8_t *&p, uint8_t *w, uint32_t most,
                                                const VNLINT_CURSOR *c) {
  const VNLINT_DIRECT lead = c->lead;
  const uint8_t *leadData = lead.data;
  // the lead-byte entry of byte b is (leadBase + b) * step, when leadBase + b <= leadSpan
  const uint32_t leadBase = ((uint32_t)c->leadGroup << 8) - lead.low, leadSpan = lead.high - lead.low;
  const uint32_t leadStep = OneStep ? 1 : lead.step;
  const unsigned subs = c->subs;
  // a target is no hit when its first byte is zero (and, with wideZero, its second)
  const uint32_t missMask = c->wideZero ? 0xFFFF : 0xFF;
  const uint8_t *q = p;
  uint8_t *o = w;
  // The subtable of the last character is tried first: a text's characters
  // mostly come from a few rows.
  const VNLINT_DIRECT *last = &c->direct[0];
  uint32_t i = 0;
  for (; i < most; i++) {
    uint32_t b = q[0];
    if (b - 0x20 < 0x60) {
      uint16_t unit = (uint16_t)b;
      memcpy(o, &unit, 2);
      o += 2;
      q++;
      continue;
    }
    // The terminator is no lead byte and has a zero target; the byte after a
    // lead byte is read only then, and a lone lead byte before the terminator
    // goes to the interpreter.
    uint32_t lk = leadBase + b;
    if (lk > leadSpan) break;
    uint32_t key = b;
    unsigned taken = 1;
    if (leadData[lk * leadStep]) {
      uint32_t trail = q[1];
      if (!trail) break;
      key = b << 8 | trail;
      taken = 2;
    }
    const VNLINT_DIRECT *d = last;
    if (key - d->low > d->high - d->low) {
      d = nullptr;
      for (unsigned j = 0; j < subs; j++)
        if (key - c->direct[j].low <= c->direct[j].high - c->direct[j].low) {
          d = &c->direct[j];
          break;
        }
      // not held here: the interpreter decides
      if (!d) break;
      last = d;
    }
    uint16_t unit;
    memcpy(&unit, d->data + (key - d->low) * 2, 2);
    if (!(unit & missMask)) break;
    memcpy(o, &unit, 2);
    o += 2;
    q += taken;
  }
  p = q;
  return i;
}

// 8-bit source. Whole words of ASCII are read only where aligned (an aligned
// word never reaches past the page that holds the terminator).
// ASCII bytes are copied as they are only when the table keeps them (asciiKept).
template <bool Wide>
uint8_t *byte_span(const VNLINT_CURSOR &c, const VNO_INFO *s, bool asciiKept, const uint8_t *&p,
                   uint32_t &n, uint8_t *w, uint8_t *end) {
  const ptrdiff_t unit = Wide ? 2 : 1;
  unsigned taken;
  // When the first subtable holds every byte and keeps ASCII as it is, each
  // byte is read from it alike, with no branch on its kind.
  const uint8_t *table = c.direct[0].data;
  bool whole = c.byteTable && c.width == unit;
  bool doubles = asciiKept && Wide && c.reader == FAST_DOUBLE && c.width == 2 && c.lead.data && c.zeroMisses;
  for (unsigned j = 0; doubles && j < c.subs; j++) doubles = !c.direct[j].keylen && c.direct[j].step == 2;
  while (n && end - w >= 2) {
    if (doubles) {
      uint32_t most = (uint32_t)((end - w) / 2);
      if (most > n) most = n;
      // a character it leaves goes to the interpreter, then the loop resumes
      uint32_t i = c.lead.step == 1 ? double_units<true>(p, w, most, &c) : double_units<false>(p, w, most, &c);
      n -= i;
      w += 2 * i;
      break;
    }
    if (whole) {
      // as many bytes as the count and the room allow; a zero target (the
      // terminator's among them) is left to the interpreter
      uint32_t most = (uint32_t)((end - w) / unit), i = 0;
      if (most > n) most = n;
      if (Wide) {
        // four bytes at a time from a 4-byte boundary (an aligned read stays
        // in the terminator's page), up to the first zero target among them
        for (; i < most && ((uintptr_t)(p + i) & 3); i++) {
          const uint8_t *e = table + 2 * p[i];
          if (!e[0]) break;
          memcpy(w + 2 * i, e, 2);
        }
        if (!((uintptr_t)(p + i) & 3)) {
          for (; i + 4 <= most; i += 4) {
            uint32_t x;
            memcpy(&x, p + i, 4);
            uint16_t v0, v1, v2, v3;
            memcpy(&v0, table + 2 * (x & 0xFF), 2);
            memcpy(&v1, table + 2 * ((x >> 8) & 0xFF), 2);
            memcpy(&v2, table + 2 * ((x >> 16) & 0xFF), 2);
            memcpy(&v3, table + 2 * (x >> 24), 2);
            uint32_t a = v0 | (uint32_t)v1 << 16, b = v2 | (uint32_t)v3 << 16;
            // a first byte of zero in either half of a or b
            if ((((a & 0x00FF00FFu) - 0x00010001u) | ((b & 0x00FF00FFu) - 0x00010001u)) & 0x80008000u) break;
            memcpy(w + 2 * i, &a, 4);
            memcpy(w + 2 * i + 4, &b, 4);
          }
        }
      }
      for (; i < most; i++) {
        const uint8_t *e = table + unit * p[i];
        if (!e[0]) break;
        if (Wide) {
          uint16_t v;
          memcpy(&v, e, 2);
          memcpy(w + 2 * i, &v, 2);
        } else {
          w[i] = e[0];
        }
      }
      p += i;
      n -= i;
      w += unit * i;
      break;
    } else if (asciiKept && !((uintptr_t)p & 3)) {
      uint32_t x;
      while (n >= 4 && end - w >= 4 * unit && (memcpy(&x, p, 4), ascii4(x))) {
        if (Wide) {
          uint32_t lo = (x & 0xFF) | ((x & 0xFF00) << 8), hi = ((x >> 16) & 0xFF) | ((x >> 8) & 0xFF0000);
          memcpy(w, &lo, 4);
          memcpy(w + 4, &hi, 4);
        } else {
          memcpy(w, &x, 4);
        }
        w += 4 * unit;
        p += 4;
        n -= 4;
      }
      if (!n || end - w < 2) break;
    }
    uint8_t b = *p;
    if (asciiKept && b >= 0x20 && b <= 0x7F) {
      w[0] = b;
      if (Wide) w[1] = 0;
      w += unit;
      p++;
    } else {
      uint16_t size = VNLINT_lookup_fast(&c, p, w, &taken, s);
      if (!size) break;
      w += size;
      p += taken;
    }
    n--;
  }
  return w;
}

// Two units 0x20-0x7F in one 32-bit word.
inline bool ascii2(uint32_t x) {
  return !(x & 0xFF80FF80u) && ((x + 0x00600060u) & 0x00800080u) == 0x00800080u;
}

// The loop of unit_span over a direct index from unit 0 of 1-byte targets,
// on its own so that its few values (the marks' floor among them) stay in
// registers: the units translated.
__attribute__((noinline)) uint32_t narrow_units(const uint8_t *p, uint8_t *w, uint32_t most,
                                                const uint8_t *index, uint32_t high,
                                                uint32_t floor, const VNLINT_CURSOR *c) {
  // units read as machine words (x86: little-endian, any alignment)
  auto unit = [](const uint8_t *q) {
    uint16_t v;
    memcpy(&v, q, 2);
    return (uint32_t)v;
  };
  uint8_t *o = w, *stop = w + most;
  // Four units at a time from an 8-byte boundary (an aligned read never passes
  // the terminator's page), while they and the unit after them lie below a
  // power of two that is neither past the index nor at a possible mark; one
  // at a time up to the next boundary otherwise.
  uint32_t block = 1;
  while (block * 2 <= floor && block * 2 <= high + 1 && block < 0x8000) block *= 2;
  for (;;) {
    do {
      if (o >= stop) return (uint32_t)(o - w);
      uint32_t u = unit(p);
      if (u > high) return (uint32_t)(o - w);
      uint8_t b = index[u];
      if (!b) return (uint32_t)(o - w);
      uint32_t next = unit(p + 2);
      if (next >= floor && VNLINT_maybe_mark(c, next)) return (uint32_t)(o - w);
      *o++ = b;
      p += 2;
    } while ((uintptr_t)p & 7);
    const uint32_t above = (~(block - 1) & 0xFFFF) * 0x10001u;
    while (stop - o >= 4) {
      uint64_t q;
      memcpy(&q, p, 8);
      uint32_t lo = (uint32_t)q, hi = (uint32_t)(q >> 32);
      if ((lo | hi) & above) break;
      uint32_t four = index[lo & 0xFFFF] | (uint32_t)index[lo >> 16] << 8 |
                      (uint32_t)index[hi & 0xFFFF] << 16 | (uint32_t)index[hi >> 16] << 24;
      // a zero target (the terminator's among them) is left to the loop above;
      // without one the string goes on past these four
      if ((four - 0x01010101u) & ~four & 0x80808080u) break;
      uint32_t next = unit(p + 8);
      if (next >= floor && VNLINT_maybe_mark(c, next)) break;
      memcpy(o, &four, 4);
      o += 4;
      p += 8;
    }
  }
}

// 16-bit source; ASCII units are narrowed when the table keeps them as they
// are, unless the unit after one may be a combining mark. Pairs of units are
// read as aligned words (which never pass the terminator's page).
uint8_t *unit_span(const VNLINT_CURSOR &c, const VNO_INFO *s, bool ascii, const uint8_t *&p,
                   uint32_t &n, uint8_t *w, uint8_t *end) {
  uint32_t floor = s->UnicodeNSMTable ? c.nsmFloor : 0x10000;
  bool pairs = ascii && floor > 0x7F;
  unsigned taken;
  // Into an 8-bit set whose first subtable is a direct index from unit 0,
  // each unit is read from it alike, ASCII or not.
  const VNLINT_DIRECT d = c.direct[0];
  bool direct = !d.keylen && c.width == 1 && d.low == 0 && d.step == 1;
  while (n && end - w >= 2) {
    if (direct) {
      // a unit is read once: as the one after its predecessor, then as a key;
      // a unit with a zero target (the terminator among them) ends the loop
      // before the unit after it is read
      uint32_t most = (uint32_t)(end - w) - 1;
      if (most > n) most = n;
      uint32_t i = narrow_units(p, w, most, d.data, d.high, floor, &c);
      p += 2 * i;
      n -= i;
      w += i;
      if (!n || end - w < 2 || !rd16(p)) break;
    } else if (pairs && !((uintptr_t)p & 3)) {
      uint32_t x;
      // the unit after a pair is read too: it lies before the terminator or is it
      while (n >= 2 && end - w >= 2 && (memcpy(&x, p, 4), ascii2(x)) &&
             !(rd16(p + 4) >= floor && VNLINT_maybe_mark(&c, rd16(p + 4)))) {
        w[0] = (uint8_t)x;
        w[1] = (uint8_t)(x >> 16);
        w += 2;
        p += 4;
        n -= 2;
      }
      if (!n || end - w < 2) break;
    }
    uint16_t u = rd16(p);
    if (ascii && u >= 0x20 && u <= 0x7F) {
      if (rd16(p + 2) >= floor && VNLINT_maybe_mark(&c, rd16(p + 2))) break;
      *w++ = (uint8_t)u;
      p += 2;
    } else {
      uint16_t size = VNLINT_lookup_fast(&c, p, w, &taken, s);
      if (!size) break;
      w += size;
      p += taken;
    }
    n--;
  }
  return w;
}

void fast_span(const Span &sp, const uint8_t **pp, uint32_t *leftp, Out &out) {
  const VNLINT_CURSOR c = *sp.cursor;
  if (out.need != out.used || c.reader == FAST_NONE) return;
  uint8_t *start = out.base + out.used, *end = out.base + out.room, *w;
  const uint8_t *p = *pp;
  uint32_t n = sp.limited ? *leftp : 0xFFFFFFFFu;
  if (sp.srcWide)
    w = unit_span(c, sp.source, sp.asciiFromUnicode, p, n, start, end);
  else if (sp.tgtWide)
    w = byte_span<true>(c, sp.source, sp.asciiKept, p, n, start, end);
  else
    w = byte_span<false>(c, sp.source, sp.asciiKept, p, n, start, end);
  out.used += (uint32_t)(w - start);
  out.need += (uint32_t)(w - start);
  *pp = p;
  if (sp.limited) *leftp = n;
}

bool flags_ok(uint16_t flags) {
  uint16_t f = flags & (XF_COUNTED | XF_TERMINATE | XF_PAD);
  return f && f != (XF_COUNTED | XF_TERMINATE | XF_PAD);
}

// The VMBCS sources whose bytes are already those of the target set.
// Returns the bytes copied directly at p (0: look the character up).
uint16_t direct_route(const VNO_INFO *src, const VNO_INFO *tgt, uint8_t group, const uint8_t *p,
                      Out &out) {
  if (src->CSID != QZCSID_VMBCS) return 0;
  if (tgt->CSID == 18) {
    if (group == 0x10 && p[0] >= 0x20) {
      uint16_t n = p[0] >= 0x80 && p[1] && VNLINT_is_leadbyte(p, src->LeadByteTable, 0x10) ? 2 : 1;
      out.put(p, n);
      return n;
    }
    if (group != 0x10 && p[0] == 0x10 && p[1] >= 0x80) {
      uint16_t n = p[2] && VNLINT_is_leadbyte(p + 1, src->LeadByteTable, 0x10) ? 2 : 1;
      out.put(p + 1, n);
      return (uint16_t)(n + 1);
    }
  } else if (tgt->CSID == 9) {
    if (group == 1 && p[0] >= 0x20) {
      out.put(p, 1);
      return 1;
    }
    if (group != 1 && p[0] == 0x01 && p[1] >= 0x80) {
      out.put(p + 1, 1);
      return 2;
    }
  }
  return 0;
}

}  // namespace

size_t unit_len(const void *p, bool wide) {
  if (!p) return 0;
  size_t n = 0;
  while (unit_at(p, wide, n)) n++;
  return n;
}

QZSTATUS VNL_xlate_string(const void *source, uint16_t count, const VNO_INFO *ss, void *target,
                          uint16_t *targetSize, uint16_t flags, const VNO_INFO *ts,
                          uint16_t *status) {
  uint16_t dummy;
  if (!status) status = &dummy;
  *status = 0;
  if (!source || !ss || !ts || !targetSize || (*targetSize && !target) || !flags_ok(flags))
    return VNL_BAD_ARGUMENT;
  const uint8_t *table = ts->TranslationTable;
  if (!table) return VNL_MISSING_TABLE;
  uint8_t group = ts->CSID == QZCSID_VMBCS ? ts->OptimizationGroup
                  : ss->CSID == QZCSID_VMBCS ? ss->OptimizationGroup : 0;
  bool srcWide = xlate_wide(ss), tgtWide = xlate_wide(ts);
  unsigned tunit = tgtWide ? 2 : 1, sunit = srcWide ? 2 : 1;
  const uint8_t *unk = (const uint8_t *)ts->Unkchar;
  uint32_t unkBytes = (uint32_t)unit_len(unk, tgtWide) * tunit;
  const uint8_t *fallback = ts->FallbackTable;
  uint16_t fallbackCsid = fallback ? rd16(fallback + TLB_HDR_CSID) : (uint16_t)CSID_KEY_UNIT;
  // Every character of the string is read through the same main headers.
  VNLINT_CURSOR main, spare;
  VNLINT_cursor(&main, table, ss, LK_TRANSLATE | group);
  bool vmbcsSource = ss->CSID == QZCSID_VMBCS;
  bool useFallback = fallback && fallbackCsid == ss->CSID;
  if (useFallback) VNLINT_cursor(&spare, fallback, ss, LK_TRANSLATE | group);

  // Translating from Unicode through a table that keeps ASCII as it is, runs
  // of ASCII units need no lookups either.
  uint32_t traits = qzSTRITableTraits(table);
  bool asciiFromUnicode = ss->CSID == QZCSID_UNICODE && !tgtWide && (traits & TLB_TRAIT_ASCII_FROM_UNICODE);
  // From an 8-bit or multi-byte set, the same for its ASCII bytes.
  bool asciiKept = !srcWide && (traits & (ss->CSID == rd16(table + TLB_HDR_CSID) ? TLB_TRAIT_ASCII_KEPT_FROM_FIRST
                                                                                : TLB_TRAIT_ASCII_KEPT_FROM_SECOND));
  Out out{(uint8_t *)target, *targetSize};
  if (flags & XF_TERMINATE) out.room = out.room >= tunit ? out.room - tunit : 0;
  bool limited = count != 0xFFFF;
  uint32_t left = count;
  const uint8_t *p = (const uint8_t *)source;
  auto at_end = [&]() { return srcWide ? rd16(p) == 0 : *p == 0; };

  Span span{&main, ss, srcWide, tgtWide, asciiFromUnicode, asciiKept, limited};

  while ((!limited || left) && !at_end()) {
    fast_span(span, &p, &left, out);
    if ((limited && !left) || at_end()) break;
    if (asciiKept && *p >= 0x20 && *p <= 0x7F) {
      // A run of ASCII bytes needs no table.
      uint32_t run = ascii_run(p, limited ? left : 0xFFFFFFFFu);
      out.run(p, run, tgtWide);
      p += run;
      if (limited) left -= run;
      continue;
    }
    if (asciiFromUnicode && rd16(p) >= 0x20 && rd16(p) <= 0x7F) {
      // The table writes these units as their own byte; the last one stays
      // for the interpreter when a combining mark follows it.
      uint32_t run = 0;
      while (rd16(p + 2 * run) >= 0x20 && rd16(p + 2 * run) <= 0x7F && (!limited || run < left)) run++;
      if (ss->UnicodeNSMTable && rd16(p + 2 * run) >= main.nsmFloor &&
          VNLINT_unicode_isnonspacing(p + 2 * run, ss->UnicodeNSMTable))
        run--;
      if (run) {
        out.narrow(p, run);
        p += 2 * run;
        if (limited) left -= run;
        continue;
      }
    }
    uint16_t direct = vmbcsSource ? direct_route(ss, ts, group, p, out) : 0;
    if (direct) {
      p += direct;
      if (limited) left--;
      continue;
    }
    uint8_t t[kXlateWork];
    uint16_t size = sizeof t, st;
    const uint8_t *q = p;
    uint16_t taken = VNLINT_lookup_at(&main, &q, 0xFFFF, t, &size, &st, ss, LK_TRANSLATE | group);
    if (st > LK_JOINED && useFallback) {
      q = p;
      size = sizeof t;
      taken = VNLINT_lookup_at(&spare, &q, 0xFFFF, t, &size, &st, ss, LK_TRANSLATE | group);
      if (st <= LK_JOINED) *status |= XL_FALLBACK;
    }
    if (st <= LK_JOINED) {
      out.put(t, size);
      p = q;
    } else {
      if (!(flags & XF_DROP) && unkBytes) {
        out.put(unk, unkBytes);
        *status |= XL_UNKNOWN;
      } else {
        *status |= XL_DROPPED;
      }
      // A character the interpreter could not measure still moves the walk.
      p += taken ? taken : sunit;
    }
    if (limited) left--;
  }
  if (flags & XF_TERMINATE) {
    if (*targetSize >= tunit) memset(out.base + out.used, 0, tunit);
  } else if ((flags & XF_PAD) && limited) {
    static const uint8_t zero[2] = {0, 0};
    for (uint32_t i = 0; i < left; i++) out.put(zero, tunit);
  }
  QZSTATUS result = out.need > out.room ? VNL_TOO_SMALL : VNL_OK;
  *targetSize = (uint16_t)(out.need > 0xFFFF ? 0xFFFF : out.need);
  return result;
}

QZSTATUS VNL_b_xlate_string(const void *source, uint16_t count, const VNO_INFO *ss, void *target,
                            uint16_t *targetSize, uint16_t flags, const VNO_INFO *ts,
                            uint16_t *status) {
  if (flags & ~(XF_COUNTED | XF_TERMINATE)) return VNL_BAD_ARGUMENT;
  return VNL_xlate_string(source, count, ss, target, targetSize, flags, ts, status);
}

static bool serves_pair(const uint8_t *body, uint16_t a, uint16_t b) {
  uint16_t c1 = rd16(body + TLB_HDR_CSID), c2 = rd16(body + TLB_HDR_CSID2);
  return (c1 == a && c2 == b) || (c1 == b && c2 == a);
}

QZSTATUS qzSTRISetupXlateTables(const VNO_INFO *source, VNO_INFO *target) {
  if (!source || !target) return VNL_BAD_ARGUMENT;
  if (target->TranslationTable && serves_pair(target->TranslationTable, source->CSID, target->CSID))
    return QZSTR_OK;
  qzSTRIFreeTable(target->TranslationTable);
  target->TranslationTable = nullptr;
  uint8_t *block;
  uint16_t count, stride;
  QZSTATUS st = qzSTRIGetTableHeaders(&block, &count, &stride);
  if (st) return st;
  const uint8_t **list = new (std::nothrow) const uint8_t *[count + 1];
  if (!list) {
    qzSTRIFreeTableHeaders();
    return QZSTR_TLB_ERROR;
  }
  st = VNL_find_xlate_tables(block, stride, count, target->CSID, source->CSID, 0, "**", "**", list);
  if (st == VNL_OK) {
    uint8_t *body;
    st = qzSTRILoadTable(list[0], &body);
    if (st == QZSTR_OK) target->TranslationTable = body;
  } else if (st == VNL_NO_MATCH) {
    st = QZSTR_TLB_ERROR;
  }
  delete[] list;
  qzSTRIFreeTableHeaders();
  return st;
}

// Bytes of the character at p in a session of an 8-bit or multi-byte set.
static uint16_t char_bytes(const VNO_INFO *s, const uint8_t *p) {
  if (s->CSID == QZCSID_VMBCS) {
    uint16_t n = VNLINT_sizenonascii(p[0], s);
    for (uint16_t i = 1; i < n; i++)
      if (!p[i]) return i;  // never past the terminator
    return n;
  }
  if (multibyte(s) && p[0] >= 0x80 && p[1] && VNLINT_is_leadbyte(p, s->LeadByteTable, VNLINT_cstogrp(s->CSID)))
    return 2;
  return 1;
}

// Within one character set nothing is translated: at most `count` characters
// (0xFFFF: up to the terminator) are copied as they are, then the copy is
// terminated or, when padding, filled with zero units up to the count.
static void copy_same_set(const VNO_INFO *s, void *target, const void *source, uint16_t count,
                          bool pad) {
  bool wide = sess_wide(s);
  unsigned unit = wide ? 2 : 1;
  const uint8_t *p = (const uint8_t *)source;
  uint8_t *t = (uint8_t *)target;
  uint32_t left = count;
  bool limited = count != 0xFFFF;
  while ((!limited || left) && unit_at(p, wide, 0)) {
    uint16_t n = wide ? 2 : char_bytes(s, p);
    memmove(t, p, n);
    t += n;
    p += n;
    if (limited) left--;
  }
  if (!pad) {
    memset(t, 0, unit);
  } else if (limited) {
    memset(t, 0, left * unit);
  }
}

static QZSTATUS copy_xlate(VNO_INFO *ts, VNO_INFO *ss, void *target, const void *source,
                           uint16_t count, uint16_t userFlags, uint16_t flags) {
  if (!target || !ts || !ss) return QZSTR_FAILED;
  // A table serves a pair of different sets; within one set (and, for VMBCS,
  // one optimisation group) the text is copied unchanged.
  if (ss->CSID == ts->CSID && (ss->CSID != QZCSID_VMBCS || ss->OptimizationGroup == ts->OptimizationGroup)) {
    if (!source) return QZSTR_FAILED;
    copy_same_set(ss, target, source, count, (flags & XF_PAD) != 0);
    return QZSTR_OK;
  }
  QZSTATUS st = qzSTRISetupXlateTables(ss, ts);
  if (st) return st;
  uint8_t *fallback = ts->FallbackTable;
  if (userFlags & XF_PAD) ts->FallbackTable = nullptr;
  uint16_t room = 0xFFFF, status;
  st = VNL_xlate_string(source, count, ss, target, &room, flags, ts, &status);
  ts->FallbackTable = fallback;
  return st == VNL_OK ? QZSTR_OK : QZSTR_FAILED;
}

QZSTATUS QZAPI qzSTRCpyXlate(VNO_INFO *ts, VNO_INFO *ss, void *target, const void *source,
                             uint16_t flags) {
  return copy_xlate(ts, ss, target, source, 0xFFFF, flags, flags | XF_TERMINATE);
}

QZSTATUS QZAPI qzSTRnCpyXlate(VNO_INFO *ts, VNO_INFO *ss, void *target, const void *source,
                              uint16_t count, uint16_t flags) {
  return copy_xlate(ts, ss, target, source, count, flags, (flags & ~XF_TERMINATE) | XF_PAD);
}

// ---------------------------------------------------------------- conversion

static bool copy_string(const VNO_INFO *s, void *target, const void *source) {
  if (!target || !source) return false;
  if (target != source) memmove(target, source, (unit_len(source, sess_wide(s)) + 1) * sess_unit(s));
  return true;
}

QZSTATUS QZAPI qzSTRHalf(VNO_INFO *s, void *target, const void *source) {
  copy_string(s, target, source);
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRFull(VNO_INFO *s, void *target, const void *source) {
  copy_string(s, target, source);
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRConv(VNO_INFO *s, void *target, const void *source, uint16_t flags) {
  if (!s || !target || !source) return QZSTR_OK;
  bool copied = false;
  if (flags & QZCONV_HALF) {
    qzSTRHalf(s, target, source);
    copied = true;
  } else if (flags & QZCONV_FULL) {
    qzSTRFull(s, target, source);
    copied = true;
  }
  if (flags & (QZCONV_UPPER | QZCONV_LOWER)) {
    if (!copied) copied = copy_string(s, target, source);
    if (flags & QZCONV_UPPER)
      qzSTRIUpr(s, target);
    else
      qzSTRILwr(s, target);
  }
  if (flags & QZCONV_STRIP_ACCENTS) {
    if (!copied) copy_string(s, target, source);
    map_in_place(s, target, s->StripAccentsTable, nullptr, true);
  }
  return QZSTR_OK;
}

QZSTATUS qzSTRIUpr(const VNO_INFO *s, void *string) {
  map_in_place(s, string, s ? s->ToUpperCaseTable : nullptr, toupper, false);
  return QZSTR_OK;
}

QZSTATUS qzSTRILwr(const VNO_INFO *s, void *string) {
  map_in_place(s, string, s ? s->ToLowerCaseTable : nullptr, tolower, false);
  return QZSTR_OK;
}

static uint16_t convert_one(const VNO_INFO *s, const uint8_t *table, const void *character,
                            bool zeroKeeps) {
  uint16_t original = character ? unit_at(character, sess_wide(s), 0) : 0;
  uint8_t t[32];
  uint16_t size = sizeof t;
  bool ok;
  uint16_t v = lookup_first(s, table, character, &ok, t, &size);
  return ok && !(zeroKeeps && v == 0) ? v : original;
}

uint16_t qzSTRIToUpperLookup(const VNO_INFO *s, const void *character) {
  return s ? convert_one(s, s->ToUpperCaseTable, character, false) : 0;
}

uint16_t qzSTRIToLowerLookup(const VNO_INFO *s, const void *character) {
  return s ? convert_one(s, s->ToLowerCaseTable, character, false) : 0;
}

uint16_t qzSTRIStripAccLookup(const VNO_INFO *s, const void *character) {
  return s ? convert_one(s, s->StripAccentsTable, character, true) : 0;
}

uint16_t qzSTRIXlateChar(const VNO_INFO *s, const void *character) {
  if (!s || !character) return 0;
  if (!s->TranslationTable) return unit_at(character, sess_wide(s), 0);
  uint8_t t[kXlateWork];
  uint16_t size = sizeof t, status;
  const uint8_t *p = (const uint8_t *)character;
  VNLINT_lookup(&p, 0xFFFF, s->TranslationTable, t, &size, &status, s, LK_TRANSLATE);
  if (status > LK_JOINED) return unit_at(character, sess_wide(s), 0);
  return size >= 2 ? rd16(t) : t[0];
}

uint16_t qzSTRIGetProps(const VNO_INFO *s, const void *character, bool *found) {
  if (found) *found = false;
  if (!s || !s->PropertyTable || !character) return 0;
  // Room for a double-byte character to be read (a room below 3 only
  // measures it); the property word is the first two bytes.
  uint8_t t[32];
  uint16_t size = sizeof t;
  bool ok;
  lookup_first(s, s->PropertyTable, character, &ok, t, &size);
  if (!ok || size < 2) return 0;
  if (found) *found = true;
  return rd16(t);
}

QZSTATUS qzSTRICollVal(const VNO_INFO *s, const void *character, uint32_t *value) {
  if (!s || !value || !character || !s->CollateTable) return QZSTR_TLB_ERROR;
  VNO_INFO keyed{};
  const VNO_INFO *reader = s;
  if (sess_wide(s)) {
    keyed.CSID = CSID_KEY_UNIT;
    reader = &keyed;
  }
  uint8_t t[4];
  uint16_t size = sizeof t, status;
  const uint8_t *p = (const uint8_t *)character;
  VNLINT_lookup(&p, 0xFFFF, s->CollateTable, t, &size, &status, reader, 0);
  if (status == LK_NONE) {
    *value = 0xFFFF3FFF;
    return QZSTR_OK;
  }
  if (status > LK_JOINED) return QZSTR_TLB_ERROR;
  uint32_t v = 0;
  for (uint16_t i = 0; i < size && i < 4; i++) v |= (uint32_t)t[i] << (8 * i);
  *value = v & ~0xC000u;
  return QZSTR_OK;
}
