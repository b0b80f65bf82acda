// Windows of the panes: one window class per pane kind whose procedure hands
// every message to the pane's SubMessageProc, and the creation of a pane.
#include "internal.h"

#include <cstring>

namespace {

// The window must be created with its pane as the creation parameter; it is kept in the window's
// user data. Messages that arrive before WM_NCCREATE find no pane and get default handling.
LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        CREATESTRUCTA *create = reinterpret_cast<CREATESTRUCTA *>(lparam);
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)create->lpCreateParams);
    }
    CSubprogram *pane = reinterpret_cast<CSubprogram *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // WM_NCCREATE and WM_NCDESTROY stay with the default procedure, which also returns the value
    // that lets creation go on.
    if (pane && message != WM_NCCREATE && message != WM_NCDESTROY)
        return pane->SubMessageProc(window, message, wparam, lparam);
    return DefWindowProcA(window, message, wparam, lparam);
}

} // namespace

uint16_t CreatePaneWindow(CSubprogram *pane, const char *className, HWND parent, uint16_t id,
                          CSubprogram *parentSubprogram, int x, int y, int width, int height)
{
    WNDCLASSA wc = {};
    // The class is registered by the first pane of its kind, and later ones find it. All these
    // classes share PaneProc, and the window's user data tells the panes apart.
    if (!GetClassInfoA(hMyInstance, className, &wc)) {
        wc.lpfnWndProc = PaneProc;
        wc.hInstance = hMyInstance;
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.lpszClassName = className;
        if (!RegisterClassA(&wc))
            return IDE_ERR_NO_WINDOW;
    }
    SubprogramCreate record;
    memset(&record, 0, sizeof record);
    record.instance = hMyInstance;
    // The record was zeroed and the copy stops one byte short, so a long class name is cut but
    // still terminated.
    strncpy(record.name, className, sizeof record.name - 1);
    record.flags = 0x4200;
    record.parent = parent;
    record.id = id;
    record.parentSubprogram = parentSubprogram;
    record.x = x;
    record.y = y;
    record.width = width;
    record.height = height;
    // Init comes before Create, and Create's status is the result. On failure the pane is not
    // deleted here and stays with the caller.
    pane->Init();
    return pane->Create(&record);
}

// The control starts as 10 by 10 pixels at the origin, so the caller has to place it. Returns null
// when creation fails.
HWND CreatePaneControl(HWND parent, const char *cls, const char *text, DWORD style, uint16_t id)
{
    HWND control = CreateWindowA(cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                                 (HMENU)(UINT_PTR)id, hMyInstance, nullptr);
    if (control)
        SendMessageA(control, WM_SETFONT, (WPARAM)QEMGetGlobalInfo()->dialogFont, 0);
    return control;
}

// The message is passed on with the owner's window, not the pane's. Without a pane or an owner the
// result is 0.
LRESULT ForwardKeyToOwner(CSubprogram *pane, UINT message, WPARAM wparam, LPARAM lparam)
{
    CSubprogram *owner = pane ? pane->parentSubprogram : nullptr;
    return owner ? owner->SubMessageProc(owner->window, message, wparam, lparam) : 0;
}

void PaneFocusGot(HWND pane, uint16_t code, HWND fallback)
{
    if (!pane)
        return;
    HWND parent = GetParent(pane);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(pane), code), (LPARAM)pane);
    // The focus is read after the parent has been told, since its handler may move it. The pane
    // itself does not count as its own child, so focus on the bare pane goes on to the fallback
    // control.
    HWND focus = GetFocus();
    if (!focus || !IsChild(pane, focus))
        SetFocus(fallback);
}
