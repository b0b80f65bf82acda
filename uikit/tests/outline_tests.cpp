// Outlines: the tree walks, rows of the visible walk, tab stops, values by
// item, and expanding by the box, double clicks and keys in a real window.
#include "controltest.h"
#include "outline.h"

namespace {

// Makes a detached item that starts collapsed; the tests link it through Append.
OutlineItem* Node(const char* text, long value) {
    OutlineItem* item = new OutlineItem;
    item->Init(IntText(text), 1, value, 0, 0, 0);
    return item;
}

// A (1): A1 (11), A2 (12): A2x (121); B (2); C (3)
struct Tree {
    // Items join the list or their parent in order, and that order is what the walks follow.
    // Everything starts collapsed, so only A, B and C are visible at first.
    Tree() {
        list = new PCIList;
        a = Node("A", 1);
        a1 = Node("A1", 11);
        a2 = Node("A2", 12);
        a2x = Node("A2x", 121);
        b = Node("B", 2);
        c = Node("C", 3);
        list->Append(a);
        list->Append(b);
        list->Append(c);
        a->Append(a1);
        a->Append(a2);
        a2->Append(a2x);
    }
    // There is no destructor to free this. Add hands the list to an outline, while the test
    // without one destroys it itself.
    PCIList* list;
    OutlineItem *a, *a1, *a2, *a2x, *b, *c;
};

class Outlines : public WindowFixture {
protected:
    // Puts the tree into a real window through the outline's scroll list and settles the messages,
    // so that rows and points can be measured.
    FCOutline* Add(Tree& t) {
        _FCRect r = {10, 10, 200, 150};
        _FCSize cell = {180, 10};
        FCOutline* o = new FCOutline(&r, &cell, nullptr);
        o->SetItems(t.list, 1);
        content->AddSubview(o->ScrollList());
        o->SetFrame(&r);
        PumpMessages();
        return o;
    }
    static long Rows(FCOutline* o) {
        long r, c;
        o->GetRowsColumns(&r, &c);
        return r;
    }
    // A window point in row `row`, x pixels right of the row's left.
    static _FCPoint At(FCOutline* o, long row, long x) {
        _FCRect cell;
        o->RCToRect(&cell, row, 0);
        _FCPoint p = {cell.x + x, cell.y + cell.height / 2};
        o->ConvertToWindow(&p);
        return p;
    }
};

}  // namespace

TEST(OutlineWalks, NextAndPreviousFollowExpandedItemsOrAll) {
    Tree t;
    // Starts at a value no step gives, so the 0 expected next proves that the call wrote it.
    long d = 9;
    // The second argument chooses the walk: 0 enters expanded items only, 1 enters all. Going
    // forward, d receives the change of level: 0 to the sibling B, 1 down to A1, -2 from A2x up to
    // B.
    EXPECT_EQ(t.a->GetNextOutlineItem(&d, 0), t.b);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(t.a->GetNextOutlineItem(&d, 1), t.a1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(t.a2x->GetNextOutlineItem(&d, 1), t.b);  // climbs two levels
    EXPECT_EQ(d, -2);
    EXPECT_EQ(t.c->GetNextOutlineItem(&d, 1), nullptr);
    EXPECT_EQ(t.a1->GetPrevOutlineItem(&d, 0), t.a);  // first child: its parent
    EXPECT_EQ(t.b->GetPrevOutlineItem(&d, 0), t.a);   // collapsed sibling
    t.a->SetExpanded(1);
    t.a2->SetExpanded(1);
    EXPECT_EQ(t.b->GetPrevOutlineItem(&d, 0), t.a2x);  // last visible descendant
    EXPECT_EQ(d, 0);
    // Collapsing A2 hides A2x from the visible walk, so B is preceded by A2; the walk over all
    // items still finds A2x.
    t.a2->SetExpanded(0);
    EXPECT_EQ(t.b->GetPrevOutlineItem(&d, 0), t.a2);
    EXPECT_EQ(t.b->GetPrevOutlineItem(&d, 1), t.a2x);
    EXPECT_EQ(t.a1->ParentItem(), t.a);
    EXPECT_EQ(t.a->ParentItem(), nullptr);
    FCDestroyItemList(t.list);
}

TEST_F(Outlines, RowsFollowTheVisibleWalk) {
    Tree t;
    FCOutline* o = Add(t);
    EXPECT_EQ(Rows(o), 3);
    o->Expand(t.a);
    // A adds A1 and A2, giving 3 + 2 = 5; A2x stays out because A2 is still collapsed.
    EXPECT_EQ(Rows(o), 5);
    EXPECT_EQ(o->GetNthOutlineItem(2), t.a2);
    EXPECT_EQ(o->GetNthOutlineItem(3), t.b);
    // Rows count from 0, so with five of them 5 is the first index past the end.
    EXPECT_EQ(o->GetNthOutlineItem(5), nullptr);
    o->Collapse(t.a);
    EXPECT_EQ(Rows(o), 3);
}

TEST_F(Outlines, ValuesAndTextsNameVisibleItems) {
    Tree t;
    FCOutline* o = Add(t);
    o->Expand(t.a);
    o->SetValue(2, 0);
    long r, c;
    o->ValueToRC(&r, &c);
    // The visible rows are A, A1, A2, B, C, so the value 2 of B is found in row 3 and row 2 gives
    // the 12 of A2.
    EXPECT_EQ(r, 3);
    o->RCToValue(2, 0);
    EXPECT_EQ(o->GetValue(), 12);
    o->SetStringValue(IntText("A1"), 0);
    EXPECT_EQ(o->GetValue(), 11);
    EXPECT_EQ(UNIstrcmp(o->GetStringValue(), IntText("A1")), 0);
    o->SetStringValue(IntText("A2x"), 0);  // hidden: not found
    EXPECT_EQ(o->GetValue(), -1);
    // After a failed search the text read back is that of A, although the value is -1; check the
    // value to learn whether something was found.
    EXPECT_EQ(UNIstrcmp(o->GetStringValue(), IntText("A")), 0);
}

TEST_F(Outlines, TabStopsAreOneBased) {
    Tree t;
    FCOutline* o = Add(t);
    long stops[] = {60, 120};
    o->SetTabStops(2, stops);
    // A marker that shows a failed call leaves the output untouched.
    long x = -7;
    EXPECT_EQ(o->GetTabStop(0, &x), 0);
    EXPECT_EQ(o->GetTabStop(3, &x), 0);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(o->GetTabStop(2, &x), 1);
    EXPECT_EQ(x, 120);
}

TEST_F(Outlines, AClickOnTheBoxExpandsAndOnTheTextSelects) {
    Tree t;
    FCOutline* o = Add(t);
    HWND sw = o->ScrollList()->Window()->WindowHandle();
    // The centre of the box: it starts 4 pixels into the row of a top-level item.
    _FCPoint box = At(o, 0, 4 + o->BoxSize().width / 2);
    PostMessageA(sw, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.x, box.y));
    PostMessageA(sw, WM_LBUTTONUP, 0, MAKELPARAM(box.x, box.y));
    PumpMessages();
    EXPECT_TRUE(t.a->IsExpanded());
    EXPECT_EQ(Rows(o), 5);
    // No item in the tree has the value 0, so this cannot be mistaken for a choice.
    EXPECT_EQ(o->GetValue(), 0);  // no choice made

    // Row 3 is B only because the first click expanded A; 60 pixels is well past the box.
    _FCPoint text = At(o, 3, 60);
    PostMessageA(sw, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(text.x, text.y));
    PostMessageA(sw, WM_LBUTTONUP, 0, MAKELPARAM(text.x, text.y));
    PumpMessages();
    EXPECT_EQ(o->GetValue(), 2);
    EXPECT_EQ(Rows(o), 5);
}

TEST_F(Outlines, DoubleClicksToggleAndALeafOnlyTakesTheBit) {
    Tree t;
    FCOutline* o = Add(t);
    _FCPoint p = At(o, 0, 60);
    o->ButtonDoubleClick(FCB_LEFT, &p, 0);
    EXPECT_TRUE(t.a->IsExpanded());
    EXPECT_EQ(Rows(o), 5);
    _FCPoint leaf = At(o, 1, 60);
    o->ButtonDoubleClick(FCB_LEFT, &leaf, 0);
    // A1 has no children, so its expanded state changes while the number of rows stays 5.
    EXPECT_TRUE(t.a1->IsExpanded());
    EXPECT_EQ(Rows(o), 5);
    // The earlier point still serves, since expanding A added rows below row 0 and did not move
    // it.
    o->ButtonDoubleClick(FCB_LEFT, &p, 0);
    EXPECT_FALSE(t.a->IsExpanded());
    EXPECT_EQ(Rows(o), 3);
}

TEST_F(Outlines, LeftAndRightCollapseAndExpandTheFocusItem) {
    Tree t;
    FCOutline* o = Add(t);
    o->SetValue(1, 0);
    // The keys act on the focus item, which is set apart from the value: later the focus moves to
    // B while the value is left alone.
    o->RCToFocusValue(0, 0);
    EXPECT_EQ(o->ExtKeyDown(FCK_RIGHT, 0), 1);
    EXPECT_TRUE(t.a->IsExpanded());
    EXPECT_EQ(o->ExtKeyDown(FCK_RIGHT, 0), 1);  // already expanded: consumed, no change
    EXPECT_TRUE(t.a->IsExpanded());
    EXPECT_EQ(o->ExtKeyDown(FCK_LEFT, 0), 1);
    EXPECT_FALSE(t.a->IsExpanded());
    // A is collapsed again, so B is in row 1. The key is consumed, but unlike a double click it
    // leaves a leaf's expanded state unset.
    o->RCToFocusValue(1, 0);  // B, a leaf
    EXPECT_EQ(o->ExtKeyDown(FCK_RIGHT, 0), 1);
    EXPECT_FALSE(t.b->IsExpanded());
}

TEST_F(Outlines, PartsBeyondTheLastTabStopAreNotDrawn) {
    Tree t;
    // Two tabs make three parts, but only one stop is set: X at the left, the next part at 90, and
    // no place for the last.
    t.b->SetText(IntText("X\tWWWW\tWWWW"), 1);
    FCOutline* o = Add(t);
    long stops[] = {90};
    o->SetTabStops(1, stops);
    o->ScrollList()->Invalidate(nullptr);
    HWND sw = o->ScrollList()->Window()->WindowHandle();
    UpdateWindow(sw);
    PumpMessages();
    _FCRect cell;
    o->RCToRect(&cell, 1, 0);
    // Starts at the outline's left edge, not the cell's, because the tab stop of 90 is measured
    // from there.
    _FCPoint origin = {0, cell.y};
    o->ConvertToWindow(&origin);
    HDC dc = GetDC(sw);
    // Counts pure black pixels, that is text, in a strip of the row from x0 up to but not
    // including x1.
    auto inked = [&](long x0, long x1) {
        int n = 0;
        for (long x = x0; x < x1; x++)
            for (long y = origin.y; y < origin.y + cell.height; y++)
                if ((GetPixel(dc, origin.x + x, y) & 0xFFFFFF) == 0) n++;
        return n;
    };
    EXPECT_GT(inked(90, 130), 0);   // the second part at the tab stop
    EXPECT_EQ(inked(135, 180), 0);  // the third part is not drawn
    ReleaseDC(sw, dc);
    EXPECT_EQ(UNIstrcmp(t.b->GetText(), IntText("X\tWWWW\tWWWW")), 0);  // tabs put back
}
