// List items: state bits, text items' texts, bitmaps, drawing and measures.
#include "items.h"

#include "facet.h"
#include "unistr.h"
#include "win/displaycontext.h"
#include "win/platform.h"

namespace {
GLOBSTRMGR* Strings() { return fc->StrMgr(); }
}  // namespace

// Clears FCIF_OWNSTEXT without releasing any text, so the item must not own one when this runs.
void FCItem::Init(long v, int multi) {
    value = v;
    flags &= ~(FCIF_SELECTED | FCIF_OWNSTEXT | FCIF_MIXED);
    MultiSelect(multi);
    flags |= FCIF_ENABLED;
}

FCTextItem::FCTextItem(long v, int multi) { Init(v, multi); }

FCTextItem::~FCTextItem() {
    if (flags & FCIF_OWNSTEXT) {
        FC_ASSERT(text != nullptr, "text != NULL");
        Strings()->ReleaseIntBuf(text);
    }
    DropBitmap();
}

void FCTextItem::Init(long v, int multi) {
    FCItem::Init(v, multi);
    text = nullptr;
    // Zero means not measured yet; GetItemWidth and GetItemHeight fill these in when first asked.
    width = height = 0;
    bitmapId = 0;
    bitmap = nullptr;
    owner = fc->Module();
    location = 1;
    flags2 = TEXT_SHOWN;
}

void FCTextItem::SetText(WCHAR* t, int copy) {
    if (flags & FCIF_OWNSTEXT) {
        FC_ASSERT(text != nullptr, "text != NULL");
        // A copy of the item's own text is made before that text goes.
        WCHAR* old = text;
        text = nullptr;
        // With the flag cleared, the nested call takes the plain path below instead of coming back
        // here.
        flags &= ~FCIF_OWNSTEXT;
        SetText(t, copy);
        Strings()->ReleaseIntBuf(old);
        return;
    }
    // A copy is a new buffer: the string manager's shared copies are only for
    // the buffers it lent, and a caller's text need not be one.
    if (copy && t) {
        text = Strings()->GetIntBuf(UNIstrlen(t), SM_OWN);
        if (text) {
            UNIstrcpy(text, t);
            flags |= FCIF_OWNSTEXT;
        }
    } else {
        // Without a copy the item only borrows the pointer, which must stay valid for as long as
        // the item uses it.
        text = t;
    }
}

void FCTextItem::DropBitmap() {
    // Only a bitmap loaded from an id or handed over as owned is unloaded; a borrowed one is just
    // forgotten.
    if (bitmap && (bitmapId || (flags2 & OWNS_BITMAP))) PS_UnloadBitmap(bitmap);
    bitmap = nullptr;
    flags2 &= ~OWNS_BITMAP;
}

void FCTextItem::SetBitmapID(long id) {
    // DropBitmap reads bitmapId, so it has to run before the id changes. Setting the same id again
    // keeps the loaded bitmap.
    if (id != bitmapId) DropBitmap();
    bitmapId = id;
}

void FCTextItem::SetBitmap(HBITMAP b, int owned) {
    DropBitmap();
    bitmapId = 0;
    bitmap = b;
    if (owned && b) flags2 |= OWNS_BITMAP;
}

HBITMAP FCTextItem::GetBitmap() {
    if (!bitmap && bitmapId) bitmap = PS_LoadBitmap(owner, bitmapId);
    return bitmap;
}

long FCTextItem::Compare(PCIListItem& other) {
    WCHAR* mine = text;
    // The other item's key is read as text, so it must be an item whose key is a WCHAR string.
    WCHAR* theirs = reinterpret_cast<WCHAR*>(other.GetKey());
    FC_ASSERT(mine != nullptr && theirs != nullptr, "text != NULL && otherItemText != NULL");
    return UNIstrcmp(mine, theirs);
}

bool FCTextItem::operator>=(PCIListItem& other) { return Compare(other) >= 0; }
bool FCTextItem::operator<=(PCIListItem& other) { return Compare(other) <= 0; }

long FCTextItem::GetItemWidth() {
    if (!width) {
        _FCSize s = {0, 0};
        if (GetBitmap()) PS_GetBitmapSize(&s, bitmap);
        // A bitmap 16 wide and 5 characters at a CharWidth of 8 give 16 + 40 = 56, which is kept
        // for later calls.
        width = s.width + fc->CharWidth() * (text ? UNIstrlen(text) : 0);
    }
    return width;
}

long FCTextItem::GetItemHeight() {
    if (!height) {
        _FCSize s = {0, 0};
        if (GetBitmap()) PS_GetBitmapSize(&s, bitmap);
        height = s.height > fc->CharHeight() ? s.height : fc->CharHeight();
    }
    return height;
}

void FCTextItem::Draw(FCControl* c, const _FCRect* r) {
    FCDisplayContext* dc = c->GetDisplayContext();
    if (!dc) return;
    _FCRect t = *r;
    int textFlags = 0x1;
    if (GetBitmap()) {
        dc->DisplayBitmap(bitmap, r, (int)location);
        _FCSize s = {0, 0};
        PS_GetBitmapSize(&s, bitmap);
        // For x 0, width 100 and a bitmap 16 wide, location 1 leaves the text x 16 and width 84;
        // location 4 leaves x 0 and width 84.
        if (location == 1) {
            t.x += s.width;
            t.width -= s.width;
        } else if (location == 4) {
            t.width -= s.width;
            textFlags |= 0x20;
        }
    }
    if (!text || !(flags2 & TEXT_SHOWN)) return;
    if (IsMultiSelect()) {
        // Mixed wins over selected when both are set.
        int id = IsMixed() ? IDB_ITEM_MIXED : IsSelected() ? IDB_ITEM_CHECKED : IDB_ITEM_UNCHECKED;
        if (HBITMAP box = PS_LoadBitmap(fc->Module(), id)) {
            _FCRect at = {t.x + 2, t.y, 10, t.height};
            dc->DisplayBitmap(box, &at, 1);
            PS_UnloadBitmap(box);
        }
        // The space is taken even when the box bitmap did not load, so the text keeps its place.
        t.x += 12;
        t.width -= 12;
    } else {
        t.x += 2;
        t.width -= 2;
    }
    // Added only now, because the bitmap calls above are given the rectangle without the focus
    // origin.
    t.x += dc->FocusOrigin().x;
    t.y += dc->FocusOrigin().y;
    dc->SetBkMode(TRANSPARENT);
    if (c->GetFont()) dc->SelectFont(c->GetFont());
    dc->DrawTextA(text, &t, textFlags);
}

void FCTextItem::UpdateFocusRect(FCControl* c, const _FCRect* r) {
    if (!c->IsRealized()) return;
    c->LockFocus();
    c->GetDisplayContext()->DrawFocusRect(r);
    c->UnlockFocus();
}

void FCDestroyItemList(PCIList* list) {
    if (!list) return;
    // DestroyList needs a live list, so it comes before the destructor, and the memory is freed
    // last.
    list->DestroyList();
    list->~PCIList();
    ::operator delete(list);
}
