// The window framework, boxes, status line and nested loop of the client,
// as the script IDE uses them (clientfw.h).
#define CLIENTLIB_BUILD
#include "clientfw.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const char kCaption[] = "Ombra";
// The subprogram a framework window belongs to, for the loops' child messages.
const char kSubprogramProp[] = "QEMSubprogram";
// Number of QEMEnableWaitCursor calls not yet matched by QEMDisableWaitCursor; it doesn't go below
// 0.
int waitDepth;
uint32_t beeps;
std::vector<std::string> statuses;
// Starts zeroed and is filled by the first QEMGetGlobalInfo call; a null mainWindow means that it
// is still to be filled.
QEMGLOBALINFO info;
// Borrowed, not owned. The destructor of CSubprogram clears it when the current one goes away.
CSubprogram *currentSubprogram;
CSelectableObject *currentSelection;

using Properties = std::map<uint16_t, std::string>;
using ScriptEvents = std::vector<std::pair<std::string, uint32_t>>;

// The map is held as a void pointer in the object, so this cast must name the same type that the
// CSelectableObject constructor allocates and its destructor deletes.
Properties &Props(void *p) { return *static_cast<Properties *>(p); }

void Copy(char *buffer, size_t size, const char *text)
{
    // snprintf cuts long text and still writes the null. A null buffer or zero size does nothing,
    // and null text gives an empty string.
    if (buffer && size)
        snprintf(buffer, size, "%s", text ? text : "");
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Messages from WM_USER up are counted in window properties named by number, such as
    // "ClientMessage1123". The count itself is stored as the handle value, and
    // QEMMainWindowMessageCount builds the same name to read it.
    if (message >= WM_USER) {
        char name[32];
        snprintf(name, sizeof name, "ClientMessage%u", message);
        SetPropA(window, name, (HANDLE)(INT_PTR)((INT_PTR)GetPropA(window, name) + 1));
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Text-entry dialog built from an in-memory template.
struct EntryState {
    // The pointers are borrowed from the caller of QEMSimpleTEDialog and have to stay valid while
    // the modal dialog runs.
    const char *prompt;
    char *buffer;
    // Counts characters without the closing null, so the buffer must hold size + 1 bytes.
    uint16_t size;
};

INT_PTR CALLBACK EntryProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Null until WM_INITDIALOG has stored it; messages that arrive earlier, such as WM_SETFONT,
    // fall through the switch without touching it.
    EntryState *state = reinterpret_cast<EntryState *>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        // The value read at the top is from before the store, so the local has to be set again for
        // the two lines below.
        state = reinterpret_cast<EntryState *>(lparam);
        SetDlgItemTextA(dialog, 100, state->prompt);
        SetDlgItemTextA(dialog, 101, state->buffer);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            // Only OK writes to the buffer; Cancel leaves the initial text as it was.
            GetDlgItemTextA(dialog, 101, state->buffer, state->size + 1);
            EndDialog(dialog, IDOK);
        } else if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

void Align(std::vector<WORD> &t)
{
    // Windows expects each item template on a 4-byte boundary. The vector counts 2-byte words, so
    // an odd count such as 33 is padded to 34.
    if (t.size() % 2)
        t.push_back(0);
}

void AddText(std::vector<WORD> &t, const char *text)
{
    // Template strings are 16-bit. The cast through unsigned char keeps bytes above 0x7F from
    // being sign-extended, so 0xE9 stays 0x00E9 and doesn't become 0xFFE9.
    for (; *text; text++)
        t.push_back((WORD)(unsigned char)*text);
    t.push_back(0);
}

void AddItem(std::vector<WORD> &t, DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls,
             const char *text)
{
    Align(t);
    // The words follow the layout of DLGITEMTEMPLATE: style with its low word first, extended
    // style, position, size and id. Their order can't be changed.
    t.push_back(LOWORD(style));
    t.push_back(HIWORD(style));
    t.push_back(0);
    t.push_back(0);
    t.push_back((WORD)x);
    t.push_back((WORD)y);
    t.push_back((WORD)cx);
    t.push_back((WORD)cy);
    t.push_back(id);
    // 0xFFFF says that the next word is a predefined class number and not the first letter of a
    // class name.
    t.push_back(0xFFFF);
    t.push_back(cls);
    AddText(t, text);
    // Zero bytes of creation data follow the text.
    t.push_back(0);
}

} // namespace

CSubprogram::CSubprogram() : window(nullptr), flags(0), parentSubprogram(nullptr) {}
CSubprogram::~CSubprogram()
{
    // The property is removed only if it still points here, so one set for another subprogram
    // survives. The window itself is not destroyed; that is the work of Destroy.
    if (window && GetPropA(window, kSubprogramProp) == this)
        RemovePropA(window, kSubprogramProp);
    if (currentSubprogram == this)
        currentSubprogram = nullptr;
}
int CSubprogram::QueryQuit() { return 1; }
uint16_t CSubprogram::GetSelectableObject(CSelectableObject **object)
{
    if (object)
        *object = nullptr;
    return 0;
}
LRESULT CSubprogram::SubMessageProc(HWND w, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(w, message, wparam, lparam);
}
// Zero means the message was not taken, so OfferToHolders goes on to the next holder outwards.
int CSubprogram::TranslateChildMessage(MSG *) { return 0; }
void CSubprogram::ActivateNotification(int) {}
void CSubprogram::ActivateSubWindow(int) {}
void CSubprogram::DeactivateSubWindow(int) {}
void CSubprogram::FocusNotification(int, int, void *) {}
void CSubprogram::NotifySelection() {}
uint16_t CSubprogram::GetWindowTitle(char *buffer, uint16_t size)
{
    Copy(buffer, size, "");
    return 0;
}
void CSubprogram::FillInHelpContext(void *) {}
void CSubprogram::GetInitialWindowRect(RECT *rect)
{
    if (rect)
        SetRect(rect, 0, 0, 400, 300);
}
uint16_t CSubprogram::CreateSubWindow() { return 0; }
void CSubprogram::DeleteSubWindow() {}
uint16_t CSubprogram::Init() { return 0; }
uint16_t CSubprogram::InstanceInit() { return 0; }
void CSubprogram::InstanceTerm() {}
void CSubprogram::SetupSubWindow() {}
uint16_t CSubprogram::Term() { return 0; }
uint16_t CSubprogram::PreInstanceInit() { return 0; }
void CSubprogram::PreInstanceTerm() {}
void CSubprogram::Reserved1() {}
void CSubprogram::Reserved2() {}

uint16_t CSubprogram::Create(const SubprogramCreate *record)
{
    if (!record)
        return 330;
    parentSubprogram = record->parentSubprogram;
    // Neither style has WS_VISIBLE, so the window stays hidden until something shows it.
    DWORD style = record->parent ? WS_CHILD | WS_CLIPSIBLINGS : WS_OVERLAPPEDWINDOW;
    // The record's name is the window class, which must be registered before. Zero width or height
    // falls back to 400 or 300. The id goes in only for a child, because the same argument is a
    // menu handle for a top-level window. The object travels as the creation parameter.
    window = CreateWindowExA(0, record->name, "", style, record->x, record->y, record->width ? record->width : 400,
                             record->height ? record->height : 300, record->parent,
                             record->parent ? (HMENU)(UINT_PTR)record->id : nullptr, record->instance, this);
    if (!window)
        return 1850;
    // Set before InstanceInit, so that code run from there can already find this subprogram
    // through its window.
    SetPropA(window, kSubprogramProp, this);
    uint16_t status = InstanceInit();
    // A failed InstanceInit undoes the window and passes its status on; InstanceTerm is not called
    // in that case.
    if (status) {
        RemovePropA(window, kSubprogramProp);
        DestroyWindow(window);
        window = nullptr;
    }
    return status;
}

void CSubprogram::Destroy(int)
{
    if (window) {
        // Runs while the window still exists, so an override can use it. Clearing the pointer at
        // the end makes a second Destroy do nothing.
        InstanceTerm();
        RemovePropA(window, kSubprogramProp);
        DestroyWindow(window);
        window = nullptr;
    }
}

void CSubprogram::Activate()
{
    currentSubprogram = this;
    if (window)
        SetActiveWindow(window);
}

CSelectableObject::CSelectableObject() : type{0, 0}, properties(new Properties) { objectName[0] = 0; }
CSelectableObject::~CSelectableObject() { delete static_cast<Properties *>(properties); }
CSelectableObject *CSelectableObject::GetParent() { return nullptr; }
uint16_t CSelectableObject::GetObjectName(char *buffer, uint16_t size)
{
    Copy(buffer, size, objectName);
    return 0;
}
uint16_t CSelectableObject::Command(uint16_t) { return 1891; }
uint16_t CSelectableObject::CommonCommand(uint16_t) { return 1891; }
uint16_t CSelectableObject::Property(uint16_t) { return 1891; }
uint16_t CSelectableObject::CommonProperty(uint16_t) { return 1891; }
uint16_t CSelectableObject::IsPropertyEnabled(uint16_t) { return 0; }
uint16_t CSelectableObject::IsCommandEnabled(uint16_t, int *) { return 1891; }
uint16_t CSelectableObject::IsCommonCommandEnabled(uint16_t, int *) { return 1891; }
uint16_t CSelectableObject::GetPersistentName(char *buffer, uint16_t size) { return GetObjectName(buffer, size); }
void CSelectableObject::InitDynamicMenu(HMENU) {}
void CSelectableObject::InitCommonDynamicMenu(HMENU) {}
CSubprogram *CSelectableObject::GetSubprogram() { return nullptr; }
void CSelectableObject::InitMenuCommand(uint16_t) {}
void CSelectableObject::InitCommonMenuCommand(uint16_t) {}
void CSelectableObject::InitMenuProperty(uint16_t) {}
void *CSelectableObject::GetPropUndoTransaction() { return nullptr; }
void *CSelectableObject::GetCmdUndoTransaction() { return nullptr; }
void *CSelectableObject::GetNonContextMenus() { return nullptr; }
void CSelectableObject::LoseSelection() {}
uint16_t CSelectableObject::GetDynamicMenuTitle(char *buffer, uint16_t size)
{
    Copy(buffer, size, "");
    return 0;
}
HMENU CSelectableObject::GetFileMenu() { return nullptr; }
HMENU CSelectableObject::GetWindowMenu() { return nullptr; }

uint16_t CSelectableObject::Init() { return 0; }

uint16_t CSelectableObject::LoadObjectName(HMODULE module, uint16_t id)
{
    objectName[0] = 0;
    // A string that can't be loaded is not an error: the name is left empty and the result is 0.
    if (module)
        LoadStringA(module, id, objectName, sizeof objectName);
    else if (LoadStringA(GetModuleHandleA(nullptr), id, objectName, sizeof objectName) <= 0)
        objectName[0] = 0;
    return 0;
}

uint16_t CSelectableObject::GetCommonProperty(uint16_t id, void *buffer, uint16_t size)
{
    auto it = Props(properties).find(id);
    if (it == Props(properties).end())
        return 546;
    // Copies at most size bytes and adds no null; a shorter value leaves the rest of the buffer
    // untouched. A null buffer just asks whether the property is set, with 546 for one that isn't.
    if (buffer)
        memcpy(buffer, it->second.data(), std::min<size_t>(size, it->second.size()));
    return 0;
}

uint16_t CSelectableObject::SetCommonProperty(uint16_t id, const void *data, uint32_t length)
{
    if (!data && length)
        return 330;
    // The string serves as a byte container, so values with nulls inside are kept whole and
    // replace any earlier value.
    Props(properties)[id] = std::string(static_cast<const char *>(data), length);
    // Setting the source or the object code also stores its length as a 4-byte value under the
    // matching length id, so the two stay in step: a source of 10 bytes sets the length property
    // to 10.
    uint32_t lengthId = id == CLIENT_PROP_SOURCE ? CLIENT_PROP_SOURCE_LENGTH
                        : id == CLIENT_PROP_OBJCODE ? CLIENT_PROP_OBJCODE_LENGTH : 0;
    if (lengthId)
        Props(properties)[(uint16_t)lengthId] = std::string(reinterpret_cast<const char *>(&length), 4);
    return 0;
}

uint32_t CSelectableObject::CommonPropertySize(uint16_t id)
{
    auto it = Props(properties).find(id);
    // An unset property and an empty one both give 0.
    return it == Props(properties).end() ? 0 : (uint32_t)it->second.size();
}

CProgrammableObject::CProgrammableObject(const char *objectText, int ownedByDocument)
    : owned(ownedByDocument), saves(0), scriptEvents(nullptr)
{
    Copy(name, sizeof name, objectText);
    // Both lengths start as stored zeros, so GetCommonProperty finds them even before any script
    // is set.
    uint32_t zero = 0;
    SetCommonProperty(CLIENT_PROP_OBJCODE_LENGTH, &zero, 4);
    SetCommonProperty(CLIENT_PROP_SOURCE_LENGTH, &zero, 4);
}
CProgrammableObject::~CProgrammableObject() { delete static_cast<ScriptEvents *>(scriptEvents); }
void CProgrammableObject::FillObjectInfo(void *record)
{
    // The record must have room for 80 bytes at its start, where the name goes.
    if (record)
        Copy(static_cast<char *>(record), 80, name);
}
uint16_t CProgrammableObject::SaveScript()
{
    saves++;
    return 0;
}
uint16_t CProgrammableObject::GetName(char *buffer, uint16_t size)
{
    // A missing buffer is refused with a status here, whereas GetObjectName ignores it and returns
    // 0.
    if (!buffer || !size)
        return 330;
    Copy(buffer, size, name);
    return 0;
}
int CProgrammableObject::IsOwnedByDocument() { return owned; }

void CProgrammableObject::AddScriptEvent(const char *event, uint32_t eventFlags)
{
    if (!event)
        return;
    // The list is made with the first event, so a null pointer means that there are none.
    if (!scriptEvents)
        scriptEvents = new ScriptEvents;
    ScriptEvents &events = *static_cast<ScriptEvents *>(scriptEvents);
    // Names are unique: adding one again changes nothing, and the flags given first stay.
    for (auto &e : events)
        if (e.first == event)
            return;
    events.push_back({event, eventFlags});
}

uint32_t CProgrammableObject::ScriptEventCount()
{
    return scriptEvents ? (uint32_t) static_cast<ScriptEvents *>(scriptEvents)->size() : 0;
}

BOOL CProgrammableObject::ScriptEventName(uint32_t index, char *buffer, uint32_t size, uint32_t *eventFlags)
{
    // This also covers a list not yet made, whose count is 0, so the cast below is never reached
    // with null.
    if (index >= ScriptEventCount())
        return FALSE;
    auto &event = (*static_cast<ScriptEvents *>(scriptEvents))[index];
    Copy(buffer, size, event.first.c_str());
    if (eventFlags)
        *eventFlags = event.second;
    return TRUE;
}

CLIENT_API_FN void WINAPI QEMEnableWaitCursor(void)
{
    // Calls nest. Only the step from 0 to 1 sets the wait cursor, and only the step back to 0
    // restores the arrow; after two enables and one disable it is still the wait cursor.
    if (waitDepth++ == 0)
        SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
}

CLIENT_API_FN void WINAPI QEMDisableWaitCursor(void)
{
    // The first test makes a surplus call harmless to the count, which stays at 0.
    if (waitDepth > 0 && --waitDepth == 0)
        SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
}

CLIENT_API_FN int WINAPI QEMWaitCursorDepth(void) { return waitDepth; }

CLIENT_API_FN void WINAPI QEMDisplayError1(uint32_t, const char *text)
{
    MessageBoxA(nullptr, text ? text : "", kCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

CLIENT_API_FN void WINAPI QEMDisplayError(uint16_t status)
{
    char text[256];
    // The low 14 bits are the string id, so 0x814A looks up string 330 and, if the program has no
    // such string, shows "Error 330".
    if (LoadStringA(GetModuleHandleA(nullptr), status & 0x3FFF, text, sizeof text) <= 0)
        snprintf(text, sizeof text, "Error %u", status & 0x3FFF);
    QEMDisplayError1(0, text);
}

CLIENT_API_FN void WINAPI QEMBeep(uint16_t kind)
{
    beeps++;
    MessageBeep(kind);
}

CLIENT_API_FN uint32_t WINAPI QEMBeepCount(void) { return beeps; }

CLIENT_API_FN uint16_t WINAPI QEMSimpleTEDialog(const char *title, const char *prompt, char *buffer, uint16_t size,
                                               uint32_t)
{
    if (!buffer)
        return 330;
    std::vector<WORD> t;
    // DS_SETFONT makes the dialog manager read a point size and a face name after the title, so
    // both must be in the template.
    DWORD style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    // The words follow DLGTEMPLATE: style, extended style, item count, position, size, then menu,
    // class and title.
    t.push_back(LOWORD(style));
    t.push_back(HIWORD(style));
    t.push_back(0);
    t.push_back(0);
    // Must equal the number of AddItem calls below.
    t.push_back(4); // items
    t.push_back(0);
    t.push_back(0);
    t.push_back(200);
    t.push_back(70);
    t.push_back(0); // menu
    t.push_back(0); // class
    AddText(t, title ? title : kCaption);
    t.push_back(8);
    AddText(t, "MS Sans Serif");
    // EntryProc fills the controls by the ids 100 and 101. The class numbers are those Windows
    // predefines: 0x0082 static, 0x0081 edit and 0x0080 button.
    AddItem(t, WS_CHILD | WS_VISIBLE, 7, 7, 186, 10, 100, 0x0082, "");
    AddItem(t, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 20, 186, 12, 101, 0x0081, "");
    AddItem(t, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 90, 45, 50, 14, IDOK, 0x0080, "OK");
    AddItem(t, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 143, 45, 50, 14, IDCANCEL, 0x0080, "Cancel");
    // A local is enough here, since DialogBoxIndirectParamA returns only after the dialog has
    // closed.
    EntryState state = {prompt ? prompt : "", buffer, size};
    INT_PTR answer = DialogBoxIndirectParamA(GetModuleHandleA(nullptr),
                                             reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), nullptr, EntryProc,
                                             reinterpret_cast<LPARAM>(&state));
    // Cancel and a dialog that couldn't be created both give 1.
    return answer == IDOK ? 0 : 1;
}

CLIENT_API_FN int WINAPI QEMMessageBox(HWND owner, const char *text, const char *caption, uint32_t style, uint32_t)
{
    return MessageBoxA(owner, text ? text : "", caption ? caption : kCaption, style | MB_TASKMODAL);
}

// Posted texts are only collected, oldest at index 0, for QEMGetPostedStatus to read back; null is
// kept as an empty string.
CLIENT_API_FN void WINAPI QEMPostStatus(const char *text) { statuses.push_back(text ? text : ""); }

CLIENT_API_FN BOOL WINAPI QEMGetPostedStatus(uint32_t index, char *buffer, uint32_t size)
{
    if (index >= statuses.size())
        return FALSE;
    Copy(buffer, size, statuses[index].c_str());
    return TRUE;
}

CLIENT_API_FN void WINAPI QEMMainLoopIDE(HWND window, CSubprogram *)
{
    // The pause ends when the script leaves the debugger: message 1123 to the main window.
    HWND main = QEMGetGlobalInfo()->mainWindow;
    if (IsWindow(window))
        ShowWindow(GetAncestor(window, GA_ROOT), SW_SHOW);
    MSG message;
    // Tested before each wait, so the loop also ends when handling a message has destroyed the
    // window.
    while (IsWindow(window)) {
        BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got <= 0) {
            // This loop runs inside another one. WM_QUIT is posted again with its exit code,
            // because the outer loop would otherwise never see it. On an error, a result of -1,
            // the loop just returns.
            if (got == 0)
                PostQuitMessage((int)message.wParam);
            return;
        }
        // Subprograms get the message first; one they take is neither translated nor dispatched.
        if (!QEMTranslateSubprogramMessage(&message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Checked after the dispatch, so the main window has already received the message. It has
        // to be posted, since a sent message doesn't come out of GetMessageA here.
        if (message.hwnd == main && message.message == QEM_MSG_SCRIPT_ENDED)
            return;
    }
}

namespace {

// Each subprogram holding the message's window, innermost first, until one
// takes the message.
int OfferToHolders(HWND from, MSG *message)
{
    // The search starts at the parent, so a subprogram isn't offered messages addressed to its own
    // window. QEMGetSubprogramOfWindow, by contrast, starts with the window itself.
    for (HWND holder = GetParent(from); holder; holder = GetParent(holder)) {
        CSubprogram *subprogram = static_cast<CSubprogram *>(GetPropA(holder, kSubprogramProp));
        if (subprogram && subprogram->TranslateChildMessage(message))
            return 1;
    }
    return 0;
}

} // namespace

CLIENT_API_FN CSubprogram *WINAPI QEMGetSubprogramOfWindow(HWND window)
{
    for (; window; window = GetParent(window))
        if (CSubprogram *subprogram = static_cast<CSubprogram *>(GetPropA(window, kSubprogramProp)))
            return subprogram;
    return nullptr;
}

CLIENT_API_FN int WINAPI QEMTranslateSubprogramMessage(const MSG *message)
{
    if (!message || !message->hwnd)
        return 0;
    // Holders get a copy, which can be rewritten while the caller's message stays as it was.
    MSG offered = *message;
    switch (message->message) {
    case WM_KEYDOWN: {
        // Ctrl+Break arrives as this key and is offered as a child key, with the stop code in
        // lParam in place of a character.
        if (message->wParam == VK_CANCEL) {
            offered.message = QEM_MSG_CHILD_KEY;
            offered.wParam = 0;
            offered.lParam = QEM_KEY_STOP;
            return OfferToHolders(message->hwnd, &offered);
        }
        // A key is offered twice: first as QEM_MSG_KEY with a pointer to this record, then as the
        // plain WM_KEYDOWN. The record lives on the stack, so a holder may use it only during the
        // call.
        QEMKEYRECORD key = {(uint16_t)message->wParam, QEMKeyState(), message->hwnd, 0};
        offered.message = QEM_MSG_KEY;
        offered.wParam = 0;
        offered.lParam = (LPARAM)&key;
        if (OfferToHolders(message->hwnd, &offered))
            return 1;
        // The first round rewrote the copy, so it is restored before the second.
        offered = *message;
        return OfferToHolders(message->hwnd, &offered);
    }
    case WM_CHAR:
        // The character stays in wParam; lParam 0 tells it apart from the stop request above.
        offered.message = QEM_MSG_CHILD_KEY;
        offered.lParam = 0;
        return OfferToHolders(message->hwnd, &offered);
    default:
        return 0;
    }
}

CLIENT_API_FN void WINAPI QEMInitSelection(void) {}

CLIENT_API_FN QEMGLOBALINFO *WINAPI QEMGetGlobalInfo(void)
{
    // Everything is set up on the first call. If the window couldn't be created, the next call
    // tries again.
    if (!info.mainWindow) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "OmbraClientMain";
        RegisterClassA(&wc);
        info.mainWindow = CreateWindowA("OmbraClientMain", kCaption, WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                        nullptr, wc.hInstance, nullptr);
        info.background = GetSysColor(COLOR_BTNFACE);
        info.dialogFont = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
        TEXTMETRICA tm = {};
        HDC dc = GetDC(nullptr);
        // The sizes are measured with the dialog font selected into a screen DC; the old font goes
        // back in before the DC is released.
        HGDIOBJ old = SelectObject(dc, info.dialogFont);
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        info.fontHeight = tm.tmHeight;
        info.averageCharWidth = tm.tmAveCharWidth;
        info.maxCharWidth = tm.tmMaxCharWidth;
        info.frameLight = GetSysColor(COLOR_BTNHIGHLIGHT);
        info.frameDark = GetSysColor(COLOR_BTNSHADOW);
    }
    return &info;
}

CLIENT_API_FN HWND WINAPI QEMGetTopLevelWindow(CSubprogram *subprogram)
{
    return subprogram && subprogram->window ? GetAncestor(subprogram->window, GA_ROOT) : nullptr;
}

CLIENT_API_FN void WINAPI QEMActivateSubprogram(CSubprogram *subprogram)
{
    if (subprogram) {
        // Set before Activate, so messages that SetActiveWindow sets off already find the new
        // subprogram as the current one.
        currentSubprogram = subprogram;
        subprogram->Activate();
    }
}

CLIENT_API_FN CSubprogram *WINAPI QEMGetCurrentSubprogram(void) { return currentSubprogram; }

CLIENT_API_FN void WINAPI QEMSetCurrentSubprogram(CSubprogram *subprogram) { currentSubprogram = subprogram; }

CLIENT_API_FN void WINAPI QEMSetSelection(CSelectableObject *object) { currentSelection = object; }

CLIENT_API_FN CSelectableObject *WINAPI QEMGetSelection(void) { return currentSelection; }

namespace {
struct EnableRequest {
    BOOL enable;
    HWND except;
};
BOOL CALLBACK EnableOne(HWND window, LPARAM param)
{
    const EnableRequest *request = reinterpret_cast<const EnableRequest *>(param);
    // The main window is left alone both when disabling and when enabling.
    if (window != request->except && window != info.mainWindow)
        EnableWindow(window, request->enable);
    return TRUE;
}
} // namespace

CLIENT_API_FN void WINAPI QEMDisableEnableSubprograms(int disable, HWND except)
{
    // Without a window named, the one the user works in stays enabled.
    HWND kept = except ? GetAncestor(except, GA_ROOT) : GetActiveWindow();
    EnableRequest request = {disable ? FALSE : TRUE, kept};
    // The enumeration is finished before the call returns, so passing a local by address is
    // enough.
    EnumThreadWindows(GetCurrentThreadId(), EnableOne, reinterpret_cast<LPARAM>(&request));
}

CLIENT_API_FN uint32_t WINAPI QEMMainWindowMessageCount(UINT message)
{
    char name[32];
    snprintf(name, sizeof name, "ClientMessage%u", message);
    // Reads the stored window directly, so asking for a count doesn't create the main window;
    // before it exists the answer is 0.
    return info.mainWindow ? (uint32_t)(INT_PTR)GetPropA(info.mainWindow, name) : 0;
}
