/*
 * Gives a stand-alone panel its native window and runs that window's messages against the panel's
 * own record. The view makes the window unless it is handed one. Dispatch sets the current record
 * and page object before anything else, because the handlers work on what is current; messages
 * they decline go on to the frame window.
 */
#include "sapanel.h"

#include "facet.h"
#include "pageview.h"
#include "panelwindows.h"

namespace {
FCWindowConfig PanelConfig(unsigned long style) {
    // WS_CHILD | WS_VISIBLE | 5 becomes WS_CHILD; WS_VISIBLE by itself leaves nothing and so gives
    // the bordered pop-up.
    DWORD s = style & 0xFFFF0000 & ~WS_VISIBLE;
    return FCWindowConfig{nullptr, s ? s : (DWORD)(WS_POPUP | WS_BORDER), 0};
}
}  // namespace

FCSAPanelWindow::FCSAPanelWindow(FCView* owner, HWND parent, unsigned long style)
    // The window copies its configuration: a temporary is enough.
    : FCFrameWindow(owner, &static_cast<const FCWindowConfig&>(PanelConfig(style))), parentWindow(parent) {
    // A child window is never activated by the platform: it counts as active.
    if (style & WS_CHILD) active = 1;
}


FCSAPanel::FCSAPanel(const _FCRect* frame, AppFacet* a, HWND parent, unsigned long flags, FCWindow* w)
    : FCFrameView(frame, w ? w : new FCSAPanelWindow(this, parent, flags)), app(a) {
    SetOpaque(1);
}

void FCSAPanel::WindowIsActivated(int active) {
    FCView* r = FirstResponder();
    // The panel can be its own first responder; passing the notice on would then call this method
    // without end.
    if (r && r != this) r->WindowIsActivated(active);
}

long FCSAPanelWindow::Dispatch(unsigned message, unsigned wParam, long lParam) {
    auto* panel = dynamic_cast<FCSAPanel*>(Owner());
    AppFacet* app = panel ? panel->App() : nullptr;
    if (app) {
        fc->SetAppFCcontext(app);
        if (FCView* page = panel->ContentView())
            if (page->AppObject()) app->currentObject = page->AppObject();
    }
    long answer = 0;
    if (FCPanelWindowMessage(message, &answer)) return answer;
    if (FCPanelPrivateMessage(app, message, wParam, lParam, false)) return 0;
    return FCFrameWindow::Dispatch(message, wParam, lParam);
}
