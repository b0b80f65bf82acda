// The design-element script classes Button, Form, Field and Navigator: their
// registration as the static class library "%RVIDE", the resolver of their
// class controls, and the controls, which hand the engine the object that
// raised the current event.
#include "internal.h"

#include "rvsupport.h"
#include "scriptui.h"

#include <cstring>

namespace {

// Registers four script classes with the session and supplies the controls that serve them.
// RegisterUIClasses names the static library together with UIResolveProc, reloads the event names,
// then turns the rows of kClasses into descriptors and registers them one by one. A row ties a
// class number to a control and an ordinal; UIResolveProc maps the ordinal to the function, and
// the function passes the same number to ClassControl, which checks it against the instance. The
// descriptors point into static name and event tables, so what they refer to outlives the call.
const char kLibrary[] = "%RVIDE";
enum { EVENT_NAME_SIZE = 16, CLASS_GUID_LIBRARY = 0x16 };

// Fills slot 0, so that a class number from 1 to 5 indexes the tables below without an offset.
const GUID kNoClass = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID kClassIds[6] = {kNoClass,
                           RV_CLASS_GUID(CLASS_GUID_LIBRARY, 1),
                           RV_CLASS_GUID(CLASS_GUID_LIBRARY, 2),
                           RV_CLASS_GUID(CLASS_GUID_LIBRARY, 3),
                           RV_CLASS_GUID(CLASS_GUID_LIBRARY, 4),
                           RV_CLASS_GUID(CLASS_GUID_LIBRARY, 5)};
const GUID *const kClassIdTable[6] = {&kClassIds[0], &kClassIds[1], &kClassIds[2],
                                      &kClassIds[3], &kClassIds[4], &kClassIds[5]};

// Event names, reloaded from the launcher's strings on every registration.
enum { NAME_CLICK, NAME_OPENING, NAME_CLOSING, NAME_ENTERING, NAME_EXITING, NAME_RECALC, NAME_COUNT };
// Listed in the order of the NAME_ constants, because one index picks both the id here and the
// text in eventNames: NAME_CLOSING is 2 and loads 12094.
const uint16_t kNameIds[NAME_COUNT] = {12091, 12093, 12094, 12095, 12096, 12097};
char eventNames[NAME_COUNT][EVENT_NAME_SIZE];

struct EventSpec {
    // An index into eventNames, not a string id.
    int name;
    uint32_t id;
};
struct ClassSpec {
    const char *name;
    // Must equal the number the row's control passes to ClassControl, which uses it as an index
    // into kClassIds.
    uint16_t number;
    const char *control;
    // Needs a case of its own in UIResolveProc, which otherwise answers null.
    uint16_t resolveOrdinal;
    EventSpec events[3];
    uint16_t eventCount;
};
// A new row also needs a row in eventTables, which has room for four classes of three events.
const ClassSpec kClasses[] = {
    {"Button", 1, "QEBUTTONCLASSCONTROL", 1114, {{NAME_CLICK, UI_EVENT_CLICK}}, 1},
    {"Form", 2, "QEFORMCLASSCONTROL", 1115, {{NAME_OPENING, UI_EVENT_OPENING}, {NAME_CLOSING, UI_EVENT_CLOSING}}, 2},
    {"Field", 3, "QEFIELDCLASSCONTROL", 1116,
     {{NAME_ENTERING, UI_EVENT_ENTERING}, {NAME_EXITING, UI_EVENT_EXITING}, {NAME_RECALC, UI_EVENT_RECALC}}, 3},
    {"Navigator", 5, "QENAVOBJCLASSCONTROL", 1119, {{NAME_CLICK, UI_EVENT_NAV_CLICK}}, 1},
};

// Process-wide event tables, zeroed and refilled on every registration.
tag_AdtEventDescr eventTables[4][3];

// The common body of the five class controls.
uint16_t ClassControl(uint16_t classNo, RVsApiInstance *instance, uint32_t message, tag_AdtInstDesc *desc)
{
    // The null test comes first so that memcmp is not given a null descriptor.
    if (!desc || memcmp(&desc->classId, &kClassIds[classNo], sizeof(GUID)) != 0)
        AssertFailed("IsEqualGUID(pInstDesc->classId, *ClassIdTable[classNo])", IDE_MODULE_UICLASS);
    if (!RVIRefConGet(instance))
        AssertFailed("(pSession = (PRVISession)RVIRefConGet(hInst)) != 0L", IDE_MODULE_UICLASS);
    // Only this message stores anything; desc is tested again so that a descriptor already
    // reported as null is not written through.
    if (message == RVICMSG_QUERYOBJECT && desc)
        desc->object = RVUIGetLastObjRaiseEvent();
    return 0;
}

} // namespace

uint16_t RegisterUIClasses(RVIUISession *session)
{
    VXSLMDefineStaticLib(0, kLibrary, UIResolveProc);
    for (int i = 0; i < NAME_COUNT; i++)
        OSLoadString(0, kNameIds[i], eventNames[i], EVENT_NAME_SIZE);
    tag_RVIClassRegDesc desc;
    for (size_t c = 0; c < sizeof kClasses / sizeof kClasses[0]; c++) {
        const ClassSpec &entry = kClasses[c];
        memset(eventTables[c], 0, sizeof eventTables[c]);
        for (uint16_t e = 0; e < entry.eventCount; e++) {
            eventTables[c][e].name = eventNames[entry.events[e].name];
            eventTables[c][e].eventId = entry.events[e].id;
        }
        // One descriptor serves all rows, so it is cleared to keep values of the row before out of
        // this one.
        memset(&desc, 0, sizeof desc);
        desc.version = 2;
        desc.className = entry.name;
        desc.classNo = entry.number;
        desc.hundred = 100;
        desc.eventCount = entry.eventCount;
        desc.events = eventTables[c];
        uint16_t result = session->RegisterOneClass(RVREGNAME_WITH_ORDINAL, kLibrary, entry.control,
                                                    entry.resolveOrdinal, &desc, kClassIdTable);
        // The first failure ends the registration: later rows and RVXUIRegisterClasses are not
        // reached.
        if (result)
            return result;
    }
    return RVXUIRegisterClasses(session);
}

// Finds a class control by its ordinal, which must match resolveOrdinal in kClasses. Zero is
// reported as a failed assertion and, like an unknown number, gives null.
SCRIPTIDE_API FARPROC WINAPI UIResolveProc(DWORD, DWORD ordinal)
{
    switch (ordinal) {
    case 0:
        AssertFailed("fsProcOrd != 0", IDE_MODULE_RESOLVE);
        return nullptr;
    case 1114:
        return reinterpret_cast<FARPROC>(reinterpret_cast<void *>(QEBUTTONCLASSCONTROL));
    case 1115:
        return reinterpret_cast<FARPROC>(reinterpret_cast<void *>(QEFORMCLASSCONTROL));
    case 1116:
        return reinterpret_cast<FARPROC>(reinterpret_cast<void *>(QEFIELDCLASSCONTROL));
    case 1118:
        return reinterpret_cast<FARPROC>(reinterpret_cast<void *>(QEVIEWCLASSCONTROL));
    case 1119:
        return reinterpret_cast<FARPROC>(reinterpret_cast<void *>(QENAVOBJCLASSCONTROL));
    default:
        return nullptr;
    }
}

SCRIPTIDE_API uint16_t WINAPI QEBUTTONCLASSCONTROL(RVsApiInstance *instance, uint32_t message,
                                                  tag_AdtInstDesc *desc, tag_AdtMsgParam)
{
    return ClassControl(1, instance, message, desc);
}

SCRIPTIDE_API uint16_t WINAPI QEFORMCLASSCONTROL(RVsApiInstance *instance, uint32_t message, tag_AdtInstDesc *desc,
                                                tag_AdtMsgParam)
{
    return ClassControl(2, instance, message, desc);
}

SCRIPTIDE_API uint16_t WINAPI QEFIELDCLASSCONTROL(RVsApiInstance *instance, uint32_t message,
                                                 tag_AdtInstDesc *desc, tag_AdtMsgParam)
{
    return ClassControl(3, instance, message, desc);
}

SCRIPTIDE_API uint16_t WINAPI QEVIEWCLASSCONTROL(RVsApiInstance *instance, uint32_t message, tag_AdtInstDesc *desc,
                                                tag_AdtMsgParam)
{
    return ClassControl(4, instance, message, desc);
}

SCRIPTIDE_API uint16_t WINAPI QENAVOBJCLASSCONTROL(RVsApiInstance *instance, uint32_t message,
                                                  tag_AdtInstDesc *desc, tag_AdtMsgParam)
{
    return ClassControl(5, instance, message, desc);
}
