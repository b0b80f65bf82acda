// The utilities pane of the debugger window: tabs, the breakpoints commands,
// the output's Clear All and Copy, the variables' value with save and undo.
#include "fixture.h"

#include "ideobjects.h"
#include "utilitiespane.h"

using idetest::Events;
using idetest::Sessions;

namespace {

class UtilitiesPane : public Sessions {
protected:
    // The base class must start the sessions first, because the interface manager used here comes
    // from them. Document and manager share the id 600, and the check on pane->manager confirms
    // that the pane was joined to this manager.
    void SetUp() override
    {
        Sessions::SetUp();
        document = new CRVDDocument(nullptr);
        ASSERT_EQ(document->Init(600), 0);
        manager = static_cast<OmbraDocManager *>(
            RVUIGetInterfaceManager()->CreateDocumentManager(600, 0, IDE_MODE_DEBUG));
        pane = document->debugger->GetUtilitiesPane();
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->manager, manager);
        // Drops the events recorded during setup, so tests can compare the whole event list
        // exactly.
        RVEIcEventClear();
    }
    void TearDown() override
    {
        // The document goes while the sessions are still running; the base class ends them
        // afterwards.
        delete document;
        Sessions::TearDown();
    }
    // Sends what a real button click sends its parent. SendMessageA returns only after the pane
    // has handled it, so tests can check the outcome at once.
    void ClickTab(uint16_t tab) { SendMessageA(pane->window, WM_COMMAND, MAKEWPARAM(tab, BN_CLICKED), 0); }
    void Notify(uint16_t control, uint16_t code)
    {
        SendMessageA(pane->window, WM_COMMAND, MAKEWPARAM(control, code), 0);
    }
    // Shows the variables panel with one editable variable chosen; its value field.
    HWND ChooseVariable(const char *name, const char *value)
    {
        ClickTab(TAB_VARIABLES);
        variables = manager->variablesPanel->variablesOutline;
        // The item goes into the model first, and Invalidate then brings it to the outline, so
        // that there is a row to select. The click notification is sent by hand after the
        // selection and makes the pane load the value field.
        variables->AddModelItem(0, 0, name, value, OUTLINE_EDITABLE);
        variables->Invalidate(1);
        pane->variables->outline->SelectItem(1, 0);
        Notify(VAR_OUTLINE, OUTLINE_NOTIFY_CLICK);
        return GetDlgItem(pane->window, VAR_VALUE);
    }
    // TearDown deletes only the document. variables stays null until ChooseVariable sets it.
    CRVDDocument *document = nullptr;
    OmbraDocManager *manager = nullptr;
    CUtilitiesPaneSubprogram *pane = nullptr;
    OmbraVariablesOutline *variables = nullptr;
};

TEST_F(UtilitiesPane, TabsSwitchPanelsOnce)
{
    EXPECT_EQ(pane->current, pane->breakpoints);
    ClickTab(TAB_VARIABLES);
    ClickTab(TAB_VARIABLES);
    EXPECT_EQ(pane->current, pane->variables);
    EXPECT_EQ(pane->switches, 1u) << "clicking the selected tab again makes no switch";
    // Command 17 stands for the variables tab, which is already current: the command counts as
    // handled, yet the switch count stays at 1. Command 18 then moves on to the output.
    EXPECT_EQ(pane->ProcessCommand(17), 1);
    EXPECT_EQ(pane->switches, 1u);
    EXPECT_EQ(pane->ProcessCommand(18), 1);
    EXPECT_EQ(pane->current, pane->output);
    EXPECT_TRUE(pane->CommandEnabled(16));
}

TEST_F(UtilitiesPane, BreakpointCommandsNeedListedBreakpoints)
{
    OmbraBreakpointsList *list = manager->breakpointsPanel->breakpointsList;
    EXPECT_EQ(list->window, pane->window);
    // Command 13 needs at least one listed breakpoint, whereas command 9 needs a selected one. Two
    // appended items therefore enable the first but not the second.
    EXPECT_FALSE(pane->CommandEnabled(13));
    list->AppendItem("Click: line 2");
    list->AppendItem("Click: line 4");
    EXPECT_TRUE(pane->CommandEnabled(13));
    EXPECT_FALSE(pane->CommandEnabled(9)) << "nothing selected: inserting does not select here";
    for (uint16_t command : {13, 14, 15})
        EXPECT_EQ(pane->ProcessCommand(command), 1);
    list->SetCurrentItem(1);
    // Commands 13 to 15 have recorded events of their own, which must go before the single event
    // of the next command is compared.
    RVEIcEventClear();
    EXPECT_EQ(pane->ProcessCommonCommand(31749), 1);
    EXPECT_EQ(Events(), std::vector<std::string>{"EvBreakpointSetAction 1 1"});
}

TEST_F(UtilitiesPane, BreakpointSetAllActionsReachTheManager)
{
    manager->breakpointsPanel->breakpointsList->AppendItem("line");
    pane->ProcessCommand(13);
    pane->ProcessCommand(14);
    pane->ProcessCommand(15);
    // Commands 13, 14 and 15 arrive as actions 1, 2 and 4 for document 600, in the order they were
    // given. The exact comparison also shows that appending an item records no event.
    EXPECT_EQ(Events(), (std::vector<std::string>{"EvBreakpointSetAll 600 1", "EvBreakpointSetAll 600 2",
                                                  "EvBreakpointSetAll 600 4"}));
}

TEST_F(UtilitiesPane, OutputClearAllIsDisabledAgainAfterClearing)
{
    ClickTab(TAB_OUTPUT);
    OmbraScratchPad *pad = manager->scratchPadPanel->scratchPad;
    HWND text = GetDlgItem(pane->window, OUTPUT_TEXT);
    ASSERT_EQ(pad->edit, text);
    pad->SetText("one\ntwo");
    // The change notice is sent explicitly, so the button states do not depend on SetText raising
    // one itself.
    Notify(OUTPUT_TEXT, EN_CHANGE);
    HWND clear = GetDlgItem(pane->window, OUTPUT_CLEAR);
    EXPECT_TRUE(IsWindowEnabled(clear));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(pane->window, OUTPUT_COPY))) << "nothing selected";
    Notify(OUTPUT_CLEAR, BN_CLICKED);
    EXPECT_EQ(GetWindowTextLengthA(text), 0);
    EXPECT_FALSE(IsWindowEnabled(clear));
    EXPECT_FALSE(pane->CommonCommandEnabled(31750)) << "nothing to select";
}

TEST_F(UtilitiesPane, UndoRestoresTheValueShownWhenTheItemWasChosen)
{
    HWND value = ChooseVariable("count", "3");
    char text[32];
    GetWindowTextA(value, text, sizeof text);
    EXPECT_STREQ(text, "3");
    // Two edits follow each other, 3 to 4 to 42, and a single undo returns to 3. The undo value is
    // therefore taken when the variable is chosen, not at each change.
    SetWindowTextA(value, "4"); // the edit reports each change
    SetWindowTextA(value, "42");
    EXPECT_TRUE(pane->variables->canUndo);
    Notify(VAR_UNDO, BN_CLICKED);
    GetWindowTextA(value, text, sizeof text);
    EXPECT_STREQ(text, "3");
    EXPECT_FALSE(pane->variables->canUndo);
    SetWindowTextA(value, "7");
    Notify(VAR_SAVE, BN_CLICKED);
    // Save writes the field to the outline's model, which is where the stored value is checked.
    EXPECT_STREQ(variables->FindModelItem(0, 1)->value, "7");
}

TEST_F(UtilitiesPane, EnterInTheValueFieldStoresTheValue)
{
    HWND value = ChooseVariable("count", "3");
    SetWindowTextA(value, "12");
    EXPECT_TRUE(pane->variables->canUndo);
    // The key goes to the edit field itself, not to the pane. It must store the value as Save
    // does, and must not be entered into the text.
    SendMessageA(value, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_STREQ(variables->FindModelItem(0, 1)->value, "12");
    EXPECT_FALSE(pane->variables->canUndo) << "a stored value has nothing to undo";
    char text[32];
    GetWindowTextA(value, text, sizeof text);
    EXPECT_STREQ(text, "12") << "Enter is no line break in the field";
}

TEST_F(UtilitiesPane, EachPanelWindowHoldsItsContextBlock)
{
    // This has to come before the table, which copies the outline's window handle when it is
    // built.
    ClickTab(TAB_VARIABLES); // the variables panel is laid out with its outline
    const struct {
        CUtilPanel *panel;
        HWND outline;
    } cases[] = {
        {pane->breakpoints, nullptr},
        {pane->variables, pane->variables->outline->window},
        {pane->output, nullptr},
    };
    for (const auto &c : cases) {
        ASSERT_NE(c.panel->window, nullptr);
        // Each panel window keeps a pointer to its context at offset 0 of its extra window bytes,
        // so the window class must reserve room for it. In the context, pane is a window handle
        // but panel is the object.
        PanelContext *context = reinterpret_cast<PanelContext *>(GetWindowLongPtrA(c.panel->window, 0));
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->manager, manager);
        EXPECT_EQ(context->pane, pane->window);
        EXPECT_EQ(context->panel, c.panel);
        EXPECT_EQ(context->outline, c.outline);
    }
}

} // namespace

namespace {

TEST_F(UtilitiesPane, TheOutputAnswersForItsCopyButtonAndTab)
{
    ClickTab(TAB_OUTPUT);
    struct {
        uint16_t control;
        uint16_t marked;
    } cases[] = {{OUTPUT_COPY, 1}, {TAB_OUTPUT, 1}, {OUTPUT_CLEAR, 0}, {TAB_VARIABLES, 0}};
    for (auto &c : cases) {
        // marked starts at 0 and the pane sets it to 1 for controls that belong to the marked
        // state. The record can live on the stack because the message is handled before
        // SendMessageA returns.
        QEMMARKRECORD record = {c.control, 0};
        SendMessageA(pane->window, QEM_MSG_MARK, 0, (LPARAM)&record);
        EXPECT_EQ(record.marked, c.marked) << c.control;
    }
    // Copy follows the text's selection.
    manager->scratchPadPanel->scratchPad->SetText("one");
    HWND text = GetDlgItem(pane->window, OUTPUT_TEXT);
    EXPECT_FALSE(pane->CommonCommandEnabled(31746));
    // Selects the first two characters, "on". Copy becomes enabled without any notification being
    // sent by the test.
    SendMessageA(text, EM_SETSEL, 0, 2);
    EXPECT_TRUE(pane->CommonCommandEnabled(31746));
}

} // namespace
