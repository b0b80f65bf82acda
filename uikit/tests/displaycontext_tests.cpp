// The display context on a memory device context, pixels read back.
#include <gtest/gtest.h>

#include <string>

#include "facet.h"
#include "win/displaycontext.h"
#include "win/platform.h"

namespace {

// A white 64 x 32 memory surface.
class MemorySurface : public ::testing::Test {
protected:
    // The bitmap is made from the screen context because a fresh memory context holds a monochrome
    // one, and a bitmap compatible with that would have no colours. The white fill gives every
    // test a known background.
    void SetUp() override {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, 64, 32);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
        RECT all = {0, 0, 64, 32};
        FillRect(dc_, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    // The old bitmap goes back first, since a bitmap cannot be deleted while it is selected into a
    // context.
    void TearDown() override {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    COLORREF At(int x, int y) { return GetPixel(dc_, x, y) & 0xFFFFFF; }
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

}  // namespace

TEST_F(MemorySurface, ConvertsByTheFocusOrigin) {
    _FCPoint origin = {10, 5};
    FCDisplayContext dc(dc_, nullptr, &origin, FCDM_SCREEN, 72, 72);
    EXPECT_EQ(dc.GetFocusCount(), 1);
    // Rectangles hold x, y, width and height, while RECT holds edges: left 10 + 1 = 11, top 5 + 2
    // = 7, right 11 + 3 = 14, bottom 7 + 4 = 11. The point below goes the other way and loses the
    // origin.
    _FCRect r = {1, 2, 3, 4};
    RECT out;
    dc.Convert(&r, &out);
    EXPECT_EQ(out.left, 11);
    EXPECT_EQ(out.top, 7);
    EXPECT_EQ(out.right, 14);
    EXPECT_EQ(out.bottom, 11);
    POINT p = {15, 15};
    _FCPoint q;
    dc.Convert(&p, &q);
    EXPECT_EQ(q.x, 5);
    EXPECT_EQ(q.y, 10);
    EXPECT_EQ(dc.IncrementFocus(), 2);
    EXPECT_EQ(dc.DecrementFocus(), 1);
}

TEST_F(MemorySurface, FillsAndBevels) {
    _FCPoint origin = {0, 0};
    {
        // Lives in its own block, because the brush check at the end needs the destructor to have
        // run.
        FCDisplayContext dc(dc_, nullptr, &origin, FCDM_SCREEN, 72, 72);
        dc.SelectBrush(0, RGB(255, 0, 0), 0);
        _FCRect r = {2, 2, 4, 4};
        dc.FillRect(&r);
        // Covers x 20 to 29 and y 2 to 11, so the dark lines are expected at y = 11 and x = 29.
        _FCRect bevel = {20, 2, 10, 10};
        dc.BevelRect(&bevel);
        EXPECT_EQ(dc.CurrentPen(), (HPEN)GetStockObject(BLACK_PEN)) << "the previous pen is back";
    }
    EXPECT_EQ(At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(At(6, 6), RGB(255, 255, 255)) << "the far edges are outside";
    EXPECT_EQ(At(25, 11), RGB(128, 128, 128)) << "dark bottom line";
    EXPECT_EQ(At(29, 5), RGB(128, 128, 128)) << "dark right line";
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_BRUSH), GetStockObject(WHITE_BRUSH)) << "first brush reselected";
}

TEST_F(MemorySurface, StockPensAreNotCreatedButOthersAre) {
    _FCPoint origin = {0, 0};
    // On the heap, so the test can end its life and then ask GDI about the pen handle.
    FCDisplayContext* dc = new FCDisplayContext(dc_, nullptr, &origin, FCDM_SCREEN, 72, 72);
    dc->SelectPen(0, 1, 0);
    EXPECT_EQ(dc->CurrentPen(), (HPEN)GetStockObject(BLACK_PEN));
    dc->SelectPen(0, 1, 0xFFFFFF);
    EXPECT_EQ(dc->CurrentPen(), (HPEN)GetStockObject(WHITE_PEN));
    // Black again but 2 wide, which no stock pen offers, so a new pen has to be made.
    dc->SelectPen(0, 2, 0);
    HPEN created = dc->CurrentPen();
    EXPECT_NE(created, (HPEN)GetStockObject(BLACK_PEN));
    dc->DrawLine(0, 20, 10, 20);
    EXPECT_EQ(At(5, 20), 0u);
    // Proves that the handle is a live pen now, which gives the 0 after the delete its meaning.
    EXPECT_EQ(GetObjectType(created), (DWORD)OBJ_PEN);
    delete dc;
    EXPECT_EQ(GetObjectType(created), 0u) << "the destructor deletes the pen it made";
}

TEST_F(MemorySurface, BitmapsAreCentredAndCut) {
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HDC tmp = CreateCompatibleDC(dc_);
    HGDIOBJ old = SelectObject(tmp, bm);
    RECT all = {0, 0, 16, 16};
    FillRect(tmp, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // A bitmap can be selected into only one context at a time, so tmp has to let go of it before
    // it can be drawn from elsewhere.
    SelectObject(tmp, old);
    DeleteDC(tmp);
    _FCPoint origin = {0, 0};
    FCDisplayContext dc(dc_, nullptr, &origin, FCDM_SCREEN, 72, 72);
    _FCRect r = {0, 0, 40, 20};
    // The margins are (40 - 16) / 2 = 12 and (20 - 16) / 2 = 2, so the black covers x 12 to 27 and
    // y 2 to 17. The probes sit on both sides of these edges.
    dc.DisplayBitmap(bm, &r, 2);
    EXPECT_EQ(At(12, 2), 0u) << "a 16 x 16 bitmap centred in 40 x 20 lands at (12, 2)";
    EXPECT_EQ(At(11, 2), RGB(255, 255, 255));
    EXPECT_EQ(At(12, 1), RGB(255, 255, 255));
    EXPECT_EQ(At(27, 17), 0u);
    EXPECT_EQ(At(28, 17), RGB(255, 255, 255));
    // Only 8 wide from x = 44, so the last column drawn is 51 although the bitmap has 16.
    _FCRect narrow = {44, 0, 8, 8};
    dc.DisplayBitmap(bm, &narrow, 4 | 8);
    EXPECT_EQ(At(51, 7), 0u);
    EXPECT_EQ(At(52, 4), RGB(255, 255, 255)) << "a wider bitmap is cut to the rectangle";
    HBITMAP copy = dc.CopyBitmap(bm, 4, 4, 0, 0);
    _FCSize size;
    EXPECT_EQ(PS_GetBitmapSize(&size, copy), 1);
    EXPECT_EQ(size.width, 4);
    DeleteObject(copy);
    DeleteObject(bm);
}

TEST_F(MemorySurface, TextIsCentredOrClippedLeft) {
    _FCPoint origin = {0, 0};
    FCDisplayContext dc(dc_, nullptr, &origin, FCDM_SCREEN, 72, 72);
    // SelectFont returns the font that was selected before; it goes back at the end, so the shared
    // panel font does not stay in the context.
    HFONT old = dc.SelectFont(fc->Font());
    long w = 0, h = 0;
    PS_GetTextExtent(dc_, L"WWWW", &w, &h);
    ASSERT_GT(w, 0);
    // Fits: centred, so the left margin shows nothing.
    _FCRect wide = {0, 0, w + 20, 32};
    dc.SetBkMode(TRANSPARENT);
    // The rectangle is 20 wider than the measured text, which leaves 10 on each side; a start from
    // 8 on is accepted.
    dc.DrawTextA(L"WWWW", &wide, 0x22);
    int leftmost = -1;
    // The break leaves only the inner loop, so the outer condition ends the scan at the first
    // column with ink. With no ink at all leftmost stays -1 and the check below fails.
    for (int x = 0; x < 64 && leftmost < 0; x++)
        for (int y = 0; y < 32; y++)
            if (At(x, y) != RGB(255, 255, 255)) {
                leftmost = x;
                break;
            }
    EXPECT_GE(leftmost, 8) << "centred text starts near (20 / 2)";
    RECT all = {0, 0, 64, 32};
    // Wipes the first text, whose pixels would otherwise count as ink outside the tight rectangle.
    FillRect(dc_, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // Too wide with 0x22: left-aligned and clipped to the rectangle.
    _FCRect tight = {4, 0, w / 2, 32};
    dc.DrawTextA(L"WWWW", &tight, 0x22);
    bool inkInside = false, inkOutside = false;
    for (int x = 0; x < 64; x++)
        for (int y = 0; y < 32; y++) {
            if (At(x, y) == RGB(255, 255, 255)) continue;
            // tight is half the text's width and starts at x = 4, so the columns allowed to hold
            // ink are 4 to 4 + w / 2 - 1.
            if (x >= 4 && x < 4 + w / 2) inkInside = true;
            else inkOutside = true;
        }
    EXPECT_TRUE(inkInside);
    EXPECT_FALSE(inkOutside);
    dc.SelectFont(old);
}
