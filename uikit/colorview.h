// Choosing colours: FCColorView shows the application's palette, custom and
// styled colours as grids of cells with labels naming the choice and its set;
// FCColorPicker is a pop button whose face shows the chosen colour and whose
// pop-up is a colour view. FCColorClient ties a view's grids and labels to it.
#pragma once

#include "buttons.h"
#include "grid.h"
#include "popbutton.h"

class FCColorView;

class FCColorClient : public FCControlClient {
public:
    explicit FCColorClient(FCColorView* view) : view(view) {}
    void RefreshRequest(FCControl* c) override;
    void ValueChanged(FCControl* c) override;
    void ValueChanging(FCControl* c) override;

private:
    FCColorView* view;
};

// Colour view options.
enum : unsigned long { FCCV_GRIDLOCATION = 0x1, FCCV_STYLED = 0x2, FCCV_PALETTE256 = 0x4, FCCV_CUSTOMONLY = 0x8 };
// Control ids of its parts.
enum { FCCV_PALETTE = 1, FCCV_CUSTOM = 2, FCCV_STYLEDGRID = 3, FCCV_COLORLABEL = 4, FCCV_SETLABEL = 5 };
// The value of a transparent colour.
enum { FC_TRANSPARENT = -2 };

class FCColorView : public FCControl {
public:
    FCColorView(const _FCRect* frame, unsigned long id, int customOnly);
    ~FCColorView() override;

    void Refresh() override;
    int ExtKeyDown(FCKeyCode, short) override { return 1; }
    void HasBecomeFirstResponder() override;
    void SetValue(long value, int notify) override;
    virtual void RefreshRequest(FCControl* c);
    virtual void ValueChanged(FCControl* c);
    virtual void ValueChanging(FCControl* c);

    void SetWantsGridLocation(int on) { options = on ? (options | FCCV_GRIDLOCATION) : (options & ~FCCV_GRIDLOCATION); }
    int CustomIndexFromValue(long v) const;
    int TarnsetIndexFromValue(long v) const;
    // The palette index to draw for a value (0 for none).
    int ColorFromValue(long v) const;
    unsigned long Options() const { return options; }
    FCGrid* Grid(int id) const { return id == FCCV_PALETTE ? palette : id == FCCV_CUSTOM ? custom : id == FCCV_STYLEDGRID ? styled : nullptr; }
    FCText* ColorLabel() const { return colorLabel; }
    FCText* SetLabel() const { return setLabel; }

protected:
    void CreateControls();
    void LayoutControls();
    // The value a grid's cell stands for; `transparent` applies the -2 rule.
    long ValueOfCell(FCGrid* grid, long cell, bool transparent) const;
    void RefreshParts(bool withGrids);

    unsigned long options{};
    FCColorClient* colorClient{};
    WCHAR* transparentText{};
    HBITMAP transparentMark{};
    FCText* colorLabel{};
    FCText* setLabel{};
    FCGroupBox* box{};
    FCGrid* custom{};
    FCGrid* styled{};
    FCGrid* palette{};
    FCGrid* lastChanged{};
};

class FCColorPicker : public FCPopButton {
public:
    FCColorPicker(const _FCRect* frame, unsigned long id);
    ~FCColorPicker() override;

    void SetUse16Colors(int on) { use16 = on; }
    FCControl* CreatePopupControl() override;
    void Pop() override;
    void Refresh() override;
    void Draw(const _FCRect* r) override;
    void UpdateFace();
    void UpdateFocusRect() override;
    void SetValue(long value, int notify) override {
        committed = value;
        FCControl::SetValue(value, notify);
    }
    int ExtKeyDown(FCKeyCode key, short keys) override { return FCControl::ExtKeyDown(key, keys); }
    // The popped colour view reports here.
    void RefreshRequest(FCControl* c) override;
    void ValueChanged(FCControl* c) override;
    void ValueChanging(FCControl* c) override;
    FCColorView* View() const { return view; }

private:
    FCColorView* view{};
    HBITMAP transparentMark{};
    int use16{};
    _FCSize faceBitmap{};
    // The value before the pointer's tracking previewed others on the face.
    long committed{};
};
