// The shared debugger window "RV_DEBUGGER": one process-wide record, one
// CRVDebugger per debug document, command routing and the selection object.
// The debugger pane takes the upper half of the window, the utilities pane the
// lower; commands go to the focused pane first, then to the other.
#include "internal.h"
#include "debuggerpane.h"
#include "utilitiespane.h"

#include <cstring>

// Hosts one debugger window for several debug documents. The first RVDebuggerOpen creates the
// record and the window, later ones only add a use, and the InstanceTerm that drops the last use
// takes both down. The window procedure looks up the current debug document's debugger and passes
// sizes, commands and notifications to it; that object then picks a pane by the focus noted in the
// record. The record is null before the first open and after the last use, so the accessors answer
// null then.
class CDebuggerSelection : public CSelectableObject, public LocalAllocated {
public:
    explicit CDebuggerSelection(CRVDebugger *owner) : debugger(owner)
    {
        type[0] = 33;
        type[1] = 59;
    }
    CSelectableObject *GetParent() override
    {
        CSelectableObject *object = debugger->GetSelectedObject();
        // Climbs from the selected object to the nearest one whose first type byte is 3, and gives
        // null if the chain runs out first.
        while (object && object->type[0] != 3)
            object = object->GetParent();
        return object;
    }
    uint16_t Command(uint16_t id) override
    {
        // The result is dropped: the answer is 0 whether or not a pane took the command.
        debugger->ProcessCommand(id);
        return 0;
    }
    uint16_t CommonCommand(uint16_t id) override
    {
        debugger->ProcessCommonCommand(id);
        return 0;
    }
    uint16_t IsCommandEnabled(uint16_t id, int *second) override
    {
        if (second)
            *second = 0;
        return (uint16_t)debugger->CommandEnabled(id);
    }
    uint16_t IsCommonCommandEnabled(uint16_t id, int *second) override
    {
        if (second)
            *second = 0;
        return (uint16_t)debugger->CommonCommandEnabled(id);
    }

    CRVDebugger *debugger;
};

namespace {

// Serves both as the window class name and as the subprogram's name.
const char kClassName[] = "RV_DEBUGGER";
enum { SPLITTER_ID = 1001, PANE_DEBUGGER = 1002, PANE_UTILITIES = 1003, DEBUGGER_ICON = 750 };
enum { GROUP_DEBUG = 33, GROUP_COMMON = 62, ITEM_CLOSE = 3 };
enum { QUIT_ALLOWED = 1, SUBPROGRAM_SAVED = 2 };

// Holds the shared window, splitter, panes, selection, focus and use count.
DebuggerRecord *record;
QEMGLOBALINFO *globalInfo;
bool classRegistered;

// An id carries its group in bits 9 to 14 and, for debugger commands, the item in the low byte.
// 0x4203 gives group 33 and item 3, which is Close; 31747 gives group 62, a common command.
uint16_t Group(uint16_t id) { return (id >> 9) & 0x3F; }

// The debugger object of the current debug document (the window is shared).
CRVDebugger *CurrentDebugger()
{
    CRVDDocument *document = RVUIGetCurrentDebugDoc();
    return document ? document->debugger : nullptr;
}

CDebuggerPaneSubprogram *Pane() { return record ? record->debuggerPane : nullptr; }
CUtilitiesPaneSubprogram *Utilities() { return record ? record->utilitiesPane : nullptr; }
// Being true implies that the utilities pane exists, so callers use Utilities() without testing it
// again.
bool UtilitiesFocused() { return record && record->focusedPane == PANE_UTILITIES && record->utilitiesPane; }

// Destroys and deletes both panes.
void DropPanes()
{
    if (!record)
        return;
    if (record->debuggerPane) {
        // The pane's window is destroyed while its object still exists. Clearing the pointers lets
        // WM_DESTROY and InstanceTerm both call this; the later call finds nothing to do.
        record->debuggerPane->Destroy(1);
        delete record->debuggerPane;
        record->debuggerPane = nullptr;
    }
    if (record->utilitiesPane) {
        record->utilitiesPane->Destroy(1);
        delete record->utilitiesPane;
        record->utilitiesPane = nullptr;
    }
}

// F6 without Shift, Ctrl or Alt moves the focus to the other pane.
bool IsPlainF6(WPARAM key) { return key == VK_F6 && QEMKeyState() == 0; }

// A key record brings its own modifiers, so the keyboard's present state is not asked.
bool IsPlainF6Record(LPARAM record)
{
    const QEMKEYRECORD *key = reinterpret_cast<const QEMKEYRECORD *>(record);
    return key && key->key == VK_F6 && key->modifiers == 0;
}

void CycleFocus()
{
    if (!record || !record->splitter)
        return;
    CSubprogram *from = record->focusedPane == PANE_UTILITIES ? static_cast<CSubprogram *>(Utilities())
                                                               : static_cast<CSubprogram *>(Pane());
    if (!from)
        return;
    HWND to = SplitterCycleFocus(record->splitter, from->window);
    // The splitter chooses the next window and focusedPane follows its answer. If that is neither
    // pane, the noted focus stays as it was.
    if (Utilities() && to == Utilities()->window)
        record->focusedPane = PANE_UTILITIES;
    else if (Pane() && to == Pane()->window)
        record->focusedPane = PANE_DEBUGGER;
}

// The splitter covers the client area and places the panes above and below its divider.
void PlacePanes(int width, int height)
{
    if (record && record->splitter)
        MoveWindow(record->splitter, 0, 0, width, height, TRUE);
}

LRESULT RouteCommand(CRVDebugger *debugger, uint16_t id)
{
    uint16_t group = Group(id);
    // Close comes before the debugger test because it needs no debugger. As WM_CLOSE it takes the
    // same path as closing the window by hand.
    if (group == GROUP_DEBUG && (id & 0xFF) == ITEM_CLOSE) {
        SendMessageA(record->window, WM_CLOSE, 0, 0);
        return 1;
    }
    if (!debugger)
        return 0;
    // Debugger commands go on as the bare item number, common commands with their whole id.
    if (group == GROUP_DEBUG)
        return debugger->ProcessCommand(id & 0xFF);
    if (group >= GROUP_COMMON)
        return debugger->ProcessCommonCommand(id);
    return 0;
}

void EnableMenu(CRVDebugger *debugger, HMENU menu)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        HMENU sub = GetSubMenu(menu, i);
        if (sub) {
            // Submenus are handled by recursion; the entry that opens one keeps its state.
            EnableMenu(debugger, sub);
            continue;
        }
        UINT id = GetMenuItemID(menu, i);
        if (id == 0xFFFF || id == (UINT)-1)
            continue;
        bool enabled = true;
        // Ids with the top bit set, and Close, stay enabled without asking. The others need a
        // debugger: groups below 62 are asked by item number, the rest by whole id.
        if (!(id & 0x8000) && !(Group((uint16_t)id) == GROUP_DEBUG && (id & 0xFF) == ITEM_CLOSE)) {
            enabled = debugger && (Group((uint16_t)id) < GROUP_COMMON ? debugger->CommandEnabled(id & 0xFF)
                                                                       : debugger->CommonCommandEnabled((uint16_t)id));
        }
        EnableMenuItem(menu, i, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    }
}

} // namespace

DebuggerRecord *RVDebuggerRecord() { return record; }

HWND DebuggerWindowOf(CRVDDocument *document)
{
    return document && document->debugger ? document->debugger->GethWnd() : nullptr;
}

CSubprogram *DebuggerSubprogramOf(CRVDDocument *document) { return document ? document->subprogram : nullptr; }

SCRIPTIDE_API uint16_t WINAPI RVDebuggerOpen(CRVDDocument *document, CRVDebugger **result)
{
    if (!result)
        return CORE_ERR_BADARG;
    *result = nullptr;
    if (!globalInfo)
        globalInfo = QEMGetGlobalInfo();
    if (!classRegistered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RVDebuggerStdWndProc;
        wc.hInstance = hMyInstance;
        wc.hIcon = LoadIconA(hMyInstance, MAKEINTRESOURCEA(DEBUGGER_ICON));
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.lpszClassName = kClassName;
        // A class that already exists counts as registered. After another failure the flag stays
        // false and the next open tries again.
        classRegistered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    SubprogramCreate create;
    memset(&create, 0, sizeof create);
    create.instance = hMyInstance;
    // Copies one byte less than the field holds, so the zero from the memset still ends the name.
    strncpy(create.name, kClassName, sizeof create.name - 1);
    create.flags = 514;
    create.icon = LoadIconA(hMyInstance, MAKEINTRESOURCEA(DEBUGGER_ICON));
    CRVDebugger *debugger = new CRVDebugger();
    if (!debugger)
        return OSLocalGetLastError();
    if (!record) {
        CoreStatus status = OSLocalAlloc(sizeof(DebuggerRecord), reinterpret_cast<void **>(&record));
        if (status) {
            QEMDisplayError(status);
            delete debugger;
            return status;
        }
        // Must come before Create, because the messages and callbacks during creation test the
        // record's pointers.
        memset(record, 0, sizeof *record);
        // The window's messages reach the current document's debugger from here on.
        debugger->document = document;
        status = debugger->Create(&create);
        if (status) {
            // A record left behind after a failed Create would send the next open down the sharing
            // path with no usable window.
            OSLocalFree(record);
            record = nullptr;
            delete debugger;
            return status;
        }
        QEMDisableEnableSubprograms(1, debugger->window);
        // The window exists from the first open but starts hidden.
        ShowWindow(GetAncestor(debugger->window, GA_ROOT), SW_HIDE);
        debugger->flags |= 8;
    } else {
        // A later debugger borrows the existing window and makes no panes of its own.
        debugger->window = record->window;
    }
    // Counted on both paths, so the first open leaves 1. InstanceTerm takes one use back.
    record->useCount++;
    debugger->SetRefrence(document);
    *result = debugger;
    return 0;
}

SCRIPTIDE_API LRESULT WINAPI RVDebuggerStdWndProc(HWND window, UINT original, WPARAM wparam, LPARAM lparam)
{
    UINT message = original;
    LRESULT handled = 0;
    // The mapping may change the message and its arguments. A zero return means that it is already
    // dealt with, and handled holds the answer.
    if (!QEMMapMessage(&original, window, &message, &wparam, &lparam, &handled))
        return handled;
    // Looked up for each message, because the current document can change while the window stays.
    CRVDebugger *debugger = CurrentDebugger();
    switch (message) {
    case WM_SIZE:
    case WM_COMMAND:
    case 1030:
    case QEM_MSG_DIVIDER:
    case QEM_MSG_NOTIFY:
        if (debugger)
            return debugger->SubMessageProc(window, message, wparam, lparam);
        break;
    case QEM_MSG_KEY:
        if (IsPlainF6Record(lparam)) {
            CycleFocus();
            return 1;
        }
        return 0;
    case WM_CLOSE:
        // Closing stops the paused script, after asking.
        if (Pane())
            Pane()->ExecuteScript(4);
        // Returning here keeps DefWindowProcA from destroying the shared window.
        return 0;
    case WM_SETFOCUS:
        // The frame does not keep the focus; it hands it to the pane that had it last.
        if (UtilitiesFocused())
            SetFocus(Utilities()->window);
        else if (Pane() && Pane()->window)
            SetFocus(Pane()->window);
        return 0;
    case WM_DESTROY:
        DropPanes();
        return 0;
    case WM_KEYDOWN:
        if (IsPlainF6(wparam)) {
            CycleFocus();
            return 1;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint also validates the area; without it Windows would go on sending WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        SendMessageA(window, 1031, (WPARAM)dc, 0);
        // The system's button colour serves until the global information has been fetched.
        HBRUSH brush = CreateSolidBrush(globalInfo ? globalInfo->background : GetSysColor(COLOR_BTNFACE));
        FillRect(dc, &paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    }
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

CRVDebugger::CRVDebugger() : document(nullptr), savedSubprogram(nullptr), debuggerFlags(0) {}

CRVDebugger::~CRVDebugger()
{
    // The link is cleared only if it still points here, so a document that has another debugger
    // keeps it.
    if (document && document->debugger == this)
        document->debugger = nullptr;
}

int CRVDebugger::QueryQuit()
{
    HWND shown = GethWnd();
    // A hidden or absent window does not block quitting. A visible one does until SetQuit has
    // allowed it.
    return shown && IsWindowVisible(shown) ? (debuggerFlags & QUIT_ALLOWED) != 0 : 1;
}

LRESULT CRVDebugger::SubMessageProc(HWND w, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        PlacePanes(LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_COMMAND:
        // A high word of 0 or 1 marks a menu or accelerator command. Other values are
        // notifications from child windows and end in this branch.
        if (HIWORD(wparam) != 0 && HIWORD(wparam) != 1) {
            uint16_t code = HIWORD(wparam);
            // Codes 1951 and 1967 are how the two panes become the first target for later
            // commands.
            if (LOWORD(wparam) == PANE_DEBUGGER && code == 1951 && record)
                record->focusedPane = PANE_DEBUGGER;
            if (LOWORD(wparam) == PANE_UTILITIES && code == 1967 && record)
                record->focusedPane = PANE_UTILITIES;
            // Code 1952 does what ActivateNotification does, and also withdraws the permission to
            // quit.
            if (LOWORD(wparam) == PANE_DEBUGGER && code == 1952) {
                QEMDisableEnableSubprograms(0, GethWnd());
                SaveContext();
                if (record)
                    QEMSetSelection(record->selection);
                SetQuit(0);
            }
            return 0;
        }
        return RouteCommand(this, LOWORD(wparam));
    case 1030:
        EnableMenu(this, reinterpret_cast<HMENU>(wparam));
        return 0;
    case QEM_MSG_DIVIDER:
        return record && record->splitter ? SplitterGetHorzPos(record->splitter) : 0;
    case QEM_MSG_KEY:
        if (IsPlainF6Record(lparam)) {
            CycleFocus();
            return 1;
        }
        return 0;
    case 1108:
        if (!lparam)
            AssertFailed("pNotifyData", "rvdbg");
        return 0;
    }
    return CSubprogram::SubMessageProc(w, message, wparam, lparam);
}

int CRVDebugger::TranslateChildMessage(MSG *message)
{
    if (!message)
        return 0;
    // F6 can arrive as a plain key-down or as a key record, so both forms are tested.
    if ((message->message == WM_KEYDOWN && IsPlainF6(message->wParam)) ||
        (message->message == QEM_MSG_KEY && IsPlainF6Record(message->lParam))) {
        CycleFocus();
        return 1;
    }
    if (message->message == QEM_MSG_CHILD_KEY && message->lParam == QEM_KEY_STOP) {
        QEMStopSubprogramWindow(GethWnd(), 1);
        return 1;
    }
    return 0;
}

void CRVDebugger::ActivateNotification(int active)
{
    // Losing activation changes nothing here.
    if (!active)
        return;
    QEMDisableEnableSubprograms(0, GethWnd());
    // Notes the subprogram that was current, so that RestoreContext can go back to it.
    SaveContext();
    if (record)
        QEMSetSelection(record->selection);
}

void CRVDebugger::FocusNotification(int got, int save, void *)
{
    if (save && record) {
        SaveContext();
        QEMSetSelection(record->selection);
    }
}

uint16_t CRVDebugger::InstanceInit()
{
    CDebuggerSelection *selection = new CDebuggerSelection(this);
    if (!selection)
        return OSLocalGetLastError();
    selection->Init();
    selection->LoadObjectName(nullptr, 12032);
    record->selection = selection;
    // Set before the panes are made, because GethWnd answers from the record.
    record->window = window;
    RECT area;
    GetClientRect(window, &area);
    record->splitter = SplitterCreate(window, area.right, area.bottom, SPLITTER_ID, 1);
    if (!record->splitter) {
        delete selection;
        record->selection = nullptr;
        return IDE_ERR_NO_WINDOW;
    }
    ShowWindow(record->splitter, SW_SHOW);
    SplitterSetHorzPos(record->splitter, area.bottom / 2);
    // The divider is read back from the splitter, and both panes are sized from that value.
    int divider = SplitterGetHorzPos(record->splitter);
    CDebuggerPaneSubprogram *pane = nullptr;
    uint16_t status = DebuggerPaneNewSubprogram(window, PANE_DEBUGGER, this, 0, 0, area.right, divider, &pane);
    // No pane is in the record yet, so only the selection has to be undone.
    if (status) {
        delete selection;
        record->selection = nullptr;
        return status;
    }
    // Stored before the second pane is made, so that DropPanes can find this one if that fails.
    record->debuggerPane = pane;
    CUtilitiesPaneSubprogram *utilities = nullptr;
    // With a client height of 400 and the divider at 200, this pane starts SPLITTER_BAR below 200
    // and gets 200 less the bar in height.
    status = UtilitiesPaneNewSubprogram(window, PANE_UTILITIES, this, 0, divider + SPLITTER_BAR, area.right,
                                        area.bottom - divider - SPLITTER_BAR, &utilities);
    if (status) {
        DropPanes();
        delete selection;
        record->selection = nullptr;
        return status;
    }
    record->utilitiesPane = utilities;
    // The splitter gets its panes only once both exist: index 0 is the upper one, index 1 the
    // lower.
    SplitterSetPaneWindow(record->splitter, 0, pane->window);
    SplitterSetPaneWindow(record->splitter, 1, utilities->window);
    ShowWindow(pane->window, SW_SHOW);
    ShowWindow(utilities->window, SW_SHOW);
    SetFocus(pane->window);
    record->focusedPane = PANE_DEBUGGER;
    char title[128];
    OSLoadString(0, 12114, title, sizeof title);
    SetWindowTextA(window, title);
    RECT client;
    GetClientRect(window, &client);
    SendMessageA(window, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    record->window = window;
    return 0;
}

void CRVDebugger::InstanceTerm()
{
    if (!record)
        return;
    HWND shared = record->window;
    if (shared) {
        ShowWindow(GetAncestor(shared, GA_ROOT), SW_HIDE);
        // A hidden debugger must not leave the rest of the client disabled.
        QEMDisableEnableSubprograms(0, shared);
    }
    // With two documents the first to end takes the count from 2 to 1 and the window stays; the
    // second takes it to 0 and goes on to the teardown.
    if (--record->useCount > 0) {
        // Others still use the window: this object lets go of it without destroying it.
        window = nullptr;
        return;
    }
    // The panes go first, because DropPanes finds them through the record freed below.
    DropPanes();
    delete record->selection;
    OSLocalFree(record);
    record = nullptr;
}

// Answers from the record and not from this object's window field, which InstanceTerm may have
// cleared.
HWND CRVDebugger::GethWnd() { return record ? record->window : nullptr; }
CDebuggerPaneSubprogram *CRVDebugger::GetDebuggerPane() { return record ? record->debuggerPane : nullptr; }
CUtilitiesPaneSubprogram *CRVDebugger::GetUtilitiesPane() { return record ? record->utilitiesPane : nullptr; }
CProgrammableObject *CRVDebugger::GetSelectedObject() { return Pane() ? Pane()->GetSelectedObject() : nullptr; }

void CRVDebugger::SetQuit(int allowed)
{
    if (allowed)
        debuggerFlags |= QUIT_ALLOWED;
    else
        debuggerFlags &= ~QUIT_ALLOWED;
}

void CRVDebugger::SaveContext()
{
    CSubprogram *current = QEMGetCurrentSubprogram();
    // The debugger itself is not saved. Otherwise a second save while it is active would overwrite
    // the subprogram to return to.
    if (current && current != this) {
        savedSubprogram = current;
        debuggerFlags |= SUBPROGRAM_SAVED;
    }
}

void CRVDebugger::RestoreContext()
{
    // A save is used up by one restore, so two commands in a row without a new save activate the
    // old subprogram only once.
    if (!(debuggerFlags & SUBPROGRAM_SAVED))
        return;
    // The client is put back in order before its subprogram is activated.
    QEMDisableEnableSubprograms(1, nullptr);
    if (savedSubprogram)
        savedSubprogram->Activate();
    savedSubprogram = nullptr;
    debuggerFlags &= ~SUBPROGRAM_SAVED;
}

int CRVDebugger::CommandEnabled(uint16_t item)
{
    // Only the pane with the focus is asked. With no panes the command counts as disabled.
    if (UtilitiesFocused())
        return Utilities()->CommandEnabled(item);
    return Pane() ? Pane()->CommandEnabled(item) : 0;
}

int CRVDebugger::CommonCommandEnabled(uint16_t id)
{
    if (UtilitiesFocused())
        return Utilities()->CommonCommandEnabled(id);
    return Pane() ? Pane()->CommonCommandEnabled(id) : 0;
}

// The focused pane first; what it does not handle goes to the other one.
int CRVDebugger::ProcessCommand(uint16_t item)
{
    if (UtilitiesFocused())
        return Utilities()->ProcessCommand(item) || (Pane() && Pane()->ProcessCommand(item));
    // This order also holds while no focus has been noted. The second pane is tried only if the
    // first returns 0.
    return (Pane() && Pane()->ProcessCommand(item)) || (Utilities() && Utilities()->ProcessCommand(item));
}

int CRVDebugger::ProcessCommonCommand(uint16_t id)
{
    // Same order as ProcessCommand, but the panes get the whole id.
    if (UtilitiesFocused())
        return Utilities()->ProcessCommonCommand(id) || (Pane() && Pane()->ProcessCommonCommand(id));
    return (Pane() && Pane()->ProcessCommonCommand(id)) || (Utilities() && Utilities()->ProcessCommonCommand(id));
}
