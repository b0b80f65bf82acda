// The control base: values and notices, behaviours and the selection-change
// depth, options requests, hits and focus, the focus chain, keys and fonts.
#include "controltest.h"
#include "panelprotocol.h"

#include "unistr.h"
#include "win/window.h"

namespace {

// Checks the control base through live controls. Value, option, hit and font tests use a bare
// control with no parent. Focus and deferral tests put controls in a shown frame window and drive
// them by posted keys or direct ExtKeyDown calls. Recorders collect what a control sends out, and
// the assertions compare their lengths and contents. The current application record is shared
// state: a test that makes its own AppFacet current puts the previous one back before that record
// goes away. The behaviour tests at the end need no window and run triggers and actions directly.
_FCRect Box(long x, long y, long w = 60, long h = 20) { return {x, y, w, h}; }

// A control without a window, wired to two recorders: client for value notices and fired for
// FCT_VALUESET behaviours. The fixture's own application record is current during a test, so
// changing pageListNesting affects nothing else.
class ControlValues : public ::testing::Test {
protected:
    void SetUp() override {
        _FCRect r = Box(0, 0);
        control = new FCControl(&r);
        control->SetClient(&client);
        // The actions keep a pointer to fired, so the vector must outlive the control. TearDown
        // deletes the control while the member still exists.
        control->SetBehaviorClient(RecordingBehaviors(&fired, {FCT_VALUESET}));
        app.pageListNesting = 0;
        previous = fc->CurrentApp();
        fc->SetCurrentApp(&app);
    }
    void TearDown() override {
        fc->SetCurrentApp(previous);
        delete control;
    }
    FCControl* control = nullptr;
    RecordingClient client;
    std::vector<Fired> fired;
    AppFacet app{0};
    AppFacet* previous = nullptr;
};

}  // namespace

TEST(ControlConstruction, TakesThePanelFontAndDefaults) {
    _FCRect r = Box(5, 5);
    FCControl c(&r);
    EXPECT_EQ(c.GetBgColor(), 0xC0C0C0u);
    EXPECT_EQ(c.ControlFlags(), (unsigned long)(FCCF_ACCEPTSFOCUS | FCCF_TABSTOP));
    EXPECT_EQ(c.GetFont(), fc->Font());
    EXPECT_EQ(c.FontCharHeight(), fc->CharHeight());
    EXPECT_EQ(c.FontSize(), (short)fc->FontPoints());
    // FontFace gives wide text and FaceName narrow text, so the expected name is widened before
    // the comparison. The buffer must hold the name and its terminator.
    WCHAR face[64];
    UNIstrcpyASC(face, fc->FaceName());
    ASSERT_NE(c.FontFace(), nullptr);
    EXPECT_EQ(UNIstrcmp(c.FontFace(), face), 0);
}

TEST_F(ControlValues, UserChangesNotifyTheClientAndRunValueBehaviours) {
    // The second argument tells who sets the value: 1 for the user, 0 for the application. The
    // client hears only of 7, while the behaviour runs for both 7 and 8, so fired ends at 2.
    control->SetValue(7, 1);
    EXPECT_EQ(control->GetValue(), 7);
    ASSERT_EQ(client.changed.size(), 1u);
    EXPECT_EQ(client.changed[0], 7);
    ASSERT_EQ(fired.size(), 1u);
    control->SetValue(8, 0);
    EXPECT_EQ(control->GetValue(), 8);
    EXPECT_EQ(client.changed.size(), 1u);  // a value from the application is not echoed
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(ControlValues, ReadOnlyRefusesTheUserButShowsTheApplicationsValue) {
    control->SetReadOnly(1);
    // A refused user change leaves no trace: the value stays 0 and neither recorder grows. The
    // same 5 passes below with 0 as the second argument, because read-only blocks only the user's
    // path.
    control->SetValue(5, 1);
    EXPECT_EQ(control->GetValue(), 0);
    EXPECT_TRUE(client.changed.empty());
    EXPECT_TRUE(fired.empty());
    control->SetValue(5, 0);
    EXPECT_EQ(control->GetValue(), 5);
}

TEST_F(ControlValues, NoBehavioursInsideANestedSelectionChangeOrWhenDisabled) {
    // The limit lies between 1 and 2: at depth 2 the behaviour is held back, at depth 1 it runs.
    app.pageListNesting = 2;
    control->SetValue(1, 1);
    EXPECT_TRUE(fired.empty());
    app.pageListNesting = 1;
    control->SetValue(2, 1);
    EXPECT_EQ(fired.size(), 1u);
    // The depth is still 1, where behaviours run, so only the disabled state can hold this one
    // back.
    control->SetEnabled(0);
    control->SetValue(3, 1);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(client.changed.size(), 3u);  // the client hears every change
}

TEST_F(ControlValues, RefreshAsksTheClient) {
    // The recording client answers a refresh with SetValue(42, 0); its default of -1 would leave
    // the value alone.
    client.refreshValue = 42;
    control->Refresh();
    EXPECT_EQ(client.refreshes, 1);
    EXPECT_EQ(control->GetValue(), 42);
    control->SetClient(nullptr);
    control->Refresh();
    EXPECT_EQ(client.refreshes, 1);
}

TEST(ControlOptions, OneTimeRequestAnswersOnceThenThePermanentFlag) {
    _FCRect r = Box(0, 0);
    FCControl c(&r);
    EXPECT_EQ(c.NeedsOptions(), 0);
    // Reading consumes the one-time request: the first call returns 1, the second falls back to
    // the permanent flag, still 0 here.
    c.SetNeedsOptionsOnce(1);
    EXPECT_EQ(c.NeedsOptions(), 1);
    EXPECT_EQ(c.NeedsOptions(), 0);
    c.SetNeedsOptions(1);
    // With both set, using up the one-time request must leave the permanent flag standing, so both
    // reads give 1.
    c.SetNeedsOptionsOnce(1);
    EXPECT_EQ(c.NeedsOptions(), 1);
    EXPECT_EQ(c.NeedsOptions(), 1);
}

TEST(ControlHits, DisabledControlIsNeverHitNorFocused) {
    _FCRect r = Box(10, 10);
    FCControl c(&r);
    // The box covers x from 10 to 70 and y from 10 to 30, so the point lies inside and only the
    // enabled state decides the hit.
    _FCPoint inside = {20, 15};
    EXPECT_EQ(c.HitTest(&inside), &c);
    EXPECT_EQ(c.AcceptsFirstResponder(), 1);
    c.SetEnabled(0);
    EXPECT_EQ(c.HitTest(&inside), nullptr);
    EXPECT_EQ(c.AcceptsFirstResponder(), 0);
    // Enabled again first, so the last refusal can come only from the cleared focus flag.
    c.SetEnabled(1);
    c.SetAcceptsFocus(0);
    EXPECT_EQ(c.AcceptsFirstResponder(), 0);
}

TEST(ControlFonts, AttributesRecreateTheFontOnlyWhenTheyChange) {
    _FCRect r = Box(0, 0);
    FCControl c(&r);
    // The control starts on the shared panel font. The first real attribute change gives it a font
    // of its own, marked by FCCF_OWNSFONT.
    c.SetFontBold(1);
    HFONT bold = c.GetFont();
    ASSERT_NE(bold, fc->Font());
    EXPECT_TRUE(c.ControlFlags() & FCCF_OWNSFONT);
    LOGFONTA lf;
    // Reads the weight back from the GDI object itself, not from the control's settings; 700 is
    // FW_BOLD.
    GetObjectA(bold, sizeof lf, &lf);
    EXPECT_EQ(lf.lfWeight, 700);
    long w = 0, h = 0;
    PS_GetFontWidthHeight(bold, &w, &h);
    EXPECT_EQ(c.FontCharWidth(), w);
    EXPECT_EQ(c.FontCharHeight(), h);
    // An unchanged handle stands for "not rebuilt" here and in the two setters below, which repeat
    // what is already in force.
    c.SetFontBold(1);
    EXPECT_EQ(c.GetFont(), bold);
    c.SetFontItalic(0);  // not set: nothing to clear
    EXPECT_EQ(c.GetFont(), bold);
    c.SetFontSize(c.FontSize());
    EXPECT_EQ(c.GetFont(), bold);
}

TEST(ControlFonts, SameFaceIsTakenOverWithoutANewFont) {
    _FCRect r = Box(0, 0);
    FCControl c(&r);
    WCHAR* same = fc->StrMgr()->GetIntFromPlat(fc->FaceName(), SM_OWN);
    c.SetFontName(same);  // released by the control: a leak checker sees none
    EXPECT_EQ(c.GetFont(), fc->Font());
    WCHAR* other = fc->StrMgr()->GetIntFromPlat("Courier New", SM_OWN);
    c.SetFontName(other);
    // Compares pointers, not text: the control keeps the very string it was given, so the caller
    // must not free it after SetFontName.
    EXPECT_EQ(c.FontFace(), other);
    EXPECT_NE(c.GetFont(), fc->Font());
}

// ---- focus chain and keys in a real window

namespace {

// Logs each key before the base class handles it, so a container's log shows which keys a child
// passed up.
class Focusable : public FCControl {
public:
    explicit Focusable(const _FCRect* r) : FCControl(r) {}
    int ExtKeyDown(FCKeyCode k, short keys) override {
        seen.push_back(k);
        return FCControl::ExtKeyDown(k, keys);
    }
    std::vector<int> seen;
};

// Four controls stacked at y = 10, 40, 70 and 100, linked both ways with open ends: c[0] has no
// previous control and c[3] no next one. Tests start with the focus on c[0] and relink or disable
// controls as they need.
class FocusChain : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        for (int i = 0; i < 4; i++) {
            _FCRect r = Box(10, 10 + 30 * i);
            c[i] = new Focusable(&r);
            c[i]->SetId(i + 1);
            content->AddSubview(c[i]);
        }
        for (int i = 0; i < 3; i++) {
            c[i]->SetNextControl(c[i + 1]);
            c[i + 1]->SetPrevControl(c[i]);
        }
        // Posted keys go to the first responder, so without the focus here a test would prove
        // nothing; the failed assertion keeps its body from running.
        ASSERT_EQ(c[0]->MakeFirstResponder(), 1);
    }
    FCView* Focus() { return frame->Window()->FirstResponder(); }
    // Posts to the native window and pumps, so the key takes the window's own path and has been
    // handled on return. Tests that need Shift or Ctrl call ExtKeyDown with the modifier instead.
    void Key(WPARAM vk) {
        PostMessageA(hwnd, WM_KEYDOWN, vk, 0);
        PumpMessages();
    }
    Focusable* c[4] = {};
};

}  // namespace

TEST_F(FocusChain, TabSkipsWhatIsNoTabStopOrRefusesTheFocus) {
    // From c[0] the search passes c[1], which is no tab stop, and c[2], which is disabled, and
    // lands on c[3]. Arriving there also clears the rejected mark.
    c[1]->SetTabStop(0);
    c[2]->SetEnabled(0);
    c[3]->SetRejected(1);
    Key(VK_TAB);
    EXPECT_EQ(Focus(), c[3]);
    EXPECT_EQ(c[3]->IsRejected(), 0);
}

TEST_F(FocusChain, TabAtTheOpenEndOfTheChainStays) {
    c[3]->MakeFirstResponder();
    c[3]->SetRejected(1);
    Key(VK_TAB);
    EXPECT_EQ(Focus(), c[3]);
    EXPECT_EQ(c[3]->IsRejected(), 0);  // the start keeps the focus and loses the mark
}

TEST_F(FocusChain, ShiftTabFollowsThePreviousLinksAndAClosedChainStopsAtTheStart) {
    c[3]->MakeFirstResponder();
    EXPECT_EQ(c[3]->ExtKeyDown(FCK_TAB, FCKS_SHIFT), 1);
    EXPECT_EQ(Focus(), c[2]);
    // Closes the ring and leaves c[2] as the only tab stop. The search runs c[3], c[0], c[1],
    // comes back to c[2] and stops, and the key still counts as handled.
    c[3]->SetNextControl(c[0]);
    for (FCControl* x : c) x->SetTabStop(0);
    c[2]->SetTabStop(1);
    EXPECT_EQ(c[2]->ExtKeyDown(FCK_TAB, 0), 1);
    EXPECT_EQ(Focus(), c[2]);
}

TEST_F(FocusChain, ALoopThatMissesTheStartEnds) {
    // c0 -> c1 -> c2 -> c3 -> c1 ...: nothing there accepts the focus.
    c[3]->SetNextControl(c[1]);
    // The search from c[0] circles through c[1], c[2] and c[3] and never meets its start again, so
    // a check against the start alone would not end it. If that broke, the test would hang instead
    // of failing.
    for (int i = 1; i < 4; i++) c[i]->SetEnabled(0);
    EXPECT_EQ(c[0]->ExtKeyDown(FCK_TAB, 0), 1);
    EXPECT_EQ(Focus(), c[0]);
}

TEST_F(FocusChain, PagingKeysGoToTheContainerOnlyWithCtrl) {
    _FCRect r = Box(100, 10, 100, 100);
    auto* group = new Focusable(&r);
    _FCRect in = Box(5, 5);
    auto* inner = new Focusable(&in);
    content->AddSubview(group);
    group->AddSubview(inner);
    const FCKeyCode keys[] = {FCK_HOME, FCK_END, FCK_PAGEUP, FCK_PAGEDOWN};
    for (FCKeyCode k : keys) {
        // Both calls return 1, so the result cannot show where the key went. The group's log can:
        // it holds four entries after eight calls.
        EXPECT_EQ(inner->ExtKeyDown(k, 0), 1) << k;
        EXPECT_EQ(inner->ExtKeyDown(k, FCKS_CTRL), 1) << k;
    }
    ASSERT_EQ(group->seen.size(), 4u);
    EXPECT_EQ(group->seen[0], FCK_HOME);
    EXPECT_EQ(inner->ExtKeyDown(FCK_RETURN, 0), 0);
    EXPECT_EQ(inner->ExtKeyDown(FCK_ESCAPE, 0), 1);
}

namespace {
// Globals, because the callback is a plain function that gets no pointer to the test.
int helpCalls, helpMessage;
long helpData, helpContext;
int WINAPI HelpCallback(long context, int message, void* data) {
    helpCalls++;
    helpContext = context;
    helpMessage = message;
    helpData = (long)data;
    return 0;
}
}  // namespace

TEST_F(FocusChain, F1AsksTheApplicationForHelpOnThePage) {
    // The first round has no current object, so the application's callback answers with context 3.
    // In the second the application's callback is null, so the one call must come through the
    // object, with its id 9.
    for (bool withObject : {false, true}) {
        AppFacet app(0);
        app.context = 3;
        app.callback = withObject ? nullptr : HelpCallback;
        app.helpId = 4711;
        KELDObject object{};
        object.id = 9;
        object.callback = HelpCallback;
        if (withObject) app.currentObject = &object;
        AppFacet* previous = fc->CurrentApp();
        fc->SetCurrentApp(&app);
        helpCalls = 0;
        Key(VK_F1);
        fc->SetCurrentApp(previous);
        // object is declared after app and so destroyed first; clearing the pointer keeps app from
        // holding a dead address while it is destroyed.
        app.currentObject = nullptr;
        EXPECT_EQ(helpCalls, 1) << withObject;
        EXPECT_EQ(helpMessage, 4);
        EXPECT_EQ(helpData, 4711);
        EXPECT_EQ(helpContext, withObject ? 9 : 3) << "the shown page's object answers when it has one";
    }
}

TEST_F(FocusChain, FocusTriggersRunWhateverTheDepth) {
    std::vector<Fired> fired;
    c[1]->SetBehaviorClient(RecordingBehaviors(&fired, {FCT_FOCUSGAINED, FCT_FOCUSLOST}));
    AppFacet app(0);
    // Depth 2 already holds back FCT_VALUESET behaviours, so 3 shows that the focus triggers are
    // exempt.
    app.pageListNesting = 3;
    AppFacet* previous = fc->CurrentApp();
    fc->SetCurrentApp(&app);
    // The first Tab moves from c[0] to c[1] and gives the gain, the second moves on to c[2] and
    // gives the loss.
    Key(VK_TAB);
    Key(VK_TAB);
    fc->SetCurrentApp(previous);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].type, FCT_FOCUSGAINED);
    EXPECT_EQ(fired[1].type, FCT_FOCUSLOST);
}

namespace {
class Deferring : public FCControl {
public:
    explicit Deferring(const _FCRect* r) : FCControl(r) {}
    void ExecuteDeferredAction(unsigned a) override { actions.push_back(a); }
    std::vector<unsigned> actions;
};
}  // namespace

TEST_F(FocusChain, DeferredActionReachesTheControlThroughItsWindow) {
    _FCRect r = Box(200, 10);
    auto* d = new Deferring(&r);
    content->AddSubview(d);
    d->DeferAction(FCDA_DEFAULT);
    EXPECT_TRUE(d->actions.empty());  // posted, not run
    MSG msg;
    // Takes the message out by its number without dispatching it, so its parameters can be
    // checked: the action in wParam, the control's address in lParam.
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, FCM_DEFERRED_ACTION, FCM_DEFERRED_ACTION, PM_REMOVE));
    EXPECT_EQ(msg.wParam, (WPARAM)FCDA_DEFAULT);
    EXPECT_EQ(msg.lParam, (LPARAM)d);
    EXPECT_EQ(FCControl::FromDeferred(msg.lParam), d);
}

TEST_F(FocusChain, ADeferredActionForAControlGoneMeanwhileIsDropped) {
    _FCRect r = Box(200, 10);
    auto* gone = new Deferring(&r);
    // Made before the other is deleted, so it cannot be given the same address and blur the two
    // lookups.
    auto* kept = new Deferring(&r);
    content->AddSubview(gone);
    content->AddSubview(kept);
    gone->DeferAction(FCDA_DEFAULT);
    LPARAM stale = (LPARAM)gone;
    delete gone;  // e.g. its page was rebuilt before the message came
    // The address is dead by now, so FromDeferred has to recognise live controls without reading
    // through it. The lookup of kept shows that it does not simply refuse everything.
    EXPECT_EQ(FCControl::FromDeferred(stale), nullptr);
    EXPECT_EQ(FCControl::FromDeferred((LPARAM)kept), kept);
    EXPECT_EQ(FCControl::FromDeferred(0), nullptr);
    MSG msg;
    // Empties the queue of the stale message, so the pump in TearDown does not dispatch it.
    while (PeekMessageA(&msg, hwnd, FCM_DEFERRED_ACTION, FCM_DEFERRED_ACTION, PM_REMOVE)) {
    }
}

TEST(Behaviours, ChainStopsAtTheFirstActionThatDoesNotContinue) {
    struct Stop : FCAction {
        Stop() : FCAction(0) {}
        int Perform() override { return 1; }
    };
    std::vector<Fired> log;
    FCBehaviorClient client;
    // Behaviours run in the order they were added. The first logs 1 and continues, the second
    // returns 1 and ends the chain, so 3 is never logged.
    client.AddBehavior(new FCBehavior(new FCTrigger(FCT_PRESSED), new RecordAction(&log, 1)));
    client.AddBehavior(new FCBehavior(new FCTrigger(FCT_PRESSED), new Stop));
    client.AddBehavior(new FCBehavior(new FCTrigger(FCT_PRESSED), new RecordAction(&log, 3)));
    client.ExecBehaviors(FCT_PRESSED, 0, nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, 1);
}

TEST(Behaviours, TriggerMatchesBySubIdOrExactText) {
    // The second text, "Redd", begins with "Red", so a match on the prefix alone would show up in
    // the last case.
    static const WCHAR red[] = {'R', 'e', 'd', 0}, rad[] = {'R', 'e', 'd', 'd', 0};
    std::vector<Fired> log;
    auto* bySub = new FCTrigger(FCT_CHECKED);
    bySub->SetSubId(3);
    auto* byText = new FCTrigger(FCT_CHECKED);
    byText->SetText(red);
    FCBehavior a(bySub, new RecordAction(&log, 1)), b(byText, new RecordAction(&log, 2));
    // Either criterion works by itself: sub-id 3 runs a whatever the text, and "Red" runs b
    // although the sub-id is 4.
    struct {
        int subId;
        const WCHAR* text;
        int aRuns, bRuns;
    } cases[] = {{3, nullptr, 1, 0}, {4, nullptr, 0, 0}, {4, red, 0, 1}, {3, rad, 1, 0}};
    for (auto& k : cases) {
        log.clear();
        a.ExecBehavior(FCT_CHECKED, k.subId, k.text);
        b.ExecBehavior(FCT_CHECKED, k.subId, k.text);
        int ra = 0, rb = 0;
        for (auto& f : log) (f.type == 1 ? ra : rb)++;
        EXPECT_EQ(ra, k.aRuns) << k.subId;
        EXPECT_EQ(rb, k.bRuns) << k.subId;
    }
    log.clear();
    // A trigger of another type reports continue, so a chain would go on to its next behaviour.
    EXPECT_EQ(a.ExecBehavior(FCT_UNCHECKED, 3, nullptr), FCB_CONTINUE);
    EXPECT_TRUE(log.empty());
}
