// Registration of the classes with an engine instance.
#include "registration.h"

#include <cstring>

#include "aombra.h"
#include "errors.h"
#include "pool.h"
#include "resources.h"
#include "services.h"

namespace objext {

namespace {

// Tells an engine instance which classes and constants the library offers. NewRegisterClasses
// joins the pool and runs kRegistrationOrder, whose functions pass their class tables to
// RegisterWithConstants. For each table SoloRegisterOneClass builds a temporary descriptor with
// names from the string table, hands it to the engine and frees it, and RegisterConstants then
// sends the constants one at a time. A nonzero status from any step ends the run and is returned.
const char kLibraryName[] = "*RVXBE";
const char kControlName[] = "AOCLASSCONTROL";
const uint16_t kControlOrdinal = 2;
const uint16_t kNameSize = 256;

// A pool copy of the string `id` (at most 255 characters); null when the pool is full.
char* LoadName(RVsApiInstance* instance, uint16_t id)
{
    char text[kNameSize];
    uint16_t length = RMLoadString(id, text, kNameSize);
    // An id without a string has length 0 and gives a one-byte empty copy, so null here means only
    // that the allocation failed.
    auto* copy = static_cast<char*>(RVBEAlloc(instance, length + 1u));
    if (copy)
        std::memcpy(copy, text, length + 1u);
    return copy;
}

// Copies of a descriptor table whose names are filled in from the string table.
template <typename Descr>
Descr* NamedCopy(RVsApiInstance* instance, const Descr* table, uint16_t count, bool* failed)
{
    // A class without such members gets null with `failed` untouched, which sets this case apart
    // from a failed allocation.
    if (!count)
        return nullptr;
    auto* copy = static_cast<Descr*>(RVBEAlloc(instance, sizeof(Descr) * count));
    if (!copy) {
        *failed = true;
        return nullptr;
    }
    std::memcpy(copy, table, sizeof(Descr) * count);
    // The loop goes on after a failed name, because memcpy brought in the table's own name
    // pointers and FreeCopy must find only pool copies or null.
    for (uint16_t i = 0; i < count; i++) {
        copy[i].name = LoadName(instance, (uint16_t)copy[i].memberId);
        *failed = *failed || !copy[i].name;
    }
    return copy;
}

// Takes what NamedCopy returned, null included; the count must be the one used there.
template <typename Descr>
void FreeCopy(Descr* copy, uint16_t count)
{
    for (uint16_t i = 0; copy && i < count; i++)
        RVBEFree(const_cast<char*>(copy[i].name));
    RVBEFree(copy);
}

typedef uint16_t (*RegisterFn)(RVsApiInstance*, RVsModule);

uint16_t RegisterWithConstants(RVsApiInstance* instance, const ClassTable& table, RVsModule module)
{
    // Constants are sent only once their class is registered.
    uint16_t status = SoloRegisterOneClass(instance, table, module);
    return status ? status : RegisterConstants(instance, table, module);
}

// Each use makes a function of type RegisterFn bound to one table, so the order list can hold
// plain function pointers.
#define REGISTER_CLASS(fn, table) \
    uint16_t fn(RVsApiInstance* instance, RVsModule module) { return RegisterWithConstants(instance, table, module); }
REGISTER_CLASS(RegisterItemClass, kItemClass)
REGISTER_CLASS(RegisterRTItemClass, kRTItemClass)
REGISTER_CLASS(RegisterEmbedClass, kEmbeddedClass)
REGISTER_CLASS(RegisterTimeClass, kTimeClass)
REGISTER_CLASS(RegisterNoteClass, kNoteClass)
REGISTER_CLASS(RegisterDocCollClass, kDocCollClass)
REGISTER_CLASS(RegisterViewColClass, kViewColClass)
REGISTER_CLASS(RegisterViewClass, kViewClass)
REGISTER_CLASS(RegisterMacroClass, kMacroClass)
REGISTER_CLASS(RegisterDatabaseClass, kDatabaseClass)
REGISTER_CLASS(RegisterServerClass, kServerClass)
REGISTER_CLASS(RegisterSessionClass, kSessionClass)
REGISTER_CLASS(RegisterReportClass, kReportClass)
REGISTER_CLASS(RegisterLogClass, kLogClass)
#undef REGISTER_CLASS

// The access list and its entries register together, the list first.
uint16_t RegisterACLClass(RVsApiInstance* instance, RVsModule module)
{
    uint16_t status = RegisterWithConstants(instance, kACLClass, module);
    return status ? status : RegisterWithConstants(instance, kACLEntryClass, module);
}

// Fifteen functions register sixteen classes, since RegisterACLClass handles two tables. A failure
// leaves the later entries uncalled.
const RegisterFn kRegistrationOrder[] = {
    RegisterItemClass,   RegisterRTItemClass,   RegisterEmbedClass,  RegisterTimeClass,  RegisterNoteClass,
    RegisterDocCollClass, RegisterViewColClass, RegisterViewClass,   RegisterMacroClass, RegisterDatabaseClass,
    RegisterServerClass, RegisterSessionClass,  RegisterReportClass, RegisterLogClass,   RegisterACLClass};

}  // namespace

uint16_t SoloRegisterOneClass(RVsApiInstance* instance, const ClassTable& table, RVsModule module)
{
    tag_RVIClassRegDesc desc;
    std::memset(&desc, 0, sizeof desc);
    bool failed = false;
    // Both copies are attempted even when the first fails; `failed` collects either result and is
    // tested once below.
    tag_AdtPropDescr* props = NamedCopy(instance, table.props, table.propCount, &failed);
    tag_AdtMethodDescr* methods = NamedCopy(instance, table.methods, table.methodCount, &failed);
    char* className = LoadName(instance, table.classNo);
    // Stands unless the engine is called, so any missing copy is reported as out of memory.
    uint16_t status = MSG_OUT_OF_MEMORY;
    if (!failed && className) {
        desc.version = 2;
        desc.className = className;
        desc.classNo = table.classNo;
        desc.parentClassNo = table.parent;
        desc.hundred = 100;
        desc.flags = table.flags;
        desc.propCount = table.propCount;
        desc.props = props;
        desc.methodCount = table.methodCount;
        desc.methods = methods;
        status = Call(instance, &RVsApiServicesOps::RegisterClass, (uint32_t)RVREGNAME_WITH_ORDINAL, kLibraryName,
                      kControlName, kControlOrdinal, static_cast<const GUID* const*>(kClassIds),
                      static_cast<const tag_RVIClassRegDesc*>(&desc), 0u, module);
    }
    // The descriptor's pointers are valid only until here; these lines run on success and failure
    // alike and accept null.
    FreeCopy(props, table.propCount);
    FreeCopy(methods, table.methodCount);
    RVBEFree(className);
    return status;
}

uint16_t RegisterConstants(RVsApiInstance* instance, const ClassTable& table, RVsModule module)
{
    // Constants sent before a failing one are not withdrawn here.
    for (uint16_t i = 0; i < table.constantCount; i++) {
        char name[kNameSize];
        RMLoadString(table.constants[i].nameId, name, kNameSize);
        int16_t value = table.constants[i].value;
        uint16_t status = Call(instance, &RVsApiServicesOps::RegisterConstant, (uint32_t)RVREGNAME_WITH_ORDINAL,
                               static_cast<const char*>(name), 1u, 1u, static_cast<const void*>(&value),
                               static_cast<const void*>(nullptr), module);
        if (status)
            return status;
    }
    return 0;
}

CoreStatus NewRegisterClasses(RVsApiInstance* instance, RVsModule module)
{
    CoreStatus status = RVBEMemInit();
    // The status is tested before each step, so a failed RVBEMemInit registers nothing.
    for (size_t i = 0; !status && i < sizeof kRegistrationOrder / sizeof kRegistrationOrder[0]; i++)
        status = kRegistrationOrder[i](instance, module);
    return status;
}

CoreStatus RegisterClasses(RVsApiInstance* instance)
{
    return NewRegisterClasses(instance, nullptr);
}

}  // namespace objext
