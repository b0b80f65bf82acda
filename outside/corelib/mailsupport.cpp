// What the mail store needs of the core beyond databases and notes: a
// database handle re-opened for another thread, and the registration of the
// threads that use the core.
#include "internal.h"
#include "dbstore.h"

extern "C" {

CoreStatus CORE_API QSFDbReopen(DatabaseHandle handle, DatabaseHandle* reopened)
{
    if (!reopened)
        return CORE_ERR_BADARG;
    *reopened = 0;
    std::string openPath;
    if (!core::DbHandleFile(handle, &openPath))
        return CORE_ERR_BAD_DBHANDLE;
    return core::OpenDbHandle(openPath.c_str(), reopened);
}

// The stand-in keeps no state per thread: every call may come from any thread.
CoreStatus CORE_API OSInitThread(void)
{
    return 0;
}

void CORE_API OSTermThread(void) {}

}  // extern "C"
