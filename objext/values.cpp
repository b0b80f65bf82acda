// Values in and out of class controls.
#include "values.h"

#include <cstdio>
#include <cstring>

#include "services.h"

namespace objext {

// Converts between the engine's tagged values and plain C++ values, for arguments coming in and
// results going out. The argument readers pass through Deref, which follows Variant and
// by-reference wrappers for up to four steps and returns null if the chain ends in a null pointer.
// Missing or omitted arguments read as 0 or null. The setters fill the payload and the type tag
// together and do not release what the target held before.
const RVsValue* Deref(const RVsValue* value)
{
    for (int depth = 0; value && depth < 4; depth++) {
        if ((value->type & RVTYPE_BASE_MASK) == RVTYPE_VARIANT && !(value->type & (RVTYPE_ARRAY | RVTYPE_ARRAY2)))
            value = static_cast<const RVsValue*>(value->v.p);
        else if (value->type & (RVTYPE_BYREF | RVTYPE_BYREF2))
            value = static_cast<const RVsValue*>(value->v.p);
        else
            break;
    }
    return value;
}

// A String argument passed directly already points to its text, which is borrowed. One reached
// through a wrapper holds a string handle, so its text is fetched from the engine and owned by
// this object. Other types and omitted arguments leave text_ as it was initialised.
ArgumentText::ArgumentText(RVsApiInstance* instance, const RVsValue* value) : instance_(instance)
{
    if (!value || Omitted(value))
        return;
    if ((value->type & RVTYPE_BASE_MASK) == RVTYPE_STRING && !(value->type & RVTYPE_ARRAY)) {
        text_ = static_cast<const char*>(value->v.p);
        return;
    }
    const RVsValue* target = Deref(value);
    if (target && target != value && (target->type & RVTYPE_BASE_MASK) == RVTYPE_STRING &&
        !(target->type & RVTYPE_ARRAY)) {
        owned_ = Call(instance, &RVsApiServicesOps::StringGetText, target->v.str, (uint16_t)0xFFFF, 2u);
        text_ = owned_ ? owned_ : "";
    }
}

ArgumentText::~ArgumentText()
{
    // Frees just the text fetched from the engine; the borrowed kind stays with the caller.
    // Fetched text is therefore valid no longer than this object.
    if (owned_)
        Call(instance_, &RVsApiServicesOps::StringFreeText, owned_);
}

bool Omitted(const RVsValue* value)
{
    return !value || (value->type & RVTYPE_OMITTED);
}

int32_t LongArgument(const RVsValue* value)
{
    value = Deref(value);
    if (Omitted(value))
        return 0;
    switch (value->type & RVTYPE_BASE_MASK) {
    case RVTYPE_LONG:
        return value->v.l;
    case RVTYPE_DOUBLE:
        // The cast drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2.
        return (int32_t)value->v.d;
    default:
        return value->v.i;
    }
}

int16_t IntegerArgument(const RVsValue* value)
{
    // Keeps the low 16 bits, so 70000 becomes 4464.
    return (int16_t)LongArgument(value);
}

AOmbra* ObjectArgument(const RVsValue* value)
{
    value = Deref(value);
    if (Omitted(value))
        return nullptr;
    // The type is not checked here, so the caller must expect an object in this argument.
    return static_cast<AOmbra*>(value->v.p);
}

void SetEmpty(RVsValue* target)
{
    target->v.d = 0;
    target->type = RVTYPE_EMPTY;
}

void SetString(RVsApiInstance* instance, RVsValue* target, const char* text)
{
    target->v.d = 0;
    // A null text becomes an empty string with a handle of its own, unlike SetNullString, which
    // leaves the handle zero.
    target->v.str = Call(instance, &RVsApiServicesOps::StringCreate, text ? text : "", (uint16_t)0xFFFF, 2u);
    target->type = RVTYPE_STRING;
}

void SetNullString(RVsValue* target)
{
    target->v.d = 0;
    target->type = RVTYPE_STRING;
}

void SetInteger(RVsValue* target, int16_t value)
{
    // Clearing the eight bytes of the double first keeps old bits out of the part that the
    // narrower member does not cover.
    target->v.d = 0;
    target->v.i = value;
    target->type = RVTYPE_INTEGER;
}

void SetLong(RVsValue* target, int32_t value)
{
    target->v.d = 0;
    target->v.l = value;
    target->type = RVTYPE_LONG;
}

void SetDouble(RVsValue* target, double value)
{
    target->v.d = value;
    target->type = RVTYPE_DOUBLE;
}

void SetDate(RVsValue* target, double value)
{
    target->v.d = value;
    target->type = RVTYPE_DATE;
}

void SetBoolean(RVsValue* target, bool value)
{
    target->v.d = 0;
    // True is stored as -1, with all bits set, the value the tests expect for a true Boolean.
    target->v.i = value ? -1 : 0;
    target->type = RVTYPE_BOOLEAN;
}

void SetObject(RVsValue* target, AOmbra* object, uint16_t classNo)
{
    target->v.obj.handle = object;
    // A class number above CLASS_COUNT falls back to entry 0. The class is set for a null object
    // too, so that Nothing still tells its class.
    target->v.obj.classId = kClassIds[classNo <= CLASS_COUNT ? classNo : 0];
    target->type = RVTYPE_OBJECT;
}

void SetUniversalId(RVsApiInstance* instance, RVsValue* target, const UNIVERSALNOTEID& unid)
{
    uint32_t words[4];
    // Copying the bytes avoids reading the ID through a pointer of another type. Each word prints
    // as eight digits with leading zeros, so 0x1A gives "0000001a", and the 32 characters with
    // their terminator fit the buffer of 40.
    std::memcpy(words, &unid, sizeof words);
    char text[40];
    std::snprintf(text, sizeof text, "%08lx%08lx%08lx%08lx", (unsigned long)words[0], (unsigned long)words[1],
                  (unsigned long)words[2], (unsigned long)words[3]);
    SetString(instance, target, text);
}

}  // namespace objext
