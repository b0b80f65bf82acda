// A script paused in the debugger, end to end through the IDE engine: the
// panes show its lines with their marks drawn, the call stack and the
// variables; a breakpoint in a called procedure stops Continue; a variable
// changed in the variables panel is what the script sees; step into and step
// over take different paths; the splitter moves the panes.
#include "fixture.h"

#include "debuggerpane.h"
#include "ideobjects.h"
#include "utilitiespane.h"

#include <functional>

using idetest::NewStatuses;
using idetest::SetScript;

namespace {

// Lines (1-based): the paused run starts before line 2.
const char kScript[] = "Sub Click\n"          // 1
                       "  Dim greeting = hi\n" // 2
                       "  Call Greet\n"       // 3
                       "  Print greeting\n"   // 4
                       "End Sub\n"            // 5
                       "Sub Greet\n"          // 6
                       "  Print in greet\n"   // 7
                       "  Print greeting\n"   // 8
                       "End Sub\n";           // 9

// The one slot for the code to run at the next timer tick. RunWhilePaused empties it, so each body
// runs once and a body may put its successor here.
std::function<void()> whilePaused;

void CALLBACK RunWhilePaused(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Windows timers repeat until they are killed, and one tick is wanted.
    KillTimer(nullptr, timer);
    std::function<void()> body;
    // The body is moved out before it runs. It may then assign whilePaused itself without
    // destroying the function that is executing.
    body.swap(whilePaused);
    if (body)
        body();
}

// Drives a script through the debugger's panes while it is paused. Raising the click does not
// return until the script has finished or been stopped, so each test hands its steps to a timer
// that fires inside the debugger's message loop. Those steps press the panes' buttons, store what
// they see in local variables and end the pause themselves; the checks mostly follow once the
// click has returned.
class Paused : public idetest::DebugDocument {
protected:
    void SetUp() override
    {
        DebugDocument::SetUp();
        SetWindowPos(GetAncestor(window, GA_ROOT), nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
        record = RVDebuggerRecord();
        pane = record->debuggerPane;
        utilities = record->utilitiesPane;
        button = new CProgrammableObject("Button1", 1);
        SetScript(*button, kScript);
        ASSERT_EQ(document->AddScriptObject(button, 0, nullptr), 0);
        // Taken last, so that NewStatuses(before) returns only what the script prints in the test.
        before = idetest::PostedStatuses().size();
    }
    // Clicks the button; `body` runs inside the debugger's nested loop while the script is paused.
    uint16_t ClickPaused(std::function<void()> body)
    {
        whilePaused = std::move(body);
        // The timer has to be running before the event is raised, because that call blocks for as
        // long as the script is paused.
        SetTimer(nullptr, 0, 10, RunWhilePaused);
        // The object's address, reduced to 32 bits, serves as its handle. The expected result of a
        // run that reaches its end is 0.
        return document->thread->RaiseEvent((uint32_t)(uintptr_t)button, UI_EVENT_CLICK);
    }
    void Press(HWND parent, int control, int code = BN_CLICKED)
    {
        // Sends what the control itself would send: its number in the low word, the notification
        // in the high word and its window as the last parameter. SendMessage returns once the pane
        // has handled it, so a test can read the new state on its next line.
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(control, code), (LPARAM)GetDlgItem(parent, control));
    }
    OmbraScriptDebugger *Script() { return pane->manager->debuggerPanel->scriptDebugger; }
    HWND Lines() { return GetDlgItem(pane->window, PANE_SCRIPT_LIST); }
    std::vector<std::string> Items(HWND combo)
    {
        std::vector<std::string> items;
        for (int i = 0, n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0); i < n; i++) {
            char text[64] = "";
            SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
            items.push_back(text);
        }
        return items;
    }
    // Every control of the panes lies inside its pane with a real size.
    void CheckLayout();
    // Sets the breakpoint of a script line (1-based) the way the user does: a double click.
    void ToggleBreakpoint(int line)
    {
        SendMessageA(Lines(), LB_SETCURSEL, line - 1, 0);
        Press(pane->window, PANE_SCRIPT_LIST, LBN_DBLCLK);
    }

    DebuggerRecord *record = nullptr;
    CDebuggerPaneSubprogram *pane = nullptr;
    CUtilitiesPaneSubprogram *utilities = nullptr;
    CProgrammableObject *button = nullptr;
    size_t before = 0;
};

TEST_F(Paused, ABreakpointInACalledProcedureShowsTheLinesMarksAndStack)
{
    std::vector<std::string> stackAtEntry, stackInGreet;
    uint16_t markInGreet = 0;
    COLORREF arrow = 0, circle = 0, plain = 0;
    int listed = 0;
    EXPECT_EQ(ClickPaused([&] {
                  listed = (int)SendMessageA(Lines(), LB_GETCOUNT, 0, 0);
                  stackAtEntry = Items(GetDlgItem(pane->window, PANE_CALLS));
                  ToggleBreakpoint(8);
                  Press(pane->window, PANE_BUTTON_CONTINUE);
                  stackInGreet = Items(GetDlgItem(pane->window, PANE_CALLS));
                  markInGreet = QEMListboxGetItemMark(pane->window, PANE_SCRIPT_LIST, 7);
                  // The marks as drawn: read the pixels of line 8's gutter back.
                  RECT item;
                  SendMessageA(Lines(), LB_GETITEMRECT, 7, (LPARAM)&item);
                  // RDW_UPDATENOW paints before the call returns, so the pixels read next show the
                  // current marks.
                  RedrawWindow(Lines(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                  HDC dc = GetDC(Lines());
                  int mid = (item.top + item.bottom) / 2, x = item.left + QEM_MARK_GUTTER / 2;
                  arrow = GetPixel(dc, x, mid);
                  // At the gutter's centre the arrow covers the circle; five pixels higher only
                  // the circle is visible. Both colours together prove that the two marks are
                  // drawn over each other.
                  circle = GetPixel(dc, x, mid - 5);
                  SendMessageA(Lines(), LB_GETITEMRECT, 6, (LPARAM)&item);
                  plain = GetPixel(dc, x, (item.top + item.bottom) / 2);
                  ReleaseDC(Lines(), dc);
                  // Lets the script finish; without this the click would not return.
                  Press(pane->window, PANE_BUTTON_CONTINUE);
              }),
              0);
    EXPECT_EQ(listed, 9) << "one list item per script line";
    EXPECT_EQ(stackAtEntry, (std::vector<std::string>{"Click (line 2)"}));
    EXPECT_EQ(stackInGreet, (std::vector<std::string>{"Greet (line 8)", "Click (line 3)"}));
    EXPECT_EQ(markInGreet, MARK_SET_TOP) << "a set breakpoint at the top of the stack";
    EXPECT_EQ(arrow, QEM_COLOR_TOP_OF_STACK);
    EXPECT_EQ(circle, QEM_COLOR_BREAKPOINT);
    EXPECT_EQ(plain, GetSysColor(COLOR_WINDOW)) << "a line without a mark";
    EXPECT_EQ(NewStatuses(before), (std::vector<std::string>{"in greet", "hi", "hi"}));
}

TEST_F(Paused, AVariableChangedInTheVariablesPanelIsWhatTheScriptSees)
{
    std::string shown;
    EXPECT_EQ(ClickPaused([&] {
                  Press(pane->window, PANE_BUTTON_STEP_OVER); // runs the Dim
                  Press(utilities->window, TAB_VARIABLES);
                  COmbraOutlineList *outline = utilities->variables->outline;
                  // The Dim has run, so exactly one variable is listed; at the start of the pause
                  // it did not exist yet.
                  ASSERT_EQ(outline->GetCount(), 1);
                  outline->SelectItem(1, 0);
                  Press(utilities->window, VAR_OUTLINE, OUTLINE_NOTIFY_CLICK);
                  HWND value = GetDlgItem(utilities->window, VAR_VALUE);
                  char text[32] = "";
                  GetWindowTextA(value, text, sizeof text);
                  shown = text;
                  SetWindowTextA(value, "changed");
                  // The field changes twice before saving, and only its final text may reach the
                  // script.
                  SetWindowTextA(value, "changed!");
                  Press(utilities->window, VAR_SAVE);
                  Press(pane->window, PANE_BUTTON_CONTINUE);
              }),
              0);
    EXPECT_EQ(shown, "hi");
    // Both prints come after the save, one in Greet and one in Click, and both show the new value.
    EXPECT_EQ(NewStatuses(before), (std::vector<std::string>{"in greet", "changed!", "changed!"}));
}

TEST_F(Paused, StepIntoAndStepOverTakeDifferentPaths)
{
    struct {
        int button;
        uint16_t topLine; // list index of the top of the stack after two steps
        size_t depth;
    } cases[] = {{PANE_BUTTON_STEP_INTO, 6, 2}, {PANE_BUTTON_STEP_OVER, 3, 1}};
    for (auto &c : cases) {
        uint16_t top = 0;
        size_t depth = 0;
        // Each case needs its own baseline, since the statuses of the earlier run stay in the
        // list.
        size_t first = idetest::PostedStatuses().size();
        EXPECT_EQ(ClickPaused([&] {
                      Press(pane->window, c.button);
                      Press(pane->window, c.button);
                      top = Script()->topLine;
                      depth = Items(GetDlgItem(pane->window, PANE_CALLS)).size();
                      Press(pane->window, PANE_BUTTON_CONTINUE);
                  }),
                  0);
        EXPECT_EQ(top, c.topLine) << "button " << c.button;
        EXPECT_EQ(depth, c.depth) << "button " << c.button;
        // The stepping changes where the script stops, not what it prints: three lines in both
        // cases.
        EXPECT_EQ(NewStatuses(first).size(), 3u);
        static_cast<RVEThread *>(document->thread)->firstEvent = 1; // pause again at the next click
    }
}

TEST_F(Paused, ChoosingACallerInTheCallStackMarksItsLine)
{
    uint16_t position = 0, mark = 0;
    EXPECT_EQ(ClickPaused([&] {
                  Press(pane->window, PANE_BUTTON_STEP_INTO);
                  Press(pane->window, PANE_BUTTON_STEP_INTO);
                  // Item 1 is the caller, below Greet at item 0. Setting the selection by message
                  // does not notify the pane, so the change is sent by hand.
                  SendDlgItemMessageA(pane->window, PANE_CALLS, CB_SETCURSEL, 1, 0);
                  Press(pane->window, PANE_CALLS, CBN_SELCHANGE);
                  position = Script()->positionLine;
                  mark = QEMListboxGetItemMark(pane->window, PANE_SCRIPT_LIST, 2);
                  Press(pane->window, PANE_BUTTON_CONTINUE);
              }),
              0);
    EXPECT_EQ(position, 2) << "Click's call of Greet";
    EXPECT_EQ(mark, MARK_POSITION);
}

TEST_F(Paused, TheBreakpointsPanelListsAndClearsBreakpoints)
{
    std::vector<std::string> listed;
    int left = -1;
    EXPECT_EQ(ClickPaused([&] {
                  ToggleBreakpoint(7);
                  Press(pane->window, PANE_BUTTON_STEP_OVER);
                  HWND list = GetDlgItem(utilities->window, BKP_LIST);
                  for (int i = 0, n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; i++) {
                      char text[64] = "";
                      SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
                      listed.push_back(text);
                  }
                  document->debugger->ProcessCommand(13); // clear all
                  left = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
                  Press(pane->window, PANE_BUTTON_CONTINUE);
              }),
              0);
    EXPECT_EQ(listed, (std::vector<std::string>{"Greet: line 7"}));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(NewStatuses(before).size(), 3u) << "the cleared breakpoint no longer stops";
}

TEST_F(Paused, TheSplitterMovesThePanes)
{
    HWND splitter = record->splitter;
    ASSERT_NE(splitter, nullptr);
    RECT client;
    GetClientRect(window, &client);
    // No script runs in this test; the window's size alone decides where the divider starts, which
    // is half the client height.
    EXPECT_EQ(SplitterGetHorzPos(splitter), client.bottom / 2);
    // Drag the divider 40 pixels up.
    int from = SplitterGetHorzPos(splitter) + SPLITTER_BAR / 2;
    // The drag begins at the middle of the bar, moves 20 pixels and is released 20 further on. The
    // result shows that the release position counts, not the last move, and that gripping the bar
    // off its top edge adds no jump.
    SendMessageA(splitter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, from));
    SendMessageA(splitter, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, from - 20));
    SendMessageA(splitter, WM_LBUTTONUP, 0, MAKELPARAM(10, from - 40));
    int position = SplitterGetHorzPos(splitter);
    EXPECT_EQ(position, client.bottom / 2 - 40);
    EXPECT_EQ(SendMessageA(window, QEM_MSG_DIVIDER, 0, 0), position);
    RECT upper, lower;
    GetWindowRect(pane->window, &upper);
    GetWindowRect(utilities->window, &lower);
    // The upper pane ends where the bar begins, and the lower one fills the rest. With a client
    // height of 400 the divider goes from 200 to 160, and the lower pane starts at 160 plus the
    // bar.
    EXPECT_EQ(upper.bottom - upper.top, position);
    EXPECT_EQ(lower.top - upper.top, position + SPLITTER_BAR);
    EXPECT_EQ(lower.bottom - upper.top, client.bottom);
    // The divider keeps its proportion when the window changes size.
    RECT frame;
    GetWindowRect(window, &frame);
    // Takes half the client height away from the window. In the same example 400 becomes 200 and
    // the divider goes from 160 to 80; the tolerance of one pixel allows for integer division.
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top - client.bottom / 2,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT smaller;
    GetClientRect(window, &smaller);
    EXPECT_NEAR(SplitterGetHorzPos(splitter), position * smaller.bottom / client.bottom, 1);
}

TEST_F(Paused, ThePanesControlsAreLaidOutInsideThem)
{
    // The layout is checked during a pause, when the debugger has its panes on show.
    EXPECT_EQ(ClickPaused([&] {
                  CheckLayout();
                  Press(pane->window, PANE_BUTTON_CONTINUE);
              }),
              0);
}

void Paused::CheckLayout()
{
    struct {
        HWND parent;
        int control;
    } controls[] = {{pane->window, PANE_SCRIPT_LIST}, {pane->window, PANE_CALLS}, {pane->window, PANE_BUTTON_STOP},
                    {utilities->window, BKP_LIST}};
    for (auto &c : controls) {
        RECT area, control;
        GetClientRect(c.parent, &area);
        HWND window = GetDlgItem(c.parent, c.control);
        ASSERT_NE(window, nullptr) << c.control;
        GetWindowRect(window, &control);
        // A null source window means screen coordinates, and the count 2 converts the rectangle's
        // two corners together. After that it can be compared with the parent's client area.
        MapWindowPoints(nullptr, c.parent, reinterpret_cast<POINT *>(&control), 2);
        EXPECT_GT(control.right - control.left, 40) << c.control;
        EXPECT_GT(control.bottom - control.top, 10) << c.control;
        EXPECT_GE(control.left, 0) << c.control;
        EXPECT_LE(control.right, area.right) << c.control;
        EXPECT_GT(control.top, 0) << c.control;
    }
    // The variables panel's outline fills the panel above its value field.
    Press(utilities->window, TAB_VARIABLES);
    RECT outline, value;
    // Both rectangles stay in screen coordinates, which is enough for comparing one with the
    // other.
    GetWindowRect(utilities->variables->outline->window, &outline);
    GetWindowRect(GetDlgItem(utilities->window, VAR_VALUE), &value);
    EXPECT_GT(outline.bottom - outline.top, 50);
    EXPECT_GT(value.top, outline.bottom);
}

// Keys the user presses on the panes' controls reach the debugger through the
// client's loop: F6 moves the focus to the other pane, Ctrl+Break stops the script.
TEST_F(Paused, KeysOnThePanesControlsReachTheDebuggerThroughTheClientsLoop)
{
    // Answers the question with yes on its own, since a modal box would otherwise hold up the
    // test, and counts the boxes for the check below.
    testkit::BoxWatcher watcher([](const testkit::Box &) { return IDYES; }); // "Do you wish to stop?"
    HWND focusAfterF6 = nullptr;
    size_t ran = 0;
    UINT_PTR fallback = 0;
    bool stillPaused = false;
    uint16_t result = ClickPaused([&] {
        HWND from = GetDlgItem(pane->window, PANE_BUTTON_CONTINUE);
        SetFocus(from);
        // Posted rather than sent, because only a queued message passes through the client's loop,
        // where the key is translated. SendMessage would go straight to the button.
        PostMessageA(from, WM_KEYDOWN, VK_F6, 0);
        // Runs once the loop has taken the key.
        whilePaused = [&, from] {
            focusAfterF6 = GetFocus();
            // VK_CANCEL is the key code Windows gives for Ctrl+Break.
            PostMessageA(from, WM_KEYDOWN, VK_CANCEL, 0);
            // Should the key not stop it, the pause still ends.
            whilePaused = [&] {
                stillPaused = true;
                Press(pane->window, PANE_BUTTON_CONTINUE);
            };
            // If the stop works, the click returns long before these three seconds are over. If
            // not, the fallback continues the script, so the test fails instead of hanging.
            fallback = SetTimer(nullptr, 0, 3000, RunWhilePaused);
        };
        // Windows delivers timer messages only when no posted message is waiting, so F6 is handled
        // before the next body runs.
        SetTimer(nullptr, 0, 10, RunWhilePaused);
    });
    // After a successful stop this timer is still running and has to go, or it would fire in a
    // later test.
    KillTimer(nullptr, fallback);
    // The unused fallback body refers to this test's local variables, so it must not outlive them.
    whilePaused = nullptr;
    EXPECT_FALSE(stillPaused) << "Ctrl+Break ends the pause";
    ran = NewStatuses(before).size();
    EXPECT_TRUE(focusAfterF6 == utilities->window || IsChild(utilities->window, focusAfterF6))
        << "F6 moves to the utilities pane";
    EXPECT_EQ(watcher.Stop().size(), 1u) << "stopping asks first";
    EXPECT_EQ(ran, 0u) << "Ctrl+Break stopped the script before it printed";
    EXPECT_FALSE(IsWindowVisible(GetAncestor(window, GA_ROOT))) << "the pause is over, status " << result;
}

} // namespace

namespace {

TEST_F(Paused, APauseInTheOlderOfTwoDocumentsIsContinuedInThatDocument)
{
    CRVDDocument *newer = new CRVDDocument(nullptr);
    ASSERT_EQ(newer->Init(701), 0);
    // Confirms the setting: the newer document is the current one, while the click goes to the
    // older. A debugger that simply took the current document would bind the wrong one.
    ASSERT_EQ(RVUIGetCurrentDebugDoc(), newer);
    CRVDDocument *paused = nullptr;
    EXPECT_EQ(ClickPaused([&] {
                  // Read during the pause, since the binding in question is the one the pane has
                  // while the script waits.
                  paused = pane->debugDocument;
                  Press(pane->window, PANE_BUTTON_CONTINUE);
              }),
              0);
    EXPECT_EQ(paused, document);
    EXPECT_EQ(NewStatuses(before), (std::vector<std::string>{"in greet", "hi", "hi"}))
        << "the older document's script ran on to its end";
    delete newer;
}

} // namespace
