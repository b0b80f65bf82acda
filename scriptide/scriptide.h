// scriptide.dll: the client's script sessions, script documents and IDE objects.
// The client (clientlib) calls these classes and functions; they are exported
// by ordinal through scriptide.def.
//
// Two sessions serve the whole process: the run-time session, in which the
// scripts of forms, fields, buttons and navigators run, and the IDE session,
// which also opens the IDE engine (rvpanes) for editing, compiling and
// debugging. RVUIRavelInit starts both; RVUIRavelTerm stops everything.
// Statuses are 16-bit: core statuses pass through; IDE engine results become
// string ids of the launcher's table through RVMapRVEError.
#pragma once

#include "clientfw.h"
#include "rviscript.h"
#include "rvpanes.h"
#include "rvstudio.h"

#ifdef SCRIPTIDE_BUILD
#define SCRIPTIDE_API extern "C"
#else
#define SCRIPTIDE_API extern "C" __declspec(dllimport)
#endif

class OmbraIM;
class CRVUIDocument;
class CRVDDocument;
class CIDESubprogram;
struct DESKVIEWDESC;

// Statuses of this library (ids of the launcher's string table).
enum {
    IDE_STS_BASE = 12032,         // "IDE"; engine error n (10-57) is IDE_STS_BASE + n
    IDE_ERR_NOT_IN_LIST = 12040,  // "Script Object not found in list."
    IDE_ERR_UNKNOWN = 12090,      // "Unknown Ravel Error."
    IDE_ERR_NO_OBJECT_CODE = 44883, // a compile that produced no object code
    IDE_ERR_NO_WINDOW = 1850        // a window could not be created
};

// Allocation through corelib's local allocator, for the objects that the
// client and the library create and delete on each other's behalf.
struct LocalAllocated {
    static void *operator new(size_t size) noexcept { return OSLocalAllocNoStatus((uint32_t)size); }
    static void *operator new(size_t size, void *place) noexcept { return place; }
    static void operator delete(void *block) noexcept { OSLocalFree(block); }
};

// The run-time session: user-interface requests of running scripts.
class RVIUISession : public RVISession, public LocalAllocated {
public:
    RVIUISession();
    ~RVIUISession() override;
    uint32_t SubProcessCallback(uint16_t code, void *data, void *context) override;
};

// The IDE session: a run-time session that also holds the IDE engine.
class RVESession : public RVIUISession {
public:
    RVESession();
    ~RVESession() override;
    uint32_t ProcessCallback(uint16_t code, void *data, void *context) override;
    uint32_t ProcessErrorMsg(uint32_t module, uint16_t a, uint16_t b, uint16_t line, const char *text,
                             void *extra) override;
    CoreStatus CreateThread(RVIThread **thread) override;
    // Deactivates an attached editor; with close, also closes its window.
    virtual void HideEditor(int close);

    // Opens the session and the IDE engine; a string id on failure.
    CoreStatus SessionInit(const char *name, const char *secondName);
    uint32_t ResumeIDE(uint32_t result);
    RVEsInstance *GetIDEInstance() { return ideInstance; }
    uint32_t GetDocID();
    void SetObjectQ(LOCAL_queue *queue) { objectQueue = queue; }
    void SetGlobalObject(CProgrammableObject *object) { globalObject = object; }
    // Loads an object into the IDE engine (debug: in debug mode); an engine result.
    uint32_t LoadObject(uint32_t object, int debug);
    uint32_t ProcessRVECallback(uint16_t command, void *data, void *result);

    RVEsInstance *ideInstance;
    LOCAL_queue *objectQueue;
    CProgrammableObject *globalObject;
    CRVUIDocument *currentDocument;
    char *nameBuffer;        // 80 bytes lent to the IDE engine between callbacks 7 and 8
    uint16_t documentMode;   // 1 edit document current, 2 debug document current
    CIDESubprogram *editorSubprogram;
    void *editorCloseCallback;
};

// An execution context of the IDE session whose runs may stop in the debugger.
class RVEThread : public RVIThread, public LocalAllocated {
public:
    RVEThread(RVESession *session, CRVUIDocument *document, uint32_t documentId);
    ~RVEThread() override;
    uint16_t Run(uint16_t flags) override;
    // Makes its document current first: a pause must be the debugger's business of that document.
    uint16_t RaiseEvent(uint32_t object, uint32_t eventId) override;

    RVESession *owner;
    CRVUIDocument *document; // the document it runs for (it lives no longer than the document)
    uint32_t documentId;
    uint32_t firstEvent; // 1 until a first event has paused in the debugger
};

// The growable memory-handle stream through which the IDE engine reads and
// writes an object's source text or object code.
class VStream : public LocalAllocated {
public:
    VStream(uint8_t write, uint8_t kind);
    virtual ~VStream();
    // Allocates the buffer (zeroed); 0 makes 4,096 bytes for a write stream and none for a read stream.
    virtual uint16_t InitStream(uint32_t size);
    uint16_t SetSize(uint32_t size);
    // Bytes written (write stream) or the buffer's size (read stream).
    uint32_t GetSize();
    MemHandle GetBufferHandle() { return buffer; }
    uint16_t Read(uint8_t *data, uint32_t wanted, uint32_t *got);
    uint16_t Write(const uint8_t *data, uint32_t length);
    uint32_t GetRefcon() { return refcon; }
    void SetRefcon(uint32_t value) { refcon = value; }

    uint8_t write;
    uint8_t kind; // 1 source text, 0 object code
    uint32_t refcon;
    MemHandle buffer;
    uint32_t size;
    uint32_t position;
};

// One programmable object of a document with its module (null in edit documents).
struct ScriptEntry {
    LOCAL_queue links;
    CProgrammableObject *object;
    RVIModule *module;
};

// The run-time document: the scripts of one design note in the run-time session.
class CRVUIDocument : public CRVIDocument, public LocalAllocated {
public:
    explicit CRVUIDocument(CSubprogram *subprogram);
    ~CRVUIDocument() override;
    virtual RVIModule *GetGlobalModule();
    virtual uint16_t Init(uint32_t id);
    virtual uint16_t AddScriptObject(CProgrammableObject *object, int global, void *context);
    virtual void MakeCurrent();

    uint16_t RemoveScriptObject(CProgrammableObject *object, int destroy);
    uint16_t GetObjectCount();
    // Fills room for GetObjectCount entries: the global object first.
    void GetObjects(CProgrammableObject **objects);
    uint16_t GetSelectableObject(CSelectableObject **object);
    int ObjectInQueue(CProgrammableObject *object, RVIModule **module);
    uint32_t GetDocumentId() const { return documentId; }

protected:
    ScriptEntry *FindEntry(CProgrammableObject *object);
    uint16_t AppendEntry(CProgrammableObject *object, RVIModule *module);
    void FreeEntry(ScriptEntry *entry);
    // Replaces the global object: reports a second one, deletes a different previous one.
    void ReplaceGlobalObject(CProgrammableObject *object);
    // Makes this the IDE session's current document, its object list the session's queue.
    void BecomeIdeCurrent();
    // The IDE session follows the document that acted last; it must not keep one that is gone.
    void LeaveIdeSession();

public:
    RVISession *session;
    uint32_t documentId;
    RVIThread *thread;
    LOCAL_queue objects;
    CProgrammableObject *globalObject;
    RVIModule *globalModule;
    CSubprogram *subprogram;
};

// The edit document: the object list of the IDE session, compiling and saving.
class CRVEDocument : public CRVUIDocument {
public:
    explicit CRVEDocument(CSubprogram *subprogram);
    ~CRVEDocument() override;
    uint16_t Init(uint32_t id) override;
    uint16_t AddScriptObject(CProgrammableObject *object, int global, void *context) override;
    void MakeCurrent() override;

    uint16_t SaveScript();
    uint16_t CompileScript(CProgrammableObject *object);
    void ClearObjects();
};

class CRVDebugger;
class OmbraDocManager;
class CDebuggerSelection;

// The debug document: runs the note's global object and agent scripts under
// the shared debugger window and carries out the debugger's commands.
class CRVDDocument : public CRVUIDocument {
public:
    explicit CRVDDocument(CSubprogram *subprogram);
    CRVDDocument(CSubprogram *subprogram, DESKVIEWDESC *deskView);
    ~CRVDDocument() override;
    uint16_t RunScript(void *textHandle, char *name, int16_t a, uint16_t b) override;
    uint16_t Init(uint32_t id) override;
    uint16_t AddScriptObject(CProgrammableObject *object, int global, void *context) override;
    // Current in the IDE session and as the debug document: the shared
    // debugger window's commands and panes then serve this document.
    void MakeCurrent() override;

    // Debugger command: 0 continue, 1 step over, 2 step into, 3 step exit,
    // 4 stop (asks first); a string id (0 when the script is paused or ended well).
    uint16_t DebugScript(uint16_t command);

    CRVDebugger *debugger;
    OmbraDocManager *docManager;
    DESKVIEWDESC *deskView;
};

// Process-wide debugger record: one "RV_DEBUGGER" window for every debug document.
struct DebuggerRecord {
    class CDebuggerPaneSubprogram *debuggerPane;
    class CUtilitiesPaneSubprogram *utilitiesPane;
    HWND splitter;
    HWND window;
    uint32_t focusedPane; // 1002 or 1003
    uint16_t useCount;
    CDebuggerSelection *selection;
};

// One debug document's hold on the shared debugger window.
class CRVDebugger : public CSubprogram, public LocalAllocated {
public:
    CRVDebugger();
    ~CRVDebugger() override;
    int QueryQuit() override;
    LRESULT SubMessageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    int TranslateChildMessage(MSG *message) override;
    void ActivateNotification(int active) override;
    void FocusNotification(int got, int save, void *record) override;
    uint16_t InstanceInit() override;
    void InstanceTerm() override;

    HWND GethWnd();
    CDebuggerPaneSubprogram *GetDebuggerPane();
    CUtilitiesPaneSubprogram *GetUtilitiesPane();
    CProgrammableObject *GetSelectedObject();
    void SetRefrence(CRVDDocument *document) { this->document = document; }
    void SetQuit(int allowed);
    void SaveContext();
    void RestoreContext();
    int CommandEnabled(uint16_t item);
    int CommonCommandEnabled(uint16_t id);
    int ProcessCommand(uint16_t item);
    int ProcessCommonCommand(uint16_t id);

    CRVDDocument *document;
    CSubprogram *savedSubprogram;
    uint32_t debuggerFlags; // bit 0 quit allowed, bit 1 a subprogram is saved
};

SCRIPTIDE_API uint16_t WINAPI RVDebuggerOpen(CRVDDocument *document, CRVDebugger **debugger);
SCRIPTIDE_API LRESULT WINAPI RVDebuggerStdWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The shared debugger record, null while no debugger window exists.
DebuggerRecord *RVDebuggerRecord();

// Process-wide state.
SCRIPTIDE_API RVIUISession *WINAPI RVUIGetRVISession(void);
SCRIPTIDE_API RVESession *WINAPI RVUIGetRVESession(void);
SCRIPTIDE_API CoreStatus WINAPI RVUIRavelInit(void);
SCRIPTIDE_API CoreStatus WINAPI RVUIRavelTerm(void);
SCRIPTIDE_API uint32_t WINAPI RVUIGetScriptDebugMode(void);
SCRIPTIDE_API void WINAPI RVUISetScriptDebugMode(uint32_t mode);
SCRIPTIDE_API OmbraIM *WINAPI RVUIGetInterfaceManager(void);
SCRIPTIDE_API OmbraIM *WINAPI RVUIQueryInterfaceManager(void);
SCRIPTIDE_API CRVDDocument *WINAPI RVUIGetCurrentDebugDoc(void);
SCRIPTIDE_API void WINAPI RVUISetCurrentDebugDoc(CRVDDocument *document);
SCRIPTIDE_API void WINAPI RVUISetLastObjRaiseEvent(CProgrammableObject *object);
SCRIPTIDE_API CProgrammableObject *WINAPI RVUIGetLastObjRaiseEvent(void);
// IDE engine result -> string id: 0 and 18 give 0, 10-57 give 12032 + e, others 12090.
SCRIPTIDE_API uint16_t WINAPI RVMapRVEError(uint32_t result);

// Design-element script classes (static class library "%RVIDE").
SCRIPTIDE_API FARPROC WINAPI UIResolveProc(DWORD unused, DWORD ordinal);
SCRIPTIDE_API uint16_t WINAPI QEBUTTONCLASSCONTROL(RVsApiInstance *instance, uint32_t message,
                                                  tag_AdtInstDesc *desc, tag_AdtMsgParam param);
SCRIPTIDE_API uint16_t WINAPI QEFORMCLASSCONTROL(RVsApiInstance *instance, uint32_t message, tag_AdtInstDesc *desc,
                                                tag_AdtMsgParam param);
SCRIPTIDE_API uint16_t WINAPI QEFIELDCLASSCONTROL(RVsApiInstance *instance, uint32_t message,
                                                 tag_AdtInstDesc *desc, tag_AdtMsgParam param);
SCRIPTIDE_API uint16_t WINAPI QEVIEWCLASSCONTROL(RVsApiInstance *instance, uint32_t message, tag_AdtInstDesc *desc,
                                                tag_AdtMsgParam param);
SCRIPTIDE_API uint16_t WINAPI QENAVOBJCLASSCONTROL(RVsApiInstance *instance, uint32_t message,
                                                  tag_AdtInstDesc *desc, tag_AdtMsgParam param);
// Registers the design-element classes, then scriptui's, in a session; an engine result.
uint16_t RegisterUIClasses(RVIUISession *session);

// Event ids of the design-element classes.
enum { UI_EVENT_CLICK = 202, UI_EVENT_OPENING = 203, UI_EVENT_CLOSING = 204, UI_EVENT_ENTERING = 205,
       UI_EVENT_EXITING = 206, UI_EVENT_RECALC = 207, UI_EVENT_NAV_CLICK = 212 };
