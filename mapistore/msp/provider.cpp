/*
 * Turns a MAPI profile, or the spool security made from one, into a logon object and an open
 * message store. MSProviderInit starts the core library and hands out the provider object; its two
 * logon calls first look in the chain of logons for a store already open at the same path, and
 * otherwise open a session and a message container, wrap them in a logon object and build the
 * store on that. The client's logon may ask for a password, and it ends by updating the profile
 * and producing the security that the spooler's logon later decodes. Both calls work on the shared
 * chain under the provider's critical section.
 */
#include "msp/provider.h"

#include <string.h>

#include "corelib.h"
#include "msp/dialogs.h"
#include "containers.h"
#include "msp/eid.h"
#include "msp/logon.h"
#include "msp/mapiutil.h"
#include "msp/profile.h"
#include "msp/store.h"
#include "session.h"

namespace {
// Serves three purposes: the lowest MAPI version MSProviderInit accepts, the version it reports
// back, and the version passed to the core when a session is opened.
const ULONG kProviderVersion = 0x10010;
// Sessions carry text in the Windows Latin-1 code page.
const uint32_t kSessionCharSet = 0x10;
}

// The base class receives the address of m_cs before the section is initialised, so nothing may
// lock before the body has run. The allocator reference taken here is given back in FinalRelease.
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

// Runs when the last reference is gone. Logons may still be alive then, so each is told that its
// provider no longer exists before the chain is dropped; otherwise their later cleanup would call
// into a deleted object. The lock goes last, just before the object itself.
void MSP::FinalRelease()
{
    m_malloc->Release();
    if (m_logChain)
        SetErrorStatus(S_OK, QMC_ERR_LOGONS_REMAIN);
    // Logons that outlive their provider no longer unlink themselves.
    for (MSPLOGON *logon = m_logChain; logon; logon = logon->GetNextLogPtr())
        logon->SetMSPtr(nullptr);
    m_logChain = nullptr;
    DeleteCriticalSection(&m_cs);
    delete this;
}

STDMETHODIMP MSP::Shutdown(ULONG *flags)
{
    Trace("Shutdown");
    if (!MapiCanRead(flags, sizeof *flags) || *flags != 0)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_UNKNOWN_FLAGS);
    // The core is ended even when logons remain; they only change the result to a warning. The
    // chain is left alone here and is detached in FinalRelease.
    OSTerm();
    if (m_logChain)
        return SetErrorStatus(MAPI_W_ERRORS_RETURNED, QMC_ERR_LOGONS_REMAIN);
    return S_OK;
}

// Checks the parameters, clears the outputs and leaves the work to LogonWithProfile. The
// credentials live in this frame so that the password is wiped on one path, whatever the outcome.
STDMETHODIMP MSP::Logon(LPMAPISUP support, ULONG window, LPTSTR profileName, ULONG entryIdSize,
                        LPENTRYID entryId, ULONG flags, LPCIID iid, ULONG *spoolSecuritySize,
                        LPBYTE *spoolSecurity, LPMAPIERROR *, LPMSLOGON *logon, LPMDB *store)
{
    Trace("Logon");
    if (!MapiCanRead(spoolSecuritySize, sizeof *spoolSecuritySize) || !MapiCanRead(support, sizeof(void *)) ||
        !MapiCanWrite(spoolSecurity, sizeof *spoolSecurity) || !MapiCanWrite(logon, sizeof *logon) ||
        !MapiCanWrite(store, sizeof *store))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & MAPI_UNICODE)
        return MAPI_E_BAD_CHARWIDTH;
    // The lock is held over the whole logon, the password dialog included, so that searching the
    // chain and adding to it are one step for other threads.
    CSLockOut();
    m_support = support;
    *spoolSecuritySize = 0;
    *spoolSecurity = nullptr;
    *logon = nullptr;
    *store = nullptr;
    Credentials cred;
    SCODE sc = LogonWithProfile(support, window, (const char *)profileName, entryIdSize, entryId, flags, iid,
                                cred, logon, store, spoolSecuritySize, spoolSecurity);
    SecureZeroMemory(cred.password, sizeof cred.password);
    CSUnLock();
    return sc;
}

// Gets a store by sharing an open one or by opening a new one with the profile's credentials. The
// entry identifier is only tested for presence and a size of at least 5; its content is not read,
// since the path in the profile selects the store. The profile section is released on every path
// after it was opened.
SCODE MSP::LogonWithProfile(LPMAPISUP support, ULONG window, const char *profileName, ULONG entryIdSize,
                            LPENTRYID entryId, ULONG flags, LPCIID iid, Credentials &cred, LPMSLOGON *logon,
                            LPMDB *store, ULONG *spoolSecuritySize, LPBYTE *spoolSecurity)
{
    LPPROFSECT section = nullptr;
    SCODE sc = support->OpenProfileSection(nullptr, MAPI_MODIFY, &section);
    if (FAILED(sc))
        return SetErrorStatus(sc, QMC_ERR_PROFILE_SECTION);
    if (!entryId)
        sc = SetErrorStatus(MAPI_E_UNCONFIGURED, QMC_ERR_UNCONFIGURED);
    else if (entryIdSize < 5)
        sc = SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
    else if (FAILED(GetProfileCred(section, cred.account, cred.password, cred.path, m_unicode, &cred.save))) {
        // A failed read may have filled some of the buffers, so all three are emptied.
        cred.account[0] = cred.password[0] = cred.path[0] = 0;
        sc = SetErrorStatus(MAPI_E_UNCONFIGURED, QMC_ERR_UNCONFIGURED);
    } else if (LpimsPiggyBack(cred.path, iid, logon, store, &sc)) {
    } else {
        // Only the write bit is derived from the flags: with MDB_WRITE the access is 2, without it
        // 0. NewIMS checks the value again.
        const ULONG access = (flags & MDB_WRITE) ? 2 : 0;
        // Each round tries the current credentials. MAPI_E_LOGON_FAILED is the one result that
        // leads to the dialog, which refills cred.password and cred.save for the next round. For
        // example, a stale saved password fails, the user types the right one, and the second
        // round succeeds and leaves through FinishLogon.
        for (;;) {
            sc = CheckAndOpenStore(access, flags, cred.path, cred.account, cred.password, profileName, iid,
                                   section, support, FALSE, window, logon, store);
            if (SUCCEEDED(sc)) {
                sc = FinishLogon(support, section, cred, (MSPLOGON *)*logon, (IMS *)*store, spoolSecuritySize,
                                 spoolSecurity);
                // The caller must not receive objects together with a failure, so both references
                // are given back and the pointers cleared.
                if (FAILED(sc)) {
                    (*store)->Release();
                    (*logon)->Release();
                    *store = nullptr;
                    *logon = nullptr;
                }
                break;
            }
            // With dialogs forbidden every failure to open becomes MAPI_E_UNCONFIGURED, a refused
            // password included, as nobody can be asked for another.
            if (flags & MDB_NO_DIALOG) {
                sc = MAPI_E_UNCONFIGURED;
                break;
            }
            if (sc != MAPI_E_LOGON_FAILED) {
                sc = SetErrorStatus(MAPI_E_UNCONFIGURED, QMC_ERR_UNCONFIGURED);
                break;
            }
            sc = HrGetPassword((HWND)(ULONG_PTR)window, cred.path, cred.password, m_instance, support, m_unicode,
                               &cred.save);
            if (sc == MAPI_E_USER_CANCEL) {
                sc = SetErrorStatus(MAPI_E_USER_CANCEL, QMC_ERR_USER_CANCEL);
                break;
            }
            if (FAILED(sc))
                break;
        }
    }
    section->Release();
    return sc;
}

// Takes path, account and password from the spool security instead of the profile. The section is
// still opened, because NewIMS reads the provider's file name from it. Write access (2) is
// requested whatever the flags say.
STDMETHODIMP MSP::SpoolerLogon(LPMAPISUP support, ULONG window, LPTSTR profileName, ULONG, LPENTRYID,
                               ULONG flags, LPCIID iid, ULONG spoolSecuritySize, LPBYTE spoolSecurity,
                               LPMAPIERROR *, LPMSLOGON *logon, LPMDB *store)
{
    Trace("SpoolerLogon");
    if (!MapiCanRead(support, sizeof(void *)) || !MapiCanWrite(logon, sizeof *logon) ||
        !MapiCanWrite(store, sizeof *store))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & MAPI_UNICODE)
        return MAPI_E_BAD_CHARWIDTH;
    CSLockOut();
    m_support = support;
    *logon = nullptr;
    *store = nullptr;
    LPPROFSECT section = nullptr;
    SCODE sc = support->OpenProfileSection(nullptr, MAPI_MODIFY, &section);
    if (SUCCEEDED(sc)) {
        // The spooler never asks: the client's logon handed it these credentials.
        Credentials cred;
        sc = DecodeSpoolSecurity(spoolSecuritySize, spoolSecurity, cred.path, cred.account, cred.password);
        // When a store is shared, sc already holds the result of the sharing, and the uid
        // registration and support reference below are skipped.
        if (SUCCEEDED(sc) && !LpimsPiggyBack(cred.path, iid, logon, store, &sc)) {
            sc = CheckAndOpenStore(2, flags, cred.path, cred.account, cred.password, (const char *)profileName,
                                   iid, section, support, TRUE, window, logon, store);
            if (SUCCEEDED(sc)) {
                BYTE uid[16];
                ((IMS *)*store)->GetResourceUID(uid);
                support->SetProviderUID((LPMAPIUID)uid, 0);
                support->AddRef();
            }
        }
        if (FAILED(sc))
            SetErrorStatus(sc, QMC_ERR_SPOOLER_LOGON);
        SecureZeroMemory(cred.password, sizeof cred.password);
        section->Release();
    }
    CSUnLock();
    return sc;
}

// Returns at once for the head; otherwise finds the predecessor and links it past the logon. It
// takes no lock itself, and the removed logon keeps its own next pointer.
bool MSP::UnlinkLogon(MSPLOGON *logon)
{
    if (m_logChain == logon) {
        m_logChain = logon->GetNextLogPtr();
        return true;
    }
    for (MSPLOGON *at = m_logChain; at; at = at->GetNextLogPtr())
        if (at->GetNextLogPtr() == logon) {
            at->SetNextLogPtr(logon->GetNextLogPtr());
            return true;
        }
    return false;
}

// Paths are compared without regard to case, and logons that have no store or path yet are
// skipped. True means that a path matched, not that the logon succeeded: if the store refuses
// `iid`, *sc holds the failure and the caller must not open the store a second time.
bool MSP::LpimsPiggyBack(const char *path, LPCIID iid, LPMSLOGON *logon, LPMDB *store, SCODE *sc)
{
    Trace("LpimsPiggyBack");
    for (MSPLOGON *at = m_logChain; at; at = at->GetNextLogPtr()) {
        IMS *open = at->GetIMSPtr();
        if (!open || !open->GetStorePath() || lstrcmpiA(open->GetStorePath(), path) != 0)
            continue;
        if (iid) {
            *sc = open->QueryInterface(*iid, (void **)store);
            if (FAILED(*sc))
                return true;
        } else {
            open->AddRef();
            *store = open;
            *sc = S_OK;
        }
        // MAPI's Logon needs a logon object with the store: the one that opened it.
        at->AddRef();
        *logon = at;
        return true;
    }
    return false;
}

// The logon comes first because the store is built on it. CreateLogonObject may also replace
// `path` with the database the session names, so NewIMS must run afterwards to see the final path.
// If the store fails, the logon is released and both outputs stay null.
SCODE MSP::CheckAndOpenStore(ULONG access, ULONG flags, char *path, char *account, const char *password,
                             const char *profileName, LPCIID iid, LPPROFSECT section, LPMAPISUP support,
                             BOOL spooler, ULONG window, LPMSLOGON *logon, LPMDB *store)
{
    Trace("CheckAndOpenStore");
    *logon = nullptr;
    *store = nullptr;
    MSPLOGON *newLogon = nullptr;
    SCODE sc = CreateLogonObject(flags, window, profileName, path, password, spooler, support, &newLogon);
    if (FAILED(sc))
        return sc;
    IMS *newStore = nullptr;
    sc = NewIMS(path, account, iid, newLogon, section, support, access, spooler, window, &newStore);
    if (FAILED(sc)) {
        newLogon->Release();
        return sc;
    }
    *logon = newLogon;
    *store = newStore;
    return S_OK;
}

// Collects what a logon needs: a copy of the profile name, a session and a message container. They
// pass to the logon object when it is made; until then this method has to free them itself.
SCODE MSP::CreateLogonObject(ULONG flags, ULONG window, const char *profileName, char *path, const char *password,
                             BOOL spooler, LPMAPISUP support, MSPLOGON **out)
{
    Trace("CreateLogonObject");
    *out = nullptr;
    char *name = nullptr;
    if (profileName) {
        size_t n = strlen(profileName);
        if (SCODE sc = m_mem.allocate((ULONG)n + 2, (void **)&name))
            return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
        memcpy(name, profileName, n + 1);
    }
    MemHandle session = 0, container = 0;
    SCODE sc = OpenSession(password, path, &session);
    if (SUCCEEDED(sc)) {
        StatusWord status = qmcOpenMessageContainer(session, path, m_instance, &container);
        if (status)
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    }
    MSPLOGON *logon = nullptr;
    if (SUCCEEDED(sc)) {
        logon = new MSPLOGON(this, m_mem, support, m_instance, window, name, flags & MDB_NO_DIALOG, session,
                             container, spooler);
        if (!logon)
            sc = SetErrorStatus(MAPI_E_NOT_ENOUGH_MEMORY, QMC_ERR_NO_MEMORY);
    }
    // Cleanup relies on the zero start values: OpenSession clears the handle when it closes the
    // session itself, so a handle that is not 0 is still open. The container is closed before the
    // session it was opened from.
    if (FAILED(sc)) {
        if (name)
            m_mem.free(name);
        if (container)
            qmcCloseTheContainer(container, FALSE);
        if (session) {
            StatusWord status = qmcCloseSession(session);
            if (status)
                SetErrorStatus(sc, status);
        }
        return sc;
    }
    // During a logon this thread already owns the section; a critical section can be entered again
    // by its owner, as long as each entry is left once.
    CSLockOut();
    m_logChain = logon;
    CSUnLock();
    *out = logon;
    return S_OK;
}

// Checks the request, builds the store, gives it a wrapped entry identifier and sets up its
// properties and notifications. Any failure after construction releases the store; the logon stays
// with the caller.
SCODE MSP::NewIMS(const char *path, const char *account, LPCIID iid, MSPLOGON *logon, LPPROFSECT section,
                  LPMAPISUP support, ULONG access, BOOL spooler, ULONG window, IMS **out)
{
    Trace("NewIMS");
    *out = nullptr;
    if (!MapiCanRead(path, 1) || !MapiCanRead(support, sizeof(void *)) || !MapiCanRead(logon, sizeof(void *)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    // Valid values are 0, 2 and 3: a 4 has an unknown bit, and bit 1 is accepted only together
    // with bit 2.
    if (access & ~3u)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    if ((access & 1) && !(access & 2))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (iid && !IsEqualGUID(*iid, IID_IUnknown) && !IsEqualGUID(*iid, IID_IMAPIProp) &&
        !IsEqualGUID(*iid, IID_IMsgStore))
        return SetErrorStatus(MAPI_E_INTERFACE_NOT_SUPPORTED, QMC_ERR_NO_INTERFACE);
    // The store works with the allocation routines of the support object it is opened with, not
    // those the provider got in MSProviderInit.
    MapiMemRoutines mem = m_mem;
    SCODE sc = support->GetMemAllocRoutines(&mem.allocate, &mem.allocateMore, &mem.free);
    if (FAILED(sc))
        return sc;
    BOOL failed = FALSE;
    IMS *store = new IMS(path, m_instance, window, logon, support, access, spooler, mem, m_malloc, &failed);
    if (!store)
        return SetErrorStatus(MAPI_E_NOT_ENOUGH_MEMORY, QMC_ERR_NO_MEMORY);
    // A constructor cannot return a code, so it reports through `failed`. The object exists all
    // the same and must be released.
    if (failed) {
        store->Release();
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_STORE_CREATE);
    }
    if (StatusWord status = store->BuildResourceUID()) {
        store->Release();
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    }
    // The store's own identifier, wrapped by MAPI with the provider's file name.
    BYTE uid[16];
    store->GetResourceUID(uid);
    // All three pointers start as null, so the cleanup below can run after a failure at any step
    // and frees just what was obtained.
    EID *id = nullptr;
    LPSPropValue dllName = nullptr;
    ULONG wrappedSize = 0;
    LPENTRYID wrapped = nullptr;
    sc = HrConstructID(uid, EID_TYPE_STORE, qmcRef{0, 0}, &id);
    if (SUCCEEDED(sc))
        sc = HrGetOnePval(section, MAPIFreeBuffer, PR_PROVIDER_DLL_NAME_A, &dllName);
    if (SUCCEEDED(sc))
        sc = MapiWrapStoreEntryID(dllName->Value.lpszA, sizeof(EID), (LPENTRYID)id, &wrappedSize, &wrapped);
    if (SUCCEEDED(sc))
        sc = store->SetEntryID(wrappedSize, wrapped);
    if (wrapped)
        MAPIFreeBuffer(wrapped);
    if (dllName)
        MAPIFreeBuffer(dllName);
    if (id)
        MAPIFreeBuffer(id);
    if (SUCCEEDED(sc)) {
        store->ResetFolderTable();
        sc = store->InitIMSProps(account);
        if (SUCCEEDED(sc))
            sc = store->HrSetupPrivateNotifications();
        // The store is released just below, so its last status is copied to the provider before it
        // is lost.
        if (FAILED(sc))
            SetErrorStatus(sc, store->LastStatus());
    }
    if (FAILED(sc)) {
        store->Release();
        return sc;
    }
    // Attached only once the store is complete: LpimsPiggyBack passes over a logon without a store
    // and so cannot share a half-built one.
    logon->SetIMSPtr(store);
    *out = store;
    return S_OK;
}

// Only registering the uid and making the spool security can fail the logon. MAPI is told of a
// profile change only after the write and SaveChanges have both succeeded. The support reference
// is taken last, so a failure leaves none to give back.
SCODE MSP::FinishLogon(LPMAPISUP support, LPPROFSECT section, const Credentials &cred, MSPLOGON *logon, IMS *store,
                       ULONG *spoolSecuritySize, LPBYTE *spoolSecurity)
{
    Trace("FinishLogon");
    ULONG size = 0;
    BYTE *entryId = nullptr;
    store->GetEntryID(&size, &entryId);
    BYTE uid[16];
    store->GetResourceUID(uid);
    StatusWord status = 0;
    // A profile that cannot be written does not stop the logon.
    if (SUCCEEDED(SetProfileCred(section, m_instance, cred.account, cred.password, cred.path, cred.save, size,
                                 (const ENTRYID *)entryId, uid, &status)) &&
        SUCCEEDED(section->SaveChanges(0)))
        support->ModifyProfile(0);
    SCODE sc = support->SetProviderUID((LPMAPIUID)uid, 0);
    if (SUCCEEDED(sc))
        sc = GetSpoolSecurity(m_mem.allocate, cred.path, cred.account, cred.password, spoolSecuritySize,
                              spoolSecurity);
    if (FAILED(sc))
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    (void)logon;
    support->AddRef();  // the logon keeps the support object
    return S_OK;
}

SCODE MSP::OpenSession(const char *password, char path[OMBRA_PATH_SIZE], MemHandle *session)
{
    StatusWord status = qmcOpenSession(nullptr, nullptr, password, kProviderVersion, kSessionCharSet,
                                       QMC_SESSION_MAIL, session);
    if (status) {
        // A status word can carry a core code beside the provider's own, so only the own part is
        // compared. Both password codes become MAPI_E_LOGON_FAILED, which makes the client's logon
        // ask again.
        const uint16_t code = QMC_OWN(status);
        return SetErrorStatus(code == QMC_ERR_BAD_PASSWORD || code == QMC_ERR_PASSWORD_REQUIRED
                                  ? MAPI_E_LOGON_FAILED
                                  : MAPI_E_EXTENDED_ERROR,
                              status);
    }
    char storePath[OMBRA_PATH_SIZE];
    SCODE sc = GetStorePathName(*session, storePath);
    if (FAILED(sc)) {
        // The caller closes only a session it receives, so on this failure it is closed here and
        // the handle cleared.
        qmcCloseSession(*session);
        *session = 0;
        return sc;
    }
    // The location names the mail database; a profile that names another one follows it.
    if (lstrcmpiA(storePath, path) != 0)
        CopyCut(path, OMBRA_PATH_SIZE, storePath);
    return S_OK;
}

// Reads the paths from the session's locked control block. There is one way out after the lock, so
// the block is unlocked on success and failure alike.
SCODE MSP::GetStorePathName(MemHandle session, char path[OMBRA_PATH_SIZE])
{
    Trace("GetStorePathName");
    if (!session)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_FATAL);
    SCB *scb = nullptr;
    StatusWord status = qmcLockSCB(session, (void **)&scb);
    if (status)
        return SetErrorStatus(MAPI_E_LOGON_FAILED, status);
    SCODE sc = S_OK;
    if (!scb->mailServer[0])
        CopyCut(path, OMBRA_PATH_SIZE, scb->mailFile);
    else {
        // The core writes the whole network path; it must fit the profile's field.
        char net[256] = "";
        CoreStatus core = OSPathNetConstruct(nullptr, scb->mailServer, scb->mailFile, net);
        // At most 99 characters fit beside the terminator. A longer network path is refused rather
        // than cut, since a cut path would name another database; a core failure keeps its own
        // code in the status.
        if (core || strlen(net) >= OMBRA_PATH_SIZE)
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_STATUS(QMC_ERR_GENERAL, core ? core : (CoreStatus)CORE_ERR_TOOBIG));
        else
            CopyCut(path, OMBRA_PATH_SIZE, net);
    }
    qmcUnlockSCB(scb);
    return sc;
}

// Identifiers of different sizes, or too short to be an EID, are unequal and not an error. Beyond
// the bytes before `parent`, only the two note identifiers are compared.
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

// Creates the provider with one reference, which goes to the caller. Nothing is created for a MAPI
// older than kProviderVersion or when an allocation routine is absent.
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
    // If the core does not start, the new provider is released and the output cleared, so the
    // caller never holds a dead pointer.
    if (OSInit(0) != 0) {
        msp->Release();
        *provider = nullptr;
        return MAPI_E_LOGON_FAILED;
    }
    return S_OK;
}
