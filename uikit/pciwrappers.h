// Control interfaces of the controls that a caller only places, sizes and reads:
// rectangles, custom controls, palettes, grids, pop buttons and samples. Each
// wraps one toolkit view made with the creation rectangle.
#pragma once

#include "pcicontrol.h"

class FCGrid;

class iPCIRectangle : public iPCIControl {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
};

// A control whose native window the caller draws in; its value is that window.
class iPCICustom : public iPCIControl {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
};

// Grids and palettes hold a cell index or item value (type 0) and, for grids,
// an item list (type 2).
class iPCIGridBase : public iPCIControl {
public:
    _keldstatus GetValue(_PCIDT kind, void* out) override;
    _keldstatus SetValue(_PCIDT kind, void* value) override;

protected:
    FCGrid* Grid() const;
};

class iPCIPalette : public iPCIGridBase {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
};

class iPCIGrid : public iPCIGridBase {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
};

// A pop button; data is its caption in the caller's set, or null.
class iPCIPopButton : public iPCIControl {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
};

// Shows the entry of its item list whose position is the value.
class iPCISample : public iPCIControl {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
    // 0: the position of the entry shown.
    _keldstatus GetValue(_PCIDT kind, void* out) override;
    _keldstatus SetValue(_PCIDT kind, void* value) override;
    // The sample owns the list from then on (a list it had is destroyed); 9 null.
    virtual _keldstatus SetItems(iPCIList* list);
};

// The popper: a pop button whose pop-up is a grid of cells (a button kind).
// The interface description gives it no view; it gets the toolkit's popper,
// so that it shows, takes its place in the focus ring and holds a choice.
class iPCIPopper : public iPCIButton {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    // height: the face's; the pop-up is sized from its cells.
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
    // 0 the chosen cell's value, 1 its text (internal form, the control's),
    // 2 the cells' item list.
    _keldstatus GetValue(_PCIDT kind, void* out) override;
    // 0 a value, 1 a text in the caller's set, 2 the cells' list (the popper
    // owns it from then on); none notifies.
    _keldstatus SetValue(_PCIDT kind, void* value) override;
};
