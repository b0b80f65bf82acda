// Outline lists of the control interface: entries that hold entries of their
// own, counted in two walks (the visible one enters expanded entries only, the
// full one every entry), with a cursor of their own besides the list's.
#pragma once

#include "outline.h"
#include "pcilist.h"

// AddItem flag of the indexed form: the entry becomes the first child of the
// entry at the index instead of following it.
enum : unsigned short { PCIA_CHILD = 0x8 };

// Positions are those of the visible walk unless said otherwise.
class iPCIOutlineList : public iPCIList {
public:
    iPCIOutlineList(unsigned short flags, AppFacet* app) : iPCIList(flags, app) {}

    // At the top level (front with PCIA_FRONT, sorted lists by the sort); a value
    // of 0 becomes the current outline entry's plus 1. 9 null text.
    _keldstatus AddItem(const void* text, long value, unsigned short flags) override;
    // After the entry at index in the list that holds it, or as its first child
    // with PCIA_CHILD; at the end of the top level when no entry is there. A value
    // of 0 becomes the outline count. 9 null text, 5 index above the count.
    _keldstatus AddItem(unsigned short index, const void* text, long value, unsigned short flags) override;
    // Removes the entry with its children (the count falls by all of them); the
    // current outline entry, when removed, moves to the entry that follows them.
    // 5 when there is no entry at index.
    _keldstatus RemoveItem(unsigned short index) override;
    // Set or clear the entry's expanded bit; nothing is drawn or raised. Always 0.
    virtual _keldstatus ExpandItem(unsigned short index);
    virtual _keldstatus CollapseItem(unsigned short index);
    // The first or last top-level entry becomes the current outline entry.
    virtual _keldstatus FirstOutline();
    virtual _keldstatus LastOutline();
    // Along the full walk; 10 when there is nowhere to go.
    virtual _keldstatus NextOutline();
    virtual _keldstatus PrevOutline();
    // 5 for an empty outline or an index above the count; past the last visible
    // entry there is no current outline entry.
    virtual _keldstatus SetCurrentOutline(unsigned short index);
    // The current outline entry's position in the full walk; 10 (0 written)
    // without one.
    virtual _keldstatus GetCurrentOutline(unsigned short* out);
    virtual _keldstatus GetOutlineValue(long* out);
    // *size: buffer bytes in, the text's bytes in the caller's set out.
    virtual _keldstatus GetOutlineText(void* buffer, unsigned short* size);

    // The n-th entry of a walk, or null.
    OutlineItem* At(unsigned long n, bool all) const;
    // The position of `item` in the full walk, or -1.
    long FullPosition(const OutlineItem* item) const;
    // The first entry of the full walk with value v, or null.
    OutlineItem* FindValue(long v, long* position) const;

    OutlineItem* currentOutline = nullptr;
    unsigned long outlineCount = 0;

private:
    _keldstatus Step(bool forward);
    OutlineItem* MakeEntry(const void* text, long value);
};

inline OutlineItem* PCIAsOutline(PCIListItem* p) {
    return p ? static_cast<OutlineItem*>(static_cast<FCTextItem*>(p)) : nullptr;
}
