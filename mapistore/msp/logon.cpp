/*
 * Stands between MAPI and one open store: entry and notification calls are passed on to the
 * attached store, and a failure there is also recorded on the logon so that its own GetLastError
 * can report it. Without a store these calls fail at once. A logon ends in two steps: Logoff
 * closes session and container and cuts the store off from the support object, while FinalRelease
 * closes the store and frees the logon. Both go through CloseAccess, which may run twice.
 */
#include "msp/logon.h"

#include "containers.h"
#include "msp/provider.h"
#include "msp/store.h"
#include "session.h"

// Takes over the profile name, session and container, which it later frees or closes. The support
// object gets no extra reference here. The new logon points at the present head of the provider's
// chain but does not make itself the head.
MSPLOGON::MSPLOGON(MSP *provider, const MapiMemRoutines &mem, LPMAPISUP support, HINSTANCE instance, ULONG window,
                   char *profileName, ULONG noDialog, MemHandle session, MemHandle container, BOOL spooler)
    : MapiObject<IMSLogon>("MSPLOGON", mem, instance, &m_cs), m_window(window), m_spooler(spooler),
      m_provider(provider), m_support(support), m_profileName(profileName), m_noDialog(noDialog),
      m_session(session), m_container(container)
{
    Trace("MSPLOGON Constructor");
    // The base class already holds the address of m_cs, so nothing may take the lock before this
    // line.
    InitializeCriticalSection(&m_cs);
    // The logon keeps the core library started until it ends: MAPI may shut
    // its provider down first.
    OSInit(0);
    provider->CSLockOut();
    m_next = provider->GetlogChain();
    provider->CSUnLock();
}

MSPLOGON::~MSPLOGON()
{
    Trace("~MSPLOGON Destructor");
}

STDMETHODIMP MSPLOGON::QueryInterface(REFIID iid, void **out)
{
    static const IID *const ids[] = {&IID_IMSLogon};
    return QueryInterfaceOf(iid, out, ids, 1);
}

STDMETHODIMP_(ULONG) MSPLOGON::AddRef()
{
    return AddRefOf();
}

STDMETHODIMP_(ULONG) MSPLOGON::Release()
{
    return ReleaseOf(this);
}

// The order matters: the logon leaves the provider's chain first, the store closes while session
// and container may still be open, and OSTerm comes after CloseAccess, which still calls into the
// core library.
void MSPLOGON::FinalRelease()
{
    // Only recorded, with S_OK; the store is closed below all the same.
    if (m_store)
        SetErrorStatus(S_OK, QMC_ERR_STORE_ATTACHED);
    if (m_provider) {
        m_provider->CSLockOut();
        if (!m_provider->UnlinkLogon(this))
            SetErrorStatus(S_OK, QMC_ERR_LOGON_UNLINKED);
        m_provider->CSUnLock();
    }
    if (IMS *store = m_store) {
        // Cleared first, so that a call reaching the logon while the store closes finds no store.
        m_store = nullptr;
        // Held while it closes: what it releases (its outgoing table, the
        // folder that table holds) may hold its last reference.
        store->AddRef();
        // The private sinks end outside the store's lock, which a
        // notification under way needs to finish.
        store->EndPrivateNotifications();
        store->CSLockOut();
        store->CloseIMS();
        store->CSUnLock();
        store->Release();
    }
    CloseAccess();
    OSTerm();
    if (m_profileName)
        m_mem.free(m_profileName);
    DeleteCriticalSection(&m_cs);
    delete this;
}

STDMETHODIMP MSPLOGON::GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR *error)
{
    return GetLastErrorOf(hr, flags, error);
}

// The container is closed before the session. Zeroed handles make a second call do nothing, as
// when FinalRelease follows Logoff. Only the session's status is returned.
StatusWord MSPLOGON::CloseAccess()
{
    StatusWord status = 0;
    if (m_container)
        qmcCloseTheContainer(m_container, FALSE);
    m_container = 0;
    if (m_session)
        status = qmcCloseSession(m_session);
    m_session = 0;
    return status;
}

STDMETHODIMP MSPLOGON::Logoff(ULONG *)
{
    Trace("Logoff");
    Enter();
    if (m_profileName)
        m_mem.free(m_profileName);
    // Nulled so that FinalRelease does not free the name again.
    m_profileName = nullptr;
    m_lastScode = 0;
    m_ownStatus = 0;
    m_window = 0;
    m_unicode = 0;
    // The store keeps its handles until it closes; it must not use them after
    // this, and MAPI must not call the store's private sinks either.
    if (m_store) {
        m_store->EndPrivateNotifications();
        m_store->InvalidateMAPISup();
    }
    StatusWord status = CloseAccess();
    // For the spooler the reference is not released here, but the pointer is dropped either way.
    if (m_support && !m_spooler)
        m_support->Release();
    m_support = nullptr;
    Leave();
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    return S_OK;
}

STDMETHODIMP MSPLOGON::OpenEntry(ULONG size, LPENTRYID id, LPCIID iid, ULONG flags, ULONG *type, LPUNKNOWN *out)
{
    Trace("OpenEntry");
    IMS *store = m_store;
    if (!store)
        return SetErrorStatus(MAPI_E_CALL_FAILED, QMC_ERR_STORE_CALL);
    // The extra reference keeps the store alive until the call returns, even if the logon lets go
    // of it meanwhile.
    store->AddRef();
    SCODE sc = store->OpenEntry(size, id, iid, flags, type, out);
    store->Release();
    if (FAILED(sc))
        SetErrorStatus(sc, QMC_ERR_STORE_CALL);
    return sc;
}

STDMETHODIMP MSPLOGON::CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG flags,
                                       ULONG *result)
{
    Trace("CompareEntryIDs");
    if (!m_store)
        return SetErrorStatus(MAPI_E_CALL_FAILED, QMC_ERR_STORE_CALL);
    SCODE sc = m_store->CompareEntryIDs(size1, id1, size2, id2, flags, result);
    if (FAILED(sc))
        SetErrorStatus(sc, QMC_ERR_STORE_CALL);
    return sc;
}

STDMETHODIMP MSPLOGON::Advise(ULONG size, LPENTRYID id, ULONG mask, LPMAPIADVISESINK sink, ULONG *connection)
{
    Trace("Advise");
    IMS *store = m_store;
    if (!store)
        return SetErrorStatus(MAPI_E_CALL_FAILED, QMC_ERR_STORE_CALL);
    store->AddRef();
    SCODE sc = store->Advise(size, id, mask, sink, connection);
    store->Release();
    if (FAILED(sc))
        SetErrorStatus(sc, QMC_ERR_STORE_CALL);
    return sc;
}

// `connection` is the number the store gave out in Advise; the logon keeps no list of sinks
// itself.
STDMETHODIMP MSPLOGON::Unadvise(ULONG connection)
{
    Trace("Unadvise");
    IMS *store = m_store;
    if (!store)
        return SetErrorStatus(MAPI_E_CALL_FAILED, QMC_ERR_STORE_CALL);
    store->AddRef();
    SCODE sc = store->Unadvise(connection);
    store->Release();
    if (FAILED(sc))
        SetErrorStatus(sc, QMC_ERR_STORE_CALL);
    return sc;
}

// Refuses every request, whatever interface is asked for.
STDMETHODIMP MSPLOGON::OpenStatusEntry(LPCIID, ULONG, ULONG *, LPVOID *)
{
    Trace("OpenStatusEntry");
    return SetErrorStatus(MAPI_E_INTERFACE_NOT_SUPPORTED, QMC_ERR_NO_INTERFACE);
}
