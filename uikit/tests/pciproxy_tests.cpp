// Proxy containers over windows of the caller: the events their messages raise,
// the previous window procedure, deletion with the native window, the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "keld.h"
#include "pciproxy.h"

namespace {

// The two logs show both ends of a message's way: events holds what the proxy raised, seenByCaller
// what was passed on to the window's previous procedure. They stand outside the fixture because
// CallerProc is a plain callback with no object to reach; SetUp empties them for each test.
std::vector<std::string> seenByCaller;  // messages the caller's own procedure got
std::vector<std::string> events;

// Whatever is logged also goes to the default procedure, which destroys the window on WM_CLOSE. A
// close that gets this far therefore really ends the window.
LRESULT CALLBACK CallerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CLOSE) seenByCaller.push_back("close");
    if (m == WM_SIZE) seenByCaller.push_back("size");
    if (m == WM_DESTROY) seenByCaller.push_back("destroy");
    return DefWindowProcA(w, m, wp, lp);
}

// Logs the window events and by default answers not handled, so that their messages go on to
// CallerProc. Only the answer to Close can be changed by a test.
class WindowEvents : public iPCIWindowEvent {
public:
    _eventstatus closeAnswer = PCI_EVT_NOTHANDLED;
    _eventgroup GetEventGroup() override { return KEG_WINDOW; }
    char IsEventGroup(_eventgroup g) override { return g == KEG_WINDOW; }
    _eventstatus Close(iPCIWindow*) override { return Log("close", closeAnswer); }
    _eventstatus Created(iPCIWindow*) override { return Log("created"); }
    _eventstatus Paint(iPCIWindow*) override { return Log("paint"); }
    _eventstatus GotFocus(iPCIWindow*) override { return Log("gotfocus"); }
    _eventstatus LostFocus(iPCIWindow*) override { return Log("lostfocus"); }
    _eventstatus Cut(iPCIWindow*) override { return Log("cut"); }
    _eventstatus Copy(iPCIWindow*) override { return Log("copy"); }
    _eventstatus Paste(iPCIWindow*) override { return Log("paste"); }
    _eventstatus HScroll(iPCIWindow*) override { return Log("hscroll"); }
    _eventstatus VScroll(iPCIWindow*) override { return Log("vscroll"); }
    _eventstatus Activate(iPCIWindow*, _pciactivestate s) override {
        return Log(s == PCI_ACTIVE ? "activate 1" : "activate 0");
    }
    _eventstatus Size(iPCIWindow*, _pciwindowstate s, long w, long h) override {
        // Written as state, width and height, such as "size 2 120x80" for a maximized window.
        return Log("size " + std::to_string(s) + " " + std::to_string(w) + "x" + std::to_string(h));
    }
    _eventstatus Log(const std::string& e, _eventstatus answer = PCI_EVT_NOTHANDLED) {
        events.push_back(e);
        return answer;
    }
};

class Proxies : public ::testing::Test {
protected:
    void SetUp() override {
        seenByCaller.clear();
        events.clear();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = CallerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ProxyCaller";
        RegisterClassA(&wc);
        // The handler is handed over with the connection, and the containers made later report to
        // it without being given one of their own.
        connection = KELDConnect(1, &handler, 0);
        ASSERT_NE(connection, nullptr);
    }
    void TearDown() override {
        // Disconnecting comes first and takes the proxies off windows that still exist. The
        // windows go next, because a class cannot be unregistered while windows of it are left.
        connection->Disconnect();
        for (HWND w : windows)
            if (IsWindow(w)) DestroyWindow(w);
        UnregisterClassA("ProxyCaller", GetModuleHandleA(nullptr));
        EXPECT_EQ(PCIProxy::Count(), 0u) << "the registry goes with the last proxy";
    }
    // Each window is remembered so TearDown can destroy those that a test leaves open.
    HWND NewWindow() {
        HWND w = CreateWindowA("ProxyCaller", "caller", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        windows.push_back(w);
        return w;
    }
    iPCIContainer* Wrap(HWND w) {
        iPCIContainer* c = nullptr;
        EXPECT_EQ(connection->CreateContainerProxy(&c, KW_PROXY, w, 9), KELD_OK);
        return c;
    }
    WindowEvents handler;
    iKELDConnection* connection = nullptr;
    std::vector<HWND> windows;
};

TEST_F(Proxies, MessagesRaiseTheContainersEvents) {
    HWND w = NewWindow();
    iPCIContainer* c = Wrap(w);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetWindowType(), KW_PROXY);
    HWND h = nullptr;
    c->GetWindowHandle(&h);
    EXPECT_EQ(h, w);
    // MAKELPARAM puts the width in the low word and the height in the high one, which the event
    // reports as 120x80.
    SendMessageA(w, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(120, 80));
    SendMessageA(w, WM_SIZE, 3, MAKELPARAM(1, 1));
    EXPECT_EQ(events, (std::vector<std::string>{"size 2 120x80"})) << "wParam 3 raises nothing";
    EXPECT_EQ(seenByCaller, (std::vector<std::string>{"size", "size"})) << "not handled: the caller sees both";
}

TEST_F(Proxies, HandledCloseKeepsTheWindowOpen) {
    HWND w = NewWindow();
    Wrap(w);
    handler.closeAnswer = PCI_EVT_HANDLED;
    // The handled answer stops the message at the proxy: the window stays and CallerProc sees
    // nothing.
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(seenByCaller.empty());
    handler.closeAnswer = PCI_EVT_NOTHANDLED;
    // Now the message reaches CallerProc and the default procedure destroys the window, which in
    // turn removes its proxy.
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w)) << "the caller's procedure closed it";
    EXPECT_EQ(PCIProxy::Count(), 0u) << "its destruction took the container";
}

TEST_F(Proxies, DeletedContainerLivesUntilItsWindowGoes) {
    HWND w = NewWindow();
    iPCIContainer* c = Wrap(w);
    // Deleting only marks the container while its window exists; it still raises events, as the
    // size below shows. It is gone after DestroyWindow, so c must not be used from there on.
    EXPECT_EQ(connection->DeleteContainer(c), KELD_OK);
    EXPECT_TRUE(c->IsMarkedDeleted());
    SendMessageA(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(5, 6));
    EXPECT_EQ(events, (std::vector<std::string>{"size 0 5x6"})) << "still working";
    DestroyWindow(w);
    EXPECT_EQ(PCIProxy::Count(), 0u);
    EXPECT_EQ(connection->containers, nullptr);
    EXPECT_EQ(std::count(seenByCaller.begin(), seenByCaller.end(), "destroy"), 1) << "seen once";
}

TEST_F(Proxies, DestroyedWithoutDeleteStillLosesItsContainer) {
    HWND w = NewWindow();
    Wrap(w);
    // No DeleteContainer came before: the end of the window alone is enough to unlink the
    // container from the connection.
    DestroyWindow(w);
    EXPECT_EQ(PCIProxy::Count(), 0u);
    EXPECT_EQ(connection->containers, nullptr);
}

TEST_F(Proxies, DisconnectUnsubclassesLiveWindows) {
    HWND w = NewWindow();
    Wrap(w);
    connection->Disconnect();
    // TearDown disconnects whatever connection holds, so it needs a new one after the early
    // Disconnect.
    connection = KELDConnect(2, nullptr, 0);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&CallerProc));
    // A window still routed through the proxies' procedure gets the default one.
    SetWindowTextA(w, "caller");
    // Called directly, since the window no longer leads here. The answer 6 is the length of
    // "caller".
    EXPECT_EQ(PCIProxy::_Dispatch(w, WM_GETTEXTLENGTH, 0, 0), 6) << "no proxy: default handling";
}

TEST_F(Proxies, FoundProxiesMoveToTheFrontFromSixOn) {
    struct Case {
        // Five proxies stay below the threshold in the test's name and keep their order; seven lie
        // above it.
        int proxies;
        bool moves;
    } cases[] = {{5, false}, {7, true}};
    for (auto k : cases) {
        std::vector<HWND> ws;
        for (int i = 0; i < k.proxies; i++) {
            ws.push_back(NewWindow());
            Wrap(ws.back());
        }
        // The newest is at the front and last found; ask for the oldest.
        SendMessageA(ws.front(), WM_SIZE, 3, 0);
        // Looking up the same window twice has to give the same proxy, whether or not the first
        // lookup moved it.
        EXPECT_EQ(PCIProxy::Find(ws.front()), PCIProxy::Find(ws.front()));
        PCIProxy* oldest = PCIProxy::Find(ws.front());
        ASSERT_NE(oldest, nullptr);
        // The front proxy has none before it. The oldest one started at the far end, so it can be
        // there only if a lookup moved it.
        bool front = oldest->prev == nullptr;
        EXPECT_EQ(front, k.moves) << k.proxies << " proxies";
        // Empties the registry, so the next case starts counting from zero proxies.
        for (HWND w : ws) DestroyWindow(w);
        EXPECT_EQ(PCIProxy::Count(), 0u);
    }
}

}  // namespace
