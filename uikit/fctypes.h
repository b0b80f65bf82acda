// Records and small enumerations that every layer of the toolkit shares.
#pragma once

#include <windows.h>

// Geometry: signed 32-bit pixels, origin top left, y downwards. A rectangle's right
// edge (x + width) and bottom edge (y + height) lie outside it.
struct _FCRect {
    long x, y, width, height;
};
struct _FCPoint {
    long x, y;
};
struct _FCSize {
    long width, height;
};

// Show state of a native window; nonzero means realized.
enum FCWindowState {
    FCWS_NONE = 0,
    FCWS_MINIMIZED = 1,
    FCWS_MAXIMIZED = 2,
    FCWS_HIDDEN = 3,
    FCWS_NORMAL = 4,
};

// Where AddSubview puts a view relative to its reference view.
enum FCViewOrder { FCV_BEFORE = 0, FCV_AFTER = 1 };

// How a scroll moved along one axis.
enum FCScrollType { FCST_NONE = 0, FCST_LINE = 1, FCST_PAGE = 2, FCST_POSITION = 3 };

// Keys that the window layer hands to views (MapFunctionKey).
enum FCKeyCode {
    FCK_TAB = 0,
    FCK_RETURN = 2,
    FCK_LEFT = 3,
    FCK_RIGHT = 4,
    FCK_UP = 5,
    FCK_DOWN = 6,
    FCK_HOME = 7,
    FCK_END = 8,
    FCK_PAGEUP = 9,
    FCK_PAGEDOWN = 10,
    FCK_DELETE = 12,
    FCK_ESCAPE = 13,
    FCK_F2 = 14,
    FCK_BACKSPACE = 16,
    FCK_F6 = 17,
    FCK_SPACE = 18,
    FCK_F1 = 19,
    FCK_ALT = 20,
};

enum FCDisplayMode { FCDM_SCREEN = 0 };

// Notices between windows (FCWindow::Notify); 0 tells the first responder's window
// that its frame is being clicked outside the client area.
enum FCWNotifyEvent { FCWN_FRAMECLICK = 0 };

// Mouse buttons as the window layer numbers them.
enum { FCB_LEFT = 0, FCB_MIDDLE = 1, FCB_RIGHT = 2 };

class FCView;
class FCWindow;
class FCDisplayContext;
class KELDObject;
class iPCIWindow;
struct FCDragRecord;
