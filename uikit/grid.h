// FCGrid: rows and columns of equal cells, optionally over a bitmap and showing
// one item of a list per cell (reading order). The value is a cell index (no
// list, or check items), an item value (a list), the current check item's bit,
// or the bit mask of the checked items.
#pragma once

#include "items.h"

class FCDrag;

// Grid flags.
enum : unsigned long {
    FCGF_SHOWSELECT = 0x1,
    FCGF_DRAWITEMS = 0x2,
    FCGF_CHECKITEMS = 0x4,
    FCGF_BITMASK = 0x8,
    FCGF_HIGHLIGHT = 0x10,
    FCGF_HIGHLIGHTDRAWN = 0x20,
    // Leaving the grid while tracking returns to the value the press began with.
    FCGF_REVERTOUTSIDE = 0x40,
    FCGF_NOITEMS = 0x80,
    FCGF_OWNSBITMAP = 0x400,
    // The first item is as wide as the scroll view the grid is shown in.
    FCGF_ITEMWIDTHFOLLOWS = 0x800,
    // An item wider than that keeps its width (the list then scrolls sideways).
    FCGF_WIDEITEMS = 0x1000,
    // The pop-up that shows the grid limits its height and scrolls.
    FCGF_HEIGHTLIMITED = 0x2000,
    // Items made from options are sorted ascending, or else descending.
    FCGF_SORTUP = 0x4000,
    FCGF_SORTDOWN = 0x8000,
};

class FCGrid : public FCControl {
public:
    // Null pointers mean zeros; origin is the frame's position.
    FCGrid(long rows, long columns, const _FCSize* unit, const _FCSize* gap, const _FCPoint* origin,
           const _FCSize* leading, const _FCSize* trailing, int checkItems, int bitMask);
    ~FCGrid() override;

    void Draw(const _FCRect* r) override;
    // Cell and item mode: the value again, its cell scrolled into view. Check
    // items: the options when needed, then each item's own property.
    void Refresh() override;
    // Columns and rows, for a grid shown in a scroll view.
    long GetHScrollerRange() override { return hRange; }
    long GetVScrollerRange() override { return vRange; }
    void ButtonDown(short button, const _FCPoint* p, short keys) override;
    void ButtonDoubleClick(short button, const _FCPoint* p, short keys) override;
    // Cells as high as the new font's characters.
    void SetFontSize(short points) override;
    int ExtKeyDown(FCKeyCode key, short keys) override;
    unsigned long GetId() override;
    long GetValue() override;
    void SetValue(long value, int notify) override;
    WCHAR* GetStringValue() override;
    void SetStringValue(WCHAR* text, int notify) override;
    PCIList* GetListValue() override { return items; }
    void SetListValue(PCIList* list, int notify) override;
    void SetOptions(void* options) override;
    void SetMixed(int on) override;
    // A grid shown in a scroll view is shown or hidden with it.
    void SetVisible(int on) override;
    // Outside single check items, every item follows the grid.
    void SetEnabled(int on) override;
    void UpdateFocusRect() override;
    long GetPropertyId() override;

    // A scroll view's document takes its columns and rows as its ranges and
    // tells its scroll view, which shows the scroll bars the size needs.
    virtual void SetScrollerRange(long h, long v);
    virtual HBITMAP GetBitmap();
    // The drag that follows a press (the caller deletes it).
    virtual FCDrag* NewTrackingDrag(const _FCRect* area);
    virtual void ValueToRC(long* row, long* column);
    virtual void FocusValueToRC(long* row, long* column);
    virtual void RCToValue(long row, long column);
    virtual void RCToFocusValue(long row, long column);
    virtual void CalcGridRect(_FCRect* out);
    virtual void DrawSelect(const _FCRect* r);
    virtual void ClearSelect();

    void CalcSize(_FCSize* out) const;
    void RCToRect(_FCRect* out, long row, long column) const;
    void PointToRC(const _FCPoint* p, long* row, long* column) const;
    // Rows and columns from the frame's size, each at least 1.
    void SetGridFrame(const _FCRect* r);
    void SetRowsColumns(long rows, long columns);
    void GetRowsColumns(long* r, long* c) const {
        *r = rows;
        *c = columns;
    }
    // Destroys a different list held before; resize fits rows and unit to it.
    void SetItems(PCIList* list, int resize);
    // The items' width: the enclosing scroll view's inside (less its scroll bar
    // when they are more than it shows), or a cell of the grid's bitmap.
    void UpdateItemWidth(PCIList* list);
    void CheckItem(long index);
    long NumItemsChecked() const;
    void SetBitmapID(long id);
    void SetBitmap(HBITMAP b);
    void SetBitmapOwner(HINSTANCE m) { owner = m; }
    unsigned long GridFlags() const { return gridFlags; }
    void SetGridFlag(unsigned long bit, int on) { gridFlags = on ? (gridFlags | bit) : (gridFlags & ~bit); }
    long FocusValue() const { return focusValue; }
    _FCSize UnitSize() const { return unit; }
    _FCSize GapSize() const { return gap; }
    void SetMinRows(long n) { minRows = n; }

protected:
    int CheckMode() const { return (gridFlags & FCGF_CHECKITEMS) != 0; }
    int ItemMode() const { return items && !CheckMode(); }
    long ItemCount() const { return items ? (long)items->count : 0; }
    FCItem* ItemAt(long index) const;
    long IndexOfValue(long v) const;
    void IndexToRC(long index, long* row, long* column) const;
    // The current check item (its index at or past the count goes back to 0).
    FCItem* CurrentCheckItem();
    void DrawItem(long index, COLORREF textColour);
    void ToggleFocus();

    long rows{}, columns{};
    _FCSize unit{}, gap{}, leading{}, trailing{};
    long bitmapId{};
    HBITMAP bitmap{};
    unsigned long gridFlags{};
    PCIList* items{};
    HINSTANCE owner{};
    long minRows{1};
    long focusValue{};
    long hRange{}, vRange{};
};
