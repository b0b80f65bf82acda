// The event manager's entries until the control interface routes them: nothing
// handles an event, so the toolkit always goes on with its own handling.
#include "pci.h"

iPCIEventManager event_manager;
const _pcimousebutton pci_button_map[3] = {PCI_MOUSE_LEFT, PCI_MOUSE_MIDDLE, PCI_MOUSE_RIGHT};

_eventstatus iPCIEventManager::EvMouseButtonDown(iPCIWindow*, _pcimousebutton, long, long) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvMouseMove(iPCIWindow*, long, long) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvMouseUp(iPCIWindow*, _pcimousebutton, long, long) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvWindowClose(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvWindowCreated(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvWindowPaint(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvWindowGotFocus(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvWindowLostFocus(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvWindowCut(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvWindowCopy(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvWindowPaste(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvWindowHScroll(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvWindowVScroll(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvWindowActivate(iPCIWindow*, _pciactivestate) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvWindowSize(iPCIWindow*, _pciwindowstate, long, long) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvListChange(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvListSelChange(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvListDoubleClick(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvKeyDown(iPCIWindow*, short) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvKeyUp(iPCIWindow*, short) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvKeyChar(iPCIWindow*, short) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvEditChange(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvEditMaxTextSize(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvTabsSelChange(iPCIWindow*) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvOutlineExpand(iPCIWindow*, unsigned long) { return PCI_EVT_NOTHANDLED; }
_eventstatus iPCIEventManager::EvOutlineCollapse(iPCIWindow*, unsigned long) { return PCI_EVT_NOTHANDLED; }
