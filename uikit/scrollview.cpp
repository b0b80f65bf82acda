// FCScrollView: a document view in a clip view, with native scroll bars carried by
// its own FCScrollWindow, optional extra panes and borders.
#include "views.h"
#include "win/displaycontext.h"
#include "win/platform.h"
#include "win/window.h"

// The window is made early because FrameChanged, called last, asks it for scroller sizes and
// borders. The main clip view starts empty and outside the view tree; SetDocView attaches it.
FCScrollView::FCScrollView(int horizontal, int vertical, const _FCRect* r, long hLine, long vLine) : FCView(r) {
    needsH = horizontal;
    needsV = vertical;
    borderWidth = 1;
    SetOwnedWindow(new FCScrollWindow(this, horizontal, vertical, panes, nullptr, hLine, vLine));
    _FCRect none = {0, 0, 0, 0};
    panes[0].clip = new FCClipView(&none);
    panes[0].flags = (horizontal ? FCSP_HORIZONTAL : 0) | (vertical ? FCSP_VERTICAL : 0);
    panes[1] = {nullptr, 0};
    panes[2] = {nullptr, 0};
    SetOpaque(0);
    SetBgColor(0xFFFFFF);
    FrameChanged();
}

FCScrollWindow* FCScrollView::ScrollWindow() const { return static_cast<FCScrollWindow*>(window); }

// Puts v into the main pane and hands back the document it replaces, which is not deleted here. A
// null v leaves the clip view in place without a document.
FCView* FCScrollView::SetDocView(FCView* v) {
    FCClipView* clip = panes[0].clip;
    if (!clip) return nullptr;
    FCView* previous = clip->SetDocView(v);
    if (!clip->Superview()) AddSubview(clip);
    if (v) v->SetFlag(FCVF_DOCVIEW, 1);
    return previous;
}

FCView* FCScrollView::GetDocView() const { return panes[0].clip ? panes[0].clip->GetDocView() : nullptr; }

// Slots 1 and 2 hold the extra panes, so two fit at most and a free slot is a precondition. The
// result is the slot number, or 0 when there is no clip view to be had.
int FCScrollView::AddPane(FCView* v, int horizontal, int vertical) {
    int pane = !panes[1].clip ? 1 : (!panes[2].clip ? 2 : 0);
    FC_ASSERT(pane != 0, "FALSE");
    _FCRect none = {0, 0, 0, 0};
    FCClipView* clip = new FCClipView(&none);
    if (!clip) return 0;
    clip->SetDocView(v);
    panes[pane].clip = clip;
    panes[pane].flags = (horizontal ? FCSP_HORIZONTAL : 0) | (vertical ? FCSP_VERTICAL : 0);
    AddSubview(clip, FCV_BEFORE, panes[0].clip && panes[0].clip->Superview() ? panes[0].clip : nullptr);
    return pane;
}

// v must be the document of an extra pane; the main pane is not searched. It is detached before
// its clip view is deleted, and is not itself deleted here.
void FCScrollView::RemovePane(FCView* v) {
    int pane = 0;
    for (int i = 1; i <= 2; i++)
        if (panes[i].clip && panes[i].clip->GetDocView() == v) pane = i;
    FC_ASSERT(pane != 0, "FALSE");
    v->RemoveFromSuperview();
    delete panes[pane].clip;
    panes[pane] = {nullptr, 0};
}

void FCScrollView::DocViewFrameChanged() {
    FCView* doc = GetDocView();
    if (!doc) return;
    _FCRect d;
    doc->GetFrame(&d);
    // An axis scrolls when the document is larger than this view along it: 150 x 60 in 100 x 80
    // gives horizontal scrolling alone.
    needsH = d.width > bounds.width;
    needsV = d.height > bounds.height;
    panes[0].flags = (needsH ? FCSP_HORIZONTAL : 0) | (needsV ? FCSP_VERTICAL : 0);
    ScrollWindow()->ModifyScrollers(needsH, needsV);
    CheckScrollOrigin();
    FrameChanged();
}

void FCScrollView::ScrollRectToVisible(const _FCRect* r) { ScrollWindow()->ScrollRectToVisible(r, 1); }

void FCScrollView::GrowClipViewBy(long dw, long dh) {
    FCClipView* main = panes[0].clip;
    _FCRect f;
    main->GetFrame(&f);
    // Growth stops at the content's far edge: for a clip view at 0 and 90 wide, in a content 100
    // wide, a dw of 20 becomes 10.
    if (f.x + f.width + dw > content.width) dw = content.width - (f.x + f.width);
    if (f.y + f.height + dh > content.height) dh = content.height - (f.y + f.height);
    if (dw == 0 && dh == 0) return;
    for (FCScrollPane& p : panes) {
        if (!p.clip) continue;
        // A pane changes size just along the axes it scrolls in, so one that is fixed in a
        // direction keeps that extent.
        p.clip->SizeBy((p.flags & FCSP_HORIZONTAL) ? dw : 0, (p.flags & FCSP_VERTICAL) ? dh : 0);
    }
}

void FCScrollView::CheckScrollOrigin() {
    for (FCScrollPane& p : panes)
        if (p.clip) p.clip->CheckBoundsOrigin();
    // The scrollers follow the clip views' origins, so those are put right first.
    ScrollWindow()->UpdateScrollers();
}

void FCScrollView::SetDocFrame(const _FCRect* r) {
    FCView* doc = GetDocView();
    if (!doc) return;
    // The origin is checked against the coming frame, before the document takes it.
    panes[0].clip->CheckBoundsOrigin(r);
    doc->SetFrame(r);
}

void FCScrollView::SetBorders(int left, int top, int right, int bottom) {
    ScrollWindow()->SetBorders(left, top, right, bottom);
    FrameChanged();
}

long FCScrollView::GetVScrollerWidth() { return ScrollWindow()->GetVScrollerWidth(); }
long FCScrollView::GetHScrollerHeight() { return ScrollWindow()->GetHScrollerHeight(); }
void FCScrollView::SetLineScroll(long h, long v) { ScrollWindow()->SetLineScroll(h, v); }

void FCScrollView::FrameChanged() {
    // The content is the bounds less scrollers and borders. Bounds of 0, 0, 200, 100 with a
    // vertical scroller 16 wide, all four borders and a borderWidth of 1 give 1, 1, 182, 98.
    content = bounds;
    if (needsH) content.height -= ScrollWindow()->GetHScrollerHeight();
    if (needsV) content.width -= ScrollWindow()->GetVScrollerWidth();
    int left, top, right, bottom;
    ScrollWindow()->GetBorders(&left, &top, &right, &bottom);
    if (left) {
        content.x += borderWidth;
        content.width -= borderWidth;
    }
    if (top) {
        content.y += borderWidth;
        content.height -= borderWidth;
    }
    if (right) content.width -= borderWidth;
    if (bottom) content.height -= borderWidth;
    if (panes[0].clip) {
        // The border flags act as factors here, so they must be 0 or 1 for the clip view to be
        // inset as far as the content.
        _FCRect r = {left * borderWidth, top * borderWidth, content.width, content.height};
        panes[0].clip->SetFrame(&r);
    }
}

void FCScrollView::Draw(const _FCRect*) {
    FCDisplayContext* dc = displayContext;
    if (!dc) return;
    int left, top, right, bottom;
    ScrollWindow()->GetBorders(&left, &top, &right, &bottom);
    dc->SelectPen(0, 1, 0);
    const _FCRect& b = bounds;
    if (left) dc->DrawLine(b.x, b.y, b.x, b.y + b.height);
    if (top) dc->DrawLine(b.x, b.y, b.x + b.width, b.y);
    // The far lines are drawn one pixel in, because x + width and y + height already lie outside
    // the bounds.
    if (right) dc->DrawLine(b.x + b.width - 1, b.y, b.x + b.width - 1, b.y + b.height);
    if (bottom) dc->DrawLine(b.x, b.y + b.height - 1, b.x + b.width, b.y + b.height - 1);
    FCView* doc = GetDocView();
    if (!doc) return;
    _FCRect d;
    doc->GetFrame(&d);
    // A document that covers the content leaves nothing to fill. One 60 wide and 100 high, in a
    // content of 100 x 100 with both at 0, 0, gives a fill from x = 60 that is 40 wide.
    bool shorter = d.height < content.height, narrower = d.width < content.width;
    if (!shorter && !narrower) return;
    // The document's corner in scroll-view coordinates: the clip view's origin.
    _FCRect clip;
    panes[0].clip->GetFrame(&clip);
    long docRight = clip.x + d.width, docBottom = clip.y + d.height;
    _FCRect fill = content;
    if (shorter && narrower) {
        fill.x = docRight;
        fill.y = docBottom;
        fill.width = content.x + content.width - docRight;
        fill.height = content.y + content.height - docBottom;
    } else if (shorter) {
        fill.y = docBottom;
        fill.height = content.y + content.height - docBottom;
    } else {
        fill.x = docRight;
        fill.width = content.x + content.width - docRight;
    }
    dc->SelectBrush(0, bgColor, 0);
    dc->FillRect(&fill);
}

void FCScrollView::Refresh() {
    if (FCView* doc = GetDocView()) doc->Refresh();
}

void FCScrollView::_ScrollToVisible(const _FCRect* r, FCView*) { ScrollWindow()->ScrollRectToVisible(r, 1); }
