/* The client library's two entries, as the launcher calls them (by ordinal).
 * Both use the Windows API calling convention. */
#ifndef OUTSIDE_CLIENTLIB_H
#define OUTSIDE_CLIENTLIB_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Ordinal 1: runs the whole client and returns when it ends.
 * launcher   module handle of the launcher (its strings, bitmaps and icons)
 * clientlib  this library's own module handle
 * zero1, zero2, zero3  always 0
 * frame      the launcher's hidden main frame window
 * programDir the launcher's directory, OEM code page, no trailing separator
 * commandLine the command line without a leading "open "
 * showState  the show state the launcher was started with
 * Nonzero asks the launcher to call ordinal 2. */
typedef LONG(WINAPI *CLIENTMAINPROC)(HINSTANCE launcher, HINSTANCE clientlib, DWORD zero1, DWORD zero2,
                                     HWND frame, LPCSTR programDir, LPCSTR commandLine, int showState,
                                     DWORD zero3);

/* Ordinal 2: called after ordinal 1 answered nonzero, with the launcher's main
 * function; the result is not used. */
typedef LONG(WINAPI *CLIENTAFTERPROC)(FARPROC launcherMain);

#define CLIENTLIB_ORDINAL_MAIN 1
#define CLIENTLIB_ORDINAL_AFTER 2

#ifdef __cplusplus
}
#endif

#endif
