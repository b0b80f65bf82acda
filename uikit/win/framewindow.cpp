// FCFrameWindow: a top-level window with the first responder, activation, the main
// window, minimum size and placement.
#include "../facet.h"
#include "../pci.h"
#include "../views.h"
#include "platform.h"
#include "window.h"

// Keeps a top-level window and its owning view in step: native size, activation, focus and close
// events become calls on the owner, and requests from views become native calls. Messages enter
// through Dispatch, which passes them on to the base class. The first responder is recorded here
// even while the window is inactive, and EvtSetFocus later turns that record into native focus.
// The main-window pointer is shared by all frames, while state and normalPlacement belong to one
// frame and together let it report its normal rectangle when minimised or maximised.
FCFrameWindow* FCFrameWindow::theMainWindow = nullptr;

namespace {
const FCWindowConfig kFrameConfig = {nullptr, 0x00CF0000, 0x000B};
}

FCFrameWindow::FCFrameWindow(FCView* ownerView, const FCWindowConfig* cfg)
    : FCWindow(ownerView, cfg ? cfg : &kFrameConfig) {
    frameWindow = this;
    // -1 means no minimum, since EvtGetMinMaxInfo ignores sizes below 1.
    minWidth = -1;
    minHeight = -1;
}

FCFrameWindow::~FCFrameWindow() {
    // ChangeMainWindow reads the previous main window's owner, so a destroyed frame must not stay
    // recorded.
    if (theMainWindow == this) theMainWindow = nullptr;
}

int FCFrameWindow::Realize(FCWindowState s) {
    if (!FCWindow::Realize(s)) return 0;
    frameWindow = this;
    RestoreWindowState(s);
    return 1;
}

void FCFrameWindow::SaveNormalPlacement() {
    RECT rc;
    if (hwnd && ::GetWindowRect(hwnd, &rc)) normalPlacement = {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
}

void FCFrameWindow::RestoreWindowState(FCWindowState s) {
    state = s;
    // The rectangle must be read before ShowWindow minimises or maximises the window, or the
    // normal placement would be lost.
    SaveNormalPlacement();
    switch (s) {
    case FCWS_MINIMIZED: ShowWindow(hwnd, SW_SHOWMINIMIZED); break;
    case FCWS_MAXIMIZED: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
    case FCWS_HIDDEN:
        ShowWindow(hwnd, SW_HIDE);
        if (owner) owner->SetFlag(FCVF_VISIBLE, 0);
        break;
    default:
        BringWindowToTop(hwnd);
        ShowWindow(hwnd, SW_SHOW);
        break;
    }
}

// Returns 0 when the new view does not accept or the current one will not resign. Passing the
// current responder makes it resign and become responder again; null just clears the role.
int FCFrameWindow::MakeFirstResponder(FCView* v) {
    if (v && !v->AcceptsFirstResponder()) return 0;
    if (FCView* current = firstResponder) {
        // Cleared before asking, so code run by the resignation sees no first responder; a refusal
        // puts it back.
        firstResponder = nullptr;
        if (!current->ResignFirstResponder()) {
            firstResponder = current;
            return 0;
        }
    }
    firstResponder = v;
    if (v) {
        if (active && v->IsRealized() && v->Window() && v->Window()->WindowHandle())
            SetFocus(v->Window()->WindowHandle());
        v->HasBecomeFirstResponder();
    }
    return 1;
}

void FCFrameWindow::EvtSize(FCWindowState s, long w, long h) {
    // A minimised window has no useful client size, so the owner keeps its last frame.
    if (owner && s != FCWS_MINIMIZED) {
        _FCRect r = {0, 0, w, h};
        owner->SetFrame(&r);
    }
    state = s;
}

long FCFrameWindow::EvtSysCommand(unsigned short cmd) {
    if (state == FCWS_NORMAL && (cmd == SC_MINIMIZE || cmd == SC_MAXIMIZE)) SaveNormalPlacement();
    return FCWindow::EvtSysCommand(cmd);
}

void FCFrameWindow::EvtSetFocus() {
    // SetFocus sends focus messages before it returns, so a nested call must stop here.
    if (inSetFocus) return;
    inSetFocus = 1;
    FCView* v = firstResponder;
    if (v && v->IsRealized() && v->Window() && v->Window()->WindowHandle() != hwnd)
        SetFocus(v->Window()->WindowHandle());
    inSetFocus = 0;
}

long FCFrameWindow::EvtKillFocus() { return 0; }

long FCFrameWindow::EvtActivate(unsigned short message, unsigned short s, long lParam) {
    if (message != WM_ACTIVATE && message != WM_NCACTIVATE && message != WM_MDIACTIVATE)
        return FCWindow::EvtActivate(message, s, lParam);
    long now;
    if (message == WM_MDIACTIVATE) {
        if ((HWND)(INT_PTR)lParam == hwnd) now = 1;
        else if ((HWND)(UINT_PTR)s == hwnd) now = 0;
        else now = active;
    } else {
        now = s != 0;
    }
    // One activation can bring both WM_NCACTIVATE and WM_ACTIVATE; the owner hears of the change
    // once.
    if (now != active) {
        active = now;
        if (owner) owner->WindowIsActivated(active);
    }
    if (active && CanBecomeMain()) ChangeMainWindow(this);
    return FCWindow::EvtActivate(message, s, lParam);
}

void FCFrameWindow::ChangeMainWindow(FCFrameWindow* w) {
    if (theMainWindow == w) return;
    FCFrameWindow* previous = theMainWindow;
    // Set before the notifications, so both owners already see the new main window. w must not be
    // null when another frame is main.
    theMainWindow = w;
    if (previous && previous->owner) previous->owner->WindowIsMain(0);
    if (w->owner) w->owner->WindowIsMain(1);
}

long FCFrameWindow::EvtGetMinMaxInfo(POINT* info) {
    if (minWidth >= 1 && minHeight > 0 && info) {
        MINMAXINFO* mm = reinterpret_cast<MINMAXINFO*>(info);
        mm->ptMinTrackSize.x = (short)minWidth;
        mm->ptMinTrackSize.y = (short)minHeight;
    }
    return DefProc(WM_GETMINMAXINFO, 0, (long)(INT_PTR)info);
}

long FCFrameWindow::EvtClose() {
    if (!owner) return 0;
    iPCIWindow* w = owner->PCI();
    if (!w) {
        owner->windowIsClosing();
        return 0;
    }
    // Any answer but PCI_EVT_NOTHANDLED means the event's receiver has dealt with the close, and
    // the window stays as it is.
    if (event_manager.EvWindowClose(w) != PCI_EVT_NOTHANDLED) return 0;
    owner->windowIsClosing();
    if (hwnd) DestroyWindow(hwnd);
    return 0;
}

long FCFrameWindow::Dispatch(unsigned message, unsigned wParam, long lParam) {
    if (message == WM_NCLBUTTONDOWN && firstResponder && firstResponder->Window())
        firstResponder->Window()->Notify(FCWN_FRAMECLICK);
    return FCWindow::Dispatch(message, wParam, lParam);
}

void FCFrameWindow::GetWindowBorders(long* top, long* bottom, long* left, long* right) {
    long frameY = GetSystemMetrics(SM_CYFRAME), frameX = GetSystemMetrics(SM_CXFRAME);
    *top = GetSystemMetrics(SM_CYCAPTION) + frameY - 1;
    *bottom = frameY;
    *left = *right = frameX;
}

// Turns a content size into an outer size. With a 4-pixel frame and a 19-pixel caption, 300 x 200
// becomes 308 wide and 200 + 22 + 4 = 226 high.
void FCFrameWindow::SetMinSize(const _FCSize* size) {
    long top, bottom, left, right;
    GetWindowBorders(&top, &bottom, &left, &right);
    minWidth = size->width + left + right;
    minHeight = size->height + top + bottom;
}

void FCFrameWindow::GetWindowRect(_FCRect* out) {
    if (state == FCWS_MINIMIZED || state == FCWS_MAXIMIZED) *out = normalPlacement;
    else FCWindow::GetWindowRect(out);
}

int FCFrameWindow::CanBecomeMain() { return 1; }
