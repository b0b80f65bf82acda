// FCDisplayContext: a view's drawing surface over a native device context. It knows
// the view's origin in its window, converts the view's rectangles into device
// rectangles, keeps the current pen and brush, and puts the device context back in
// its first state when destroyed. It never releases the device context itself.
#pragma once

#include "../fctypes.h"

class FCDisplayContext {
public:
    FCDisplayContext(HDC dc, HWND window, const _FCPoint* origin, FCDisplayMode mode, long, long);
    ~FCDisplayContext();

    long GetFocusCount() const { return focusCount; }
    long IncrementFocus() { return ++focusCount; }
    long DecrementFocus();
    void SetFocusOrigin(const _FCPoint* p) { origin = *p; }
    const _FCPoint& FocusOrigin() const { return origin; }
    HDC GetDC() const { return dc; }
    HWND GetWinHandle() const { return hwnd; }

    void Convert(const _FCRect* r, RECT* out) const;
    void Convert(const POINT* p, _FCPoint* out) const;

    void FrameRect(const _FCRect* r);
    void DrawFocusRect(const _FCRect* r);
    void FillRect(const _FCRect* r);
    void InvertBorder(_FCRect* r);
    void DrawLine(long x1, long y1, long x2, long y2);
    void Rectangle(const _FCRect* r);
    void OutlineRect(const _FCRect* r);
    void OutlineEllipse(const _FCRect* r);
    void Ellipse(const _FCRect* r);
    void PatBlt(const _FCRect* r, DWORD rop);
    void InvertRect(const _FCRect* r);
    void BevelRect(const _FCRect* r);
    // Alignment (bit 0x8 ignored): 1 left, 2 centred, 4 right; always centred vertically.
    void DisplayBitmap(HBITMAP bitmap, const _FCRect* r, int alignment);
    // A new bitmap filled from the source at (sx, sy); the caller owns it.
    HBITMAP CopyBitmap(HBITMAP source, long width, long height, long sy, long sx);
    void DisableBitmap(HBITMAP bitmap, long x, long y, long width, long height);
    void SelectPen(long style, long width, unsigned long color);
    void SelectBrush(long style, unsigned long color, long third);
    HFONT SelectFont(HFONT font);
    // Text flags: 0x2 centred, 0x4 right, 0x10 word wrap, 0x20 left and clipped when
    // too wide. r is in window coordinates.
    void DrawTextA(const WCHAR* text, const _FCRect* r, int flags);
    void SetBkMode(int mode);
    void SetBkColor(COLORREF color);
    void SetTextColor(COLORREF color);
    COLORREF GetPaletteColor(HPALETTE palette, int index);
    COLORREF GetAuxTableColor(const COLORREF* table, int index) { return table[index]; }

    long PenWidth() const { return penWidth; }
    unsigned long PenColor() const { return penColor; }
    HPEN CurrentPen() const { return pen; }
    HBRUSH CurrentBrush() const { return brush; }

private:
    enum { CREATED_PEN = 0x1, CREATED_BRUSH = 0x2 };
    HDC dc{};
    HWND hwnd{};
    _FCPoint origin{};
    long focusCount{};
    long penWidth{};
    unsigned long penColor{};
    long penStyle{};
    HPEN pen{};
    HPEN firstPen{};
    unsigned long brushColor{};
    long brushThird{};
    long brushStyle{};
    HBRUSH brush{};
    HBRUSH firstBrush{};
    HFONT firstFont{};
    int firstBkMode{};
    COLORREF firstBkColor{};
    COLORREF firstTextColor{};
    unsigned long createdFlags{};
};
