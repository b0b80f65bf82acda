// List items and the sample: state bits, texts and their order, measures, and
// a sample built from an options block showing the item its value names.
#include <cstring>
#include <vector>

#include "controltest.h"
#include "sample.h"


TEST(Items, InitSetsTheValueAndTheStateBits) {
    // Items are created with new and ended with Destroy, not with delete.
    FCTextItem* item = new FCTextItem(3, 1);
    EXPECT_EQ(item->GetValue(), 3);
    EXPECT_TRUE(item->IsMultiSelect());
    EXPECT_TRUE(item->IsEnabled());
    EXPECT_FALSE(item->IsSelected());
    // Only bit 0 matters: 3 has it set and selects, 2 has it clear and deselects although it isn't
    // zero.
    item->Select(3);  // the lowest bit counts
    EXPECT_TRUE(item->IsSelected());
    item->Select(2);
    EXPECT_FALSE(item->IsSelected());
    item->Destroy();
}

TEST(Items, TextsAreCopiedOnRequestAndCompared) {
    FCTextItem* a = new FCTextItem(0, 0);
    FCTextItem* b = new FCTextItem(1, 0);
    WCHAR* alpha = IntText("alpha");
    // With 0 the item keeps the caller's pointer, so that buffer has to outlive its use. With 1 it
    // makes a copy.
    a->SetText(alpha, 0);
    EXPECT_EQ(a->GetText(), alpha);
    a->SetText(alpha, 1);
    EXPECT_NE(a->GetText(), alpha);
    // Source and old text are the same buffer here, so the copy must be made before the old one is
    // freed.
    a->SetText(a->GetText(), 1);  // its own text again
    EXPECT_EQ(UNIstrcmp(a->GetText(), alpha), 0);
    b->SetText(IntText("beta"), 1);
    EXPECT_TRUE(*b >= *a);
    EXPECT_FALSE(*b <= *a);
    EXPECT_TRUE(*a <= *a);
    a->Destroy();
    b->Destroy();
}

TEST(Items, MeasuresComeFromThePanelFontAndTheBitmap) {
    FCTextItem* item = new FCTextItem(0, 0);
    item->SetText(IntText("abcd"), 1);
    // The width is the character count times the panel font's character width, until SetWidth puts
    // a fixed number in its place.
    EXPECT_EQ(item->GetItemWidth(), 4 * fc->CharWidth());
    EXPECT_EQ(item->GetItemHeight(), fc->CharHeight());
    item->SetWidth(99);
    EXPECT_EQ(item->GetItemWidth(), 99);
    FCTextItem* pictured = new FCTextItem(0, 0);
    // An item with a bitmap and no text takes its width from the bitmap.
    pictured->SetBitmapID(IDB_ITEM_CHECKED);
    EXPECT_EQ(pictured->GetItemWidth(), 10);
    item->Destroy();
    pictured->Destroy();
}

TEST(Sample, OptionsBuildTheListAndTheValueNamesTheItemShown) {
    _FCRect r = {0, 0, 80, 20};
    FCSample sample(&r);
    // The second argument is the value, which is a position in the list: 1 names "Red", whose own
    // value is 20.
    auto block = Options(0x1, 1, {{"", 10}, {"Red", 20}, {"Blue", 30}});
    sample.SetOptions(block.data());
    ASSERT_NE(sample.Items(), nullptr);
    EXPECT_EQ(sample.Items()->count, 3u);
    EXPECT_EQ(sample.GetValue(), 1);
    auto* first = static_cast<FCTextItem*>(sample.Items()->GetNthItem(0));
    auto* second = static_cast<FCTextItem*>(sample.Items()->GetNthItem(1));
    EXPECT_EQ(first->GetText(), nullptr);  // one zero byte: no text
    EXPECT_TRUE(first->IsMultiSelect());
    EXPECT_EQ(second->GetValue(), 20);
    EXPECT_EQ(UNIstrcmp(second->GetText(), IntText("Red")), 0);
    // A block without items removes the old list but doesn't apply its value, so 7 is ignored and
    // 1 stays.
    auto empty = Options(0, 7, {});
    sample.SetOptions(empty.data());
    EXPECT_EQ(sample.Items(), nullptr);
    EXPECT_EQ(sample.GetValue(), 1);  // a block without items leaves the value
}

namespace {
class Samples : public WindowFixture {};
}  // namespace

TEST_F(Samples, ValueBeyondTheListShowsNothing) {
    _FCRect r = {10, 10, 80, 20};
    auto* sample = new FCSample(&r);
    sample->SetBgColor(0x00FF00);
    content->AddSubview(sample);
    // The list has one item, so value 5 names nothing.
    auto block = Options(0, 5, {{"Wide text here", 1}});
    sample->SetOptions(block.data());
    HDC dc = GetDC(hwnd);
    RECT clear = {10, 10, 90, 30};
    // Painting the sample's area white first makes anything it draws visible. The green background
    // set above must not appear either while no item is shown.
    FillRect(dc, &clear, (HBRUSH)GetStockObject(WHITE_BRUSH));
    ReleaseDC(hwnd, dc);
    sample->Display();
    // Every fourth pixel along the middle row is enough, since a background fill would cover them
    // all.
    for (int x = 10; x < 90; x += 4) EXPECT_EQ(Pixel(x, 20), 0xFFFFFFu) << x;
    // Value 0 names the only item, so any pixel that is no longer white proves the sample can draw
    // and the first half didn't pass for lack of painting.
    sample->SetValue(0, 0);
    sample->Display();
    bool drawn = false;
    for (int x = 10; x < 90 && !drawn; x++)
        for (int y = 10; y < 30 && !drawn; y++) drawn = Pixel(x, y) != 0xFFFFFF;
    EXPECT_TRUE(drawn);
}
