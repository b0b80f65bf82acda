// Library entry: notes the module on process attach (the panel object starts
// with the first call into the library), ends the panel object on detach.
#include "facet.h"

void FacetProcessEnding();

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        FacetSetModule(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        if (reserved) FacetProcessEnding();
        if (fc) fc->Term();
    }
    return TRUE;
}
