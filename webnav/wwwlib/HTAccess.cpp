// Protocols and the load loop.
#include "www.h"

#include "../src/navlog.h"

#include <cstdlib>
#include <cstring>

// Loads an address: HTLoad finds its anchor, FindAccess picks a protocol for it, and that
// protocol's load function does the transfer, once more for each redirect followed. The public
// load functions all end in HTLoadBounded, which puts one transfer budget around the whole loop.
// The protocol list, AlternateURL and HTRedirectTarget are shared by the whole process, so a load
// started inside another would overwrite the outer one's results.
char* AlternateURL;
// A load function that answers HT_REDIRECT leaves its target here; HTLoad releases it with free,
// so it must come from malloc.
char* HTRedirectTarget;

static HTList* protocols;
static HTProtocol ftpProtocol = {"ftp", HTFTPLoad};
static HTProtocol fileProtocol = {"file", HTLoadFile};
static HTProtocol gopherProtocol = {"gopher", HTGopherLoad};
static HTProtocol httpProtocol = {"http", HTLoadHTTP};

// Returns 0 only when the list cannot be created. Anchors come to hold the pointer itself, so the
// protocol must stay alive as long as they do.
int RegisterProtocol(HTProtocol* protocol)
{
    if (!protocols && !(protocols = HTList_new()))
        return 0;
    HTList_addObject(protocols, protocol);
    return 1;
}

static void RegisterBuiltIns()
{
    RegisterProtocol(&ftpProtocol);
    RegisterProtocol(&fileProtocol);
    RegisterProtocol(&gopherProtocol);
    RegisterProtocol(&httpProtocol);
}

// Chooses the protocol from the scheme of the anchor's physical address (no
// scheme counts as "file"). HT_NO_ACCESS_METHOD when none is registered for it.
static int FindAccess(HTParentAnchor* anchor)
{
    if (!protocols)
        RegisterBuiltIns();
    if (!HTAnchor_physical(anchor))
        HTAnchor_setPhysical(anchor, anchor->address);
    char* access = HTParse(HTAnchor_physical(anchor), "file:", PARSE_ACCESS);
    if (!access)
        return HT_ERROR;
    HTProtocol* found = nullptr;
    for (int i = 0; HTProtocol* p = (HTProtocol*)HTList_objectAt(protocols, i); i++)
        if (strcmp(p->name, access) == 0) {
            found = p;
            break;
        }
    free(access);
    if (!found)
        return HT_NO_ACCESS_METHOD;
    HTAnchor_setProtocol(anchor, found);
    // Here HT_LOADED only means that a protocol was found; HTLoad takes it as leave to call load.
    return HT_LOADED;
}

// Loads `address` and follows redirects. Each redirect target replaces the
// address; the loop gives up after HT_MAX_REDIRECTS of them, so a server that
// redirects to itself cannot hold the caller forever.
static int HTLoad(const char* address, HTFormat output, HTStream* sink)
{
    free(AlternateURL);
    AlternateURL = nullptr;
    char* current = nullptr;
    if (!HTSACopy(&current, address))
        return HT_ERROR;
    for (int redirects = 0;; redirects++) {
        NAVLOG_IF(NAVTRACE_LOAD, 13314, 0, HTWithoutPassword(current).c_str());
        HTParentAnchor* anchor = HTAnchor_parent(HTAnchor_findAddress(current));
        if (!anchor) {
            free(current);
            return HT_ERROR;
        }
        int status = FindAccess(anchor);
        if (status == HT_LOADED) {
            // Cleared before each load, so that a target left by an earlier one cannot be
            // followed.
            free(HTRedirectTarget);
            HTRedirectTarget = nullptr;
            status = HTAnchor_protocol(anchor)->load(HTAnchor_physical(anchor), anchor, output, sink);
        }
        if (status == HT_LOADED) {
            NAVLOG_IF(NAVTRACE_CONVERT, 13315, 0, HTWithoutPassword(current).c_str());
        } else if (status == HT_REDIRECT && HTRedirectTarget && *HTRedirectTarget) {
            NAVLOG_IF(NAVTRACE_LOAD, 13316, 0, HTWithoutPassword(current).c_str(),
                      HTWithoutPassword(HTRedirectTarget).c_str());
            // With a limit of 3, the third redirect (redirects is 2) ends the load: two are
            // followed and three loads made.
            if (redirects + 1 >= HT_MAX_REDIRECTS) {
                NAVLOG_IF(NAVTRACE_CONVERT, 13131, 0, HTWithoutPassword(current).c_str());
                free(current);
                return HT_TOO_MANY_REDIRECTS;
            }
            // Relative targets resolve against the address that redirected.
            char* target = HTParse(HTRedirectTarget, current, PARSE_ALL);
            if (!target) {
                free(current);
                return HT_ERROR;
            }
            // AlternateURL needs its own copy, because current takes over target and is freed at
            // the end.
            HTSACopy(&AlternateURL, target);
            free(current);
            current = target;
            continue;
        } else if (status == HT_REDIRECT) {
            // A redirect without a target cannot be followed.
            NAVLOG_IF(NAVTRACE_CONVERT, 13131, 0, HTWithoutPassword(current).c_str());
            // Callers never see HT_REDIRECT: it is either followed or turned into another status.
            status = HT_NOT_LOADED;
        } else if (status == HT_INTERRUPTED) {
            NAVLOG_IF(NAVTRACE_LOAD, 13270, 0);
        } else if (status == HT_NO_DATA) {
            NAVLOG_IF(NAVTRACE_CONVERT, 13130, 0, HTWithoutPassword(current).c_str());
        } else if (status < 0) {
            // HT_INTERRUPTED is negative too, so it has to be tested before this general case.
            NAVLOG_IF(NAVTRACE_CONVERT, 13131, 0, HTWithoutPassword(current).c_str());
        } else if (status != 4 && status != HT_PARTIAL) {
            NAVLOG_IF(NAVTRACE_CONVERT, 13132, 0, status, HTWithoutPassword(current).c_str());
        }
        free(current);
        return status;
    }
}

// One budget bounds the whole retrieval, redirects included.
static int HTLoadBounded(const char* address, HTStream* sink)
{
    // HTLoad reports every failure by returning, so the transfer is closed on each path.
    // AcceptData in the FTP client stops waiting when no time is left.
    HTBeginTransfer();
    int status = HTLoad(address, HTNodeCreate("www/present"), sink);
    HTEndTransfer();
    return status;
}

int HTLoadAbsolute(const char* address)
{
    return HTLoadBounded(address, nullptr);
}

int HTLoadToStream(const char* address, int filter, HTStream* sink)
{
    return HTLoadBounded(address, sink);
}

int HTLoadRelative(const char* relative, HTParentAnchor* base)
{
    char* stripped = nullptr;
    if (!HTSACopy(&stripped, relative))
        return 0;
    HTStrip(stripped);
    if (!*stripped) {
        NAVLOG_IF(NAVTRACE_LOAD, 13133, 0, relative);
        free(stripped);
        return 0;
    }
    // Gives a fresh string, or null for a null base; then the relative address is parsed against
    // an empty one.
    char* baseAddress = HTAnchor_address((HTAnchor*)base);
    char* full = HTParse(stripped, baseAddress ? baseAddress : "", PARSE_ALL);
    free(baseAddress);
    free(stripped);
    if (!full)
        return HT_ERROR;
    int status = HTLoadAbsolute(full);
    free(full);
    return status;
}
