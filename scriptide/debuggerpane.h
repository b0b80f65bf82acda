// The debugger pane: step buttons, the paused document's objects and events,
// its script lines with breakpoint marks and its call stack.
#pragma once

#include "scriptide.h"

class OmbraDebuggerPanel;

class CDebuggerPaneSubprogram : public CSubprogram, public LocalAllocated {
public:
    CDebuggerPaneSubprogram();
    ~CDebuggerPaneSubprogram() override;
    int QueryQuit() override;
    LRESULT SubMessageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    void FocusNotification(int got, int save, void *record) override;
    void GetInitialWindowRect(RECT *rect) override;
    uint16_t Init() override;
    uint16_t InstanceInit() override;
    void InstanceTerm() override;
    uint16_t Term() override;
    uint16_t PreInstanceInit() override;

    // Binds the panel's script debugger to list box 106 and its stack list to combo boxes 109/110.
    void SetContext(OmbraDebuggerPanel *panel, OmbraDocManager *manager);
    void SetDebugDoc(CRVDDocument *document) { debugDocument = document; }
    void InitObjectList();
    void SelectObjectList(CProgrammableObject *object);
    void SelectEventList(const char *name);
    void AddEventText(const char *name);
    void ExecuteScript(uint16_t command);
    int CommandEnabled(uint16_t command);
    int CommonCommandEnabled(uint16_t id);
    int ProcessCommand(uint16_t command);
    int ProcessCommonCommand(uint16_t id);
    CProgrammableObject *GetSelectedObject();
    // A control's notification (WM_COMMAND's high word, or message 1108).
    void Notify(uint16_t control, uint16_t code);

    OmbraDocManager *manager;
    CRVDDocument *debugDocument;
    MemHandle objects; // CProgrammableObject* entries
    uint16_t objectCount;
    int16_t currentObject;
    int16_t currentEvent;
    uint32_t paneFlags; // bit 0: bound to a debugger panel

private:
    // Where the pane's parts go for its client area.
    struct Geometry {
        int bandY, comboY, comboHeight, objectX, eventX, listY, listHeight, callsX, callsY;
    };
    Geometry Measure(const RECT &client);
    void Layout();
    void Paint(HDC dc);
    class OmbraScriptDebugger *ScriptDebugger();
};

enum { PANE_BUTTON_CONTINUE = 101, PANE_BUTTON_STEP_INTO, PANE_BUTTON_STEP_OVER, PANE_BUTTON_STEP_EXIT,
       PANE_BUTTON_STOP, PANE_SCRIPT_LIST = 106, PANE_OBJECTS = 107, PANE_EVENTS = 108, PANE_CALLS = 109,
       PANE_CALLS_DATA = 110 };

SCRIPTIDE_API uint16_t WINAPI DebuggerPaneNewSubprogram(HWND parent, uint16_t id, CSubprogram *parentSubprogram,
                                                       int x, int y, int width, int height,
                                                       CDebuggerPaneSubprogram **pane);
