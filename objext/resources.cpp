// The library's module handle and string table.
#include "resources.h"

#include "corelib.h"
#include "pool.h"

namespace objext {

HMODULE RMInit()
{
    HMODULE* stored = nullptr;
    CoreStatus status = OSStaticMemBeginInit(0, BLOCK_MODULE, sizeof(HMODULE), reinterpret_cast<void**>(&stored));
    if (status == CORE_STS_STATIC_CREATED) {
        char path[MAX_PATH];
        if (OSGetExecutablePathName("objext", path, sizeof path))
            *stored = GetModuleHandleA(path);
        OSStaticMemEndInit(BLOCK_MODULE);
    } else if (status) {
        return nullptr;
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

// Called when the last engine instance of the process has left: the library
// may be unloaded next, and a copy loaded later must find its own handle.
void RMTerm()
{
    OSStaticMemDestroy(0, BLOCK_MODULE);
}

}  // namespace objext
