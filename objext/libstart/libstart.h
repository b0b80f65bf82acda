/* DLL start stub shared by the class libraries and the other DLLs of the system.
 *
 * Link a DLL (never an executable: the stub defines `main`) with one of two
 * CMake targets:
 *
 *   libstart      The entry point stays the toolchain's own DLL entry
 *                 (DllMainCRTStartup): it initialises the C runtime, the C++
 *                 static objects and thread-local storage, then calls DllMain,
 *                 which the stub defines as a forwarder to LibMain. Our code
 *                 therefore never runs before the runtime is up, and a failed
 *                 runtime start fails the load before LibMain is reached.
 *                 The library must not define DllMain itself.
 *
 *   libstart_crt  LibMain itself is the image's entry point (the target adds
 *                 -e _LibMain@12 to the link). On attach it first runs the
 *                 toolchain's DLL initialisation (DllMainCRTStartup, which ends
 *                 by calling the toolchain's default DllMain or the library's
 *                 own) and fails the load when that answers FALSE; on detach it
 *                 runs that initialisation's detach last. The library may define
 *                 DllMain for work of its own after the runtime is up.
 *
 * Both record the module handle in `hMyInstance` on every call.
 * `errno` and `main` are traps: anything that reaches them ends the process
 * with FatalExit (123 and 1234). */
#ifndef OMBRA_LIBSTART_H
#define OMBRA_LIBSTART_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Module handle of the DLL that linked the stub; set before any of its code runs. */
extern HINSTANCE hMyInstance;

/* Stores the module handle; 1 (libstart_crt: 0 when the runtime failed to start). */
BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID reserved);

/* Exit procedure of the library; always 1. */
int WINAPI WEP(int exitType);

#ifdef __cplusplus
}
#endif

#endif
