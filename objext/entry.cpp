// The library's entry: MainEntryPoint and the library messages.
#include "include/objext.h"

#include <cstring>

#include "database.h"
#include "document.h"
#include "errors.h"
#include "evaluate.h"
#include "pool.h"
#include "registration.h"
#include "session.h"
#include "sessionlist.h"

using namespace objext;

// Connects the host to the library: MainEntryPoint hands over the interface version and a message
// procedure, and the host then works through messages. RvxMsgProc answers those about version,
// classes, start and end itself and passes numbers from RVXMSG_PRIVATE upwards to PrivateMessage.
// The private messages that create an object take a record in the first argument and the address
// for the result in the second. The start message brings up the core before registering classes,
// and the end message undoes this in reverse.
extern "C" uint16_t __stdcall AOClassControl(RVsApiInstance*, uint32_t, tag_AdtInstDesc*, tag_AdtMsgParam);
extern "C" RVsLibEntry* __stdcall MainEntryPoint(RVsLibEntry* entry, uint32_t unused);

namespace {

const uint32_t kQueryAnswered = 8;
const uint32_t kVersionAnswer = 100;

// Releases what the library holds for the instance: its session and the
// session's children, then its share of the pool.
void Terminate(RVsApiInstance* instance)
{
    // Destructors of the session's children still give memory back, as AOEmbedded does with
    // RVBEFree, so the session must go before the pool does.
    if (AOSession* session = instance ? AOFindSession(instance) : nullptr)
        delete session;
    RVBEMemTerm();
}

// Puts an object result into the 32-bit place the caller gave.
void AnswerObject(uintptr_t place, AOmbra* object)
{
    // Null is stored too, so a caller can tell that no object was made.
    if (place)
        *reinterpret_cast<AOmbra**>(place) = object;
}

// The creating messages return 0 even when they make nothing; only the null left at the second
// argument shows it.
int32_t PrivateMessage(uint32_t message, uintptr_t arg1, uintptr_t arg2)
{
    switch (message) {
    case RVXMSG_EVALUATE: {
        auto* record = reinterpret_cast<const ObjextEvaluateMsg*>(arg1);
        if (!record)
            return 0;
        return AOEvaluate(record->instance, (uint16_t)record->kind, record->formula,
                          static_cast<AOEvalRecord*>(record->evalRecord));
    }
    case RVXMSG_SETSESSIONCONTEXT: {
        auto* record = reinterpret_cast<const ObjextSessionContextMsg*>(arg1);
        AOSession* session = record && record->instance ? SessionOf(record->instance) : nullptr;
        if (session)
            session->AOSetSessionContext(static_cast<AOAgentContext*>(record->agentContext), record->database);
        return 0;
    }
    case RVXMSG_CREATEDBOBJECT: {
        auto* record = reinterpret_cast<const ObjextDbObjectMsg*>(arg1);
        AOSession* session = record ? SessionOf(record->instance) : nullptr;
        AnswerObject(arg2, session && record->database ? new (session->instance) AODatabase(session, record->database)
                                                       : nullptr);
        return 0;
    }
    case RVXMSG_CREATEDBUNOPENED: {
        auto* record = reinterpret_cast<const ObjextDbUnopenedMsg*>(arg1);
        AOSession* session = record ? SessionOf(record->instance) : nullptr;
        AnswerObject(arg2, session ? session->AOSNewDatabase(record->server, record->file, false) : nullptr);
        return 0;
    }
    case RVXMSG_DESTROYUIDOCUMENT:
        AODestroyUIDocument(reinterpret_cast<AOmbra*>(arg1));
        return 0;
    case RVXMSG_CREATEDOCOBJECT:
        AnswerObject(arg2, AOCreateDocObject(reinterpret_cast<const ObjextDocObjectMsg*>(arg1)));
        return 0;
    default:
        return -1;
    }
}

int32_t __stdcall RvxMsgProc(uint32_t message, uintptr_t arg1, uintptr_t arg2)
{
    switch (message) {
    case RVXMSG_QUERY:
        return arg1 == kQueryAnswered ? -1 : 0;
    case RVXMSG_VERSION:
        // The answer goes into the second 32-bit word of the caller's record; the first is left
        // alone.
        if (arg1)
            reinterpret_cast<uint32_t*>(arg1)[1] = kVersionAnswer;
        return 0;
    case RVXMSG_INITIALIZE: {
        CoreStatus status = OSInit(0);
        // Returned before any class is registered, so the host sees the core's status unchanged.
        if (status)
            return status;
        // The cast extends the sign: low bits of 0xFFFF reach the host as -1.
        return (int16_t)NewRegisterClasses(reinterpret_cast<RVsApiInstance*>(arg1), reinterpret_cast<RVsModule>(arg2));
    }
    case RVXMSG_TERMINATE:
        // Must precede OSTerm, because the destructors it runs still call the core, for instance
        // to free verb lists.
        Terminate(reinterpret_cast<RVsApiInstance*>(arg1));
        OSTerm();
        return 0;
    // An ordinal without procedure answers null, so a caller cannot take the
    // answer for an address.
    case RVXMSG_GETPROC:
        if (arg2 == 1)
            return (int32_t)reinterpret_cast<uintptr_t>(&MainEntryPoint);
        if (arg2 == 2)
            return (int32_t)reinterpret_cast<uintptr_t>(&AOClassControl);
        return 0;
    case RVXMSG_FIRSTCLASS:
        return 1;
    case RVXMSG_CLASSCOUNT:
        return CLASS_COUNT;
    case RVXMSG_NEXTCLASS:
        // Steps through the class numbers and wraps: 0 gives 1, CLASS_COUNT - 1 gives CLASS_COUNT,
        // and CLASS_COUNT gives 1 again.
        return arg1 <= CLASS_COUNT - 1 ? (int32_t)arg1 + 1 : 1;
    default:
        return message >= RVXMSG_PRIVATE ? PrivateMessage(message, arg1, arg2) : -1;
    }
}

}  // namespace

// Fills the caller's own record, which must not be null, and returns that same pointer.
extern "C" RVsLibEntry* __stdcall MainEntryPoint(RVsLibEntry* entry, uint32_t)
{
    entry->version = RV_INTERFACE_VERSION;
    entry->msgProc = RvxMsgProc;
    return entry;
}
