// usage: scriptide_demo.exe [picture.png]
// Plays the client for a form with one button: starts the script sessions,
// runs the button's Click script in a run-time document, compiles it in an edit
// document and shows it in the client's script editor pane (a picture of the
// pane, scriptide_editor.png, is saved beside the debugger's), then debugs it: the click pauses in the debugger, the user sets a
// breakpoint in the procedure Click calls and continues to it, looks at the
// variables, and a picture of the debugger window is saved (default
// scriptide_debugger.png beside the program). Prints what happened at each step.
#include "scriptide.h"

#include "ideobjects.h"
#include "ombraim.h"

#include "picture.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kScript[] =
    "' The button's script\n"
    "Sub Click\n"
    "  Print Hello from the button's Click script\n"
    "  Print The script runs in the form's run-time document\n"
    "End Sub\n";

size_t shown;

// Prints the status lines the scripts posted to the client since last time.
void ShowStatusLines()
{
    char text[256];
    for (; QEMGetPostedStatus((uint32_t)shown, text, sizeof text); shown++)
        printf("    status line: \"%s\"\n", text);
}

const char kDebugged[] =
    "' The button's script, with a procedure it calls\n"
    "Sub Click\n"
    "  Dim greeting = Hello\n"
    "  Print Starting the click\n"
    "  Call Greet\n"
    "  Print greeting\n"
    "End Sub\n"
    "Sub Greet\n"
    "  Print In Greet\n"
    "  Print greeting\n"
    "End Sub\n";
enum { GREET_PRINT_LINE = 10 }; // "  Print greeting" in Greet (1-based)

std::string picturePath;

// The debugger window's parts, found as the client finds them: by window ids.
HWND Debugger() { return FindWindowA("RV_DEBUGGER", nullptr); }
HWND DebuggerPane() { return GetDlgItem(Debugger(), 1002); }
HWND UtilitiesPane() { return GetDlgItem(Debugger(), 1003); }

void Click(HWND pane, int control, int code = BN_CLICKED)
{
    SendMessageA(pane, WM_COMMAND, MAKEWPARAM(control, code), (LPARAM)GetDlgItem(pane, control));
}

std::string ItemText(HWND list, UINT lengthMessage, UINT textMessage, int index)
{
    LRESULT n = SendMessageA(list, lengthMessage, index, 0);
    if (n < 0)
        return "";
    std::string text((size_t)n + 1, '\0');
    SendMessageA(list, textMessage, index, (LPARAM)&text[0]);
    text.resize((size_t)n);
    return text;
}

void ShowPanes()
{
    HWND lines = GetDlgItem(DebuggerPane(), 106), calls = GetDlgItem(DebuggerPane(), 109);
    printf("   the script lines (mark ids of the client's list: 440 breakpoint, 434/438 top of the stack):\n");
    for (int i = 0, n = (int)SendMessageA(lines, LB_GETCOUNT, 0, 0); i < n; i++)
        printf("     %3ld  %2d %s\n", (long)SendMessageA(lines, LB_GETITEMDATA, i, 0), i + 1,
               ItemText(lines, LB_GETTEXTLEN, LB_GETTEXT, i).c_str());
    printf("   the call stack:");
    for (int i = 0, n = (int)SendMessageA(calls, CB_GETCOUNT, 0, 0); i < n; i++)
        printf(" [%s]", ItemText(calls, CB_GETLBTEXTLEN, CB_GETLBTEXT, i).c_str());
    printf("\n");
}

// F6 on the Continue button has been through the client's loop.
void CALLBACK AfterF6(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    HWND focus = GetFocus();
    bool below = focus == UtilitiesPane() || IsChild(UtilitiesPane(), focus);
    printf("   F6 on the Continue button moves the focus to the %s pane\n", below ? "utilities" : "debugger");
    printf("   Continue again: the script runs to its end\n");
    Click(DebuggerPane(), 101);
}

// What the user does while the script is paused (run by a timer inside the
// client's nested loop): set a breakpoint in Greet, continue to it, show the
// variables, take the picture, press F6, continue to the end.
void CALLBACK WhilePaused(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    HWND pane = DebuggerPane();
    printf("   paused before the first line of Click; the user double-clicks line %d to set a breakpoint\n",
           GREET_PRINT_LINE);
    SendDlgItemMessageA(pane, 106, LB_SETCURSEL, GREET_PRINT_LINE - 1, 0);
    Click(pane, 106, LBN_DBLCLK);
    printf("   ...and presses Continue: the script runs into Greet and stops at the breakpoint\n");
    Click(pane, 101);
    ShowPanes();
    Click(UtilitiesPane(), 102); // the Variables tab
    bool saved = testkit::SaveWindowPng(Debugger(), picturePath);
    printf("   picture of the debugger window %s %s\n", saved ? "saved to" : "could not be saved to",
           picturePath.c_str());
    // A key goes through the client's loop like the user's own.
    HWND continueButton = GetDlgItem(pane, 101);
    SetFocus(continueButton);
    PostMessageA(continueButton, WM_KEYDOWN, VK_F6, 0);
    SetTimer(nullptr, 0, 50, AfterF6);
}

void WriteIdeLibrary()
{
    char path[256];
    OSGetExecutableDirectory(path);
    Cstrcat(path, "rvidelib.rvl");
    if (FILE *f = fopen(path, "wb"))
        fclose(f);
}

// The client's script editor pane bound to the IDE's editing manager of a
// document: the IDE puts the script and an error into the editor panel, the
// pane shows them; a picture of it is saved beside the debugger's.
void ShowEditorPane()
{
    OmbraIM *im = RVUIGetInterfaceManager();
    OmbraDocManager *manager = nullptr;
    if (!im->CreateDocumentManager(20, 0, IDE_MODE_EDIT) || !im->FindDocManager(20, &manager))
        return;
    CScriptEditorPaneSubprogram pane;
    RECT where = {0, 0, 480, 260};
    if (pane.CreatePane(nullptr, 0, &where))
        return;
    SetWindowTextA(pane.window, "Script editor");
    pane.SetContext(manager);
    manager->editorPanel->scriptEditor->SetText(kScript);
    RVEIcClErrorList *errors = manager->editorPanel->ErrorList();
    errors->AppendItem("Line 3: an example of an error the IDE lists");
    errors->SetItemData(3, 0);
    ShowWindow(pane.window, SW_SHOWNOACTIVATE);
    UpdateWindow(pane.window);
    char line[128] = "";
    SendDlgItemMessageA(pane.window, SCRIPTPANE_ERRORS, LB_GETTEXT, 0, (LPARAM)line);
    printf("   the client's script editor pane shows the script (%d characters) and its error list: \"%s\"\n",
           GetWindowTextLengthA(GetDlgItem(pane.window, SCRIPTPANE_EDIT)), line);
    std::string picture = picturePath.substr(0, picturePath.rfind('_') + 1) + "editor.png";
    bool saved = testkit::SaveWindowPng(pane.window, picture);
    printf("   picture of the editor pane %s %s\n", saved ? "saved to" : "could not be saved to", picture.c_str());
    pane.SetContext(nullptr);
    pane.Destroy(1);
    im->RemoveDocManager(manager);
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    char directory[256];
    OSGetExecutableDirectory(directory);
    picturePath = argc > 1 ? argv[1] : std::string(directory) + "scriptide_debugger.png";
    WriteIdeLibrary();
    printf("1. Starting the two script sessions (run-time and IDE)...\n");
    CoreStatus status = RVUIRavelInit();
    printf("   status %u; the IDE engine opened as \"%s\"\n", status,
           status ? "" : RVEProductName(RVUIGetRVESession()->GetIDEInstance()));
    if (status)
        return 1;
    char name[64];
    for (uint32_t i = 0; RVIClassInfo(RVUIGetRVISession()->instance, i, name, nullptr, nullptr, nullptr, nullptr); i++)
        printf("   script class registered: %s\n", name);

    printf("2. A run-time document for the form gets the button and its script...\n");
    CRVUIDocument *runtime = new CRVUIDocument(nullptr);
    CProgrammableObject *button = new CProgrammableObject("Button1", 1);
    button->SetCommonProperty(CLIENT_PROP_SOURCE, kScript, sizeof kScript - 1);
    status = runtime->Init(1);
    if (!status)
        status = runtime->AddScriptObject(button, 0, nullptr);
    printf("   compiled and bound, status %u\n", status);
    printf("3. The user clicks the button:\n");
    status = runtime->thread->RaiseEvent((uint32_t)(uintptr_t)button, UI_EVENT_CLICK);
    ShowStatusLines();
    printf("   the click handler returned %u\n", status);

    printf("4. The script editor compiles the button to object code...\n");
    CRVEDocument *editor = new CRVEDocument(nullptr);
    editor->Init(2);
    CProgrammableObject *edited = new CProgrammableObject("Button1", 1);
    edited->SetCommonProperty(CLIENT_PROP_SOURCE, kScript, sizeof kScript - 1);
    editor->AddScriptObject(edited, 0, nullptr);
    status = editor->CompileScript(edited);
    printf("   status %u, %lu bytes of object code\n", status,
           (unsigned long)edited->CommonPropertySize(CLIENT_PROP_OBJCODE));
    delete editor;
    ShowEditorPane();

    printf("5. A debug document opens the debugger window and the user clicks again...\n");
    CRVDDocument *debug = new CRVDDocument(nullptr);
    status = debug->Init(3);
    CProgrammableObject *debugged = new CProgrammableObject("Button1", 1);
    debugged->SetCommonProperty(CLIENT_PROP_SOURCE, kDebugged, sizeof kDebugged - 1);
    if (!status)
        status = debug->AddScriptObject(debugged, 0, nullptr);
    HWND window = Debugger();
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    printf("   debugger window \"%s\", status %u\n", title, status);
    SetWindowPos(window, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetTimer(nullptr, 0, 50, WhilePaused);
    status = debug->thread->RaiseEvent((uint32_t)(uintptr_t)debugged, UI_EVENT_CLICK);
    ShowStatusLines();
    printf("   the paused click returned %u; the debugger window is %s again\n", status,
           IsWindowVisible(window) ? "shown" : "hidden");

    delete debug;
    delete runtime;
    RVUIRavelTerm();
    printf("6. Sessions stopped.\n");
    return 0;
}
