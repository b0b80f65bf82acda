// The caption bar and its system menu.
#include "caption.h"

#include <new>

#include "drag.h"
#include "facet.h"
#include "panelwindows.h"
#include "pcilist.h"
#include "propertyclient.h"
#include "settingsview.h"
#include "win/displaycontext.h"
#include "win/window.h"

namespace {
enum { IDS_MOVE = 177, IDS_CLOSE = 178, BITMAP_SYSMENU = 301, BITMAP_HELP = 300 };
enum { MENU_WIDTH = 15, OUTLINE_SHOWN = 0x1 };

// Returns null only when the item itself cannot be allocated. If the string cannot be loaded or
// converted, the item is still returned, without text.
FCTextItem* MenuItem(long value, int stringId) {
    FCTextItem* item = new (std::nothrow) FCTextItem(value, 0);
    if (!item) return nullptr;
    char* plat = fc->LoadPlatString(stringId);
    WCHAR* text = plat ? fc->StrMgr()->GetIntFromPlat(plat, SM_OWN) : nullptr;
    if (plat) fc->StrMgr()->ReleasePlatBuf(plat);
    if (text) {
        // The item is asked for a copy, so the converted buffer is released right after.
        item->SetText(text, 1);
        fc->StrMgr()->ReleaseIntBuf(text);
    }
    return item;
}

// Null when there is no current app or it has no frame yet; callers have to check.
InfoFrameView* PanelFrame() {
    AppFacet* app = fc->CurrentApp();
    return app ? app->frame : nullptr;
}
}  // namespace

FCSysMenu::FCSysMenu(const _FCRect* r, long face, unsigned long controlId) : FCPopList(r, face, controlId) {
    // The pop list is built with the full rectangle r, then the view itself is cut down to the
    // small face, 15 wide and as high as the face argument.
    _FCRect f = {r->x, r->y, MENU_WIDTH, face};
    FCView::SetFrame(&f);
    PCIList* menu = new (std::nothrow) iPCIList(0);
    if (menu) {
        if (FCTextItem* move = MenuItem(0, IDS_MOVE)) {
            move->SetWidth(MENU_WIDTH);
            menu->Append(move);
        }
        if (FCTextItem* close = MenuItem(1, IDS_CLOSE)) menu->Append(close);
        SetItemList(menu);
    }
    SetBitmapOwner(fc->Module());
    SetBitmapID(BITMAP_SYSMENU);
    SetDBitmapID(BITMAP_SYSMENU);
    SetBitmapLoc(FCBP_CENTER);
}

void FCSysMenu::ButtonDown(short button, const _FCPoint* p, short keys) {
    // A click on the menu of an inactive panel first gives its window the focus, then opens the
    // menu as usual.
    if (FCWindow* w = Window())
        if (!IsWindowActive()) SetFocus(w->WindowHandle());
    FCPopList::ButtonDown(button, p, keys);
}

void FCSysMenu::ButtonDoubleClick(short, const _FCPoint*, short) {
    InfoFrameView* frame = PanelFrame();
    FCWindow* w = frame ? frame->Window() : nullptr;
    // The close command is posted, not sent, so this handler returns before the window deals with
    // it and the menu is not in use if the panel goes away.
    if (w) PostMessageA(w->WindowHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

void FCSysMenu::Refresh() {
    // The list has to exist before the base refresh runs, so it is created here on the first
    // refresh.
    if (!GetPopList()) CreateContentView();
    FCControl::Refresh();
}

void FCSysMenu::SetValue(long v, int notify) {
    FCPopList::SetValue(v, notify);
    // Choosing an item may put its text on the face. A null text clears it again, and nothing is
    // copied even though copy is 1.
    SetText(nullptr, 1);
}

FCCaptionView::FCCaptionView(const _FCRect* r, long pageId, HINSTANCE pageModule, HINSTANCE bitmapModule)
    : PageView(r, pageId, pageModule, bitmapModule, FCCC_CAPTION) {
    // Room for the opened menu, 16 characters by two lines plus 2 pixels; FCSysMenu shrinks its
    // own face afterwards.
    _FCRect menu = {3, 3, 16 * fc->CharWidth(), 2 * fc->CharHeight() + 2};
    sysMenu = new (std::nothrow) FCSysMenu(&menu, 14, FCCAPTION_SYSMENU);
    if (sysMenu) {
        sysMenu->SetClient(Client());
        AddSubview(sysMenu);
    }
    _FCRect b;
    GetBounds(&b);
    // Keeps the 15-pixel button 3 pixels from the right edge: in a bar 200 wide it covers 182 up
    // to 197.
    _FCRect hr = {b.width - 18, 3, 15, 14};
    help = new (std::nothrow) FCPushButton(&hr);
    if (help) {
        help->SetId(FCCAPTION_HELP);
        help->SetControlType(9);
        help->SetBitmapOwner(fc->Module());
        help->SetBitmapID(BITMAP_HELP);
        help->SetDBitmapID(BITMAP_HELP);
        // Without focus, a click on help leaves the keyboard where it was.
        help->SetAcceptsFocus(0);
        help->SetClient(Client());
        AddSubview(help);
    }
}

void FCCaptionView::Draw(const _FCRect*) {
    FCDisplayContext* dc = GetDisplayContext();
    if (!dc) return;
    InfoFrameView* frame = PanelFrame();
    bool active = frame && frame->IsWindowActive();
    COLORREF caption = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    COLORREF text = GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
    // The subviews get the caption colours at each drawing, because these change with the
    // activation of the panel and with the system colours.
    for (FCView* v = GetSubViews(); v; v = v->GetNextView()) {
        if (auto* b = dynamic_cast<FCButton*>(v)) b->SetEnabledTextColor(text);
        v->SetBgColor(caption);
    }
    _FCRect b;
    GetBounds(&b);
    dc->SelectPen(PS_SOLID, 1, caption);
    dc->SelectBrush(0, caption, 0);
    dc->Rectangle(&b);
    dc->SelectPen(PS_SOLID, 1, 0x808080);
    dc->DrawLine(b.x, b.y + b.height - 1, b.x + b.width, b.y + b.height - 1);
}

// Only an outline moves during the drag; the panel itself is moved once, at the end. Press and
// pointer are compared in screen coordinates, which do not depend on where the panel stands.
void FCCaptionView::ButtonDown(short, const _FCPoint* p, short) {
    InfoFrameView* panel = PanelFrame();
    AppFacet* app = fc->CurrentApp();
    if (!panel || !app) return;
    _FCRect start;
    panel->GetFrame(&start);
    // p is in window coordinates: the press on the screen.
    _FCPoint pressed = *p;
    ConvertFromWindow(&pressed);
    ConvertToScreen(&pressed);
    _FCRect outline = {start.x, start.y, app->panelWidth, app->panelHeight};
    HDC screen = ::GetDC(nullptr);
    // DrawFocusRect draws by XOR, so a second call with the same rectangle erases the first.
    // OUTLINE_SHOWN flips with each call and tells whether an outline is on the screen now.
    auto drawOutline = [&] {
        RECT r = {outline.x, outline.y, outline.x + outline.width, outline.y + outline.height};
        DrawFocusRect(screen, &r);
        captionFlags ^= OUTLINE_SHOWN;
    };
    drawOutline();
    {
        _FCRect limits = {-100000, -100000, 200000, 200000};
        FCDrag drag(this, &limits, 0);
        _FCPoint at = *p;
        while (drag.GetPoint(&at, nullptr)) {
            _FCPoint s = at;
            ConvertToScreen(&s);
            // Erase at the old position before changing the outline; otherwise the old one would
            // stay on the screen.
            drawOutline();
            // The offset is always taken from the starting point, so no error builds up. A start
            // at x = 100, a press at 150 and a pointer at 170 give 120.
            outline.x = start.x + s.x - pressed.x;
            outline.y = start.y + s.y - pressed.y;
            drawOutline();
        }
    }
    if (captionFlags & OUTLINE_SHOWN) drawOutline();
    ::ReleaseDC(nullptr, screen);
    // Only the position comes from the outline; the panel keeps the size it had at the start.
    _FCRect moved = {outline.x, outline.y, start.width, start.height};
    panel->SetFrameRect(&moved);
    if (FCWindow* w = panel->Window()) SetFocus(w->WindowHandle());
}

// Works only when the bar sits directly in a SettingsView; anywhere else a double click does
// nothing.
void FCCaptionView::ButtonDoubleClick(short, const _FCPoint*, short) {
    auto* settings = dynamic_cast<SettingsView*>(Superview());
    AppFacet* app = fc->CurrentApp();
    if (!settings || !app) return;
    settings->SetRolledUp(!settings->RolledUp());
    // Once rolled up, the tabs take the focus, so that it does not stay in a control of the
    // rolled-up part.
    if (settings->RolledUp() && settings->Tabs()) settings->Tabs()->MakeFirstResponder();
    // The panel size depends on the rolled state, so it is worked out after the change.
    AppFacetCalcInfoSize(app);
}
