// Values between the script engine's RVsValue and the query interface's QTValue.
#include "dainternal.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

namespace {

// The engine's `ops` calls below each take this services pointer first and the instance second.
RVsApiServices* Services(RVsApiInstance* instance) { return instance->services; }

// Days before 1 January of `year` since 1 January of year 1.
LONG DaysBeforeYear(LONG year)
{
    // Counts the finished years and adds their leap days by the Gregorian rule. For 2001, y is
    // 2000 and the result is 730000 + 500 - 20 + 5 = 730485.
    LONG y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400;
}

bool Leap(LONG year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Indexed by month - 1 for a common year; the users add the leap day themselves for months after
// February.
const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// 693230 days before 1899, plus 334 before December, plus 30.
const LONG kDayOfEpoch = 693594; // 30 December 1899 in the count above

}  // namespace

// Follows variants and references to the value itself. Null means there is no argument: a null
// pointer on the way or a level marked omitted. The result points into the caller's data and is
// not a copy.
const RVsValue* DAArgument(const RVsValue* arg)
{
    // Each level of reference leads to the caller's value; a few levels at most.
    for (int depth = 0; arg && depth < 4; depth++) {
        // Tested before the pointer is followed, so the v.p of an omitted argument is not read.
        if (arg->type & RVTYPE_OMITTED)
            return nullptr;
        if ((arg->type & RVTYPE_BASE_MASK) == RVTYPE_VARIANT || (arg->type & (RVTYPE_BYREF | RVTYPE_BYREF2)))
            arg = static_cast<const RVsValue*>(arg->v.p);
        else
            return arg;
    }
    return arg;
}

// A String argument given directly holds a text pointer; one reached through
// a reference holds a script string handle.
static bool ReachedByReference(const RVsValue* arg)
{
    // Looks at the outermost value alone, so it needs the argument as it was passed; after
    // DAArgument the reference is already gone.
    return arg && ((arg->type & RVTYPE_BASE_MASK) == RVTYPE_VARIANT || (arg->type & (RVTYPE_BYREF | RVTYPE_BYREF2)));
}

// The result may point to the argument's own text, to a literal, to `scratch` or to a text
// obtained from the engine. Just the last kind sets `*owned`, which the caller hands to DAFreeText
// once done with the result. Null means no argument or a type without a text form here, such as a
// date.
const char* DAValueText(RVsApiInstance* instance, const RVsValue* arg, char* scratch, size_t size, char** owned)
{
    *owned = nullptr;
    bool byReference = ReachedByReference(arg);
    const RVsValue* v = DAArgument(arg);
    if (!v)
        return nullptr;
    switch (v->type & RVTYPE_BASE_MASK) {
    case RVTYPE_STRING:
        if (!byReference)
            return v->v.p ? static_cast<const char*>(v->v.p) : "";
        if (!v->v.str)
            return "";
        *owned = Services(instance)->ops->StringGetText(Services(instance), instance, v->v.str, 0xFFFF, 2);
        return *owned ? *owned : "";
    case RVTYPE_INTEGER:
    case RVTYPE_BOOLEAN:
        snprintf(scratch, size, "%d", v->v.i);
        return scratch;
    case RVTYPE_LONG:
        snprintf(scratch, size, "%ld", static_cast<long>(v->v.l));
        return scratch;
    case 4:
        // Nine significant digits bring a float back unchanged; a double needs the seventeen used
        // below.
        snprintf(scratch, size, "%.9g", static_cast<double>(*reinterpret_cast<const float*>(v->v.bytes)));
        return scratch;
    case RVTYPE_DOUBLE:
        snprintf(scratch, size, "%.17g", v->v.d);
        return scratch;
    default:
        return nullptr;
    }
}

void DAFreeText(RVsApiInstance* instance, char* owned)
{
    // Null is the usual case, since numbers and direct strings leave `owned` unset, so callers
    // need no test of their own.
    if (owned)
        Services(instance)->ops->StringFreeText(Services(instance), instance, owned);
}

// Turns a calendar date into days since 30 December 1899, so 1 January 1900 gives 693595 + 0 + 1 -
// 693594 = 2. Earlier dates are negative. The day is added without a range check, so 32 January
// counts as 1 February.
LONG DADayCount(int year, int month, int day)
{
    // Keeps the table index in range. The 0 returned is also the number of 30 December 1899.
    if (month < 1 || month > 12)
        return 0;
    LONG days = DaysBeforeYear(year) + kDaysBefore[month - 1] + (month > 2 && Leap(year) ? 1 : 0) + day;
    return days - kDayOfEpoch;
}

void DADateOfDayCount(LONG days, int* year, int* month, int* day)
{
    LONG n = days + kDayOfEpoch; // days since 31 December of year 0
    // A first guess from the 146097 days in 400 years; the two loops then correct it. For 31
    // December 2000, n is 730485 and the guess is 2001, but DaysBeforeYear(2001) is also 730485,
    // so y drops to 2000.
    LONG y = (n * 400) / 146097 + 1;
    while (DaysBeforeYear(y) >= n)
        y--;
    while (DaysBeforeYear(y + 1) < n)
        y++;
    LONG rest = n - DaysBeforeYear(y);
    // Searches back from December for the month whose preceding days are fewer than `rest`. For 1
    // March 2000, `rest` is 61: April has 91 days before it and March 60, so m is 3 and the day is
    // 1.
    int m = 12;
    while (m > 1 && rest <= kDaysBefore[m - 1] + (m > 2 && Leap(y) ? 1 : 0))
        m--;
    *year = static_cast<int>(y);
    *month = m;
    *day = static_cast<int>(rest - kDaysBefore[m - 1] - (m > 2 && Leap(y) ? 1 : 0));
}

// Fills `out` from a script value; false means there was no argument. `columnType` matters for
// dates alone. A text result borrows its pointer, so `*owned` may be freed only after `out` has
// been used.
bool DAToQueryValue(RVsApiInstance* instance, const RVsValue* arg, QTValue* out, char* scratch, size_t size,
                    char** owned, LONG columnType)
{
    *owned = nullptr;
    memset(out, 0, sizeof *out);
    const RVsValue* v = DAArgument(arg);
    if (!v)
        return false;
    out->indicator = QT_VALUE_PRESENT;
    switch (v->type & RVTYPE_BASE_MASK) {
    case RVTYPE_INTEGER:
        out->type = QT_SHORT;
        out->v.s = v->v.i;
        break;
    case RVTYPE_BOOLEAN:
        out->type = QT_BOOL;
        out->v.s = v->v.i ? -1 : 0;
        break;
    case RVTYPE_LONG:
        out->type = QT_LONG;
        out->v.l = v->v.l;
        break;
    case 4:
        out->type = QT_DOUBLE;
        out->v.d = *reinterpret_cast<const float*>(v->v.bytes);
        break;
    case RVTYPE_DOUBLE:
        out->type = QT_DOUBLE;
        out->v.d = v->v.d;
        break;
    case 6: {
        int64_t units;
        memcpy(&units, v->v.bytes, sizeof units);
        out->type = QT_DOUBLE;
        // The integer counts ten-thousandths: 12500 becomes 1.25.
        out->v.d = static_cast<double>(units) * 0.0001;
        break;
    }
    case RVTYPE_DATE: {
        // The day count and, as the fraction of the day, the time: a time or
        // timestamp column keeps the time, a date column the date.
        double day = floor(v->v.d);
        // Since `day` was rounded down, the fraction is not negative even before the epoch, which
        // matches how DAToScriptValue adds the time to the day. 2.5 gives 43200 seconds, or
        // 12:00:00.
        LONG seconds = static_cast<LONG>(llround((v->v.d - day) * 86400.0));
        // Rounding can reach a full day: 0.999999 gives 86400 seconds, which must become midnight
        // of the next day and not hour 24.
        if (seconds >= 86400) {
            seconds -= 86400;
            day += 1;
        }
        int y, m, d;
        DADateOfDayCount(static_cast<LONG>(day), &y, &m, &d);
        if (columnType == QT_TIME) {
            out->type = QT_TIME;
            out->v.time.hour = static_cast<SQLUSMALLINT>(seconds / 3600);
            out->v.time.minute = static_cast<SQLUSMALLINT>(seconds / 60 % 60);
            out->v.time.second = static_cast<SQLUSMALLINT>(seconds % 60);
        } else if (columnType == QT_TIMESTAMP || columnType == QT_DATETIME) {
            out->type = QT_TIMESTAMP;
            out->v.ts.year = static_cast<SQLSMALLINT>(y);
            out->v.ts.month = static_cast<SQLUSMALLINT>(m);
            out->v.ts.day = static_cast<SQLUSMALLINT>(d);
            out->v.ts.hour = static_cast<SQLUSMALLINT>(seconds / 3600);
            out->v.ts.minute = static_cast<SQLUSMALLINT>(seconds / 60 % 60);
            out->v.ts.second = static_cast<SQLUSMALLINT>(seconds % 60);
        } else {
            out->type = QT_DATE;
            out->v.date.year = static_cast<SQLSMALLINT>(y);
            out->v.date.month = static_cast<SQLUSMALLINT>(m);
            out->v.date.day = static_cast<SQLUSMALLINT>(d);
        }
        break;
    }
    case RVTYPE_STRING: {
        // Passes `arg` and not `v`, because DAValueText must see whether a reference led to the
        // string.
        const char* text = DAValueText(instance, arg, scratch, size, owned);
        out->type = QT_TEXT;
        // An empty string is sent as a null of type text. `*owned` may still be set here, so the
        // caller frees it in this case too.
        if (!text || !*text) {
            out->indicator = QT_NULL_VALUE;
            break;
        }
        out->v.p = const_cast<char*>(text);
        out->length = static_cast<LONG>(strlen(text));
        break;
    }
    default:
        out->type = 0;
        out->indicator = QT_NULL_VALUE;
        break;
    }
    return true;
}

// Judges by the type alone: an empty string still answers QT_TEXT, and a date answers QT_DATE
// whatever its time. 0 stands for no argument or a type with no counterpart.
LONG DAQueryTypeOf(const RVsValue* variable)
{
    const RVsValue* v = DAArgument(variable);
    if (!v)
        return 0;
    switch (v->type & RVTYPE_BASE_MASK) {
    case RVTYPE_INTEGER: return QT_SHORT;
    case RVTYPE_LONG: return QT_LONG;
    case 4:
    case RVTYPE_DOUBLE:
    case 6: return QT_DOUBLE;
    case RVTYPE_DATE: return QT_DATE;
    case RVTYPE_STRING: return QT_TEXT;
    case RVTYPE_BOOLEAN: return QT_BOOL;
    default: return 0;
    }
}

void DAToScriptValue(RVsApiInstance* instance, const QTValue* value, RVsValue* out)
{
    // Overwrites the old contents without releasing them, so `out` must not own a string or array
    // on entry.
    memset(&out->v, 0, sizeof out->v);
    // A null keeps the script type of its column and becomes that type's zero, False or empty
    // text; RVTYPE_NULL comes from type 0 instead.
    bool null = value->indicator == QT_NULL_VALUE;
    switch (value->type) {
    case QT_TEXT:
    case QT_BINARY: {
        // Binary data is shown as far as it is text; a null value is the empty text.
        const char* text = null || !value->v.p ? "" : static_cast<const char*>(value->v.p);
        DASetString(instance, out, text);
        break;
    }
    case QT_SHORT:
        DASetInteger(out, null ? 0 : value->v.s);
        break;
    case QT_LONG:
        DASetLong(out, null ? 0 : value->v.l);
        break;
    case QT_DOUBLE:
        out->type = RVTYPE_DOUBLE;
        out->v.d = null ? 0 : value->v.d;
        break;
    case QT_BOOL:
        DASetBoolean(out, !null && value->v.s != 0);
        break;
    case QT_DATE:
        out->type = RVTYPE_DATE;
        out->v.d = null ? 0 : DADayCount(value->v.date.year, value->v.date.month, value->v.date.day);
        break;
    case QT_DATETIME:
    case QT_TIMESTAMP: {
        // The time of day is kept as the fraction of the day.
        const TIMESTAMP_STRUCT& ts = value->v.ts;
        out->type = RVTYPE_DATE;
        // Day count plus seconds over 86400: 1 January 1900 at 18:00 is 2 + 64800 / 86400 = 2.75.
        // `fraction` is in billionths of a second.
        out->v.d = null ? 0
                        : DADayCount(ts.year, ts.month, ts.day) +
                              (ts.hour * 3600.0 + ts.minute * 60.0 + ts.second + ts.fraction / 1e9) /
                                  86400.0;
        break;
    }
    case QT_TIME:
        // A time alone is the fraction of day 0.
        out->type = RVTYPE_DATE;
        out->v.d = null ? 0
                        : (value->v.time.hour * 3600.0 + value->v.time.minute * 60.0 + value->v.time.second) /
                              86400.0;
        break;
    case 0:
        out->type = RVTYPE_NULL;
        break;
    default:
        out->type = RVTYPE_EMPTY;
        break;
    }
}

// Fractions are cut toward zero, so 2.9 gives 2. A string, a date or a missing argument gives 0,
// which callers can't tell from a real 0.
LONG DALongOf(const RVsValue* arg)
{
    const RVsValue* v = DAArgument(arg);
    if (!v)
        return 0;
    switch (v->type & RVTYPE_BASE_MASK) {
    case RVTYPE_INTEGER:
    case RVTYPE_BOOLEAN: return v->v.i;
    case RVTYPE_LONG: return v->v.l;
    case 4: return static_cast<LONG>(*reinterpret_cast<const float*>(v->v.bytes));
    case RVTYPE_DOUBLE: return static_cast<LONG>(v->v.d);
    default: return 0;
    }
}

// Accepts a column by number or by name, with 0 for not found. Numbers pass through without a
// range check.
LONG DAColumnOf(QTObject* qt, RVsApiInstance* instance, const RVsValue* arg)
{
    const RVsValue* v = DAArgument(arg);
    if (!v)
        return 0;
    if ((v->type & RVTYPE_BASE_MASK) != RVTYPE_STRING)
        return DALongOf(arg);
    char scratch[32];
    char* owned;
    const char* text = DAValueText(instance, arg, scratch, sizeof scratch, &owned);
    LONG column = 0;
    if (text && QTFindFieldId(qt, text, &column) != QT_SUCCESS)
        column = 0;
    // The name is tried first, so a column named "2" wins over the second column; otherwise "2" is
    // read as a position.
    if (column == 0 && text) {
        column = atol(text);
        if (column < 0)
            column = 0;
    }
    DAFreeText(instance, owned);
    return column;
}

// Works like DAColumnOf for numbers, but a string is matched against the parameter names alone and
// is not read as a position. The result counts from 1, with 0 for no match.
LONG DAParameterOf(QTObject* qt, RVsApiInstance* instance, const RVsValue* arg)
{
    const RVsValue* v = DAArgument(arg);
    if (!v)
        return 0;
    if ((v->type & RVTYPE_BASE_MASK) != RVTYPE_STRING)
        return DALongOf(arg);
    char scratch[32];
    char* owned;
    const char* text = DAValueText(instance, arg, scratch, sizeof scratch, &owned);
    LONG found = 0;
    if (text) {
        // One question mark is dropped at either end, so "?since?" and "since" find the same
        // parameter: start is 1, end is 6 and five characters are compared.
        size_t start = text[0] == '?' ? 1 : 0;
        size_t end = strlen(text);
        if (end > start && text[end - 1] == '?')
            end--;
        LONG count = QTListCountItems(qt->paramNames);
        for (LONG i = 0; i < count && !found; i++) {
            const char* name = QTListGetItemPtr(qt->paramNames, i);
            // The lengths must agree because _strnicmp compares just the given number of
            // characters; without that test "since" would match "sinceYear". Case is ignored and
            // the first match wins.
            if (name && strlen(name) == end - start && _strnicmp(name, text + start, end - start) == 0)
                found = i + 1;
        }
    }
    DAFreeText(instance, owned);
    return found;
}

void DASetBoolean(RVsValue* out, bool value)
{
    memset(&out->v, 0, sizeof out->v);
    out->type = RVTYPE_BOOLEAN;
    out->v.i = static_cast<int16_t>(value ? -1 : 0);
}

void DASetInteger(RVsValue* out, LONG value)
{
    memset(&out->v, 0, sizeof out->v);
    out->type = RVTYPE_INTEGER;
    // Keeps the low 16 bits, so a value outside -32768 to 32767 changes: 70000 becomes 4464.
    out->v.i = static_cast<int16_t>(value);
}

void DASetLong(RVsValue* out, LONG value)
{
    memset(&out->v, 0, sizeof out->v);
    out->type = RVTYPE_LONG;
    out->v.l = value;
}

void DASetString(RVsApiInstance* instance, RVsValue* out, const char* text)
{
    memset(&out->v, 0, sizeof out->v);
    out->type = RVTYPE_STRING;
    out->v.str = Services(instance)->ops->StringCreate(Services(instance), instance, text ? text : "", 0xFFFF, 2);
}

// Hands the list to the script as a string array and takes ownership of `list`, which is freed
// even if the array can't be created. In that case `out` is left as it was.
void DASetList(RVsApiInstance* instance, RVsValue* out, QTLIST* list)
{
    RVsApiServices* services = Services(instance);
    LONG count = list ? QTListCountItems(list) : 0;
    RVsArrayDesc desc = {RVDECL_STRING, 1, static_cast<uint16_t>(count > 0 ? 1 : 0),
                         static_cast<uint16_t>(count > 0 ? count : 0)};
    RVsArray array = nullptr;
    if (services->ops->ArrayCreate(services, instance, &desc, nullptr, &array) == 0 && array) {
        RVsString* elements = static_cast<RVsString*>(array->elements);
        // An empty or null list still gives one element, holding an empty string, with both bounds
        // 0 in place of 1 to count.
        if (count == 0)
            elements[0] = services->ops->StringCreate(services, instance, "", 0xFFFF, 2);
        for (LONG i = 0; i < count; i++)
            elements[i] = services->ops->StringCreate(services, instance, QTListGetItemPtr(list, i), 0xFFFF, 2);
        services->ops->ArrayAssign(services, instance, &array, out, 0);
    }
    if (list)
        QTListFree(list);
}
