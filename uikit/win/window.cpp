// FCWindow: the class table, realization, the window procedure and the base
// event handlers.
#include "window.h"

#include <cstdio>

#include "../appfacet.h"
#include "../facet.h"
#include "../geometry.h"
#include "../keld.h"
#include "../pci.h"
#include "../views.h"
#include "platform.h"

namespace {

// Ties each native window to an object through a pointer in the window's extra bytes. Realize
// picks or registers a class, creates the handle and lets the static _Dispatch bind the two on the
// first message; later messages go from _Dispatch to the virtual Dispatch, which unpacks their
// parameters for the Evt handlers. Mouse events go to the view found by HitTest, keys to the frame
// window's first responder. A child takes frameWindow from its superview's window, so that window
// must be realized first. Classes are shared by all windows with equal settings.
struct ClassEntry {
    // The three fields together are the key: a class is reused only when icon, procedure and class
    // style all match.
    HICON icon;
    WNDPROC proc;
    WORD classStyle;
};
// The entry at index i describes the class named after i. Entries are not removed, so a name once
// given out keeps its meaning.
ClassEntry classTable[FCMAXCLASSES];
// Used entries fill the table from the front, so this is also the index of the next free one.
int classCount = 0;

// The window being created, bound to its handle on the first message it gets.
FCWindow* pCreateWindow = nullptr;

// Windows looks up a class by name and instance together, so registration and window creation both
// take the instance from here.
HINSTANCE LibraryInstance() {
    if (fc && fc->Module()) return fc->Module();
    return GetModuleHandleA(nullptr);
}

const FCWindowConfig kDefaultConfig = {nullptr, 0x52000000, 0x000B};

}  // namespace

int FCWindowClassCount() { return classCount; }

// The search stops at a matching entry or at the first free index, and the name follows from that
// index alone. The third distinct combination therefore gets index 2 and the name "fcw:2", and so
// does each later request for the same combination.
int RegisterFCWindowClass(const FCWindowConfig* config, WNDPROC proc, char* name) {
    int i = 0;
    while (i < classCount && !(classTable[i].icon == config->icon && classTable[i].classStyle == config->classStyle &&
                               classTable[i].proc == proc))
        i++;
    snprintf(name, 16, "fcw:%x", i);
    if (i < classCount) return 1;
    // Checked before registering, because the new entry is written at index i and the last valid
    // one is FCMAXCLASSES - 1.
    FCW_ASSERT(i < FCMAXCLASSES, "i < FCMAXCLASSES");
    WNDCLASSA wc = {};
    wc.style = config->classStyle;
    wc.lpfnWndProc = proc;
    // Room for the object pointer that BindWindow stores at offset 0. Windows zeroes these bytes,
    // so GetWindow gives null for a window not bound yet.
    wc.cbWndExtra = sizeof(FCWindow*);
    wc.hInstance = LibraryInstance();
    wc.hIcon = config->icon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    wc.lpszClassName = name;
    if (!RegisterClassA(&wc)) return 0;
    // Recorded only after the registration succeeded, so a failed combination is tried again at
    // the next request instead of being taken for a known class.
    classTable[i] = {config->icon, proc, config->classStyle};
    classCount++;
    return 1;
}

// The configuration is copied, so the caller's need not outlive the call. No native window exists
// until Realize.
FCWindow::FCWindow(FCView* ownerView, const FCWindowConfig* cfg) : owner(ownerView) {
    config = cfg ? *cfg : kDefaultConfig;
}

// Inside a destructor the call reaches this class's Unrealize, not an override, so a derived class
// must release its own extras in its own destructor.
FCWindow::~FCWindow() { Unrealize(); }

iPCIWindow* FCWindow::OwnerPCI() const { return owner ? owner->PCI() : nullptr; }

// The flag is a single bit, not a count, so calls with 1 and 0 are to be paired around one piece
// of work. Without a current application nothing happens.
void FCWindow::SetInUserEvent(int on) {
    AppFacet* app = fc ? fc->CurrentApp() : nullptr;
    if (!app) return;
    if (on) app->flags |= AF_INUSEREVENT;
    else app->flags &= ~AF_INUSEREVENT;
}

// Null, meaning no parent, is the answer when the owner has no superview or the superview has no
// window.
HWND FCWindow::ChooseParentWindow() {
    if (!owner || !owner->Superview() || !owner->Superview()->Window()) return nullptr;
    return owner->Superview()->Window()->WindowHandle();
}

int FCWindow::Realize(FCWindowState newState) {
    FCW_ASSERT(hwnd == 0, "hwnd == 0");
    _FCRect r = {0, 0, 0, 0};
    if (owner) owner->GetFrame(&r);
    // The frame starts in the superview's coordinates, while the native call wants those of the
    // window the superview lies in.
    if (owner && owner->Superview()) {
        FCWindow* parent = owner->Superview()->Window();
        if (parent) frameWindow = parent->frameWindow;
        owner->Superview()->ConvertToWindow(&r);
    }
    long top, bottom, left, right;
    GetWindowBorders(&top, &bottom, &left, &right);
    // The view's frame becomes the outer rectangle. With borders of 4 on every side, x 10 and
    // width 100 turn into x 6 and width 108.
    r.x -= left;
    r.y -= top;
    r.width += left + right;
    r.height += top + bottom;
    char name[16];
    if (!RegisterFCWindowClass(&config, _Dispatch, name)) return 0;
    // CreateWindowExA sends messages before it returns the handle, so _Dispatch needs this pointer
    // to know which object they belong to.
    pCreateWindow = this;
    HWND created = CreateWindowExA(0, name, nullptr, config.style, FC16(r.x), FC16(r.y), FC16(r.width),
                                   FC16(r.height), ChooseParentWindow(), (HMENU)(INT_PTR)childId,
                                   LibraryInstance(), nullptr);
    // Usually cleared by _Dispatch already. If creation failed before any message came, a pointer
    // left here would be bound to the next unrelated window.
    pCreateWindow = nullptr;
    // A window the platform refuses is a failed realization, not the host's end.
    if (!created) return 0;
    // Normally the first message has bound the handle, and BindWindow asserts that it runs only
    // once per handle.
    if (!hwnd) BindWindow(created);
    // Set after creation, so it replaces any state that size messages recorded meanwhile.
    state = newState;
    if (owner && !owner->IsVisible()) ShowWindow(hwnd, SW_HIDE);
    // Reported last, when handle and state are both in place for whoever handles the event.
    if (iPCIWindow* w = OwnerPCI()) event_manager.EvWindowCreated(w);
    return 1;
}

// The link is cut in both directions before DestroyWindow, because that call sends messages at
// once. _Dispatch then finds no object and leaves them to the default procedure, so a window going
// this way does not reach EvtDestroy. A second call finds no handle and does no harm.
void FCWindow::Unrealize() {
    if (hwnd) {
        HWND h = hwnd;
        SetWindowLongPtrA(h, 0, 0);
        hwnd = nullptr;
        DestroyWindow(h);
    }
    state = FCWS_NONE;
    // A window that is its own frame keeps the pointer; a borrowed one is dropped and fetched
    // again by the next Realize.
    if (frameWindow != this) frameWindow = nullptr;
}

// These queries are passed to the frame window. The test against this keeps a window that is its
// own frame from calling itself without end; such a class has to override them.
int FCWindow::IsActive() { return frameWindow && frameWindow != this ? frameWindow->IsActive() : 0; }
int FCWindow::IsMain() { return frameWindow && frameWindow != this ? frameWindow->IsMain() : 0; }
int FCWindow::MakeFirstResponder(FCView* v) {
    return frameWindow && frameWindow != this ? frameWindow->MakeFirstResponder(v) : 0;
}
FCView* FCWindow::FirstResponder() {
    return frameWindow && frameWindow != this ? frameWindow->FirstResponder() : nullptr;
}

// When a clip rectangle is given, it replaces the full one.
void FCWindow::Move(const _FCRect* rect, const _FCRect* clip) {
    if (!hwnd) return;
    const _FCRect* r = clip ? clip : rect;
    MoveWindow(hwnd, FC16(r->x), FC16(r->y), FC16(r->width), FC16(r->height), TRUE);
}

long FCWindow::EvtCommand(short, long) { return 0; }
void FCWindow::EvtSize(FCWindowState s, long, long) { state = s; }

// Notes the coming state before Windows carries the command out; Dispatch passes the message on
// whatever this returns.
long FCWindow::EvtSysCommand(unsigned short cmd) {
    if (cmd == SC_MINIMIZE) state = FCWS_MINIMIZED;
    else if (cmd == SC_MAXIMIZE) state = FCWS_MAXIMIZED;
    else if (cmd == SC_RESTORE) state = FCWS_NORMAL;
    return 0;
}

long FCWindow::EvtVScroll(short, long) {
    if (iPCIWindow* w = OwnerPCI()) event_manager.EvWindowVScroll(w);
    return 0;
}

long FCWindow::EvtHScroll(short, long) {
    if (iPCIWindow* w = OwnerPCI()) event_manager.EvWindowHScroll(w);
    return 0;
}

// BeginPaint and EndPaint run even without an owner, since they validate the dirty area; otherwise
// Windows would keep sending WM_PAINT.
long FCWindow::EvtPaint() {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    if (owner) {
        _FCRect r;
        MSWtoFCC(&ps.rcPaint, &r);
        // The dirty rectangle goes from window to owner to superview coordinates, the system
        // DrawInSuperview works in.
        owner->ConvertFromWindow(&r);
        owner->ConvertToSuperview(&r);
        FCView::DrawInSuperview(owner, &r);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

void FCWindow::EvtSetFocus() {}
long FCWindow::EvtKillFocus() { return 0; }

// The event goes to the wrapper of the view under the pointer, not the owner's, but its
// coordinates remain those of this window.
long FCWindow::EvtMouseMove(const _FCPoint* p) {
    FCView* v = HitTest(p);
    if (v && v->PCI()) event_manager.EvMouseMove(v->PCI(), p->x, p->y);
    return 0;
}

// The wrapper hears of the press first and its answer is not consulted, unlike with keys. Leaving
// early when no view is hit keeps the in-event flag untouched.
long FCWindow::EvtButtonDown(short button, const _FCPoint* p, short keys) {
    FCView* v = HitTest(p);
    if (!v) return 0;
    SetInUserEvent(1);
    if (iPCIWindow* w = v->PCI()) {
        PS_SetMouseState(keys);
        event_manager.EvMouseButtonDown(w, pci_button_map[button], p->x, p->y);
        PS_ResetMouseState();
    }
    // The view gets the press if it became first responder or does not want to be one. A view that
    // wants the focus but was refused it gets no press.
    if (MakeFirstResponder(v) || !v->AcceptsFirstResponder()) v->ButtonDown(button, p, keys);
    SetInUserEvent(0);
    return 0;
}

long FCWindow::EvtButtonDoubleClick(short button, const _FCPoint* p, short keys) {
    FCView* v = HitTest(p);
    if (!v) return 0;
    SetInUserEvent(1);
    v->ButtonDoubleClick(button, p, keys);
    SetInUserEvent(0);
    return 0;
}

// The wrapper can consume the character; only then is the view skipped.
long FCWindow::EvtChar(short ch) {
    FCView* v = FirstResponder();
    if (!v) return 0;
    if (v->PCI() && event_manager.EvKeyChar(v->PCI(), ch) == PCI_EVT_HANDLED) return 0;
    SetInUserEvent(1);
    v->KeyDown(ch, PS_GetKeyState());
    SetInUserEvent(0);
    return 0;
}

// The key is offered to the wrapper, then to the view as a toolkit code, and last to the default
// procedure. Keys without a toolkit code go straight from the first to the last.
long FCWindow::EvtKeyDown(short vk, long lParam) {
    FCView* v = FirstResponder();
    if (!v) return DefProc(WM_KEYDOWN, (unsigned short)vk, lParam);
    if (v->PCI() && event_manager.EvKeyDown(v->PCI(), vk) == PCI_EVT_HANDLED) return 0;
    SetInUserEvent(1);
    FCKeyCode code;
    // The order matters: code is filled in only when MapFunctionKey succeeds.
    int handled = MapFunctionKey(vk, &code) && v->ExtKeyDown(code, PS_GetKeyState());
    SetInUserEvent(0);
    return handled ? 0 : DefProc(WM_KEYDOWN, (unsigned short)vk, lParam);
}

long FCWindow::EvtKeyUp(short vk, long lParam) {
    FCView* v = FirstResponder();
    if (!v) return DefProc(WM_KEYUP, (unsigned short)vk, lParam);
    if (v->PCI() && event_manager.EvKeyUp(v->PCI(), vk) == PCI_EVT_HANDLED) return 0;
    FCKeyCode code;
    if (MapFunctionKey(vk, &code) && v->ExtKeyUp(code, PS_GetKeyState())) return 0;
    return DefProc(WM_KEYUP, (unsigned short)vk, lParam);
}

// System keys are not reported to the wrapper. Unhandled ones must reach the default procedure,
// which makes Alt+F4 and the menu keys work.
long FCWindow::EvtSysKeyDown(short vk, long lParam) {
    FCView* v = FirstResponder();
    FCKeyCode code;
    if (v && MapFunctionKey(vk, &code) && v->ExtSysKeyDown(code, PS_GetKeyState())) return 0;
    return DefProc(WM_SYSKEYDOWN, (unsigned short)vk, lParam);
}

long FCWindow::EvtSysKeyUp(short vk, long lParam) {
    FCView* v = FirstResponder();
    FCKeyCode code;
    if (v && MapFunctionKey(vk, &code) && v->ExtSysKeyUp(code, PS_GetKeyState())) return 0;
    return DefProc(WM_SYSKEYUP, (unsigned short)vk, lParam);
}

// Any nonzero s counts as active, so WA_CLICKACTIVE (2) does as well as WA_ACTIVE (1). The default
// procedure's answer is returned because, for WM_NCACTIVATE, a zero on deactivation would refuse
// the change.
long FCWindow::EvtActivate(unsigned short message, unsigned short s, long lParam) {
    if (iPCIWindow* w = OwnerPCI()) event_manager.EvWindowActivate(w, s ? PCI_ACTIVE : PCI_INACTIVE);
    return DefProc(message, s, lParam);
}

long FCWindow::EvtGetMinMaxInfo(POINT*) { return 0; }

// The first responder's wrapper is asked, and any answer but PCI_EVT_NOTHANDLED keeps the window
// open.
long FCWindow::EvtClose() {
    FCView* v = FirstResponder();
    if (v && v->PCI() && event_manager.EvWindowClose(v->PCI()) != PCI_EVT_NOTHANDLED) return 0;
    if (hwnd) DestroyWindow(hwnd);
    return 0;
}

long FCWindow::EvtDestroy() { return 0; }

long FCWindow::Dispatch(unsigned message, unsigned wParam, long lParam) {
    _FCPoint p;
    switch (message) {
    case WM_SIZE: {
        long w = LOWORD(lParam), h = HIWORD(lParam);
        // These two values report that some other window was maximized or restored, so they are
        // not passed on and the state below stays as it was.
        if (wParam != SIZE_MAXSHOW && wParam != SIZE_MAXHIDE) {
            if (iPCIWindow* pw = OwnerPCI()) {
                _pciwindowstate ws = wParam == SIZE_MINIMIZED ? PCI_MINIMIZED
                                     : wParam == SIZE_MAXIMIZED ? PCI_MAXIMIZED
                                                                : PCI_RESTORED;
                event_manager.EvWindowSize(pw, ws, w, h);
            }
        }
        FCWindowState s = wParam == SIZE_RESTORED    ? FCWS_NORMAL
                          : wParam == SIZE_MINIMIZED ? FCWS_MINIMIZED
                          : wParam == SIZE_MAXIMIZED ? FCWS_MAXIMIZED
                                                     : state;
        EvtSize(s, w, h);
        return DefProc(message, wParam, lParam);
    }
    case WM_DESTROY: return EvtDestroy();
    case WM_PAINT:
        if (iPCIWindow* w = OwnerPCI()) event_manager.EvWindowPaint(w);
        return EvtPaint();
    case WM_ACTIVATE:
    case WM_NCACTIVATE: return EvtActivate(message, (unsigned short)wParam, lParam);
    case WM_SETFOCUS:
        EvtSetFocus();
        return DefProc(message, wParam, lParam);
    case WM_KILLFOCUS: return EvtKillFocus();
    case WM_GETMINMAXINFO: return EvtGetMinMaxInfo(reinterpret_cast<POINT*>(lParam));
    case WM_CLOSE: return EvtClose();
    case WM_KEYDOWN: return EvtKeyDown((short)wParam, lParam);
    case WM_KEYUP: return EvtKeyUp((short)wParam, lParam);
    case WM_CHAR: return EvtChar((short)wParam);
    case WM_SYSKEYDOWN: return EvtSysKeyDown((short)wParam, lParam);
    case WM_SYSKEYUP: return EvtSysKeyUp((short)wParam, lParam);
    // The cast keeps the low word, the command id, and drops the notification code in the high
    // word.
    case WM_COMMAND: return EvtCommand((short)wParam, lParam);
    case WM_MOUSEMOVE:
        MSWtoFCC(lParam, &p);
        return EvtMouseMove(&p);
    case WM_SYSCOMMAND:
        // Windows uses the low four bits itself, so 0xF032 must be masked to 0xF030 to equal
        // SC_MAXIMIZE. The default procedure still gets the full value.
        EvtSysCommand((unsigned short)(wParam & 0xFFF0));
        return DefProc(message, wParam, lParam);
    case WM_HSCROLL: return EvtHScroll((short)LOWORD(wParam), (short)HIWORD(wParam));
    case WM_VSCROLL: return EvtVScroll((short)LOWORD(wParam), (short)HIWORD(wParam));
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        MSWtoFCC(lParam, &p);
        return EvtButtonDown(message == WM_LBUTTONDOWN ? FCB_LEFT : message == WM_MBUTTONDOWN ? FCB_MIDDLE : FCB_RIGHT,
                             &p, PS_MapButtonKeyState(wParam));
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        MSWtoFCC(lParam, &p);
        return EvtButtonDoubleClick(
            message == WM_LBUTTONDBLCLK ? FCB_LEFT : message == WM_MBUTTONDBLCLK ? FCB_MIDDLE : FCB_RIGHT, &p,
            PS_MapButtonKeyState(wParam));
    case WM_CUT:
    case WM_PASTE:
        if (iPCIWindow* w = OwnerPCI()) {
            if (message == WM_CUT) event_manager.EvWindowCut(w);
            else event_manager.EvWindowPaste(w);
        }
        return DefProc(message, wParam, lParam);
    default: return DefProc(message, wParam, lParam);
    }
}

long FCWindow::DefProc(unsigned message, unsigned wParam, long lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Undoes the border arithmetic of SetWindowPlacement: an outer width of 108 with borders of 4 and
// 4 gives 100.
void FCWindow::GetWindowPlacement(_FCRect* out) {
    GetWindowRect(out);
    long top, bottom, left, right;
    GetWindowBorders(&top, &bottom, &left, &right);
    out->x += left;
    out->y += top;
    out->width -= left + right;
    out->height -= top + bottom;
}

void FCWindow::SetWindowPlacement(const _FCRect* r) {
    long top, bottom, left, right;
    GetWindowBorders(&top, &bottom, &left, &right);
    SetWindowPos(hwnd, nullptr, FC16(r->x - left), FC16(r->y - top), FC16(r->width + left + right),
                 FC16(r->height + top + bottom), SWP_NOZORDER);
}

void FCWindow::GetWindowBorders(long* top, long* bottom, long* left, long* right) {
    *top = *bottom = *left = *right = 0;
}

void FCWindow::SetMinSize(const _FCSize* size) {
    if (frameWindow && frameWindow != this) frameWindow->SetMinSize(size);
}

// The leading :: selects the Win32 function instead of this method. Without a handle the result is
// an empty rectangle at 0, 0.
void FCWindow::GetWindowRect(_FCRect* out) {
    RECT rc = {0, 0, 0, 0};
    if (hwnd) ::GetWindowRect(hwnd, &rc);
    *out = {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
}

void FCWindow::Notify(FCWNotifyEvent) {}

HDC FCWindow::GetDC() { return hwnd ? ::GetDC(hwnd) : nullptr; }
void FCWindow::ReleaseDC(HDC dc) { ::ReleaseDC(hwnd, dc); }

// Links both ways, handle in the object and object in the handle, for exactly one window at a
// time.
void FCWindow::BindWindow(HWND newHwnd) {
    FCW_ASSERT(hwnd == 0, "hwnd == 0");
    FCW_ASSERT(newHwnd != 0, "newHwnd != 0");
    hwnd = newHwnd;
    SetWindowLongPtrA(newHwnd, 0, (LONG_PTR)this);
}

// Meant for windows of the classes registered here; another class may keep something else at
// offset 0.
FCWindow* FCWindow::GetWindow(HWND h) { return reinterpret_cast<FCWindow*>(GetWindowLongPtrA(h, 0)); }

void FCWindow::OrderFront() {
    if (!hwnd) return;
    BringWindowToTop(hwnd);
    SetFocus(hwnd);
}

void FCWindow::Update() {
    if (hwnd) UpdateWindow(hwnd);
}

LRESULT CALLBACK FCWindow::_Dispatch(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    FCWindow* w = GetWindow(h);
    // The pending pointer is cleared before any handler runs, so a window created from within a
    // handler is not mistaken for this one.
    if (!w && pCreateWindow) {
        w = pCreateWindow;
        pCreateWindow = nullptr;
        w->BindWindow(h);
    }
    if (!w) return DefWindowProcA(h, message, wParam, lParam);
    PCIDispatchScope scope;
    return w->Dispatch(message, wParam, lParam);
}

// The search starts at the frame window's root view, so the point is first carried from this
// window into the frame's coordinates. It works on a copy because callers go on using the original
// point.
FCView* FCWindow::HitTest(const _FCPoint* p) {
    if (!owner || !frameWindow || !frameWindow->Owner()) return nullptr;
    _FCPoint q = *p;
    owner->ConvertFromWindow(&q);
    owner->ConvertToFrameWindow(&q);
    FCView* root = frameWindow->Owner();
    // Frame-window coordinates are the root's own; its HitTest takes its superview's.
    root->ConvertToSuperview(&q);
    return root->HitTest(&q);
}

// On a miss *code is left unset, so callers must test the result before reading it.
int FCWindow::MapFunctionKey(short vk, FCKeyCode* code) {
    static const struct {
        short vk;
        FCKeyCode code;
    } keys[] = {
        {VK_RETURN, FCK_RETURN}, {VK_LEFT, FCK_LEFT},    {VK_RIGHT, FCK_RIGHT},   {VK_UP, FCK_UP},
        {VK_DOWN, FCK_DOWN},     {VK_HOME, FCK_HOME},    {VK_END, FCK_END},       {VK_PRIOR, FCK_PAGEUP},
        {VK_NEXT, FCK_PAGEDOWN}, {VK_TAB, FCK_TAB},      {VK_DELETE, FCK_DELETE}, {VK_F2, FCK_F2},
        {VK_F6, FCK_F6},         {VK_ESCAPE, FCK_ESCAPE}, {VK_BACK, FCK_BACKSPACE}, {VK_SPACE, FCK_SPACE},
        {VK_F1, FCK_F1},         {VK_MENU, FCK_ALT},
    };
    for (const auto& k : keys) {
        if (k.vk == vk) {
            *code = k.code;
            return 1;
        }
    }
    return 0;
}

// The state is not set here; it follows from the WM_SIZE that ShowWindow causes.
void FCWindow::Minimize() {
    if (hwnd) ShowWindow(hwnd, SW_SHOWMINIMIZED);
}

void FCWindow::Maximize() {
    if (hwnd) ShowWindow(hwnd, SW_SHOWMAXIMIZED);
}
