// MSPLOGON: the logon object (IMSLogon) of one logon: its session and message
// container on the mail database and the store object it opened.
#pragma once

#include "corelib.h"
#include "msp/mapibase.h"

class MSP;
class IMS;

// The object ends through FinalRelease, which deletes it, so it must be created with new.
class MSPLOGON final : public MapiObject<IMSLogon> {
public:
    MSPLOGON(MSP *provider, const MapiMemRoutines &mem, LPMAPISUP support, HINSTANCE instance, ULONG window,
             char *profileName, ULONG noDialog, MemHandle session, MemHandle container, BOOL spooler);

    STDMETHODIMP QueryInterface(REFIID iid, void **out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR *error) override;
    STDMETHODIMP Logoff(ULONG *flags) override;
    STDMETHODIMP OpenEntry(ULONG size, LPENTRYID id, LPCIID iid, ULONG flags, ULONG *type, LPUNKNOWN *out) override;
    STDMETHODIMP CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG flags,
                                 ULONG *result) override;
    STDMETHODIMP Advise(ULONG size, LPENTRYID id, ULONG mask, LPMAPIADVISESINK sink, ULONG *connection) override;
    STDMETHODIMP Unadvise(ULONG connection) override;
    STDMETHODIMP OpenStatusEntry(LPCIID iid, ULONG flags, ULONG *type, LPVOID *out) override;

    // This handle and the container's are 0 once CloseAccess has run, so callers must expect that
    // after Logoff.
    MemHandle GetSessionHandle() const { return m_session; }
    MemHandle GetRootFolder() const { return m_container; }
    IMS *GetIMSPtr() const { return m_store; }
    // Stores the bare pointer without adding a reference; FinalRelease closes whatever store is
    // set here.
    void SetIMSPtr(IMS *store) { m_store = store; }
    MSPLOGON *GetNextLogPtr() const { return m_next; }
    // The constructor and FinalRelease touch the chain under the provider's lock; other users of
    // these links need it too.
    void SetNextLogPtr(MSPLOGON *next) { m_next = next; }
    // With a null provider FinalRelease skips the unlinking.
    void SetMSPtr(MSP *provider) { m_provider = provider; }
    ULONG GetUnicodeFlg() const { return m_unicode; }
    BOOL IsSpooler() const { return m_spooler; }
    // Null after Logoff.
    LPMAPISUP Support() const { return m_support; }
    // The logon's session and container are closed (Logoff, or a failed creation).
    StatusWord CloseAccess();
    void FinalRelease();

private:
    // Private, so a logon cannot live on the stack or be deleted from outside.
    ~MSPLOGON();
    ULONG m_window;
    BOOL m_spooler;
    MSP *m_provider;
    IMS *m_store = nullptr;
    MSPLOGON *m_next = nullptr;
    LPMAPISUP m_support;
    // Owned; it must come from the allocator behind m_mem, which frees it.
    char *m_profileName;
    ULONG m_noDialog;
    ULONG m_unicode = 0;
    MemHandle m_session, m_container;
    // Passed by address to the base class, so it must stay a member for the object's whole life.
    CRITICAL_SECTION m_cs;
};
