// The debugger pane: its controls, commands and notifications.
#include "internal.h"
#include "debuggerpane.h"
#include "ideobjects.h"

#include <cstring>

namespace {

// Builds a script debugger pane out of five buttons, an owner-drawn list and four combo boxes, and
// turns their notifications into calls on the bound manager, document and script debugger. Init
// loads and measures the shared texts that InstanceInit and every later layout rely on; SetContext
// and SetDebugDoc then supply the objects to act on, and until they do most actions quietly do
// nothing. Object choices flow from the combo through the handle array to the manager, which then
// enumerates the events. Layout and Paint take their positions from one Measure method, so labels
// stay beside their controls.
const char kPaneClass[] = "Debugger Pane";
enum { LABEL_SIZE = 32 };
// The values 4 to 8 must stay consecutive: ProcessCommand subtracts CMD_STEP_OVER from them to
// index its table. 12 is not a command here, so CommandEnabled rejects it.
enum { CMD_STEP_OVER = 4, CMD_STEP_INTO, CMD_STEP_EXIT, CMD_CONTINUE, CMD_STOP, CMD_TOGGLE, CMD_ENABLE,
       CMD_DISABLE, CMD_CLEAR_ALL = 13, COMMON_CLEAR = 31749 };
enum { CODE_FOCUS_DEBUGGER_PANE = 1951, CODE_OBJECT_SELECTED = 1952 };

// Labels, loaded and measured once per process, and the measured button size.
char labelDefine[LABEL_SIZE], labelEvent[LABEL_SIZE], labelCalls[LABEL_SIZE];
// Filled by MeasureLabels and read by every pane's Layout and Paint. Until Init has run they are
// zero, which would give buttons no size.
SIZE defineSize, eventSize, callsSize, buttonSize;
// Kept in the order of the button ids 101 to 105, since InstanceInit pairs entry i with
// PANE_BUTTON_CONTINUE + i. MeasureLabels walks the same table, so a new text also widens the
// buttons.
const uint16_t kButtonTexts[] = {12106, 12107, 12108, 12113, 12110};

// Measures with whatever font is currently selected into the DC, so the caller selects the dialog
// font first. If the call fails, the size stays zero.
SIZE Measure(HDC dc, const char *text)
{
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
    return size;
}

// Label sizes in the dialog font; buttons as wide as the widest text plus 16, as tall as the text plus 8.
void MeasureLabels()
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, QEMGetGlobalInfo()->dialogFont);
    defineSize = Measure(dc, labelDefine);
    eventSize = Measure(dc, labelEvent);
    callsSize = Measure(dc, labelCalls);
    buttonSize = {0, 0};
    for (uint16_t id : kButtonTexts) {
        char text[32];
        OSLoadString(0, id, text, sizeof text);
        SIZE size = Measure(dc, text);
        // Keeps the running maximum: texts 40 and 72 pixels wide give 56, then 88, and all five
        // buttons end up 88 wide.
        buttonSize.cx = size.cx + 16 > buttonSize.cx ? size.cx + 16 : buttonSize.cx;
        buttonSize.cy = size.cy + 8 > buttonSize.cy ? size.cy + 8 : buttonSize.cy;
    }
    // The DC must get its own font back before it is released.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

// Selects the entry equal to the name or, failing that, the first that starts with it, so "on" can
// pick "onClick" when no entry is just "on". With no match, index -1 clears the selection. A null
// name returns -1 but leaves the combo's selection as it was.
int SelectByName(HWND combo, const char *name)
{
    if (!name)
        return -1;
    LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
    if (at < 0)
        at = SendMessageA(combo, CB_FINDSTRING, (WPARAM)-1, (LPARAM)name);
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)at, 0);
    return (int)at;
}

} // namespace

SCRIPTIDE_API uint16_t WINAPI DebuggerPaneNewSubprogram(HWND parent, uint16_t id, CSubprogram *parentSubprogram,
                                                       int x, int y, int width, int height,
                                                       CDebuggerPaneSubprogram **pane)
{
    return NewPane(kPaneClass, parent, id, parentSubprogram, x, y, width, height, pane);
}

CDebuggerPaneSubprogram::CDebuggerPaneSubprogram()
    : manager(nullptr), debugDocument(nullptr), objects(0), objectCount(0), currentObject(-1), currentEvent(-1),
      paneFlags(0)
{
}

CDebuggerPaneSubprogram::~CDebuggerPaneSubprogram()
{
    // InstanceTerm zeroes the handle after freeing it, so the array isn't freed twice when both
    // run.
    if (objects)
        OSMemFree(objects);
}

int CDebuggerPaneSubprogram::QueryQuit() { return 1; }
void CDebuggerPaneSubprogram::GetInitialWindowRect(RECT *rect) { CSubprogram::GetInitialWindowRect(rect); }
uint16_t CDebuggerPaneSubprogram::Term() { return 0; }
uint16_t CDebuggerPaneSubprogram::PreInstanceInit() { return 0; }

uint16_t CDebuggerPaneSubprogram::Init()
{
    uint16_t status = CSubprogram::Init();
    if (status)
        return status;
    QEMGetGlobalInfo();
    // An empty first label means nothing has been loaded yet. Later panes skip the block and share
    // the texts and sizes.
    if (!labelDefine[0]) {
        OSLoadString(0, 3009, labelDefine, LABEL_SIZE);
        OSLoadString(0, 3010, labelEvent, LABEL_SIZE);
        OSLoadString(0, 12099, labelCalls, LABEL_SIZE);
        MeasureLabels();
    }
    return 0;
}

// Creates the child controls at placeholder sizes and lets the closing Layout place them. Any
// failed creation returns IDE_ERR_NO_WINDOW at once, leaving the controls made so far as children
// of the window.
uint16_t CDebuggerPaneSubprogram::InstanceInit()
{
    manager = nullptr;
    debugDocument = nullptr;
    currentObject = currentEvent = -1;
    for (uint16_t i = 0; i < 5; i++) {
        char text[32];
        OSLoadString(0, kButtonTexts[i], text, sizeof text);
        HWND button = BmpButtonCreate(window, (uint16_t)(PANE_BUTTON_CONTINUE + i), nullptr, nullptr, 0);
        if (!button)
            return IDE_ERR_NO_WINDOW;
        QEMSetWindowText(button, text);
    }
    // The script lines are drawn by the client's item-mark list (WM_DRAWITEM below).
    if (!QEMCreateWindow("LISTBOX", "",
                         LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_BORDER |
                             WS_VSCROLL,
                         0, 0, 10, 10, window, PANE_SCRIPT_LIST))
        return IDE_ERR_NO_WINDOW;
    for (uint16_t id = PANE_OBJECTS; id <= PANE_CALLS_DATA; id++) {
        HWND combo = QEMCreateWindow("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0, 10, 10, window, id);
        if (!combo)
            return IDE_ERR_NO_WINDOW;
        // The second calls combo is never shown or laid out; it exists so that SetContext can hand
        // its id to the panel.
        if (id == PANE_CALLS_DATA)
            ShowWindow(combo, SW_HIDE);
        if (id >= PANE_CALLS)
            SendMessageA(combo, CB_SETCURSEL, (WPARAM)-1, 0);
    }
    Layout();
    return 0;
}

// Drops the binding and the object array. The pane frees only the array of pointers, not the
// objects they point to.
void CDebuggerPaneSubprogram::InstanceTerm()
{
    manager = nullptr;
    paneFlags &= ~1u;
    if (objects)
        OSMemFree(objects);
    objects = 0;
    objectCount = 0;
}

void CDebuggerPaneSubprogram::Layout()
{
    if (!window)
        return;
    RECT client;
    GetClientRect(window, &client);
    int line = QEMGetGlobalInfo()->fontHeight > 0 ? QEMGetGlobalInfo()->fontHeight : 13;
    int x = 6;
    // Buttons run left to right in id order, with 8 pixels after the first and 2 after the others.
    // At 88 wide they start at 6, 102, 192, 282 and 372.
    for (int id = PANE_BUTTON_CONTINUE; id <= PANE_BUTTON_STOP; id++) {
        MoveWindow(GetDlgItem(window, id), x, 2, buttonSize.cx, buttonSize.cy, TRUE);
        x += buttonSize.cx + (id == PANE_BUTTON_CONTINUE ? 8 : 2);
    }
    Geometry g = Measure(client);
    // For a drop-down combo the height passed here includes the opened list, hence eight text
    // lines. The closed height is chosen by the control, which is why Measure reads it back from
    // the window.
    MoveWindow(GetDlgItem(window, PANE_OBJECTS), g.objectX, g.comboY, 180, line * 8, TRUE);
    MoveWindow(GetDlgItem(window, PANE_EVENTS), g.eventX, g.comboY, 180, line * 8, TRUE);
    MoveWindow(GetDlgItem(window, PANE_SCRIPT_LIST), 6, g.listY, client.right - 12 > 0 ? client.right - 12 : 0,
               g.listHeight, TRUE);
    MoveWindow(GetDlgItem(window, PANE_CALLS), g.callsX, g.callsY, client.right - callsSize.cx - 17, line * 7, TRUE);
}

// Computes positions without moving anything. With a 13-pixel line, 21-pixel buttons and combos
// and a client 300 high, the band is at 26, the combos at 31 and the list at 58; the list gets 300
// - 58 - 25 = 217 pixels and the calls combo lands at 281.
CDebuggerPaneSubprogram::Geometry CDebuggerPaneSubprogram::Measure(const RECT &client)
{
    Geometry g;
    int line = QEMGetGlobalInfo()->fontHeight > 0 ? QEMGetGlobalInfo()->fontHeight : 13;
    // Stands in for the closed combo height while the objects combo doesn't exist. Only bottom
    // minus top is used, so the screen coordinates from GetWindowRect need no conversion.
    RECT combo = {0, 0, 0, line + 8};
    if (HWND objects = GetDlgItem(window, PANE_OBJECTS))
        GetWindowRect(objects, &combo);
    g.bandY = 2 + buttonSize.cy + 3;
    g.comboY = g.bandY + 5;
    g.comboHeight = combo.bottom - combo.top;
    g.objectX = defineSize.cx + 11;
    // 200 covers the 180-pixel objects combo and the gaps around the event label. With labels 50
    // and 40 wide, the objects combo spans 61 to 241, the label starts at 255 and the events combo
    // at 301.
    g.eventX = g.objectX + 200 + eventSize.cx;
    g.listY = g.comboY + g.comboHeight + 6;
    // Room for one text line and 12 pixels under the list, for the calls combo.
    int height = client.bottom - g.listY - (line + 12);
    // When the client is too short for the list and the calls row, the list takes the client
    // height less 6, which pushes the calls combo below the visible area.
    g.listHeight = height >= 1 ? height : client.bottom - 6 > 0 ? client.bottom - 6 : 0;
    g.callsX = callsSize.cx + 11;
    g.callsY = g.listY + g.listHeight + 6;
    return g;
}

void CDebuggerPaneSubprogram::Paint(HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    // The whole client is filled here because WM_ERASEBKGND reports the background as already
    // erased.
    QEMFillRectWithBackgroundColor(dc, &client);
    Geometry g = Measure(client);
    QEMGLOBALINFO *info = QEMGetGlobalInfo();
    // A coloured band and a white band under the buttons.
    RECT band = {0, g.bandY, client.right, g.bandY + 2};
    HBRUSH dark = CreateSolidBrush(info->frameDark);
    FillRect(dc, &band, dark);
    DeleteObject(dark);
    band.top = band.bottom;
    band.bottom = band.top + 1;
    // A stock brush belongs to the system, so unlike the dark one it isn't deleted.
    FillRect(dc, &band, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HGDIOBJ old = SelectObject(dc, info->dialogFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int comboMid = g.comboY + g.comboHeight / 2;
    TextOutA(dc, 6, comboMid - defineSize.cy / 2, labelDefine, (int)strlen(labelDefine));
    TextOutA(dc, g.eventX - eventSize.cx - 6, comboMid - eventSize.cy / 2, labelEvent, (int)strlen(labelEvent));
    TextOutA(dc, 6, g.callsY + (g.comboHeight - callsSize.cy) / 2, labelCalls, (int)strlen(labelCalls));
    SelectObject(dc, old);
}

// Walks from manager to panel on each call instead of caching the pointer, so it follows a
// rebinding. Null means that no manager or panel is attached, and callers must test for it.
OmbraScriptDebugger *CDebuggerPaneSubprogram::ScriptDebugger()
{
    return manager && manager->debuggerPanel ? manager->debuggerPanel->scriptDebugger : nullptr;
}

// The manager is stored even when the panel is null. In that case the controls stay unbound and
// bit 0 isn't set; a bit set earlier remains until InstanceTerm.
void CDebuggerPaneSubprogram::SetContext(OmbraDebuggerPanel *panel, OmbraDocManager *owner)
{
    manager = owner;
    if (panel) {
        panel->SetContext(window, PANE_SCRIPT_LIST, PANE_CALLS, PANE_CALLS_DATA, 0);
        paneFlags |= 1;
    }
}

// Rebuilds the objects combo and its parallel array from the debug document. Both combos are
// emptied first, so having no document, no objects or no memory leaves them empty with a count of
// zero.
void CDebuggerPaneSubprogram::InitObjectList()
{
    SendDlgItemMessageA(window, PANE_OBJECTS, CB_RESETCONTENT, 0, 0);
    SendDlgItemMessageA(window, PANE_EVENTS, CB_RESETCONTENT, 0, 0);
    if (objects)
        OSMemFree(objects);
    objects = 0;
    objectCount = 0;
    if (!debugDocument)
        return;
    uint16_t count = debugDocument->GetObjectCount();
    if (!count)
        return;
    CoreStatus status = OSMemAlloc(0, count * sizeof(CProgrammableObject *), &objects);
    if (status) {
        QEMDisplayError(status);
        objects = 0;
        return;
    }
    CProgrammableObject **array = static_cast<CProgrammableObject **>(OSLockObject(objects));
    // GetObjects receives no capacity, so the array must have been sized from GetObjectCount just
    // before.
    debugDocument->GetObjects(array);
    for (uint16_t i = 0; i < count; i++) {
        char name[129] = "";
        array[i]->GetName(name, sizeof name);
        // Inserting at i keeps combo row i equal to array entry i, which GetSelectedObject and
        // SelectObjectList depend on. The name starts out empty, so the buffer is valid text even
        // if GetName writes nothing.
        SendDlgItemMessageA(window, PANE_OBJECTS, CB_INSERTSTRING, i, (LPARAM)name);
    }
    OSUnlockObject(objects);
    // Set only once the array is filled, so a nonzero count implies usable entries.
    objectCount = count;
}

// Selects an object from code instead of by a user's choice. An object that isn't in the array
// clears the combo and sets currentObject to -1, yet the manager and the owner are still told. The
// event list is refilled but no event is selected; SelectEventList does that.
void CDebuggerPaneSubprogram::SelectObjectList(CProgrammableObject *object)
{
    int found = -1;
    if (objects) {
        CProgrammableObject **array = static_cast<CProgrammableObject **>(OSLockObject(objects));
        for (uint16_t i = 0; i < objectCount; i++)
            if (array[i] == object)
                found = i;
        OSUnlockObject(objects);
    }
    SendDlgItemMessageA(window, PANE_OBJECTS, CB_SETCURSEL, (WPARAM)found, 0);
    currentObject = (int16_t)found;
    if (manager) {
        manager->EvObjectSetCurrent(object);
        SendDlgItemMessageA(window, PANE_EVENTS, CB_RESETCONTENT, 0, 0);
        manager->EvSectionItemsEnumerate(7, 0);
    }
    QEMSendNotificationExt(window, CODE_OBJECT_SELECTED);
}

void CDebuggerPaneSubprogram::SelectEventList(const char *name)
{
    currentEvent = (int16_t)SelectByName(GetDlgItem(window, PANE_EVENTS), name);
}

void CDebuggerPaneSubprogram::AddEventText(const char *name)
{
    SendDlgItemMessageA(window, PANE_EVENTS, CB_ADDSTRING, 0, (LPARAM)(name ? name : ""));
}

// Maps the combo's row to the array entry. The lower bound also catches CB_ERR (-1), which the
// combo returns when nothing is selected.
CProgrammableObject *CDebuggerPaneSubprogram::GetSelectedObject()
{
    if (!objects)
        return nullptr;
    LRESULT at = SendDlgItemMessageA(window, PANE_OBJECTS, CB_GETCURSEL, 0, 0);
    if (at < 0 || at >= objectCount)
        return nullptr;
    CProgrammableObject **array = static_cast<CProgrammableObject **>(OSLockObject(objects));
    CProgrammableObject *object = array[at];
    OSUnlockObject(objects);
    return object;
}

// Takes the document's own codes: 0 continue, 1 step over, 2 step into, 3 step exit, 4 stop.
// Without a document the request is dropped silently.
void CDebuggerPaneSubprogram::ExecuteScript(uint16_t command)
{
    if (!debugDocument)
        return;
    // An existing debugger is told to quit before the new command is passed on.
    if (debugDocument->debugger)
        debugDocument->debugger->SetQuit(1);
    debugDocument->DebugScript(command);
}

// ProcessCommand relies on this as its guard: a nonzero answer for a breakpoint command also
// proves that the pointers it will use aren't null. Run commands are enabled even without a
// document, since ExecuteScript checks for one.
int CDebuggerPaneSubprogram::CommandEnabled(uint16_t command)
{
    OmbraScriptDebugger *script = ScriptDebugger();
    switch (command) {
    case CMD_STEP_OVER:
    case CMD_STEP_INTO:
    case CMD_STEP_EXIT:
    case CMD_CONTINUE:
    case CMD_STOP:
        return 1;
    case CMD_TOGGLE:
        return script && script->GetState(script->CurrentLine()) != 0;
    // Enable applies to state 4 and disable to state 2; ProcessCommand swaps the one for the
    // other.
    case CMD_ENABLE:
        return script && script->GetState(script->CurrentLine()) == 4;
    case CMD_DISABLE:
        return script && script->GetState(script->CurrentLine()) == 2;
    case CMD_CLEAR_ALL:
        return manager && manager->breakpointsPanel && manager->breakpointsPanel->breakpointsList &&
               manager->breakpointsPanel->breakpointsList->Size() > 0;
    default:
        return 0;
    }
}

int CDebuggerPaneSubprogram::ProcessCommand(uint16_t command)
{
    if (!CommandEnabled(command))
        return 0;
    static const uint16_t debugCommands[] = {1, 2, 3, 0, 4}; // 4 step over ... 8 stop
    OmbraScriptDebugger *script = ScriptDebugger();
    switch (command) {
    case CMD_TOGGLE: {
        uint16_t line = script->CurrentLine();
        script->SetState(line, script->GetState(line) == 1 ? 4 : 1);
        break;
    }
    case CMD_ENABLE:
        script->SetState(script->CurrentLine(), 2);
        break;
    case CMD_DISABLE:
        script->SetState(script->CurrentLine(), 4);
        break;
    case CMD_CLEAR_ALL:
        manager->EvBreakpointSetAll(1);
        break;
    default:
        // Only 4 to 8 get here, as CommandEnabled has refused every other value. Continue, for
        // example, is 7: index 3 holds 0, the code its button sends too.
        ExecuteScript(debugCommands[command - CMD_STEP_OVER]);
        break;
    }
    return 1;
}

int CDebuggerPaneSubprogram::CommonCommandEnabled(uint16_t id)
{
    OmbraScriptDebugger *script = ScriptDebugger();
    if (id != COMMON_CLEAR || !script)
        return 0;
    uint32_t state = script->GetState(script->CurrentLine());
    return state == 4 || state == 2;
}

int CDebuggerPaneSubprogram::ProcessCommonCommand(uint16_t id)
{
    if (!CommonCommandEnabled(id))
        return 0;
    // The check above admits only states 2 and 4, so the toggle sets state 1 and can't add a
    // breakpoint.
    return ProcessCommand(CMD_TOGGLE);
}

// Gathers the notifications of all controls. Buttons return straight after their command, while
// the list and combos fall through to the focus notification at the end.
void CDebuggerPaneSubprogram::Notify(uint16_t control, uint16_t code)
{
    switch (control) {
    case PANE_BUTTON_CONTINUE:
        ExecuteScript(0);
        return;
    case PANE_BUTTON_STEP_INTO:
        ExecuteScript(2);
        return;
    case PANE_BUTTON_STEP_OVER:
        ExecuteScript(1);
        return;
    case PANE_BUTTON_STEP_EXIT:
        ExecuteScript(3);
        return;
    case PANE_BUTTON_STOP:
        ExecuteScript(4);
        return;
    case PANE_SCRIPT_LIST:
        if (code == LBN_DBLCLK && ScriptDebugger())
            ScriptDebugger()->OnToggleBreakpoint(ScriptDebugger()->CurrentLine());
        break;
    case PANE_OBJECTS:
        if (code == CBN_SELCHANGE && manager) {
            int16_t chosen = (int16_t)SendDlgItemMessageA(window, PANE_OBJECTS, CB_GETCURSEL, 0, 0);
            CProgrammableObject *object = GetSelectedObject();
            // Choosing the same row again is ignored, so the current event isn't reset to the
            // default.
            if (chosen != currentObject && object) {
                // Each step runs only if the previous ones returned zero: set the object, ask for
                // its default section, make that current, list its items. The first failure is
                // kept and shown once.
                uint32_t result = manager->EvObjectSetCurrent(object);
                uint32_t section = 0;
                if (!result)
                    result = manager->EvSectionQueryDefault(&section);
                if (!result)
                    result = manager->EvSectionSetCurrent(section);
                SendDlgItemMessageA(window, PANE_EVENTS, CB_RESETCONTENT, 0, 0);
                bool global = debugDocument && object == debugDocument->globalObject;
                if (!result)
                    result = manager->EvSectionItemsEnumerate(global ? 5 : 7, 0);
                if (result)
                    QEMDisplayError(RVMapRVEError(result));
                // The text is fetched and used before the section's reference is dropped below.
                const char *name = RVIStringText(manager->RVIInst(), section);
                currentEvent = (int16_t)SelectByName(GetDlgItem(window, PANE_EVENTS), name);
                currentObject = chosen;
                if (section)
                    RVIStringDeref(manager->RVIInst(), section);
            }
        }
        break;
    case PANE_EVENTS:
        if (code == CBN_SELCHANGE && manager) {
            int16_t chosen = (int16_t)SendDlgItemMessageA(window, PANE_EVENTS, CB_GETCURSEL, 0, 0);
            if (chosen != currentEvent && chosen >= 0) {
                char text[128] = "";
                // A name must be at most 127 characters to fit with its terminator; a longer one
                // leaves the text empty.
                if (SendDlgItemMessageA(window, PANE_EVENTS, CB_GETLBTEXTLEN, chosen, 0) < (LRESULT)sizeof text)
                    SendDlgItemMessageA(window, PANE_EVENTS, CB_GETLBTEXT, chosen, (LPARAM)text);
                uint32_t section = RVIStringCreate(manager->RVIInst(), text, 0xFFFF, 2);
                uint32_t result = manager->EvSectionSetCurrent(section);
                // The created string is released whether or not the manager accepted it.
                RVIStringDeref(manager->RVIInst(), section);
                if (result)
                    QEMDisplayError(RVMapRVEError(result));
                currentEvent = chosen;
            }
        } else if (code == CBN_SETFOCUS) {
            // Focus arriving at the events combo is passed to the pane window, and the return
            // skips the focus notification.
            SetFocus(window);
            return;
        }
        break;
    case PANE_CALLS:
        if (code == CBN_SELCHANGE && manager && manager->debuggerPanel && manager->debuggerPanel->stackList)
            manager->debuggerPanel->stackList->EvCurrentItemChanged();
        break;
    default:
        return;
    }
    FocusNotification(1, 1, nullptr);
}

LRESULT CDebuggerPaneSubprogram::SubMessageProc(HWND w, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_COMMAND:
        Notify(LOWORD(wparam), HIWORD(wparam));
        return 0;
    case 1108:
        // Here the notification code comes through a pointer in lparam instead of wparam's high
        // word; null counts as code 0.
        Notify((uint16_t)wparam, lparam ? *reinterpret_cast<uint16_t *>(lparam) : 0);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(w);
        return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        // Windows sends WM_MEASUREITEM while the owner-drawn list is still being created, so this
        // must work before InstanceInit has finished. Unhandled items go to the base class.
        if (QEMProcessIconListMsg(w, message, wparam, lparam))
            return TRUE;
        break;
    case WM_PAINT:
        return PaintPane(w, [this](HDC dc) { Paint(dc); });
    case WM_ERASEBKGND:
        return 1;
    case QEM_MSG_KEY:
        return ForwardKeyToOwner(this, message, wparam, lparam);
    }
    return CSubprogram::SubMessageProc(w, message, wparam, lparam);
}

// Acts only when focus is gained and the window exists; loss of focus and the other two arguments
// are ignored.
void CDebuggerPaneSubprogram::FocusNotification(int got, int, void *)
{
    if (got && window)
        PaneFocusGot(window, CODE_FOCUS_DEBUGGER_PANE, GetDlgItem(window, PANE_BUTTON_CONTINUE));
}
