// The second process of the store's tests, as MAPI runs the spooler beside a
// client: mapistore_child <mode> <hub> [arguments]
//   notify <hub> <key>   sends one extended notification ("from the child") on <key>
//   listen <hub> <key>   answers 0 once a notification on <key> arrived (10 s at most)
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "notifyhub.h"

namespace {

NOTIFKEY *Key(const std::string &text, std::string *storage)
{
    storage->assign(sizeof(ULONG) + text.size(), 0);
    NOTIFKEY *key = (NOTIFKEY *)&(*storage)[0];
    key->cb = (ULONG)text.size();
    memcpy(key->ab, text.data(), text.size());
    return key;
}

class Waiter final : public IMAPIAdviseSink {
public:
    HANDLE arrived = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    STDMETHODIMP QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(ULONG) OnNotify(ULONG, LPNOTIFICATION) override
    {
        SetEvent(arrived);
        return 0;
    }
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    std::string mode = argv[1], hubName = argv[2], storage;
    NotifyHub hub(hubName);
    if (!hub.Joined())
        return 3;
    NOTIFKEY *key = Key(argv[3], &storage);
    if (mode == "notify") {
        char text[] = "from the child";
        NOTIFICATION n = {};
        n.ulEventType = fnevExtended;
        n.info.ext = {0, sizeof text, (LPBYTE)text};
        return hub.Notify(key, 1, &n) == S_OK ? 0 : 1;
    }
    if (mode == "listen") {
        Waiter waiter;
        ULONG connection = 0;
        if (hub.Subscribe(key, fnevExtended, &waiter, &connection) != S_OK)
            return 1;
        HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, ("Local\\" + hubName + "-ready").c_str());
        if (ready) {
            SetEvent(ready);
            CloseHandle(ready);
        }
        return WaitForSingleObject(waiter.arrived, 10000) == WAIT_OBJECT_0 ? 0 : 4;
    }
    return 2;
}
