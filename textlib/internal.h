// Internal interface of textlib: the session record, the table library, the
// table interpreter and the conversion services shared by the sources.
#ifndef TEXTLIB_INTERNAL_H
#define TEXTLIB_INTERNAL_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "textlib.h"
#include "tlbformat.h"

// Statuses of the internal services.
enum {
  VNL_OK = 0,
  VNL_TOO_SMALL = 0xA000,
  VNL_MISSING_TABLE = 0xA006,
  VNL_BAD_SIGNATURE = 0xA007,
  VNL_NO_MATCH = 0x1007,
  VNL_BAD_ARGUMENT = 0xABAD,
};

// Statuses written by the table interpreter.
enum {
  LK_DIRECT_KEY = 1,  // key given directly, no source consumed
  LK_READ = 2,        // one character read
  LK_JOINED = 3,      // a character read with a following combining character
  LK_ROOM = 6,        // target too small; needed size in the size argument
  LK_DAMAGED = 7,     // bad signature or subtable type
  LK_ARGUMENT = 8,    // missing argument
  LK_NONE = 0xFFFF,   // end of input, or key not found
};

// Interpreter flags.
enum { LK_GROUP_MASK = 0xFF, LK_TRANSLATE = 0x100, LK_COMPOSE = 0x200 };

// Pseudo character sets whose key is given directly to the interpreter.
enum { CSID_KEY_GROUP = 0xFFFC, CSID_KEY_UNIT = 0xFFFD };

// String session, 84 bytes. CSID 160 means 16-bit strings, any other id 8-bit
// strings. OptimizationGroup is the VMBCS group implied for bytes 0x80-0xFF
// written without a group byte (1 for CSID 256, else 0). Unkchar is the text
// written for an untranslatable character, in the session's unit. The table
// slots hold bodies loaded by qzSTRILoadTable (or the built-in lead-byte
// table, which is never freed); the session owns them.
#pragma pack(push, 1)
struct VNO_INFO {
  uint16_t CSID;
  uint8_t OptimizationGroup;
  uint8_t Reserved;
  uint32_t UserData;
  const void *Unkchar;
  uint8_t *LeadByteTable;
  uint8_t *UnicodeNSMTable;
  uint8_t *TranslationTable;
  uint8_t *CollateTable;
  uint8_t *Collate1to2Table;
  uint8_t *Collate2to1Table;
  uint8_t *ComposeTable;
  uint8_t *ToHalfPitchTable;
  uint8_t *ToFullPitchTable;
  uint8_t *ToUpperCaseTable;
  uint8_t *ToLowerCaseTable;
  uint8_t *PreToCompTable;
  uint8_t *CompToPreTable;
  uint8_t *PropertyTable;
  uint8_t *FallbackTable;
  uint8_t *StripAccentsTable;
  uint8_t *CSIDStr2ValTable;
  uint8_t *CSIDVal2StrTable;
};
#pragma pack(pop)
static_assert(sizeof(VNO_INFO) == 84, "session record");

// ---------------------------------------------------------------- helpers

static inline uint16_t rd16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
static inline uint32_t rd32(const uint8_t *p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static inline bool tlb_signature_ok(uint16_t sig) {
  return sig == TLB_SIGNATURE || sig == TLB_SIGNATURE_SWAPPED;
}
static inline bool tlb_body_ok(const uint8_t *body) {
  return body && tlb_signature_ok(rd16(body));
}
// 16-bit strings are those of CSID 160.
static inline bool sess_wide(const VNO_INFO *s) { return s && s->CSID == QZCSID_UNICODE; }
static inline unsigned sess_unit(const VNO_INFO *s) { return sess_wide(s) ? 2 : 1; }
// Unit i of a string of the session's unit (unaligned 16-bit reads allowed).
static inline uint16_t unit_at(const void *p, bool wide, size_t i) {
  return wide ? rd16((const uint8_t *)p + 2 * i) : ((const uint8_t *)p)[i];
}
static inline void unit_put(void *p, bool wide, size_t i, uint16_t u) {
  if (wide) {
    ((uint8_t *)p)[2 * i] = (uint8_t)u;
    ((uint8_t *)p)[2 * i + 1] = (uint8_t)(u >> 8);
  } else {
    ((uint8_t *)p)[i] = (uint8_t)u;
  }
}
size_t unit_len(const void *p, bool wide);

// ---------------------------------------------------------------- table library

// File and memory stubs: 0 on success, 1 on failure.
int qzFILEOpen(const char *path, const char *mode, FILE **file);
int qzFILEClose(FILE *file);
int qzFILERead(FILE *file, void *buffer, uint16_t length, uint16_t *count);
int qzFILESeek(FILE *file, const int32_t *position);
int qzMEMPtrAllocate(uint32_t size, uint16_t unused, void **pointer);
int qzMEMPtrFree(void *pointer);

char **qzSTRIPlatformGetTLBSearchList(void);
void qzSTRIPlatformFreeTLBSearchList(char **list);
QZSTATUS qzSTRIOpenTLB(FILE **file);
// The process-wide header cache: block of count records of stride bytes.
QZSTATUS qzSTRIGetTableHeaders(uint8_t **block, uint16_t *count, uint16_t *stride);
QZSTATUS qzSTRIFreeTableHeaders(void);
// A table list holds the cache: qzSTRIFreeTableHeaders frees it only after
// the last holder released it.
void qzSTRIHoldTableHeaders(void);
void qzSTRIReleaseTableHeaders(void);
// The cached header record that contains p, or null.
const uint8_t *qzSTRIRecordOf(const void *p);
// Loads the body of the table a header record names. The body is checked:
// every subtable, entry and target it holds lies inside it. Free it with
// qzSTRIFreeTable.
QZSTATUS qzSTRILoadTable(const uint8_t *record, uint8_t **body);
void qzSTRIFreeTable(uint8_t *body);
// Size of a body from qzSTRILoadTable or of the built-in table.
uint32_t qzSTRITableSize(const uint8_t *body);
// Facts about a loaded body, worked out by the interpreter at load time.
enum {
  // Translating from Unicode, every unit 0x20-0x7F becomes the same byte.
  TLB_TRAIT_ASCII_FROM_UNICODE = 0x1,
  // Translating from the body's first (second) set, which is not Unicode, every
  // character 0x20-0x7F becomes the same character of the other set: ASCII
  // runs need no lookups. Not so for EBCDIC sets, whose "a" is 0x81.
  TLB_TRAIT_ASCII_KEPT_FROM_FIRST = 0x2,
  TLB_TRAIT_ASCII_KEPT_FROM_SECOND = 0x4,
};
uint32_t qzSTRITableTraits(const uint8_t *body);
uint32_t VNLINT_body_traits(const uint8_t *body);
// Checks a body's chains; false for a body that a lookup could read outside of.
bool VNLINT_check_body(const uint8_t *body, uint32_t size);

// Table lists: null-terminated arrays of header records in the block.
QZSTATUS VNL_find_tables(const uint8_t *block, uint16_t stride, uint16_t count, uint16_t cls,
                         uint16_t csid, uint16_t revision, const char *country,
                         const char *language, const uint8_t **list);
QZSTATUS VNL_find_xlate_tables(const uint8_t *block, uint16_t stride, uint16_t count,
                               uint16_t csidA, uint16_t csidB, uint16_t revision,
                               const char *country, const char *language, const uint8_t **list);
QZSTATUS VNL_get_table_class(const uint8_t *record, uint16_t *cls);
QZSTATUS VNL_get_table_charset(const uint8_t *record, uint16_t *csid);
QZSTATUS VNL_get_table_name(const uint8_t *record, const char **name);
QZSTATUS VNL_get_table_rev(const uint8_t *record, uint16_t *revision);
QZSTATUS VNL_get_table_countries(const uint8_t *record, const char **countries);
QZSTATUS VNL_get_table_languages(const uint8_t *record, const char **languages);
QZSTATUS VNL_get_table_xlate_charsets(const uint8_t *record, uint16_t *first, uint16_t *second);
QZSTATUS VNL_get_table_xlate_names(const uint8_t *record, const char **first,
                                   const char **second);

// The built-in VMBCS lead-byte table (1236 bytes).
extern uint8_t *const VNLINT_vmbcs_leadbyte_table;
enum { VNLINT_LEADBYTE_TABLE_SIZE = 1236 };

// ---------------------------------------------------------------- sessions

QZSTATUS VNL_revision(uint16_t *revision);
QZSTATUS VNL_get_info_size(uint16_t *size);
QZSTATUS VNL_get_info_unkchar(const VNO_INFO *s, const void **unkchar);
QZSTATUS VNL_set_info_unkchar(VNO_INFO *s, const void *unkchar);
QZSTATUS VNL_get_info_user_data(const VNO_INFO *s, uint32_t *data);
QZSTATUS VNL_set_info_user_data(VNO_INFO *s, uint32_t data);
QZSTATUS VNL_get_info_charset(const VNO_INFO *s, uint16_t *csid, uint8_t *group);
QZSTATUS VNL_set_info_charset(VNO_INFO *s, uint16_t csid, uint8_t group);
QZSTATUS VNL_get_info_table(const VNO_INFO *s, uint16_t cls, uint8_t **body);
QZSTATUS VNL_set_info_table(VNO_INFO *s, uint16_t cls, uint8_t *body);
// Puts into each slot of the session the header record selected for it (the
// caller then loads the bodies). *ambiguity: 1 when a needed table is missing,
// 2 when a selection listed several, else 0.
QZSTATUS VNL_setup_info(VNO_INFO *s, uint16_t csid, uint8_t group, const void *unkchar,
                        const char *country, const char *language, uint16_t csidA,
                        uint16_t csidB, const uint8_t *block, const uint8_t **list,
                        uint16_t stride, uint16_t count, uint16_t *ambiguity);
const char *qzSTRIPlatformCtry2ISO(const uint16_t *code);
const char *qzSTRIPlatformLang2ISO(const char *abbreviation);
QZSTATUS qzSTRIConvCSIDFromPlat(uint32_t *csid, const uint16_t *codePage);
QZSTATUS qzSTRIConvCSIDToPlat(const uint32_t *csid, uint16_t *codePage);

// ---------------------------------------------------------------- interpreter

// Reads one character at *source in the session's character set and looks it
// up in the table. *targetSize: in the room, out the bytes written (or needed,
// with status LK_ROOM). Returns the source bytes the character took; *source
// moves past it unless the status is above LK_JOINED.
uint16_t VNLINT_lookup(const uint8_t **source, uint16_t count, const uint8_t *table,
                       uint8_t *target, uint16_t *targetSize, uint16_t *status,
                       const VNO_INFO *s, uint32_t flags);
// A table prepared for a run of lookups by one session with the same flags:
// the main header is chosen once. main is null for a body whose main header
// lies outside it; readable is false for a body with a bad signature. The
// leading direct-index and numeric search subtables of the chain (when their
// targets are plain 1- or 2-byte values), the session's lead-byte data and
// the bounds of its non-spacing marks are located too, so that
// VNLINT_lookup_fast and the translation loops read most characters straight
// from the bodies.
enum { VNLINT_FAST_SUBS = 4 };
enum { FAST_NONE, FAST_BYTE, FAST_DOUBLE, FAST_UNIT };
// A direct-index subtable (keylen 0: entries of step bytes from low to high
// at data) or a numeric search subtable (sub, its header; keys of keylen
// bytes).
struct VNLINT_DIRECT {
  const uint8_t *data;
  const uint8_t *sub;
  uint32_t low, high;
  uint8_t step;
  uint8_t keylen;
};
const uint8_t *VNLINT_subtable_search(const uint8_t *sub, uint32_t key);
struct VNLINT_CURSOR {
  const uint8_t *table;
  const uint8_t *main;
  uint8_t group;
  bool readable;
  // fast path
  uint8_t reader;          // FAST_*: how the session's characters are read
  uint8_t width;           // target bytes of the direct subtables (1 or 2)
  uint8_t subs;            // subtables located
  bool zeroMisses;         // translation: a target starting with zero is no hit
  bool wideZero;           // ... only when its second byte is zero too
  VNLINT_DIRECT direct[VNLINT_FAST_SUBS];
  VNLINT_DIRECT lead;      // lead-byte data (data null: ask VNLINT_is_leadbyte)
  uint8_t leadGroup;
  uint32_t nsmFloor;       // no unit below it is a non-spacing mark
  // The ranges outside which no unit is one (nsmRanges 0: not known).
  uint8_t nsmRanges;
  uint32_t nsmLow[VNLINT_FAST_SUBS], nsmHigh[VNLINT_FAST_SUBS];
  // FAST_BYTE: the first subtable is a direct index of every byte, entry
  // size equal to the target's, keeping bytes 0x20-0x7F as they are and
  // giving the terminator a zero target.
  bool byteTable;
};
void VNLINT_cursor(VNLINT_CURSOR *c, const uint8_t *table, const VNO_INFO *s, uint32_t flags);
// VNLINT_lookup through a cursor made for the same session and flags.
uint16_t VNLINT_lookup_at(const VNLINT_CURSOR *c, const uint8_t **source, uint16_t count,
                          uint8_t *target, uint16_t *targetSize, uint16_t *status,
                          const VNO_INFO *s, uint32_t flags);

// Whether a unit may be a non-spacing mark of the session the cursor reads
// (false is certain; true is to be asked of the table).
static inline bool VNLINT_maybe_mark(const VNLINT_CURSOR *c, uint32_t unit) {
  if (unit < c->nsmFloor) return false;
  if (!c->nsmRanges) return true;
  for (unsigned i = 0; i < c->nsmRanges; i++)
    if (unit >= c->nsmLow[i] && unit <= c->nsmHigh[i]) return true;
  return false;
}

// The lookup of VNLINT_lookup_at for a character at src that the cursor's
// leading subtables hold, made inline: writes the target (room 2 is enough)
// and returns its size, with the source bytes the character took in *taken
// (a lookup of status LK_READ). 0 when the character needs the full
// interpreter; nothing is written then.
int VNLINT_is_leadbyte(const uint8_t *byte, const uint8_t *leadTable, uint8_t group);
__attribute__((always_inline)) static inline uint16_t VNLINT_lookup_fast(
    const VNLINT_CURSOR *c, const uint8_t *src, uint8_t *target, unsigned *taken,
    const VNO_INFO *s) {
  uint32_t key;
  unsigned took;
  switch (c->reader) {
    case FAST_BYTE:
      key = src[0];
      took = 1;
      break;
    case FAST_UNIT:
      key = (uint32_t)src[0] | ((uint32_t)src[1] << 8);
      if (s->UnicodeNSMTable) {
        uint32_t next = (uint32_t)src[2] | ((uint32_t)src[3] << 8);
        if (VNLINT_maybe_mark(c, next)) return 0;
      }
      took = 2;
      break;
    case FAST_DOUBLE: {
      bool lead = false;
      if (src[1]) {
        uint32_t lk = ((uint32_t)c->leadGroup << 8) + src[0];
        if (c->lead.data && lk >= c->lead.low && lk <= c->lead.high)
          lead = c->lead.data[(lk - c->lead.low) * c->lead.step] != 0;
        else
          lead = VNLINT_is_leadbyte(src, s->LeadByteTable, c->leadGroup) != 0;
      }
      key = lead ? (uint32_t)(src[0] << 8 | src[1]) : src[0];
      took = lead ? 2 : 1;
      break;
    }
    default:
      return 0;
  }
  if (!key) return 0;
  for (unsigned i = 0; i < c->subs; i++) {
    const VNLINT_DIRECT &d = c->direct[i];
    const uint8_t *e;
    if (d.keylen) {
      e = VNLINT_subtable_search(d.sub, key);
      if (!e) continue;
    } else {
      if (key < d.low || key > d.high) continue;
      e = d.data + (key - d.low) * d.step;
    }
    if (c->zeroMisses && e[0] == 0 && (!c->wideZero || c->width < 2 || e[1] == 0)) return 0;
    target[0] = e[0];
    if (c->width == 2) target[1] = e[1];
    *taken = took;
    return c->width;
  }
  return 0;
}
uint16_t VNLINT_lookup_build_target_data(uint8_t *target, const uint8_t *entry, uint8_t targInfo,
                                         uint8_t targSize, uint8_t group);
int VNLINT_unicode_isnonspacing(const uint8_t *unit, const uint8_t *nsmTable);
uint16_t VNLINT_sizenonascii(uint8_t first, const VNO_INFO *s);
uint16_t VNLINT_ascii_bytesINT(const uint8_t *string, uint16_t count);
uint32_t VNLINT_UNI_sized(const uint8_t *string);
uint16_t VNLINT_sized2INT(const uint8_t *byte, const VNO_INFO *s);
uint8_t VNLINT_grpsize(uint8_t group);
uint8_t VNLINT_cstogrp(uint16_t csid);
static inline bool vmbcs_double_group(uint8_t g) { return g >= 0x10 && g <= 0x17; }

// ---------------------------------------------------------------- translation

enum { XL_DROPPED = 0x1, XL_FALLBACK = 0x2, XL_UNKNOWN = 0x4 };
enum { XF_COUNTED = 0x1, XF_TERMINATE = 0x2, XF_DROP = 0x4, XF_PAD = 0x8 };
QZSTATUS VNL_xlate_string(const void *source, uint16_t count, const VNO_INFO *sourceSession,
                          void *target, uint16_t *targetSize, uint16_t flags,
                          const VNO_INFO *targetSession, uint16_t *status);
QZSTATUS VNL_b_xlate_string(const void *source, uint16_t count, const VNO_INFO *sourceSession,
                            void *target, uint16_t *targetSize, uint16_t flags,
                            const VNO_INFO *targetSession, uint16_t *status);
QZSTATUS qzSTRISetupXlateTables(const VNO_INFO *source, VNO_INFO *target);
QZSTATUS qzSTRIUpr(const VNO_INFO *s, void *string);
QZSTATUS qzSTRILwr(const VNO_INFO *s, void *string);
uint16_t qzSTRIToUpperLookup(const VNO_INFO *s, const void *character);
uint16_t qzSTRIToLowerLookup(const VNO_INFO *s, const void *character);
uint16_t qzSTRIStripAccLookup(const VNO_INFO *s, const void *character);
uint16_t qzSTRIGetProps(const VNO_INFO *s, const void *character, bool *found);
QZSTATUS qzSTRICollVal(const VNO_INFO *s, const void *character, uint32_t *value);
uint16_t qzSTRIXlateChar(const VNO_INFO *s, const void *character);

// ---------------------------------------------------------------- VMBCS services

QZSTATUS VNL_canonical(const uint8_t *source, uint16_t count, const VNO_INFO *sourceSession,
                       uint8_t *target, uint16_t *size, const VNO_INFO *targetSession);
enum { SF_PRE2COMP = 0x1, SF_COMP2PRE = 0x2, SF_FULL = 0x4, SF_HALF = 0x8, SF_LOWER = 0x10,
       SF_UPPER = 0x20, SF_STRIP = 0x40 };
QZSTATUS VNL_string_force(const uint8_t *source, uint16_t count, uint8_t *target,
                          uint16_t *size, uint16_t flags, const VNO_INFO *s);
QZSTATUS VNL_b_string_force(const uint8_t *source, uint16_t count, uint8_t *target,
                            uint16_t *size, uint16_t flags, const VNO_INFO *s);
enum { RVI_TO_RUNTIME = 0x1, RVI_FROM_RUNTIME = 0x2 };
QZSTATUS VNL_string_force_rvi(const uint8_t *source, uint16_t count, uint8_t *target,
                              uint16_t *size, uint16_t flags, const VNO_INFO *s);
QZSTATUS VNL_compose_key(const char *key, uint8_t *target, const VNO_INFO *s);
int VNLINT_scanchar(const char *text, uint16_t *group, uint16_t *code);
uint16_t VNLINT_tohalfpitch(const uint8_t **source, uint16_t count, uint8_t *target,
                            uint16_t *size, uint16_t *status, const VNO_INFO *s);
uint16_t VNLINT_tofullpitch(const uint8_t **source, uint16_t count, uint8_t *target,
                            uint16_t *size, uint16_t *status, const VNO_INFO *s);
uint16_t VNLINT_convert(const uint8_t **source, uint16_t count, uint8_t *target, uint16_t *size,
                        uint16_t mode, uint16_t *status, const VNO_INFO *s);

#endif
