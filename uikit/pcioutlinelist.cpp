/*
 * Keeps a tree of outline entries that callers address by position, with a current outline entry
 * of its own. Index arguments are resolved by At along the visible walk, while stepping, value
 * search and the reported position use the full walk, so one entry can have two different
 * positions. Adding an entry makes it current and raises the outline count; removal moves the
 * outline cursor off the subtree and counts it before unlinking.
 */
#include "pcioutlinelist.h"

#include <new>

#include "pcitext.h"

namespace {
// The entry and every entry below it.
unsigned long SubtreeSize(OutlineItem* e) {
    // Counts e itself and recurses into its children: an entry with two children, one of which has
    // a child of its own, gives 1 + 1 + 2 = 4.
    unsigned long n = 1;
    for (PCIListItem* c = e->first; c; c = c->next) n += SubtreeSize(PCIAsOutline(c));
    return n;
}
// The entry of the full walk after e's subtree, or null.
OutlineItem* AfterSubtree(OutlineItem* e) {
    // Climbs until e or an ancestor has a next sibling, so e's own children are skipped; running
    // out of parents means the subtree ended the walk.
    for (OutlineItem* p = e; p; p = p->ParentItem())
        if (p->next) return PCIAsOutline(p->next);
    return nullptr;
}
bool Within(const OutlineItem* item, const OutlineItem* top) {
    for (const OutlineItem* p = item; p; p = p->ParentItem())
        if (p == top) return true;
    return false;
}
}  // namespace

// Null stands both for a text that could not be converted and for a failed allocation; the two
// AddItem forms report either as KELD_NOMEMORY.
OutlineItem* iPCIOutlineList::MakeEntry(const void* text, long value) {
    PCITextIn in(App(), text);
    if (in.Failed()) return nullptr;
    OutlineItem* item = new (std::nothrow) OutlineItem;
    if (!item) return nullptr;
    item->Init(in.get(), 1, value, 0, 0, 0);
    item->MultiSelect(IsMultipleSel());
    return item;
}

OutlineItem* iPCIOutlineList::At(unsigned long n, bool all) const {
    long depth;
    OutlineItem* p = PCIAsOutline(first);
    for (; p && n; n--) p = p->GetNextOutlineItem(&depth, all);
    return p;
}

long iPCIOutlineList::FullPosition(const OutlineItem* item) const {
    long depth, n = 0;
    for (OutlineItem* p = PCIAsOutline(first); p; p = p->GetNextOutlineItem(&depth, 1), n++)
        if (p == item) return n;
    return -1;
}

OutlineItem* iPCIOutlineList::FindValue(long v, long* position) const {
    long depth, n = 0;
    for (OutlineItem* p = PCIAsOutline(first); p; p = p->GetNextOutlineItem(&depth, 1), n++)
        if (p->GetValue() == v) {
            if (position) *position = n;
            return p;
        }
    return nullptr;
}

_keldstatus iPCIOutlineList::AddItem(const void* text, long value, unsigned short f) {
    if (!text) return KELD_NOTEXT;
    // With a current entry of value 4 a 0 becomes 5, and since the new entry becomes current the
    // next 0 becomes 6; with no current entry it stays 0.
    if (value == 0) value = currentOutline ? currentOutline->GetValue() + 1 : 0;
    OutlineItem* item = MakeEntry(text, value);
    if (!item) return KELD_NOMEMORY;
    if ((f & PCIA_FRONT) && first) InsertItem(item, BEFORE, first);
    else InsertItem(item, AFTER, last);
    currentOutline = item;
    outlineCount++;
    return KELD_OK;
}

_keldstatus iPCIOutlineList::AddItem(unsigned short index, const void* text, long value, unsigned short f) {
    if (!text) return KELD_NOTEXT;
    if (index > outlineCount) return KELD_NOELEMENT;
    if (value == 0) value = (long)outlineCount;
    OutlineItem* item = MakeEntry(text, value);
    if (!item) return KELD_NOMEMORY;
    // The count includes entries under collapsed ones, so an index within it can still run past
    // the visible walk: with five entries of which two are visible, index 3 finds nothing and the
    // new entry goes to the end of the top level.
    OutlineItem* at = At(index, false);
    if (!at) {
        InsertItem(item, AFTER, last);
    } else if (f & PCIA_CHILD) {
        if (at->first) at->InsertItem(item, BEFORE, at->first);
        else at->InsertItem(item, AFTER, nullptr);
    } else if (OutlineItem* holder = at->ParentItem()) {
        holder->InsertItem(item, AFTER, at);
    } else {
        InsertItem(item, AFTER, at);
    }
    currentOutline = item;
    outlineCount++;
    return KELD_OK;
}

_keldstatus iPCIOutlineList::RemoveItem(unsigned short index) {
    if (!outlineCount || index >= outlineCount) return KELD_NOELEMENT;
    // The count covers every depth, the index the visible walk: it can name no entry.
    OutlineItem* e = At(index, false);
    if (!e) return KELD_NOELEMENT;
    // Done while e is still linked, because AfterSubtree reads its next and parent links.
    if (currentOutline && Within(currentOutline, e)) currentOutline = AfterSubtree(e);
    if (current == e) current = e->next;
    unsigned long gone = SubtreeSize(e);
    // PCIList:: reaches the form that takes an entry; the index form declared in this class hides
    // it.
    if (OutlineItem* holder = e->ParentItem()) holder->PCIList::RemoveItem(e);
    else PCIList::RemoveItem(e);
    outlineCount = gone < outlineCount ? outlineCount - gone : 0;
    // The caller has no hold on an entry, so an unlinked one would be lost.
    e->Destroy();
    return KELD_OK;
}

_keldstatus iPCIOutlineList::ExpandItem(unsigned short index) {
    if (OutlineItem* e = At(index, false)) e->SetExpanded(1);
    return KELD_OK;
}

_keldstatus iPCIOutlineList::CollapseItem(unsigned short index) {
    if (OutlineItem* e = At(index, false)) e->SetExpanded(0);
    return KELD_OK;
}

_keldstatus iPCIOutlineList::FirstOutline() {
    currentOutline = PCIAsOutline(first);
    return KELD_OK;
}

_keldstatus iPCIOutlineList::LastOutline() {
    currentOutline = PCIAsOutline(last);
    return KELD_OK;
}

_keldstatus iPCIOutlineList::Step(bool forward) {
    long depth;
    OutlineItem* to = !currentOutline ? nullptr
                      : forward       ? currentOutline->GetNextOutlineItem(&depth, 1)
                                      : currentOutline->GetPrevOutlineItem(&depth, 1);
    // The cursor stays where it was when the walk has no further entry.
    if (!to) return KELD_NOCURRENT;
    currentOutline = to;
    return KELD_OK;
}

_keldstatus iPCIOutlineList::NextOutline() { return Step(true); }
_keldstatus iPCIOutlineList::PrevOutline() { return Step(false); }

_keldstatus iPCIOutlineList::SetCurrentOutline(unsigned short index) {
    if (!outlineCount || index > outlineCount) return KELD_NOELEMENT;
    // With a collapsed first entry holding two childless children, index 1 lands on the second
    // top-level entry, for which GetCurrentOutline then answers 3.
    currentOutline = At(index, false);
    return KELD_OK;
}

_keldstatus iPCIOutlineList::GetCurrentOutline(unsigned short* out) {
    if (!currentOutline) {
        *out = 0;
        return KELD_NOCURRENT;
    }
    long n = FullPosition(currentOutline);
    if (n >= 0) *out = (unsigned short)n;
    return KELD_OK;
}

_keldstatus iPCIOutlineList::GetOutlineValue(long* out) {
    *out = currentOutline ? currentOutline->GetValue() : 0;
    return KELD_OK;
}

_keldstatus iPCIOutlineList::GetOutlineText(void* buffer, unsigned short* size) {
    return TextOut(currentOutline, buffer, size);
}
