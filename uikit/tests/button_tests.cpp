// Buttons, labels and groups in a real window: faces read back as pixels,
// clicks through posted mouse messages (the press runs the drag loop), Space,
// check states, radio groups and their keys.
#include "buttons.h"
#include "controltest.h"
#include "drag.h"
#include "unistr.h"
#include "win/window.h"

namespace {

// Places controls in the content view of a real window and drives them with queued mouse messages
// or direct key calls, then checks pixels, values, client notices and fired behaviours. A press
// runs its own message loop until the button is released, so the moves and the release must be in
// the queue before the press is dispatched. Radios builds on the same fixture with a group of
// three buttons. The drag tests at the end leave out the control's mouse handling and call FCDrag
// themselves on messages queued beforehand.
class Buttons : public AppWindowFixture {
protected:
    template <class T>
    T* Add(long x, long y, long w, long h) {
        _FCRect r = {x, y, w, h};
        T* b = new T(&r);
        content->AddSubview(b);
        b->SetClient(&client);
        return b;
    }
    // Down, the given moves, up; all queued before the press is handled.
    void Click(int x, int y, std::initializer_list<POINT> moves = {}) {
        Post(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        for (POINT p : moves) Post(WM_MOUSEMOVE, MK_LBUTTON, p.x, p.y);
        // The release happens at the last move, or at the press point when there are none. With
        // the single move {200, 150} the button therefore comes up outside an 80 by 24 control at
        // 10,10.
        POINT end = moves.size() ? *(moves.end() - 1) : POINT{x, y};
        Post(WM_LBUTTONUP, 0, end.x, end.y);
        PumpMessages();
    }
    RecordingClient client;
};

class ClickCounter : public FCPushButton {
public:
    explicit ClickCounter(const _FCRect* r) : FCPushButton(r) {}
    // Counts, then calls the base method, which still has to set the value and tell the client;
    // the click test checks those as well.
    void ButtonClicked() override {
        clicks++;
        FCPushButton::ButtonClicked();
    }
    int clicks = 0;
};


}  // namespace

TEST_F(Buttons, RaisedAndPressedFaces) {
    auto* b = Add<FCPushButton>(10, 10, 80, 24);
    b->Display();
    // The button covers columns 10 to 89 and rows 10 to 33, so its outer right and bottom edges
    // lie at 10 + 79 and 10 + 23. Pressing swaps light and dark on the edges while the face keeps
    // its colour.
    struct {
        int x, y;
        COLORREF raised, pressed;
    } probes[] = {
        {10 + 40, 10, 0xFFFFFF, 0x000000},       // outer top edge
        {10, 10 + 12, 0xFFFFFF, 0x000000},       // outer left edge
        {10 + 40, 10 + 23, 0x000000, 0xFFFFFF},  // outer bottom edge
        {10 + 79, 10 + 12, 0x000000, 0xFFFFFF},  // outer right edge
        {10 + 40, 10 + 22, 0x808080, 0xC0C0C0},  // inside the bottom edge
        {10 + 40, 10 + 1, 0xC0C0C0, 0x808080},   // inside the top edge
        {10 + 40, 10 + 12, 0xC0C0C0, 0xC0C0C0},  // face
    };
    for (auto& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.raised) << p.x << "," << p.y;
    // Space goes down without coming up, which holds the button pressed while the pixels are read.
    // No Display follows, so the key handler itself must have redrawn the face.
    b->ExtKeyDown(FCK_SPACE, 0);
    for (auto& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.pressed) << p.x << "," << p.y;
}

TEST_F(Buttons, ClickWithoutMovingPressesTheButton) {
    auto* b = Add<ClickCounter>(10, 10, 80, 24);
    Click(30, 20);
    EXPECT_EQ(b->clicks, 1);
    EXPECT_EQ(b->GetValue(), 1);
    ASSERT_EQ(client.changed.size(), 1u);
    EXPECT_FALSE(b->IsPressed());
}

TEST_F(Buttons, ReleasingOutsideGivesNoClickAndComingBackPressesAgain) {
    auto* b = Add<ClickCounter>(10, 10, 80, 24);
    Click(30, 20, {{200, 150}});
    EXPECT_EQ(b->clicks, 0);
    EXPECT_FALSE(b->IsPressed());
    // The pointer leaves and returns to 40,25, which is inside, before the release. The count goes
    // from 0 to 1, so the first attempt added nothing.
    Click(30, 20, {{200, 150}, {40, 25}});
    EXPECT_EQ(b->clicks, 1);
}

TEST_F(Buttons, ReadOnlyButtonIsNeverPressed) {
    auto* b = Add<ClickCounter>(10, 10, 80, 24);
    b->SetReadOnly(1);
    Click(30, 20);
    EXPECT_EQ(b->clicks, 0);
    // The key is still reported as handled, although a read-only button does not react to it.
    EXPECT_EQ(b->ExtKeyDown(FCK_SPACE, 0), 1);
    EXPECT_FALSE(b->IsPressed());
}

TEST_F(Buttons, SpacePressesOnceAndModifiersDoNothing) {
    auto* b = Add<ClickCounter>(10, 10, 80, 24);
    // A result of 1 means consumed, not pressed: Space with Shift is swallowed without any effect.
    EXPECT_EQ(b->ExtKeyDown(FCK_SPACE, FCKS_SHIFT), 1);
    EXPECT_FALSE(b->IsPressed());
    EXPECT_EQ(b->ExtKeyDown(FCK_SPACE, 0), 1);
    EXPECT_TRUE(b->IsPressed());
    EXPECT_EQ(b->ExtKeyDown(FCK_SPACE, 0), 1);  // consumed while pressed
    EXPECT_EQ(b->ExtKeyDown(FCK_TAB, 0), 1);
    // The click comes with the release of Space, not with the press. The second key-down above
    // added no click of its own.
    EXPECT_EQ(b->ExtKeyUp(FCK_SPACE, 0), 1);
    EXPECT_EQ(b->clicks, 1);
    EXPECT_EQ(b->ExtKeyUp(FCK_RETURN, 0), 0);
}

TEST_F(Buttons, PushButtonRaisesPressedBehaviourAfterTheValue) {
    auto* b = Add<FCPushButton>(10, 10, 80, 24);
    std::vector<Fired> fired;
    b->SetBehaviorClient(RecordingBehaviors(&fired, {FCT_VALUESET, FCT_PRESSED}));
    b->ExtKeyDown(FCK_SPACE, 0);
    b->ExtKeyUp(FCK_SPACE, 0);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].type, FCT_VALUESET);
    EXPECT_EQ(fired[1].type, FCT_PRESSED);
    // With a nesting of 2 the same key sequence fires neither behaviour, so the count stays at the
    // two from the first press.
    app.pageListNesting = 2;
    b->ExtKeyDown(FCK_SPACE, 0);
    b->ExtKeyUp(FCK_SPACE, 0);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(Buttons, PushButtonFocusRectangleIsInsetByThree) {
    auto* b = Add<FCPushButton>(10, 10, 80, 24);
    b->Display();
    COLORREF before = Pixel(10 + 3, 10 + 12);
    b->UpdateFocusRect();
    EXPECT_NE(Pixel(10 + 3, 10 + 12), before);
    // One pixel further out the face is untouched, which fixes the inset at exactly three on this
    // side.
    EXPECT_EQ(Pixel(10 + 2, 10 + 12), 0xC0C0C0u);
    b->UpdateFocusRect();  // inverting: the second call removes it
    EXPECT_EQ(Pixel(10 + 3, 10 + 12), before);
}

TEST_F(Buttons, TextIsCopiedOnlyWhenAsked) {
    auto* b = Add<FCPushButton>(10, 10, 80, 24);
    WCHAR* given = IntText("OK");
    b->SetText(given, 0);
    EXPECT_EQ(b->GetText(), given);
    // The button only borrowed the text until now, so it must not free it when it switches to a
    // copy: given is still read in the comparisons below.
    b->SetText(given, 1);
    ASSERT_NE(b->GetText(), given);
    EXPECT_EQ(UNIstrcmp(b->GetText(), given), 0);
    // Source and current text are the same buffer here. The copy has to be made before the old
    // text is released, or it would be taken from freed memory.
    b->SetText(b->GetText(), 1);  // a copy of its own text
    EXPECT_EQ(UNIstrcmp(b->GetText(), given), 0);
}

TEST_F(Buttons, CheckBoxFromMixedBecomesOnAndRunsValueThenChecked) {
    auto* box = Add<FCCheckButton>(10, 10, 120, 20);
    std::vector<Fired> fired;
    box->SetBehaviorClient(RecordingBehaviors(&fired, {FCT_VALUESET, FCT_CHECKED, FCT_UNCHECKED}));
    // Mixed counts as not yet on, so the first click leads to on and the second to off; clicking
    // does not bring the mixed state back.
    box->SetState(FCCS_MIXED);
    EXPECT_TRUE(box->IsMixed());
    box->ButtonClicked();
    EXPECT_EQ(box->CheckState(), FCCS_ON);
    EXPECT_EQ(box->GetValue(), 1);
    EXPECT_FALSE(box->IsMixed());
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].type, FCT_VALUESET);
    EXPECT_EQ(fired[1].type, FCT_CHECKED);
    box->ButtonClicked();
    EXPECT_EQ(box->CheckState(), FCCS_OFF);
    EXPECT_EQ(fired.back().type, FCT_UNCHECKED);
}

TEST_F(Buttons, CheckBoxIgnoresAClickUntilItIsArmed) {
    auto* box = Add<FCCheckButton>(10, 10, 120, 20);
    _FCPoint p = {20, 20};
    box->ButtonDown(FCB_LEFT, &p, 0);  // not armed: nothing
    EXPECT_EQ(box->GetValue(), 0);
    Click(20, 20);  // the window makes it first responder, which arms it
    EXPECT_EQ(box->GetValue(), 1);
    // The client now answers 0 while the box holds 1. Refresh fetches that answer, and the
    // difference is what disarms the box.
    client.refreshValue = 0;
    box->Refresh();  // the panel changed the value: disarmed
    EXPECT_FALSE(box->IsArmed());
}

TEST_F(Buttons, CheckImagesFollowTheState) {
    auto* box = Add<FCCheckButton>(10, 10, 120, 20);
    struct {
        long state;
        long image;
    } cases[] = {{FCCS_OFF, IDB_CHECK_OFF}, {FCCS_ON, IDB_CHECK_ON}, {FCCS_MIXED, IDB_CHECK_MIXED}};
    for (auto& c : cases) {
        box->SetState(c.state);
        box->Display();
        EXPECT_EQ(box->BitmapId(), c.image) << c.state;
    }
}

TEST_F(Buttons, LabelsAndBitmapButtonsPassClicksToTheirSuperview) {
    struct Catcher : FCView {
        explicit Catcher(const _FCRect* r) : FCView(r) {}
        // Does not call the base class, so the press ends here and is counted once. The catcher
        // starts at 0,0, so its children's coordinates equal those of the content view: 20,15 hits
        // the label and 15,45 the bitmap button.
        void ButtonDown(short, const _FCPoint*, short) override { downs++; }
        int downs = 0;
    };
    _FCRect r = {0, 0, 300, 200};
    auto* catcher = new Catcher(&r);
    content->AddSubview(catcher);
    _FCRect lr = {10, 10, 80, 20}, br = {10, 40, 20, 20};
    auto* label = new FCText(&lr);
    auto* bitmap = new FCBitmapButton(&br);
    catcher->AddSubview(label);
    catcher->AddSubview(bitmap);
    Click(20, 15);
    Click(15, 45);
    EXPECT_EQ(catcher->downs, 2);
    EXPECT_EQ(label->AcceptsFirstResponder(), 0);
}

TEST_F(Buttons, LabelTakesACopyOfItsStringValue) {
    auto* label = Add<FCText>(10, 10, 80, 20);
    WCHAR* t = IntText("Name");
    label->SetStringValue(t, 0);
    ASSERT_NE(label->GetStringValue(), t);
    EXPECT_EQ(UNIstrcmp(label->GetStringValue(), t), 0);
}

TEST_F(Buttons, GroupBoxDrawsAnEtchedLineBelowHalfTheCharacterHeight) {
    auto* box = Add<FCGroupBox>(10, 10, 200, 100);
    box->Display();
    // The top line is lowered so that it meets the caption at mid-height. A character height of 16
    // gives 9, which puts the dark line in row 19 and the light one in row 20.
    long offset = fc->CharHeight() / 2 + 1;
    EXPECT_EQ(Pixel(10, 10 + 50), 0x808080u);
    EXPECT_EQ(Pixel(11, 10 + 50), 0xFFFFFFu);
    EXPECT_EQ(Pixel(10 + 100, 10 + offset), 0x808080u);
    EXPECT_EQ(Pixel(10 + 100, 10 + offset + 1), 0xFFFFFFu);
    _FCPoint inside = {50, 50};
    EXPECT_EQ(box->HitTest(&inside), nullptr);  // disabled: the mouse passes through
}

TEST_F(Buttons, StaticFillsWithItsBackground) {
    auto* s = Add<FCStatic>(10, 10, 30, 30);
    // A COLORREF keeps red in its lowest byte, so this is red and not blue.
    s->SetBgColor(0x0000FF);
    s->Display();
    EXPECT_EQ(Pixel(25, 25), 0x0000FFu);
    EXPECT_EQ(s->AcceptsFirstResponder(), 0);
}

// ---- radio groups

namespace {
class Radios : public Buttons {
protected:
    void SetUp() override {
        Buttons::SetUp();
        group = Add<FCRadioGroup>(10, 10, 200, 100);
        for (int i = 0; i < 3; i++) {
            _FCRect r = {5, 5 + 25 * i, 150, 20};
            radio[i] = new FCRadioButton(&r);
            // The ids double as the group's values: a group value of 101 means that the second
            // button is on.
            radio[i]->SetId(100 + i);
            radio[i]->SetText(IntText(i == 0 ? "One" : i == 1 ? "Two" : "Three"), 1);
            group->AddSubview(radio[i]);
        }
    }
    // The group hands the focus on to one of its buttons, so the window has to be asked which view
    // really holds it.
    FCView* Focus() { return frame->Window()->FirstResponder(); }
    FCRadioGroup* group = nullptr;
    FCRadioButton* radio[3] = {};
};
}  // namespace

TEST_F(Radios, GroupWithoutMatchingValueFocusesItsFirstButton) {
    // No button has the id 55. Taking the focus then also changes the value to 100, the id of the
    // button that receives it.
    group->SetValue(55, 0);
    ASSERT_EQ(group->MakeFirstResponder(), 1);
    EXPECT_EQ(Focus(), radio[0]);
    EXPECT_EQ(group->GetValue(), 100);
}

TEST_F(Radios, ArrowsStopAtTheEndsAndHomeSendsTheChange) {
    group->SetValue(102, 0);
    group->MakeFirstResponder();
    EXPECT_EQ(Focus(), radio[2]);
    // At the last button the arrow is consumed but does not wrap round to the first, and since
    // nothing changes the client is not told.
    EXPECT_EQ(radio[2]->ExtKeyDown(FCK_RIGHT, 0), 1);
    EXPECT_EQ(group->GetValue(), 102);
    EXPECT_TRUE(client.changed.empty());
    // Home moves value, focus and check mark together, and sends a single notice with the new
    // value. The quiet SetValue at the start left the list empty, so that notice is the only
    // entry.
    EXPECT_EQ(radio[2]->ExtKeyDown(FCK_HOME, 0), 1);
    EXPECT_EQ(group->GetValue(), 100);
    EXPECT_EQ(Focus(), radio[0]);
    ASSERT_EQ(client.changed.size(), 1u);
    EXPECT_EQ(client.changed[0], 100);
    EXPECT_TRUE(radio[0]->ButtonState() & FCBS_ON);
    EXPECT_FALSE(radio[2]->ButtonState() & FCBS_ON);
    EXPECT_EQ(radio[0]->ExtKeyDown(FCK_DOWN, 0), 1);
    EXPECT_EQ(group->GetValue(), 101);
}

TEST_F(Radios, ClickingAButtonSetsTheGroupsValueAndRunsCheckedThenUnchecked) {
    std::vector<Fired> fired;
    group->SetBehaviorClient(RecordingBehaviors(&fired, {FCT_CHECKED, FCT_UNCHECKED}));
    // The point is 35,50. The second button covers rows 40 to 59 of the content view: 10 for the
    // group, 5 + 25 for its place inside it.
    Click(10 + 5 + 20, 10 + 5 + 25 + 10);
    EXPECT_EQ(group->GetValue(), 101);
    // The three entries line up with the three buttons: with 101 chosen, the first and third give
    // unchecked and the middle one checked.
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].type, FCT_UNCHECKED);
    EXPECT_EQ(fired[1].type, FCT_CHECKED);
    EXPECT_EQ(fired[2].type, FCT_UNCHECKED);
}

TEST_F(Radios, ReadOnlyGroupKeepsItsButtonsAsTheyAre) {
    group->SetValue(100, 0);
    group->SetReadOnly(1);
    EXPECT_EQ(radio[1]->IsReadOnly(), 1);
    // Even a value set from code with notify 1 is refused, and the check marks stay with the old
    // value.
    group->SetValue(101, 1);
    EXPECT_EQ(group->GetValue(), 100);
    EXPECT_TRUE(radio[0]->ButtonState() & FCBS_ON);
    EXPECT_FALSE(radio[1]->ButtonState() & FCBS_ON);
}

TEST_F(Radios, TabLeavesTheGroupByItsOwnLinks) {
    auto* after = Add<FCPushButton>(10, 150, 80, 24);
    // The link belongs to the group, not to its buttons. Tab pressed in the middle button follows
    // it and skips the third button.
    group->SetNextControl(after);
    group->SetValue(101, 0);
    group->MakeFirstResponder();
    EXPECT_EQ(Focus(), radio[1]);
    radio[1]->ExtKeyDown(FCK_TAB, 0);
    EXPECT_EQ(Focus(), after);
}

// ---- the drag loop

namespace {
class DragProbe : public FCControl {
public:
    explicit DragProbe(const _FCRect* r) : FCControl(r) {}
    // Only records the action, so the test can tell that the drag loop delivered it.
    void ExecuteDeferredAction(unsigned a) override { deferred.push_back(a); }
    std::vector<unsigned> deferred;
};
}  // namespace

TEST_F(Buttons, DragReportsNewPositionsAndTheClampedBorderOnce) {
    auto* v = Add<DragProbe>(10, 10, 50, 50);
    // Limits and reported points are relative to the view at 10,10. Window x 20 becomes 10; 200
    // becomes 190 and is clamped to 50; 210 is clamped to the same 50 and is not reported again;
    // 30 becomes 20. Five moves thus give three points.
    _FCRect limits = {0, 0, 50, 50};
    Post(WM_MOUSEMOVE, MK_LBUTTON, 20, 20);
    Post(WM_MOUSEMOVE, MK_LBUTTON, 20, 20);  // still: nothing new
    Post(WM_MOUSEMOVE, MK_LBUTTON, 200, 20);
    Post(WM_MOUSEMOVE, MK_LBUTTON, 210, 20);  // still clamped to the same border point
    Post(WM_MOUSEMOVE, MK_LBUTTON, 30, 30);
    Post(WM_LBUTTONUP, 0, 30, 30);
    std::vector<_FCPoint> points;
    std::vector<int> clamps;
    {
        // The drag holds the mouse capture for as long as it exists. The inner block ends its
        // life, so the check after it can expect the capture to be released.
        FCDrag drag(v, &limits, 0);
        EXPECT_EQ(GetCapture(), hwnd);
        _FCPoint p = {0, 0};
        int clamped = 0;
        while (drag.GetPoint(&p, &clamped)) {
            points.push_back(p);
            clamps.push_back(clamped);
        }
    }
    EXPECT_EQ(GetCapture(), nullptr);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, 10);
    EXPECT_EQ(clamps[0], 0);
    EXPECT_EQ(points[1].x, 50);  // the right limit is included
    EXPECT_EQ(clamps[1], 1);
    EXPECT_EQ(points[2].x, 20);
    EXPECT_EQ(clamps[2], 0);
}

TEST_F(Buttons, DragRunsDeferredActionsAndLeavesDeferredPanelMessagesForLater) {
    auto* v = Add<DragProbe>(10, 10, 50, 50);
    _FCRect limits = {0, 0, 50, 50};
    PostMessageA(hwnd, FCM_DEFERRED_ACTION, FCDA_DEFAULT, (LPARAM)v);
    PostMessageA(hwnd, WM_KEYDOWN, 'A', 0);  // lost inside the drag
    // No button-up is queued. GetPoint still returns 0 after running the deferred action, and a
    // second call returns 0 again, so a caller's loop ends without a point.
    PostMessageA(hwnd, FCM_DEFERRED_PANEL, 7, 8);
    _FCPoint p = {0, 0};
    {
        FCDrag drag(v, &limits, 0);
        EXPECT_EQ(drag.GetPoint(&p, nullptr), 0);
        ASSERT_EQ(v->deferred.size(), 1u);
        EXPECT_EQ(drag.GetPoint(&p, nullptr), 0);
    }
    // With the drag gone the panel message is in the queue with its parameters intact, ready for
    // the normal loop. The key press queued before it is not.
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)FCM_DEFERRED_PANEL);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
}
