// The IDE objects that the IDE engine drives: the interface manager, one
// document manager per script document the IDE works on, and the panels of
// each manager's mode (editing: editor and browser; debugging: debugger,
// breakpoints, scratch pad and variables).
#pragma once

#include "scriptide.h"

class OmbraDocManager;
class CActionPaneSubprogram;

// One per process, from RVUIGetInterfaceManager to RVUIRavelTerm.
class OmbraIM : public RVEIcClInterfaceManager, public LocalAllocated {
public:
    OmbraIM();
    ~OmbraIM() override;
    uint32_t GetRegNameType() override;
    RVEIcClDocumentManager *CreateDocumentManager(uint32_t document, uint32_t unused, uint32_t mode) override;
    void DocumentEndDebugging(RVEIcClDocumentManager *manager) override;
    uint32_t Capabilities() override;

    // The first listed manager of the document; *out (cleared first) receives it.
    int FindDocManager(uint32_t document, OmbraDocManager **out);
    // Unlists and deletes the manager and has the engine drop the document's objects.
    void RemoveDocManager(OmbraDocManager *manager);
    void CleanupDoc(RVEsInstance *instance, uint32_t document, int unload);

    OmbraDocManager *current; // created or found last
    LOCAL_queue managers;     // ManagerEntry records
};

class OmbraPanel;
class OmbraEditorPanel;
class OmbraBrowserPanel;
class OmbraDebuggerPanel;
class OmbraBreakpointsPanel;
class OmbraScratchPadPanel;
class OmbraVariablesPanel;

enum { IDE_MODE_EDIT = 1, IDE_MODE_DEBUG = 2 };

class OmbraDocManager : public RVEIcClDocumentManager, public LocalAllocated {
public:
    OmbraDocManager(RVEsIntMgrSess *session, uint32_t document, uint32_t mode);
    ~OmbraDocManager() override;
    RVEIcClEditorPanel *EditorPanel() override;
    RVEIcClDebuggerPanel *DebuggerPanel() override;
    RVEIcClScratchPadPanel *ScratchPadPanel() override;
    RVEIcClBreakpointsPanel *BreakpointsPanel() override;
    RVEIcClVariablesPanel *VariablesPanel() override;
    RVEIcClBrowserPanel *BrowserPanel() override;
    uint32_t EnumerateSectionItem(uint32_t flags, const char *name, void *object) override;
    uint32_t AddSectionItem(uint32_t flags, const char *name) override;
    uint32_t RemoveSectionItem(const char *name) override;
    uint32_t FindSectionItem(const char *name) override;
    uint32_t IsSectionOkToAdd(const char *name) override;
    uint32_t SetCurrentSection(const char *name) override;
    void *GetFirstSection() override;
    void *GetLastSection() override;
    void *GetNextSection(void *section) override;
    void *GetPrevSection(void *section) override;
    uint32_t SetCurrentObject(void *object) override;
    void *GetFirstObject() override;
    void *GetLastObject() override;
    void *GetNextObject(void *object) override;
    void *GetPrevObject(void *object) override;
    uint32_t Enable() override;
    uint32_t Show(uint32_t kind, uint32_t unused) override;
    uint32_t UndoEnabledPref() override;
    uint32_t OptionDeclarePref() override;
    uint32_t UndoLevelsPref() override;
    uint32_t TabWidthPref() override;
    uint32_t PrettyPrintingEnabledPref() override;

    OmbraEditorPanel *editorPanel;
    OmbraBrowserPanel *browserPanel;
    OmbraDebuggerPanel *debuggerPanel;
    OmbraBreakpointsPanel *breakpointsPanel;
    OmbraScratchPadPanel *scratchPadPanel;
    OmbraVariablesPanel *variablesPanel;
    CActionPaneSubprogram *actionPane; // set by the client; none here yet
    CRVDDocument *debugDocument;       // the debug document a debugging manager serves
    uint32_t mode;
};

// Base of the panels: inactive at creation, activated by the manager's Enable.
class OmbraPanel : public virtual RVEIcClPanel, public LocalAllocated {
public:
    OmbraPanel(RVEsIntMgrSess *session, uint32_t document, OmbraDocManager *owner);
    ~OmbraPanel() override;
    RVEIcClDocumentManager *DocumentManager() override;
    uint32_t IsActive() override;
    uint32_t Show() override;
    virtual void Activate();
    virtual void DeActivate();

    uint16_t active;
    OmbraDocManager *owner;
};

class OmbraScriptEditor;
class OmbraErrorList;
class OmbraBrowserList;
class OmbraScriptDebugger;
class OmbraStackList;
class OmbraBreakpointsList;
class OmbraScratchPad;
class OmbraIndexedItemList;
class OmbraMultiLineText;
class COmbraOutlineList;

// Each panel owns its children (null when they could not be made) and binds
// them to the client's controls with SetContext.
class OmbraEditorPanel : public OmbraPanel, public RVEIcClEditorPanel {
public:
    OmbraEditorPanel(OmbraDocManager *owner, RVEsIntMgrSess *session, uint32_t document);
    ~OmbraEditorPanel() override;
    RVEIcClScriptEditor *ScriptEditor() override;
    RVEIcClErrorList *ErrorList() override;
    virtual void SetContext(HWND window, uint16_t edit, uint16_t visible, uint16_t data, int listBox);
    OmbraScriptEditor *scriptEditor;
    OmbraErrorList *errorList;
};

class OmbraBrowserPanel : public OmbraPanel, public RVEIcClBrowserPanel {
public:
    OmbraBrowserPanel(OmbraDocManager *owner, RVEsIntMgrSess *session, uint32_t document);
    ~OmbraBrowserPanel() override;
    RVEIcClBrowserOutline *BrowserOutline() override;
    RVEIcClBrowserList *BrowserList() override;
    virtual void SetContext(HWND window, uint16_t visible, uint16_t data, COmbraOutlineList *outline, int listBox);
    class OmbraBrowserOutline *browserOutline;
    OmbraBrowserList *browserList;
};

class OmbraDebuggerPanel : public OmbraPanel, public RVEIcClDebuggerPanel {
public:
    OmbraDebuggerPanel(OmbraDocManager *owner, RVEsIntMgrSess *session, uint32_t document);
    ~OmbraDebuggerPanel() override;
    RVEIcClScriptDebugger *ScriptDebugger() override;
    RVEIcClStackList *StackList() override;
    virtual void SetContext(HWND window, uint16_t edit, uint16_t visible, uint16_t data, int listBox);
    OmbraScriptDebugger *scriptDebugger;
    OmbraStackList *stackList;
};

class OmbraBreakpointsPanel : public OmbraPanel, public RVEIcClBreakpointsPanel {
public:
    OmbraBreakpointsPanel(OmbraDocManager *owner, RVEsIntMgrSess *session, uint32_t document);
    ~OmbraBreakpointsPanel() override;
    RVEIcClBreakpointsList *BreakpointsList() override;
    virtual void SetContext(HWND window, uint16_t visible, uint16_t data, int listBox);
    OmbraBreakpointsList *breakpointsList;
};

class OmbraScratchPadPanel : public OmbraPanel, public RVEIcClScratchPadPanel {
public:
    OmbraScratchPadPanel(OmbraDocManager *owner, RVEsIntMgrSess *session, uint32_t document);
    ~OmbraScratchPadPanel() override;
    RVEIcClScratchPad *ScratchPad() override;
    virtual void SetContext(HWND edit);
    OmbraScratchPad *scratchPad;
};

class OmbraVariablesPanel : public OmbraPanel, public RVEIcClVariablesPanel {
public:
    OmbraVariablesPanel(OmbraDocManager *owner, RVEsIntMgrSess *session, uint32_t document);
    ~OmbraVariablesPanel() override;
    RVEIcClVariablesOutline *VariablesOutline() override;
    // Bit 0 of the panel's flags.
    int ShowGlobals() { return flags & 1; }
    virtual void SetContext(COmbraOutlineList *outline, HWND valueWindow);
    class OmbraVariablesOutline *variablesOutline;
    uint32_t flags;
};
