// Core date-times and script Dates.
#include "aombra.h"
#include "services.h"

namespace objext {

namespace {

// A field of a value without date or without time (-1) counts as 0.
uint16_t Part(int32_t field)
{
    return (uint16_t)(field < 0 ? 0 : field);
}

}  // namespace

// Expands the value into calendar fields, in local time or in GMT, and has the engine turn day and
// clock into one double each. Their sum is the script Date.
void AOmbra::AOConvertOmbraDate(const TIMEDATE* value, uint16_t local, double* date)
{
    TIME time = {};
    time.GM = *value;
    if (local) {
        TimeGMToLocal(&time);
    } else {
        // TimeGMToLocalZone converts into the zone already held in the structure, so zone 0
        // without daylight saving gives the GMT fields.
        time.zone = 0;
        time.dst = 0;
        TimeGMToLocalZone(&time);
    }
    RVsDateParts day = {Part(time.year), Part(time.month), Part(time.day)};
    RVsDateParts clock = {Part(time.hour), Part(time.minute), Part(time.second)};
    double datePart = 0, timePart = 0;
    Call(instance, &RVsApiServicesOps::DateFromParts, static_cast<const RVsDateParts*>(&day), &datePart);
    Call(instance, &RVsApiServicesOps::TimeFromParts, static_cast<const RVsDateParts*>(&clock), &timePart);
    *date = datePart + timePart;
}

void AOmbra::AOConvertRVIDate(const double* date, TIMEDATE* value)
{
    RVsDateParts day = {}, clock = {};
    Call(instance, &RVsApiServicesOps::DateToParts, *date, &day);
    Call(instance, &RVsApiServicesOps::TimeToParts, *date, &clock);
    TIME time = {};
    time.year = (int16_t)day.a;
    time.month = day.b;
    time.day = day.c;
    time.hour = clock.a;
    time.minute = clock.b;
    time.second = clock.c;
    // A script Date carries no zone. TimeLocalToGM reads zone and dst from the structure, so they
    // must be filled in before it.
    OSCurrentTimeZone(&time.zone, &time.dst);
    TimeLocalToGM(&time);
    *value = time.GM;
}

}  // namespace objext
