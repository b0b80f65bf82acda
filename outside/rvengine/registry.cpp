// What class libraries register: classes with their members, and constants.
// The engine copies everything it keeps; libraries free their records at once.
#include <cstring>

#include "engine.h"

namespace {

void CopyName(char* target, size_t size, const char* text)
{
    std::strncpy(target, text ? text : "", size - 1);
    target[size - 1] = 0;
}

bool SameName(const std::string& a, const char* b)
{
    return b && _stricmp(a.c_str(), b) == 0;
}

}  // namespace

namespace rve {

Class* FindClassByName(RVEngine* engine, const std::string& name)
{
    for (auto& c : engine->classes)
        if (_stricmp(c->info.name, name.c_str()) == 0)
            return c.get();
    return nullptr;
}

Class* FindClassByGuid(RVEngine* engine, const GUID& id)
{
    for (auto& c : engine->classes)
        if (IsEqualGUID(c->info.classId, id))
            return c.get();
    return nullptr;
}

Class* FindClassByNumber(RVEngine* engine, const Library* library, uint16_t number)
{
    for (auto& c : engine->classes)
        if (c->library == library && c->info.number == number)
            return c.get();
    return nullptr;
}

uint16_t __stdcall RegisterClassService(RVsApiServices*, RVsApiInstance* instance, uint32_t nameType,
                                        const char* libraryName, const char* procName, uint16_t ordinal,
                                        const GUID* const* classIds, const tag_RVIClassRegDesc* desc, uint32_t,
                                        RVsModule module)
{
    RVEngine* engine = EngineOf(instance);
    auto* library = static_cast<Library*>(module);
    if (!desc || (desc->version != 2 && desc->version != 3) || !desc->className || !classIds || !library)
        return RVE_ERR_BADREG;
    if ((desc->propCount && !desc->props) || (desc->methodCount && !desc->methods) ||
        (desc->eventCount && !desc->events))
        return RVE_ERR_BADREG;
    if (FindClassByName(engine, desc->className))
        return RVE_ERR_DUPLICATE;
    auto c = std::make_unique<Class>();
    c->library = library;
    CopyName(c->info.name, sizeof c->info.name, desc->className);
    CopyName(c->info.library, sizeof c->info.library, libraryName);
    CopyName(c->info.procName, sizeof c->info.procName, procName);
    c->info.version = desc->version;
    c->info.nameType = nameType;
    c->info.number = desc->classNo;
    c->info.parent = desc->parentClassNo;
    c->info.flags = desc->flags;
    c->info.ordinal = ordinal;
    c->info.hundred = desc->hundred;
    if (classIds[desc->classNo])
        c->info.classId = *classIds[desc->classNo];
    FARPROC proc = nameType == RVREGNAME_WITH_ORDINAL ? GetProcAddress(library->module, MAKEINTRESOURCEA(ordinal))
                                                      : GetProcAddress(library->module, procName ? procName : "");
    if (!proc)
        return RVE_ERR_NOPROC;
    c->control = reinterpret_cast<RVClassControlFn>(reinterpret_cast<void*>(proc));
    for (uint16_t i = 0; i < desc->propCount; i++) {
        const tag_AdtPropDescr& d = desc->props[i];
        if (!d.name)
            return RVE_ERR_BADREG;
        Member m;
        m.name = d.name;
        m.id = d.memberId;
        m.type = d.type;
        m.flags = d.flags;
        c->props.push_back(m);
    }
    for (uint16_t i = 0; i < desc->methodCount; i++) {
        const tag_AdtMethodDescr& d = desc->methods[i];
        uint32_t params = d.kindAndCount & 0xFFFF;
        if (!d.name || !d.signature || params == 0 || params + 1 > 24)
            return RVE_ERR_BADREG;
        Member m;
        m.name = d.name;
        m.id = d.memberId;
        m.kindAndCount = d.kindAndCount;
        m.signature.assign(d.signature, d.signature + params + 1);
        c->methods.push_back(m);
    }
    for (uint16_t i = 0; i < desc->eventCount; i++) {
        const tag_AdtEventDescr& d = desc->events[i];
        if (!d.name)
            return RVE_ERR_BADREG;
        Member m;
        m.name = d.name;
        m.id = d.eventId;
        c->events.push_back(m);
    }
    c->info.propCount = (uint32_t)c->props.size();
    c->info.methodCount = (uint32_t)c->methods.size();
    c->info.eventCount = (uint32_t)c->events.size();
    engine->classes.push_back(std::move(c));
    return 0;
}

// Integer constants: a 16-bit value for libraries that name procedures with
// ordinals, the full 32 bits for those that name them by export name.
uint16_t __stdcall RegisterConstantService(RVsApiServices*, RVsApiInstance* instance, uint32_t nameType,
                                           const char* name, uint32_t, uint32_t, const void* value, const void*,
                                           RVsModule)
{
    if (!name || !*name || !value)
        return RVE_ERR_BADREG;
    Constant constant;
    constant.name = name;
    if (nameType == RVREGNAME_EXPORT)
        std::memcpy(&constant.value, value, 4);
    else
        constant.value = *static_cast<const int16_t*>(value);
    EngineOf(instance)->constants.push_back(constant);
    return 0;
}

}  // namespace rve

extern "C" {

uint32_t RVE_API RVEClassCount(RVEngine* engine)
{
    return (uint32_t)engine->classes.size();
}

BOOL RVE_API RVEGetClass(RVEngine* engine, uint32_t index, RVEClassInfo* info)
{
    if (index >= engine->classes.size() || !info)
        return FALSE;
    *info = engine->classes[index]->info;
    return TRUE;
}

BOOL RVE_API RVEGetMember(RVEngine* engine, uint32_t classIndex, uint32_t kind, uint32_t index, RVEMemberInfo* info)
{
    if (classIndex >= engine->classes.size() || !info)
        return FALSE;
    rve::Class& c = *engine->classes[classIndex];
    const std::vector<rve::Member>& members = kind == RVE_PROPERTY ? c.props : kind == RVE_METHOD ? c.methods : c.events;
    if (index >= members.size())
        return FALSE;
    const rve::Member& m = members[index];
    *info = RVEMemberInfo();
    CopyName(info->name, sizeof info->name, m.name.c_str());
    info->id = m.id;
    info->type = m.type;
    info->flags = m.flags;
    info->kindAndCount = m.kindAndCount;
    info->signatureCount = (uint32_t)m.signature.size();
    for (size_t i = 0; i < m.signature.size(); i++)
        info->signature[i] = m.signature[i];
    return TRUE;
}

uint32_t RVE_API RVEConstantCount(RVEngine* engine)
{
    return (uint32_t)engine->constants.size();
}

BOOL RVE_API RVEGetConstant(RVEngine* engine, uint32_t index, char* name, uint32_t nameSize, int32_t* value)
{
    if (index >= engine->constants.size())
        return FALSE;
    if (name && nameSize)
        CopyName(name, nameSize, engine->constants[index].name.c_str());
    if (value)
        *value = engine->constants[index].value;
    return TRUE;
}

BOOL RVE_API RVEFindConstant(RVEngine* engine, const char* name, int32_t* value)
{
    for (const rve::Constant& constant : engine->constants) {
        if (SameName(constant.name, name)) {
            if (value)
                *value = constant.value;
            return TRUE;
        }
    }
    return FALSE;
}

}  // extern "C"
