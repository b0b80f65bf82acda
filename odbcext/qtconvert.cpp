// Column value conversion: one routine per (source type, target type) pair of
// the Conversions table, and the per-column delivery type.
#include "qtinternal.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// A source value with its inline number read out.
struct Source {
    LONG type;
    const QTValue* v;
    // Shorts and booleans are read from the 16-bit member, so whatever lies in the upper half of
    // the long does not matter.
    LONG asLong() const { return type == QT_SHORT || type == QT_BOOL ? (LONG)v->v.s : v->v.l; }
};

// A routine sets the target's value and length and returns a status; _QTDataConversion marks the
// value as present afterwards.
typedef LONG (*Routine)(QTObject*, QTValue*, const Source&);

// The value is stored sign-extended over the whole long, while the length still says 2 bytes.
void SetShort(QTValue* t, LONG value) { t->v.l = (SHORT)value; t->length = 2; }
void SetLong(QTValue* t, LONG value) { t->v.l = value; t->length = 4; }
void SetDouble(QTValue* t, double value) { t->v.d = value; t->length = 8; }
// Following the target type lets one routine serve both the short and the long rows of the table.
void SetInteger(QTValue* t, LONG value)
{
    if (t->type == QT_SHORT)
        SetShort(t, value);
    else
        SetLong(t, value);
}

// Writes a text result into the target's data pointer, or into a new area of
// `areaSize` bytes when it has none.
LONG SetText(QTObject* qt, QTValue* t, const char* text, LONG areaSize)
{
    // A pointer already set is taken to have room for areaSize bytes; nothing here can check that.
    // Longer text is cut to fit.
    char* to = static_cast<char*>(t->v.p);
    if (!to) {
        to = static_cast<char*>(QTALLOC(qt, areaSize, QTK_CONVERTED));
        if (!to)
            return QT_MEMF;
        t->v.p = to;
    }
    QTCopyText(to, areaSize, text);
    // The length includes the terminator, so "1" has length 2.
    t->length = (LONG)strlen(to) + 1;
    return QT_SUCCESS;
}

// The number a text stands for: leading characters are skipped up to a digit
// or ".", a letter among them fails, "-" or "(" among them makes it negative;
// "," separates thousands.
LONG ParseNumber(const char* s, bool fraction, double* out)
{
    // Example: in "($1,234.50)" the "(" makes it negative, "$" is skipped, the digits collect to
    // 123450 with scale 100, and ")" ends the number: -1234.5. Without fraction it stops at "."
    // and gives -1234. A text without digits, even an empty one, gives 0.
    bool negative = false;
    for (; *s && !(*s >= '0' && *s <= '9') && *s != '.'; s++) {
        // The unsigned comparison also rejects lower-case letters and bytes above 127, such as
        // those of a currency sign in UTF-8.
        if ((unsigned char)*s >= 'A')
            return QT_FAIL;
        if (*s == '-' || *s == '(')
            negative = true;
    }
    double value = 0;
    double scale = 1;
    bool inFraction = false;
    for (; *s; s++) {
        if (*s >= '0' && *s <= '9') {
            value = value * 10 + (*s - '0');
            if (inFraction)
                scale *= 10;
        } else if (*s == ',' && !inFraction) {
            continue;
        } else if (*s == '.' && fraction && !inFraction) {
            inFraction = true;
        } else {
            break;
        }
    }
    value /= scale;
    // An exponent, as the library itself writes large and small doubles.
    if ((*s == 'e' || *s == 'E') && (isdigit((unsigned char)s[1]) ||
                                     ((s[1] == '+' || s[1] == '-') && isdigit((unsigned char)s[2])))) {
        // For "1.5e+3" the digits give 15 / 10 = 1.5, and the exponent makes it 1500.
        value *= pow(10.0, strtol(s + 1, nullptr, 10));
        // An exponent such as that of "1e999" overflows to infinity and is refused.
        if (!isfinite(value))
            return QT_CNVR;
    }
    *out = negative ? -value : value;
    return QT_SUCCESS;
}

// A missing pointer reads as empty text, so the routines need no null check.
const char* TextOf(const Source& s) { return s.v->v.p ? static_cast<const char*>(s.v->v.p) : ""; }

LONG TextToBool(QTObject*, QTValue* t, const Source& s)
{
    const char* p = TextOf(s);
    // The first character alone decides: "0.5" and " 1" are false, "no" is true, and empty text is
    // false.
    SetShort(t, !(*p == 0 || *p == ' ' || *p == '0'));
    return QT_SUCCESS;
}

// A text that is no number (or one out of the target's range) fails with 501;
// the precise 621 is recorded here, since the status flow keeps the record as
// it stands for 501.
LONG Unconvertible(QTObject* qt)
{
    QTRecordFailure(qt, QT_CNVR);
    return QT_FAIL;
}

LONG TextToInteger(QTObject* qt, QTValue* t, const Source& s)
{
    double value = 0;
    // The range is tested on the double, because casting one that does not fit into a LONG is
    // undefined.
    if (ParseNumber(TextOf(s), false, &value) != QT_SUCCESS || value > 2147483647.0 || value < -2147483648.0)
        return Unconvertible(qt);
    SetInteger(t, (LONG)value);
    return QT_SUCCESS;
}

LONG TextToDouble(QTObject* qt, QTValue* t, const Source& s)
{
    double value = 0;
    if (ParseNumber(TextOf(s), true, &value) != QT_SUCCESS)
        return Unconvertible(qt);
    SetDouble(t, value);
    return QT_SUCCESS;
}

// Text to a date ("yyyy-mm-dd") or a time ("hh:mm:ss"), read as ODBC writes
// them (a date may carry a time after it); anything else is 621, never bytes
// left as they happened to be.
LONG TextToDateTime(QTObject* qt, QTValue* t, const Source& s)
{
    const char* text = TextOf(s);
    while (*text == ' ')
        text++;
    int a = 0, b = 0, c = 0, used = 0;
    if (t->type == QT_DATE) {
        // The day is checked against 31 whatever the month. The fields are written after the
        // checks, so a refused text leaves the target's date alone.
        if (sscanf(text, "%4d-%2d-%2d%n", &a, &b, &c, &used) != 3 || b < 1 || b > 12 || c < 1 || c > 31)
            return Unconvertible(qt);
        t->v.date.year = (SQLSMALLINT)a;
        t->v.date.month = (SQLUSMALLINT)b;
        t->v.date.day = (SQLUSMALLINT)c;
        t->length = sizeof(DATE_STRUCT);
        return QT_SUCCESS;
    }
    // Seconds up to 61 are accepted, as ODBC allows for leap seconds. The width of two lets "-1"
    // through sscanf, hence the tests for negatives.
    if (sscanf(text, "%2d:%2d:%2d%n", &a, &b, &c, &used) != 3 || a > 23 || b > 59 || c > 61 || a < 0 ||
        b < 0 || c < 0)
        return Unconvertible(qt);
    t->v.time.hour = (SQLUSMALLINT)a;
    t->v.time.minute = (SQLUSMALLINT)b;
    t->v.time.second = (SQLUSMALLINT)c;
    t->length = sizeof(TIME_STRUCT);
    return QT_SUCCESS;
}

LONG BoolToInteger(QTObject*, QTValue* t, const Source& s)
{
    SetInteger(t, s.asLong() ? 1 : 0);
    return QT_SUCCESS;
}

LONG BoolToDouble(QTObject*, QTValue* t, const Source& s)
{
    SetDouble(t, s.asLong() ? 1.0 : 0.0);
    return QT_SUCCESS;
}

LONG BoolToText(QTObject* qt, QTValue* t, const Source& s)
{
    // Two bytes hold the digit and its terminator.
    return SetText(qt, t, s.asLong() ? "1" : "0", 2);
}

LONG IntegerToBool(QTObject*, QTValue* t, const Source& s)
{
    SetShort(t, s.asLong() != 0);
    return QT_SUCCESS;
}

LONG IntegerToInteger(QTObject*, QTValue* t, const Source& s)
{
    SetInteger(t, s.asLong());
    return QT_SUCCESS;
}

LONG IntegerToDouble(QTObject*, QTValue* t, const Source& s)
{
    SetDouble(t, s.asLong());
    return QT_SUCCESS;
}

LONG IntegerToText(QTObject* qt, QTValue* t, const Source& s)
{
    // The longest value, -2147483648, takes 11 characters and a terminator.
    char text[16];
    snprintf(text, sizeof(text), "%ld", (long)s.asLong());
    return SetText(qt, t, text, 16);
}

LONG DoubleToBool(QTObject*, QTValue* t, const Source& s)
{
    // Any fraction counts as true here, so 0.3 is true although DoubleToInteger makes it 0.
    SetShort(t, s.v->v.d != 0.0);
    return QT_SUCCESS;
}

LONG DoubleToInteger(QTObject*, QTValue* t, const Source& s)
{
    // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    SetInteger(t, (LONG)s.v->v.d);
    return QT_SUCCESS;
}

LONG DoubleToText(QTObject* qt, QTValue* t, const Source& s)
{
    // Fifteen significant digits are what a double can carry reliably, so 0.1 comes out without
    // stray digits at the end.
    char text[32];
    if (s.v->v.d == 0.0)
        strcpy(text, "0.");  // as the C runtime writes it, whichever runtime this is
    else
        _gcvt(s.v->v.d, 15, text);
    return SetText(qt, t, text, 32);
}

// Dates as numbers: year x 365 + month x 31 + day.
LONG DateNumber(const Source& s)
{
    const DATE_STRUCT& d = s.v->v.date;  // a timestamp starts the same way
    // 2024-03-05 gives 738760 + 93 + 5 = 738858. This is not a count of days, as each month counts
    // 31.
    return d.year * 365 + d.month * 31 + d.day;
}

LONG DateToInteger(QTObject*, QTValue* t, const Source& s)
{
    SetInteger(t, DateNumber(s));
    return QT_SUCCESS;
}

LONG DateToDouble(QTObject*, QTValue* t, const Source& s)
{
    SetDouble(t, DateNumber(s));
    return QT_SUCCESS;
}

LONG DateToText(QTObject* qt, QTValue* t, const Source& s)
{
    const DATE_STRUCT& d = s.v->v.date;
    char text[32];
    // Month and day are padded to two digits, the year is not: 2024-03-05.
    snprintf(text, sizeof(text), "%d-%02u-%02u", d.year, d.month, d.day);
    return SetText(qt, t, text, 32);
}

LONG TimestampToText(QTObject* qt, QTValue* t, const Source& s)
{
    char text[48] = "";
    unsigned hour, minute, second;
    // A time needs its own branch, because its structure starts with the hour where a timestamp
    // has the year.
    if (s.type == QT_TIME) {
        const TIME_STRUCT& tm = s.v->v.time;
        hour = tm.hour, minute = tm.minute, second = tm.second;
        snprintf(text, sizeof(text), "%02u:%02u:%02u", hour, minute, second);
        return SetText(qt, t, text, 32);
    }
    const TIMESTAMP_STRUCT& ts = s.v->v.ts;
    // A part that is entirely zero is left out: midnight on 5 March 2024 gives "2024-03-05", a
    // zero date gives the time alone, and all zeros give empty text. Fractions of a second are not
    // written.
    if (ts.year || ts.month || ts.day)
        snprintf(text, sizeof(text), "%d-%02u-%02u", ts.year, ts.month, ts.day);
    if (ts.hour || ts.minute || ts.second) {
        size_t n = strlen(text);
        // The separating space is needed only when a date stands before the time.
        snprintf(text + n, sizeof(text) - n, "%s%02u:%02u:%02u", n ? " " : "", ts.hour,
                 ts.minute, ts.second);
    }
    return SetText(qt, t, text, 32);
}

LONG TimeToZero(QTObject*, QTValue* t, const Source&)
{
    // A time or timestamp has no number of its own here, so 0 is delivered as a present value, not
    // as null.
    SetInteger(t, 0);
    return QT_SUCCESS;
}

LONG TimeToZeroDouble(QTObject*, QTValue* t, const Source&)
{
    SetDouble(t, 0.0);
    return QT_SUCCESS;
}

struct Conversion {
    LONG source;
    LONG target;
    Routine routine;
};

// _QTDataConversion searches this table from the top. A pair without a row, such as QT_DATE to
// QT_BOOL, cannot be converted, and the null routine in the last row ends the search.
const Conversion Conversions[] = {
    {QT_TEXT, QT_BOOL, TextToBool},
    {QT_TEXT, QT_SHORT, TextToInteger},
    {QT_TEXT, QT_LONG, TextToInteger},
    {QT_TEXT, QT_DOUBLE, TextToDouble},
    {QT_TEXT, QT_DATE, TextToDateTime},
    {QT_TEXT, QT_TIME, TextToDateTime},
    {QT_BOOL, QT_SHORT, BoolToInteger},
    {QT_BOOL, QT_LONG, BoolToInteger},
    {QT_BOOL, QT_DOUBLE, BoolToDouble},
    {QT_BOOL, QT_TEXT, BoolToText},
    {QT_SHORT, QT_BOOL, IntegerToBool},
    {QT_SHORT, QT_LONG, IntegerToInteger},
    {QT_SHORT, QT_DOUBLE, IntegerToDouble},
    {QT_LONG, QT_DOUBLE, IntegerToDouble},
    {QT_SHORT, QT_TEXT, IntegerToText},
    {QT_LONG, QT_TEXT, IntegerToText},
    {QT_LONG, QT_BOOL, IntegerToBool},
    {QT_LONG, QT_SHORT, IntegerToInteger},
    {QT_DOUBLE, QT_BOOL, DoubleToBool},
    {QT_DOUBLE, QT_SHORT, DoubleToInteger},
    {QT_DOUBLE, QT_LONG, DoubleToInteger},
    {QT_DOUBLE, QT_TEXT, DoubleToText},
    {QT_DATE, QT_SHORT, DateToInteger},
    {QT_DATE, QT_LONG, DateToInteger},
    {QT_DATETIME, QT_SHORT, DateToInteger},
    {QT_DATETIME, QT_LONG, DateToInteger},
    {QT_DATE, QT_DOUBLE, DateToDouble},
    {QT_DATETIME, QT_DOUBLE, DateToDouble},
    {QT_DATE, QT_TEXT, DateToText},
    {QT_DATETIME, QT_TEXT, TimestampToText},
    {QT_TIME, QT_TEXT, TimestampToText},
    {QT_TIMESTAMP, QT_TEXT, TimestampToText},
    {QT_TIME, QT_SHORT, TimeToZero},
    {QT_TIME, QT_LONG, TimeToZero},
    {QT_TIMESTAMP, QT_SHORT, TimeToZero},
    {QT_TIMESTAMP, QT_LONG, TimeToZero},
    {QT_TIME, QT_DOUBLE, TimeToZeroDouble},
    {QT_TIMESTAMP, QT_DOUBLE, TimeToZeroDouble},
    {0, 0, nullptr},
};
// Adding or removing a row means changing this count too.
static_assert(sizeof(Conversions) / sizeof(Conversions[0]) == 39, "38 rows and the end row");

}  // namespace

LONG _QTDataConversion(QTObject* qt, QTValue* target, const QTValue* source)
{
    // Starting as null means that a failure on any path below leaves the target marked null.
    target->indicator = QT_NULL_VALUE;
    // Type 0 asks for the source's own type. It is filled in before the null check, so even a null
    // value gets a type.
    if (target->type == 0)
        target->type = source->type;
    if (source->indicator == QT_NULL_VALUE)
        return QT_SUCCESS;
    Source s{source->type, source};
    if (target->type != source->type) {
        for (const Conversion* c = Conversions; c->routine; c++) {
            if (c->source == source->type && c->target == target->type) {
                LONG status = c->routine(qt, target, s);
                if (status == QT_SUCCESS)
                    target->indicator = QT_VALUE_PRESENT;
                return status;
            }
        }
        return QT_CNVR;
    }
    switch (source->type) {
    case QT_SHORT: case QT_LONG: case QT_BOOL:
        target->v.l = source->v.l;
        break;
    case QT_DOUBLE:
        target->v.d = source->v.d;
        break;
    case QT_DATE: case QT_DATETIME: case QT_TIME: case QT_TIMESTAMP:
        // Sixteen bytes are the size of a timestamp, the largest of these structures, so one copy
        // serves the four types.
        memcpy(target->v.raw, source->v.raw, 16);
        break;
    default: {
        LONG length = source->length;
        // With no bytes or no pointer nothing is copied, and the target still counts as present
        // with the source's length.
        if (length != 0 && source->v.p) {
            if (!target->v.p) {
                // The extra byte is for the terminator, which lands at index length when no blanks
                // are trimmed. A buffer supplied by the caller needs the same room.
                target->v.p = QTALLOC(qt, length + 1, QTK_CONVERTED);
                if (!target->v.p)
                    return QT_MEMF;
            }
            char* to = static_cast<char*>(target->v.p);
            memcpy(to, source->v.p, length);
            if (source->type == QT_TEXT) {
                // Trailing blanks and terminators go, then one terminator is put back: "Ada" with
                // two blanks and a terminator shrinks from 6 to 3 and ends with length 4. Types
                // other than text keep their bytes and length.
                while (length > 0 && (to[length - 1] == ' ' || to[length - 1] == 0))
                    length--;
                to[length] = 0;
                length++;
            }
        }
        target->length = length;
        target->indicator = QT_VALUE_PRESENT;
        return QT_SUCCESS;
    }
    }
    target->length = source->length;
    target->indicator = QT_VALUE_PRESENT;
    return QT_SUCCESS;
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSetDataConversion(QTObject* qt, LONG column, LONG type)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTConnected(qt))
        return _QTSetInternalErrorCode(qt, QT_NCON);
    // Columns count from 1, and -1 stands for the whole row. Without a result set there is nothing
    // to set a type on, so that is refused as well.
    if (type < -1 || type > 11 || !qt->columns || qt->columnCount == 0 ||
        (qt->flags & QTF_NODATA) || (column != -1 && (column < 1 || column > qt->columnCount)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    // With four columns, -1 covers 1 to 4, while column 3 covers just itself.
    LONG first = column == -1 ? 1 : column;
    LONG last = column == -1 ? qt->columnCount : column;
    for (LONG c = first; c <= last; c++) {
        // A type of -1 is stored as 0, the value _QTDataConversion reads as the source's own type.
        // The flag is set in that case too.
        qt->columns[c - 1].conversionType = type == -1 ? 0 : type;
        qt->columns[c - 1].flags |= QTCOL_CONVERSION;
    }
    QTFreeFetchBuffer(qt);  // rows fetched from now on are read in the new types
    _QTSetConnectTimeActivity(qt);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}
