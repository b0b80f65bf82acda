// Start-up pieces of the retriever.
#include "startup.h"

#include "navlog.h"

#include <winsock2.h>
#include <windows.h>
#include <malloc.h>

#include <cstring>

uint16_t WinSockMessage(int error)
{
    switch (error) {
    case 0: return 0;
    case WSAEINVAL: return 13062;
    case WSASYSNOTREADY: return 13102;
    case WSAVERNOTSUPPORTED: return 13103;
    default: return 13112;
    }
}

uint16_t init_WinSock()
{
    WSADATA data;
    memset(&data, 0, sizeof data);
    uint16_t id = WinSockMessage(WSAStartup(MAKEWORD(1, 1), &data));
    if (id == 0)
        return 0;
    int major = LOBYTE(data.wHighVersion), minor = HIBYTE(data.wHighVersion);
    if (id == 13103)
        NAVLogMessage(13262, 0, major, minor);
    else if (id == 13062)
        NAVLogMessage(13261, 0, major, minor);
    else
        NAVLogMessage(id, 0);
    NAVLogMessage(13257, 0);
    WSACleanup();
    return id;
}

const char* LongerHostName(const char* local, const char* official)
{
    if (official && strlen(official) > strlen(local))
        return official;
    return local;
}

void WhereAmI()
{
    char name[64] = "";
    if (gethostname(name, sizeof name) != 0) {
        NAVLOG_IF(NAVTRACE_STARTUP, 13312, 0, WSAGetLastError(), name);
        name[0] = 0;
    }
    name[sizeof name - 1] = 0;
    char local[64];
    strncpy(local, name, sizeof local - 1);
    local[sizeof local - 1] = 0;
    struct hostent* entry = *local ? gethostbyname(local) : nullptr;
    const char* chosen = LongerHostName(local, entry ? entry->h_name : nullptr);
    strncpy(machine_with_domain, chosen, sizeof machine_with_domain - 1);
    machine_with_domain[sizeof machine_with_domain - 1] = 0;
}

void init_heap()
{
    ULONG lowFragmentation = 2;
    HeapSetInformation((HANDLE)_get_heap_handle(), HeapCompatibilityInformation, &lowFragmentation,
                       sizeof lowFragmentation);
}
