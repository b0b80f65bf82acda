/* The launcher's hidden main frame window and its two window classes. */
#ifndef LAUNCHER_LFRAME_H
#define LAUNCHER_LFRAME_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Class styles: double clicks, byte-aligned client area and window; the frame
 * class adds CS_GLOBALCLASS so other modules of the process can use it. */
#define OMBRA_CLASS_STYLE (CS_DBLCLKS | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW)
#define OMBRA_CLASS "OMBRA"
#define OMBRA_FRAME_CLASS "OMBRAframe"
#define OMBRA_SMALL_ICON 3

/* Frame position and size from the system font's metrics and the screen: 82
 * average characters by 32 lines, each capped at the screen size minus 10,
 * centred. */
typedef struct FramePlacement {
    int left, top, width, height;
} FramePlacement;

FramePlacement PlaceFrame(int fontHeight, int externalLeading, int aveCharWidth, int screenWidth,
                          int screenHeight);

/* Registers one class: with the launcher's icon 3 as small icon through the
 * extended call on the Windows 95 family (top bit of the version word) when
 * USER32 offers it, else the plain description. Nonzero on success. */
BOOL MyRegisterClass(const WNDCLASSA *wc);

/* Registers "OMBRA" and "OMBRAframe" and creates the hidden frame (class
 * "OMBRA", empty title) centred on the screen; stores it in *frame. Nonzero
 * when the frame exists; no window is created when a registration fails. */
BOOL CreateMainWindow(HINSTANCE instance, HCURSOR cursor, HWND *frame);

#ifdef __cplusplus
}
#endif

#endif
