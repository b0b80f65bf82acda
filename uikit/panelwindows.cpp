// The floating panel's frame view and window, and the panel's size.
#include "panelwindows.h"

#include "control.h"
#include "facet.h"
#include "panelprotocol.h"
#include "popbutton.h"
#include "popuppage.h"
#include "settingsview.h"
#include "win/platform.h"

extern "C" long WINAPI ApptoFC(long message, long data);

namespace {
// A pop-up with a thin border; the pixels under it are saved, no redraw on size.
const FCWindowConfig kInfoConfig = {nullptr, 0x80800000, CS_SAVEBITS};
}  // namespace

InfoFrameView::InfoFrameView(const _FCRect* frame, AppFacet* a, FCWindow* w)
    : FCFrameView(frame, w ? w : new InfoWindow(this)), app(a) {}

SettingsView* InfoFrameView::Settings() const { return static_cast<SettingsView*>(content); }

void InfoFrameView::SetFrameRect(const _FCRect* r) {
    _FCRect f;
    GetFrame(&f);
    if (f.x == r->x && f.y == r->y && f.width == r->width && f.height == r->height) return;
    SetFrame(r);
    if (FCWindow* w = Window()) {
        long top = 0, bottom = 0, left = 0, right = 0;
        w->GetWindowBorders(&top, &bottom, &left, &right);
        _FCRect outer = {r->x - left, r->y - top, r->width + left + right, r->height + top + bottom};
        w->Move(&outer, nullptr);
    }
    FrameChanged();
}

void InfoFrameView::windowIsClosing() { FCSendToApp(FCA_CLOSING, nullptr); }

void InfoFrameView::WindowIsActivated(int active) {
    if (FCView* r = FirstResponder()) r->WindowIsActivated(active);
}

InfoWindow::InfoWindow(InfoFrameView* view) : FCFrameWindow(view, &kInfoConfig), info(view) {}

HWND InfoWindow::ChooseParentWindow() {
    AppFacet* app = info->App();
    return app->ownerWindow ? app->ownerWindow : app->parent;
}

void InfoWindow::GetWindowBorders(long* top, long* bottom, long* left, long* right) {
    *top = *bottom = *left = *right = 1;
}

void InfoWindow::EvtSize(FCWindowState s, long w, long h) {
    if (s == FCWS_NORMAL && Owner()) {
        _FCRect wr;
        GetWindowRect(&wr);
        _FCRect f = {wr.x + 1, wr.y + 1, w, h};
        Owner()->SetFrame(&f);
    }
    state = s;
}

bool FCPanelWindowMessage(unsigned message, long* answer) {
    switch (message) {
    case WM_MOUSEACTIVATE:
        FCPopButton::wasPoppedButton = FCPopButton::thePoppedButton;
        if (FCPopButton* b = FCPopButton::thePoppedButton) b->Unpop(0);
        *answer = MA_NOACTIVATE;
        return true;
    case WM_LBUTTONDOWN:
        FCPopButton::wasPoppedButton = nullptr;
        return false;
    default:
        return false;
    }
}

namespace {
// Runs from the thread's message loop, never inside a panel window's handling.
void CALLBACK DestroyPendingRecords(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    for (AppFacet* a = fc->Apps(); a;) {
        AppFacet* next = a->next;
        if (a->flags & AF_DESTROYPENDING) AppFacetDestroy(a);
        a = next;
    }
}
}  // namespace

long InfoWindow::EvtDestroy() {
    AppFacet* app = info->App();
    if (!app || !(app->flags & AF_SHOWN) || (app->flags & (AF_HIDING | AF_DESTROYPENDING))) return 0;
    app->flags |= AF_DESTROYPENDING;
    // The handle is going: the window object must not use or destroy it again.
    SetWindowLongPtrA(hwnd, 0, 0);
    hwnd = nullptr;
    SetTimer(nullptr, 0, 0, DestroyPendingRecords);
    return 0;
}

bool FCPanelPrivateMessage(AppFacet* app, unsigned message, unsigned wParam, long lParam, bool crossProcess) {
    switch (message) {
    case FCM_DEFERRED_ACTION:
        if (FCControl* c = FCControl::FromDeferred(lParam)) c->ExecuteDeferredAction(wParam);
        return true;
    case FCM_DEFERRED_PANEL:
        // Of several deferred panel messages only the first after the flag was set runs.
        if (app && (app->flags & AF_DEFERREDMSG)) {
            app->flags &= ~AF_DEFERREDMSG;
            ApptoFC((long)wParam, lParam);
        }
        return true;
    case FCM_CONTROL_INFO:
        if (!crossProcess) return false;
        // Any process may send this: it only ever asks the shared question,
        // never runs another message or reads a pointer of the sender's.
        if (wParam == FCM_SHAREDCONTROLINFO) ApptoFC(FCM_SHAREDCONTROLINFO, 0);
        return true;
    case FCM_DEFERRED_APP:
        // The toolkit defers only the closing notice, whose data is a value.
        if (wParam == FCA_CLOSING) FCSendToApp(FCA_CLOSING, reinterpret_cast<void*>(lParam));
        return true;
    default:
        return false;
    }
}

long InfoWindow::Dispatch(unsigned message, unsigned wParam, long lParam) {
    AppFacet* app = info->App();
    fc->SetAppFCcontext(app);
    SettingsView* s = info->Settings();
    // While a button is popped the message concerns its pop-up's page.
    PageView* page = nullptr;
    if (FCPopButton* popped = FCPopButton::thePoppedButton) page = popped->PopupPage();
    else if (s) page = s->ShownPage();
    if (page) app->currentObject = page->AppObject();
    long answer = 0;
    if (message == WM_MOUSEACTIVATE) {
        // The panel is never activated; a click while another thread's window is
        // active brings the panel's owner forward instead.
        HWND active = GetForegroundWindow();
        HWND owner = ::GetWindow(hwnd, GW_OWNER);
        if (active && owner && GetWindowThreadProcessId(active, nullptr) != GetWindowThreadProcessId(hwnd, nullptr))
            SetActiveWindow(owner);
    }
    if (FCPanelWindowMessage(message, &answer)) return answer;
    switch (message) {
    case WM_ACTIVATE:
        if (s && s->GetSelPage()) s->GetSelPage()->Invalidate(nullptr);
        return 1;
    case WM_MOVE:
        // A move the window made on its own (the system menu's Move loop): the
        // frame view follows, or the next change of size would move it back.
        if (Owner() && State() == FCWS_NORMAL) {
            _FCRect f;
            Owner()->GetFrame(&f);
            EvtSize(FCWS_NORMAL, f.width, f.height);
        }
        break;
    default:
        break;
    }
    if (FCPanelPrivateMessage(app, message, wParam, lParam, true)) return 0;
    return FCFrameWindow::Dispatch(message, wParam, lParam);
}

void AppFacetCalcInfoSize(AppFacet* a) {
    long width = a->pageWidth > a->selWidth ? a->pageWidth : a->selWidth;
    InfoFrameView* frame = a->frame;
    SettingsView* s = frame ? frame->Settings() : nullptr;
    long tabsHeight = 0;
    if (s && s->Tabs()) {
        _FCRect t;
        s->Tabs()->GetFrame(&t);
        t.y = a->selHeight;
        t.width = a->selWidth;
        s->Tabs()->SetFrame(&t);
        tabsHeight = t.height;
    }
    long height = a->pageHeight + tabsHeight + a->selHeight;
    if (s) {
        PageView* page = s->ShownPage();
        if (s->RolledUp()) {
            height = a->selHeight + tabsHeight;
        } else if (page) {
            _FCRect p;
            page->GetFrame(&p);
            height = a->selHeight + tabsHeight + p.height;
        }
    }
    a->panelWidth = width;
    a->panelHeight = height;
    if (!frame) return;
    _FCRect f;
    frame->GetFrame(&f);
    if (f.width != width || f.height != height) {
        _FCRect r = {f.x, f.y, width, height};
        frame->SetFrameRect(&r);
        a->selWidth = width;
    }
}
