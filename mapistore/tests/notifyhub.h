// MAPI's notification engine as the tests play it: subscriptions of this
// process, and notifications delivered to every process of the test that
// joined the hub of the same name (a client and the spooler, as MAPI runs
// them). A notification reaches every sink on the same key bytes whose mask
// matches, the sender's included: in this process at once, in the others on
// their hub thread.
#pragma once

#include <windows.h>
#include <mapix.h>
#include <mapispi.h>

#include <string>
#include <vector>

class NotifyHub {
public:
    // Joins (or makes) the hub `name`; false from Joined when it is full or cannot be made.
    explicit NotifyHub(const std::string &name);
    ~NotifyHub();
    bool Joined() const { return m_slot >= 0; }

    SCODE Subscribe(const NOTIFKEY *key, ULONG mask, LPMAPIADVISESINK sink, ULONG *connection);
    SCODE Unsubscribe(ULONG connection);
    SCODE Notify(const NOTIFKEY *key, ULONG count, const NOTIFICATION *notifications);
    // Subscriptions this process holds.
    size_t Subscriptions()
    {
        EnterCriticalSection(&m_cs);
        size_t n = m_subscriptions.size();
        LeaveCriticalSection(&m_cs);
        return n;
    }
    // Notifications delivered to this process's sinks so far.
    LONG Delivered() const { return m_delivered; }

    enum { MEMBERS = 4, RECORDS = 16, KEY_MAX = 64, BLOCK_MAX = 8192 };

private:
    struct Subscription {
        ULONG connection;
        std::vector<BYTE> key;
        ULONG mask;
        LPMAPIADVISESINK sink;
    };
    void DeliverHere(const BYTE *key, ULONG keySize, NOTIFICATION *notification);
    static DWORD WINAPI Listen(void *self);

    std::string m_name;
    HANDLE m_mutex = nullptr, m_mapping = nullptr, m_event = nullptr, m_stop = nullptr, m_thread = nullptr;
    struct Shared *m_shared = nullptr;
    int m_slot = -1;
    CRITICAL_SECTION m_cs;
    std::vector<Subscription> m_subscriptions;
    ULONG m_nextConnection = 1;
    volatile LONG m_delivered = 0;
};
