// FCOutline: a list box over a tree of OutlineItems. It shows the expanded part
// of the tree (the visible walk) indented by level, a box before each item with
// children, and tab-separated columns at fixed tab stops.
#pragma once

#include "listbox.h"
#include "pcilist.h"

// Box images of items with children (9 by 9).
enum { IDB_OUTLINE_COLLAPSED = 82, IDB_OUTLINE_EXPANDED = 83 };

// An item that holds its children as a list of its own; destroying it destroys them.
class OutlineItem : public FCTextItem, public iPCIList {
public:
    enum : unsigned long { EXPANDED = 0x2 };

    OutlineItem() : FCTextItem(0, 0), iPCIList(0) {}
    void Destroy() override {
        this->~OutlineItem();
        ::operator delete(this);
    }
    void Draw(FCControl* c, const _FCRect* r) override;
    void Next(FCItem** p) override {
        *p = reinterpret_cast<FCItem*>(reinterpret_cast<char*>(*p) + sizeof(OutlineItem));
    }
    void Index(FCItem** p, int n) override {
        *p = reinterpret_cast<FCItem*>(reinterpret_cast<char*>(*p) + n * (long)sizeof(OutlineItem));
    }
    void DestroyArray() override { delete[] this; }
    // Children must be OutlineItems; this item becomes their parent.
    void InsertItem(PCIListItem* item, unsigned short where, PCIListItem* pivot) override;

    // The last three arguments are not used.
    void Init(WCHAR* text, int copy, long value, long, long, long);
    // The next (previous) item of the walk that enters children when all is set
    // or the item is expanded; *depth is the change of level (always 0 going back).
    OutlineItem* GetNextOutlineItem(long* depth, int all);
    OutlineItem* GetPrevOutlineItem(long* depth, int all);
    // Null for a top-level item.
    OutlineItem* ParentItem() const { return parent ? static_cast<OutlineItem*>(parent) : nullptr; }
    int HasChildren() const { return first != nullptr; }
    int IsExpanded() const { return (outlineFlags & EXPANDED) != 0; }
    void SetExpanded(int on) { outlineFlags = on ? (outlineFlags | EXPANDED) : (outlineFlags & ~EXPANDED); }

protected:
    ~OutlineItem() = default;

    iPCIList* parent{};
    unsigned long outlineFlags{};
};

class FCOutline : public FCListBox {
public:
    FCOutline(const _FCRect* rect, const _FCSize* cell, const _FCPoint* origin);
    ~FCOutline() override;
    int CreatePCI() override;

    void Draw(const _FCRect* r) override;
    void ButtonDown(short button, const _FCPoint* p, short keys) override;
    void ButtonDoubleClick(short button, const _FCPoint* p, short keys) override;
    int ExtKeyDown(FCKeyCode key, short keys) override;
    WCHAR* GetStringValue() override;
    void SetStringValue(WCHAR* text, int notify) override;
    void UpdateFocusRect() override;
    void ValueToRC(long* row, long* column) override;
    void FocusValueToRC(long* row, long* column) override;
    void RCToValue(long row, long column) override;
    void RCToFocusValue(long row, long column) override;
    void CalcGridRect(_FCRect* out) override;
    void DrawSelect(const _FCRect* r) override;
    void ClearSelect() override;
    // The grid's, then one row per item of the visible walk.
    void SetItems(PCIList* list, int resize) override;

    void Expand(OutlineItem* item);
    void Collapse(OutlineItem* item);
    OutlineItem* GetNthOutlineItem(long n) const { return VisibleAt(n, nullptr); }
    void SetTabStops(long count, const long* positions);
    // 1 with the i-th stop (from 1) in *x; 0 outside 1..count, x unchanged.
    int GetTabStop(long i, long* x) const;
    const _FCSize& BoxSize() const { return box; }
    HBITMAP BoxBitmap(int expanded) const { return expanded ? expandedBox : collapsedBox; }

protected:
    // The n-th item of the visible walk and its indentation.
    OutlineItem* VisibleAt(long n, long* indent) const;
    // The visible index of the item with the value (-1 when none).
    long VisibleIndexOf(long v, long* indent) const;
    long VisibleCount() const;
    void ValueCell(long v, long* row, long* column) const;
    void AdjustRows();
    void DrawRow(long row, OutlineItem* item, long indent, COLORREF textColour);
    void InvalidateFrom(long row);
    // Expands or collapses, raising the interface's event.
    void Toggle(OutlineItem* item, int expand);

    HBITMAP collapsedBox{};
    HBITMAP expandedBox{};
    _FCSize box{};
    OutlineItem* lastSelected{};
    long tabCount{};
    long* tabStops{};
};
