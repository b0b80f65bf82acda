// Pop lists from a page description, used as a user would: a click opens the
// list and a click on a row chooses it, the arrow keys choose without opening,
// and a list of check items names what is marked on its face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controltest.h"
#include "pageview.h"
#include "panelprotocol.h"
#include "poplist.h"
#include "popper.h"
#include "editpoplist.h"
#include "popupview.h"
#include "propertyclient.h"
#include "propertydata.h"
#include "testkit.h"

namespace {

// Filled by Host, a plain callback that cannot reach the fixture. SetUp empties this list; a test
// that reads asked empties that one itself.
std::vector<std::pair<long, long>> told;  // property id, value
std::vector<long> asked;                   // property ids of callback 5

// Changes are recorded with their value. Questions are recorded and answered with Ignore, so the
// controls keep the values they have and a test sees only what its own clicks and keys did.
int WINAPI Host(long, int message, void* data) {
    auto* d = static_cast<PropertyData*>(data);
    if (message == FCA_SETPROPERTY) told.push_back({d->GetPropertyId(), d->GetValueLong()});
    if (message == FCA_GETPROPERTY) {
        asked.push_back(d->GetPropertyId());
        d->SetReturnStatus(PD_IGNORE);
    }
    return 1;
}

// A face without text reads as an empty string, so a comparison fails cleanly instead of following
// a null pointer. The cast is needed because the toolkit's WCHAR is not the compiler's wchar_t
// here.
std::wstring Face(FCPopList* p) {
    const WCHAR* t = p->GetText();
    return t ? reinterpret_cast<const wchar_t*>(t) : L"";
}

class PopLists : public AppWindowFixture {
protected:
    // The base fixture runs first because app and content come from it. The callback and page
    // width are set before the page is built, so that they hold from the page's first request on.
    void SetUp() override {
        AppWindowFixture::SetUp();
        told.clear();
        app.callback = Host;
        app.pageWidth = 300;  // a panel page is as wide as its panel's pages
        HINSTANCE self = GetModuleHandleA(nullptr);
        _FCRect r = {0, 0, 300, 200};
        page = new PageView(&r, 605, self, self, FCCC_PROPERTY);
        content->AddSubview(page);
        // A control of another class makes the cast null, and the assertions below then stop the
        // test before it is used.
        single = dynamic_cast<FCPopList*>(page->GetControl(72));
        multi = dynamic_cast<FCPopList*>(page->GetControl(73));
        ASSERT_NE(single, nullptr);
        ASSERT_NE(multi, nullptr);
        page->SelChanged();
        PumpMessages();
    }
    // A test may end with its list still open, by design or after a failed assertion. The popped
    // button is kept in a static shared by all tests, so it is closed while its window still
    // exists.
    void TearDown() override {
        if (FCPopButton::thePoppedButton) FCPopButton::thePoppedButton->Unpop(1);
        AppWindowFixture::TearDown();
    }
    // Pumps; the toolkit's deferred actions run as the panel windows run them.
    void Pump() { PumpRunningDeferredActions(); }
    void ClickView(FCView* v, long x, long y) { ClickViewAt(v, x, y); }
    // The list must be open. The row's rectangle is in the list box's own coordinates, as
    // ClickView expects, and the click lands 5 pixels in at half the row's height.
    void ClickRow(FCPopList* p, long row) {
        FCListBox* lb = p->GetPopList();
        _FCRect cell;
        lb->RCToRect(&cell, row, 0);
        ClickView(lb, cell.x + 5, cell.y + cell.height / 2);
    }
    // Keys go to the frame window, so the control under test must be made first responder
    // beforehand.
    void Key(UINT vk) {
        PostMessageA(hwnd, WM_KEYDOWN, vk, 1);
        Pump();
    }
    PageView* page = nullptr;
    FCPopList* single = nullptr;
    FCPopList* multi = nullptr;
};

TEST_F(PopLists, AClickOpensTheListAndAClickedRowIsChosen) {
    EXPECT_EQ(single->ControlType(), 2);
    EXPECT_EQ(single->GetValue(), -1) << "no choice yet";
    _FCRect f;
    single->GetFrame(&f);
    EXPECT_EQ(f.height, fc->CharHeight() + 4) << "the face height";
    // Building and showing the page may already have asked for values; clearing here leaves just
    // the request made by opening the list.
    asked.clear();
    ClickView(single, 10, 5);
    ASSERT_TRUE(single->IsPopped());
    EXPECT_EQ(asked, std::vector<long>{72}) << "the list opens on the host's current value";
    ASSERT_NE(single->GetPopList(), nullptr);
    EXPECT_TRUE(single->GetPopup()->IsRealized());
    _FCRect pf;
    single->GetPopup()->GetFrame(&pf);
    // With characters 16 high this is 3 * 16 + 2 = 50.
    EXPECT_EQ(pf.height, 3 * fc->CharHeight() + 2) << "three rows";
    ClickRow(single, 1);
    // Rows count from 0 and carry the values 10, 20 and 30, so row 1 is 20.
    EXPECT_EQ(single->GetValue(), 20);
    EXPECT_EQ(Face(single), L"Green");
    EXPECT_FALSE(single->IsPopped());
    EXPECT_FALSE(single->GetPopup()->IsRealized()) << "closed after the choice";
    ASSERT_FALSE(told.empty());
    // The L suffixes make the pair's type match the list's pair of longs.
    EXPECT_EQ(told.back(), std::make_pair(72L, 20L)) << "the host heard of the choice";
}

TEST_F(PopLists, TheOpenListShowsThePopListsFont) {
    // The font is changed before the list is opened, so the list has to pick it up while opening.
    single->SetFontSize(16);
    single->SetFontBold(1);
    ClickView(single, 10, 5);
    ASSERT_TRUE(single->IsPopped());
    FCListBox* lb = single->GetPopList();
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(lb->FontSize(), 16);
    EXPECT_EQ(lb->FontAttributes() & FCFA_BOLD, FCFA_BOLD);
    // Without this the row check below could pass with the default font's height.
    ASSERT_GT(lb->FontCharHeight(), fc->CharHeight());
    EXPECT_EQ(lb->UnitSize().height, lb->FontCharHeight()) << "rows as high as the font";
}

TEST_F(PopLists, ArrowKeysChooseWithoutOpening) {
    // The values run through 10, 20, 30, 30, 10 and 10: each arrow moves one row, End and Home
    // jump, and both ends hold.
    single->MakeFirstResponder();
    Key(VK_DOWN);
    EXPECT_EQ(single->GetValue(), 10) << "Down with no choice takes the first row";
    Key(VK_DOWN);
    EXPECT_EQ(single->GetValue(), 20);
    Key(VK_END);
    EXPECT_EQ(single->GetValue(), 30);
    Key(VK_DOWN);
    EXPECT_EQ(single->GetValue(), 30) << "not below the last row";
    Key(VK_HOME);
    EXPECT_EQ(single->GetValue(), 10);
    Key(VK_UP);
    EXPECT_EQ(single->GetValue(), 10) << "not above the first";
    EXPECT_EQ(Face(single), L"Red");
    EXPECT_FALSE(single->IsPopped());
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::make_pair(72L, 10L)) << "the host heard of the choices";
}

TEST_F(PopLists, KeysInAnOpenListCloseItAndTabGoesOnFromItsButton) {
    struct Case {
        UINT vk;
        bool alt;
        FCControl* focused;  // the panel's first responder afterwards; null: unchanged
    } cases[] = {{VK_ESCAPE, false, nullptr}, {VK_UP, true, nullptr}, {VK_TAB, false, multi}};
    for (const Case& c : cases) {
        // Needed in every round, since a Tab in the round before would have left the focus on
        // multi.
        single->MakeFirstResponder();
        ClickView(single, 10, 5);
        ASSERT_TRUE(single->IsPopped()) << c.vk;
        // Keys are posted to the pop-up's own window, whose handle exists only while the list is
        // open.
        HWND list = single->GetPopup()->Window()->WindowHandle();
        // Alt+Up travels as a system key with bit 29 set; the others are plain keys with a repeat
        // count of 1.
        PostMessageA(list, c.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, c.vk, c.alt ? (1 << 29) : 1);
        Pump();
        EXPECT_FALSE(single->IsPopped()) << c.vk;
        EXPECT_FALSE(single->GetPopup()->IsRealized()) << c.vk;
        EXPECT_EQ(frame->Window()->FirstResponder(), c.focused ? c.focused : single) << c.vk;
    }
}

TEST_F(PopLists, ASecondClosingWhileTheFirstWaitsClosesBoth) {
    testkit::BoxWatcher boxes;  // a failed assertion would show its box
    single->Pop();
    // With 0 the close is only scheduled: the window stays until the deferred actions run.
    single->Unpop(0);
    ASSERT_TRUE(single->GetPopup()->IsRealized()) << "closes after the current message";
    multi->Pop();
    multi->Unpop(0);
    // Nothing has been pumped yet, so only the second Unpop can have completed the first close.
    // Two closes never wait together.
    EXPECT_FALSE(single->GetPopup()->IsRealized()) << "the first closing finished when the second began";
    Pump();
    EXPECT_FALSE(multi->GetPopup()->IsRealized());
    EXPECT_TRUE(boxes.Stop().empty());
}

TEST_F(PopLists, CheckItemsNameTheirMarksOnTheFaceAndStayOpen) {
    ClickView(multi, 10, 5);
    ASSERT_TRUE(multi->IsPopped());
    FCListBox* lb = multi->GetPopList();
    ASSERT_NE(lb, nullptr);
    // The flag is what turns the rows into check boxes, and so lets several be marked at once.
    EXPECT_TRUE(lb->GridFlags() & FCGF_CHECKITEMS);
    // The face is built from the marks; with none set it reads None.
    multi->UpdateContents();
    EXPECT_EQ(Face(multi), L"None");
    ClickRow(multi, 1);
    EXPECT_TRUE(multi->IsPopped()) << "a multiple choice keeps the list open";
    EXPECT_EQ(Face(multi), L"Italic");
    ClickRow(multi, 2);
    // Rows 1 and 2 are now both marked. The face names the first and stands for the rest with
    // dots, so it does not grow with each mark.
    EXPECT_EQ(Face(multi), L"Italic + ...");
}

}  // namespace

namespace {

TEST_F(PopLists, APopperChoosesACellOfItsGrid) {
    auto* popper = dynamic_cast<FCPopper*>(page->GetControl(76));
    ASSERT_NE(popper, nullptr);
    EXPECT_EQ(popper->ControlType(), 5);
    EXPECT_EQ(popper->GetPopupLoc(), FCPL_BELOW) << "style 0x8000";
    EXPECT_EQ(popper->GetValue(), -1);
    ClickView(popper, 5, 5);
    ASSERT_TRUE(popper->IsPopped());
    FCGrid* grid = popper->GetPopupGrid();
    ASSERT_NE(grid, nullptr);
    long rows = 0, columns = 0;
    grid->GetRowsColumns(&rows, &columns);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 2);
    for (PCIListItem* p = grid->GetListValue()->first; p; p = p->next)
        EXPECT_FALSE(static_cast<FCItem*>(p)->IsMultiSelect()) << "style 0x8000 places a popper's pop-up: no check boxes";
    // Items fill the grid row by row: row 1, column 0 of two columns is index 1 * 2 + 0 = 2, the
    // third item.
    _FCRect cell;
    grid->RCToRect(&cell, 1, 0);
    // The cell shows its text ("C") in black.
    HWND pw = popper->GetPopup()->Window()->WindowHandle();
    HDC dc = GetDC(pw);
    int ink = 0;
    // The cell is in the grid's coordinates while the pixels are read from the window, so its
    // corner is converted first.
    _FCPoint o = {cell.x, cell.y};
    grid->ConvertToWindow(&o);
    // GetPixel answers all ones for a point it cannot read; masked, that is white and so never
    // counts as ink.
    for (long y = o.y; y < o.y + cell.height; y++)
        for (long x = o.x; x < o.x + cell.width; x++) ink += (GetPixel(dc, x, y) & 0xFFFFFF) == 0;
    ReleaseDC(pw, dc);
    // A low threshold instead of an exact count, because the number of pixels in a letter depends
    // on the font.
    EXPECT_GT(ink, 3);
    ClickView(grid, cell.x + cell.width / 2, cell.y + cell.height / 2);
    EXPECT_EQ(popper->GetValue(), 3) << "the third item's value";
    ASSERT_NE(popper->ChoiceText(), nullptr);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(popper->ChoiceText())), L"C");
    EXPECT_FALSE(popper->IsPopped());
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::make_pair(76L, 3L));
}

TEST_F(PopLists, APoppersFaceShowsTheChosenTextInBlackOrGreyWhenDisabled) {
    auto* popper = dynamic_cast<FCPopper*>(page->GetControl(76));
    ASSERT_NE(popper, nullptr);
    // Pixels of the face's text field, from the window.
    auto count = [&](COLORREF colour) {
        _FCRect f;
        popper->GetFrame(&f);
        _FCPoint o = {0, 0};
        popper->ConvertToWindow(&o);
        int n = 0;
        for (long y = o.y + 3; y < o.y + f.height - 3; y++)
            for (long x = o.x + 4; x < o.x + f.width - 25; x++) n += Pixel(x, y) == colour;
        return n;
    };
    // The count reads the window itself, so each change has to be drawn before it is measured.
    popper->Display();
    EXPECT_EQ(count(0x000000), 0) << "no choice, no text";
    popper->SetValue(3, 0);
    EXPECT_NE(popper->ChoiceText(), nullptr);
    popper->Display();
    EXPECT_GT(count(0x000000), 3) << "the chosen item's text";
    popper->SetValue(42, 0);
    EXPECT_EQ(popper->ChoiceText(), nullptr) << "a value no item has names nothing";
    // The choice is put back first, because a disabled popper without a choice would have no text
    // to show in grey.
    popper->SetValue(3, 0);
    popper->SetEnabled(0);
    popper->Display();
    EXPECT_EQ(count(0x000000), 0);
    EXPECT_GT(count(0xC0C0C0), 3) << "grey when disabled";
}

// The native scroll bars shown in a pop-up's window.
int ScrollBarsIn(FCView* popup) {
    int n = 0;
    HWND top = popup->Window()->WindowHandle();
    for (HWND c = GetWindow(top, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[32] = "";
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "ScrollBar") == 0 && IsWindowVisible(c)) n++;
        for (HWND g = GetWindow(c, GW_CHILD); g; g = GetWindow(g, GW_HWNDNEXT)) {
            GetClassNameA(g, cls, sizeof cls);
            if (lstrcmpiA(cls, "ScrollBar") == 0 && IsWindowVisible(g)) n++;
        }
    }
    return n;
}

// Item values are the indexes, starting at 0. The 16 bytes fit the largest int: 5 for the word and
// space, 10 digits and the terminator. The caller hands the list on to a control.
PCIList* Numbered(int n) {
    PCIList* list = new PCIList;
    for (int i = 0; i < n; i++) {
        auto* item = new FCTextItem(i, 0);
        char t[16];
        wsprintfA(t, "Item %d", i);
        item->SetText(IntText(t), 1);
        list->Append(item);
    }
    return list;
}

TEST_F(PopLists, ALongListShowsTheRowsItsAreaHoldsAndAScrollBar) {
    long row = fc->CharHeight();
    struct Case {
        int items;
        long shownRows;
        int bars;
    } cases[] = {{30, 10, 1}, {10, 10, 0}, {4, 4, 0}};
    for (const Case& c : cases) {
        // The height leaves room for exactly ten rows plus 2 pixels, the same 2 that the pop-up's
        // height has below.
        _FCRect r = {10, 150, 140, 10 * row + 2};
        auto* pl = new FCPopList(&r, row + 4, 90);
        pl->SetItemList(Numbered(c.items));
        content->AddSubview(pl);
        ClickView(pl, 10, 5);
        ASSERT_TRUE(pl->IsPopped()) << c.items;
        _FCRect pf;
        pl->GetPopup()->GetFrame(&pf);
        EXPECT_EQ(pf.height, c.shownRows * row + 2) << c.items;
        EXPECT_EQ(ScrollBarsIn(pl->GetPopup()), c.bars) << c.items;
        FCListBox* lb = pl->GetPopList();
        // With a bar 17 wide, 16 pixels are taken off and the cell is 140 - 2 - 16 = 122 wide.
        long scrollWidth = c.bars ? GetSystemMetrics(SM_CXVSCROLL) - 1 : 0;
        auto* first = static_cast<FCTextItem*>(lb->GetListValue()->first);
        EXPECT_EQ(first->GetItemWidth(), 140 - 2 - scrollWidth) << c.items << ": the bar's room comes off the cell";
        if (c.bars) {
            // The bar scrolls the list by rows.
            HWND bar = nullptr;
            // Takes the first window found two levels below the pop-up, the level at which the bar
            // is expected.
            for (HWND w = GetWindow(pl->GetPopup()->Window()->WindowHandle(), GW_CHILD); w && !bar;
                 w = GetWindow(w, GW_HWNDNEXT))
                for (HWND g = GetWindow(w, GW_CHILD); g && !bar; g = GetWindow(g, GW_HWNDNEXT)) bar = g;
            int lo = 0, hi = 0;
            if (bar) GetScrollRange(bar, SB_CTL, &lo, &hi);
            EXPECT_EQ(hi, c.items - 1) << "one step a row";
            // A native scroll bar reports to its parent with its own handle in the last parameter.
            // SendMessage returns after handling, so the position can be checked without pumping.
            SendMessageA(GetParent(bar), WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
            SendMessageA(GetParent(bar), WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
            _FCRect seen;
            lb->ScrollList()->MainClip()->GetBounds(&seen);
            EXPECT_EQ(seen.y, 2 * row) << "two lines down: two rows";
            EXPECT_GT(GetScrollPos(bar, SB_CTL), 0) << "the bar follows";
            // The list is replaced while open. The range counts from 0, so it goes from 29 for 30
            // items to 39 for 40.
            pl->SetItemList(Numbered(c.items + 10));
            GetScrollRange(bar, SB_CTL, &lo, &hi);
            EXPECT_EQ(hi, c.items + 9) << "the range follows the list";
        }
        // Closed at once, not deferred, so that no close is left waiting for a button that is
        // deleted on the next line.
        pl->Unpop(1);
        delete pl;
    }
}

TEST_F(PopLists, APopperOfLimitedHeightScrollsItsRows) {
    _FCRect r = {10, 150, 100, 60};
    auto* popper = new FCPopper(&r, 20);
    // 12 rows of 2 columns hold the 24 items exactly.
    popper->SetPopupRowsCols(12, 2);
    popper->SetPopperFlag(FCPOP_HEIGHTLIMITED, 1);
    popper->SetItemList(Numbered(24));
    popper->SetClient(page->Client());
    content->AddSubview(popper);
    ClickView(popper, 5, 5);
    ASSERT_TRUE(popper->IsPopped());
    FCGrid* grid = popper->GetPopupGrid();
    ASSERT_NE(grid, nullptr);
    // The ranges are counted in cells, not pixels: 12 rows down and 2 columns across. Only the
    // height is limited, so a single bar shows.
    EXPECT_EQ(grid->GetVScrollerRange(), 12) << "a row a step";
    EXPECT_EQ(grid->GetHScrollerRange(), 2);
    EXPECT_EQ(ScrollBarsIn(popper->GetPopup()), 1);
    popper->Unpop(1);
    delete popper;
}

TEST_F(PopLists, ADialogsPopperTakesItsRowsColumnsAndPlace) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    _FCRect r = {0, 0, 300, 200};
    auto* dialog = new PageView(&r, 600, self, self, FCCC_DIALOG);
    content->AddSubview(dialog);
    auto* popper = dynamic_cast<FCPopper*>(dialog->GetControl(50));
    ASSERT_NE(popper, nullptr);
    EXPECT_EQ(popper->GetPopupLoc(), FCPL_BELOW);
    // The popper is never opened here. Refresh alone has to produce the grid, with the rows and
    // columns its dialog gives it.
    popper->Refresh();
    ASSERT_NE(popper->GetPopupGrid(), nullptr);
    long rows = 0, columns = 0;
    popper->GetPopupGrid()->GetRowsColumns(&rows, &columns);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 4);
}

}  // namespace

namespace {

TEST_F(PopLists, AComboBoxPutsTheChosenTextInItsField) {
    auto* combo = dynamic_cast<FCEditPopList*>(page->GetControl(77));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->ControlType(), 4);
    ASSERT_NE(combo->Field(), nullptr);
    _FCRect f;
    combo->GetFrame(&f);
    EXPECT_EQ(f.height, fc->CharHeight() + 5);
    // Aimed 8 pixels from the right edge, in the arrow box; the rest of the width belongs to the
    // edit field.
    ClickView(combo, f.width - 8, 5);
    ASSERT_TRUE(combo->IsPopped()) << "the arrow box pops the list";
    // Row 1 is the second item, so the field reads Two.
    ClickRow(combo, 1);
    ASSERT_NE(combo->GetStringValue(), nullptr);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(combo->GetStringValue())), L"Two");
    EXPECT_FALSE(combo->IsPopped());
}

}  // namespace
