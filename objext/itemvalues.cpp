// Script values as item values: single values and arrays of one kind.
#include "item.h"

#include "errors.h"
#include "services.h"
#include "values.h"

#include <cstring>
#include <string>
#include <vector>

namespace objext {

namespace {

// Turns a script value into the type and raw bytes of an item value. AOIFormatFromVariant resolves
// the argument, sends arrays to ArrayValue and handles single values itself; both sort values with
// KindOf and read numbers through NumberOf. Failure is reported by raising an error on the owner
// and returning false, after which the output may be half filled and must not be used.
enum : uint16_t { MSG_MIXED_ARRAY = 4238, MSG_BAD_VARIANT = 4240 };

// What a value becomes: numbers, dates and texts are kinds; anything else is none.
enum Kind { KIND_NONE, KIND_EMPTY, KIND_NUMBER, KIND_DATE, KIND_TEXT };

// Expects the type with its flag bits already masked off. Whatever falls to the default ends as
// error 4240 in both callers.
Kind KindOf(uint16_t baseType)
{
    switch (baseType) {
    case RVTYPE_EMPTY:
        return KIND_EMPTY;
    case RVTYPE_INTEGER:
    case RVTYPE_LONG:
    case RVTYPE_SINGLE:
    case RVTYPE_DOUBLE:
    case RVTYPE_CURRENCY:
        return KIND_NUMBER;
    case RVTYPE_DATE:
        return KIND_DATE;
    case RVTYPE_STRING:
        return KIND_TEXT;
    default:
        return KIND_NONE;
    }
}

// The number of a single numeric value; Single and Currency through the engine.
bool NumberOf(RVsApiInstance* instance, const RVsValue* value, double* number)
{
    switch (value->type & RVTYPE_BASE_MASK) {
    case RVTYPE_INTEGER:
        *number = value->v.i;
        return true;
    case RVTYPE_LONG:
        *number = value->v.l;
        return true;
    case RVTYPE_DOUBLE:
        *number = value->v.d;
        return true;
    default: {
        // The conversion works in place, so it runs on a copy and the caller's value keeps its
        // type. A nonzero status means failure.
        RVsValue converted = *value;
        if (Call(instance, &RVsApiServicesOps::ValueConvert, &converted, (uint32_t)RVTYPE_DOUBLE))
            return false;
        *number = converted.v.d;
        return true;
    }
    }
}

// Text of a script string handle (an array element or a Variant's string).
std::string HandleText(RVsApiInstance* instance, RVsString handle)
{
    char* text = Call(instance, &RVsApiServicesOps::StringGetText, handle, (uint16_t)0xFFFF, 2u);
    std::string copy = text ? text : "";
    // The engine's buffer is released only after its text has been copied.
    if (text)
        Call(instance, &RVsApiServicesOps::StringFreeText, text);
    return copy;
}

void Append(std::string& bytes, const void* data, size_t length)
{
    bytes.append(static_cast<const char*>(data), length);
}

// The elements of an array argument as one list value: NUMBER_RANGE,
// TIME_RANGE or TEXT_LIST.
bool ArrayValue(AOmbra* owner, const RVsArrayHead* array, ItemValue* out)
{
    // Both bounds are inclusive: 1 To 3 gives 3 elements. An array with more than one dimension is
    // read as having no elements.
    uint16_t count = (uint16_t)(array->upper - array->lower + 1);
    if (array->dimensions != 1)
        count = 0;
    uint32_t declared = array->elementType & 0xFFFF;
    // KIND_EMPTY means no element has been accepted yet; the first one sets the kind for the whole
    // array.
    Kind kind = KIND_EMPTY;
    std::vector<double> numbers;
    std::vector<TIMEDATE> times;
    std::vector<std::string> texts;
    for (uint16_t i = 0; i < count; i++) {
        RVsValue element = {};
        switch (declared) {
        case RVDECL_INTEGER:
            element.type = RVTYPE_INTEGER;
            std::memcpy(&element.v.i, static_cast<const int16_t*>(array->elements) + i, 2);
            break;
        case RVDECL_LONG:
            element.type = RVTYPE_LONG;
            std::memcpy(&element.v.l, static_cast<const int32_t*>(array->elements) + i, 4);
            break;
        case RVDECL_DOUBLE:
            element.type = RVTYPE_DOUBLE;
            std::memcpy(&element.v.d, static_cast<const double*>(array->elements) + i, 8);
            break;
        case RVDECL_STRING:
            element.type = RVTYPE_STRING;
            // Copies the string's handle, not its text; HandleText fetches the text later.
            std::memcpy(&element.v.str, static_cast<const RVsString*>(array->elements) + i, 4);
            break;
        case RVDECL_VARIANT:
            std::memcpy(&element, static_cast<const RVsValue*>(array->elements) + i, sizeof element);
            break;
        default:
            element.type = RVTYPE_OBJECT;  // object arrays are no item value
            break;
        }
        // The result may point into the local element, so it is used only within this pass of the
        // loop.
        const RVsValue* value = Deref(&element);
        Kind elementKind = value && !(value->type & RVTYPE_ARRAY) ? KindOf(value->type & RVTYPE_BASE_MASK) : KIND_NONE;
        // An empty element is refused here, although a single empty value is accepted and becomes
        // an empty TEXT.
        if (elementKind == KIND_NONE || elementKind == KIND_EMPTY) {
            owner->AORaiseError(MSG_BAD_VARIANT);
            return false;
        }
        // Kinds are compared, not script types, so a Variant array holding an Integer and a Double
        // is still one number range, while 1 followed by "a" raises 4238.
        if (kind != KIND_EMPTY && elementKind != kind) {
            owner->AORaiseError(MSG_MIXED_ARRAY);
            return false;
        }
        kind = elementKind;
        if (kind == KIND_NUMBER) {
            double number;
            if (!NumberOf(owner->instance, value, &number)) {
                owner->AORaiseError(MSG_BAD_VARIANT);
                return false;
            }
            numbers.push_back(number);
        } else if (kind == KIND_DATE) {
            TIMEDATE time;
            owner->AOConvertRVIDate(&value->v.d, &time);
            times.push_back(time);
        } else {
            texts.push_back(HandleText(owner->instance, value->v.str));
        }
    }
    out->bytes.clear();
    // With no elements the declared type decides: String and Variant arrays give a list of zero
    // entries, the others an empty number range.
    if (kind == KIND_TEXT || (kind == KIND_EMPTY && (declared == RVDECL_STRING || declared == RVDECL_VARIANT))) {
        out->type = OMBRA_TYPE_TEXT_LIST;
        uint16_t entries = (uint16_t)texts.size();
        Append(out->bytes, &entries, 2);
        // All lengths come before all texts, hence two loops. "ab" and "c" give the words 2, 2, 1
        // and then "abc", 9 bytes in total. Each length is one 16-bit word, so a longer text is
        // refused.
        for (const std::string& text : texts) {
            if (text.size() > 0xFFFF) {
                owner->AORaiseError(MSG_BAD_VARIANT);
                return false;
            }
            uint16_t length = (uint16_t)text.size();
            Append(out->bytes, &length, 2);
        }
        for (const std::string& text : texts)
            out->bytes += text;
        return true;
    }
    // Zeroing the header leaves every field but listEntries at 0. The values follow it directly: 1
    // and 2.5 give listEntries 2 and 16 bytes of doubles.
    RANGE range = {};
    range.listEntries = (uint16_t)(kind == KIND_DATE ? times.size() : numbers.size());
    out->type = kind == KIND_DATE ? OMBRA_TYPE_TIME_RANGE : OMBRA_TYPE_NUMBER_RANGE;
    Append(out->bytes, &range, sizeof range);
    if (kind == KIND_DATE)
        Append(out->bytes, times.data(), times.size() * sizeof(TIMEDATE));
    else
        Append(out->bytes, numbers.data(), numbers.size() * sizeof(double));
    return true;
}

}  // namespace

bool AOIFormatFromVariant(AOmbra* owner, const RVsValue* argument, ItemValue* out)
{
    const RVsValue* value = Deref(argument);
    // Set before any return, so omitted and empty arguments succeed as an empty TEXT.
    out->type = OMBRA_TYPE_TEXT;
    out->bytes.clear();
    if (!value || Omitted(value))
        return true;
    // Must come before the switch: masking drops the array flags, and an array would then be taken
    // for a single value of its base type.
    if (value->type & (RVTYPE_ARRAY | RVTYPE_ARRAY2)) {
        const RVsArrayHead* array = static_cast<const RVsArrayHead*>(value->v.p);
        if (!array) {
            owner->AORaiseError(MSG_BAD_VARIANT);
            return false;
        }
        return ArrayValue(owner, array, out);
    }
    switch (KindOf(value->type & RVTYPE_BASE_MASK)) {
    case KIND_EMPTY:
        return true;
    case KIND_NUMBER: {
        double number;
        // A failed conversion leaves the switch and raises the same error as an unsupported type.
        if (!NumberOf(owner->instance, value, &number))
            break;
        out->type = OMBRA_TYPE_NUMBER;
        Append(out->bytes, &number, sizeof number);
        return true;
    }
    case KIND_DATE: {
        TIMEDATE time;
        owner->AOConvertRVIDate(&value->v.d, &time);
        out->type = OMBRA_TYPE_TIME;
        Append(out->bytes, &time, sizeof time);
        return true;
    }
    case KIND_TEXT: {
        ArgumentText text(owner->instance, argument);
        // A null text leaves the bytes empty and still succeeds. TEXT carries no length prefix,
        // unlike list entries.
        if (text.get())
            out->bytes = text.get();
        return true;
    }
    default:
        break;
    }
    // Booleans, objects and the rest have no item form: saying so beats storing an empty text.
    owner->AORaiseError(MSG_BAD_VARIANT);
    return false;
}

}  // namespace objext
