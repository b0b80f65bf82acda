// PCIProxy: the registry of proxied windows, their window procedure and the
// events it raises for their containers.
#include "pciproxy.h"

#include <new>

namespace {
// The registry's list: it holds the proxies but never deletes them (each proxy
// leaves it in its own destruction).
class PCIProxyList final : public PCIList {};

// Process-wide: the registry exists while a proxy does; the last-found proxy
// answers repeated messages of one window at once.
PCIProxyList* registry = nullptr;
PCIProxy* lastFound = nullptr;
// With this many proxies a found one moves to the front.
enum { MOVE_TO_FRONT_AT = 6 };
}  // namespace

PCIProxy::PCIProxy(iKELDConnection* c, HWND w) : window(w), connection(c) {
    if (!registry) registry = new (std::nothrow) PCIProxyList;
    if (registry) registry->InsertItem(this, PCIList::BEFORE, registry->first);
    lastFound = this;
    previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PCIProxy::_Dispatch)));
}

PCIProxy::~PCIProxy() {
    if (IsWindow(window)) SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    if (registry) {
        registry->RemoveItem(this);
        if (!registry->count) {
            delete registry;
            registry = nullptr;
        }
    }
    if (lastFound == this) lastFound = nullptr;
}

unsigned long PCIProxy::Count() { return registry ? registry->count : 0; }

PCIProxy* PCIProxy::Find(HWND w) {
    if (!registry) return nullptr;
    if (lastFound && lastFound->window == w) return lastFound;
    for (PCIListItem* p = registry->first; p; p = p->next) {
        PCIProxy* proxy = static_cast<PCIProxy*>(p);
        if (proxy->window != w) continue;
        lastFound = proxy;
        if (registry->count >= MOVE_TO_FRONT_AT && registry->first != proxy) {
            registry->RemoveItem(proxy);
            registry->InsertItem(proxy, PCIList::BEFORE, registry->first);
        }
        return proxy;
    }
    return nullptr;
}

void PCIProxy::GetRect(RECT* out) {
    GetClientRect(window, &rect);
    *out = rect;
}

void PCIProxy::SetSize(const RECT* r) {
    SetWindowPos(window, nullptr, 0, 0, r->right - r->left, r->bottom - r->top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK PCIProxy::_Dispatch(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    PCIProxy* proxy = Find(w);
    PCIDispatchScope scope;
    // A window still routed here without a proxy (a later subclasser chained to
    // us after the container went) gets the default handling: 0 for everything
    // would fail its creation and leave its paints unvalidated.
    return proxy ? proxy->Dispatch(message, wParam, lParam) : DefWindowProcA(w, message, wParam, lParam);
}

LRESULT PCIProxy::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND child = GetWindow(window, GW_CHILD);
    _eventstatus status = PCI_EVT_NOTHANDLED;
    switch (message) {
    case WM_NCACTIVATE:
        if (child) SendMessageA(child, message, wParam, lParam);
        break;
    case WM_ACTIVATE:
        if (child) SendMessageA(child, message, wParam, lParam);
        status = event_manager.EvWindowActivate(container, LOWORD(wParam) ? PCI_ACTIVE : PCI_INACTIVE);
        break;
    case WM_MDIACTIVATE: {
        if (child) SendMessageA(child, message, wParam, lParam);
        bool active = reinterpret_cast<HWND>(lParam) == window && reinterpret_cast<HWND>(wParam) != window;
        status = event_manager.EvWindowActivate(container, active ? PCI_ACTIVE : PCI_INACTIVE);
        break;
    }
    case WM_SETFOCUS:
        if (child) ::SetFocus(child);
        break;
    case WM_SIZE:
        if (wParam <= SIZE_MAXIMIZED)
            status = event_manager.EvWindowSize(container, (_pciwindowstate)wParam, LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_CLOSE:
        status = event_manager.EvWindowClose(container);
        break;
    case WM_DESTROY: {
        WNDPROC prev = previous;
        LRESULT result = CallWindowProcA(prev, window, message, wParam, lParam);
        // A caller that destroys its window without deleting the container first
        // loses the container all the same; its own process is not ended for it.
        iPCIContainer* c = container;
        if (c) {
            if (c->connection && !c->parent) c->connection->Unlink(c);
            iPCIWindow::DeleteWindow(c);  // deletes this proxy too
        }
        return result;
    }
    default:
        break;
    }
    if (status == PCI_EVT_HANDLED) return 0;
    return CallWindowProcA(previous, window, message, wParam, lParam);
}
