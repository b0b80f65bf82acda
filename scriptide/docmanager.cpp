// The document manager: the panels of its mode, the section and object calls
// of the engine, the fixed editor preferences.
#include "internal.h"
#include "ideobjects.h"
#include "debuggerpane.h"
#include "utilitiespane.h"

#include "actionpane.h"

namespace {

// Deactivates an active panel, deletes it and clears its field.
template <typename Panel>
void DropPanel(Panel *&panel)
{
    // Deactivating comes first because DeActivate raises EvDeactivate, which needs the panel still
    // whole. A null panel skips this and goes through delete unharmed, so a manager that never
    // made its debug panels can drop them all the same.
    if (panel && panel->IsActive())
        panel->DeActivate();
    delete panel;
    // The parameter is a reference to the manager's own pointer, so this clears the field itself
    // and a second drop finds null and does nothing.
    panel = nullptr;
}

// Skips a null panel and one already active, so EvActivated is raised once per change of state
// however often Enable is called.
template <typename Panel>
void ActivatePanel(Panel *panel)
{
    if (panel && !panel->IsActive())
        panel->Activate();
}

} // namespace

// All panel pointers start as null and the body fills in just the set that belongs to the mode.
// The other methods mostly test these pointers instead of the mode, so a field left unset here
// must stay null.
OmbraDocManager::OmbraDocManager(RVEsIntMgrSess *session, uint32_t document, uint32_t managerMode)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document),
      RVEIcClDocumentManager(session, document), editorPanel(nullptr), browserPanel(nullptr),
      debuggerPanel(nullptr), breakpointsPanel(nullptr), scratchPadPanel(nullptr), variablesPanel(nullptr),
      actionPane(nullptr), debugDocument(nullptr), mode(managerMode)
{
    // Each mode other than debugging gets the editor and browser pair. The early return leaves
    // debugDocument null, which turns the pane calls further down into no-ops.
    if (mode != IDE_MODE_DEBUG) {
        editorPanel = new OmbraEditorPanel(this, session, document);
        browserPanel = new OmbraBrowserPanel(this, session, document);
        return;
    }
    // The debug panels must exist before the panes are bound below, since the debugger pane is
    // handed debuggerPanel and the utilities pane gets the manager that holds the others.
    debuggerPanel = new OmbraDebuggerPanel(this, session, document);
    breakpointsPanel = new OmbraBreakpointsPanel(this, session, document);
    scratchPadPanel = new OmbraScratchPadPanel(this, session, document);
    variablesPanel = new OmbraVariablesPanel(this, session, document);
    // There may be no debug document, or one without a debugger window object. The panels are then
    // still made, but stay unbound and debugDocument stays null.
    CRVDDocument *debug = RVUIGetCurrentDebugDoc();
    if (debug && debug->debugger) {
        // The manager serves the paused document; the document removes it when it goes.
        if (CDebuggerPaneSubprogram *pane = debug->debugger->GetDebuggerPane())
            pane->SetContext(debuggerPanel, this);
        if (CUtilitiesPaneSubprogram *utilities = debug->debugger->GetUtilitiesPane())
            utilities->SetContext(this);
        // The link runs both ways: the manager reaches the panes through debugDocument, and the
        // document finds its manager through docManager. The destructor has to undo the second
        // half.
        debugDocument = debug;
        debug->docManager = this;
    }
}

OmbraDocManager::~OmbraDocManager()
{
    // The editor and browser panels are deleted directly, without the deactivation step the four
    // debug panels get, as Enable activates the debug panels only.
    delete editorPanel;
    editorPanel = nullptr;
    delete browserPanel;
    browserPanel = nullptr;
    DropPanel(debuggerPanel);
    DropPanel(breakpointsPanel);
    DropPanel(scratchPadPanel);
    DropPanel(variablesPanel);
    // The constructor overwrites docManager, so a later manager for the same document may have
    // taken the link over. It is cleared only while it still points here; otherwise the newer
    // manager would lose its document.
    if (debugDocument && debugDocument->docManager == this)
        debugDocument->docManager = nullptr;
}

// The getters hand out null for a panel the mode does not have: a debugging manager has no editor
// or browser panel, and the other modes lack the remaining four. Ownership stays with the manager.
RVEIcClEditorPanel *OmbraDocManager::EditorPanel() { return editorPanel; }
RVEIcClDebuggerPanel *OmbraDocManager::DebuggerPanel() { return debuggerPanel; }
RVEIcClScratchPadPanel *OmbraDocManager::ScratchPadPanel() { return scratchPadPanel; }
RVEIcClBreakpointsPanel *OmbraDocManager::BreakpointsPanel() { return breakpointsPanel; }
RVEIcClVariablesPanel *OmbraDocManager::VariablesPanel() { return variablesPanel; }
RVEIcClBrowserPanel *OmbraDocManager::BrowserPanel() { return browserPanel; }

namespace {
// The debugger pane of the debug document a debugging manager serves.
CDebuggerPaneSubprogram *PaneOf(CRVDDocument *document)
{
    // Covers three cases in one test: no document (a manager that is not debugging), a document
    // without a debugger, and the normal one. Callers need to check only the result for null.
    return document && document->debugger ? document->debugger->GetDebuggerPane() : nullptr;
}
} // namespace

// An object's sections become its script events; without an object they go
// to the debugger pane's event list.
uint32_t OmbraDocManager::EnumerateSectionItem(uint32_t flags, const char *name, void *object)
{
    // The object comes as an untyped pointer and the cast checks nothing, so it must be a
    // CProgrammableObject. Only bit 2 of the flags is passed on, as 2 or 0 and not as 1 or 0:
    // flags of 3 give 2.
    if (object)
        static_cast<CProgrammableObject *>(object)->AddScriptEvent(name, flags & 2);
    else if (PaneOf(debugDocument))
        PaneOf(debugDocument)->AddEventText(name);
    return 0;
}

uint32_t OmbraDocManager::AddSectionItem(uint32_t flags, const char *name)
{
    // The constructor leaves actionPane null. Without one the call is ignored, and the engine gets
    // the same 0 as after a real addition.
    if (actionPane)
        actionPane->AddScriptEvent(name, flags & 2);
    return 0;
}

uint32_t OmbraDocManager::RemoveSectionItem(const char *name)
{
    if (actionPane)
        actionPane->RemoveEvent(name);
    return 0;
}

uint32_t OmbraDocManager::FindSectionItem(const char *) { return 0; }

uint32_t OmbraDocManager::IsSectionOkToAdd(const char *name)
{
    // With no action pane to hold a duplicate, each name is acceptable. With one, a name is
    // refused once the pane already has that event.
    return !actionPane || actionPane->EventExist(name) == 0;
}

uint32_t OmbraDocManager::SetCurrentSection(const char *name)
{
    // Outside debugging the result tells whether there was a pane to select in: 0 without an
    // action pane, 1 with one. The debugging branch returns 1 even if no debugger pane was found.
    if (mode != IDE_MODE_DEBUG) {
        if (!actionPane)
            return 0;
        actionPane->SelectEvent(name);
        return 1;
    }
    if (CDebuggerPaneSubprogram *pane = PaneOf(debugDocument)) {
        // The event takes an engine string, not a C string. It is made just for this call, and its
        // reference is released as soon as EvSectionSetCurrent returns, so each path that creates
        // it must also release it.
        uint32_t string = RVIStringCreate(RVIInst(), name, 0xFFFF, 2);
        pane->SelectEventList(name);
        EvSectionSetCurrent(string);
        RVIStringDeref(RVIInst(), string);
    }
    return 1;
}

// The manager offers no walk through its sections: null from the first step on means there is
// nothing to visit. The object walk below answers the same way.
void *OmbraDocManager::GetFirstSection() { return nullptr; }
void *OmbraDocManager::GetLastSection() { return nullptr; }
void *OmbraDocManager::GetNextSection(void *) { return nullptr; }
void *OmbraDocManager::GetPrevSection(void *) { return nullptr; }
uint32_t OmbraDocManager::SetCurrentObject(void *object)
{
    CDebuggerPaneSubprogram *pane = PaneOf(debugDocument);
    // Both the panel and the pane are needed, so outside debugging the call changes nothing and
    // still returns 1. The pane's list is set first, then the engine is told through
    // EvObjectSetCurrent.
    if (debuggerPanel && pane) {
        pane->SelectObjectList(static_cast<CProgrammableObject *>(object));
        EvObjectSetCurrent(object);
    }
    return 1;
}
void *OmbraDocManager::GetFirstObject() { return nullptr; }
void *OmbraDocManager::GetLastObject() { return nullptr; }
void *OmbraDocManager::GetNextObject(void *) { return nullptr; }
void *OmbraDocManager::GetPrevObject(void *) { return nullptr; }

uint32_t OmbraDocManager::Enable()
{
    // The object list is filled only on the way from inactive to active. This test must stay ahead
    // of ActivatePanel, which sets the active flag: after it, IsActive would be true and
    // InitObjectList would never run.
    if (debuggerPanel && !debuggerPanel->IsActive() && debugDocument && debugDocument->debugger)
        if (CDebuggerPaneSubprogram *pane = debugDocument->debugger->GetDebuggerPane())
            pane->InitObjectList();
    ActivatePanel(debuggerPanel);
    ActivatePanel(breakpointsPanel);
    ActivatePanel(scratchPadPanel);
    ActivatePanel(variablesPanel);
    // Unlike the object list, the outline is invalidated on each call, also when the panels were
    // active before.
    if (variablesPanel && variablesPanel->variablesOutline)
        variablesPanel->variablesOutline->Invalidate(1);
    return 0;
}

uint32_t OmbraDocManager::Show(uint32_t kind, uint32_t)
{
    // Only kind 2 has an effect, and only when the debug document has a debugger window to take
    // the focus. Other kinds are accepted and ignored.
    if (kind == 2 && debugDocument && debugDocument->debugger && debugDocument->debugger->GethWnd())
        SetFocus(debugDocument->debugger->GethWnd());
    return 0;
}

uint32_t OmbraDocManager::UndoEnabledPref() { return 0; }
uint32_t OmbraDocManager::OptionDeclarePref() { return 0; }
uint32_t OmbraDocManager::UndoLevelsPref() { return 0; }
uint32_t OmbraDocManager::TabWidthPref() { return 5; }
uint32_t OmbraDocManager::PrettyPrintingEnabledPref() { return 1; }

// A panel starts inactive. The manager pointer is a back reference that the panel does not delete,
// because the manager owns the panel and outlives it.
OmbraPanel::OmbraPanel(RVEsIntMgrSess *session, uint32_t document, OmbraDocManager *manager)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document), RVEIcClPanel(session, document),
      active(0), owner(manager)
{
}
OmbraPanel::~OmbraPanel() {}
RVEIcClDocumentManager *OmbraPanel::DocumentManager() { return owner; }
uint32_t OmbraPanel::IsActive() { return active; }
uint32_t OmbraPanel::Show() { return 1; }

void OmbraPanel::Activate()
{
    // The flag changes before the event, so code reached from EvActivated already sees IsActive as
    // true. DeActivate keeps the same order.
    active = 1;
    EvActivated();
}

void OmbraPanel::DeActivate()
{
    active = 0;
    EvDeactivate();
}

// C++ lets the most derived class initialize the virtual bases, so each concrete panel has to name
// them itself. The macro keeps that list the same in all of them and ends with the panel's own
// interface base.
#define PANEL_BASES(manager, session, document, Base)                              \
    RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document),     \
        RVEIcClPanel(session, document), OmbraPanel(session, document, manager), Base(session, document)

// The panel makes and owns its two parts at once, before there is any window. They hold no control
// until SetContext binds them.
OmbraEditorPanel::OmbraEditorPanel(OmbraDocManager *manager, RVEsIntMgrSess *session, uint32_t document)
    : PANEL_BASES(manager, session, document, RVEIcClEditorPanel),
      scriptEditor(new OmbraScriptEditor(session, document)), errorList(new OmbraErrorList(session, document))
{
}
OmbraEditorPanel::~OmbraEditorPanel()
{
    delete scriptEditor;
    delete errorList;
}
RVEIcClScriptEditor *OmbraEditorPanel::ScriptEditor() { return scriptEditor; }
RVEIcClErrorList *OmbraEditorPanel::ErrorList() { return errorList; }
void OmbraEditorPanel::SetContext(HWND window, uint16_t editId, uint16_t visible, uint16_t data, int listBox)
{
    // A null window is the way to unbind: the editor then gets a null control and lets go of its
    // hook, and the error list loses its dialog. The editor needs the control itself, while the
    // list keeps the dialog and looks its controls up by id.
    if (scriptEditor)
        scriptEditor->SetContext(window ? GetDlgItem(window, editId) : nullptr);
    if (errorList)
        errorList->SetContext(window, visible, data, listBox);
}

OmbraBrowserPanel::OmbraBrowserPanel(OmbraDocManager *manager, RVEsIntMgrSess *session, uint32_t document)
    : PANEL_BASES(manager, session, document, RVEIcClBrowserPanel),
      browserOutline(new OmbraBrowserOutline(session, document)), browserList(new OmbraBrowserList(session, document))
{
}
OmbraBrowserPanel::~OmbraBrowserPanel()
{
    delete browserOutline;
    delete browserList;
}
RVEIcClBrowserOutline *OmbraBrowserPanel::BrowserOutline() { return browserOutline; }
RVEIcClBrowserList *OmbraBrowserPanel::BrowserList() { return browserList; }
void OmbraBrowserPanel::SetContext(HWND window, uint16_t visible, uint16_t data, COmbraOutlineList *outline,
                                   int listBox)
{
    // The two parts are bound differently: the list by dialog and control ids, the outline through
    // an outline object the caller supplies.
    if (browserList)
        browserList->SetContext(window, visible, data, listBox);
    if (browserOutline)
        browserOutline->SetContext(outline);
}

OmbraDebuggerPanel::OmbraDebuggerPanel(OmbraDocManager *manager, RVEsIntMgrSess *session, uint32_t document)
    : PANEL_BASES(manager, session, document, RVEIcClDebuggerPanel),
      scriptDebugger(new OmbraScriptDebugger(session, document)), stackList(new OmbraStackList(session, document))
{
}
OmbraDebuggerPanel::~OmbraDebuggerPanel()
{
    delete scriptDebugger;
    delete stackList;
}
RVEIcClScriptDebugger *OmbraDebuggerPanel::ScriptDebugger() { return scriptDebugger; }
RVEIcClStackList *OmbraDebuggerPanel::StackList() { return stackList; }
void OmbraDebuggerPanel::SetContext(HWND window, uint16_t listBox, uint16_t visible, uint16_t data, int isListBox)
{
    // The script lines sit in one list box, named by its id. The stack list needs a pair of ids,
    // visible and data, and isListBox says whether that pair are list boxes or combo boxes.
    if (scriptDebugger)
        scriptDebugger->SetupContext(window, listBox);
    if (stackList)
        stackList->SetContext(window, visible, data, isListBox);
}

OmbraBreakpointsPanel::OmbraBreakpointsPanel(OmbraDocManager *manager, RVEsIntMgrSess *session, uint32_t document)
    : PANEL_BASES(manager, session, document, RVEIcClBreakpointsPanel),
      breakpointsList(new OmbraBreakpointsList(session, document))
{
}
OmbraBreakpointsPanel::~OmbraBreakpointsPanel() { delete breakpointsList; }
RVEIcClBreakpointsList *OmbraBreakpointsPanel::BreakpointsList() { return breakpointsList; }
void OmbraBreakpointsPanel::SetContext(HWND window, uint16_t visible, uint16_t data, int listBox)
{
    // This reaches the breakpoint list's own SetContext, which also stops new items from being
    // selected.
    if (breakpointsList)
        breakpointsList->SetContext(window, visible, data, listBox);
}

OmbraScratchPadPanel::OmbraScratchPadPanel(OmbraDocManager *manager, RVEsIntMgrSess *session, uint32_t document)
    : PANEL_BASES(manager, session, document, RVEIcClScratchPadPanel), scratchPad(new OmbraScratchPad(session, document))
{
}
OmbraScratchPadPanel::~OmbraScratchPadPanel() { delete scratchPad; }
RVEIcClScratchPad *OmbraScratchPadPanel::ScratchPad() { return scratchPad; }
void OmbraScratchPadPanel::SetContext(HWND editWindow)
{
    if (scratchPad)
        scratchPad->SetContext(editWindow);
}

OmbraVariablesPanel::OmbraVariablesPanel(OmbraDocManager *manager, RVEsIntMgrSess *session, uint32_t document)
    : PANEL_BASES(manager, session, document, RVEIcClVariablesPanel),
      variablesOutline(new OmbraVariablesOutline(session, document)), flags(0)
{
}
OmbraVariablesPanel::~OmbraVariablesPanel() { delete variablesOutline; }
RVEIcClVariablesOutline *OmbraVariablesPanel::VariablesOutline() { return variablesOutline; }
void OmbraVariablesPanel::SetContext(COmbraOutlineList *outline, HWND valueWindow)
{
    if (variablesOutline)
        variablesOutline->SetupContext(outline, valueWindow);
}
#undef PANEL_BASES
