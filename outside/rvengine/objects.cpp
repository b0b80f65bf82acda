// Working as a script: objects, their properties and methods, by name.
#include <cstring>

#include "engine.h"

namespace {

using rve::Class;
using rve::Member;
using rve::ToNumber;

// The class of an object value, or null when the value is no extension object.
Class* ClassOfValue(RVEngine* engine, const RVsValue* object)
{
    // Nothing is an object value with a null handle, so it gives null here as well, and the
    // callers answer RVE_ERR_NOTOBJECT for it.
    if (!object || RVEBaseType(object) != RVTYPE_OBJECT || !object->v.obj.handle || !object->v.obj.classId)
        return nullptr;
    return rve::FindClassByGuid(engine, *object->v.obj.classId);
}

// A member by name, looked up in the class and then in its parents.
const Member* FindMember(RVEngine* engine, Class* c, int kind, const char* name)
{
    // The nearest class wins, so a member declared again in a derived class hides its parent's.
    // The limit of 16 classes ends the search even if the parent numbers form a loop.
    for (int depth = 0; c && depth < 16; depth++) {
        const std::vector<Member>& members = kind == RVE_PROPERTY ? c->props : c->methods;
        // Names match without regard to case. Constructors are skipped, so a script cannot call
        // one by name; RVENew finds them through Constructor instead.
        for (const Member& m : members)
            if (_stricmp(m.name.c_str(), name) == 0 && (kind != RVE_METHOD || !m.IsConstructor()))
                return &m;
        // A parent number has meaning only within the library of the class, so the lookup stays in
        // that library.
        c = c->info.parent ? rve::FindClassByNumber(engine, c->library, c->info.parent) : nullptr;
    }
    return nullptr;
}

// True when the class (or a parent) binds undeclared member names at run time.
bool BindsMembers(RVEngine* engine, Class* c)
{
    // Walks the parents just as FindMember does, so a derived class inherits the ability to bind
    // names.
    for (int depth = 0; c && depth < 16; depth++) {
        if (c->info.flags & RVCLASS_BINDS_MEMBERS)
            return true;
        c = c->info.parent ? rve::FindClassByNumber(engine, c->library, c->info.parent) : nullptr;
    }
    return false;
}

// A property by name; a name the class does not declare is bound by the
// object itself (RVICMSG_BINDMEMBER) when its class binds members, and then
// acts as a writable Variant.
uint16_t Control(RVEngine* engine, Class* c, void* handle, uint32_t message, tag_AdtMsgParam param,
                 tag_AdtInstDesc* descOut);

uint16_t ResolveProperty(RVEngine* engine, Class* c, void* handle, const char* name, Member& bound,
                         const Member** member)
{
    *member = FindMember(engine, c, RVE_PROPERTY, name);
    if (*member)
        return 0;
    // The object is asked only after the declared properties have been searched, so a bound name
    // can never hide a declared one.
    if (!BindsMembers(engine, c))
        return RVE_ERR_NOMEMBER;
    tag_AdtMsgBindMember bind = {name, 0, 0, 0};
    tag_AdtMsgParam param;
    param.record = &bind;
    uint16_t status = Control(engine, c, handle, RVICMSG_BINDMEMBER, param, nullptr);
    // An object may refuse a name with a status or by leaving the member id at 0. Both count as
    // failure, and the second becomes RVE_ERR_NOMEMBER.
    if (status || !bind.memberId)
        return status ? status : (uint16_t)RVE_ERR_NOMEMBER;
    // The description goes into the caller's Member because *member will point at it; bound must
    // therefore live as long as the caller uses the member.
    bound.name = name;
    bound.id = bind.memberId;
    bound.type = RVDECL_VARIANT;
    *member = &bound;
    return 0;
}

// The class of the object and its property of that name; a status when there is none.
uint16_t FindProperty(RVEngine* engine, const RVsValue* object, const char* name, Class** c, Member& bound,
                      const Member** member)
{
    *c = ClassOfValue(engine, object);
    // Get and set share this order of checks: first the object, then the name. A null name is
    // reported as a missing member.
    if (!*c)
        return RVE_ERR_NOTOBJECT;
    return name ? ResolveProperty(engine, *c, object->v.obj.handle, name, bound, member) : (uint16_t)RVE_ERR_NOMEMBER;
}

const Member* Constructor(Class* c)
{
    // Looks only at the class itself, so a parent's constructor is not used for a derived class.
    for (const Member& m : c->methods)
        if (m.IsConstructor())
            return &m;
    return nullptr;
}

// Every message to a class's library goes through here. It builds a fresh instance description for
// each call, with a null handle when the object does not exist yet.
uint16_t Control(RVEngine* engine, Class* c, void* handle, uint32_t message, tag_AdtMsgParam param,
                 tag_AdtInstDesc* descOut)
{
    tag_AdtInstDesc desc = {};
    desc.object = handle;
    desc.instance = &engine->instance;
    desc.classId = c->info.classId;
    // Cleared before each message, so afterwards the flag speaks only of this call. A caller that
    // sends a second message must save the flag first, as RVENew does.
    engine->errorPending = false;
    uint16_t status = c->control(&engine->instance, message, &desc, param);
    // The library can write to the description during the call. RVENew reads the new object's
    // handle from this copy.
    if (descOut)
        *descOut = desc;
    return status;
}

// The argument as the library receives it for a parameter of `declared` type.
// By-reference Variants point into `held`, which outlives the call.
uint16_t ConvertArgument(RVEngine* engine, uint32_t declared, const RVsValue* given, RVsValue* out, RVsValue* held)
{
    // Strips the flag bits to leave the plain type for the switch. The optional flag is still read
    // from the full `declared` value.
    uint32_t base = declared & 0xFFFF & ~(uint32_t)(RVDECL_PARAM | RVDECL_OPTIONAL | RVDECL_STRING_PARAM);
    *out = RVEEmpty();
    // A null argument and one marked as omitted are treated alike, and both are an error unless
    // the parameter is optional.
    if (!given || (given->type & RVTYPE_OMITTED)) {
        if (!(declared & RVDECL_OPTIONAL))
            return RVE_ERR_ARGS;
        // An omitted Integer or Long keeps its type beside the omitted mark; the other types carry
        // the mark alone.
        out->type = RVTYPE_OMITTED | (base == RVDECL_INTEGER ? RVTYPE_INTEGER : base == RVDECL_LONG ? RVTYPE_LONG : 0);
        return 0;
    }
    double number = 0;
    switch (base) {
    case RVDECL_VARIANT:
        // The library gets a pointer to a copy, so what it writes there does not reach the
        // caller's own value.
        if (engine->variantByReference) {
            *held = *given;
            out->type = RVTYPE_VARIANT;
            out->v.p = held;
        } else if (RVEBaseType(given) == RVTYPE_STRING && !(given->type & RVTYPE_ARRAY)) {
            // By value, a string travels as a pointer to its characters instead of the engine's
            // string handle. The pointer refers to the engine's own text, so that String must stay
            // unchanged until the call returns.
            rve::String* s = rve::StringOf(engine, given->v.str);
            out->type = RVTYPE_STRING;
            out->v.p = (void*)(s ? s->text.c_str() : "");
        } else {
            *out = *given;
        }
        return 0;
    case RVDECL_STRING: {
        // Empty is accepted as "", but numbers are not turned into text here.
        if (RVEBaseType(given) != RVTYPE_STRING && RVEBaseType(given) != RVTYPE_EMPTY)
            return RVE_ERR_ARGS;
        rve::String* s = RVEBaseType(given) == RVTYPE_STRING ? rve::StringOf(engine, given->v.str) : nullptr;
        out->type = RVTYPE_STRING;
        out->v.p = (void*)(s ? s->text.c_str() : "");
        return 0;
    }
    case RVDECL_INTEGER:
        // The range is tested before the cast, which then drops the fraction: 3.7 is passed as 3,
        // and 40000 is refused.
        if (ToNumber(*given, number) || number < -32768 || number > 32767)
            return RVE_ERR_ARGS;
        *out = RVEInteger((int16_t)number);
        return 0;
    case RVDECL_LONG:
        if (ToNumber(*given, number))
            return RVE_ERR_ARGS;
        *out = RVELong((int32_t)number);
        return 0;
    case RVDECL_DOUBLE:
        if (ToNumber(*given, number))
            return RVE_ERR_ARGS;
        *out = RVEDouble(number);
        return 0;
    case RVDECL_OBJECT:
        // Empty is accepted too and is retyped as an object value.
        if (RVEBaseType(given) != RVTYPE_OBJECT && RVEBaseType(given) != RVTYPE_EMPTY)
            return RVE_ERR_ARGS;
        *out = *given;
        out->type = RVTYPE_OBJECT;
        return 0;
    default:
        *out = *given;
        return 0;
    }
}

// Arguments for the parameters of `m` (signature entries from index 2).
uint16_t ConvertArguments(RVEngine* engine, const Member& m, const RVsValue* args, uint32_t argCount,
                          std::vector<RVsValue>& out, std::vector<RVsValue>& held)
{
    uint32_t params = m.Parameters();
    // Too many arguments fail at once. Too few are judged one parameter at a time: with three
    // parameters and one argument, the second and third are converted from null and must be
    // optional.
    if (argCount > params)
        return RVE_ERR_ARGS;
    // Both vectors get their full size before the loop because entries of out may point into held.
    // Growing held later would move its elements and leave those pointers dangling.
    out.assign(params, RVEEmpty());
    held.assign(params, RVEEmpty());
    for (uint32_t i = 0; i < params; i++) {
        uint16_t status = ConvertArgument(engine, m.signature[2 + i], i < argCount ? &args[i] : nullptr, &out[i], &held[i]);
        if (status)
            return status;
    }
    return 0;
}

// An object value the library answered is alive (its handle may be reused).
void Revive(RVEngine* engine, const RVsValue& value)
{
    // A handle once recorded as deleted may come back for a new object. Without this update
    // RVEIsAlive would go on reporting that object as dead.
    if (RVEBaseType(&value) == RVTYPE_OBJECT && !(value.type & RVTYPE_ARRAY) && value.v.obj.handle)
        engine->alive[value.v.obj.handle] = true;
}

}  // namespace

extern "C" {

uint16_t RVE_API RVENew(RVEngine* engine, const char* className, const RVsValue* args, uint32_t argCount,
                        RVsValue* object)
{
    // The output is emptied before anything else is read, so it must not share storage with args.
    if (object)
        *object = RVEEmpty();
    Class* c = className ? rve::FindClassByName(engine, className) : nullptr;
    if (!c)
        return RVE_ERR_NOCLASS;
    std::vector<RVsValue> converted, held;
    const Member* constructor = Constructor(c);
    // A class without a constructor takes no arguments, and passing some is an error rather than
    // being ignored.
    if (constructor) {
        uint16_t status = ConvertArguments(engine, *constructor, args, argCount, converted, held);
        if (status)
            return status;
    } else if (argCount) {
        return RVE_ERR_ARGS;
    }
    tag_AdtMsgCreate create = {};
    create.args = converted.empty() ? nullptr : converted.data();
    tag_AdtMsgParam param;
    param.record = &create;
    tag_AdtInstDesc desc = {};
    // No object exists yet, so the handle passed is null and the library's answer comes back in
    // desc.object.
    uint16_t status = Control(engine, c, nullptr, RVICMSG_CREATE, param, &desc);
    // The handle decides whether an object is given out, not the status, so a caller can receive
    // both an error and an object.
    if (desc.object && object) {
        object->type = RVTYPE_OBJECT;
        object->v.obj.handle = desc.object;
        // Points into the engine's Class record, so the value is usable only as long as that
        // record stays in place.
        object->v.obj.classId = &c->info.classId;
        Revive(engine, *object);
        tag_AdtMsgParam none = {};
        // The ADDREF message clears errorPending on its way through Control. Saving the flag and
        // merging it afterwards keeps an error raised during creation visible to the caller.
        bool raised = engine->errorPending;
        Control(engine, c, desc.object, RVICMSG_ADDREF, none, nullptr);
        engine->errorPending = engine->errorPending || raised;
    }
    return status;
}

uint16_t RVE_API RVEGetProperty(RVEngine* engine, const RVsValue* object, const char* name, RVsValue* value)
{
    Class* c = nullptr;
    Member bound;
    const Member* m = nullptr;
    // When the property cannot be found, the function returns here and *value is left untouched.
    if (uint16_t found = FindProperty(engine, object, name, &c, bound, &m))
        return found;
    RVsValue result = RVEEmpty();
    tag_AdtMsgProp prop = {&result, m->id};
    tag_AdtMsgParam param;
    param.record = &prop;
    // The library writes its answer into result through the record. It is then handed on whatever
    // the status, so the caller must check the status before trusting the value.
    uint16_t status = Control(engine, c, object->v.obj.handle, RVICMSG_GETPROP, param, nullptr);
    Revive(engine, result);
    if (value)
        *value = result;
    return status;
}

uint16_t RVE_API RVESetProperty(RVEngine* engine, const RVsValue* object, const char* name, const RVsValue* value)
{
    Class* c = nullptr;
    Member bound;
    const Member* m = nullptr;
    if (uint16_t found = FindProperty(engine, object, name, &c, bound, &m))
        return found;
    // Checked before conversion, so writing a read-only property reports RVE_ERR_READONLY even if
    // the value would not fit either.
    if (m->flags & RVPROP_READONLY)
        return RVE_ERR_READONLY;
    // Both stay on the stack until the message returns, since a by-reference Variant in converted
    // points at held. A null value counts as an omitted argument.
    RVsValue converted, held;
    uint16_t status = ConvertArgument(engine, m->type, value, &converted, &held);
    if (status)
        return status;
    tag_AdtMsgProp prop = {&converted, m->id};
    tag_AdtMsgParam param;
    param.record = &prop;
    return Control(engine, c, object->v.obj.handle, RVICMSG_SETPROP, param, nullptr);
}

uint16_t RVE_API RVECallMethod(RVEngine* engine, const RVsValue* object, const char* name, const RVsValue* args,
                               uint32_t argCount, RVsValue* result)
{
    // The result is emptied first, so it must not be the same storage as object or args.
    if (result)
        *result = RVEEmpty();
    Class* c = ClassOfValue(engine, object);
    if (!c)
        return RVE_ERR_NOTOBJECT;
    const Member* m = name ? FindMember(engine, c, RVE_METHOD, name) : nullptr;
    if (!m)
        return RVE_ERR_NOMEMBER;
    std::vector<RVsValue> converted, held;
    uint16_t status = ConvertArguments(engine, *m, args, argCount, converted, held);
    if (status)
        return status;
    // The result takes the first slot and the arguments move up by one: two parameters make three
    // values. Inserting may move converted, but its by-reference Variants point into held, which
    // does not move.
    if (m->HasResult())
        converted.insert(converted.begin(), RVEEmpty());
    tag_AdtMsgMethod method = {};
    method.values = converted.empty() ? nullptr : converted.data();
    method.memberId = m->id;
    tag_AdtMsgParam param;
    param.record = &method;
    status = Control(engine, c, object->v.obj.handle, RVICMSG_METHOD, param, nullptr);
    // The result is copied out even when the status reports an error. Reviving it first lets a
    // returned object pass RVEIsAlive although its handle was used before.
    if (m->HasResult()) {
        Revive(engine, converted[0]);
        if (result)
            *result = converted[0];
    }
    return status;
}

uint16_t RVE_API RVEClassMessage(RVEngine* engine, const RVsValue* object, uint32_t message, tag_AdtMsgParam param)
{
    Class* c = ClassOfValue(engine, object);
    // The message number and parameter go to the library unchanged. Only the object is checked, so
    // the caller must supply the record that the message expects.
    return c ? Control(engine, c, object->v.obj.handle, message, param, nullptr) : (uint16_t)RVE_ERR_NOTOBJECT;
}

uint16_t RVE_API RVEAddRef(RVEngine* engine, const RVsValue* object)
{
    // Reference counting is left to the library: this sends the message and keeps no count in the
    // engine.
    return RVEClassMessage(engine, object, RVICMSG_ADDREF, tag_AdtMsgParam{});
}

uint16_t RVE_API RVERelease(RVEngine* engine, const RVsValue* object)
{
    return RVEClassMessage(engine, object, RVICMSG_RELEASE, tag_AdtMsgParam{});
}

uint16_t RVE_API RVEDelete(RVEngine* engine, const RVsValue* object)
{
    // Sends the delete message but does not itself mark the handle as dead in the engine's alive
    // map.
    return RVEClassMessage(engine, object, RVICMSG_DELETE, tag_AdtMsgParam{});
}

BOOL RVE_API RVEIsAlive(RVEngine* engine, const RVsValue* object)
{
    if (!object || RVEBaseType(object) != RVTYPE_OBJECT || !object->v.obj.handle)
        return FALSE;
    auto known = engine->alive.find(object->v.obj.handle);
    // A handle is dead only if the map says so; one that was never recorded counts as alive.
    return known == engine->alive.end() || known->second;
}

uint32_t RVE_API RVEDeletedCount(RVEngine* engine)
{
    return engine->deletedCount;
}

}  // extern "C"
