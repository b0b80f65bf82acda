// The table interpreter: reads one character of a session's character set as
// a key, walks a table body's subtables for it and writes the key's target.
// Bodies are checked when they are loaded (qzSTRILoadTable), so the walk
// trusts offsets that lie inside the body.
#include <string.h>

#include "internal.h"

namespace {

// kWork is the size of the local target buffers. kMaxUnits is the longest 16-bit key: a base unit
// and six marks.
enum { kWork = 32, kMaxUnits = 7 };

// Targets are a few bytes: copied inline rather than through the C library.
inline void copy_small(uint8_t *to, const uint8_t *from, unsigned n) {
  for (unsigned i = 0; i < n; i++) to[i] = from[i];
}

// A key is either num, with units null, or a unit string for a base with two or more marks; walk()
// tells them apart by units. The string is not owned and must outlive the walk.
struct Key {
  uint32_t num;            // numeric key (key sizes 1-4)
  const uint8_t *units;    // zero-terminated unit string (three or more units)
  uint8_t size;
};

// Entry keys are stored high byte first, unlike the header fields read by rd16 and rd32: the bytes
// 12 34 give 0x1234.
uint32_t be_value(const uint8_t *p, unsigned len) {
  uint32_t v = 0;
  for (unsigned i = 0; i < len; i++) v = (v << 8) | p[i];
  return v;
}

// A string that is a prefix of the other sorts first, because its zero terminator is the lower
// unit. Both must be terminated, as no length limits the loop.
int cmp_units(const uint8_t *a, const uint8_t *b) {
  for (;; a += 2, b += 2) {
    uint16_t x = rd16(a), y = rd16(b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

}  // namespace

// Comparisons of a numeric key with a big-endian entry key of 1-4 bytes, and
// of two zero-terminated 16-bit strings.
int VNLINT_bsearch_cmp1(uint32_t key, const uint8_t *e) { uint32_t v = be_value(e, 1); return key < v ? -1 : key > v; }
int VNLINT_bsearch_cmp2(uint32_t key, const uint8_t *e) { uint32_t v = be_value(e, 2); return key < v ? -1 : key > v; }
int VNLINT_bsearch_cmp3(uint32_t key, const uint8_t *e) { uint32_t v = be_value(e, 3); return key < v ? -1 : key > v; }
int VNLINT_bsearch_cmp4(uint32_t key, const uint8_t *e) { uint32_t v = be_value(e, 4); return key < v ? -1 : key > v; }
int VNLINT_bsearch_lushort_z(const uint8_t *a, const uint8_t *b) { return cmp_units(a, b); }

// Bytes of a whole VMBCS character, group byte included, judged by its first byte. 0x01 starts two
// bytes, 0x10 three, and from 0x20 up the byte stands alone; the terminator gives 0.
uint8_t VNLINT_grpsize(uint8_t g) {
  if (g == 0) return 0;
  if (g <= 0x0F) return 2;
  if (g <= 0x17) return 3;
  if (g <= 0x1F) return 2;
  return 1;
}

// Several sets can share a group, as 18 and 97 do. A result of 0 means that the set has no group
// here; the five double-byte sets get 0x10 to 0x13, which VNLINT_is_leadbyte expects.
uint8_t VNLINT_cstogrp(uint16_t csid) {
  switch (csid) {
    case 1: return 0x02;
    case 2: return 0x06;
    case 9: return 0x01;
    case 18: case 97: return 0x10;
    case 24: return 0x11;
    case 26: return 0x12;
    case 27: return 0x13;
    default: return 0;
  }
}

// Writes the VMBCS characters (up to n of them) stored in entry[0..len).
static uint16_t build_vmbcs(uint8_t *out, const uint8_t *e, unsigned len, unsigned n, uint8_t group) {
  uint16_t w = 0;
  unsigned i = 0, chars = 0;
  while (i < len && chars < n) {
    uint8_t b = e[i];
    // Zero bytes are padding: they are skipped and do not use up the character limit.
    if (b == 0) {
      i++;
      continue;
    }
    chars++;
    if (b >= 0x20) {
      out[w++] = b;
      i++;
      continue;
    }
    unsigned gs = VNLINT_grpsize(b);
    // A character that would run past the entry is dropped with all that follows, so nothing is
    // read beyond len.
    if (i + gs > len) break;
    if (gs == 2) {
      // The implied group's byte is left out where the reader can restore it. With group 1, 01 E9
      // becomes E9, but 01 41 keeps its prefix, since 41 alone reads as ASCII.
      if (!(b == group && e[i + 1] >= 0x80)) out[w++] = b;
      out[w++] = e[i + 1];
    } else {
      // With group 0x10, 10 88 9F becomes 88 9F. The prefix stays when the next byte is below
      // 0x20, because that byte would itself be read as a group byte.
      if (!(b == group && vmbcs_double_group(group) && e[i + 1] >= 0x20)) out[w++] = b;
      out[w++] = e[i + 1];
      out[w++] = e[i + 2];
    }
    i += gs;
  }
  return w;
}

uint16_t VNLINT_lookup_build_target_data(uint8_t *target, const uint8_t *entry, uint8_t targInfo,
                                         uint8_t targSize, uint8_t group) {
  // The main header either fixes one form for the whole chain or leaves the choice to each
  // subtable.
  uint8_t form = targInfo == TLB_FORM_BY_SUBTABLE ? targSize : targInfo;
  unsigned n;
  switch (form) {
    case TLB_FORM_ZSTRING:
      // The limit keeps a string without a terminator inside the work buffer and leaves one byte
      // spare. The terminator is neither copied nor counted.
      for (n = 0; n < kWork - 1 && entry[n]; n++) target[n] = entry[n];
      return (uint16_t)n;
    case TLB_FORM_VMBCS1: case TLB_FORM_VMBCS2: case TLB_FORM_VMBCS3:
      // The form tells how many characters may be written, while the size bits of the subtable
      // tell how many bytes the entry holds.
      return build_vmbcs(target, entry, targSize & TLB_FORM_SIZE_MASK, form - TLB_FORM_VMBCS1 + 1, group);
    case TLB_FORM_U16: n = 2; break;
    case TLB_FORM_U32: n = 4; break;
    default: n = form & TLB_FORM_SIZE_MASK; break;
  }
  copy_small(target, entry, n);
  return (uint16_t)n;
}

// The plain forms inline (the walk meets them on nearly every character); the
// others through VNLINT_lookup_build_target_data.
static inline uint16_t build_target(uint8_t *out, const uint8_t *e, uint8_t targInfo, uint8_t ts,
                                    uint8_t group) {
  switch (targInfo == TLB_FORM_BY_SUBTABLE ? ts : targInfo) {
    case 1:
      out[0] = e[0];
      return 1;
    case 2: case TLB_FORM_U16:
      out[0] = e[0];
      out[1] = e[1];
      return 2;
    case 4: case TLB_FORM_U32:
      memcpy(out, e, 4);
      return 4;
    default:
      return VNLINT_lookup_build_target_data(out, e, targInfo, ts, group);
  }
}

// Range-relative target: the key changed by the subtable's operator.
// Returns the bytes written, or -1 for a damaged subtable.
int VNLINT_subtable_rangerel(const uint8_t *sub, uint32_t key, uint8_t targInfo, uint8_t group,
                             uint8_t *out) {
  uint8_t ts = sub[TLB_SUB_TARGSIZE];
  const uint8_t *data = sub + rd16(sub + TLB_SUB_DATA);
  // The operand is stored in the target's width, so it is read as 16 bits, 32 bits or a single
  // byte.
  uint32_t operand = ts == TLB_FORM_U16 ? rd16(data) : ts == TLB_FORM_U32 ? rd32(data) : data[0];
  uint32_t r = key;
  int fixedForm = 0;
  switch (sub[TLB_SUB_OPERATOR]) {
    case TLB_OP_NONE: break;
    // A second byte below 0x20 is dropped before the shift: 0x01E9 gives 0x00E90000, but 0x889F
    // gives 0x889F0000.
    case TLB_OP_LOWSHIFT16: r = (((key >> 8) & 0xFF) < 0x20 ? key & 0xFF : key & 0xFFFF) << 16; break;
    case TLB_OP_ADD: r = key + operand; break;
    case TLB_OP_SUB: r = key - operand; break;
    case TLB_OP_MUL: r = key * operand; break;
    case TLB_OP_DIV:
      // A zero divisor makes the subtable damaged; walk() passes the -1 on and the lookup ends
      // with LK_DAMAGED.
      if (!operand) return -1;
      r = key / operand;
      break;
    // The count is cut to 0-31, because shifting a 32-bit value by 32 or more is undefined.
    case TLB_OP_SHL: r = key << (operand & 0x1F); break;
    case TLB_OP_SHR: r = key >> (operand & 0x1F); break;
    case TLB_OP_AND: r = key & operand; break;
    case TLB_OP_OR: r = key | operand; break;
    case TLB_OP_SPREAD:
      // Only a key whose second byte is zero changes: 0x41 with operand 0x20 gives 0x20200041.
      if (((key >> 8) & 0xFF) == 0) r = key | (operand << 16) | (operand << 24);
      break;
    case TLB_OP_NARROW:
      // The key's second byte sets the output size whatever the subtable's target size: 0x01E9
      // gives the one byte E9, 0x889F the two bytes 88 9F.
      if (((key >> 8) & 0xFF) < 0x21) {
        r = key & 0xFF;
        fixedForm = 1;
      } else {
        r = key & 0xFFFF;
        fixedForm = 2;
      }
      break;
    default:
      break;
  }
  if (!fixedForm && ts == TLB_FORM_U16) {
    out[0] = (uint8_t)r;
    out[1] = (uint8_t)(r >> 8);
    return 2;
  }
  if (!fixedForm && ts == TLB_FORM_U32) {
    for (int i = 0; i < 4; i++) out[i] = (uint8_t)(r >> (8 * i));
    return 4;
  }
  uint8_t bytes[4];
  unsigned n = 0;
  if (fixedForm) {
    if (fixedForm == 2) bytes[n++] = (uint8_t)(r >> 8);
    bytes[n++] = (uint8_t)r;
  } else {
    // Bytes go out high byte first with every zero byte left out, so 0x000001E9 gives 01 E9. A
    // result of 0 still gives one zero byte, so the target is not empty.
    for (int i = 3; i >= 0; i--)
      if ((r >> (8 * i)) & 0xFF) bytes[n++] = (uint8_t)(r >> (8 * i));
    if (!n) bytes[n++] = 0;
  }
  if (targInfo >= TLB_FORM_VMBCS1 && targInfo <= TLB_FORM_VMBCS3)
    return build_vmbcs(out, bytes, n, targInfo - TLB_FORM_VMBCS1 + 1, group);
  memcpy(out, bytes, n);
  return (int)n;
}

// Binary search of a search subtable's sorted entries; cmp(entry) orders the
// wanted key against an entry's key. Returns the entry's target, or null.
template <typename Cmp>
static const uint8_t *search_entries(const uint8_t *sub, Cmp cmp) {
  // In a search subtable the low field is no bound: it packs the key length and the entry stride.
  // 0x0402 means 2-byte keys in 4-byte entries, the target following the key.
  uint32_t low = rd32(sub + TLB_SUB_LOW);
  unsigned keylen = low & 0xFF, stride = (low >> 8) & 0xFF;
  const uint8_t *data = sub + rd16(sub + TLB_SUB_DATA);
  // An empty subtable makes hi -1, so the loop is skipped and the answer is null.
  int lo = 0, hi = rd16(sub + TLB_SUB_COUNT) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = cmp(data + mid * stride, keylen);
    if (c == 0) return data + mid * stride + keylen;
    if (c > 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

// Numeric keys against big-endian entry keys of the subtable's key length.
const uint8_t *VNLINT_subtable_search(const uint8_t *sub, uint32_t key) {
  return search_entries(sub, [key](const uint8_t *e, unsigned keylen) {
    uint32_t v = be_value(e, keylen);
    return key == v ? 0 : key > v ? 1 : -1;
  });
}

// A zero-terminated unit string against the entries' unit-string keys.
const uint8_t *VNLINT_subtable_unicode_search(const uint8_t *sub, const uint8_t *units) {
  return search_entries(sub, [units](const uint8_t *e, unsigned) { return cmp_units(units, e); });
}

// Range subtable: its single target when the key lies in its range.
const uint8_t *VNLINT_subtable_range(const uint8_t *sub, uint32_t key) {
  // Both bounds belong to the range, and every key inside gets the same target.
  if (key < rd32(sub + TLB_SUB_LOW) || key > rd32(sub + TLB_SUB_HIGH)) return nullptr;
  return sub + rd16(sub + TLB_SUB_DATA);
}

// Walks the chain of a main header: 1 found (target in out, size in *n), 0
// not in the table, -1 damaged.
static int walk(const uint8_t *main, const Key &k, uint8_t group, uint8_t *out, uint16_t *n) {
  uint8_t targInfo = main[TLB_MAIN_TARGINFO];
  const uint8_t *sub = main;
  // Each offset counts from the header that holds it, not from the body, and zero ends the chain.
  // The first subtable that holds the key wins, so the chain's order is part of its meaning.
  for (uint16_t next = rd16(main + TLB_MAIN_NEXT); next; next = rd16(sub + TLB_SUB_NEXT)) {
    sub += next;
    uint8_t type = sub[TLB_SUB_TYPE];
    if (type > TLB_SUB_RANGEREL) return -1;
    uint8_t ts = sub[TLB_SUB_TARGSIZE];
    if (k.units) {
      // Unit strings are sought only in search subtables with keys longer than 4 bytes. Numeric
      // keys skip those same subtables, so a string is never compared as a number.
      if (type != TLB_SUB_SEARCH || (rd32(sub + TLB_SUB_LOW) & 0xFF) <= 4) continue;
      const uint8_t *e = VNLINT_subtable_unicode_search(sub, k.units);
      if (!e) continue;
      *n = build_target(out, e, targInfo, ts, group);
      return 1;
    }
    const uint8_t *e = nullptr;
    switch (type) {
      case TLB_SUB_DIRECT: {
        uint32_t low = rd32(sub + TLB_SUB_LOW);
        // Entries are spaced by the size bits of the subtable even when the main header sets the
        // form of the target.
        if (k.num >= low && k.num <= rd32(sub + TLB_SUB_HIGH))
          e = sub + rd16(sub + TLB_SUB_DATA) + (k.num - low) * (ts & TLB_FORM_SIZE_MASK);
        break;
      }
      case TLB_SUB_SEARCH:
        if ((rd32(sub + TLB_SUB_LOW) & 0xFF) <= 4) e = VNLINT_subtable_search(sub, k.num);
        break;
      case TLB_SUB_RANGE:
        e = VNLINT_subtable_range(sub, k.num);
        break;
      case TLB_SUB_RANGEREL:
        if (k.num >= rd32(sub + TLB_SUB_LOW) && k.num <= rd32(sub + TLB_SUB_HIGH)) {
          // This type computes its target and writes it to out itself, so there is no entry to
          // build from and the walk returns at once.
          int w = VNLINT_subtable_rangerel(sub, k.num, targInfo, group, out);
          if (w < 0) return -1;
          *n = (uint16_t)w;
          return 1;
        }
        break;
    }
    if (e) {
      *n = build_target(out, e, targInfo, ts, group);
      return 1;
    }
  }
  return 0;
}

// A key given directly, looked up at the body's own main header: 1 with a
// target, 0 when the chain does not hold the key (the failure action then
// decides, through VNLINT_lookup), -1 for a body that cannot be read.
static int direct_key(const uint8_t *table, uint32_t key, uint8_t *out, uint16_t *n) {
  // Uses the main header right after the common header and no implied group, as suits tables with
  // a single direction.
  if (!tlb_body_ok(table)) return -1;
  Key k{key, nullptr, 2};
  return walk(table + TLB_COMMON_HEADER_SIZE, k, 0, out, n);
}

int VNLINT_is_leadbyte(const uint8_t *byte, const uint8_t *leadTable, uint8_t group) {
  if (!byte) return 0;
  if (leadTable) {
    uint8_t hit[kWork];
    uint16_t n = 0;
    // The group goes above the byte, so byte 0x88 of group 0x10 is key 0x1088. A hit is answered
    // here without setting up a session.
    if (direct_key(leadTable, ((uint32_t)group << 8) + *byte, hit, &n) == 1) return n && hit[0] ? 1 : 0;
    // The chain lacks the key, so the table's failure action must decide. The temporary session's
    // CSID makes the interpreter take the group from the flags and the byte from the source.
    VNO_INFO keyed{};
    keyed.CSID = CSID_KEY_GROUP;
    const uint8_t *p = byte;
    uint8_t t[kWork];
    uint16_t size = sizeof t, status;
    VNLINT_lookup(&p, 1, leadTable, t, &size, &status, &keyed, group);
    return status <= LK_JOINED && size && t[0] ? 1 : 0;
  }
  // Without a table, every byte leads in groups 0x14-0x17. Groups 0x10-0x13 have 256 entries each
  // in the built-in table: byte 0x81 of group 0x11 is entry 256 + 129 = 385. Other groups have no
  // lead bytes.
  if (group >= 0x14 && group <= 0x17) return 1;
  if (group >= 0x10 && group <= 0x13)
    return VNLINT_vmbcs_leadbyte_table[TLB_COMMON_HEADER_SIZE + TLB_MAIN_SIZE + TLB_SUB_SIZE +
                                       (group - 0x10) * 256 + *byte];
  return 0;
}

int VNLINT_unicode_isnonspacing(const uint8_t *unit, const uint8_t *nsmTable) {
  if (!unit || !nsmTable) return 0;
  uint8_t found[kWork] = {0};
  uint16_t n = 0;
  // The target may be 16-bit, so a non-zero value in either of its first two bytes marks the unit
  // as non-spacing.
  if (direct_key(nsmTable, rd16(unit), found, &n) == 1) return n && (found[0] || (n > 1 && found[1]));
  VNO_INFO keyed{};
  keyed.CSID = CSID_KEY_UNIT;
  const uint8_t *p = unit;
  uint8_t t[kWork] = {0};
  uint16_t size = 2, status;
  VNLINT_lookup(&p, 2, nsmTable, t, &size, &status, &keyed, 0);
  return status <= LK_JOINED && (t[0] || t[1]);
}

uint16_t VNLINT_sizenonascii(uint8_t first, const VNO_INFO *s) {
  // Below 0x80 the byte tells the size by itself. From 0x80 up there is no group byte, so the
  // session's implied group decides, and only a double-byte group can give 2.
  if (first < 0x80) return VNLINT_grpsize(first);
  uint8_t g = s ? s->OptimizationGroup : 0;
  return vmbcs_double_group(g) && VNLINT_is_leadbyte(&first, s->LeadByteTable, g) ? 2 : 1;
}

uint16_t VNLINT_sized2INT(const uint8_t *byte, const VNO_INFO *s) {
  if (!byte) return 0;
  if (*byte < 0x80) return VNLINT_grpsize(*byte);
  uint8_t g = s ? s->OptimizationGroup : 0;
  // Asks the built-in table even when the session has its own, unlike VNLINT_sizenonascii.
  return vmbcs_double_group(g) && VNLINT_is_leadbyte(byte, VNLINT_vmbcs_leadbyte_table, g) ? 2 : 1;
}

uint16_t VNLINT_ascii_bytesINT(const uint8_t *string, uint16_t count) {
  uint16_t n = 0;
  if (!string) return 0;
  while (n < count && string[n] >= 0x20 && string[n] <= 0x7F) n++;
  return n;
}

uint32_t VNLINT_UNI_sized(const uint8_t *string) {
  // Counts bytes, not units, without the terminator; two units give 4.
  uint32_t n = 0;
  if (!string) return 0;
  while (rd16(string + n)) n += 2;
  return n;
}

// Joins a following group-0x10 character with a voiced or semi-voiced mark.
static bool join_mark(const uint8_t *p, uint32_t left, const VNO_INFO *s, uint32_t *used, uint8_t *mark) {
  // The mark may carry its group byte once or twice, as 10 DE or 10 10 DE; a bare DE is accepted
  // only when the session implies group 0x10. The count in used covers the group bytes too, so the
  // caller skips them.
  uint32_t j = 0;
  if (j < left && p[j] == 0x10) {
    j++;
    if (j < left && p[j] == 0x10) j++;
  } else if (s->OptimizationGroup != 0x10) {
    return false;
  }
  if (j >= left || (p[j] != 0xDE && p[j] != 0xDF)) return false;
  *mark = p[j];
  *used = j + 1;
  return true;
}

// The first subtable of the main header at 192 as a direct index whose
// targets start with their entry's first byte; false otherwise.
static bool first_direct(const uint8_t *body, VNLINT_DIRECT *d) {
  if (!tlb_body_ok(body)) return false;
  const uint8_t *main = body + TLB_COMMON_HEADER_SIZE;
  uint16_t next = rd16(main + TLB_MAIN_NEXT);
  if (!next) return false;
  const uint8_t *sub = main + next;
  uint8_t targInfo = main[TLB_MAIN_TARGINFO], ts = sub[TLB_SUB_TARGSIZE];
  uint8_t form = targInfo == TLB_FORM_BY_SUBTABLE ? ts : targInfo;
  // Only forms that copy an entry's bytes unchanged qualify, since the fast path reads the first
  // byte straight from the entry; VMBCS forms may drop a group byte.
  if (sub[TLB_SUB_TYPE] != TLB_SUB_DIRECT || !(form == 1 || form == 2 || form == 4 ||
                                               form == TLB_FORM_U16 || form == TLB_FORM_U32))
    return false;
  d->data = sub + rd16(sub + TLB_SUB_DATA);
  d->low = rd32(sub + TLB_SUB_LOW);
  d->high = rd32(sub + TLB_SUB_HIGH);
  d->sub = sub;
  d->step = ts & TLB_FORM_SIZE_MASK;
  d->keylen = 0;
  return true;
}

// Bounds of what a non-spacing table can mark: the lowest unit, and the
// ranges of its subtables when they are all direct or range subtables (a
// unit outside them gets the failure action, which here marks nothing).
// A floor of 0 asks the table of every unit.
static void nonspacing_bounds(const uint8_t *body, VNLINT_CURSOR *c) {
  // Above every 16-bit unit, so VNLINT_maybe_mark says no to all of them until a subtable lowers
  // the floor.
  c->nsmFloor = 0x10000;
  c->nsmRanges = 0;
  if (!tlb_body_ok(body)) return;
  const uint8_t *main = body + TLB_COMMON_HEADER_SIZE;
  uint8_t failure = main[TLB_MAIN_FAILACTION];
  // These failure actions give a non-zero target for units the chain lacks. Any unit may then
  // count as a mark, so no bound can be trusted.
  if (failure == TLB_FAIL_COPY || failure == TLB_FAIL_U16_ONE) {
    c->nsmFloor = 0;
    return;
  }
  unsigned ranges = 0;
  bool exact = true;
  const uint8_t *sub = main;
  for (uint16_t next = rd16(main + TLB_MAIN_NEXT); next; next = rd16(sub + TLB_SUB_NEXT)) {
    sub += next;
    uint8_t type = sub[TLB_SUB_TYPE];
    if (type > TLB_SUB_RANGEREL) break;  // the walk stops there
    // The low field of a search subtable holds key length and stride, so it cannot serve as a
    // bound and every unit must be asked of the table.
    if (type == TLB_SUB_SEARCH) {
      c->nsmFloor = 0;
      return;
    }
    uint32_t low = rd32(sub + TLB_SUB_LOW), high = rd32(sub + TLB_SUB_HIGH);
    if (low < c->nsmFloor) c->nsmFloor = low;
    if (ranges < VNLINT_FAST_SUBS) {
      c->nsmLow[ranges] = low;
      c->nsmHigh[ranges++] = high;
    } else {
      // With more subtables than slots, the ranges would wrongly rule out units of the last ones.
      // nsmRanges then stays 0 and only the floor is used.
      exact = false;
    }
  }
  if (exact) c->nsmRanges = (uint8_t)ranges;
}

// Fills the cursor's fast path: the reading of the session's characters and
// the leading direct subtables with plain 1- or 2-byte targets.
static void locate_fast(VNLINT_CURSOR *c, const VNO_INFO *s, uint32_t flags) {
  c->reader = FAST_NONE;
  c->subs = 0;
  c->byteTable = false;
  switch (s->CSID) {
    case QZCSID_UNICODE:
      c->reader = FAST_UNIT;
      if (s->UnicodeNSMTable) nonspacing_bounds(s->UnicodeNSMTable, c);
      else c->nsmFloor = 0x10000;
      break;
    case 18: case 24: case 26: case 27: case 97:
      c->reader = FAST_DOUBLE;
      c->leadGroup = VNLINT_cstogrp(s->CSID);
      // Without lead-byte data here, VNLINT_lookup_fast asks VNLINT_is_leadbyte for each character
      // that has a second byte.
      if (!first_direct(s->LeadByteTable ? s->LeadByteTable : VNLINT_vmbcs_leadbyte_table, &c->lead))
        c->lead.data = nullptr;
      break;
    // Their characters may carry group bytes, join with a mark or come as direct keys, so they are
    // left to the full interpreter.
    case QZCSID_VMBCS: case CSID_KEY_GROUP: case CSID_KEY_UNIT:
      return;
    default:
      c->reader = FAST_BYTE;
      break;
  }
  uint8_t targInfo = c->main[TLB_MAIN_TARGINFO];
  if ((targInfo & TLB_FORM_SIZE_MASK) > 4) {
    c->reader = FAST_NONE;
    return;
  }
  // The full lookup treats a zero translation target as not found and runs the failure action, so
  // the fast path must decline those targets to give the same result.
  c->zeroMisses = (flags & LK_TRANSLATE) != 0;
  // When each subtable sets its form, a 2-byte target such as 00 01 is a real value; it counts as
  // zero only if both bytes are.
  c->wideZero = targInfo == TLB_FORM_BY_SUBTABLE;
  const uint8_t *sub = c->main;
  for (uint16_t next = rd16(c->main + TLB_MAIN_NEXT); next && c->subs < VNLINT_FAST_SUBS;
       next = rd16(sub + TLB_SUB_NEXT)) {
    sub += next;
    uint8_t ts = sub[TLB_SUB_TARGSIZE];
    uint8_t form = targInfo == TLB_FORM_BY_SUBTABLE ? ts : targInfo;
    uint8_t width = form == 1 ? 1 : form == 2 || form == TLB_FORM_U16 ? 2 : 0;
    uint8_t type = sub[TLB_SUB_TYPE];
    uint32_t low = rd32(sub + TLB_SUB_LOW);
    bool search = type == TLB_SUB_SEARCH && (low & 0xFF) >= 1 && (low & 0xFF) <= 4;
    // The scan stops at the first unsuitable subtable instead of passing over it, because that one
    // may hold a key ahead of a later one. A key missing from the located subtables goes to the
    // full interpreter.
    if (!(type == TLB_SUB_DIRECT || search) || !width || (c->subs && width != c->width)) break;
    c->width = width;
    VNLINT_DIRECT &d = c->direct[c->subs++];
    d.data = sub + rd16(sub + TLB_SUB_DATA);
    d.low = low;
    d.high = rd32(sub + TLB_SUB_HIGH);
    d.sub = sub;
    // For a search subtable, step and key length are unpacked from the low field; a keylen of 0
    // marks a direct index.
    d.step = search ? (uint8_t)(low >> 8) : ts & TLB_FORM_SIZE_MASK;
    d.keylen = search ? (uint8_t)low : 0;
  }
  if (!c->subs) {
    c->reader = FAST_NONE;
    return;
  }
  const VNLINT_DIRECT &d = c->direct[0];
  // Every byte, the terminator included, must have an entry, and the entries must be packed
  // without gaps, before bytes may be translated by plain indexing.
  c->byteTable = c->reader == FAST_BYTE && !d.keylen && d.low == 0 && d.high >= 0xFF &&
                 d.step == c->width && d.data[0] == 0;
  for (uint32_t k = 0x20; c->byteTable && k <= 0x7F; k++) {
    // With 2-byte targets 0x41 must be stored as 41 00; one character that changes clears the flag
    // and ends the loop.
    const uint8_t *e = d.data + k * d.step;
    c->byteTable = e[0] == k && (c->width == 1 || e[1] == 0);
  }
}

void VNLINT_cursor(VNLINT_CURSOR *c, const uint8_t *table, const VNO_INFO *s, uint32_t flags) {
  c->table = table;
  // Set before any early return, so that a cursor left half filled has no main header and no fast
  // reader.
  c->main = nullptr;
  c->reader = FAST_NONE;
  c->nsmFloor = 0;
  c->nsmRanges = 0;
  c->readable = tlb_body_ok(table);
  if (!c->readable || !s) return;
  uint32_t mainOff = TLB_COMMON_HEADER_SIZE;
  c->group = s->OptimizationGroup;
  if (flags & LK_TRANSLATE) {
    // In a translation the low flag byte replaces the session's own group, as it is the target's
    // group byte that may be left out.
    c->group = (uint8_t)(flags & LK_GROUP_MASK);
    // A translation body has a main header for each direction: the first when the session reads
    // the body's first set, otherwise the one at the stored offset.
    mainOff = s->CSID == rd16(table + TLB_HDR_CSID) ? (uint32_t)TLB_XLATE_MAIN1
                                                     : rd32(table + TLB_XLATE_MAIN2_OFFSET);
  }
  // The second main header's offset comes from the body; checked bodies hold
  // it, bodies of unknown size are trusted.
  uint32_t size = (flags & LK_TRANSLATE) ? qzSTRITableSize(table) : 0;
  // Added in 64 bits, so a huge offset cannot wrap round and pass the check. main stays null,
  // which a lookup reports as LK_DAMAGED.
  if (size && (uint64_t)mainOff + TLB_MAIN_SIZE > size) return;
  c->main = table + mainOff;
  locate_fast(c, s, flags);
}

uint16_t VNLINT_lookup(const uint8_t **source, uint16_t count, const uint8_t *table,
                       uint8_t *target, uint16_t *targetSize, uint16_t *status,
                       const VNO_INFO *s, uint32_t flags) {
  // Builds a cursor for a single character; for a run with the same session and flags, one cursor
  // passed to VNLINT_lookup_at saves this work.
  VNLINT_CURSOR c;
  VNLINT_cursor(&c, table, s, flags);
  return VNLINT_lookup_at(&c, source, count, target, targetSize, status, s, flags);
}

uint16_t VNLINT_lookup_at(const VNLINT_CURSOR *c, const uint8_t **source, uint16_t count,
                          uint8_t *target, uint16_t *targetSize, uint16_t *status,
                          const VNO_INFO *s, uint32_t flags) {
  if (!status) return 0;
  if (!source || !*source || !s || !targetSize || !c->table) {
    *status = LK_ARGUMENT;
    return 0;
  }
  if (!c->readable) {
    *status = LK_DAMAGED;
    return 0;
  }
  const uint8_t *src = *source;
  // The size argument is both input and output, so the room is saved before a result overwrites
  // it.
  uint16_t room = *targetSize;
  Key k{0, nullptr, 0};
  uint16_t taken = 0, st = LK_READ;
  uint8_t unitKey[2 * (kMaxUnits + 1)];

  auto end = [&]() -> uint16_t {
    *status = LK_NONE;
    *targetSize = 0;
    return 0;
  };

  switch (s->CSID) {
    case QZCSID_UNICODE: {
      if (count < 2 || rd16(src) == 0) return end();
      unsigned n = 1;
      if (s->UnicodeNSMTable) {
        // Marks after the base unit join its key. The count is tested before each read, so a mark
        // cut off by the end of the input is not looked at.
        while (n < kMaxUnits && 2u * (n + 1) <= count && rd16(src + 2 * n) &&
               VNLINT_unicode_isnonspacing(src + 2 * n, s->UnicodeNSMTable))
          n++;
        if (n == kMaxUnits && 2u * (n + 1) <= count && rd16(src + 2 * n) &&
            VNLINT_unicode_isnonspacing(src + 2 * n, s->UnicodeNSMTable)) {
          // A run of marks longer than a key holds: the base unit alone is
          // reported as taken, so that callers skipping it move on.
          if (room >= 2) {
            target[0] = target[1] = 0;
            *targetSize = 2;
          }
          *status = LK_NONE;
          return 2;
        }
      }
      taken = (uint16_t)(2 * n);
      if (n == 1) {
        k.num = rd16(src);
        k.size = 2;
      } else if (n == 2) {
        // The base goes in the high half and the mark in the low: 0x0065 followed by 0x0301 gives
        // 0x00650301.
        k.num = ((uint32_t)rd16(src) << 16) | rd16(src + 2);
        k.size = 4;
      } else {
        // Three or more units do not fit a number, so they are copied to a buffer and terminated
        // for the string search. Its size allows for seven units and the zero.
        memcpy(unitKey, src, 2 * n);
        unitKey[2 * n] = unitKey[2 * n + 1] = 0;
        k.units = unitKey;
        k.size = (uint8_t)(2 * n);
      }
      break;
    }
    case 18: case 24: case 26: case 27: case 97: {
      if (src[0] == 0) return end();
      uint8_t g = VNLINT_cstogrp(s->CSID);
      // A lead byte at the end of the input or before a zero is read as a single byte, so the
      // terminator is never taken as a trail byte.
      bool lead = count >= 2 && src[1] && VNLINT_is_leadbyte(src, s->LeadByteTable, g);
      // Double-byte sets ask for a room of 3 before any lookup, even where the target would be
      // shorter. The source does not move, so the caller can retry.
      if (room < 3) {
        *status = LK_ROOM;
        *targetSize = 3;
        return lead ? 2 : 1;
      }
      k.num = lead ? (uint32_t)(src[0] << 8 | src[1]) : src[0];
      k.size = lead ? 2 : 1;
      taken = lead ? 2 : 1;
      break;
    }
    case QZCSID_VMBCS: {
      if (src[0] == 0) return end();
      uint32_t i = 0;
      uint8_t g;
      // A byte below 0x20 names the group. Otherwise the implied group enters the key only for
      // bytes from 0x80: with group 1, E9 gives 0x01E9 while 41 stays 0x41.
      if (src[0] < 0x20) {
        g = src[0];
        k.num = (uint32_t)g << 8;
        i = 1;
      } else {
        g = s->OptimizationGroup;
        k.num = src[0] >= 0x80 ? (uint32_t)g << 8 : 0;
      }
      uint8_t c = 0;
      if (i < count && src[i]) {
        c = src[i++];
        k.num += c;
      }
      k.size = 3;
      if (vmbcs_double_group(g)) {
        // Brings the spellings of a character to one key. 10 88 9F gives 0x10889F. A single byte
        // B1 of group 0x10, if no lead byte, gives 0x1010B1, the same as 10 10 B1.
        if ((c < 0x20 || VNLINT_is_leadbyte(&c, s->LeadByteTable, g)) && i < count && src[i])
          k.num = (k.num << 8) | src[i++];
        else if (c >= 0x80)
          k.num |= (uint32_t)g << 16;
      }
      uint32_t used;
      uint8_t mark;
      if (g == 0x10 && k.num >= 0x1010A6 && k.num <= 0x1010DD && i < count &&
          join_mark(src + i, count - i, s, &used, &mark)) {
        // The leading group byte is dropped to make room for the mark: 0x1010B6 followed by DE
        // becomes 0x10B6DE.
        k.num = ((k.num & 0xFFFF) << 8) | mark;
        i += used;
        st = LK_JOINED;
      } else if ((flags & LK_COMPOSE) && i < count && src[i]) {
        // The second character's group byte is skipped and left out of the key, yet counts as
        // taken: 61 followed by 01 B4 gives 0x61B4 and takes three bytes.
        uint32_t j = i;
        if (src[j] < 0x20) j++;
        if (j < count && src[j]) {
          k.num = ((k.num & 0xFFFF) << 8) | src[j];
          k.size = 4;
          i = j + 1;
          st = LK_JOINED;
        }
      }
      taken = (uint16_t)i;
      break;
    }
    case CSID_KEY_GROUP:
      // taken stays 0 for a direct key, so the source pointer does not move.
      k.num = ((flags & 0xFFFF) << 8) + src[0];
      k.size = 2;
      st = LK_DIRECT_KEY;
      break;
    case CSID_KEY_UNIT:
      k.num = rd16(src);
      k.size = 2;
      st = LK_DIRECT_KEY;
      break;
    default:
      if (src[0] == 0) return end();
      k.num = src[0];
      k.size = 1;
      taken = 1;
      break;
  }

  // Tested only after the character is read, so the end of the input is reported as such even with
  // an unusable main header.
  if (!c->main) {
    *status = LK_DAMAGED;
    *targetSize = 0;
    return 0;
  }
  uint8_t targInfo = c->main[TLB_MAIN_TARGINFO];
  uint8_t failure = c->main[TLB_MAIN_FAILACTION];
  // Checked before the walk, so a caller that is short of room learns the fixed size without a
  // search.
  if ((targInfo & TLB_FORM_SIZE_MASK) > room) {
    *status = LK_ROOM;
    *targetSize = targInfo & TLB_FORM_SIZE_MASK;
    return taken;
  }

  // The target is built here first, so a result larger than the room leaves the caller's buffer
  // untouched.
  uint8_t work[kWork];
  uint16_t n = 0;
  int found = walk(c->main, k, c->group, work, &n);
  if (found < 0) {
    *status = LK_DAMAGED;
    *targetSize = 0;
    return 0;
  }
  // A translation to nothing or to zero counts as a miss, so the failure action applies. Where
  // subtables set the form, a 2-byte target is zero only if both bytes are.
  if (found && (flags & LK_TRANSLATE) &&
      (n == 0 || (work[0] == 0 && (targInfo != TLB_FORM_BY_SUBTABLE || n < 2 || work[1] == 0))))
    found = 0;
  if (!found) {
    switch (failure) {
      case TLB_FAIL_COPY:
        // Direct keys have taken nothing, so the size of the copy then comes from the kind of key:
        // two bytes for a unit, one for a group's byte.
        n = taken ? taken : (s->CSID == CSID_KEY_UNIT ? 2 : 1);
        copy_small(work, src, n);
        break;
      case TLB_FAIL_U16_ZERO: case TLB_FAIL_U16_ONE:
        work[0] = failure == TLB_FAIL_U16_ONE;
        work[1] = 0;
        n = 2;
        break;
      case TLB_FAIL_ZERO1: work[0] = 0; n = 1; break;
      case TLB_FAIL_ZERO2: memset(work, 0, 2); n = 2; break;
      case TLB_FAIL_ZERO4: memset(work, 0, 4); n = 4; break;
      // Returns the size of the unknown character without moving the source; the caller has to
      // step over it.
      default:
        *status = LK_NONE;
        *targetSize = 0;
        return taken;
    }
  }
  // Sizes that vary by entry are known only now, so the room is tested a second time, with the
  // exact number of bytes.
  if (n > room) {
    *status = LK_ROOM;
    *targetSize = n;
    return taken;
  }
  copy_small(target, work, n);
  // The 16-bit zero and one of failure actions 2 and 3 count as one byte.
  *targetSize = !found && (failure == TLB_FAIL_U16_ZERO || failure == TLB_FAIL_U16_ONE) ? 1 : n;
  *status = st;
  *source = src + taken;
  return taken;
}

// Whether the chain at `main` turns every character 0x20-0x7F into itself in
// the target set (a byte, or a unit when the target is 16-bit).
static bool keeps_ascii(const uint8_t *body, uint32_t main, bool wideTarget) {
  // Walks the chain directly, so a character that only the failure action would copy does not
  // count as kept.
  for (uint32_t k = 0x20; k <= 0x7F; k++) {
    uint8_t t[kWork];
    uint16_t n = 0;
    Key key{k, nullptr, 2};
    if (walk(body + main, key, 0, t, &n) != 1) return false;
    // For a 16-bit target 0x41 must come out as the bytes 41 00, otherwise as the single byte 41.
    if (wideTarget ? (n != 2 || t[0] != k || t[1] != 0) : (n != 1 || t[0] != k)) return false;
  }
  return true;
}

uint32_t VNLINT_body_traits(const uint8_t *body) {
  // Other classes have no second main header, so the offset must not be read from them.
  if (!tlb_body_ok(body) || rd16(body + TLB_HDR_CLASS) != TLB_CLASS_TRANSLATION) return 0;
  uint16_t csid = rd16(body + TLB_HDR_CSID), csid2 = rd16(body + TLB_HDR_CSID2);
  // Sets 0xA0 to 0xCF count as 16-bit here; 160, the Unicode set, is 0xA0.
  auto wide = [](uint16_t c) { return c >= 0xA0 && c <= 0xCF; };
  uint32_t main1 = TLB_XLATE_MAIN1, main2 = rd32(body + TLB_XLATE_MAIN2_OFFSET);
  uint32_t traits = 0;
  // from the first set to the second through main 1, back through main 2
  if (!wide(csid) && keeps_ascii(body, main1, wide(csid2))) traits |= TLB_TRAIT_ASCII_KEPT_FROM_FIRST;
  if (!wide(csid2) && keeps_ascii(body, main2, wide(csid))) traits |= TLB_TRAIT_ASCII_KEPT_FROM_SECOND;
  // Unicode may be either set of the body, so the chain that leads away from it is tested: main 1
  // when it is first, main 2 when second. The other set must use bytes.
  if ((csid == QZCSID_UNICODE && !wide(csid2) && keeps_ascii(body, main1, false)) ||
      (csid2 == QZCSID_UNICODE && !wide(csid) && keeps_ascii(body, main2, false)))
    traits |= TLB_TRAIT_ASCII_FROM_UNICODE;
  return traits;
}
