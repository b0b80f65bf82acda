// The grid: cell geometry, the value modes, items from lists and options,
// drawing with the selection and the focus, choosing by mouse and keys.
#include "grid.h"

#include <new>

#include "drag.h"
#include "itemdrag.h"
#include "facet.h"
#include "geometry.h"
#include "keld.h"
#include "pcilist.h"
#include "propertyclient.h"
#include "sample.h"
#include "unistr.h"
#include "win/displaycontext.h"
#include "win/platform.h"

// Shows a control as rows and columns of equal cells and lets the user choose among them by mouse
// or keys. The layout rests on unit, gap, leading and trailing, from which cells, points and the
// total size are worked out. In item mode value is the value of the chosen item, without items it
// is the cell index, and in check mode it is the index of the current item while the items hold
// their own states. SetOptions or SetItems supplies the items. Mouse and keys move focusValue
// first and then commit through SetValue, which can tell the client.
FCGrid::FCGrid(long r, long c, const _FCSize* u, const _FCSize* g, const _FCPoint* origin, const _FCSize* lead,
               const _FCSize* trail, int checkItems, int bitMask)
    : FCControl(nullptr), rows(r), columns(c) {
    if (u) unit = *u;
    if (g) gap = *g;
    if (lead) leading = *lead;
    if (trail) trailing = *trail;
    _FCSize size;
    CalcSize(&size);
    _FCRect f = {origin ? origin->x : 0, origin ? origin->y : 0, size.width, size.height};
    FCView::SetFrame(&f);
    SetOpaque(0);
    bgColor = 0xFFFFFF;
    gridFlags = FCGF_SHOWSELECT | FCGF_REVERTOUTSIDE | (checkItems ? (unsigned long)FCGF_CHECKITEMS : 0ul) | (bitMask ? (unsigned long)FCGF_BITMASK : 0ul);
    focusValue = value;
    owner = fc->Module();
}

FCGrid::~FCGrid() {
    FCDestroyItemList(items);
    // Only a bitmap loaded from an id, or handed over with FCGF_OWNSBITMAP, is unloaded. Any other
    // one stays with whoever passed it to SetBitmap.
    if (bitmap && (bitmapId || (gridFlags & FCGF_OWNSBITMAP))) PS_UnloadBitmap(bitmap);
}

// ---- geometry

void FCGrid::CalcSize(_FCSize* out) const {
    // A gap goes with each cell and one more closes the row: 3 columns of unit 10 and gap 2 take
    // 12 * 3 + 2 = 38, plus leading and trailing.
    out->width = (unit.width + gap.width) * columns + leading.width + trailing.width + gap.width;
    out->height = (unit.height + gap.height) * rows + leading.height + trailing.height + gap.height;
}

void FCGrid::RCToRect(_FCRect* out, long row, long column) const {
    out->x = (unit.width + gap.width) * column + leading.width;
    out->y = (unit.height + gap.height) * row + leading.height;
    // The rectangle takes in the gap on both sides, so neighbours overlap by one gap: with unit 10
    // and gap 2, cells start 12 apart and are 14 wide.
    out->width = unit.width + 2 * gap.width;
    out->height = unit.height + 2 * gap.height;
}

// The results are not checked against rows and columns, so a point past the last cell gives a
// column past the end; ButtonDown clamps to CalcGridRect first. A zero step gives 0 instead of a
// division by zero.
void FCGrid::PointToRC(const _FCPoint* p, long* row, long* column) const {
    long h = unit.height + gap.height, w = unit.width + gap.width;
    *row = h ? (p->y - leading.height) / h : 0;
    *column = w ? (p->x - leading.width) / w : 0;
}

// The extra 1 is there because FCClampPoint includes the far edge. For 3 columns of step 12 and
// gap 2 in a width of 38, the last x is 35, and 35 / 12 is still column 2; 36 would be column 3.
void FCGrid::CalcGridRect(_FCRect* out) {
    *out = {bounds.x + leading.width, bounds.y + leading.height,
            bounds.width - trailing.width - gap.width - leading.width - 1,
            bounds.height - trailing.height - gap.height - leading.height - 1};
    // With fewer items than rows the area ends below the last item, counting one item to a row: 3
    // items in 5 rows of step 20 take 40 off the height.
    if (items && ItemCount() < rows) out->height -= (rows - ItemCount()) * (unit.height + gap.height);
}

void FCGrid::SetGridFrame(const _FCRect* r) {
    FCView::SetFrame(r);
    long h = unit.height + gap.height, w = unit.width + gap.width;
    // The reverse of CalcSize: a width of 38 with gap 2 and step 12 gives (38 - 2) / 12 = 3
    // columns. Space for part of a cell is not counted, and at least one row and column remain.
    rows = h ? (r->height - leading.height - trailing.height - gap.height) / h : 1;
    columns = w ? (r->width - trailing.width - leading.width - gap.width) / w : 1;
    if (rows < 1) rows = 1;
    if (columns < 1) columns = 1;
    SetScrollerRange(0, 0);
}

// Here the counts lead and the size follows, while SetGridFrame takes the size and derives the
// counts.
void FCGrid::SetRowsColumns(long r, long c) {
    rows = r;
    columns = c;
    _FCSize size;
    CalcSize(&size);
    SizeBy(size.width - bounds.width, size.height - bounds.height);
    SetScrollerRange(0, 0);
}

// Both arguments are ignored. The ranges are counted in cells, not pixels, and matter only while
// the grid is the document view of a clip view, which is then told to adjust.
void FCGrid::SetScrollerRange(long, long) {
    if (!Flag(FCVF_DOCVIEW)) return;
    hRange = columns;
    vRange = rows;
    if (auto* clip = dynamic_cast<FCClipView*>(superview)) clip->DocViewFrameChanged();
}

void FCGrid::SetFontSize(short points) {
    if (points == FontSize()) return;
    FCControl::SetFontSize(points);
    // Read after the base class has taken the new size. The frame is then sized for the present
    // counts, so that SetGridFrame arrives at the same rows and columns.
    if (FontCharHeight() > 0) unit.height = FontCharHeight();
    _FCSize size;
    CalcSize(&size);
    _FCRect f = {frame.x, frame.y, size.width, size.height};
    SetGridFrame(&f);
}

void FCGrid::IndexToRC(long index, long* row, long* column) const {
    // A negative index means no cell and gives -1, -1, which the drawing code skips. Otherwise
    // cells count along the rows: index 7 in 3 columns is row 2, column 1.
    if (columns == 0 || index < 0) {
        *row = *column = index < 0 ? -1 : 0;
        return;
    }
    *row = index / columns;
    *column = index - *row * columns;
}

// ---- items

FCItem* FCGrid::ItemAt(long index) const {
    return items && index >= 0 ? static_cast<FCItem*>(items->GetNthItem((unsigned long)index)) : nullptr;
}

// When several items share a value the first one wins; -1 means that none has it.
long FCGrid::IndexOfValue(long v) const {
    long i = 0;
    for (PCIListItem* p = items ? items->first : nullptr; p; p = p->next, i++)
        if (static_cast<FCItem*>(p)->GetValue() == v) return i;
    return -1;
}

void FCGrid::SetItems(PCIList* list, int resize) {
    FC_ASSERT(list != nullptr, "pItemList");
    // The grid owns its list, so the old one is destroyed here, unless the same list is being set
    // again after a change.
    if (items != list) FCDestroyItemList(items);
    items = list;
    SetGridFlag(FCGF_NOITEMS, list->count == 0);
    if (resize && list->count > 0) {
        // A last row partly filled still shows its items.
        long r = columns ? ((long)list->count + columns - 1) / columns : 1;
        rows = r < minRows ? minRows : r;
        FCItem* first = static_cast<FCItem*>(list->first);
        // Cells are all of one size, and the first item decides it.
        unit = {first->GetItemWidth(), first->GetItemHeight()};
        _FCSize size;
        CalcSize(&size);
        _FCRect f = {frame.x, frame.y, size.width, size.height};
        SetGridFrame(&f);
    }
    // An emptied grid is redrawn at once, so that the old items do not stay on the screen.
    if (list->count == 0 && IsRealized()) Display(nullptr);
}

// Only a notify of exactly 1 is refused on a read-only grid and reported to the client. The
// behaviours receive the list pointer itself as their value.
void FCGrid::SetListValue(PCIList* list, int notify) {
    if (IsReadOnly() && notify == 1) return;
    SetItems(list, 1);
    if (notify == 1 && client) client->ValueChanged(this);
    if (MayRunValueBehaviors()) RunBehaviors(FCT_VALUESET, (int)(long)list, GetStringValue());
}

void FCGrid::SetOptions(void* options) {
    const FCOptionsHeader* head = static_cast<const FCOptionsHeader*>(options);
    SetGridFlag(FCGF_HEIGHTLIMITED, (head->flags & FCOF_HEIGHTLIMITED) != 0);
    if (head->bitmap) {
        // SetBitmap looks at FCGF_OWNSBITMAP to decide about the old bitmap, so the flag for the
        // new one may only be set afterwards.
        SetBitmap(head->bitmap);
        SetGridFlag(FCGF_OWNSBITMAP, (head->flags & FCOF_OWNBITMAPS) != 0);
    }
    owner = head->bitmapOwner ? head->bitmapOwner : fc->Module();
    if (head->count <= 0) {
        SetGridFlag(FCGF_NOITEMS, 1);
        SetValue(head->value, 0);
        return;
    }
    int multi = (head->flags & FCOF_MULTI) != 0;
    unsigned short order = (gridFlags & FCGF_SORTUP) ? PCIL_ASCENDING : (gridFlags & FCGF_SORTDOWN) ? PCIL_DESCENDING : 0;
    // A sorted list places each item by its text as it is added.
    iPCIList* list = new (std::nothrow) iPCIList((unsigned short)(order | (multi ? PCIL_MULTI : 0)));
    if (!list) return;
    const BYTE* cursor = static_cast<const BYTE*>(options) + sizeof(FCOptionsHeader);
    for (long i = 0; i < head->count; i++)
        if (FCTextItem* item = FCReadOptionItem(&cursor, i, multi, (head->flags & FCOF_OWNBITMAPS) != 0))
            list->Append(item);
    SetValue(head->value, 0);
    // Must come before SetItems, which takes the cell size from the first item.
    UpdateItemWidth(list);
    SetItems(list, 1);
}

void FCGrid::UpdateItemWidth(PCIList* list) {
    auto* first = list ? static_cast<FCTextItem*>(list->first) : nullptr;
    if (!first) return;
    long width = -1;
    FCView* clip = Flag(FCVF_DOCVIEW) ? superview : nullptr;
    auto* scroll = clip ? dynamic_cast<FCScrollView*>(clip->Superview()) : nullptr;
    if ((gridFlags & FCGF_ITEMWIDTHFOLLOWS) && scroll) {
        _FCRect f;
        scroll->GetFrame(&f);
        long b = scroll->BorderWidth();
        long inner = f.width - 2 * b, high = f.height - 2 * b;
        if (!((gridFlags & FCGF_WIDEITEMS) && first->GetItemWidth() > inner)) {
            width = inner;
            // Items too tall together will need the vertical scroller, so its width is left free:
            // 10 items of height 20 need 200, more than an inner height of 150.
            if (first->GetItemHeight() * (long)list->count > high) width -= scroll->GetVScrollerWidth();
        }
    }
    // Every item takes the width, so that an item taken out keeps it too.
    if (width >= 0)
        for (PCIListItem* p = list->first; p; p = p->next) static_cast<FCTextItem*>(p)->SetWidth(width);
    // With a bitmap the cell is its even share of the picture, replacing the width found above.
    // Setting the first item is enough, as SetItems reads only that one.
    if (HBITMAP b = GetBitmap()) {
        _FCSize s = {0, 0};
        PS_GetBitmapSize(&s, b);
        first->SetWidth(columns ? s.width / columns : s.width);
        first->SetHeight(rows ? s.height / rows : s.height);
    }
}

long FCGrid::NumItemsChecked() const {
    long n = 0;
    for (PCIListItem* p = items->first; p; p = p->next) n += static_cast<FCItem*>(p)->IsSelected();
    return n;
}

// Puts an index outside the list back to 0 and stores it, so value names an existing item
// afterwards unless the list is empty.
FCItem* FCGrid::CurrentCheckItem() {
    if (value < 0 || value >= ItemCount()) value = 0;
    return ItemAt(value);
}

// ---- values

unsigned long FCGrid::GetId() {
    // With single check items the current item's value stands in for the id. Refresh relies on
    // this: it steps value through the items so that each request goes out under that item's own
    // id.
    if (CheckMode() && !(gridFlags & FCGF_BITMASK) && valueType != FCVT_LIST)
        if (FCItem* item = CurrentCheckItem()) return (unsigned long)item->GetValue();
    return id;
}

long FCGrid::GetPropertyId() {
    if (CheckMode() && !(gridFlags & FCGF_BITMASK) && valueType != FCVT_LIST)
        if (FCItem* item = CurrentCheckItem()) return item->GetValue();
    return propertyId;
}

long FCGrid::GetValue() {
    if (!CheckMode()) return value;
    if (gridFlags & FCGF_BITMASK) {
        // Bit i is the state of item i, so items 0 and 2 selected give 1 + 4 = 5. Items after the
        // 32nd have no bit and are left out.
        long mask = 0, i = 0;
        for (PCIListItem* p = items ? items->first : nullptr; p && i < 32; p = p->next, i++)
            if (static_cast<FCItem*>(p)->IsSelected()) mask |= 1L << i;
        return mask;
    }
    FCItem* item = CurrentCheckItem();
    return item ? item->IsSelected() : 0;
}

void FCGrid::SetValue(long v, int notify) {
    // A read-only grid refuses only changes that notify; a silent call still sets the value.
    if (notify && IsReadOnly()) return;
    if (!CheckMode()) {
        focusValue = v;
        FCControl::SetValue(v, notify);
        return;
    }
    if (gridFlags & FCGF_BITMASK) {
        long i = 0;
        // Every item covered by the mask is written, not just those with a set bit: 5 selects
        // items 0 and 2 and deselects the others.
        for (PCIListItem* p = items ? items->first : nullptr; p && i < 32; p = p->next, i++)
            static_cast<FCItem*>(p)->Select((v >> i) & 1);
    } else if (FCItem* item = CurrentCheckItem()) {
        item->Select(v != 0);
    }
    if (notify && client) client->ValueChanged(this);
}

void FCGrid::SetMixed(int on) {
    if (CheckMode() && !(gridFlags & FCGF_BITMASK)) {
        if (FCItem* item = CurrentCheckItem()) item->Mixed(on);
        return;
    }
    FCControl::SetMixed(on);
}

WCHAR* FCGrid::GetStringValue() {
    if (!items || !items->first) return nullptr;
    // A value that no item has yields the text of the first item, not null.
    long i = IndexOfValue(value);
    return static_cast<FCTextItem*>(ItemAt(i < 0 ? 0 : i))->GetText();
}

void FCGrid::SetStringValue(WCHAR* text, int notify) {
    FC_ASSERT(items != nullptr, "pItemList != NULL");
    for (PCIListItem* p = items->first; text && p; p = p->next) {
        FCTextItem* t = static_cast<FCTextItem*>(p);
        if (t->GetText() && UNIstrcmp(t->GetText(), text) == 0) {
            SetValue(t->GetValue(), notify);
            return;
        }
    }
    // Reached for a null text or one that no item matches. Equal texts resolve to the first item
    // in the list.
    SetValue(-1, notify);
}

void FCGrid::ValueToRC(long* row, long* column) {
    IndexToRC(ItemMode() ? IndexOfValue(value) : value, row, column);
}

void FCGrid::FocusValueToRC(long* row, long* column) {
    if (!ItemMode()) {
        IndexToRC(focusValue, row, column);
        return;
    }
    long i = IndexOfValue(focusValue);
    // A mixed control has no matching item, so the focus is moved to the first one and stays
    // there, giving the keys a place to start from.
    if (i < 0 && IsMixed() && items->first) {
        i = 0;
        focusValue = static_cast<FCItem*>(items->first)->GetValue();
    }
    IndexToRC(i, row, column);
}

void FCGrid::RCToValue(long row, long column) {
    long index = columns * row + column;
    if (!ItemMode()) {
        value = index;
        return;
    }
    // A cell past the last item leaves value as it was, since there is nothing to choose.
    if (FCItem* item = ItemAt(index)) value = item->GetValue();
}

void FCGrid::RCToFocusValue(long row, long column) {
    long index = columns * row + column;
    if (!ItemMode()) {
        focusValue = index;
        return;
    }
    if (FCItem* item = ItemAt(index)) focusValue = item->GetValue();
}

void FCGrid::CheckItem(long index) {
    // The item becomes current even if it is disabled or the grid is read-only; only its state is
    // then left alone.
    value = focusValue = index;
    FCItem* item = ItemAt(index);
    if (!item || !item->IsEnabled() || IsReadOnly()) return;
    SetMixed(0);
    item->Select(!item->IsSelected());
    if (IsRealized()) {
        LockFocus();
        DrawItem(index, 0x000000);
        UnlockFocus();
    }
    // The item already has this state, so setting it again changes nothing, but SetValue is what
    // tells the client.
    SetValue((gridFlags & FCGF_BITMASK) ? GetValue() : item->IsSelected(), 1);
}

// ---- bitmap

HBITMAP FCGrid::GetBitmap() {
    // Loaded on first use, so setting an id costs nothing until the grid is drawn or measured.
    if (!bitmap && bitmapId) bitmap = PS_LoadBitmap(owner, bitmapId);
    return bitmap;
}

void FCGrid::SetBitmapID(long newId) {
    if (newId != bitmapId && bitmap && (bitmapId || (gridFlags & FCGF_OWNSBITMAP))) {
        PS_UnloadBitmap(bitmap);
        bitmap = nullptr;
    }
    bitmapId = newId;
}

void FCGrid::SetBitmap(HBITMAP b) {
    if (bitmap && (bitmapId || (gridFlags & FCGF_OWNSBITMAP))) PS_UnloadBitmap(bitmap);
    bitmapId = 0;
    bitmap = b;
}

// ---- drawing

void FCGrid::DrawItem(long index, COLORREF textColour) {
    // Draws through displayContext, so calls from outside Draw have to be enclosed in LockFocus
    // and UnlockFocus, as CheckItem does.
    FCItem* item = ItemAt(index);
    if (!item) return;
    long r, c;
    IndexToRC(index, &r, &c);
    _FCRect cell;
    RCToRect(&cell, r, c);
    displayContext->SetTextColor(item->IsEnabled() ? textColour : 0xC0C0C0);
    item->Draw(this, &cell);
}

void FCGrid::Draw(const _FCRect* update) {
    if (HBITMAP b = GetBitmap()) {
        displayContext->DisplayBitmap(b, &bounds, (gridFlags & FCGF_DRAWITEMS) ? 1 : 2);
    } else {
        displayContext->SelectBrush(0, bgColor, 0);
        displayContext->FillRect(&bounds);
        // Without a leading margin the outline takes the background colour and so does not show.
        displayContext->SelectPen(PS_SOLID, 1, leading.width ? 0x000000 : bgColor);
        displayContext->OutlineRect(&bounds);
    }
    if ((gridFlags & FCGF_DRAWITEMS) && items && !(gridFlags & FCGF_NOITEMS)) {
        for (long i = 0; i < ItemCount(); i++) {
            long r, c;
            IndexToRC(i, &r, &c);
            _FCRect cell, inter;
            RCToRect(&cell, r, c);
            // Only items whose cell touches the update area are drawn; the selection and focus
            // that follow are not limited this way.
            if (FCIntersectionRect(&cell, update, &inter)) DrawItem(i, 0x000000);
        }
    }
    _FCRect cell;
    long r, c;
    ValueToRC(&r, &c);
    RCToRect(&cell, r, c);
    DrawSelect(&cell);
    if (FirstResponder() == this && IsWindowActive()) UpdateFocusRect();
}

// The argument is ignored: the cell comes from value, so value must be current before the call.
// FCGF_HIGHLIGHTDRAWN records that a highlight is on the screen, which ClearSelect needs to know.
void FCGrid::DrawSelect(const _FCRect*) {
    long r, c;
    ValueToRC(&r, &c);
    if (!IsEnabled() || !(gridFlags & FCGF_SHOWSELECT) || r < 0 || c < 0) return;
    _FCRect cell;
    RCToRect(&cell, r, c);
    if (gridFlags & FCGF_HIGHLIGHT) {
        if ((gridFlags & FCGF_DRAWITEMS) && items) {
            displayContext->SelectBrush(0, fc->HighlightColor(), 0);
            displayContext->FillRect(&cell);
            DrawItem(IndexOfValue(value), fc->HighlightTextColor());
        } else {
            displayContext->InvertRect(&cell);
        }
        gridFlags |= FCGF_HIGHLIGHTDRAWN;
    } else {
        displayContext->InvertBorder(&cell);
    }
}

// Finds the cell from value and therefore has to run before value changes. The border is removed
// by inverting it a second time; a highlight is undone only if it was recorded as drawn, as
// inverting otherwise would put one on.
void FCGrid::ClearSelect() {
    long r, c;
    ValueToRC(&r, &c);
    if (!IsRealized() || !IsEnabled() || IsReadOnly() || !(gridFlags & FCGF_SHOWSELECT) || r < 0 || c < 0) return;
    _FCRect cell;
    RCToRect(&cell, r, c);
    LockFocus();
    if (!(gridFlags & FCGF_HIGHLIGHT)) {
        displayContext->InvertBorder(&cell);
    } else if (gridFlags & FCGF_HIGHLIGHTDRAWN) {
        if ((gridFlags & FCGF_DRAWITEMS) && items) {
            displayContext->SelectBrush(0, bgColor, 0);
            displayContext->FillRect(&cell);
            DrawItem(IndexOfValue(value), 0x000000);
        } else {
            displayContext->InvertRect(&cell);
        }
        gridFlags &= ~FCGF_HIGHLIGHTDRAWN;
    }
    UnlockFocus();
}

// The same call puts the focus rectangle on and takes it off, so callers run it once before
// focusValue changes and once after. In check mode the item handles its own rectangle.
void FCGrid::UpdateFocusRect() {
    if (!IsRealized()) return;
    if (CheckMode() && (focusValue < 0 || focusValue >= ItemCount())) focusValue = 0;
    long r, c;
    FocusValueToRC(&r, &c);
    if (r < 0 || c < 0) return;
    _FCRect cell, visible;
    RCToRect(&cell, r, c);
    if (CheckMode()) {
        if (FCItem* item = ItemAt(focusValue)) item->UpdateFocusRect(this, &cell);
        return;
    }
    if (FCIntersectionRect(&cell, &bounds, &visible)) DrawFocusRect(&visible);
}

void FCGrid::ToggleFocus() {
    if (IsRealized() && IsWindowActive()) UpdateFocusRect();
}

// ---- mouse and keys

namespace {
enum ListEvent { LE_SELCHANGE, LE_CHANGE, LE_DOUBLECLICK };
// List events go to the wrapper of a list box or combo box only.
void RaiseList(FCView* v, ListEvent e) {
    iPCIWindow* w = v->PCI();
    if (!w || (w->GetInterfaceType() != KI_LISTBOX && w->GetInterfaceType() != KI_COMBOBOX)) return;
    if (e == LE_SELCHANGE) event_manager.EvListSelChange(w);
    else if (e == LE_DOUBLECLICK) event_manager.EvListDoubleClick(w);
    else event_manager.EvListChange(w);
}
}  // namespace

void FCGrid::ButtonDoubleClick(short button, const _FCPoint* p, short keys) {
    RaiseList(this, LE_DOUBLECLICK);
    FCControl::ButtonDoubleClick(button, p, keys);
}

void FCGrid::ButtonDown(short, const _FCPoint* p, short) {
    if (gridFlags & FCGF_NOITEMS) return;
    int forced = 0;
    if (IsMixed() && !IsReadOnly()) {
        SetMixed(0);
        forced = 1;
    }
    ToggleFocus();
    _FCRect area;
    CalcGridRect(&area);
    _FCPoint at = *p;
    ConvertFromWindow(&at);
    FCClampPoint(&at, &area);
    long r, c;
    if (CheckMode()) {
        if (!items || !items->first) return;
        PointToRC(&at, &r, &c);
        long index = columns * r + c;
        if (index >= ItemCount()) return;
        CheckItem(index);
        ToggleFocus();
        RaiseList(this, LE_SELCHANGE);
        return;
    }
    // Kept to restore the old choice when the pointer ends outside or the press turns out to have
    // carried an item.
    long start = value;
    focusValue = start;
    // No selection is -1, -1, so starting at -2 keeps the first call of track from being taken for
    // a repeat.
    long lastR = -2, lastC = -2;
    int outside = 0;
    auto track = [&](const _FCPoint* pt, int clampedOut) {
        outside = clampedOut;
        long nr, nc;
        PointToRC(pt, &nr, &nc);
        // Outside the area the grid goes back to the cell selected at the press, and the repeat
        // test below then compares against that cell.
        if (outside && (gridFlags & FCGF_REVERTOUTSIDE)) IndexToRC(ItemMode() ? IndexOfValue(start) : start, &nr, &nc);
        if (nr == lastR && nc == lastC && !forced) return;
        forced = 0;
        lastR = nr;
        lastC = nc;
        // Must run before value moves on, because it finds the cell to clean through value.
        ClearSelect();
        if (outside && (gridFlags & FCGF_REVERTOUTSIDE)) {
            value = focusValue = start;
        } else {
            RCToFocusValue(nr, nc);
            // value follows the pointer while tracking, so that DrawSelect and GetStringValue work
            // on the cell under it. It returns to start before the choice is committed.
            value = focusValue;
        }
        if (!IsReadOnly() && IsRealized()) {
            LockFocus();
            DrawSelect(nullptr);
            UnlockFocus();
        }
        if (client) client->ValueChanging(this);
        RunBehaviors(FCT_TRACKING, focusValue, GetStringValue());
    };
    FCDrag* drag = NewTrackingDrag(&area);
    if (!drag) return;
    track(&at, 0);
    int clamped = 0;
    while (drag->GetPoint(&at, &clamped)) track(&at, clamped);
    // Asked before the delete, since the drag object is gone afterwards.
    auto* itemDrag = dynamic_cast<FCItemDrag*>(drag);
    bool carried = itemDrag && itemDrag->CarriesItem();
    delete drag;  // an item drag drops here
    ToggleFocus();
    if (carried) {
        // The press moved an item: it chose nothing.
        value = focusValue = start;
        return;
    }
    // Released outside: track has already put value and focusValue back, so nothing is chosen and
    // no list event is raised.
    if (outside && (gridFlags & FCGF_REVERTOUTSIDE)) return;
    long chosen = focusValue;
    // The FCT_CHOOSING behaviours thus still get the old text beside the new value, and SetValue
    // starts from the old value. FCT_CHOSEN runs after the change.
    value = start;
    RunBehaviors(FCT_CHOOSING, chosen, GetStringValue());
    SetValue(chosen, 1);
    RunBehaviors(FCT_CHOSEN, chosen, GetStringValue());
    RaiseList(this, LE_SELCHANGE);
}

void FCGrid::SetVisible(int on) {
    // Only the lowest bit of the argument counts, and an unchanged state returns before anything
    // is touched.
    if ((IsVisible() != 0) == ((on & 1) != 0)) return;
    FCControl::SetVisible(on);
    if (!Flag(FCVF_DOCVIEW)) return;
    // A document view sits in a clip view inside a scroll view, so the scroll view two levels up
    // is shown or hidden along with it.
    FCView* clip = superview;
    if (FCView* scroll = clip ? clip->Superview() : nullptr) scroll->SetVisible(on);
}

void FCGrid::SetEnabled(int on) {
    // With single check items only the current item changes.
    if (CheckMode() && !(gridFlags & FCGF_BITMASK) && valueType != FCVT_LIST) {
        if (FCItem* item = ItemAt(value)) item->SetEnabled(on);
        return;
    }
    FCControl::SetEnabled(on);
    for (PCIListItem* p = items ? items->first : nullptr; p; p = p->next) static_cast<FCItem*>(p)->SetEnabled(on);
}

void FCGrid::Refresh() {
    if (!CheckMode()) {
        FCControl::Refresh();
        long r = 0, c = 0;
        ValueToRC(&r, &c);
        _FCRect cell;
        // With no selection the first cell is scrolled into view.
        RCToRect(&cell, r < 0 ? 0 : r, c < 0 ? 0 : c);
        ScrollToVisible(&cell);
        focusValue = value;
        if (NeedsOptions()) Invalidate(nullptr);
        return;
    }
    if (!client) return;
    if (valueType == FCVT_LIST || (gridFlags & FCGF_BITMASK)) {
        client->RefreshRequest(this);
        Invalidate(nullptr);
        return;
    }
    // The options are the grid's own property; each item then asks for its own.
    if (NeedsOptions()) FCFetchOptions(this, propertyId);
    // The option flags are set aside while the items are asked one by one, so that these requests
    // run without them, and are put back after the loop.
    unsigned long needs = controlFlags & (FCCF_NEEDSOPTIONS | FCCF_NEEDSOPTIONSONCE);
    controlFlags &= ~needs;
    bool marked = false;
    long n = ItemCount();
    for (long i = 0; i < n; i++) {
        FCItem* item = ItemAt(i);
        if (!item) break;
        int selected = item->IsSelected(), mixed = item->IsMixed();
        // Makes item i the current one, so that GetId and GetPropertyId answer for it and a
        // SetValue that comes back reaches it.
        value = i;
        client->RefreshRequest(this);
        // Compared with the state before the request, so that a refresh that changes nothing
        // causes no repaint.
        if (item->IsSelected() != selected || item->IsMixed() != mixed) marked = true;
    }
    controlFlags |= needs;
    focusValue = 0;
    if (!marked) return;
    Invalidate(nullptr);
    if (Flag(FCVF_DOCVIEW) && superview && superview->Superview()) superview->Superview()->Invalidate(nullptr);
}

FCDrag* FCGrid::NewTrackingDrag(const _FCRect* area) { return new (std::nothrow) FCDrag(this, area, 0); }

int FCGrid::ExtKeyDown(FCKeyCode key, short keys) {
    // Ctrl combinations, and a grid with neither items nor a bitmap, leave the key to the base
    // class.
    if ((keys & FCKS_CTRL) || (!items && !GetBitmap())) return FCControl::ExtKeyDown(key, keys);
    if (CheckMode() && (focusValue < 0 || focusValue >= ItemCount())) focusValue = 0;
    long r, c;
    FocusValueToRC(&r, &c);
    long nr = r, nc = c;
    switch (key) {
    case FCK_RETURN:
    case FCK_SPACE:
        // Answers 1, so the key counts as handled although nothing is chosen.
        if (IsReadOnly()) return 1;
        SetMixed(0);
        if (CheckMode()) {
            CheckItem(focusValue);
            RaiseList(this, LE_SELCHANGE);
            return 1;
        }
        RunBehaviors(FCT_CHOOSING, focusValue, GetStringValue());
        ToggleFocus();
        ClearSelect();
        SetValue(focusValue, 1);
        if (IsRealized()) {
            LockFocus();
            DrawSelect(nullptr);
            UnlockFocus();
        }
        if (MayRunValueBehaviors()) RunBehaviors(FCT_CHOSEN, value, GetStringValue());
        ToggleFocus();
        RaiseList(this, LE_SELCHANGE);
        return 1;
    case FCK_LEFT:
        // In a single column left and right step through the rows instead; with a single row up
        // and down likewise step through the columns.
        if (columns == 1) nr = r > 0 ? r - 1 : r;
        else nc = c > 0 ? c - 1 : c;
        break;
    case FCK_RIGHT:
        if (columns == 1) nr = r < rows - 1 ? r + 1 : r;
        else nc = c < columns - 1 ? c + 1 : c;
        break;
    case FCK_UP:
        if (rows == 1) nc = c > 0 ? c - 1 : c;
        else nr = r > 0 ? r - 1 : r;
        break;
    case FCK_DOWN:
        if (rows == 1) nc = c < columns - 1 ? c + 1 : c;
        else nr = r < rows - 1 ? r + 1 : r;
        break;
    case FCK_HOME: nr = nc = 0; break;
    case FCK_END:
        nr = rows - 1;
        nc = columns - 1;
        break;
    case FCK_PAGEUP:
    case FCK_PAGEDOWN: {
        // A page of a list in a scroll view: the rows its clip shows, less one.
        if (!Flag(FCVF_DOCVIEW) || !superview) return FCControl::ExtKeyDown(key, keys);
        _FCRect seen;
        superview->GetBounds(&seen);
        // A clip 100 high with a unit height of 20 shows 5 rows, so a page is 4 and one row stays
        // in view. The target is then held within 0 and rows - 1.
        long page = unit.height > 0 ? seen.height / unit.height - 1 : 1;
        if (page < 1) page = 1;
        nr = key == FCK_PAGEUP ? r - page : r + page;
        if (nr > rows - 1) nr = rows - 1;
        if (nr < 0) nr = 0;
        break;
    }
    default: return FCControl::ExtKeyDown(key, keys);
    }
    // Moving the focus leaves value alone; Return or Space commits it. The old rectangle is taken
    // off while focusValue still names its cell and before scrolling, and the new one is drawn
    // after both.
    if (nr != r || nc != c) {
        RaiseList(this, LE_CHANGE);
        ToggleFocus();
        _FCRect cell;
        RCToRect(&cell, nr, nc);
        ScrollToVisible(&cell);
        RCToFocusValue(nr, nc);
        if (IsRealized() && IsWindowActive()) {
            UpdateFocusRect();
            if (client) client->ValueChanging(this);
            RunBehaviors(FCT_TRACKING, focusValue, GetStringValue());
        }
    }
    return 1;
}
