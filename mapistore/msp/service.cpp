// ServiceEntry: installing, configuring and removing the store's message service.
#include <mapiutil.h>
#include <string.h>

#include "msp/dialogs.h"
#include "msp/profile.h"
#include "msp/provider.h"
#include "msp/store.h"

extern "C" HRESULT __cdecl MSProviderInit(HINSTANCE instance, LPMALLOC malloc, LPALLOCATEBUFFER allocate,
                                          LPALLOCATEMORE allocateMore, LPFREEBUFFER freeBuffer, ULONG flags,
                                          ULONG mapiVersion, ULONG *providerVersion, LPMSPROVIDER *provider);

namespace {
// The complement leaves 0x8000001E, that is bit 31 and bits 1 to 4. ServiceEntry refuses the other
// bits: flags of 0x2 pass, 0x1 gives MAPI_E_UNKNOWN_FLAGS.
const ULONG kKnownFlags = ~0x7FFFFFE1UL;

// What the configuration works from: the caller's values first, then the profile's.
struct ServiceConfig {
    // The pointers are borrowed: ServiceEntry releases the provider and the section and frees
    // profileValues once HrServiceConfigure returns, so none of them may be kept beyond that call.
    MSP *provider;
    LPPROFSECT section;
    LPMAPISUP support;
    ULONG window;
    ULONG context;
    ULONG flags;
    ULONG profileCount;
    LPSPropValue profileValues;
    ULONG callerCount;
    LPSPropValue callerValues;
};

// A count of 0 skips its array, so the pointer beside it may then be null. A tag the caller
// supplies hides the profile's value even if its string pointer is null; HrServiceConfigure then
// treats that string as absent.
BOOL FFindServiceProp(const ServiceConfig &config, ULONG tag, LPSPropValue *value)
{
    MapiTrace("FFindServiceProp");
    *value = config.callerCount ? PpropFindProp(config.callerValues, config.callerCount, tag) : nullptr;
    if (!*value && config.profileCount)
        *value = PpropFindProp(config.profileValues, config.profileCount, tag);
    return *value != nullptr;
}

// Opens the store with the credentials at hand, asking for them when it must and may.
SCODE HrServiceConfigure(HINSTANCE instance, const ServiceConfig &config)
{
    MapiTrace("HrServiceConfigure");
    // `wanted` demands a dialog before the profile may be written, `allowed` says whether one may
    // be shown at all. SERVICE_UI_ALWAYS sets both.
    bool wanted = (config.flags & SERVICE_UI_ALWAYS) != 0;
    bool allowed = wanted || (config.flags & SERVICE_UI_ALLOWED) != 0;

    char account[OMBRA_ACCOUNT_SIZE] = "";
    char password[OMBRA_PASSWORD_SIZE] = "";
    char path[OMBRA_PATH_SIZE] = "";
    BOOL save = FALSE;
    LPSPropValue value = nullptr;
    if (FFindServiceProp(config, PR_OMBRA_PASSWORD, &value) && value->Value.lpszA) {
        CopyCut(password, sizeof password, value->Value.lpszA);
        save = TRUE;
    }
    // An explicit setting outranks the one inferred from the password: a password found together
    // with a value of 0 here ends with save FALSE.
    if (FFindServiceProp(config, PR_OMBRA_SAVE_PASSWORD, &value))
        save = value->Value.b != 0;
    // A reconfiguration keeps the account the profile names.
    if (FFindServiceProp(config, PR_OMBRA_ACCOUNT, &value) && value->Value.lpszA)
        CopyCut(account, sizeof account, value->Value.lpszA);
    // Without a path there is nothing to open, so the first round goes straight to the dialog.
    // With a path the open is tried first, even under SERVICE_UI_ALWAYS.
    bool skipOpen = true;
    if (FFindServiceProp(config, PR_OMBRA_PATH, &value) && value->Value.lpszA) {
        CopyCut(path, sizeof path, value->Value.lpszA);
        skipOpen = false;
    }

    SCODE sc = S_OK;
    while (true) {
        if (!skipOpen) {
            LPMSLOGON logon = nullptr;
            LPMDB store = nullptr;
            sc = config.provider->CheckAndOpenStore(2, config.flags, path, account, password, nullptr, nullptr,
                                                    config.section, config.support, FALSE, config.window, &logon,
                                                    &store);
            if (sc == S_OK) {
                // The profile is written only after the open that ends the
                // configuration: a dialog still to come may be cancelled.
                if (!wanted) {
                    // These are deleted before SetProfileCred writes; in the other order a value
                    // it had just stored under one of the tags would be lost.
                    SizedSPropTagArray(2, flagsGone) = {2, {PR_OMBRA_SAVE_PASSWORD, PR_OMBRA_UNUSED_FLAG}};
                    config.section->DeleteProps((LPSPropTagArray)&flagsGone, nullptr);
                    IMS *ims = (IMS *)store;
                    ULONG size = 0;
                    BYTE *entryId = nullptr, uid[16];
                    ims->GetEntryID(&size, &entryId);
                    ims->GetResourceUID(uid);
                    StatusWord status = 0;
                    sc = SetProfileCred(config.section, instance, account, password, path, save, size,
                                        (const ENTRYID *)entryId, uid, &status);
                    if (SUCCEEDED(sc))
                        sc = config.section->SaveChanges(0);
                }
                store->Release();
                logon->Release();
                if (!wanted)
                    break;
            } else {
                wanted = true;
                // New credentials can mend a refused logon, so that failure goes on to the dialog;
                // another one is returned as it stands.
                if (sc != MAPI_E_LOGON_FAILED)
                    break;
            }
        }
        skipOpen = false;
        // With no dialog allowed, a path with a wrong password comes here from MAPI_E_LOGON_FAILED
        // and leaves as MAPI_E_UNCONFIGURED.
        if (!allowed) {
            sc = MAPI_E_UNCONFIGURED;
            break;
        }
        sc = GetLogonDlgCred(instance, (HWND)(ULONG_PTR)config.window, path, account, password, nullptr, &save);
        if (sc != S_OK)
            break;
        // The dialog has been answered, so the next successful open writes the profile and ends
        // the loop.
        wanted = false;
    }
    // The exits of the loop are breaks, not returns, so that each passes here. A plain memset of a
    // dying buffer could be optimized away.
    SecureZeroMemory(password, sizeof password);
    return sc;
}
}

extern "C" HRESULT STDAPICALLTYPE ServiceEntry(HINSTANCE instance, LPMALLOC malloc, LPMAPISUP support,
                                               ULONG window, ULONG flags, ULONG context, ULONG valueCount,
                                               LPSPropValue values, LPPROVIDERADMIN admin, LPMAPIERROR *)
{
    MapiTrace("ServiceEntry");
    if (!MapiCanRead(support, sizeof(void *)) ||
        (valueCount && !MapiCanRead(values, valueCount * sizeof(SPropValue))))
        return MAPI_E_INVALID_PARAMETER;
    if (flags & ~kKnownFlags & ~MAPI_UNICODE)
        return MAPI_E_UNKNOWN_FLAGS;
    // MAPI_UNICODE gets past the mask above to receive its own error here: the strings are handled
    // as 8-bit text.
    if (flags & MAPI_UNICODE)
        return MAPI_E_BAD_CHARWIDTH;
    switch (context) {
    case MSG_SERVICE_INSTALL:
    case MSG_SERVICE_DELETE:
    case MSG_SERVICE_UNINSTALL:
        return S_OK;
    case MSG_SERVICE_CREATE:
    case MSG_SERVICE_CONFIGURE:
        break;
    default:
        return MAPI_E_NO_SUPPORT;
    }
    if (!admin)
        return MAPI_E_INVALID_PARAMETER;

    LPPROFSECT section = nullptr;
    HRESULT hr = HrOpenSingleProvider(admin, &section);
    if (FAILED(hr))
        return hr;
    LPALLOCATEBUFFER allocate = nullptr;
    LPALLOCATEMORE allocateMore = nullptr;
    LPFREEBUFFER freeBuffer = nullptr;
    hr = support->GetMemAllocRoutines(&allocate, &allocateMore, &freeBuffer);
    LPMSPROVIDER provider = nullptr;
    ULONG version = 0;
    if (SUCCEEDED(hr))
        hr = MSProviderInit(instance, malloc, allocate, allocateMore, freeBuffer, 0, 0x10010, &version, &provider);
    if (FAILED(hr)) {
        section->Release();
        return hr;
    }
    SizedSPropTagArray(5, wantedTags) = {5, {PR_OMBRA_PATH, PR_OMBRA_PASSWORD, PR_OMBRA_SAVE_PASSWORD,
                                             PR_OMBRA_UNUSED_FLAG, PR_OMBRA_ACCOUNT}};
    ULONG profileCount = 0;
    LPSPropValue profileValues = nullptr;
    // A property the profile lacks still counts as success: it comes back with type PT_ERROR, so a
    // later search for its real tag does not find it.
    hr = section->GetProps((LPSPropTagArray)&wantedTags, 0, &profileCount, &profileValues);
    if (SUCCEEDED(hr)) {
        // The initializer goes by position, and window, context and flags are all ULONG: swapping
        // two of them would compile without complaint.
        ServiceConfig config = {static_cast<MSP *>(provider), section, support, window, context, flags,
                                profileCount, profileValues, valueCount, values};
        hr = HrServiceConfigure(instance, config);
    }
    if (profileValues)
        freeBuffer(profileValues);
    ULONG shutdownFlags = 0;
    provider->Shutdown(&shutdownFlags);
    provider->Release();
    section->Release();
    return hr;
}
