// Outlines over the outline control: enumeration into the right places,
// expanding and collapsing, tab stops, help topics, pasting and variables.
#include "fixture.h"
#include "ideobjects.h"

using idetest::Events;
using idetest::Sessions;

namespace {

// Builds one small tree of model items and shows it in a real outline control inside a hidden host
// window. The model is complete from the start, while the control holds only the entries expanded
// so far, so tests compare the two after each step. Control indexes start at 1, and handle 0 means
// the root when it is given as a parent and a leaf when it is given as an item's own handle.
class Outline : public Sessions {
protected:
    void SetUp() override
    {
        Sessions::SetUp();
        session = RVUIGetInterfaceManager()->Session();
        host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
        control = new COmbraOutlineList(0);
        ASSERT_NE(control->Create(host, 102), nullptr);
        outline = new OmbraBrowserOutline(session, 1);
        // Globals (handle 10) holds My Sub (20, a container) and x (a leaf); My Sub holds y; Classes (30).
        outline->AddModelItem(0, 10, "Globals", "", 0);
        outline->AddModelItem(0, 30, "Classes", "", 0);
        outline->AddModelItem(10, 20, "My Sub", "Call MySub", OUTLINE_PASTABLE);
        outline->AddModelItem(10, 0, "x", "x", OUTLINE_PASTABLE | OUTLINE_EDITABLE);
        outline->AddModelItem(20, 0, "y", "y", 0);
        // Both directions are linked before any test calls Invalidate: the outline fills the
        // control, and the control asks the outline about its entries.
        outline->SetContext(control);
        control->SetContext(outline, nullptr);
    }
    void TearDown() override
    {
        // The outline goes first because it points at the control, and the host window goes last
        // because the control's window is its child.
        delete outline;
        delete control;
        DestroyWindow(host);
        Sessions::TearDown();
    }
    // The texts of the control's items in order, indented by level.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> shown;
        for (uint16_t i = 1; i <= control->GetCount(); i++) {
            OutlineEntry *entry = outline->EntryAt(i);
            unsigned position = 0;
            // An entry is traced back to the model by its parent's handle and its position under
            // that parent. An entry with no model item shows as "?", which makes the comparison
            // fail visibly.
            uint32_t parent = outline->FindParent(entry, &position);
            RVEIcClOutline::ModelItem *item = outline->FindModelItem(parent, position);
            shown.push_back(std::string(entry->level * 2, ' ') + (item ? item->text : "?"));
        }
        return shown;
    }
    void Expand(uint16_t index)
    {
        // Selects the entry first, as a click would; the tests then check that the selection
        // survives the inserted lines.
        control->SelectItem(index, 0);
        outline->OnExpandCollapse(index);
    }
    RVEsIntMgrSess *session = nullptr;
    HWND host = nullptr;
    COmbraOutlineList *control = nullptr;
    OmbraBrowserOutline *outline = nullptr;
};

TEST_F(Outline, RefillShowsTheRootAndExpandingInsertsChildrenInPlace)
{
    // Refilling asks only for the children of handle 0, so Globals and Classes appear and nothing
    // below them.
    outline->Invalidate(1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Globals", "Classes"}));
    EXPECT_EQ(outline->count, control->GetCount());
    Expand(1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Globals", "  My Sub", "  x", "Classes"}));
    EXPECT_EQ(control->GetSelection(), 1) << "the expanded entry stays selected";
    Expand(2);
    // The child y goes directly behind its parent at index 2, pushing x to 4 and Classes to 5. It
    // sits at level 2, hence four spaces.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Globals", "  My Sub", "    y", "  x", "Classes"}));
}

TEST_F(Outline, CollapsingRemovesEverythingDeeperUpToTheNextSibling)
{
    outline->Invalidate(1);
    Expand(1);
    Expand(2);
    // The same call on an entry already expanded collapses it. Entries 2 to 4 have levels 1, 2 and
    // 1, all deeper than Globals, so they go; Classes at level 0 ends the removal.
    Expand(1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Globals", "Classes"}));
    EXPECT_EQ(outline->EntryAt(1)->state & OUTLINE_EXPANDED, 0u);
    EXPECT_EQ(outline->count, 2);
    // Expanding again after a collapse would expose entries left over in only one of the two
    // lists, so the assertion count must not move.
    uint32_t reports = OSAssertCount();
    Expand(1);
    EXPECT_EQ(OSAssertCount(), reports) << "queue and control stay in step";
}

TEST_F(Outline, ALeafWithoutHandleDoesNotExpand)
{
    outline->Invalidate(1);
    Expand(1);
    RVEIcEventClear();
    // Entry 3 is x, whose handle is 0. No event at all means the engine was not even asked for
    // children.
    Expand(3);
    EXPECT_TRUE(Events().empty());
}

TEST_F(Outline, TabStopsStopAtTwenty)
{
    EXPECT_EQ(outline->ClearTabStops(), 0);
    // The stops are 10, 20 and so on up to 210. The twentieth, 200, is kept and the twenty-first
    // is dropped, so reading position 21 gives 0.
    for (unsigned i = 1; i <= 21; i++)
        outline->AddTabStop(i * 10);
    EXPECT_EQ(outline->TabCount(), 20);
    EXPECT_EQ(outline->TabValue(20), 200u);
    EXPECT_EQ(outline->TabValue(21), 0u);
    outline->ClearTabStops();
    EXPECT_EQ(outline->TabCount(), 0);
}

TEST_F(Outline, HelpTopicJoinsThePathWithUnderscoresInsideTexts)
{
    outline->Invalidate(1);
    Expand(1);
    control->SelectItem(2, 0);
    char topic[64];
    uint16_t length = 0;
    outline->GetHelpTopic(nullptr, topic, sizeof topic, &length);
    EXPECT_STREQ(topic, "Globals My_Sub");
    // Seven characters for Globals, one space between the levels and six for My_Sub make 14; the
    // terminator is not counted.
    EXPECT_EQ(length, 14);
    // With room for 10, "Globals " uses 8 and My_Sub cannot fit in the rest. It is left out whole
    // rather than cut, and the separator already written stays.
    outline->GetHelpTopic(nullptr, topic, 10, &length);
    EXPECT_STREQ(topic, "Globals ") << "a text that does not fit ends the topic";
    // Index 0xFFFF selects nothing, and without a selected entry the topic is empty.
    control->SelectItem(0xFFFF, 0);
    outline->GetHelpTopic(nullptr, topic, sizeof topic, &length);
    EXPECT_EQ(length, 0);
}

TEST_F(Outline, PastableAndEditableEntries)
{
    outline->Invalidate(1);
    Expand(1);
    // Entry 1 has no flags, entry 2 is pastable only, and entry 3 is both pastable and editable.
    // Indexes 0 and 0xFFFF name no entry and must answer no instead of reading outside the list.
    EXPECT_FALSE(control->CanPaste(1));
    EXPECT_TRUE(control->CanPaste(2));
    EXPECT_FALSE(control->CanEdit(2));
    EXPECT_TRUE(control->CanEdit(3));
    EXPECT_FALSE(control->CanPaste(0));
    EXPECT_FALSE(control->CanPaste(0xFFFF));
}

TEST_F(Outline, SelectingAnItemInvertsItsTextNotItsIndent)
{
    // GetPixel can read only visible parts of a window, so the host is shown before any pixel is
    // compared.
    ShowWindow(host, SW_SHOW);
    SetForegroundWindow(host);
    SetFocus(control->window);
    // The colours below are checked for a control that has the focus, so the test stops here if
    // Windows did not grant it.
    ASSERT_EQ(GetFocus(), control->window);
    outline->Invalidate(1);
    Expand(1);  // Globals, then My Sub (a container one level in) and x (a leaf)
    control->SelectItem(0xFFFF, 0);
    RedrawWindow(control->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(control->window);
    HGDIOBJ old = SelectObject(dc, QEMGetGlobalInfo()->dialogFont);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    // The width of one indent level. With an average character width of 6 it is 3 + 12 = 15, so My
    // Sub starts at 3 + 15 + 12 = 30 and x at 15 + 15 = 30.
    const int level = metrics.tmAveCharWidth / 2 + 12;
    const struct {
        uint16_t item;
        const char* text;
        int offset;  // indent (3, or 15 without a handle) + levels + the container's 12-pixel picture
    } cases[] = {
        {1, "Globals", 3 + 12},
        {2, "My Sub", 3 + level + 12},
        {3, "x", 15 + level},
    };
    for (const auto& c : cases) {
        // Starting at -1 makes a value the control fails to write show up as a mismatch.
        int offset = -1, width = -1;
        ASSERT_EQ(control->GetXOffsetandStringWidth(dc, c.item, &offset, &width), 1) << c.text;
        // The expected width is measured here with the dialog font, independently of the control's
        // own calculation.
        SelectObject(dc, QEMGetGlobalInfo()->dialogFont);
        SIZE size = {0, 0};
        GetTextExtentPoint32A(dc, c.text, (int)strlen(c.text), &size);
        SelectObject(dc, old);
        EXPECT_EQ(offset, c.offset) << c.text;
        EXPECT_EQ(width, size.cx) << c.text;
        RECT row;
        control->GetItemRect(c.item, &row);
        // Three points on the row's top line are read before and after selecting: one inside the
        // indent, one just inside the text and one just past its end. Only the middle one may
        // change.
        COLORREF indentBefore = GetPixel(dc, row.left + 1, row.top);
        COLORREF textBefore = GetPixel(dc, row.left + offset + 1, row.top);
        COLORREF pastBefore = GetPixel(dc, row.left + offset + width + 2, row.top);
        control->SelectItem(c.item, 0);
        EXPECT_EQ(GetPixel(dc, row.left + 1, row.top), indentBefore) << c.text << ": the indent stays";
        EXPECT_EQ(GetPixel(dc, row.left + offset + width + 2, row.top), pastBefore) << c.text << ": past the text stays";
        // Exclusive-or with 0xFFFFFF flips all three colour bytes, so white 0xFFFFFF turns into
        // black 0.
        EXPECT_EQ(GetPixel(dc, row.left + offset + 1, row.top), textBefore ^ 0xFFFFFF) << c.text << ": the text inverted";
        control->SelectItem(0xFFFF, 0);
        // Repaints with nothing selected, so the next case reads its first pixels from an unmarked
        // row.
        RedrawWindow(control->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    ReleaseDC(control->window, dc);
}

TEST_F(Outline, CleanupTellsTheEngineOfEveryHandle)
{
    outline->Invalidate(1);
    Expand(1);
    RVEIcEventClear();
    outline->Cleanup();
    // Handles are reported from the top down, with My Sub (20) inside Globals (10) before Classes
    // (30). The leaves x and y have handle 0 and cause no event.
    EXPECT_EQ(Events(), (std::vector<std::string>{"EvContainerItemRemove 10", "EvContainerItemRemove 20",
                                                  "EvContainerItemRemove 30"}));
    EXPECT_EQ(control->GetCount(), 0);
}

TEST_F(Outline, EnterActsAsAClickOnTheSelection)
{
    outline->Invalidate(1);
    control->SelectItem(2, 0);
    std::vector<WPARAM> codes;
    // A window procedure cannot capture local variables, so the vector's address travels as a
    // window property and is looked up again for each WM_COMMAND.
    struct Recorder {
        static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
        {
            if (m == WM_COMMAND)
                reinterpret_cast<std::vector<WPARAM> *>(GetPropA(w, "codes"))->push_back(HIWORD(wp));
            return DefWindowProcA(w, m, wp, lp);
        }
    };
    SetPropA(host, "codes", &codes);
    // The recorder goes in after the selection is made, so only notifications caused by the key
    // are collected.
    WNDPROC old = (WNDPROC)SetWindowLongPtrA(host, GWLP_WNDPROC, (LONG_PTR)Recorder::Proc);
    SendMessageA(control->window, WM_KEYDOWN, VK_RETURN, 0);
    // The old procedure comes back before the vector leaves scope, since later messages to the
    // host would otherwise write to it.
    SetWindowLongPtrA(host, GWLP_WNDPROC, (LONG_PTR)old);
    EXPECT_EQ(codes, (std::vector<WPARAM>{OUTLINE_NOTIFY_FOCUS, OUTLINE_NOTIFY_CLICK}));
    EXPECT_EQ(control->GetSelection(), 2);
}

TEST_F(Outline, PastingPutsTheEntrysTextOnTheClipboard)
{
    outline->Invalidate(1);
    Expand(1);
    // Entry 2 is displayed as My Sub but pastes its second text, so the check can tell the two
    // apart.
    outline->OnPasteText(nullptr, 2);
    EXPECT_EQ(idetest::ClipboardText(), "Call MySub");
}

TEST_F(Sessions, VariablesShowAndTakeValues)
{
    RVEsIntMgrSess *session = RVUIGetInterfaceManager()->Session();
    HWND host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    COmbraOutlineList control(1);
    control.Create(host, 162);
    HWND value = CreateWindowA("EDIT", "", WS_CHILD, 0, 0, 100, 20, host, (HMENU)163, nullptr, nullptr);
    OmbraVariablesOutline variables(session, 1);
    variables.AddModelItem(0, 0, "count", "3", OUTLINE_EDITABLE);
    // The outline gets the value field along with the control: selecting a variable writes its
    // value there, and modifying reads the field back.
    variables.SetupContext(&control, value);
    control.SetContext(&variables, nullptr);
    variables.Invalidate(1);
    variables.OnItemSelected(nullptr, 1);
    char text[32];
    GetWindowTextA(value, text, sizeof text);
    EXPECT_STREQ(text, "3");
    SetWindowTextA(value, "4\r");
    variables.OnItemModify(nullptr, 1);
    // The field holds "4" and a carriage return, and only the digit reaches the model.
    EXPECT_STREQ(variables.FindModelItem(0, 1)->value, "4") << "the final carriage return is dropped";
    EXPECT_EQ(variables.count, 1) << "refilled";
    DestroyWindow(host);
}

} // namespace

#include "browserpane.h"

namespace {

// Opens a browser pane on the panel of an edit-mode document manager. The manager has to exist
// first, because the pane binds to the current one as it is created. The model items can be added
// before that, but the tree is refilled afterwards, when it has a control to fill.
class BrowserPane : public Sessions {
protected:
    void SetUp() override
    {
        Sessions::SetUp();
        manager = static_cast<OmbraDocManager *>(RVUIGetInterfaceManager()->CreateDocumentManager(8, 0, IDE_MODE_EDIT));
        OmbraBrowserOutline *tree = manager->browserPanel->browserOutline;
        tree->AddModelItem(0, 10, "Functions", "", 0);
        tree->AddModelItem(10, 0, "Beep", "Beep", OUTLINE_PASTABLE);
        host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(BrowserNewSubprogram(host, 5, nullptr, 0, 0, 300, 300, &pane), 0);
        tree->Invalidate(1);
    }
    void TearDown() override
    {
        // The pane takes down its window before the object is deleted and while the host still
        // exists; the sessions are closed last.
        pane->Destroy(1);
        delete pane;
        DestroyWindow(host);
        Sessions::TearDown();
    }
    // Asks Windows for the button's real state, not the pane's idea of it.
    bool PasteEnabled() { return IsWindowEnabled(GetDlgItem(pane->window, BROWSER_PASTE)) != 0; }
    OmbraDocManager *manager = nullptr;
    HWND host = nullptr;
    CBrowserSubprogram *pane = nullptr;
};

TEST_F(BrowserPane, BindsTheCurrentManagersBrowserPanel)
{
    EXPECT_EQ(pane->manager, manager);
    EXPECT_EQ(pane->outline->outline, manager->browserPanel->browserOutline);
    EXPECT_EQ(manager->browserPanel->browserList->visibleId, BROWSER_CATEGORIES);
    EXPECT_EQ(pane->outline->GetCount(), 1);
}

TEST_F(BrowserPane, PasteFollowsTheSelectedEntry)
{
    EXPECT_FALSE(PasteEnabled()) << "nothing selected";
    // The command state and the button must agree, so the test checks both for the same selection.
    EXPECT_EQ(pane->selection->IsCommonCommandEnabled(COMMON_PASTE, nullptr), 0);
    // Clicking the container selects and expands it.
    POINT point = {5, 2};
    // One click does two things: it selects Functions and brings in its child Beep, which raises
    // the count from 1 to 2.
    pane->outline->ProcessClick(1, 1, point);
    EXPECT_EQ(pane->outline->GetCount(), 2);
    EXPECT_FALSE(PasteEnabled()) << "a container is not pastable";
    pane->outline->SelectItem(2, 1);
    EXPECT_TRUE(PasteEnabled());
    EXPECT_EQ(pane->selection->IsCommonCommandEnabled(COMMON_PASTE, nullptr), 1);
    EXPECT_EQ(pane->selection->IsCommonCommandEnabled(31746, nullptr), 0);
    // There are three answers: 1 for enabled, 0 for known but disabled, and COMMAND_NOT_HANDLED
    // for a command the selection does not know. Command 31746 is known to the query, yet
    // executing it is still not handled.
    EXPECT_EQ(pane->selection->IsCommonCommandEnabled(31800, nullptr), COMMAND_NOT_HANDLED);
    EXPECT_EQ(pane->selection->CommonCommand(31746), COMMAND_NOT_HANDLED);
    EXPECT_EQ(pane->selection->CommonCommand(COMMON_PASTE), 0);
    EXPECT_EQ(idetest::ClipboardText(), "Beep");
}

TEST_F(BrowserPane, TabMovesThroughItsControlsAndF1AsksForTheSelectionsHelp)
{
    ShowWindow(host, SW_SHOW);
    SetForegroundWindow(host);
    SetActiveWindow(host);
    OmbraBrowserList *categories = manager->browserPanel->browserList;
    categories->AppendItem("Language Functions");
    categories->SetCurrentItem(0);
    HWND combo = GetDlgItem(pane->window, BROWSER_CATEGORIES);
    // A key pressed on a control, as the client's loop offers it to the subprograms holding the control.
    auto Key = [&](UINT key, HWND from) {
        // The message is handed straight to the translation, without passing through the queue,
        // and the result 1 means that a subprogram consumed it.
        MSG message = {from, WM_KEYDOWN, key, 0, 0, {0, 0}};
        return QEMTranslateSubprogramMessage(&message);
    };
    EXPECT_EQ(Key(VK_TAB, combo), 1);
    EXPECT_EQ(GetFocus(), pane->outline->window);
    EXPECT_EQ(pane->outline->GetSelection(), 1) << "the first entry is chosen on the way in";
    EXPECT_EQ(Key(VK_TAB, pane->outline->window), 1);
    // Back to the category combo (whose focus the pane takes): the Paste button is disabled for a container.
    EXPECT_TRUE(GetFocus() == combo || GetFocus() == pane->window);
    EXPECT_EQ(Key('A', combo), 0) << "other keys outside the outline are not the pane's";
    // The help is the pane's that holds the focus, whichever subprogram the user worked in last.
    QEMSetCurrentSubprogram(nullptr);
    SetFocus(combo);
    QEMHELPCONTEXT help = {};
    // The counter runs on across tests, so the check is for one more request than before.
    uint32_t asked = QEMHelpCount(nullptr);
    EXPECT_EQ(Key(VK_F1, combo), 1);
    EXPECT_EQ(QEMHelpCount(&help), asked + 1);
    EXPECT_EQ(help.kind, 7);
    // The category comes first, then the selected entry's path. Spaces inside a name become
    // underscores, so the remaining space separates the two parts.
    EXPECT_STREQ(help.topic, "Language_Functions Functions");
    // TearDown deletes the pane next, so it must not stay behind as the current subprogram.
    QEMSetCurrentSubprogram(nullptr);
}

TEST_F(BrowserPane, ALongHelpTopicIsCutToTheContextsRoom)
{
    OmbraBrowserList *categories = manager->browserPanel->browserList;
    categories->AppendItem("Category With A Long Name Here");
    categories->SetCurrentItem(0);
    pane->outline->SelectItem(1, 0);
    QEMHELPCONTEXT help = {};
    // This marks the place where the terminator belongs. The category takes 30 characters, the
    // space one and F one, which fills indexes 0 to 31; if index 32 were not written, the z would
    // show up in the comparison.
    help.topic[32] = 'z';
    pane->FillInHelpContext(&help);
    EXPECT_EQ(help.kind, 7);
    EXPECT_STREQ(help.topic, "Category_With_A_Long_Name_Here F") << "32 characters, terminated";
}

TEST_F(Sessions, WithoutADocumentManagerTheBrowserOpensEmpty)
{
    HWND host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    CBrowserSubprogram *pane = nullptr;
    // A missing manager is not an error: creation still returns 0, and the outline and the
    // category combo simply stay empty.
    ASSERT_EQ(BrowserNewSubprogram(host, 5, nullptr, 0, 0, 300, 300, &pane), 0);
    EXPECT_EQ(pane->manager, nullptr);
    EXPECT_EQ(pane->outline->GetCount(), 0);
    EXPECT_EQ(SendDlgItemMessageA(pane->window, BROWSER_CATEGORIES, CB_GETCOUNT, 0, 0), 0);
    pane->Destroy(1);
    delete pane;
    DestroyWindow(host);
}

} // namespace
