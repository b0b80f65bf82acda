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

// The popper's interface (a button kind). Its initialisation makes no view,
// so a popper would have nothing to show and no place in the focus ring: the
// creation is refused with 2, as for types without interface.
class iPCIPopper : public iPCIButton {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
};
