// Core lists and values as script arrays.
#include <cstring>
#include <string>

#include "aombra.h"
#include "services.h"

namespace objext {

namespace {

// Texts reach scripts with line feeds where the core keeps NUL separators.
std::string ScriptText(const char* text, size_t length)
{
    // Built with an explicit length, so embedded NULs survive the copy and can be replaced one for
    // one: the bytes a, NUL, b become a, line feed, b, still 3 long.
    std::string copy(text, length);
    for (char& c : copy)
        if (c == '\0')
            c = '\n';
    return copy;
}

// A new 0-based array of `count` elements; null when the engine refuses.
RVsArray NewArray(RVsApiInstance* instance, uint32_t elementType, uint16_t count)
{
    // The upper bound is inclusive, so `count` must be at least 1: 1 gives bounds 0 to 0, while 0
    // would wrap to 65535. Callers replace an empty count by 1 or refuse it.
    RVsArrayDesc desc = {elementType, 1, 0, (uint16_t)(count - 1)};
    RVsArray array = nullptr;
    if (Call(instance, &RVsApiServicesOps::ArrayCreate, static_cast<const RVsArrayDesc*>(&desc),
             static_cast<const GUID* const*>(kClassIds), &array))
        return nullptr;
    return array;
}

// Drops the engine's answer; AOObjectArray makes the same call itself because it has to report a
// refusal.
void Assign(RVsApiInstance* instance, RVsArray array, RVsValue* target)
{
    if (array)
        Call(instance, &RVsApiServicesOps::ArrayAssign, &array, target, 0u);
}

}  // namespace

void AOmbra::AOTextListToArray(const void* list, RVsValue* target)
{
    uint16_t count = list ? ListGetNumEntries(list, FALSE) : 0;
    // A null or empty list still gets one element, filled with an empty string below, because
    // NewArray can't make an empty array.
    RVsArray array = NewArray(instance, RVDECL_STRING, count ? count : 1);
    if (!array)
        return;
    auto* strings = static_cast<RVsString*>(array->elements);
    if (!count)
        strings[0] = Call(instance, &RVsApiServicesOps::StringCreate, "", (uint16_t)0, 2u);
    for (uint16_t i = 0; i < count; i++) {
        // Preset so that an entry ListGetText doesn't fill in becomes an empty string.
        const char* text = "";
        uint16_t length = 0;
        ListGetText(list, FALSE, i, &text, &length);
        std::string copy = ScriptText(text, length);
        strings[i] = Call(instance, &RVsApiServicesOps::StringCreate, copy.c_str(), length, 2u);
    }
    Assign(instance, array, target);
}

void AOmbra::AONumDateListToArray(uint16_t type, const void* range, RVsValue* target)
{
    RANGE head;
    // Copied out rather than read through a cast, because the range follows a 2-byte type word and
    // may not be aligned for its fields.
    std::memcpy(&head, range, sizeof head);
    RVsArray array = NewArray(instance, RVDECL_DOUBLE, head.listEntries ? head.listEntries : 1);
    if (!array)
        return;
    auto* numbers = static_cast<double*>(array->elements);
    // Entries follow the header directly at 8 bytes each, times and numbers alike, so entry 3
    // starts 24 bytes in. Only the count in listEntries is read; anything stored after those
    // entries is ignored.
    const auto* entries = static_cast<const uint8_t*>(range) + sizeof(RANGE);
    for (uint16_t i = 0; i < head.listEntries; i++) {
        if (type == OMBRA_TYPE_TIME_RANGE) {
            TIMEDATE value;
            std::memcpy(&value, entries + 8u * i, 8);
            AOConvertOmbraDate(&value, 1, &numbers[i]);
        } else {
            std::memcpy(&numbers[i], entries + 8u * i, 8);
        }
    }
    Assign(instance, array, target);
}

void AOmbra::AOValueToArray(uint16_t type, const void* value, uint32_t length, RVsValue* target)
{
    // Steps over the type word, which `length` still counts.
    const char* data = static_cast<const char*>(value) + 2;
    switch (type) {
    case OMBRA_TYPE_NUMBER:
    case OMBRA_TYPE_TIME: {
        RVsArray array = NewArray(instance, RVDECL_DOUBLE, 1);
        if (!array)
            return;
        auto* number = static_cast<double*>(array->elements);
        if (type == OMBRA_TYPE_TIME) {
            TIMEDATE time;
            std::memcpy(&time, data, 8);
            AOConvertOmbraDate(&time, 1, number);
        } else {
            std::memcpy(number, data, 8);
        }
        Assign(instance, array, target);
        break;
    }
    case OMBRA_TYPE_TEXT:
    case OMBRA_TYPE_USERID: {
        // A user id keeps 8 bytes in front of its text.
        size_t skip = type == OMBRA_TYPE_USERID ? 8 : 0;
        // The type word and any user id prefix come off the length: a user id value of length 20
        // leaves 20 - 2 - 8 = 10 text bytes. The test keeps the unsigned subtraction from wrapping
        // when the value is shorter than its prefix; the text is then empty.
        size_t textLength = length >= 2 + skip ? length - 2 - skip : 0;
        RVsArray array = NewArray(instance, RVDECL_STRING, 1);
        if (!array)
            return;
        std::string copy = ScriptText(data + skip, textLength);
        static_cast<RVsString*>(array->elements)[0] =
            Call(instance, &RVsApiServicesOps::StringCreate, copy.c_str(), (uint16_t)copy.size(), 2u);
        Assign(instance, array, target);
        break;
    }
    default:
        break;
    }
}

void AOmbra::AOValueToVariant(uint16_t type, const void* value, uint32_t length, RVsValue* target)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(value);
    switch (type) {
    case OMBRA_TYPE_NUMBER:
    case OMBRA_TYPE_TIME:
    case OMBRA_TYPE_TEXT:
    case OMBRA_TYPE_USERID:
        // Passed from its type word on, since AOValueToArray skips that itself; the range and list
        // readers below expect a pointer already past it.
        AOValueToArray(type, bytes, length, target);
        break;
    case OMBRA_TYPE_NUMBER_RANGE:
    case OMBRA_TYPE_TIME_RANGE:
        AONumDateListToArray(type, bytes + 2, target);
        break;
    case OMBRA_TYPE_TEXT_LIST:
        AOTextListToArray(bytes + 2, target);
        break;
    default:
        break;
    }
}

bool AOmbra::AOObjectArray(uint16_t objectClass, AOmbra* const* objects, size_t count, RVsValue* target)
{
    // Keeps the 16-bit cast below exact: 65536 would be cut to 0, and 0 would wrap the upper bound
    // in NewArray.
    if (count == 0 || count > 0xFFFF)
        return false;
    RVsArray array = NewArray(instance, RVDECL_OBJECT_OF(objectClass), (uint16_t)count);
    if (!array)
        return false;
    auto* refs = static_cast<RVsObjRef*>(array->elements);
    // Null entries are skipped, so their elements stay as ArrayCreate left them. The others are
    // stored through the engine's ObjectReference, each under the GUID of its own classNo rather
    // than that of `objectClass`.
    for (size_t i = 0; i < count; i++)
        if (objects[i])
            Call(instance, &RVsApiServicesOps::ObjectReference, static_cast<void*>(objects[i]),
                 kClassIds[objects[i]->classNo], &refs[i]);
    return Call(instance, &RVsApiServicesOps::ArrayAssign, &array, target, 0u) == 0;
}

}  // namespace objext
