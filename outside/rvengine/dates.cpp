// Script dates: Doubles counting days from 30 December 1899, the time as the fraction.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "civildate.h"

#include "engine.h"

namespace {

// Converts script dates to and from text and to and from separate calendar and clock parts. The
// whole days pass through a Julian day number, which the civil functions turn into year, month and
// day, while SecondsOfDay handles the fraction. The service functions wrap these conversions for
// script libraries, and RVEDateText offers the formatting to the host.
const int64_t kJulianOfDayZero = 2415019;  // 30 December 1899

using civil::CivilDate;
using civil::JulianDay;

// Seconds of the day in a Date's fraction, rounded and kept below a whole day.
// Dates count plainly: the day is the floor, the time what lies above it.
int SecondsOfDay(double date)
{
    // Below day zero the fraction still counts forward: -1.25 has floor -2 and fraction 0.75,
    // which is 18:00 on day -2.
    double fraction = date - std::floor(date);
    int seconds = (int)std::lround(fraction * 86400.0);
    // A fraction of 0.999999 rounds to 86400, which would print as 24:00:00; it is held at
    // 23:59:59 rather than moved to the next day.
    return seconds >= 86400 ? 86399 : seconds;
}

}  // namespace

namespace rve {

double DateFromJulian(int64_t julianDay)
{
    return (double)(julianDay - kJulianOfDayZero);
}

int64_t JulianFromDate(double date)
{
    return (int64_t)std::floor(date) + kJulianOfDayZero;
}

void FormatDate(double date, char* buffer, size_t size)
{
    int year, month, day;
    CivilDate(JulianFromDate(date), year, month, day);
    int seconds = SecondsOfDay(date);
    // Day zero shows no date when there is a time: 0.5 gives "12:00:00", but 0.0 gives
    // "1899-12-30".
    bool hasDate = std::floor(date) != 0, hasTime = seconds != 0;
    if (hasDate && hasTime)
        std::snprintf(buffer, size, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    else if (hasTime)
        std::snprintf(buffer, size, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(buffer, size, "%04d-%02d-%02d", year, month, day);
}

// "YYYY-MM-DD", "HH:MM[:SS]" or both, blank-separated; nothing else.
bool ParseDateText(const char* text, double* date)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    bool hasDate = false, hasTime = false;
    const char* at = text;
    while (*at == ' ')
        at++;
    // %n does not add to the count returned and is stored only once the whole pattern has matched,
    // so used is valid here.
    if (std::sscanf(at, "%4d-%2d-%2d%n", &year, &month, &day, &used) == 3) {
        hasDate = true;
        at += used;
        while (*at == ' ')
            at++;
    }
    used = 0;
    if (std::sscanf(at, "%2d:%2d%n", &hour, &minute, &used) == 2) {
        hasTime = true;
        at += used;
        if (*at == ':' && std::sscanf(at, ":%2d%n", &second, &used) == 1)
            at += used;
    }
    while (*at == ' ')
        at++;
    // Anything left after the date and time makes the text invalid, as does having neither.
    if ((!hasDate && !hasTime) || *at)
        return false;
    if (hasDate) {
        int y, m, d;
        // A day that does not exist, such as 2023-02-30, does not come back unchanged from the
        // round trip and is refused.
        CivilDate(JulianDay(year, month, day), y, m, d);
        if (y != year || m != month || d != day)
            return false;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    // A time alone falls on day zero, so "06:00" gives 0.25.
    double value = hasDate ? DateFromJulian(JulianDay(year, month, day)) : 0;
    *date = value + (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

uint16_t __stdcall TextToDateService(RVsApiServices*, RVsApiInstance*, const char* text, uint32_t, uint32_t, double* date,
                                     uint32_t)
{
    return text && date && ParseDateText(text, date) ? 0 : 1;
}

uint16_t __stdcall DateToTextService(RVsApiServices*, RVsApiInstance*, double date, uint32_t, uint32_t size,
                                     char* buffer)
{
    // The full form takes 19 characters and a terminator. NaN and infinity have no day number to
    // convert.
    if (!buffer || size < 20 || !std::isfinite(date))
        return 1;
    FormatDate(date, buffer, size);
    return 0;
}

void __stdcall DateToPartsService(RVsApiServices*, RVsApiInstance*, double date, RVsDateParts* parts)
{
    int year, month, day;
    CivilDate(JulianFromDate(date), year, month, day);
    parts->a = (uint16_t)year;
    parts->b = (uint16_t)month;
    parts->c = (uint16_t)day;
}

void __stdcall TimeToPartsService(RVsApiServices*, RVsApiInstance*, double date, RVsDateParts* parts)
{
    int seconds = SecondsOfDay(date);
    parts->a = (uint16_t)(seconds / 3600);
    parts->b = (uint16_t)(seconds / 60 % 60);
    parts->c = (uint16_t)(seconds % 60);
}

// Month 0 is December of the year before, day 0 the last day of the month before.
void __stdcall DateFromPartsService(RVsApiServices*, RVsApiInstance*, const RVsDateParts* parts, double* date)
{
    // The parts are read as signed, so zero and negative months count backwards. Year 1900 with
    // month 0 gives 22799 months, which is year 1899, month 12.
    int64_t months = (int64_t)(int16_t)parts->a * 12 + (int16_t)parts->b - 1;
    // Integer division cuts toward zero, so negative totals are rounded down by hand: -1 gives
    // year -1, month 12.
    int64_t year = months >= 0 ? months / 12 : -((-months + 11) / 12);
    int64_t month = months - year * 12 + 1;
    *date = DateFromJulian(JulianDay(year, month, 1) + (int16_t)parts->c - 1);
}

// Parts are not limited to a clock's range; 36 hours give 1.5.
void __stdcall TimeFromPartsService(RVsApiServices*, RVsApiInstance*, const RVsDateParts* parts, double* date)
{
    *date = ((int16_t)parts->a * 3600.0 + (int16_t)parts->b * 60.0 + (int16_t)parts->c) / 86400.0;
}

}  // namespace rve

// Unlike DateToTextService this takes any nonzero size, and a short buffer receives cut but
// terminated text.
extern "C" BOOL RVE_API RVEDateText(RVEngine*, double date, char* buffer, uint32_t size)
{
    if (!buffer || size == 0 || !std::isfinite(date))
        return FALSE;
    rve::FormatDate(date, buffer, size);
    return TRUE;
}
