// String sessions: the session record and its accessors, opening and closing,
// table lists, character-set ids and the country, language and code-page tables.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "internal.h"

namespace {

// Turns a DOS country code, a Windows language abbreviation and a character-set id into a session
// record whose 18 table slots point to loaded table bodies. Opening has two stages: VNL_setup_info
// first puts header records from the shared header cache into the slots, then qzSTROpenStrSession
// replaces each by its body and only afterwards lets the cache go. A table list holds the same
// cache, because its entries are addresses inside header records and qzSTRSetTable finds the
// record from such an address. An entry is therefore good only until its list is given to
// qzSTRFreeTableList. Closing a session frees the bodies in its slots, then the record itself.
struct CountryRow {
  uint16_t code;
  char iso[3];
};

// DOS country code -> ISO country; "**" where no one country is meant.
const CountryRow qzgSTRIMSDOSCtry2ISO[] = {
    {1, "US"},   {2, "CA"},   {20, "**"},  {27, "GB"},  {30, "**"},  {31, "NL"},  {32, "**"},
    {33, "FR"},  {34, "ES"},  {36, "**"},  {38, "**"},  {39, "**"},  {40, "**"},  {41, "**"},
    {42, "**"},  {43, "**"},  {44, "GB"},  {45, "DK"},  {46, "SE"},  {47, "NO"},  {48, "**"},
    {49, "DE"},  {51, "**"},  {52, "ES"},  {53, "US"},  {54, "ES"},  {55, "PT"},  {56, "ES"},
    {57, "ES"},  {58, "ES"},  {60, "**"},  {61, "GB"},  {62, "**"},  {63, "**"},  {64, "**"},
    {65, "**"},  {66, "**"},  {81, "JP"},  {82, "**"},  {90, "**"},  {91, "**"},  {92, "**"},
    {94, "**"},  {98, "**"},  {212, "**"}, {213, "**"}, {216, "**"}, {218, "**"}, {221, "**"},
    {225, "**"}, {231, "**"}, {234, "**"}, {237, "**"}, {241, "**"}, {251, "**"}, {254, "**"},
    {264, "**"}, {265, "**"}, {297, "**"}, {351, "PT"}, {352, "**"}, {353, "GB"}, {354, "IS"},
    {357, "**"}, {358, "FI"}, {501, "**"}, {502, "**"}, {503, "**"}, {504, "ES"}, {505, "ES"},
    {506, "ES"}, {507, "ES"}, {509, "ES"}, {591, "ES"}, {592, "ES"}, {593, "ES"}, {595, "ES"},
    {596, "ES"}, {597, "**"}, {598, "ES"}, {599, "**"}, {670, "**"}, {671, "**"}, {675, "**"},
    {679, "**"}, {684, "US"}, {687, "**"}, {689, "**"}, {852, "**"}, {886, "**"}, {962, "**"},
    {964, "**"}, {965, "**"}, {966, "**"}, {967, "**"}, {968, "**"}, {971, "**"}, {972, "**"},
    {973, "**"}, {974, "**"},
};

// Both texts are stored with their ending zero, so iso can be handed to callers as a C string that
// lives as long as the program.
struct LanguageRow {
  char abbreviation[4];
  char iso[3];
};

// Windows language abbreviation -> ISO language, compared without case.
const LanguageRow qzgSTRIWinLang2ISO[] = {
    {"dan", "da"}, {"deu", "de"}, {"dut", "nl"}, {"eng", "en"}, {"enu", "en"}, {"esn", "es"},
    {"esp", "es"}, {"fcf", "fr"}, {"fin", "fi"}, {"fra", "fr"}, {"frc", "fr"}, {"frn", "fr"},
    {"ger", "de"}, {"ice", "is"}, {"isl", "is"}, {"ita", "it"}, {"itn", "it"}, {"jpn", "ja"},
    {"nld", "nl"}, {"nor", "no"}, {"por", "pt"}, {"ptg", "pt"}, {"spa", "es"}, {"sve", "sv"},
    {"swe", "sv"}, {"usa", "en"},
};

// One row serves both directions. No id occurs twice in the table, so converting a listed code
// page to its id and back gives the same code page: 932 becomes 18 and 18 becomes 932.
struct CodePageRow {
  uint16_t codePage;
  uint32_t csid;
};

// Code page -> character-set id, ended by a zero row.
const CodePageRow qzgSTRIDosCPToCsid[] = {
    {37, 64},   {273, 65},  {278, 66},   {280, 67},  {284, 68},  {285, 69},  {290, 70},
    {297, 71},  {437, 8},   {500, 72},   {850, 9},   {851, 1},   {852, 2},   {853, 3},
    {855, 10},  {857, 4},   {860, 11},   {861, 12},  {862, 5},   {863, 13},  {864, 6},
    {865, 14},  {866, 7},   {869, 15},   {874, 16},  {891, 19},  {899, 17},  {930, 73},
    {931, 74},  {932, 18},  {936, 27},   {949, 24},  {950, 26},  {1200, 160}, {1250, 80},
    {1251, 81}, {1252, 82}, {1253, 83},  {1254, 84}, {1255, 85}, {1256, 86}, {0, 0},
};

// The replacement character for 8-bit sessions, one byte and its ending zero.
const uint8_t kUnknown8[] = {'?', 0};
// The same text in 16-bit units, low byte first, ended by a zero unit.
const uint8_t kUnknown16[] = {'?', 0, 0, 0};

// The slot of each class 1-18.
uint8_t **slot_of(VNO_INFO *s, uint16_t cls) {
  // Maps a class number to the address of its field, so that loops over the classes can read and
  // replace slots without naming them. Loops from 1 to TLB_CLASS_COUNT use the result unchecked; a
  // class added there without a case here would make them dereference null.
  switch (cls) {
    case TLB_CLASS_TRANSLATION: return &s->TranslationTable;
    case TLB_CLASS_LEADBYTE: return &s->LeadByteTable;
    case TLB_CLASS_NONSPACING: return &s->UnicodeNSMTable;
    case TLB_CLASS_COLLATE: return &s->CollateTable;
    case TLB_CLASS_COLLATE2TO1: return &s->Collate2to1Table;
    case TLB_CLASS_COMPOSE: return &s->ComposeTable;
    case TLB_CLASS_TOHALF: return &s->ToHalfPitchTable;
    case TLB_CLASS_TOFULL: return &s->ToFullPitchTable;
    case TLB_CLASS_TOUPPER: return &s->ToUpperCaseTable;
    case TLB_CLASS_TOLOWER: return &s->ToLowerCaseTable;
    case TLB_CLASS_PRETOCOMP: return &s->PreToCompTable;
    case TLB_CLASS_COMPTOPRE: return &s->CompToPreTable;
    case TLB_CLASS_PROPERTY: return &s->PropertyTable;
    case TLB_CLASS_FALLBACK: return &s->FallbackTable;
    case TLB_CLASS_STRIPACCENTS: return &s->StripAccentsTable;
    case TLB_CLASS_COLLATE1TO2: return &s->Collate1to2Table;
    case TLB_CLASS_CSIDSTR2VAL: return &s->CSIDStr2ValTable;
    case TLB_CLASS_CSIDVAL2STR: return &s->CSIDVal2StrTable;
    default: return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------- accessors

QZSTATUS VNL_revision(uint16_t *revision) {
  if (!revision) return VNL_BAD_ARGUMENT;
  *revision = 256;
  return VNL_OK;
}

// Gives the byte size of the record as this build lays it out, for a caller that provides its own.
QZSTATUS VNL_get_info_size(uint16_t *size) {
  if (!size) return VNL_BAD_ARGUMENT;
  *size = sizeof(VNO_INFO);
  return VNL_OK;
}

QZSTATUS VNL_get_info_unkchar(const VNO_INFO *s, const void **unkchar) {
  if (!s || !unkchar) return VNL_BAD_ARGUMENT;
  *unkchar = s->Unkchar;
  return VNL_OK;
}

// Keeps the pointer, not a copy of the text, so the text must outlive its use by the session. Null
// is stored as it is.
QZSTATUS VNL_set_info_unkchar(VNO_INFO *s, const void *unkchar) {
  if (!s) return VNL_BAD_ARGUMENT;
  s->Unkchar = unkchar;
  return VNL_OK;
}

QZSTATUS VNL_get_info_user_data(const VNO_INFO *s, uint32_t *data) {
  if (!s || !data) return VNL_BAD_ARGUMENT;
  *data = s->UserData;
  return VNL_OK;
}

QZSTATUS VNL_set_info_user_data(VNO_INFO *s, uint32_t data) {
  if (!s) return VNL_BAD_ARGUMENT;
  s->UserData = data;
  return VNL_OK;
}

QZSTATUS VNL_get_info_charset(const VNO_INFO *s, uint16_t *csid, uint8_t *group) {
  if (!s || !csid || !group) return VNL_BAD_ARGUMENT;
  *csid = s->CSID;
  *group = s->OptimizationGroup;
  return VNL_OK;
}

// Changes only these two fields. Tables already in the slots stay, even when they were selected
// for another set.
QZSTATUS VNL_set_info_charset(VNO_INFO *s, uint16_t csid, uint8_t group) {
  if (!s) return VNL_BAD_ARGUMENT;
  s->CSID = csid;
  s->OptimizationGroup = group;
  return VNL_OK;
}

QZSTATUS VNL_get_info_table(const VNO_INFO *s, uint16_t cls, uint8_t **body) {
  if (!body) return VNL_BAD_ARGUMENT;
  *body = nullptr;
  // The cast only lets a const session share slot_of; the slot is read, not written. An unknown
  // class ends here with *body already null.
  uint8_t **slot = s ? slot_of(const_cast<VNO_INFO *>(s), cls) : nullptr;
  if (!slot) return VNL_BAD_ARGUMENT;
  *body = *slot;
  return VNL_OK;
}

// Overwrites the slot without freeing the body that was there; qzSTRSetTable is the call that does
// both. What is stored here is passed to qzSTRIFreeTable when the session is closed.
QZSTATUS VNL_set_info_table(VNO_INFO *s, uint16_t cls, uint8_t *body) {
  uint8_t **slot = s ? slot_of(s, cls) : nullptr;
  if (!slot) return VNL_BAD_ARGUMENT;
  *slot = body;
  return VNL_OK;
}

// ---------------------------------------------------------------- platform tables

const char *qzSTRIPlatformCtry2ISO(const uint16_t *code) {
  if (!code) return nullptr;
  // Binary search over the half-open range lo to hi, so the rows must stay in ascending order of
  // code. With 100 rows, code 81 is compared with 231, 54, 82, 62 and 65 before it meets its own
  // row and gives "JP".
  size_t lo = 0, hi = sizeof qzgSTRIMSDOSCtry2ISO / sizeof *qzgSTRIMSDOSCtry2ISO;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (qzgSTRIMSDOSCtry2ISO[mid].code == *code) return qzgSTRIMSDOSCtry2ISO[mid].iso;
    if (qzgSTRIMSDOSCtry2ISO[mid].code < *code)
      lo = mid + 1;
    else
      hi = mid;
  }
  // An unlisted code gives null, which fails the opening of a session. That differs from a listed
  // "**", which later selects tables for any country.
  return nullptr;
}

const char *qzSTRIPlatformLang2ISO(const char *abbreviation) {
  if (!abbreviation) return nullptr;
  // A linear search, so the rows need no order; "ENU" and "enu" both give "en".
  for (const LanguageRow &row : qzgSTRIWinLang2ISO)
    if (strcasecmp(row.abbreviation, abbreviation) == 0) return row.iso;
  return nullptr;
}

QZSTATUS qzSTRIConvCSIDFromPlat(uint32_t *csid, const uint16_t *codePage) {
  if (!csid || !codePage) return QZSTR_NOT_FOUND;
  // The zero row ends the loop before it is compared, so code page 0 is not found and *csid keeps
  // its old value.
  for (const CodePageRow *r = qzgSTRIDosCPToCsid; r->codePage; r++)
    if (r->codePage == *codePage) {
      *csid = r->csid;
      return QZSTR_OK;
    }
  return QZSTR_NOT_FOUND;
}

QZSTATUS qzSTRIConvCSIDToPlat(const uint32_t *csid, uint16_t *codePage) {
  if (!csid || !codePage) return QZSTR_NOT_FOUND;
  // Stops on the code page and not on the id, so the zero row cannot answer for id 0.
  for (const CodePageRow *r = qzgSTRIDosCPToCsid; r->codePage; r++)
    if (r->csid == *csid) {
      *codePage = r->codePage;
      return QZSTR_OK;
    }
  return QZSTR_NOT_FOUND;
}

// Direction 2 reads *csid and writes *codePage; every other value goes the opposite way. Both
// pointers are needed either way, since one is the input and the other the result.
QZSTATUS QZAPI qzSTRCsidConv(uint32_t *csid, uint16_t *codePage, uint16_t direction) {
  return direction == 2 ? qzSTRIConvCSIDToPlat(csid, codePage)
                        : qzSTRIConvCSIDFromPlat(csid, codePage);
}

// ---------------------------------------------------------------- setup

QZSTATUS VNL_setup_info(VNO_INFO *s, uint16_t csid, uint8_t group, const void *unkchar,
                        const char *country, const char *language, uint16_t csidA,
                        uint16_t csidB, const uint8_t *block, const uint8_t **list,
                        uint16_t stride, uint16_t count, uint16_t *ambiguity) {
  // The list is scratch space for the searches and needs room for count + 1 pointers: every record
  // may match, and a null ends the list.
  if (!s || !list || !block) return VNL_BAD_ARGUMENT;
  s->Unkchar = unkchar;
  s->CSID = csid;
  s->OptimizationGroup = group;
  bool missing = false, several = false;
  // Translation is left out of this loop because it is chosen by a pair of sets, further down. The
  // revision 0xFFFF asks for the newest matching tables only.
  for (uint16_t cls = TLB_CLASS_LEADBYTE; cls <= TLB_CLASS_COUNT; cls++) {
    QZSTATUS st = VNL_find_tables(block, stride, count, cls, csid, 0xFFFF, country, language, list);
    uint8_t **slot = slot_of(s, cls);
    if (st == VNL_NO_MATCH) {
      *slot = nullptr;
      // These five classes may be absent without being reported; a missing table of another class
      // sets the ambiguity result to 1.
      switch (cls) {
        case TLB_CLASS_LEADBYTE: case TLB_CLASS_COLLATE2TO1: case TLB_CLASS_PRETOCOMP:
        case TLB_CLASS_COMPTOPRE: case TLB_CLASS_COLLATE1TO2:
          break;
        default:
          missing = true;
      }
      continue;
    }
    // Any other failure stops at once and leaves the slots filled so far, so the caller must reset
    // the record, as qzSTROpenStrSession does.
    if (st) return st;
    *slot = (uint8_t *)list[0];
    // The first match in file order is taken; a second one is only noted.
    several |= list[1] != nullptr;
  }
  // With 0xFFFF for both sets, as at opening, only a record that itself carries 0xFFFF twice can
  // match.
  QZSTATUS st = VNL_find_xlate_tables(block, stride, count, csidA, csidB, 0xFFFF, country,
                                      language, list);
  if (st == VNL_NO_MATCH) {
    s->TranslationTable = nullptr;
    missing = true;
  } else if (st) {
    return st;
  } else {
    s->TranslationTable = (uint8_t *)list[0];
    several |= list[1] != nullptr;
  }
  // A missing table outranks a multiple match: when both occur the result is 1, not 2.
  if (ambiguity) *ambiguity = missing ? 1 : several ? 2 : 0;
  return VNL_OK;
}

// ---------------------------------------------------------------- open, close

QZSTATUS QZAPI qzSTROpenStrSession(VNO_INFO **out, const uint16_t *dosCountry,
                                   const char *language, uint16_t csid) {
  if (!out) return QZSTR_FAILED;
  *out = nullptr;
  // Both lookups answer null for a null argument as well as for an unknown value, so country and
  // language are required to open a session.
  const char *isoCountry = qzSTRIPlatformCtry2ISO(dosCountry);
  const char *isoLanguage = qzSTRIPlatformLang2ISO(language);
  VNO_INFO *s = (VNO_INFO *)calloc(1, sizeof(VNO_INFO));
  if (!s) return QZSTR_FAILED;
  uint8_t *block = nullptr;
  uint16_t count = 0, stride = 0;
  bool haveHeaders = qzSTRIGetTableHeaders(&block, &count, &stride) == QZSTR_OK;
  // Without a library count is still 0, and the list has room for just its ending null.
  const uint8_t **list = (const uint8_t **)calloc((size_t)count + 1, sizeof *list);
  // An unknown country or language fails the opening even when no library exists. The cache is
  // released here too, since it may have been filled above.
  if (!list || !isoCountry || !isoLanguage) {
    free(list);
    free(s);
    qzSTRIFreeTableHeaders();
    return QZSTR_FAILED;
  }
  const void *unknown = csid == QZCSID_UNICODE ? (const void *)kUnknown16 : (const void *)kUnknown8;
  uint8_t group = csid == QZCSID_VMBCS ? 1 : 0;
  uint16_t ambiguity;
  if (!haveHeaders ||
      VNL_setup_info(s, csid, group, unknown, isoCountry, isoLanguage, 0xFFFF, 0xFFFF, block, list,
                     stride, count, &ambiguity) != VNL_OK) {
    // No usable library: the session works without tables.
    memset(s, 0, sizeof *s);
    // The reset also removes header pointers that a setup stopped halfway left in the slots; the
    // loop below would otherwise try to load them.
    s->CSID = csid;
    s->OptimizationGroup = group;
    s->Unkchar = unknown;
  }
  // The slots hold header records: replace each by its loaded body.
  for (uint16_t cls = 1; cls <= TLB_CLASS_COUNT; cls++) {
    uint8_t **slot = slot_of(s, cls);
    // A table that cannot be loaded leaves its slot null, and the session still opens.
    if (!*slot) continue;
    uint8_t *body;
    *slot = qzSTRILoadTable(*slot, &body) == QZSTR_OK ? body : nullptr;
  }
  // Must follow the loop: until then the slots point into the header cache, which this call may
  // free.
  qzSTRIFreeTableHeaders();
  free(list);
  *out = s;
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRCloseStrSession(VNO_INFO *s) {
  if (!s) return QZSTR_OK;
  // Empty slots and the built-in lead-byte table are passed over by qzSTRIFreeTable, so no slot
  // needs a test here.
  for (uint16_t cls = 1; cls <= TLB_CLASS_COUNT; cls++) qzSTRIFreeTable(*slot_of(s, cls));
  free(s);
  return QZSTR_OK;
}

// ---------------------------------------------------------------- table lists

QZSTATUS QZAPI qzSTRGetTableList(const uint16_t *csid, uint16_t listType, char ***out) {
  if (!out) return VNL_BAD_ARGUMENT;
  *out = nullptr;
  uint8_t *block;
  uint16_t count, stride;
  QZSTATUS st = qzSTRIGetTableHeaders(&block, &count, &stride);
  if (st) return st;
  // List type 1 asks for translation tables and 2 for collation tables; other types have no list.
  uint16_t cls = listType == 1 ? TLB_CLASS_TRANSLATION : listType == 2 ? TLB_CLASS_COLLATE : 0;
  if (!cls) return QZSTR_TLB_ERROR;
  const uint8_t **list = (const uint8_t **)calloc((size_t)count + 1, sizeof *list);
  if (!list) return QZSTR_TLB_ERROR;
  // A null csid lists the tables of every set. Country and language are null, which matches every
  // place.
  st = VNL_find_tables(block, stride, count, cls, csid ? *csid : (uint16_t)TLB_CSID_ANY, 0xFFFF, nullptr,
                       nullptr, list);
  // No match is no failure: the caller gets an empty list, which holds the cache and must be freed
  // like any other.
  if (st != VNL_OK && st != VNL_NO_MATCH) {
    free(list);
    return st;
  }
  // Each record is replaced by a name inside it, so that qzSTRSetTable finds
  // the record again by position.
  char **names = (char **)list;
  // Names overwrite the records in the same array. Each record is read before its place is
  // written, and the loop tests only places not yet replaced.
  for (size_t i = 0; list[i]; i++) {
    const uint8_t *rec = list[i];
    const uint8_t *name = rec + TLB_HDR_NAME;
    if (cls == TLB_CLASS_TRANSLATION && rd16(rec + TLB_HDR_CSID) != QZCSID_UNICODE)
      name = rec + TLB_HDR_NAME2;
    names[i] = (char *)name;
  }
  // Taken once per list and given back in qzSTRFreeTableList; without it, closing or opening a
  // session could free the names.
  qzSTRIHoldTableHeaders();
  *out = names;
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRFreeTableList(char **list) {
  if (!list) return QZSTR_OK;
  free(list);
  // The hold goes first, because a free request made while holds exist is only noted. If other
  // lists remain, the next call leaves that note and the last release frees the cache.
  qzSTRIReleaseTableHeaders();
  qzSTRIFreeTableHeaders();
  return QZSTR_OK;
}

QZSTATUS QZAPI qzSTRSetTable(VNO_INFO *s, const char *entry) {
  if (!s || !entry) return VNL_BAD_ARGUMENT;
  // Gives null for an entry outside the cached headers, such as a copy of the name made by the
  // caller.
  const uint8_t *rec = qzSTRIRecordOf(entry);
  if (!rec) return VNL_BAD_ARGUMENT;
  uint8_t *body;
  QZSTATUS st = qzSTRILoadTable(rec, &body);
  if (st) return st;
  // Lists are made for two classes only, so what is not translation goes to the collation slot.
  uint8_t **slot = rd16(rec + TLB_HDR_CLASS) == TLB_CLASS_TRANSLATION ? &s->TranslationTable
                                                                       : &s->CollateTable;
  // The old body is freed only after the new one has loaded, so a failed load leaves the session
  // as it was.
  qzSTRIFreeTable(*slot);
  *slot = body;
  return QZSTR_OK;
}
