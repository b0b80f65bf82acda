// The palette: the pressed look of the chosen cell and the greyed bitmap, made
// by direct pixel processing of copies of the grid's bitmap.
#include "palette.h"

#include "facet.h"
#include "win/displaycontext.h"
#include "win/platform.h"

// Shows a grid's chosen cell as pressed and a disabled grid as greyed by changing pixels in copies
// of the grid's bitmap, both made through CopyWith. The greyed copy is made on first need and
// kept, while the pressed copy depends on the value and is remade at each DrawSelect. When
// FCGF_SHOWSELECT is set, selection and focus drawing go to FCGrid unchanged. The palette owns
// both copies and frees them in its destructor.
FCPalette::FCPalette(const _FCRect* frame, long r, long c, const _FCSize* u, const _FCSize* g, const _FCPoint* origin,
                     const _FCSize* lead)
    : FCGrid(r, c, u, g, origin, lead, nullptr, 0, 0) {
    SetGridFrame(frame);
}

FCPalette::~FCPalette() {
    PS_UnloadBitmap(disabledBitmap);
    PS_UnloadBitmap(pushedBitmap);
}

template <class Change>
HBITMAP FCPalette::CopyWith(HBITMAP b, Change change) {
    _FCSize s = {0, 0};
    if (!b || !PS_GetBitmapSize(&s, b)) return nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    // Made from the screen, not from the new memory context: that one still holds a monochrome
    // bitmap, and the copy would lose its colours.
    HBITMAP copy = CreateCompatibleBitmap(screen, s.width, s.height);
    ::ReleaseDC(nullptr, screen);
    if (copy) {
        HGDIOBJ oldFrom = SelectObject(from, b), oldTo = SelectObject(to, copy);
        BitBlt(to, 0, 0, s.width, s.height, from, 0, 0, SRCCOPY);
        for (long y = 0; y < s.height; y++)
            for (long x = 0; x < s.width; x++) {
                // The change sees plain colour values without the high byte. Pixels it leaves
                // alone are not written back, which saves a slow call for each of them.
                COLORREF p = GetPixel(to, x, y) & 0xFFFFFF, q = change(x, y, p);
                if (q != p) SetPixel(to, x, y, q);
            }
        // The copy must be out of the context before it is handed on, since a bitmap can be
        // selected into just one context at a time.
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    DeleteDC(from);
    DeleteDC(to);
    return copy;
}

HBITMAP FCPalette::CreatePushedBitmap(HBITMAP b) {
    long r, c;
    ValueToRC(&r, &c);
    _FCRect cell;
    RCToRect(&cell, r, c);
    // The cell rectangle includes the gap to the next cell; without this the whitening would spill
    // into it.
    cell.width -= gap.width;
    cell.height -= gap.height;
    return CopyWith(b, [&cell](long x, long y, COLORREF p) {
        bool inside = x >= cell.x && x < cell.x + cell.width && y >= cell.y && y < cell.y + cell.height;
        return inside && p == 0xC0C0C0 ? (COLORREF)0xFFFFFF : p;
    });
}

HBITMAP FCPalette::CreateDisabledBitmap(HBITMAP b) {
    return CopyWith(b, [this](long x, long y, COLORREF p) {
        if (p != 0) return p;
        long r, c;
        _FCPoint at = {x, y};
        PointToRC(&at, &r, &c);
        _FCRect cell;
        RCToRect(&cell, r, c);
        long dx = x - cell.x, dy = y - cell.y;
        // Columns are counted from the cell's left edge, so the pattern looks alike in each cell.
        // In a cell 20 wide and 16 high, the black pixels in columns 2, 4 and so on to 14 and in
        // rows 2 to 13 turn grey.
        bool dot = dx >= 2 && x < cell.x + cell.width - 4 && dy >= 2 && y < cell.y + cell.height - 2 && (dx - 2) % 2 == 0;
        return dot ? (COLORREF)0xC0C0C0 : p;
    });
}

HBITMAP FCPalette::GetBitmap() {
    HBITMAP b = FCGrid::GetBitmap();
    if (IsEnabled() || !b) return b;
    if (!disabledBitmap) disabledBitmap = CreateDisabledBitmap(b);
    // If the greyed copy cannot be made, the palette shows its normal bitmap rather than nothing.
    return disabledBitmap ? disabledBitmap : b;
}

void FCPalette::DrawSelect(const _FCRect* r) {
    if (gridFlags & FCGF_SHOWSELECT) {
        FCGrid::DrawSelect(r);
        return;
    }
    HBITMAP b = FCGrid::GetBitmap();
    long row, col;
    ValueToRC(&row, &col);
    if (!IsEnabled() || IsMixed() || IsReadOnly() || !b || row < 0 || col < 0) return;
    // Frees the copy from the last drawing, which would otherwise leak one bitmap per repaint.
    PS_UnloadBitmap(pushedBitmap);
    pushedBitmap = CreatePushedBitmap(b);
    if (pushedBitmap) displayContext->DisplayBitmap(pushedBitmap, &bounds, 2);
    _FCRect cell;
    RCToRect(&cell, row, col);
    long x0 = cell.x, y0 = cell.y, x1 = cell.x + cell.width - 1, y1 = cell.y + cell.height - 1;
    // A sunken edge two pixels wide: dark at the left and top, light at the right and bottom. The
    // order counts, because later lines paint over shared corners: the white right line takes the
    // top right corner from the black top line.
    struct Line {
        COLORREF colour;
        long ax, ay, bx, by;
    } lines[] = {
        {0x000000, x0, y0, x0, y1 + 1},         {0x808080, x0 + 1, y0, x0 + 1, y1 + 1},
        {0x000000, x0, y0, x1 + 1, y0},         {0x808080, x0, y0 + 1, x1 + 1, y0 + 1},
        {0xFFFFFF, x1, y0, x1, y1 + 1},         {0xC0C0C0, x1 - 1, y0 + 1, x1 - 1, y1 + 1},
        {0xFFFFFF, x0, y1, x1 + 1, y1},         {0xC0C0C0, x0 + 1, y1 - 1, x1 + 1, y1 - 1},
    };
    for (const Line& l : lines) {
        displayContext->SelectPen(PS_SOLID, 1, l.colour);
        displayContext->DrawLine(l.ax, l.ay, l.bx, l.by);
    }
}

void FCPalette::ClearSelect() {
    // Without the flag there is no separate mark to take away; DrawSelect puts down the whole
    // bitmap again.
    if (gridFlags & FCGF_SHOWSELECT) FCGrid::ClearSelect();
}

void FCPalette::UpdateFocusRect() {
    if (gridFlags & FCGF_SHOWSELECT) {
        FCGrid::UpdateFocusRect();
        return;
    }
    long r, c;
    FocusValueToRC(&r, &c);
    if (r < 0 || c < 0) return;
    _FCRect cell;
    RCToRect(&cell, r, c);
    // The inset is the gap plus one pixel on each side: with a gap of 2, a cell 20 wide gets a
    // focus rectangle 14 wide, starting 3 pixels in.
    _FCRect f = {cell.x + gap.width + 1, cell.y + gap.height + 1, cell.width - 2 * (gap.width + 1),
                 cell.height - 2 * (gap.height + 1)};
    FCControl::DrawFocusRect(&f);
}

void FCPalette::Refresh() {
    if (client) client->RefreshRequest(this);
    if (NeedsOptions()) Invalidate(nullptr);
}
