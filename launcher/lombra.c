/* The client's executable: finds its directory, loads the string library and
 * the client library from there, opens the hidden main frame and hands the
 * whole run of the client to the client library. */
#include <windows.h>

#include "clientlib.h"
#include "lframe.h"
#include "lstring.h"

/* Paths are bounded by what the system's loader accepts; a path that does not
 * fit fails the load instead of being cut short into another directory. */
#define PATH_CHARS (MAX_PATH - 1)
#define CAPTION_CHARS 79
#define TEXT_CHARS 179

#define OPEN_PREFIX "open "
#define STRINGRES_NAME "stringres"
#define CLIENTLIB_NAME "CLIENTLIB"
#define LIBRARY_SUFFIX ".DLL"
#define LOGO_CLASS "OmbraLogo"
#define WM_CLIENT_ENDED 1337

#define IDS_LOADFAIL_CAPTION 6
#define IDS_LOADFAIL_TEXT 11

/* The string library, null when it did not load (its texts are then empty). */
static HINSTANCE hStringres;

/* Loads `name`.DLL from `dirOem` (OEM code page). Null on failure, with the
 * system's last error telling why. */
static HMODULE LoadFromDirectory(const char *dirOem, const char *name)
{
    char oem[MAX_PATH], ansi[MAX_PATH];
    HMODULE module;

    if ((DWORD)Cstrlen(dirOem) + 1 + Cstrlen(name) + Cstrlen(LIBRARY_SUFFIX) > PATH_CHARS) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return NULL;
    }
    oem[0] = '\0';
    Cstrncat(oem, dirOem, PATH_CHARS);
    Cstrncat(oem, "\\", PATH_CHARS);
    Cstrncat(oem, name, PATH_CHARS);
    Cstrncat(oem, LIBRARY_SUFFIX, PATH_CHARS);
    OemToCharA(oem, ansi);
    module = LoadLibraryA(ansi);
    return (UINT_PTR)module < 32 ? NULL : module;
}

/* The warning when the client library is missing: caption and text from the
 * string library, the library's name and the error number appended. */
static void ShowLoadFailure(HWND frame, DWORD error)
{
    char caption[CAPTION_CHARS + 1] = "";
    char text[TEXT_CHARS + 1] = "";
    char oem[TEXT_CHARS + 1];
    char number[8];

    if (hStringres) {
        LoadStringA(hStringres, IDS_LOADFAIL_CAPTION, caption, sizeof caption);
        LoadStringA(hStringres, IDS_LOADFAIL_TEXT, text, sizeof text);
    }
    CharToOemA(text, oem);
    Cstrncat(oem, ": ", TEXT_CHARS);
    Cstrncat(oem, CLIENTLIB_NAME, TEXT_CHARS);
    Cwtoa(LOWORD(error), number);
    Cstrncat(oem, number, TEXT_CHARS);
    MessageBeep(MB_OK);
    OemToCharA(oem, text);
    MessageBoxA(frame, text, caption, MB_ICONEXCLAMATION | MB_OK);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showState)
{
    char path[MAX_PATH];
    char dirOem[MAX_PATH];
    HMODULE launcher, clientlib;
    HWND frame = NULL, logo;
    CLIENTMAINPROC clientMain;
    CLIENTAFTERPROC clientAfter;
    DWORD length, error;
    LONG result;
    int i;

    (void)previous;
    if (Cstrncmp(commandLine, OPEN_PREFIX, 5) == 0)
        commandLine += 5;

    /* The program directory, OEM, cut at the last separator. A program path
     * that does not fit leaves no directory to load from. */
    length = GetModuleFileNameA(NULL, path, sizeof path);
    BOOL pathFits = length > 0 && length < sizeof path;
    if (!pathFits)
        path[0] = '\0';
    CharToOemA(path, dirOem);
    launcher = GetModuleHandleA(path);
    for (i = Cstrlen(dirOem) - 1; i >= 0; i--) {
        if (dirOem[i] == '\\' || dirOem[i] == '/') {
            dirOem[i] = '\0';
            break;
        }
    }
    if (i < 0)
        dirOem[0] = '\0';

    hStringres = pathFits ? LoadFromDirectory(dirOem, STRINGRES_NAME) : NULL;

    if (!CreateMainWindow(instance, LoadCursorA(NULL, (LPCSTR)IDC_WAIT), &frame)) {
        if (hStringres)
            FreeLibrary(hStringres);
        return 0;
    }
    SetCursor((HCURSOR)GetClassLongPtrA(frame, GCLP_HCURSOR));

    clientlib = NULL;
    clientMain = NULL;
    if (pathFits) {
        clientlib = LoadFromDirectory(dirOem, CLIENTLIB_NAME);
    } else {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
    }
    if (clientlib) {
        clientMain = (CLIENTMAINPROC)GetProcAddress(clientlib, MAKEINTRESOURCEA(CLIENTLIB_ORDINAL_MAIN));
    }
    if (!clientMain) {
        /* A library without the main entry is no client library. */
        error = GetLastError();
        if (clientlib)
            FreeLibrary(clientlib);
        ShowLoadFailure(frame, error);
        DestroyWindow(frame);
        if (hStringres)
            FreeLibrary(hStringres);
        return -1;
    }
    clientAfter = (CLIENTAFTERPROC)GetProcAddress(clientlib, MAKEINTRESOURCEA(CLIENTLIB_ORDINAL_AFTER));

    qem();
    result = clientMain(launcher, clientlib, 0, 0, frame, dirOem, commandLine, showState, 0);

    logo = FindWindowA(LOGO_CLASS, NULL);
    if (logo)
        PostMessageA(logo, WM_CLIENT_ENDED, 0, 0);
    if (IsWindow(frame))
        InvalidateRect(frame, NULL, FALSE);
    if (result != 0 && clientAfter)
        clientAfter((FARPROC)WinMain);

    FreeLibrary(clientlib);
    if (hStringres)
        FreeLibrary(hStringres);
    SetCursor(LoadCursorA(NULL, (LPCSTR)IDC_ARROW));
    if (IsWindow(frame))
        DestroyWindow(frame);
    return 0;
}
