// A host's colours (panel messages 6 and 12): palette, colour names, custom and
// styled colours, their labels and the colour table, kept in its record.
#include <new>

#include "facet.h"
#include "panelprotocol.h"
#include "win/platform.h"

namespace {
// Replaces the colour settings in a host's record from a message, and frees them all in
// AppFacetFreeColors. Names, indices and labels are copied, while the palette handle and the
// colour table are stored as given. Two flags describe what the record holds: AF_PALETTE256 gives
// the length of colorNames, and AF_BORROWEDPALETTE tells whether the palette may be deleted here.
// Both setters drop the bitmaps they affect, and a null message changes nothing.
enum { STYLED_COLORS = 48 };

// The count must be the one the array was made with.
void FreeNames(AppFacet* a, WCHAR**& names, int count) {
    if (!names) return;
    for (int i = 0; i < count; i++) a->strings.ReleaseIntBuf(names[i]);
    delete[] names;
    names = nullptr;
}

// Host strings to internal ones; null keeps none.
WCHAR** CopyNames(AppFacet* a, void* const* host, int count) {
    if (!host) return nullptr;
    WCHAR** names = new (std::nothrow) WCHAR*[count];
    if (!names) return nullptr;
    // A null entry stays null, so positions still match the host's list.
    for (int i = 0; i < count; i++) names[i] = host[i] ? a->strings.GetIntFromCli(host[i], SM_OWN) : nullptr;
    return names;
}

long* CopyIndices(const long* host, int count) {
    if (!host) return nullptr;
    long* v = new (std::nothrow) long[count];
    if (v)
        for (int i = 0; i < count; i++) v[i] = host[i];
    return v;
}

void SetLabel(AppFacet* a, int which, void* host) {
    a->strings.ReleaseIntBuf(a->labels[which]);
    a->labels[which] = host ? a->strings.GetIntFromCli(host, SM_OWN) : nullptr;
}

void DropBitmap(HBITMAP& b) {
    if (b) PS_UnloadBitmap(b);
    b = nullptr;
}

int PaletteNames(const AppFacet* a) { return (a->flags & AF_PALETTE256) ? 256 : FC_PALETTE_COLORS; }

void SetFlag(AppFacet* a, unsigned long flag, bool on) { a->flags = on ? (a->flags | flag) : (a->flags & ~flag); }
}  // namespace

long AppFacetSetColors(AppFacet* a, const fcColorsMsgData_tag* m) {
    if (!m) return 1;
    // Taken before the flags change, since the old names must be freed by their old length: going
    // from 256 names to the short palette still releases 256.
    int oldNames = PaletteNames(a);
    SetFlag(a, AF_MARKCUSTOM, m->flags & 0x1);
    SetFlag(a, AF_PALETTE256, m->flags & 0x2);
    SetFlag(a, AF_COLORVIEWOPTION, m->flags & 0x8);
    // The borrowed flag still describes the old palette here and is updated only below. A handle
    // sent again is kept, as deleting it would destroy the new palette too.
    if (a->palette && a->palette != m->palette && !(a->flags & AF_BORROWEDPALETTE)) PS_DeletePalette(a->palette);
    a->palette = m->palette;
    SetFlag(a, AF_BORROWEDPALETTE, m->flags & 0x4);
    delete[] a->customColors;
    a->customColors = CopyIndices(m->customColors, FC_CUSTOM_COLORS);
    FreeNames(a, a->colorNames, oldNames);
    a->colorNames = CopyNames(a, m->names, PaletteNames(a));
    DropBitmap(a->customBitmap);
    DropBitmap(a->paletteBitmap);
    return 1;
}

long AppFacetSetTarnsetColors(AppFacet* a, const fcTarnsetColorsMsgData_tag* m) {
    if (!m) return 1;
    // Only the pointer is kept, so the table must outlast its use through the record.
    a->colorTable = m->colorTable;
    delete[] a->styledColors;
    a->styledColors = CopyIndices(m->styledColors, STYLED_COLORS);
    FreeNames(a, a->styledNames, STYLED_COLORS);
    a->styledNames = CopyNames(a, m->styledNames, STYLED_COLORS);
    SetLabel(a, AF_LABEL_PALETTE, m->paletteLabel);
    SetLabel(a, AF_LABEL_CUSTOM, m->customLabel);
    SetLabel(a, AF_LABEL_USER, m->userLabel);
    SetFlag(a, AF_STYLEDCOLORS, m->flags & 0x1);
    DropBitmap(a->paletteBitmap);
    DropBitmap(a->customBitmap);
    DropBitmap(a->styledBitmap);
    return 1;
}

void AppFacetFreeColors(AppFacet* a) {
    DropBitmap(a->paletteBitmap);
    DropBitmap(a->customBitmap);
    DropBitmap(a->styledBitmap);
    if (a->palette && !(a->flags & AF_BORROWEDPALETTE)) PS_DeletePalette(a->palette);
    a->palette = nullptr;
    // Relies on the flags still being those under which the names were copied.
    FreeNames(a, a->colorNames, PaletteNames(a));
    FreeNames(a, a->styledNames, STYLED_COLORS);
    delete[] a->customColors;
    delete[] a->styledColors;
    a->customColors = a->styledColors = nullptr;
    for (WCHAR*& label : a->labels) {
        a->strings.ReleaseIntBuf(label);
        label = nullptr;
    }
}
