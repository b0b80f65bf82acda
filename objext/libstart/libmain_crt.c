/* LibMain of the runtime-starting stub: the image's entry point (see libstart.h). */
#include "libstart.h"

HINSTANCE hMyInstance;

/* The toolchain's DLL entry: runtime relocation, C runtime, C++ static objects,
 * then DllMain. */
BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    hMyInstance = module;
    return DllMainCRTStartup(module, reason, reserved);
}
