// The event manager: each event goes to the handlers that take its group, the
// reporting window's first, then its ancestors' up to the container, then the
// connection's, until one answers handled.
#include "pci.h"

#include "keld.h"

iPCIEventManager event_manager;
const _pcimousebutton pci_button_map[3] = {PCI_MOUSE_LEFT, PCI_MOUSE_MIDDLE, PCI_MOUSE_RIGHT};

namespace {
// Walks the handlers for `group` and calls `call` on each as a handler of type H.
// A handler whose own group differs can lead the walk to handlers that do not
// take this group; they are passed over rather than called through a table of
// another group.
template <typename H, typename Call>
_eventstatus Route(iPCIWindow* w, _eventgroup group, Call call) {
    if (!w) return PCI_EVT_NOTHANDLED;
    _eventstatus status = PCI_EVT_NOTHANDLED;
    for (iPCIEvent* h = w->GetFirstEventHandler(group); h; h = w->GetNextEventHandler(h)) {
        if (!h->IsEventGroup(group)) continue;
        status = call(static_cast<H*>(h));
        if (status == PCI_EVT_HANDLED) break;
    }
    return status;
}
}  // namespace

#define ROUTE(H, group, expr) return Route<H>(w, group, [&](H* h) { return h->expr; })

_eventstatus iPCIEventManager::EvMouseButtonDown(iPCIWindow* w, _pcimousebutton b, long x, long y) {
    ROUTE(iPCIMouseEvent, KEG_MOUSE, ButtonDown(w, b, x, y));
}
_eventstatus iPCIEventManager::EvMouseMove(iPCIWindow* w, long x, long y) {
    ROUTE(iPCIMouseEvent, KEG_MOUSE, MouseMove(w, x, y));
}
_eventstatus iPCIEventManager::EvMouseUp(iPCIWindow* w, _pcimousebutton b, long x, long y) {
    ROUTE(iPCIMouseEvent, KEG_MOUSE, ButtonUp(w, b, x, y));
}
_eventstatus iPCIEventManager::EvWindowClose(iPCIWindow* w) { ROUTE(iPCIWindowEvent, KEG_WINDOW, Close(w)); }
_eventstatus iPCIEventManager::EvWindowCreated(iPCIWindow* w) { ROUTE(iPCIWindowEvent, KEG_WINDOW, Created(w)); }
_eventstatus iPCIEventManager::EvWindowPaint(iPCIWindow* w) { ROUTE(iPCIWindowEvent, KEG_WINDOW, Paint(w)); }
_eventstatus iPCIEventManager::EvWindowGotFocus(iPCIWindow* w) { ROUTE(iPCIWindowEvent, KEG_WINDOW, GotFocus(w)); }
_eventstatus iPCIEventManager::EvWindowLostFocus(iPCIWindow* w) { ROUTE(iPCIWindowEvent, KEG_WINDOW, LostFocus(w)); }
_eventstatus iPCIEventManager::EvWindowCut(iPCIWindow* w) { ROUTE(iPCIWindowEvent, KEG_WINDOW, Cut(w)); }
_eventstatus iPCIEventManager::EvWindowCopy(iPCIWindow* w) { ROUTE(iPCIWindowEvent, KEG_WINDOW, Copy(w)); }
_eventstatus iPCIEventManager::EvWindowPaste(iPCIWindow* w) { ROUTE(iPCIWindowEvent, KEG_WINDOW, Paste(w)); }
_eventstatus iPCIEventManager::EvWindowHScroll(iPCIWindow* w) { ROUTE(iPCIWindowEvent, KEG_WINDOW, HScroll(w)); }
_eventstatus iPCIEventManager::EvWindowVScroll(iPCIWindow* w) { ROUTE(iPCIWindowEvent, KEG_WINDOW, VScroll(w)); }
_eventstatus iPCIEventManager::EvWindowActivate(iPCIWindow* w, _pciactivestate s) {
    ROUTE(iPCIWindowEvent, KEG_WINDOW, Activate(w, s));
}
_eventstatus iPCIEventManager::EvWindowSize(iPCIWindow* w, _pciwindowstate s, long width, long height) {
    ROUTE(iPCIWindowEvent, KEG_WINDOW, Size(w, s, width, height));
}
_eventstatus iPCIEventManager::EvListChange(iPCIWindow* w) { ROUTE(iPCIListEvent, KEG_LIST, Change(w)); }
_eventstatus iPCIEventManager::EvListSelChange(iPCIWindow* w) { ROUTE(iPCIListEvent, KEG_LIST, SelChange(w)); }
_eventstatus iPCIEventManager::EvListDoubleClick(iPCIWindow* w) { ROUTE(iPCIListEvent, KEG_LIST, DoubleClick(w)); }
_eventstatus iPCIEventManager::EvKeyDown(iPCIWindow* w, short k) { ROUTE(iPCIKeyEvent, KEG_KEY, KeyDown(w, k)); }
_eventstatus iPCIEventManager::EvKeyUp(iPCIWindow* w, short k) { ROUTE(iPCIKeyEvent, KEG_KEY, KeyUp(w, k)); }
_eventstatus iPCIEventManager::EvKeyChar(iPCIWindow* w, short k) { ROUTE(iPCIKeyEvent, KEG_KEY, KeyChar(w, k)); }
_eventstatus iPCIEventManager::EvEditChange(iPCIWindow* w) { ROUTE(iPCIEditEvent, KEG_EDIT, Change(w)); }
_eventstatus iPCIEventManager::EvEditMaxTextSize(iPCIWindow* w) { ROUTE(iPCIEditEvent, KEG_EDIT, MaxTextSize(w)); }
_eventstatus iPCIEventManager::EvTabsSelChange(iPCIWindow* w) { ROUTE(iPCITabsEvent, KEG_TABS, SelChange(w)); }
_eventstatus iPCIEventManager::EvOutlineExpand(iPCIWindow* w, unsigned long item) {
    ROUTE(iPCIOutlineEvent, KEG_OUTLINE, Expand(w, item));
}
_eventstatus iPCIEventManager::EvOutlineCollapse(iPCIWindow* w, unsigned long item) {
    ROUTE(iPCIOutlineEvent, KEG_OUTLINE, Collapse(w, item));
}
