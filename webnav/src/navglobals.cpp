// Process globals of the retriever and their start-up values.
#include "navglobals.h"

#include "corelib.h"

#include <cstring>

// Holds the retriever's shared settings and gives them their start-up values. init_globals applies
// the defaults and lets environment settings override the FTP identity and the two retrieval
// bounds. It also zeroes DebugFlag, so read_debug_flag has to run after it for tracing to take
// effect.
uint16_t DebugFlag;
HMODULE hMyInstance;
char machine_with_domain[65];
char global_extension_map[MAX_PATH];
char anonymous_identity[65];
uint32_t retrieval_limit = DEFAULT_RETRIEVAL_LIMIT;
uint32_t transfer_seconds = DEFAULT_TRANSFER_SECONDS;
int DumpToFile;
char* DumpToFilename;
int loading_inlined_images;
char* cached_url;
char* url_base_override;

// Anonymous FTP logins send this user part (followed by "@" and the host) unless
// the setting names another.
static const char kDefaultIdentity[] = "webnav";

char DbNameBuf[256];
char* szDbName = DbNameBuf;

void init_globals()
{
    DebugFlag = 0;
    machine_with_domain[0] = 0;
    strcpy(global_extension_map, "mimetype.ext");
    if (!OSGetEnvironmentString("WEBNAV_FTP_IDENTITY", anonymous_identity, sizeof anonymous_identity) ||
        !anonymous_identity[0])
        strcpy(anonymous_identity, kDefaultIdentity);
    int32_t limit = OSGetEnvironmentLong("WEBNAV_MAX_BYTES");
    // Zero and negative settings fall back to the default, so the bound cannot be switched off
    // with 0; the same goes for the seconds below.
    retrieval_limit = limit > 0 ? (uint32_t)limit : DEFAULT_RETRIEVAL_LIMIT;
    int32_t seconds = OSGetEnvironmentLong("WEBNAV_TRANSFER_SECONDS");
    transfer_seconds = seconds > 0 ? (uint32_t)seconds : DEFAULT_TRANSFER_SECONDS;
    DumpToFile = 0;
    DumpToFilename = nullptr;
    loading_inlined_images = 0;
}

void read_debug_flag()
{
    DebugFlag = (uint16_t)(OSGetEnvironmentLong("WEBNAV_DEBUG") & 0xFFFF);
}
