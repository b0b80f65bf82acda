// The group's control interface: a control whose children are placed inside
// it, in group coordinates, and take their turns in a focus ring of their own.
#pragma once

#include "pcicontrol.h"

class FCGroup;

class iPCIGroup : public iPCIControl {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    // x, y are in the container's coordinates: the child lands inside the group
    // at that place.
    _keldstatus CreateChild(iPCIWindow** out, _eWindowType type, _eInterface kind, int id, long x, long y,
                            long width, long height, unsigned long flags, void* data) override;
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
    // Moves the window's view into the group, where it stays on screen; 5 for a
    // window without view, 9 for none, 2 for the group or a window holding it.
    virtual _keldstatus AddControl(iPCIWindow* window);
    // Takes the control's view out of the group (the window stays the caller's);
    // 5 when the group has no control with that identifier.
    virtual _keldstatus RemoveControl(int id, iPCIWindow** out);
    // 5 and null when the group has no control with that identifier.
    virtual _keldstatus GetControlInterface(int id, iPCIWindow** out);

protected:
    FCGroup* Group() const;
};

// The view that stands for `v` among its siblings: a list's scroll frame, else
// the view itself.
FCView* PCIPlacedView(FCView* v);
inline FCView* PCIPlacedView(iPCIWindow* w) { return w && w->GetView() ? PCIPlacedView(w->GetView()) : nullptr; }
