// The date-time object.
#include "datetime.h"

#include <cstring>

#include "errors.h"
#include "session.h"
#include "values.h"

namespace objext {

namespace {

// 1260 to 1265 are properties, answered by AOGetProp; 1266 to 1276 are methods and arrive in
// AODispatchMethod.
enum : uint32_t {
    TIME_LOCALTIME = 1260,
    TIME_GMTTIME = 1261,
    TIME_RVLOCALTIME = 1262,
    TIME_RVGMTTIME = 1263,
    TIME_TIMEZONE = 1264,
    TIME_ISDST = 1265,
    TIME_NEWTIME = 1266,
    TIME_ADJUSTSECOND = 1267,
    TIME_ADJUSTMINUTE = 1268,
    TIME_ADJUSTHOUR = 1269,
    TIME_ADJUSTDAY = 1270,
    TIME_ADJUSTMONTH = 1271,
    TIME_ADJUSTYEAR = 1272,
    TIME_SETNOW = 1273,
    TIME_SETANYTIME = 1274,
    TIME_SETANYDATE = 1275,
    TIME_TIMEDIFFERENCE = 1276
};

const uint16_t kTextSize = 80;
// Date and time in full, the zone always shown.
const TFMT kGmtFormat = {0, 0, TFMT_ZONE_ALWAYS, TFMT_DATETIME};

}  // namespace

AOTime::AOTime(AOSession* owner, const char* text) : AOmbra(nullptr, owner->instance, CLASS_DATETIME), session(owner)
{
    session->AOSAddObjToList(this);
    if (text && *text)
        ReadText(text);
}

AOTime::AOTime(AOSession* owner, const TIMEDATE& from)
    : AOmbra(nullptr, owner->instance, CLASS_DATETIME), session(owner), value(from), set(1)
{
    session->AOSAddObjToList(this);
}

AOTime::~AOTime()
{
    session->AOSRemoveObjFromList(this);
}

void AOTime::ReadText(const char* text)
{
    // Parsed into a local, so that a text that fails halfway cannot spoil the stored value. A
    // nonzero status means failure.
    TIMEDATE read;
    if (ConvertTextToTIMEDATE(nullptr, nullptr, text, (uint16_t)std::strlen(text), &read)) {
        AORaiseError(MSG_INVALID_DATE, text);
        return;
    }
    value = read;
    set = 1;
}

void AOTime::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    RVsValue* target = prop->value;
    // An unset object answers before the member id is looked at, so the text properties too give a
    // Date of 0.
    if (!set) {
        SetDate(target, 0);
        return;
    }
    char text[kTextSize];
    TIME fields = {};
    fields.GM = value;
    switch (prop->memberId) {
    case TIME_LOCALTIME: {
        uint16_t length = 0;
        ConvertTIMEDATEToText(nullptr, nullptr, &value, text, sizeof text, &length);
        if (length)
            SetString(instance, target, text);
        else
            SetEmpty(target);
        break;
    }
    case TIME_GMTTIME: {
        // TimeGMToLocalZone followed by TimeLocalToGM rebuilds the same moment with zone 0 stored
        // in it. The text conversion shows a value in its own zone, so it now prints GMT.
        // Formatting `value` directly would show the zone it was made in.
        fields.zone = 0;
        fields.dst = 0;
        TimeGMToLocalZone(&fields);
        TimeLocalToGM(&fields);
        uint16_t length = 0;
        ConvertTIMEDATEToText(nullptr, &kGmtFormat, &fields.GM, text, sizeof text, &length);
        if (length)
            SetString(instance, target, text);
        else
            SetEmpty(target);
        break;
    }
    case TIME_RVLOCALTIME:
    case TIME_RVGMTTIME: {
        double date = 0;
        AOConvertOmbraDate(&value, prop->memberId == TIME_RVLOCALTIME, &date);
        SetDate(target, date);
        break;
    }
    // The conversion is called only for its side effect: it fills in the zone and dst that apply
    // to this moment.
    case TIME_TIMEZONE:
        TimeGMToLocal(&fields);
        SetInteger(target, (int16_t)fields.zone);
        break;
    case TIME_ISDST:
        TimeGMToLocal(&fields);
        // -1 is the script's True.
        SetInteger(target, fields.dst ? -1 : 0);
        break;
    default:
        AOmbra::AOGetProp(nullptr, prop);
        break;
    }
}

void AOTime::AOSetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    switch (prop->memberId) {
    case TIME_LOCALTIME: {
        ArgumentText text(instance, prop->value);
        // An empty text is ignored and does not clear the object.
        if (!text.empty())
            ReadText(text.get());
        break;
    }
    case TIME_RVLOCALTIME: {
        const RVsValue* date = Deref(prop->value);
        // Only a single Date is taken; another type leaves the object as it was, without an error.
        // The array flag is tested apart because the base-type mask drops it, and an array does
        // not hold its double in v.d.
        if (date && (date->type & RVTYPE_BASE_MASK) == RVTYPE_DATE && !(date->type & RVTYPE_ARRAY)) {
            AOConvertRVIDate(&date->v.d, &value);
            set = 1;
        }
        break;
    }
    default:
        break;
    }
}

// The callers pass one amount and zeros for the rest; AdjustMonth(-1) arrives as months = -1 and
// turns 15 July into 15 June. An unset object is left alone without an error, while a refused
// adjustment raises one.
void AOTime::Adjust(int32_t seconds, int32_t minutes, int32_t hours, int32_t days, int32_t months, int32_t years)
{
    if (set && TimeDateAdjust(&value, seconds, minutes, hours, days, months, years))
        AORaiseError(MSG_CANNOT_ADJUST);
}

uint16_t AOTime::AODispatchMethod(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case TIME_NEWTIME:
        break;
    case TIME_ADJUSTSECOND:
        Adjust(IntegerArgument(&values[0]), 0, 0, 0, 0, 0);
        break;
    case TIME_ADJUSTMINUTE:
        Adjust(0, IntegerArgument(&values[0]), 0, 0, 0, 0);
        break;
    case TIME_ADJUSTHOUR:
        Adjust(0, 0, IntegerArgument(&values[0]), 0, 0, 0);
        break;
    case TIME_ADJUSTDAY:
        Adjust(0, 0, 0, IntegerArgument(&values[0]), 0, 0);
        break;
    case TIME_ADJUSTMONTH:
        Adjust(0, 0, 0, 0, IntegerArgument(&values[0]), 0);
        break;
    case TIME_ADJUSTYEAR:
        Adjust(0, 0, 0, 0, 0, IntegerArgument(&values[0]));
        break;
    case TIME_SETNOW:
        OSCurrentTIMEDATE(&value);
        set = 1;
        break;
    case TIME_SETANYTIME:
        value.word[1] = TIMEDATE_ANY;
        if (!set)
            value.word[0] = TIMEDATE_ANY;
        set = 1;
        break;
    case TIME_SETANYDATE:
        value.word[0] = TIMEDATE_ANY;
        if (!set)
            value.word[1] = TIMEDATE_ANY;
        set = 1;
        break;
    case TIME_TIMEDIFFERENCE: {
        // values[0] takes the result, so the argument is values[1]. The cast checks nothing:
        // classNo must be compared before `set` and `value` of the other object are read.
        auto* other = static_cast<AOTime*>(ObjectArgument(&values[1]));
        if (!set || !other || other->classNo != CLASS_DATETIME || !other->set) {
            AORaiseError(MSG_DATE_NOT_SET);
            break;
        }
        // This object comes first and the argument second; swapping them would turn the sign of
        // the result.
        SetLong(&values[0], TimeDateDifference(&value, &other->value));
        break;
    }
    default:
        return RVSTATUS_NO_MEMBER;
    }
    return 0;
}

}  // namespace objext
