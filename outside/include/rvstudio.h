// The script language's IDE interface classes (rvstudio.dll): abstract bases
// that the IDE engine calls and the client's IDE objects implement. Only the
// interface-object base, the interface manager, document objects, document
// managers and panels are here so far.
//
// The stand-in records every event an object sends the engine ("Ev..." calls)
// in one process-wide log, in order, as "<event> <arguments>"; see RVEIcEventLog.
#pragma once

#include <windows.h>

#include <stdint.h>

#ifdef RVSTUDIO_BUILD
#define RVSTUDIO_CLASS __declspec(dllexport)
#define RVSTUDIO_IMPORT dllexport
#else
#define RVSTUDIO_CLASS __declspec(dllimport)
#define RVSTUDIO_IMPORT dllimport
#endif

struct RVEsIntMgrSess;
struct RVEsInstance;
struct RVsApiInstance;
class RVEIcClInterfaceManager;
class RVEIcClDocumentManager;

// The engine session of an interface manager: what the IDE engine is opened with.
struct RVEsIntMgrSess {
    uint32_t magic; // 'IMGR'
    RVEIcClInterfaceManager *manager;
};

// Base of every interface object. The type queries answer null unless the
// object is of that kind.
class RVSTUDIO_CLASS RVEIcClInterfaceObject {
public:
    RVEIcClInterfaceObject();
    explicit RVEIcClInterfaceObject(RVEsIntMgrSess *session);
    virtual ~RVEIcClInterfaceObject();
    virtual uint32_t RaiseEventInternal(uint32_t event, void *data);
    virtual void SetAdtInternal(void *adt);
    virtual RVsApiInstance *RVIInst();
    virtual RVEsInstance *RVEInst();
    virtual RVEsIntMgrSess *Session();
    virtual void *GetAdt();
    virtual uint32_t RaiseError(uint32_t error);
    virtual void *UserData();
    virtual void SetUserData(void *data);
    virtual RVEIcClInterfaceObject *AsInterfaceObject();
    virtual RVEIcClInterfaceManager *AsInterfaceManager();
    virtual void *AsDocumentObject();
    virtual RVEIcClDocumentManager *AsDocumentManager();
    virtual void *AsPanel();
    virtual void *AsIndexedItemList();
    virtual void *AsMultiLineText();
    virtual void *AsBreakpointText();
    virtual void *AsOutline();
    virtual void *AsTextInputStream();
    virtual void *AsEditorPanel();
    virtual void *AsScriptEditor();
    virtual void *AsErrorList();
    virtual void *AsDebuggerPanel();
    virtual void *AsScriptDebugger();
    virtual void *AsStackList();
    virtual void *AsVariablesPanel();
    virtual void *AsVariablesOutline();
    virtual void *AsBreakpointsPanel();
    virtual void *AsBreakpointsList();
    virtual void *AsScratchPadPanel();
    virtual void *AsScratchPad();
    virtual void *AsBrowserPanel();
    virtual void *AsBrowserOutline();
    virtual void *AsBrowserList();

    // The engine instances this object works with (set when the IDE engine opens).
    static void SetInstances(RVEsIntMgrSess *session, RVsApiInstance *runtime, RVEsInstance *ide);

protected:
    RVEsIntMgrSess *session_;
    void *adt_;
    void *userData_;
};

// The interface manager: one per process; its engine session is made by the base.
class RVSTUDIO_CLASS RVEIcClInterfaceManager : public virtual RVEIcClInterfaceObject {
public:
    RVEIcClInterfaceManager();
    ~RVEIcClInterfaceManager() override;
    RVEIcClInterfaceManager *AsInterfaceManager() override;
    RVEsIntMgrSess *Session() override;
    virtual uint32_t Initialize();
    virtual uint32_t GetRegNameType();
    virtual RVEIcClDocumentManager *CreateDocumentManager(uint32_t document, uint32_t unused, uint32_t mode);
    virtual void DocumentEndDebugging(RVEIcClDocumentManager *manager);
    virtual uint32_t Capabilities();
    // Events to the engine (recorded by the stand-in: see EventCount).
    virtual uint32_t EvDocumentCreateEditor(uint32_t document);
    virtual uint32_t EvDocumentManagerDestroy(uint32_t document);
    virtual uint32_t EvDocumentDeleted(uint32_t document);
    virtual uint32_t EvObjectQueryDefault(uint32_t document, void **object);

    // How many events of each kind went to the engine: 0 create editor, 1 manager destroy, 2 deleted, 3 query default.
    uint32_t EventCount(int kind) const;
    // The object EvObjectQueryDefault answers (null at first).
    void SetDefaultObject(void *object) { defaultObject_ = object; }

private:
    RVEsIntMgrSess own_;
    uint32_t events_[4];
    void *defaultObject_;
};

// An object that belongs to one document of the engine.
class RVSTUDIO_CLASS RVEIcClDocumentObject : public virtual RVEIcClInterfaceObject {
public:
    RVEIcClDocumentObject(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClDocumentObject() override;
    void *AsDocumentObject() override;
    virtual uint32_t DocumentID();
    virtual void SetDocumentIDInternal(uint32_t document);

protected:
    uint32_t documentId_;
};

class RVEIcClEditorPanel;
class RVEIcClDebuggerPanel;
class RVEIcClScratchPadPanel;
class RVEIcClBreakpointsPanel;
class RVEIcClVariablesPanel;
class RVEIcClBrowserPanel;

// The document manager: the panels of one document and its sections (events) and objects.
class RVSTUDIO_CLASS RVEIcClDocumentManager : public virtual RVEIcClDocumentObject {
public:
    RVEIcClDocumentManager(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClDocumentManager() override;
    RVEIcClDocumentManager *AsDocumentManager() override;
    virtual RVEIcClEditorPanel *EditorPanel() = 0;
    virtual RVEIcClDebuggerPanel *DebuggerPanel() = 0;
    virtual RVEIcClScratchPadPanel *ScratchPadPanel() = 0;
    virtual RVEIcClBreakpointsPanel *BreakpointsPanel() = 0;
    virtual RVEIcClVariablesPanel *VariablesPanel() = 0;
    virtual RVEIcClBrowserPanel *BrowserPanel() = 0;
    virtual uint32_t EnumerateSectionItem(uint32_t flags, const char *name, void *object) = 0;
    virtual uint32_t AddSectionItem(uint32_t flags, const char *name) = 0;
    virtual uint32_t RemoveSectionItem(const char *name) = 0;
    virtual uint32_t FindSectionItem(const char *name) = 0;
    virtual uint32_t IsSectionOkToAdd(const char *name) = 0;
    virtual uint32_t SetCurrentSection(const char *name) = 0;
    virtual void *GetFirstSection() = 0;
    virtual void *GetLastSection() = 0;
    virtual void *GetNextSection(void *section) = 0;
    virtual void *GetPrevSection(void *section) = 0;
    virtual uint32_t SetCurrentObject(void *object) = 0;
    virtual void *GetFirstObject() = 0;
    virtual void *GetLastObject() = 0;
    virtual void *GetNextObject(void *object) = 0;
    virtual void *GetPrevObject(void *object) = 0;
    virtual uint32_t Enable() = 0;
    virtual uint32_t Show(uint32_t kind, uint32_t unused) = 0;
    virtual uint32_t UndoEnabledPref() = 0;
    virtual uint32_t OptionDeclarePref() = 0;
    virtual uint32_t UndoLevelsPref() = 0;
    virtual uint32_t TabWidthPref() = 0;
    virtual uint32_t PrettyPrintingEnabledPref() = 0;
    virtual uint32_t EvSectionNextScript();
    virtual uint32_t EvSectionPrevScript();
    virtual uint32_t EvSectionSetCurrent(uint32_t name);
    virtual uint32_t EvSectionSaveCurrent();
    virtual uint32_t EvSectionQueryDefault(uint32_t *name);
    virtual uint32_t EvSectionItemsEnumerate(uint32_t kind, uint32_t zero);
    virtual uint32_t EvSectionHasScript(uint32_t name);
    virtual uint32_t EvSectionRemove(uint32_t name);
    virtual uint32_t EvSectionAdd(uint32_t name);
    virtual uint32_t EvObjectSetCurrent(void *object);
    virtual uint32_t EvObjectSaveCurrent();
    virtual uint32_t EvTextFind();
    virtual uint32_t EvTextUndo();
    virtual uint32_t EvTextRedo();
    virtual uint32_t EvTextRedoAll();
    virtual uint32_t EvTextUndoState();
    virtual uint32_t EvFileImport();
    virtual uint32_t EvFileExport();
    virtual uint32_t EvBreakpointSetAll(uint32_t action);
    virtual uint32_t EvBreakpointStateAll();
    virtual uint32_t EvDebugContext();
    virtual uint32_t EvPreferencesChanged();
};

// A panel of a document manager.
class RVSTUDIO_CLASS RVEIcClPanel : public virtual RVEIcClDocumentObject {
public:
    RVEIcClPanel(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClPanel() override;
    void *AsPanel() override;
    virtual RVEIcClDocumentManager *DocumentManager() = 0;
    virtual uint32_t IsActive() = 0;
    virtual uint32_t Show() = 0;
    virtual uint32_t EvDeactivate();
    virtual uint32_t EvActivated();
    virtual uint32_t EvGetHelpContext();
};

class RVEIcClScriptEditor;
class RVEIcClErrorList;
class RVEIcClBrowserOutline;
class RVEIcClBrowserList;
class RVEIcClScriptDebugger;
class RVEIcClStackList;
class RVEIcClBreakpointsList;
class RVEIcClScratchPad;
class RVEIcClVariablesOutline;

// The panel kinds; the engine reaches their children (the list, outline and
// text objects) through the accessors, which answer null for a missing child.
#define RVSTUDIO_PANEL(Name, Query, Accessors)                                      \
    class RVSTUDIO_CLASS Name : public virtual RVEIcClPanel {                     \
    public:                                                                         \
        Name(RVEsIntMgrSess *session, uint32_t document);                         \
        ~Name() override;                                                           \
        void *Query() override;                                                     \
        Accessors                                                                   \
    }
RVSTUDIO_PANEL(RVEIcClEditorPanel, AsEditorPanel,
               virtual RVEIcClScriptEditor *ScriptEditor(); virtual RVEIcClErrorList *ErrorList(););
RVSTUDIO_PANEL(RVEIcClBrowserPanel, AsBrowserPanel,
               virtual RVEIcClBrowserOutline *BrowserOutline(); virtual RVEIcClBrowserList *BrowserList(););
RVSTUDIO_PANEL(RVEIcClDebuggerPanel, AsDebuggerPanel,
               virtual RVEIcClScriptDebugger *ScriptDebugger(); virtual RVEIcClStackList *StackList(););
RVSTUDIO_PANEL(RVEIcClBreakpointsPanel, AsBreakpointsPanel, virtual RVEIcClBreakpointsList *BreakpointsList(););
RVSTUDIO_PANEL(RVEIcClScratchPadPanel, AsScratchPadPanel, virtual RVEIcClScratchPad *ScratchPad(););
RVSTUDIO_PANEL(RVEIcClVariablesPanel, AsVariablesPanel, virtual RVEIcClVariablesOutline *VariablesOutline(););
#undef RVSTUDIO_PANEL

extern "C" {
// The event log: how many events, the text of event `index` (cut to size - 1), clearing it.
__declspec(RVSTUDIO_IMPORT) uint32_t __stdcall RVEIcEventCount(void);
__declspec(RVSTUDIO_IMPORT) BOOL __stdcall RVEIcEventText(uint32_t index, char *buffer, uint32_t size);
__declspec(RVSTUDIO_IMPORT) void __stdcall RVEIcEventClear(void);
// Appends an event to the log (the bases call it; so may derived objects for their own events).
__declspec(RVSTUDIO_IMPORT) void __cdecl RVEIcEventRecord(const char *format, ...);

// Where the events go after the log: the IDE engine installs a hook (null
// removes it) that gets the sending object, the event's name, its two number
// arguments and its pointer argument, and answers the event's result. The
// events passed on: the document manager's EvSectionSetCurrent,
// EvSectionQueryDefault (out: the name string), EvSectionItemsEnumerate,
// EvObjectSetCurrent (out: the object), EvBreakpointSetAll; the lists'
// EvCurrentItemChanged; EvBreakpointSetAction of breakpoint texts (first,
// last; after the states changed) and of the breakpoints list (index, action);
// EvVariableValueTextSet (out: the item, after its value changed).
typedef uint32_t(__stdcall *RVEIcEngineHook)(RVEIcClInterfaceObject *from, const char *event, uint32_t a,
                                             uint32_t b, void *out);
__declspec(RVSTUDIO_IMPORT) void __stdcall RVEIcSetEngineHook(RVEIcEngineHook hook);
}

// ---- Lists, outlines and texts ----

// A list of items with 32-bit data, kept by the client's list or combo boxes.
class RVSTUDIO_CLASS RVEIcClIndexedItemList : public virtual RVEIcClDocumentObject {
public:
    RVEIcClIndexedItemList(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClIndexedItemList() override;
    void *AsIndexedItemList() override;
    virtual void Clear() = 0;
    virtual int InsertItem(const char *text, int index) = 0;
    virtual int AppendItem(const char *text) = 0;
    virtual void RemoveItem(int index) = 0;
    virtual void ChangeItem(const char *text, int index) = 0;
    virtual short ChangeInProgress() = 0;
    virtual void SetChangeInProgress(short on) = 0;
    virtual int CurrentItem() = 0;
    virtual void SetCurrentItem(int index) = 0;
    virtual int Size() = 0;
    virtual void SetItemEnabled(int index, short enabled) = 0;
    virtual short FindItem(uint32_t data, int *index) = 0;
    virtual void SetItemData(uint32_t data, int index) = 0;
    virtual uint32_t ItemData(int index) = 0;
    virtual uint32_t EvCurrentItemChanged();
    virtual uint32_t EvCurrentItemSelected();
};

#define RVSTUDIO_LIST(Name, Query)                                                  \
    class RVSTUDIO_CLASS Name : public virtual RVEIcClIndexedItemList {           \
    public:                                                                         \
        Name(RVEsIntMgrSess *session, uint32_t document);                         \
        ~Name() override;                                                           \
        void *Query() override;                                                     \
    }
RVSTUDIO_LIST(RVEIcClErrorList, AsErrorList);
RVSTUDIO_LIST(RVEIcClBrowserList, AsBrowserList);
RVSTUDIO_LIST(RVEIcClStackList, AsStackList);
#undef RVSTUDIO_LIST

class RVSTUDIO_CLASS RVEIcClBreakpointsList : public virtual RVEIcClIndexedItemList {
public:
    RVEIcClBreakpointsList(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClBreakpointsList() override;
    void *AsBreakpointsList() override;
    virtual uint32_t GetState(int index) = 0;
    virtual uint32_t EvBreakpointSetAction(int index, uint32_t action);
    virtual uint32_t EvBreakpointState(int index, uint32_t *state);
};

// Multi-line script text. Strings given to the engine are engine strings of
// the run-time instance (RVIStringCreate); the engine releases them.
class RVSTUDIO_CLASS RVEIcClMultiLineText : public virtual RVEIcClDocumentObject {
public:
    RVEIcClMultiLineText(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClMultiLineText() override;
    void *AsMultiLineText() override;
    virtual void DeleteLines(uint16_t first, uint16_t last) = 0;
    virtual void ReplaceLines(uint16_t first, uint16_t last, const char *text, short modified) = 0;
    virtual void SetCursor(uint16_t line, uint16_t column) = 0;
    virtual void GetCursor(uint16_t *line, uint16_t *column) = 0;
    virtual uint32_t GetLine(uint16_t line) = 0;
    virtual uint16_t GetLineNo(uint32_t offset) = 0;
    virtual uint32_t Text() = 0;
    virtual void SetText(const char *text) = 0;
    virtual uint32_t TextLength() = 0;
    virtual void SetSelText(const char *text) = 0;
    virtual uint32_t SelText() = 0;
    virtual uint32_t SelLength() = 0;
    virtual void SetSelLength(uint32_t length) = 0;
    virtual uint32_t SelStart() = 0;
    virtual void SetSelStart(uint32_t start) = 0;
    virtual uint32_t CurrentWord() = 0;
    virtual uint16_t CurrentLine() = 0;
    virtual void SetCurrentLine(uint16_t line) = 0;
    virtual short ReadOnly() = 0;
    virtual uint16_t TabSize() = 0;
    virtual void SetTabSize(uint16_t size) = 0;
    virtual short Modified() = 0;
    virtual uint32_t EvEmpty();
};

class RVSTUDIO_CLASS RVEIcClScratchPad : public virtual RVEIcClMultiLineText {
public:
    RVEIcClScratchPad(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClScratchPad() override;
    void *AsScratchPad() override;
    virtual uint32_t EvExecute();
};

// Breakpoint marks of a script text. The stand-in engine keeps each line's
// state (0 none, 2 disabled, 4 set): an action sets it (1 clear, 2 disable,
// 4 set) and is answered with SetBreakpoint for every line it touched.
class RVSTUDIO_CLASS RVEIcClBreakpointText : public virtual RVEIcClMultiLineText {
public:
    RVEIcClBreakpointText(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClBreakpointText() override;
    void *AsBreakpointText() override;
    virtual void ClearBreakpoints() = 0;
    virtual void SetBreakpoint(uint16_t line, uint32_t state) = 0;
    virtual void ClearCurrentBreakpoint() = 0;
    virtual void SetCurrentBreakpoint(uint16_t line) = 0;
    virtual uint32_t EvBreakpointSetAction(uint16_t first, uint16_t last, uint32_t action);
    virtual uint32_t EvBreakpointEnable();
    virtual uint32_t EvBreakpointState(uint16_t first, uint16_t last, uint32_t *state);
    virtual uint32_t EvSyntaxInfoFetch();

private:
    void *states_; // line -> state
};

class RVSTUDIO_CLASS RVEIcClScriptEditor : public virtual RVEIcClMultiLineText {
public:
    RVEIcClScriptEditor(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClScriptEditor() override;
    void *AsScriptEditor() override;
    virtual uint32_t FlushChanges() = 0;
    virtual uint32_t EvSplitLine(uint16_t line, uint32_t before, uint32_t after);
    virtual uint32_t EvJoinLines(uint16_t line, uint32_t first, uint32_t second);
    virtual uint32_t EvModifyLine(uint16_t line, uint32_t text);
    virtual uint32_t EvReplaceLines(uint16_t first, uint16_t last, uint32_t firstText, uint32_t lastText);
    virtual uint32_t EvReplaceLinesFromStream();
    virtual uint32_t EvDeleteLines(uint16_t first, uint16_t last);
    virtual uint32_t EvInsertLine();
};

class RVSTUDIO_CLASS RVEIcClScriptDebugger : public virtual RVEIcClMultiLineText {
public:
    RVEIcClScriptDebugger(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClScriptDebugger() override;
    void *AsScriptDebugger() override;
    virtual void SetTopOfStackLine(uint16_t line) = 0;
    virtual void ClearTopOfStackLine() = 0;
    virtual void SetStackPositionLine(uint16_t line) = 0;
    virtual void ClearStackPositionLine() = 0;
};

// A tree of engine items shown in the client's outline control. The stand-in
// engine holds the tree itself (AddModelItem): enumerating a container calls
// EnumerateContainerItem for each child, positions count children from 1.
class RVSTUDIO_CLASS RVEIcClOutline : public virtual RVEIcClDocumentObject {
public:
    RVEIcClOutline(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClOutline() override;
    void *AsOutline() override;
    virtual short ClearTabStops() = 0;
    virtual void AddTabStop(unsigned value) = 0;
    virtual void Invalidate(short refill) = 0;
    virtual void EnumerateContainerItem(uint32_t handle, uint32_t flags, unsigned level, uint32_t data) = 0;
    virtual void GetCurrentItem(uint32_t *handle, unsigned *position) = 0;
    virtual uint32_t EvContainerItemsEnumerate(uint32_t handle, unsigned level);
    virtual uint32_t EvItemTextFetch(uint32_t parent, unsigned position, uint32_t *string);
    virtual uint32_t EvContainerItemRemove(uint32_t handle);

    // The model: a child of `parent` (0 = root) with its handle (0: a leaf without
    // one), its text, its value and its item flags (bit 0 pastable, bit 1 editable).
    void AddModelItem(uint32_t parent, uint32_t handle, const char *text, const char *value, uint32_t flags);
    // The model item at (parent, position); null when none.
    struct ModelItem {
        uint32_t parent, handle, flags;
        char text[64], value[64];
    };
    ModelItem *FindModelItem(uint32_t parent, unsigned position);
    // Empties the model (the engine refills it at each pause).
    void ClearModel();

private:
    void *model_;
};

class RVSTUDIO_CLASS RVEIcClBrowserOutline : public virtual RVEIcClOutline {
public:
    RVEIcClBrowserOutline(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClBrowserOutline() override;
    void *AsBrowserOutline() override;
    // The text to paste for an item: its value.
    virtual uint32_t EvPasteTextFetch(uint32_t parent, unsigned position, uint32_t *string);
};

class RVSTUDIO_CLASS RVEIcClVariablesOutline : public virtual RVEIcClOutline {
public:
    RVEIcClVariablesOutline(RVEsIntMgrSess *session, uint32_t document);
    ~RVEIcClVariablesOutline() override;
    void *AsVariablesOutline() override;
    virtual uint32_t EvVariableValueTextFetch(uint32_t parent, unsigned position, uint32_t zero, uint32_t *string);
    virtual uint32_t EvVariableValueTextSet(uint32_t parent, unsigned position, uint32_t string);
};
