// The list box and its scroll list: layout, drawing, and items dragged out of
// and dropped into a list with the application's consent.
#include "listbox.h"

#include <new>

#include "facet.h"
#include "itemdrag.h"
#include "geometry.h"
#include "panelprotocol.h"
#include "unistr.h"
#include "win/displaycontext.h"
#include "win/platform.h"
#include "win/window.h"

// ---- scroll list

FCScrollList::FCScrollList(int horizontal, int vertical, const _FCRect* f, long hLine, long vLine)
    : FCScrollView(horizontal, vertical, f, hLine, vLine) {
    // Must match the two lines Draw puts on each side; FCListBox::SetFrame also takes this width
    // off twice to get its content size.
    SetBorderWidth(2);
}

void FCScrollList::SetSupportsDrop(int on) {
    FCView::SetSupportsDrop(on);
    if (MainClip()) MainClip()->SetSupportsDrop(on);
}

void FCScrollList::Draw(const _FCRect* r) {
    FCDisplayContext* dc = displayContext;
    if (!dc) return;
    // The scroll view fills what the document leaves of the content, which
    // lies inside the borders, and draws one-pixel borders that ours cover.
    FCScrollView::Draw(r);
    int left, top, right, bottom;
    ScrollWindow()->GetBorders(&left, &top, &right, &bottom);
    const _FCRect& b = bounds;
    long x2 = b.x + b.width, y2 = b.y + b.height;
    auto line = [dc](unsigned long colour, long xa, long ya, long xb, long yb) {
        dc->SelectPen(0, 1, colour);
        dc->DrawLine(xa, ya, xb, yb);
    };
    if (left) {
        line(0x808080, b.x, b.y, b.x, y2);
        line(0x000000, b.x + 1, b.y, b.x + 1, y2);
    }
    if (top) {
        line(0x808080, b.x, b.y, x2, b.y);
        line(0x000000, b.x, b.y + 1, x2, b.y + 1);
    }
    // The light sides come last and so win the corners they share with the dark ones. With b.x 10
    // and a width of 100, x2 is 110 and the two lines stand at 109 and 108.
    if (right) {
        line(0xFFFFFF, x2 - 1, b.y, x2 - 1, y2);
        line(0xC0C0C0, x2 - 2, b.y, x2 - 2, y2);
    }
    if (bottom) {
        line(0xFFFFFF, b.x, y2 - 1, x2, y2 - 1);
        line(0xC0C0C0, b.x, y2 - 2, x2, y2 - 2);
    }
}

void FCScrollList::HandleDrop(FCDragRecord* drop, const _FCPoint* p) {
    if (FCView* doc = GetDocView()) doc->HandleDrop(drop, p);
}

// ---- list box

FCListBox::FCListBox(long rows, long columns, const _FCRect* rect, const _FCSize* cell, const _FCPoint* origin,
                     unsigned short flags)
    : FCGrid(rows, columns, cell, nullptr, origin, nullptr, nullptr, flags & 0x1, (flags & 0x2) != 0) {
    // The caller's rectangle goes to the scroll list, while the grid base got a null frame; the
    // list box then becomes the document inside it.
    scroll = new FCScrollList(0, 0, rect, 0, 0);
    if (!scroll) return;
    scroll->SetDocView(this);
    scroll->SetBgColor(bgColor);  // the list's white shows below the last item
    scroll->SetBorders(1, 1, 1, 1);
    scroll->SetLineScroll(fc->CharWidth(), fc->CharHeight());
    SetGridFlag(FCGF_REVERTOUTSIDE, 0);
    SetOpaque(0);
    SetGridFlag(FCGF_ITEMWIDTHFOLLOWS | FCGF_DRAWITEMS, 1);
    // A check list shows no selection highlight.
    SetGridFlag(FCGF_SHOWSELECT | FCGF_HIGHLIGHT, !(flags & 0x1));
}

void FCListBox::SetFrame(const _FCRect* r) {
    if (!scroll) return;
    // The qualified call runs the plain view's SetFrame on the scroll list. With a border of 2, a
    // frame of 200 by 100 leaves 196 by 96 for the list, placed at 0, 0 inside it.
    scroll->FCView::SetFrame(r);
    long b = scroll->BorderWidth();
    unit = {r->width - 2 * b, r->height - 2 * b};
    _FCRect own = {0, 0, unit.width, unit.height};
    FCView::SetFrame(&own);
    if (items) Relayout();
}

void FCListBox::UpdateItemWidth() { FCGrid::UpdateItemWidth(items); }

// Needed after each change to the item chain. Widths are set before SetItems lays the items out,
// and the scroll list is invalidated as a whole so that the space below the last item is repainted
// too.
void FCListBox::Relayout() {
    UpdateItemWidth();
    SetItems(items, 1);
    if (scroll) scroll->Invalidate(nullptr);
}

void FCListBox::TakeBack(FCTextItem* item) {
    // An item still in the list, as after a refused move, must not be linked a second time.
    if (!items || !item || Holds(item)) return;
    items->InsertItem(item, PCIList::AFTER, items->last);
    Relayout();
}

FCDrag* FCListBox::NewTrackingDrag(const _FCRect* area) {
    if (!SupportsDrag()) return FCGrid::NewTrackingDrag(area);
    return new (std::nothrow) FCItemDrag(this, area, 0);
}

// Compares addresses along the top-level chain only, so children nested in outline items are not
// found. The item itself is not read, and null gives 0.
int FCListBox::Holds(const PCIListItem* item) const {
    for (PCIListItem* p = items ? items->first : nullptr; p; p = p->next)
        if (p == item) return 1;
    return 0;
}

void FCListBox::FindItemFromPoint(const _FCPoint* p, unsigned short* position, FCTextItem** item) {
    if (!items) PS_ShowAssertion("0", "fclstbox", __LINE__);
    _FCRect area;
    CalcGridRect(&area);
    _FCPoint at = *p;
    ConvertFromWindow(&at);
    // A point outside the grid is pulled to its edge first, so the nearest cell answers for it.
    FCClampPoint(&at, &area);
    long r, c;
    PointToRC(&at, &r, &c);
    *item = static_cast<FCTextItem*>(ItemAt(columns * r + c));
    if (!position) return;
    // The middle of row r in view coordinates. With a gap of 2, a unit height of 16 and a leading
    // of 4, row 1 gives 18 + 10 + 4 = 32, so a y of 31 means before and 32 means after.
    long middle = (gap.height + unit.height) * r + (unit.height + 2 * gap.height) / 2 + leading.height;
    *position = at.y >= middle ? FCLB_AFTER : FCLB_BEFORE;
}

FCTextItem* FCListBox::DraggedOff(FCTextItem* item, int copy, unsigned long targetId) {
    FCDragInfo drag = {GetId(), targetId, item, copy ? (unsigned long)FCDI_COPY : 0ul};
    if (!FCSendToApp(FCA_LISTDRAGOFF, &drag)) return nullptr;
    if (!items) PS_ShowAssertion("dragItems", "fclstbox", __LINE__);
    if (copy) {
        FCTextItem* twin = new FCTextItem(item->GetValue(), 0);
        if (!twin) return nullptr;
        // Only value, text, height and width carry over to the twin; other state of the item, such
        // as a bitmap, does not.
        twin->SetText(item->GetText(), 1);
        twin->SetHeight(item->GetItemHeight());
        twin->SetWidth(item->GetItemWidth());
        return twin;
    }
    if (Holds(item)) items->RemoveItem(item);
    Relayout();
    // Null also stands for a refusal or a failed copy. After a move, Contains tells them apart: a
    // refused item is still in the list.
    return nullptr;
}

void FCListBox::HandleDrop(FCDragRecord* drop, const _FCPoint* p) {
    FCDragInfo* info = drop->info;
    FCTextItem* item = info ? info->item : nullptr;
    unsigned short where = FCLB_AFTER;
    FCTextItem* target = nullptr;
    FindItemFromPoint(p, &where, &target);
    // The record is completed before the application is asked, so it can judge the target.
    // FCDR_TAKEN therefore stays set even when it refuses.
    drop->target = target;
    drop->flags |= FCDR_TAKEN;
    if (!FCSendToApp(FCA_LISTDROP, drop)) return;
    if (!items) PS_ShowAssertion("dropItems", "fclstbox", __LINE__);
    // Nothing left its list (a refused move) or no copy was made.
    if (!item || (info->flags & FCDI_HELD)) return;
    // A move has already unlinked the item; unlinking twice would break the count.
    if ((drop->flags & FCDR_SAMELIST) && Holds(item)) {
        // The item is about to be unlinked and cannot be its own pivot, so a neighbour stands in.
        // In A, B, C, dropping B on itself inserts it before C, and C goes after B. A sole item
        // gets a null target and takes the empty-list branch below.
        if (target == item) {  // dropped on itself: it keeps its place
            where = item->next ? FCLB_BEFORE : FCLB_AFTER;
            target = static_cast<FCTextItem*>(item->next ? item->next : item->prev);
        }
        items->RemoveItem(item);
    } else if (item->next || item->prev || Holds(item)) {
        return;  // another list holds it
    }
    if (!items->first) {
        items->InsertItem(item, PCIList::AFTER, nullptr);
    } else if (!target || !Holds(target)) {
        // The target was found before the application was called, so it is checked again before
        // serving as pivot. Without a valid one the item goes to the end.
        items->InsertItem(item, PCIList::AFTER, items->last);
    } else {
        items->InsertItem(item, where, target);
    }
    Relayout();
    // Runs after Relayout so that the selection is set on the new arrangement; the 0 asks for no
    // notification.
    SetValue(item->GetValue(), 0);
    MakeFirstResponder();
}
