// The outline's control interface: a list box over an outline list, whose
// entries are chosen, expanded and collapsed by position.
#pragma once

#include "pcilistbox.h"

class FCOutline;
class iPCIOutlineList;

class iPCIOutline : public iPCIListBox {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
    // Only an outline list (CreateOutlineList) can be shown: 2 for a flat one.
    _keldstatus SetItems(iPCIList* list) override;
    // The entry at that position of the visible walk becomes the list's current
    // outline entry and its value the control's; 5 without such an entry.
    virtual _keldstatus SetCurrentOutline(unsigned short index);
    // The full-walk position of the first entry with the control's value;
    // unwritten when none has it.
    virtual _keldstatus GetCurrentOutline(unsigned short* out);
    // Expand or collapse the entry at that position of the visible walk, redraw,
    // and raise the outline event. Always 0.
    virtual _keldstatus ExpandOutline(unsigned short index);
    virtual _keldstatus CollapseOutline(unsigned short index);
    // Columns of tab-separated texts start at these x positions.
    virtual _keldstatus SetTabStops(int count, int* stops);

protected:
    FCOutline* Outline() const;
    iPCIOutlineList* Entries() const;
};
