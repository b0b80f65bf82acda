// Pop buttons in a real window: the pop-up opened by a click and by Alt+Down,
// placed beside the screen's edges, a choice taken by keys and by the mouse
// and reported to the button's client, Escape and a second click closing it.
#include "controltest.h"
#include "popbutton.h"
#include "popupview.h"

namespace {

// The pop-up measures 80 by 64 pixels, four rows of 16, so a y from 0 to 63 inside it divides down
// to rows 0 to 3.
enum { kRows = 4, kRowHeight = 16, kPopupWidth = 80 };

// A column of rows whose value is the row taken; Return or a click takes the
// highlighted row, keys it leaves go up to the pop-up view.
class RowChoice : public FCControl {
public:
    explicit RowChoice(const _FCRect* r) : FCControl(r) { SetAcceptsFocus(1); }
    int AcceptsFirstResponder() override { return 1; }
    // The point arrives in window coordinates and is const, so a copy is converted to this view's
    // own before the division. A click at y 37 gives 37 / 16, row 2.
    void ButtonDown(short, const _FCPoint* p, short) override {
        _FCPoint at = *p;
        ConvertFromWindow(&at);
        Take(at.y / kRowHeight);
    }
    // Returns 1 for a key that was used. Moves stop at both ends instead of wrapping, and from the
    // starting -1 either arrow lands on row 0. Other keys climb the superviews until one of them
    // uses the key, which is how Escape gets out of the rows.
    int ExtKeyDown(FCKeyCode key, short keys) override {
        switch (key) {
        case FCK_UP: highlighted = highlighted > 0 ? highlighted - 1 : 0; return 1;
        case FCK_DOWN: highlighted = highlighted < kRows - 1 ? highlighted + 1 : kRows - 1; return 1;
        case FCK_RETURN: Take(highlighted); return 1;
        default:
            for (FCView* v = superview; v; v = v->Superview())
                if (v->ExtKeyDown(key, keys)) return 1;
            return 0;
        }
    }
    // The value is stored before the client is told, so a client that reads it during the call
    // gets the new row. Closing the pop-up is not done here.
    void Take(long row) {
        value = row;
        if (client) client->ValueChanged(this);
    }
    // -1 means that no row is highlighted yet; the first Down adds one and reaches row 0.
    long highlighted = -1;
};

class RowPopButton : public FCPopButton {
public:
    // The pop-up gets its size here, before its content is created, so that placing it has a real
    // width and height to work with. The zero position is replaced when it opens.
    explicit RowPopButton(const _FCRect* r) : FCPopButton(r) {
        _FCRect size = {0, 0, kPopupWidth, kRows * kRowHeight};
        GetPopup()->SetFrame(&size);
    }
    // The control is put into the pop-up's content view and also returned, since the base class
    // needs it as the pop-up's responder. Until this has run, choice is null.
    FCControl* CreatePopupControl() override {
        _FCRect r = {0, 0, kPopupWidth, kRows * kRowHeight};
        choice = new RowChoice(&r);
        GetPopup()->ContentView()->AddSubview(choice);
        return choice;
    }
    RowChoice* choice = nullptr;
};

class PopButtons : public AppWindowFixture {
protected:
    // Each button is 100 by 20; the placement checks count on that height of 20.
    RowPopButton* Add(long x, long y) {
        _FCRect r = {x, y, 100, 20};
        auto* b = new RowPopButton(&r);
        content->AddSubview(b);
        b->SetClient(&client);
        return b;
    }
    // The tests ask for this handle only after asserting that the pop-up is open.
    HWND PopupWindow(RowPopButton* b) { return b->GetPopup()->Window()->WindowHandle(); }
    // Sends messages to hwnd and pumps; the deferred close runs as the panel's windows run it.
    void Send(HWND h, UINT m, WPARAM w, LPARAM l) {
        PostMessageA(h, m, w, l);
        Pump();
    }
    void Pump() { PumpRunningDeferredActions(); }
    // Press and release are both queued before either is handled, so code that waits for the
    // release while handling the press will find it.
    void ClickAt(HWND h, int x, int y) {
        PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        Pump();
    }
    // Bit 29 of the key data says that Alt is held and the low 1 is the repeat count. The message
    // goes to the frame window, so the button must already be its first responder.
    void AltDown() { Send(hwnd, WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29)); }
    RecordingClient client;
};

TEST_F(PopButtons, ClickOpensBelowAndAClickedRowIsReportedAndCloses) {
    RowPopButton* b = Add(10, 10);
    ClickAt(hwnd, 30, 20);
    ASSERT_TRUE(b->IsPopped());
    EXPECT_EQ(FCPopButton::thePoppedButton, b);
    ASSERT_TRUE(b->GetPopup()->IsRealized());
    _FCRect f;
    b->GetPopup()->GetFrame(&f);
    _FCPoint origin = {0, 0};
    b->ConvertToScreen(&origin);
    // The pop-up sits flush under the button: same left edge, top at the button's top plus its
    // height of 20.
    EXPECT_EQ(f.x, origin.x);
    EXPECT_EQ(f.y, origin.y + 20);
    EXPECT_EQ(b->PopupResponder(), b->choice);

    // y is 2 * 16 + 5 = 37, well inside row 2.
    ClickAt(PopupWindow(b), 10, 2 * kRowHeight + 5);
    ASSERT_EQ(client.changed.size(), 1u);
    EXPECT_EQ(b->choice->GetValue(), 2);
    EXPECT_FALSE(b->IsPopped());
    // The pump inside ClickAt has already run the deferred close, so neither the window nor the
    // button waiting to close may remain.
    EXPECT_FALSE(b->GetPopup()->IsRealized());
    EXPECT_EQ(FCPopButton::theUnpoppingButton, nullptr);
    EXPECT_EQ(b->GetValue(), 0);
}

TEST_F(PopButtons, AltDownOpensAndKeysChooseARow) {
    RowPopButton* b = Add(10, 10);
    b->MakeFirstResponder();
    AltDown();
    ASSERT_TRUE(b->IsPopped());
    HWND popup = PopupWindow(b);
    // From -1 the five presses give 0, 1, 2, 3 and 3; the Up that follows gives 2, which is kRows
    // - 2.
    for (int i = 0; i < 5; i++) Send(popup, WM_KEYDOWN, VK_DOWN, 1);  // stops on the last row
    Send(popup, WM_KEYDOWN, VK_UP, 1);
    // Moving the highlight reports nothing; only taking a row does.
    EXPECT_TRUE(client.changed.empty());
    Send(popup, WM_KEYDOWN, VK_RETURN, 1);
    ASSERT_EQ(client.changed.size(), 1u);
    EXPECT_EQ(client.changed[0], kRows - 2);
    EXPECT_FALSE(b->GetPopup()->IsRealized());
}

TEST_F(PopButtons, EscapeClosesWithoutAChoice) {
    RowPopButton* b = Add(10, 10);
    b->MakeFirstResponder();
    AltDown();
    ASSERT_TRUE(b->GetPopup()->IsRealized());
    // The rows have no case for Escape, so this also tests the climb through the superviews.
    Send(PopupWindow(b), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_FALSE(b->IsPopped());
    EXPECT_FALSE(b->GetPopup()->IsRealized());
    EXPECT_TRUE(client.changed.empty());
    EXPECT_EQ(FCPopButton::thePoppedButton, nullptr);
}

TEST_F(PopButtons, ASecondClickOnTheButtonClosesWithoutReopening) {
    RowPopButton* b = Add(10, 10);
    ClickAt(hwnd, 30, 20);
    ASSERT_TRUE(b->IsPopped());
    // This click falls on the button, outside the pop-up. One click must not close the pop-up and
    // then open it again.
    ClickAt(hwnd, 30, 20);
    EXPECT_FALSE(b->IsPopped());
    EXPECT_FALSE(b->GetPopup()->IsRealized());
}

TEST_F(PopButtons, OwnValueIsAlwaysZero) {
    RowPopButton* b = Add(10, 10);
    b->SetValue(7, 0);
    EXPECT_EQ(b->GetValue(), 0);
}

// Placement against the screen's right edge: the frame window is moved so that
// the button's left edge lies `gap` pixels inside the screen.
struct EdgeCase {
    // The place asked for; usedLoc is the place the button should settle on once the screen's edge
    // is taken into account.
    long loc;
    long gap;
    long usedLoc;
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
};

class PopButtonEdges : public PopButtons, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(PopButtonEdges, PopupStaysOnScreen) {
    const EdgeCase& c = GetParam();
    long SW = fc->ScreenWidth() ? fc->ScreenWidth() : GetSystemMetrics(SM_CXSCREEN);
    RowPopButton* b = Add(10, 10);
    _FCPoint origin = {0, 0};
    b->ConvertToScreen(&origin);
    // With a screen 1920 wide, a gap of 40 and the button at 300, the shift is 1580 and the
    // button's left edge lands on 1880.
    long shift = (SW - c.gap) - origin.x;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    SetWindowPos(hwnd, nullptr, wr.left + shift, wr.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    // ConvertToScreen changes the point in place, so it is zeroed and converted again to get the
    // button's position after the move.
    origin = {0, 0};
    b->ConvertToScreen(&origin);
    b->SetPopupLoc(c.loc);
    b->Pop();
    EXPECT_EQ(b->UsedPopupLoc(), c.usedLoc);
    _FCRect f;
    b->GetPopup()->GetFrame(&f);
    if (c.loc == FCPL_BELOW) {
        // With a gap of 40 an 80 wide pop-up would end 40 pixels past the screen. It is pulled
        // back until its right edge is 5 inside.
        EXPECT_EQ(f.x + f.width, SW - 5);
    }
    if (c.usedLoc == FCPL_LEFT) {
        // A pop-up on the left overlaps the button's left edge by one pixel.
        EXPECT_EQ(f.x + f.width, origin.x + 1);
    }
    // With 1 the pop-up closes at once, so the next check needs no pump.
    b->Unpop(1);
    EXPECT_FALSE(b->GetPopup()->IsRealized());
}

// With a gap of 5 the 100 wide button itself runs off the screen, which leaves no room on its
// right and forces the flip to the left.
INSTANTIATE_TEST_SUITE_P(Cases, PopButtonEdges,
                         ::testing::Values(EdgeCase{FCPL_BELOW, 40, FCPL_BELOW, "BelowFlushInside"},
                                           EdgeCase{FCPL_RIGHT, 5, FCPL_LEFT, "RightFlipsLeft"}),
                         [](const ::testing::TestParamInfo<EdgeCase>& i) { return std::string(i.param.name); });

}  // namespace
