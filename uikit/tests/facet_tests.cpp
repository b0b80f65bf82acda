// The panel object's start-up: font, palette, names, custom colours, bitmaps.
#include <gtest/gtest.h>

#include <string>

#include "facet.h"

// Checks what the shared panel object fc holds after start-up against what GDI itself reports:
// font metrics, palette entries and the pixels of the bitmaps it builds. Because fc outlives a
// single test, a test that changes its font size or current record puts that back. The last test
// works on a Facet of its own, since ending fc would empty it for the others.
TEST(FacetStart, FontUnitsComeFromTheMeasuredFont) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, fc->Font());
    TEXTMETRICA tm;
    GetTextMetricsA(screen, &tm);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(fc->CharHeight(), tm.tmHeight);
    EXPECT_EQ(fc->CharWidth(), tm.tmAveCharWidth);
    EXPECT_FLOAT_EQ(fc->HUnit(), (float)(tm.tmAveCharWidth * 0.2));
    EXPECT_FLOAT_EQ(fc->VUnit(), (float)(tm.tmHeight / 13.0));
    LOGFONTA lf;
    GetObjectA(fc->Font(), sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, -(fc->FontPoints() * dpi) / 72);
    EXPECT_STREQ(fc->FaceName(), lf.lfFaceName);
    EXPECT_EQ(fc->FontStyle(), 0);
    EXPECT_EQ(fc->ScreenWidth(), GetSystemMetrics(SM_CXSCREEN));
}

TEST(FacetStart, TenPointFontAtTheScreenResolution) {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    int points = fc->FontPoints();
    fc->SetSysFont("Helv", 10);
    LOGFONTA lf;
    GetObjectA(fc->Font(), sizeof lf, &lf);
    // A negative height asks GDI for a character height and not a cell height. Integer division
    // drops the fraction: at 96 dots per inch, -(10 * 96) / 72 gives -13, not -13.33.
    EXPECT_EQ(lf.lfHeight, -(10 * dpi) / 72);
    if (dpi == 96) {
        EXPECT_EQ(lf.lfHeight, -13);
    }
    fc->SetSysFont("Helv", points);
}

TEST(FacetStart, FaceByCodePage) {
    struct {
        WORD cp;
        const char* face;
        int charSet, points;
    } cases[] = {
        {949, "\xb5\xb8\xbf\xf2\xc3\xbc", 129, 10}, {934, "\xb5\xb8\xbf\xf2\xc3\xbc", 129, 10},
        {932, "MS \x96\xbe\x92\xa9", 128, 10},      {936, "Helv", 134, 10},
        {938, "Helv", 136, 10},                     {1252, "Helv", 1, 8},
    };
    for (auto& c : cases) {
        const char* face;
        int charSet, points;
        Facet::ChooseFont(c.cp, &face, &charSet, &points);
        EXPECT_STREQ(face, c.face) << c.cp;
        EXPECT_EQ(charSet, c.charSet) << c.cp;
        EXPECT_EQ(points, c.points) << c.cp;
    }
}

TEST(FacetStart, PaletteNamesAndCustomColours) {
    ASSERT_NE(fc->Palette(), nullptr);
    PALETTEENTRY e[240];
    // The call returns how many entries it copied, so 240 also proves that e is filled up to index
    // 239, the highest one read below.
    ASSERT_EQ(GetPaletteEntries(fc->Palette(), 0, 240, e), 240u);
    struct {
        int index;
        BYTE r, g, b;
        const wchar_t* name;
    } cases[] = {
        {0, 0, 0, 0, L" Color: black"},         {2, 255, 0, 0, L" Color: red"},
        {15, 192, 192, 192, L" Color: light gray"}, {16, 255, 255, 255, L" Color: white"},
        {31, 255, 255, 255, L" Color: white"},  {47, 247, 247, 247, L" Color: 5% gray"},
        {175, 128, 128, 128, L" Color: 50% gray"}, {239, 0, 0, 0, L" Color: black"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(e[c.index].peRed, c.r) << c.index;
        EXPECT_EQ(e[c.index].peGreen, c.g) << c.index;
        EXPECT_EQ(e[c.index].peBlue, c.b) << c.index;
        EXPECT_EQ(std::wstring(fc->ColorNames()[c.index]), c.name) << c.index;
    }
    const long expected[16] = {0, 95, 129, 50, 68, 70, 152, 124, 239, 159, 174, 131, 132, 118, 186, 172};
    for (int i = 0; i < 16; i++) EXPECT_EQ(fc->CustomColors()[i], expected[i]);
    EXPECT_STREQ(fc->PositionSection(), "Facet");
    EXPECT_STREQ(fc->PositionXKey(), "X Location");
    EXPECT_STREQ(fc->PositionYKey(), "Y Location");
    EXPECT_EQ(fc->HighlightColor(), GetSysColor(COLOR_HIGHLIGHT));
}

namespace {
// The bitmap must not be selected into another device context, and the point must lie inside it:
// for a point outside, GetPixel returns CLR_INVALID, which the mask turns into 0xFFFFFF, the same
// value as white.
COLORREF PixelOf(HBITMAP bm, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}
}  // namespace

TEST(FacetBitmaps, PaletteGridSizeAndCells) {
    HBITMAP bm = fc->CreateColorsBitmap();
    ASSERT_NE(bm, nullptr);
    BITMAP info;
    GetObjectA(bm, sizeof info, &info);
    // Cells of 10 by 7 with gaps of 2 on every side: 16 columns make 2 + 16 * 12 = 194, and 15
    // rows make 2 + 15 * 9 = 137, for 240 cells.
    EXPECT_EQ(info.bmWidth, 194);
    EXPECT_EQ(info.bmHeight, 137);
    EXPECT_EQ(PixelOf(bm, 0, 0), RGB(255, 255, 255)) << "the gaps stay white";
    EXPECT_EQ(PixelOf(bm, 2 + 12 * 2 + 5, 2 + 3), RGB(255, 0, 0)) << "cell 2 is red";
    // Cell 16 (white, row 1 column 0) has a light-gray frame.
    EXPECT_EQ(PixelOf(bm, 2, 2 + 9), RGB(192, 192, 192));
    EXPECT_EQ(PixelOf(bm, 2 + 4, 2 + 9 + 3), RGB(255, 255, 255));
    DeleteObject(bm);
}

TEST(FacetBitmaps, WhiteCellsOnlyGetAFrameWithTheColourTable) {
    // The second colour misses white by one step of blue. Only the exact white of cell 0 gets the
    // frame; cell 1, at 2 + 10 + 2 = 14, shows its own colour right in its corner.
    const COLORREF table[2] = {RGB(255, 255, 255), RGB(255, 255, 254)};
    const long indices[2] = {0, 1};
    const _FCSize cell = {10, 7}, gap = {2, 2};
    HBITMAP bm = fc->CreateBitmapFromPalette(nullptr, table, indices, 1, 2, &cell, &gap, 0);
    EXPECT_EQ(PixelOf(bm, 2, 2), RGB(192, 192, 192));
    EXPECT_EQ(PixelOf(bm, 14, 2), RGB(255, 255, 254));
    DeleteObject(bm);
}

TEST(FacetBitmaps, CustomColoursCarryTheMarkWhenTheRecordAsks) {
    AppFacet* app = new AppFacet(RVS_CS_UNICODE);
    app->flags = AF_MARKCUSTOM;
    fc->SetCurrentApp(app);
    HBITMAP bm = fc->CreateCustomColorsBitmap();
    // Take the record out of fc before deleting it, or fc would keep a dangling pointer. The last
    // check of this test also needs it gone.
    fc->SetCurrentApp(nullptr);
    delete app;
    ASSERT_NE(bm, nullptr);
    BITMAP info;
    GetObjectA(bm, sizeof info, &info);
    // Eight columns and nine gaps give 194, two rows and three gaps give 26. The 8 by 6 mark is
    // centred in the first cell: 2 + (22 - 8) / 2 = 9 and 2 + (10 - 6) / 2 = 4.
    EXPECT_EQ(info.bmWidth, 9 * 2 + 8 * 22);
    EXPECT_EQ(info.bmHeight, 3 * 2 + 2 * 10);
    // The mark (bitmap 75) sits at (9, 4); its top-left pixel is white, its ink black.
    HBITMAP mark = LoadBitmapA(fc->Module(), MAKEINTRESOURCEA(75));
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(PixelOf(bm, 9 + x, 4 + y), PixelOf(mark, x, y)) << x << "," << y;
    DeleteObject(mark);
    DeleteObject(bm);
    EXPECT_EQ(fc->CreateTarnsetColorsBitmap(), nullptr) << "no record, no styled colours";
}

TEST(FacetEnd, TermEmptiesEveryFieldAndRunsTwice) {
    Facet second;
    second.Init(GetModuleHandleA(nullptr));
    EXPECT_NE(second.Palette(), nullptr);
    second.Term();
    EXPECT_EQ(second.Palette(), nullptr);
    EXPECT_EQ(second.Font(), nullptr);
    EXPECT_EQ(second.ColorNames(), nullptr);
    // The fields are already null here, so this call must cope with having nothing left to
    // release.
    second.Term();
}
