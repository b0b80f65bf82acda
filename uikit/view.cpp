// FCView: the tree, coordinates, realization, drawing, invalidation, focus
// locking and the first responder.
#include "facet.h"
#include "geometry.h"
#include "keld.h"
#include "views.h"
#include "win/displaycontext.h"
#include "win/platform.h"
#include "win/window.h"

FCView::FCView(const _FCRect* r) {
    // With a null rectangle the frame keeps its default value, and the bounds take their size from
    // that.
    if (r) frame = *r;
    bounds.width = frame.width;
    bounds.height = frame.height;
    flags = FCVF_CLIPPING | FCVF_OPAQUE | FCVF_VISIBLE | FCVF_ENABLED;
}

FCView::~FCView() {
    // Each child is unlinked before it is deleted, so its destructor finds no superview and does
    // not search a list that is being taken apart.
    while (FCView* v = subviews) {
        subviews = v->next;
        v->superview = nullptr;
        v->next = nullptr;
        delete v;
    }
    if (superview) {
        RemoveFromSuperview();
    } else {
        DropFirstResponderIfSelf();
    }
    if (window && window->Owner() == this) {
        FCWindow* w = window;
        // The pointer is cleared before the window is deleted, so a call back into this view
        // during that time finds no window.
        window = nullptr;
        delete w;
    }
    RemoveAppObject();
    if (iPCIWindow* w = pci) {
        // A view can go before its wrapper (a control moved into a group goes
        // with the group's view): the wrapper must not free it a second time.
        pci = nullptr;
        PCIViewGone(w, this, Flag(FCVF_OWNSPCI));
    }
}

void FCView::SetPCI(iPCIWindow* w, int owned) {
    pci = w;
    SetFlag(FCVF_OWNSPCI, owned);
}

// Replaces this view's own window, but HandWindowDown leaves children that already have one as
// they are. Passing null therefore clears only this view's pointer when its children have a
// window.
void FCView::SetOwnedWindow(FCWindow* w) {
    window = w;
    for (FCView* v = subviews; v; v = v->next) v->HandWindowDown(w);
}

void FCView::DropFirstResponderIfSelf() {
    if (window && window->FirstResponder() == this) window->MakeFirstResponder(nullptr);
}

// ---- virtual operations with base behaviour

void FCView::_ScrollToVisible(const _FCRect* r, FCView* from) {
    if (!superview) return;
    // The rectangle arrives in the coordinates of from. Working on a copy leaves the caller's
    // rectangle alone, and the superview receives it in this view's coordinates, so the request
    // climbs level by level until an override acts or the root ends it.
    _FCRect own = *r;
    ConvertFromView(&own, from);
    superview->_ScrollToVisible(&own, this);
}

int FCView::CreatePCI() { return 0; }
void FCView::Refresh() {}

int FCView::Realize(FCWindowState state) {
    // Does nothing until the window is realized; for a view added to a live window it schedules
    // the first painting.
    Invalidate(nullptr);
    // The view's own window comes before its children, whose windows need it as a parent.
    if (IsWindowOwner() && !window->Realize(state)) return 0;
    for (FCView* v = subviews; v; v = v->next) {
        if (!v->Realize(state)) {
            // One failing child undoes the whole subtree, including siblings already realized.
            Unrealize();
            return 0;
        }
    }
    return 1;
}

void FCView::Unrealize() {
    DropFirstResponderIfSelf();
    // Children go before the view's own window, the reverse of Realize.
    for (FCView* v = subviews; v; v = v->next) v->Unrealize();
    if (IsWindowOwner()) window->Unrealize();
    else Invalidate(nullptr);
}

long FCView::GetHScrollerRange() { return 4096; }
long FCView::GetVScrollerRange() { return 4096; }
void FCView::SetOpaque(int on) { SetFlag(FCVF_OPAQUE, on); }
int FCView::IsOpaque() { return Flag(FCVF_OPAQUE); }

void FCView::SetVisible(int on) {
    // Only the lowest bit of on counts, and repeating the current state does nothing.
    if (Flag(FCVF_VISIBLE) == (on & 1)) return;
    SetFlag(FCVF_VISIBLE, on);
    if (!(on & 1)) DropFirstResponderIfSelf();
    // The system shows or hides everything inside a native window, so there is no area to
    // invalidate and no child to notify.
    if (IsRealized() && IsWindowOwner()) {
        ShowWindow(window->WindowHandle(), (on & 1) ? SW_SHOW : SW_HIDE);
        return;
    }
    FC_ASSERT(superview != nullptr, "superview");
    // The frame is in the superview's coordinates, so the superview repaints the area uncovered or
    // covered here.
    _FCRect r = frame;
    superview->Invalidate(&r);
    // Descendants with native windows are not affected by repainting, so they have to be told to
    // hide or show themselves.
    for (FCView* v = subviews; v; v = v->next) v->SuperViewVisibleStateChanged(on & 1);
}

int FCView::IsVisible() { return Flag(FCVF_VISIBLE); }

// The view's own visible flag is left alone. A child window that was hidden by itself therefore
// stays hidden when its superview is shown again.
void FCView::SuperViewVisibleStateChanged(int visible) {
    if (!visible) DropFirstResponderIfSelf();
    for (FCView* v = subviews; v; v = v->next) v->SuperViewVisibleStateChanged(visible);
    if (IsRealized() && IsWindowOwner()) {
        if (!visible) ShowWindow(window->WindowHandle(), SW_HIDE);
        else if (Flag(FCVF_VISIBLE)) ShowWindow(window->WindowHandle(), SW_SHOW);
    }
}

void FCView::SetEnabled(int on) { SetFlag(FCVF_ENABLED, on); }
int FCView::IsEnabled() { return Flag(FCVF_ENABLED); }
void FCView::SetReadOnly(int on) { SetFlag(FCVF_READONLY, on); }
int FCView::IsReadOnly() { return Flag(FCVF_READONLY); }
void FCView::SetSupportsDrop(int on) { SetFlag(FCVF_DROP, on); }
int FCView::SupportsDrop() { return Flag(FCVF_DROP); }
void FCView::SetSupportsDrag(int on) { SetFlag(FCVF_DRAG, on); }
int FCView::SupportsDrag() { return Flag(FCVF_DRAG); }
void FCView::SetBgColor(unsigned long color) { bgColor = color; }
unsigned long FCView::GetBgColor() { return bgColor; }
void FCView::Draw(const _FCRect*) {}

// p is in the superview's coordinates. The search goes depth first and takes the first child in
// list order that is hit, or this view if none is. With a frame at (100, 0), the point (150, 30)
// is passed to the children as (50, 30).
FCView* FCView::HitTest(const _FCPoint* p) {
    if (!FCPointInRect(p, &frame) || !IsVisible()) return nullptr;
    _FCPoint own = *p;
    ConvertFromSuperview(&own);
    for (FCView* v = subviews; v; v = v->next)
        if (FCView* hit = v->HitTest(&own)) return hit;
    return this;
}

void FCView::FrameChanged() {}

void FCView::Invalidate(const _FCRect* r) {
    // Without a realized window there is nothing to invalidate, so callers need not check first.
    if (!IsRealized()) return;
    _FCRect area;
    if (r) area = *r;
    else GetVisibleRect(&area);
    ConvertToWindow(&area);
    RECT rc;
    FCCtoMSW(&area, &rc);
    InvalidateRect(window->WindowHandle(), &rc, IsOpaque());
}

void FCView::HandleDrop(FCDragRecord*, const _FCPoint*) { FC_ASSERT(0, "0"); }
void FCView::ButtonDown(short, const _FCPoint*, short) {}
void FCView::ButtonDoubleClick(short, const _FCPoint*, short) {}
void FCView::KeyDown(short, short) {}
int FCView::ExtKeyDown(FCKeyCode, short) { return 0; }
int FCView::ExtSysKeyDown(FCKeyCode, short) { return 0; }
int FCView::ExtKeyUp(FCKeyCode, short) { return 0; }
int FCView::ExtSysKeyUp(FCKeyCode, short) { return 0; }
void FCView::Timer() {}
int FCView::AcceptsFirstResponder() { return 0; }
int FCView::ResignFirstResponder() { return 1; }
void FCView::HasBecomeFirstResponder() {}
int FCView::MakeFirstResponder() { return window ? window->MakeFirstResponder(this) : 0; }
void FCView::windowIsClosing() {}
void FCView::WindowIsActivated(int) {}
void FCView::WindowIsMain(int) {}
void FCView::WindowIsIconized() {}

// Passes the request up to the root, where this base version does nothing.
void FCView::OrderFront() {
    if (superview) superview->OrderFront();
}

void FCView::AdjustScroll(_FCRect*, FCScrollType, FCScrollType) {}

void FCView::GetLinearScrollSize(long, long, _FCSize* out) {
    out->width = frame.width;
    out->height = frame.height;
}

// Draws the newly opened strip immediately instead of leaving it to a later paint message.
void FCView::FinishScroll(long, long, const _FCSize*, const _FCRect* strip) { Display(strip); }

// ---- tree

int FCView::IsWindowOwner() const { return window && window->Owner() == this; }

HDC FCView::GetDC() const { return displayContext ? displayContext->GetDC() : nullptr; }

void FCView::HandWindowDown(FCWindow* w) {
    // Stops at a view that already has a window, and so leaves the views below it with theirs.
    if (window) return;
    window = w;
    for (FCView* v = subviews; v; v = v->next) v->HandWindowDown(w);
}

void FCView::ForgetWindow(FCWindow* w) {
    // Stops at a view that uses another window, so a nested window and its subtree stay intact.
    if (window != w) return;
    window = nullptr;
    for (FCView* v = subviews; v; v = v->next) v->ForgetWindow(w);
}

int FCView::AddSubview(FCView* v, FCViewOrder order, FCView* ref) {
    FC_ASSERT(v->superview == nullptr, "newView->superview == NULL");
    // The first child makes order and ref irrelevant.
    if (!subviews) {
        subviews = v;
    } else if (order == FCV_BEFORE && !ref) {
        v->next = subviews;
        subviews = v;
    } else {
        FCView* prev = nullptr;
        FCView* at = subviews;
        while (at && at != ref) {
            prev = at;
            at = at->next;
        }
        if (at && ref && order == FCV_AFTER) {
            v->next = at->next;
            at->next = v;
        } else if (at && ref) {
            // With a ref that was found, an order other than FCV_AFTER inserts in front of it.
            v->next = at;
            if (prev) prev->next = v;
            else subviews = v;
        } else {
            // Reached when ref is null or is not a child of this view: the new view is appended at
            // the end.
            FCView* tail = subviews;
            while (tail->next) tail = tail->next;
            tail->next = v;
        }
    }
    v->superview = this;
    // The window must be handed down before Realize, which depends on it to invalidate and to
    // recognize window owners.
    if (window) v->HandWindowDown(window);
    if (window && window->IsRealized() && !v->Realize(FCWS_NORMAL)) {
        // On failure the view is unlinked but not deleted, so it still belongs to the caller.
        v->RemoveFromSuperview();
        return 0;
    }
    return 1;
}

void FCView::RemoveFromSuperview() {
    if (!superview) return;
    FCView* prev = nullptr;
    FCView* vw = superview->subviews;
    while (vw && vw != this) {
        prev = vw;
        vw = vw->next;
    }
    FC_ASSERT(vw != nullptr, "vw != NULL");
    if (prev) prev->next = next;
    else superview->subviews = next;
    next = nullptr;
    // This and Unrealize run while superview and window are still set: finding the first responder
    // needs the window, and invalidating the old area needs both.
    DropFirstResponderIfSelf();
    Unrealize();
    superview = nullptr;
    // A view that owns its window keeps it after removal; another one forgets the shared window
    // together with its subtree.
    if (window && !IsWindowOwner()) ForgetWindow(window);
}

int FCView::IsRealized() const {
    // A detached view counts as realized only if it owns the window itself.
    return window && window->IsRealized() && (superview || window->Owner() == this);
}

// Needs a window, as does IsWindowMain, whereas FirstResponder answers null without one.
int FCView::IsWindowActive() const { return window->IsActive(); }
int FCView::IsWindowMain() const { return window->IsMain(); }
FCView* FCView::FirstResponder() const { return window ? window->FirstResponder() : nullptr; }

void FCView::RemoveAppObject() {
    // Application objects belong to the panel protocol, which gives them their
    // destructor; this floor never creates one.
    appObject = nullptr;
}

// ---- geometry

void FCView::SetFrame(const _FCRect* r) {
    // An unchanged frame ends here, so FrameChanged is not called and a handler that sets the same
    // frame again does not loop.
    if (FCEqualRect(r, &frame)) return;
    frame = *r;
    // Only the size of the bounds follows the frame; their origin, the scroll position, is kept.
    bounds.width = r->width;
    bounds.height = r->height;
    // A nested native window is moved along with its view. A root has no superview, so its window
    // is not moved from here.
    if (superview && IsWindowOwner()) {
        _FCRect inWindow = *r;
        superview->ConvertToWindow(&inWindow);
        window->Move(&inWindow, nullptr);
    }
    FrameChanged();
}

// Resizes without moving the native window, and calls FrameChanged even when both changes are
// zero.
void FCView::SizeBy(long dw, long dh) {
    frame.width += dw;
    frame.height += dh;
    bounds.width += dw;
    bounds.height += dh;
    FrameChanged();
}

// Sets the bounds origin to the given point rather than adding to it. It neither repaints nor
// updates a locked context, which is what ResetOrigins does.
void FCView::Translate(const _FCPoint* origin) {
    bounds.x = origin->x;
    bounds.y = origin->y;
}

void FCView::SetClipping(int on) { SetFlag(FCVF_CLIPPING, on); }

void FCView::GetVisibleRect(_FCRect* out) const {
    // Clips against the bounds of each ancestor up to the root, across native windows, while dx
    // and dy add up the offsets so the result can be brought back. A frame (50, 0, 100, 100) in
    // bounds (0, 0, 100, 100) is cut to (50, 0, 50, 100) and returns as (0, 0, 50, 100).
    _FCRect r = bounds;
    long dx = 0, dy = 0;
    for (const FCView* v = this; v->superview; v = v->superview) {
        long ox = v->frame.x - v->bounds.x, oy = v->frame.y - v->bounds.y;
        r.x += ox;
        r.y += oy;
        dx += ox;
        dy += oy;
        if (!FCIntersectionRect(&r, &v->superview->bounds, &r)) r.width = r.height = 0;
    }
    r.x -= dx;
    r.y -= dy;
    *out = r;
}

void FCView::GetClipRect(_FCRect* out) const {
    _FCRect r = bounds;
    const FCView* v = this;
    // Stops at the edge of the native window, and the result stays in window coordinates, unlike
    // that of GetVisibleRect.
    for (; v->superview && v->superview->window == window; v = v->superview) {
        r.x += v->frame.x - v->bounds.x;
        r.y += v->frame.y - v->bounds.y;
        if (!FCIntersectionRect(&r, &v->superview->bounds, &r)) r.width = r.height = 0;
    }
    r.x -= v->bounds.x;
    r.y -= v->bounds.y;
    *out = r;
}

// ---- conversions

void FCView::OffsetToWindow(long* dx, long* dy) const {
    long x = 0, y = 0;
    const FCView* v = this;
    // The topmost view's frame position is not counted, because that view starts at its window's
    // origin; its bounds origin is. In a clip view whose bounds start at y = 10, a document at 0
    // gets -10 from that step.
    for (; v->superview && v->superview->window == window && !v->IsWindowOwner(); v = v->superview) {
        x += v->frame.x - v->bounds.x;
        y += v->frame.y - v->bounds.y;
    }
    *dx = x - v->bounds.x;
    *dy = y - v->bounds.y;
}

void FCView::OffsetToRoot(long* dx, long* dy) const {
    long x = 0, y = 0;
    // Goes on through nested windows to the view without a superview, and leaves out that root's
    // own bounds origin.
    for (const FCView* v = this; v->superview; v = v->superview) {
        x += v->frame.x - v->bounds.x;
        y += v->frame.y - v->bounds.y;
    }
    *dx = x;
    *dy = y;
}

void FCView::ConvertToSuperview(_FCPoint* p) const {
    p->x += frame.x - bounds.x;
    p->y += frame.y - bounds.y;
}
void FCView::ConvertFromSuperview(_FCPoint* p) const {
    p->x -= frame.x - bounds.x;
    p->y -= frame.y - bounds.y;
}
void FCView::ConvertToWindow(_FCPoint* p) const {
    long dx, dy;
    OffsetToWindow(&dx, &dy);
    p->x += dx;
    p->y += dy;
}
void FCView::ConvertFromWindow(_FCPoint* p) const {
    long dx, dy;
    OffsetToWindow(&dx, &dy);
    p->x -= dx;
    p->y -= dy;
}
void FCView::ConvertToFrameWindow(_FCPoint* p) const {
    long dx, dy;
    OffsetToRoot(&dx, &dy);
    p->x += dx;
    p->y += dy;
}
void FCView::ConvertFromFrameWindow(_FCPoint* p) const {
    long dx, dy;
    OffsetToRoot(&dx, &dy);
    p->x -= dx;
    p->y -= dy;
}
void FCView::ConvertFromView(_FCPoint* p, const FCView* from) const {
    // The root serves as common ground, so both views must belong to the same tree, though they
    // may draw in different windows.
    from->ConvertToFrameWindow(p);
    ConvertFromFrameWindow(p);
}
void FCView::ConvertToView(_FCPoint* p, const FCView* to) const {
    ConvertToFrameWindow(p);
    to->ConvertFromFrameWindow(p);
}
void FCView::ConvertToScreen(_FCPoint* p) const {
    // Window coordinates come first because the system call starts from client coordinates;
    // ConvertFromScreen runs the two steps in reverse.
    ConvertToWindow(p);
    HWND hwnd = window ? window->WindowHandle() : nullptr;
    FC_ASSERT(hwnd != 0, "hwnd != 0");
    PS_ClientToScreen(hwnd, p);
}
void FCView::ConvertFromScreen(_FCPoint* p) const {
    HWND hwnd = window ? window->WindowHandle() : nullptr;
    FC_ASSERT(hwnd != 0, "hwnd != 0");
    PS_ScreenToClient(hwnd, p);
    ConvertFromWindow(p);
}

// Rectangles: the origin converts like a point.
#define FC_RECT_CONVERSION(name)                \
    void FCView::name(_FCRect* r) const {       \
        _FCPoint p = {r->x, r->y};              \
        name(&p);                               \
        r->x = p.x;                             \
        r->y = p.y;                             \
    }
// Each expansion calls the point overload of the same name, chosen by the argument type. These
// conversions only shift, so width and height stay as they are.
FC_RECT_CONVERSION(ConvertToSuperview)
FC_RECT_CONVERSION(ConvertFromSuperview)
FC_RECT_CONVERSION(ConvertToWindow)
FC_RECT_CONVERSION(ConvertFromWindow)
FC_RECT_CONVERSION(ConvertToFrameWindow)
FC_RECT_CONVERSION(ConvertFromFrameWindow)
#undef FC_RECT_CONVERSION

void FCView::ConvertFromView(_FCRect* r, const FCView* from) const {
    _FCPoint p = {r->x, r->y};
    ConvertFromView(&p, from);
    r->x = p.x;
    r->y = p.y;
}
void FCView::ConvertToView(_FCRect* r, const FCView* to) const {
    _FCPoint p = {r->x, r->y};
    ConvertToView(&p, to);
    r->x = p.x;
    r->y = p.y;
}

// Screen rectangles map both corners, so the size follows the mapping.
void FCView::ConvertToScreen(_FCRect* r) const {
    _FCPoint a = {r->x, r->y}, b = {r->x + r->width, r->y + r->height};
    ConvertToScreen(&a);
    ConvertToScreen(&b);
    *r = {a.x, a.y, b.x - a.x, b.y - a.y};
}
void FCView::ConvertFromScreen(_FCRect* r) const {
    _FCPoint a = {r->x, r->y}, b = {r->x + r->width, r->y + r->height};
    ConvertFromScreen(&a);
    ConvertFromScreen(&b);
    *r = {a.x, a.y, b.x - a.x, b.y - a.y};
}

// ---- drawing

void FCView::DrawInSuperview(FCView* v, const _FCRect* r) {
    // r is in the coordinates of v's superview. It is cut to v's frame and converted once per
    // level, so each subview gets just the part its parent was asked to draw, and it paints after
    // its parent.
    _FCRect inter;
    if (!FCIntersectionRect(r, &v->frame, &inter) || !v->IsVisible()) return;
    v->ConvertFromSuperview(&inter);
    int saved = 0;
    // A context that is already there belongs to an outer lock, so the narrower clip set below has
    // to be undone afterwards. A fresh context is released by the unlock and needs no saving.
    if (v->displayContext) saved = PS_SaveDC(v->displayContext->GetDC());
    v->LockFocus();
    v->IntersectClipRect(&inter);
    v->Draw(&inter);
    // Read before the unlock, which may delete the context. The DC is used afterwards only if an
    // outer lock still holds it.
    HDC dc = v->displayContext->GetDC();
    v->UnlockFocus();
    if (saved) PS_RestoreDC(dc, saved);
    for (FCView* s = v->subviews; s; s = s->next) DrawInSuperview(s, &inter);
}

void FCView::Display(const _FCRect* r) {
    _FCRect area;
    if (r) area = *r;
    else GetVisibleRect(&area);
    // DrawInSuperview expects superview coordinates. The shift is plain arithmetic, so it also
    // works for a root.
    ConvertToSuperview(&area);
    DrawInSuperview(this, &area);
}

void FCView::Update() {
    if (window) window->Update();
}

void FCView::LockFocus() {
    FC_ASSERT(window != nullptr, "window != NULL");
    // A nested lock only raises the count and shares the context, so each LockFocus needs its own
    // UnlockFocus.
    if (displayContext) {
        displayContext->IncrementFocus();
        return;
    }
    HDC hdc = window->GetDC();
    FC_ASSERT(hdc != 0, "hdc != 0");
    // One unit is one pixel, with y growing downwards, which matches the view coordinates.
    SetMapMode(hdc, MM_TEXT);
    _FCPoint origin = {0, 0};
    ConvertToWindow(&origin);
    displayContext = new FCDisplayContext(hdc, window->WindowHandle(), &origin, FCDM_SCREEN, 72, 72);
    if (Flag(FCVF_CLIPPING)) {
        _FCRect clip;
        GetClipRect(&clip);
        // GetClipRect answers in window coordinates while IntersectClipRect takes the view's own,
        // so the rectangle is converted in between.
        ConvertFromWindow(&clip);
        IntersectClipRect(&clip);
    }
    AppFacet* app = fc ? fc->CurrentApp() : nullptr;
    if (app && app->palette) {
        SelectPalette(hdc, app->palette, FALSE);
        RealizePalette(hdc);
    }
}

void FCView::UnlockFocus() {
    FC_ASSERT(displayContext != nullptr, "displayContext != NULL");
    if (displayContext->DecrementFocus() > 0) return;
    // The DC is taken out before the context is deleted, because the window still has to release
    // it.
    HDC hdc = displayContext->GetDC();
    delete displayContext;
    displayContext = nullptr;
    window->ReleaseDC(hdc);
}

// Can only narrow the clip area; widening it again takes a restored DC. Focus must be locked.
void FCView::IntersectClipRect(const _FCRect* r) {
    FC_ASSERT(displayContext != nullptr, "displayContext != NULL");
    RECT rc;
    displayContext->Convert(r, &rc);
    ::IntersectClipRect(displayContext->GetDC(), rc.left, rc.top, rc.right, rc.bottom);
}

void FCView::ScrollToVisible(const _FCRect* r) {
    if (superview) superview->_ScrollToVisible(r, this);
}

// Brings drawing state back in line after a bounds origin has changed: a locked context gets its
// new origin, and nested native windows are moved and clipped, down through the subtree.
void FCView::ResetOrigins() {
    if (displayContext) {
        _FCPoint origin = {0, 0};
        ConvertToWindow(&origin);
        displayContext->SetFocusOrigin(&origin);
    }
    for (FCView* v = subviews; v; v = v->next) {
        if (v->IsWindowOwner() && v->IsRealized()) {
            _FCRect r = v->frame, clip;
            ConvertToWindow(&r);
            GetClipRect(&clip);
            // A window scrolled fully out of view gets an empty region, which hides it without
            // changing its visible flag.
            if (!FCIntersectionRect(&r, &clip, &clip)) clip.width = clip.height = 0;
            v->window->Move(&r, nullptr);
            HWND h = v->window->WindowHandle();
            RECT rc;
            _FCRect local = clip;
            // Window regions are measured from the window's own corner. A 50 by 50 child at y =
            // -10 in a clip starting at 0 keeps (0, 0, 50, 40), which becomes (0, 10, 50, 40).
            local.x -= r.x;
            local.y -= r.y;
            FCCtoMSW(&local, &rc);
            HRGN region = CreateRectRgnIndirect(&rc);
            // Once set, the region belongs to the system, so it is not deleted here.
            SetWindowRgn(h, region, TRUE);
        }
        v->ResetOrigins();
    }
}
