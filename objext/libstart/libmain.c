/* LibMain of the plain stub: called from DllMain once the toolchain's entry has
 * started the runtime (see libstart.h). */
#include "libstart.h"

HINSTANCE hMyInstance;

BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    hMyInstance = module;
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    return LibMain(module, reason, reserved);
}
