// The designer's script editor pane, which binds the script IDE's editor panel
// to its text edit and error list (the IDE integration's classes, ombraim.h).
#define CLIENTLIB_BUILD
#include "clientfw.h"

#include "ombraim.h"

#include <cstring>

namespace {

// Puts a script edit and an error list into one child window and lends their control ids to the
// editor panel of an OmbraDocManager. CreatePane registers the window class, then runs Init and
// Create; InstanceInit makes the controls and Layout sizes them. SetContext binds only while the
// window exists, so it belongs after CreatePane, and InstanceTerm undoes the binding. At run time
// PaneProc hands messages to SubMessageProc, which passes error list selections on to the panel's
// error list.
const char kPaneClass[] = "OmbraScriptEditorPane";
// The error list shows this many lines below the script.
const int kErrorLines = 4;

// The object's pointer arrives as the create parameter and is kept in the window's user data.
// Messages reach the object only while its window field equals this handle; earlier ones, and
// WM_NCDESTROY, get the default handling.
LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          (LONG_PTR) reinterpret_cast<CREATESTRUCTA *>(lparam)->lpCreateParams);
    auto *pane = reinterpret_cast<CSubprogram *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (pane && pane->window == window && message != WM_NCDESTROY)
        return pane->SubMessageProc(window, message, wparam, lparam);
    return DefWindowProcA(window, message, wparam, lparam);
}

HINSTANCE ThisModule()
{
    HMODULE self = nullptr;
    // Looks the module up by an address inside it, which finds the one holding PaneProc even when
    // that is not the program itself. The reference count is unchanged, so no FreeLibrary is owed.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&PaneProc), &self);
    return self;
}

} // namespace

CScriptEditorPaneSubprogram::CScriptEditorPaneSubprogram() : manager(nullptr) {}
CScriptEditorPaneSubprogram::~CScriptEditorPaneSubprogram() {}

uint16_t CScriptEditorPaneSubprogram::CreatePane(HWND parent, uint16_t id, const RECT *where)
{
    HINSTANCE module = ThisModule();
    WNDCLASSA wc = {};
    if (!GetClassInfoA(module, kPaneClass, &wc)) {
        wc.lpfnWndProc = PaneProc;
        wc.hInstance = module;
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = kPaneClass;
        if (!RegisterClassA(&wc))
            return 1850;
    }
    SubprogramCreate record;
    memset(&record, 0, sizeof record);
    record.instance = module;
    strncpy(record.name, kPaneClass, sizeof record.name - 1);
    record.parent = parent;
    record.id = id;
    if (where) {
        record.x = where->left;
        record.y = where->top;
        record.width = where->right - where->left;
        record.height = where->bottom - where->top;
    }
    if (uint16_t status = Init())
        return status;
    return Create(&record);
}

uint16_t CScriptEditorPaneSubprogram::InstanceInit()
{
    if (!TEditCreate(window, SCRIPTPANE_EDIT, 0))
        return 1850;
    const DWORD list = WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    if (!QEMCreateWindow("LISTBOX", "", list | WS_VISIBLE, 0, 0, 10, 10, window, SCRIPTPANE_ERRORS) ||
        !QEMCreateWindow("LISTBOX", "", list, 0, 0, 10, 10, window, SCRIPTPANE_ERRORDATA))
        return 1850;
    // QEMCreateWindow adds WS_VISIBLE to every style, so leaving it out above is not enough to
    // hide this list.
    ShowWindow(GetDlgItem(window, SCRIPTPANE_ERRORDATA), SW_HIDE);
    Layout();
    return 0;
}

void CScriptEditorPaneSubprogram::InstanceTerm() { SetContext(nullptr); }

void CScriptEditorPaneSubprogram::SetContext(OmbraDocManager *bound)
{
    // A different manager's panel is released first, so two panels never share these controls. The
    // manager is borrowed, not owned, and one without an editor panel is stored as null.
    if (manager && manager != bound && manager->editorPanel)
        manager->editorPanel->SetContext(nullptr, 0, 0, 0, 1);
    manager = bound && bound->editorPanel ? bound : nullptr;
    if (manager && window)
        manager->editorPanel->SetContext(window, SCRIPTPANE_EDIT, SCRIPTPANE_ERRORS, SCRIPTPANE_ERRORDATA, 1);
}

// The script takes the pane but for the error list's lines at the bottom.
void CScriptEditorPaneSubprogram::Layout()
{
    if (!window)
        return;
    RECT client;
    GetClientRect(window, &client);
    HWND errors = GetDlgItem(window, SCRIPTPANE_ERRORS);
    int line = errors ? (int)SendMessageA(errors, LB_GETITEMHEIGHT, 0, 0) : 0;
    // With 13 pixel rows and a 1 pixel border this gives 4 * 13 + 2 = 54. Without a list or a row
    // height it is 0 and the script gets the whole pane.
    int listHeight = line > 0 ? line * kErrorLines + 2 * GetSystemMetrics(SM_CYBORDER) : 0;
    // In a low pane the list takes at most half: a height of 80 cuts 54 down to 40.
    if (listHeight > client.bottom / 2)
        listHeight = client.bottom / 2;
    if (HWND edit = GetDlgItem(window, SCRIPTPANE_EDIT))
        MoveWindow(edit, 0, 0, client.right, client.bottom - listHeight, TRUE);
    if (errors)
        MoveWindow(errors, 0, client.bottom - listHeight, client.right, listHeight, TRUE);
}

LRESULT CScriptEditorPaneSubprogram::SubMessageProc(HWND w, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_SETFOCUS:
        if (HWND edit = GetDlgItem(w, SCRIPTPANE_EDIT))
            SetFocus(edit);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wparam) == SCRIPTPANE_ERRORS && manager && manager->editorPanel) {
            RVEIcClErrorList *errors = manager->editorPanel->ErrorList();
            if (errors && HIWORD(wparam) == LBN_SELCHANGE)
                errors->EvCurrentItemChanged();
            if (errors && HIWORD(wparam) == LBN_DBLCLK)
                errors->EvCurrentItemSelected();
            // Every notification of the bound error list ends here, also those not acted on;
            // unbound ones go to the base class.
            return 0;
        }
        break;
    default:
        break;
    }
    return CSubprogram::SubMessageProc(w, message, wparam, lparam);
}
