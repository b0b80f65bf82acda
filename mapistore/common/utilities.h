// Utilities that the access-layer modules share: text stretches, universal-id
// texts, the icon number of a table row, and conversions between the core's
// TIMEDATE and the forms MAPI and the access layer use.
#pragma once

#include <windows.h>
#include <corelib.h>

#include "status.h"

// The access layer's date-time record: local time in packed fields.
#define QMC_DATE_LOCAL 45
#pragma pack(push, 1)
struct qmcDate {
    uint32_t kind;  // QMC_DATE_LOCAL, or 0 in a cleared record
    uint32_t date;  // year << 16 | month << 8 | day
    uint32_t time;  // hour << 24 | minute << 16 | second << 8 | hundredth
};
#pragma pack(pop)
static_assert(sizeof(qmcDate) == 12, "qmcDate is three words");

// The stretch [start, start + length) of `text` without its leading and
// trailing blanks (0x20 only).
void qmcTrim(const char *text, uint16_t start, uint16_t length, uint16_t *outStart, uint16_t *outLength);

// The 32 hex digits of a universal id: its words in the order 1, 0, 3, 2.
// `output` holds at least 33 bytes.
void UNIDToString(const UNIVERSALNOTEID *unid, char *output);

// The icon number of a view column value: a number, the first number of a
// range, or the icon named by a text ("Document" 0 ... "Attachment" 4, any
// case). A number above 5 other than 58, 89, 122 and 124 becomes 0; nothing
// found gives 2 when `person` is set, else 1.
int32_t GetColumnIconNumber(const void *value, uint16_t type, uint16_t length, BOOL person);

// A TIMEDATE as a FILETIME of UTC, as MAPI's PT_SYSTIME holds it. A value
// the core cannot place in time (any date and time), or whose fields Windows
// refuses, gives a zero FILETIME and FALSE.
BOOL qmcConvertFILETIME(const TIMEDATE *value, FILETIME *out);
// A TIMEDATE as local time in a qmcDate; a value the core cannot place gives
// a zeroed record.
void qmcConvertOmbraDate(const TIMEDATE *value, qmcDate *out);
// A qmcDate back into broken-down time with its TIMEDATE in out->GM; TRUE
// when the core accepted the fields. Local times are read in the machine's zone.
BOOL qmcConvertQMCDate(const qmcDate *value, TIME *out);
