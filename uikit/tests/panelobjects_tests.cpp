// Stand-alone panels and object pages as a host drives them through ApptoFC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions.h"
#include "controltest.h"
#include "pageview.h"
#include "panelobjects.h"
#include "propertydata.h"
#include "popbutton.h"
#include "poplist.h"
#include "listbox.h"
#include "popupview.h"
#include "sapanel.h"

// Drives stand-alone panels and object pages through the one entry ApptoFC, which takes a message
// and a long that often carries a struct's address. The fixture registers Host and keeps the new
// record in app; the tests then create, show, query and remove panels or objects and compare the
// answers with the views and windows behind them. The callbacks append to shared vectors, so a
// test clears them just before the step it measures. Deferred effects, such as closing notices and
// pop-ups going away, are checked after the message queue has been pumped.
extern "C" long WINAPI ApptoFC(long message, long data);

namespace {

std::vector<long> asked;  // property ids of callback 5

// Answers a property request with 0 and ReturnOk, whatever the id, so pages open without a real
// document behind them. Other messages just get 1.
int WINAPI Host(long, int message, void* data) {
    if (message == FCA_GETPROPERTY) {
        auto* d = static_cast<PropertyData*>(data);
        asked.push_back(d->GetPropertyId());
        d->SetValueLong(0);
        d->ReturnOk();
    }
    return 1;
}

class PanelObjects : public ::testing::Test {
protected:
    void SetUp() override {
        asked.clear();
        fcRegisterMsgData_tag m = {nullptr, Host, 1, 0, 0};
        ApptoFC(FCM_REGISTER, reinterpret_cast<long>(&m));
        // TearDown empties the list after each test, so its head is the record just registered.
        app = fc->Apps();
    }
    // The loop ends because destroying the head takes it off the list. Pumping afterwards keeps
    // messages left in the queue from reaching the next test.
    void TearDown() override {
        while (fc->Apps()) AppFacetDestroy(fc->Apps());
        PumpMessages();
    }
    // Uses this executable for both module fields and returns the new panel's id, not a window;
    // FCM_SHOWPANEL is what yields the handle.
    long Create(long page) {
        HINSTANCE self = GetModuleHandleA(nullptr);
        fcCreatePanelMsgData_tag m = {nullptr, page, self, self, 0, 20, 30, 400, 200};
        return ApptoFC(FCM_CREATEPANEL, reinterpret_cast<long>(&m));
    }
    AppFacet* app = nullptr;
};

TEST_F(PanelObjects, StandAlonePanelsAnswerOnlyInTheRightState) {
    // The same page twice gives two independent panels, numbered in order of creation.
    long first = Create(1100), second = Create(1100);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    HWND w = reinterpret_cast<HWND>(ApptoFC(FCM_SHOWPANEL, first));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(ApptoFC(FCM_SHOWPANEL, first), 0) << "already shown";
    // Showing the first panel may already have asked for properties; from here the list holds just
    // what the refresh asks.
    asked.clear();
    EXPECT_EQ(ApptoFC(FCM_REFRESHPANEL, second), 1) << "refreshed shown or not";
    EXPECT_EQ(asked, (std::vector<long>{130, 131}));
    EXPECT_EQ(ApptoFC(FCM_HIDEPANEL, second), 0) << "not shown";
    EXPECT_EQ(ApptoFC(FCM_REMOVEPANEL, second), 0) << "a hidden panel is kept";
    fcPanelParentMsgData_tag parent = {nullptr, second};
    // The answer 1 also proves that the refused removal above left the second panel in place.
    EXPECT_EQ(ApptoFC(FCM_PANELPARENT, reinterpret_cast<long>(&parent)), 1);
    parent.panelId = first;
    EXPECT_EQ(ApptoFC(FCM_PANELPARENT, reinterpret_cast<long>(&parent)), 0) << "shown";
    EXPECT_EQ(ApptoFC(FCM_HIDEPANEL, first), 1);
    // Hiding may either destroy the window or make it invisible; both pass.
    EXPECT_FALSE(IsWindow(w) && IsWindowVisible(w));
    EXPECT_NE(ApptoFC(FCM_SHOWPANEL, first), 0);
    EXPECT_EQ(ApptoFC(FCM_REMOVEPANEL, first), 1);
    for (long m : {FCM_SHOWPANEL, FCM_REFRESHPANEL, FCM_HIDEPANEL, FCM_REMOVEPANEL})
        EXPECT_EQ(ApptoFC(m, first), 0) << m << ": removed";
    // Id 1 is free again and 2 is still in use, yet the next panel gets 3. A host holding a stale
    // id therefore can't hit a newer panel.
    EXPECT_EQ(Create(1100), 3) << "a removed panel's id is not given again";
}

TEST_F(PanelObjects, AChildPanelCountsAsActive) {
    HWND host = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr,
                              nullptr, nullptr);
    HINSTANCE self = GetModuleHandleA(nullptr);
    // 0x40000000 is the platform's child-window style. A child never becomes the active window
    // itself, so the panel has to count as active by another rule.
    struct Case {
        unsigned long style;
        bool active;
    } cases[] = {{0x40000000, true}, {0, false}};
    for (const Case& c : cases) {
        fcCreatePanelMsgData_tag m = {host, 1100, self, self, c.style, 10, 10, 300, 100};
        long id = ApptoFC(FCM_CREATEPANEL, reinterpret_cast<long>(&m));
        HWND w = reinterpret_cast<HWND>(ApptoFC(FCM_SHOWPANEL, id));
        ASSERT_NE(w, nullptr) << c.style;
        if (!c.style) SetForegroundWindow(host);  // a top-level panel follows the platform's activation
        PumpMessages();
        // The host's side knows a panel by id and handle; the view is found by walking the
        // record's list. The null test ends the walk, so a missing panel fails the assertion
        // below.
        FCSAPanel* panel = app->panels;
        while (panel && (long)panel->panelId != id) panel = panel->nextPanel;
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Window()->IsActive() != 0, c.active) << c.style;
        // Removed while still shown, since a hidden panel would be kept, and before its parent
        // window is destroyed.
        ApptoFC(FCM_REMOVEPANEL, id);
    }
    DestroyWindow(host);
}

TEST_F(PanelObjects, APanelThePlatformRefusesIsNotShownAndTheHostLives) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    // A child window of a parent that does not exist.
    fcCreatePanelMsgData_tag m = {reinterpret_cast<HWND>(0x1234), 1100, self, self, 0x40000000, 0, 0, 100, 50};
    // Creation accepts the bad parent; the refusal comes when the window is to be made, at
    // FCM_SHOWPANEL.
    long id = ApptoFC(FCM_CREATEPANEL, reinterpret_cast<long>(&m));
    ASSERT_NE(id, 0);
    EXPECT_EQ(ApptoFC(FCM_SHOWPANEL, id), 0);
    // The failed show must leave the panel in the hidden state, or this would answer 1.
    EXPECT_EQ(ApptoFC(FCM_HIDEPANEL, id), 0) << "never shown";
}

TEST_F(PanelObjects, ObjectPagesShowAnswerAndGo) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    // 600 is the page and 9 the object's id, by which the later messages name it.
    fcAddObjectMsgData_tag add = {600, self, self, nullptr, 9, nullptr, 0};
    EXPECT_EQ(ApptoFC(FCM_ADDOBJECT, reinterpret_cast<long>(&add)), 1);
    KELDObject* o = AppFacetFindObject(app, 9);
    ASSERT_NE(o, nullptr);
    // Adding an object also makes it the current one, before it has been shown.
    EXPECT_EQ(app->currentObject, o);
    EXPECT_EQ(o->state & 1, 1);
    FCView* frame = o->page->Superview();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->IsRealized()) << "made hidden";

    fcShowObjectMsgData_tag show = {9, 1, 4, 50, 60};
    EXPECT_EQ(ApptoFC(FCM_SHOWOBJECT, reinterpret_cast<long>(&show)), 1);
    ASSERT_TRUE(frame->IsRealized());
    _FCRect f;
    frame->GetFrame(&f);
    RECT wr;
    // The rectangle is read from the platform, so the test sees the real screen position and not
    // what the view believes.
    GetWindowRect(frame->Window()->WindowHandle(), &wr);
    EXPECT_EQ(wr.left, 50) << "the page opens where the host said";
    EXPECT_EQ(wr.top, 60);

    fcObjectInfoMsgData_tag q = {9, 2, 0, 0};
    ApptoFC(FCM_OBJECTINFO, reinterpret_cast<long>(&q));
    EXPECT_EQ(q.answer, f.width);
    q.question = 0;
    ApptoFC(FCM_OBJECTINFO, reinterpret_cast<long>(&q));
    EXPECT_EQ(q.answer, static_cast<PageView*>(o->page)->GetPosition().x) << "the description's x";

    // The size counts the terminator: 8 bytes give seven characters and a zero, 1 gives the zero
    // alone. The full title needs 15. With 0 or a negative size nothing is written, though the
    // answer is still 1.
    struct Case {
        long size;
        const char* expected;
    } cases[] = {{8, "A dialo"}, {64, "A dialog title"}, {1, ""}, {0, "untouched"}, {-3, "untouched"}};
    for (const Case& c : cases) {
        char buffer[64];
        // The marker text shows whether the call wrote into the buffer at all.
        strcpy(buffer, "untouched");
        fcObjectInfoMsgData_tag t = {9, 4, reinterpret_cast<long>(buffer), c.size};
        EXPECT_EQ(ApptoFC(FCM_OBJECTINFO, reinterpret_cast<long>(&t)), 1);
        EXPECT_STREQ(buffer, c.expected) << c.size;
    }

    show.show = 0;
    ApptoFC(FCM_SHOWOBJECT, reinterpret_cast<long>(&show));
    EXPECT_FALSE(frame->IsVisible());
    // This message takes the object's id itself as data, not a struct's address.
    EXPECT_EQ(ApptoFC(FCM_DELETEOBJECT, 9), 1);
    EXPECT_EQ(AppFacetFindObject(app, 9), nullptr);
    // Deleting the current object must clear the pointer, or callbacks would be routed through a
    // dead object.
    EXPECT_EQ(app->currentObject, nullptr);
    EXPECT_EQ(ApptoFC(FCM_DELETEOBJECT, 9), 1) << "an unknown object answers 1";
}

std::vector<std::pair<long, long>> closings;  // context, data

// Logs closing notices, whose data is a plain number in a pointer, and passes each message on to
// Host so that properties are still answered.
int WINAPI ObjectHost(long context, int message, void* data) {
    if (message == FCA_CLOSING) closings.push_back({context, reinterpret_cast<long>(data)});
    return Host(context, message, data);
}

TEST_F(PanelObjects, AnExitOnAnObjectPageTellsItsObjectAfterTheMessage) {
    closings.clear();
    HINSTANCE self = GetModuleHandleA(nullptr);
    // ObjectHost is set on the object while the record keeps Host, so an entry in closings proves
    // that the object's own callback was used.
    fcAddObjectMsgData_tag add = {604, self, self, nullptr, 21, ObjectHost, 0};
    ASSERT_EQ(ApptoFC(FCM_ADDOBJECT, reinterpret_cast<long>(&add)), 1);
    fcShowObjectMsgData_tag show = {21, 1, 0, 0, 0};
    ApptoFC(FCM_SHOWOBJECT, reinterpret_cast<long>(&show));
    // The exit is performed directly and not by a click, so the record is made current by hand.
    fc->SetAppFCcontext(app);
    FCAExit exit(5);
    exit.Perform();
    // Perform just queues the notice; it goes out once the messages run.
    EXPECT_TRUE(closings.empty());
    PumpMessages();
    ASSERT_EQ(closings.size(), 1u) << "the object page's window carried the notice";
    EXPECT_EQ(closings[0], std::make_pair(21L, 5L)) << "the object's id as context, the control's as data";
    EXPECT_EQ(ApptoFC(FCM_DELETEOBJECT, 21), 1);
}

TEST_F(PanelObjects, APopUpObjectPageLivesInAPopUp) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    // The last field, 4, asks for the pop-up; the earlier tests pass 0 there.
    fcAddObjectMsgData_tag add = {605, self, self, nullptr, 11, nullptr, 4};
    ASSERT_EQ(ApptoFC(FCM_ADDOBJECT, reinterpret_cast<long>(&add)), 1);
    KELDObject* o = AppFacetFindObject(app, 11);
    ASSERT_NE(o, nullptr);
    EXPECT_NE(dynamic_cast<FCPopupView*>(o->page->Superview()), nullptr);
    EXPECT_EQ(ApptoFC(FCM_DELETEOBJECT, 11), 1);
}

std::vector<std::pair<long, long>> changes;  // property id, value of callback 6

int WINAPI ChangeHost(long context, int message, void* data) {
    if (message == FCA_SETPROPERTY) {
        auto* d = static_cast<PropertyData*>(data);
        changes.push_back({d->GetPropertyId(), d->GetValueLong()});
    }
    return Host(context, message, data);
}

// Runs the pop-up windows' own messages, deferred closings included.
void PumpAWhile() {
    // Handling one message can post another, so five rounds with 20 ms pauses give such chains
    // time to finish.
    for (int i = 0; i < 5; i++) {
        PumpMessages();
        Sleep(20);
    }
}

TEST_F(PanelObjects, APopUpObjectPageStaysOpenUntilAChoiceAndCarriesNestedPopUps) {
    changes.clear();
    HWND host = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
    SetForegroundWindow(host);
    HINSTANCE self = GetModuleHandleA(nullptr);
    // Page 605 holds a custom control, which reports its window as it opens.
    fcAddObjectMsgData_tag add = {605, self, self, nullptr, 12, ChangeHost, 4};
    ASSERT_EQ(ApptoFC(FCM_ADDOBJECT, reinterpret_cast<long>(&add)), 1);
    KELDObject* o = AppFacetFindObject(app, 12);
    ASSERT_NE(o, nullptr);
    // Closing unrealizes this view but doesn't delete it, so the same pointer serves through the
    // later shows.
    FCView* popup = o->page->Superview();
    fcShowObjectMsgData_tag show = {12, 1, 4, 50, 60};
    ApptoFC(FCM_SHOWOBJECT, reinterpret_cast<long>(&show));
    PumpAWhile();
    ASSERT_TRUE(popup->IsRealized()) << "opening is no choice";

    FCControl* list = static_cast<PageView*>(o->page)->GetControl(72);
    ASSERT_NE(list, nullptr);
    ClickViewAt(list, 5, 5);
    PumpAWhile();
    EXPECT_TRUE(popup->IsRealized()) << "the pop list's own pop-up took the activation";
    ASSERT_NE(FCPopButton::thePoppedButton, nullptr);
    // Drops what was reported while the page and the list opened, so that the choice alone is
    // compared below.
    changes.clear();
    FCListBox* rows = static_cast<FCPopList*>(list)->GetPopList();
    ASSERT_NE(rows, nullptr);
    _FCRect cell;
    // Asking for the cell's rectangle keeps the click on the row whatever the row height is.
    rows->RCToRect(&cell, 1, 0);
    ClickViewAt(rows, cell.x + 5, cell.y + cell.height / 2);
    PumpAWhile();
    EXPECT_EQ(FCPopButton::thePoppedButton, nullptr);
    EXPECT_FALSE(static_cast<FCPopList*>(list)->GetPopup()->IsRealized()) << "the page's window ran the closing";
    EXPECT_EQ(changes, (std::vector<std::pair<long, long>>{{72, 20}})) << "the object's host heard the choice";
    EXPECT_FALSE(popup->IsRealized()) << "a choice closes the page";

    ApptoFC(FCM_SHOWOBJECT, reinterpret_cast<long>(&show));
    PumpAWhile();
    ASSERT_TRUE(popup->IsRealized()) << "shown again";
    // Escape in the pop list closes only the pop list; the page has the keys again.
    ClickViewAt(list, 5, 5);
    PumpAWhile();
    ASSERT_NE(FCPopButton::thePoppedButton, nullptr);
    // Posted to whichever window has the focus, so the test also checks that the nested pop-up
    // holds the keys.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    PumpAWhile();
    EXPECT_FALSE(static_cast<FCPopList*>(list)->GetPopup()->IsRealized());
    EXPECT_TRUE(popup->IsRealized()) << "Escape in the pop list leaves the page open";
    // Activating another window closes both.
    ClickViewAt(list, 5, 5);
    PumpAWhile();
    ASSERT_NE(FCPopButton::thePoppedButton, nullptr);
    SetActiveWindow(host);
    PumpAWhile();
    EXPECT_FALSE(static_cast<FCPopList*>(list)->GetPopup()->IsRealized());
    EXPECT_FALSE(popup->IsRealized()) << "the page went with its pop list";
    ApptoFC(FCM_SHOWOBJECT, reinterpret_cast<long>(&show));
    PumpAWhile();
    ASSERT_TRUE(popup->IsRealized());
    // With no pop list open, the same key now reaches the page and closes it.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    PumpAWhile();
    EXPECT_FALSE(popup->IsRealized()) << "Escape closes it";
    EXPECT_EQ(ApptoFC(FCM_DELETEOBJECT, 12), 1);
    DestroyWindow(host);
}

}  // namespace
