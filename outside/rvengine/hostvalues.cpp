// The host script language's operators and typed variables over script values.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostscript.h"

namespace rve {
namespace script {

namespace {

// Tells which base types take part in arithmetic. Unary, Binary, Logical, Order and Convert ask
// this before they call NumberOf, which would quietly give 0 for a String or an object. Empty
// counts as numeric, so an unset variable works as 0.
bool IsNumeric(uint16_t type)
{
    switch (type) {
    case RVTYPE_EMPTY:
    case RVTYPE_INTEGER:
    case RVTYPE_LONG:
    case RVTYPE_SINGLE:
    case RVTYPE_DOUBLE:
    case RVTYPE_DATE:
    case RVTYPE_BOOLEAN:
        return true;
    default:
        return false;
    }
}

// Whole operands keep a result a Long. Date is left out, so a Date plus 1 comes back as a Double,
// not as a Date.
bool IsWhole(uint16_t type)
{
    return type == RVTYPE_EMPTY || type == RVTYPE_INTEGER || type == RVTYPE_LONG || type == RVTYPE_BOOLEAN;
}

// Widens a number to double, which holds each 16-bit and 32-bit integer exactly. Empty has no case
// of its own and becomes 0 through the default.
double NumberOf(const RVsValue& v)
{
    switch (RVEBaseType(&v)) {
    case RVTYPE_INTEGER:
    case RVTYPE_BOOLEAN:
        return v.v.i;
    case RVTYPE_LONG:
        return v.v.l;
    case RVTYPE_SINGLE:
        float f;
        // The Single is copied out of the raw bytes because the union is read here without a float
        // member.
        std::memcpy(&f, v.v.bytes, sizeof f);
        return f;
    case RVTYPE_DOUBLE:
    case RVTYPE_DATE:
        return v.v.d;
    default:
        return 0;
    }
}

std::string TextOf(RVEngine* engine, const RVsValue& v)
{
    String* s = StringOf(engine, v.v.str);
    return s ? s->text : std::string();
}

// A whole result as a Long, or ERR_OVERFLOW beyond its range.
uint16_t WholeResult(double n, RVsValue* result)
{
    // The check must come before the cast, since casting a double outside the int32_t range is
    // undefined in C++.
    if (n < -2147483648.0 || n > 2147483647.0)
        return ERR_OVERFLOW;
    *result = RVELong((int32_t)n);
    return 0;
}

// Rounds to the nearest whole number, halves to even (as the language's
// conversions to Integer and Long do).
double RoundEven(double n)
{
    // Relies on the default rounding mode, round to nearest with ties to even: 2.5 becomes 2 and
    // 3.5 becomes 4.
    return std::nearbyint(n);
}

// The text form of a value, as "&" joins it; false for one that has none.
bool TextForm(RVEngine* engine, const RVsValue& v, std::string* text)
{
    char buffer[64];
    switch (RVEBaseType(&v)) {
    case RVTYPE_EMPTY:
        text->clear();
        return true;
    case RVTYPE_STRING:
        *text = TextOf(engine, v);
        return true;
    case RVTYPE_BOOLEAN:
        *text = v.v.i ? "True" : "False";
        return true;
    case RVTYPE_DATE:
        FormatDate(v.v.d, buffer, sizeof buffer);
        *text = buffer;
        return true;
    case RVTYPE_INTEGER:
    case RVTYPE_LONG:
    case RVTYPE_SINGLE:
    case RVTYPE_DOUBLE:
        // Fifteen significant digits show any Long in full and print the Double 0.1 as 0.1. A
        // Single is widened first, so 0.1 held as a Single reads 0.100000001490116.
        std::snprintf(buffer, sizeof buffer, "%.15g", NumberOf(v));
        *text = buffer;
        return true;
    default:
        // Objects end here, which makes "&" and a conversion to String fail with a type mismatch.
        return false;
    }
}

// The number a String holds when it is all a number.
bool TextNumber(const std::string& text, double* n)
{
    const char* begin = text.c_str();
    while (*begin == ' ')
        begin++;
    char* end = nullptr;
    *n = strtod(begin, &end);
    // strtod leaves end at begin when it read no number, so an empty or blank text is refused and
    // does not count as 0.
    if (end == begin)
        return false;
    while (*end == ' ')
        end++;
    // Only spaces may follow the number: " 42 " gives 42, while "42x" is refused.
    return *end == 0;
}

// -1, 0 or 1; RVE_ERR_ARGS for objects ordered, ERR_TYPE_MISMATCH for
// values that do not compare.
uint16_t Order(RVEngine* engine, const RVsValue& a, const RVsValue& b, bool equality, int* order)
{
    uint16_t ta = RVEBaseType(&a), tb = RVEBaseType(&b);
    if (ta == RVTYPE_OBJECT || tb == RVTYPE_OBJECT) {
        // Objects have identity but no order, so only "=" and "<>" get past this point.
        if (!equality)
            return RVE_ERR_ARGS;
        // An operand that is not an object stands as a null handle, which makes Empty equal to
        // Nothing. The 1 stored for different handles means only "not equal".
        void* ha = ta == RVTYPE_OBJECT ? a.v.obj.handle : nullptr;
        void* hb = tb == RVTYPE_OBJECT ? b.v.obj.handle : nullptr;
        *order = ha == hb ? 0 : 1;
        return 0;
    }
    // Empty is 0 beside a number and "" beside a String.
    if (ta == RVTYPE_STRING || tb == RVTYPE_STRING) {
        // With a String on one side, the other must be a String or Empty. A number beside it makes
        // "=" False and "<>" True without an error, while "<" and the other orderings report a
        // type mismatch.
        if ((ta != RVTYPE_STRING && ta != RVTYPE_EMPTY) || (tb != RVTYPE_STRING && tb != RVTYPE_EMPTY)) {
            *order = 1;  // a number and a String are never equal
            return equality ? 0 : (uint16_t)ERR_TYPE_MISMATCH;
        }
        // For Empty, TextOf may be given a value that holds no string, and the comparison counts
        // on getting "" back. The result of compare can be any size, so the next line reduces it
        // to -1, 0 or 1.
        int c = TextOf(engine, a).compare(TextOf(engine, b));
        *order = c < 0 ? -1 : c > 0;
        return 0;
    }
    if (!IsNumeric(ta) || !IsNumeric(tb))
        return ERR_TYPE_MISMATCH;
    double x = NumberOf(a), y = NumberOf(b);
    *order = x < y ? -1 : x > y;
    return 0;
}

// And, Or and Not work bit by bit on whole numbers; on Booleans (and
// objects, which hold when alive) they are the logical operations.
uint16_t Logical(RVEngine* engine, const std::string& op, const RVsValue& a, const RVsValue* b, RVsValue* result)
{
    // For "not" there is no second operand. Treating it as a Boolean lets the type of a alone
    // choose between the logical and the bitwise way.
    uint16_t ta = RVEBaseType(&a), tb = b ? RVEBaseType(b) : (uint16_t)RVTYPE_BOOLEAN;
    // One object is enough to make the operation logical, but Booleans must be on both sides. Both
    // operands are already evaluated values, so nothing is short-circuited for the script.
    if (ta == RVTYPE_OBJECT || tb == RVTYPE_OBJECT || (ta == RVTYPE_BOOLEAN && tb == RVTYPE_BOOLEAN)) {
        bool x = Holds(engine, a), y = b && Holds(engine, *b);
        *result = RVEBoolean(op == "not" ? !x : op == "and" ? x && y : x || y);
        return 0;
    }
    if (!IsNumeric(ta) || !IsNumeric(tb))
        return ERR_TYPE_MISMATCH;
    // Fractions are rounded before the bits are combined: 2.5 And 3 works on 2 and 3 and gives 2.
    // The range check below must precede the casts to int32_t.
    double x = RoundEven(NumberOf(a)), y = b ? RoundEven(NumberOf(*b)) : 0;
    if (x < -2147483648.0 || x > 2147483647.0 || y < -2147483648.0 || y > 2147483647.0)
        return ERR_OVERFLOW;
    // Not 5 is ~5, which is -6. It is a non-zero number and therefore still holds as a condition;
    // only Not -1 gives 0.
    int32_t i = (int32_t)x, j = (int32_t)y;
    *result = RVELong(op == "not" ? ~i : op == "and" ? (i & j) : (i | j));
    return 0;
}

}  // namespace

// The texts are string literals, so the caller may keep the pointer and must not free it.
const char* ErrorText(uint16_t number)
{
    switch (number) {
    case ERR_OVERFLOW:
        return "Overflow";
    case ERR_SUBSCRIPT:
        return "Subscript out of range";
    case ERR_DIVISION_BY_ZERO:
        return "Division by zero";
    case ERR_TYPE_MISMATCH:
        return "Type mismatch";
    default:
        return "User-defined error";
    }
}

bool Holds(RVEngine* engine, const RVsValue& value)
{
    switch (RVEBaseType(&value)) {
    case RVTYPE_OBJECT:
        // Nothing has a null handle and does not hold. Neither does an object that has been
        // recorded as deleted, even though its handle is still set.
        return value.v.obj.handle && RVEIsAlive(engine, &value);
    case RVTYPE_INTEGER:
    case RVTYPE_BOOLEAN:
    case RVTYPE_LONG:
    case RVTYPE_SINGLE:
    case RVTYPE_DOUBLE:
    case RVTYPE_DATE:
        return NumberOf(value) != 0;
    // Strings and Empty do not hold and raise no error.
    default:
        return false;
    }
}

// Any operator other than "not" is taken as negation.
uint16_t Unary(RVEngine* engine, const std::string& op, const RVsValue& a, RVsValue* result)
{
    if (op == "not")
        return Logical(engine, op, a, nullptr, result);
    uint16_t type = RVEBaseType(&a);
    if (!IsNumeric(type))
        return ERR_TYPE_MISMATCH;
    // Negation goes through WholeResult because the Long range is lopsided: the negative of
    // -2147483648 is 2147483648, which gives ERR_OVERFLOW.
    if (IsWhole(type))
        return WholeResult(-NumberOf(a), result);
    *result = RVEDouble(-NumberOf(a));
    return 0;
}

uint16_t Binary(RVEngine* engine, const std::string& op, const RVsValue& a, const RVsValue& b, RVsValue* result)
{
    if (op == "and" || op == "or")
        return Logical(engine, op, a, &b, result);
    if (op == "is") {
        // Nothing passes this test, being an object value with a null handle. Empty does not, so
        // "is" is stricter than "=".
        if (RVEBaseType(&a) != RVTYPE_OBJECT || RVEBaseType(&b) != RVTYPE_OBJECT)
            return ERR_TYPE_MISMATCH;
        *result = RVEBoolean(a.v.obj.handle == b.v.obj.handle);
        return 0;
    }
    if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
        int order = 0;
        // Order is told whether this is an equality test, since mixed types and objects are
        // allowed there but are errors for the orderings. One order value then answers all six
        // operators.
        if (uint16_t status = Order(engine, a, b, op == "=" || op == "<>", &order))
            return status;
        *result = RVEBoolean(op == "=" ? order == 0 : op == "<>" ? order != 0 : op == "<" ? order < 0
                           : op == ">" ? order > 0 : op == "<=" ? order <= 0 : order >= 0);
        return 0;
    }
    uint16_t ta = RVEBaseType(&a), tb = RVEBaseType(&b);
    // "+" joins only when both sides are Strings; a String plus a number falls through to the type
    // mismatch below. "&" converts each side first, so "x" & 5 gives "x5".
    if (op == "&" || (op == "+" && ta == RVTYPE_STRING && tb == RVTYPE_STRING)) {
        std::string x, y;
        if (!TextForm(engine, a, &x) || !TextForm(engine, b, &y))
            return ERR_TYPE_MISMATCH;
        RVEStringValue(engine, (x + y).c_str(), result);
        return 0;
    }
    if (!IsNumeric(ta) || !IsNumeric(tb))
        return ERR_TYPE_MISMATCH;
    double x = NumberOf(a), y = NumberOf(b);
    bool whole = IsWhole(ta) && IsWhole(tb);
    if (op == "\\" || op == "mod") {
        x = RoundEven(x);
        y = RoundEven(y);
        if (y == 0)
            return ERR_DIVISION_BY_ZERO;
        return WholeResult(op == "mod" ? std::fmod(x, y) : std::trunc(x / y), result);
    }
    double n;
    if (op == "+")
        n = x + y;
    else if (op == "-")
        n = x - y;
    else if (op == "*")
        n = x * y;
    else if (op == "/") {
        if (y == 0)
            return ERR_DIVISION_BY_ZERO;
        n = x / y;
        whole = false;
    } else {  // "^"
        n = std::pow(x, y);
        whole = false;
    }
    // This also catches powers with no finite real result, such as 0 ^ -1 or a negative number
    // raised to a fraction.
    if (!std::isfinite(n))
        return ERR_OVERFLOW;
    // Computing in double loses nothing here: any sum, difference or product of two Longs that
    // fits a Long is exact, and larger ones are refused as overflow.
    if (whole)
        return WholeResult(n, result);
    *result = RVEDouble(n);
    return 0;
}

bool IsBuiltInType(const std::string& type)
{
    // The names are lower case and compared exactly, so the caller must pass the type in lower
    // case. An empty type is not in the list; Convert and Initial handle it themselves as Variant.
    static const char* const kTypes[] = {"integer", "long", "single", "double", "date", "string", "boolean", "variant"};
    for (const char* known : kTypes)
        if (type == known)
            return true;
    return false;
}

RVsValue Initial(RVEngine* engine, const std::string& type)
{
    // An untyped or Variant variable starts as Empty. Single and Double both start as a Double.
    RVsValue v = RVEEmpty();
    if (type == "integer")
        v = RVEInteger(0);
    else if (type == "long")
        v = RVELong(0);
    else if (type == "single" || type == "double")
        v = RVEDouble(0);
    else if (type == "date")
        v = RVEDate(0);
    else if (type == "string")
        RVEStringValue(engine, "", &v);
    else if (type == "boolean")
        v = RVEBoolean(0);
    else if (!type.empty() && type != "variant")
        v.type = RVTYPE_OBJECT;  // Nothing
    return v;
}

uint16_t Convert(RVEngine* engine, const std::string& type, const RVsValue& from, RVsValue* to)
{
    // Each path either stores a value already in the declared type or returns an error and leaves
    // *to alone.
    uint16_t base = RVEBaseType(&from);
    if (type.empty() || type == "variant") {
        *to = from;
        return 0;
    }
    if (!IsBuiltInType(type)) {
        // An object of the class, or Nothing.
        if (base == RVTYPE_EMPTY || (base == RVTYPE_OBJECT && !from.v.obj.handle)) {
            *to = Initial(engine, type);
            return 0;
        }
        Class* declared = FindClassByName(engine, type);
        // The object's class must be the declared one itself. Parents are not searched, so an
        // object of a derived class is a type mismatch.
        if (base != RVTYPE_OBJECT || !declared || !from.v.obj.classId ||
            !IsEqualGUID(*from.v.obj.classId, declared->info.classId))
            return ERR_TYPE_MISMATCH;
        *to = from;
        return 0;
    }
    if (type == "string") {
        std::string text;
        if (!TextForm(engine, from, &text))
            return ERR_TYPE_MISMATCH;
        RVEStringValue(engine, text.c_str(), to);
        return 0;
    }
    double n = 0;
    // A String is converted only if the whole text is a number: "12" can go into a Long, "12
    // apples" is a type mismatch.
    if (base == RVTYPE_STRING) {
        if (!TextNumber(TextOf(engine, from), &n))
            return ERR_TYPE_MISMATCH;
    } else if (IsNumeric(base)) {
        n = NumberOf(from);
    } else {
        return ERR_TYPE_MISMATCH;
    }
    if (type == "boolean") {
        *to = RVEBoolean(n != 0);
    } else if (type == "integer") {
        // Rounding comes before the range check, so 32767.5 becomes 32768 and overflows, while
        // 32767.4 is stored as 32767.
        n = RoundEven(n);
        if (n < -32768 || n > 32767)
            return ERR_OVERFLOW;
        *to = RVEInteger((int16_t)n);
    } else if (type == "long") {
        return WholeResult(RoundEven(n), to);
    } else {
        *to = type == "date" ? RVEDate(n) : RVEDouble(n);
    }
    return 0;
}

}  // namespace script
}  // namespace rve
