// Entries of the panel protocol and the control interface. Until their work is in
// the library each answers its failure value, so a caller sees a refused request
// instead of a missing entry.
#include <windows.h>

#include "pci.h"

class iKELDConnection;
class iPCIEvent;

// Window procedure of proxied caller windows: with no proxy registry, 0.
class PCIProxy {
public:
    static LRESULT CALLBACK _Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

LRESULT CALLBACK PCIProxy::_Dispatch(HWND, UINT, WPARAM, LPARAM) { return 0; }
