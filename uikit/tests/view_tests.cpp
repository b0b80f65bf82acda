// The view tree without native windows: insertion, removal, frames and bounds,
// conversions, hit tests, visible rectangles.
#include <gtest/gtest.h>

#include <vector>

#include "views.h"

namespace {

// Counts FrameChanged calls.
class CountingView : public FCView {
public:
    explicit CountingView(const _FCRect* r = nullptr) : FCView(r) {}
    // Replaces the base method without calling it, so a test sees just how often a frame change is
    // announced.
    void FrameChanged() override { changes++; }
    int changes = 0;
};

// Follows the sibling links from the first subview, so the result shows the list order that
// insertion and hit tests depend on.
std::vector<FCView*> Children(FCView* v) {
    std::vector<FCView*> out;
    for (FCView* s = v->GetSubViews(); s; s = s->GetNextView()) out.push_back(s);
    return out;
}

_FCRect R(long x, long y, long w, long h) { return {x, y, w, h}; }

}  // namespace

TEST(ViewTree, ConstructionDefaults) {
    _FCRect f = R(5, 6, 70, 80);
    FCView v(&f);
    _FCRect b;
    v.GetBounds(&b);
    // The bounds take their size from the frame but start at 0, not at the frame's (5, 6).
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.width, 70);
    EXPECT_EQ(v.Flags(), (unsigned long)(FCVF_CLIPPING | FCVF_OPAQUE | FCVF_VISIBLE | FCVF_ENABLED));
    EXPECT_EQ(v.GetBgColor(), 0u);
    v.SetReadOnly(3);
    EXPECT_EQ(v.IsReadOnly(), 1) << "setters keep only the lowest bit";
    v.SetReadOnly(2);
    EXPECT_EQ(v.IsReadOnly(), 0);
}

TEST(ViewTree, InsertionOrder) {
    FCView* root = new FCView;
    FCView *a = new FCView, *b = new FCView, *c = new FCView, *d = new FCView, *e = new FCView;
    // Never added to the tree, so deleting root does not reach this local object.
    FCView stranger;
    root->AddSubview(a);                       // [a]
    root->AddSubview(b);                       // [a b]
    // Without a reference view, FCV_BEFORE means before all the others.
    root->AddSubview(c, FCV_BEFORE, nullptr);  // [c a b]
    root->AddSubview(d, FCV_BEFORE, b);        // [c a d b]
    root->AddSubview(e, FCV_AFTER, &stranger); // unknown reference: the tail
    EXPECT_EQ(Children(root), (std::vector<FCView*>{c, a, d, b, e}));
    // Removal only unlinks the view and clears its superview. It stays alive and can be added
    // again below.
    d->RemoveFromSuperview();
    EXPECT_EQ(Children(root), (std::vector<FCView*>{c, a, b, e}));
    EXPECT_EQ(d->Superview(), nullptr);
    root->AddSubview(d, FCV_AFTER, c);
    EXPECT_EQ(Children(root), (std::vector<FCView*>{c, d, a, b, e}));
    delete root;  // destroys the whole subtree
}

TEST(ViewTree, SetFrameKeepsBoundsSizeAndSkipsUnchangedFrames) {
    _FCRect f = R(0, 0, 10, 10);
    CountingView v(&f);
    // The frame equals the one given at construction, so no change is announced.
    v.SetFrame(&f);
    EXPECT_EQ(v.changes, 0);
    _FCRect g = R(3, 4, 50, 60);
    v.SetFrame(&g);
    EXPECT_EQ(v.changes, 1);
    _FCRect b;
    v.GetBounds(&b);
    EXPECT_EQ(b.width, 50);
    EXPECT_EQ(b.height, 60);
    // The amounts are added to the current size: 50 + 5 = 55 and 60 - 10 = 50. This counts as one
    // change, not one for each direction.
    v.SizeBy(5, -10);
    v.GetBounds(&b);
    EXPECT_EQ(b.width, 55);
    EXPECT_EQ(b.height, 50);
    EXPECT_EQ(v.changes, 2);
}

TEST(ViewTree, ConversionsBetweenViews) {
    _FCRect rf = R(100, 100, 400, 300), af = R(10, 20, 200, 100), bf = R(5, 7, 50, 50), cf = R(30, 40, 80, 80);
    FCView* root = new FCView(&rf);
    FCView* a = new FCView(&af);
    FCView* b = new FCView(&bf);
    FCView* c = new FCView(&cf);
    root->AddSubview(a);
    a->AddSubview(b);
    root->AddSubview(c);
    _FCPoint scroll = {0, 15};
    // Scrolling shifts what a's subviews convert to, while a's own frame stays at (10, 20).
    a->Translate(&scroll);  // a is scrolled down by 15

    _FCPoint p = {1, 2};
    b->ConvertToSuperview(&p);
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 9);
    p = {1, 2};
    b->ConvertToFrameWindow(&p);  // + b (5,7) + a (10,20-15)
    // x is 1 + 5 + 10 = 16 and y is 2 + 7 + 20 - 15 = 14. The root's own origin of (100, 100) is
    // not added.
    EXPECT_EQ(p.x, 16);
    EXPECT_EQ(p.y, 14);
    b->ConvertFromFrameWindow(&p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    p = {1, 2};
    // The two views lie in different branches, so the point goes up to the coordinates they share
    // and down again into c.
    c->ConvertFromView(&p, b);  // into c: 16 - 30, 14 - 40
    EXPECT_EQ(p.x, -14);
    EXPECT_EQ(p.y, -26);
    c->ConvertToView(&p, b);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    _FCRect r = R(1, 2, 30, 40);
    b->ConvertToFrameWindow(&r);
    EXPECT_EQ(r.width, 30) << "a rectangle keeps its size";
    EXPECT_EQ(r.x, 16);
    delete root;
}

TEST(ViewTree, HitTestsLeaveRightAndBottomEdgesOut) {
    // a covers 10 to 29 in both directions and b covers 15 to 34, so they overlap from 15 to 29.
    // The point (30, 12) is just past a's right edge and above b, which leaves the root.
    _FCRect rf = R(0, 0, 100, 100), af = R(10, 10, 20, 20), bf = R(15, 15, 20, 20);
    FCView* root = new FCView(&rf);
    FCView* a = new FCView(&af);
    FCView* b = new FCView(&bf);
    root->AddSubview(a);
    root->AddSubview(b);
    struct {
        _FCPoint p;
        FCView* hit;
    } cases[] = {
        {{12, 12}, a}, {{16, 16}, a} /* the first in list order wins */, {{30, 30}, b}, {{29, 12}, a},
        {{30, 12}, root}, {{100, 50}, nullptr}, {{50, 100}, nullptr},
    };
    for (auto& c : cases) EXPECT_EQ(root->HitTest(&c.p), c.hit) << c.p.x << "," << c.p.y;
    a->SetVisible(0);
    // Only a and the root contain this point, so once a is hidden the root is what remains.
    _FCPoint p = {12, 12};
    EXPECT_EQ(root->HitTest(&p), root) << "an invisible view is not hit";
    delete root;
}

TEST(ViewTree, VisibleRectIsCutByEveryAncestor) {
    _FCRect rf = R(0, 0, 100, 100), af = R(50, 50, 100, 100), bf = R(-10, 30, 40, 40);
    FCView* root = new FCView(&rf);
    FCView* a = new FCView(&af);
    FCView* b = new FCView(&bf);
    root->AddSubview(a);
    a->AddSubview(b);
    _FCRect vis;
    // The result is in b's own coordinates. Across, 40..80 is cut to 50..80 by a; down, 80..120 is
    // cut to 80..100 by the root. Less b's origin of (40, 80) that gives (10, 0) with a size of 30
    // by 20.
    b->GetVisibleRect(&vis);
    // b in root coordinates: (40, 80, 40, 40), cut by a (50..150) and root (0..100).
    EXPECT_EQ(vis.x, 10);
    EXPECT_EQ(vis.y, 0);
    EXPECT_EQ(vis.width, 30);
    EXPECT_EQ(vis.height, 20);
    delete root;
}
