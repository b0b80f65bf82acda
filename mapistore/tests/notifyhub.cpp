// The tests' notification engine: a shared mailbox per member process.
#include "notifyhub.h"

#include <string.h>

#include "msp/notifblock.h"

namespace {

// Carries notifications between processes through a shared memory section with one mailbox per
// member. Notify flattens a notification into a block, appends it to the other members' mailboxes
// under the named mutex, signals their events and then serves its own process through DeliverHere.
// On the receiving side the Listen thread empties the mailbox, rebuilds each notification and
// hands it to the same DeliverHere. The named mutex guards the shared section, while m_cs guards
// this process's subscription list.
struct Record {
    ULONG keySize;
    BYTE key[NotifyHub::KEY_MAX];
    ULONG blockSize;
    BYTE block[NotifyHub::BLOCK_MAX];  // one notification behind an 8-byte head (base, size)
};

const ULONG kHead = 8;

}  // namespace

// Lives in a mapping that Windows fills with zeros when it is first made, so a new hub starts with
// free slots and empty mailboxes. In records[m] just the first count[m] entries are valid.
struct Shared {
    DWORD members[NotifyHub::MEMBERS];  // process ids; 0: free
    ULONG count[NotifyHub::MEMBERS];
    Record records[NotifyHub::MEMBERS][NotifyHub::RECORDS];
};

// An early return leaves m_slot at -1, which is what Joined reports as failure.
NotifyHub::NotifyHub(const std::string &name) : m_name(name)
{
    InitializeCriticalSection(&m_cs);
    m_mutex = CreateMutexA(nullptr, FALSE, ("Local\\" + name + "-lock").c_str());
    m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared),
                                   ("Local\\" + name + "-hub").c_str());
    if (!m_mutex || !m_mapping)
        return;
    m_shared = (Shared *)MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared));
    if (!m_shared)
        return;
    WaitForSingleObject(m_mutex, INFINITE);
    for (int i = 0; i < MEMBERS && m_slot < 0; ++i)
        if (!m_shared->members[i]) {
            m_shared->members[i] = GetCurrentProcessId();
            // Drops whatever was queued for an earlier holder of the slot.
            m_shared->count[i] = 0;
            m_slot = i;
        }
    ReleaseMutex(m_mutex);
    if (m_slot < 0)
        return;
    // Notify builds this same name from the slot number, so the two must change together. The
    // event resets itself when a wait succeeds, and several signals may merge into one wake.
    m_event = CreateEventA(nullptr, FALSE, FALSE, ("Local\\" + name + "-member" + std::to_string(m_slot)).c_str());
    m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Started last, because Listen uses the slot, the mapping and both events from its first step.
    m_thread = CreateThread(nullptr, 0, Listen, this, 0, nullptr);
}

NotifyHub::~NotifyHub()
{
    // The thread is stopped first, since it reads the mapping and calls the sinks that are given
    // up below.
    if (m_thread) {
        SetEvent(m_stop);
        WaitForSingleObject(m_thread, 5000);
        CloseHandle(m_thread);
    }
    if (m_shared && m_slot >= 0) {
        WaitForSingleObject(m_mutex, INFINITE);
        m_shared->members[m_slot] = 0;
        m_shared->count[m_slot] = 0;
        ReleaseMutex(m_mutex);
    }
    for (Subscription &s : m_subscriptions)
        s.sink->Release();
    if (m_shared)
        UnmapViewOfFile(m_shared);
    for (HANDLE h : {m_mutex, m_mapping, m_event, m_stop})
        if (h)
            CloseHandle(h);
    DeleteCriticalSection(&m_cs);
}

// Copies the key bytes, so the caller's key may go afterwards, and holds one reference on the sink
// until Unsubscribe or the destructor.
SCODE NotifyHub::Subscribe(const NOTIFKEY *key, ULONG mask, LPMAPIADVISESINK sink, ULONG *connection)
{
    if (!key || !sink || !connection || key->cb > KEY_MAX)
        return MAPI_E_INVALID_PARAMETER;
    EnterCriticalSection(&m_cs);
    sink->AddRef();
    Subscription s = {m_nextConnection++, std::vector<BYTE>(key->ab, key->ab + key->cb), mask, sink};
    m_subscriptions.push_back(s);
    *connection = s.connection;
    LeaveCriticalSection(&m_cs);
    return S_OK;
}

SCODE NotifyHub::Unsubscribe(ULONG connection)
{
    EnterCriticalSection(&m_cs);
    SCODE sc = MAPI_E_NOT_FOUND;
    for (size_t i = 0; i < m_subscriptions.size(); ++i)
        if (m_subscriptions[i].connection == connection) {
            m_subscriptions[i].sink->Release();
            m_subscriptions.erase(m_subscriptions.begin() + (ptrdiff_t)i);
            sc = S_OK;
            break;
        }
    LeaveCriticalSection(&m_cs);
    return sc;
}

// Runs on the caller's thread from Notify and on the hub thread from Listen. Matching sinks are
// collected under the lock and called outside it, so a sink may subscribe or unsubscribe from
// OnNotify without disturbing the loop; the extra reference keeps it alive meanwhile.
void NotifyHub::DeliverHere(const BYTE *key, ULONG keySize, NOTIFICATION *notification)
{
    std::vector<LPMAPIADVISESINK> sinks;
    EnterCriticalSection(&m_cs);
    for (const Subscription &s : m_subscriptions)
        if (s.key.size() == keySize && memcmp(s.key.data(), key, keySize) == 0 &&
            (s.mask & notification->ulEventType)) {
            s.sink->AddRef();
            sinks.push_back(s.sink);
        }
    LeaveCriticalSection(&m_cs);
    for (LPMAPIADVISESINK sink : sinks) {
        sink->OnNotify(1, notification);
        // Counted per sink and after OnNotify returns, so whoever sees the new count also finds
        // the sink's work done.
        InterlockedIncrement(&m_delivered);
        sink->Release();
    }
}

// Works through the array one by one: if the third fails to build or is too big, the first two
// have already been delivered.
SCODE NotifyHub::Notify(const NOTIFKEY *key, ULONG count, const NOTIFICATION *notifications)
{
    if (!key || key->cb > KEY_MAX || !notifications || !m_shared)
        return MAPI_E_INVALID_PARAMETER;
    for (ULONG i = 0; i < count; ++i) {
        std::vector<BYTE> block;
        if (SCODE sc = BuildNotifBlock(notifications[i], kHead, &block))
            return sc;
        if (block.size() > BLOCK_MAX)
            return MAPI_E_TOO_BIG;
        WaitForSingleObject(m_mutex, INFINITE);
        for (int m = 0; m < MEMBERS; ++m) {
            // Skips this process, which DeliverHere serves below, free slots, and mailboxes that
            // already hold 16 records.
            if (m == m_slot || !m_shared->members[m] || m_shared->count[m] >= RECORDS)
                continue;
            Record &r = m_shared->records[m][m_shared->count[m]++];
            r.keySize = key->cb;
            memcpy(r.key, key->ab, key->cb);
            r.blockSize = (ULONG)block.size();
            memcpy(r.block, block.data(), block.size());
            HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE,
                                      ("Local\\" + m_name + "-member" + std::to_string(m)).c_str());
            if (event) {
                SetEvent(event);
                CloseHandle(event);
            }
        }
        // Released before the local sinks run, so a slow sink does not hold up the other
        // processes.
        ReleaseMutex(m_mutex);
        // OnNotify takes a pointer to non-const. The copy is shallow, so its pointers still lead
        // to the caller's data.
        NOTIFICATION copy = notifications[i];
        DeliverHere(key->ab, key->cb, &copy);
    }
    return S_OK;
}

DWORD WINAPI NotifyHub::Listen(void *context)
{
    NotifyHub *self = (NotifyHub *)context;
    HANDLE waits[2] = {self->m_stop, self->m_event};
    // The stop event comes first in the array and wins when both are signalled, so records still
    // queued at that moment are not delivered.
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        std::vector<Record> taken;
        WaitForSingleObject(self->m_mutex, INFINITE);
        ULONG n = self->m_shared->count[self->m_slot];
        // Takes the whole mailbox at once, as one wake may stand for several records, and frees it
        // for senders before any sink is called.
        taken.assign(self->m_shared->records[self->m_slot], self->m_shared->records[self->m_slot] + n);
        self->m_shared->count[self->m_slot] = 0;
        ReleaseMutex(self->m_mutex);
        for (Record &r : taken) {
            std::vector<BYTE> copy;
            NOTIFICATION *n = nullptr;
            NOTIFICATION head;
            // The event type is needed before the block can be read, so the notification is first
            // copied raw; its pointers are not used here.
            memcpy(&head, r.block + kHead, sizeof head);
            if (ReadNotifBlock(r.block, r.blockSize, kHead, head.ulEventType, &copy, &n) == S_OK)
                self->DeliverHere(r.key, r.keySize, n);
        }
    }
    return 0;
}
