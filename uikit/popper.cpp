// The popper: its grid pop-up, sizes and face.
#include "popper.h"

#include <new>

#include "facet.h"
#include "popuppage.h"
#include "popupview.h"
#include "unistr.h"
#include "win/displaycontext.h"
#include "win/platform.h"

namespace {
enum { ARROW = 57, ARROW_DISABLED = 58 };
}  // namespace

// The frame covers the face and the pop-up together: its top part becomes the button's own frame
// and the rest only gives popupArea its height. A frame 120 high with a face of 20 leaves
// popupArea.height at 100, which CalcPopupSize uses as the height limit.
FCPopper::FCPopper(const _FCRect* r, long face) : FCPopButton(r) {
    _FCRect f = {r->x, r->y, r->width, face};
    FCView::SetFrame(&f);
    popupArea = {r->x, r->y, r->width, r->height - face};
    SetBitmapID(ARROW);
    SetDBitmapID(ARROW_DISABLED);
    SetBitmapLoc(FCBP_RIGHT | FCBP_INSET);
    SetOpaque(0);
    // -1 stands for no choice; DrawContents then cuts no cell out of the grid's bitmap.
    value = -1;
}

FCPopper::~FCPopper() {
    if ((popperFlags & FCPOP_OWNSCHOICE) && choiceBitmap) PS_UnloadBitmap(choiceBitmap);
    if (choiceText) fc->StrMgr()->ReleaseIntBuf(choiceText);
    if (!grid) FCDestroyItemList(items);
}

void FCPopper::SetPopupRowsCols(long r, long c) {
    rows = r;
    columns = c;
}

void FCPopper::SetGridBitmap(HINSTANCE module, long id) {
    bitmapModule = module;
    bitmapId = id;
}

void FCPopper::SetItemList(PCIList* list) {
    if (grid) {
        grid->SetItems(list, 0);
        items = list;
        UpdateContentView();
        return;
    }
    // Passing the list already held must not destroy it, since that pointer is stored again below.
    if (items != list) FCDestroyItemList(items);
    items = list;
}

// The grid's bitmap is borrowed; one loaded here is the caller's to unload.
HBITMAP FCPopper::MeasureBitmap(bool* loaded) {
    *loaded = false;
    if (grid) return grid->GetBitmap();
    if (!bitmapId) return nullptr;
    *loaded = true;
    return PS_LoadBitmap(bitmapModule, (int)bitmapId);
}

// Separate items get a gap of 2 each way. Cells cut from one shared bitmap must touch, since
// CalcUnitSize divides the whole picture among them.
void FCPopper::CalcGapSize(_FCSize* out) {
    bool loaded;
    HBITMAP b = MeasureBitmap(&loaded);
    *out = (items && items->first && !b) ? _FCSize{2, 2} : _FCSize{0, 0};
    if (loaded) PS_UnloadBitmap(b);
}

// The first item sets the cell size for the whole grid. The width of its own bitmap comes first;
// failing that, the shared bitmap is divided, so 80 by 40 with 2 rows and 4 columns gives cells of
// 20 by 20, any remainder being dropped. With neither bitmap the width stays one character.
void FCPopper::CalcUnitSize(_FCSize* out) {
    *out = {fc->CharWidth(), popupArea.height};
    bool loaded;
    HBITMAP b = MeasureBitmap(&loaded);
    _FCSize bs = {0, 0};
    if (b) PS_GetBitmapSize(&bs, b);
    long r = rows > 0 ? rows : 1, c = columns > 0 ? columns : 1;
    if (auto* first = items ? static_cast<FCTextItem*>(items->first) : nullptr) {
        out->height = first->GetItemHeight();
        _FCSize own = {0, 0};
        if (HBITMAP ib = first->GetBitmap()) PS_GetBitmapSize(&own, ib);
        if (own.width) out->width = own.width;
        else if (b) {
            out->width = bs.width / c;
            out->height = bs.height / r;
        }
        first->SetWidth(out->width);
        first->SetHeight(out->height);
    } else if (b) {
        *out = {bs.width / c, bs.height / r};
    }
    if (loaded) PS_UnloadBitmap(b);
}

void FCPopper::CalcPopupSize(const _FCSize* cell, const _FCSize* gap) {
    long stepW = cell->width + gap->width, stepH = cell->height + gap->height;
    // There is one gap more than there are columns, plus 2: four columns of 20 with a gap of 2
    // make 4 * 22 + 2 + 2 = 92.
    long width = stepW * columns + gap->width + 2, height;
    if (popperFlags & FCPOP_HEIGHTLIMITED) {
        // Only whole rows count. With popupArea.height 100 and a step of 20, 5 of 8 rows show and
        // the height is 5 * 20 + 2 + 2 = 104, with the width enlarged for the scroll bar. The
        // minimum is applied last, so one row shows even when a step is taller than the area.
        long visible = stepH > 0 ? popupArea.height / stepH : rows;
        if (visible > rows) visible = rows;
        if (visible < 1) visible = 1;
        height = visible * stepH + gap->height + 2;
        if (visible < rows) width += GetSystemMetrics(SM_CXVSCROLL) - 1;
    } else {
        height = stepH * rows + gap->height + 2;
    }
    if (!popup) return;
    _FCRect pf;
    popup->GetFrame(&pf);
    _FCRect nf = {pf.x, pf.y, width, height};
    popup->SetFrame(&nf);
}

FCControl* FCPopper::CreatePopupControl() {
    FCPopupPageView* page = PopupPage();
    if (!page) return nullptr;
    if (rows < 1) rows = 1;
    if (columns < 1) columns = 1;
    _FCSize gap, cell;
    // No grid exists yet, so both measurements load the shared bitmap by its id and unload it
    // again.
    CalcGapSize(&gap);
    CalcUnitSize(&cell);
    _FCPoint origin = {0, 0};
    grid = new (std::nothrow) FCGrid(rows, columns, &cell, &gap, &origin, nullptr, nullptr, 0, 0);
    if (!grid) return nullptr;
    _FCRect none = {0, 0, 0, 0};
    scroll = new (std::nothrow) FCScrollView(0, 0, &none, cell.width + gap.width, cell.height + gap.height);
    if (!scroll) {
        delete grid;
        // A null grid tells the destructor and SetItemList that the popper still owns the items.
        grid = nullptr;
        return nullptr;
    }
    scroll->SetDocView(grid);
    grid->SetGridFlag(FCGF_SHOWSELECT, 1);
    grid->SetGridFlag(FCGF_REVERTOUTSIDE, 0);
    grid->SetGridFlag(FCGF_HEIGHTLIMITED, (popperFlags & FCPOP_HEIGHTLIMITED) != 0);
    grid->SetGridFlag(FCGF_DRAWITEMS, bitmapId == 0);
    grid->SetBitmapOwner(bitmapModule);
    if (bitmapId) grid->SetBitmapID(bitmapId);
    if (items) grid->SetItems(items, 0);
    // This must come before the page and scroll view are sized, as both fill the frame the pop-up
    // gets here.
    CalcPopupSize(&cell, &gap);
    _FCRect pf = {0, 0, 0, 0};
    if (popup) popup->GetFrame(&pf);
    _FCRect fill = {0, 0, pf.width, pf.height};
    page->SetFrame(&fill);
    scroll->SetFrame(&fill);
    grid->SetClient(page->Client());
    page->AddSubview(scroll);
    grid->SetRowsColumns(rows, columns);
    return grid;
}

// Brings the popper back in step with its grid. Rows, columns and the item list are read from the
// grid first, because the measurements below work on the popper's own copies of them.
void FCPopper::UpdateContentView() {
    if (!grid) return;
    grid->GetRowsColumns(&rows, &columns);
    items = grid->GetListValue();
    _FCSize gap, cell;
    CalcGapSize(&gap);
    CalcUnitSize(&cell);
    for (PCIListItem* p = items ? items->first : nullptr; p; p = p->next) static_cast<FCItem*>(p)->Select(0);
    if (items) grid->SetItems(items, 0);
    CalcPopupSize(&cell, &gap);
    _FCRect pf = {0, 0, 0, 0};
    if (popup) popup->GetFrame(&pf);
    _FCRect fill = {0, 0, pf.width, pf.height};
    if (scroll) scroll->SetFrame(&fill);
    grid->SetRowsColumns(rows, columns);
}

// The old choice is let go first: the text is a copy of our own, the bitmap is ours only under
// FCPOP_OWNSCHOICE. That flag is then cleared because the new bitmap is borrowed from its item.
// The first item with the value wins; without a match the face has neither picture nor text.
void FCPopper::UpdateContents() {
    if ((popperFlags & FCPOP_OWNSCHOICE) && choiceBitmap) PS_UnloadBitmap(choiceBitmap);
    choiceBitmap = nullptr;
    popperFlags &= ~FCPOP_OWNSCHOICE;
    if (choiceText) fc->StrMgr()->ReleaseIntBuf(choiceText);
    choiceText = nullptr;
    for (PCIListItem* p = items ? items->first : nullptr; p; p = p->next) {
        auto* t = static_cast<FCTextItem*>(p);
        if (t->GetValue() != value) continue;
        choiceBitmap = t->GetBitmap();
        if (const WCHAR* s = t->GetText()) {
            choiceText = fc->StrMgr()->GetIntBuf(UNIstrlen(s), SM_OWN);
            if (choiceText) UNIstrcpy(choiceText, s);
        }
        break;
    }
}

void FCPopper::DrawContents() {
    if (!IsVisible() || !IsRealized()) return;
    LockFocus();
    FCDisplayContext* dc = displayContext;
    const _FCRect& b = bounds;
    _FCSize bs = {0, 0};
    HBITMAP cellCopy = nullptr;
    HBITMAP shown = choiceBitmap;
    // A grid over one picture shows the chosen cell's part of it.
    if (!shown && grid && value != -1 && grid->GetBitmap()) {
        grid->SetValue(value, 0);
        long r = 0, c = 0;
        grid->ValueToRC(&r, &c);
        if (c < 0) c = 0;
        _FCSize gs = {0, 0};
        PS_GetBitmapSize(&gs, grid->GetBitmap());
        long uw = columns ? gs.width / columns : 0, uh = rows ? gs.height / rows : 0;
        // The row offset goes before the column offset. In an 80 by 40 bitmap with 2 rows and 4
        // columns, row 1, column 2 copies 20 by 20 from top 20, left 40.
        if (dc && uw && uh && r >= 0) cellCopy = dc->CopyBitmap(grid->GetBitmap(), uw, uh, r * uh, c * uw);
        shown = cellCopy;
    }
    if (dc) {
        if (!shown) {
            // On a face 100 wide the white field runs from 2 to 84 and leaves the right end to the
            // arrow. UpdateFocusRect uses the same rectangle.
            _FCRect field = {b.x + 2, b.y + 2, b.width - 18, b.height - 4};
            dc->SelectPen(PS_SOLID, 1, 0xFFFFFF);
            dc->SelectBrush(0, 0xFFFFFF, 0);
            dc->Rectangle(&field);
        } else {
            PS_GetBitmapSize(&bs, shown);
            _FCRect area = {b.x + 3, b.y, b.width - 6, b.height};
            dc->DisplayBitmap(shown, &area, FCBP_LEFT);
        }
        if (choiceText) {
            // The text ends 21 before the right edge with or without a picture: on a face 100 wide
            // it runs from 24 to 79 beside a picture of 20, and from 4 to 79 alone.
            _FCRect t = {b.x + bs.width + 4, b.y + 3, b.width - bs.width - 8 - 13 - 4, b.height - 6};
            dc->SelectPen(PS_SOLID, 1, 0xFFFFFF);
            dc->SelectBrush(0, 0xFFFFFF, 0);
            dc->Rectangle(&t);
            // Text goes to the device as it is: it needs device coordinates.
            ToDevice(&t);
            dc->SetBkMode(OPAQUE);
            dc->SetBkColor(0xFFFFFF);
            dc->SetTextColor(IsEnabled() ? 0x000000 : 0xC0C0C0);
            if (fc->Font()) dc->SelectFont(fc->Font());
            dc->DrawTextA(choiceText, &t, FCTF_LEFT);
        }
    }
    // Only the cell copy is freed; choiceBitmap stays in use for the next drawing.
    if (cellCopy) PS_UnloadBitmap(cellCopy);
    UnlockFocus();
}

void FCPopper::DrawFace(const _FCRect* r) {
    FCPopButton::DrawFace(r);
    DrawContents();
}

void FCPopper::UpdateFocusRect() {
    _FCRect r = {bounds.x + 2, bounds.y + 2, bounds.width - 18, bounds.height - 4};
    DrawFocusRect(&r);
}

void FCPopper::SetValue(long v, int notify) {
    // A read-only popper refuses a choice from its grid, which arrives with notify 1, but a
    // refresh passing 0 still changes the face.
    if (IsReadOnly() && notify == 1) return;
    value = v;
    // The face is brought up to date before the client is told, so a client that asks back finds
    // the new choice.
    UpdateContents();
    if (notify && client) client->ValueChanged(this);
    if (MayRunValueBehaviors()) RunBehaviors(FCT_CHOSEN, (int)v, GetStringValue());
    Invalidate(nullptr);
}

void FCPopper::ValueChanged(FCControl* c) {
    if (!grid || c != grid) {
        FCPopButton::ValueChanged(c);
        return;
    }
    SetValue(grid->GetValue(), 1);
}

WCHAR* FCPopper::GetStringValue() { return grid ? grid->GetStringValue() : nullptr; }

void FCPopper::SetStringValue(WCHAR* text, int notify) {
    // The grid turns the text into a value, so it is built now if the pop-up has not been opened
    // yet.
    if (!grid) CreateContentView();
    if (!grid) return;
    grid->SetStringValue(text, notify);
    SetValue(grid->GetValue(), notify);
}

// The old value need not occur among the new options, so it is dropped even when there is no grid
// to take them.
void FCPopper::SetOptions(void* options) {
    value = -1;
    if (!grid) return;
    grid->SetOptions(options);
    if (grid->NeedsOptions()) UpdateContentView();
}

void FCPopper::Refresh() {
    if (!client) return;
    bool built = false;
    // The grid has to exist before the base refresh, because SetOptions discards options that
    // arrive without one.
    if (!grid) {
        CreateContentView();
        built = grid != nullptr;
    }
    FCControl::Refresh();
    if (built) UpdateContentView();
}

void FCPopper::RefreshRequest(FCControl* c) {
    // The request goes out first, so that the layout is then measured from what the grid has
    // received.
    FCPopButton::RefreshRequest(c);
    if (grid && c == grid && grid->NeedsOptions()) UpdateContentView();
}
