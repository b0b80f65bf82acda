// Library entry: starts the panel object on process attach, ends it on detach.
#include "facet.h"

void FacetProcessEnding();

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH && !fc) {
        fc = &_fc;
        fc->Init(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        if (reserved) FacetProcessEnding();
        if (fc) fc->Term();
    }
    return TRUE;
}
