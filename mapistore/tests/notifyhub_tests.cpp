// The tests' notification engine: delivery by key and mask in this process,
// and to and from a second process as a client's and the spooler's stores
// reach each other.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "notifyhub.h"
#include "testkit.h"

namespace {

// Checks the hub with sinks that record what reaches them, first inside one process and then
// against a child process in both directions. Key and Extended build the variable-length key and
// the text notification that Notify takes. Local delivery has finished when Notify returns, but a
// notification from another process arrives on the hub thread, so the test must call WaitFor
// before it looks at texts.
class Sink final : public IMAPIAdviseSink {
public:
    std::vector<std::string> texts;
    STDMETHODIMP QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Only counts and never deletes, because the sinks live on the test's stack.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP_(ULONG) OnNotify(ULONG count, LPNOTIFICATION n) override
    {
        for (ULONG i = 0; i < count; ++i)
            texts.push_back(n[i].ulEventType == fnevExtended
                                ? std::string((const char *)n[i].info.ext.pbEventParameters)
                                : "event " + std::to_string(n[i].ulEventType));
        return 0;
    }
    // The one reference is the test's own, so a count of 1 after Unsubscribe shows that the hub
    // gave back what it took.
    ULONG refs = 1;
};

// A NOTIFKEY is a length followed by that many bytes, so it is laid out in a byte buffer: "outbox"
// takes 4 + 6 bytes with cb = 6 and no terminator.
struct Key {
    explicit Key(const std::string &text) : bytes(sizeof(ULONG) + text.size(), 0)
    {
        key()->cb = (ULONG)text.size();
        memcpy(key()->ab, text.data(), text.size());
    }
    NOTIFKEY *key() { return (NOTIFKEY *)bytes.data(); }
    std::vector<BYTE> bytes;
};

// Borrows the text, which must outlive the notification. The size includes the terminator, 7 for
// "queued", because Sink reads the parameters as a C string.
NOTIFICATION Extended(const char *text)
{
    NOTIFICATION n = {};
    n.ulEventType = fnevExtended;
    n.info.ext = {0, (ULONG)strlen(text) + 1, (LPBYTE)text};
    return n;
}

// The process id keeps test programs running at the same time out of each other's hubs.
std::string HubName(const char *test)
{
    return std::string("mapistore-") + test + "-" + std::to_string(GetCurrentProcessId());
}

// Polls up to 200 times at 50 ms, about 10 seconds, and returns as soon as the count is reached.
bool WaitFor(const NotifyHub &hub, LONG delivered)
{
    for (int i = 0; i < 200 && hub.Delivered() < delivered; ++i)
        Sleep(50);
    return hub.Delivered() >= delivered;
}

TEST(NotifyHub, DeliversByKeyAndMaskTheSenderIncluded)
{
    NotifyHub hub(HubName("local"));
    ASSERT_TRUE(hub.Joined());
    Sink queue, table, newMail;
    Key queueKey("outbox"), tableKey("table");
    ULONG c1 = 0, c2 = 0, c3 = 0;
    ASSERT_EQ(S_OK, hub.Subscribe(queueKey.key(), fnevExtended, &queue, &c1));
    ASSERT_EQ(S_OK, hub.Subscribe(tableKey.key(), fnevExtended, &table, &c2));
    ASSERT_EQ(S_OK, hub.Subscribe(queueKey.key(), fnevNewMail, &newMail, &c3));
    NOTIFICATION n = Extended("queued");
    ASSERT_EQ(S_OK, hub.Notify(queueKey.key(), 1, &n));
    EXPECT_EQ(std::vector<std::string>{"queued"}, queue.texts);
    EXPECT_TRUE(table.texts.empty()) << "another key";
    EXPECT_TRUE(newMail.texts.empty()) << "another event";
    ASSERT_EQ(S_OK, hub.Unsubscribe(c1));
    EXPECT_EQ(MAPI_E_NOT_FOUND, hub.Unsubscribe(c1));
    ASSERT_EQ(S_OK, hub.Notify(queueKey.key(), 1, &n));
    EXPECT_EQ(1u, queue.texts.size());
    EXPECT_EQ(1u, queue.refs) << "the hub let the sink go";
}

TEST(NotifyHub, NotificationsCrossToTheOtherProcessAndBack)
{
    std::string name = HubName("cross");
    NotifyHub hub(name);
    ASSERT_TRUE(hub.Joined());
    Sink sink;
    Key key("outbox");
    ULONG connection = 0;
    ASSERT_EQ(S_OK, hub.Subscribe(key.key(), fnevExtended, &sink, &connection));
    std::string child = "\"" + testkit::ProgramDir() + "\\mapistore_child.exe\" ";
    testkit::ChildResult sent = testkit::RunChild(child + "notify " + name + " outbox");
    ASSERT_TRUE(sent.started);
    EXPECT_EQ(0u, sent.exitCode);
    ASSERT_TRUE(WaitFor(hub, 1));
    EXPECT_EQ(std::vector<std::string>{"from the child"}, sink.texts);

    // Made before the child starts, so a signal given before the wait begins is still seen.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, ("Local\\" + name + "-ready").c_str());
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string command = child + "listen " + name + " table";
    // CreateProcessA takes the command line as a writable buffer, hence the copy with its own
    // terminator.
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Notify reaches just the members that have already joined, so nothing may be sent until the
    // child is ready.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, 10000));
    NOTIFICATION n = Extended("to the child");
    Key table("table");
    ASSERT_EQ(S_OK, hub.Notify(table.key(), 1, &n));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 15000));
    // Starts at a value other than 0, so a failed query cannot pass for a clean exit.
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(0u, code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(ready);
    // The sink is destroyed before the hub, being declared after it, so the hub must drop its
    // pointer here.
    hub.Unsubscribe(connection);
}

}  // namespace
