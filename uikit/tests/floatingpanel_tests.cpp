// The floating panel as a host drives it: a page list handed over by message 2,
// a page whose behaviours react to clicks posted to the panel window, whole-page
// refreshes and the Exit behaviour's deferred closing callback.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "actions.h"
#include "listbox.h"
#include "caption.h"
#include "controltest.h"
#include "keld.h"
#include "panelobjects.h"
#include "panelprotocol.h"
#include "panelwindows.h"
#include "popper.h"
#include "popuppage.h"
#include "popupview.h"
#include "settingsview.h"

// Plays the host of the floating panel: the fixture registers a callback, shows the panel and
// hands it a list of pages, and the tests then act through ApptoFC requests or window messages.
// Input is mostly posted and takes effect only when PumpMessages runs the loop, so checks come
// after the pump. What the toolkit reports back lands in the global list calls, where Count looks
// it up by message and property. Tests that count clear that list first if earlier callbacks could
// blur the result. At the end the fixture hides the panel and destroys the remaining records, so
// the next test starts with none.
extern "C" long WINAPI ApptoFC(long message, long data);

namespace {

struct Call {
    int message;
    long property;  // callback 5 and 6: the first request's property id
    // The callback's argument as a bare number. For the property callbacks it is a pointer that is
    // good only during the call, so the tests don't follow it later; for FCA_CLOSING it is a plain
    // number such as a control id.
    long data;
};
std::vector<Call> calls;

// Data is a PropertyData only for the two property messages, so it is cast for those alone. A
// question about a property is answered with 0 and PD_OK, whatever the property is. FCA_GETPAGES
// gets 0, as the tests hand their pages over themselves with FCM_SELCHANGED.
int WINAPI Host(long, int message, void* data) {
    long property = 0;
    if (message == FCA_GETPROPERTY || message == FCA_SETPROPERTY) property = static_cast<PropertyData*>(data)->GetPropertyId();
    if (message == FCA_GETPROPERTY) {
        static_cast<PropertyData*>(data)->SetValueLong(0);
        static_cast<PropertyData*>(data)->SetReturnStatus(PD_OK);
    }
    calls.push_back({message, property, reinterpret_cast<long>(data)});
    return message == FCA_GETPAGES ? 0 : 1;
}

// With property left at -1, calls are counted by message alone. For callbacks that are not about a
// property, the stored id is 0.
int Count(int message, long property = -1) {
    int n = 0;
    for (const Call& c : calls)
        if (c.message == message && (property == -1 || c.property == property)) n++;
    return n;
}

class FloatingPanel : public ::testing::Test {
protected:
    // The order matters: the record exists only after registering, the window only after showing,
    // and the page list needs both. A failed ASSERT here skips the test's body, but TearDown still
    // runs.
    void SetUp() override {
        calls.clear();
        fcRegisterMsgData_tag m = {nullptr, Host, 1, 0, 0};
        ApptoFC(FCM_REGISTER, reinterpret_cast<long>(&m));
        // The fixture takes the first record as its own, which holds because TearDown empties the
        // list after each test.
        app = fc->Apps();
        HWND owner = nullptr;
        panel = reinterpret_cast<HWND>(ApptoFC(FCM_SHOW, reinterpret_cast<long>(&owner)));
        ASSERT_NE(panel, nullptr);
        HINSTANCE self = GetModuleHandleA(nullptr);
        // Entry 0 has no title and becomes the selection pane, the caption bar; entry 1 gets the
        // first tab. So tab indices run one behind page indices: tab 0 belongs to page 1.
        entries[0] = {self, self, 500, nullptr, 0, nullptr, 0, 0};
        entries[1] = {self, self, 604, const_cast<char*>("Switches"), 0, nullptr, 0, 0};
        // Two entries, with the one at index 1 shown first, hence page 604 in the check below.
        fcPageListMsgData_tag list = {2, 1, entries};
        ASSERT_EQ(ApptoFC(FCM_SELCHANGED, reinterpret_cast<long>(&list)), 1);
        settings = app->frame->Settings();
        ASSERT_NE(settings->ShownPage(), nullptr);
        ASSERT_EQ(settings->ShownPage()->GetPageId(), 604);
        SetForegroundWindow(panel);
        PumpMessages();
    }
    // Each AppFacetDestroy has to take its record off the list, or the loop would not end. If a
    // test has already lost its record, the loop does nothing. The final pump clears messages
    // still queued, which would otherwise run during the next test.
    void TearDown() override {
        ApptoFC(FCM_HIDE, 0);
        while (fc->Apps()) AppFacetDestroy(fc->Apps());
        PumpMessages();
    }
    // A click at the centre of a control of the shown page, posted to the panel.
    void Click(FCControl* c) {
        // GetBounds answers in the control's own coordinates, while the posted message needs those
        // of the panel window. ConvertToWindow changes p in place, so it must come after the
        // centre is worked out.
        _FCRect b;
        c->GetBounds(&b);
        _FCPoint p = {b.x + b.width / 2, b.y + b.height / 2};
        c->ConvertToWindow(&p);
        PostMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        PostMessageA(panel, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        PumpMessages();
    }
    // A click on a row of an open list, posted to the list's window.
    static void ClickRow(FCListBox* list, long row) {
        // The point lies 5 pixels in from the left edge of column 0 and halfway down the row. An
        // open list has a window of its own, so the click goes there and not to the panel. Nothing
        // is pumped here: the caller does that, which lets it set something up between the posting
        // and the handling of the click.
        _FCRect cell;
        list->RCToRect(&cell, row, 0);
        _FCPoint p = {cell.x + 5, cell.y + cell.height / 2};
        list->ConvertToWindow(&p);
        HWND popup = list->Window()->WindowHandle();
        PostMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        PostMessageA(popup, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    AppFacet* app = nullptr;
    HWND panel = nullptr;
    SettingsView* settings = nullptr;
    // A member and not a local of SetUp, so the array outlives the call that passes its address,
    // and tests can put the same two entries into longer lists.
    fcPageEntry_tag entries[2];
};

TEST_F(FloatingPanel, ClickingTheMasterRunsItsBehavioursOnThePanelsPage) {
    FCControl* master = settings->GetControl(5);
    FCControl* follower = settings->GetControl(6);
    ASSERT_NE(master, nullptr);
    ASSERT_NE(follower, nullptr);
    // A starting value other than 42 makes sure that the 42 below comes from the master's
    // behaviour.
    follower->SetValue(7, 0);
    Click(master);
    EXPECT_EQ(master->GetValue(), 1) << "the click reached the check box";
    EXPECT_FALSE(follower->IsEnabled());
    EXPECT_EQ(follower->GetValue(), 42);
    // Counted before the second click, so exactly one report is due for the one change made so
    // far.
    EXPECT_EQ(Count(FCA_SETPROPERTY, 5), 1) << "the host heard of the master";
    Click(master);
    EXPECT_EQ(master->GetValue(), 0);
    EXPECT_TRUE(follower->IsEnabled());
}

TEST_F(FloatingPanel, AWholePageRefreshAsksForEveryControlOfTheShownPage) {
    calls.clear();
    // 0xFFFF stands for the whole page instead of one control id. Each of the three controls must
    // then be asked for exactly once.
    FCARefresh refresh(0xFFFF);
    EXPECT_EQ(refresh.Perform(), FCB_CONTINUE);
    EXPECT_EQ(Count(FCA_GETPROPERTY, 5), 1);
    EXPECT_EQ(Count(FCA_GETPROPERTY, 6), 1);
    EXPECT_EQ(Count(FCA_GETPROPERTY, 7), 1);
}

TEST_F(FloatingPanel, UpdateSendsTheValueAndLeavesTheControlReporting) {
    FCControl* follower = settings->GetControl(6);
    ASSERT_NE(follower, nullptr);
    // The check after the update means something only if the control was reporting before it.
    ASSERT_FALSE(follower->PresetOnly());
    calls.clear();
    FCAUpdate update(6);
    update.Perform();
    EXPECT_EQ(Count(FCA_SETPROPERTY, 6), 1);
    EXPECT_FALSE(follower->PresetOnly()) << "a control that reported keeps reporting";
    follower->SetValue(3, 1);
    // The list isn't cleared after the update, so 2 is its report plus the one from SetValue,
    // whose second argument of 1 asks for the host to be told.
    EXPECT_EQ(Count(FCA_SETPROPERTY, 6), 2) << "so the next user change reaches the host";
}

TEST_F(FloatingPanel, AnotherProcessMayOnlyAskTheSharedQuestion) {
    // Message 3 (hide) sent through the cross-process message runs nothing.
    SendMessageA(panel, FCM_CONTROL_INFO, FCM_HIDE, 0);
    EXPECT_TRUE(app->flags & AF_SHOWN);
    EXPECT_TRUE(IsWindowVisible(panel));
    // Presets a value that is no page index, so that the 1 found afterwards must have been written
    // by the answer.
    controlInfo->question = 0;
    controlInfo->which = -1;
    // 0x1234 is not a usable address. The request has to be answered in the shared record
    // controlInfo, without following the number that came with the message.
    SendMessageA(panel, FCM_CONTROL_INFO, FCM_SHAREDCONTROLINFO, 0x1234);
    EXPECT_EQ(controlInfo->which, 1) << "the shared question is answered";
}

TEST_F(FloatingPanel, DeferredMessagesRunOnlyWhatTheToolkitQueued) {
    calls.clear();
    PostMessageA(panel, FCM_DEFERRED_ACTION, 0, 0x12345678);  // no control of ours
    // Were this passed on, Host would cast the number to a PropertyData pointer and read through
    // it. FCA_CLOSING below goes through because its argument is a plain number that nobody
    // follows.
    PostMessageA(panel, FCM_DEFERRED_APP, FCA_GETPROPERTY, 0x12345678);
    PumpMessages();
    EXPECT_EQ(Count(FCA_GETPROPERTY), 0) << "no callback with a foreign pointer";
    PostMessageA(panel, FCM_DEFERRED_APP, FCA_CLOSING, 7);
    PumpMessages();
    EXPECT_EQ(Count(FCA_CLOSING), 1);
}

TEST_F(FloatingPanel, AQuestionInThisProcessKeepsItsOwnTextForm) {
    // Another process left 16-bit text asked for in the shared record.
    controlInfo->textForm = 1;
    fcControlInfoMsgData_tag q = {};
    q.which = -1;
    q.textForm = 0;
    ASSERT_EQ(ApptoFC(FCM_CONTROLINFO, reinterpret_cast<long>(&q)), 1);
    EXPECT_STREQ(q.info.text, "Master") << "host text, as this request asked";
    q.textForm = 1;
    // An answer may overwrite which, as it does in the shared record, so it is set back to -1 to
    // ask the same question again.
    q.which = -1;
    ApptoFC(FCM_CONTROLINFO, reinterpret_cast<long>(&q));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(q.info.text)), L"Master");
    // The shared record outlives this test, so the 16-bit form must not stay switched on for the
    // next one.
    controlInfo->textForm = 0;
}

TEST_F(FloatingPanel, APageNumberOutsideTheTableShowsNothing) {
    // With two entries only 0 and 1 are valid, so 2 is the first number past the end and -1 the
    // last one before the start. A refused number leaves page 1 selected.
    for (int n : {-1, 2, 19, 20, 1000}) {
        settings->SetPage(n);
        EXPECT_EQ(settings->SelectedPage(), 1) << n;
    }
}

TEST_F(FloatingPanel, TheCaptionBarAnswersWhereItsMenuAndHelpButtonAre) {
    auto* caption = dynamic_cast<FCCaptionView*>(settings->GetSelPage());
    ASSERT_NE(caption, nullptr) << "the selection pane is the caption bar";
    fcControlInfoMsgData_tag q = {};
    q.question = 1;
    ASSERT_EQ(ApptoFC(FCM_CONTROLINFO, reinterpret_cast<long>(&q)), 1);
    EXPECT_EQ(q.info.x, 3);
    EXPECT_EQ(q.info.width, 15) << "the system menu is narrowed to 15 pixels";
    q.question = 2;
    ApptoFC(FCM_CONTROLINFO, reinterpret_cast<long>(&q));
    _FCRect b;
    caption->GetBounds(&b);
    // The help button is placed from the right edge, so its position follows the width of the bar:
    // with a bar 200 wide it would start at 182.
    EXPECT_EQ(q.info.x, b.width - 18);
    EXPECT_EQ(q.info.height, 14);
    q.question = 3;
    // The id here is a page index. Page 0 is the selection pane and has no tab, so page 1 is
    // compared with tab 0.
    q.info.id = 1;
    ApptoFC(FCM_CONTROLINFO, reinterpret_cast<long>(&q));
    _FCRect tab;
    settings->Tabs()->GetTabRect(0, &tab);
    EXPECT_EQ(q.info.width, tab.width);
}

TEST_F(FloatingPanel, DoubleClickingTheCaptionRollsThePanelUpAndDown) {
    FCView* caption = settings->GetSelPage();
    long full = app->panelHeight;
    _FCPoint p = {100, 5};
    caption->ConvertToWindow(&p);
    // Posting the double-click message itself avoids any dependence on the system's double-click
    // time.
    PostMessageA(panel, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PumpMessages();
    EXPECT_TRUE(settings->RolledUp());
    _FCRect t;
    settings->Tabs()->GetFrame(&t);
    // Rolled up, only the selection pane and the tabs are left, so the page's own height drops out
    // of the sum.
    EXPECT_EQ(app->panelHeight, app->selHeight + t.height);
    // The same point works again because the caption bar stays in place while the panel is rolled
    // up.
    PostMessageA(panel, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PumpMessages();
    EXPECT_FALSE(settings->RolledUp());
    EXPECT_EQ(app->panelHeight, full);
}

TEST_F(FloatingPanel, DraggingTheCaptionMovesThePanel) {
    FCView* caption = settings->GetSelPage();
    RECT before;
    GetWindowRect(panel, &before);
    _FCPoint p = {100, 5};
    caption->ConvertToWindow(&p);
    struct Step {
        // Offsets count from the point of the press, not from the step before. The panel must
        // therefore end 40 to the right and 30 down; adding up the two moves would give 50 and 35.
        UINT message;
        long dx, dy;
    } steps[] = {{WM_LBUTTONDOWN, 0, 0}, {WM_MOUSEMOVE, 10, 5}, {WM_MOUSEMOVE, 40, 30}, {WM_LBUTTONUP, 40, 30}};
    for (const Step& s : steps)
        PostMessageA(panel, s.message, s.message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x + s.dx, p.y + s.dy));
    PumpMessages();
    RECT after;
    GetWindowRect(panel, &after);
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 30);
    EXPECT_EQ(after.right - after.left, before.right - before.left) << "moved, not resized";
    EXPECT_EQ(GetCapture(), nullptr) << "the drag let the mouse go";
}

std::vector<long> objectContexts;  // contexts of the callbacks 5 the page's object got

// Notes the context and then lets Host record and answer the call, so Count works for pages with
// an object too.
int WINAPI ObjectHost(long context, int message, void* data) {
    if (message == FCA_GETPROPERTY) objectContexts.push_back(context);
    return Host(context, message, data);
}

TEST_F(FloatingPanel, APageChosenByItsTabSizesThePanelAndAnswersThroughItsObject) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    // The third entry brings its own callback and the id 33, which make up the page's object. That
    // id comes back as the context of the callbacks.
    fcPageEntry_tag three[3] = {entries[0], entries[1],
                                {self, self, 605, const_cast<char*>("Lists"), 0, ObjectHost, 33, 0}};
    fcPageListMsgData_tag list = {3, 1, three};
    ASSERT_EQ(ApptoFC(FCM_SELCHANGED, reinterpret_cast<long>(&list)), 1);
    PumpMessages();
    RECT small;
    GetClientRect(panel, &small);
    _FCRect tab;
    // Tab 1 belongs to entry 2, the page 605, as entry 0 has no tab.
    settings->Tabs()->GetTabRect(1, &tab);
    _FCPoint p = {tab.x + tab.width / 2, tab.y + tab.height / 2};
    settings->Tabs()->ConvertToWindow(&p);
    // Cleared right before the click, so that the contexts collected come from showing page 605.
    objectContexts.clear();
    PostMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageA(panel, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    PumpMessages();
    PageView* shown = settings->ShownPage();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->GetPageId(), 605);
    _FCRect page, tabs;
    shown->GetFrame(&page);
    settings->Tabs()->GetFrame(&tabs);
    RECT now;
    GetClientRect(panel, &now);
    EXPECT_EQ(now.bottom, app->selHeight + tabs.height + page.height) << "as high as the page it shows";
    EXPECT_GT(now.bottom, small.bottom);
    ASSERT_NE(shown->AppObject(), nullptr) << "the entry's object";
    EXPECT_EQ(shown->AppObject()->id, 33);
    EXPECT_EQ(app->currentObject, shown->AppObject());
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(objectContexts.empty()) << "its controls asked the object's callback";
    for (long c : objectContexts) EXPECT_EQ(c, 33);
}

TEST_F(FloatingPanel, WhileAPopUpIsOpenThePanelWorksForItsPage) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    fcPageEntry_tag two[2] = {entries[0], {self, self, 605, const_cast<char*>("Lists"), 0, ObjectHost, 33, 0}};
    fcPageListMsgData_tag list = {2, 1, two};
    ASSERT_EQ(ApptoFC(FCM_SELCHANGED, reinterpret_cast<long>(&list)), 1);
    PumpMessages();
    PageView* shown = settings->ShownPage();
    ASSERT_TRUE(shown && shown->AppObject());
    auto* colours = dynamic_cast<FCPopButton*>(settings->GetControl(72));
    ASSERT_NE(colours, nullptr);
    ClickViewAt(colours, 5, 5);
    PumpMessages();
    ASSERT_EQ(FCPopButton::thePoppedButton, colours);
    PageView* popupPage = colours->PopupPage();
    ASSERT_TRUE(popupPage && popupPage->AppObject());
    // The two objects must differ, or the checks below could not tell which page the panel is
    // working for.
    ASSERT_NE(popupPage->AppObject(), shown->AppObject());
    // WM_NULL asks for nothing, but sending it runs the panel's window procedure once, and that
    // brings currentObject up to date. The second one below does the same after the pop-up has
    // closed.
    SendMessageA(panel, WM_NULL, 0, 0);
    EXPECT_EQ(app->currentObject, popupPage->AppObject()) << "the pop-up's page is the one the message concerns";
    colours->Unpop(1);
    PumpMessages();
    SendMessageA(panel, WM_NULL, 0, 0);
    EXPECT_EQ(app->currentObject, shown->AppObject()) << "closed, the shown page is again";
}

TEST_F(FloatingPanel, ControlInformationCarriesTheGridsOfPopListsAndPoppers) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    fcPageEntry_tag two[2] = {entries[0], {self, self, 605, const_cast<char*>("Lists"), 0, nullptr, 0, 0}};
    fcPageListMsgData_tag list = {2, 1, two};
    ASSERT_EQ(ApptoFC(FCM_SELCHANGED, reinterpret_cast<long>(&list)), 1);
    struct Case {
        long id;
        long rows, columns;
        long isDocument;
    } cases[] = {{72, 3, 1, 1}, {76, 2, 2, 1}};
    for (const Case& c : cases) {
        fcControlInfoMsgData_tag q = {};
        // The request is zeroed first, so question is 0 and the id alone picks the control.
        q.info.id = c.id;
        ASSERT_EQ(ApptoFC(FCM_CONTROLINFO, reinterpret_cast<long>(&q)), 1);
        EXPECT_EQ(q.info.id, c.id);
        EXPECT_EQ(q.info.rows, c.rows) << c.id;
        EXPECT_EQ(q.info.columns, c.columns) << c.id;
        EXPECT_EQ(q.info.isDocument, c.isDocument) << c.id << ": shown in a scroll view";
        EXPECT_EQ(q.info.vScroll, 0) << c.id << ": all its rows fit";
        EXPECT_GT(q.info.cellHeight, 0) << c.id;
    }
    auto* popper = dynamic_cast<FCPopper*>(settings->GetControl(76));
    ASSERT_NE(popper, nullptr);
    fcControlInfoMsgData_tag q = {};
    q.info.id = 76;
    ApptoFC(FCM_CONTROLINFO, reinterpret_cast<long>(&q));
    _FCSize unit = popper->GetPopupGrid()->UnitSize(), gap = popper->GetPopupGrid()->GapSize();
    // A cell is reported with its gap, so it is the distance from one cell to the next and not the
    // size of the coloured part.
    EXPECT_EQ(q.info.cellWidth, unit.width + gap.width);
    EXPECT_EQ(q.info.cellHeight, unit.height + gap.height);
}

TEST_F(FloatingPanel, AControlOfTheShownPageHandsOutItsWrapper) {
    FCControl* master = settings->GetControl(5);
    ASSERT_NE(master, nullptr);
    fcControlValueMsgData_tag m = {5, 0};
    ASSERT_EQ(ApptoFC(FCM_CONTROLVALUE, reinterpret_cast<long>(&m)), 1);
    auto* w = reinterpret_cast<iPCIWindow*>(m.answer);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetView(), master) << "the check box's own wrapper";
    fcControlValueMsgData_tag again = {5, 0};
    ApptoFC(FCM_CONTROLVALUE, reinterpret_cast<long>(&again));
    EXPECT_EQ(again.answer, m.answer) << "made once";
    // The answer starts at 1234 so that the 0 expected below shows it was cleared and not just
    // left alone. The request after hiding the panel uses the same trick.
    fcControlValueMsgData_tag none = {999, 1234};
    EXPECT_EQ(ApptoFC(FCM_CONTROLVALUE, reinterpret_cast<long>(&none)), 0);
    EXPECT_EQ(none.answer, 0) << "no such control";
    ApptoFC(FCM_HIDE, 0);
    fcControlValueMsgData_tag hidden = {5, 1234};
    EXPECT_EQ(ApptoFC(FCM_CONTROLVALUE, reinterpret_cast<long>(&hidden)), 0);
    EXPECT_EQ(hidden.answer, 0) << "no page shown";
}

TEST_F(FloatingPanel, TheSystemMenusCloseEndsThePanel) {
    auto* caption = dynamic_cast<FCCaptionView*>(settings->GetSelPage());
    ASSERT_NE(caption, nullptr);
    FCSysMenu* menu = caption->SysMenu();
    calls.clear();
    Click(menu);
    ASSERT_TRUE(menu->IsPopped());
    FCListBox* list = menu->GetPopList();
    ASSERT_NE(list, nullptr);
    // Makes sure that row 1, Close, exists before it is clicked; row 0 is Move.
    ASSERT_EQ(list->GetListValue()->count, 2u);
    ClickRow(list, 1);
    PumpMessages();
    PumpMessages();
    EXPECT_FALSE(menu->IsPopped());
    EXPECT_EQ(Count(FCA_CLOSING), 1) << "Close asked the host to end the panel";
}

// Hook procedures get no pointer of the caller's choosing, so the window and the progress through
// the keys are kept in globals. The test must set both before it installs the hooks.
HWND movedPanel = nullptr;
size_t movedKeys = 0;
const WPARAM kMoveKeys[] = {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN};

// The move loop turns an arrow key into a cursor move and moves the window
// with the mouse move that follows; headless, no driver makes that mouse move,
// so it is posted once the key has moved the cursor (a marker message behind
// the key, WM_NULL, shows when), and the next key after it.
void PostNextMoveKey() {
    // The first call posts the right arrow and a marker. The next three put a mouse move in front
    // of their key, because by then the previous key has moved the cursor. The fifth call, set off
    // by the marker behind Enter, finds movedKeys at 4 and posts nothing.
    if (movedKeys == sizeof kMoveKeys / sizeof kMoveKeys[0]) return;
    if (movedKeys) PostMessageA(movedPanel, WM_MOUSEMOVE, 0, 0);
    PostMessageA(movedPanel, WM_KEYDOWN, kMoveKeys[movedKeys++], 1);
    PostMessageA(movedPanel, WM_NULL, 0, 0);
}

// WM_ENTERSIZEMOVE is sent to the window as the modal loop begins, which makes it the moment for
// the first key. Posted earlier, the key could be read by the ordinary message loop and be lost to
// the move.
LRESULT CALLBACK MoveLoopStarts(int code, WPARAM wParam, LPARAM lParam) {
    auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && m->hwnd == movedPanel && m->message == WM_ENTERSIZEMOVE) PostNextMoveKey();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The modal loop reads the queue by itself and offers each message to this hook. The marker
// showing up here means that the key before it has been handled, so the next one can follow.
LRESULT CALLBACK MoveLoopReads(int code, WPARAM wParam, LPARAM lParam) {
    const int kMoveOrSizeLoop[] = {3, 4};  // MSGF_MOVE, MSGF_SIZE (the headers lack them)
    auto* m = reinterpret_cast<const MSG*>(lParam);
    if ((code == kMoveOrSizeLoop[0] || code == kMoveOrSizeLoop[1]) && m->hwnd == movedPanel && m->message == WM_NULL) PostNextMoveKey();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Move starts the window's modal move loop, driven by keys: each arrow moves
// the panel 8 pixels, Enter ends the loop.
TEST_F(FloatingPanel, TheSystemMenusMoveMovesThePanelByTheKeys) {
    auto* caption = dynamic_cast<FCCaptionView*>(settings->GetSelPage());
    ASSERT_NE(caption, nullptr);
    FCSysMenu* menu = caption->SysMenu();
    Click(menu);
    ASSERT_TRUE(menu->IsPopped());
    FCListBox* list = menu->GetPopList();
    ASSERT_NE(list, nullptr);
    RECT before;
    GetWindowRect(panel, &before);
    // This only queues the click. The loop starts in PumpMessages below, after the globals and
    // both hooks are in place.
    ClickRow(list, 0);
    movedPanel = panel;
    movedKeys = 0;
    HHOOK starts = SetWindowsHookExA(WH_CALLWNDPROC, MoveLoopStarts, nullptr, GetCurrentThreadId());
    HHOOK reads = SetWindowsHookExA(WH_MSGFILTER, MoveLoopReads, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(starts && reads);
    // Should the loop miss the keys, Escape from another thread ends it.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // PumpMessages does not return while the modal loop runs, so only another thread can end a
    // stuck one. Keep checks that leave the function out of the stretch between here and the join:
    // destroying a std::thread that is still joinable terminates the program.
    std::thread watchdog([&] {
        if (WaitForSingleObject(done, 10000) == WAIT_TIMEOUT) PostMessageA(panel, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    PumpMessages();
    PumpMessages();
    // Setting the event wakes the watchdog early, so a good run doesn't wait out the 10 seconds.
    // The handle may be closed only after the join, as the thread still waits on it until then.
    SetEvent(done);
    watchdog.join();
    CloseHandle(done);
    UnhookWindowsHookEx(starts);
    UnhookWindowsHookEx(reads);
    EXPECT_EQ(movedKeys, 4u) << "the loop read every key";
    RECT after;
    GetWindowRect(panel, &after);
    EXPECT_FALSE(menu->IsPopped());
    // Two right arrows make 16 pixels and one down arrow makes 8.
    EXPECT_EQ(after.left - before.left, 16);
    EXPECT_EQ(after.top - before.top, 8);
    EXPECT_EQ(after.right - after.left, before.right - before.left) << "moved, not resized";
    EXPECT_EQ(GetCapture(), nullptr) << "the loop let the mouse go";
    // A taller page grows the panel where it now is.
    HINSTANCE self = GetModuleHandleA(nullptr);
    // A single entry shown at index 0, so this list has no separate selection pane.
    fcPageEntry_tag lists[1] = {{self, self, 605, const_cast<char*>("Lists"), 0, nullptr, 0, 0}};
    fcPageListMsgData_tag list605 = {1, 0, lists};
    ASSERT_EQ(ApptoFC(FCM_SELCHANGED, reinterpret_cast<long>(&list605)), 1);
    PumpMessages();
    RECT grown;
    GetWindowRect(panel, &grown);
    EXPECT_GT(grown.bottom - grown.top, after.bottom - after.top);
    EXPECT_EQ(grown.left, after.left) << "the panel stayed where it was moved";
    EXPECT_EQ(grown.top, after.top);
}

TEST_F(FloatingPanel, AltSpaceInAControlOpensTheSystemMenu) {
    auto* caption = dynamic_cast<FCCaptionView*>(settings->GetSelPage());
    ASSERT_NE(caption, nullptr);
    FCControl* master = settings->GetControl(5);
    ASSERT_NE(master, nullptr);
    ASSERT_TRUE(master->MakeFirstResponder());
    // Bit 29 of lParam says that Alt is held down, which is how Windows marks a key pressed
    // together with Alt.
    PostMessageA(panel, WM_SYSKEYDOWN, VK_SPACE, 1 << 29);
    PumpMessages();
    EXPECT_TRUE(caption->SysMenu()->IsPopped());
    // The open menu has a window of its own, so Escape is posted there and not to the panel.
    PostMessageA(caption->SysMenu()->GetPopup()->Window()->WindowHandle(), WM_KEYDOWN, VK_ESCAPE, 1);
    PumpMessages();
    PumpMessages();
    EXPECT_FALSE(caption->SysMenu()->IsPopped());
}

TEST_F(FloatingPanel, CtrlPageDownInAControlShowsTheNextPage) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    fcPageEntry_tag three[3] = {entries[0], entries[1], {self, self, 605, const_cast<char*>("Lists"), 0, nullptr, 0, 0}};
    fcPageListMsgData_tag list = {3, 1, three};
    ASSERT_EQ(ApptoFC(FCM_SELCHANGED, reinterpret_cast<long>(&list)), 1);
    FCControl* master = settings->GetControl(5);
    ASSERT_NE(master, nullptr);
    ASSERT_TRUE(master->MakeFirstResponder());
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE saved = keys[VK_CONTROL];
    // A posted key message says nothing about Ctrl, so the thread's key table is changed instead;
    // the high bit means pressed. It has to stay set until the pump has handled the key, and is
    // then restored so that later tests don't see Ctrl held.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PostMessageA(panel, WM_KEYDOWN, VK_NEXT, 1);
    PumpMessages();
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
    EXPECT_EQ(settings->SelectedPage(), 2);
    ASSERT_NE(settings->ShownPage(), nullptr);
    EXPECT_EQ(settings->ShownPage()->GetPageId(), 605);
}

TEST_F(FloatingPanel, AClickWhileAnotherThreadIsActiveBringsThePanelsOwnerForward) {
    HWND host = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
    // The owner is handed over when the panel is shown, so it is hidden first and shown again with
    // host as its owner.
    ApptoFC(FCM_HIDE, 0);
    HWND w = reinterpret_cast<HWND>(ApptoFC(FCM_SHOW, reinterpret_cast<long>(&host)));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(GetWindow(w, GW_OWNER), host);
    // Another thread's window takes the activation and keeps it while we click.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr), done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        HWND o = CreateWindowA("STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
        SetForegroundWindow(o);
        SetEvent(ready);
        // The thread keeps serving its window while it waits, looking for the end signal about
        // every 10 milliseconds, so that messages sent to the window don't hang.
        while (WaitForSingleObject(done, 10) == WAIT_TIMEOUT) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        }
        DestroyWindow(o);
    });
    WaitForSingleObject(ready, 5000);
    PumpMessages();
    // GetActiveWindow knows only the calling thread's windows, so it cannot return host while the
    // other thread holds the activation.
    bool hostWasActive = GetActiveWindow() == host;
    // Sent and not posted, because the return value is needed. The lParam carries the hit-test
    // code in its low word and the mouse message in its high word.
    LRESULT r = SendMessageA(w, WM_MOUSEACTIVATE, (WPARAM)w, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    // Read before the other thread is told to stop, since destroying its window could itself shift
    // the activation. The checks wait until the thread has been joined.
    HWND after = GetActiveWindow();
    SetEvent(done);
    other.join();
    CloseHandle(ready);
    CloseHandle(done);
    EXPECT_EQ(r, MA_NOACTIVATE) << "the panel itself is never activated";
    EXPECT_FALSE(hostWasActive);
    EXPECT_EQ(after, host);
    // Windows destroys owned windows along with their owner, so the panel is hidden before host
    // goes.
    ApptoFC(FCM_HIDE, 0);
    DestroyWindow(host);
}

TEST_F(FloatingPanel, DoubleClickingTheSystemMenuEndsThePanel) {
    auto* caption = dynamic_cast<FCCaptionView*>(settings->GetSelPage());
    ASSERT_NE(caption, nullptr);
    calls.clear();
    _FCPoint p = {5, 5};
    caption->SysMenu()->ConvertToWindow(&p);
    // No menu row is chosen here: the double click alone must lead to one FCA_CLOSING.
    PostMessageA(panel, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PumpMessages();
    PumpMessages();
    EXPECT_EQ(Count(FCA_CLOSING), 1);
}

TEST_F(FloatingPanel, APanelWindowDestroyedFromOutsideTakesItsRecordAfterwards) {
    DestroyWindow(panel);
    // The record must outlive the call, because the panel's own window procedure is still using
    // it. It is only marked with AF_DESTROYPENDING for now.
    ASSERT_EQ(fc->Apps(), app) << "not while the window's messages are handled";
    EXPECT_TRUE(app->flags & AF_DESTROYPENDING);
    // The host's loop runs on; a thread timer carries the destruction.
    for (int i = 0; i < 50 && fc->Apps(); i++) {
        Sleep(10);
        PumpMessages();
    }
    EXPECT_EQ(fc->Apps(), nullptr) << "the record is gone once the loop runs";
    EXPECT_EQ(ApptoFC(FCM_SHOW, 0), 0) << "the host is no longer registered";
}

TEST_F(FloatingPanel, ExitTellsTheHostAfterTheCurrentMessage) {
    calls.clear();
    FCAExit exit(5);
    exit.Perform();
    // Perform only queues the callback, so the host can tear the panel down later without doing so
    // underneath the behaviour that is still running.
    EXPECT_EQ(Count(FCA_CLOSING), 0) << "not yet";
    PumpMessages();
    ASSERT_EQ(Count(FCA_CLOSING), 1);
    for (const Call& c : calls) {
        if (c.message == FCA_CLOSING) {
            EXPECT_EQ(c.data, 5) << "with the control id";
        }
    }
}

}  // namespace
