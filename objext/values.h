// Reading the values a class control receives and writing the values it answers.
#pragma once

#include "aombra.h"
#include "rvprotocol.h"

namespace objext {

// The value an argument stands for: a Variant (base type 12) or a by-reference
// value is followed to the caller's value.
const RVsValue* Deref(const RVsValue* value);

// The text of a String argument: a text pointer as such, or a script string
// reached through a Variant (read from the engine and freed with the holder).
// Null when the value is no String.
class ArgumentText {
public:
    ArgumentText(RVsApiInstance* instance, const RVsValue* value);
    ~ArgumentText();
    ArgumentText(const ArgumentText&) = delete;
    ArgumentText& operator=(const ArgumentText&) = delete;
    const char* get() const { return text_; }
    bool empty() const { return !text_ || !*text_; }

private:
    RVsApiInstance* instance_;
    const char* text_ = nullptr;
    char* owned_ = nullptr;
};

// True when the argument was left out (or is missing altogether).
bool Omitted(const RVsValue* value);
// The number of an Integer, Long or Double argument (a Double cut toward
// zero, a Long cut to 16 bits for the Integer); 0 when omitted.
int32_t LongArgument(const RVsValue* value);
int16_t IntegerArgument(const RVsValue* value);
// The object handle of an object argument; null when none was given.
AOmbra* ObjectArgument(const RVsValue* value);

void SetEmpty(RVsValue* target);
void SetString(RVsApiInstance* instance, RVsValue* target, const char* text);
void SetNullString(RVsValue* target);
void SetInteger(RVsValue* target, int16_t value);
void SetLong(RVsValue* target, int32_t value);
void SetDouble(RVsValue* target, double value);
void SetDate(RVsValue* target, double value);
void SetBoolean(RVsValue* target, bool value);
// A universal id as "%08lx%08lx%08lx%08lx": its four 32-bit words in storage order.
void SetUniversalId(RVsApiInstance* instance, RVsValue* target, const UNIVERSALNOTEID& unid);
// An extension-object value of class `classNo` (a null object is Nothing of that class).
void SetObject(RVsValue* target, AOmbra* object, uint16_t classNo);

}  // namespace objext
