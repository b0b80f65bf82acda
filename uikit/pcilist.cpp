/*
 * Keeps a list of text entries with a cursor, converting texts on the way in and out with the
 * record App() picks. Both AddItem forms build the entry in MakeItem, link it through InsertItem,
 * which may overrule the requested place in a sorted list, and leave the cursor on it; the calls
 * that take no index then work on the cursor. The free functions at the end serve controls that
 * show a list: they translate between positions and values and note which control holds the list.
 */
#include "pcilist.h"

#include <new>

#include "facet.h"
#include "pcitext.h"

// The stored pointer is only compared with the live records and not read through until one
// matches, so a record that is gone does no harm here.
AppFacet* iPCIList::App() const {
    // A list the caller kept past its connection's Disconnect has lost that
    // record: it then converts with the current one.
    for (AppFacet* a = app ? fc->Apps() : nullptr; a; a = a->next)
        if (a == app) return app;
    return fc->CurrentApp();
}

FCTextItem* iPCIList::MakeItem(const void* text, long value, unsigned short) {
    PCITextIn in(App(), text);
    // Null covers a failed conversion as well as a failed allocation; both AddItem forms report
    // either as KELD_NOMEMORY.
    if (in.Failed()) return nullptr;
    FCTextItem* item = new (std::nothrow) FCTextItem(value, listFlags & PCIL_MULTI);
    if (!item) return nullptr;
    item->SetText(in.get(), 1);
    return item;
}

void iPCIList::InsertItem(PCIListItem* item, unsigned short where, PCIListItem* pivot) {
    unsigned short sort = listFlags & (PCIL_ASCENDING | PCIL_DESCENDING);
    if (!sort || !item) {
        PCIList::InsertItem(item, where, pivot);
        return;
    }
    // The scan stops at the first entry the new one does not have to follow, so an equal entry
    // goes in front of its equals. In an ascending list of b and d, c stops at d and is put before
    // it, while e passes both and goes to the end.
    for (PCIListItem* e = first; e; e = e->next) {
        if (((sort & PCIL_ASCENDING) && *item <= *e) || ((sort & PCIL_DESCENDING) && *item >= *e)) {
            PCIList::InsertItem(item, BEFORE, e);
            return;
        }
    }
    // Reached when the new entry sorts behind all others, and also for an empty list, where the
    // loop has nothing to stop at.
    PCIList::InsertItem(item, AFTER, last);
}

_keldstatus iPCIList::AddItem(unsigned short index, const void* text, long value, unsigned short flags) {
    if (!text) return KELD_NOTEXT;
    if (index > count) return KELD_NOELEMENT;
    // In a list of three entries a value of 0 becomes 3, the position an appended entry gets.
    if (value == 0) value = (long)count;
    FCTextItem* item = MakeItem(text, value, flags);
    if (!item) return KELD_NOMEMORY;
    // No entry exists at the count, so the last one serves as pivot there. In an unsorted list of
    // three, index 0 puts the new entry at position 1 and index 3 puts it at the end.
    PCIListItem* pivot = index == count ? last : GetNthItem(index);
    InsertItem(item, AFTER, pivot);
    current = item;
    return KELD_OK;
}

_keldstatus iPCIList::AddItem(const void* text, long value, unsigned short flags) {
    if (!text) return KELD_NOTEXT;
    // The cursor moves to each new entry, so repeated appends with 0 to an empty list number
    // themselves 0, 1, 2. If the cursor is on an entry with value 7, the next one gets 8.
    if (value == 0) value = current ? Current()->GetValue() + 1 : 0;
    FCTextItem* item = MakeItem(text, value, flags);
    if (!item) return KELD_NOMEMORY;
    if (flags & PCIA_SELECTED) item->Select(1);
    // With an empty list there is no first entry to stand before, so the front flag falls through
    // to the append.
    if ((flags & PCIA_FRONT) && first)
        InsertItem(item, BEFORE, first);
    else
        InsertItem(item, AFTER, last);
    current = item;
    return KELD_OK;
}

_keldstatus iPCIList::RemoveItem(unsigned short index) {
    if (index >= count) return KELD_NOELEMENT;
    PCIListItem* e = GetNthItem(index);
    // The cursor must leave the entry before it is unlinked and destroyed. It goes to the
    // following entry, or to null when the last one is removed.
    if (e == current) current = e->next;
    PCIList::RemoveItem(e);
    // The caller has no hold on an entry, so an unlinked one would be lost.
    e->Destroy();
    return KELD_OK;
}

_keldstatus iPCIList::SetSort(char on) {
    if (!on)
        listFlags &= ~(PCIL_ASCENDING | PCIL_DESCENDING);
    else if (!(listFlags & PCIL_DESCENDING))
        listFlags |= PCIL_ASCENDING;
    return KELD_OK;
}

_keldstatus iPCIList::GetSort(char* out) {
    *out = (listFlags & (PCIL_ASCENDING | PCIL_DESCENDING)) != 0;
    return KELD_OK;
}

_keldstatus iPCIList::SetSortOrder(unsigned short order) {
    listFlags |= order;
    return KELD_OK;
}

_keldstatus iPCIList::GetSortOrder(unsigned short* out) {
    *out = (listFlags & PCIL_ASCENDING) ? PCIL_ASCENDING : (listFlags & PCIL_DESCENDING) ? PCIL_DESCENDING : 0;
    return KELD_OK;
}

char iPCIList::IsMultipleSel() { return (listFlags & PCIL_MULTI) != 0; }

_keldstatus iPCIList::First() {
    current = first;
    return KELD_OK;
}

_keldstatus iPCIList::Last() {
    current = last;
    return KELD_OK;
}

_keldstatus iPCIList::Next() {
    if (!current || !current->next) return KELD_NOCURRENT;
    current = current->next;
    return KELD_OK;
}

_keldstatus iPCIList::Prev() {
    if (!current || !current->prev) return KELD_NOCURRENT;
    current = current->prev;
    return KELD_OK;
}

_keldstatus iPCIList::SetCurrent(unsigned short index) {
    // An empty list refuses index 0 as well, although 0 equals its count.
    if (!count || index > count) return KELD_NOELEMENT;
    current = index == count ? nullptr : GetNthItem(index);
    return KELD_OK;
}

long iPCIList::IndexOf(const PCIListItem* item) const {
    long n = 0;
    for (PCIListItem* e = first; e; e = e->next, n++)
        if (e == item) return n;
    return -1;
}

_keldstatus iPCIList::GetCurrent(unsigned short* out) {
    if (!current) {
        *out = 0;
        return KELD_NOCURRENT;
    }
    *out = (unsigned short)IndexOf(current);
    return KELD_OK;
}

_keldstatus iPCIList::GetItemValue(long* out) {
    *out = current ? Current()->GetValue() : 0;
    return KELD_OK;
}

_keldstatus iPCIList::TextOut(const FCTextItem* item, void* buffer, unsigned short* size) {
    // The shared text routine takes a long size, so the 16-bit size is widened for the call and
    // capped on the way back: a count of 70000 is reported as 65535 rather than wrapping to 4464.
    long n = *size;
    _keldstatus status = PCITextOut(App(), item ? item->GetText() : nullptr, buffer, &n);
    *size = (unsigned short)(n > 0xFFFF ? 0xFFFF : n);
    return status;
}

_keldstatus iPCIList::GetItemText(void* buffer, unsigned short* size) { return TextOut(Current(), buffer, size); }

_keldstatus iPCIList::SetItemText(const void* text) {
    if (!text) return KELD_NOTEXT;
    if (!current) return KELD_OK;
    PCITextIn in(App(), text);
    // The conversion is checked before the entry is touched, so on failure it keeps its old text.
    if (in.Failed()) return KELD_NOMEMORY;
    Current()->SetText(in.get(), 1);
    return KELD_OK;
}

char iPCIList::ItemIsSelected() { return current && Current()->IsSelected(); }

_keldstatus iPCIList::Select(char on) {
    if (current) Current()->Select(on);
    return KELD_OK;
}

_keldstatus iPCIList::SetEnabled(char on) {
    if (current) Current()->SetEnabled(on);
    return KELD_OK;
}

_keldstatus iPCIList::SetMixed(char on) {
    if (current) Current()->Mixed(on);
    return KELD_OK;
}

_keldstatus PCIEntryValueAt(PCIList* items, unsigned short index, long* value) {
    if (!items) return KELD_NOELEMENT;
    if (iPCIList* list = dynamic_cast<iPCIList*>(items)) {
        // Looking up a value moves the caller's cursor. With three entries, index 2 selects the
        // last and gives its value, index 3 clears the cursor and fails, and index 4 fails with
        // the cursor unmoved.
        _keldstatus status = list->SetCurrent(index);
        if (status != KELD_OK) return status;
        // The count as index leaves the list without current entry: no value
        // to give the control (0 would choose whichever entry has it).
        if (!list->current) return KELD_NOELEMENT;
        list->GetItemValue(value);
        return KELD_OK;
    }
    // A list that is not an iPCIList is only read, so the range check that SetCurrent makes for
    // the other kind is done here.
    FCItem* item = index < items->count ? static_cast<FCItem*>(items->GetNthItem(index)) : nullptr;
    if (!item) return KELD_NOELEMENT;
    *value = item->GetValue();
    return KELD_OK;
}

// For values 5, 9, 9 a search for 9 gives position 1. On a miss, or without a list, the output is
// left untouched, so callers must test the result or preset it.
bool PCIPositionOfValue(PCIList* items, long v, unsigned short* at) {
    unsigned short n = 0;
    for (PCIListItem* p = items ? items->first : nullptr; p; p = p->next, n++)
        if (static_cast<FCItem*>(p)->GetValue() == v) {
            *at = n;
            return true;
        }
    return false;
}

bool PCIHandOver(iPCIList* list, FCView* v) {
    // Handing the list to its present holder again is accepted; only a different control is
    // refused.
    if (list->heldBy && list->heldBy != v) return false;
    list->heldBy = v;
    return true;
}
