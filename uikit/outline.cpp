// The outline: its items' tree walks and drawing, rows of the visible walk,
// selection by item value, and expanding by mouse and keys.
#include "outline.h"

#include "facet.h"
#include "geometry.h"
#include "pci.h"
#include "unistr.h"
#include "win/displaycontext.h"
#include "win/platform.h"

// ---- items

void OutlineItem::Init(WCHAR* t, int copy, long v, long, long, long) {
    // The last three parameters are unused. An item starts collapsed, so children added to it stay
    // out of the visible walk until it is expanded.
    FCTextItem::Init(v, 0);
    SetText(t, copy);
    SetExpanded(0);
}

// The parent link set here is what the tree walks climb by. The cast is unchecked, so only
// OutlineItem objects may be inserted.
void OutlineItem::InsertItem(PCIListItem* item, unsigned short where, PCIListItem* pivot) {
    iPCIList::InsertItem(item, where, pivot);
    if (item) static_cast<OutlineItem*>(static_cast<FCTextItem*>(item))->parent = this;
}

// Walks parents before children. depth receives the change of level, not the level itself: 1 into
// a child, 0 to a sibling, minus 1 for each level climbed. If C is the last child of B, B the last
// child of A, and D follows A, then going from C to D gives -2. With all set, collapsed items are
// entered too.
OutlineItem* OutlineItem::GetNextOutlineItem(long* depth, int all) {
    *depth = 0;
    if (first && (all || IsExpanded())) {
        *depth = 1;
        return static_cast<OutlineItem*>(static_cast<FCTextItem*>(first));
    }
    // Ends at a root, whose parent must be null. When the walk is over, depth has dropped once
    // more, so it means nothing beside a null result.
    for (OutlineItem* p = this; p; p = p->ParentItem()) {
        if (p->next) return static_cast<OutlineItem*>(static_cast<FCTextItem*>(p->next));
        (*depth)--;
    }
    return nullptr;
}

OutlineItem* OutlineItem::GetPrevOutlineItem(long* depth, int all) {
    *depth = 0;
    if (!prev) return ParentItem();
    // The item just above is the previous sibling's last descendant, found by following last
    // children as far as they are expanded, or to the bottom when all is set.
    OutlineItem* p = static_cast<OutlineItem*>(static_cast<FCTextItem*>(prev));
    while (p->last && (all || p->IsExpanded())) p = static_cast<OutlineItem*>(static_cast<FCTextItem*>(p->last));
    return p;
}

void OutlineItem::Draw(FCControl* c, const _FCRect* r) {
    FCDisplayContext* dc = c->GetDisplayContext();
    // Unchecked cast: an OutlineItem can be drawn only in an FCOutline.
    FCOutline* outline = static_cast<FCOutline*>(c);
    if (!dc) return;
    const _FCSize& box = outline->BoxSize();
    if (first) {
        _FCRect at = {r->x + 4, r->y, box.width, r->height};
        if (HBITMAP b = outline->BoxBitmap(IsExpanded())) dc->DisplayBitmap(b, &at, 1);
    }
    // The box column is reserved for childless items too, so that siblings line up. With a box 9
    // wide the content starts 14 pixels into the cell.
    _FCRect area = {r->x + 2 + box.width + 3, r->y, r->width - (2 + box.width + 3), r->height};
    if (GetBitmap()) {
        dc->DisplayBitmap(bitmap, &area, (int)location);
        _FCSize s = {0, 0};
        PS_GetBitmapSize(&s, bitmap);
        if (location == 1) {
            area.x += s.width;
            area.width -= s.width;
        }
    }
    if (!text || !(flags2 & TEXT_SHOWN)) return;
    dc->SetBkMode(TRANSPARENT);
    if (c->GetFont()) dc->SelectFont(c->GetFont());
    const _FCPoint& o = dc->FocusOrigin();
    // Parts between tabs: the first in the text area, part i at tab stop i.
    // The text is cut in place for drawing and every tab is put back.
    WCHAR* part = text;
    for (long i = 0; part; i++) {
        WCHAR* tab = part;
        while (*tab && *tab != 9) tab++;
        // The buffer is written to here, so text set without copying must be in writable memory.
        WCHAR saved = *tab;
        *tab = 0;
        _FCRect t;
        long x = 0;
        if (i == 0) {
            t = {area.x + 2, area.y, area.width - 2, area.height};
        } else if (outline->GetTabStop(i, &x)) {
            // Tab stops count from the view's left edge, not the cell's, so columns line up
            // whatever the indent. With r->x 20, a width of 200 and a stop at 100, the part gets
            // 120 pixels.
            t = {x, r->y, r->x + r->width - x, r->height};
        } else {
            *tab = saved;
            // The loop's own restore is skipped by this exit, so the character was put back first.
            // Parts without a stop are not drawn: with two stops, parts 0 to 2 show and the rest
            // is dropped.
            break;
        }
        // Only the text rectangle is moved by the focus origin; the bitmaps above are placed in
        // view coordinates.
        t.x += o.x;
        t.y += o.y;
        dc->DrawTextA(part, &t, 0x1);
        *tab = saved;
        part = saved ? tab + 1 : nullptr;
    }
}

// ---- outline

FCOutline::FCOutline(const _FCRect* rect, const _FCSize* cell, const _FCPoint* origin)
    : FCListBox(1, 1, rect, cell, origin, 0) {
    collapsedBox = PS_LoadBitmap(owner, IDB_OUTLINE_COLLAPSED);
    expandedBox = PS_LoadBitmap(owner, IDB_OUTLINE_EXPANDED);
    // Both boxes are laid out with the collapsed bitmap's size, so the expanded one should be
    // equally large.
    if (collapsedBox) PS_GetBitmapSize(&box, collapsedBox);
}

FCOutline::~FCOutline() {
    if (collapsedBox) PS_UnloadBitmap(collapsedBox);
    if (expandedBox) PS_UnloadBitmap(expandedBox);
    delete[] tabStops;
}

static OutlineItem* FirstOf(const PCIList* list) {
    return list && list->first ? static_cast<OutlineItem*>(static_cast<FCTextItem*>(list->first)) : nullptr;
}

// n counts from 0 and a negative one gives null. Level changes add up to the indent: with a box 9
// wide, each level is 12 pixels, so an item two levels down gets 24. The indent is meaningful only
// when an item is returned.
OutlineItem* FCOutline::VisibleAt(long n, long* indent) const {
    long in = 0, depth = 0;
    OutlineItem* p = FirstOf(items);
    for (; p && n > 0; n--) {
        p = p->GetNextOutlineItem(&depth, 0);
        in += (box.width + 3) * depth;
    }
    if (indent) *indent = in;
    return n < 0 ? nullptr : p;
}

// An item below a collapsed parent counts as absent: the result is -1 and indent is left
// untouched. Among equal values the first visible one wins.
long FCOutline::VisibleIndexOf(long v, long* indent) const {
    long in = 0, depth = 0, i = 0;
    for (OutlineItem* p = FirstOf(items); p; p = p->GetNextOutlineItem(&depth, 0), i++) {
        in += (box.width + 3) * depth;
        if (p->GetValue() == v) {
            if (indent) *indent = in;
            return i;
        }
    }
    return -1;
}

long FCOutline::VisibleCount() const {
    long n = 0, depth;
    for (OutlineItem* p = FirstOf(items); p; p = p->GetNextOutlineItem(&depth, 0)) n++;
    return n;
}

// An empty outline still keeps one row.
void FCOutline::AdjustRows() { SetRowsColumns(VisibleCount() > 0 ? VisibleCount() : 1, columns); }

void FCOutline::SetItems(PCIList* list, int resize) {
    // The grid must take the list first, because AdjustRows counts from items.
    FCGrid::SetItems(list, resize);
    AdjustRows();
}

void FCOutline::Toggle(OutlineItem* item, int expand) {
    item->SetExpanded(expand);
    // The rows are counted after the state has changed and before the event goes out, so a handler
    // sees the new count. Repainting is left to the caller; the mouse and key handlers use
    // InvalidateFrom.
    AdjustRows();
    if (pci) {
        if (expand) event_manager.EvOutlineExpand(pci, (unsigned long)item->GetValue());
        else event_manager.EvOutlineCollapse(pci, (unsigned long)item->GetValue());
    }
}

void FCOutline::Expand(OutlineItem* item) { Toggle(item, 1); }
void FCOutline::Collapse(OutlineItem* item) { Toggle(item, 0); }

void FCOutline::SetTabStops(long count, const long* positions) {
    delete[] tabStops;
    tabStops = nullptr;
    tabCount = 0;
    // A zero count or null positions just clears the stops. Otherwise the positions are copied, so
    // the caller keeps its array.
    if (count <= 0 || !positions) return;
    tabStops = new long[count];
    if (!tabStops) return;
    for (long i = 0; i < count; i++) tabStops[i] = positions[i];
    tabCount = count;
}

int FCOutline::GetTabStop(long i, long* x) const {
    // Stops are numbered from 1, since part 0 of a text needs none: i of 1 reads tabStops[0].
    if (i < 1 || i > tabCount) return 0;
    *x = tabStops[i - 1];
    return 1;
}

// ---- values

// The cell of the visible item with the value; (0, 0) without one.
void FCOutline::ValueCell(long v, long* row, long* column) const {
    // Falling back to cell 0 makes a missing value look like the first item. Code that must tell
    // them apart asks VisibleIndexOf, as DrawSelect does.
    long i = VisibleIndexOf(v, nullptr);
    if (i < 0) i = 0;
    *row = columns ? i / columns : 0;
    *column = columns ? i % columns : 0;
}

void FCOutline::ValueToRC(long* row, long* column) { ValueCell(value, row, column); }
void FCOutline::FocusValueToRC(long* row, long* column) { ValueCell(focusValue, row, column); }

void FCOutline::RCToValue(long row, long column) {
    // A cell past the last visible item leaves the value as it was.
    if (OutlineItem* item = VisibleAt(columns * row + column, nullptr)) value = item->GetValue();
}

void FCOutline::RCToFocusValue(long row, long column) {
    if (OutlineItem* item = VisibleAt(columns * row + column, nullptr)) focusValue = item->GetValue();
}

WCHAR* FCOutline::GetStringValue() {
    long i = VisibleIndexOf(value, nullptr);
    // Without a visible selected item, the first item's text is returned.
    OutlineItem* item = VisibleAt(i < 0 ? 0 : i, nullptr);
    return item ? item->GetText() : nullptr;
}

void FCOutline::SetStringValue(WCHAR* text, int notify) {
    // Only visible items are searched and the first match wins. Null or unmatched text sets the
    // value to -1.
    long v = -1, depth;
    for (OutlineItem* p = FirstOf(items); p; p = p->GetNextOutlineItem(&depth, 0))
        if (text && p->GetText() && UNIstrcmp(p->GetText(), text) == 0) {
            v = p->GetValue();
            break;
        }
    SetValue(v, notify);
}

// Counts the items of a list at every depth.
static long AllItems(const PCIList* list) {
    long n = 0;
    for (PCIListItem* p = list ? list->first : nullptr; p; p = p->next)
        n += 1 + AllItems(static_cast<OutlineItem*>(static_cast<FCTextItem*>(p)));
    return n;
}

void FCOutline::CalcGridRect(_FCRect* out) {
    *out = {bounds.x + leading.width, bounds.y + leading.height,
            bounds.width - trailing.width - gap.width - leading.width - 1,
            bounds.height - trailing.height - gap.height - leading.height - 1};
    // Hidden items count here but not in rows. After AdjustRows the height therefore shrinks only
    // for an empty list, where 0 items against 1 row take off one row.
    long n = AllItems(items);
    if (items && n < rows) out->height -= (rows - n) * (unit.height + gap.height);
}

// ---- drawing

void FCOutline::DrawRow(long row, OutlineItem* item, long indent, COLORREF textColour) {
    _FCRect cell;
    RCToRect(&cell, row, 0);
    cell.x += indent;
    // Set before the item draws, because OutlineItem::Draw picks no text colour. A disabled item
    // stays grey even when highlighted.
    displayContext->SetTextColor(item->IsEnabled() ? textColour : 0xC0C0C0);
    item->Draw(this, &cell);
}

void FCOutline::Draw(const _FCRect* update) {
    displayContext->SelectBrush(0, bgColor, 0);
    displayContext->FillRect(&bounds);
    displayContext->SelectPen(PS_SOLID, 1, leading.width ? 0x000000 : bgColor);
    displayContext->OutlineRect(&bounds);
    if ((gridFlags & FCGF_DRAWITEMS) && items) {
        COLORREF colour = IsEnabled() ? 0x000000 : 0xC0C0C0;
        long indent = 0, depth = 0, row = 0;
        int drawn = 0;
        for (OutlineItem* p = FirstOf(items); p; p = p->GetNextOutlineItem(&depth, 0), row++) {
            // Level changes must be added for rows outside the update area too, or later rows
            // would be indented wrongly; this is why the walk starts at the first item.
            indent += (box.width + 3) * depth;
            _FCRect cell, inter;
            RCToRect(&cell, row, 0);
            if (FCIntersectionRect(&cell, update, &inter)) {
                DrawRow(row, p, indent, colour);
                drawn = 1;
            } else if (drawn) {
                // Rows run downwards, so the first miss after a hit ends the work.
                break;
            }
        }
    }
    // The highlight paints over rows already drawn, and the focus rectangle must come after both.
    DrawSelect(nullptr);
    if (FirstResponder() == this && IsWindowActive()) UpdateFocusRect();
}

void FCOutline::DrawSelect(const _FCRect*) {
    long r, c;
    ValueToRC(&r, &c);
    if (!IsEnabled() || !(gridFlags & FCGF_SHOWSELECT) || r < 0 || c < 0) return;
    long indent = 0;
    long i = VisibleIndexOf(value, &indent);
    // This test catches a missing selection, since ValueToRC answers row 0 for it.
    if (!(gridFlags & FCGF_DRAWITEMS) || !items || i < 0) return;
    OutlineItem* item = VisibleAt(i, nullptr);
    _FCRect cell;
    RCToRect(&cell, i, 0);
    // The highlight starts where the text of an item without a bitmap does. With cell.x 0, a box
    // of 9 and an indent of 12 this is 28, the same as 12 + 14 + 2 in OutlineItem::Draw.
    long start = cell.x + box.width + indent + 7;
    _FCRect fill = {start, cell.y, cell.x + cell.width - start, cell.height};
    displayContext->SelectBrush(0, fc->HighlightColor(), 0);
    displayContext->FillRect(&fill);
    // The fill covered the text, so the row is drawn again in the highlight colour.
    DrawRow(i, item, indent, fc->HighlightTextColor());
    lastSelected = item;
    gridFlags |= FCGF_HIGHLIGHTDRAWN;
}

// Finds the row by the current value, so it must run before the value changes. If that item is now
// hidden, only the flag is cleared.
void FCOutline::ClearSelect() {
    if (!IsRealized() || !IsEnabled() || IsReadOnly() || !(gridFlags & FCGF_SHOWSELECT)) return;
    if (!(gridFlags & FCGF_HIGHLIGHTDRAWN)) return;
    long indent = 0;
    long i = VisibleIndexOf(value, &indent);
    if (i >= 0) {
        _FCRect cell;
        RCToRect(&cell, i, 0);
        // This draws outside Draw, so the focus is locked around it. The fill wipes the whole
        // cell, box included, and DrawRow restores both.
        LockFocus();
        displayContext->SelectBrush(0, bgColor, 0);
        displayContext->FillRect(&cell);
        DrawRow(i, VisibleAt(i, nullptr), indent, 0x000000);
        UnlockFocus();
    }
    gridFlags &= ~FCGF_HIGHLIGHTDRAWN;
}

void FCOutline::UpdateFocusRect() {
    if (!IsRealized()) return;
    long r, c;
    FocusValueToRC(&r, &c);
    _FCRect cell, visible;
    RCToRect(&cell, r, 0);
    if (FCIntersectionRect(&cell, &bounds, &visible)) DrawFocusRect(&visible);
}

// ---- mouse and keys

void FCOutline::InvalidateFrom(long row) {
    // Rows above the toggled one keep their place. The row itself is included because its box
    // changes.
    _FCRect cell;
    RCToRect(&cell, row, 0);
    _FCRect below = {bounds.x, cell.y, bounds.width, bounds.height - cell.y};
    if (scroll) scroll->Invalidate(nullptr);
    Invalidate(&below);
}

void FCOutline::ButtonDown(short button, const _FCPoint* p, short keys) {
    if ((gridFlags & FCGF_NOITEMS) || IsReadOnly()) return;
    _FCPoint at = *p;
    ConvertFromWindow(&at);
    long r, c, indent = 0;
    PointToRC(&at, &r, &c);
    OutlineItem* item = VisibleAt(r, &indent);
    _FCRect cell;
    RCToRect(&cell, r, 0);
    // With cell.x 0, an indent of 12 and a box of 9, x from 15 to 23 hits the box. Such a press
    // toggles without reaching the grid, so the selection stays; on a childless item it selects as
    // usual.
    if (item && item->HasChildren() && at.x > cell.x + indent + 2 && at.x < cell.x + indent + box.width + 3) {
        Toggle(item, !item->IsExpanded());
        InvalidateFrom(r);
        return;
    }
    FCGrid::ButtonDown(button, p, keys);
}

void FCOutline::ButtonDoubleClick(short button, const _FCPoint* p, short keys) {
    if ((gridFlags & FCGF_NOITEMS) || IsReadOnly()) return;
    // Sent before the hit test, so it also goes out for a double click past the last item.
    if (pci) event_manager.EvListDoubleClick(pci);
    _FCPoint at = *p;
    ConvertFromWindow(&at);
    long r, c;
    PointToRC(&at, &r, &c);
    OutlineItem* item = r >= 0 ? VisibleAt(r, nullptr) : nullptr;
    if (!item) {
        FCControl::ButtonDoubleClick(button, p, keys);
        return;
    }
    // A childless item is expanded every time, even when already marked so, and each time the
    // expand event is sent if there is a pci.
    Toggle(item, !(item->HasChildren() && item->IsExpanded()));
    InvalidateFrom(r);
}

int FCOutline::ExtKeyDown(FCKeyCode key, short keys) {
    if ((keys & FCKS_CTRL) || (!items && !GetBitmap())) return FCControl::ExtKeyDown(key, keys);
    if (key != FCK_LEFT && key != FCK_RIGHT) return FCGrid::ExtKeyDown(key, keys);
    long i = VisibleIndexOf(focusValue, nullptr);
    OutlineItem* item = i >= 0 ? VisibleAt(i, nullptr) : nullptr;
    // Left acts only on an expanded item and Right only on a collapsed one. The comparison relies
    // on IsExpanded returning exactly 0 or 1.
    if (item && item->HasChildren() && item->IsExpanded() == (key == FCK_LEFT)) {
        Toggle(item, key == FCK_RIGHT);
        InvalidateFrom(i);
    }
    // Both arrows count as handled even when nothing changed.
    return 1;
}
