// FCClipView: shows the part of its document view at its bounds origin.
#include "views.h"

FCClipView::FCClipView(const _FCRect* r) : FCView(r) {}

// The previous view is handed back still attached: it is neither removed from the subviews nor
// deleted here. Null just forgets the document.
FCView* FCClipView::SetDocView(FCView* v) {
    FCView* previous = doc;
    doc = v;
    if (v) AddSubview(v);
    return previous;
}

void FCClipView::ScrollTo(const _FCPoint* p) { Translate(p); }

// Combines the document's size with the scroll position. Without a document, out is left
// unchanged.
void FCClipView::GetDocRect(_FCRect* out) const {
    if (!doc) return;
    doc->GetFrame(out);
    out->x = bounds.x;
    out->y = bounds.y;
}

void FCClipView::DocViewFrameChanged() {
    // The cast is unchecked, so a clip view with a document must sit in an FCScrollView.
    if (doc && superview) static_cast<FCScrollView*>(superview)->DocViewFrameChanged();
}

void FCClipView::CheckBoundsOrigin() {
    if (!doc) return;
    _FCRect docFrame;
    doc->GetFrame(&docFrame);
    CheckBoundsOrigin(&docFrame);
}

void FCClipView::CheckBoundsOrigin(const _FCRect* d) {
    if (!doc) return;
    // Pulls the view back when it shows space past the document's end: a document 300 wide from 0
    // and a view 100 wide turn x = 250 into 200. A document narrower than the view would give a
    // negative origin, so 0 is used.
    if (bounds.x + bounds.width > d->x + d->width) {
        bounds.x = d->x + d->width - bounds.width;
        if (bounds.x < 0) bounds.x = 0;
    }
    if (bounds.y + bounds.height > d->y + d->height) {
        bounds.y = d->y + d->height - bounds.height;
        if (bounds.y < 0) bounds.y = 0;
    }
}

void FCClipView::FrameChanged() { CheckBoundsOrigin(); }

void FCClipView::_ScrollToVisible(const _FCRect* r, FCView* from) {
    if (superview) superview->_ScrollToVisible(r, from);
}
