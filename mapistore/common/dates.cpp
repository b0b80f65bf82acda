// Conversions between the core's TIMEDATE, FILETIME and qmcDate.
#include "utilities.h"

#include <string.h>

BOOL qmcConvertFILETIME(const TIMEDATE *value, FILETIME *out)
{
    if (!out)
        return FALSE;
    memset(out, 0, sizeof *out);
    // MAPI's PT_SYSTIME is UTC: the fields are taken in zone 0 without daylight saving.
    TIME t = {};
    if (!value)
        return FALSE;
    t.GM = *value;
    t.zone = 0;
    t.dst = 0;
    if (TimeGMToLocalZone(&t))
        return FALSE;
    // A value with only a date or only a time has -1 in the other fields.
    SYSTEMTIME st = {};
    st.wYear = (WORD)(t.year < 0 ? 1601 : t.year);
    st.wMonth = (WORD)(t.month < 0 ? 1 : t.month);
    st.wDay = (WORD)(t.day < 0 ? 1 : t.day);
    st.wDayOfWeek = (WORD)(t.weekday > 0 ? t.weekday - 1 : 0);
    st.wHour = (WORD)(t.hour < 0 ? 0 : t.hour);
    st.wMinute = (WORD)(t.minute < 0 ? 0 : t.minute);
    st.wSecond = (WORD)(t.second < 0 ? 0 : t.second);
    st.wMilliseconds = (WORD)(t.hundredth < 0 ? 0 : t.hundredth * 10);
    if (SystemTimeToFileTime(&st, out))
        return TRUE;
    memset(out, 0, sizeof *out);
    return FALSE;
}

void qmcConvertOmbraDate(const TIMEDATE *value, qmcDate *out)
{
    if (!out)
        return;
    memset(out, 0, sizeof *out);
    TIME t = {};
    if (!value || (t.GM = *value, TimeGMToLocal(&t)))
        return;
    auto field = [](int32_t v) { return (uint32_t)(v < 0 ? 0 : v); };
    out->kind = QMC_DATE_LOCAL;
    out->date = field(t.year) << 16 | (field(t.month) & 0xFF) << 8 | (field(t.day) & 0xFF);
    out->time = (field(t.hour) & 0xFF) << 24 | (field(t.minute) & 0xFF) << 16 | (field(t.second) & 0xFF) << 8 |
                (field(t.hundredth) & 0xFF);
}

BOOL qmcConvertQMCDate(const qmcDate *value, TIME *out)
{
    if (!value || !out)
        return FALSE;
    memset(out, 0, sizeof *out);
    out->year = (int32_t)(value->date >> 16);
    out->month = (int32_t)((value->date >> 8) & 0xFF);
    out->day = (int32_t)(value->date & 0xFF);
    out->weekday = 0;
    out->hour = (int32_t)(value->time >> 24);
    out->minute = (int32_t)((value->time >> 16) & 0xFF);
    out->second = (int32_t)((value->time >> 8) & 0xFF);
    out->hundredth = (int32_t)(value->time & 0xFF);
    if (value->kind == QMC_DATE_LOCAL) {
        // The core reads zone -1 as one hour east of GMT, not as "unknown":
        // local fields are placed in the machine's zone instead.
        int32_t zone = 0, dst = 0;
        OSCurrentTimeZone(&zone, &dst);
        out->zone = zone;
        out->dst = dst;
    }
    return TimeLocalToGM(out) ? FALSE : TRUE;
}
