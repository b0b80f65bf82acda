// The default palette, colour names and custom colours, and the colour-cell bitmaps.
#include <cstdlib>
#include <cstring>

#include "facet.h"

namespace {

// One COLORMAP record: red, green, blue, 16 bits each.
#pragma pack(push, 1)
struct ColorMapEntry {
    // Packed, because the entries are read straight from the resource bytes.
    WORD red, green, blue;
};
#pragma pack(pop)
static_assert(sizeof(ColorMapEntry) == 6, "COLORMAP records are 6 bytes");
const DWORD kColorMapHeader = 4;  // version and count, not read

// Sets size only when the resource is found, so callers start it at 0. The memory belongs to the
// module and must not be freed.
const void* FindData(HINSTANCE module, const char* name, DWORD* size) {
    HRSRC found = FindResourceA(module, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    *size = SizeofResource(module, found);
    return loaded ? LockResource(loaded) : nullptr;
}

}  // namespace

void Facet::LoadColorPalette() {
    DWORD size = 0;
    const BYTE* data = static_cast<const BYTE*>(FindData(module, "COLORMAP", &size));
    // The size is checked for the full table up front, so the loop can read each entry without a
    // test. If it is too short, no palette is created.
    if (!data || size < kColorMapHeader + FC_PALETTE_COLORS * sizeof(ColorMapEntry)) return;
    const ColorMapEntry* entries = reinterpret_cast<const ColorMapEntry*>(data + kColorMapHeader);
    LOGPALETTE* lp = static_cast<LOGPALETTE*>(
        calloc(1, sizeof(LOGPALETTE) + FC_PALETTE_COLORS * sizeof(PALETTEENTRY)));
    if (!lp) return;
    // 0x300 is the version number that CreatePalette expects.
    lp->palVersion = 0x300;
    lp->palNumEntries = FC_PALETTE_COLORS;
    for (int i = 0; i < FC_PALETTE_COLORS; i++) {
        lp->palPalEntry[i].peRed = (BYTE)Swap2Bytes(entries[i].red);
        lp->palPalEntry[i].peGreen = (BYTE)Swap2Bytes(entries[i].green);
        lp->palPalEntry[i].peBlue = (BYTE)Swap2Bytes(entries[i].blue);
        lp->palPalEntry[i].peFlags = 0;
    }
    palette = CreatePalette(lp);
    // CreatePalette copies the entries, so the buffer can go.
    free(lp);
}

// The names lie one after another, each ended by a zero byte. From "Red", "Blue" the first ends at
// offset 3, so the second starts at 4.
void Facet::LoadColorStrings() {
    DWORD size = 0;
    const char* data = static_cast<const char*>(FindData(module, "COLORSTRINGS", &size));
    if (!data) return;
    colorNames = new WCHAR*[FC_PALETTE_COLORS];
    if (!colorNames) return;
    DWORD at = 0;
    for (int i = 0; i < FC_PALETTE_COLORS; i++) {
        // A short resource leaves the missing names empty rather than read past it.
        const void* end = at < size ? memchr(data + at, 0, size - at) : nullptr;
        // Once no terminator is found, at stays where it is and all remaining names become null
        // too.
        colorNames[i] = end ? strmgr->GetIntFromPlat(data + at, SM_OWN) : nullptr;
        if (end) at = (DWORD)(static_cast<const char*>(end) - data) + 1;
    }
}

void Facet::LoadCustomColors() {
    customColors = new long[FC_CUSTOM_COLORS];
    if (!customColors) return;
    for (int i = 0; i < FC_CUSTOM_COLORS; i++) {
        char text[20] = {};
        // If the string is missing, the buffer stays empty and the colour becomes 0.
        LoadStringA(module, IDS_CUSTOM_COLOR0 + i, text, sizeof text);
        customColors[i] = atol(text);
    }
}

// Paints a grid of colour cells, row by row, on white. An index picks from table if there is one,
// otherwise from the palette; table indices are not checked, so they must lie within it. The
// returned bitmap belongs to the caller. Null means no drawing context could be made.
HBITMAP Facet::CreateBitmapFromPalette(HPALETTE pal, const COLORREF* table, const long* indices, int rows,
                                       int columns, const _FCSize* cell, const _FCSize* gap, int mark) {
    HDC screen = ::GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    if (!dc) {
        ::ReleaseDC(nullptr, screen);
        return nullptr;
    }
    PALETTEENTRY entries[256] = {};
    HPALETTE oldPal = nullptr;
    if (pal) {
        oldPal = SelectPalette(dc, pal, FALSE);
        RealizePalette(dc);
        GetPaletteEntries(pal, 0, 256, entries);
    }
    // There is a gap on both sides of each cell, hence one more gap than cells: 16 columns of 10
    // with gaps of 2 give 17 * 2 + 160 = 194.
    long width = (columns + 1) * gap->width + columns * cell->width;
    long height = (rows + 1) * gap->height + rows * cell->height;
    HBITMAP bitmap = CreateBitmap(width, height, GetDeviceCaps(screen, PLANES), GetDeviceCaps(screen, BITSPIXEL),
                                  nullptr);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    ::FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    int n = 0;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < columns; c++, n++) {
            long index = indices[n];
            // The high byte 1 makes the value a palette index instead of an RGB colour, so it is
            // looked up in the palette selected into dc.
            COLORREF colour = table ? table[index] : (0x01000000 | (index & 0xFFFF));
            RECT rc;
            rc.left = gap->width + c * (cell->width + gap->width);
            rc.top = gap->height + r * (cell->height + gap->height);
            rc.right = rc.left + cell->width;
            rc.bottom = rc.top + cell->height;
            HBRUSH brush = CreateSolidBrush(colour);
            ::FillRect(dc, &rc, brush);
            // One brush is made per cell; without this each call would leave up to 256 GDI objects
            // behind.
            DeleteObject(brush);
            bool white;
            if (table) {
                white = (colour & 0xFFFFFF) == 0xFFFFFF;
            } else {
                const PALETTEENTRY& e = entries[index == 0xFFFE ? 0 : (index & 0xFF)];
                white = e.peRed == 255 && e.peGreen == 255 && e.peBlue == 255;
            }
            // A white cell would vanish against the white background, so it gets a light grey
            // frame.
            if (white) ::FrameRect(dc, &rc, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
        }
    }
    if (mark) {
        HBITMAP markBitmap = LoadBitmapA(module, MAKEINTRESOURCEA(IDB_COLORMARK));
        BITMAP info;
        if (markBitmap && GetObjectA(markBitmap, sizeof info, &info)) {
            HDC src = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(src, markBitmap);
            // The mark goes into the first cell only, 7 pixels in and 2 down from its corner.
            BitBlt(dc, gap->width + 7, gap->height + 2, info.bmWidth, info.bmHeight, src, 0, 0, SRCCOPY);
            SelectObject(src, old);
            DeleteDC(src);
        }
        if (markBitmap) DeleteObject(markBitmap);
    }
    // The bitmap must be out of the context before the caller can select it into another one, and
    // the old palette goes back before the context is deleted.
    SelectObject(dc, oldBitmap);
    if (oldPal) SelectPalette(dc, oldPal, FALSE);
    DeleteDC(dc);
    return bitmap;
}

// Shows palette entries in order: 16 rows of 16 with AF_PALETTE256, otherwise 15 rows, which stops
// after entry 239. The app's own palette takes precedence over the default one.
HBITMAP Facet::CreateColorsBitmap() {
    bool all256 = curApp && (curApp->flags & AF_PALETTE256);
    long indices[256];
    for (int i = 0; i < 256; i++) indices[i] = i;
    const _FCSize cell = {10, 7}, gap = {2, 2};
    HPALETTE pal = curApp && curApp->palette ? curApp->palette : palette;
    return CreateBitmapFromPalette(pal, curApp ? curApp->colorTable : nullptr, indices, all256 ? 16 : 15, 16, &cell,
                                   &gap, 0);
}

// The colour list must hold 16 entries, for 2 rows of 8. The width is 8 * 22 + 9 * 2 = 194, the
// same as the main grid.
HBITMAP Facet::CreateCustomColorsBitmap() {
    const long* colours = curApp && curApp->customColors ? curApp->customColors : customColors;
    if (!colours) return nullptr;
    const _FCSize cell = {22, 10}, gap = {2, 2};
    HPALETTE pal = curApp && curApp->palette ? curApp->palette : palette;
    return CreateBitmapFromPalette(pal, curApp ? curApp->colorTable : nullptr, colours, 2, 8, &cell, &gap,
                                   curApp && (curApp->flags & AF_MARKCUSTOM));
}

// There is no default list here, so without an app that supplies styledColors the result is null.
// The list must hold 48 entries, for 4 rows of 12; the width is again 12 * 14 + 13 * 2 = 194.
HBITMAP Facet::CreateTarnsetColorsBitmap() {
    if (!curApp || !curApp->styledColors) return nullptr;
    const _FCSize cell = {14, 10}, gap = {2, 2};
    HPALETTE pal = curApp->palette ? curApp->palette : palette;
    return CreateBitmapFromPalette(pal, curApp->colorTable, curApp->styledColors, 4, 12, &cell, &gap,
                                   curApp->flags & AF_MARKCUSTOM);
}
