// The library's module handle and string table.
#include "resources.h"

#include "corelib.h"
#include "pool.h"

namespace objext {

namespace {

HMODULE LoadedLibrary()
{
    char path[MAX_PATH];
    return OSGetExecutablePathName("objext", path, sizeof path) ? GetModuleHandleA(path) : nullptr;
}

}  // namespace

// The block outlives the library: a handle that no longer names a loaded
// module (the library was unloaded and loaded again elsewhere) is looked up anew.
HMODULE RMInit()
{
    HMODULE* stored = nullptr;
    CoreStatus status = OSStaticMemBeginInit(0, BLOCK_MODULE, sizeof(HMODULE), reinterpret_cast<void**>(&stored));
    if (status == CORE_STS_STATIC_CREATED) {
        *stored = LoadedLibrary();
        OSStaticMemEndInit(BLOCK_MODULE);
    } else if (status) {
        return nullptr;
    } else if (stored) {
        char name[MAX_PATH];
        if (!*stored || !GetModuleFileNameA(*stored, name, sizeof name))
            *stored = LoadedLibrary();
    }
    return stored ? *stored : nullptr;
}

uint16_t RMLoadString(uint16_t id, char* buffer, uint16_t size)
{
    if (size)
        buffer[0] = 0;
    // Through RMInit, which waits while another thread is still filling the
    // block in (after the last instance left, the next ones make it again).
    HMODULE module = RMInit();
    return module ? OSLoadString(module, id, buffer, size) : 0;
}

// Called when the last engine instance of the process has left: the module
// block stays for the process (RMInit checks it on use).
void RMTerm() {}

}  // namespace objext
