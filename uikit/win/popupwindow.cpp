// FCPopupWindow: a borderless pop-up window with an optional shadow.
#include <initializer_list>

#include "../facet.h"
#include "../popbutton.h"
#include "../panelwindows.h"
#include "../popupview.h"
#include "../views.h"
#include "platform.h"
#include "window.h"


// Runs a borderless pop-up whose whole area is client area, using the frame window's realization,
// focus and activation. Realize first makes the window and then, if wanted, two thin black windows
// that form the shadow. Dispatch makes the pop-up's application current before anything else, then
// lets the panel functions see certain messages before the frame window does. Closing can be put
// off with CloseLater, whose timer message comes back through Dispatch and unrealizes the owner.
FCPopupWindow::FCPopupWindow(FCView* ownerView) : FCFrameWindow(ownerView, nullptr) {
    config.style = 0x80000000;
    config.classStyle |= 0x0800;
}

FCPopupWindow::~FCPopupWindow() {
    if (shadowRight) DestroyWindow(shadowRight);
    if (shadowBottom) DestroyWindow(shadowBottom);
}

// With no borders, outer and content sizes are equal, both in SetMinSize and in EvtSize.
void FCPopupWindow::GetWindowBorders(long* top, long* bottom, long* left, long* right) {
    *top = *bottom = *left = *right = 0;
}

// Gives a parent when the button that opened this pop-up itself lies in a pop-up; otherwise null.
HWND FCPopupWindow::ChooseParentWindow() {
    FCPopupView* view = dynamic_cast<FCPopupView*>(owner);
    FCPopButton* button = view ? view->OwnerButton() : nullptr;
    FCWindow* from = button && button->Window() ? button->Window()->FrameWindow() : nullptr;
    if (!from || !dynamic_cast<FCPopupWindow*>(from)) return nullptr;
    return from->WindowHandle();
}

int FCPopupWindow::Realize(FCWindowState s) {
    if (!FCFrameWindow::Realize(s)) return 0;
    if (!wantShadow || !owner) return 1;
    _FCRect f;
    owner->GetFrame(&f);
    _FCPoint origin = {0, 0};
    owner->ConvertToScreen(&origin);
    HINSTANCE instance = fc && fc->Module() ? fc->Module() : GetModuleHandleA(nullptr);
    DWORD style = WS_POPUP | WS_DISABLED | SS_BLACKRECT;
    // For a view at screen (100, 50) of 80 x 60, the right strip is 2 x 60 at (180, 52) and the
    // bottom one 80 x 2 at (102, 110). A strip that cannot be made is skipped without failing the
    // window.
    shadowRight = CreateWindowExA(0, "STATIC", nullptr, style, origin.x + f.width, origin.y + 2, 2, f.height, hwnd,
                                  nullptr, instance, nullptr);
    shadowBottom = CreateWindowExA(0, "STATIC", nullptr, style, origin.x + 2, origin.y + f.height, f.width, 2, hwnd,
                                   nullptr, instance, nullptr);
    for (HWND shadow : {shadowRight, shadowBottom}) {
        if (!shadow) continue;
        ShowWindow(shadow, SW_SHOWNOACTIVATE);
        UpdateWindow(shadow);
    }
    return 1;
}

void FCPopupWindow::EvtSize(FCWindowState s, long w, long h) {
    if (s == FCWS_NORMAL && owner) {
        RECT rc;
        ::GetWindowRect(hwnd, &rc);
        long top, bottom, left, right;
        GetWindowBorders(&top, &bottom, &left, &right);
        // The owner's frame is kept in screen coordinates here, not at (0, 0) as in a plain frame
        // window.
        _FCRect r = {rc.left + left, rc.top + top, w, h};
        owner->SetFrame(&r);
    }
    state = s;
}

long FCPopupWindow::Dispatch(unsigned message, unsigned wParam, long lParam) {
    auto* view = dynamic_cast<FCPopupView*>(owner);
    AppFacet* app = view && view->App() ? view->App() : fc ? fc->CurrentApp() : nullptr;
    if (app && view) {
        fc->SetAppFCcontext(app);
        FCView* page = view->ContentView();
        if (page && page->AppObject()) app->currentObject = page->AppObject();
    }
    switch (message) {
    case WM_MOUSEACTIVATE: {
        // A click into this pop-up closes one opened from its controls, as in a panel.
        FCPopButton* popped = FCPopButton::thePoppedButton;
        long answer = 0;
        if (popped && popped->Window() && popped->Window()->FrameWindow() == this &&
            FCPanelWindowMessage(message, &answer))
            return answer;
        break;
    }
    case WM_LBUTTONDOWN: {
        long unused = 0;
        // The answer is ignored, so the click still reaches the frame window's handling.
        FCPanelWindowMessage(message, &unused);
        break;
    }
    case WM_TIMER:
        if (wParam != kCloseTimer) break;
        // Native timers repeat, so it is stopped before the owner is unrealized.
        KillTimer(hwnd, kCloseTimer);
        if (owner) owner->Unrealize();
        return 0;
    case WM_NCCALCSIZE: return DefProc(message, wParam, lParam);
    // Every point counts as client area, so the system never starts moving or sizing the window.
    case WM_NCHITTEST: return HTCLIENT;
    case WM_NCPAINT: return 0;
    default:
        if (FCPanelPrivateMessage(app, message, wParam, lParam, false)) return 0;
        break;
    }
    return FCFrameWindow::Dispatch(message, wParam, lParam);
}

int FCPopupWindow::CloseLater() {
    // Waiting for a timer message lets the handler that asks for the close return before the
    // window goes away.
    return hwnd && SetTimer(hwnd, kCloseTimer, 0, nullptr) ? 1 : 0;
}
