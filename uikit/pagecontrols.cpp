// Page-description kinds 43, 47, 49, 54, 55 and 56.
#include "pagecontrols.h"

#include <new>

#include "colorview.h"
#include "edit.h"
#include "editpoplist.h"
#include "facet.h"
#include "listbox.h"
#include "palette.h"
#include "pcilist.h"
#include "poplist.h"
#include "popper.h"
#include "sample.h"

namespace {
// Makes the control for one item record: PCMakeItemList turns the record's entries into text
// items, and a maker builds the control, gives it the items and puts it on the page through
// PCPlaceControl. A maker that takes items owns them from the call on: it hands them to its
// control, or destroys them when the control cannot be made or has no use for them. What a style
// bit means depends on the kind, as 0x40000 shows: a colour view for one, a bit mask for others.
enum : unsigned long {
    STYLE_BORDER = 0x40,
    STYLE_PICKER = 0x1000,
    STYLE_COMBO = 0x2000,
    STYLE_COLORVIEW = 0x40000,
    STYLE_16COLORS = 0x1000000,
    STYLE_MULTI = 0x8000,
    STYLE_BITMASK = 0x40000,
    STYLE_SORTED = 0x80000,
    STYLE_DRAGOUT = 0x100000,
    STYLE_DRAGCOPY = 0x200000,
    STYLE_DROPS = 0x400000,
};
enum { KIND_POPPER = 55 };

// A divisor that a description can make 0.
long AtLeastOne(long n) { return n > 0 ? n : 1; }
}  // namespace

// Null means no list or no memory; a count of 0 gives an empty list. An item that cannot be
// allocated is skipped, so the list can be shorter than the record's count.
PCIList* PCMakeItemList(const PCItemRecord& r, HINSTANCE bitmaps) {
    if (r.listCount < 0) return nullptr;
    iPCIList* list = new (std::nothrow) iPCIList((r.style & STYLE_SORTED) ? PCIL_ASCENDING : 0);
    if (!list) return nullptr;
    // A popper's style 0x8000 places its pop-up below it: its cells are single choices.
    bool multi = (r.style & STYLE_MULTI) && r.kind != KIND_POPPER;
    for (int i = 0; i < r.listCount; i++) {
        const PCListItem& e = r.list[i];
        bool hasValue = (e.flags & 0x2) != 0;
        FCTextItem* item = new (std::nothrow) FCTextItem(hasValue ? e.value : 0, hasValue && multi);
        if (!item) continue;
        if ((e.flags & 0x1) && e.label) {
            item->SetText(e.label, 1);
        } else if (r.style & STYLE_SORTED) {
            // A sorted list compares texts: an item without a label sorts as empty.
            static WCHAR empty[] = {0};
            item->SetText(empty, 1);
        }
        if (e.flags & 0x4) {
            item->SetBitmapOwner(bitmaps);
            item->SetBitmapID(e.bitmapId);
            if (r.kind == KIND_POPPER) {
                item->ShowText(0);
                item->SetBitmapLoc(2);
            }
        }
        list->Append(item);
    }
    return list;
}

// Sizes come from the first item alone. The height is cut to whole rows plus 4: 90 pixels with
// rows of 16 give 5 rows and a height of 84.
FCControl* PCMakeListBox(const PCItemRecord& r, PageView* page, PCIList* items) {
    _FCRect rect = r.rect;
    long rowHeight = fc->CharHeight(), columnWidth = rect.width - 4;
    FCTextItem* first = items ? static_cast<FCTextItem*>(items->first) : nullptr;
    if (first) {
        rowHeight = first->GetItemHeight();
        if (first->GetItemWidth() > columnWidth) columnWidth = first->GetItemWidth();
        first->SetWidth(columnWidth);
    }
    rowHeight = AtLeastOne(rowHeight);
    long rows = rect.height / rowHeight;
    rect.height = rows * rowHeight + 4;
    _FCSize cell = {columnWidth, rowHeight};
    _FCPoint origin = {0, 0};
    unsigned short flags = ((r.style & STYLE_MULTI) ? 0x1 : 0) | ((r.style & STYLE_BITMASK) ? 0x2 : 0);
    FCListBox* lb = new (std::nothrow) FCListBox(1, 1, &rect, &cell, &origin, flags);
    // The page will hold the scroll list, so a list box without one is of no use. The items are
    // not attached yet and must be destroyed separately.
    if (!lb || !lb->ScrollList()) {
        delete lb;
        FCDestroyItemList(items);
        return nullptr;
    }
    PCPlaceControl(lb, r, page, FCCT_LISTBOX, lb->ScrollList());
    if (items) lb->SetItems(items, 1);
    // The frame is set after SetItems, which is called with its resize argument on, so the height
    // worked out above is applied last.
    lb->SetFrame(&rect);
    if (r.style & STYLE_SORTED) lb->SetGridFlag(FCGF_SORTUP, 1);
    // Dragging a copy needs dragging as well, so either bit turns it on.
    if (r.style & (STYLE_DRAGOUT | STYLE_DRAGCOPY)) lb->SetSupportsDrag(1);
    if (r.style & STYLE_DRAGCOPY) lb->SetAlwaysCopy(1);
    if (r.style & STYLE_DROPS) {
        lb->SetSupportsDrop(1);
        lb->ScrollList()->SetSupportsDrop(1);
    }
    return lb;
}

FCControl* PCMakeSample(const PCItemRecord& r, PageView* page, PCIList* items) {
    _FCRect rect = r.rect;
    // PCPlaceControl passes null through, so the one test below covers the failed allocation.
    FCSample* s = PCPlaceControl(new (std::nothrow) FCSample(&rect), r, page, FCCT_SAMPLE);
    if (!s) {
        FCDestroyItemList(items);
        return nullptr;
    }
    if (items) s->SetItems(items, 0);
    return s;
}

FCControl* PCMakeCustomControl(const PCItemRecord& r, PageView* page) {
    _FCRect rect = r.rect;
    FCCustomCtrl* c = new (std::nothrow) FCCustomCtrl(&rect);
    if (!c) return nullptr;
    // The control reports its own type here, where the other makers pass a constant.
    PCPlaceControl(c, r, page, c->ControlType());
    if (r.style & STYLE_BORDER) c->SetDrawBorder();
    return c;
}

// A palette keeps the size it would have with a character cell of 5 by 13.
FCControl* PCMakePalette(const PCItemRecord& r, PageView* page, PCIList* items, HINSTANCE bitmaps) {
    _FCRect rect = r.rect;
    double cw = (double)AtLeastOne(fc->CharWidth()), ch = (double)AtLeastOne(fc->CharHeight());
    // With an 8 by 16 character, a 200 by 100 rectangle becomes 125 by 81. At 4 columns and 2 rows
    // the cells are 31 by 40, and the rectangle shrinks to 124 by 80 so that whole cells fill it.
    long width = (long)((rect.width - 0.5) / cw * 5 + 0.5);
    long height = (long)((rect.height - 0.5) / ch * 13 + 0.5);
    long rows = AtLeastOne(r.rows), columns = AtLeastOne(r.columns);
    _FCSize cell = {width / columns, height / rows};
    rect.width = columns * cell.width;
    rect.height = rows * cell.height;
    _FCSize none = {0, 0};
    _FCPoint zero = {0, 0};
    FCPalette* p = new (std::nothrow) FCPalette(&rect, rows, columns, &cell, &none, &zero, &none);
    if (!p) {
        FCDestroyItemList(items);
        return nullptr;
    }
    p->SetBitmapOwner(bitmaps);
    p->SetBitmapID(r.bitmapId);
    p->SetGridFlag(FCGF_HIGHLIGHT | FCGF_DRAWITEMS | FCGF_SHOWSELECT, 0);
    PCPlaceControl(p, r, page, FCCT_PALETTE);
    if (items) p->SetItems(items, 0);
    return p;
}

FCControl* PCMakePopList(const PCItemRecord& r, PageView* page, PCIList* items) {
    _FCRect rect = r.rect;
    bool combo = (r.style & STYLE_COMBO) != 0;
    FCPopList* p = combo ? new (std::nothrow) FCEditPopList(&rect, fc->CharHeight() + 5, r.controlId)
                         : new (std::nothrow) FCPopList(&rect, fc->CharHeight() + 4, r.controlId);
    if (!p) {
        FCDestroyItemList(items);
        return nullptr;
    }
    // Multiple choice and the bit mask are set on the plain pop list only; for an edit pop list
    // both style bits are ignored.
    if (!combo) {
        if (r.style & STYLE_MULTI) p->SetMultiSelectOptions(1);
        if (r.style & STYLE_BITMASK) p->SetPopListFlag(FCPLF_BITMASK, 1);
    }
    if (items) p->SetItemList(items);
    if (r.style & STYLE_SORTED) p->SetPopListFlag(FCPLF_SORTUP, 1);
    return PCPlaceControl(p, r, page, combo ? FCCT_EDITPOPLIST : FCCT_POPLIST);
}

FCControl* PCMakeColorControl(const PCItemRecord& r, PageView* page, PCIList* items, HINSTANCE bitmaps) {
    _FCRect rect = r.rect;
    // The picker bit is tested first and wins over the colour view bit. Neither control is given
    // items, so the list is destroyed before either is made.
    if (r.style & STYLE_PICKER) {
        FCDestroyItemList(items);
        FCColorPicker* p = new (std::nothrow) FCColorPicker(&rect, r.controlId);
        if (p) p->SetUse16Colors((r.style & STYLE_16COLORS) != 0);
        return PCPlaceControl(p, r, page, FCCT_COLOR);
    }
    if (r.style & STYLE_COLORVIEW) {
        FCDestroyItemList(items);
        return PCPlaceControl(new (std::nothrow) FCColorView(&rect, r.controlId, 0), r, page, FCCT_COLOR);
    }
    return PCMakePalette(r, page, items, bitmaps);
}

FCControl* PCMakePopper(const PCItemRecord& r, PageView* page, PCIList* items, HINSTANCE bitmaps) {
    _FCRect rect = r.rect;
    FCPopper* p = new (std::nothrow) FCPopper(&rect, r.faceHeight);
    if (!p) {
        FCDestroyItemList(items);
        return nullptr;
    }
    p->SetId(r.controlId);
    p->SetPopupRowsCols(r.popRows, r.popColumns);
    p->SetGridBitmap(bitmaps, r.bitmapId);
    if (items) p->SetItemList(items);
    if (r.style & 0x20) p->SetPopperFlag(FCPOP_HEIGHTLIMITED, 1);
    // Later style bits win.
    const struct {
        unsigned long bit;
        long location;
    } places[] = {{0x4000, FCPL_ABOVE}, {0x8000, FCPL_BELOW}, {0x10000, FCPL_LEFT}, {0x20000, FCPL_RIGHT}};
    // Style 0xC000 sets above and then below, which stays; with none of the four bits the location
    // is left as the popper made it.
    for (const auto& at : places)
        if (r.style & at.bit) p->SetPopupLoc(at.location);
    return PCPlaceControl(p, r, page, FCCT_POPPER);
}
