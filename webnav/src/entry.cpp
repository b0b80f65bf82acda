// The extension's entry: the library start and the retriever's start-up.
#include "cache.h"
#include "guard.h"
#include "hook.h"
#include "navglobals.h"
#include "navlog.h"
#include "startup.h"

#include "corelib.h"

#include <cstring>

// The core's two-byte process-wide block: its existence marks that start-up
// has run in this process.
static void* NAVGlobal;

static const uint16_t kStaticBlockId = 13281;

// The toolchain's entry has started the C runtime before this runs.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        hMyInstance = instance;
    return TRUE;
}

static CoreStatus StartUp()
{
    CoreStatus status = OSStaticMemBeginInit(0, kStaticBlockId, 2, &NAVGlobal);
    if (status == 0)
        return 0;
    if (status != CORE_STS_STATIC_CREATED)
        return status;
    OSStaticMemEndInit(kStaticBlockId);

    NAVLogMessage(13256, 0);
    AddInSetStatus(13264);
    init_globals();
    init_heap();
    read_debug_flag();
    init_WinSock();  // a failure is logged; retrievals then fail at connect time
    WhereAmI();
    NAVLOG_IF(NAVTRACE_STARTUP, 13313, 0, machine_with_domain);

    if (!OSGetEnvironmentString("WEBNAV_DATABASE", DbNameBuf, sizeof DbNameBuf) || !DbNameBuf[0])
        return 0;  // loaded but idle: no hook
    NAVLogMessage(13156, 0, szDbName);
    if ((status = InitGlobalCache(szDbName)))
        return status;
    put_icons_in_cache();
    uint16_t recursion;
    if ((status = EMCreateRecursionID(&recursion)))
        return status;
    static HEMREGISTRATION registration;
    return EMRegister(EM_NOTEOPENBYUNID, EM_REG_BEFORE, EventCallback, recursion, &registration);
}

extern "C" CoreStatus __stdcall InitWEBNAV()
{
    return NoThrow("InitWEBNAV", CORE_ERR_NOMEMORY, StartUp);
}

// The core's add-in entry: only starts the retriever.
extern "C" CoreStatus __stdcall AddInMain(HMODULE module, int argc, char** argv)
{
    return InitWEBNAV();
}
