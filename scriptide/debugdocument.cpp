// The debug document: the global object runs in the IDE engine in debug mode,
// agent scripts run under the debugger, and the debugger's commands resume,
// step or stop the paused script.
#include "internal.h"

#include "agentlib.h"
#include "debuggerpane.h"
#include "utilitiespane.h"

#include <cstring>

namespace {
// Drives scripts in the shared IDE session. Init opens a debugger for the document, then makes its
// thread and module set; RunScript turns a text handle into a script object, which AddScriptObject
// loads as the global object or queues with a module of its own. DebugScript hands a command to
// the engine and shows or hides the debugger window by the result. Session and current debug
// document are shared between documents, so a document claims them before it loads anything.
enum { STOP_QUESTION = 12111, ANSWER_NO = 7 };
}

CRVDDocument::CRVDDocument(CSubprogram *owner) : CRVUIDocument(owner), debugger(nullptr), docManager(nullptr), deskView(nullptr) {}

CRVDDocument::CRVDDocument(CSubprogram *owner, DESKVIEWDESC *view)
    : CRVUIDocument(owner), debugger(nullptr), docManager(nullptr), deskView(view)
{
}

CRVDDocument::~CRVDDocument()
{
    // The debugger goes while this document still exists, because its destructor writes to the
    // document's debugger field.
    if (debugger) {
        debugger->Destroy(1);
        delete debugger;
        debugger = nullptr;
    }
    if (OmbraIM *manager = RVUIQueryInterfaceManager())
        manager->RemoveDocManager(docManager);
    docManager = nullptr;
    // Nothing may keep pointing at a document that is gone.
    if (RVUIGetCurrentDebugDoc() == this)
        RVUISetCurrentDebugDoc(nullptr);
    LeaveIdeSession();
}

uint16_t CRVDDocument::Init(uint32_t id)
{
    documentId = id;
    uint16_t status = RVUIRavelInit();
    if (status)
        return status;
    RVESession *ide = RVUIGetRVESession();
    ide->documentMode = 2;
    session = ide;
    // A repeated Init keeps the debugger it already has.
    if (!debugger) {
        status = RVDebuggerOpen(this, &debugger);
        if (status)
            return status;
        // The debugger window's procedure finds its debugger through the current debug document,
        // so this directs the window's messages here.
        RVUISetCurrentDebugDoc(this);
        if (CDebuggerPaneSubprogram *pane = debugger->GetDebuggerPane())
            pane->SetDebugDoc(this);
    }
    // Current before the context is made, so that it is made for this document.
    ide->currentDocument = this;
    status = ide->CreateThread(&thread);
    if (status)
        return status;
    thread->context = id;
    thread->MakeCurrent();
    status = ide->CreateModuleSet(id);
    if (status) {
        // Leaves no half-made context behind: with a null thread, AddScriptObject refuses to work.
        ide->DestroyThread(thread);
        thread = nullptr;
        return status;
    }
    BecomeIdeCurrent();
    return 0;
}

uint16_t CRVDDocument::AddScriptObject(CProgrammableObject *object, int global, void *context)
{
    RVESession *ide = static_cast<RVESession *>(session);
    if (!ide || !thread || !object)
        return CORE_ERR_BADARG;
    ide->currentDocument = this;
    if (global) {
        ReplaceGlobalObject(object);
        MakeCurrent();
        // The object's address, as a 32-bit number, serves as its context id. For a queued object
        // the same number also names the module.
        thread->context = (uint32_t)(uintptr_t)object;
        ide->SetGlobalObject(object);
        ide->LoadObject((uint32_t)(uintptr_t)object, 1);
        return 0;
    }
    uint16_t status = SetRunContext(context, 0);
    if (status)
        return status;
    // An object already in the queue counts as added; going on would make a second module for it.
    if (ObjectInQueue(object, nullptr))
        return 0;
    char name[16];
    Chtoa((uint32_t)(uintptr_t)object, name);
    RVIModule *module = nullptr;
    status = ide->CreateModule(documentId, &module, name);
    if (status)
        return status;
    thread->context = (uint32_t)(uintptr_t)object;
    status = AppendEntry(object, module);
    // No queue entry took the module, so it has to be destroyed here.
    if (status)
        ide->DestroyModule(module);
    return status;
}

void CRVDDocument::MakeCurrent()
{
    BecomeIdeCurrent();
    RVUISetCurrentDebugDoc(this);
    CDebuggerPaneSubprogram *pane = debugger ? debugger->GetDebuggerPane() : nullptr;
    CUtilitiesPaneSubprogram *utilities = debugger ? debugger->GetUtilitiesPane() : nullptr;
    if (pane)
        pane->SetDebugDoc(this);
    // The shared panes show this document's panels again.
    if (docManager && pane)
        pane->SetContext(docManager->debuggerPanel, docManager);
    if (docManager && utilities)
        utilities->SetContext(docManager);
}

uint16_t CRVDDocument::RunScript(void *textHandle, char *, int16_t, uint16_t)
{
    CGenericScript *script = new CGenericScript(subprogram, deskView);
    if (!script)
        return OSLocalGetLastError();
    uint16_t status = script->Init();
    if (status) {
        delete script;
        return status;
    }
    MemHandle handle = (MemHandle)(uintptr_t)textHandle;
    // The argument is a memory handle, not a pointer, and its text can be read only while locked.
    // The length comes from the block's size and not from a terminator.
    void *text = OSLockObject(handle);
    uint32_t size = 0;
    status = text ? OSMemGetSize(handle, &size) : (CoreStatus)CORE_ERR_BADHANDLE;
    if (!status)
        status = script->SetCommonProperty(CLIENT_PROP_SOURCE, text, size);
    // The unlock waits until the property call has read the text, and it also runs when that call
    // failed.
    if (text)
        OSUnlockObject(handle);
    if (status) {
        delete script;
        return status;
    }
    status = AddScriptObject(script, 1, nullptr);
    // With the global argument set, AddScriptObject fails only in its first check, before it has
    // passed the object on, so nothing else holds the script deleted here.
    if (status)
        delete script;
    return status;
}

uint16_t CRVDDocument::DebugScript(uint16_t command)
{
    RVESession *ide = static_cast<RVESession *>(session);
    if (!ide)
        return CORE_ERR_BADARG;
    // Gives the client back its saved subprogram before the script moves on.
    if (debugger)
        debugger->RestoreContext();
    RVEsInstance *instance = ide->GetIDEInstance();
    uint32_t result;
    switch (command) {
    case 0:
        result = RVEDebugContinue(instance, documentId);
        break;
    case 1:
        result = RVEDebugStepOver(instance, documentId);
        break;
    case 2:
        result = RVEDebugStepInto(instance, documentId);
        break;
    case 3:
        result = RVEDebugStepExit(instance, documentId);
        break;
    case 4: {
        char question[120];
        OSLoadString(0, STOP_QUESTION, question, sizeof question);
        if (QEMMessageBox(0, question, nullptr, MB_YESNO, 1) == ANSWER_NO) {
            if (debugger)
                debugger->SetQuit(0);
            // A No is treated as if the engine had reported a pause, so the code below keeps the
            // debugger in front and returns 0.
            result = RVE_PAUSED_AT_ENTRY;
        } else {
            result = RVEDebugStop(instance, documentId);
        }
        break;
    }
    default:
        return 0;
    }
    HWND top = debugger ? QEMGetTopLevelWindow(debugger) : nullptr;
    // Both pause results keep the debugger visible. Any other result means that the script is no
    // longer paused, so the window is hidden and the main window is told.
    if (result == RVE_PAUSED || result == RVE_PAUSED_AT_ENTRY) {
        if (top)
            ShowWindow(top, SW_SHOW);
        QEMActivateSubprogram(debugger);
        // Still paused: that is no error.
        return 0;
    }
    if (top) {
        ShowWindow(top, SW_HIDE);
        // The client stays usable once the debugger is out of the way.
        QEMDisableEnableSubprograms(0, top);
    }
    // Posted, not sent, so this call does not wait for the main window to react.
    PostMessageA(QEMGetGlobalInfo()->mainWindow, QEM_MSG_SCRIPT_ENDED, 0, 0);
    return RVMapRVEError(result);
}
