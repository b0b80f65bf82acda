// The control interface's event manager, as the toolkit's views and windows see it:
// every user action on a view with a control-interface wrapper is offered to
// `event_manager` first, and an answer of 1 (handled) suppresses the toolkit's own
// handling. The routing to the caller's handler chains is in pci.cpp (keld.h).
#pragma once

#include "fctypes.h"

enum _eventstatus { PCI_EVT_NOTHANDLED = 0, PCI_EVT_HANDLED = 1 };
enum _pcimousebutton { PCI_MOUSE_LEFT = 0, PCI_MOUSE_MIDDLE = 1, PCI_MOUSE_RIGHT = 2 };
enum _pciactivestate { PCI_INACTIVE = 0, PCI_ACTIVE = 1 };
enum _pciwindowstate { PCI_RESTORED = 0, PCI_MINIMIZED = 1, PCI_MAXIMIZED = 2 };

class iPCIEventManager {
public:
    virtual _eventstatus EvMouseButtonDown(iPCIWindow* w, _pcimousebutton b, long x, long y);
    virtual _eventstatus EvMouseMove(iPCIWindow* w, long x, long y);
    virtual _eventstatus EvMouseUp(iPCIWindow* w, _pcimousebutton b, long x, long y);
    virtual _eventstatus EvWindowClose(iPCIWindow* w);
    virtual _eventstatus EvWindowCreated(iPCIWindow* w);
    virtual _eventstatus EvWindowPaint(iPCIWindow* w);
    virtual _eventstatus EvWindowGotFocus(iPCIWindow* w);
    virtual _eventstatus EvWindowLostFocus(iPCIWindow* w);
    virtual _eventstatus EvWindowCut(iPCIWindow* w);
    virtual _eventstatus EvWindowCopy(iPCIWindow* w);
    virtual _eventstatus EvWindowPaste(iPCIWindow* w);
    virtual _eventstatus EvWindowHScroll(iPCIWindow* w);
    virtual _eventstatus EvWindowVScroll(iPCIWindow* w);
    virtual _eventstatus EvWindowActivate(iPCIWindow* w, _pciactivestate state);
    virtual _eventstatus EvWindowSize(iPCIWindow* w, _pciwindowstate state, long width, long height);
    virtual _eventstatus EvListChange(iPCIWindow* w);
    virtual _eventstatus EvListSelChange(iPCIWindow* w);
    virtual _eventstatus EvListDoubleClick(iPCIWindow* w);
    virtual _eventstatus EvKeyDown(iPCIWindow* w, short key);
    virtual _eventstatus EvKeyUp(iPCIWindow* w, short key);
    virtual _eventstatus EvKeyChar(iPCIWindow* w, short key);
    virtual _eventstatus EvEditChange(iPCIWindow* w);
    virtual _eventstatus EvEditMaxTextSize(iPCIWindow* w);
    virtual _eventstatus EvTabsSelChange(iPCIWindow* w);
    virtual _eventstatus EvOutlineExpand(iPCIWindow* w, unsigned long item);
    virtual _eventstatus EvOutlineCollapse(iPCIWindow* w, unsigned long item);
};

extern iPCIEventManager event_manager;
// Window-layer button numbers to the interface's (each to itself).
extern const _pcimousebutton pci_button_map[3];
