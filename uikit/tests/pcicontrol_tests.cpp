// A script dialog's use of the control interface: a panel container, controls in
// it, their texts in the caller's set, their focus ring and their events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buttons.h"
#include "facet.h"
#include "pcicontrol.h"
#include "sapanel.h"

namespace {

// Records the mouse events it sees and answers `answer`.
class MouseLog : public iPCIMouseEvent {
public:
    // The log is shared by pointer, so entries of several handlers stand in the order in which
    // they were called. The log must outlive the handler.
    MouseLog(const char* name, std::vector<std::string>* log, _eventstatus answer)
        : name(name), log(log), answer(answer) {}
    _eventgroup GetEventGroup() override { return KEG_MOUSE; }
    // Claims mouse events and no other group.
    char IsEventGroup(_eventgroup g) override { return g == KEG_MOUSE; }
    _eventstatus ButtonDown(iPCIWindow* w, _pcimousebutton, long, long) override { return Note("down", w); }
    _eventstatus MouseMove(iPCIWindow* w, long, long) override { return Note("move", w); }
    _eventstatus ButtonUp(iPCIWindow* w, _pcimousebutton, long, long) override { return Note("up", w); }
    // Common end of the three events. A press on control 1 seen by "button" is logged as
    // "button:down:1", and the fixed answer then decides whether further handlers are asked.
    _eventstatus Note(const char* what, iPCIWindow* w) {
        char id[16];
        wsprintfA(id, "%ld", w->id);
        log->push_back(name + ":" + what + ":" + id);
        return answer;
    }
    std::string name;
    std::vector<std::string>* log;
    _eventstatus answer;
};

// A connected dialog with one panel container.
class Dialog : public ::testing::Test {
protected:
    // Connects with the dialog's own handler, then makes the container in which Add puts its
    // controls. The assertions stop a test whose connection or panel failed before it uses a null
    // pointer.
    void SetUp() override {
        connection = KELDConnect(5, &dialogHandler, 0);
        ASSERT_NE(connection, nullptr);
        ASSERT_EQ(connection->CreateContainer(&panel, KW_PANEL, nullptr, 100, 10, 10, 200, 120, 0), KELD_OK);
        ASSERT_NE(panel, nullptr);
    }
    // The tests don't destroy controls or containers themselves; they just end the connection.
    void TearDown() override { connection->Disconnect(); }
    iPCIWindow* Add(_eWindowType type, int id, const char* caption, unsigned long flags = 0) {
        // Preset to a non-null value, so a call that forgets to write the result can't look like
        // one that returned null.
        iPCIWindow* w = reinterpret_cast<iPCIWindow*>(1);
        // Controls are stacked by id: 1 lies at y 35, 2 at 60 and 3 at 85, each 20 high, so they
        // don't overlap. A null caption is allowed.
        EXPECT_EQ(panel->CreateChild(&w, type, KI_BUTTON, id, 10, 10 + 25 * id, 80, 20, flags, (void*)caption),
                  KELD_OK);
        return w;
    }

    std::vector<std::string> log;
    // Takes the address of log, which is declared above it and so is constructed first and
    // destroyed last.
    MouseLog dialogHandler{"dialog", &log, PCI_EVT_NOTHANDLED};
    iKELDConnection* connection = nullptr;
    iPCIContainer* panel = nullptr;
};

TEST_F(Dialog, PanelContainerHasItsOwnPanelView) {
    EXPECT_EQ(panel->GetWindowType(), KW_PANEL);
    EXPECT_EQ(panel->id, 100);
    FCSAPanel* view = dynamic_cast<FCSAPanel*>(panel->GetView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->PCI(), panel);
    EXPECT_EQ(view->App(), connection->app);
    iPCIContainer* other = reinterpret_cast<iPCIContainer*>(1);
    // A push button is no container, so the call is refused and must also set the result to null.
    EXPECT_EQ(connection->CreateContainer(&other, KW_PUSHBUTTON, nullptr, 1, 0, 0, 10, 10, 0), KELD_BADTYPE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(panel->Realize(), KELD_OK);
    HWND window = nullptr;
    panel->GetWindowHandle(&window);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(Dialog, ButtonsOfEachKindAnswerAsButtonsAndControls) {
    // Each row carries its own dynamic_cast as a function pointer, which works because the lambdas
    // capture nothing.
    struct Case {
        _eWindowType type;
        bool (*is)(FCView*);
    } cases[] = {
        {KW_PUSHBUTTON, [](FCView* v) { return dynamic_cast<FCPushButton*>(v) != nullptr; }},
        {KW_RADIOBUTTON, [](FCView* v) { return dynamic_cast<FCRadioButton*>(v) != nullptr; }},
        {KW_CHECKBOX, [](FCView* v) { return dynamic_cast<FCCheckButton*>(v) != nullptr; }},
        {KW_STATICTEXT, [](FCView* v) { return dynamic_cast<FCText*>(v) != nullptr; }},
        {KW_BITMAPBUTTON, [](FCView* v) { return dynamic_cast<FCBitmapButton*>(v) != nullptr; }},
    };
    int id = 1;
    for (const Case& k : cases) {
        iPCIWindow* w = Add(k.type, id, "x");
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(k.is(w->GetView())) << k.type;
        EXPECT_EQ(w->GetWindowType(), k.type);
        EXPECT_EQ(w->GetInterfaceType(), KI_BUTTON);
        // A button answers to its own interface and to those it builds on, but not to the
        // container's.
        for (_eInterface i : {KI_BUTTON, KI_CONTROL, KI_WINDOW, KI_ROOT}) EXPECT_TRUE(w->IsInterfaceType(i)) << i;
        EXPECT_FALSE(w->IsInterfaceType(KI_CONTAINER));
        EXPECT_TRUE(w->IsWindowType(KW_ANY));
        EXPECT_EQ(w->GetParent(), panel);
        EXPECT_EQ(w->GetView()->Superview(), panel->GetView());
        EXPECT_EQ(static_cast<FCControl*>(w->GetView())->GetId(), (unsigned long)id);
        // These controls hold no value, so the query is refused and the null result pointer is not
        // a problem.
        EXPECT_EQ(static_cast<iPCIControl*>(w)->GetValue(PCIDT_LONG, nullptr), KELD_UNSUPPORTED);
        iPCIContainer* box = nullptr;
        EXPECT_EQ(w->GetContainer(&box), KELD_OK);
        EXPECT_EQ(box, panel);
        id++;
    }
}

TEST_F(Dialog, TypesWithoutInterfaceAreRefused) {
    for (_eWindowType t : {KW_PANEL, KW_PROXY, KW_ANY, KW_UNINITIALIZED, (_eWindowType)23}) {
        iPCIWindow* w = reinterpret_cast<iPCIWindow*>(1);
        EXPECT_EQ(panel->CreateChild(&w, t, KI_CONTROL, 1, 0, 0, 10, 10, 0, nullptr), KELD_BADTYPE) << t;
        EXPECT_EQ(w, nullptr);
    }
    // A refused type must leave no half-made child in the panel.
    EXPECT_EQ(panel->GetChild(), nullptr);
}

TEST_F(Dialog, ButtonTextsGoOutInTheCallersSet) {
    iPCIButton* ok = static_cast<iPCIButton*>(Add(KW_PUSHBUTTON, 1, "Cancel"));
    char buf[16];
    // Goes in as the buffer's capacity and comes out as the text's length without the terminator.
    int size = sizeof buf;
    EXPECT_EQ(ok->GetText(buf, &size), KELD_OK);
    EXPECT_STREQ(buf, "Cancel");
    EXPECT_EQ(size, 6);
    // "Cancel" needs seven bytes. With six, five characters and the terminator are written and the
    // result says the buffer was small.
    size = 6;  // one byte short of text and terminator
    EXPECT_EQ(ok->GetText(buf, &size), KELD_BUFFERSMALL);
    EXPECT_STREQ(buf, "Cance");
    EXPECT_EQ(size, 6);
    int n = 0;
    ok->GetTextLen(&n);
    EXPECT_EQ(n, 6);
    ok->GetTextByteCount(&n);
    EXPECT_EQ(n, 12);  // internal form: two bytes a character
    EXPECT_EQ(ok->SetText("Go"), KELD_OK);
    // Set again because the call before it overwrote the capacity.
    size = sizeof buf;
    ok->GetText(buf, &size);
    EXPECT_STREQ(buf, "Go");

    // A control made without a caption has empty text, which is read without an error and with
    // length 0.
    iPCIButton* blank = static_cast<iPCIButton*>(Add(KW_STATICTEXT, 2, nullptr));
    size = sizeof buf;
    EXPECT_EQ(blank->GetText(buf, &size), KELD_OK);
    EXPECT_EQ(size, 0);
}

TEST_F(Dialog, HiddenFlagAndFocusRing) {
    iPCIWindow* a = Add(KW_PUSHBUTTON, 1, "a");
    iPCIWindow* b = Add(KW_CHECKBOX, 2, "b", KELD_HIDDEN);
    iPCIWindow* c = Add(KW_RADIOBUTTON, 3, "c");
    // 9 is neither answer, so a call that writes nothing is noticed.
    char visible = 9;
    b->GetVisible(&visible);
    EXPECT_EQ(visible, 0);
    a->GetVisible(&visible);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(panel->firstWindow, a);
    auto ctl = [](iPCIWindow* w) { return static_cast<FCControl*>(w->GetView()); };
    // The ring runs in order of creation, a, b, c and back to a. The hidden b keeps its place in
    // it, so code that moves the focus can meet a hidden control here.
    EXPECT_EQ(ctl(a)->GetNextControl(), ctl(b));
    EXPECT_EQ(ctl(b)->GetNextControl(), ctl(c));
    EXPECT_EQ(ctl(c)->GetNextControl(), ctl(a));
    EXPECT_EQ(ctl(a)->GetPrevControl(), ctl(c));
    EXPECT_EQ(panel->GetChild(), c);  // newest child first
}

TEST_F(Dialog, EventsReachTheControlsHandlersBeforeTheDialogs) {
    iPCIWindow* a = Add(KW_PUSHBUTTON, 1, "a");
    iPCIWindow* b = Add(KW_PUSHBUTTON, 2, "b");
    // Answers that the event is handled, which keeps the dialog's handler from seeing the press on
    // a; b has no handler of its own, so its press goes on to the dialog.
    MouseLog mine("button", &log, PCI_EVT_HANDLED);
    a->AddEventHandler(&mine);
    // The events are handed straight to the manager, so neither a window nor a realized panel is
    // needed.
    EXPECT_EQ(event_manager.EvMouseButtonDown(a, PCI_MOUSE_LEFT, 1, 1), PCI_EVT_HANDLED);
    EXPECT_EQ(event_manager.EvMouseButtonDown(b, PCI_MOUSE_LEFT, 1, 1), PCI_EVT_NOTHANDLED);
    EXPECT_EQ(log, (std::vector<std::string>{"button:down:1", "dialog:down:2"}));
}

TEST_F(Dialog, ARealClickOnAButtonIsReported) {
    iPCIWindow* a = Add(KW_PUSHBUTTON, 1, "a");
    ASSERT_EQ(panel->Realize(), KELD_OK);
    HWND window = nullptr;
    panel->GetWindowHandle(&window);
    ASSERT_TRUE(IsWindow(window));
    _FCRect f;
    a->GetView()->GetFrame(&f);
    // The button's frame is used as window coordinates, and the point lies five pixels inside it.
    LPARAM at = MAKELPARAM(f.x + 5, f.y + 5);
    // The button tracks the mouse in a loop of its own until the release, which
    // is therefore queued first.
    PostMessageA(window, WM_LBUTTONUP, 0, at);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ASSERT_FALSE(log.empty());
    // Just the first entry is compared, since the move and release events may add more after the
    // press.
    EXPECT_EQ(log.front(), "dialog:down:1");
}

}  // namespace
