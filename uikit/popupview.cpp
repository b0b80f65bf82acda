// FCPopupView: the pop-up's root view and its closing rules.
#include "popupview.h"

#include "drag.h"
#include "geometry.h"
#include "facet.h"
#include "pageview.h"
#include "popbutton.h"
#include "win/displaycontext.h"
#include "win/window.h"

FCPopupView::FCPopupView(const _FCRect* r, int title, int closeOnChoice, int dragThrough)
    : FCFrameView(r, new FCPopupWindow(this)) {
    (void)title;  // pop-ups of the toolkit are made without a title
    if (window) static_cast<FCPopupWindow*>(window)->SetShadow(1);
    popupFlags = FCPF_SHADOW;
    SetPopupFlag(FCPF_CLOSEONCHOICE, closeOnChoice);
    SetPopupFlag(FCPF_DRAGTHROUGH, dragThrough);
    app = fc ? fc->CurrentApp() : nullptr;
}

void FCPopupView::Draw(const _FCRect*) {
    FCDisplayContext* dc = displayContext;
    if (!dc) return;
    _FCRect b = bounds;
    dc->SelectPen(PS_SOLID, 1, 0x000000);
    dc->OutlineRect(&b);
    FCInsetRect(&b, 1, 1);
    dc->BevelRect(&b);
}

int FCPopupView::Realize(FCWindowState s) {
    // FCPopupClient reads this through IsOpening, so it must be set for the whole of the base call
    // and cleared straight after.
    opening = 1;
    int done = FCFrameView::Realize(s);
    opening = 0;
    return done;
}

void FCPopupView::Close() {
    if (owner) owner->Unpop(0);
    else if (!window || !static_cast<FCPopupWindow*>(window)->CloseLater()) Unrealize();
}

void FCPopupView::WindowIsActivated(int active) {
    FCFrameView::WindowIsActivated(active);
    // A view no longer realized is already closed, so losing activation then must not close it
    // again.
    if (active || !IsRealized()) return;
    // A pop-up opened from one of our controls takes the activation for a while.
    FCPopButton* popped = FCPopButton::thePoppedButton;
    if (popped && popped->Window() && popped->Window()->FrameWindow() == window) return;
    Close();
}

int FCPopupView::ExtKeyDown(FCKeyCode key, short keys) {
    if (key != FCK_ESCAPE) return FCFrameView::ExtKeyDown(key, keys);
    Close();
    return 1;
}

void FCPopupView::SelChanged() {
    if (auto* page = dynamic_cast<PageView*>(content)) page->SelChanged();
    else if (content) content->Refresh();
}

void FCPopupView::DraggedInto(const _FCPoint*) {
    if (!(popupFlags & FCPF_DRAGTHROUGH)) return;
    // The mark is set before the drag is followed, because the press passed on at its end may
    // already make the choice that FCPopupClient checks it for.
    popupFlags |= FCPF_DRAGGEDIN;
    DragThrough();
}

void FCPopupView::DragThrough() {
    FCView* target = nullptr;
    _FCPoint at{};
    {
        // The drag object lives only in this block, so it is gone before the target gets its press
        // and may start a drag of its own. If the drag ends without reaching a subview, target
        // stays null and no press is sent.
        FCDrag drag(this, &bounds, 0);
        int clamped = 0;
        while (drag.GetPoint(&at, &clamped)) {
            _FCPoint w = at;
            ConvertToWindow(&w);
            FCView* hit = window ? window->HitTest(&w) : nullptr;
            if (hit && hit != this) {
                target = hit;
                at = w;
                break;
            }
        }
    }
    // The control under the mouse carries on with the press (window coordinates).
    if (target) target->ButtonDown(0, &at, 0);
}
