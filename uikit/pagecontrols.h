// The controls that page descriptions make beyond buttons, labels and edits:
// list boxes, samples, custom controls, palettes, pop lists, poppers and the
// colour controls, each placed on its page with the record's settings.
#pragma once

#include "pageview.h"

// Control types reported by the control-information query.
enum {
    FCCT_COLOR = 0,
    FCCT_POPLIST = 2,
    FCCT_EDITPOPLIST = 4,
    FCCT_POPPER = 5,
    FCCT_LISTBOX = 8,
    FCCT_PALETTE = 10,
    FCCT_SAMPLE = 12,
};

// What every control of a record takes: its id, the page's client, the
// record's value type and the control type; the page holds `shown` (the
// control itself when null).
template <typename Control>
Control* PCPlaceControl(Control* c, const PCItemRecord& r, PageView* page, BYTE type, FCView* shown = nullptr) {
    if (!c) return nullptr;
    c->SetId(r.controlId);
    c->SetClient(page->Client());
    c->SetValueType(r.valueType);
    c->SetControlType(type);
    page->AddSubview(shown ? shown : c);
    return c;
}

// The record's item list as text items (sorted with style 0x80000); null
// without one. The caller owns it.
PCIList* PCMakeItemList(const PCItemRecord& r, HINSTANCE bitmaps);

// Kinds 43, 47, 49, 54, 55 and 56. Each takes the record's control id, the
// page's client and value type, is added to the page (a list box through its
// scroll list) and takes over `items` (destroyed when no control is made).
FCControl* PCMakeListBox(const PCItemRecord& r, PageView* page, PCIList* items);
// Kind 49: a colour picker (style 0x1000), a colour view (0x40000), else a palette.
FCControl* PCMakeColorControl(const PCItemRecord& r, PageView* page, PCIList* items, HINSTANCE bitmaps);
FCControl* PCMakePalette(const PCItemRecord& r, PageView* page, PCIList* items, HINSTANCE bitmaps);
FCControl* PCMakePopList(const PCItemRecord& r, PageView* page, PCIList* items);
FCControl* PCMakePopper(const PCItemRecord& r, PageView* page, PCIList* items, HINSTANCE bitmaps);
FCControl* PCMakeSample(const PCItemRecord& r, PageView* page, PCIList* items);
FCControl* PCMakeCustomControl(const PCItemRecord& r, PageView* page);
