// Debug documents and the shared debugger window: the pause of a script with
// the client's nested loop, commands posted to the window, the stop question.
#include "fixture.h"

#include "debuggerpane.h"
#include "ideobjects.h"

using idetest::DebugDocument;
using idetest::Sessions;
using idetest::SetScript;

namespace {

// Debugger menu commands: group 33, item n.
WPARAM DebugCommand(uint16_t item) { return MAKEWPARAM((33 << 9) | item, 0); }
// With group 33, STEP_OVER becomes command 33 * 512 + 4 = 16900 and CONTINUE becomes 16903.
enum { STEP_OVER = 4, CONTINUE = 7 };

using idetest::NewStatuses;


// The fixture's single document accounts for the use count of 1. Mode 2 marks the session as
// debugging; an edit document sets mode 1.
TEST_F(DebugDocument, TheWindowIsMadeHiddenAndNamed)
{
    char text[64] = "", cls[64] = "";
    GetWindowTextA(window, text, sizeof text);
    GetClassNameA(window, cls, sizeof cls);
    EXPECT_STREQ(text, "Script Debugger");
    EXPECT_STREQ(cls, "RV_DEBUGGER");
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(RVDebuggerRecord()->useCount, 1);
    EXPECT_EQ(RVUIGetCurrentDebugDoc(), document);
    EXPECT_EQ(RVUIGetRVESession()->documentMode, 2);
}

// The pause happens inside Click, which does not return until the nested message loop receives a
// command that lets the script go on. The command therefore has to be queued before the click;
// posted after it, it would never be reached.
TEST_F(DebugDocument, TheFirstEventPausesUntilContinue)
{
    CProgrammableObject *button = AddButton("Sub Click\nPrint one\nPrint two\nEnd Sub\n");
    size_t before = idetest::PostedStatuses().size();
    uint32_t ended = QEMMainWindowMessageCount(QEM_MSG_SCRIPT_ENDED);
    PostMessageA(window, WM_COMMAND, DebugCommand(CONTINUE), 0);
    EXPECT_EQ(Click(button), 0);
    EXPECT_EQ(NewStatuses(before), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(QEMMainWindowMessageCount(QEM_MSG_SCRIPT_ENDED), ended + 1);
    EXPECT_FALSE(IsWindowVisible(window)) << "hidden once the script has ended";
    // The first-event mark is used up by the first run. That is why the second click below needs
    // no queued command: a pause there would leave the test waiting.
    EXPECT_EQ(static_cast<RVEThread *>(document->thread)->firstEvent, 0u);

    before = idetest::PostedStatuses().size();
    EXPECT_EQ(Click(button), 0) << "later events run without pausing";
    EXPECT_EQ(NewStatuses(before), (std::vector<std::string>{"one", "two"}));
}


// True when a debugger command is still waiting in the queue.
bool CommandLeft(HWND window)
{
    // The filter runs from WM_COMMAND to WM_COMMAND, so other messages queued for the window
    // neither count nor get removed.
    MSG message;
    return PeekMessageA(&message, window, WM_COMMAND, WM_COMMAND, PM_REMOVE) != 0;
}

// Both steps are queued before the click, one for each Print line. If a step ran more than one
// line, the second command would still be in the queue at the end; if the script needed a third
// step, Click would not return.
TEST_F(DebugDocument, EachStepRunsOneLine)
{
    CProgrammableObject *button = AddButton("Sub Click\nPrint one\nPrint two\nEnd Sub\n");
    size_t before = idetest::PostedStatuses().size();
    PostMessageA(window, WM_COMMAND, DebugCommand(STEP_OVER), 0);
    PostMessageA(window, WM_COMMAND, DebugCommand(STEP_OVER), 0);
    EXPECT_EQ(Click(button), 0);
    EXPECT_EQ(NewStatuses(before), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(CommandLeft(window)) << "each step ran one line";
}

// The first Continue ends the pause at the start of the event and runs to the Stop line; the
// second runs from there to the end. Had Stop been passed over, one command would be left in the
// queue.
TEST_F(DebugDocument, ContinueStopsAgainAtAStopLine)
{
    CProgrammableObject *button = AddButton("Sub Click\nPrint one\nStop\nPrint two\nEnd Sub\n");
    size_t before = idetest::PostedStatuses().size();
    PostMessageA(window, WM_COMMAND, DebugCommand(CONTINUE), 0);
    PostMessageA(window, WM_COMMAND, DebugCommand(CONTINUE), 0);
    EXPECT_EQ(Click(button), 0);
    EXPECT_EQ(NewStatuses(before), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(CommandLeft(window)) << "one continue to the Stop, one to the end";
}

TEST_F(DebugDocument, ClosingTheWindowAsksAndStopsTheScript)
{
    CProgrammableObject *button = AddButton("Sub Click\nPrint one\nEnd Sub\n");
    size_t before = idetest::PostedStatuses().size();
    // The question comes up while Click is still running, so the watcher that answers it must be
    // in place before the click.
    testkit::BoxWatcher watcher([](const testkit::Box &) { return IDYES; });
    // Posted, not sent: the close has to arrive in the pause's message loop, when there is a
    // running script to ask about.
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(Click(button), 0);
    auto boxes = watcher.Stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Closing the Debugger will stop the script you are debugging. Do you wish to stop?");
    // The close is handled in the pause that comes before the first line, so not even "one" is
    // printed. Click still returns 0, so a stop by the user does not count as a failure of the
    // event.
    EXPECT_TRUE(NewStatuses(before).empty()) << "stopped before its first line";
    EXPECT_FALSE(IsWindowVisible(window));
}

// Command 4 of DebugScript asks the stop question once quitting has been allowed with SetQuit(1).
// The answer No gives status 0 and clears bit 0 of the flags, so the permission has to be given
// again before another quit.
TEST_F(DebugDocument, AnsweringNoKeepsTheDebuggerAndIsNoError)
{
    testkit::BoxWatcher watcher([](const testkit::Box &) { return IDNO; });
    document->debugger->SetQuit(1);
    // No script is running here; the command is given to the document directly, without the
    // window's message queue.
    EXPECT_EQ(document->DebugScript(4), 0);
    EXPECT_EQ(watcher.Stop().size(), 1u);
    EXPECT_EQ(document->debugger->debuggerFlags & 1, 0u) << "quit no longer allowed";
    EXPECT_EQ(document->DebugScript(5), 0) << "an unknown command does nothing";
}

// Runs a script that comes as a block of memory and not from an object's property. It pauses like
// any first event, so a Continue is queued for it.
TEST_F(DebugDocument, AnAgentScriptRunsUnderTheDebugger)
{
    const char script[] = "Sub Initialize\nPrint agent ran\nEnd Sub\n";
    MemHandle text = 0;
    // The block is one byte shorter than the array because the terminating null is left out; the
    // script text in it is not a C string.
    ASSERT_EQ(OSMemAlloc(0, sizeof script - 1, &text), 0);
    memcpy(OSLockObject(text), script, sizeof script - 1);
    OSUnlockObject(text);
    size_t before = idetest::PostedStatuses().size();
    PostMessageA(window, WM_COMMAND, DebugCommand(CONTINUE), 0);
    // The memory handle itself, widened to a pointer, is passed here, not the address of the
    // locked text. The test still owns the block after the run and frees it at the end.
    EXPECT_EQ(document->RunScript(reinterpret_cast<void *>((uintptr_t)text), nullptr, 0, 0), 0);
    EXPECT_EQ(NewStatuses(before), std::vector<std::string>{"agent ran"});
    EXPECT_EQ(document->GetObjectCount(), 1);
    OSMemFree(text);
}

// Both documents use one window and one record, whose use count goes from 1 to 2 and back.
// Deleting the second document must leave the window alive for the first; only the deletion of the
// last one destroys the window and clears the record and the current debug document.
TEST_F(DebugDocument, ASecondDocumentSharesTheWindowUntilBothAreGone)
{
    CRVDDocument *second = new CRVDDocument(nullptr);
    ASSERT_EQ(second->Init(501), 0);
    EXPECT_EQ(second->debugger->GethWnd(), window);
    EXPECT_EQ(RVDebuggerRecord()->useCount, 2);
    delete second;
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(RVDebuggerRecord()->useCount, 1);
    delete document;
    // The pointer is cleared because the object is gone and the fixture still holds this member.
    document = nullptr;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(RVDebuggerRecord(), nullptr);
    EXPECT_EQ(RVUIGetCurrentDebugDoc(), nullptr);
}

// The window is handed a menu and sets the state of its items. Item 0x8001 has bit 15 set and
// stays enabled although it is no debugger command. Of the two commands in group 33, number 9 is
// grayed and Continue is left usable.
TEST_F(DebugDocument, MenuItemsWithBitFifteenStayEnabled)
{
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 0x8001, "Own");
    AppendMenuA(menu, MF_STRING, (33 << 9) | 9, "Toggle");
    AppendMenuA(menu, MF_STRING, (33 << 9) | CONTINUE, "Continue");
    SendMessageA(window, 1030, (WPARAM)menu, 0);
    // GetMenuState is asked by position, so the indexes 0, 1 and 2 follow the order of the
    // AppendMenuA calls above.
    EXPECT_FALSE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED);
    DestroyMenu(menu);
}

// Uses the plain session fixture, so there is no document to show the pause in. The event must
// then end by itself: one assertion is reported, RaiseEvent returns 0, and no command is queued
// because no message loop may wait for one.
TEST_F(Sessions, APauseWithoutADebugDocumentIsReportedAndEnds)
{
    RVESession *ide = RVUIGetRVESession();
    RVIThread *thread = nullptr;
    ASSERT_EQ(ide->CreateThread(&thread), 0);
    CProgrammableObject button("Button1", 0);
    SetScript(button, "Sub Click\nPrint never\nEnd Sub\n");
    uint32_t reports = OSAssertCount();
    EXPECT_EQ(thread->RaiseEvent((uint32_t)(uintptr_t)&button, UI_EVENT_CLICK), 0);
    EXPECT_EQ(OSAssertCount(), reports + 1);
    EXPECT_EQ(idetest::LastAssert(), "0 (videthrd)");
    // The thread was created by the session directly and belongs to no document, so the test has
    // to give it back.
    ide->DestroyThread(thread);
}

} // namespace

namespace {

// Adds direct access to the debugger's lower-level pane, so that its buttons, lists and commands
// can be driven without going through the main window.
class DebuggerPane : public DebugDocument {
protected:
    void SetUp() override
    {
        DebugDocument::SetUp();
        pane = document->debugger->GetDebuggerPane();
        // The tests below use the pane without checking it; a fatal failure in SetUp keeps their
        // bodies from running with a null pointer.
        ASSERT_NE(pane, nullptr);
    }
    // Borrowed from the document's debugger; the fixture does not delete it.
    CDebuggerPaneSubprogram *pane = nullptr;
};

// The clicks are posted to the button controls, which then notify the pane as they would for a
// user. Step runs the first Print and Continue the rest, so both clicks must be used up by the
// time the event ends.
TEST_F(DebuggerPane, ButtonsStepAndContinue)
{
    CProgrammableObject *button = AddButton("Sub Click\nPrint one\nPrint two\nEnd Sub\n");
    size_t before = idetest::PostedStatuses().size();
    PostMessageA(GetDlgItem(pane->window, PANE_BUTTON_STEP_INTO), BM_CLICK, 0, 0);
    PostMessageA(GetDlgItem(pane->window, PANE_BUTTON_CONTINUE), BM_CLICK, 0, 0);
    EXPECT_EQ(Click(button), 0);
    EXPECT_EQ(NewStatuses(before), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(CommandLeft(window));
}

// The button is added first and the global object second, yet the list shows the global object at
// index 0 and the button at index 1. Right after the list is filled no object counts as selected.
TEST_F(DebuggerPane, ObjectListHoldsTheDocumentsObjectsGlobalFirst)
{
    CProgrammableObject *button = AddButton("Sub Click\nEnd Sub\n");
    document->AddScriptObject(new CProgrammableObject("Globals", 1), 1, nullptr);
    pane->InitObjectList();
    HWND combo = GetDlgItem(pane->window, PANE_OBJECTS);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    char name[32];
    SendMessageA(combo, CB_GETLBTEXT, 0, (LPARAM)name);
    EXPECT_STREQ(name, "Globals");
    EXPECT_EQ(pane->GetSelectedObject(), nullptr);
    pane->SelectObjectList(button);
    EXPECT_EQ(pane->GetSelectedObject(), button);
    EXPECT_EQ(pane->currentObject, 1);
}

TEST_F(DebuggerPane, ADebuggingManagerBindsThePaneAndItsCommands)
{
    OmbraDocManager *manager =
        static_cast<OmbraDocManager *>(RVUIGetInterfaceManager()->CreateDocumentManager(500, 0, IDE_MODE_DEBUG));
    EXPECT_EQ(pane->manager, manager);
    EXPECT_EQ(pane->paneFlags & 1, 1u);
    OmbraScriptDebugger *script = manager->debuggerPanel->scriptDebugger;
    EXPECT_EQ(script->window, pane->window);
    script->SetText("Sub Click\nPrint one\nEnd Sub");
    script->SetCurrentLine(1);
    EXPECT_FALSE(pane->CommandEnabled(9)) << "no breakpoint on the line";
    EXPECT_FALSE(pane->CommandEnabled(13)) << "no breakpoints listed";
    script->SetState(1, 4);
    EXPECT_TRUE(pane->CommandEnabled(9));
    EXPECT_TRUE(pane->CommandEnabled(10));
    EXPECT_TRUE(pane->CommonCommandEnabled(31749));
    EXPECT_EQ(pane->ProcessCommand(10), 1);
    EXPECT_EQ(script->GetState(1), 2u) << "command 10 disables a set breakpoint";
    EXPECT_EQ(pane->ProcessCommand(9), 1);
    EXPECT_EQ(script->GetState(1), 0u);
    // Command 9 has just removed the only breakpoint. ProcessCommand returns 0 for a command that
    // is not enabled, as against 1 for the two that were carried out.
    EXPECT_EQ(pane->ProcessCommand(11), 0) << "not enabled: nothing done";
    // Sends the notification that the list box would send to its parent, so no mouse input is
    // needed; the line made current earlier is still the selected one.
    SendMessageA(pane->window, WM_COMMAND, MAKEWPARAM(PANE_SCRIPT_LIST, LBN_DBLCLK), 0);
    EXPECT_EQ(script->GetState(1), 4u) << "a double click toggles the selected line";
}

} // namespace

namespace {

TEST_F(DebuggerPane, ChoosingASectionReleasesItsString)
{
    OmbraDocManager *manager =
        static_cast<OmbraDocManager *>(RVUIGetInterfaceManager()->CreateDocumentManager(500, 0, IDE_MODE_DEBUG));
    manager->EnumerateSectionItem(0, "Click", nullptr);
    RVsApiInstance *engine = RVUIGetRVESession()->instance;
    // Counted after the section was listed, so strings made by the listing do not matter. An equal
    // count afterwards shows that choosing a section leaves no engine string behind.
    uint32_t strings = RVIStringCount(engine);
    EXPECT_EQ(manager->SetCurrentSection("Click"), 1u);
    EXPECT_EQ(RVIStringCount(engine), strings);
}

TEST_F(DebugDocument, TheClientIsEnabledAgainWheneverTheDebuggerGoes)
{
    // Another window of the client, disabled while the debugger is made.
    HWND other = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // Disables the client's other windows while leaving the debugger's own usable, the state from
    // which both parts of this test start.
    QEMDisableEnableSubprograms(1, window);
    ASSERT_FALSE(IsWindowEnabled(other));
    // A run that ends on a step hides the debugger.
    CProgrammableObject *button = AddButton("Sub Click\nPrint one\nEnd Sub\n");
    // The script has a single Print line, so this one step carries it to its end, and the debugger
    // is hidden by the end of the run and not by a Continue.
    PostMessageA(window, WM_COMMAND, DebugCommand(STEP_OVER), 0);
    EXPECT_EQ(Click(button), 0);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(IsWindowEnabled(other)) << "after the run ended";
    // A debugger that goes with its document.
    QEMDisableEnableSubprograms(1, window);
    // The first part has enabled the other window again, so it was disabled anew just above;
    // otherwise the last check would pass without the deletion doing anything.
    delete document;
    document = nullptr;
    EXPECT_TRUE(IsWindowEnabled(other)) << "after the debugger went";
    DestroyWindow(other);
}

TEST_F(DebuggerPane, TheEngineChoosesSectionsThroughTheManager)
{
    CProgrammableObject *button = AddButton("Sub Click\nEnd Sub\n");
    OmbraDocManager *manager =
        static_cast<OmbraDocManager *>(RVUIGetInterfaceManager()->CreateDocumentManager(500, 0, IDE_MODE_DEBUG));
    manager->Enable(); // refills the pane's object list first
    EXPECT_EQ(SendDlgItemMessageA(pane->window, PANE_OBJECTS, CB_GETCOUNT, 0, 0), 1);
    manager->EnumerateSectionItem(0, "Click", nullptr);
    manager->EnumerateSectionItem(0, "Closing", nullptr);
    // Drops the events recorded so far, so that events[0] below comes from the two choices made
    // after this line.
    RVEIcEventClear();
    // "Clo" equals neither name. "Click" at index 0 differs in its third letter, so the prefix
    // match falls on "Closing" at index 1.
    EXPECT_EQ(manager->SetCurrentSection("Clo"), 1u);
    EXPECT_EQ(pane->currentEvent, 1) << "no exact name: the first that starts with it";
    EXPECT_EQ(manager->SetCurrentObject(button), 1u);
    EXPECT_EQ(pane->GetSelectedObject(), button);
    auto events = idetest::Events();
    ASSERT_FALSE(events.empty());
    // rfind with position 0 can only match at the start, so this checks how the event begins and
    // leaves the rest of its text open.
    EXPECT_EQ(events[0].rfind("EvSectionSetCurrent 500", 0), 0u);
}

} // namespace

namespace {

// The client delivers keys as records in its own message, to the window or to a child pane. Plain
// F6 moves the focus from pane 1002 to 1003 and, through the child, back to 1002. A result of 1
// means the key was taken, 0 that it was not.
TEST_F(DebugDocument, ClientKeyRecordsCycleTheFocusAndAStopKeyClosesAfterAsking)
{
    DebuggerRecord *record = RVDebuggerRecord();
    QEMKEYRECORD f6 = {VK_F6, 0, window, 0};
    EXPECT_EQ(SendMessageA(window, QEM_MSG_KEY, 0, (LPARAM)&f6), 1);
    EXPECT_EQ(record->focusedPane, 1003u);
    QEMKEYRECORD shifted = {VK_F6, QEM_KEY_SHIFT, window, 0};
    EXPECT_EQ(SendMessageA(window, QEM_MSG_KEY, 0, (LPARAM)&shifted), 0);
    EXPECT_EQ(record->focusedPane, 1003u) << "Shift+F6 is not the pane key";
    // A message for the pane's own window goes to TranslateChildMessage, which lets the debugger
    // see the key before the child does.
    MSG child = {record->debuggerPane->window, QEM_MSG_KEY, 0, (LPARAM)&f6, 0, {0, 0}};
    EXPECT_EQ(document->debugger->TranslateChildMessage(&child), 1);
    EXPECT_EQ(record->focusedPane, 1002u);
    testkit::BoxWatcher watcher([](const testkit::Box &) { return IDNO; });
    MSG stop = {record->debuggerPane->window, QEM_MSG_CHILD_KEY, 0, QEM_KEY_STOP, 0, {0, 0}};
    EXPECT_EQ(document->debugger->TranslateChildMessage(&stop), 1);
    auto boxes = watcher.Stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Do you wish to stop?"), std::string::npos);
    EXPECT_TRUE(IsWindow(window)) << "answered No: the window stays";
}

// The same cycle as above with ordinary WM_KEYDOWN messages: first to the window itself, then as a
// message meant for a button inside the debugger pane.
TEST_F(DebugDocument, F6MovesTheFocusBetweenThePanes)
{
    DebuggerRecord *record = RVDebuggerRecord();
    EXPECT_EQ(record->focusedPane, 1002u);
    SendMessageA(window, WM_KEYDOWN, VK_F6, 0);
    EXPECT_EQ(record->focusedPane, 1003u);
    MSG child = {GetDlgItem(record->debuggerPane->window, PANE_BUTTON_CONTINUE), WM_KEYDOWN, VK_F6, 0, 0, {0, 0}};
    EXPECT_EQ(document->debugger->TranslateChildMessage(&child), 1);
    EXPECT_EQ(record->focusedPane, 1002u);
    // With the utilities pane focused, a command it does not take falls through to the debugger pane.
    SendMessageA(window, WM_KEYDOWN, VK_F6, 0);
    EXPECT_EQ(document->debugger->CommandEnabled(9), 0);
    EXPECT_EQ(document->debugger->ProcessCommand(17), 1) << "the utilities pane's tab command";
}

} // namespace
