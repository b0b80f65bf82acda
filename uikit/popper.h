// FCPopper: a pop button whose pop-up is a grid of bitmap or text cells; its
// face shows the chosen cell's picture and text.
#pragma once

#include "grid.h"
#include "popbutton.h"

// Popper flags.
enum : unsigned long { FCPOP_OWNSCHOICE = 0x1, FCPOP_HEIGHTLIMITED = 0x2 };

class FCPopper : public FCPopButton {
public:
    FCPopper(const _FCRect* frame, long faceHeight);
    ~FCPopper() override;

    FCControl* CreatePopupControl() override;
    void DrawFace(const _FCRect* r) override;
    void ButtonDoubleClick(short button, const _FCPoint* p, short keys) override { ButtonDown(button, p, keys); }
    void Refresh() override;
    void RefreshRequest(FCControl* c) override;
    void ValueChanged(FCControl* c) override;
    void SetValue(long value, int notify) override;
    long GetValue() override { return value; }
    void SetOptions(void* options) override;
    WCHAR* GetStringValue() override;
    void SetStringValue(WCHAR* text, int notify) override;
    void UpdateFocusRect() override;
    int ExtKeyDown(FCKeyCode key, short keys) override { return FCControl::ExtKeyDown(key, keys); }

    void SetPopupRowsCols(long rows, long columns);
    void SetGridBitmap(HINSTANCE module, long id);
    // The cells' items (the popper owns them until its grid takes them).
    void SetItemList(PCIList* list);
    void SetPopperFlag(unsigned long bit, int on) { popperFlags = on ? (popperFlags | bit) : (popperFlags & ~bit); }
    FCGrid* GetPopupGrid() const { return grid; }
    FCScrollView* GetScrollView() const { return scroll; }
    const WCHAR* ChoiceText() const { return choiceText; }
    void UpdateContents();
    void UpdateContentView();

protected:
    void CalcGapSize(_FCSize* out);
    void CalcUnitSize(_FCSize* out);
    void CalcPopupSize(const _FCSize* cell, const _FCSize* gap);
    void DrawContents();
    // The grid's bitmap, or one loaded to measure (*loaded then says so).
    HBITMAP MeasureBitmap(bool* loaded);

    HBITMAP choiceBitmap{};
    WCHAR* choiceText{};
    FCScrollView* scroll{};
    FCGrid* grid{};
    HINSTANCE bitmapModule{};
    long bitmapId{};
    long rows{}, columns{};
    PCIList* items{};
    _FCRect popupArea{};
    unsigned long popperFlags{};
};
