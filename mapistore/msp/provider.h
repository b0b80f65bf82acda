// The provider object MSP that MSProviderInit hands to MAPI.
#pragma once

#include "msp/mapibase.h"
#include "msp/profile.h"
#include "blocks.h"

class MSPLOGON;
class IMS;

class MSP final : public MapiObject<IMSProvider> {
public:
    MSP(HINSTANCE instance, LPMALLOC malloc, const MapiMemRoutines &mem);

    STDMETHODIMP QueryInterface(REFIID iid, void **out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Shutdown(ULONG *flags) override;
    STDMETHODIMP Logon(LPMAPISUP support, ULONG window, LPTSTR profileName, ULONG entryIdSize, LPENTRYID entryId,
                       ULONG flags, LPCIID iid, ULONG *spoolSecuritySize, LPBYTE *spoolSecurity, LPMAPIERROR *error,
                       LPMSLOGON *logon, LPMDB *store) override;
    STDMETHODIMP SpoolerLogon(LPMAPISUP support, ULONG window, LPTSTR profileName, ULONG entryIdSize,
                              LPENTRYID entryId, ULONG flags, LPCIID iid, ULONG spoolSecuritySize,
                              LPBYTE spoolSecurity, LPMAPIERROR *error, LPMSLOGON *logon, LPMDB *store) override;
    STDMETHODIMP CompareStoreIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG flags,
                                 ULONG *result) override;

    // Opens the mail database at `path` with the credentials and makes the
    // logon and store objects for it. `path` (OMBRA_PATH_SIZE bytes) may be
    // replaced by the database the session names.
    SCODE CheckAndOpenStore(ULONG access, ULONG flags, char *path, char *account, const char *password,
                            const char *profileName, LPCIID iid, LPPROFSECT section, LPMAPISUP support,
                            BOOL spooler, ULONG window, LPMSLOGON *logon, LPMDB *store);

    // Opens a session with `password` and sets `path` to the mail database it
    // names. MAPI_E_LOGON_FAILED for a wrong or missing password; the caller
    // closes the session.
    SCODE OpenSession(const char *password, char path[OMBRA_PATH_SIZE], MemHandle *session);
    // The session's mail database: its file, or server!!file for a mail server.
    SCODE GetStorePathName(MemHandle session, char path[OMBRA_PATH_SIZE]);

    void CSLockOut() { EnterCriticalSection(&m_cs); }
    void CSUnLock() { LeaveCriticalSection(&m_cs); }
    MSPLOGON *GetlogChain() const { return m_logChain; }
    MSPLOGON **GetlogChainAddress() { return &m_logChain; }
    // Takes a logon out of the chain; false when it is not in it.
    bool UnlinkLogon(MSPLOGON *logon);
    void FinalRelease();

private:
    ~MSP();

    // A logon's credentials; the password is wiped when the logon call ends.
    struct Credentials {
        char account[OMBRA_ACCOUNT_SIZE] = "";
        char password[OMBRA_PASSWORD_SIZE] = "";
        char path[OMBRA_PATH_SIZE] = "";
        BOOL save = FALSE;
    };
    // Logon under the provider's lock: the profile section, its credentials,
    // and the password dialog while the password is refused.
    SCODE LogonWithProfile(LPMAPISUP support, ULONG window, const char *profileName, ULONG entryIdSize,
                           LPENTRYID entryId, ULONG flags, LPCIID iid, Credentials &cred, LPMSLOGON *logon,
                           LPMDB *store, ULONG *spoolSecuritySize, LPBYTE *spoolSecurity);

    // A logon of this provider whose store has this path: the same store (and
    // logon) serve the new logon, each with one more reference.
    bool LpimsPiggyBack(const char *path, LPCIID iid, LPMSLOGON *logon, LPMDB *store, SCODE *sc);
    SCODE CreateLogonObject(ULONG flags, ULONG window, const char *profileName, char *path, const char *password,
                            BOOL spooler, LPMAPISUP support, MSPLOGON **out);
    SCODE NewIMS(const char *path, const char *account, LPCIID iid, MSPLOGON *logon, LPPROFSECT section,
                 LPMAPISUP support, ULONG access, BOOL spooler, ULONG window, IMS **out);
    // The store is open: its identity and the credentials go into the profile,
    // MAPI learns its uid, and the spooler gets the spool security.
    SCODE FinishLogon(LPMAPISUP support, LPPROFSECT section, const Credentials &cred, MSPLOGON *logon, IMS *store,
                      ULONG *spoolSecuritySize, LPBYTE *spoolSecurity);

    // Most recent logon first.
    MSPLOGON *m_logChain = nullptr;
    CRITICAL_SECTION m_cs;
    ULONG m_unicode = 0;
    LPMAPISUP m_support = nullptr;
    LPMALLOC m_malloc;
};
