// The script-like calls the objext demos make through the engine stand-in.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "rvengine.h"

namespace demo {

// The engine the demo drives.
inline RVEngine*& Engine()
{
    static RVEngine* engine = nullptr;
    return engine;
}

// A value's text (a Double as a whole number); `none` when it has none.
inline std::string Text(const RVsValue& value, const char* none = "(no text)")
{
    char text[256];
    if (RVEBaseType(&value) == RVTYPE_DOUBLE)
        return std::to_string((long)value.v.d);
    return RVEValueText(Engine(), &value, text, sizeof text) < 0 ? std::string(none) : std::string(text);
}

inline RVsValue Str(const char* text)
{
    RVsValue value;
    RVEStringValue(Engine(), text, &value);
    return value;
}

inline RVsValue Get(const RVsValue& object, const char* property)
{
    RVsValue value = RVEEmpty();
    RVEGetProperty(Engine(), &object, property, &value);
    return value;
}

inline RVsValue Call(const RVsValue& object, const char* method, const RVsValue* args, uint32_t count)
{
    RVsValue result = RVEEmpty();
    RVECallMethod(Engine(), &object, method, args, count, &result);
    return result;
}

inline RVsValue Call(const RVsValue& object, const char* method, std::initializer_list<RVsValue> args = {})
{
    return Call(object, method, args.begin(), (uint32_t)args.size());
}

// An array's elements in index order (none when it is no array).
inline std::vector<RVsValue> Elements(const RVsValue& array)
{
    int32_t first = 0, last = -1;
    RVEArrayBounds(Engine(), &array, &first, &last);
    std::vector<RVsValue> elements;
    for (int32_t i = first; i <= last; i++) {
        RVsValue element = RVEEmpty();
        RVEArrayElement(Engine(), &array, i, &element);
        elements.push_back(element);
    }
    return elements;
}

}  // namespace demo
