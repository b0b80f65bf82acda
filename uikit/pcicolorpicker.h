// The colour picker's control interface: a pop button whose pop-up is a colour
// view; its value is the chosen colour's.
#pragma once

#include "pcicontrol.h"

class FCColorPicker;

class iPCIColorPicker : public iPCIButton {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
    // 0: the colour value (a palette index, -2 transparent, or a grid location).
    _keldstatus GetValue(_PCIDT kind, void* out) override;
    _keldstatus SetValue(_PCIDT kind, void* value) override;
};
