/* Stand-in for the client library that the launcher hands the run to.
 *
 * It does no client work: it records what the launcher handed it, as seen from
 * inside the launcher's process, and answers what the caller asks for:
 *   CLIENTLIB_RECORD  file that receives "key=value" lines (appended)
 *   CLIENTLIB_RESULT  value ordinal 1 returns (default 0)
 *   CLIENTLIB_LOGO    "1": create the "OmbraLogo" window and record the
 *                     messages it receives before the library is freed */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "clientlib.h"

/* Set when the library is loaded; ClientMain compares it with the handle the launcher passes. */
static HINSTANCE hSelf;
/* Not null only while the logo window exists; unloading uses it to decide whether there is one to
   close. */
static HWND hLogo;

#define LOGO_CLASS "OmbraLogo"

/* Opens, appends and closes for each line, so lines already recorded survive if the process ends
   abruptly. Binary mode keeps the line end a single \n. Without the variable nothing is recorded. */
static void Record(const char *format, ...)
{
    char path[MAX_PATH];
    if (!GetEnvironmentVariableA("CLIENTLIB_RECORD", path, sizeof path))
        return;
    FILE *f = fopen(path, "ab");
    if (!f)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fputc('\n', f);
    fclose(f);
}

/* Base 0 lets the value be written in hex too: "0x10" gives 16, but "010" is octal and gives 8.
   Text that is no number gives 0, not the fallback. */
static int EnvInt(const char *name, int fallback)
{
    char value[32];
    if (!GetEnvironmentVariableA(name, value, sizeof value))
        return fallback;
    return (int)strtol(value, NULL, 0);
}

/* True when `address` lies in the image of `module`. */
static int InModule(const void *address, HMODULE module)
{
    MEMORY_BASIC_INFORMATION info;
    /* For a loaded image the allocation base is the module handle, so any address inside it leads
       back to the same value. */
    return VirtualQuery(address, &info, sizeof info) && info.AllocationBase == (void *)module;
}

static void RecordClass(HINSTANCE launcher, const char *name)
{
    WNDCLASSEXA wc;
    memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExA(launcher, name, &wc)) {
        Record("class.%s=absent", name);
        return;
    }
    Record("class.%s.style=0x%x", name, wc.style);
    /* Tells whether the class uses the system's own window procedure directly, by comparing with
       the address user32 exports. */
    Record("class.%s.default_proc=%d", name, wc.lpfnWndProc == (WNDPROC)GetProcAddress(
        GetModuleHandleA("user32.dll"), "DefWindowProcA"));
    Record("class.%s.extra=%d,%d", name, wc.cbClsExtra, wc.cbWndExtra);
    Record("class.%s.instance_is_launcher=%d", name, wc.hInstance == launcher);
    Record("class.%s.icon=%d", name, wc.hIcon != NULL);
    Record("class.%s.small_icon=%d", name, wc.hIconSm != NULL);
    Record("class.%s.cursor_is_wait=%d", name, wc.hCursor == LoadCursorA(NULL, (LPCSTR)IDC_WAIT));
    Record("class.%s.background=%d", name, (int)(INT_PTR)wc.hbrBackground);
    Record("class.%s.menu=%d", name, wc.lpszMenuName != NULL);
}

static void RecordFrame(HWND frame)
{
    char cls[64] = "", title[64] = "";
    RECT r;
    GetClassNameA(frame, cls, sizeof cls);
    GetWindowTextA(frame, title, sizeof title);
    GetWindowRect(frame, &r);
    Record("frame.class=%s", cls);
    Record("frame.title=%s", title);
    Record("frame.visible=%d", IsWindowVisible(frame) != 0);
    /* The visible bit is masked out because frame.visible reports it; the style then compares
       equal whether or not the frame is shown. */
    Record("frame.style=0x%lx", (unsigned long)GetWindowLongA(frame, GWL_STYLE) & ~WS_VISIBLE);
    Record("frame.exstyle=0x%lx", (unsigned long)GetWindowLongA(frame, GWL_EXSTYLE));
    Record("frame.parent=%d", GetParent(frame) != NULL);
    Record("frame.menu=%d", GetMenu(frame) != NULL);
    /* Written as left, top, width, height: corners 10,20 and 110,70 give 10,20,100,50. */
    Record("frame.rect=%ld,%ld,%ld,%ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
}

static void RecordString(HINSTANCE module, UINT id)
{
    char text[256];
    int n = LoadStringA(module, id, text, sizeof text);
    /* LoadStringA returns 0 for a missing string, and an empty one is recorded as absent as well. */
    if (n > 0)
        Record("string.%u=%s", id, text);
    else
        Record("string.%u=<absent>", id);
}

static LRESULT CALLBACK LogoProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    /* Only application messages are of interest; those the system sends below WM_USER would
       clutter the record. */
    if (msg >= WM_USER)
        Record("logo.message=%u %lu %ld", msg, (unsigned long)wp, (long)lp);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

static void CreateLogo(void)
{
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = LogoProc;
    wc.hInstance = hSelf;
    wc.lpszClassName = LOGO_CLASS;
    RegisterClassA(&wc);
    /* Created without WS_VISIBLE, so it never appears on screen but still receives messages. */
    hLogo = CreateWindowA(LOGO_CLASS, "", WS_POPUP, 0, 0, 10, 10, NULL, NULL, hSelf, NULL);
    Record("logo.created=%d", hLogo != NULL);
}

/* What the launcher posted to the logo after the run waits in this thread's
 * queue (the launcher has no message loop): deliver it before the window goes. */
static void CloseLogo(void)
{
    MSG msg;
    while (PeekMessageA(&msg, hLogo, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    /* The window goes first, as a class cannot be unregistered while a window uses it. Windows
       does not unregister a DLL's classes on unload, and LogoProc is about to leave memory.
       DestroyWindow works only on the thread that created the window, so the library has to be
       freed on the thread that called ClientMain. */
    DestroyWindow(hLogo);
    UnregisterClassA(LOGO_CLASS, hSelf);
    hLogo = NULL;
}

/* Records the arguments, then the state of the frame, classes and strings at this moment. The logo
   is made last, so its lines follow these. */
LONG WINAPI ClientMain(HINSTANCE launcher, HINSTANCE clientlib, DWORD zero1, DWORD zero2, HWND frame,
                       LPCSTR programDir, LPCSTR commandLine, int showState, DWORD zero3)
{
    Record("entry1.called=1");
    Record("arg1.is_launcher_module=%d", launcher == GetModuleHandleA(NULL));
    Record("arg2.is_clientlib=%d", clientlib == hSelf);
    Record("arg3=%lu", (unsigned long)zero1);
    Record("arg4=%lu", (unsigned long)zero2);
    Record("arg5.is_window=%d", IsWindow(frame) != 0);
    Record("arg6=%s", programDir);
    Record("arg7=%s", commandLine);
    Record("arg8=%d", showState);
    Record("arg9=%lu", (unsigned long)zero3);
    Record("cursor_is_wait=%d", GetCursor() == LoadCursorA(NULL, (LPCSTR)IDC_WAIT));
    RecordFrame(frame);
    RecordClass(launcher, "OMBRA");
    RecordClass(launcher, "OMBRAframe");
    RecordString(launcher, 12116);
    RecordString(launcher, 12115);
    if (EnvInt("CLIENTLIB_LOGO", 0))
        CreateLogo();
    return EnvInt("CLIENTLIB_RESULT", 0);
}

LONG WINAPI ClientAfterRun(FARPROC launcherMain)
{
    Record("entry2.called=1");
    /* Records whether the pointer leads into the launcher's executable, without calling it. */
    Record("entry2.arg_in_launcher=%d", InModule((const void *)launcherMain, GetModuleHandleA(NULL)));
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        /* Must be in place before ClientMain runs, which loading guarantees. */
        hSelf = instance;
    } else if (reason == DLL_PROCESS_DETACH && reserved == NULL) {
        /* A null reserved pointer means the library was freed, not that the process is ending, so
           "detached=1" shows an explicit unload. The logo closes first so that its waiting
           messages are recorded ahead of that line. */
        if (hLogo)
            CloseLogo();
        Record("detached=1");
    }
    return TRUE;
}
