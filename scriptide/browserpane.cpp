// The browser pane: category list, outline and Paste button over the current
// document manager's browser panel.
#include "internal.h"
#include "browserpane.h"
#include "ideobjects.h"

#include "actionpane.h"

#include <cstring>

namespace {

// Runs the pane's controls against the document manager that is current when the pane is made.
// Window messages and child notifications end in Notify, which passes category changes and
// expansion to the panel's objects and keeps the Paste button in step with the outline. The
// button, a double click and the common Paste command share PasteToEditor. InstanceInit builds the
// controls before it hands them to the panel, and InstanceTerm takes the outline back from the
// panel before deleting it.
const char kPaneClass[] = "Browser";
enum { CODE_FOCUS = 1950 };

// Common commands the pane answers as disabled.
bool DisabledCommon(uint16_t id)
{
    // 31747 is left out of the run from 31745 to 31754: it is Paste, which the caller answers from
    // the selection before it asks here.
    return id == 31745 || id == 31746 || (id >= 31748 && id <= 31754) || (id >= 31765 && id <= 31767) ||
           id == 31801;
}

} // namespace

SCRIPTIDE_API uint16_t WINAPI BrowserNewSubprogram(HWND parent, uint16_t id, CSubprogram *parentSubprogram, int x,
                                                  int y, int width, int height, CBrowserSubprogram **pane)
{
    return NewPane(kPaneClass, parent, id, parentSubprogram, x, y, width, height, pane);
}

CBrowserSelection::CBrowserSelection(CBrowserSubprogram *owner) : pane(owner)
{
    type[0] = 41;
    type[1] = 69;
}
CBrowserSelection::~CBrowserSelection() {}

CSelectableObject *CBrowserSelection::GetParent()
{
    OmbraDocManager *manager = pane->manager;
    // Without a manager or an action pane the chain of parents ends here.
    return manager && manager->actionPane ? manager->actionPane->GetSelectedObject() : nullptr;
}

uint16_t CBrowserSelection::CommonCommand(uint16_t id)
{
    if (id != COMMON_PASTE)
        return COMMAND_NOT_HANDLED;
    return pane->PasteToEditor();
}

uint16_t CBrowserSelection::IsCommonCommandEnabled(uint16_t id, int *second)
{
    if (second)
        *second = 0;
    if (id == COMMON_PASTE)
        return (uint16_t)pane->ItemSelected();
    // Two different refusals: 31745 gives 0, a known but disabled command, while 31800 gives
    // COMMAND_NOT_HANDLED, an id the pane does not know.
    return DisabledCommon(id) ? 0 : COMMAND_NOT_HANDLED;
}

CBrowserSubprogram::CBrowserSubprogram() : manager(nullptr), selection(nullptr), outline(nullptr) {}
CBrowserSubprogram::~CBrowserSubprogram() {}
int CBrowserSubprogram::QueryQuit() { return 1; }
void CBrowserSubprogram::GetInitialWindowRect(RECT *rect) { CSubprogram::GetInitialWindowRect(rect); }
uint16_t CBrowserSubprogram::Init() { return CSubprogram::Init(); }
uint16_t CBrowserSubprogram::Term() { return 0; }
uint16_t CBrowserSubprogram::PreInstanceInit() { return 0; }

uint16_t CBrowserSubprogram::InstanceInit()
{
    selection = new CBrowserSelection(this);
    if (!selection)
        return OSLocalGetLastError();
    selection->Init();
    selection->LoadObjectName(nullptr, 12098);
    outline = new COmbraOutlineList(0);
    if (!outline)
        return OSLocalGetLastError();
    char paste[32];
    OSLoadString(0, 12109, paste, sizeof paste);
    // The 10 by 10 sizes are placeholders that Layout replaces. The category data box keeps its
    // size, as it is hidden below. The chain stops at the first control that cannot be made.
    if (!QEMCreateWindow("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0, 10, 10, window, BROWSER_CATEGORIES) ||
        !QEMCreateWindow("COMBOBOX", "", CBS_DROPDOWNLIST, 0, 0, 10, 10, window, BROWSER_CATEGORY_DATA) ||
        !outline->Create(window, BROWSER_OUTLINE) || !BmpButtonCreate(window, BROWSER_PASTE, paste, nullptr, 0))
        return IDE_ERR_NO_WINDOW;
    // Index -1 clears the choice, so no category is selected yet.
    SendDlgItemMessageA(window, BROWSER_CATEGORIES, CB_SETCURSEL, (WPARAM)-1, 0);
    ShowWindow(GetDlgItem(window, BROWSER_CATEGORY_DATA), SW_HIDE);
    RVUIRavelInit();
    OmbraIM *im = RVUIQueryInterfaceManager();
    // Taken once, here. With no manager the pane stays empty, and the later uses test the pointer.
    manager = im ? im->current : nullptr;
    if (manager && manager->browserPanel) {
        outline->SetContext(manager->browserPanel->browserOutline, manager);
        manager->browserPanel->SetContext(window, BROWSER_CATEGORIES, BROWSER_CATEGORY_DATA, outline, 0);
    }
    // Comes after the outline has its context, because it asks the outline about its selection.
    UpdatePasteButton();
    Layout();
    return 0;
}

void CBrowserSubprogram::InstanceTerm()
{
    delete selection;
    selection = nullptr;
    // The panel gets a null outline first; otherwise it would be left with a pointer to the object
    // deleted next.
    if (manager && manager->browserPanel)
        manager->browserPanel->SetContext(window, BROWSER_CATEGORIES, BROWSER_CATEGORY_DATA, nullptr, 0);
    delete outline;
    outline = nullptr;
}

void CBrowserSubprogram::Layout()
{
    if (!window)
        return;
    RECT client;
    GetClientRect(window, &client);
    // A height of 13 serves when the global information has none.
    int line = QEMGetGlobalInfo()->fontHeight > 0 ? QEMGetGlobalInfo()->fontHeight : 13;
    char paste[32] = "";
    GetWindowTextA(GetDlgItem(window, BROWSER_PASTE), paste, sizeof paste);
    // The Paste button: its text plus 26 wide, the text height plus 6 tall.
    SIZE text = {0, line};
    HDC dc = GetDC(window);
    // The dialog font has to be selected while the text is measured, or the width would be that of
    // the DC's default font. The old font goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, QEMGetGlobalInfo()->dialogFont);
    GetTextExtentPoint32A(dc, paste, (int)strlen(paste), &text);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    int buttonWidth = text.cx + 26, buttonHeight = text.cy + 6;
    // The height given to a drop-down box includes its opened list, so six lines is not the closed
    // height. That is read back from the window below.
    MoveWindow(GetDlgItem(window, BROWSER_CATEGORIES), 3, 3, client.right - 6, line * 6, TRUE);
    RECT combo = {0, 0, 0, line + 8};
    GetWindowRect(GetDlgItem(window, BROWSER_CATEGORIES), &combo);
    int top = 3 + (combo.bottom - combo.top) + 6;
    // With a closed box 21 high, a client height of 200 and a button 19 high, top is 3 + 21 + 6 =
    // 30 and the outline gets 200 - 30 - 19 - 12 = 139. It ends at 169, and the button starts at
    // 177. In a very small pane the height is raised to 1.
    int outlineHeight = client.bottom - top - buttonHeight - 12;
    if (outline && outline->window)
        MoveWindow(outline->window, 4, top, client.right - 8, outlineHeight > 1 ? outlineHeight : 1, TRUE);
    MoveWindow(GetDlgItem(window, BROWSER_PASTE), (client.right - buttonWidth) / 2, client.bottom - buttonHeight - 4,
               buttonWidth, buttonHeight, TRUE);
}

// 0xFFFF is the outline's answer for no selection.
int CBrowserSubprogram::ItemSelected() { return outline && outline->GetSelection() != 0xFFFF; }

void CBrowserSubprogram::UpdatePasteButton()
{
    // ItemSelected comes first, so CanPaste is asked only about a real selection.
    int enabled = outline && ItemSelected() && outline->CanPaste(outline->GetSelection());
    EnableWindow(GetDlgItem(window, BROWSER_PASTE), enabled);
}

// Returns 0 even if nothing could be pasted, so the common Paste command counts as handled either
// way.
uint16_t CBrowserSubprogram::PasteToEditor()
{
    if (ItemSelected() && manager && manager->browserPanel && manager->browserPanel->browserOutline)
        manager->browserPanel->browserOutline->OnPasteText(manager, outline->GetSelection());
    return 0;
}

void CBrowserSubprogram::Notify(uint16_t control, uint16_t code)
{
    switch (control) {
    case BROWSER_CATEGORIES:
        if (code == CBN_SELCHANGE && IsWindowVisible(GetDlgItem(window, BROWSER_CATEGORIES))) {
            if (manager && manager->browserPanel && manager->browserPanel->browserList)
                manager->browserPanel->browserList->EvCurrentItemChanged();
            // Runs after the panel's list has reacted, so that the button is judged by the outline
            // as it is then.
            UpdatePasteButton();
            SetFocus(window);
        } else if (code == CBN_SETFOCUS) {
            SetFocus(window);
        }
        break;
    case BROWSER_OUTLINE:
        if (code == OUTLINE_NOTIFY_SELECTED) {
            UpdatePasteButton();
        } else if (code == OUTLINE_NOTIFY_DOUBLE_CLICK) {
            // A double click bypasses the button, so the test behind the button's enabled state is
            // made again here.
            if (outline->CanPaste(outline->GetSelection()))
                PasteToEditor();
        } else if (code == OUTLINE_NOTIFY_FOCUS) {
            SetFocus(outline->window);
        } else if (code == OUTLINE_NOTIFY_CLICK) {
            UpdatePasteButton();
            if (manager && manager->browserPanel && manager->browserPanel->browserOutline)
                manager->browserPanel->browserOutline->OnExpandCollapse(outline->GetSelection());
        }
        break;
    case BROWSER_PASTE:
        if (code == BN_CLICKED)
            PasteToEditor();
        else if (code == 100)
            SetFocus(window);
        break;
    }
}

LRESULT CBrowserSubprogram::SubMessageProc(HWND w, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_PAINT:
        return PaintPane(w, [this, w](HDC dc) {
            RECT client;
            GetClientRect(w, &client);
            // The background goes first, or it would cover the outline's border.
            QEMFillRectWithBackgroundColor(dc, &client);
            if (outline)
                outline->Paint3DBorder(dc);
        });
    case WM_ERASEBKGND:
        // Claims the erasing as done, because WM_PAINT fills the whole client area; a separate
        // erase would flicker.
        return 1;
    case WM_COMMAND:
        Notify(LOWORD(wparam), HIWORD(wparam));
        return 0;
    case 1108:
        // Here the control id is in wparam and lparam points to the code. A null pointer is read
        // as code 0, which equals BN_CLICKED.
        Notify((uint16_t)wparam, lparam ? *reinterpret_cast<uint16_t *>(lparam) : 0);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(w);
        return 0;
    case 1137:
        SetFocus(GetDlgItem(w, (int)wparam));
        return 0;
    case WM_KEYDOWN:
    case 1051:
        return 0;
    }
    return CSubprogram::SubMessageProc(w, message, wparam, lparam);
}

int CBrowserSubprogram::TranslateChildMessage(MSG *message)
{
    if (!message || !outline)
        return 0;
    bool outlineFocused = outline->window && GetFocus() == outline->window;
    if (message->message == QEM_MSG_KEY) {
        const QEMKEYRECORD *key = reinterpret_cast<const QEMKEYRECORD *>(message->lParam);
        // ChildKey sees the record first, so Tab and F1 act for the pane before the outline can
        // use them.
        if (key && ChildKey(key))
            return 1;
        if (key && outlineFocused)
            return outline->ProcessKey(key->key), 1;
        return 0;
    }
    if (!outlineFocused)
        return 0;
    if (message->message == WM_KEYDOWN) {
        outline->ProcessKey((UINT)message->wParam);
        return 1;
    }
    if (message->message == QEM_MSG_CHILD_KEY) {
        outline->ProcessKeyCharacter((UINT)message->wParam);
        return 1;
    }
    return 0;
}

int CBrowserSubprogram::ChildKey(const QEMKEYRECORD *key)
{
    HWND categories = GetDlgItem(window, BROWSER_CATEGORIES), paste = GetDlgItem(window, BROWSER_PASTE);
    HWND focus = key->window ? key->window : GetFocus(); // where the key went
    if (key->key == VK_F1) {
        QEMProcessHelp(nullptr, 7);
        return 1;
    }
    // Tab goes from the categories to the outline, then to Paste if it is enabled and otherwise
    // back to the categories. From Paste it is not taken here.
    if (key->key != VK_TAB)
        return 0;
    if (focus == categories || IsChild(categories, focus)) {
        // An outline that has items but no selection gets item 1 selected on entry.
        if (outline->GetSelection() == 0xFFFF && outline->GetCount())
            outline->SelectItem(1, 1);
        SetFocus(outline->window);
        return 1;
    }
    if (focus == outline->window) {
        // A disabled window gets no keyboard input, so the focus must not land on a disabled
        // button.
        SetFocus(IsWindowEnabled(paste) ? paste : categories);
        return 1;
    }
    return 0;
}

void CBrowserSubprogram::FocusNotification(int got, int save, void *)
{
    // Focus returns to the outline if an item is selected there, otherwise to the categories.
    if (got && window)
        PaneFocusGot(window, CODE_FOCUS, ItemSelected() ? outline->window : GetDlgItem(window, BROWSER_CATEGORIES));
    if (save && selection) {
        selection->Init();
        QEMSetSelection(selection);
    }
}

// The help topic: the category's text with underscores for its spaces, one
// space, then the outline's topic for its selection, in 256 characters; the
// context gets kind 7 and the first 32 characters.
void CBrowserSubprogram::FillInHelpContext(void *context)
{
    QEMHELPCONTEXT *help = static_cast<QEMHELPCONTEXT *>(context);
    OmbraBrowserPanel *panel = manager ? manager->browserPanel : nullptr;
    if (!help || !panel || !panel->browserList || !panel->browserOutline)
        return;
    enum { TOPIC_ROOM = 256, CONTEXT_TOPIC = 32 };
    char text[TOPIC_ROOM] = "";
    panel->browserList->GetItemText(panel->browserList->CurrentItem(), text, 256);
    for (char *c = text; *c; c++)
        if (*c == ' ')
            *c = '_';
    size_t used = strlen(text);
    // A category of 254 or 255 characters is cut to 254, which puts the space at 254 and the zero
    // at 255, the last index. A category of 16 characters leaves the topic 256 - 17 = 239 bytes.
    if (used + 1 >= TOPIC_ROOM - 1)
        used = TOPIC_ROOM - 2;
    text[used++] = ' ';
    text[used] = 0;
    uint16_t length = 0;
    panel->browserOutline->GetHelpTopic(manager, text + used, (uint16_t)(TOPIC_ROOM - used), &length);
    // Without a topic from the outline the caller's context stays untouched.
    if (!text[used])
        return;
    help->kind = 7;
    memcpy(help->topic, text, CONTEXT_TOPIC);
    // A longer text is cut after 32 characters and needs this zero, so the topic field must hold
    // 33. A shorter one brings its own zero in the copied bytes.
    help->topic[CONTEXT_TOPIC] = 0;
}
