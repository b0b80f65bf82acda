// The debugger pane: its controls, commands and notifications.
#include "internal.h"
#include "debuggerpane.h"
#include "ideobjects.h"

#include <cstring>

namespace {

const char kPaneClass[] = "Debugger Pane";
enum { LABEL_SIZE = 32 };
enum { CMD_STEP_OVER = 4, CMD_STEP_INTO, CMD_STEP_EXIT, CMD_CONTINUE, CMD_STOP, CMD_TOGGLE, CMD_ENABLE,
       CMD_DISABLE, CMD_CLEAR_ALL = 13, COMMON_CLEAR = 31749 };
enum { CODE_FOCUS_DEBUGGER_PANE = 1951, CODE_OBJECT_SELECTED = 1952 };

// Labels, loaded once per process.
char labelDefine[LABEL_SIZE], labelEvent[LABEL_SIZE], labelCalls[LABEL_SIZE];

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
    if (!labelDefine[0]) {
        OSLoadString(0, 3009, labelDefine, LABEL_SIZE);
        OSLoadString(0, 3010, labelEvent, LABEL_SIZE);
        OSLoadString(0, 12099, labelCalls, LABEL_SIZE);
    }
    return 0;
}

uint16_t CDebuggerPaneSubprogram::InstanceInit()
{
    manager = nullptr;
    debugDocument = nullptr;
    currentObject = currentEvent = -1;
    static const uint16_t texts[] = {12106, 12107, 12108, 12113, 12110};
    for (uint16_t i = 0; i < 5; i++) {
        char text[32];
        OSLoadString(0, texts[i], text, sizeof text);
        if (!CreatePaneControl(window, "BUTTON", text, BS_PUSHBUTTON, (uint16_t)(PANE_BUTTON_CONTINUE + i)))
            return IDE_ERR_NO_WINDOW;
    }
    if (!CreatePaneControl(window, "LISTBOX", "",
                     LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL, PANE_SCRIPT_LIST))
        return IDE_ERR_NO_WINDOW;
    for (uint16_t id = PANE_OBJECTS; id <= PANE_CALLS_DATA; id++) {
        HWND combo = CreatePaneControl(window, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, id);
        if (!combo)
            return IDE_ERR_NO_WINDOW;
        if (id == PANE_CALLS_DATA)
            ShowWindow(combo, SW_HIDE);
        if (id >= PANE_CALLS)
            SendMessageA(combo, CB_SETCURSEL, (WPARAM)-1, 0);
    }
    Layout();
    return 0;
}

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
    QEMGLOBALINFO *info = QEMGetGlobalInfo();
    int line = info->fontHeight > 0 ? info->fontHeight : 13;
    int buttonWidth = 80, buttonHeight = line + 8;
    int x = 6;
    for (int id = PANE_BUTTON_CONTINUE; id <= PANE_BUTTON_STOP; id++) {
        MoveWindow(GetDlgItem(window, id), x, 2, buttonWidth, buttonHeight, FALSE);
        x += buttonWidth + (id == PANE_BUTTON_CONTINUE ? 8 : 2);
    }
    int comboY = 2 + buttonHeight + 6;
    int objectX = (int)strlen(labelDefine) * line / 2 + 11;
    MoveWindow(GetDlgItem(window, PANE_OBJECTS), objectX, comboY, 180, line * 8, FALSE);
    MoveWindow(GetDlgItem(window, PANE_EVENTS), objectX + 200 + (int)strlen(labelEvent) * line / 2, comboY, 180,
               line * 8, FALSE);
    int listY = comboY + line + 10;
    int listHeight = client.bottom - listY - (line + 12);
    MoveWindow(GetDlgItem(window, PANE_SCRIPT_LIST), 6, listY, client.right - 12, listHeight > 1 ? listHeight : 1,
               FALSE);
    int callsX = (int)strlen(labelCalls) * line / 2 + 11;
    MoveWindow(GetDlgItem(window, PANE_CALLS), callsX, listY + (listHeight > 1 ? listHeight : 1) + 6,
               client.right - callsX - 17, line * 7, FALSE);
}

OmbraScriptDebugger *CDebuggerPaneSubprogram::ScriptDebugger()
{
    return manager && manager->debuggerPanel ? manager->debuggerPanel->scriptDebugger : nullptr;
}

void CDebuggerPaneSubprogram::SetContext(OmbraDebuggerPanel *panel, OmbraDocManager *owner)
{
    manager = owner;
    if (panel) {
        panel->SetContext(window, PANE_SCRIPT_LIST, PANE_CALLS, PANE_CALLS_DATA, 0);
        paneFlags |= 1;
    }
}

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
    debugDocument->GetObjects(array);
    for (uint16_t i = 0; i < count; i++) {
        char name[129] = "";
        array[i]->GetName(name, sizeof name);
        SendDlgItemMessageA(window, PANE_OBJECTS, CB_INSERTSTRING, i, (LPARAM)name);
    }
    OSUnlockObject(objects);
    objectCount = count;
}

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
    HWND parent = GetParent(window);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), CODE_OBJECT_SELECTED), (LPARAM)window);
}

void CDebuggerPaneSubprogram::SelectEventList(const char *name)
{
    currentEvent = (int16_t)SelectByName(GetDlgItem(window, PANE_EVENTS), name);
}

void CDebuggerPaneSubprogram::AddEventText(const char *name)
{
    SendDlgItemMessageA(window, PANE_EVENTS, CB_ADDSTRING, 0, (LPARAM)(name ? name : ""));
}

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

void CDebuggerPaneSubprogram::ExecuteScript(uint16_t command)
{
    if (!debugDocument)
        return;
    if (debugDocument->debugger)
        debugDocument->debugger->SetQuit(1);
    debugDocument->DebugScript(command);
}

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
    return ProcessCommand(CMD_TOGGLE);
}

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
            if (chosen != currentObject && object) {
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
                const char *name = RVIStringText(manager->RVIInst(), section);
                currentEvent = (int16_t)SelectByName(GetDlgItem(window, PANE_EVENTS), name);
                currentObject = chosen;
            }
        }
        break;
    case PANE_EVENTS:
        if (code == CBN_SELCHANGE && manager) {
            int16_t chosen = (int16_t)SendDlgItemMessageA(window, PANE_EVENTS, CB_GETCURSEL, 0, 0);
            if (chosen != currentEvent && chosen >= 0) {
                char text[128] = "";
                if (SendDlgItemMessageA(window, PANE_EVENTS, CB_GETLBTEXTLEN, chosen, 0) < (LRESULT)sizeof text)
                    SendDlgItemMessageA(window, PANE_EVENTS, CB_GETLBTEXT, chosen, (LPARAM)text);
                uint32_t result = manager->EvSectionSetCurrent(RVIStringCreate(manager->RVIInst(), text, 0xFFFF, 2));
                if (result)
                    QEMDisplayError(RVMapRVEError(result));
                currentEvent = chosen;
            }
        } else if (code == CBN_SETFOCUS) {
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
        Notify((uint16_t)wparam, lparam ? *reinterpret_cast<uint16_t *>(lparam) : 0);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(w);
        return 0;
    }
    return CSubprogram::SubMessageProc(w, message, wparam, lparam);
}

void CDebuggerPaneSubprogram::FocusNotification(int got, int, void *)
{
    if (got && window)
        PaneFocusGot(window, CODE_FOCUS_DEBUGGER_PANE, GetDlgItem(window, PANE_BUTTON_CONTINUE));
}
