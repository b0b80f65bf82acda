// Time and date: TIMEDATE values, their fields, text, moves and comparisons.
//
// Inside, a specific value is counted in hundredths of a second since the start
// of Julian day 0, GMT. Zones are whole hours; daylight saving moves the clock
// one hour ahead of the zone.
#include "dbstore.h"
#include "internal.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "civildate.h"

namespace {

const int64_t kDay = 8640000;   // hundredths in a day
const int64_t kHour = 360000;
// Word 0 of a TIMEDATE holds the Julian day in its low 24 bits. Word 1 holds the hundredths since
// midnight GMT in its low 24 bits, the zone in bits 24 to 30 and the daylight flag in bit 31. A
// day has 8,640,000 hundredths, below 16,777,216, so the time fits its field.
const uint32_t kDayMask = 0x00FFFFFFu;
const uint32_t kTimeMask = 0x00FFFFFFu;
const int kMinYear = 1, kMaxYear = 9999;

// Date and time can each be absent on their own, marked by TIMEDATE_ANY in their word, so this is
// tested before the word is unpacked.
bool HasDate(const TIMEDATE& value)
{
    return value.word[0] != TIMEDATE_ANY;
}

bool HasTime(const TIMEDATE& value)
{
    return value.word[1] != TIMEDATE_ANY;
}

uint32_t DayOf(const TIMEDATE& value)
{
    return value.word[0] & kDayMask;
}

uint32_t TimeOf(const TIMEDATE& value)
{
    return value.word[1] & kTimeMask;
}

// The zone is a signed seven-bit count of hours west of GMT. Values from 64 up stand for negative
// ones: 0x7B is 123, and 123 - 128 gives -5, five hours east.
int ZoneOf(const TIMEDATE& value)
{
    int zone = (value.word[1] >> 24) & 0x7F;
    return zone >= 64 ? zone - 128 : zone;
}

int DstOf(const TIMEDATE& value)
{
    return (value.word[1] >> 31) & 1;
}

// The reverse of TimeOf, ZoneOf and DstOf. `hundredths` must already lie within one day, since a
// larger value would spill into the zone bits; callers pass it through FloorMod.
uint32_t TimeWord(int64_t hundredths, int zone, int dst)
{
    return (uint32_t)hundredths | ((uint32_t)(zone & 0x7F) << 24) | (dst ? 0x80000000u : 0);
}

using civil::CivilDate;
using civil::JulianDay;

bool LeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table directly; ValidDate checks it before calling.
int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : days[month - 1];
}

bool ValidDate(int year, int month, int day)
{
    return year >= kMinYear && year <= kMaxYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

// Rounds towards minus infinity where C++ division rounds towards zero, so an instant just before
// a day boundary falls in the earlier day: FloorDiv(-1, 100) is -1 and FloorMod(-1, 100) is 99.
// The divisor must be positive.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t FloorMod(int64_t a, int64_t b)
{
    return a - FloorDiv(a, b) * b;
}

// The machine's zone, read at most once a second: asking the system costs
// more than the rest of a time stamp, and stamps are made in bulk.
TIME_ZONE_INFORMATION MachineZoneInfo()
{
    static std::mutex lock;
    static TIME_ZONE_INFORMATION cached;
    static DWORD readAt;
    static bool read;
    std::lock_guard<std::mutex> guard(lock);
    DWORD now = GetTickCount();
    // Tick counts are unsigned, so the difference stays right when the counter wraps to zero.
    if (!read || now - readAt >= 1000) {
        GetTimeZoneInformation(&cached);
        readAt = now;
        read = true;
    }
    return cached;
}

// The machine's standard zone in hours west of GMT.
int MachineZone()
{
    return (int)(MachineZoneInfo().Bias / 60);
}

// Whether the machine's zone keeps daylight saving at the GMT instant `absolute`.
int MachineDstAt(int64_t absolute)
{
    int year, month, day;
    CivilDate(FloorDiv(absolute, kDay), year, month, day);
    // Windows converts no times before the year 1601; such instants count as standard time.
    if (year < 1601 || year > 30000)
        return 0;
    int64_t inDay = FloorMod(absolute, kDay);
    SYSTEMTIME utc = {};
    utc.wYear = (WORD)year;
    utc.wMonth = (WORD)month;
    utc.wDay = (WORD)day;
    utc.wHour = (WORD)(inDay / kHour);
    utc.wMinute = (WORD)(inDay / 6000 % 60);
    SYSTEMTIME local;
    TIME_ZONE_INFORMATION info = MachineZoneInfo();
    if (!SystemTimeToTzSpecificLocalTime(&info, &utc, &local))
        return 0;
    // Local time minus GMT in minutes, with the day difference counted in because the two can fall
    // on different dates. Standard time gives exactly -Bias: with Bias 300, a shift of -300 is
    // standard time and -240 is daylight saving.
    int64_t shifted = (JulianDay(local.wYear, local.wMonth, local.wDay) - JulianDay(year, month, day)) * 24 * 60 +
                      (local.wHour - utc.wHour) * 60 + (local.wMinute - utc.wMinute);
    return shifted != -(int64_t)info.Bias;
}

// Needs both date and time. Zone and daylight flag play no part, since the stored day and time are
// already GMT.
int64_t Absolute(const TIMEDATE& value)
{
    return (int64_t)DayOf(value) * kDay + TimeOf(value);
}

// Offset of local time from GMT in hundredths for a zone and daylight flag.
int64_t LocalOffset(int zone, int dst)
{
    // Zones count westwards, hence the minus sign: zone 5 with daylight saving gives -5 + 1 = -4
    // hours, or -1,440,000 hundredths.
    return (-(int64_t)zone + (dst ? 1 : 0)) * kHour;
}

// Fills the fields of time->GM for the given zone and daylight flag.
BOOL FieldsFromGM(TIME* time, int zone, int dst)
{
    const TIMEDATE& gm = time->GM;
    if (!HasDate(gm) && !HasTime(gm))
        return TRUE;
    time->zone = zone;
    time->dst = dst;
    int64_t local;
    // A full value is shifted as one instant, so the date can change with the hour. A date alone
    // is taken as it stands, since a shift could move it to another day, and a time alone wraps
    // around within its day.
    if (HasDate(gm) && HasTime(gm))
        local = Absolute(gm) + LocalOffset(zone, dst);
    else if (HasDate(gm))
        local = (int64_t)DayOf(gm) * kDay;
    else
        local = FloorMod((int64_t)TimeOf(gm) + LocalOffset(zone, dst), kDay);
    if (HasDate(gm)) {
        int64_t day = FloorDiv(local, kDay);
        CivilDate(day, time->year, time->month, time->day);
        // Weekdays run from 1 for Sunday to 7 for Saturday. Julian day 0 was a Monday, and (0 + 1)
        // mod 7 + 1 is 2.
        time->weekday = (int)FloorMod(day + 1, 7) + 1;
    } else {
        time->year = time->month = time->day = time->weekday = -1;
    }
    if (HasTime(gm)) {
        int64_t inDay = FloorMod(local, kDay);
        time->hour = (int)(inDay / kHour);
        time->minute = (int)(inDay / 6000 % 60);
        time->second = (int)(inDay / 100 % 60);
        time->hundredth = (int)(inDay % 100);
    } else {
        time->hour = time->minute = time->second = time->hundredth = -1;
    }
    return FALSE;
}

bool ValidTime(const TIME& t)
{
    return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60 &&
           t.hundredth >= 0 && t.hundredth < 100;
}

// Daylight flag for local fields of the machine's zone, found by trying standard time first.
int MachineDstForLocal(int64_t localAbsolute, int zone)
{
    // When daylight saving ends, an hour of local time occurs twice; reading the fields as
    // standard time picks the later of the two.
    return MachineDstAt(localAbsolute - LocalOffset(zone, 0));
}

// ---- Text ----

struct Scanner {
    // The unread text runs from `at` up to `end`. A copy of the scanner saves the place and
    // assigning it back rewinds, which lets the parsers try one form after another.
    const char* at;
    const char* end;
    void Blanks()
    {
        while (at < end && (*at == ' ' || *at == '\t'))
            at++;
    }
    // Takes at most maxDigits digits and leaves further ones unread, which also bounds the value:
    // four digits cannot pass 9999.
    bool Number(int& value, int maxDigits)
    {
        int digits = 0;
        value = 0;
        while (at < end && digits < maxDigits && std::isdigit((unsigned char)*at)) {
            value = value * 10 + (*at++ - '0');
            digits++;
        }
        return digits > 0;
    }
    bool Take(char c)
    {
        if (at < end && *at == c) {
            at++;
            return true;
        }
        return false;
    }
    bool Word(const char* word)
    {
        size_t length = std::strlen(word);
        if ((size_t)(end - at) >= length && _strnicmp(at, word, length) == 0) {
            at += length;
            return true;
        }
        return false;
    }
};

bool ParseDate(Scanner& s, int& year, int& month, int& day)
{
    Scanner saved = s;
    if (s.Number(year, 4) && s.Take('-') && s.Number(month, 2) && s.Take('-') && s.Number(day, 2))
        return true;
    // Rewinding lets the caller try a time on the same text: for "12:30" the year takes "12", the
    // missing hyphen fails the date, and ParseTime starts again at the first character.
    s = saved;
    year = month = day = -1;
    return false;
}

bool ParseTime(Scanner& s, TIME& t)
{
    Scanner saved = s;
    t.second = t.hundredth = 0;
    if (!s.Number(t.hour, 2) || !s.Take(':') || !s.Number(t.minute, 2)) {
        s = saved;
        return false;
    }
    if (s.Take(':')) {
        if (!s.Number(t.second, 2))
            return false;
        if (s.Take('.')) {
            int fraction = 0;
            Scanner before = s;
            if (!s.Number(fraction, 2))
                return false;
            // A single digit means tenths: ".5" gives 50 hundredths, while ".05" has two digits
            // and gives 5.
            t.hundredth = s.at - before.at == 1 ? fraction * 10 : fraction;
        }
    }
    return true;
}

// "GMT", "GMT+h", "GMT-hh" (also "UTC", "Z"): hours east of GMT into `east`.
bool ParseZone(Scanner& s, bool& present, int& east)
{
    present = false;
    east = 0;
    // A missing zone word is no error: `present` stays false and the caller falls back to the
    // machine's zone.
    if (!(s.Word("GMT") || s.Word("UTC") || s.Word("Z")))
        return true;
    present = true;
    bool negative = false;
    if (s.Take('+') || (negative = s.Take('-'))) {
        int hours;
        if (!s.Number(hours, 2) || hours > 14)
            return false;
        // Minutes pass only when zero, because a zone is stored in whole hours: "GMT+02:00" is
        // accepted and "GMT+05:30" is not.
        if (s.Take(':')) {
            int minutes;
            if (!s.Number(minutes, 2) || minutes != 0)
                return false;
        }
        east = negative ? -hours : hours;
    }
    return true;
}

void AppendZone(char* out, size_t size, int zone, int dst)
{
    // The daylight hour is folded into the offset: zone 5 with daylight saving is written as
    // GMT-04. Reading that text back gives zone 4 without the flag, which is the same offset.
    int east = -zone + (dst ? 1 : 0);
    size_t used = std::strlen(out);
    if (east == 0)
        std::snprintf(out + used, size - used, " GMT");
    else
        std::snprintf(out + used, size - used, " GMT%c%02d", east > 0 ? '+' : '-', east > 0 ? east : -east);
}

// The system clock as absolute hundredths (GMT).
int64_t SystemNow()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    return JulianDay(now.wYear, now.wMonth, now.wDay) * kDay + now.wHour * kHour + now.wMinute * 6000 +
           now.wSecond * 100 + now.wMilliseconds / 10;
}

TIMEDATE FromAbsolute(int64_t absolute)
{
    TIMEDATE value;
    value.word[0] = (uint32_t)FloorDiv(absolute, kDay);
    value.word[1] = TimeWord(FloorMod(absolute, kDay), MachineZone(), MachineDstAt(absolute));
    return value;
}

// The last unique stamp of the process (absolute hundredths) and its lock.
std::mutex& StampLock()
{
    static std::mutex lock;
    return lock;
}

int64_t& LastStamp()
{
    // Callers must hold StampLock for as long as they use this reference.
    static int64_t last = 0;
    return last;
}

}  // namespace

extern "C" {

void CORE_API TimeConstant(uint16_t kind, TIMEDATE* value)
{
    if (!value)
        return;
    switch (kind) {
    case TIMECONST_MAXIMUM:
        // The highest day the 24-bit field can hold, at 23:59:59.99 in zone 0.
        value->word[0] = kDayMask;
        value->word[1] = (uint32_t)kDay - 1;
        break;
    case TIMECONST_WILDCARD:
        value->word[0] = value->word[1] = TIMEDATE_ANY;
        break;
    default:
        value->word[0] = value->word[1] = 0;
        break;
    }
}

void CORE_API OSCurrentTIMEDATE(TIMEDATE* value)
{
    // Never before a stamp this process has handed out: a change stamped
    // ahead of a coarse clock is not "after" a time read later.
    int64_t absolute = SystemNow();
    {
        std::lock_guard<std::mutex> guard(StampLock());
        // Only the reading is raised; LastStamp keeps its value, so asking for the time uses up no
        // stamps.
        if (absolute < LastStamp())
            absolute = LastStamp();
    }
    *value = FromAbsolute(absolute);
}

void CORE_API OSCurrentTimeZone(int32_t* zone, int32_t* dst)
{
    TIME_ZONE_INFORMATION info;
    DWORD kind = GetTimeZoneInformation(&info);
    if (zone)
        *zone = (int32_t)(info.Bias / 60);
    if (dst)
        *dst = kind == TIME_ZONE_ID_DAYLIGHT;
}

BOOL CORE_API TimeGMToLocal(TIME* time)
{
    if (!time)
        return TRUE;
    // A value with a time carries its own zone and flag, which are used here instead of the
    // machine's. A date alone carries none.
    if (HasTime(time->GM))
        return FieldsFromGM(time, ZoneOf(time->GM), DstOf(time->GM));
    return FieldsFromGM(time, MachineZone(), 0);
}

BOOL CORE_API TimeGMToLocalZone(TIME* time)
{
    return time ? FieldsFromGM(time, time->zone, time->dst ? 1 : 0) : TRUE;
}

BOOL CORE_API TimeLocalToGM(TIME* time)
{
    if (!time || time->zone < -14 || time->zone > 14)
        return TRUE;
    // One field other than -1 makes its half count as given, and then all fields of that half must
    // be valid.
    bool hasDate = time->year != -1 || time->month != -1 || time->day != -1;
    bool hasTime = time->hour != -1 || time->minute != -1 || time->second != -1 || time->hundredth != -1;
    if (!hasDate && !hasTime)
        return TRUE;
    if ((hasDate && !ValidDate(time->year, time->month, time->day)) || (hasTime && !ValidTime(*time)))
        return TRUE;
    int dst = time->dst ? 1 : 0;
    int64_t inDay = hasTime ? time->hour * kHour + time->minute * 6000 + time->second * 100 + time->hundredth : 0;
    // Subtracting the offset turns local time into GMT: 20:00 in zone 5 gives 25:00. Without a
    // date this wraps to 01:00; with one it moves on to the next day.
    if (!hasTime) {
        time->GM.word[0] = (uint32_t)JulianDay(time->year, time->month, time->day);
        time->GM.word[1] = TIMEDATE_ANY;
    } else if (!hasDate) {
        time->GM.word[0] = TIMEDATE_ANY;
        time->GM.word[1] = TimeWord(FloorMod(inDay - LocalOffset(time->zone, dst), kDay), time->zone, dst);
    } else {
        int64_t absolute = JulianDay(time->year, time->month, time->day) * kDay + inDay - LocalOffset(time->zone, dst);
        time->GM.word[0] = (uint32_t)FloorDiv(absolute, kDay);
        time->GM.word[1] = TimeWord(FloorMod(absolute, kDay), time->zone, dst);
    }
    if (hasDate)
        time->weekday = (int)FloorMod(JulianDay(time->year, time->month, time->day) + 1, 7) + 1;
    return FALSE;
}

CoreStatus CORE_API ConvertTextToTIMEDATE(const void*, const TFMT*, const char* text, uint16_t length,
                                          TIMEDATE* value)
{
    if (!text || !value)
        return CORE_ERR_BADARG;
    // A length of 0xFFFF means the text runs to its terminating zero; otherwise it ends after
    // `length` characters or at an earlier zero.
    Scanner s{text, text + (length == 0xFFFF ? std::strlen(text) : strnlen(text, length))};
    TIME t = {};
    t.year = t.month = t.day = -1;
    t.hour = t.minute = t.second = t.hundredth = -1;
    s.Blanks();
    bool hasDate = ParseDate(s, t.year, t.month, t.day);
    if (hasDate)
        s.Blanks();
    bool hasTime = ParseTime(s, t);
    if (!hasTime)
        t.hour = t.minute = t.second = t.hundredth = -1;
    s.Blanks();
    bool zoneGiven = false;
    int east = 0;
    if ((!hasDate && !hasTime) || (hasTime && !ParseZone(s, zoneGiven, east)))
        return CORE_ERR_TD_CONV;
    s.Blanks();
    if (s.at != s.end)
        return CORE_ERR_TD_CONV;
    if (hasDate && !ValidDate(t.year, t.month, t.day))
        return CORE_ERR_TD_CONV;
    if (hasTime && !ValidTime(t))
        return CORE_ERR_TD_CONV;
    if (zoneGiven) {
        // ParseZone counts eastwards and TIME westwards. An offset stated in the text is final, so
        // no daylight hour is added to it.
        t.zone = -east;
        t.dst = 0;
    } else {
        t.zone = MachineZone();
        // Daylight saving depends on the date, so a time alone is taken as standard time.
        t.dst = hasDate && hasTime
                    ? MachineDstForLocal(JulianDay(t.year, t.month, t.day) * kDay + t.hour * kHour + t.minute * 6000,
                                         t.zone)
                    : 0;
    }
    if (TimeLocalToGM(&t))
        return CORE_ERR_TD_CONV;
    *value = t.GM;
    return 0;
}

CoreStatus CORE_API ConvertTIMEDATEToText(const void*, const TFMT* format, const TIMEDATE* value, char* buffer,
                                          uint16_t size, uint16_t* length)
{
    if (length)
        *length = 0;
    if (!value || !buffer || size == 0)
        return CORE_ERR_BADARG;
    buffer[0] = 0;
    TFMT standard = {0, 0, TFMT_ZONE_NOT_LOCAL, TFMT_CDATETIME};
    const TFMT& f = format ? *format : standard;
    TIME t = {};
    t.GM = *value;
    char text[80] = "";
    // A value with neither date nor time makes TimeGMToLocal fail; the result is then an empty
    // text with status 0.
    if (!TimeGMToLocal(&t)) {
        bool showDate = HasDate(*value) && f.structure != TFMT_TIME;
        bool showTime = HasTime(*value) && f.structure != TFMT_DATE;
        if (showDate)
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
        if (showTime) {
            size_t used = std::strlen(text);
            std::snprintf(text + used, sizeof text - used, "%s%02d:%02d:%02d", showDate ? " " : "", t.hour, t.minute,
                          t.second);
        }
        // A time without date is foreign only in another zone: its daylight flag has no date to check.
        bool foreign = HasTime(*value) && (ZoneOf(*value) != MachineZone() ||
                                           (HasDate(*value) && DstOf(*value) != MachineDstAt(Absolute(*value))));
        if (showTime && (f.zone == TFMT_ZONE_ALWAYS || (f.zone == TFMT_ZONE_NOT_LOCAL && foreign)))
            AppendZone(text, sizeof text, t.zone, t.dst);
    }
    size_t used = std::strlen(text);
    // A text that does not fit is cut to size - 1 characters without an error, and `length`
    // reports what was written.
    if (used >= size)
        used = size - 1u;
    std::memcpy(buffer, text, used);
    buffer[used] = 0;
    if (length)
        *length = (uint16_t)used;
    return 0;
}

CoreStatus CORE_API TimeDateAdjust(TIMEDATE* value, int32_t seconds, int32_t minutes, int32_t hours, int32_t days,
                                   int32_t months, int32_t years)
{
    if (!value)
        return CORE_ERR_BADARG;
    // The work is done on a copy, so an error return leaves the caller's value as it was. Days,
    // months and years act on the local fields first; seconds, minutes and hours are added
    // afterwards as elapsed time.
    TIMEDATE result = *value;
    if (days || months || years) {
        if (!HasDate(result))
            return CORE_ERR_TD_ANY;
        TIME t = {};
        t.GM = result;
        TimeGMToLocal(&t);
        // Months are counted from year 0 with January as 0, so an overflow carries into the year
        // by itself: December 2023 plus one month is 2023 * 12 + 11 + 1 = 24288, which is January
        // 2024.
        int64_t month = (int64_t)t.year * 12 + (t.month - 1) + months + (int64_t)years * 12;
        int year = (int)FloorDiv(month, 12);
        int monthOfYear = (int)FloorMod(month, 12) + 1;
        if (year < kMinYear || year > kMaxYear)
            return CORE_ERR_TD_RANGE;
        // A day the target month lacks becomes its last day, so 31 January plus one month is 28 or
        // 29 February. `days` is added after that through the Julian day and may cross into other
        // months.
        int day = t.day < DaysInMonth(year, monthOfYear) ? t.day : DaysInMonth(year, monthOfYear);
        int64_t julianDay = JulianDay(year, monthOfYear, day) + days;
        CivilDate(julianDay, t.year, t.month, t.day);
        if (t.year < kMinYear || t.year > kMaxYear)
            return CORE_ERR_TD_RANGE;
        // Keep the local time of day: in this machine's zone the daylight flag follows the new date.
        if (HasTime(result) && t.zone == MachineZone())
            t.dst = MachineDstForLocal(julianDay * kDay + t.hour * kHour + t.minute * 6000, t.zone);
        if (TimeLocalToGM(&t))
            return CORE_ERR_TD_RANGE;
        result = t.GM;
    }
    int64_t delta = ((int64_t)seconds + (int64_t)minutes * 60 + (int64_t)hours * 3600) * 100;
    if (delta) {
        if (!HasTime(result))
            return CORE_ERR_TD_ANY;
        if (!HasDate(result)) {
            result.word[1] = TimeWord(FloorMod((int64_t)TimeOf(result) + delta, kDay), ZoneOf(result), DstOf(result));
        } else {
            int64_t absolute = Absolute(result) + delta;
            int64_t day = FloorDiv(absolute, kDay);
            int year, month, dayOfMonth;
            CivilDate(day, year, month, dayOfMonth);
            if (year < kMinYear || year > kMaxYear)
                return CORE_ERR_TD_RANGE;
            int zone = ZoneOf(result);
            // The instant is settled here, and the flag only changes how it is shown. The
            // machine's rules say nothing about other zones, so values from those keep their flag.
            int dst = zone == MachineZone() ? MachineDstAt(absolute) : DstOf(result);
            result.word[0] = (uint32_t)day;
            result.word[1] = TimeWord(FloorMod(absolute, kDay), zone, dst);
        }
    }
    *value = result;
    return 0;
}

int32_t CORE_API TimeDateDifference(const TIMEDATE* a, const TIMEDATE* b)
{
    auto span = [](const TIMEDATE* v) {
        // An absent half counts as zero, so the result has a meaning only when both values have
        // the same halves.
        return (HasDate(*v) ? (int64_t)DayOf(*v) * kDay : 0) + (HasTime(*v) ? TimeOf(*v) : 0);
    };
    // Rounds down: a difference of -1 hundredth is -1 second, and one of 99 hundredths is 0. Spans
    // too long for 32 bits are held at the limits.
    int64_t seconds = FloorDiv(span(a) - span(b), 100);
    if (seconds > INT32_MAX)
        return INT32_MAX;
    if (seconds < INT32_MIN)
        return INT32_MIN;
    return (int32_t)seconds;
}

int32_t CORE_API TimeDateCollate(const TIMEDATE* a, const TIMEDATE* b)
{
    // A value without date (or time) sorts before every value with one.
    int64_t dateA = HasDate(*a) ? (int64_t)DayOf(*a) : -1, dateB = HasDate(*b) ? (int64_t)DayOf(*b) : -1;
    if (dateA != dateB)
        return dateA < dateB ? -1 : 1;
    // The zone and daylight bits are masked off, so the same instant stamped in two zones collates
    // as equal.
    int64_t timeA = HasTime(*a) ? (int64_t)TimeOf(*a) : -1, timeB = HasTime(*b) ? (int64_t)TimeOf(*b) : -1;
    return timeA < timeB ? -1 : timeA > timeB ? 1 : 0;
}

}  // extern "C"

namespace core {

TIMEDATE UniqueTimeDate()
{
    int64_t absolute = SystemNow();
    std::lock_guard<std::mutex> guard(StampLock());
    // Later than the last one handed out: one hundredth more when the clock has not moved.
    if (absolute <= LastStamp())
        absolute = LastStamp() + 1;
    // Stored while the lock is held, so two threads cannot draw the same stamp. In a burst the
    // stamps run ahead of the clock: ten drawn within one hundredth of a second spread over ten
    // hundredths.
    LastStamp() = absolute;
    // Stamps are made in bulk (a new id per link of a page): the zone and
    // daylight flag of the stamp's minute serve for a second, as the zone does.
    static int64_t minute = -1;
    // These statics are guarded by StampLock too, which is held to the end of the function.
    static DWORD madeAt;
    static int zone, dst;
    DWORD now = GetTickCount();
    if (FloorDiv(absolute, 6000) != minute || now - madeAt >= 1000) {
        minute = FloorDiv(absolute, 6000);
        madeAt = now;
        zone = MachineZone();
        dst = MachineDstAt(absolute);
    }
    TIMEDATE value;
    value.word[0] = (uint32_t)FloorDiv(absolute, kDay);
    value.word[1] = TimeWord(FloorMod(absolute, kDay), zone, dst);
    return value;
}

}  // namespace core
