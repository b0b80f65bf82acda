// The tab strip's control interface: tabs added, retitled and chosen by a
// caller, titles in its character set.
#pragma once

#include "pcicontrol.h"

class FCTabs;

class iPCITabs : public iPCIControl {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    // data: how many tabs the strip can hold; below 1, 20.
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
    // 9 null text; 5 when the strip is full.
    virtual _keldstatus AddItem(const void* text);
    // 5 for an index not below the tab count.
    virtual _keldstatus RemoveItem(unsigned short index);
    // Chooses the tab and raises the tab selection event; 5 out of range.
    virtual _keldstatus SetCurrent(unsigned short index);
    // 5 out of range, 9 null text.
    virtual _keldstatus SetTextWithIndex(const void* text, unsigned short index);
    virtual unsigned short GetCurrent();
    virtual unsigned short GetCount();

protected:
    FCTabs* Tabs() const;
};
