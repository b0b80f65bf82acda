// The client's script editor pane bound to an editing document manager, end
// to end through real windows: the engine's script shows in the pane's edit,
// keys typed there reach the engine, and the script's errors are listed in
// the pane, where choosing one tells the engine.
#include "fixture.h"
#include "ideobjects.h"

namespace {

using idetest::Events;
using idetest::Sessions;

// Runs until the queue is empty, so a test can post input and check the outcome right after.
// TranslateMessage is needed: it turns a posted WM_KEYDOWN into the WM_CHAR an edit acts on, which
// the same loop then picks up.
void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The rectangle comes in screen coordinates. Mapping it as two points moves both corners into the
// parent's client area, where it can be compared with GetClientRect.
RECT ChildRect(HWND parent, int id)
{
    RECT r = {};
    HWND child = GetDlgItem(parent, id);
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

class EditorPane : public Sessions {
protected:
    void SetUp() override
    {
        Sessions::SetUp();
        // As the IDE engine opens a script for editing, the client finds its manager.
        OmbraIM *im = RVUIGetInterfaceManager();
        ASSERT_NE(im->CreateDocumentManager(7, 0, IDE_MODE_EDIT), nullptr);
        ASSERT_TRUE(im->FindDocManager(7, &manager));
        RECT where = {0, 0, 400, 300};
        ASSERT_EQ(pane.CreatePane(nullptr, 0, &where), 0);
        // A child of a hidden window never counts as visible, so without this the check that the
        // data list stays hidden would prove nothing.
        ShowWindow(pane.window, SW_SHOW);
        pane.SetContext(manager);
        edit = GetDlgItem(pane.window, SCRIPTPANE_EDIT);
        errors = GetDlgItem(pane.window, SCRIPTPANE_ERRORS);
        ASSERT_TRUE(edit && errors);
        editor = manager->editorPanel->scriptEditor;
        // Drops what creating and binding logged, so each test sees just the events it causes.
        RVEIcEventClear();
    }
    void TearDown() override
    {
        // The pane goes first, while the sessions its manager was reached through still run.
        pane.Destroy(1);
        Sessions::TearDown();
    }
    // The edit's text with each CR LF shown as one bar: "Sub Click\r\nPrint one" reads "Sub
    // Click|Print one". Text past 255 characters is cut.
    std::string Shown()
    {
        char text[256] = "";
        GetWindowTextA(edit, text, sizeof text);
        std::string lines;
        for (const char *p = text; *p; p++)
            if (*p != '\n')
                lines += *p == '\r' ? '|' : *p;
        return lines;
    }
    OmbraDocManager *manager = nullptr;
    CScriptEditorPaneSubprogram pane;
    HWND edit = nullptr, errors = nullptr;
    OmbraScriptEditor *editor = nullptr;
};

TEST_F(EditorPane, LaysTheScriptOutAboveItsErrors)
{
    RECT client, script = ChildRect(pane.window, SCRIPTPANE_EDIT), list = ChildRect(pane.window, SCRIPTPANE_ERRORS);
    GetClientRect(pane.window, &client);
    EXPECT_EQ(script.top, 0);
    EXPECT_EQ(script.bottom, list.top);
    EXPECT_EQ(list.bottom, client.bottom);
    EXPECT_EQ(script.right, client.right);
    EXPECT_EQ(list.right, client.right);
    EXPECT_GT(list.bottom - list.top, 0);
    EXPECT_GT(script.bottom - script.top, list.bottom - list.top);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(pane.window, SCRIPTPANE_ERRORDATA))) << "the data list stays hidden";
    // The size messages are sent straight to the window, so the new layout can be measured without
    // pumping.
    SetWindowPos(pane.window, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(pane.window, &client);
    EXPECT_EQ(ChildRect(pane.window, SCRIPTPANE_ERRORS).bottom, client.bottom) << "laid out again at a new size";
    EXPECT_EQ(ChildRect(pane.window, SCRIPTPANE_EDIT).right, client.right);
}

TEST_F(EditorPane, TheEnginesScriptIsEditedInThePane)
{
    editor->SetText("Sub Click\nPrint one\nEnd Sub");
    EXPECT_EQ(Shown(), "Sub Click|Print one|End Sub");
    editor->SetCursor(1, 5);
    SetFocus(pane.window);
    ASSERT_EQ(GetFocus(), edit) << "the pane hands the focus to the script";
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(edit, WM_KEYUP, VK_RETURN, 0xC0000001);
    Pump();
    EXPECT_EQ(Events(), (std::vector<std::string>{"EvSplitLine 1 [Print] [ one]"}));
    EXPECT_EQ(Shown(), "Sub Click|Print| one|End Sub");

    // Let go, the pane's edit tells the engine nothing more.
    pane.SetContext(nullptr);
    // Cleared after the unbinding, so the check below covers the key alone.
    RVEIcEventClear();
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    Pump();
    EXPECT_TRUE(Events().empty());
}

TEST_F(EditorPane, TheScriptsErrorsAreListedAndChosenInThePane)
{
    RVEIcClErrorList *list = manager->editorPanel->ErrorList();
    list->Clear();
    list->AppendItem("Line 2: Unknown statement");
    // The data comes first and the index second: item 0 gets the 2.
    list->SetItemData(2, 0);
    list->AppendItem("Line 5: Missing End Sub");
    list->SetItemData(5, 1);
    ASSERT_EQ(SendMessageA(errors, LB_GETCOUNT, 0, 0), 2);
    char text[64] = "";
    SendMessageA(errors, LB_GETTEXT, 1, (LPARAM)text);
    EXPECT_STREQ(text, "Line 5: Missing End Sub");
    EXPECT_EQ(list->ItemData(1), 5u);
    // Takes away any selection left by the appends, so the click on item 0 is a real change.
    SendMessageA(errors, LB_SETCURSEL, (WPARAM)-1, 0);
    RVEIcEventClear();
    // A click on the first error, then a double click on it.
    RECT item;
    SendMessageA(errors, LB_GETITEMRECT, 0, (LPARAM)&item);
    // Item rectangles and mouse messages both use the list's client coordinates, so the item's
    // middle height can be used as it is.
    LPARAM at = MAKELPARAM(item.left + 5, (item.top + item.bottom) / 2);
    PostMessageA(errors, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(errors, WM_LBUTTONUP, 0, at);
    Pump();
    EXPECT_EQ(list->CurrentItem(), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"EvCurrentItemChanged 7"}));
    RVEIcEventClear();
    // Item 0 is already current, so the double click must bring the selected event and no second
    // change.
    PostMessageA(errors, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(errors, WM_LBUTTONUP, 0, at);
    Pump();
    EXPECT_EQ(Events(), (std::vector<std::string>{"EvCurrentItemSelected 7"}));
}

} // namespace
