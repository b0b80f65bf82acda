// Moving by units and words, and finding where a line may be broken.
#include "internal.h"

namespace {

// No line ends after these, none starts with those.
const uint8_t pucNotEOL[] = "([{";
const uint8_t pucNotSOL[] = "),.]}";
const uint16_t pusNotEOL[] = {'(', '[', '{', 0};
const uint16_t pusNotSOL[] = {')', ',', '.', ']', '}', 0};

// Remembers the character width and unit size of the session, so the functions below can step
// through narrow and wide text with the same code.
struct Walker {
  VNO_INFO *s;
  bool wide;
  unsigned unit;
  explicit Walker(VNO_INFO *session)
      : s(session), wide(sess_wide(session)), unit(sess_unit(session)) {}
  bool end(const uint8_t *p) const { return unit_at(p, wide, 0) == 0; }
  bool word(const uint8_t *p) const { return !end(p) && qzSTRIsalnum(s, p) == QZSTR_TRUE; }
  bool brk(const uint8_t *p) const { return !end(p) && qzSTRIsforcebrk(s, p) == QZSTR_TRUE; }
  bool plain_word(const uint8_t *p) const { return word(p) && !brk(p); }
  // The set must have the width of the text, hence two copies of each. The count comes back in
  // units and is scaled to bytes.
  const uint8_t *skip(const uint8_t *p, const void *set8, const void *set16) const {
    uint32_t n;
    qzSTRSpn(s, p, wide ? set16 : set8, &n);
    return p + n * unit;
  }
};

}  // namespace

// At the terminator the position stays put, so repeated calls cannot run past the end.
QZSTATUS QZAPI qzSTRNext(VNO_INFO *s, void **position) {
  if (!position || !*position) return QZSTR_OK;
  if (unit_at(*position, sess_wide(s), 0)) *position = (uint8_t *)*position + sess_unit(s);
  return QZSTR_OK;
}

// No start is known here, so the caller has to stop at the beginning of the text.
QZSTATUS QZAPI qzSTRPrev(VNO_INFO *s, void **position) {
  if (position && *position) *position = (uint8_t *)*position - sess_unit(s);
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRNextWord(VNO_INFO *s, void **position) {
  if (!position || !*position) return QZSTR_NOT_FOUND;
  Walker w(s);
  const uint8_t *p = (const uint8_t *)*position;
  if (w.brk(p)) {
    p += w.unit;
  } else {
    while (w.plain_word(p)) p += w.unit;
    // A forced break right after the word is itself the next word, so nothing is skipped then.
    // Otherwise "ab, cd" goes from 'a' over "ab" and ", " to 'c'.
    if (!w.brk(p))
      while (!w.end(p) && !w.word(p)) p += w.unit;
  }
  if (w.end(p)) return QZSTR_NOT_FOUND;
  *position = (void *)p;
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRPrevWord(VNO_INFO *s, void **position, const void *start) {
  if (!position || !*position || !start) return QZSTR_NOT_FOUND;
  Walker w(s);
  const uint8_t *p = (const uint8_t *)*position, *first = (const uint8_t *)start;
  bool moved = false;
  if (p == first || !w.brk(p)) {
    while (p > first && w.plain_word(p)) p -= w.unit;
  } else {
    p -= w.unit;
    moved = true;
  }
  while (p != first && !w.word(p)) {
    p -= w.unit;
    moved = true;
  }
  if (w.plain_word(p))
    while (p != first && w.plain_word(p - w.unit)) p -= w.unit;
  // Leaving the current word does not set moved, so a position inside the first word of the text
  // finds nothing.
  if (p == *position || !w.word(p) || !moved) return QZSTR_NOT_FOUND;
  *position = (void *)p;
  return QZSTR_OK;
}

// Finds the next place to break: in "(ab), c" it passes '(', then "ab", then "),", and stops at
// the blank.
QZSTATUS QZAPI qzSTRLineBrk(VNO_INFO *s, void **position) {
  if (!position || !*position) return QZSTR_NOT_FOUND;
  Walker w(s);
  const uint8_t *q = w.skip((const uint8_t *)*position, pucNotEOL, pusNotEOL);
  if (!w.word(q) || w.brk(q)) {
    if (!w.end(q)) q += w.unit;
  } else {
    while (w.plain_word(q)) q += w.unit;
  }
  q = w.skip(q, pucNotSOL, pusNotSOL);
  if (w.end(q) || q == *position) return QZSTR_NOT_FOUND;
  *position = (void *)q;
  return QZSTR_OK;
}
