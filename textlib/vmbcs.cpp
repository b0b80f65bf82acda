// Services over VMBCS strings: group rewriting, conversion by flags, the
// script run-time form, compose keys and one-character pitch and case
// conversions. Sizes follow one convention: *size is the room on entry and
// the bytes the whole result needs on return; a count of 0xFFFF reads to the
// terminator and keeps one byte of the room for it.
#include <ctype.h>
#include <string.h>

#include "internal.h"

namespace {

// Bytes one converted character may take. Buffers that a later step reads are two bytes longer and
// zeroed, so a result of the full eight bytes is still followed by a terminator.
enum { kStep = 8 };

// Collects output in whole pieces and keeps counting after the room runs out. used never passes
// room, and it equals need only while every piece so far has fitted.
struct Sink {
  uint8_t *base;
  uint32_t room, used = 0, need = 0;
  void put(const uint8_t *p, uint32_t n) {
    // Once one piece is refused, need runs ahead of used and nothing later is written, so the
    // target holds an unbroken prefix of the result. With room 4 and pieces of 3, 2 and 1 bytes,
    // the first is stored, the other two are only counted, and need ends at 6 although the last
    // byte would have fitted.
    if (used == need && used + n <= room) {
      if (n) memcpy(base + used, p, n);
      used += n;
    }
    need += n;
  }
  void byte(uint8_t b) { put(&b, 1); }
  // Reports need, not used, and leaves the terminator out of it: a result of 5 bytes read with
  // count 0xFFFF needs *size of 6 on the next call. The size is capped at 0xFFFF, so that value
  // means "at least this much", while the answer still compares the uncapped figure.
  QZSTATUS finish(uint16_t *size, bool terminate) {
    if (terminate && base && used < room + 1) base[used] = 0;
    *size = (uint16_t)(need > 0xFFFF ? 0xFFFF : need);
    return need > room ? VNL_TOO_SMALL : VNL_OK;
  }
};

// Reads *size at once, so callers must have checked the pointer. The byte withheld here is the one
// finish uses for the terminator.
Sink make_sink(uint8_t *target, uint16_t *size, bool unlimited) {
  uint32_t room = *size;
  if (unlimited && room) room--;
  return Sink{target, room};
}

// Bytes of a character at p, never past the terminator.
uint16_t char_bytes(const uint8_t *p, uint16_t n) {
  // A character cut short by the end of the text gives only the bytes present. The answer is at
  // least 1 even when n is 0, so the loops that step by it cannot stall.
  uint16_t i = 0;
  while (i < n && p[i]) i++;
  return i ? i : 1;
}

bool double_group(const VNO_INFO *s) { return vmbcs_double_group(s->OptimizationGroup); }

}  // namespace

// ---------------------------------------------------------------- group rewriting

QZSTATUS VNL_canonical(const uint8_t *source, uint16_t count, const VNO_INFO *ss, uint8_t *target,
                       uint16_t *size, const VNO_INFO *ts) {
  // A null target is accepted with *size 0, which lets a caller measure first: nothing is stored,
  // *size returns the need, and the answer is VNL_TOO_SMALL unless the result is empty.
  if (!source || !size || !ss || !ts || ss->CSID != ts->CSID || (*size && !target))
    return VNL_BAD_ARGUMENT;
  bool unlimited = count == 0xFFFF;
  Sink out = make_sink(target, size, unlimited);
  uint8_t S = ss->OptimizationGroup, T = ts->OptimizationGroup;
  const uint8_t *p = source;
  // A limited count is in characters: a run of ASCII takes off its length, and any other character
  // takes off one however many bytes it has.
  while ((unlimited || count) && *p) {
    uint16_t run = VNLINT_ascii_bytesINT(p, unlimited ? 0xFFFF : count);
    if (run) {
      for (uint16_t i = 0; i < run; i++) out.byte(p[i]);
      p += run;
      if (!unlimited) count -= run;
      continue;
    }
    uint16_t n = char_bytes(p, VNLINT_sizenonascii(*p, ss));
    uint8_t piece[kStep];
    uint16_t len = 0;
    // The target's own group byte can be dropped only when the next byte lies outside 0x20 to
    // 0x7F; otherwise the remaining byte would read as plain ASCII. The n > 1 test comes first so
    // that p[1] is known to belong to the character.
    if (*p == T && n > 1 && (p[1] < 0x20 || p[1] > 0x7F)) {
      // A doubled group byte goes as a pair. With T 0x10, 10 10 B1 becomes B1, and 10 81 40
      // becomes 81 40.
      uint16_t skip = p[1] == T && n > 2 ? 2 : 1;
      memcpy(piece, p + skip, n - skip);
      len = n - skip;
    } else if (*p >= 0x80 && S) {
      // Bytes from 0x80 up lean on the source's group, so it is spelled out. For a double group it
      // is written twice before a single byte, to tell it from a lead byte: with S 0x10, B1
      // becomes 10 10 B1 but 81 40 becomes 10 81 40.
      piece[len++] = S;
      if (vmbcs_double_group(S) && n == 1) piece[len++] = S;
      memcpy(piece + len, p, n);
      len += n;
    } else {
      memcpy(piece, p, n);
      len = n;
    }
    out.put(piece, len);
    p += n;
    if (!unlimited) count--;
  }
  return out.finish(size, unlimited);
}

// ---------------------------------------------------------------- one character

uint16_t VNLINT_tohalfpitch(const uint8_t **source, uint16_t count, uint8_t *target, uint16_t *size,
                            uint16_t *status, const VNO_INFO *s) {
  if (!source || !*source || !target || !size || !status || !s) return 0;
  const uint8_t *p = *source;
  uint8_t b = *p;
  // Only characters that may be double-byte go to the table: those led by 0x10 to 0x17, which is
  // what the 0x18 mask picks out, or any non-ASCII byte when the string's own group is double. The
  // rest are copied unchanged.
  bool look = (b < 0x20 || b > 0x7F) && ((b < 0x20 && (b & 0x18) == 0x10) || double_group(s));
  if (look && s->ToHalfPitchTable) {
    VNLINT_lookup(source, count, s->ToHalfPitchTable, target, size, status, s, 0);
    return *status <= LK_JOINED ? *size : 0;
  }
  uint16_t n = char_bytes(p, b < 0x20 ? VNLINT_grpsize(b) : 1);
  // Clips the copy to the caller's count, so a count of 0 copies nothing, leaves *source where it
  // was and still reports LK_READ.
  if (n > count) n = count;
  if (n > *size) {
    *status = LK_ROOM;
    *size = n;
    return 0;
  }
  memcpy(target, p, n);
  *size = n;
  *status = LK_READ;
  *source = p + n;
  return n;
}

uint16_t VNLINT_tofullpitch(const uint8_t **source, uint16_t count, uint8_t *target, uint16_t *size,
                            uint16_t *status, const VNO_INFO *s) {
  if (!source || !*source || !target || !size || !status || !s) return 0;
  const uint8_t *p = *source;
  uint8_t b = *p, g = s->OptimizationGroup;
  // True for a character that already has two bytes, which is copied rather than looked up. A
  // repeated group byte marks a single-byte character, so 10 81 40 is copied as three bytes while
  // 10 10 B1 goes to the table. Reading p[1] is within the text because b is not the terminator
  // here.
  bool dbl = (b < 0x20 && (b & 0x18) == 0x10 && p[1] != b) ||
             (vmbcs_double_group(g) && b >= 0x80 && VNLINT_is_leadbyte(p, s->LeadByteTable, g));
  if (dbl || !s->ToFullPitchTable) {
    uint16_t n = char_bytes(p, dbl ? (b < 0x20 ? 3 : 2) : (b < 0x20 ? VNLINT_grpsize(b) : 1));
    if (n > *size) {
      *status = LK_ROOM;
      *size = n;
      return 0;
    }
    memcpy(target, p, n);
    *size = n;
    *status = LK_READ;
    *source = p + n;
    return n;
  }
  VNLINT_lookup(source, count, s->ToFullPitchTable, target, size, status, s, 0);
  return *status <= LK_JOINED ? *size : 0;
}

// Mode 0 makes half pitch and then upper case, 1 half pitch alone, 2 upper case alone, and 3 or
// more copies the character as it is. ASCII skips the tables, since only its case can change.
uint16_t VNLINT_convert(const uint8_t **source, uint16_t count, uint8_t *target, uint16_t *size,
                        uint16_t mode, uint16_t *status, const VNO_INFO *s) {
  if (!source || !*source || !target || !size || !status || !s) return 0;
  const uint8_t *p = *source;
  if (*p >= 0x20 && *p <= 0x7F) {
    if (*size < 1) {
      *status = LK_ROOM;
      *size = 1;
      return 0;
    }
    target[0] = (mode == 0 || mode == 2) ? (uint8_t)toupper(*p) : *p;
    *size = 1;
    *status = LK_READ;
    *source = p + 1;
    return 1;
  }
  if (mode == 3 || mode > 3) {
    uint16_t n = char_bytes(p, VNLINT_sizenonascii(*p, s));
    if (n > *size) {
      *status = LK_ROOM;
      *size = n;
      return 0;
    }
    memcpy(target, p, n);
    *size = n;
    *status = LK_READ;
    *source = p + n;
    return n;
  }
  uint8_t half[kStep + 2] = {0};
  uint16_t hsize = kStep;
  if (mode == 0 || mode == 1) {
    VNLINT_tohalfpitch(source, count, half, &hsize, status, s);
    if (*status > LK_JOINED || mode == 1) {
      if (*status <= LK_JOINED) {
        if (hsize > *size) {
          *status = LK_ROOM;
          *size = hsize;
          return 0;
        }
        memcpy(target, half, hsize);
        *size = hsize;
      }
      return *status <= LK_JOINED ? *size : 0;
    }
    // The upper case lookup reads the half-pitch copy through its own pointer, because *source was
    // already moved past the character by the step before.
    const uint8_t *h = half;
    VNLINT_lookup(&h, hsize, s->ToUpperCaseTable, target, size, status, s, 0);
    return *status <= LK_JOINED ? *size : 0;
  }
  VNLINT_lookup(source, count, s->ToUpperCaseTable, target, size, status, s, 0);
  return *status <= LK_JOINED ? *size : 0;
}

// ---------------------------------------------------------------- conversion by flags

static QZSTATUS force(const uint8_t *source, uint16_t count, bool countBytes, uint8_t *target,
                      uint16_t *size, uint16_t flags, const VNO_INFO *s) {
  if (!s || !size || !source || !(flags & 0x7F) || (*size && !target)) return VNL_BAD_ARGUMENT;
  // Each pair asks for opposite results, so both flags together are refused rather than given an
  // order.
  if ((flags & (SF_PRE2COMP | SF_COMP2PRE)) == (SF_PRE2COMP | SF_COMP2PRE) ||
      (flags & (SF_FULL | SF_HALF)) == (SF_FULL | SF_HALF) ||
      (flags & (SF_LOWER | SF_UPPER)) == (SF_LOWER | SF_UPPER))
    return VNL_BAD_ARGUMENT;
  if ((flags & (SF_PRE2COMP | SF_COMP2PRE)) && s->CSID != QZCSID_UNICODE) return VNL_BAD_ARGUMENT;
  struct Need {
    uint16_t flag;
    const uint8_t *table;
  } needs[] = {{SF_UPPER, s->ToUpperCaseTable},   {SF_LOWER, s->ToLowerCaseTable},
               {SF_FULL, s->ToFullPitchTable},    {SF_HALF, s->ToHalfPitchTable},
               {SF_PRE2COMP, s->PreToCompTable},  {SF_COMP2PRE, s->CompToPreTable},
               {SF_STRIP, (flags & SF_PRE2COMP) ? s->PreToCompTable : s->StripAccentsTable}};
  // Tables are checked before any output, so a call refused here has left target and *size
  // untouched.
  for (const Need &n : needs)
    if ((flags & n.flag) && !tlb_body_ok(n.table)) return VNL_MISSING_TABLE;

  const uint8_t *caseTable = (flags & SF_UPPER) ? s->ToUpperCaseTable
                             : (flags & SF_LOWER) ? s->ToLowerCaseTable : nullptr;
  auto cased = [&](uint8_t b) -> uint8_t {
    return (flags & SF_UPPER) ? (uint8_t)toupper(b) : (flags & SF_LOWER) ? (uint8_t)tolower(b) : b;
  };
  bool unlimited = count == 0xFFFF;
  Sink out = make_sink(target, size, unlimited);
  const uint8_t *p = source;
  // ASCII can be copied in runs only if each byte stays one byte. Full pitch has to pass every
  // character through its table, so it takes the slow path.
  bool runs = !(flags & (SF_PRE2COMP | SF_COMP2PRE | SF_FULL));
  // A lookup that cannot be made ends the call; the size still tells what
  // was needed so far.
  auto fail = [&]() -> QZSTATUS {
    out.finish(size, unlimited);
    return VNL_MISSING_TABLE;
  };
  while ((unlimited || count) && *p) {
    if (runs) {
      uint16_t run = VNLINT_ascii_bytesINT(p, unlimited ? 0xFFFF : count);
      if (run) {
        for (uint16_t i = 0; i < run; i++) out.byte(cased(p[i]));
        p += run;
        if (!unlimited) count -= run;
        continue;
      }
    }
    // One character through the steps, each reading the one before.
    uint8_t cur[kStep + 2] = {0}, next[kStep + 2];
    uint16_t curLen, taken, st = LK_READ;
    const uint8_t *q = p;
    if (*p >= 0x20 && *p <= 0x7F) {
      cur[0] = cased(*p);
      curLen = 1;
      q = p + 1;
    } else {
      bool first = true;
      curLen = 0;
      // Runs one conversion on the current character. The first step reads the source and fixes
      // how far to advance (q) and whether two characters were joined (st); later steps read cur,
      // so their status must not alter either. Clearing next beforehand keeps zeros after the
      // result for the step that follows.
      auto step = [&](const uint8_t *table, int kind) -> bool {
        const uint8_t *in = first ? p : cur;
        const uint8_t *r = in;
        uint16_t room = kStep, status;
        memset(next, 0, sizeof next);
        if (kind == 1)
          VNLINT_tohalfpitch(&r, first ? 0xFFFF : curLen, next, &room, &status, s);
        else
          VNLINT_lookup(&r, first ? 0xFFFF : curLen, table, next, &room, &status, s, 0);
        if (status > LK_JOINED) return false;
        if (first) {
          q = r;
          st = status;
          first = false;
        }
        memcpy(cur, next, sizeof cur);
        curLen = room;
        return true;
      };
      if ((flags & SF_HALF) && !step(nullptr, 1)) return fail();
      if (caseTable && !step(caseTable, 0)) return fail();
      if ((flags & SF_STRIP) && !step(s->StripAccentsTable, 0))
        return fail();
      // No step has read the character, so it is taken over whole and q is set here instead.
      if (first) {
        uint16_t n = sess_wide(s) ? 2 : char_bytes(p, VNLINT_sizenonascii(*p, s));
        memcpy(cur, p, n);
        curLen = n;
        q = p + n;
      }
    }
    taken = (uint16_t)(q - p);
    // Full pitch comes last and works on cur, so it sees the text after the case change, ASCII
    // included.
    if (flags & SF_FULL) {
      const uint8_t *r = cur;
      uint16_t room = kStep, status;
      VNLINT_tofullpitch(&r, curLen, next, &room, &status, s);
      if (status > LK_JOINED) return fail();
      memcpy(cur, next, room);
      curLen = room;
    }
    out.put(cur, curLen);
    p = q;
    if (!unlimited) {
      // By bytes, 10 81 40 lowers the count by 3; by characters it lowers it by 1, or by 2 when
      // the lookup joined two.
      uint16_t dec = countBytes ? taken : (st == LK_JOINED ? 2 : 1);
      // Lookups on the source are not held to count and may take more than is left. Without the
      // clamp, 1 minus 2 would wrap to 65535 and the loop would run on to the terminator.
      count = dec >= count ? 0 : count - dec;
    }
  }
  return out.finish(size, unlimited);
}

// Here count is in characters; VNL_b_string_force takes it in bytes. Either way a character begun
// within the count is converted whole.
QZSTATUS VNL_string_force(const uint8_t *source, uint16_t count, uint8_t *target, uint16_t *size,
                          uint16_t flags, const VNO_INFO *s) {
  return force(source, count, false, target, size, flags, s);
}

QZSTATUS VNL_b_string_force(const uint8_t *source, uint16_t count, uint8_t *target,
                            uint16_t *size, uint16_t flags, const VNO_INFO *s) {
  return force(source, count, true, target, size, flags, s);
}

// ---------------------------------------------------------------- run-time form

QZSTATUS VNL_string_force_rvi(const uint8_t *source, uint16_t count, uint8_t *target,
                              uint16_t *size, uint16_t flags, const VNO_INFO *s) {
  if (!s || !size || !source || !(flags & (RVI_TO_RUNTIME | RVI_FROM_RUNTIME)) || (*size && !target))
    return VNL_BAD_ARGUMENT;
  bool unlimited = count == 0xFFFF;
  Sink out = make_sink(target, size, unlimited);
  const uint8_t *p = source;
  while ((unlimited || count) && *p) {
    uint16_t run = VNLINT_ascii_bytesINT(p, unlimited ? 0xFFFF : count);
    if (run) {
      // The run is a single piece, so one that does not fit is left out entirely, unlike in
      // VNL_canonical, which stores ASCII byte by byte.
      out.put(p, run);
      p += run;
      if (!unlimited) count -= run;
      continue;
    }
    if (flags & RVI_TO_RUNTIME) {
      // Both spellings of a line break shrink to the bare control byte, without a size before it.
      if ((p[0] == 0x01 && p[1] == 0x0D) || (p[0] == 0x0F && p[1] == '-')) {
        out.byte(0x0D);
        p += 2;
      } else if ((p[0] == 0x01 && p[1] == 0x0A) || (p[0] == 0x0F && p[1] == '*')) {
        out.byte(0x0A);
        p += 2;
      } else {
        uint16_t n = char_bytes(p, VNLINT_sizenonascii(*p, s));
        out.byte((uint8_t)n);
        out.put(p, n);
        p += n;
      }
    } else {
      uint8_t b = *p;
      // A size of 1 is stepped over and the byte behind it judged by itself: 01 E9 gives E9, and
      // 01 0D gives 0F 2D.
      if (b == 0x01 && p[1]) b = *++p;
      if (b == 0x0D || b == 0x0A || b == 0x09 || b == 0x0C) {
        // Adding 0x20 makes the second byte printable: 0D becomes 0F 2D, the '-' form that the
        // other direction accepts, and 0A becomes 0F 2A, the '*' form.
        uint8_t pair[2] = {0x0F, (uint8_t)(b + 0x20)};
        out.put(pair, 2);
        p++;
      } else if (b >= 1 && b <= 3) {
        uint16_t n = char_bytes(p + 1, b);
        out.put(p + 1, n);
        p += 1 + n;
      } else {
        // not a size: the byte stands for itself
        out.byte(b);
        p++;
      }
    }
    if (!unlimited) count--;
  }
  return out.finish(size, unlimited);
}

// ---------------------------------------------------------------- compose keys

int VNLINT_scanchar(const char *text, uint16_t *group, uint16_t *code) {
  if (!text || !isdigit((unsigned char)*text)) return 0;
  uint32_t g = 0, c = 0;
  while (isdigit((unsigned char)*text)) {
    g = g * 10 + (*text++ - '0');
    // Capping after every digit keeps the next multiplication far inside 32 bits, however long the
    // number is.
    if (g > 0xFFFF) g = 0xFFFF;
  }
  if (group) *group = (uint16_t)g;
  if (code) *code = 0;
  if (*text != '-') return 1;
  text++;
  while (isdigit((unsigned char)*text)) {
    c = c * 10 + (*text++ - '0');
    if (c > 0xFFFF) c = 0xFFFF;
  }
  if (code) *code = (uint16_t)c;
  return 2;
}

// The target must have room for 3 bytes, the longest form written. The numeric form adds no
// terminator and no length is returned.
QZSTATUS VNL_compose_key(const char *key, uint8_t *target, const VNO_INFO *s) {
  if (!key || !target || !s) return VNL_BAD_ARGUMENT;
  // Leaves an empty string behind when the key is refused further down.
  target[0] = 0;
  uint16_t G = 0, code = 0;
  int answer = VNLINT_scanchar(key, &G, &code);
  if (answer == 2) {
    if (G == 0 || G > 0x1F || code == 0) return VNL_BAD_ARGUMENT;
    uint8_t S = s->OptimizationGroup, hi = (uint8_t)(code >> 8), lo = (uint8_t)code;
    uint8_t *t = target;
    if (G <= 0x0F) {
      // The group byte may go only for the string's own group and a code from 0x80 up. With S 2,
      // "2-233" gives E9, but "2-65" stays 02 41 because 41 alone would be ASCII.
      if (!(G == S && code >= 0x80)) *t++ = (uint8_t)G;
      *t++ = lo;
    } else if (G <= 0x17) {
      // The high byte decides between two bytes and one. "16-33089" is code 0x8141: if 81 is a
      // lead byte the result is 10 81 41, or 81 41 when S is 0x10. "16-177" has no high byte and
      // gives 10 10 B1, or just B1.
      bool lead = hi && VNLINT_is_leadbyte(&hi, s->LeadByteTable, (uint8_t)G);
      if (G != S) *t++ = (uint8_t)G;
      if (!lead) {
        if (G != S) *t++ = (uint8_t)G;
        *t++ = lo;
      } else {
        *t++ = hi;
        *t++ = lo;
      }
    } else {
      *t++ = (uint8_t)G;
      *t++ = lo;
    }
    return VNL_OK;
  }
  // Anything without the "number-" form is taken as two keys to combine, so "12" means the keys 1
  // and 2 and not group 12.
  if (!s->ComposeTable) return VNL_MISSING_TABLE;
  const uint8_t *p = (const uint8_t *)key;
  uint16_t room = 3, status;
  VNLINT_lookup(&p, 2, s->ComposeTable, target, &room, &status, s, LK_COMPOSE);
  return VNL_OK;
}
