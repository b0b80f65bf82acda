// A small class library for the engine's own tests: one late-bound class
// registered with a version 3 record under exact export names, with an event
// and a 32-bit constant, the way the data-access library registers.
#include <windows.h>

#include <cstring>
#include <new>

#include "rvprotocol.h"

namespace {

// Provides a Counter class that the engine can load, create and call. MainEntryPoint hands over
// MsgProc, which on initialisation registers the class tables and a constant. From then on the
// engine reaches an object through CounterControl, where a message selects creation, reference
// counting, member binding, property access or a method. The member numbers in the tables are the
// ones its switches test, so both must change together. Calls back into the engine go through
// Service.
const GUID kCounterId = RV_CLASS_GUID(0x19, 1);
const GUID kNull = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// The null entry fills slot 0, so that Counter's class number 1 is also its index.
const GUID* const kClassIds[] = {&kNull, &kCounterId};

enum : uint32_t { ID_NEW = 1, ID_VALUE = 2, ID_LABEL = 3, ID_ADD = 4, ID_ECHO = 5, ID_FAIL = 6, ID_FIRE = 7, ID_NUMBERS = 8 };
const uint32_t kEventChanged = 5;
// Keeps members bound by name clear of the fixed numbers 1 to 8.
const uint32_t kBoundBase = 9000;

struct Counter {
    int32_t value = 0;
    int32_t refs = 0;
    char label[32] = "";
    RVsApiInstance* instance = nullptr;
};

// A signature starts with the return type, followed by the object itself and then the parameters.
const uint32_t kSigNew[] = {RVDECL_OBJECT_OF(1), RVDECL_SELF, RVDECL_PARAM | RVDECL_STRING_PARAM | RVDECL_STRING | RVDECL_OPTIONAL};
const uint32_t kSigAdd[] = {RVDECL_LONG, RVDECL_SELF, RVDECL_PARAM | RVDECL_INTEGER};
const uint32_t kSigEcho[] = {RVDECL_VARIANT, RVDECL_SELF, RVDECL_PARAM | RVDECL_VARIANT};
const uint32_t kSigNumbers[] = {RVDECL_VARIANT, RVDECL_SELF, RVDECL_PARAM | RVDECL_INTEGER};
const uint32_t kSigNone[] = {RVDECL_NONE, RVDECL_SELF};
const tag_AdtPropDescr kProps[] = {{"Value", ID_VALUE, RVDECL_LONG, 0}, {"Label", ID_LABEL, RVDECL_STRING, RVPROP_READONLY}};
// The second argument of RV_METHOD_KIND counts the signature entries after the return type: 2 for
// Add, which has the object and one parameter, and 1 for Fail.
const tag_AdtMethodDescr kMethods[] = {{"New", ID_NEW, kSigNew, 0, RV_METHOD_KIND(RVMETHOD_CONSTRUCTOR, 2), 0},
                                       {"Add", ID_ADD, kSigAdd, 0, RV_METHOD_KIND(0, 2), 0},
                                       {"Echo", ID_ECHO, kSigEcho, 0, RV_METHOD_KIND(0, 2), 0},
                                       {"Fail", ID_FAIL, kSigNone, 0, RV_METHOD_KIND(0, 1), 0},
                                       {"Fire", ID_FIRE, kSigNone, 0, RV_METHOD_KIND(0, 1), 0},
                                       {"Numbers", ID_NUMBERS, kSigNumbers, 0, RV_METHOD_KIND(0, 2), 0}};
const tag_AdtEventDescr kEvents[] = {{"Changed", kEventChanged, {0}}};

// Puts the service object and the instance in front of the arguments, as table functions expect.
// The slot is a member pointer, so one template serves functions of different signatures.
template <typename Slot, typename... Args>
auto Service(RVsApiInstance* instance, Slot RVsApiServicesOps::*slot, Args... args)
{
    return (instance->services->ops->*slot)(instance->services, instance, args...);
}

int32_t __stdcall MsgProc(uint32_t message, uintptr_t arg1, uintptr_t arg2)
{
    // Termination succeeds with nothing to do, and other messages are answered with -1.
    if (message != RVXMSG_INITIALIZE)
        return message == RVXMSG_TERMINATE ? 0 : -1;
    auto* instance = reinterpret_cast<RVsApiInstance*>(arg1);
    tag_RVIClassRegDescV3 desc;
    // Zeroing first leaves the fields not set below at 0.
    std::memset(&desc, 0, sizeof desc);
    desc.v2.version = 3;
    desc.v2.className = "Counter";
    desc.v2.classNo = 1;
    desc.v2.hundred = 100;
    desc.v2.flags = RVCLASS_BINDS_MEMBERS;
    // These counts must match the lengths of the tables they go with.
    desc.v2.propCount = 2;
    desc.v2.props = kProps;
    desc.v2.methodCount = 6;
    desc.v2.methods = kMethods;
    desc.v2.eventCount = 1;
    desc.v2.events = kEvents;
    uint16_t status = Service(instance, &RVsApiServicesOps::RegisterClass, (uint32_t)RVREGNAME_EXPORT, "*RVXTEST",
                              "CounterControl", (uint16_t)2, static_cast<const GUID* const*>(kClassIds),
                              &desc.v2, 0u, reinterpret_cast<RVsModule>(arg2));
    // If the class was refused, its status is returned and the constant is not registered.
    if (status)
        return status;
    int32_t big = 100000;
    return Service(instance, &RVsApiServicesOps::RegisterConstant, (uint32_t)RVREGNAME_EXPORT, "BIG", 1u, 1u,
                   static_cast<const void*>(&big), static_cast<const void*>(kClassIds), static_cast<RVsModule>(nullptr));
}

// A Variant argument holds a pointer to the real value. One level is followed; other types are
// returned as they are.
const RVsValue* Follow(const RVsValue* v)
{
    return (v->type & RVTYPE_BASE_MASK) == RVTYPE_VARIANT ? static_cast<const RVsValue*>(v->v.p) : v;
}

}  // namespace

// Fills in the caller's entry record and returns the same pointer.
extern "C" RVsLibEntry* __stdcall MainEntryPoint(RVsLibEntry* entry, uint32_t)
{
    entry->version = RV_INTERFACE_VERSION;
    entry->msgProc = MsgProc;
    return entry;
}

extern "C" uint16_t __stdcall CounterControl(RVsApiInstance* instance, uint32_t message,
                                                                   tag_AdtInstDesc* desc, tag_AdtMsgParam param)
{
    auto* counter = static_cast<Counter*>(desc->object);
    switch (message) {
    case RVICMSG_CREATE: {
        auto* create = static_cast<tag_AdtMsgCreate*>(param.record);
        counter = new (std::nothrow) Counter;
        counter->instance = instance;
        // The label is optional. At most 31 characters are copied into a zeroed buffer of 32, so
        // it stays terminated.
        if (!(create->args[0].type & RVTYPE_OMITTED))
            std::strncpy(counter->label, static_cast<const char*>(create->args[0].v.p), sizeof counter->label - 1);
        desc->object = counter;
        return 0;
    }
    case RVICMSG_ADDREF:
        counter->refs++;
        return 0;
    case RVICMSG_RELEASE:
    case RVICMSG_DELETE:
        // A delete destroys the object whatever its count and, by short circuit, leaves the count
        // alone. A release does so once the count falls to 0.
        if (message == RVICMSG_DELETE || --counter->refs <= 0) {
            // The engine is told while the object still exists; the memory goes afterwards.
            Service(instance, &RVsApiServicesOps::ObjectDeleted, static_cast<const tag_AdtInstDesc*>(desc));
            delete counter;
        }
        return 0;
    case RVICMSG_BINDMEMBER: {
        auto* bind = static_cast<tag_AdtMsgBindMember*>(param.record);
        bind->kind = 1;
        // Accepts whatever name is asked for and encodes its length: a four-letter name becomes
        // 9004.
        bind->memberId = kBoundBase + (uint32_t)std::strlen(bind->name);
        return 0;
    }
    case RVICMSG_GETPROP:
    case RVICMSG_SETPROP: {
        auto* prop = static_cast<tag_AdtMsgProp*>(param.record);
        if (message == RVICMSG_SETPROP) {
            // Sets of other members are accepted without effect.
            if (prop->memberId == ID_VALUE)
                counter->value = prop->value->v.l;
            return 0;
        }
        // A Long or a string handle fills fewer than these 8 bytes, so the rest is cleared first.
        std::memset(prop->value, 0, 8);
        if (prop->memberId == ID_LABEL) {
            prop->value->v.str = Service(instance, &RVsApiServicesOps::StringCreate,
                                         static_cast<const char*>(counter->label), (uint16_t)0xFFFF, 2u);
            prop->value->type = RVTYPE_STRING;
        } else {
            // For a bound member the base is taken off again, so 9004 reads as 4, the length of
            // its name.
            prop->value->v.l = prop->memberId == ID_VALUE ? counter->value : (int32_t)(prop->memberId - kBoundBase);
            prop->value->type = RVTYPE_LONG;
        }
        return 0;
    }
    case RVICMSG_METHOD: {
        auto* method = static_cast<tag_AdtMsgMethod*>(param.record);
        // Slot 0 takes the result and slot 1 holds the first argument.
        RVsValue* values = method->values;
        switch (method->memberId) {
        // Changes the counter and returns the new total: with 5 stored, adding 3 leaves and
        // returns 8.
        case ID_ADD:
            counter->value += values[1].v.i;
            values[0].v.l = counter->value;
            values[0].type = RVTYPE_LONG;
            return 0;
        case ID_ECHO:
            values[0] = *Follow(&values[1]);
            return 0;
        // The error reaches the engine through RaiseError, so the method itself still returns 0.
        case ID_FAIL:
            Service(instance, &RVsApiServicesOps::RaiseError, 0u, (uint16_t)77, "failed on purpose", 0u);
            return 0;
        case ID_NUMBERS: {
            // An array of Longs counting down from the argument to 1.
            int16_t count = values[1].v.i;
            RVsArrayDesc array = {RVDECL_LONG, 1, 0, (uint16_t)(count - 1)};
            RVsArray made = nullptr;
            // The count is tested first, so a value below 1 never gets as far as creating an
            // array.
            if (count < 1 || Service(instance, &RVsApiServicesOps::ArrayCreate, static_cast<const RVsArrayDesc*>(&array),
                                     static_cast<const GUID* const*>(kClassIds), &made))
                return RVSTATUS_NO_MEMBER;
            // For a count of 3 the bounds are 0 to 2 and the elements become 3, 2, 1.
            for (int16_t i = 0; i < count; i++)
                static_cast<int32_t*>(made->elements)[i] = count - i;
            return Service(instance, &RVsApiServicesOps::ArrayAssign, &made, &values[0], 0u);
        }
        case ID_FIRE:
            return Service(instance, &RVsApiServicesOps::RaiseEvent, static_cast<void*>(counter), kEventChanged, 0u, 0u);
        default:
            return RVSTATUS_NO_MEMBER;
        }
    }
    default:
        return 0;
    }
}
