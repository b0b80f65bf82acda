// Inside the script engine stand-in: one instance, what it registered, its objects.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rvengine.h"

namespace rve {

struct Member {
    std::string name;
    uint32_t id = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    uint32_t kindAndCount = 0;
    std::vector<uint32_t> signature;

    bool IsConstructor() const { return (kindAndCount >> 16) == RVMETHOD_CONSTRUCTOR; }
    uint32_t Parameters() const { return (kindAndCount & 0xFFFF) ? (kindAndCount & 0xFFFF) - 1 : 0; }
    bool HasResult() const { return !signature.empty() && signature[0] != RVDECL_NONE; }
};

struct Library;

struct Class {
    RVEClassInfo info = {};
    Library* library = nullptr;
    RVClassControlFn control = nullptr;
    std::vector<Member> props, methods, events;
};

struct Library {
    std::string file;
    HMODULE module = nullptr;
    RVsLibEntry entry = {};
};

struct Constant {
    std::string name;
    int32_t value = 0;
};

// An object a library placed into an array.
struct Object {
    void* handle = nullptr;
    GUID classId = {};
};

// A string the engine owns: script string handles point at one of these.
struct String {
    std::string text;
};

// An array the engine owns; `head` must stay the first member (libraries
// write through its element pointer and read its type and bounds).
struct Array {
    RVsArrayHead head = {};
    uint32_t elementType = 0;
    int32_t lower = 0, upper = -1;
    std::vector<unsigned char> storage;
};

}  // namespace rve

struct RVEngine {
    RVsApiInstance instance;  // first: the instance pointer is the engine pointer
    RVsApiServices services;
    std::vector<std::unique_ptr<rve::Library>> libraries;
    std::vector<std::unique_ptr<rve::Class>> classes;
    std::vector<rve::Constant> constants;
    std::vector<rve::Object> objects;  // referenced from arrays: index + 1 is the reference
    std::unordered_map<void*, bool> alive;  // objects seen, and whether still alive
    std::vector<std::unique_ptr<rve::String>> strings;
    std::vector<std::unique_ptr<rve::Array>> arrays;
    std::vector<std::unique_ptr<char[]>> texts;  // handed out by StringGetText
    bool errorPending = false;
    uint16_t errorNumber = 0;
    std::string errorText;
    uint32_t errorCount = 0;
    std::vector<uint32_t> events;  // ids of the events libraries raised, in order
    uint32_t deletedCount = 0;
    bool variantByReference = true;
};

namespace rve {

RVEngine* EngineOf(RVsApiInstance* instance);
const RVsApiServicesOps& ServiceTable();

rve::Class* FindClassByName(RVEngine* engine, const std::string& name);
rve::Class* FindClassByGuid(RVEngine* engine, const GUID& id);
rve::Class* FindClassByNumber(RVEngine* engine, const Library* library, uint16_t number);

RVsString NewString(RVEngine* engine, const char* text, size_t length);
String* StringOf(RVEngine* engine, RVsString handle);
Array* ArrayOf(RVEngine* engine, const void* handle);
uint32_t ElementSize(uint32_t declaredType);
// The value type of an element of an array of `declaredType`.
uint16_t ElementValueType(uint32_t declaredType);
// Gives the array room for the elements up to `upper`, keeping the rest.
void ResizeArray(Array* a, int32_t upper);
// The number a numeric or Date value holds (0 for an empty one); RVE_ERR_ARGS for other values.
uint16_t ToNumber(const RVsValue& from, double& number);

// Days since 30 December 1899 from a Julian day number and back.
double DateFromJulian(int64_t julianDay);
int64_t JulianFromDate(double date);
bool ParseDateText(const char* text, double* date);
void FormatDate(double date, char* buffer, size_t size);

}  // namespace rve
