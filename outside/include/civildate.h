// Day numbers of the Gregorian calendar, shared by the stand-ins that count
// dates (the core's TIMEDATE and the engine's script Dates).
#pragma once

#include <stdint.h>

namespace civil {

// The Julian day number of a date (proleptic Gregorian; month 1-12).
inline int64_t JulianDay(int64_t year, int64_t month, int64_t day)
{
    int64_t a = (14 - month) / 12;
    int64_t y = year + 4800 - a;
    int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// The date of a Julian day number.
inline void CivilDate(int64_t julianDay, int& year, int& month, int& day)
{
    int64_t a = julianDay + 32044;
    int64_t b = (4 * a + 3) / 146097;
    int64_t c = a - 146097 * b / 4;
    int64_t d = (4 * c + 3) / 1461;
    int64_t e = c - 1461 * d / 4;
    int64_t m = (5 * e + 2) / 153;
    day = (int)(e - (153 * m + 2) / 5 + 1);
    month = (int)(m + 3 - 12 * (m / 10));
    year = (int)(100 * b + d - 4800 + m / 10);
}

}  // namespace civil
