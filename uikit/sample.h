// FCSample: shows the one item of its list whose position is the value.
#pragma once

#include "items.h"

#pragma pack(push, 1)
// Head of an options block; n item entries follow it, each the item's text in
// the client character set (terminated; a lone zero byte for no text) and then
// value, bitmap id, bitmap handle, bitmap owner and bitmap location.
struct FCOptionsHeader {
    unsigned long flags;
    long value;
    long unused;
    long columns;
    long notRead[2];
    HBITMAP bitmap;
    HINSTANCE bitmapOwner;
    long count;
};
static_assert(sizeof(FCOptionsHeader) == 36, "options header layout");
#pragma pack(pop)

// Options flag: bitmaps given by handle belong to the items.
// Options flags: bitmaps given by handle belong to the grid and its items; the
// pop-up that shows the grid limits its height; check items (multiple selection).
enum { FCOF_OWNBITMAPS = 0x10, FCOF_HEIGHTLIMITED = 0x20, FCOF_MULTI = 0x8000 };

// Reads entry i of an options block at *cursor into a new text item (multi
// as given) and moves the cursor past it. Null when out of memory.
FCTextItem* FCReadOptionItem(const BYTE** cursor, long index, int multi, int ownBitmaps);

// Bounds an options block of `size` bytes (texts in sm's client set) before it
// is read: the count becomes the number of entries that lie wholly inside it.
// False when not even the head fits.
bool FCBoundOptions(BYTE* block, long size, STRMGR* sm);

class FCSample : public FCControl, public FCControlClient {
public:
    explicit FCSample(const _FCRect* frame);
    ~FCSample() override;
    void Draw(const _FCRect* r) override;
    void Refresh() override;
    void SetOptions(void* options) override;
    // Replaces (and destroys) the list; the second argument has no effect.
    void SetItems(PCIList* list, int);
    PCIList* Items() const { return items; }

protected:
    PCIList* items{};
};
