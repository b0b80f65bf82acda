// Proxy containers: a caller's own native window used as a container. The proxy
// subclasses the window so that its activation, focus, size, close and destroy
// messages raise the container's events, and answers the container's window
// operations on the native window.
#pragma once

#include "keld.h"

class PCIProxy final : public PCIListItem {
public:
    // Registers the proxy and subclasses `window`.
    PCIProxy(iKELDConnection* connection, HWND window);
    // Gives the window its previous procedure back (while it exists) and leaves
    // the registry.
    ~PCIProxy();
    void Destroy() override { delete this; }

    virtual void GetRect(RECT* out);
    virtual void SetSize(const RECT* r);
    virtual void Move() {}

    // The window procedure of every proxied window: 0 for a window without proxy.
    static LRESULT CALLBACK _Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    // The proxy of `window`, or null.
    static PCIProxy* Find(HWND window);
    static unsigned long Count();

    HWND window;
    iPCIContainer* container = nullptr;
    iKELDConnection* connection;
    WNDPROC previous;
    RECT rect = {};
};
