/*
 * Keeps a list of idle routines that tests can count and run on demand, and builds wrapped store
 * identifiers. Registering adds a heap record whose address serves as the handle, and
 * deregistering finds and deletes it. The list is reached under one lock, while the routines
 * themselves run outside it. The identifier wrapping shares no state with the rest.
 */
#include "fakemapiutil.h"

#include <string.h>

#include <string>
#include <vector>

namespace {
struct Idle {
    PFNIDLE routine;
    LPVOID parameter;
};
std::vector<Idle *> g_idle;
CRITICAL_SECTION *IdleLock()
{
    // Made at the first call; the initialisation of a local static runs once even when threads
    // race to it.
    static CRITICAL_SECTION cs;
    static bool made = (InitializeCriticalSection(&cs), true);
    (void)made;
    return &cs;
}
}  // namespace

LONG FakeIdleRoutineCount()
{
    EnterCriticalSection(IdleLock());
    LONG n = (LONG)g_idle.size();
    LeaveCriticalSection(IdleLock());
    return n;
}

BOOL FakeRunIdleRoutines()
{
    EnterCriticalSection(IdleLock());
    std::vector<Idle *> all = g_idle;
    LeaveCriticalSection(IdleLock());
    BOOL answers = TRUE;
    // The routine is called before the && is evaluated, so one answering FALSE does not keep the
    // later ones from running.
    for (Idle *idle : all)
        answers = idle->routine(idle->parameter) && answers;
    return answers;
}

extern "C" __declspec(dllexport) FTG STDAPICALLTYPE FtgRegisterIdleRoutine(PFNIDLE routine, LPVOID parameter, short,
                                                                             ULONG, USHORT)
{
    Idle *idle = new Idle{routine, parameter};
    EnterCriticalSection(IdleLock());
    g_idle.push_back(idle);
    LeaveCriticalSection(IdleLock());
    return idle;
}

extern "C" __declspec(dllexport) void STDAPICALLTYPE DeregisterIdleRoutine(FTG ftg)
{
    EnterCriticalSection(IdleLock());
    // A handle that is not in the list is compared but not followed, and nothing changes.
    for (size_t i = 0; i < g_idle.size(); i++)
        if (g_idle[i] == ftg) {
            delete g_idle[i];
            g_idle.erase(g_idle.begin() + i);
            break;
        }
    LeaveCriticalSection(IdleLock());
}

// MAPI's wrapped store identifier: flags, MAPI's store-wrapper uid, version
// and flag bytes, the provider's file name, then the store's own identifier.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE WrapStoreEntryID(ULONG, LPTSTR dllName, ULONG size,
                                                                         LPENTRYID id, ULONG *wrappedSize,
                                                                         LPENTRYID *wrapped)
{
    static const BYTE kWrapperUid[16] = {0x38, 0xA1, 0xBB, 0x10, 0x05, 0xE5, 0x10, 0x1A,
                                         0xA1, 0xBB, 0x08, 0x00, 0x2B, 0x2A, 0x56, 0xC2};
    const char *name = (const char *)dllName;
    ULONG nameSize = (ULONG)strlen(name) + 1;
    // The header is rounded up to four bytes so that the store's identifier starts aligned. For
    // "ab.dll" the name takes 7 bytes, 22 + 7 = 29, and the head becomes 32.
    ULONG head = (4 + 16 + 2 + nameSize + 3) & ~3u;
    BYTE *out = nullptr;
    MAPIAllocateBuffer(head + size, (void **)&out);
    // Clears the flags and the padding after the name; the rest is overwritten by the identifier.
    memset(out, 0, head);
    memcpy(out + 4, kWrapperUid, 16);
    memcpy(out + 22, name, nameSize);
    memcpy(out + head, id, size);
    *wrappedSize = head + size;
    *wrapped = (LPENTRYID)out;
    return S_OK;
}
