// Creating and closing sessions: the ID, its password, the character set and
// the mail database.
#include <string.h>

#include <vector>

#include "addressbooks.h"
#include "containers.h"
#include "messages.h"
#include "session.h"
#include "text.h"

namespace {

// Each session keeps the password given at creation (product set) only to
// answer the core's password request (signal 9), and wipes it when it
// closes. The handler is installed once for all sessions of the process and
// the previous one restored when the last closes; a request is answered
// with the password of the session this thread is creating, else of the
// newest session still open.
struct PasswordSessions {
    CRITICAL_SECTION lock;
    // Kept in creation order, so back() is the newest session even after an older one has been
    // erased from the middle.
    std::vector<MemHandle> open;  // oldest first
    // Meaningful only while `open` is not empty: Register fills it for the first session and
    // Unregister puts it back after the last.
    OSSIGNALPROC previous = nullptr;
    PasswordSessions() { InitializeCriticalSection(&lock); }
};

// Built on the first call, so the critical section is initialised before anyone can enter it.
PasswordSessions &Sessions()
{
    static PasswordSessions sessions;
    return sessions;
}

// Non-zero only while this thread is inside the SECKFMUserInfo call of qmcSessionCreate. Being per
// thread, it keeps two threads that create sessions at once from answering with each other's
// password.
thread_local MemHandle tCreating = 0;

void Register(MemHandle handle)
{
    PasswordSessions &s = Sessions();
    EnterCriticalSection(&s.lock);
    // Only the first session swaps the handler. A second swap would store qmcSpecialCallback as
    // its own predecessor, and the last close would then restore the wrong one. A request on
    // another thread meanwhile waits for the lock and then finds the handle in the list.
    if (s.open.empty())
        s.previous = OSSetSignalHandler(OS_SIGNAL_GET_PASSWORD, qmcSpecialCallback);
    s.open.push_back(handle);
    LeaveCriticalSection(&s.lock);
}

void Unregister(MemHandle handle)
{
    PasswordSessions &s = Sessions();
    EnterCriticalSection(&s.lock);
    // A handle that is not in the list changes nothing, so the handler is restored only when a
    // real removal empties the list.
    for (auto it = s.open.begin(); it != s.open.end(); ++it)
        if (*it == handle) {
            s.open.erase(it);
            if (s.open.empty())
                OSSetSignalHandler(OS_SIGNAL_GET_PASSWORD, s.previous);
            break;
        }
    LeaveCriticalSection(&s.lock);
}

void WipePassword(SCB *scb)
{
    // Unlike memset, SecureZeroMemory is not optimised away, which matters because the block is
    // freed soon afterwards.
    SecureZeroMemory(scb->password, sizeof scb->password);
}

struct CharSetTable {
    uint32_t code;
    const char *file;  // null: the product's own set
};

// An entry without a file is still a valid choice: 0x2C loads no table, so charSetTable stays 0
// and qmcStringCopy copies text unchanged. A code that is absent here makes FindCharSet return
// null, and qmcSessionCreate then refuses it with 5.
const CharSetTable kCharSets[] = {
    {0x10, "v_cp1252.cls"}, {0x11, "v_cp437.cls"}, {0x12, "v_cp850.cls"},  {0x2C, nullptr},
    {0x63, "v_cp1200.cls"}, {0x72, "v_cp932.cls"}, {0x73, "v_cp932.cls"},  {0x74, "v_cpbig5.cls"},
    {0x75, "v_cpks.cls"},   {0x76, "v_cpgb.cls"},  {0x77, "v_cp866.cls"},  {0x78, "v_cp852.cls"},
};

const CharSetTable *FindCharSet(uint32_t code)
{
    for (const CharSetTable &entry : kCharSets)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

// Whether the ID file has a password (its info record's second word).
StatusWord ReadIDPassword(bool *hasPassword)
{
    uint32_t context = 0;
    CoreStatus core = SECKFMFileRead(&context, 0, 0, 0, 8);
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    uint32_t info[SECKFM_INFO_SIZE / 4] = {};
    core = SECKFMAccess(SECKFM_ACCESS_INFO, context, info, 0);
    // The context is released before the result is looked at, so a failed SECKFMAccess does not
    // leave it behind.
    SECKFMKfcTearDown(&context);
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    *hasPassword = info[1] != 0;
    return QMC_OK;
}

// The location's mail server and file into the block. The settings can be
// 255 characters long; a file name that does not fit the block's field is
// refused rather than cut, which would name another database.
StatusWord ReadLocation(SCB *scb)
{
    char value[256];
    // The server is optional: when the setting cannot be read, the field keeps the zeros of the
    // new block and the opening goes on. A missing mail file, in contrast, fails with 9.
    if (!LocGetInfo(LOC_MAILSERVER, value)) {
        strncpy(scb->mailServer, value, sizeof scb->mailServer - 1);
        scb->mailServer[sizeof scb->mailServer - 1] = 0;
    }
    CoreStatus core = LocGetInfo(LOC_MAILFILE, value);
    if (core || !value[0])
        return QMC_ERR_UNCONFIGURED;
    // The field has 101 bytes, so a name of 100 characters still fits with its terminator and one
    // of 101 is refused.
    if (strlen(value) >= sizeof scb->mailFile)
        return QMC_STATUS(QMC_ERR_UNCONFIGURED, CORE_ERR_TOOBIG);
    strcpy(scb->mailFile, value);
    return QMC_OK;
}

// Undoes a creation up to where it got. The block is locked.
void Abandon(MemHandle handle, SCB *scb, bool handlerSet, bool idTaken)
{
    // Each resource is released only if its handle or flag says it was obtained. This relies on
    // the block having been zero-filled and on qmcSlotsInit having run, since qmcSlotsClose frees
    // the lock which that call sets up.
    if (scb->database)
        QSFDbClose(scb->database);
    if (idTaken)
        SECKFMUserInfo(SECKFM_INFO_RELEASE, nullptr, nullptr);
    if (handlerSet)
        Unregister(handle);
    if (scb->charSetTable)
        OSMemFree(scb->charSetTable);
    // No per-entry callback is needed: the session handle has not been returned to the caller yet,
    // so nothing has been put into the lists.
    qmcListClose(&scb->composing, nullptr);
    qmcListClose(&scb->containers, nullptr);
    qmcListClose(&scb->addressBooks, nullptr);
    qmcSlotsClose(scb);
    WipePassword(scb);
    OSUnlockObject(handle);
    OSMemFree(handle);
}

}  // namespace

void CORE_API qmcSpecialCallback(KFMPROMPT *prompt)
{
    if (!prompt)
        return;
    PasswordSessions &s = Sessions();
    EnterCriticalSection(&s.lock);
    // The list lock is held until the answer has been given. A session being closed on another
    // thread must pass Unregister before its password is wiped and its block freed, so the block
    // found here stays valid meanwhile.
    MemHandle session = tCreating ? tCreating : s.open.empty() ? 0 : s.open.back();
    SCB *scb = session ? (SCB *)OSLockObject(session) : nullptr;
    const char *password = scb ? scb->password : "";
    prompt->result = (uint16_t)KFMSetPasswordFromPrompt(prompt, password, (uint16_t)strlen(password));
    if (scb)
        OSUnlockObject(session);
    LeaveCriticalSection(&s.lock);
}

StatusWord qmcOpenSession(const char *name, const char *userName, const char *password, uint32_t version,
                          uint32_t charSet, uint32_t mode, MemHandle *session)
{
    return qmcSessionCreate(FALSE, name, userName, password, version, charSet, mode, session);
}

StatusWord qmcSessionCreate(BOOL gateway, const char *name, const char *userName, const char *password,
                            uint32_t, uint32_t charSet, uint32_t mode, MemHandle *session)
{
    if (!session)
        return QMC_ERR_INVALID_PARAMETER;
    *session = 0;
    if (name && name[0])
        return QMC_ERR_INVALID_PARAMETER;
    if (userName && userName[0]) {
        char current[256];
        StatusWord status = qmcUsername(current, sizeof current);
        if (status)
            return status;
        // The comparison is exact, including case, and made against the abbreviated form that
        // qmcUsername gives. A canonical name is therefore refused even when it means the same
        // user.
        if (strcmp(current, userName) != 0)
            return QMC_ERR_INVALID_PARAMETER;
    }
    const CharSetTable *charSetEntry = FindCharSet(charSet);
    if (!charSetEntry)
        return QMC_ERR_INVALID_PARAMETER;

    MemHandle handle = 0;
    CoreStatus core = OSMemAlloc(0, sizeof(SCB), &handle);
    if (core)
        return QMC_STATUS(QMC_ERR_NO_MEMORY, core);
    SCB *scb = (SCB *)OSLockObject(handle);
    if (!scb) {
        OSMemFree(handle);
        return QMC_STATUS(QMC_ERR_NO_MEMORY, CORE_ERR_BADHANDLE);
    }
    // From here on a zero handle means "not obtained", which is what Abandon and qmcCloseSession
    // test.
    memset(scb, 0, sizeof *scb);
    scb->head.magic = QMC_MAGIC_SCB;
    scb->head.self = handle;
    scb->gateway = gateway ? 1 : 0;
    scb->mode = mode;
    scb->creatorThread = GetCurrentThreadId();
    scb->creatorProcess = GetCurrentProcessId();
    qmcSlotsInit(scb);

    scb->charSet = charSet;
    if (charSetEntry->file && (core = CLSRead(charSetEntry->file, &scb->charSetTable, 0)) != 0) {
        Abandon(handle, scb, false, false);
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    }
    bool hasPassword = false;
    StatusWord status = ReadIDPassword(&hasPassword);
    bool given = password && password[0];
    // The checks run in order and the first failure stands. With no password on either side none
    // of them applies, and the block's password stays empty.
    if (!status && hasPassword && !given)
        status = QMC_ERR_PASSWORD_REQUIRED;
    if (!status && !hasPassword && given)
        status = QMC_ERR_BAD_PASSWORD;
    // A longer password would be cut into another one.
    if (!status && given && strlen(password) >= sizeof scb->password)
        status = QMC_ERR_BAD_PASSWORD;
    if (status) {
        Abandon(handle, scb, false, false);
        return status;
    }
    // Must come before Register and the taking of the ID, because the callback reads the password
    // from the block and expects it in the product set.
    if (given)
        qmcStringCopy(scb->charSetTable, QMC_COPY_IMPORT | QMC_COPY_TERMINATE, password, QMC_WHOLE_TEXT,
                      scb->password, sizeof scb->password);
    Register(handle);
    // Covers just the call that can raise the password request. Without it, a session registered
    // by another thread a moment later would be the newest and its password would be used.
    tCreating = handle;
    CoreStatus taken = SECKFMUserInfo(SECKFM_INFO_TAKE, nullptr, nullptr);
    tCreating = 0;
    if (taken) {
        SECKFMAccess(SECKFM_ACCESS_FORGET, 0, nullptr, 0);
        Abandon(handle, scb, true, false);
        return QMC_ERR_BAD_PASSWORD;
    }
    if (gateway) {
        strcpy(scb->mailFile, "mail.box");
    } else if ((status = ReadLocation(scb)) != 0) {
        Abandon(handle, scb, true, true);
        return status;
    }
    if ((status = qmcUsername(scb->userName, sizeof scb->userName)) != 0) {
        Abandon(handle, scb, true, true);
        return status;
    }
    if (mode != QMC_SESSION_NO_DATABASE && (core = QSFDbOpen(scb->mailFile, &scb->database)) != 0) {
        // Cleared so that Abandon does not try to close whatever the failed open may have left in
        // the field.
        scb->database = 0;
        Abandon(handle, scb, true, true);
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    }
    // The chain stops at the first list that fails. Abandon still closes all three, the later ones
    // in their zero-filled state.
    if ((status = qmcListInit(&scb->composing, 10, 4)) || (status = qmcListInit(&scb->containers, 10, 4)) ||
        (status = qmcListInit(&scb->addressBooks, 10, 4))) {
        Abandon(handle, scb, true, true);
        return status;
    }
    // The caller's handle is set only now; every failure after the first check leaves it 0.
    OSUnlockObject(handle);
    *session = handle;
    return QMC_OK;
}

StatusWord qmcCloseSession(MemHandle session)
{
    SCB *scb = nullptr;
    StatusWord status = qmcLockSCB(session, (void **)&scb);
    if (status)
        return status;
    // The lists go first, while the database handle, the character-set table and the ID are all
    // still there for the callbacks that close their entries.
    qmcListClose(&scb->addressBooks, qmcAutoCloseAddressBook);
    qmcListClose(&scb->composing, qmcAutoAbortMessage);
    qmcListClose(&scb->containers, qmcAutoCloseContainer);
    if (scb->database)
        QSFDbClose(scb->database);
    if (scb->charSetTable)
        OSMemFree(scb->charSetTable);
    // Has to precede the wipe and the OSMemFree below: once the handle is out of the list, the
    // password callback can no longer lock this block.
    Unregister(session);
    SECKFMUserInfo(SECKFM_INFO_RELEASE, nullptr, nullptr);
    qmcSlotsClose(scb);
    WipePassword(scb);
    qmcUnlockSCB(scb);
    OSMemFree(session);
    return QMC_OK;
}
