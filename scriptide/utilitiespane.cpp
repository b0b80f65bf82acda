// The utilities pane and its Breakpoints, Variables and Output panels.
#include "internal.h"
#include "ideobjects.h"
#include "utilitiespane.h"

#include <cstring>

namespace {

const char kPaneClass[] = "Utilities Pane";
enum { CODE_FOCUS_UTILITIES = 1967, CODE_PANEL_FOCUS = 1968, CODE_FOCUS_ME = 100 };
enum { CMD_CLEAR_ONE = 9, CMD_CLEAR_ALL = 13, CMD_DISABLE_ALL = 14, CMD_ENABLE_ALL = 15, CMD_TAB_FIRST = 16,
       CMD_TAB_LAST = 18 };
enum { COMMON_COPY = 31746, COMMON_CLEAR = 31749, COMMON_SELECT_ALL = 31750 };
enum { BUTTON_CLEAR_TEXT = 12104, BUTTON_COPY_TEXT = 12105 };

// Tab texts, loaded once per process.
char tabTexts[3][32];

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CREATE)
        SetWindowLongPtrA(window, 0, (LONG_PTR) reinterpret_cast<CREATESTRUCTA *>(lparam)->lpCreateParams);
    return DefWindowProcA(window, message, wparam, lparam);
}

void RegisterPanelClasses()
{
    static bool registered;
    if (registered)
        return;
    for (const char *name : {"CBkpList", "CVarList", "OutputPanel"}) {
        WNDCLASSA wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = PanelProc;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = hMyInstance;
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }
    registered = true;
}

std::string WindowText(HWND window)
{
    int n = GetWindowTextLengthA(window);
    std::string text((size_t)n + 1, '\0');
    GetWindowTextA(window, &text[0], n + 1);
    text.resize((size_t)n);
    return text;
}

} // namespace

CUtilPanel::~CUtilPanel()
{
    if (window) {
        ShowWindow(window, SW_HIDE);
        DestroyWindow(window);
    }
}

uint16_t CUtilPanel::MakeWindow(const char *className, uint16_t id)
{
    if (!window)
        window = CreateWindowA(className, "", WS_CHILD, 0, 0, 200, 200, pane, (HMENU)(UINT_PTR)id, hMyInstance, this);
    return window ? 0 : IDE_ERR_NO_WINDOW;
}

void CUtilPanel::Place(uint16_t control, int x, int y, int width, int height)
{
    MoveWindow(GetDlgItem(pane, control), x, y, width, height, TRUE);
}

void CUtilPanel::ShowControls(const uint16_t *ids, int count, int show)
{
    for (int i = 0; i < count; i++)
        ShowWindow(GetDlgItem(pane, ids[i]), show ? SW_SHOW : SW_HIDE);
}

// ---- Breakpoints ----

uint16_t CBkpList::CreateControls()
{
    for (uint16_t id : {BKP_LIST, BKP_DATA})
        if (!GetDlgItem(pane, id) &&
            !CreatePaneControl(pane, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, id))
            return IDE_ERR_NO_WINDOW;
    ShowWindow(GetDlgItem(pane, BKP_DATA), SW_HIDE);
    return 0;
}

uint16_t CBkpList::Init(OmbraDocManager *owner, HWND paneWindow, uint16_t id, HINSTANCE)
{
    manager = owner;
    pane = paneWindow;
    uint16_t status = MakeWindow("CBkpList", id);
    if (!status)
        status = CreateControls();
    if (!status && manager && manager->breakpointsPanel)
        manager->breakpointsPanel->SetContext(pane, BKP_LIST, BKP_DATA, 1);
    return status;
}

void CBkpList::ShowWnd()
{
    ShowWindow(GetDlgItem(pane, BKP_LIST), SW_SHOW);
    ShowWindow(GetDlgItem(pane, BKP_DATA), SW_HIDE);
}

void CBkpList::HideWnd()
{
    static const uint16_t ids[] = {BKP_LIST, BKP_DATA};
    ShowControls(ids, 2, 0);
}

void CBkpList::Paint(HDC) {}

void CBkpList::CtrlNotify(uint16_t control, PanelNotify *notify)
{
    if (control != BKP_LIST || !notify)
        return;
    if (notify->code == LBN_SELCHANGE && manager && manager->breakpointsPanel &&
        manager->breakpointsPanel->breakpointsList)
        manager->breakpointsPanel->breakpointsList->EvCurrentItemChanged();
    else if (notify->code == LBN_SETFOCUS)
        SendMessageA(pane, WM_COMMAND, MAKEWPARAM(PANEL_BREAKPOINTS, CODE_PANEL_FOCUS), 0);
}

int CBkpList::CommandEnabled(uint16_t command)
{
    OmbraBreakpointsList *list =
        manager && manager->breakpointsPanel ? manager->breakpointsPanel->breakpointsList : nullptr;
    if (!list)
        return 0;
    if (command == CMD_CLEAR_ONE)
        return list->CurrentItem() >= 0;
    if (command >= CMD_CLEAR_ALL && command <= CMD_ENABLE_ALL)
        return list->Size() > 0;
    return 0;
}

int CBkpList::ProcessCommand(uint16_t command)
{
    if (!CommandEnabled(command))
        return 0;
    OmbraBreakpointsList *list = manager->breakpointsPanel->breakpointsList;
    static const uint32_t actions[] = {1, 2, 4}; // clear, disable, enable all
    if (command == CMD_CLEAR_ONE)
        list->EvBreakpointSetAction(list->CurrentItem(), 1);
    else
        manager->EvBreakpointSetAll(actions[command - CMD_CLEAR_ALL]);
    return 1;
}

int CBkpList::CommonCommandEnabled(uint16_t id) { return id == COMMON_CLEAR && CommandEnabled(CMD_CLEAR_ONE); }

int CBkpList::ProcessCommonCommand(uint16_t id)
{
    return CommonCommandEnabled(id) ? ProcessCommand(CMD_CLEAR_ONE) : 0;
}

// ---- Output ----

uint16_t COutputPanel::CreateControls()
{
    if (!GetDlgItem(pane, OUTPUT_TEXT)) {
        if (!TEditCreate(pane, OUTPUT_TEXT, 1))
            return IDE_ERR_NO_WINDOW;
        char clear[32], copy[32];
        OSLoadString(0, BUTTON_CLEAR_TEXT, clear, sizeof clear);
        OSLoadString(0, BUTTON_COPY_TEXT, copy, sizeof copy);
        if (!CreatePaneControl(pane, "BUTTON", clear, BS_PUSHBUTTON, OUTPUT_CLEAR) ||
            !CreatePaneControl(pane, "BUTTON", copy, BS_PUSHBUTTON, OUTPUT_COPY))
            return IDE_ERR_NO_WINDOW;
        EnableWindow(GetDlgItem(pane, OUTPUT_CLEAR), FALSE);
        EnableWindow(GetDlgItem(pane, OUTPUT_COPY), FALSE);
    }
    return 0;
}

uint16_t COutputPanel::Init(OmbraDocManager *owner, HWND paneWindow, uint16_t id, HINSTANCE)
{
    manager = owner;
    pane = paneWindow;
    uint16_t status = MakeWindow("OutputPanel", id);
    if (!status)
        status = CreateControls();
    if (!status && manager && manager->scratchPadPanel)
        manager->scratchPadPanel->SetContext(GetDlgItem(pane, OUTPUT_TEXT));
    return status;
}

void COutputPanel::UpdateButtons()
{
    HWND text = GetDlgItem(pane, OUTPUT_TEXT);
    DWORD start = 0, end = 0;
    SendMessageA(text, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EnableWindow(GetDlgItem(pane, OUTPUT_CLEAR), GetWindowTextLengthA(text) > 0);
    EnableWindow(GetDlgItem(pane, OUTPUT_COPY), end > start);
}

void COutputPanel::ShowWnd()
{
    static const uint16_t ids[] = {OUTPUT_TEXT, OUTPUT_CLEAR, OUTPUT_COPY};
    ShowControls(ids, 3, 1);
    UpdateButtons();
}

void COutputPanel::HideWnd()
{
    static const uint16_t ids[] = {OUTPUT_TEXT, OUTPUT_CLEAR, OUTPUT_COPY};
    ShowControls(ids, 3, 0);
}

void COutputPanel::Paint(HDC) {}

void COutputPanel::CtrlNotify(uint16_t control, PanelNotify *notify)
{
    if (!notify)
        return;
    if (control == OUTPUT_CLEAR && notify->code == BN_CLICKED)
        ProcessCommonCommand(COMMON_CLEAR);
    else if (control == OUTPUT_COPY && notify->code == BN_CLICKED)
        ProcessCommonCommand(COMMON_COPY);
    else if ((control == OUTPUT_CLEAR || control == OUTPUT_COPY) && notify->code == CODE_FOCUS_ME)
        SetFocus(pane);
    else if (control == OUTPUT_TEXT)
        UpdateButtons();
}

int COutputPanel::CommandEnabled(uint16_t) { return 0; }
int COutputPanel::ProcessCommand(uint16_t) { return 0; }

int COutputPanel::CommonCommandEnabled(uint16_t id)
{
    HWND text = GetDlgItem(pane, OUTPUT_TEXT);
    DWORD start = 0, end = 0;
    SendMessageA(text, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    DWORD length = (DWORD)GetWindowTextLengthA(text);
    switch (id) {
    case COMMON_COPY:
        return end > start;
    case COMMON_CLEAR:
        return length > 0 && start == 0 && end == length;
    case COMMON_SELECT_ALL:
        return length > 0;
    default:
        return 0;
    }
}

int COutputPanel::ProcessCommonCommand(uint16_t id)
{
    HWND text = GetDlgItem(pane, OUTPUT_TEXT);
    switch (id) {
    case COMMON_COPY:
        if (!CommonCommandEnabled(id))
            return 0;
        SendMessageA(text, WM_COPY, 0, 0);
        return 1;
    case COMMON_CLEAR:
        // The Clear All button clears the whole text: select it first.
        SendMessageA(text, EM_SETSEL, 0, -1);
        if (!CommonCommandEnabled(id))
            return 0;
        SetWindowTextA(text, "");
        EnableWindow(GetDlgItem(pane, OUTPUT_CLEAR), FALSE);
        SetFocus(GetDlgItem(pane, TAB_OUTPUT));
        return 1;
    case COMMON_SELECT_ALL:
        if (!CommonCommandEnabled(id))
            return 0;
        SendMessageA(text, EM_SETSEL, 0, -1);
        return 1;
    default:
        return 0;
    }
}

// ---- Variables ----

CVarList::~CVarList() { delete outline; }

uint16_t CVarList::CreateControls()
{
    if (!outline) {
        outline = new COmbraOutlineList(1);
        if (!outline || !outline->Create(pane, VAR_OUTLINE))
            return IDE_ERR_NO_WINDOW;
    }
    if (!GetDlgItem(pane, VAR_VALUE)) {
        if (!CreatePaneControl(pane, "EDIT", "", WS_BORDER | ES_AUTOHSCROLL, VAR_VALUE) ||
            !CreatePaneControl(pane, "BUTTON", "", BS_PUSHBUTTON, VAR_SAVE) ||
            !CreatePaneControl(pane, "BUTTON", "", BS_PUSHBUTTON, VAR_UNDO))
            return IDE_ERR_NO_WINDOW;
    }
    return 0;
}

uint16_t CVarList::Init(OmbraDocManager *owner, HWND paneWindow, uint16_t id, HINSTANCE)
{
    manager = owner;
    pane = paneWindow;
    haveCopy = editing = canUndo = false;
    undoCopy.clear();
    uint16_t status = CreateControls();
    if (!status)
        status = MakeWindow("CVarList", id);
    if (status)
        return status;
    SetWindowTextA(GetDlgItem(pane, VAR_VALUE), "");
    ShowButtons(0);
    if (manager && manager->variablesPanel && manager->variablesPanel->variablesOutline) {
        outline->SetContext(manager->variablesPanel->variablesOutline, manager);
        manager->variablesPanel->SetContext(outline, GetDlgItem(pane, VAR_VALUE));
    }
    return 0;
}

void CVarList::ShowButtons(int show)
{
    static const uint16_t ids[] = {VAR_SAVE, VAR_UNDO};
    ShowControls(ids, 2, show);
}

void CVarList::ShowWnd()
{
    if (outline && outline->outline)
        outline->outline->Invalidate(0);
    if (outline && outline->window)
        ShowWindow(outline->window, SW_SHOW);
    HWND value = GetDlgItem(pane, VAR_VALUE);
    ShowWindow(value, SW_SHOW);
    EnableWindow(value, outline && outline->CanEdit(outline->GetSelection()));
    ShowButtons(canUndo);
}

void CVarList::HideWnd()
{
    if (outline && outline->window)
        ShowWindow(outline->window, SW_HIDE);
    static const uint16_t ids[] = {VAR_VALUE, VAR_SAVE, VAR_UNDO};
    ShowControls(ids, 3, 0);
}

void CVarList::Paint(HDC) {}

void CVarList::CtrlNotify(uint16_t control, PanelNotify *notify)
{
    if (!notify)
        return;
    if (notify->code == CODE_FOCUS_ME) {
        SendMessageA(pane, WM_COMMAND, MAKEWPARAM(PANEL_VARIABLES, CODE_PANEL_FOCUS), 0);
        return;
    }
    OmbraVariablesOutline *variables =
        manager && manager->variablesPanel ? manager->variablesPanel->variablesOutline : nullptr;
    HWND value = GetDlgItem(pane, VAR_VALUE);
    switch (control) {
    case VAR_OUTLINE:
        if (notify->code == OUTLINE_NOTIFY_CLICK && outline) {
            chosen = outline->GetSelection();
            haveCopy = editing = canUndo = false;
            undoCopy.clear();
            ShowButtons(0);
            if (variables)
                variables->OnItemSelected(manager, chosen);
            InvalidateRect(value, nullptr, TRUE);
        }
        break;
    case VAR_VALUE:
        if (notify->code == EN_CHANGE) {
            if (!haveCopy) {
                undoCopy = WindowText(value);
                haveCopy = true;
            } else {
                editing = canUndo = true;
                ShowButtons(1);
            }
        }
        break;
    case VAR_SAVE:
        if (notify->code == BN_CLICKED && variables) {
            haveCopy = false;
            variables->OnItemModify(manager, chosen);
            editing = canUndo = false;
            ShowButtons(0);
            undoCopy = WindowText(value);
            haveCopy = true;
        }
        break;
    case VAR_UNDO:
        if (notify->code == BN_CLICKED) {
            std::string restore = haveCopy ? undoCopy : "";
            haveCopy = false;
            SetWindowTextA(value, restore.c_str());
            undoCopy = restore;
            haveCopy = true;
            editing = canUndo = false;
            ShowButtons(0);
            SetFocus(value);
        }
        break;
    }
}

int CVarList::CommandEnabled(uint16_t) { return 0; }
int CVarList::CommonCommandEnabled(uint16_t) { return 0; }
int CVarList::ProcessCommand(uint16_t) { return 0; }
int CVarList::ProcessCommonCommand(uint16_t) { return 0; }

// ---- The pane ----

uint16_t UtilitiesPaneNewSubprogram(HWND parent, uint16_t id, CSubprogram *parentSubprogram, int x, int y, int width,
                                    int height, CUtilitiesPaneSubprogram **pane)
{
    return NewPane(kPaneClass, parent, id, parentSubprogram, x, y, width, height, pane);
}

CUtilitiesPaneSubprogram::CUtilitiesPaneSubprogram()
    : manager(nullptr), current(nullptr), selectedTab(TAB_BREAKPOINTS), breakpoints(nullptr), variables(nullptr),
      output(nullptr), switches(0)
{
}

CUtilitiesPaneSubprogram::~CUtilitiesPaneSubprogram()
{
    delete breakpoints;
    delete variables;
    delete output;
}

int CUtilitiesPaneSubprogram::QueryQuit() { return 1; }
void CUtilitiesPaneSubprogram::GetInitialWindowRect(RECT *rect) { CSubprogram::GetInitialWindowRect(rect); }
uint16_t CUtilitiesPaneSubprogram::Term() { return 0; }
uint16_t CUtilitiesPaneSubprogram::PreInstanceInit() { return 0; }

uint16_t CUtilitiesPaneSubprogram::Init()
{
    RegisterPanelClasses();
    if (!tabTexts[0][0]) {
        OSLoadString(0, 12100, tabTexts[0], sizeof tabTexts[0]);
        OSLoadString(0, 12101, tabTexts[1], sizeof tabTexts[1]);
        OSLoadString(0, 12102, tabTexts[2], sizeof tabTexts[2]);
    }
    return CSubprogram::Init();
}

uint16_t CUtilitiesPaneSubprogram::InstanceInit()
{
    for (uint16_t i = 0; i < 3; i++)
        if (!CreatePaneControl(window, "BUTTON", tabTexts[i], BS_PUSHBUTTON, (uint16_t)(TAB_BREAKPOINTS + i)))
            return IDE_ERR_NO_WINDOW;
    return 0;
}

void CUtilitiesPaneSubprogram::InstanceTerm() { manager = nullptr; }

void CUtilitiesPaneSubprogram::SetContext(OmbraDocManager *owner)
{
    manager = owner;
    if (!breakpoints)
        breakpoints = new CBkpList();
    if (!variables)
        variables = new CVarList();
    if (!output)
        output = new COutputPanel();
    if (!breakpoints || !variables || !output)
        QEMDisplayError(OSLocalGetLastError());
    struct {
        CUtilPanel *panel;
        uint16_t id;
    } panels[] = {{breakpoints, PANEL_BREAKPOINTS}, {variables, PANEL_VARIABLES}, {output, PANEL_OUTPUT}};
    for (auto &p : panels) {
        if (!p.panel)
            continue;
        uint16_t status = p.panel->Init(manager, window, p.id, hMyInstance);
        if (status)
            QEMDisplayError(status);
        p.panel->HideWnd();
    }
    if (!current)
        current = breakpoints;
    Layout();
}

void CUtilitiesPaneSubprogram::Layout()
{
    if (!window)
        return;
    RECT client;
    GetClientRect(window, &client);
    int line = QEMGetGlobalInfo()->fontHeight > 0 ? QEMGetGlobalInfo()->fontHeight : 13;
    int x = 4;
    for (uint16_t i = 0; i < 3; i++) {
        int width = (int)strlen(tabTexts[i]) * line / 2 + 16;
        MoveWindow(GetDlgItem(window, TAB_BREAKPOINTS + i), x, 4, width, line + 8, TRUE);
        x += width;
    }
    if (current && current->window)
        MoveWindow(current->window, 0, line + 12, client.right, client.bottom - line - 12, TRUE);
    if (current)
        current->ShowWnd();
}

void CUtilitiesPaneSubprogram::SelectTab(uint16_t tab)
{
    SetFocus(GetDlgItem(window, tab));
    if (tab == selectedTab)
        return;
    selectedTab = tab;
    CUtilPanel *next = tab == TAB_BREAKPOINTS ? static_cast<CUtilPanel *>(breakpoints)
                       : tab == TAB_VARIABLES ? static_cast<CUtilPanel *>(variables)
                                              : static_cast<CUtilPanel *>(output);
    if (current && current != next)
        current->HideWnd();
    current = next;
    switches++;
    Layout();
}

int CUtilitiesPaneSubprogram::CommandEnabled(uint16_t command)
{
    if ((command >= 4 && command <= 8) || (command >= CMD_TAB_FIRST && command <= CMD_TAB_LAST))
        return 1;
    return current ? current->CommandEnabled(command) : 0;
}

int CUtilitiesPaneSubprogram::ProcessCommand(uint16_t command)
{
    if (command >= CMD_TAB_FIRST && command <= CMD_TAB_LAST) {
        SelectTab((uint16_t)(TAB_BREAKPOINTS + command - CMD_TAB_FIRST));
        return 1;
    }
    return current ? current->ProcessCommand(command) : 0;
}

int CUtilitiesPaneSubprogram::CommonCommandEnabled(uint16_t id) { return current ? current->CommonCommandEnabled(id) : 0; }

int CUtilitiesPaneSubprogram::ProcessCommonCommand(uint16_t id)
{
    return current && current->CommonCommandEnabled(id) ? current->ProcessCommonCommand(id) : 0;
}

LRESULT CUtilitiesPaneSubprogram::SubMessageProc(HWND w, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_COMMAND: {
        uint16_t control = LOWORD(wparam), code = HIWORD(wparam);
        if (control >= TAB_BREAKPOINTS && control <= TAB_OUTPUT) {
            if (code == BN_CLICKED)
                SelectTab(control);
            else if (code == CODE_FOCUS_ME)
                SetFocus(GetDlgItem(w, control));
            return 0;
        }
        if (code == CODE_PANEL_FOCUS &&
            (control == PANEL_BREAKPOINTS || control == PANEL_OUTPUT || control == PANEL_VARIABLES)) {
            SetFocus(w);
            return 0;
        }
        PanelNotify notify = {control, code};
        if (current)
            current->CtrlNotify(control, &notify);
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetFocus(w);
        return 0;
    }
    return CSubprogram::SubMessageProc(w, message, wparam, lparam);
}

void CUtilitiesPaneSubprogram::FocusNotification(int got, int, void *)
{
    if (got && window)
        PaneFocusGot(window, CODE_FOCUS_UTILITIES, GetDlgItem(window, selectedTab));
}
