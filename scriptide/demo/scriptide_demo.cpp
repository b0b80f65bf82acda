// usage: scriptide_demo.exe
// Plays the client for a form with one button: starts the script sessions,
// runs the button's Click script in a run-time document, compiles it in an edit
// document, then debugs it: the first click pauses in the debugger until a
// posted Continue resumes it. Prints what happened at each step.
#include "scriptide.h"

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

void WriteIdeLibrary()
{
    char path[256];
    OSGetExecutableDirectory(path);
    Cstrcat(path, "rvidelib.rvl");
    if (FILE *f = fopen(path, "wb"))
        fclose(f);
}

} // namespace

int main()
{
    setvbuf(stdout, nullptr, _IONBF, 0);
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

    printf("5. A debug document opens the debugger window and the user clicks again...\n");
    CRVDDocument *debug = new CRVDDocument(nullptr);
    status = debug->Init(3);
    CProgrammableObject *debugged = new CProgrammableObject("Button1", 1);
    debugged->SetCommonProperty(CLIENT_PROP_SOURCE, kScript, sizeof kScript - 1);
    if (!status)
        status = debug->AddScriptObject(debugged, 0, nullptr);
    HWND window = FindWindowA("RV_DEBUGGER", nullptr);
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    printf("   debugger window \"%s\", status %u\n", title, status);
    printf("   the script pauses before its first line; the client's nested loop runs\n");
    printf("   until the Continue command (posted to the debugger window) resumes it:\n");
    PostMessageA(window, WM_COMMAND, MAKEWPARAM((33 << 9) | 7, 0), 0);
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
