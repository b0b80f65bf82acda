// FCFrameView: the root view of a top-level window, with one content view.
#include "views.h"
#include "win/window.h"

// Keeps one content view stretched over the whole frame view. SetContentView swaps it and returns
// the previous one to the caller, and FrameChanged gives the content the full size at 0, 0.
FCFrameView::FCFrameView(const _FCRect* r, FCWindow* w) : FCView(r) {
    SetOwnedWindow(w ? w : new FCFrameWindow(this, nullptr));
}

FCView* FCFrameView::SetContentView(FCView* v) {
    FCView* previous = content;
    if (previous) previous->RemoveFromSuperview();
    content = v;
    if (v) AddSubview(v);
    FrameChanged();
    return previous;
}

void FCFrameView::FrameChanged() {
    if (!content) return;
    _FCRect r = {0, 0, frame.width, frame.height};
    content->SetFrame(&r);
}

void FCFrameView::OrderFront() {
    if (window) window->OrderFront();
}
