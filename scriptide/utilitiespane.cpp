// The utilities pane and its Breakpoints, Variables and Output panels.
#include "internal.h"
#include "ideobjects.h"
#include "utilitiespane.h"

#include <cstring>

namespace {

// Runs a pane with three tabs that shows one panel at a time. The pane makes its tab buttons in
// InstanceInit and its panels in SetContext, which needs the pane's window. A panel's own window
// mainly marks the area the panel may use: its lists, texts and buttons are children of the pane,
// so their messages reach SubMessageProc, which passes them to the current panel's CtrlNotify.
// SelectTab hides the old panel, and Layout then places and shows the new one. Commands take a
// similar path, from the pane to the current panel.
const char kPaneClass[] = "Utilities Pane";
// Notification codes carried in the high word of WM_COMMAND. With CODE_PANEL_FOCUS the low word
// holds a panel's id instead of a control's.
enum { CODE_FOCUS_UTILITIES = 1967, CODE_PANEL_FOCUS = 1968, CODE_FOCUS_ME = 100 };
// The values 13 to 15 and 16 to 18 must stay consecutive and in this order: ProcessCommand of the
// breakpoints panel and of the pane subtract the first of each run to get an index.
enum { CMD_CLEAR_ONE = 9, CMD_CLEAR_ALL = 13, CMD_DISABLE_ALL = 14, CMD_ENABLE_ALL = 15, CMD_TAB_FIRST = 16,
       CMD_TAB_LAST = 18 };
enum { COMMON_COPY = 31746, COMMON_CLEAR = 31749, COMMON_SELECT_ALL = 31750 };
enum { BUTTON_CLEAR_TEXT = 12104, BUTTON_COPY_TEXT = 12105 };

enum { TAB_MARGIN = 4, PANEL_MARGIN = 4, PICTURE_CELL = 14, SAVE_PICTURES = 703 };

// Tab texts, loaded and measured once per process (the tallest text gives the height).
char tabTexts[3][32];
SIZE tabSizes[3];
int tabHeight;
// The save and undo pictures: the two cells of bitmap 703.
HBITMAP savePicture, undoPicture;
// Empty until the first CVarList::Layout loads it; Paint draws whatever it holds.
char newValueLabel[32];

// Measures in the dialog font, the one the label is painted with, on a screen DC. The old font is
// put back before the DC is released, and a failed measurement leaves the size at zero.
SIZE TextSize(const char *text)
{
    SIZE size = {0, 0};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, QEMGetGlobalInfo()->dialogFont);
    GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

// A 14 by 14 cell of a bitmap, as a bitmap of its own.
HBITMAP Cell(HBITMAP source, int x)
{
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would yield a
    // monochrome cell.
    HBITMAP cell = CreateCompatibleBitmap(screen, PICTURE_CELL, PICTURE_CELL);
    HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, cell);
    BitBlt(to, 0, 0, PICTURE_CELL, PICTURE_CELL, from, x, 0, SRCCOPY);
    // Both bitmaps are taken out of the DCs before these are deleted: the caller goes on to delete
    // the source and keeps the cell.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    return cell;
}

// Cuts the two pictures once per process. If the bitmap does not load, both handles stay null and
// the next call tries again.
void LoadPictures()
{
    if (savePicture)
        return;
    HBITMAP pictures = LoadBitmapA(hMyInstance, MAKEINTRESOURCEA(SAVE_PICTURES));
    if (!pictures)
        return;
    savePicture = Cell(pictures, 0);
    undoPicture = Cell(pictures, PICTURE_CELL);
    DeleteObject(pictures);
}

// Window procedure of the three panel windows. It finds the panel through the PanelContext pointer
// in the window's extra bytes and turns messages into Layout or CtrlNotify calls.
LRESULT CALLBACK PanelProc(HWND window, UINT original, WPARAM wparam, LPARAM lparam)
{
    UINT message = original;
    LRESULT handled = 0;
    // A zero result means the message is finished and its answer is in handled; otherwise the
    // mapped message and parameters are used below.
    if (!QEMMapMessage(&original, window, &message, &wparam, &lparam, &handled))
        return handled;
    if (message == WM_CREATE) {
        SetWindowLongPtrA(window, 0, (LONG_PTR)QEMGetCreateData(lparam));
        return 0;
    }
    // Null before WM_CREATE has stored the pointer and after the panel's destructor has cleared
    // it; such messages fall through to the default procedure.
    PanelContext *context = reinterpret_cast<PanelContext *>(GetWindowLongPtrA(window, 0));
    CUtilPanel *panel = context ? context->panel : nullptr;
    if (panel) {
        switch (message) {
        case WM_SIZE:
            panel->Layout();
            return 0;
        case WM_COMMAND: {
            // Lives on the stack, so a panel may use it only during the call.
            PanelNotify notify = {LOWORD(wparam), HIWORD(wparam), nullptr};
            panel->CtrlNotify(LOWORD(wparam), &notify);
            return 0;
        }
        case QEM_MSG_NOTIFY:
            panel->CtrlNotify((uint16_t)wparam, reinterpret_cast<PanelNotify *>(lparam));
            return 0;
        }
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Must run before MakeWindow, which creates windows of these classes; the pane's Init sees to
// that. The flag keeps a second pane from registering them again.
void RegisterPanelClasses()
{
    static bool registered;
    if (registered)
        return;
    for (const char *name : {"CBkpList", "CVarList", "OutputPanel"}) {
        WNDCLASSA wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = PanelProc;
        // Room for the one PanelContext pointer that PanelProc and MakeWindow keep at offset 0.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = hMyInstance;
        wc.hCursor = (HCURSOR)QEMResource(8);
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }
    registered = true;
}

// Returns the text at its exact length: the buffer has one character more for the terminating zero
// that GetWindowTextA writes, and the resize cuts it off again.
std::string WindowText(HWND window)
{
    int n = GetWindowTextLengthA(window);
    std::string text((size_t)n + 1, '\0');
    GetWindowTextA(window, &text[0], n + 1);
    text.resize((size_t)n);
    return text;
}

} // namespace

// Clears the window's pointer first, because hiding and destroying the window send it messages.
// With the pointer gone PanelProc leaves them to the default procedure instead of using the freed
// context or a panel that is being destroyed.
CUtilPanel::~CUtilPanel()
{
    if (window)
        SetWindowLongPtrA(window, 0, 0);
    OSLocalFree(context);
    if (window) {
        ShowWindow(window, SW_HIDE);
        DestroyWindow(window);
    }
}

// Gives the panel a window and a fresh PanelContext. It may be called again: the window is then
// kept and only its context replaced. manager and pane must be set before the call, since both are
// copied into the block and pane is the parent.
uint16_t CUtilPanel::MakeWindow(const char *className, uint16_t id, HWND outlineWindow)
{
    PanelContext *block = nullptr;
    if (CoreStatus status = OSLocalAlloc(sizeof *block, reinterpret_cast<void **>(&block)))
        return status;
    *block = PanelContext{manager, pane, this, outlineWindow};
    // Created without WS_VISIBLE. The block goes along as the creation parameter, so PanelProc can
    // store it while the window is still being created.
    if (!window)
        window = CreateWindowA(className, "", WS_CHILD, 0, 0, 200, 200, pane, (HMENU)(UINT_PTR)id, hMyInstance, block);
    if (!window) {
        OSLocalFree(block);
        return IDE_ERR_NO_WINDOW;
    }
    // For a new window WM_CREATE has already stored this same block, so older equals block and
    // must not be freed. Only on a repeated call is older a previous block that nothing else will
    // use.
    PanelContext *older = reinterpret_cast<PanelContext *>(GetWindowLongPtrA(window, 0));
    SetWindowLongPtrA(window, 0, (LONG_PTR)block);
    if (older && older != block)
        OSLocalFree(older);
    context = block;
    return 0;
}

// The panel window's rectangle in the client coordinates of the pane, because the controls placed
// with it are the pane's children. Before there is a window it is empty.
RECT CUtilPanel::Area()
{
    RECT area = {0, 0, 0, 0};
    if (window) {
        GetWindowRect(window, &area);
        MapWindowPoints(nullptr, pane, reinterpret_cast<POINT *>(&area), 2);
    }
    return area;
}

// Looks the control up by id in the pane. The three panels share that parent, so their control ids
// must not overlap.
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
    // Existing list boxes are kept, which lets Init run again with another manager.
    for (uint16_t id : {BKP_LIST, BKP_DATA})
        if (!GetDlgItem(pane, id) &&
            !CreatePaneControl(pane, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, id))
            return IDE_ERR_NO_WINDOW;
    ShowWindow(GetDlgItem(pane, BKP_DATA), SW_HIDE);
    return 0;
}

// Order matters: the members first, as MakeWindow reads them, then the controls, and only then the
// link to the manager's panel, which is given the ids of both list boxes.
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

// Shows the one list and hides BKP_DATA again, so the second list box stays out of sight even
// though it takes the same area.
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

void CBkpList::Layout()
{
    RECT area = Area();
    for (uint16_t id : {BKP_LIST, BKP_DATA})
        Place(id, area.left, area.top, area.right - area.left, area.bottom - area.top);
}

void CBkpList::CtrlNotify(uint16_t control, PanelNotify *notify)
{
    if (control != BKP_LIST || !notify)
        return;
    // Without a manager or a list a selection change is dropped. A list box that gets the focus
    // reports it as the panel's, and SubMessageProc answers by giving the focus to the pane.
    if (notify->code == LBN_SELCHANGE && manager && manager->breakpointsPanel &&
        manager->breakpointsPanel->breakpointsList)
        manager->breakpointsPanel->breakpointsList->EvCurrentItemChanged();
    else if (notify->code == LBN_SETFOCUS)
        SendMessageA(pane, WM_COMMAND, MAKEWPARAM(PANEL_BREAKPOINTS, CODE_PANEL_FOCUS), 0);
}

// Clearing one breakpoint needs a current item, while the three commands for all need a list that
// is not empty. Without a list nothing is enabled.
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
    // This check also proves that manager, its panel and the list exist, so they are used below
    // without tests.
    if (!CommandEnabled(command))
        return 0;
    OmbraBreakpointsList *list = manager->breakpointsPanel->breakpointsList;
    // Indexed by the command less 13, so that 15 picks the value 4. Clearing a single breakpoint
    // passes the same 1 as clearing all.
    static const uint32_t actions[] = {1, 2, 4}; // clear, disable, enable all
    if (command == CMD_CLEAR_ONE)
        list->EvBreakpointSetAction(list->CurrentItem(), 1);
    else
        manager->EvBreakpointSetAll(actions[command - CMD_CLEAR_ALL]);
    return 1;
}

// The common Clear command stands for clearing the current breakpoint; no other common command
// applies here.
int CBkpList::CommonCommandEnabled(uint16_t id) { return id == COMMON_CLEAR && CommandEnabled(CMD_CLEAR_ONE); }

int CBkpList::ProcessCommonCommand(uint16_t id)
{
    return CommonCommandEnabled(id) ? ProcessCommand(CMD_CLEAR_ONE) : 0;
}

// ---- Output ----

uint16_t COutputPanel::CreateControls()
{
    // An existing text control skips the whole block, so a repeated Init keeps the text and its
    // buttons.
    if (!GetDlgItem(pane, OUTPUT_TEXT)) {
        if (!TEditCreate(pane, OUTPUT_TEXT, TEDIT_STYLE_OUTPUT))
            return IDE_ERR_NO_WINDOW;
        char clear[32], copy[32];
        OSLoadString(0, BUTTON_CLEAR_TEXT, clear, sizeof clear);
        OSLoadString(0, BUTTON_COPY_TEXT, copy, sizeof copy);
        if (!CreatePaneControl(pane, "BUTTON", clear, BS_PUSHBUTTON, OUTPUT_CLEAR) ||
            !CreatePaneControl(pane, "BUTTON", copy, BS_PUSHBUTTON, OUTPUT_COPY))
            return IDE_ERR_NO_WINDOW;
        // Nothing is there to clear or copy yet; UpdateButtons enables the buttons once the text
        // or the selection allows it.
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
    // Hands over the text control itself, so it has to come after CreateControls.
    if (!status && manager && manager->scratchPadPanel)
        manager->scratchPadPanel->SetContext(GetDlgItem(pane, OUTPUT_TEXT));
    return status;
}

// Clear needs some text and Copy a selection: 3 to 8 enables Copy, a bare caret at 5 to 5 does
// not. Both ends start at zero, so Copy stays disabled if the message stores nothing.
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
    // Showing the controls does not touch their enabled state, so it is worked out anew.
    UpdateButtons();
}

void COutputPanel::HideWnd()
{
    static const uint16_t ids[] = {OUTPUT_TEXT, OUTPUT_CLEAR, OUTPUT_COPY};
    ShowControls(ids, 3, 0);
}

void COutputPanel::Paint(HDC) {}

// The text on the left; the buttons in a column on the right, as wide as the
// wider text plus 20 and as tall as the taller plus 8.
void COutputPanel::Layout()
{
    RECT area = Area();
    char clear[32], copy[32];
    OSLoadString(0, BUTTON_CLEAR_TEXT, clear, sizeof clear);
    OSLoadString(0, BUTTON_COPY_TEXT, copy, sizeof copy);
    SIZE a = TextSize(clear), b = TextSize(copy);
    // With texts of 40 by 13 and 30 by 13 the buttons are 60 by 21. An area 300 wide then leaves
    // 300 - 60 - 4 = 236 for the text, and Copy starts 25 below the top.
    int width = (a.cx > b.cx ? a.cx : b.cx) + 20, height = (a.cy > b.cy ? a.cy : b.cy) + 8;
    int textWidth = area.right - area.left - width - PANEL_MARGIN;
    Place(OUTPUT_TEXT, area.left, area.top, textWidth > 0 ? textWidth : 0, area.bottom - area.top);
    Place(OUTPUT_CLEAR, area.right - width, area.top, width, height);
    Place(OUTPUT_COPY, area.right - width, area.top + height + PANEL_MARGIN, width, height);
}

void COutputPanel::CtrlNotify(uint16_t control, PanelNotify *notify)
{
    if (!notify)
        return;
    // Comes before the tests on control, because here the id that counts is the one in the mark
    // record. The record may be null; the Copy button and the Output tab are the ones marked.
    if (notify->code == QEM_MSG_MARK) {
        if (notify->mark && (notify->mark->control == OUTPUT_COPY || notify->mark->control == TAB_OUTPUT))
            notify->mark->marked = 1;
        return;
    }
    // Calls the command directly and so passes by the check in the pane's ProcessCommonCommand,
    // which would demand that the whole text be selected already.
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
        return TEditEnableCopy(text);
    case COMMON_CLEAR:
        // Enabled only when the selection covers the whole text: with 12 characters 0 to 12 will
        // do, 0 to 5 will not.
        return length > 0 && start == 0 && end == length;
    case COMMON_SELECT_ALL:
        return length > 0;
    default:
        return 0;
    }
}

// Carries out a common command and returns 1, or 0 if it is unknown or not possible at the moment.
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
        // With everything selected this now comes down to whether there is any text.
        if (!CommonCommandEnabled(id))
            return 0;
        SetWindowTextA(text, "");
        EnableWindow(GetDlgItem(pane, OUTPUT_CLEAR), FALSE);
        // The Clear button has just been disabled and can take no more keys, so the focus moves to
        // the panel's tab.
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
    // The outline is kept on a repeated call. It is made first because Init passes its window on
    // to MakeWindow.
    if (!outline) {
        outline = new COmbraOutlineList(1);
        if (!outline || !outline->Create(pane, VAR_OUTLINE))
            return IDE_ERR_NO_WINDOW;
    }
    if (!GetDlgItem(pane, VAR_VALUE)) {
        // Has to come before the buttons, which are created with these pictures.
        LoadPictures();
        if (!TEditCreate(pane, VAR_VALUE, TEDIT_STYLE_VALUE) ||
            !BmpButtonCreate(pane, VAR_SAVE, "", savePicture, 0) || !BmpButtonCreate(pane, VAR_UNDO, "", undoPicture, 0))
            return IDE_ERR_NO_WINDOW;
    }
    return 0;
}

uint16_t CVarList::Init(OmbraDocManager *owner, HWND paneWindow, uint16_t id, HINSTANCE)
{
    manager = owner;
    pane = paneWindow;
    // Drops the edit state of the earlier context, so that Undo cannot bring back a value from it.
    haveCopy = editing = canUndo = false;
    undoCopy.clear();
    // The reverse of the other panels: the controls come before the panel window, whose context
    // records the outline's window.
    uint16_t status = CreateControls();
    if (!status)
        status = MakeWindow("CVarList", id, outline ? outline->window : nullptr);
    if (status)
        return status;
    SetWindowTextA(GetDlgItem(pane, VAR_VALUE), "");
    ShowButtons(0);
    // Links both ways: the outline learns the variables it shows, and the manager's panel learns
    // the outline and the value field.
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
    // The field accepts input only if the selected item can be edited; the buttons come back only
    // if a change was pending when the panel was hidden.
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

// "New Value" under the outline, grey while the chosen item cannot be edited;
// the outline's three-dimensional frame.
void CVarList::Paint(HDC dc)
{
    // Worked out on each painting, so that the field and the label's colour agree with the current
    // selection.
    bool editable = outline && outline->CanEdit(outline->GetSelection());
    EnableWindow(GetDlgItem(pane, VAR_VALUE), editable);
    HGDIOBJ old = SelectObject(dc, QEMGetGlobalInfo()->dialogFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, editable ? GetSysColor(COLOR_BTNTEXT) : RGB(128, 128, 128));
    // The label is no control but text on the pane; its place and wording come from Layout, which
    // must have run before.
    TextOutA(dc, labelArea.left, labelArea.top, newValueLabel, (int)strlen(newValueLabel));
    SelectObject(dc, old);
    if (outline)
        outline->Paint3DBorder(dc);
}

// The outline over the panel's width above one row: the label, the value
// field and the save and undo buttons.
void CVarList::Layout()
{
    if (!newValueLabel[0])
        OSLoadString(0, 12103, newValueLabel, sizeof newValueLabel);
    RECT area = Area();
    SIZE label = TextSize(newValueLabel);
    // With a label of 50 by 13 in an area of 300 by 200 the row is 21 high and starts at 179, and
    // the outline gets 200 - 21 - 4 - 2 = 173.
    int row = label.cy + 8, width = area.right - area.left;
    int outlineHeight = area.bottom - area.top - row - PANEL_MARGIN - 2;
    // The outline stays one pixel inside the area at the left, top and right; negative sizes in a
    // small pane become zero.
    if (outline && outline->window)
        MoveWindow(outline->window, area.left + 1, area.top + 1, width - 2 > 0 ? width - 2 : 0,
                   outlineHeight > 0 ? outlineHeight : 0, TRUE);
    int y = area.bottom - row;
    SetRect(&labelArea, area.left, y + (row - label.cy) / 2, area.left + label.cx, y + (row + label.cy) / 2);
    // A button is 14 + 8 = 22 wide. In the example above the value starts at 58 and is 300 - 58 -
    // 48 = 194 wide, so it ends at 252, with Save at 254 and Undo at 278.
    int button = PICTURE_CELL + 8;
    int valueX = area.left + label.cx + PANEL_MARGIN * 2;
    int valueWidth = area.right - valueX - 2 * (button + 2);
    Place(VAR_VALUE, valueX, y, valueWidth > 0 ? valueWidth : 0, row);
    Place(VAR_SAVE, area.right - 2 * button - 2, y, button, row);
    Place(VAR_UNDO, area.right - button, y, button, row);
    // The label and the frame are painted on the pane, so moving the controls alone would leave
    // them at their old place.
    InvalidateRect(pane, nullptr, TRUE);
}

// Keeps the undo state of the value field. While haveCopy is false, the next change of the text is
// taken as the starting value; later changes count as edits and bring up Save and Undo. If a
// selection puts 5 in the field, that becomes the copy, typing 57 shows the buttons, and Undo
// brings back 5.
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
            // Remembered because storing and saving go to this item. The flags are reset before
            // OnItemSelected, so that a change of the field made by that call becomes the new copy
            // and not an edit.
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
        if (notify->code == TEDIT_NOTIFY_STORE && variables) {
            // The edit asks for its value to be stored (Enter).
            variables->OnItemModify(manager, chosen);
            editing = canUndo = false;
            ShowButtons(0);
        } else if (notify->code == EN_CHANGE) {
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
            // Lowered first, so that a change of the text during OnItemModify is not taken for
            // typing.
            haveCopy = false;
            variables->OnItemModify(manager, chosen);
            editing = canUndo = false;
            ShowButtons(0);
            // From here on Undo goes back to the saved value, not to the one before it.
            undoCopy = WindowText(value);
            haveCopy = true;
        }
        break;
    case VAR_UNDO:
        if (notify->code == BN_CLICKED) {
            // A copy of its own, because a change notice raised by SetWindowTextA finds haveCopy
            // false and overwrites undoCopy. Without a copy the field is emptied.
            std::string restore = haveCopy ? undoCopy : "";
            haveCopy = false;
            SetWindowTextA(value, restore.c_str());
            undoCopy = restore;
            haveCopy = true;
            editing = canUndo = false;
            ShowButtons(0);
            // The buttons have just been hidden, so the focus goes back to the field.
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

// No panel exists yet; SetContext makes them and sets current to match the tab chosen here.
CUtilitiesPaneSubprogram::CUtilitiesPaneSubprogram()
    : manager(nullptr), current(nullptr), selectedTab(TAB_BREAKPOINTS), breakpoints(nullptr), variables(nullptr),
      output(nullptr), switches(0)
{
}

// Deleting a panel also destroys its window and context. Panels that SetContext never made are
// null, which delete accepts.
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
    // An empty first text means that nothing has been loaded; later panes use the texts and sizes
    // already there.
    if (!tabTexts[0][0]) {
        OSLoadString(0, 12100, tabTexts[0], sizeof tabTexts[0]);
        OSLoadString(0, 12101, tabTexts[1], sizeof tabTexts[1]);
        OSLoadString(0, 12102, tabTexts[2], sizeof tabTexts[2]);
        for (int i = 0; i < 3; i++) {
            tabSizes[i] = TextSize(tabTexts[i]);
            // The height is that of the tallest text plus 8: heights of 13, 13 and 16 give 24.
            tabHeight = tabSizes[i].cy + 8 > tabHeight ? tabSizes[i].cy + 8 : tabHeight;
        }
    }
    // Comes last, since the window classes, tab texts and sizes must be ready before buttons are
    // made and laid out.
    return CSubprogram::Init();
}

uint16_t CUtilitiesPaneSubprogram::InstanceInit()
{
    // Counts up from TAB_BREAKPOINTS, so the three tab ids must be consecutive and in the order of
    // tabTexts.
    for (uint16_t i = 0; i < 3; i++)
        if (!BmpButtonCreate(window, (uint16_t)(TAB_BREAKPOINTS + i), tabTexts[i], nullptr, 0))
            return IDE_ERR_NO_WINDOW;
    return 0;
}

void CUtilitiesPaneSubprogram::InstanceTerm() { manager = nullptr; }

// Connects the pane to a manager. It may be called again: panels are made only once, but each is
// initialised anew with the new manager. The pane's window must exist, as it becomes the parent.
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
    // A panel that fails reports its error and the others still get their turn. Each is hidden
    // after its Init; the closing Layout shows only the current one.
    for (auto &p : panels) {
        if (!p.panel)
            continue;
        uint16_t status = p.panel->Init(manager, window, p.id, hMyInstance);
        if (status)
            QEMDisplayError(status);
        p.panel->HideWnd();
    }
    // The first call starts with the breakpoints, in step with the initial selectedTab; later
    // calls leave the chosen tab alone.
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
    int x = TAB_MARGIN + 2;
    for (uint16_t i = 0; i < 3; i++) {
        // Text width plus 16, with a gap of 2: a first text of 60 gives a tab from 6 to 82, and
        // the next one starts at 84.
        int width = tabSizes[i].cx + 16;
        MoveWindow(GetDlgItem(window, TAB_BREAKPOINTS + i), x, TAB_MARGIN + 2, width, tabHeight, TRUE);
        x += width + 2;
    }
    // With a tab height of 21 the panel starts at 4 + 2 + 21 + 2 + 4 = 33. A client area of 300 by
    // 200 then leaves it 284 by 159.
    int top = TAB_MARGIN + 2 + tabHeight + 2 + PANEL_MARGIN;
    int width = client.right - 2 * (TAB_MARGIN + PANEL_MARGIN), height = client.bottom - top - PANEL_MARGIN - TAB_MARGIN;
    if (current && current->window) {
        MoveWindow(current->window, TAB_MARGIN + PANEL_MARGIN, top, width > 0 ? width : 0, height > 0 ? height : 0,
                   TRUE);
        // Placed by its size message; placed again when the size did not change.
        current->Layout();
    }
    // Shown after it has been placed, so that it does not appear at its old position.
    if (current)
        current->ShowWnd();
    InvalidateRect(window, nullptr, TRUE);
}

// The background, the tab outline (the selected tab open towards the panel,
// whose frame joins it) and the current panel's own painting.
void CUtilitiesPaneSubprogram::Paint(HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    // Fills the whole client area, because SubMessageProc suppresses the erasing of the
    // background.
    QEMFillRectWithBackgroundColor(dc, &client);
    QEMGLOBALINFO *info = QEMGetGlobalInfo();
    HPEN dark = CreatePen(PS_SOLID, 1, info->frameDark);
    HGDIOBJ oldPen = SelectObject(dc, dark);
    // One pixel below the tab buttons: with a height of 21 they end at 27 and the line lies at 28.
    int bottom = TAB_MARGIN + 2 + tabHeight + 1;
    RECT selected = {0, 0, 0, 0};
    for (uint16_t i = 0; i < 3; i++) {
        RECT tab;
        HWND button = GetDlgItem(window, TAB_BREAKPOINTS + i);
        GetWindowRect(button, &tab);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&tab), 2);
        // Grown by one pixel on each side so that the lines run around the button and not beneath
        // it.
        InflateRect(&tab, 1, 1);
        MoveToEx(dc, tab.left, bottom, nullptr);
        LineTo(dc, tab.left, tab.top);
        LineTo(dc, tab.right, tab.top);
        LineTo(dc, tab.right, bottom);
        if (TAB_BREAKPOINTS + i == selectedTab)
            selected = tab;
    }
    // The panel's frame, open under the selected tab.
    RECT frame = {TAB_MARGIN, bottom, client.right - TAB_MARGIN, client.bottom - TAB_MARGIN};
    MoveToEx(dc, frame.left, frame.top, nullptr);
    // The top edge is drawn in two pieces that leave out the selected tab. If that tab spans 5 to
    // 83, the first runs from 4 to 5 and the second starts at 83.
    LineTo(dc, selected.left > frame.left ? selected.left : frame.left, frame.top);
    MoveToEx(dc, selected.right, frame.top, nullptr);
    LineTo(dc, frame.right, frame.top);
    LineTo(dc, frame.right, frame.bottom);
    LineTo(dc, frame.left, frame.bottom);
    LineTo(dc, frame.left, frame.top);
    // The pen has to leave the DC before it is deleted.
    SelectObject(dc, oldPen);
    DeleteObject(dark);
    if (current)
        current->Paint(dc);
}

// Gives the tab the focus even if it is already selected, but changes panels only for a different
// one.
void CUtilitiesPaneSubprogram::SelectTab(uint16_t tab)
{
    SetFocus(GetDlgItem(window, tab));
    if (tab == selectedTab)
        return;
    selectedTab = tab;
    CUtilPanel *next = tab == TAB_BREAKPOINTS ? static_cast<CUtilPanel *>(breakpoints)
                       : tab == TAB_VARIABLES ? static_cast<CUtilPanel *>(variables)
                                              : static_cast<CUtilPanel *>(output);
    // Has to happen before current changes, as the pane shows only the new panel in Layout and
    // would leave the old controls visible on top of it.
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
        // Command 16 selects the first tab, 17 the second and 18 the third.
        SelectTab((uint16_t)(TAB_BREAKPOINTS + command - CMD_TAB_FIRST));
        return 1;
    }
    return current ? current->ProcessCommand(command) : 0;
}

int CUtilitiesPaneSubprogram::CommonCommandEnabled(uint16_t id) { return current ? current->CommonCommandEnabled(id) : 0; }

// Asks the panel first. For the output text this means that Clear works from here only when all of
// it is selected.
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
        // The tabs belong to the pane itself and are dealt with before the current panel hears of
        // anything.
        if (control >= TAB_BREAKPOINTS && control <= TAB_OUTPUT) {
            if (code == BN_CLICKED)
                SelectTab(control);
            else if (code == CODE_FOCUS_ME)
                SetFocus(GetDlgItem(w, control));
            return 0;
        }
        // Sent by the panels when one of their controls gets the focus; the low word is the
        // panel's id, so it must not reach CtrlNotify as a control.
        if (code == CODE_PANEL_FOCUS &&
            (control == PANEL_BREAKPOINTS || control == PANEL_OUTPUT || control == PANEL_VARIABLES)) {
            SetFocus(w);
            return 0;
        }
        // Packs the two words for the panel. Like the record in PanelProc it is valid only during
        // the call.
        PanelNotify notify = {control, code, nullptr};
        if (current)
            current->CtrlNotify(control, &notify);
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetFocus(w);
        return 0;
    case WM_PAINT:
        return PaintPane(w, [this](HDC dc) { Paint(dc); });
    case WM_ERASEBKGND:
        // Reports the background as erased, since Paint fills it; erasing it here as well would
        // only add flicker.
        return 1;
    case QEM_MSG_NOTIFY:
        if (current && lparam)
            current->CtrlNotify((uint16_t)wparam, reinterpret_cast<PanelNotify *>(lparam));
        return 0;
    case QEM_MSG_MARK: {
        QEMMARKRECORD *record = reinterpret_cast<QEMMARKRECORD *>(lparam);
        // The code tells the panel to look at the record. A null record is passed on with control
        // 0, so panels must test mark.
        PanelNotify notify = {record ? record->control : (uint16_t)0, QEM_MSG_MARK, record};
        if (current)
            current->CtrlNotify(notify.control, &notify);
        return 0;
    }
    case QEM_MSG_KEY:
        return ForwardKeyToOwner(this, message, wparam, lparam);
    }
    return CSubprogram::SubMessageProc(w, message, wparam, lparam);
}

// Only gaining the focus matters; the button of the selected tab is passed on as the control that
// goes with it.
void CUtilitiesPaneSubprogram::FocusNotification(int got, int, void *)
{
    if (got && window)
        PaneFocusGot(window, CODE_FOCUS_UTILITIES, GetDlgItem(window, selectedTab));
}
