// FCScrollWindow: the child window of a scroll view, with its native scroll bars,
// and the scrolling of its panes.
#include <cmath>

#include "../geometry.h"
#include "../views.h"
#include "displaycontext.h"
#include "platform.h"
#include "window.h"

namespace {
// One region for every scroll of the process, made on first use.
HRGN scrollRegion = nullptr;

// Callers pass hi no smaller than lo.
long Limit(long v, long lo, long hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

FCScrollWindow::FCScrollWindow(FCScrollView* ownerView, int horizontal, int vertical, FCScrollPane* paneArray,
                               const FCWindowConfig* cfg, long hLineSize, long vLineSize)
    : FCWindow(ownerView, cfg) {
    wantH = horizontal;
    wantV = vertical;
    panes = paneArray;
    hLine = hLineSize;
    vLine = vLineSize;
    // A range counts positions, so 4096 means positions 0 to 4095. CreateBar and UpdateScrollers
    // replace it with the document's own range.
    hRange = vRange = 4096;
    if (horizontal && vertical) {
        vBottomInset = GetSystemMetrics(SM_CYHSCROLL) - 1;
        hRightInset = GetSystemMetrics(SM_CXVSCROLL) - 1;
    }
}

// The base destructor can no longer reach this class's override, so the bar handles are dropped
// from here.
FCScrollWindow::~FCScrollWindow() { Unrealize(); }

// Stored as 0 or 1 because LayoutScrollers multiplies them by the border width.
void FCScrollWindow::SetBorders(int left, int top, int right, int bottom) {
    borders[0] = left ? 1 : 0;
    borders[1] = top ? 1 : 0;
    borders[2] = right ? 1 : 0;
    borders[3] = bottom ? 1 : 0;
}

void FCScrollWindow::GetBorders(int* left, int* top, int* right, int* bottom) const {
    *left = borders[0];
    *top = borders[1];
    *right = borders[2];
    *bottom = borders[3];
}

void FCScrollWindow::SetLineScroll(long h, long v) {
    hLine = h;
    vLine = v;
}

// One less than the system size, because LayoutScrollers lets the bar hang one pixel over the
// edge.
long FCScrollWindow::GetVScrollerWidth() { return GetSystemMetrics(SM_CXVSCROLL) - 1; }
long FCScrollWindow::GetHScrollerHeight() { return GetSystemMetrics(SM_CYHSCROLL) - 1; }

// Needs an existing window as parent. The bar starts with no size and gets its place from
// LayoutScrollers. The document of the first pane sets the range, or 4096 if there is none.
int FCScrollWindow::CreateBar(int vertical) {
    FCView* doc = panes && panes[0].clip ? panes[0].clip->GetDocView() : nullptr;
    long range = doc ? (vertical ? doc->GetVScrollerRange() : doc->GetHScrollerRange()) : 4096;
    HWND bar = CreateWindowExA(0, "SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | (vertical ? SBS_VERT : SBS_HORZ), 0,
                               0, 0, 0, hwnd, (HMENU)(INT_PTR)(vertical ? 1 : 0), GetModuleHandleA(nullptr), nullptr);
    if (!bar) return 0;
    SetScrollRange(bar, SB_CTL, 0, range - 1, FALSE);
    if (vertical) {
        vBar = bar;
        vRange = range;
    } else {
        hBar = bar;
        hRange = range;
    }
    return 1;
}

int FCScrollWindow::Realize(FCWindowState s) {
    if (!FCWindow::Realize(s)) return 0;
    // If either bar fails, everything is undone, so a realized window has each bar that was asked
    // for.
    if ((wantH && !CreateBar(0)) || (wantV && !CreateBar(1))) {
        Unrealize();
        return 0;
    }
    LayoutScrollers(1);
    UpdateScrollers();
    return 1;
}

void FCScrollWindow::Unrealize() {
    FCWindow::Unrealize();
    // The layout and update methods test these handles, so they must not outlive the window.
    hBar = vBar = nullptr;
}

int FCScrollWindow::ModifyScrollers(int horizontal, int vertical) {
    wantH = horizontal;
    wantV = vertical;
    // Before the window exists only the wishes are stored; Realize then makes the bars from them.
    if (!hwnd) return 1;
    if (horizontal && !hBar && !CreateBar(0)) return 0;
    if (!horizontal && hBar) {
        DestroyWindow(hBar);
        hBar = nullptr;
    }
    if (vertical && !vBar && !CreateBar(1)) return 0;
    if (!vertical && vBar) {
        DestroyWindow(vBar);
        vBar = nullptr;
    }
    LayoutScrollers(1);
    UpdateScrollers();
    return 1;
}

void FCScrollWindow::LayoutScrollers(int repaint) {
    if (!hwnd) return;
    RECT client;
    GetClientRect(hwnd, &client);
    long b = static_cast<FCScrollView*>(owner)->BorderWidth();
    short W = (short)(client.right - (borders[0] + borders[2]) * b);
    short H = (short)(client.bottom - (borders[1] + borders[3]) * b);
    bool both = hBar && vBar;
    if (hBar) {
        short height = (short)GetSystemMetrics(SM_CYHSCROLL);
        short width = (short)(W - hLeftInset - hRightInset + 2 - (both ? GetSystemMetrics(SM_CXVSCROLL) : 0));
        // Bars overhang the inner area by a pixel so that their outer lines are cut off. With one
        // horizontal bar 17 high, no borders or insets and a 200 x 150 client area, x is -1, y is
        // 150 - 17 + 1 = 134 and the width is 202.
        short x = (short)(borders[0] * b + hLeftInset - 1), y = (short)(borders[1] * b + H - height + 1);
        MoveWindow(hBar, x, y, width, height, repaint);
    }
    if (vBar) {
        short width = (short)GetSystemMetrics(SM_CXVSCROLL);
        short height = (short)(H - vTopInset - vBottomInset + 2 - (both ? GetSystemMetrics(SM_CYHSCROLL) : 0));
        short x = (short)(borders[0] * b + W - width + 1), y = (short)(borders[1] * b + vTopInset - 1);
        MoveWindow(vBar, x, y, width, height, repaint);
    }
}

void FCScrollWindow::EvtSize(FCWindowState s, long, long) {
    state = s;
    if (hBar || vBar) {
        LayoutScrollers(0);
        UpdateScrollers();
    }
}

// Both rectangles are in document coordinates: the position of the visible one is the scroll
// origin. Without a first pane both are empty, which makes callers see nothing to scroll.
void FCScrollWindow::DocAndVisible(_FCRect* doc, _FCRect* visible) const {
    *doc = {0, 0, 0, 0};
    *visible = {0, 0, 0, 0};
    if (!panes || !panes[0].clip) return;
    panes[0].clip->GetDocRect(doc);
    panes[0].clip->GetBounds(visible);
}

void FCScrollWindow::UpdateScrollers() {
    // The document's ranges may have changed since the bars were made.
    if (FCView* d = panes && panes[0].clip ? panes[0].clip->GetDocView() : nullptr) {
        struct {
            HWND bar;
            long* range;
            long now;
        } ranges[2] = {{hBar, &hRange, d->GetHScrollerRange()}, {vBar, &vRange, d->GetVScrollerRange()}};
        for (auto& r : ranges) {
            if (!r.bar || r.now == *r.range) continue;
            *r.range = r.now;
            SetScrollRange(r.bar, SB_CTL, 0, r.now - 1, FALSE);
        }
    }
    _FCRect doc, visible;
    DocAndVisible(&doc, &visible);
    // Filled after the loop above because it copies hRange and vRange, which that loop may change.
    struct {
        HWND bar;
        long extent, seen, origin, range;
    } axes[2] = {{hBar, doc.width, visible.width, visible.x, hRange}, {vBar, doc.height, visible.height, visible.y, vRange}};
    for (auto& a : axes) {
        if (!a.bar) continue;
        long excess = a.extent - a.seen;
        short pos = 0;
        // Scales the origin to the bar's range. With a document of 800, 200 visible, origin 150
        // and range 4096, the excess is 600 and the position 150 / 600 * 4096 = 1024. The division
        // is done in double, as whole numbers would give 0 for any origin below the excess. A
        // document that fits stays at 0.
        if (excess > 0) pos = (short)(long)((double)Limit(a.origin, 0, excess) / excess * a.range);
        // Setting an unchanged position would redraw the bar for nothing.
        if (GetScrollPos(a.bar, SB_CTL) != pos) SetScrollPos(a.bar, SB_CTL, pos, TRUE);
    }
}

long FCScrollWindow::EvtVScroll(short code, long pos) {
    FCWindow::EvtVScroll(code, pos);
    return vBar ? ScrollCommand(1, code, pos) : 0;
}

long FCScrollWindow::EvtHScroll(short code, long pos) {
    FCWindow::EvtHScroll(code, pos);
    return hBar ? ScrollCommand(0, code, pos) : 0;
}

// The scroll-bar codes are the same for both axes (SB_LINEUP = SB_LINELEFT, ...).
long FCScrollWindow::ScrollCommand(int vertical, short code, long pos) {
    if (!panes || !panes[0].clip) return 0;
    _FCRect doc, visible;
    DocAndVisible(&doc, &visible);
    long line = vertical ? vLine : hLine;
    long seen = vertical ? visible.height : visible.width;
    long origin = vertical ? visible.y : visible.x;
    long extent = vertical ? doc.height : doc.width;
    long d = 0;
    FCScrollType kind = FCST_LINE;
    switch (code) {
    case SB_LINEUP: d = -line; break;
    case SB_LINEDOWN: d = line; break;
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
        // A vertical page keeps one line of the previous page in view.
        long page = vertical && line < seen ? seen - line : seen;
        // With 200 visible and a line of 16, a vertical page moves 184 and a horizontal one 200.
        d = code == SB_PAGEUP ? -page : page;
        kind = FCST_PAGE;
        break;
    }
    case SB_THUMBPOSITION:
        d = line * pos - origin;
        kind = FCST_POSITION;
        break;
    case SB_TOP:
        d = -origin;
        kind = FCST_POSITION;
        break;
    case SB_BOTTOM:
        // Aims past the end on purpose of simplicity; LimitScroll pulls it back. With extent 1000,
        // 200 visible and origin 300, d is 700 and the origin ends at 800, not 1000.
        d = extent - origin;
        kind = FCST_POSITION;
        break;
    // Other codes, such as thumb tracking, do not scroll; the view moves when the thumb is
    // released.
    default: return 0;
    }
    FCView* responder = FirstResponder();
    // The first responder gives up its role during the scroll and takes it again afterwards. A
    // refusal does not stop the scroll.
    if (responder) MakeFirstResponder(nullptr);
    if (vertical) ScrollBy(0, d, FCST_NONE, kind, 1);
    else ScrollBy(d, 0, kind, FCST_NONE, 1);
    if (responder) MakeFirstResponder(responder);
    return 0;
}

void FCScrollWindow::ScrollRectToVisible(const _FCRect* r, int update) {
    _FCRect doc, visible;
    DocAndVisible(&doc, &visible);
    // One axis: the change that brings [start, start + size) into [origin, origin + seen).
    auto delta = [](long start, long size, long origin, long seen) -> long {
        if (start >= origin && start + size <= origin + seen) return 0;
        bool before = start < origin;
        // A smaller rectangle moves just far enough to show it whole. With origin 0 and 200
        // visible, one from 250 to 270 gives 270 - 200 = 70.
        if (size < seen) return before ? start - origin : start + size - (origin + seen);
        // A rectangle at least as large as the view cannot gain from showing it whole, so the edge
        // nearer to the view is aligned. One from 0 to 300 with origin 500 and 200 visible gives
        // 300 - 700 = -400, which shows 100 to 300.
        return before ? start + size - (origin + seen) : start - origin;
    };
    long dx = delta(r->x, r->width, visible.x, visible.width);
    long dy = delta(r->y, r->height, visible.y, visible.height);
    if (!dx && !dy) return;
    ScrollBy(dx, dy, FCST_POSITION, FCST_POSITION, update);
    if (update) Update();
}

// Keeps the origin between 0 and the document size less the view size: 0 to 800 for 1000 and 200.
// A document smaller than the view is held at 0.
void FCScrollWindow::LimitScroll(_FCPoint* origin, const _FCRect* clipBounds) {
    _FCRect doc, visible;
    DocAndVisible(&doc, &visible);
    long maxX = doc.width - clipBounds->width, maxY = doc.height - clipBounds->height;
    origin->x = Limit(origin->x, 0, maxX > 0 ? maxX : 0);
    origin->y = Limit(origin->y, 0, maxY > 0 ? maxY : 0);
}

// All scrolling of the panes ends here. The wanted change is limited, offered to the document,
// limited again, and then applied to the window's bits, the panes' origins, the new strips and the
// bars, in that order. With redraw 0, no bits are moved and nothing is painted, but origins and
// bars still change.
void FCScrollWindow::ScrollBy(long dx, long dy, FCScrollType h, FCScrollType v, int redraw) {
    if (!panes || !panes[0].clip) return;
    FCClipView* main = panes[0].clip;
    _FCRect visible;
    main->GetBounds(&visible);
    _FCPoint origin = {visible.x + dx, visible.y + dy};
    LimitScroll(&origin, &visible);
    // At the edge already, so the document is not asked.
    if (origin.x == visible.x && origin.y == visible.y) return;

    // 2. The document may adjust the proposed visible rectangle.
    _FCRect proposed = {origin.x, origin.y, visible.width, visible.height};
    if (FCView* doc = main->GetDocView()) doc->AdjustScroll(&proposed, h, v);
    origin = {proposed.x, proposed.y};
    // The document's adjustment may leave the valid range, so the origin is limited again and the
    // changes are computed from the result.
    LimitScroll(&origin, &visible);
    dx = origin.x - visible.x;
    dy = origin.y - visible.y;
    if (!dx && !dy) return;

    // 3. Quick scroll: move the bits of the panes that scroll along the changed axis.
    bool quick = redraw && labs(dx) < visible.width && labs(dy) < visible.height && (dx == 0 || dy == 0);
    _FCSize sizes[3] = {};
    bool moved[3] = {};
    int invalidated = 0;
    if (quick) {
        _FCRect area = {0, 0, 0, 0};
        bool any = false;
        for (int i = 0; i < 3; i++) {
            const FCScrollPane& p = panes[i];
            if (!p.clip) continue;
            bool along = (dx && (p.flags & FCSP_HORIZONTAL)) || (dy && (p.flags & FCSP_VERTICAL));
            if (!along) continue;
            moved[i] = true;
            if (!any) {
                _FCRect b;
                p.clip->GetBounds(&b);
                // Taken before ConvertToWindow, which overwrites b with window coordinates.
                sizes[i] = {b.width, b.height};
                p.clip->ConvertToWindow(&b);
                area = b;
                any = true;
            } else {
                _FCSize s = {0, 0};
                if (FCView* d = p.clip->GetDocView()) d->GetLinearScrollSize(dx, dy, &s);
                sizes[i] = s;
                // A later pane that scrolls sideways lies above the first area, so the area grows
                // upwards; one that scrolls only up and down lies to its left. One native scroll
                // then moves them all together.
                if (p.flags & FCSP_HORIZONTAL) {
                    area.y -= s.height;
                    area.height += s.height;
                } else {
                    area.x -= s.width;
                    area.width += s.width;
                }
            }
        }
        if (!any) return;
        // The picture moves against the origin: raising the origin by 10 moves the bits 10 pixels
        // left or up.
        invalidated = ScrollFCWindow(this, &area, -dx, -dy, 1);
    }

    // 4. Every pane takes the new origin along its axes.
    for (int i = 0; i < 3; i++) {
        const FCScrollPane& p = panes[i];
        if (!p.clip) continue;
        // An axis the pane does not follow is held at 0, so a pane with just the horizontal flag
        // never moves up or down.
        _FCPoint o = {(p.flags & FCSP_HORIZONTAL) ? origin.x : 0, (p.flags & FCSP_VERTICAL) ? origin.y : 0};
        p.clip->ScrollTo(&o);
        if (FCView* d = p.clip->GetDocView()) d->ResetOrigins();
    }

    // 5. Repaint, last pane first.
    if (redraw && IsRealized()) {
        for (int i = 2; i >= 0; i--) {
            const FCScrollPane& p = panes[i];
            if (!p.clip || !p.clip->GetDocView()) continue;
            FCView* d = p.clip->GetDocView();
            if (!quick) {
                // The first pane is redrawn after any change, the others when an axis they follow
                // has changed.
                if (i == 0 || (dx && (p.flags & FCSP_HORIZONTAL)) || (dy && (p.flags & FCSP_VERTICAL))) d->Display();
                continue;
            }
            if (!moved[i]) continue;
            _FCRect b;
            p.clip->GetBounds(&b);
            _FCRect strip = b;
            if (dx > 0) {
                // The bounds already have the new origin. After dx = 10 in a view 200 wide at
                // origin 50, they start at 60 and the strip covers 250 to 260. For a negative dx
                // the strip starts at the new origin.
                strip.x = b.x + b.width - dx;
                strip.width = dx;
            } else if (dx < 0) {
                strip.width = -dx;
            }
            if (dy > 0) {
                strip.y = b.y + b.height - dy;
                strip.height = dy;
            } else if (dy < 0) {
                strip.height = -dy;
            }
            // The strip is in the clip view's bounds, which are the document's coordinates.
            d->FinishScroll(dx, dy, &sizes[i], &strip);
        }
        // Paints the areas that ScrollFCWindow invalidated beyond the plain strip.
        if (invalidated) Update();
    }
    UpdateScrollers();
}

// Moves the window's bits inside r. Mode 0 invalidates the bounding box of what was uncovered,
// mode 2 leaves it to the caller, and mode 1 leaves just the plain strip to the caller. A result
// of 1 in mode 1 means that other areas were invalidated; 0 also stands for a missing window.
int ScrollFCWindow(FCWindow* w, const _FCRect* r, long dx, long dy, int mode) {
    HWND hwnd = w ? w->WindowHandle() : nullptr;
    if (!hwnd) return 0;
    if (!scrollRegion) scrollRegion = CreateRectRgn(0, 0, 0, 0);
    RECT rc;
    FCCtoMSW(r, &rc);
    RECT uncovered = {0, 0, 0, 0};
    // Without flags the call invalidates nothing itself and just reports the uncovered region and
    // its bounding box. Passing the rectangle as clip too keeps the bits from being drawn outside
    // it.
    ScrollWindowEx(hwnd, (short)dx, (short)dy, &rc, &rc, scrollRegion, &uncovered, 0);
    if (mode == 0) {
        InvalidateRect(hwnd, &uncovered, TRUE);
        return 1;
    }
    if (mode == 2) return 1;
    // The strip the move opened: at the left for a positive dx, at the right for a
    // negative one; likewise at the top or bottom.
    long width = uncovered.right - uncovered.left, height = uncovered.bottom - uncovered.top;
    // For dx = -10 and a rectangle from 0 to 200, an uncovered box from 190 to 200 is the plain
    // strip. A wider box means that other parts, such as ones hidden by another window, could not
    // be copied.
    bool stripX = dx == 0 || (width <= labs(dx) && (dx > 0 ? uncovered.left == rc.left : uncovered.right == rc.right));
    bool stripY = dy == 0 || (height <= labs(dy) && (dy > 0 ? uncovered.top == rc.top : uncovered.bottom == rc.bottom));
    if (stripX && stripY) return 0;
    // Marks everything uncovered, then takes the strip out again, because ScrollBy has the
    // document draw it through FinishScroll and it would otherwise be painted twice.
    InvalidateRgn(hwnd, scrollRegion, TRUE);
    RECT strip = rc;
    if (dx > 0) strip.right = rc.left + dx;
    if (dx < 0) strip.left = rc.right + dx;
    if (dy > 0) strip.bottom = rc.top + dy;
    if (dy < 0) strip.top = rc.bottom + dy;
    ValidateRect(hwnd, &strip);
    return 1;
}
