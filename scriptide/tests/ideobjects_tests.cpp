// The IDE's lists and texts on real client controls: indexed lists in list
// and combo boxes, script texts in a text-edit control, the debugger's lines
// with their breakpoint and stack marks.
#include "fixture.h"
#include "ideobjects.h"

using idetest::Sessions;

namespace {

using idetest::Events;

// A window holding the controls the panes would make: list boxes 10/11,
// combo boxes 20/21, list box 30 (script lines), edit 40.
class Controls : public Sessions {
protected:
    void SetUp() override
    {
        Sessions::SetUp();
        session = RVUIGetInterfaceManager()->Session();
        // The host is never shown: the controls answer messages all the same. Being their parent,
        // it also takes them along when it is destroyed.
        host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        // For a child window the menu argument carries the control's id, by which the lists find
        // it through the host.
        for (int id : {10, 11, 30})
            CreateWindowA("LISTBOX", "", WS_CHILD | LBS_NOTIFY, 0, 0, 100, 100, host, (HMENU)(INT_PTR)id, nullptr,
                          nullptr);
        for (int id : {20, 21})
            CreateWindowA("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, host, (HMENU)(INT_PTR)id,
                          nullptr, nullptr);
        edit = TEditCreate(host, 40, 0);
        RVEIcEventClear();
    }
    // Lists and editors local to a test body are gone by now, so none of them outlives the
    // controls it was bound to.
    void TearDown() override
    {
        DestroyWindow(host);
        Sessions::TearDown();
    }
    // Turns an engine string handle into text. A handle without text becomes a visible marker,
    // since a std::string must not be built from a null pointer.
    std::string EngineText(uint32_t string)
    {
        const char *text = RVIStringText(RVUIGetRVESession()->instance, string);
        return text ? text : "<null>";
    }
    // Emptying the clipboard makes the host its owner, which has to come before setting data. Once
    // SetClipboardData has the block, the system owns it, so it is not freed here. Lines in the
    // text must end in CR LF, as CF_TEXT has them.
    bool PutOnClipboard(const char *text)
    {
        if (!OpenClipboard(host))
            return false;
        EmptyClipboard();
        HGLOBAL clip = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
        strcpy(static_cast<char *>(GlobalLock(clip)), text);
        GlobalUnlock(clip);
        SetClipboardData(CF_TEXT, clip);
        CloseClipboard();
        return true;
    }
    RVEsIntMgrSess *session = nullptr;
    HWND host = nullptr;
    HWND edit = nullptr;
};

TEST_F(Controls, ListItemsKeepTheirDataAtTheSameIndex)
{
    // The same steps run on list boxes and on combo boxes. Of each pair of ids, the first control
    // shows the texts and the second holds the data.
    for (int listBox : {1, 0}) {
        OmbraErrorList list(session, 1);
        list.SetContext(host, listBox ? 10 : 20, listBox ? 11 : 21, listBox);
        list.Clear();
        EXPECT_EQ(list.AppendItem("first\terror"), 0);
        EXPECT_EQ(list.AppendItem("second"), 1);
        EXPECT_EQ(list.InsertItem("zeroth", 0), 0);
        // The items are now "zeroth", "first error" and "second", so 123 goes to "second" and 12
        // to "zeroth".
        list.SetItemData(123, 2);
        list.SetItemData(12, 0);
        char text[32];
        list.GetItemText(1, text, sizeof text);
        EXPECT_STREQ(text, "first error") << "tabs become spaces";
        // Index 3 is one past the end and must give an empty text, not leave the old one in the
        // buffer.
        list.GetItemText(3, text, sizeof text);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(list.ItemData(2), 123u);
        // Starts at a value no search would give, so the check shows that FindItem wrote the
        // index.
        int index = -2;
        EXPECT_EQ(list.FindItem(12, &index), 1);
        EXPECT_EQ(index, 0) << "an exact match, not the first item starting with 12";
        EXPECT_EQ(list.FindItem(7, &index), 0);
        EXPECT_EQ(list.Size(), 3);
        list.ChangeItem("changed", 1);
        list.GetItemText(1, text, sizeof text);
        EXPECT_STREQ(text, "changed");
        // Both controls must lose the item together: "second" moves from index 2 to 1 and its 123
        // with it.
        list.RemoveItem(0);
        EXPECT_EQ(list.ItemData(1), 123u);
    }
}

TEST_F(Controls, InsertingSelectsExceptInStackAndBreakpointsLists)
{
    OmbraErrorList errors(session, 1);
    OmbraStackList stack(session, 1);
    OmbraBreakpointsList breakpoints(session, 1);
    struct {
        OmbraIndexedItemList *list;
        int selected;
    } cases[] = {{&errors, 1}, {&stack, 0}, {&breakpoints, 0}};
    // The three lists use the same two controls in turn, hence the Clear. With "a" selected,
    // appending "b" moves the selection to 1 in the error list and leaves it at 0 in the other
    // two.
    for (auto &c : cases) {
        c.list->SetContext(host, 10, 11, 1);
        c.list->Clear();
        c.list->AppendItem("a");
        c.list->SetCurrentItem(0);
        c.list->AppendItem("b");
        EXPECT_EQ(c.list->CurrentItem(), c.selected);
    }
    // A breakpoint item starts in state 1 without anyone setting it.
    EXPECT_EQ(breakpoints.GetState(0), 1u);
}

TEST_F(Controls, ChangeInProgressIsAFlag)
{
    OmbraBrowserList list(session, 1);
    EXPECT_EQ(list.ChangeInProgress(), 0);
    list.SetChangeInProgress(1);
    EXPECT_EQ(list.ChangeInProgress(), 1);
    list.SetChangeInProgress(0);
    EXPECT_EQ(list.ChangeInProgress(), 0);
}

TEST_F(Controls, TextsTravelBetweenEngineAndControl)
{
    OmbraScriptEditor text(session, 1);
    text.SetContext(edit);
    // Text set by the engine does not count as a user's change, and its tab arrives in the control
    // as a space.
    text.SetText("Sub Click\n\tPrint one\nEnd Sub");
    EXPECT_EQ(text.Modified(), 0);
    EXPECT_EQ(EngineText(text.Text()), "Sub Click\n Print one\nEnd Sub");
    // A line is read together with its line end.
    EXPECT_EQ(EngineText(text.GetLine(1)), " Print one\n");
    // The range counts from zero and includes both ends, so 1, 1 is the second line alone. The new
    // text has no line end, and the one in place is kept.
    text.ReplaceLines(1, 1, "  Print two", 1);
    EXPECT_EQ(text.Modified(), 1);
    EXPECT_EQ(EngineText(text.Text()), "Sub Click\n  Print two\nEnd Sub");
    text.DeleteLines(0, 0);
    EXPECT_EQ(EngineText(text.Text()), "  Print two\nEnd Sub");
    text.SetCursor(1, 2);
    // Start values that differ from the expected ones show that both are written.
    uint16_t line = 9, column = 9;
    text.GetCursor(&line, &column);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(text.SelText(), 0u) << "nothing selected";
    // The inserted text stays selected, which is why SelText gives it back.
    text.SetSelText("X\nY");
    EXPECT_EQ(EngineText(text.SelText()), "X\nY");
    EXPECT_EQ(text.ReadOnly(), 0);
    EXPECT_EQ(text.TabSize(), 8);
    // The pad is bound to no control and still knows that it is read-only.
    OmbraScratchPad pad(session, 1);
    EXPECT_EQ(pad.ReadOnly(), 1);
}

TEST_F(Controls, EditorEditsBecomeEngineEvents)
{
    OmbraScriptEditor text(session, 1);
    text.SetContext(edit);
    text.SetText("Sub Click\nPrint one\n\nEnd Sub");
    text.SetCursor(1, 5);
    text.OnLineSplit();
    text.SetCursor(2, 0);
    text.OnLineJoin(); // on an empty line: the line goes
    text.SetCursor(1, 0);
    text.OnLineJoin(); // at the start of a line: joined with the one above
    text.SetCursor(1, 3);
    text.OnLineJoinDel(); // inside a line: joined with the one below
    text.SetCursor(3, 2);
    text.OnLineJoinDel(); // on the last line: nothing
    text.SetModified(1);
    text.FlushChanges();
    text.FlushChanges();
    EXPECT_EQ(Events(), (std::vector<std::string>{"EvSplitLine 1 [Print] [ one]", "EvDeleteLines 2 2",
                                                  "EvJoinLines 0 [Sub Click] [Print one]",
                                                  "EvJoinLines 1 [Print one] []", "EvModifyLine 3 [End Sub]"}));
    EXPECT_EQ(text.Modified(), 0);
}

// What the user types in the editor's control reaches the engine as the edit it makes.
TEST_F(Controls, KeysTypedInTheEditorsControlBecomeEngineEvents)
{
    // One message to the control. Sent messages bypass TranslateMessage, so a key that yields a
    // character needs its WM_CHAR listed as well.
    struct Key {
        UINT message;
        WPARAM key;
    };
    const Key enter[] = {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}}, back[] = {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, '\b'}},
              del[] = {{WM_KEYDOWN, VK_DELETE}}, typeThenDown[] = {{WM_CHAR, 'x'}, {WM_KEYDOWN, VK_DOWN}},
              paste[] = {{WM_PASTE, 0}};
    // Each case starts from the same four lines with the cursor at the given place. In the paste
    // case "Print" joins the first pasted line, and the rest of the old line, " one", is passed
    // apart as the tail that follows the last pasted line.
    struct {
        const char *name;
        uint16_t line, column;
        std::vector<Key> keys;
        std::vector<std::string> events;
        const char *after; // the control's text, lines ended by "|"
    } cases[] = {
        {"Enter splits the line", 1, 5, {enter[0], enter[1]}, {"EvSplitLine 1 [Print] [ one]"},
         "Sub Click|Print| one|Print two|End Sub"},
        {"Backspace at a line's start joins it to the one above", 2, 0, {back[0], back[1]},
         {"EvJoinLines 1 [Print one] [Print two]"}, "Sub Click|Print onePrint two|End Sub"},
        {"Delete at a line's end joins the one below", 1, 9, {del[0]}, {"EvJoinLines 1 [Print one] [Print two]"},
         "Sub Click|Print onePrint two|End Sub"},
        {"Delete inside a line is a change of the line", 1, 0, {del[0]}, {}, "Sub Click|rint one|Print two|End Sub"},
        {"a typed line is told when the cursor leaves it", 1, 9, {typeThenDown[0], typeThenDown[1]},
         {"EvModifyLine 1 [Print onex]"}, "Sub Click|Print onex|Print two|End Sub"},
        {"a pasted block replaces the lines", 1, 5, {paste[0]}, {"EvReplaceLines 1 1 [PrintBeep\nBeep] [ one]"},
         "Sub Click|PrintBeep|Beep one|Print two|End Sub"},
    };
    ASSERT_TRUE(PutOnClipboard("Beep\r\nBeep"));
    for (auto &c : cases) {
        // A new editor for each case: the one before has let go of the control at the end of its
        // round, and SetText replaces what it left.
        OmbraScriptEditor text(session, 1);
        text.SetContext(edit);
        text.SetText("Sub Click\nPrint one\nPrint two\nEnd Sub");
        text.SetCursor(c.line, c.column);
        // Cleared after the setup, so just the keys' events are compared.
        RVEIcEventClear();
        for (const Key &k : c.keys)
            SendMessageA(edit, k.message, k.key, 0);
        EXPECT_EQ(Events(), c.events) << c.name;
        char shown[128] = "";
        GetWindowTextA(edit, shown, sizeof shown);
        std::string lines;
        for (const char *p = shown; *p; p++)
            if (*p != '\n')
                lines += *p == '\r' ? '|' : *p;
        EXPECT_EQ(lines, c.after) << c.name;
    }
    // Let go, the control tells nothing more.
    {
        // The editor lives only inside these braces. Its end is what unbinds the control before
        // the key below.
        OmbraScriptEditor text(session, 1);
        text.SetContext(edit);
    }
    RVEIcEventClear();
    SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(Events().empty());
}

TEST_F(Controls, AChangedItemKeepsItsDataAndAFailedInsertLeavesNoData)
{
    OmbraErrorList list(session, 1);
    list.SetContext(host, 10, 11, 1);
    list.Clear();
    list.AppendItem("first");
    list.SetItemData(42, 0);
    list.ChangeItem("renamed", 0);
    EXPECT_EQ(list.ItemData(0), 42u);
    // An insert the visible list refuses (past its end) takes its data item away again.
    list.Clear();
    // Puts an item into the data list behind the list's back, so it holds one and the visible list
    // none. Index 1 then suits the data list but lies past the end of the visible one, and the
    // count must come back to 1.
    SendDlgItemMessageA(host, 11, LB_ADDSTRING, 0, (LPARAM) "7");
    EXPECT_EQ(list.InsertItem("refused", 1), -1);
    EXPECT_EQ(SendDlgItemMessageA(host, 11, LB_GETCOUNT, 0, 0), 1);
}

TEST_F(Controls, EditorEventsReleaseTheirStrings)
{
    OmbraScriptEditor text(session, 1);
    text.SetContext(edit);
    text.SetText("Sub Click\nPrint one\nPrint two\nEnd Sub");
    RVsApiInstance *engine = RVUIGetRVESession()->instance;
    // Counted after the text is set, so the strings of the setup are not held against the events.
    uint32_t strings = RVIStringCount(engine);
    // Repeated so that even one string kept per event would show as a difference of 100. The split
    // leaves the text alone, so each round meets the same line.
    for (int i = 0; i < 100; i++) {
        text.SetCursor(1, 5);
        text.OnLineSplit();
    }
    text.SetCursor(1, 3);
    text.OnLineJoinDel();
    text.SetCursor(2, 3);
    text.OnLineJoin();
    text.SetModified(1);
    text.FlushChanges();
    EXPECT_EQ(RVIStringCount(engine), strings);
}

TEST_F(Controls, AMultiLinePasteReplacesTheSelectedLines)
{
    OmbraScriptEditor text(session, 1);
    text.SetContext(edit);
    text.SetText("Sub Click\nPrint one\nPrint two\nEnd Sub");
    ASSERT_TRUE(PutOnClipboard("Beep\r\nBeep"));
    // "Print one" from column 6 to "Print two" column 6 is selected (offsets count one end per line).
    TEditSetSelection(edit, 10 + 6, 20 + 6);
    RVsApiInstance *engine = RVUIGetRVESession()->instance;
    uint32_t strings = RVIStringCount(engine);
    EXPECT_EQ(text.OnMultiLinePaste(), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"EvReplaceLines 1 2 [Print Beep\nBeep] [two]"}));
    EXPECT_EQ(RVIStringCount(engine), strings);
}

TEST_F(Controls, ReplacingWithinOneLineSendsNothing)
{
    OmbraScriptEditor text(session, 1);
    text.SetContext(edit);
    text.SetText("abc\ndef\nghi");
    // Both ends lie in "abc", so no whole line goes and the call returns 0.
    TEditSetSelection(edit, 1, 2);
    EXPECT_EQ(text.OnReplaceText(), 0);
    EXPECT_TRUE(Events().empty());
    TEditSetSelection(edit, 1, 9);
    text.OnReplaceText();
    EXPECT_EQ(Events(), std::vector<std::string>{"EvDeleteLines 0 1"});
}

class ScriptLines : public Controls {
protected:
    void SetUp() override
    {
        Controls::SetUp();
        debugger = new OmbraScriptDebugger(session, 1);
        debugger->SetupContext(host, 30);
        debugger->SetText("Sub Click\n\nPrint one\nEnd Sub\n");
    }
    // The debugger has to go before the base class destroys the window that holds its list.
    void TearDown() override
    {
        delete debugger;
        Controls::TearDown();
    }
    uint16_t Mark(int line) { return QEMListboxGetItemMark(host, 30, line); }
    OmbraScriptDebugger *debugger = nullptr;
};

TEST_F(ScriptLines, OneItemPerLineEmptyLinesIncluded)
{
    // The line end closing the text adds no fifth item. As the empty line keeps its item, an
    // item's index is its line number, and breakpoints rely on that.
    EXPECT_EQ(SendDlgItemMessageA(host, 30, LB_GETCOUNT, 0, 0), 4);
    char text[32];
    SendDlgItemMessageA(host, 30, LB_GETTEXT, 2, (LPARAM)text);
    EXPECT_STREQ(text, "Print one");
    EXPECT_EQ(debugger->ReadOnly(), 1);
}

TEST_F(ScriptLines, ToggleGoesSetDisabledNone)
{
    uint16_t expected[] = {MARK_SET, MARK_DISABLED, 0};
    for (uint16_t mark : expected) {
        debugger->OnToggleBreakpoint(2);
        EXPECT_EQ(Mark(2), mark);
    }
    EXPECT_EQ(debugger->GetState(2), 0u);
    EXPECT_EQ(debugger->GetState(9), 0u);
}

TEST_F(ScriptLines, StackMarksFollowTheBreakpointState)
{
    // State 2 is a disabled breakpoint and state 4 a set one. A line's mark combines that state
    // with whether it is the top of the stack, so changing one must keep the other.
    debugger->SetState(1, 2);
    EXPECT_EQ(Mark(1), MARK_DISABLED);
    debugger->SetTopOfStackLine(1);
    EXPECT_EQ(Mark(1), MARK_DISABLED_TOP);
    EXPECT_EQ(debugger->CurrentLine(), 1);
    // There is one top line at a time, so moving it also has to redraw the line it leaves.
    debugger->SetTopOfStackLine(2);
    EXPECT_EQ(Mark(1), MARK_DISABLED) << "back to its plain mark";
    EXPECT_EQ(Mark(2), MARK_TOP);
    debugger->SetStackPositionLine(3);
    EXPECT_EQ(Mark(3), MARK_POSITION);
    // The line is still the top of the stack, so it gets the combined mark and not the plain one.
    debugger->SetState(2, 4);
    EXPECT_EQ(Mark(2), MARK_SET_TOP);
    debugger->ClearTopOfStackLine();
    EXPECT_EQ(Mark(2), MARK_SET);
    // 0xFFFF stands for no top line, as 0 is a valid line.
    EXPECT_EQ(debugger->topLine, 0xFFFF);
    debugger->SetBreakpoint(3, 7);
    EXPECT_EQ(Mark(3), MARK_POSITION) << "unknown states change nothing";
    debugger->ClearBreakpoints();
    for (int line = 0; line < 4; line++)
        EXPECT_EQ(Mark(line), 0);
}

// The lists and texts exist as soon as the manager is created, before a window is bound, and the
// mode decides which panels are looked at here.
TEST_F(Sessions, PanelsBindTheirChildren)
{
    OmbraIM *manager = RVUIGetInterfaceManager();
    OmbraDocManager *debug = static_cast<OmbraDocManager *>(manager->CreateDocumentManager(3, 0, IDE_MODE_DEBUG));
    ASSERT_NE(debug->debuggerPanel->ScriptDebugger(), nullptr);
    ASSERT_NE(debug->debuggerPanel->StackList(), nullptr);
    ASSERT_NE(debug->breakpointsPanel->BreakpointsList(), nullptr);
    ASSERT_NE(debug->scratchPadPanel->ScratchPad(), nullptr);
    HWND host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The host has no children with these ids: binding just records them. The last argument, 0,
    // says the stack's controls are combo boxes, so the list box flag must stay clear.
    debug->debuggerPanel->SetContext(host, 106, 109, 110, 0);
    EXPECT_EQ(debug->debuggerPanel->scriptDebugger->listId, 106);
    EXPECT_EQ(debug->debuggerPanel->stackList->dataId, 110);
    EXPECT_EQ(debug->debuggerPanel->stackList->flags & LIST_IS_LISTBOX, 0);
    DestroyWindow(host);
    OmbraDocManager *edit = static_cast<OmbraDocManager *>(manager->CreateDocumentManager(4, 0, IDE_MODE_EDIT));
    EXPECT_NE(edit->editorPanel->ScriptEditor(), nullptr);
    EXPECT_NE(edit->editorPanel->ErrorList(), nullptr);
    EXPECT_NE(edit->browserPanel->BrowserList(), nullptr);
}

} // namespace
