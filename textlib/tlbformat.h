// Layout of the table library "tablelib.t32" and of the table bodies in it.
// This file is the one description of the format: the interpreter compiles it,
// and tools/mktlb/mktlb.py reads the TLB_* constants out of it, so a name below
// must keep the form "TLB_NAME = value," on a line of its own.
// All multi-byte numbers in the file are little-endian.
#ifndef TEXTLIB_TLBFORMAT_H
#define TEXTLIB_TLBFORMAT_H

#include <stdint.h>

enum TlbFormat {
  // Signatures of the library header, of each header record and of each body;
  // either byte order is accepted.
  TLB_SIGNATURE = 0x3354,
  TLB_SIGNATURE_SWAPPED = 0x5433,

  // Library header, 40 bytes at file position 0.
  TLB_LIB_NAME = 0,
  TLB_LIB_SIGNATURE = 32,
  TLB_LIB_NUMTABLES = 34,
  TLB_LIB_HEADERSIZE = 36,
  TLB_LIB_PADSIZE = 38,
  TLB_LIB_HEADER_SIZE = 40,

  // The header records (NumTables of HeaderSize + PadSize bytes) follow the
  // library header; together they may not exceed this many bytes.
  TLB_MAX_HEADER_BLOCK = 32200,
  // Then the directory: one 8-byte entry per table (Offset int32, Size uint32).
  TLB_DIR_ENTRY_SIZE = 8,

  // Common header: opens every header record and every table body.
  TLB_HDR_SIGNATURE = 0,
  TLB_HDR_NAME = 2,
  TLB_HDR_NAME_SIZE = 128,
  TLB_HDR_CSID = 130,
  TLB_HDR_CLASS = 132,
  TLB_HDR_REVISION = 134,
  TLB_HDR_COUNTRIES = 136,
  TLB_HDR_LANGUAGES = 160,
  TLB_HDR_PLACE_SIZE = 24,
  TLB_HDR_DATA = 184,
  TLB_COMMON_HEADER_SIZE = 192,
  // Translation tables only: the other character set.
  TLB_HDR_NAME2 = 192,
  TLB_HDR_CSID2 = 320,
  // Header records only: "#" and the table's 1-based number in decimal.
  TLB_HDR_HASH = 322,
  TLB_HDR_NUMBER = 323,
  // Translation bodies only: 32-bit body offset of the second main header;
  // the first main header follows at offset 328.
  TLB_XLATE_MAIN2_OFFSET = 324,
  TLB_XLATE_MAIN1 = 328,

  // CSID that a record serves for any character set.
  TLB_CSID_ANY = 0xFFFE,

  // Table classes.
  TLB_CLASS_TRANSLATION = 1,
  TLB_CLASS_LEADBYTE = 2,
  TLB_CLASS_NONSPACING = 3,
  TLB_CLASS_COLLATE = 4,
  TLB_CLASS_COLLATE2TO1 = 5,
  TLB_CLASS_COMPOSE = 6,
  TLB_CLASS_TOHALF = 7,
  TLB_CLASS_TOFULL = 8,
  TLB_CLASS_TOUPPER = 9,
  TLB_CLASS_TOLOWER = 10,
  TLB_CLASS_PRETOCOMP = 11,
  TLB_CLASS_COMPTOPRE = 12,
  TLB_CLASS_PROPERTY = 13,
  TLB_CLASS_FALLBACK = 14,
  TLB_CLASS_STRIPACCENTS = 15,
  TLB_CLASS_COLLATE1TO2 = 16,
  TLB_CLASS_CSIDSTR2VAL = 17,
  TLB_CLASS_CSIDVAL2STR = 18,
  TLB_CLASS_COUNT = 18,

  // Main header, 4 bytes: TargInfo, FailureAction, Next (from the main header).
  TLB_MAIN_TARGINFO = 0,
  TLB_MAIN_FAILACTION = 1,
  TLB_MAIN_NEXT = 2,
  TLB_MAIN_SIZE = 4,

  // Subtable, 16 bytes before its data.
  TLB_SUB_TYPE = 0,
  TLB_SUB_TARGSIZE = 1,
  TLB_SUB_NEXT = 2,
  TLB_SUB_DATA = 4,
  TLB_SUB_COUNT = 6,
  TLB_SUB_LOW = 8,
  TLB_SUB_HIGH = 12,
  TLB_SUB_SIZE = 16,
  // A range-relative subtable's operator is the byte after the 16.
  TLB_SUB_OPERATOR = 16,

  // Subtable types.
  TLB_SUB_DIRECT = 0,
  TLB_SUB_SEARCH = 1,
  TLB_SUB_RANGE = 2,
  TLB_SUB_RANGEREL = 3,

  // Target forms (TargInfo); other values copy TargInfo & 0x1F bytes.
  TLB_FORM_SIZE_MASK = 0x1F,
  TLB_FORM_BY_SUBTABLE = 0x24,
  TLB_FORM_ZSTRING = 0x25,
  TLB_FORM_VMBCS1 = 0x43,
  TLB_FORM_VMBCS2 = 0x44,
  TLB_FORM_VMBCS3 = 0x45,
  TLB_FORM_U16 = 0x82,
  TLB_FORM_U32 = 0x84,

  // Failure actions.
  TLB_FAIL_NONE = 0,
  TLB_FAIL_COPY = 1,
  TLB_FAIL_U16_ZERO = 2,
  TLB_FAIL_U16_ONE = 3,
  TLB_FAIL_ZERO1 = 4,
  TLB_FAIL_ZERO2 = 5,
  TLB_FAIL_ZERO4 = 6,

  // Range-relative operators.
  TLB_OP_NONE = 0,
  TLB_OP_LOWSHIFT16 = 1,
  TLB_OP_ADD = 2,
  TLB_OP_SUB = 3,
  TLB_OP_MUL = 4,
  TLB_OP_DIV = 5,
  TLB_OP_SHL = 6,
  TLB_OP_SHR = 7,
  TLB_OP_AND = 8,
  TLB_OP_OR = 9,
  TLB_OP_SPREAD = 10,
  TLB_OP_NARROW = 11,

  // Property word bits (property tables).
  TLB_PROP_CNTRL = 0x0002,
  TLB_PROP_FORCEBRK = 0x0004,
  TLB_PROP_XDIGIT = 0x0100,
  TLB_PROP_LOWER = 0x0200,
  TLB_PROP_DIGIT = 0x0400,
  TLB_PROP_PUNCT = 0x0800,
  TLB_PROP_SPACE = 0x1000,
  TLB_PROP_UPPER = 0x4000,
};

#pragma pack(push, 1)
// Library header at file position 0.
struct VNLINT_TABLELIBHEADERSTRUCT {
  char Name[32];
  uint16_t Signature;
  uint16_t NumTables;
  uint16_t HeaderSize;
  uint16_t PadSize;
};
static_assert(sizeof(VNLINT_TABLELIBHEADERSTRUCT) == TLB_LIB_HEADER_SIZE, "library header");

// Directory entry: entry n - 1 locates the body of table number n.
struct VNLINT_TABLELIBARRAYSTRUCT {
  int32_t Offset;
  uint32_t Size;
};
static_assert(sizeof(VNLINT_TABLELIBARRAYSTRUCT) == TLB_DIR_ENTRY_SIZE, "directory entry");

// Common header of header records and bodies. Countries and Languages hold up
// to eight 3-byte entries paired by position ("US," / "en,"; "**" = any).
struct VNLINT_COMMONHEADERSTRUCT {
  uint16_t Signature;
  char Name[128];
  uint16_t CSID;
  uint16_t TableClass;
  uint16_t Revision;
  char Countries[24];
  char Languages[24];
  uint8_t Data[8];
};
static_assert(sizeof(VNLINT_COMMONHEADERSTRUCT) == TLB_COMMON_HEADER_SIZE, "common header");

struct VNLINT_MAINHEADERSTRUCT {
  uint8_t TargInfo;
  uint8_t FailureAction;
  uint16_t Next;
};
static_assert(sizeof(VNLINT_MAINHEADERSTRUCT) == TLB_MAIN_SIZE, "main header");

// For a search subtable Count is the entry count, LowVal's first byte the key
// length and its second the entry stride.
struct VNLINT_INDEXSUBTABLESTRUCT {
  uint8_t Type;
  uint8_t TargSize;
  uint16_t Next;
  uint16_t Data;
  uint16_t Count;
  uint32_t LowVal;
  uint32_t HighVal;
};
static_assert(sizeof(VNLINT_INDEXSUBTABLESTRUCT) == TLB_SUB_SIZE, "subtable header");
#pragma pack(pop)

#endif
