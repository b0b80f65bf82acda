// Child program of the tests: reaches one path that ends the process.
// usage: uikit_child.exe assert|decrement-focus|class-limit|no-superview|lazy-start
#include <windows.h>

#include <cstring>

#include "facet.h"
#include "views.h"
#include "win/displaycontext.h"
#include "win/platform.h"
#include "win/window.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (!strcmp(argv[1], "lazy-start")) {
        // The library as a host loads it: its attach loads nothing; the first
        // call starts it. Exit 3 or 4 tells which of the two failed.
        HMODULE m = LoadLibraryA("uikit.dll");
        if (!m || GetModuleHandleA("rvsupport.dll")) return 3;
        typedef void*(WINAPI * ConnectProc)(unsigned long, void*, int);
        ConnectProc connect = reinterpret_cast<ConnectProc>(
            reinterpret_cast<void*>(GetProcAddress(m, "KELDCONNECT")));
        if (!connect || !connect(1, nullptr, 0) || !GetModuleHandleA("rvsupport.dll")) return 4;
        return 0;
    }
    fc = &_fc;
    fc->Init(GetModuleHandleA(nullptr));
    const char* what = argv[1];
    if (!strcmp(what, "assert")) PS_ShowAssertion("x > 0", "child.cpp", 42);
    if (!strcmp(what, "decrement-focus")) {
        _FCPoint origin = {0, 0};
        FCDisplayContext dc(GetDC(nullptr), nullptr, &origin, FCDM_SCREEN, 72, 72);
        dc.DecrementFocus();
        dc.DecrementFocus();
    }
    if (!strcmp(what, "class-limit")) {
        char name[16];
        for (int i = 0; i < 9; i++) {
            FCWindowConfig config = {nullptr, 0, (WORD)(0x0003 | (i << 8))};
            RegisterFCWindowClass(&config, DefWindowProcA, name);
        }
    }
    if (!strcmp(what, "no-superview")) {
        FCView v;
        v.SetVisible(0);
    }
    return 0;
}
