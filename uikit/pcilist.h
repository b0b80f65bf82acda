// Item lists of the control interface: a caller fills one and hands it to a list
// box, combo box or sample, which owns it from then on.
#pragma once

#include "items.h"
#include "keld.h"

// List flags, fixed at creation but for the sort bits.
enum : unsigned short { PCIL_MULTI = 0x1, PCIL_ASCENDING = 0x4, PCIL_DESCENDING = 0x8 };

// AddItem flags.
enum : unsigned short {
    // The text is in the caller's set. Texts are converted and copied with or
    // without it: an entry must not read a caller's 8-bit string as 16-bit text,
    // nor outlive the caller's string once a control owns the list.
    PCIA_CONVERT = 0x1,
    PCIA_FRONT = 0x2,     // append forms: before the first entry
    PCIA_SELECTED = 0x4,  // the append form: the entry starts selected
};

// Entries are FCTextItems; `current` is the cursor (null when none). Removing an
// entry unlinks it; the list destroys the entries it still holds.
class iPCIList : public PCIList {
public:
    // app: the connection's record, whose set the caller's texts are in (null:
    // the current record).
    explicit iPCIList(unsigned short flags, AppFacet* app = nullptr) : listFlags(flags), app(app) {}

    // Sorted lists place the entry by the sort; the others as PCIList does.
    void InsertItem(PCIListItem* item, unsigned short where, PCIListItem* pivot) override;
    // After the entry at `index` (appends at the count); a value of 0 becomes the
    // count. 9 null text, 5 index above the count, 1 no memory.
    virtual _keldstatus AddItem(unsigned short index, const void* text, long value, unsigned short flags);
    // At the end (front with PCIA_FRONT); a value of 0 becomes the current
    // entry's value plus 1 (0 without one). 9 null text, 1 no memory.
    virtual _keldstatus AddItem(const void* text, long value, unsigned short flags);
    // Unlinks the entry (the caller's from then on); 5 when there is none.
    virtual _keldstatus RemoveItem(unsigned short index);
    virtual _keldstatus SetSort(char on);
    virtual _keldstatus GetSort(char* out);
    virtual _keldstatus SetSortOrder(unsigned short order);
    virtual _keldstatus GetSortOrder(unsigned short* out);
    virtual char IsMultipleSel();
    // Cursor moves; Next and Prev answer 10 and stay when they cannot move.
    virtual _keldstatus First();
    virtual _keldstatus Last();
    virtual _keldstatus Next();
    virtual _keldstatus Prev();
    // index == count leaves no current entry; above it 5.
    virtual _keldstatus SetCurrent(unsigned short index);
    // 10 (and 0 written) without a current entry.
    virtual _keldstatus GetCurrent(unsigned short* out);
    // The current entry's fields; without one the getters give 0 or empty text
    // and the setters do nothing.
    virtual _keldstatus GetItemValue(long* out);
    // *size: buffer bytes in, the text's byte count in the caller's set out;
    // 7 when the text and its terminator did not fit.
    virtual _keldstatus GetItemText(void* buffer, unsigned short* size);
    virtual _keldstatus SetItemText(const void* text);
    virtual char ItemIsSelected();
    virtual _keldstatus Select(char on);
    virtual _keldstatus SetEnabled(char on);
    virtual _keldstatus SetMixed(char on);

    FCTextItem* Current() const { return static_cast<FCTextItem*>(current); }
    // Position of `item` in the list, or -1.
    long IndexOf(const PCIListItem* item) const;

    PCIListItem* current = nullptr;
    unsigned short listFlags;
    AppFacet* app;
    // The control that owns the list once it was handed over (it destroys the
    // list with itself, so the pointer never outlives it).
    FCView* heldBy = nullptr;

    AppFacet* App() const;

protected:
    // The item's text by the text-out convention, into a 16-bit size.
    _keldstatus TextOut(const FCTextItem* item, void* buffer, unsigned short* size);
    // A new text item of this list carrying `text` per the AddItem flags; null
    // when memory runs out.
    FCTextItem* MakeItem(const void* text, long value, unsigned short flags);
};

// The value of the entry at index of a control's list, made current in a
// caller's list; 5 out of range, at the count (no entry) or without list. Lists of page descriptions
// have no cursor and are read by position.
_keldstatus PCIEntryValueAt(PCIList* items, unsigned short index, long* value);
// The position of the first entry with value v; false when none has it.
bool PCIPositionOfValue(PCIList* items, long v, unsigned short* at);

// Hands `list` to the control `v`; false when another control holds it already
// (two owners would destroy it twice).
bool PCIHandOver(iPCIList* list, FCView* v);
