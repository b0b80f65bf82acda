// The second process of the store's tests, as MAPI runs the spooler beside a
// client: mapistore_child <mode> <hub> [arguments]
//   notify <hub> <key>   sends one extended notification ("from the child") on <key>
//   listen <hub> <key>   answers 0 once a notification on <key> arrived (10 s at most)
//   newmail <hub> <spool security> <message id> <folder id>   (hexadecimal bytes)
//                        logs on as the spooler with the client's spool security and
//                        announces new mail of that message in that folder
//   spool <hub> <spool security>   logs on as the spooler, says it is ready, then
//                        sends the first message its outgoing queue shows: locks it,
//                        finishes it into Sent (answers 0 when all of that worked,
//                        11 when the message it read had no text)
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "notifyhub.h"
#include "storesession.h"

namespace {

NOTIFKEY *Key(const std::string &text, std::string *storage)
{
    storage->assign(sizeof(ULONG) + text.size(), 0);
    NOTIFKEY *key = (NOTIFKEY *)&(*storage)[0];
    key->cb = (ULONG)text.size();
    memcpy(key->ab, text.data(), text.size());
    return key;
}

// A sink that sets its event at each notification: one that stays set (a
// notification has come) or one that each wait takes back (one more came).
class EventSink final : public IMAPIAdviseSink {
public:
    explicit EventSink(BOOL staysSet) : event(CreateEventA(nullptr, staysSet, FALSE, nullptr)) {}
    HANDLE event;
    STDMETHODIMP QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(ULONG) OnNotify(ULONG, LPNOTIFICATION) override
    {
        SetEvent(event);
        return 0;
    }
};

std::string Bytes(const char *hex)
{
    std::string out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        out += (char)strtoul(pair, nullptr, 16);
    }
    return out;
}

// Logs on as MAPI's spooler does, with the client's spool security, over the hub.
bool SpoolerLogOn(const std::string &hubName, std::string &spool, StoreSession *spooler)
{
    spooler->support.hub.reset(new NotifyHub(hubName));
    BYTE entryId[52] = {};
    return spooler->provider &&
           spooler->provider->SpoolerLogon(&spooler->support, 0, (LPTSTR) "Outlook", sizeof entryId,
                                           (LPENTRYID)entryId, MDB_WRITE | MDB_NO_DIALOG, nullptr,
                                           (ULONG)spool.size(), (LPBYTE)&spool[0], nullptr, &spooler->logon,
                                           &spooler->store) == S_OK;
}

// The spooler announces new mail: the client's sinks in the other process hear it.
int NewMail(const std::string &hubName, char **argv)
{
    std::string spool = Bytes(argv[0]), message = Bytes(argv[1]), folder = Bytes(argv[2]);
    StoreSession spooler;
    if (!SpoolerLogOn(hubName, spool, &spooler))
        return 5;
    NOTIFICATION n = {};
    n.ulEventType = fnevNewMail;
    n.info.newmail = {(ULONG)message.size(), (LPENTRYID)&message[0], (ULONG)folder.size(), (LPENTRYID)&folder[0], 0,
                      (LPTSTR) "IPM.Note", 0};
    NOTIFICATION wrong = n;
    wrong.info.newmail.cbParentID = (ULONG)message.size();
    wrong.info.newmail.lpParentID = (LPENTRYID)&message[0];
    if (spooler.store->NotifyNewMail(&wrong) != MAPI_E_INVALID_ENTRYID)
        return 6;  // a message is no folder
    return spooler.store->NotifyNewMail(&n) == S_OK ? 0 : 7;
}

// The spooler's round: what the client submits shows in the queue, is locked and finished.
int Spool(const std::string &hubName, char **argv)
{
    std::string spool = Bytes(argv[0]);
    StoreSession spooler;
    if (!SpoolerLogOn(hubName, spool, &spooler))
        return 5;
    spooler.support.store = spooler.store;
    LPMAPITABLE queue = nullptr;
    EventSink sink(FALSE);
    ULONG connection = 0;
    if (spooler.store->GetOutgoingQueue(0, &queue) != S_OK || queue->Advise(fnevTableModified, &sink, &connection))
        return 6;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, ("Local\\" + hubName + "-ready").c_str());
    if (ready) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    ULONG rows = 0;
    for (int i = 0; i < 100 && (queue->GetRowCount(0, &rows) != S_OK || rows == 0); ++i)
        WaitForSingleObject(sink.event, 100);
    if (rows != 1)
        return 7;
    auto queued = StoreSession::Rows(queue, {PR_ENTRYID});
    LPMESSAGE message = nullptr;
    ULONG type = 0;
    if (queued.size() != 1 ||
        spooler.store->OpenEntry((ULONG)queued[0][0].size(), (LPENTRYID)queued[0][0].data(), nullptr, MAPI_MODIFY,
                                 &type, (LPUNKNOWN *)&message) != S_OK)
        return 8;
    bool locked = spooler.store->SetLockState(message, MSG_LOCKED) == S_OK;
    bool subject = !StoreSession::Text(message, PR_SUBJECT_A).empty();
    bool body = !StoreSession::Text(message, PR_BODY_A).empty() && StoreSession::Long(message, PR_MESSAGE_SIZE) > 0;
    message->Release();
    if (!locked || !subject)
        return 9;
    if (!body)
        return 11;  // it would go out without its text
    HRESULT finished = spooler.store->FinishedMsg(0, (ULONG)queued[0][0].size(), (LPENTRYID)queued[0][0].data());
    queue->Unadvise(connection);
    queue->Release();
    return finished == S_OK ? 0 : 10;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    std::string mode = argv[1], hubName = argv[2], storage;
    if (mode == "newmail")
        return argc == 6 ? NewMail(hubName, argv + 3) : 2;
    if (mode == "spool")
        return argc == 4 ? Spool(hubName, argv + 3) : 2;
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
        EventSink waiter(TRUE);
        ULONG connection = 0;
        if (hub.Subscribe(key, fnevExtended, &waiter, &connection) != S_OK)
            return 1;
        HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, ("Local\\" + hubName + "-ready").c_str());
        if (ready) {
            SetEvent(ready);
            CloseHandle(ready);
        }
        return WaitForSingleObject(waiter.event, 10000) == WAIT_OBJECT_0 ? 0 : 4;
    }
    return 2;
}
