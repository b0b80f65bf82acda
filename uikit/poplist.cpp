// The pop list: its list box, pop-up size, face text, keys and choices.
#include "poplist.h"

#include <new>

#include "facet.h"
#include "popuppage.h"
#include "popupview.h"
#include "unistr.h"

namespace {
// Shows the chosen item's text on a pop button and keeps a list box in the pop-up in step with it.
// The item list belongs to this object until CreatePopupControl builds the list box; after that
// the list box holds it and items only refers to it. Single choices, from callers, keys or the
// list box, go through TakeValue, which updates the face, then the client, then the behaviours;
// with checkable items ValueChanged does these steps itself. Cell, pop-up and list box sizes are
// derived from listArea.
enum { ARROW = 57, ARROW_DISABLED = 58, MULTI_ARROW = 70, MULTI_ARROW_DISABLED = 71 };
enum { IDS_AND_MORE = 155, IDS_NONE = 156 };

// The library's string `id` as internal text; the caller releases it.
WCHAR* LibraryText(int id) {
    // The platform string is released here once converted, so the caller has just the internal
    // text to release; a missing string gives null.
    char* plat = fc->LoadPlatString(id);
    if (!plat) return nullptr;
    WCHAR* text = fc->StrMgr()->GetIntFromPlat(plat, SM_OWN);
    fc->StrMgr()->ReleasePlatBuf(plat);
    return text;
}
}  // namespace

FCPopList::FCPopList(const _FCRect* r, long face, unsigned long controlId) : FCPopButton(r), faceHeight(face) {
    // The rectangle passed in describes the open list, while face is the height of the closed
    // button. A 120 by 200 rectangle gives a list area of 118 by 198, one pixel in on each side.
    listArea = {1, 1, r->width - 2, r->height - 2};
    id = controlId;
    _FCRect f = {r->x, r->y, r->width, face};
    FCView::SetFrame(&f);
    SetBitmapID(ARROW);
    SetDBitmapID(ARROW_DISABLED);
    SetBitmapLoc(FCBP_RIGHT | FCBP_INSET);
    SetTextLoc(FCTF_INSET);
    value = -1;
    SetOpaque(0);
}

FCPopList::~FCPopList() {
    // Without a list box the items are still ours.
    if (!list) FCDestroyItemList(items);
}

void FCPopList::SetMultiSelectOptions(int on) {
    SetBitmapID(on ? MULTI_ARROW : ARROW);
    SetDBitmapID(on ? MULTI_ARROW_DISABLED : ARROW_DISABLED);
    // With several choices allowed the pop-up has to stay open after each one. CreatePopupControl
    // reads FCPLF_MULTI when it builds the list box, so a later switch does not alter that list
    // box's own flags.
    if (popup) popup->SetPopupFlag(FCPF_CLOSEONCHOICE, !on);
    SetPopListFlag(FCPLF_MULTI, on);
}

void FCPopList::SetItemList(PCIList* l) {
    // An existing list box takes the new list over; before that the old list is destroyed here,
    // unless the same list is set again.
    if (list) {
        UpdateContentView(l);
        return;
    }
    if (items != l) FCDestroyItemList(items);
    items = l;
}

void FCPopList::CalcUnitSize(_FCSize* out) {
    FCTextItem* first = items ? static_cast<FCTextItem*>(items->first) : nullptr;
    if (!first) {
        *out = {listArea.width, fc->CharHeight()};
        return;
    }
    // The first item's size stands for every row, widened to at least the list area.
    long w = first->GetItemWidth(), h = first->GetItemHeight();
    if (w < listArea.width) w = listArea.width;
    // A height of 198 with 16-pixel rows fits 12, so 13 items need a scroll bar; a 17-pixel bar
    // then takes 16 off the width, 118 to 102. Before the list box exists the cell keeps its full
    // width, and UpdateContentView measures again.
    long fit = h > 0 ? listArea.height / h : 0;
    // A list taller than its area scrolls: the bar takes its width from the cell.
    if (list && fit >= 1 && fit < (long)items->count) w -= GetSystemMetrics(SM_CXVSCROLL) - 1;
    *out = {w, h};
}

void FCPopList::CalcPopupSize(_FCRect* out) {
    _FCSize cell;
    CalcUnitSize(&cell);
    long count = items ? (long)items->count : 0;
    // An empty list still opens one row high. With 16-pixel rows in a 198-pixel area, 5 items give
    // a height of 82 and 20 items give 12 rows and 194; the extra 2 are the border pixels.
    long shown = count ? count : 1;
    long fit = cell.height > 0 ? listArea.height / cell.height : 0;
    if (fit && fit < shown) shown = fit;
    *out = {listArea.x, listArea.y, listArea.width + 2, shown * cell.height + 2};
}

FCControl* FCPopList::CreatePopupControl() {
    FCPopupPageView* page = PopupPage();
    if (!page) return nullptr;
    _FCSize cell;
    CalcUnitSize(&cell);
    if (FCTextItem* first = items ? static_cast<FCTextItem*>(items->first) : nullptr) {
        first->SetWidth(cell.width);
        first->SetHeight(cell.height);
    }
    _FCRect area = listArea;
    // Cuts the area to whole rows: 198 with 16-pixel cells becomes 192.
    if (cell.height > 0) area.height -= area.height % cell.height;
    _FCPoint origin = {0, 0};
    unsigned short flags = ((plFlags & FCPLF_MULTI) ? 0x1 : 0) | ((plFlags & FCPLF_BITMASK) ? 0x2 : 0);
    list = new (std::nothrow) FCListBox(1, 1, &area, &cell, &origin, flags);
    if (!list || !list->ScrollList()) {
        // The pointer is reset because the other methods take a non-null list to mean that the
        // list box is ready.
        delete list;
        list = nullptr;
        return nullptr;
    }
    list->ScrollList()->SetBorders(0, 0, 0, 0);
    list->ScrollList()->SetBorderWidth(0);
    list->SetGridFlag(FCGF_SHOWSELECT, !(plFlags & FCPLF_MULTI));
    list->SetGridFlag(FCGF_HEIGHTLIMITED, 1);
    list->SetGridFlag(FCGF_SORTUP, (plFlags & FCPLF_SORTUP) != 0);
    list->SetGridFlag(FCGF_SORTDOWN, (plFlags & FCPLF_SORTDOWN) != 0);
    list->SetClient(page->Client());
    page->AddSubview(list->ScrollList());
    // Needs list to be set already, since it returns at once without one; it hands over the items
    // and gives the pop-up its real size.
    UpdateContentView(items);
    return list;
}

void FCPopList::UpdateContentView(PCIList* l) {
    if (!list) return;
    items = l;
    _FCSize cell;
    CalcUnitSize(&cell);
    if (FCTextItem* first = items ? static_cast<FCTextItem*>(items->first) : nullptr) {
        first->SetWidth(cell.width);
        first->SetHeight(cell.height);
    }
    if (items) list->SetItems(items, 1);
    _FCRect size;
    CalcPopupSize(&size);
    if (popup) {
        _FCRect pf;
        popup->GetFrame(&pf);
        // Only the size changes here; Pop computes the position each time it opens the view.
        _FCRect nf = {pf.x, pf.y, size.width, size.height};
        popup->SetFrame(&nf);
        if (FCView* page = popup->ContentView()) {
            _FCRect pr = {0, 0, size.width, size.height};
            page->SetFrame(&pr);
        }
    }
    _FCRect inner = {1, 1, size.width - 2, size.height - 2};
    list->SetFrame(&inner);
}

void FCPopList::UpdateContents() {
    if (list && (list->GridFlags() & FCGF_CHECKITEMS) && items) {
        WCHAR* face = nullptr;
        bool anyMixed = false;
        FCTextItem* firstMarked = nullptr;
        for (PCIListItem* p = items->first; p; p = p->next) {
            auto* t = static_cast<FCTextItem*>(p);
            if (t->IsMixed()) anyMixed = true;
            // Keeps the first marked item in list order, whose text stands for the whole selection
            // on the face.
            if (t->IsSelected() && !firstMarked) firstMarked = t;
        }
        // One mixed item is enough to blank the face, whatever else is marked.
        if (anyMixed) {
            SetText(nullptr, 1);
            return;
        }
        long marked = list->NumItemsChecked();
        if (marked == 0) {
            face = LibraryText(IDS_NONE);
            SetText(face, 1);
        } else if (marked == 1 || !firstMarked) {
            SetText(firstMarked ? firstMarked->GetText() : nullptr, 1);
        } else {
            WCHAR* more = LibraryText(IDS_AND_MORE);
            const WCHAR* first = firstMarked->GetText();
            long n1 = first ? UNIstrlen(first) : 0, n2 = more ? UNIstrlen(more) : 0;
            face = fc->StrMgr()->GetIntBuf(n1 + n2, SM_OWN);
            if (face) {
                // Starting from an empty string keeps the buffer valid when either part is
                // missing; without a first text n1 is 0 and the suffix starts the face.
                face[0] = 0;
                if (first) UNIstrcpy(face, first);
                if (more) UNIstrcpy(face + n1, more);
            }
            SetText(face, 1);
            if (more) fc->StrMgr()->ReleaseIntBuf(more);
        }
        // Set only on the paths that made a string here, so text borrowed from an item is not
        // released.
        if (face) fc->StrMgr()->ReleaseIntBuf(face);
        return;
    }
    if (list && list->IsMixed()) {
        SetText(nullptr, 1);
        return;
    }
    if (!items) return;
    // With duplicate values the first item wins; when none matches, the face is cleared below.
    for (PCIListItem* p = items->first; p; p = p->next) {
        auto* t = static_cast<FCTextItem*>(p);
        if (t->GetValue() == value) {
            SetText(t->GetText(), 1);
            return;
        }
    }
    SetText(nullptr, 1);
}

void FCPopList::RedrawFace() {
    if (!IsVisible()) return;
    Invalidate(nullptr);
    if (IsRealized()) Update();
}

void FCPopList::TakeValue(long v, int notify) {
    value = v;
    // The face is updated before the client hears of the value, so a client that looks back finds
    // both current. Behaviours do not depend on notify and can run for a silent change too.
    UpdateContents();
    if (notify && client) client->ValueChanged(this);
    if (MayRunValueBehaviors()) RunBehaviors(FCT_CHOSEN, (int)v, GetStringValue());
}

void FCPopList::SetValue(long v, int notify) {
    // Read-only refuses only changes with notify 1, the kind that keys and list choices make; a
    // caller passing another value can still set it.
    if (IsReadOnly() && notify == 1) return;
    TakeValue(v, notify);
    RedrawFace();
}

WCHAR* FCPopList::GetStringValue() { return list ? list->GetStringValue() : nullptr; }

void FCPopList::SetStringValue(WCHAR* text, int notify) {
    if (!list) CreateContentView();
    if (!list) return;
    // Passes 0 so that the list box stays silent: TakeValue notifies once with the value the text
    // resolved to.
    list->SetStringValue(text, 0);
    TakeValue(list->GetValue(), notify);
    RedrawFace();
}

PCIList* FCPopList::GetListValue() { return list ? list->GetListValue() : items; }

void FCPopList::SetListValue(PCIList* l, int notify) {
    if (!list) CreateContentView();
    if (list) list->SetListValue(l, notify);
}

void FCPopList::SetOptions(void* options) {
    value = -1;
    if (!list) CreateContentView();
    if (list) list->SetOptions(options);
}

void FCPopList::SetMixed(int on) {
    FCControl::SetMixed(on);
    // Only the face is blanked; value keeps its number.
    if (on) ClearPopper();
}

void FCPopList::ClearPopper() {
    SetText(nullptr, 1);
    RedrawFace();
}

void FCPopList::Refresh() {
    bool built = false;
    if (!list) {
        CreateContentView();
        built = list != nullptr;
    }
    // Read before the base refresh, so the later tests go by the need as it stood on entry.
    bool neededOptions = NeedsOptions() != 0;
    FCControl::Refresh();
    bool checks = list && (list->GridFlags() & FCGF_CHECKITEMS);
    if (checks) list->Refresh();
    // Fetched options may have replaced the list, so items and the sizes derived from it are taken
    // over again.
    if (neededOptions && list) UpdateContentView(list->GetListValue());
    if (built || checks || neededOptions) {
        UpdateContents();
        RedrawFace();
    }
    if (MayRunValueBehaviors()) RunBehaviors(FCT_CHOSEN, (int)value, GetStringValue());
}

void FCPopList::ValueChanged(FCControl* c) {
    if (!list || c != list) {
        FCPopButton::ValueChanged(c);
        return;
    }
    if (!(list->GridFlags() & FCGF_CHECKITEMS)) {
        // For a single choice the client is told about the pop list, not the list box. A read-only
        // pop list drops the choice here, because notify is 1.
        SetValue(list->GetValue(), 1);
        return;
    }
    UpdateContents();
    // The checks live in the list box and value does not change, so the client receives the list
    // box as the sender.
    if (client) client->ValueChanged(list);
    if (MayRunValueBehaviors()) RunBehaviors(FCT_CHOSEN, (int)value, GetStringValue());
    RedrawFace();
}

void FCPopList::RefreshRequest(FCControl* c) {
    FCPopButton::RefreshRequest(c);
    if (!list || c != list) return;
    // The list shows the pop list's font.
    list->SetFontSize(FontSize());
    if (const WCHAR* face = FontFace()) {
        // The list box is given a string of its own instead of sharing the buffer behind FontFace.
        WCHAR* copy = fc->StrMgr()->GetIntBuf(UNIstrlen(face), SM_OWN);
        if (copy) {
            UNIstrcpy(copy, face);
            list->SetFontName(copy);
        }
    }
    WORD a = FontAttributes();
    list->SetFontBold((a & FCFA_BOLD) != 0);
    list->SetFontUnderline((a & FCFA_UNDERLINE) != 0);
    list->SetFontItalic((a & FCFA_ITALIC) != 0);
    list->SetFontStrikethru((a & FCFA_STRIKETHRU) != 0);
    if (list->NeedsOptions()) UpdateContentView(list->GetListValue());
}

int FCPopList::ExtKeyDown(FCKeyCode key, short keys) {
    bool move = key == FCK_UP || key == FCK_DOWN || key == FCK_HOME || key == FCK_END;
    // Without a list box, with Ctrl held or with several choices allowed, the key is left to the
    // base button.
    if (!move || (keys & FCKS_CTRL) || (plFlags & FCPLF_MULTI) || !list) return FCPopButton::ExtKeyDown(key, keys);
    long count = items ? (long)items->count : 0;
    if (count == 0) return 1;
    long row = -1, column = 0;
    list->ValueToRC(&row, &column);
    long next = row;
    switch (key) {
    case FCK_UP:
        if (row < 0) return 1;
        next = row > 0 ? row - 1 : 0;
        break;
    case FCK_DOWN:
        // Among 5 items, Down goes from no row (-1) to 0 and from 4 stays at 4, while Up with no
        // row does nothing.
        next = row < 0 ? 0 : (row < count - 1 ? row + 1 : count - 1);
        break;
    case FCK_HOME:
        next = 0;
        break;
    default:
        next = count - 1;
        break;
    }
    list->RCToValue(next, 0);
    // Runs at the ends of the list as well, so the client can be notified again with an unchanged
    // value.
    SetValue(list->GetValue(), 1);
    return 1;
}

void FCPopList::FrameChanged() {
    // A resize may change the width but not the height. If setting the frame leads back here, the
    // heights already match and the correction is not repeated.
    if (frame.height != faceHeight) {
        _FCRect f = {frame.x, frame.y, frame.width, faceHeight};
        FCView::SetFrame(&f);
    }
    FCPopButton::FrameChanged();
    if (!popup || !list) return;
    _FCRect pf;
    popup->GetFrame(&pf);
    if (pf.width == frame.width - 2) return;
    // Keeps the constructor's rule of two pixels less than the frame: a 150-pixel button gives a
    // 148-pixel area and again a 150-pixel pop-up.
    listArea.width = frame.width - 2;
    UpdateContentView(items);
}
