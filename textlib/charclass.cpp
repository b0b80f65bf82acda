// Character classes: ASCII by the C library's "C" locale, every other
// character by its property word.
#include <ctype.h>

#include "internal.h"

namespace {

// A character above 0x7F without a property (no table, or not in it) is in
// no class.
QZSTATUS classify(VNO_INFO *s, const void *character, int (*ascii)(int), uint16_t bits) {
  if (!character) return 0;
  uint16_t u = unit_at(character, sess_wide(s), 0);
  // ASCII is settled here without the property table. The C library may answer with any non-zero
  // number, so the result is turned into QZSTR_TRUE.
  if (u < 0x80) return ascii && ascii(u) ? QZSTR_TRUE : 0;
  // One matching bit is enough. With bits of 0 the table is not asked, which is how qzSTRIsascii
  // gives 0 for everything above 0x7F.
  return bits && (qzSTRIGetProps(s, character, nullptr) & bits) ? QZSTR_TRUE : 0;
}

// For a class without ASCII members: qzSTRIsforcebrk passes it, so a line feed gives 0 and only
// the property word can put a character in the class.
int never(int) { return 0; }
int always(int) { return 1; }

}  // namespace

// Above 0x7F a letter is a character with the upper or lower bit, so one that has neither case is
// not alphabetic here.
QZSTATUS QZAPI qzSTRIsalpha(VNO_INFO *s, const void *c) { return classify(s, c, isalpha, TLB_PROP_UPPER | TLB_PROP_LOWER); }
QZSTATUS QZAPI qzSTRIsalnum(VNO_INFO *s, const void *c) { return classify(s, c, isalnum, TLB_PROP_UPPER | TLB_PROP_LOWER | TLB_PROP_DIGIT); }
QZSTATUS QZAPI qzSTRIsascii(VNO_INFO *s, const void *c) { return classify(s, c, always, 0); }
QZSTATUS QZAPI qzSTRIscntrl(VNO_INFO *s, const void *c) { return classify(s, c, iscntrl, TLB_PROP_CNTRL); }
QZSTATUS QZAPI qzSTRIsdigit(VNO_INFO *s, const void *c) { return classify(s, c, isdigit, TLB_PROP_DIGIT); }
QZSTATUS QZAPI qzSTRIslower(VNO_INFO *s, const void *c) { return classify(s, c, islower, TLB_PROP_LOWER); }
QZSTATUS QZAPI qzSTRIspunct(VNO_INFO *s, const void *c) { return classify(s, c, ispunct, TLB_PROP_PUNCT); }
QZSTATUS QZAPI qzSTRIsspace(VNO_INFO *s, const void *c) { return classify(s, c, isspace, TLB_PROP_SPACE); }
QZSTATUS QZAPI qzSTRIsforcebrk(VNO_INFO *s, const void *c) { return classify(s, c, never, TLB_PROP_FORCEBRK); }
QZSTATUS QZAPI qzSTRIsupper(VNO_INFO *s, const void *c) { return classify(s, c, isupper, TLB_PROP_UPPER); }
QZSTATUS QZAPI qzSTRIsxdigit(VNO_INFO *s, const void *c) { return classify(s, c, isxdigit, TLB_PROP_XDIGIT); }
QZSTATUS QZAPI qzSTRIsleadbyte(VNO_INFO *s, const void *c) { return 0; }
