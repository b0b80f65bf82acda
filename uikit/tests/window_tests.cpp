// Native windows: class table, realization, painting, mouse, keys, first
// responder, closing and scrolling, driven by posted and injected input.
#include <gtest/gtest.h>

#include <vector>

#include "facet.h"
#include "views.h"
#include "win/displaycontext.h"
#include "win/platform.h"
#include "win/window.h"

namespace {

// Empties the calling thread's queue without blocking, since PeekMessage answers zero as soon as
// nothing waits. Tests that post messages or inject input must call it before checking results;
// SendMessage reaches the window procedure directly and needs no pump.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Turns a key press into a WM_CHAR message posted to the same queue, so a later turn of
        // this loop delivers the character.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A view that records what reaches it and paints itself in one colour.
class Probe : public FCView {
public:
    Probe(const _FCRect* r, COLORREF c, bool responder = true) : FCView(r), colour(c), acceptsFocus(responder) {}
    // r is in this view's own coordinates. displayContext exists only while focus is locked, which
    // DrawInSuperview sees to before it calls Draw, so a test must not call this directly.
    void Draw(const _FCRect* r) override {
        displayContext->SelectBrush(0, colour, 0);
        displayContext->FillRect(r);
        draws++;
    }
    void ButtonDown(short b, const _FCPoint* p, short k) override {
        buttons.push_back(b);
        lastPoint = *p;
        keys = k;
    }
    void ButtonDoubleClick(short b, const _FCPoint*, short) override { doubles.push_back(b); }
    void KeyDown(short ch, short) override { chars.push_back(ch); }
    int ExtKeyDown(FCKeyCode k, short) override {
        extKeys.push_back(k);
        return 1;
    }
    // Passing false as responder to the constructor makes the probe refuse focus while still
    // recording its buttons.
    int AcceptsFirstResponder() override { return acceptsFocus; }
    // A test sets resign to 0 to make the probe hold on to its first responder status.
    int ResignFirstResponder() override { return resign; }
    void HasBecomeFirstResponder() override { became++; }
    void windowIsClosing() override { closing++; }
    void WindowIsActivated(int on) override { activations.push_back(on); }
    void WindowIsMain(int on) override { mains.push_back(on); }
    // Records the strip first, then leaves the painting to the base, which displays the strip at
    // once. Without that call the opened area would be noted but not drawn here.
    void FinishScroll(long dx, long dy, const _FCSize* size, const _FCRect* r) override {
        strips.push_back(*r);
        FCView::FinishScroll(dx, dy, size, r);
    }
    COLORREF colour;
    bool acceptsFocus;
    int resign = 1, draws = 0, became = 0, closing = 0;
    short keys = 0;
    _FCPoint lastPoint = {0, 0};
    std::vector<short> buttons, doubles, chars;
    std::vector<int> extKeys, activations, mains;
    std::vector<_FCRect> strips;
};

// A frame view at (100, 100) with two probes side by side.
class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        _FCRect f = {100, 100, 200, 100}, l = {0, 0, 100, 100}, r = {100, 0, 100, 100};
        frame = new FCFrameView(&f, nullptr);
        content = new FCView(&f);
        left = new Probe(&l, RGB(255, 0, 0));
        right = new Probe(&r, RGB(0, 0, 255), false);
        // The tree is linked before it has a native window, so the Realize call below brings up
        // the whole tree in one pass.
        frame->SetContentView(content);
        content->AddSubview(left);
        content->AddSubview(right);
        // A failed assertion here keeps the test body from running, while TearDown is still
        // called.
        ASSERT_EQ(frame->Realize(FCWS_NORMAL), 1);
        // The handle is read after Realize because that is the step which creates the native
        // window.
        hwnd = frame->Window()->WindowHandle();
        ASSERT_NE(hwnd, nullptr);
        Pump();
    }
    void TearDown() override {
        // Destroying the frame view destroys the views linked below it, so a test must not delete
        // content, left or right while they are in the tree. The pump afterwards clears messages
        // left by the closing window.
        delete frame;
        Pump();
    }
    COLORREF ClientPixel(int x, int y) {
        HDC dc = GetDC(hwnd);
        // The mask keeps the three colour bytes, so the value compares directly with RGB().
        COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
        ReleaseDC(hwnd, dc);
        return c;
    }
    FCFrameView* frame = nullptr;
    FCView* content = nullptr;
    Probe* left = nullptr;
    Probe* right = nullptr;
    HWND hwnd = nullptr;
};

}  // namespace

TEST(WindowClasses, SameCombinationReusesItsClass) {
    char a[16], b[16];
    FCWindowConfig config = {nullptr, 0, 0x0B};
    ASSERT_EQ(RegisterFCWindowClass(&config, DefWindowProcA, a), 1);
    // The count is taken between the two registrations and compared with itself later, so the test
    // holds however many classes were registered before it ran.
    int count = FCWindowClassCount();
    ASSERT_EQ(RegisterFCWindowClass(&config, DefWindowProcA, b), 1);
    EXPECT_STREQ(a, b);
    EXPECT_EQ(FCWindowClassCount(), count);
    EXPECT_EQ(std::string(a).rfind("fcw:", 0), 0u);
}

TEST(KeyMap, FunctionKeysMapToToolkitCodes) {
    struct {
        short vk;
        int code;
    } cases[] = {{VK_RETURN, 2}, {VK_LEFT, 3}, {VK_RIGHT, 4}, {VK_UP, 5}, {VK_DOWN, 6}, {VK_HOME, 7},
                 {VK_END, 8},    {VK_PRIOR, 9}, {VK_NEXT, 10}, {VK_TAB, 0}, {VK_DELETE, 12}, {VK_F2, 14},
                 {VK_F6, 17},    {VK_ESCAPE, 13}, {VK_BACK, 16}, {VK_SPACE, 18}, {VK_F1, 19}, {VK_MENU, 20}};
    for (auto& c : cases) {
        // The code starts at -1, which no case expects, so a mapper that answers 1 without storing
        // a code fails the second check. VK_TAB maps to 0, so a zero code is valid and the return
        // value alone tells whether a key was mapped.
        FCKeyCode code = (FCKeyCode)-1;
        EXPECT_EQ(FCWindow::MapFunctionKey(c.vk, &code), 1) << c.vk;
        EXPECT_EQ(code, c.code) << c.vk;
    }
    FCKeyCode code;
    EXPECT_EQ(FCWindow::MapFunctionKey('A', &code), 0);
    // VK_F3 has no toolkit code although F1, F2 and F6 have one, so function keys are not mapped
    // as a range.
    EXPECT_EQ(FCWindow::MapFunctionKey(VK_F3, &code), 0);
}

TEST_F(FrameFixture, RealizationPaintsTheTreeAndConvertsToTheClientArea) {
    EXPECT_TRUE(left->IsRealized());
    // The first update flushes painting left from realization. Invalidating everything and
    // updating again then repaints the client area before the call returns, so the pixels can be
    // read without pumping.
    UpdateWindow(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    EXPECT_GT(left->draws, 0);
    EXPECT_EQ(ClientPixel(50, 50), RGB(255, 0, 0));
    EXPECT_EQ(ClientPixel(150, 50), RGB(0, 0, 255));
    _FCPoint p = {5, 6};
    // The right probe's frame starts at x = 100 and its bounds at 0, so 5 becomes 5 + 100 = 105,
    // while y stays 6.
    right->ConvertToWindow(&p);
    EXPECT_EQ(p.x, 105);
    EXPECT_EQ(p.y, 6);
    _FCPoint s = {0, 0};
    // The left probe sits at the client origin, so its (0, 0) must land where the system puts
    // client (0, 0). Comparing with ClientToScreen keeps caption and border sizes out of the test.
    left->ConvertToScreen(&s);
    POINT native = {0, 0};
    ClientToScreen(hwnd, &native);
    EXPECT_EQ(s.x, native.x);
    EXPECT_EQ(s.y, native.y);
}

TEST_F(FrameFixture, FocusLocksNestAndReleaseOnTheLastUnlock) {
    left->LockFocus();
    // This pointer is for comparison only; the context it names is deleted by the last unlock.
    FCDisplayContext* dc = left->GetDisplayContext();
    ASSERT_NE(dc, nullptr);
    left->LockFocus();
    EXPECT_EQ(left->GetDisplayContext(), dc);
    EXPECT_EQ(dc->GetFocusCount(), 2);
    // The count falls from 2 to 1 here, which keeps the context. The next unlock takes it to 0,
    // deletes the context and releases its DC.
    left->UnlockFocus();
    EXPECT_EQ(left->GetDisplayContext(), dc);
    left->UnlockFocus();
    EXPECT_EQ(left->GetDisplayContext(), nullptr);
    EXPECT_EQ(left->GetDC(), nullptr);
}

TEST_F(FrameFixture, ButtonsReachTheHitViewAndMakeItFirstResponder) {
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(20, 30));
    ASSERT_EQ(left->buttons.size(), 1u);
    EXPECT_EQ(left->buttons[0], FCB_LEFT);
    EXPECT_EQ(left->lastPoint.x, 20) << "positions arrive in window coordinates";
    // MK_LBUTTON was sent as well, but the key state handed to the view holds the shift bit alone.
    EXPECT_EQ(left->keys, PS_KEY_SHIFT);
    EXPECT_EQ(frame->Window()->FirstResponder(), left);
    EXPECT_EQ(left->became, 1);
    // The right view refuses to be first responder, yet gets its button.
    SendMessageA(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(150, 30));
    ASSERT_EQ(right->buttons.size(), 1u);
    EXPECT_EQ(right->buttons[0], FCB_RIGHT);
    EXPECT_EQ(frame->Window()->FirstResponder(), left);
    // This one is posted rather than sent, so nothing arrives until Pump dispatches it.
    PostMessageA(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 30));
    Pump();
    EXPECT_EQ(left->doubles.size(), 1u);
}

TEST_F(FrameFixture, InjectedMouseInputReachesTheView) {
    POINT at = {20, 30};
    // Injected input acts at the cursor, which is placed in screen coordinates, so the client
    // point has to be converted first.
    ClientToScreen(hwnd, &at);
    SetCursorPos(at.x, at.y);
    // Brings the window to the front so that another window does not cover the point about to be
    // clicked.
    SetForegroundWindow(hwnd);
    // Zeroing the records leaves the unused mouse fields at 0; the move then shifts the cursor by
    // one pixel in x and none in y.
    INPUT in[3] = {};
    for (INPUT& i : in) i.type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_MOVE;  // Wine sends no move under capture without one
    in[1].mi.dx = 1;
    // The release ends the click, so no button stays pressed for the tests that follow.
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, in, sizeof(INPUT));
    // Injected input arrives asynchronously, so the loop pumps up to 20 times with 10 ms pauses,
    // about 200 ms in all, and stops early once the press has been recorded.
    for (int i = 0; i < 20 && left->buttons.empty(); i++) {
        Pump();
        Sleep(10);
    }
    ASSERT_EQ(left->buttons.size(), 1u);
    // The point is still 20, not 21, because the press happened before the injected move.
    EXPECT_EQ(left->lastPoint.x, 20);
}

TEST_F(FrameFixture, KeysGoToTheFirstResponder) {
    PostMessageA(hwnd, WM_CHAR, 'x', 0);
    Pump();
    EXPECT_TRUE(left->chars.empty()) << "no first responder yet";
    ASSERT_EQ(left->MakeFirstResponder(), 1);
    PostMessageA(hwnd, WM_CHAR, 'x', 0);
    // Pump translates this press into '\r' and the next into 'q', lower case because no shift is
    // held. Both characters queue behind the posted 'x', which gives the order checked below.
    PostMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(hwnd, WM_KEYDOWN, 'Q', 0);  // no toolkit code
    Pump();
    // The message loop translates the key presses into characters as well.
    EXPECT_EQ(left->chars, (std::vector<short>{'x', '\r', 'q'}));
    // Q reaches the view as a character but not as an extended key, since the window has no
    // toolkit code for it.
    EXPECT_EQ(left->extKeys, std::vector<int>{FCK_RETURN});
    left->resign = 0;
    EXPECT_EQ(frame->Window()->MakeFirstResponder(nullptr), 0) << "a refusal keeps the first responder";
    EXPECT_EQ(frame->Window()->FirstResponder(), left);
    // Hiding the view also goes through MakeFirstResponder(nullptr), so consent must be restored
    // first or the refusal tested above would apply again.
    left->resign = 1;
    left->SetVisible(0);
    EXPECT_EQ(frame->Window()->FirstResponder(), nullptr) << "hiding the first responder drops it";
}

TEST_F(FrameFixture, AddingToARealizedTreeRealizesAtOnce) {
    _FCRect r = {10, 10, 60, 60};
    FCScrollView* added = new FCScrollView(0, 0, &r, 1, 1);
    // The tree is already realized, so AddSubview realizes the new view itself. A scroll view owns
    // a window, which it keeps instead of taking over the frame's.
    ASSERT_EQ(content->AddSubview(added), 1);
    ASSERT_NE(added->Window()->WindowHandle(), nullptr) << "its own window is created with the state shown";
    EXPECT_EQ(added->Window()->State(), FCWS_NORMAL);
    EXPECT_EQ(GetParent(added->Window()->WindowHandle()), hwnd);
    added->SetDocView(new FCView(&r));
    EXPECT_EQ(added->GetDocView()->Window(), added->Window()) << "the subtree draws in the owner's window";
    EXPECT_TRUE(added->GetDocView()->Flag(FCVF_DOCVIEW));
    // Hiding a view that owns a window hides the native window and does not destroy it, so the
    // handle can still be queried.
    added->SetVisible(0);
    EXPECT_FALSE(IsWindowVisible(added->Window()->WindowHandle()));
    ASSERT_EQ(left->MakeFirstResponder(), 1);
    // Removal unlinks the view without deleting it. Until it is added back below the test is its
    // sole holder; afterwards TearDown frees it with the tree.
    left->RemoveFromSuperview();
    EXPECT_EQ(frame->Window()->FirstResponder(), nullptr) << "a removed first responder is dropped";
    EXPECT_EQ(left->Window(), nullptr);
    EXPECT_FALSE(left->IsRealized());
    content->AddSubview(left);
    EXPECT_TRUE(left->IsRealized());
}

TEST_F(FrameFixture, ClosingWithoutWrapperOnlyNotifiesTheOwner) {
    // Counts closing notices on the frame view itself, which owns its window and was given no
    // wrapper.
    class Closing : public FCFrameView {
    public:
        using FCFrameView::FCFrameView;
        void windowIsClosing() override { closed++; }
        int closed = 0;
    };
    _FCRect f = {10, 10, 50, 50};
    Closing* c = new Closing(&f, nullptr);
    ASSERT_EQ(c->Realize(FCWS_NORMAL), 1);
    HWND h = c->Window()->WindowHandle();
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_EQ(c->closed, 1);
    // The system's default handling of WM_CLOSE destroys the window, so a window that survives
    // shows the message was taken over. Deleting the view is what destroys it, and h is kept so
    // this can be checked when c is gone.
    EXPECT_TRUE(IsWindow(h));
    delete c;
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(FrameFixture, SizeMessagesSetTheOwnersFrame) {
    // The 400 by 300 is the outer size, borders and caption included. The expected frame is
    // therefore read from the client rectangle, whose left and top are 0, so right and bottom are
    // its width and height.
    SetWindowPos(hwnd, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    RECT client;
    GetClientRect(hwnd, &client);
    _FCRect f;
    frame->GetFrame(&f);
    EXPECT_EQ(f.width, client.right);
    EXPECT_EQ(f.height, client.bottom);
    content->GetFrame(&f);
    EXPECT_EQ(f.width, client.right) << "the content view follows the frame view";
}

TEST_F(FrameFixture, ActivationTracksTheMainWindow) {
    _FCRect f = {0, 0, 50, 50};
    FCFrameView* other = new FCFrameView(&f, nullptr);
    Probe* owner = new Probe(&f, 0);
    // The window's owner is the probe and not the frame view, so main and activation notices reach
    // a view that records them.
    FCFrameView* probeFrame = new FCFrameView(&f, new FCFrameWindow(owner, nullptr));
    owner->SetOwnedWindow(probeFrame->Window());
    // The window is realized directly because FCView::Realize reaches a window only through the
    // view that owns it, and here that is the probe.
    ASSERT_EQ(probeFrame->Window()->Realize(FCWS_NORMAL), 1);
    ASSERT_EQ(other->Realize(FCWS_NORMAL), 1);
    FCWindow* w = probeFrame->Window();
    // Starts from a known inactive state, whatever activation showing the two windows caused.
    SendMessageA(w->WindowHandle(), WM_ACTIVATE, WA_INACTIVE, 0);
    SendMessageA(w->WindowHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(w->IsActive(), 1);
    EXPECT_EQ(w->IsMain(), 1);
    // The other window is activated before w is deactivated, the order in which main status has to
    // move across.
    SendMessageA(other->Window()->WindowHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    SendMessageA(w->WindowHandle(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(w->IsMain(), 0);
    EXPECT_EQ(other->Window()->IsMain(), 1);
    // Showing the windows may add notices of its own, so the test asks for at least two and then
    // checks the last.
    ASSERT_GE(owner->mains.size(), 2u);
    EXPECT_EQ(owner->mains.back(), 0) << "the previous main window's owner hears it is no longer main";
    EXPECT_EQ(owner->activations.back(), 0);
    delete other;
    // Two views point at this window. Clearing the frame view's pointer leaves the probe, its
    // owner, to free it in its own destructor, so it is deleted once.
    probeFrame->SetOwnedWindow(nullptr);
    delete probeFrame;
    delete owner;
}

TEST_F(FrameFixture, MinimumSizeIncludesTheBorders) {
    _FCSize size = {150, 80};
    frame->Window()->SetMinSize(&size);
    long top, bottom, l, r;
    frame->Window()->GetWindowBorders(&top, &bottom, &l, &r);
    // The structure starts at zero, so the minimum sizes found in it were written while the
    // message was handled.
    MINMAXINFO mm = {};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
    // The minimum is set for the inside and the system limits the outside, so left and right are
    // added to 150, and top and bottom to 80.
    EXPECT_EQ(mm.ptMinTrackSize.x, 150 + l + r);
    EXPECT_EQ(mm.ptMinTrackSize.y, 80 + top + bottom);
}

namespace {
// RecordCallback is a plain function with no object behind it, so what it saw is kept in globals.
// The popup test relies on lastData starting as null.
long lastContext = 0, lastMessage = 0;
void* lastData = nullptr;
int WINAPI RecordCallback(long context, int message, void* data) {
    lastContext = context;
    lastMessage = message;
    lastData = data;
    return 1;
}
}  // namespace

TEST(PopupWindow, BorderlessAndServesDeferredHostMessages) {
    AppFacet* app = new AppFacet(RVS_CS_UNICODE);
    app->context = 77;
    app->callback = RecordCallback;
    fc->SetCurrentApp(app);
    _FCRect f = {40, 40, 60, 30};
    FCView* holder = new FCView(&f);
    FCPopupWindow* popup = new FCPopupWindow(holder);
    // Makes holder the view that frees the popup: its destructor deletes a window whose owner it
    // is.
    holder->SetOwnedWindow(popup);
    ASSERT_EQ(popup->Realize(FCWS_NORMAL), 1);
    HWND h = popup->WindowHandle();
    EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_POPUP);
    EXPECT_FALSE(GetWindowLongA(h, GWL_STYLE) & WS_CAPTION);
    long top, bottom, l, r;
    popup->GetWindowBorders(&top, &bottom, &l, &r);
    EXPECT_EQ(top + bottom + l + r, 0);
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(0, 0)), HTCLIENT);
    PS_DeferAppMsg(h, 5, 1234);
    Pump();
    // Message 5 was posted and pumped, yet the callback has not run; message 1 below goes through
    // with the application's context, 77.
    EXPECT_EQ(lastData, nullptr) << "another process may post this: only the closing notice is carried";
    PS_DeferAppMsg(h, 1, 1234);
    Pump();
    EXPECT_EQ(lastContext, 77);
    EXPECT_EQ(lastMessage, 1);
    EXPECT_EQ(lastData, (void*)1234);
    PS_DeferFCMsg(h, 0, 0);
    EXPECT_TRUE(app->flags & AF_DEFERREDMSG) << "the deferred panel message is marked pending";
    Pump();
    EXPECT_FALSE(app->flags & AF_DEFERREDMSG) << "and cleared when it runs";
    // The current application is cleared before the objects go, so fc is not left pointing at a
    // deleted one.
    fc->SetCurrentApp(nullptr);
    delete holder;
    delete app;
}

// ---- scrolling

namespace {

class ScrollFixture : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        _FCRect sf = {0, 0, 100, 100};
        scroll = new FCScrollView(1, 1, &sf, 10, 10);
        left->AddSubview(scroll);
        // The document exceeds the 100 by 100 scroll view in both directions, so both bars are
        // needed and both axes can scroll.
        _FCRect df = {0, 0, 300, 500};
        doc = new Probe(&df, RGB(0, 255, 0));
        scroll->SetDocView(doc);
        // Changing or replacing the document is followed by this call throughout these tests,
        // before bars or limits are checked.
        scroll->DocViewFrameChanged();
        Pump();
    }
    // The scroll position is the bounds origin of the clip view, so (0, 0) means the document's
    // top left corner is showing.
    _FCPoint Origin() {
        _FCRect b;
        scroll->MainClip()->GetBounds(&b);
        return {b.x, b.y};
    }
    FCScrollView* scroll = nullptr;
    Probe* doc = nullptr;
};

}  // namespace

TEST_F(ScrollFixture, BarsAreLaidOutShortenedByEachOther) {
    FCScrollWindow* w = scroll->ScrollWindow();
    ASSERT_NE(w->HBar(), nullptr);
    ASSERT_NE(w->VBar(), nullptr);
    RECT h, v;
    GetWindowRect(w->HBar(), &h);
    GetWindowRect(w->VBar(), &v);
    // Bar sizes depend on the system, so the expected lengths are worked out from its metrics.
    // With cx = 17, the horizontal bar is 100 - 16 + 2 - 17 = 69 wide and the content 100 - 16 =
    // 84.
    long cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    // W = 100 - 0 borders; right inset = cx - 1, both bars: minus cx.
    EXPECT_EQ(h.right - h.left, 100 - (cx - 1) + 2 - cx);
    EXPECT_EQ(v.bottom - v.top, 100 - (cy - 1) + 2 - cy);
    _FCRect content;
    scroll->GetContentRect(&content);
    EXPECT_EQ(content.width, 100 - (cx - 1));
    EXPECT_EQ(content.height, 100 - (cy - 1));
}

TEST_F(ScrollFixture, PagesLinesAndLimits) {
    _FCRect visible;
    scroll->MainClip()->GetBounds(&visible);
    HWND sh = scroll->Window()->WindowHandle();
    SendMessageA(sh, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Origin().y, 10);
    SendMessageA(sh, WM_VSCROLL, SB_PAGEDOWN, 0);
    // With 84 visible a page moves 74, from 10 to 84, so one line of the earlier page stays in
    // view.
    EXPECT_EQ(Origin().y, 10 + visible.height - 10) << "a vertical page is the height less one line";
    SendMessageA(sh, WM_HSCROLL, SB_PAGERIGHT, 0);
    EXPECT_EQ(Origin().x, visible.width) << "a horizontal page is the whole width";
    SendMessageA(sh, WM_VSCROLL, SB_BOTTOM, 0);
    // With 84 visible the last position is 500 - 84 = 416.
    EXPECT_EQ(Origin().y, 500 - visible.height) << "stops at document extent less visible extent";
    SendMessageA(sh, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(Origin().y, 0);
    // The bar is a control window of its own, hence SB_CTL; its thumb must follow the origin back
    // to the top.
    EXPECT_EQ(GetScrollPos(scroll->ScrollWindow()->VBar(), SB_CTL), 0);
}

TEST_F(ScrollFixture, RectanglesScrollIntoView) {
    _FCRect visible;
    scroll->MainClip()->GetBounds(&visible);
    // The rectangle ends at 320. With 84 visible the origin becomes 236, so 236 to 320 shows.
    _FCRect r = {10, 300, 20, 20};
    doc->ScrollToVisible(&r);
    EXPECT_EQ(Origin().y, 320 - visible.height) << "the far edge comes just into view";
    _FCRect up = {10, 100, 20, 20};
    doc->ScrollToVisible(&up);
    // The second rectangle lies above the view, so its near edge decides and the origin becomes
    // exactly 100.
    EXPECT_EQ(Origin().y, 100);
}

TEST_F(ScrollFixture, ScrollingAWholePageRedrawsTheDocumentWhole) {
    _FCRect visible;
    scroll->MainClip()->GetBounds(&visible);
    int before = doc->draws;
    // A move as large as the visible height leaves no pixels to reuse. The draw count is checked
    // without pumping, so the redraw has to happen inside ScrollBy.
    scroll->ScrollWindow()->ScrollBy(0, visible.height, FCST_NONE, FCST_PAGE, 1);
    EXPECT_EQ(Origin().y, visible.height);
    EXPECT_GT(doc->draws, before);
    // At 50 by 50 the document fits, so the earlier origin must fall back to 0 and a request for
    // 30 more must not move it.
    _FCRect small = {0, 0, 50, 50};
    doc->SetFrame(&small);
    scroll->DocViewFrameChanged();
    scroll->ScrollWindow()->ScrollBy(0, 30, FCST_NONE, FCST_LINE, 1);
    EXPECT_EQ(Origin().y, 0) << "a document smaller than the view cannot scroll";
    EXPECT_EQ(scroll->ScrollWindow()->VBar(), nullptr) << "and needs no bars";
}

TEST_F(ScrollFixture, QuickScrollPaintsOnlyTheOpenedStrip) {
    _FCRect visible;
    scroll->MainClip()->GetBounds(&visible);
    UpdateWindow(hwnd);
    // Drops strips recorded during set-up so that the size check counts this scroll alone.
    doc->strips.clear();
    scroll->ScrollWindow()->ScrollBy(0, 10, FCST_NONE, FCST_LINE, 1);
    ASSERT_EQ(doc->strips.size(), 1u);
    const _FCRect& s = doc->strips[0];
    // With 84 visible, scrolling by 10 shows 10 to 94, of which 84 to 94 is new: y = 10 + 84 - 10
    // = 84.
    EXPECT_EQ(s.y, 10 + visible.height - 10) << "the strip at the far side, in document coordinates";
    EXPECT_EQ(s.height, 10);
    EXPECT_EQ(s.width, visible.width);
    doc->strips.clear();
    // Scrolling back opens the strip at the near side, so it starts at 0 and is again 10 high.
    scroll->ScrollWindow()->ScrollBy(0, -10, FCST_NONE, FCST_LINE, 1);
    ASSERT_EQ(doc->strips.size(), 1u);
    EXPECT_EQ(doc->strips[0].y, 0);
    EXPECT_EQ(doc->strips[0].height, 10);
}

TEST_F(ScrollFixture, SmallDocumentLeavesTheRestWhite) {
    _FCRect small = {0, 0, 40, 30};
    doc->SetFrame(&small);
    scroll->DocViewFrameChanged();
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    // The scroll view draws in its own window, so the pixels are read from that window's DC and
    // not through ClientPixel.
    HWND sh = scroll->Window()->WindowHandle();
    HDC dc = GetDC(sh);
    EXPECT_EQ(GetPixel(dc, 10, 10) & 0xFFFFFF, RGB(0, 255, 0));
    // (60, 60) is outside the 40 by 30 document but inside the scroll view, so it shows the
    // background.
    EXPECT_EQ(GetPixel(dc, 60, 60) & 0xFFFFFF, RGB(255, 255, 255));
    ReleaseDC(sh, dc);
}
