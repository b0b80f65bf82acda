// The combo box's control interface: a pop list whose entries come from a
// caller's item list; the face shows the chosen entry.
#pragma once

#include "pcicontrol.h"

class FCPopList;

// Creation flags of a combo box: one of them is required.
enum : unsigned long { PCIC_POPLIST = 0x1000000, PCIC_EDITPOPLIST = 0x2000000 };

class iPCIComboBox : public iPCIButton {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    // A pop list (PCIC_POPLIST) or an editable one (PCIC_EDITPOPLIST); 2 with
    // neither: such a combo box would have no view to show or to take its place
    // in the focus ring.
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
    _keldstatus SetReadOnly(char on) override;
    // 1: the text value (internal form, the control's); any other: the value.
    _keldstatus GetValue(_PCIDT kind, void* out) override;
    // 0 a value, 1 a text in the caller's set; neither notifies.
    _keldstatus SetValue(_PCIDT kind, void* value) override;
    // The pop list's content list owns the list from then on; 9 null.
    virtual _keldstatus SetItems(iPCIList* list);
    virtual iPCIList* GetItems();
    virtual _keldstatus SetCurrent(unsigned short index);
    virtual _keldstatus GetCurrent(unsigned short* out);

protected:
    FCPopList* PopList() const;
};
