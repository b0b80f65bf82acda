// The control interface's spine: connections and their records, handler chains
// and the routing of events through the window tree, and caller-owned lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facet.h"
#include "keld.h"
#include "panelprotocol.h"

namespace {

// Every handler writes to this one log, so its order is the order in which the walk reached them.
// SetUp clears it for each test.
std::vector<std::string> calls;

// A handler that takes `groups`, reports `group` and answers `answer`.
class Handler : public iPCIMouseEvent {
public:
    Handler(const char* name, std::vector<_eventgroup> groups, _eventstatus answer)
        : name(name), groups(groups), answer(answer) {}
    // Reports the first group given to the constructor, so the order of that list matters and it
    // must not be empty. IsEventGroup accepts any group in the list, so a handler can take a group
    // it doesn't report.
    _eventgroup GetEventGroup() override { return groups.front(); }
    char IsEventGroup(_eventgroup g) override {
        for (auto x : groups)
            if (x == g) return 1;
        return 0;
    }
    _eventstatus ButtonDown(iPCIWindow*, _pcimousebutton, long, long) override { return Call("down"); }
    _eventstatus MouseMove(iPCIWindow*, long, long) override { return Call("move"); }
    _eventstatus ButtonUp(iPCIWindow*, _pcimousebutton, long, long) override { return Call("up"); }
    // Logs the handler's name and the event, then gives the fixed answer that decides whether the
    // walk goes on.
    _eventstatus Call(const char* what) {
        calls.push_back(name + ":" + what);
        return answer;
    }
    std::string name;
    std::vector<_eventgroup> groups;
    _eventstatus answer;
};

// A key handler: its slot 2 is KeyDown, which a mouse event must never reach.
class KeyHandler : public iPCIKeyEvent {
public:
    explicit KeyHandler(const char* name) : name(name) {}
    _eventgroup GetEventGroup() override { return KEG_KEY; }
    char IsEventGroup(_eventgroup g) override { return g == KEG_KEY; }
    _eventstatus KeyDown(iPCIWindow*, short) override { return Call(); }
    _eventstatus KeyUp(iPCIWindow*, short) override { return Call(); }
    _eventstatus KeyChar(iPCIWindow*, short) override { return Call(); }
    _eventstatus Call() {
        calls.push_back(name + ":key");
        // Never takes the event, so the walk always goes on past it.
        return PCI_EVT_NOTHANDLED;
    }
    std::string name;
};

// A connection with a container and a window inside it.
class Routing : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        // The connection's handler is passed when connecting. It is the last stop for events that
        // the window and the container leave unhandled.
        connection = KELDConnect(42, &connectionHandler, 0);
        ASSERT_NE(connection, nullptr);
        container = new iPCIContainer;
        // The container is linked by hand in both directions: its pointer to the connection lets
        // an event climb from the window, and the connection's list lets it find the container.
        container->connection = connection;
        connection->containers = container;
        window = new iPCIWindow;
        container->AddChild(window);
    }
    // Tests delete neither the container nor the window themselves; each one ends by
    // disconnecting.
    void TearDown() override { connection->Disconnect(); }
    _eventstatus Down() { return event_manager.EvMouseButtonDown(window, PCI_MOUSE_LEFT, 1, 2); }

    // As a member it outlives TearDown, so it is still there while the connection is being closed.
    Handler connectionHandler{"connection", {KEG_MOUSE}, PCI_EVT_NOTHANDLED};
    iKELDConnection* connection = nullptr;
    iPCIContainer* container = nullptr;
    iPCIWindow* window = nullptr;
};

TEST_F(Routing, WindowThenContainerThenConnectionNewestFirst) {
    Handler older("window-older", {KEG_MOUSE}, PCI_EVT_NOTHANDLED), newer("window-newer", {KEG_MOUSE}, PCI_EVT_NOTHANDLED);
    Handler box("container", {KEG_MOUSE}, PCI_EVT_NOTHANDLED);
    // Handlers go in at the front, so the one added last is asked first. The walk moves to the
    // container only after both have declined.
    window->AddEventHandler(&older);
    window->AddEventHandler(&newer);
    container->AddEventHandler(&box);
    EXPECT_EQ(Down(), PCI_EVT_NOTHANDLED);
    std::vector<std::string> want = {"window-newer:down", "window-older:down", "container:down", "connection:down"};
    EXPECT_EQ(calls, want);
}

TEST_F(Routing, HandledStopsTheWalk) {
    Handler taker("window", {KEG_MOUSE}, PCI_EVT_HANDLED);
    window->AddEventHandler(&taker);
    EXPECT_EQ(Down(), PCI_EVT_HANDLED);
    EXPECT_EQ(calls, (std::vector<std::string>{"window:down"})) << "the connection never sees it";
}

TEST_F(Routing, HandlersOfOtherGroupsArePassedOver) {
    KeyHandler keys("window-keys");
    Handler mouse("window-mouse", {KEG_MOUSE}, PCI_EVT_NOTHANDLED);
    window->AddEventHandler(&mouse);
    // Added last, so the walk meets the key handler first and must skip it to reach the mouse
    // handler.
    window->AddEventHandler(&keys);
    Down();
    EXPECT_EQ(calls, (std::vector<std::string>{"window-mouse:down", "connection:down"}));
}

TEST_F(Routing, HandlerReportingAnotherGroupNeverLeadsToAWrongTable) {
    // Takes mouse and key events but reports key: after it, the walk looks for key
    // handlers, and the key handler of the container must not get a mouse call.
    Handler both("window-both", {KEG_KEY, KEG_MOUSE}, PCI_EVT_NOTHANDLED);
    KeyHandler keys("container-keys");
    window->AddEventHandler(&both);
    container->AddEventHandler(&keys);
    Down();
    // After this handler the walk looks for key handlers, so the connection's mouse-only handler
    // isn't called either.
    EXPECT_EQ(calls, (std::vector<std::string>{"window-both:down"}));
}

TEST_F(Routing, AddingTwiceKeepsOneEntry) {
    Handler h("window", {KEG_MOUSE}, PCI_EVT_NOTHANDLED);
    window->AddEventHandler(&h);
    window->AddEventHandler(&h);
    Down();
    EXPECT_EQ(calls, (std::vector<std::string>{"window:down", "connection:down"}));
    // One removal is enough, because the second add made no new entry.
    window->RemoveEventHandler(&h);
    calls.clear();
    Down();
    EXPECT_EQ(calls, (std::vector<std::string>{"connection:down"}));
}

TEST_F(Routing, NoWindowNoHandlers) {
    // A null window is allowed and gives the same answer as an event nobody took.
    EXPECT_EQ(event_manager.EvWindowClose(nullptr), PCI_EVT_NOTHANDLED);
    EXPECT_EQ(event_manager.EvKeyDown(window, 13), PCI_EVT_NOTHANDLED) << "no key handler anywhere";
    EXPECT_TRUE(calls.empty());
}

TEST_F(Routing, TreeLinksContainersAndTypes) {
    iPCIWindow* second = new iPCIWindow;
    container->AddChild(second);
    EXPECT_EQ(container->GetChild(), second) << "children go to the front";
    EXPECT_EQ(second->GetNext(), window);
    EXPECT_EQ(window->GetPrev(), second);
    iPCIContainer* found = nullptr;
    EXPECT_EQ(window->GetContainer(&found), KELD_OK);
    EXPECT_EQ(found, container);
    // This window was never added to a container. found still points to the container from the
    // call above, so the null check shows that a failed call clears it.
    iPCIWindow loose;
    EXPECT_EQ(loose.GetContainer(&found), KELD_NOCONTAINER);
    EXPECT_EQ(found, nullptr);
    // A container also counts as a window, but the connection that holds it does not.
    EXPECT_TRUE(container->IsInterfaceType(KI_WINDOW));
    EXPECT_FALSE(container->IsInterfaceType(KI_CONTROL));
    EXPECT_TRUE(container->IsWindowType(KW_ANY));
    EXPECT_FALSE(connection->IsInterfaceType(KI_WINDOW));
    // The out pointer starts as a non-null dummy that is never followed, so the test can see it
    // being cleared when the window type and the interface type don't fit together.
    iPCIWindow* child = reinterpret_cast<iPCIWindow*>(1);
    EXPECT_EQ(container->CreateChild(&child, KW_PANEL, KI_CONTAINER, 1, 0, 0, 1, 1, 0, nullptr), KELD_BADTYPE);
    EXPECT_EQ(child, nullptr);
    iPCIContainer* made = reinterpret_cast<iPCIContainer*>(1);
    EXPECT_EQ(connection->CreateContainer(&made, KW_PUSHBUTTON, nullptr, 1, 0, 0, 10, 10, 0), KELD_BADTYPE);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(connection->CreateContainerProxy(&made, KW_PANEL, nullptr, 1), KELD_BADTYPE);
}

TEST(Connection, OwnsARecordInItsCharacterSetUntilDisconnected) {
    // Remembered because connecting must leave the current application as it was; only SetContext
    // switches it.
    AppFacet* before = fc->CurrentApp();
    iKELDConnection* c = KELDConnect(7, nullptr, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->cookie, 7u);
    ASSERT_NE(c->app, nullptr);
    EXPECT_EQ(c->app->task, nullptr) << "never found by the calling task";
    EXPECT_EQ(c->app->strings.ClientSet(), 2);
    EXPECT_EQ(c->app->callback, ourFCtoApp);
    EXPECT_EQ(fc->CurrentApp(), before) << "connecting does not make it current";
    EXPECT_FALSE(fc->CalcAppFCcontext()) << "no task registration";
    c->SetContext();
    EXPECT_EQ(fc->CurrentApp(), c->app);
    // The pointer is saved because c must not be used after Disconnect. It is only compared with
    // the entries of the list, never followed.
    AppFacet* record = c->app;
    EXPECT_EQ(c->Disconnect(), KELD_OK);
    for (AppFacet* a = fc->Apps(); a; a = a->next) EXPECT_NE(a, record);
    // Disconnecting the current application leaves none current; the earlier one does not come
    // back.
    EXPECT_EQ(fc->CurrentApp(), nullptr);
}

struct Item : PCIListItem {
    explicit Item(int v) : v(v) {}
    int v;
};

TEST(CallerLists, InsertRemoveAndCount) {
    PCIList list;
    Item* a = new Item(1);
    Item* b = new Item(2);
    Item* c = new Item(3);
    // Without a reference item, the first item goes into the empty list.
    list.InsertItem(a, PCIList::AFTER, nullptr);
    list.InsertItem(c, PCIList::AFTER, a);
    // b is inserted last but lands between the others, so the order 1, 2, 3 shows that BEFORE and
    // AFTER follow the reference item and not the order of the calls.
    list.InsertItem(b, PCIList::BEFORE, c);
    ASSERT_EQ(list.count, 3u);
    std::vector<int> order;
    for (unsigned long i = 0; i < list.count; i++) order.push_back(static_cast<Item*>(list.GetNthItem(i))->v);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // Positions run from 0 to count - 1, and one past the end gives null.
    EXPECT_EQ(list.GetNthItem(3), nullptr);
    // Removing only unlinks the item and passes it to the caller, who destroys it. DestroyList
    // destroys the items still linked, so a must not be in the list by then.
    list.RemoveItem(a);
    EXPECT_EQ(list.first, b);
    EXPECT_EQ(list.count, 2u);
    a->Destroy();
    list.DestroyList();
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.count, 0u);
}

}  // namespace
