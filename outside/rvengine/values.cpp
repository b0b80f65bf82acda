// Script strings, arrays, object references and value conversion.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine.h"

namespace rve {

// Creates and looks up the strings, arrays and object references that scripts, libraries and the
// host exchange, and converts values to numbers. The engine owns the data in its lists, and
// outsiders hold handles: the address of a String or Array, or a position in the object list. A
// handle coming back is searched for in those lists before it is used, so an unknown one yields
// null or an error. The services at the top serve class libraries, while the extern "C" functions
// below do the same work for the host. Both size and type array elements through the same two
// helpers, which must stay in step.
RVsString NewString(RVEngine* engine, const char* text, size_t length)
{
    auto s = std::make_unique<String>();
    if (text)
        s->text.assign(text, length);
    // The address is taken before ownership moves into the list. The String itself does not move
    // when the list grows, so the handle stays good.
    RVsString handle = s.get();
    engine->strings.push_back(std::move(s));
    return handle;
}

// Searches from the newest string back. The handle is just compared, never dereferenced, so a
// stale or foreign one gives null.
String* StringOf(RVEngine* engine, RVsString handle)
{
    for (auto s = engine->strings.rbegin(); s != engine->strings.rend(); ++s)
        if (s->get() == handle)
            return s->get();
    return nullptr;
}

Array* ArrayOf(RVEngine* engine, const void* handle)
{
    for (auto& a : engine->arrays)
        if (a.get() == handle)
            return a.get();
    return nullptr;
}

// The low 16 bits select the type. Strings and objects take 4 bytes because the element is a
// handle or a reference number; types not listed are stored as whole RVsValue records.
uint32_t ElementSize(uint32_t declaredType)
{
    switch (declaredType & 0xFFFF) {
    case RVDECL_INTEGER:
        return 2;
    case RVDECL_LONG:
    case RVDECL_STRING:
    case RVDECL_OBJECT:
        return 4;
    case RVDECL_DOUBLE:
        return 8;
    default:
        return sizeof(RVsValue);
    }
}

// Has to list the same types as ElementSize, or a value's type would not fit the layout of its
// elements.
uint16_t ElementValueType(uint32_t declaredType)
{
    switch (declaredType & 0xFFFF) {
    case RVDECL_INTEGER:
        return RVTYPE_INTEGER;
    case RVDECL_LONG:
        return RVTYPE_LONG;
    case RVDECL_DOUBLE:
        return RVTYPE_DOUBLE;
    case RVDECL_STRING:
        return RVTYPE_STRING;
    case RVDECL_OBJECT:
        return RVTYPE_OBJECT;
    default:
        return RVTYPE_VARIANT;
    }
}

// Sets the upper bound and brings the storage and the public head into line with it. Existing
// elements keep their bytes and new ones are zero.
void ResizeArray(Array* a, int32_t upper)
{
    a->upper = upper;
    // An upper bound below the lower one, such as -1 with 0, means no elements.
    size_t count = upper >= a->lower ? (size_t)(upper - a->lower + 1) : 0;
    // The extra byte keeps the storage, and so the element pointer, non-null for an empty array.
    // Bounds 0 to 4 of Doubles take 5 * 8 + 1 = 41 bytes.
    a->storage.resize(count * ElementSize(a->elementType) + 1, 0);
    // Resizing may move the storage, so the pointer in the head is renewed.
    a->head.elements = a->storage.data();
    a->head.elementType = a->elementType;
    a->head.dimensions = 1;
    a->head.lower = (uint16_t)a->lower;
    a->head.upper = (uint16_t)a->upper;
}

// Reads a value as a number without parsing strings, which count as an error here. On failure
// `number` is left as it was.
uint16_t ToNumber(const RVsValue& from, double& number)
{
    switch (RVEBaseType(&from)) {
    case RVTYPE_EMPTY:
        number = 0;
        return 0;
    case RVTYPE_INTEGER:
    case RVTYPE_BOOLEAN:
        number = from.v.i;
        return 0;
    case RVTYPE_LONG:
        number = from.v.l;
        return 0;
    case RVTYPE_DOUBLE:
    case RVTYPE_DATE:
        number = from.v.d;
        return 0;
    default:
        return RVE_ERR_ARGS;
    }
}

RVsString __stdcall StringCreateService(RVsApiServices*, RVsApiInstance* instance, const char* text, uint16_t length,
                                        uint32_t)
{
    // 0xFFFF means the text ends at its zero; another length is taken as given. Null text gives an
    // empty string.
    size_t size = !text ? 0 : length == 0xFFFF ? std::strlen(text) : length;
    return NewString(EngineOf(instance), text, size);
}

char* __stdcall StringGetTextService(RVsApiServices*, RVsApiInstance* instance, RVsString handle, uint16_t, uint32_t)
{
    RVEngine* engine = EngineOf(instance);
    String* s = StringOf(engine, handle);
    // A null handle stands for the empty string, but an unknown one is an error.
    if (!s && handle)
        return nullptr;
    std::string text = s ? s->text : std::string();
    // The caller gets its own copy, which the engine keeps until StringFreeTextService drops it.
    // Later changes to the string do not reach it.
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    char* result = copy.get();
    engine->texts.push_back(std::move(copy));
    return result;
}

// Erasing the list entry frees the buffer. A pointer that is not in the list is ignored.
void __stdcall StringFreeTextService(RVsApiServices*, RVsApiInstance* instance, char* text)
{
    auto& texts = EngineOf(instance)->texts;
    for (auto t = texts.begin(); t != texts.end(); ++t) {
        if (t->get() == text) {
            texts.erase(t);
            return;
        }
    }
}

uint16_t __stdcall ObjectReferenceService(RVsApiServices*, RVsApiInstance* instance, void* object, const GUID* classId,
                                          RVsObjRef* result)
{
    if (!object || !classId || !result)
        return RVE_ERR_NOTOBJECT;
    RVEngine* engine = EngineOf(instance);
    Object known;
    known.handle = object;
    known.classId = *classId;
    // The reference is the list size after adding, so the first object gets 1 and 0 stays free for
    // "no object". Adding the same object twice gives two references.
    engine->objects.push_back(known);
    engine->alive[object] = true;
    *result = (RVsObjRef)engine->objects.size();
    return 0;
}

uint16_t __stdcall ArrayCreateService(RVsApiServices*, RVsApiInstance* instance, const RVsArrayDesc* desc,
                                      const GUID* const*, RVsArray* array)
{
    // Arrays of one dimension are the only ones supported.
    if (!desc || !array || desc->dimensions != 1)
        return RVE_ERR_NOTARRAY;
    // Library code reads the head straight through the handle, so the head must lie at the start
    // of Array.
    auto a = std::make_unique<Array>();
    a->elementType = desc->elementType;
    a->lower = desc->lower;
    ResizeArray(a.get(), desc->upper);
    *array = reinterpret_cast<RVsArray>(a.get());
    EngineOf(instance)->arrays.push_back(std::move(a));
    return 0;
}

void __stdcall ArrayFreeService(RVsApiServices*, RVsApiInstance* instance, RVsArray* array)
{
    if (!array)
        return;
    auto& arrays = EngineOf(instance)->arrays;
    for (auto a = arrays.begin(); a != arrays.end(); ++a) {
        if (reinterpret_cast<RVsArray>(a->get()) == *array) {
            arrays.erase(a);
            break;
        }
    }
    *array = nullptr;
}

uint16_t __stdcall ArrayRedimService(RVsApiServices*, RVsApiInstance* instance, RVsArray* array, uint32_t, uint32_t,
                                     const RVsArrayBounds* bounds)
{
    Array* a = array && bounds ? ArrayOf(EngineOf(instance), *array) : nullptr;
    if (!a)
        return RVE_ERR_NOTARRAY;
    // The Array object stays the same, so the handle remains valid, but element pointers fetched
    // earlier may not.
    ResizeArray(a, bounds->upper);
    return 0;
}

uint16_t __stdcall ArrayAssignService(RVsApiServices*, RVsApiInstance* instance, RVsArray* array, RVsValue* target,
                                      uint32_t)
{
    Array* a = array && target ? ArrayOf(EngineOf(instance), *array) : nullptr;
    if (!a)
        return RVE_ERR_NOTARRAY;
    *target = RVEEmpty();
    // The value refers to the same Array and copies no elements, so later writes show through
    // both.
    target->type = RVTYPE_ARRAY | ElementValueType(a->elementType);
    target->v.p = a;
    return 0;
}

// Converts in two stages, first from the source type to a double and then to the requested type.
// The value is overwritten on success alone, so after an error it is unchanged.
uint16_t __stdcall ValueConvertService(RVsApiServices*, RVsApiInstance* instance, RVsValue* value, uint32_t type)
{
    if (!value || (value->type & RVTYPE_ARRAY))
        return RVE_ERR_ARGS;
    const RVsValue* from = value;
    // A Variant is followed one level to the value it points to. The result goes into the outer
    // value and the inner one is not changed.
    if (RVEBaseType(value) == RVTYPE_VARIANT && value->v.p)
        from = static_cast<const RVsValue*>(value->v.p);
    double number;
    switch (RVEBaseType(from)) {
    case RVTYPE_EMPTY:
        number = 0;
        break;
    case RVTYPE_INTEGER:
    case RVTYPE_BOOLEAN:
        number = from->v.i;
        break;
    case RVTYPE_LONG:
        number = from->v.l;
        break;
    case 4:  // Single
        number = *reinterpret_cast<const float*>(from->v.bytes);
        break;
    case 6: {  // Currency: a 64-bit count of ten-thousandths
        int64_t currency;
        // Copied bytewise, as the bytes carry no alignment promise for a 64-bit integer.
        std::memcpy(&currency, from->v.bytes, 8);
        number = (double)currency / 10000.0;
        break;
    }
    case RVTYPE_DOUBLE:
    case RVTYPE_DATE:
        number = from->v.d;
        break;
    case RVTYPE_STRING: {
        String* s = StringOf(EngineOf(instance), from->v.str);
        char* end = nullptr;
        const char* text = s ? s->text.c_str() : "";
        number = std::strtod(text, &end);
        // The whole text must be a number: "12x" stops at the x and is refused, as is text where
        // nothing could be read.
        if (end == text || *end)
            return RVE_ERR_ARGS;
        break;
    }
    default:
        return RVE_ERR_ARGS;
    }
    switch (type) {
    case RVTYPE_DOUBLE:
        *value = RVEDouble(number);
        return 0;
    case RVTYPE_LONG:
        // The range is checked before rounding, so lround gets a number that fits. Halves round
        // away from zero: 2.5 becomes 3.
        if (number < -2147483648.0 || number > 2147483647.0)
            return RVE_ERR_ARGS;
        *value = RVELong((int32_t)std::lround(number));
        return 0;
    case RVTYPE_INTEGER:
        if (number < -32768.0 || number > 32767.0)
            return RVE_ERR_ARGS;
        *value = RVEInteger((int16_t)std::lround(number));
        return 0;
    default:
        return RVE_ERR_ARGS;
    }
}

}  // namespace rve

extern "C" {

void RVE_API RVEStringValue(RVEngine* engine, const char* text, RVsValue* value)
{
    *value = RVEEmpty();
    value->type = RVTYPE_STRING;
    value->v.str = rve::NewString(engine, text, text ? std::strlen(text) : 0);
}

// Returns the full length even when the buffer is too small, and -1 if the value is not a string.
// With a size of 4, "whole" is cut to "who" and 5 is returned. A null buffer just asks for the
// length.
int32_t RVE_API RVEValueText(RVEngine* engine, const RVsValue* value, char* buffer, uint32_t size)
{
    if (!value || RVEBaseType(value) != RVTYPE_STRING || (value->type & RVTYPE_ARRAY))
        return -1;
    rve::String* s = rve::StringOf(engine, value->v.str);
    if (!s && value->v.str)
        return -1;
    std::string text = s ? s->text : std::string();
    if (buffer && size) {
        // Leaves room for the terminating zero.
        size_t length = text.size() < size ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), length);
        buffer[length] = 0;
    }
    return (int32_t)text.size();
}

uint16_t RVE_API RVEArrayValue(RVEngine* engine, uint32_t elementType, const RVsValue* elements, uint32_t count,
                               RVsValue* value)
{
    if (!value)
        return RVE_ERR_ARGS;
    *value = RVEEmpty();
    // The head holds its bounds in 16 bits, so 65535 elements, with an upper bound of 65534, are
    // the most it can describe.
    if (count > 0xFFFF || (count && !elements))
        return RVE_ERR_ARGS;
    auto a = std::make_unique<rve::Array>();
    a->elementType = elementType;
    // Three elements give the bounds 0 to 2; none gives an upper bound of -1 and empty storage.
    rve::ResizeArray(a.get(), (int32_t)count - 1);
    unsigned char* at = a->storage.data();
    uint32_t size = rve::ElementSize(elementType);
    for (uint32_t i = 0; i < count; i++, at += size) {
        const RVsValue& e = elements[i];
        double number = 0;
        switch (elementType & 0xFFFF) {
        case RVDECL_INTEGER:
        case RVDECL_LONG:
        case RVDECL_DOUBLE: {
            // On this and the later errors the new array is released, and the result stays Empty
            // because it is filled in last.
            if (rve::ToNumber(e, number))
                return RVE_ERR_ARGS;
            int16_t i16 = (int16_t)number;
            int32_t i32 = (int32_t)number;
            // Copies the form that matches the element type; `size` is then 2, 4 or 8 bytes.
            std::memcpy(at, (elementType & 0xFFFF) == RVDECL_INTEGER ? (void*)&i16
                            : (elementType & 0xFFFF) == RVDECL_LONG  ? (void*)&i32
                                                                     : (void*)&number,
                        size);
            break;
        }
        case RVDECL_STRING:
            if (RVEBaseType(&e) != RVTYPE_STRING || (e.type & RVTYPE_ARRAY))
                return RVE_ERR_ARGS;
            // The element shares the handle of the source string; its text is not copied.
            std::memcpy(at, &e.v.str, 4);
            break;
        case RVDECL_VARIANT:
            std::memcpy(at, &e, sizeof e);
            break;
        default:
            return RVE_ERR_ARGS;
        }
    }
    value->type = RVTYPE_ARRAY | rve::ElementValueType(elementType);
    // The address is taken before the array moves into the engine's list.
    value->v.p = a.get();
    engine->arrays.push_back(std::move(a));
    return 0;
}

BOOL RVE_API RVEArrayBounds(RVEngine* engine, const RVsValue* value, int32_t* lower, int32_t* upper)
{
    rve::Array* a = value && (value->type & RVTYPE_ARRAY) ? rve::ArrayOf(engine, value->v.p) : nullptr;
    if (!a)
        return FALSE;
    if (lower)
        *lower = a->lower;
    if (upper)
        *upper = a->upper;
    return TRUE;
}

BOOL RVE_API RVEArrayElement(RVEngine* engine, const RVsValue* value, int32_t index, RVsValue* element)
{
    rve::Array* a = value && (value->type & RVTYPE_ARRAY) ? rve::ArrayOf(engine, value->v.p) : nullptr;
    // The index is checked against the bounds first, so the offset below stays within the storage.
    if (!a || !element || index < a->lower || index > a->upper)
        return FALSE;
    // Index 2 of a Double array starting at 0 lies at byte 2 * 8 = 16.
    const unsigned char* at = a->storage.data() + (size_t)(index - a->lower) * rve::ElementSize(a->elementType);
    *element = RVEEmpty();
    switch (a->elementType & 0xFFFF) {
    case RVDECL_INTEGER:
        std::memcpy(&element->v.i, at, 2);
        element->type = RVTYPE_INTEGER;
        break;
    case RVDECL_LONG:
        std::memcpy(&element->v.l, at, 4);
        element->type = RVTYPE_LONG;
        break;
    case RVDECL_DOUBLE:
        std::memcpy(&element->v.d, at, 8);
        element->type = RVTYPE_DOUBLE;
        break;
    case RVDECL_STRING:
        std::memcpy(&element->v.str, at, 4);
        element->type = RVTYPE_STRING;
        break;
    case RVDECL_OBJECT: {
        RVsObjRef ref;
        std::memcpy(&ref, at, 4);
        // Reference 0 or one beyond the list leaves the element Empty, and the call still returns
        // TRUE.
        if (ref == 0 || ref > engine->objects.size())
            break;
        // References count from 1 and the list from 0.
        const rve::Object& o = engine->objects[ref - 1];
        rve::Class* c = rve::FindClassByGuid(engine, o.classId);
        element->type = RVTYPE_OBJECT;
        element->v.obj.handle = o.handle;
        // An object whose class is not registered is still returned, with a null class id.
        element->v.obj.classId = c ? &c->info.classId : nullptr;
        break;
    }
    default:
        std::memcpy(element, at, sizeof(RVsValue));
        break;
    }
    return TRUE;
}

}  // extern "C"
