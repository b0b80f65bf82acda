// The process-wide script state, its accessors, and the start and stop of the
// two script sessions; the run-time session's user-interface callbacks.
#include "internal.h"

#include <cstdio>
#include <cstring>

namespace {

// One copy per process (all null or 0 at load).
RVIUISession *runtimeSession;
// RVUIRavelInit takes a non-null value here to mean that both sessions are up, because this one is
// created last.
RVESession *ideSession;
OmbraIM *interfaceManager;
uint32_t scriptDebugMode;
CRVDDocument *currentDebugDoc;
CProgrammableObject *lastObjRaiseEvent;

const char kBackEndLibrary[] = "*RVXBE";
enum { BACKEND_LIBRARY_ID = 801 };

// Registers what every session knows: the back-end classes and the design elements.
CoreStatus FinishSession(RVIUISession *session)
{
    char library[64];
    snprintf(library, sizeof library, "%s", kBackEndLibrary);
    CoreStatus status = session->RegisterClassLibrary(library, BACKEND_LIBRARY_ID);
    if (status)
        return status;
    // The engine's 16-bit result is mapped to a CoreStatus only when it is not 0, so success stays
    // 0 for the caller.
    uint16_t result = RegisterUIClasses(session);
    return result ? RVMapRVIError(result) : 0;
}

// Allocates, opens and fills one session; it is stored only when all went well.
template <typename Session>
CoreStatus CreateScriptSession(Session **slot)
{
    Session *session = new Session();
    if (!session)
        return OSLocalGetLastError();
    CoreStatus status = session->SessionInit("Scripts", "None");
    if (!status)
        status = FinishSession(session);
    // The slot is left untouched on failure, so it stays null and RVUIRavelTerm does not delete
    // the same session again.
    if (status) {
        delete session;
        return status;
    }
    *slot = session;
    return 0;
}

// Which of the message box's button sets (1-5) and icons (16, 32, 48, 64) pass.
uint32_t BoxStyle(uint16_t style)
{
    // The low four bits choose the buttons, the next four the icon. Style 0x24 gives buttons 4 and
    // icon 32 and passes as 36; style 0x56 gives 6 and 80, both out of range, and becomes 0.
    uint32_t buttons = style & 0x0F;
    uint32_t icon = style & 0xF0;
    if (buttons < 1 || buttons > 5)
        buttons = 0;
    if (icon != 16 && icon != 32 && icon != 48 && icon != 64)
        icon = 0;
    return buttons | icon;
}

// 0 while a user-interface callback runs, 1 after it.
uint32_t callbackFinished = 1;

} // namespace

SCRIPTIDE_API RVIUISession *WINAPI RVUIGetRVISession(void) { return runtimeSession; }
SCRIPTIDE_API RVESession *WINAPI RVUIGetRVESession(void) { return ideSession; }
SCRIPTIDE_API uint32_t WINAPI RVUIGetScriptDebugMode(void) { return scriptDebugMode; }
SCRIPTIDE_API void WINAPI RVUISetScriptDebugMode(uint32_t mode) { scriptDebugMode = mode; }
SCRIPTIDE_API OmbraIM *WINAPI RVUIQueryInterfaceManager(void) { return interfaceManager; }
SCRIPTIDE_API CRVDDocument *WINAPI RVUIGetCurrentDebugDoc(void) { return currentDebugDoc; }
SCRIPTIDE_API void WINAPI RVUISetCurrentDebugDoc(CRVDDocument *document) { currentDebugDoc = document; }
SCRIPTIDE_API void WINAPI RVUISetLastObjRaiseEvent(CProgrammableObject *object) { lastObjRaiseEvent = object; }
SCRIPTIDE_API CProgrammableObject *WINAPI RVUIGetLastObjRaiseEvent(void) { return lastObjRaiseEvent; }

// Creates the manager on first use, where RVUIQueryInterfaceManager returns null instead.
// RVUIRavelTerm deletes it, so a pointer kept across that call dangles; a later call here makes a
// new one.
SCRIPTIDE_API OmbraIM *WINAPI RVUIGetInterfaceManager(void)
{
    if (!interfaceManager)
        interfaceManager = new OmbraIM();
    return interfaceManager;
}

SCRIPTIDE_API CoreStatus WINAPI RVUIRavelInit(void)
{
    // A second start does nothing. The test stands before the wait cursor is switched on, so that
    // each enable is matched by a disable.
    if (ideSession)
        return 0;
    QEMEnableWaitCursor();
    CoreStatus status = CreateScriptSession(&runtimeSession);
    if (!status)
        status = CreateScriptSession(&ideSession);
    // The first session may already exist when the second fails. Stopping here clears both
    // pointers, so a later call starts from the beginning.
    if (status)
        RVUIRavelTerm();
    QEMDisableWaitCursor();
    return status;
}

// Each pointer is tested and then set to null, so this can be called twice or after a start that
// got only halfway.
SCRIPTIDE_API CoreStatus WINAPI RVUIRavelTerm(void)
{
    if (interfaceManager) {
        delete interfaceManager;
        interfaceManager = nullptr;
    }
    if (runtimeSession) {
        delete runtimeSession;
        runtimeSession = nullptr;
    }
    if (ideSession) {
        delete ideSession;
        ideSession = nullptr;
    }
    return 0;
}

RVIUISession::RVIUISession() {}
RVIUISession::~RVIUISession() {}

// Answers the engine's requests that need the user interface. The codes handled here return 0;
// other codes go to the base class, whose result is passed on.
uint32_t RVIUISession::SubProcessCallback(uint16_t code, void *data, void *context)
{
    uint32_t result = 0;
    callbackFinished = 0;
    switch (code) {
    case 1:
    case 29:
        QEMDisplayError1(0, static_cast<const char *>(data));
        break;
    case 2:
        QEMBeep(16);
        break;
    case 20: {
        // {prompt, title, default text, -, result}
        void **record = static_cast<void **>(data);
        char buffer[256];
        // A null default text becomes an empty string, and one longer than 255 characters is cut
        // to fit with its terminator.
        snprintf(buffer, sizeof buffer, "%s", record[2] ? static_cast<const char *>(record[2]) : "");
        // The dialog takes the title before the prompt, the reverse of their order in the record.
        // The limit of 255 leaves one byte of the buffer for the terminator. The string made from
        // the buffer afterwards goes into the first four bytes of the fifth slot.
        QEMSimpleTEDialog(static_cast<const char *>(record[1]), static_cast<const char *>(record[0]), buffer, 255,
                          0);
        *reinterpret_cast<uint32_t *>(&record[4]) = RVIStringCreate(instance, buffer, 0xFFFF, 2);
        break;
    }
    case 21: {
        RVIMsgBoxRec *box = static_cast<RVIMsgBoxRec *>(data);
        // BoxStyle drops button and icon values outside the known sets before the box is shown,
        // and the answer is narrowed to the record's 16-bit field.
        box->answer = (uint16_t)QEMMessageBox(0, box->text, box->caption, BoxStyle(box->style), 1);
        break;
    }
    case 26:
    case 27:
        QEMPostStatus(static_cast<const char *>(data));
        break;
    default:
        result = RVISession::SubProcessCallback(code, data, context);
        break;
    }
    callbackFinished = 1;
    return result;
}
