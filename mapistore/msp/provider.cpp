#include "msp/provider.h"

#include <string.h>

#include "corelib.h"
#include "msp/eid.h"

namespace {
const ULONG kProviderVersion = 0x10010;
}

MSP::MSP(HINSTANCE instance, LPMALLOC malloc, const MapiMemRoutines &mem)
    : MapiObject<IMSProvider>("MSP", mem, instance, &m_cs), m_malloc(malloc)
{
    Trace("MSP Constructor");
    InitializeCriticalSection(&m_cs);
    m_malloc->AddRef();
}

MSP::~MSP()
{
    Trace("~MSP Destructor");
}

STDMETHODIMP MSP::QueryInterface(REFIID iid, void **out)
{
    static const IID *const ids[] = {&IID_IMSProvider};
    return QueryInterfaceOf(iid, out, ids, 1);
}

STDMETHODIMP_(ULONG) MSP::AddRef()
{
    return AddRefOf();
}

STDMETHODIMP_(ULONG) MSP::Release()
{
    return ReleaseOf(this);
}

void MSP::FinalRelease()
{
    m_malloc->Release();
    if (m_logChain)
        SetErrorStatus(S_OK, QMC_ERR_LOGONS_REMAIN);
    DeleteCriticalSection(&m_cs);
    delete this;
}

STDMETHODIMP MSP::Shutdown(ULONG *flags)
{
    Trace("Shutdown");
    if (!MapiCanRead(flags, sizeof *flags) || *flags != 0)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_UNKNOWN_FLAGS);
    OSTerm();
    if (m_logChain)
        return SetErrorStatus(MAPI_W_ERRORS_RETURNED, QMC_ERR_LOGONS_REMAIN);
    return S_OK;
}

STDMETHODIMP MSP::Logon(LPMAPISUP support, ULONG, LPTSTR, ULONG, LPENTRYID, ULONG flags, LPCIID,
                        ULONG *spoolSecuritySize, LPBYTE *spoolSecurity, LPMAPIERROR *, LPMSLOGON *logon,
                        LPMDB *store)
{
    Trace("Logon");
    if (!MapiCanRead(spoolSecuritySize, sizeof *spoolSecuritySize) || !MapiCanRead(support, sizeof(void *)) ||
        !MapiCanWrite(spoolSecurity, sizeof *spoolSecurity) || !MapiCanWrite(logon, sizeof *logon) ||
        !MapiCanWrite(store, sizeof *store))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & MAPI_UNICODE)
        return MAPI_E_BAD_CHARWIDTH;
    *logon = nullptr;
    *store = nullptr;
    *spoolSecurity = nullptr;
    // Sessions on the mail database are not available yet: the store cannot open.
    return SetErrorStatus(MAPI_E_NO_SUPPORT, 16);
}

STDMETHODIMP MSP::SpoolerLogon(LPMAPISUP support, ULONG, LPTSTR, ULONG, LPENTRYID, ULONG flags, LPCIID, ULONG,
                               LPBYTE, LPMAPIERROR *, LPMSLOGON *logon, LPMDB *store)
{
    Trace("SpoolerLogon");
    if (!MapiCanRead(support, sizeof(void *)) || !MapiCanWrite(logon, sizeof *logon) ||
        !MapiCanWrite(store, sizeof *store))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & MAPI_UNICODE)
        return MAPI_E_BAD_CHARWIDTH;
    *logon = nullptr;
    *store = nullptr;
    return SetErrorStatus(MAPI_E_NO_SUPPORT, 16);
}

SCODE MSP::CheckAndOpenStore(ULONG, ULONG, char *, char *, const char *, const char *, LPCIID, LPPROFSECT,
                             LPMAPISUP, BOOL, ULONG, LPMSLOGON *logon, LPMDB *store)
{
    Trace("CheckAndOpenStore");
    *logon = nullptr;
    *store = nullptr;
    // Sessions on the mail database are not available yet.
    return SetErrorStatus(MAPI_E_NO_SUPPORT, 16);
}

STDMETHODIMP MSP::CompareStoreIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG, ULONG *result)
{
    Trace("CompareStoreIDs");
    if (!MapiCanRead(id1, size1) || !MapiCanRead(id2, size2) || !MapiCanWrite(result, sizeof *result))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *result = FALSE;
    if (size1 != size2 || size1 < sizeof(EID))
        return S_OK;
    const EID *a = (const EID *)id1, *b = (const EID *)id2;
    // Parent references are not compared: one store, however reached.
    *result = a->version == EID_VERSION && b->version == EID_VERSION &&
              memcmp(a, b, offsetof(EID, parent)) == 0 && a->ownNoteId == b->ownNoteId &&
              a->parentNoteId == b->parentNoteId;
    return S_OK;
}

extern "C" HRESULT __cdecl MSProviderInit(HINSTANCE instance, LPMALLOC malloc, LPALLOCATEBUFFER allocate,
                                          LPALLOCATEMORE allocateMore, LPFREEBUFFER freeBuffer, ULONG,
                                          ULONG mapiVersion, ULONG *providerVersion, LPMSPROVIDER *provider)
{
    MapiTrace("MSProviderInit");
    if (!MapiCanWrite(providerVersion, sizeof *providerVersion) || !MapiCanWrite(provider, sizeof *provider))
        return MAPI_E_INVALID_PARAMETER;
    if (mapiVersion < kProviderVersion)
        return MAPI_E_VERSION;
    if (!malloc || !allocate || !allocateMore || !freeBuffer)
        return MAPI_E_INVALID_PARAMETER;
    MSP *msp = new MSP(instance, malloc, MapiMemRoutines{allocate, allocateMore, freeBuffer});
    if (!msp)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    *providerVersion = kProviderVersion;
    *provider = msp;
    if (OSInit(0) != 0) {
        msp->Release();
        *provider = nullptr;
        return MAPI_E_LOGON_FAILED;
    }
    return S_OK;
}
