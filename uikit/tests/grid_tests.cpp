// Grids: cell geometry, the value modes over item lists, keys moving the
// focus, and choosing with the mouse in a real window.
#include <string>

#include "controltest.h"
#include "grid.h"
#include "listbox.h"
#include "palette.h"
#include "panelprotocol.h"
#include "propertyclient.h"
#include "propertydata.h"

namespace {

// Each pair gives an item's text and its value. Callers pass the list straight to SetItems and
// keep no pointer, so later checks reach the items through GetListValue.
PCIList* TextItems(std::initializer_list<std::pair<const char*, long>> entries, int multi = 0) {
    PCIList* list = new PCIList;
    for (auto& e : entries) {
        FCTextItem* item = new FCTextItem(e.second, multi);
        // The 1 asks the item to copy the text, so it does not depend on the buffer IntText
        // returned.
        item->SetText(IntText(e.first), 1);
        list->Append(item);
    }
    return list;
}

}  // namespace

TEST(Grid, CellGeometry) {
    _FCSize unit = {10, 10}, gap = {1, 1};
    FCGrid grid(3, 4, &unit, &gap, nullptr, nullptr, nullptr, 0, 0);
    _FCSize size;
    // There is a gap before the first cell and after each one: 4 columns take 4 * 11 + 1 = 45, and
    // 3 rows take 3 * 11 + 1 = 34.
    grid.CalcSize(&size);
    EXPECT_EQ(size.width, 45);
    EXPECT_EQ(size.height, 34);
    _FCRect cell;
    // Cells are 11 apart, so column 2 starts at 22 and row 1 at 11. The rectangle includes the gap
    // on both sides, 1 + 10 + 1 = 12, so neighbouring rectangles overlap by the gap they share.
    grid.RCToRect(&cell, 1, 2);
    EXPECT_EQ(cell.x, 22);
    EXPECT_EQ(cell.y, 11);
    EXPECT_EQ(cell.width, 12);
    EXPECT_EQ(cell.height, 12);
    _FCPoint p = {23, 12};
    long r = -1, c = -1;
    grid.PointToRC(&p, &r, &c);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 2);
    // The frame now sets the counts, rounded down: (23 - 1) / 11 gives 2 rows and (100 - 1) / 11
    // gives 9 columns.
    _FCRect f = {0, 0, 100, 23};
    grid.SetGridFrame(&f);
    grid.GetRowsColumns(&r, &c);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 9);
}

TEST(Grid, FittingToItemsKeepsAPartlyFilledLastRow) {
    _FCSize unit = {10, 10};
    FCGrid grid(1, 2, &unit, nullptr, nullptr, nullptr, nullptr, 0, 0);
    // The 1 lets the grid resize itself to the items, so the single row given to the constructor
    // becomes three. The tests that pass 0 give the row count they need themselves.
    grid.SetItems(TextItems({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}}), 1);
    long r = 0, c = 0;
    grid.GetRowsColumns(&r, &c);
    EXPECT_EQ(r, 3);  // five items in two columns: the fifth has a row
    EXPECT_EQ(c, 2);
}

TEST(Grid, BitMaskCheckItems) {
    _FCSize unit = {40, 12};
    // With 1, 1 as the last two arguments the grid's value is a mask with one bit for each item,
    // counted by position and not by the item's own value.
    FCGrid grid(3, 1, &unit, nullptr, nullptr, nullptr, nullptr, 1, 1);
    grid.SetItems(TextItems({{"a", 1}, {"b", 2}, {"c", 3}}, 1), 0);
    // 5 is 1 + 4, so items 0 and 2 are checked and item 1 is not. Checking item 1 then adds 2 and
    // gives 7.
    grid.SetValue(5, 0);
    EXPECT_TRUE(static_cast<FCItem*>(grid.GetListValue()->GetNthItem(0))->IsSelected());
    EXPECT_FALSE(static_cast<FCItem*>(grid.GetListValue()->GetNthItem(1))->IsSelected());
    EXPECT_EQ(grid.GetValue(), 5);
    EXPECT_EQ(grid.NumItemsChecked(), 2);
    grid.CheckItem(1);
    EXPECT_EQ(grid.GetValue(), 7);
}

TEST(Grid, SingleCheckItemsAnswerForTheCurrentItem) {
    _FCSize unit = {40, 12};
    // With 1, 0 as the last arguments the ids come from the items. No grid id is set here, yet
    // GetPropertyId gives 501 from the first item, and checking item 1 makes that one current.
    FCGrid grid(2, 1, &unit, nullptr, nullptr, nullptr, nullptr, 1, 0);
    grid.SetItems(TextItems({{"a", 501}, {"b", 502}}, 1), 0);
    EXPECT_EQ(grid.GetPropertyId(), 501);
    grid.CheckItem(1);
    EXPECT_EQ(grid.GetId(), 502u);
    EXPECT_EQ(grid.GetValue(), 1);
}

TEST(Grid, ItemModeValuesAndStrings) {
    _FCSize unit = {40, 12};
    // With 0, 0 the value is the chosen item's own value, so "Blue" gives 30 and not its position
    // 2.
    FCGrid grid(3, 1, &unit, nullptr, nullptr, nullptr, nullptr, 0, 0);
    grid.SetItems(TextItems({{"Red", 10}, {"Green", 20}, {"Blue", 30}}), 0);
    grid.SetStringValue(IntText("Blue"), 0);
    EXPECT_EQ(grid.GetValue(), 30);
    long r, c;
    grid.ValueToRC(&r, &c);
    EXPECT_EQ(r, 2);
    // A text that matches no item leaves the value at -1, and ValueToRC reports that by a negative
    // row. Callers have to test the row before using it as an index.
    grid.SetStringValue(IntText("Pink"), 0);
    EXPECT_EQ(grid.GetValue(), -1);
    EXPECT_EQ(UNIstrcmp(grid.GetStringValue(), IntText("Red")), 0);  // no match: the first item's text
    grid.ValueToRC(&r, &c);
    EXPECT_LT(r, 0);
}

namespace {
class Grids : public WindowFixture {
protected:
    // Builds a one-column list at (10, 10) with cells 80 by 16 and no gap, so row n covers y from
    // 10 + 16n up to, but not including, 26 + 16n. The mouse tests work out their positions from
    // this.
    FCGrid* AddList(long rowsWanted) {
        _FCSize unit = {80, 16};
        _FCPoint at = {10, 10};
        FCGrid* g = new FCGrid(rowsWanted, 1, &unit, nullptr, &at, nullptr, nullptr, 0, 0);
        g->SetItems(TextItems({{"One", 1}, {"Two", 2}, {"Three", 3}}), 0);
        g->SetGridFlag(FCGF_DRAWITEMS, 1);
        g->SetClient(&client);
        content->AddSubview(g);
        PumpMessages();
        return g;
    }
    // Being a fixture member, the client outlives the test body that looks at it. It records the
    // changes the grid reports.
    RecordingClient client;
};
}  // namespace

TEST_F(Grids, KeysMoveTheFocusAndEnterChooses) {
    FCGrid* g = AddList(3);
    // Setting a value with 0 as the second argument is not reported to the client; the count of
    // one change at the end depends on that.
    g->SetValue(1, 0);
    ASSERT_EQ(g->MakeFirstResponder(), 1);
    EXPECT_EQ(g->ExtKeyDown(FCK_LEFT, 0), 1);  // one column: up a row
    EXPECT_EQ(g->FocusValue(), 1);
    EXPECT_EQ(g->ExtKeyDown(FCK_LEFT, 0), 1);  // stops at the first
    EXPECT_EQ(g->FocusValue(), 1);
    EXPECT_EQ(g->ExtKeyDown(FCK_END, 0), 1);
    EXPECT_EQ(g->FocusValue(), 3);
    EXPECT_EQ(g->GetValue(), 1);  // only Enter or Space chooses
    EXPECT_EQ(g->ExtKeyDown(FCK_RETURN, 0), 1);
    EXPECT_EQ(g->GetValue(), 3);
    // The four focus moves reported nothing, so the single change is the one Enter made.
    ASSERT_EQ(client.changed.size(), 1u);
}

TEST_F(Grids, ClickChoosesAndDraggingOutShowsTheStartingChoice) {
    FCGrid* g = AddList(3);
    g->SetValue(1, 0);
    // y is 10 + 16 + 5 = 31, inside row 1, whose item has the value 2. Posted messages only wait
    // in the queue; PumpMessages must run before the grid's value can be checked.
    Post(WM_LBUTTONDOWN, MK_LBUTTON, 20, 10 + 16 + 5);
    Post(WM_LBUTTONUP, 0, 20, 10 + 16 + 5);
    PumpMessages();
    EXPECT_EQ(g->GetValue(), 2);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, 20, 10 + 32 + 5);
    // The grid ends at x 90 and y 58, so (250, 150) is well outside. The press on row 2 must not
    // survive the release there, and the client hears nothing more.
    Post(WM_MOUSEMOVE, MK_LBUTTON, 250, 150);
    Post(WM_LBUTTONUP, 0, 250, 150);
    PumpMessages();
    EXPECT_EQ(g->GetValue(), 2);  // released outside: the choice stays
    EXPECT_EQ(client.changed.size(), 1u);
}

// ---- palettes

namespace {

// A bitmap of two 10 by 10 cells in the panel grey with one black pixel each.
HBITMAP TwoCells() {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen and not with the new memory DC, because a
    // fresh memory DC holds a monochrome bitmap and would give a bitmap without grey.
    HBITMAP b = CreateCompatibleBitmap(screen, 20, 10);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, b);
    HBRUSH grey = CreateSolidBrush(0xC0C0C0);
    RECT all = {0, 0, 20, 10};
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    // The first cell gets black at x 4 and 5, an even and an odd column. The second gets it at x
    // 15, which is column 5 of its own cell. The disabled-copy test needs both kinds of column.
    SetPixel(dc, 4, 4, 0);
    SetPixel(dc, 15, 4, 0);
    SetPixel(dc, 5, 4, 0);
    // A bitmap can be selected into only one memory DC at a time, so it has to be released here
    // before At or a palette can select it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return b;
}

// Reads one pixel through a DC of its own. The bitmap must not be selected into another DC during
// the call. The mask keeps the three colour bytes for comparison with plain constants.
COLORREF At(HBITMAP b, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

}  // namespace

namespace {
// This log lives outside the fixture because ItemHost is a plain function without access to it.
// SetUp clears it so that no test sees another's requests.
std::vector<std::pair<long, long>> requests;  // property id, include-options flag

// Stands in for the application. Each property request is logged before it is answered. Requests
// for options are ignored, and plain value requests get 1 for property 502 and 0 for the others,
// which should leave only the second item checked.
int WINAPI ItemHost(long, int message, void* data) {
    if (message != FCA_GETPROPERTY) return 1;
    auto* d = static_cast<PropertyData*>(data);
    requests.push_back({d->GetPropertyId(), d->includeOptions});
    if (d->includeOptions) {
        d->SetReturnStatus(PD_IGNORE);
        return 1;
    }
    d->SetValueLong(d->GetPropertyId() == 502 ? 1 : 0);
    d->ReturnOk();
    return 1;
}

class GridRefresh : public AppWindowFixture {
protected:
    void SetUp() override {
        AppWindowFixture::SetUp();
        app.callback = ItemHost;
        requests.clear();
    }
    FCPropertyClient client;
};
}  // namespace

TEST_F(GridRefresh, CheckItemsAskForTheirOwnPropertiesAfterTheGridsOptions) {
    _FCSize unit = {80, 14};
    _FCPoint at = {10, 10};
    FCGrid* g = new FCGrid(3, 1, &unit, nullptr, &at, nullptr, nullptr, 1, 0);
    g->SetItems(TextItems({{"a", 501}, {"b", 502}, {"c", 503}}, 1), 0);
    // The grid has property 500 and its items 501 to 503, so the log shows who asked. The grid
    // asks for options under its own id first, then each item asks for its value in list order.
    g->SetPropertyId(500);
    g->SetNeedsOptions(1);
    g->SetClient(&client);
    content->AddSubview(g);
    g->Refresh();
    EXPECT_EQ(requests, (std::vector<std::pair<long, long>>{{500, 1}, {501, 0}, {502, 0}, {503, 0}}))
        << "the options once, for the grid's own property";
    std::vector<int> marks;
    // Reads the checked state of every item in list order; only the item for 502 was answered with
    // 1.
    for (PCIListItem* p = g->GetListValue()->first; p; p = p->next) marks.push_back(static_cast<FCItem*>(p)->IsSelected());
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(g->FocusValue(), 0);
    // The host ignored the options request, so the need for options is not cleared.
    EXPECT_TRUE(g->NeedsOptions()) << "still asks next time";
}

TEST_F(GridRefresh, AListsRefreshedValueIsScrolledIntoView) {
    _FCRect r = {10, 10, 120, 5 * 14 + 4};
    _FCSize cell = {100, 14};
    auto* lb = new FCListBox(5, 1, &r, &cell, nullptr, 0);
    PCIList* list = new PCIList;
    for (long v = 0; v < 20; v++) {
        // Values are ten times the row number, so a value can't be mistaken for a row: 170 belongs
        // to row 17.
        auto* item = new FCTextItem(v * 10, 0);
        item->SetText(IntText("row"), 1);
        list->Append(item);
    }
    lb->SetItems(list, 1);
    RecordingClient values;
    // This is the value the client supplies when the list is refreshed. Row 17 lies far below the
    // five visible rows, so the list has to scroll to show it.
    values.refreshValue = 170;
    lb->SetClient(&values);
    // The scroll list that wraps the list box goes into the window, not the list box itself.
    content->AddSubview(lb->ScrollList());
    lb->Refresh();
    EXPECT_EQ(lb->GetValue(), 170);
    EXPECT_EQ(lb->FocusValue(), 170) << "the focus follows the value";
    _FCRect seen;
    // The clip's bounds and the rectangle from RCToRect share the list's coordinates, so comparing
    // top and bottom edges shows whether the whole row is visible.
    lb->ScrollList()->MainClip()->GetBounds(&seen);
    _FCRect row;
    lb->RCToRect(&row, 17, 0);
    EXPECT_LE(seen.y, row.y);
    EXPECT_GE(seen.y + seen.height, row.y + row.height) << "row 17 is in view";
}

TEST_F(GridRefresh, PageKeysMoveAListByItsVisibleRowsLessOneAndScrollToTheFocus) {
    // Cells get the real height of a text item, so that five rows fit the frame whatever the panel
    // font measures.
    long h = fc->CharHeight();  // a text item's height
    _FCRect r = {10, 10, 120, 5 * h + 4};
    _FCSize cell = {100, h};
    auto* lb = new FCListBox(5, 1, &r, &cell, nullptr, 0);
    PCIList* list = new PCIList;
    for (long v = 0; v < 20; v++) {
        auto* item = new FCTextItem(v * 10, 0);
        item->SetText(IntText("row"), 1);
        list->Append(item);
    }
    lb->SetItems(list, 1);
    content->AddSubview(lb->ScrollList());
    lb->SetValue(0, 0);
    // Five visible rows less one make a page of four, or 40 in values. From 190, the last row, a
    // page up gives 150. A page up at the first row stays at 0 and still counts as handled.
    struct Step {
        FCKeyCode key;
        long focus;
    } steps[] = {{FCK_PAGEDOWN, 40}, {FCK_PAGEDOWN, 80}, {FCK_END, 190}, {FCK_PAGEUP, 150}, {FCK_HOME, 0}, {FCK_PAGEUP, 0}};
    for (const Step& s : steps) {
        EXPECT_EQ(lb->ExtKeyDown(s.key, 0), 1) << s.key;
        EXPECT_EQ(lb->FocusValue(), s.focus) << s.key;
        _FCRect seen, row;
        lb->ScrollList()->MainClip()->GetBounds(&seen);
        // Dividing the value by ten gives back the row.
        lb->RCToRect(&row, s.focus / 10, 0);
        EXPECT_LE(seen.y, row.y) << s.key;
        EXPECT_GE(seen.y + seen.height, row.y + row.height) << s.key << ": the focus row is in view";
    }
    EXPECT_EQ(lb->GetValue(), 0) << "only Enter or Space chooses";
}

TEST(Grid, AFontSizeMakesCellsAsHighAsItsCharacters) {
    _FCSize unit = {40, 5};
    FCGrid grid(3, 2, &unit, nullptr, nullptr, nullptr, nullptr, 0, 0);
    // The larger font raises the unit height from 5 to the character height and leaves the width
    // at 40. The frame is worked out again from 3 rows and 2 columns, so the counts stay and the
    // width is 2 * 40 = 80.
    grid.SetFontSize(24);
    long h = grid.FontCharHeight();
    ASSERT_GT(h, 5);
    EXPECT_EQ(grid.UnitSize().height, h);
    _FCRect f;
    grid.GetFrame(&f);
    EXPECT_EQ(f.height, 3 * h) << "the frame follows";
    EXPECT_EQ(f.width, 80);
    long rows = 0, columns = 0;
    grid.GetRowsColumns(&rows, &columns);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 2);
}

TEST_F(GridRefresh, OptionsMakeASortedListAsWideAsItsScrollList) {
    // Each case pairs its settings with the expected order and item state: the order follows the
    // grid's sort flag, while multi-select and the height limit follow the options value.
    struct Case {
        unsigned long gridFlag, options;
        const char* order;
        bool multi, limited;
    } cases[] = {
        {0, 0, "b,a,c", false, false},
        {FCGF_SORTUP, 0x8000, "a,b,c", true, false},
        {FCGF_SORTDOWN, 0x20, "c,b,a", false, true},
    };
    for (const Case& c : cases) {
        _FCRect r = {10, 10, 120, 2 * fc->CharHeight() + 4};
        _FCSize cell = {100, fc->CharHeight()};
        auto* lb = new FCListBox(2, 1, &r, &cell, nullptr, 0);
        // The sort flag is set before the options arrive, so it is in force when SetOptions builds
        // the list.
        lb->SetGridFlag(c.gridFlag, 1);
        content->AddSubview(lb->ScrollList());
        // The items come as b, a, c, neither ascending nor descending, so each of the three
        // expected orders is different.
        auto block = Options(c.options, 0, {{"b", 2}, {"a", 1}, {"c", 3}});
        lb->SetOptions(block.data());
        std::string texts;
        for (PCIListItem* p = lb->GetListValue()->first; p; p = p->next) {
            const WCHAR* t = static_cast<FCTextItem*>(p)->GetText();
            // Each text is one letter, so its first character is enough to show the order.
            texts += (texts.empty() ? "" : ",") + std::string(1, (char)t[0]);
        }
        EXPECT_EQ(texts, c.order) << c.order;
        auto* first = static_cast<FCTextItem*>(lb->GetListValue()->first);
        EXPECT_EQ(first->IsMultiSelect() != 0, c.multi) << c.order;
        EXPECT_EQ((lb->GridFlags() & FCGF_HEIGHTLIMITED) != 0, c.limited) << c.order;
        long b = lb->ScrollList()->BorderWidth();
        // The border comes off on both sides, and the scroll bar's width comes off once.
        EXPECT_EQ(first->GetItemWidth(), 120 - 2 * b - lb->ScrollList()->GetVScrollerWidth())
            << "three items in two rows: the scroll bar's room comes off";
        delete lb->ScrollList();
    }
}

TEST(Palette, PressedCopyWhitensTheChosenCellsGrey) {
    _FCRect f = {0, 0, 20, 10};
    _FCSize unit = {10, 10};
    FCPalette palette(&f, 1, 2, &unit, nullptr, nullptr, nullptr);
    HBITMAP source = TwoCells();
    palette.SetBitmap(source);
    // Value 1 is the second cell, x 10 to 19. Of its pixels only those of the exact panel grey
    // turn white in the pressed copy.
    palette.SetValue(1, 0);
    HBITMAP pushed = palette.CreatePushedBitmap(source);
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(At(pushed, 12, 2), 0xFFFFFFu);
    EXPECT_EQ(At(pushed, 15, 4), 0x000000u);  // not grey: kept
    EXPECT_EQ(At(pushed, 2, 2), 0xC0C0C0u);   // another cell: kept
    // The pressed copy belongs to the caller, who has to delete it.
    DeleteObject(pushed);
    // The palette lets go of the bitmap before it is deleted, so it never holds a dead handle.
    palette.SetBitmap(nullptr);
    DeleteObject(source);
}

TEST(Palette, DisabledCopyDotsTheBlackInsideEachCell) {
    _FCRect f = {0, 0, 20, 10};
    _FCSize unit = {10, 10};
    FCPalette palette(&f, 1, 2, &unit, nullptr, nullptr, nullptr);
    HBITMAP source = TwoCells();
    palette.SetBitmap(source);
    // Once disabled, the palette hands out a greyed copy through GetBitmap in place of the source
    // and keeps that copy for later calls.
    palette.SetEnabled(0);
    HBITMAP greyed = palette.GetBitmap();
    ASSERT_NE(greyed, source);
    EXPECT_EQ(palette.GetBitmap(), greyed);  // made once
    EXPECT_EQ(At(greyed, 4, 4), 0xC0C0C0u);  // an even column from 2 in
    EXPECT_EQ(At(greyed, 5, 4), 0x000000u);  // between the dots
    // Columns count from the cell's own left edge: x 15 is column 5 of the second cell, so it
    // falls between the dots.
    EXPECT_EQ(At(greyed, 15, 4), 0x000000u); // an odd column of its cell
    EXPECT_EQ(At(source, 4, 4), 0x000000u);  // the source is untouched
    palette.SetBitmap(nullptr);
    DeleteObject(source);
}
