// FCDisplayContext: drawing over a native device context for one view.
#include "displaycontext.h"

#include "../facet.h"
#include "../geometry.h"
#include "platform.h"

// The pen and brush members start as stock objects without being selected into the device context,
// so FrameRect and FillRect, which pass the brush member to GDI, have one to use before the first
// SelectBrush. The creator counts as the first holder of the focus, so one DecrementFocus on a new
// context returns 0.
FCDisplayContext::FCDisplayContext(HDC hdc, HWND window, const _FCPoint* at, FCDisplayMode, long, long)
    : dc(hdc), hwnd(window), origin(*at), focusCount(1) {
    pen = (HPEN)GetStockObject(BLACK_PEN);
    brush = (HBRUSH)GetStockObject(WHITE_BRUSH);
}

FCDisplayContext::~FCDisplayContext() {
    // The objects found in the device context go back before the deletes below, because GDI does
    // not delete a pen or brush that is still selected. A null or zero field means that nothing
    // was saved.
    if (firstPen) SelectObject(dc, firstPen);
    if (firstBrush) SelectObject(dc, firstBrush);
    if (firstFont) SelectObject(dc, firstFont);
    if (firstBkMode) ::SetBkMode(dc, firstBkMode);
    if (firstBkColor) ::SetBkColor(dc, firstBkColor);
    if (firstTextColor) ::SetTextColor(dc, firstTextColor);
    // Only handles made by CreatePen or CreateSolidBrush carry these flags; stock objects are left
    // alone.
    if (createdFlags & CREATED_PEN) DeleteObject(pen);
    if (createdFlags & CREATED_BRUSH) DeleteObject(brush);
}

long FCDisplayContext::DecrementFocus() {
    FC_ASSERT(focusCount > 0, "focusCount > 0");
    return --focusCount;
}

// Maps view coordinates to device coordinates. Right and bottom build on the converted left and
// top and are exclusive: x 10 and width 20 with origin x 5 give left 15 and right 35.
void FCDisplayContext::Convert(const _FCRect* r, RECT* out) const {
    out->left = FC16(r->x + origin.x);
    out->top = FC16(r->y + origin.y);
    out->right = FC16(out->left + r->width);
    out->bottom = FC16(out->top + r->height);
}

void FCDisplayContext::Convert(const POINT* p, _FCPoint* out) const {
    out->x = p->x - origin.x;
    out->y = p->y - origin.y;
}

void FCDisplayContext::FrameRect(const _FCRect* r) {
    RECT rc;
    Convert(r, &rc);
    ::FrameRect(dc, &rc, brush);
}

void FCDisplayContext::DrawFocusRect(const _FCRect* r) {
    RECT rc;
    Convert(r, &rc);
    // GDI draws the focus rectangle by XOR, so a second call with the same rectangle removes it.
    // Both colours stay set afterwards.
    SetTextColor(0x000000);
    SetBkColor(0xFFFFFF);
    ::DrawFocusRect(dc, &rc);
}

void FCDisplayContext::FillRect(const _FCRect* r) {
    RECT rc;
    Convert(r, &rc);
    ::FillRect(dc, &rc, brush);
}

// R2_NOT inverts the pixels under the pen whatever its colour, so repeating the call with the same
// starting rectangle restores them. The caller's rectangle is inset in place; pass a copy if the
// original is still needed.
void FCDisplayContext::InvertBorder(_FCRect* r) {
    int previous = SetROP2(dc, R2_NOT);
    OutlineRect(r);
    FCInsetRect(r, 1, 1);
    OutlineRect(r);
    SetROP2(dc, previous);
}

// LineTo leaves out the end point: a line from (0,0) to (5,0) paints x 0 to 4.
void FCDisplayContext::DrawLine(long x1, long y1, long x2, long y2) {
    MoveToEx(dc, FC16(x1 + origin.x), FC16(y1 + origin.y), nullptr);
    LineTo(dc, FC16(x2 + origin.x), FC16(y2 + origin.y));
}

void FCDisplayContext::Rectangle(const _FCRect* r) {
    RECT rc;
    Convert(r, &rc);
    ::Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
}

void FCDisplayContext::OutlineRect(const _FCRect* r) {
    // The hollow brush keeps the interior untouched. It stays selected afterwards, but the brush
    // member does not change, so FillRect and FrameRect are unaffected.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    RECT rc;
    Convert(r, &rc);
    ::Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
}

void FCDisplayContext::OutlineEllipse(const _FCRect* r) {
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    RECT rc;
    Convert(r, &rc);
    ::Ellipse(dc, rc.left, rc.top, rc.right, rc.bottom);
}

void FCDisplayContext::Ellipse(const _FCRect* r) {
    RECT rc;
    Convert(r, &rc);
    ::Ellipse(dc, rc.left, rc.top, rc.right, rc.bottom);
}

void FCDisplayContext::PatBlt(const _FCRect* r, DWORD rop) {
    RECT rc;
    Convert(r, &rc);
    ::PatBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, rop);
}

void FCDisplayContext::InvertRect(const _FCRect* r) {
    RECT rc;
    Convert(r, &rc);
    ::InvertRect(dc, &rc);
}

void FCDisplayContext::BevelRect(const _FCRect* r) {
    // The pen in use before: the stock black pen when none was selected yet.
    long style = penStyle, width = penWidth ? penWidth : 1;
    unsigned long colour = penColor;
    SelectPen(0, 1, 0x808080);
    // For x 10, y 20, width 30, height 40, the grey lines run along y 59 and x 39, the last row
    // and column inside the rectangle. The white lines come later and therefore win the two shared
    // corners, (39,20) and (10,59).
    DrawLine(r->x, r->y + r->height - 1, r->x + r->width, r->y + r->height - 1);
    DrawLine(r->x + r->width - 1, r->y, r->x + r->width - 1, r->y + r->height);
    SelectPen(0, 1, 0xFFFFFF);
    DrawLine(r->x, r->y, r->x + r->width, r->y);
    DrawLine(r->x, r->y, r->x, r->y + r->height);
    // Selecting by the saved values, not the old handle, is necessary because the first SelectPen
    // above deletes a created pen.
    SelectPen(style, width, colour);
}

void FCDisplayContext::DisplayBitmap(HBITMAP bitmap, const _FCRect* r, int alignment) {
    RECT rc;
    Convert(r, &rc);
    long w = rc.right - rc.left, h = rc.bottom - rc.top;
    _FCSize size;
    if (!PS_GetBitmapSize(&size, bitmap)) return;
    long bw = size.width, bh = size.height;
    long x = rc.left, y = rc.top;
    int align = alignment & ~0x8;
    // A bitmap at least as wide as the rectangle is cropped on the right and ignores the
    // alignment. Otherwise, with width 100 and a bitmap of 40, alignment 2 shifts it by 30, 4 by
    // 60, and other values leave it at the left.
    if (bw >= w) {
        bw = w;
    } else if (align == 2) {
        x = rc.left + (w - bw) / 2;
    } else if (align == 4) {
        x = rc.right - bw;
    }
    // Vertically a smaller bitmap is always centred; a taller one loses its lower rows.
    if (h > bh) y = rc.top + (h - bh) / 2;
    else bh = h;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, bw, bh, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

// Returns a new bitmap that the caller must delete, or null if the source cannot be read or a
// memory context cannot be made. The vertical source offset comes before the horizontal one in the
// parameters.
HBITMAP FCDisplayContext::CopyBitmap(HBITMAP source, long width, long height, long sy, long sx) {
    BITMAP info;
    if (!GetObjectA(source, sizeof info, &info)) return nullptr;
    HDC from = CreateCompatibleDC(dc);
    if (!from) return nullptr;
    HDC to = CreateCompatibleDC(dc);
    if (!to) {
        DeleteDC(from);
        return nullptr;
    }
    HBITMAP copy = CreateBitmap(width, height, info.bmPlanes, info.bmBitsPixel, nullptr);
    HGDIOBJ oldFrom = SelectObject(from, source);
    HGDIOBJ oldTo = SelectObject(to, copy);
    BitBlt(to, 0, 0, width, height, from, sx, sy, SRCCOPY);
    // Both bitmaps are deselected before their contexts go, which leaves the copy free to be
    // selected elsewhere.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    return copy;
}

void FCDisplayContext::DisableBitmap(HBITMAP bitmap, long x, long y, long width, long height) {
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH grey = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    for (long row = 0; row < height; row++) {
        // Starting at the row's lowest bit gives a checkerboard: columns 0, 2, 4 in even rows and
        // 1, 3, 5 in odd ones. The pixels are changed in the bitmap itself, and x and y are bitmap
        // coordinates without the view origin.
        for (long col = (row & 1); col < width; col += 2) {
            RECT px = {x + col, y + row, x + col + 1, y + row + 1};
            ::FillRect(memory, &px, grey);
        }
    }
    SelectObject(memory, old);
    DeleteDC(memory);
}

void FCDisplayContext::SelectPen(long style, long width, unsigned long colour) {
    // Remembers an owned pen now, since the flag is rewritten below; it can be deleted only after
    // its successor is selected.
    HPEN aside = (createdFlags & CREATED_PEN) ? pen : nullptr;
    HPEN next;
    bool created = false;
    if (style == PS_SOLID && width == 1 && colour == 0) {
        next = (HPEN)GetStockObject(BLACK_PEN);
    } else if (style == PS_SOLID && width == 1 && colour == 0xFFFFFF) {
        next = (HPEN)GetStockObject(WHITE_PEN);
    } else {
        next = CreatePen(style, (short)width, colour);
        // On failure the current pen and its recorded attributes stay as they were.
        if (!next) return;
        created = true;
    }
    HPEN previous = (HPEN)SelectObject(dc, next);
    // Only the first replaced pen is kept, the one the destructor puts back.
    if (!firstPen) firstPen = previous;
    pen = next;
    if (created) createdFlags |= CREATED_PEN;
    else createdFlags &= ~CREATED_PEN;
    if (aside) DeleteObject(aside);
    penWidth = width;
    penColor = colour;
    penStyle = style;
}

void FCDisplayContext::SelectBrush(long style, unsigned long colour, long third) {
    HBRUSH next = CreateSolidBrush(colour);
    if (!next) return;
    // Same order as in SelectPen: create, select, then delete the old brush, so a failed creation
    // changes nothing.
    HBRUSH aside = (createdFlags & CREATED_BRUSH) ? brush : nullptr;
    HBRUSH previous = (HBRUSH)SelectObject(dc, next);
    if (!firstBrush) firstBrush = previous;
    brush = next;
    createdFlags |= CREATED_BRUSH;
    if (aside) DeleteObject(aside);
    brushStyle = style;
    brushColor = colour;
    brushThird = third;
}

// The font remains the caller's: it is not deleted here or in the destructor, which only reselects
// the first one replaced.
HFONT FCDisplayContext::SelectFont(HFONT font) {
    HFONT previous = (HFONT)SelectObject(dc, font);
    if (!firstFont) firstFont = previous;
    return previous;
}

void FCDisplayContext::SetBkMode(int mode) {
    int previous = ::SetBkMode(dc, mode);
    if (!firstBkMode) firstBkMode = previous;
}

void FCDisplayContext::SetBkColor(COLORREF colour) {
    COLORREF previous = ::SetBkColor(dc, colour);
    if (!firstBkColor) firstBkColor = previous;
}

void FCDisplayContext::SetTextColor(COLORREF colour) {
    COLORREF previous = ::SetTextColor(dc, colour);
    if (!firstTextColor) firstTextColor = previous;
}

void FCDisplayContext::DrawTextA(const WCHAR* text, const _FCRect* r, int flags) {
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX;
    if (flags & 0x2) format |= DT_CENTER;
    if (flags & 0x4) format |= DT_RIGHT;
    // DT_VCENTER works only with DT_SINGLELINE, so wrapping text drops both and starts at the top.
    if (flags & 0x10) format = (format & ~(DT_SINGLELINE | DT_VCENTER)) | DT_WORDBREAK;
    RECT rc;
    FCCtoMSW(r, &rc);
    GLOBSTRMGR* strings = fc ? fc->CurrentStrings() : nullptr;
    if (!strings || !text) return;
    if (flags & 0x20) {
        char* measured = strings->GetPlatFromInt(text, SM_TEMP);
        // DT_CALCRECT overwrites the rectangle it is given, so measuring uses a copy.
        RECT copy = rc;
        ::DrawTextA(dc, measured, -1, &copy, (format & ~DT_NOCLIP) | DT_CALCRECT);
        strings->ReleasePlatBuf(measured);
        // Text wider than its box loses centring and is clipped: with a box of 80 and centred text
        // of 120, the beginning stays visible and the end is cut off.
        if (copy.right - copy.left > rc.right - rc.left) format &= ~(DT_CENTER | DT_NOCLIP);
    }
    char* plat = strings->GetPlatFromInt(text, SM_TEMP);
    ::DrawTextA(dc, plat, -1, &rc, format);
    strings->ReleasePlatBuf(plat);
}

COLORREF FCDisplayContext::GetPaletteColor(HPALETTE palette, int index) {
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    // The high byte 1 marks a COLORREF as an index into the logical palette of the device context,
    // so entry 5 becomes 0x01000005. The result depends on the palette selected above, which stays
    // selected.
    return 0x01000000 | (index & 0xFFFF);
}
