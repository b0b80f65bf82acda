// AOClassControl: the one class-control procedure of all sixteen classes.
#include "acl.h"
#include "aombra.h"
#include "database.h"
#include "dbdirectory.h"
#include "datetime.h"
#include "document.h"
#include "item.h"
#include "errors.h"
#include "log.h"
#include "session.h"
#include "values.h"

namespace objext {

namespace {

// Answers the messages sent to a class or to one of its objects. A create message turns the class
// id into a class number, and Create picks the object to make from it and the message's arguments.
// Its result tells "this class makes nothing" apart from "making failed", and that decides the
// status returned. The other messages work on the object stored in the descriptor: delete and the
// class query are answered even without one, while reference counting, properties, methods and
// binding need it. Messages not known here go on to the object's own handler.
const uint32_t kGuidBase = 0x29131401u;

enum : uint16_t { MSG_INVALID_LEVEL = 4095, MSG_NEED_ADT = 4207, MSG_INVALID_ENTRY_NAME = 4216 };

// What a create message makes for a class. `made` is false for the classes
// that make nothing; a made null object means creation failed.
struct Creation {
    // While this stays false the caller answers 0 and leaves the descriptor's object field
    // untouched.
    bool made = false;
    AOmbra* object = nullptr;
};

// Tests the raw value for non-zero, not the class of the object; callers must still check classNo.
bool FirstArgumentSet(const tag_AdtMsgCreate* create)
{
    return create && create->args && create->args[0].v.l != 0;
}

// New (list, name, level): the entry is added to the list in memory.
AOmbra* NewAclEntry(RVsApiInstance* instance, const tag_AdtMsgCreate* create)
{
    AOmbra* parent = create && create->args ? ObjectArgument(&create->args[0]) : nullptr;
    // The class check has to precede the static_cast, which does no check at run time. A parent
    // also proves that create and args are not null, so args[1] and args[2] can be read.
    if (!parent || parent->classNo != CLASS_ACL) {
        ErrMgrRaise(instance, MSG_NEED_ADT);
        return nullptr;
    }
    AOAcl* acl = static_cast<AOAcl*>(parent);
    ArgumentText name(instance, &create->args[1]);
    int16_t level = IntegerArgument(&create->args[2]);
    // Checked while still signed: -1 cast to uint16_t would become 65535.
    if (level < ACL_LEVEL_NOACCESS || level > ACL_LEVEL_MANAGER) {
        ErrMgrRaise(instance, MSG_INVALID_LEVEL);
        return nullptr;
    }
    ACL_PRIVILEGES none = {};
    // An empty name never reaches ACLAddEntry, and any non-zero status from it raises the same
    // error.
    if (name.empty() || ACLAddEntry(acl->list, name.get(), (uint16_t)level, &none, 0)) {
        ErrMgrRaise1(instance, MSG_INVALID_ENTRY_NAME, name.get());
        return nullptr;
    }
    return acl->FindOrCreateEntry(name.get());
}

Creation Create(RVsApiInstance* instance, uint16_t classNo, const tag_AdtMsgCreate* create)
{
    Creation result;
    switch (classNo) {
    case CLASS_VIEW:
    case CLASS_AGENT:
    case CLASS_DOCCOLLECTION:
    case CLASS_ACL:
    case CLASS_VIEWCOLUMN:
    case CLASS_EMBEDDED:
        return result;
    default:
        break;
    }
    // From here on, a null object means failure.
    result.made = true;
    if ((classNo == CLASS_DOCUMENT || classNo == CLASS_ITEM || classNo == CLASS_RTITEM) && !FirstArgumentSet(create)) {
        ErrMgrRaise(instance, classNo == CLASS_DOCUMENT ? MSG_NEED_DATABASE : MSG_NEED_DOCUMENT);
        return result;
    }
    AOSession* session = SessionOf(instance);
    if (!session)
        return result;
    switch (classNo) {
    case CLASS_SESSION:
        // Hands back the instance's session instead of constructing one here.
        result.object = session;
        break;
    case CLASS_DATABASE:
        result.object = session->AOSFindOrCreateDB(create);
        break;
    case CLASS_DATETIME: {
        ArgumentText text(instance, create && create->args ? &create->args[0] : nullptr);
        result.object = new (instance) AOTime(session, text.get());
        break;
    }
    case CLASS_ACLENTRY:
        result.object = NewAclEntry(instance, create);
        break;
    case CLASS_DBDIRECTORY: {
        ArgumentText text(instance, create && create->args ? &create->args[0] : nullptr);
        result.object = new (instance) AOServer(session, text.empty() ? nullptr : text.get());
        break;
    }
    case CLASS_LOG: {
        ArgumentText text(instance, create && create->args ? &create->args[0] : nullptr);
        result.object = new (instance) ALog(session, text.get());
        break;
    }
    case CLASS_DOCUMENT: {
        AOmbra* parent = ObjectArgument(&create->args[0]);
        if (!parent || parent->classNo != CLASS_DATABASE) {
            ErrMgrRaise(instance, MSG_NEED_DATABASE);
            break;
        }
        AONote* document = new (instance) AONote(static_cast<AODatabase*>(parent), 0);
        // A constructor cannot return failure, so the missing note is the sign of it.
        if (document && !document->note) {
            delete document;  // the database was not open or the note not made (raised)
            document = nullptr;
        }
        result.object = document;
        break;
    }
    case CLASS_ITEM:
    case CLASS_RTITEM:
    case CLASS_NEWSLETTER:
        result.object = CreateDocumentPart(instance, session, classNo, create);
        break;
    default:
        break;
    }
    return result;
}

}  // namespace

}  // namespace objext

using namespace objext;

// A create that fails (a missing parent, no room in the pool) answers 0x17
// with the error raised, never success with no object.
extern "C" uint16_t __stdcall AOClassControl(RVsApiInstance* instance, uint32_t message, tag_AdtInstDesc* desc,
                                             tag_AdtMsgParam param)
{
    AOmbra* object = desc ? static_cast<AOmbra*>(desc->object) : nullptr;
    switch (message) {
    case RVICMSG_CREATE: {
        // Data1 of 0x29131403 gives index 2, class 3. An id below the base wraps to a huge
        // unsigned number, so one comparison rejects both ends; a null descriptor is rejected the
        // same way.
        uint32_t index = desc ? desc->classId.Data1 - kGuidBase : (uint32_t)CLASS_COUNT;
        if (index >= CLASS_COUNT)
            return 0;
        Creation made = Create(instance, (uint16_t)(index + 1), static_cast<const tag_AdtMsgCreate*>(param.record));
        if (!made.made)
            return 0;
        desc->object = made.object;
        return made.object ? 0 : RVSTATUS_CREATE_FAILED;
    }
    case RVICMSG_DELETE:
        // Deletes whatever the reference count is; deleting null does nothing.
        delete object;
        return 0;
    case RVICMSG_QUERYOBJECT:
        return 18;
    default:
        break;
    }
    if (!object)
        return 0;
    switch (message) {
    case RVICMSG_ADDREF:
        object->refCount++;
        return 0;
    case RVICMSG_RELEASE:
        // Testing zero first keeps the decrement from wrapping: 2 drops to 1 and the object stays,
        // 1 or 0 deletes it.
        if (object->refCount == 0 || --object->refCount == 0)
            delete object;
        return 0;
    case RVICMSG_GETPROP:
        object->AOGetProp(desc, static_cast<tag_AdtMsgProp*>(param.record));
        return 0;
    case RVICMSG_SETPROP:
        object->AOSetProp(desc, static_cast<tag_AdtMsgProp*>(param.record));
        return 0;
    case RVICMSG_METHOD:
        return object->AODispatchMethod(static_cast<tag_AdtMsgMethod*>(param.record));
    case RVICMSG_BINDMEMBER:
        return object->AOQueryBindMember(static_cast<tag_AdtMsgBindMember*>(param.record));
    default:
        return object->AOClassControl(message, desc, param);
    }
}
