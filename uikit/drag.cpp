// The drag loop.
#include "drag.h"

#include "control.h"
#include "geometry.h"
#include "pci.h"
#include "views.h"
#include "win/platform.h"
#include "win/window.h"

FCDrag::FCDrag(FCView* v, const _FCRect* limits, int withTimer)
    : view(v), left(limits->x), top(limits->y), right(limits->x + limits->width),
      bottom(limits->y + limits->height), timer(withTimer) {
    hwnd = v->Window() ? v->Window()->WindowHandle() : nullptr;
    if (!hwnd) return;
    SetCapture(hwnd);
    if (timer) SetTimer(hwnd, FCDRAG_TIMER, FCDRAG_PERIOD, nullptr);
}

FCDrag::~FCDrag() {
    if (!hwnd) return;
    ReleaseCapture();
    if (timer) KillTimer(hwnd, FCDRAG_TIMER);
}

int FCDrag::Process(_FCPoint* out, int* clamped) {
    _FCPoint p = raw;
    view->ConvertFromWindow(&p);
    _FCPoint c = p;
    if (c.x < left) c.x = left;
    if (c.x > right) c.x = right;
    if (c.y < top) c.y = top;
    if (c.y > bottom) c.y = bottom;
    int moved = c.x != p.x || c.y != p.y;
    if (reportedOnce && c.x == reported.x && c.y == reported.y && moved == lastClamped) return 0;
    reportedOnce = 1;
    reported = c;
    lastClamped = moved;
    *out = c;
    if (clamped) *clamped = moved;
    return 1;
}

static bool IsInputMessage(UINT m) {
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
           (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

static short ButtonOfMessage(UINT m) {
    return m == WM_LBUTTONUP ? FCB_LEFT : m == WM_RBUTTONUP ? FCB_RIGHT : FCB_MIDDLE;
}

int FCDrag::GetPoint(_FCPoint* out, int* clamped) {
    if (!hwnd) return 0;
    MSG msg;
    for (;;) {
        if (!IsWindow(hwnd)) return 0;
        // Capture taken away (another window, a system menu, a message box): the
        // button-up will never come here.
        if (GetCapture() != hwnd) return 0;
        if (!PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE)) {
            // The quit message belongs to the thread, not the window: it ends the
            // drag and goes back on the queue for the caller's loop.
            if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
                PostQuitMessage((int)msg.wParam);
                return 0;
            }
            WaitMessage();
            continue;
        }
        switch (msg.message) {
        case WM_MOUSEMOVE:
            MSWtoFCC((long)msg.lParam, &raw);
            UpdateCursor();
            EvtMouseMove(&raw);
            if (Process(out, clamped)) return 1;
            break;
        case WM_TIMER:
            // Another timer of the window (a pop-up's closing) is the window's.
            if (msg.wParam != FCDRAG_TIMER) {
                DispatchMessageA(&msg);
                break;
            }
            if (!timer) break;
            if (!firstTickSeen) {
                firstTickSeen = 1;
                // Before any move the caller's starting point is the pointer's.
                if (!reportedOnce) raw = *out;
                break;
            }
            view->Timer();
            if (Process(out, clamped)) return 1;
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            _FCPoint p;
            MSWtoFCC((long)msg.lParam, &p);
            if (iPCIWindow* w = view->PCI()) {
                PS_SetMouseState(PS_MapButtonKeyState(msg.wParam));
                event_manager.EvMouseUp(w, pci_button_map[ButtonOfMessage(msg.message)], p.x, p.y);
                PS_ResetMouseState();
            }
            UpdateCursor();
            EvtButtonUp(&p);
            return 0;
        }
        case FCM_DEFERRED_ACTION:
            if (FCControl* c = FCControl::FromDeferred(msg.lParam)) c->ExecuteDeferredAction((unsigned)msg.wParam);
            return 0;
        case FCM_DEFERRED_PANEL: PS_DeferFCMsg(hwnd, msg.wParam, msg.lParam); return 0;
        case WM_CANCELMODE: return 0;
        case WM_QUIT:
            PostQuitMessage((int)msg.wParam);
            return 0;
        default:
            UpdateCursor();
            // Input waits for the drag's end; anything else (painting above all,
            // which would come back at once and starve the timer) is handled.
            if (!IsInputMessage(msg.message)) DispatchMessageA(&msg);
            break;
        }
    }
}
