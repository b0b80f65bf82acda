// FCPopupWindow: a borderless pop-up window with an optional shadow.
#include <initializer_list>

#include "../facet.h"
#include "../views.h"
#include "platform.h"
#include "window.h"

extern "C" long WINAPI ApptoFC(long message, long data);

FCPopupWindow::FCPopupWindow(FCView* ownerView) : FCFrameWindow(ownerView, nullptr) {
    config.style = 0x80000000;
    config.classStyle |= 0x0800;
}

FCPopupWindow::~FCPopupWindow() {
    if (shadowRight) DestroyWindow(shadowRight);
    if (shadowBottom) DestroyWindow(shadowBottom);
}

void FCPopupWindow::GetWindowBorders(long* top, long* bottom, long* left, long* right) {
    *top = *bottom = *left = *right = 0;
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
        _FCRect r = {rc.left + left, rc.top + top, w, h};
        owner->SetFrame(&r);
    }
    state = s;
}

long FCPopupWindow::Dispatch(unsigned message, unsigned wParam, long lParam) {
    switch (message) {
    case FCM_DEFERRED_PANEL: {
        AppFacet* app = fc ? fc->CurrentApp() : nullptr;
        if (app && (app->flags & AF_DEFERREDMSG)) {
            app->flags &= ~AF_DEFERREDMSG;
            ApptoFC((long)wParam, lParam);
        }
        return 0;
    }
    case FCM_DEFERRED_APP: {
        AppFacet* app = fc ? fc->CurrentApp() : nullptr;
        if (app && app->callback) app->callback(app->context, (int)wParam, (void*)(INT_PTR)lParam);
        return 0;
    }
    case WM_NCCALCSIZE: return DefProc(message, wParam, lParam);
    case WM_NCHITTEST: return HTCLIENT;
    case WM_NCPAINT: return 0;
    default: return FCFrameWindow::Dispatch(message, wParam, lParam);
    }
}
