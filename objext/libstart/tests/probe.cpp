// Probe DLL for the start-stub tests, built once per stub variant. It reports
// what the stub set up, from inside the DLL.
#include <windows.h>

#include <cstdlib>

#include "libstart.h"

namespace {

// A C++ static object: the runtime has to construct it before the DLL is used.
struct StaticProbe {
    StaticProbe() : value(0x5EED) {}
    int value;
};
StaticProbe probe;

bool dllMainSawInstance = false;

}  // namespace

#ifdef PROBE_OWN_DLLMAIN
// Only the runtime-starting variant lets the library keep a DllMain of its own;
// it runs after the runtime is up. PROBE_FAIL_INIT makes the start fail.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    dllMainSawInstance = hMyInstance == module && probe.value == 0x5EED;
    return GetEnvironmentVariableA("PROBE_FAIL_INIT", nullptr, 0) == 0;
}
#endif

extern "C" {

__declspec(dllexport) HINSTANCE ProbeInstance() { return hMyInstance; }
__declspec(dllexport) int ProbeStaticValue() { return probe.value; }
__declspec(dllexport) int ProbeDllMainSawInstance() { return dllMainSawInstance; }
__declspec(dllexport) void* ProbeLibMain() { return reinterpret_cast<void*>(&LibMain); }
__declspec(dllexport) int ProbeWEP() { return WEP(0); }

int main(void);
#undef errno
int errno(void);
__declspec(dllexport) int ProbeCallMain() { return main(); }
__declspec(dllexport) int ProbeCallErrno() { return errno(); }
}
