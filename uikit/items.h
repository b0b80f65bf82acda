// List items: FCItem is one entry of an item list (a value and state bits);
// FCTextItem adds a text and a bitmap and draws and measures itself in a cell.
#pragma once

#include "control.h"
#include "keld.h"

// Item flags.
enum : unsigned long {
    FCIF_SELECTED = 0x1,
    FCIF_OWNSTEXT = 0x2,
    // Multiple selection: the item draws a check box.
    FCIF_MULTI = 0x4,
    FCIF_MIXED = 0x8,
    FCIF_ENABLED = 0x10,
};

// Check-box images of multi-select items (10 by 10).
enum { IDB_ITEM_CHECKED = 72, IDB_ITEM_UNCHECKED = 73, IDB_ITEM_MIXED = 74 };

class FCItem : public PCIListItem {
public:
    FCItem() {}
    // The deleting destructor's slot; each class destroys itself as what it is.
    void Destroy() override {
        this->~FCItem();
        ::operator delete(this);
    }
    virtual void Draw(FCControl*, const _FCRect*) {}
    virtual void UpdateFocusRect(FCControl*, const _FCRect*) {}
    // Step an item pointer through an array of items of this item's class.
    virtual void Next(FCItem** p) { *p = reinterpret_cast<FCItem*>(reinterpret_cast<char*>(*p) + sizeof(FCItem)); }
    virtual void Index(FCItem** p, int n) {
        *p = reinterpret_cast<FCItem*>(reinterpret_cast<char*>(*p) + n * (long)sizeof(FCItem));
    }
    // Deletes the array (made with new[]) that starts at this item.
    virtual void DestroyArray() { delete[] this; }
    virtual long GetItemWidth() { return 0; }
    virtual long GetItemHeight() { return 0; }

    void Init(long v, int multi);
    void SetValue(long v) { value = v; }
    long GetValue() const { return value; }
    void Select(int on) { SetItemFlag(FCIF_SELECTED, on); }
    int IsSelected() const { return (flags & FCIF_SELECTED) != 0; }
    void Mixed(int on) { SetItemFlag(FCIF_MIXED, on); }
    int IsMixed() const { return (flags & FCIF_MIXED) != 0; }
    void MultiSelect(int on) { SetItemFlag(FCIF_MULTI, on); }
    int IsMultiSelect() const { return (flags & FCIF_MULTI) != 0; }
    void SetEnabled(int on) { SetItemFlag(FCIF_ENABLED, on); }
    int IsEnabled() const { return (flags & FCIF_ENABLED) != 0; }

protected:
    ~FCItem() = default;  // items go through Destroy
    void SetItemFlag(unsigned long bit, int on) { flags = (on & 1) ? (flags | bit) : (flags & ~bit); }

    long value{};
    unsigned long flags{FCIF_ENABLED};
};

class FCTextItem : public FCItem {
public:
    // Flags2.
    enum : unsigned long { TEXT_SHOWN = 0x1, OWNS_BITMAP = 0x2 };

    FCTextItem(long value, int multi);
    void Destroy() override {
        this->~FCTextItem();
        ::operator delete(this);
    }
    unsigned long GetKey() override { return reinterpret_cast<unsigned long>(text); }
    bool operator>=(PCIListItem& other) override;
    bool operator<=(PCIListItem& other) override;
    void Draw(FCControl* c, const _FCRect* r) override;
    void UpdateFocusRect(FCControl* c, const _FCRect* r) override;
    void Next(FCItem** p) override {
        *p = reinterpret_cast<FCItem*>(reinterpret_cast<char*>(*p) + sizeof(FCTextItem));
    }
    void Index(FCItem** p, int n) override {
        *p = reinterpret_cast<FCItem*>(reinterpret_cast<char*>(*p) + n * (long)sizeof(FCTextItem));
    }
    void DestroyArray() override { delete[] this; }
    long GetItemWidth() override;
    long GetItemHeight() override;

    void Init(long value, int multi);
    // With copy the item keeps its own copy, else it refers to text.
    void SetText(WCHAR* text, int copy);
    WCHAR* GetText() const { return text; }
    void SetBitmapID(long id);
    // owned: the item unloads the handle.
    void SetBitmap(HBITMAP b, int owned = 0);
    HBITMAP GetBitmap();
    void SetBitmapLoc(long l) { location = l; }
    void SetBitmapOwner(HINSTANCE m) { owner = m; }
    void SetWidth(long w) { width = w; }
    void SetHeight(long h) { height = h; }
    void ShowText(int on) { flags2 = on ? (flags2 | TEXT_SHOWN) : (flags2 & ~TEXT_SHOWN); }

protected:
    friend class FCItem;
    ~FCTextItem();
    void DropBitmap();
    long Compare(PCIListItem& other);

    WCHAR* text{};
    long width{};
    long height{};
    long bitmapId{};
    HBITMAP bitmap{};
    HINSTANCE owner{};
    long location{1};
    unsigned long flags2{TEXT_SHOWN};
};

// Destroys a list with its items (lists have no virtual destructor: they are
// destroyed as lists).
void FCDestroyItemList(PCIList* list);
