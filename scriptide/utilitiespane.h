// The utilities pane: Breakpoints, Variables and Output panels under three tabs.
#pragma once

#include "scriptide.h"

#include <string>

class COmbraOutlineList;
class CUtilitiesPaneSubprogram;

// A notification for a panel: the control and its code.
struct PanelNotify {
    uint16_t control;
    uint16_t code;
    QEMMARKRECORD *mark; // for code 1136: the record a panel marks
};

class CUtilPanel;

// What a panel window holds as its window word: the document manager, the
// pane, the panel and (for the variables panel) the outline control's window.
struct PanelContext {
    OmbraDocManager *manager;
    HWND pane;
    CUtilPanel *panel;
    HWND outline;
};

// Base of the three panels. Each panel has a window of its own class (a child
// of the pane, 200 by 200 at creation); its controls are children of the pane.
class CUtilPanel : public LocalAllocated {
public:
    virtual ~CUtilPanel();
    virtual uint16_t Init(OmbraDocManager *manager, HWND pane, uint16_t id, HINSTANCE instance) = 0;
    virtual void ShowWnd() = 0;
    virtual void HideWnd() = 0;
    virtual void Paint(HDC dc) = 0;
    virtual void CtrlNotify(uint16_t control, PanelNotify *notify) = 0;
    virtual int CommandEnabled(uint16_t command) = 0;
    virtual int CommonCommandEnabled(uint16_t id) = 0;
    virtual int ProcessCommand(uint16_t command) = 0;
    virtual int ProcessCommonCommand(uint16_t id) = 0;
    // Places the controls over the panel window's area (on its size message).
    virtual void Layout() = 0;

    HWND window = nullptr;
    OmbraDocManager *manager = nullptr;
    HWND pane = nullptr;
    PanelContext *context = nullptr; // the window word; freed with the panel

protected:
    virtual uint16_t CreateControls() = 0;
    // The panel window's area in the pane's client coordinates.
    RECT Area();
    // A new context block for this initialisation, then the panel's window
    // (made once, with the block as creation data); the block becomes the
    // window word and an older one is freed. The allocation's status, or
    // 1850 when the window cannot be made.
    uint16_t MakeWindow(const char *className, uint16_t id, HWND outlineWindow = nullptr);
    void Place(uint16_t control, int x, int y, int width, int height);
    void ShowControls(const uint16_t *ids, int count, int show);
};

class CBkpList : public CUtilPanel {
public:
    uint16_t Init(OmbraDocManager *manager, HWND pane, uint16_t id, HINSTANCE instance) override;
    void ShowWnd() override;
    void HideWnd() override;
    void Paint(HDC dc) override;
    void CtrlNotify(uint16_t control, PanelNotify *notify) override;
    int CommandEnabled(uint16_t command) override;
    int CommonCommandEnabled(uint16_t id) override;
    int ProcessCommand(uint16_t command) override;
    int ProcessCommonCommand(uint16_t id) override;
    void Layout() override;

protected:
    uint16_t CreateControls() override;
};

class COutputPanel : public CUtilPanel {
public:
    uint16_t Init(OmbraDocManager *manager, HWND pane, uint16_t id, HINSTANCE instance) override;
    void ShowWnd() override;
    void HideWnd() override;
    void Paint(HDC dc) override;
    void CtrlNotify(uint16_t control, PanelNotify *notify) override;
    int CommandEnabled(uint16_t command) override;
    int CommonCommandEnabled(uint16_t id) override;
    int ProcessCommand(uint16_t command) override;
    int ProcessCommonCommand(uint16_t id) override;
    void Layout() override;

protected:
    uint16_t CreateControls() override;
    void UpdateButtons();
};

class CVarList : public CUtilPanel {
public:
    ~CVarList() override;
    uint16_t Init(OmbraDocManager *manager, HWND pane, uint16_t id, HINSTANCE instance) override;
    void ShowWnd() override;
    void HideWnd() override;
    void Paint(HDC dc) override;
    void CtrlNotify(uint16_t control, PanelNotify *notify) override;
    int CommandEnabled(uint16_t command) override;
    int CommonCommandEnabled(uint16_t id) override;
    int ProcessCommand(uint16_t command) override;
    int ProcessCommonCommand(uint16_t id) override;
    void Layout() override;

    COmbraOutlineList *outline = nullptr;
    RECT labelArea = {0, 0, 0, 0}; // where "New Value" is painted
    uint16_t chosen = 0xFFFF;
    std::string undoCopy; // the value as shown when the item was chosen
    bool haveCopy = false, editing = false, canUndo = false;

protected:
    uint16_t CreateControls() override;
    void ShowButtons(int show);
};

class CUtilitiesPaneSubprogram : public CSubprogram, public LocalAllocated {
public:
    CUtilitiesPaneSubprogram();
    ~CUtilitiesPaneSubprogram() override;
    int QueryQuit() override;
    LRESULT SubMessageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    void FocusNotification(int got, int save, void *record) override;
    void GetInitialWindowRect(RECT *rect) override;
    uint16_t Init() override;
    uint16_t InstanceInit() override;
    void InstanceTerm() override;
    uint16_t Term() override;
    uint16_t PreInstanceInit() override;

    void SetContext(OmbraDocManager *manager);
    int CommandEnabled(uint16_t command);
    int CommonCommandEnabled(uint16_t id);
    int ProcessCommand(uint16_t command);
    int ProcessCommonCommand(uint16_t id);
    // A tab button was clicked: select its panel unless it is selected already.
    void SelectTab(uint16_t tab);

    OmbraDocManager *manager;
    CUtilPanel *current;
    uint16_t selectedTab;
    CBkpList *breakpoints;
    CVarList *variables;
    COutputPanel *output;
    uint32_t switches; // how often the current panel changed

private:
    void Layout();
    void Paint(HDC dc);
};

enum { TAB_BREAKPOINTS = 101, TAB_VARIABLES = 102, TAB_OUTPUT = 103 };
enum { PANEL_BREAKPOINTS = 121, BKP_LIST = 122, BKP_DATA = 123, PANEL_OUTPUT = 141, OUTPUT_TEXT = 142,
       OUTPUT_CLEAR = 143, OUTPUT_COPY = 144, PANEL_VARIABLES = 161, VAR_OUTLINE = 162, VAR_VALUE = 163,
       VAR_SAVE = 164, VAR_UNDO = 165 };

uint16_t UtilitiesPaneNewSubprogram(HWND parent, uint16_t id, CSubprogram *parentSubprogram, int x, int y, int width,
                                    int height, CUtilitiesPaneSubprogram **pane);
