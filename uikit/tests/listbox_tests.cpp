// List boxes in a real window: where a drop lands, moves and copies between
// and within lists with the application's consent, and the scroll list's
// sunken border.
#include <string>

#include "controltest.h"
#include "listbox.h"

namespace {

// One call to the application. The message number tells which of the two records was filled; the
// other one stays zeroed.
struct AppCall {
    int message;
    FCDragInfo drag;     // message 13
    FCDragRecord drop;   // message 14
};
std::vector<AppCall> calls;
// What ListApp returns to every request: 1 consents, 0 refuses. SetUp puts it back to 1, so a
// refusing test does not affect the next one.
int answer = 1;

// Copies the record behind data by value, because the pointer is only known to be good during the
// call. The item pointers inside the copy still refer to the live items.
int WINAPI ListApp(long, int message, void* data) {
    AppCall c{message, {}, {}};
    if (message == FCA_LISTDRAGOFF) c.drag = *static_cast<FCDragInfo*>(data);
    if (message == FCA_LISTDROP) c.drop = *static_cast<FCDragRecord*>(data);
    calls.push_back(c);
    return answer;
}

// Joins the item texts with commas, so one string compare checks content and order together: items
// a and b give "a,b", an empty list gives "". An item with null text adds nothing. Characters are
// narrowed to char, so the texts must be ASCII.
std::string Texts(FCListBox* lb) {
    std::string s;
    for (PCIListItem* p = lb->GetListValue()->first; p; p = p->next) {
        const WCHAR* t = static_cast<FCTextItem*>(p)->GetText();
        while (t && *t) s += (char)*t++;
        s += p->next ? "," : "";
    }
    return s;
}

// Runs each test with app as the current application and ListApp as its callback, so consent
// requests land in calls and are answered from answer.
class ListBoxes : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app.callback = ListApp;
        // The former application is kept here because app is a member of the fixture and must not
        // stay current once the fixture is gone.
        previous = fc->CurrentApp();
        fc->SetCurrentApp(&app);
        calls.clear();
        answer = 1;
    }
    void TearDown() override {
        // The window is torn down while app is still current; only then is the former application
        // put back.
        WindowFixture::TearDown();
        fc->SetCurrentApp(previous);
    }
    // Builds a list box of one column at x with one text item per string, and puts it in the
    // window. The id is what the drag records carry as source or target, so tests with two lists
    // give each its own.
    FCListBox* Add(std::initializer_list<const char*> texts, long x = 10, unsigned long id = 0) {
        _FCRect r = {x, 10, 120, 150};
        _FCSize cell = {100, 10};
        FCListBox* lb = new FCListBox(5, 1, &r, &cell, nullptr, 0);
        lb->SetId(id);
        PCIList* list = new PCIList;
        long v = 1;
        for (const char* t : texts) {
            // Values run 10, 20, 30 and so on, which keeps them apart from the 99 of the item that
            // the drop test brings in.
            FCTextItem* item = new FCTextItem(v++ * 10, 0);
            item->SetText(IntText(t), 1);
            list->Append(item);
        }
        lb->SetItems(list, 1);
        // The scroll list is what goes into the window; the list box sits inside it. That is why
        // tests also remove or hide-check the scroll list rather than the list box alone.
        content->AddSubview(lb->ScrollList());
        lb->SetFrame(&r);
        // Works off the messages that building the list queued, so the test starts from a settled
        // window.
        PumpMessages();
        return lb;
    }
    // The window point of a row of a list box, dy below its top.
    static _FCPoint RowPoint(FCListBox* lb, long row, long dy) {
        // The cell rectangle is in the list's own coordinates and has to be converted, because
        // drops and mouse messages take window points. The 5 pixels only move the point inside the
        // cell.
        _FCRect cell;
        lb->RCToRect(&cell, row, 0);
        _FCPoint p = {cell.x + 5, cell.y + dy};
        lb->ConvertToWindow(&p);
        return p;
    }
    // Measured on row 0 rather than taken from the 10 passed as cell height in Add.
    static long RowHeight(FCListBox* lb) {
        _FCRect cell;
        lb->RCToRect(&cell, 0, 0);
        return cell.height;
    }
    // Counts from 0: in a list of a and b, Item(lb, 1) is b.
    static FCTextItem* Item(FCListBox* lb, unsigned long n) {
        return static_cast<FCTextItem*>(lb->GetListValue()->GetNthItem(n));
    }
    AppFacet app{0};
    AppFacet* previous = nullptr;
};

}  // namespace

TEST_F(ListBoxes, ItemsTakeTheListsWidthInsideTheBorder) {
    FCListBox* lb = Add({"alpha", "beta"});
    _FCRect f;
    lb->GetFrame(&f);
    // The border takes 2 pixels on each side, so the 120 asked for leaves 116, and the items
    // follow that inner width.
    EXPECT_EQ(f.width, 120 - 4);
    EXPECT_EQ(Item(lb, 1)->GetItemWidth(), 116);
    long rows, columns;
    lb->GetRowsColumns(&rows, &columns);
    EXPECT_EQ(rows, 2);
}

// Each case drops one new item on a fresh list of a, b, c. For example, row 1 one pixel below its
// top is the upper half of b, so the item lands before b: a,new,b,c.
TEST_F(ListBoxes, ADropLandsBeforeOrAfterTheRowUnderThePoint) {
    struct Case {
        long row, dy;  // dy < 0: that many pixels above the row's middle
        const char* order;
        unsigned short where;
    } cases[] = {
        {1, 1, "a,new,b,c", FCLB_BEFORE},
        {1, -2, "a,b,new,c", FCLB_AFTER},  // the row's middle counts as its lower half
        {0, 0, "new,a,b,c", FCLB_BEFORE},
        {4, 5, "a,b,c,new", FCLB_AFTER},   // below the last row: clamped to it
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.order);
        FCListBox* lb = Add({"a", "b", "c"});
        long h = RowHeight(lb);
        // The row height is known only once the list exists, so any negative dy stands for the
        // row's middle, h / 2.
        long dy = k.dy < 0 ? h / 2 : k.dy;
        _FCPoint p = RowPoint(lb, k.row, dy);
        unsigned short where = 0;
        FCTextItem* target = nullptr;
        // Asked before the drop, because the drop shifts the rows and the same point may then lie
        // on another item. The target found here is compared with the one the drop records.
        lb->FindItemFromPoint(&p, &where, &target);
        EXPECT_EQ(where, k.where);

        FCTextItem* incoming = new FCTextItem(99, 0);
        incoming->SetText(IntText("new"), 1);
        FCDragInfo info = {7, 0, incoming, FCDI_COPY};
        FCDragRecord drop = {&info, nullptr, 0};
        calls.clear();
        lb->ScrollList()->HandleDrop(&drop, &p);
        EXPECT_EQ(Texts(lb), k.order);
        EXPECT_EQ(drop.target, target);
        EXPECT_EQ(drop.flags & FCDR_TAKEN, FCDR_TAKEN);
        // Must hold before calls[0] is read: one drop asks the application exactly once.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].message, FCA_LISTDROP);
        // The dropped item becomes the current choice, and the list takes the focus.
        EXPECT_EQ(lb->GetValue(), 99);
        EXPECT_EQ(frame->Window()->FirstResponder(), lb);
        // The next case puts its list at the same place, so this one has to leave the window
        // first.
        lb->ScrollList()->RemoveFromSuperview();
        delete lb->ScrollList();
    }
}

TEST_F(ListBoxes, AMoveWithinTheListRelinksTheItemOnce) {
    FCListBox* lb = Add({"a", "b", "c", "d"}, 10, 41);
    FCTextItem* a = Item(lb, 0);
    // The second argument 0 asks for a move. A move returns null even when allowed, since the item
    // itself travels on and there is no copy to hand out.
    EXPECT_EQ(lb->DraggedOff(a, 0, 41), nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, FCA_LISTDRAGOFF);
    EXPECT_EQ(calls[0].drag.sourceId, 41u);
    EXPECT_EQ(calls[0].drag.targetId, 41u);
    EXPECT_EQ(calls[0].drag.item, a);
    EXPECT_EQ(calls[0].drag.flags, 0u);
    EXPECT_EQ(Texts(lb), "b,c,d");

    // Lower half of "c": after it. The item left the list already.
    _FCPoint p = RowPoint(lb, 1, RowHeight(lb) - 1);
    // Row 1 is counted after a has left: in b,c,d it is c, so the lower half puts a between c and
    // d.
    FCDragInfo info = {41, 41, a, 0};
    FCDragRecord drop = {&info, nullptr, FCDR_SAMELIST};
    lb->HandleDrop(&drop, &p);
    EXPECT_EQ(Texts(lb), "b,c,a,d");
    // The count is checked besides the texts, since unlinking and relinking must each adjust it
    // once: 4, then 3, then 4 again.
    EXPECT_EQ(lb->GetListValue()->count, 4u);
}

TEST_F(ListBoxes, AMoveBetweenListsAndACopyKeepingTheSource) {
    FCListBox* from = Add({"a", "b"}, 10, 1);
    FCListBox* to = Add({"x"}, 150, 2);
    FCTextItem* b = Item(from, 1);
    // With 1 as second argument the result is a new item for the target, and the source list keeps
    // the original.
    FCTextItem* copy = from->DraggedOff(b, 1, 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, b);
    EXPECT_EQ(calls[0].drag.flags, FCDI_COPY);
    EXPECT_EQ(Texts(from), "a,b");
    EXPECT_EQ(copy->GetValue(), b->GetValue());
    // Compares pointers, not characters: copy and original each hold their own buffer, so either
    // can go without the other's text.
    EXPECT_NE(copy->GetText(), b->GetText());  // its own text

    _FCPoint p = RowPoint(to, 0, RowHeight(to) - 1);
    FCDragInfo info = {1, 2, copy, FCDI_COPY};
    FCDragRecord drop = {&info, nullptr, 0};
    to->HandleDrop(&drop, &p);
    EXPECT_EQ(Texts(to), "x,b");

    FCTextItem* a = Item(from, 0);
    // The same null as in any move; consent shows in the source list, which has let go of a. From
    // then on the caller's pointer is the way to reach the item until the drop links it.
    EXPECT_EQ(from->DraggedOff(a, 0, 2), nullptr);
    FCDragInfo move = {1, 2, a, 0};
    FCDragRecord drop2 = {&move, nullptr, 0};
    // The top pixel of row 0 is in the upper half of x, so a goes before it.
    p = RowPoint(to, 0, 0);
    to->HandleDrop(&drop2, &p);
    EXPECT_EQ(Texts(to), "a,x,b");
    EXPECT_EQ(Texts(from), "b");
}

TEST_F(ListBoxes, RefusalsLeaveTheListsAsTheyWere) {
    FCListBox* from = Add({"a", "b"}, 10, 1);
    FCListBox* to = Add({"x"}, 150, 2);
    answer = 0;
    // Null alone does not tell a refused move from an accepted one, so the texts of the source
    // list are checked after both refusals.
    EXPECT_EQ(from->DraggedOff(Item(from, 0), 0, 2), nullptr);
    EXPECT_EQ(from->DraggedOff(Item(from, 0), 1, 2), nullptr);
    EXPECT_EQ(Texts(from), "a,b");

    // A refused drop takes nothing.
    FCTextItem* loose = new FCTextItem(5, 0);
    loose->SetText(IntText("loose"), 1);
    FCDragInfo info = {1, 2, loose, FCDI_COPY};
    FCDragRecord drop = {&info, nullptr, 0};
    _FCPoint p = RowPoint(to, 0, 0);
    to->HandleDrop(&drop, &p);
    EXPECT_EQ(Texts(to), "x");

    // Accepted drops of a refused drag: no copy was made, or the source kept the item.
    answer = 1;
    FCDragInfo none = {1, 2, nullptr, FCDI_COPY};
    FCDragRecord drop2 = {&none, nullptr, 0};
    to->HandleDrop(&drop2, &p);
    // FCDI_HELD marks an item that is still linked in its source. Taking it would put one item in
    // two lists, so the drop must leave it alone even though the application now consents.
    FCDragInfo held = {1, 2, Item(from, 1), FCDI_HELD};
    FCDragRecord drop3 = {&held, nullptr, 0};
    to->HandleDrop(&drop3, &p);
    // The same held item dropped on its own list must not be linked a second time.
    FCDragRecord drop4 = {&held, nullptr, FCDR_SAMELIST};
    from->HandleDrop(&drop4, &p);
    EXPECT_EQ(Texts(to), "x");
    EXPECT_EQ(Texts(from), "a,b");
    // No list ever took this item, so the test still has to destroy it.
    loose->Destroy();
}

TEST_F(ListBoxes, ADropOnAnEmptyListBecomesItsOnlyItem) {
    FCListBox* from = Add({"a"}, 10, 1);
    FCListBox* to = Add({}, 150, 2);
    FCTextItem* a = Item(from, 0);
    from->DraggedOff(a, 0, 2);
    EXPECT_EQ(Texts(from), "");
    FCDragInfo move = {1, 2, a, 0};
    FCDragRecord drop = {&move, nullptr, 0};
    _FCPoint p = RowPoint(to, 0, 0);
    to->HandleDrop(&drop, &p);
    EXPECT_EQ(Texts(to), "a");
    // With no rows there is no item to land before or after, so the drop has no target and the
    // item is simply the first one.
    EXPECT_EQ(drop.target, nullptr);
}

// A press on a row of one list, moves, and the release on a row of another.
struct MouseDrag {
    FCListBox* from;
    long fromRow;
    FCListBox* to;
    long toRow;
};

class MouseDrags : public ListBoxes {
protected:
    // Plays a whole drag by posting the press, two moves and the release together and then pumping
    // once, so the drag is finished when this returns.
    void Drag(const MouseDrag& d) {
        // Each list has a native window of its own; the mouse stays with the
        // source's while the button is down.
        HWND source = d.from->Window()->WindowHandle(), target = d.to->Window()->WindowHandle();
        // Three pixels below a row's top is taken as its upper half, so the tests expect an item
        // to land before the target row.
        _FCPoint a = RowPoint(d.from, d.fromRow, 3), b = RowPoint(d.to, d.toRow, 3);
        POINT over = {b.x, b.y};
        // All messages go to the source's window, so the release point has to be expressed in that
        // window's coordinates even though it lies over the other list.
        MapWindowPoints(target, source, &over, 1);
        PostMessageA(source, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
        PostMessageA(source, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(a.x + 2, a.y + 1));
        PostMessageA(source, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(over.x, over.y));
        PostMessageA(source, WM_LBUTTONUP, 0, MAKELPARAM(over.x, over.y));
        PumpMessages();
    }
    int Count(int message) {
        int n = 0;
        for (const AppCall& c : calls) n += c.message == message;
        return n;
    }
    // Sets up a source that allows drags and a target that allows drops, on both the list and its
    // scroll list. Clearing calls afterwards lets tests take calls[0] as the first message of the
    // drag itself.
    void TwoLists() {
        from = Add({"a", "b", "c"}, 10, 1);
        to = Add({"x", "y"}, 150, 2);
        from->SetSupportsDrag(1);
        to->SetSupportsDrop(1);
        to->ScrollList()->SetSupportsDrop(1);
        calls.clear();
    }
    FCListBox* from = nullptr;
    FCListBox* to = nullptr;
};

TEST_F(MouseDrags, AnItemDraggedByTheMouseMovesToTheOtherList) {
    TwoLists();
    Drag({from, 1, to, 1});
    EXPECT_EQ(Texts(from), "a,c");
    EXPECT_EQ(Texts(to), "x,b,y") << "in the upper half of y: before it";
    ASSERT_EQ(Count(FCA_LISTDRAGOFF), 1);
    EXPECT_EQ(calls[0].drag.sourceId, 1u);
    EXPECT_EQ(calls[0].drag.targetId, 2u);
    EXPECT_EQ(Count(FCA_LISTDROP), 1);
}

TEST_F(MouseDrags, AnAlwaysCopyingListKeepsItsItem) {
    TwoLists();
    from->SetAlwaysCopy(1);
    // The allowance for this is the list's own setting: no key is held, yet the drag record still
    // carries FCDI_COPY.
    Drag({from, 0, to, 0});
    EXPECT_EQ(Texts(from), "a,b,c");
    EXPECT_EQ(Texts(to), "a,x,y");
    EXPECT_EQ(calls[0].drag.flags & FCDI_COPY, FCDI_COPY);
}

TEST_F(MouseDrags, ADragWithCtrlHeldCopiesTheItem) {
    TwoLists();
    BYTE keys[256];
    GetKeyboardState(keys);
    // Ctrl is set in this thread's key table, where the high bit 0x80 means held; the posted mouse
    // messages carry only MK_LBUTTON. The old byte goes back after Drag, or later tests in this
    // thread would copy as well.
    BYTE saved = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    Drag({from, 2, to, 1});
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
    EXPECT_EQ(Texts(from), "a,b,c") << "the source keeps its item";
    EXPECT_EQ(Texts(to), "x,c,y");
    ASSERT_EQ(Count(FCA_LISTDRAGOFF), 1);
    EXPECT_EQ(calls[0].drag.flags & FCDI_COPY, FCDI_COPY);
}

TEST_F(MouseDrags, ARefusedDragOffDropsNothing) {
    TwoLists();
    answer = 0;
    Drag({from, 0, to, 0});
    EXPECT_EQ(Texts(from), "a,b,c");
    EXPECT_EQ(Texts(to), "x,y");
    EXPECT_EQ(Count(FCA_LISTDROP), 0) << "the target never hears of a refused drag";
}

TEST_F(MouseDrags, ARefusedDropGivesAMoveBackToItsList) {
    TwoLists();
    // A static member function can serve as the plain callback pointer. It allows the drag-off but
    // refuses the drop, which the single shared answer cannot express.
    struct Answers {
        static int WINAPI Drop(long, int message, void* data) {
            AppCall c{message, {}, {}};
            calls.push_back(c);
            (void)data;
            return message == FCA_LISTDROP ? 0 : 1;
        }
    };
    app.callback = Answers::Drop;
    Drag({from, 0, to, 0});
    EXPECT_EQ(Texts(to), "x,y");
    // The item has already left its list when the drop is refused, and it comes back at the end,
    // not at its old place: a,b,c turns into b,c,a.
    EXPECT_EQ(Texts(from), "b,c,a") << "not lost";
}

TEST_F(MouseDrags, AListWithoutDragsOnlyChooses) {
    TwoLists();
    from->SetSupportsDrag(0);
    Drag({from, 1, to, 0});
    EXPECT_EQ(Texts(from), "a,b,c");
    // Without drag support the application is not asked at all, so the count is 0 rather than one
    // refused request.
    EXPECT_EQ(Count(FCA_LISTDRAGOFF), 0);
}

TEST_F(ListBoxes, HidingOrDisablingAListTakesItsScrollListAndItems) {
    FCListBox* lb = Add({"a", "b"});
    lb->SetVisible(0);
    EXPECT_FALSE(lb->ScrollList()->IsVisible()) << "no empty border is left behind";
    lb->SetVisible(1);
    EXPECT_TRUE(lb->ScrollList()->IsVisible());
    lb->SetEnabled(0);
    // The items are checked one by one, because disabling the list has to reach each of them.
    for (PCIListItem* p = lb->GetListValue()->first; p; p = p->next)
        EXPECT_FALSE(static_cast<FCItem*>(p)->IsEnabled());
}

TEST_F(ListBoxes, TheScrollListDrawsASunkenBorder) {
    FCListBox* lb = Add({"a"});
    HWND sw = lb->ScrollList()->Window()->WindowHandle();
    UpdateWindow(sw);
    PumpMessages();
    HDC dc = GetDC(sw);
    // The mask keeps the three colour bytes. The border colours are greys, so the byte order of a
    // COLORREF does not matter.
    auto px = [dc](int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; };
    RECT rc;
    GetClientRect(sw, &rc);
    int w = rc.right, h = rc.bottom, midY = h / 2, midX = w / 2;
    // Two rings are probed at the middle of each side, away from the corners: left and top go from
    // dark grey outside to black inside, right and bottom from white outside to light grey inside.
    EXPECT_EQ(px(0, midY), 0x808080u);
    EXPECT_EQ(px(1, midY), 0x000000u);
    EXPECT_EQ(px(w - 1, midY), 0xFFFFFFu);
    EXPECT_EQ(px(w - 2, midY), 0xC0C0C0u);
    EXPECT_EQ(px(midX, 0), 0x808080u);
    EXPECT_EQ(px(midX, 1), 0x000000u);
    EXPECT_EQ(px(midX, h - 1), 0xFFFFFFu);
    EXPECT_EQ(px(midX, h - 2), 0xC0C0C0u);
    // Below the one item the content is the background, not left undrawn.
    EXPECT_EQ(px(midX, h - 5), 0xFFFFFFu);
    ReleaseDC(sw, dc);
}
