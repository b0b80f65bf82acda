// The tab strip: widths from titles and bitmaps, even widening, finding and
// removing tabs, and choosing by mouse and arrow keys in a real window.
#include "controltest.h"
#include "tabs.h"
#include "unistr.h"
#include "win/platform.h"

namespace {


// Widths set directly, for the widening rule.
class SizedTabs : public FCTabs {
public:
    // AddTab sizes each tab by its title, so the wanted width is written over the result
    // afterwards. numTabs - 1 is the tab just added.
    SizedTabs(long width, std::initializer_list<long> widths) : FCTabs(Frame(width), (int)widths.size()) {
        for (long w : widths) {
            AddTab(IntText("t"));
            rects[numTabs - 1].width = w;
        }
        // The left edges still follow from the old text widths and must be laid out again. Tab 0
        // starts at 0 whatever its width, so the pass begins at tab 1.
        RelayFrom(1);
    }
    // Static because it runs while the base class is still being constructed. The rectangle
    // outlives the call but is shared, so a later strip overwrites it.
    static const _FCRect* Frame(long width) {
        static _FCRect r;
        r = {0, 0, width, 20};
        return &r;
    }
};

long TextWidth(const char* s) {
    long w = 0, h = 0;
    HDC screen = GetDC(nullptr);
    // The text must be measured in the toolkit's font to match the tabs. The old font goes back in
    // before the device context is released.
    HGDIOBJ old = SelectObject(screen, fc->Font());
    PS_GetTextExtent(screen, IntText(s), &w, &h);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return w;
}

}  // namespace

TEST(TabStrip, EvenTabsWidensNarrowTabsIntoTheFreeWidth) {
    struct {
        long strip;
        std::initializer_list<long> widths;
        std::vector<long> after, lefts;
    } cases[] = {
        {200, {20, 20, 100}, {31, 31, 100}, {0, 31, 62}},
        {140, {20, 20, 100}, {20, 20, 100}, {0, 20, 40}},  // no free width
        {300, {40, 50}, {40, 50}, {0, 40}},                 // nothing narrow
        {30, {10, 10}, {15, 15}, {0, 15}},                  // the share limits the growth
    };
    for (auto& c : cases) {
        SizedTabs tabs(c.strip, c.widths);
        // In the first case 60 of 200 are free, yet the narrow tabs grow only to 31 and not by 30
        // each. In the last one 10 are free, so each of the two tabs gets 5. The left edges are
        // the running sums of the new widths, as in 0, 31, 62.
        tabs.EvenTabs();
        for (int i = 0; i < tabs.TabCount(); i++) {
            _FCRect r;
            tabs.GetTabRect(i, &r);
            EXPECT_EQ(r.width, c.after[i]) << c.strip << " tab " << i;
            EXPECT_EQ(r.x, c.lefts[i]) << c.strip << " tab " << i;
        }
    }
}

TEST(TabStrip, WidthsFollowTheTitleOrTheBitmap) {
    _FCRect f = {0, 0, 300, 20};
    FCTabs tabs(&f, 3);
    ASSERT_EQ(tabs.AddTab(IntText("General")), 1);
    ASSERT_EQ(tabs.AddTab(IntText("Fonts")), 1);
    _FCRect a, b;
    tabs.GetTabRect(0, &a);
    tabs.GetTabRect(1, &b);
    EXPECT_EQ(a.width, (long)(TextWidth("General") + 16 * fc->HUnit()));
    EXPECT_EQ(b.x, a.width);
    // The new title is shorter, but with a bitmap given the width follows from the bitmap alone.
    tabs.ChangeTabTitle(0, IntText("G"), 75, fc->Module());  // the bitmap's rule decides
    _FCSize mark = {0, 0};
    HBITMAP bm = PS_LoadBitmap(fc->Module(), 75);
    PS_GetBitmapSize(&mark, bm);
    PS_UnloadBitmap(bm);
    tabs.GetTabRect(0, &a);
    tabs.GetTabRect(1, &b);
    EXPECT_EQ(a.width, (long)(mark.width + 18 * fc->HUnit() - 2.0));
    // Changing a title also moves the tabs after it, so tab 1 still starts where tab 0 ends.
    EXPECT_EQ(b.x, a.width);
    EXPECT_EQ(tabs.AddTab(IntText("Third")), 1);
    // The strip was made for three tabs and does not grow. A refused tab leaves the count at 3.
    EXPECT_EQ(tabs.AddTab(IntText("Fourth")), 0);  // full: refused
    EXPECT_EQ(tabs.TabCount(), 3);
}

TEST(TabStrip, HeightIsThatOfThePlainJoin) {
    _FCRect f = {5, 5, 300, 99};
    FCTabs tabs(&f, 2);
    _FCSize join = {0, 0};
    ASSERT_TRUE(PS_GetBitmapSize(&join, tabs.Edge(6)));
    _FCRect r;
    tabs.GetFrame(&r);
    // The height of 99 that was passed in is replaced by that of the edge bitmap, while the width
    // stays as given.
    EXPECT_EQ(r.height, join.height);
    EXPECT_EQ(r.width, 300);
}

TEST(TabStrip, FindAndRemoveTabs) {
    _FCRect f = {0, 0, 300, 20};
    FCTabs tabs(&f, 4);
    tabs.AddTab(IntText("Colour"));
    tabs.AddTab(IntText("Border"));
    tabs.AddTab(75, fc->Module());
    // The text searched for may be just the start of a title: "Bor" finds "Border", but the longer
    // "Borders" does not.
    EXPECT_EQ(tabs.FindTab(IntText("Bor"), 0), 1);
    EXPECT_EQ(tabs.FindTab(IntText("Borders"), 0), -1);
    // With an empty text the bitmap id decides. With neither text nor id nothing matches, not even
    // the first tab.
    EXPECT_EQ(tabs.FindTab(IntText(""), 75), 2);
    EXPECT_EQ(tabs.FindTab(IntText(""), 0), -1);
    _FCRect first, third;
    tabs.GetTabRect(0, &first);
    tabs.GetTabRect(2, &third);
    tabs.RemoveTab(0);
    EXPECT_EQ(tabs.TabCount(), 2);
    EXPECT_EQ(tabs.FindTab(IntText("Border"), 0), 0);
    _FCRect moved;
    tabs.GetTabRect(1, &moved);
    // The third tab is now at index 1 and has moved left by exactly the width of the removed one.
    EXPECT_EQ(moved.x, third.x - first.width);
    tabs.RemoveTabs();
    EXPECT_EQ(tabs.TabCount(), 0);
    EXPECT_EQ(tabs.AddTab(IntText("Again")), 1);
}

namespace {
class Tabs : public WindowFixture {
protected:
    void SetUp() override {
        // The base must be set up first, since the strip is added to its content view below.
        WindowFixture::SetUp();
        _FCRect f = {10, 10, 280, 20};
        tabs = new FCTabs(&f, 3);
        tabs->AddTab(IntText("One"));
        tabs->AddTab(IntText("Two"));
        tabs->AddTab(IntText("Three"));
        tabs->SetClient(&client);
        content->AddSubview(tabs);
        PumpMessages();
    }
    FCTabs* tabs = nullptr;
    RecordingClient client;
};
}  // namespace

TEST_F(Tabs, ArrowsStopAtTheEndsWithoutAChange) {
    // The key counts as handled although tab 0 is already the first, and the client hears nothing.
    EXPECT_EQ(tabs->ExtKeyDown(FCK_LEFT, 0), 1);
    EXPECT_EQ(tabs->GetValue(), 0);
    EXPECT_TRUE(client.changed.empty());
    EXPECT_EQ(tabs->ExtKeyDown(FCK_RIGHT, 0), 1);
    EXPECT_EQ(tabs->ExtKeyDown(FCK_RIGHT, 0), 1);
    EXPECT_EQ(tabs->GetValue(), 2);
    EXPECT_EQ(tabs->ExtKeyDown(FCK_RIGHT, 0), 1);
    EXPECT_EQ(tabs->GetValue(), 2);
    // Four keys were pressed, but only the two that moved the choice, 0 to 1 and 1 to 2, reached
    // the client.
    EXPECT_EQ(client.changed.size(), 2u);
}

TEST_F(Tabs, ClickChoosesTheTabUnderThePointerOnly) {
    _FCRect second;
    tabs->GetTabRect(1, &second);
    // Tab rectangles are relative to the strip, which stands at (10, 10) in the content, hence the
    // 10 added to x. The y of 15 falls inside the strip.
    Post(WM_LBUTTONDOWN, MK_LBUTTON, 10 + second.x + second.width / 2, 15);
    Post(WM_LBUTTONUP, 0, 10 + second.x + second.width / 2, 15);
    PumpMessages();
    EXPECT_EQ(tabs->GetValue(), 1);
    // The strip reaches from 10 to 290, so x = 285 still hits it, but to the right of its last
    // tab.
    Post(WM_LBUTTONDOWN, MK_LBUTTON, 285, 15);  // beside every tab
    Post(WM_LBUTTONUP, 0, 285, 15);
    PumpMessages();
    EXPECT_EQ(tabs->GetValue(), 1);
}

TEST_F(Tabs, CurrentTabIsDrawnOpenAtTheBottom) {
    tabs->SetValue(1, 0);
    tabs->Display();
    _FCRect first, second;
    tabs->GetTabRect(0, &first);
    tabs->GetTabRect(1, &second);
    _FCRect b;
    tabs->GetBounds(&b);
    // The last row but one of the strip, in window coordinates. The pixels are taken at the middle
    // of each tab, away from its sides.
    int y = 10 + b.height - 2;
    HDC dc = GetDC(hwnd);
    COLORREF under0 = GetPixel(dc, 10 + first.x + first.width / 2, y) & 0xFFFFFF;
    COLORREF under1 = GetPixel(dc, 10 + second.x + second.width / 2, y) & 0xFFFFFF;
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(under0, 0xFFFFFFu);  // a tab behind the current one stands on the line
    EXPECT_EQ(under1, 0xC0C0C0u);
}
