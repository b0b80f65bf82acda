// AppFacet: one per host registration and per control-interface connection. The
// panel object keeps them in a list and sends every callback through the current
// one. This floor of the toolkit uses the flags, the colour fields and the string
// manager; the panel protocol fills in the rest.
#pragma once

#include "fctypes.h"
#include "strmgr.h"

typedef int(WINAPI* FCtoAppProc)(long context, int message, void* data);

class FCSAPanel;
class InfoFrameView;

// Record flags.
enum : unsigned long {
    AF_HIDING = 0x1,
    AF_SHOWN = 0x2,
    AF_MARKCUSTOM = 0x4,
    AF_PALETTE256 = 0x8,
    AF_BORROWEDPALETTE = 0x10,
    AF_COLORVIEWOPTION = 0x20,
    AF_STYLEDCOLORS = 0x40,
    AF_POPUPCLOSE = 0x80,
    AF_INUSEREVENT = 0x100,
    AF_DEFERREDMSG = 0x200,
    // The panel's window went away from outside: the record goes once the
    // window's message handling has unwound.
    AF_DESTROYPENDING = 0x400,
};

class AppFacet {
public:
    explicit AppFacet(int charSet) : strings(charSet) {}

    AppFacet* next = nullptr;
    unsigned long flags = 0;
    HANDLE task = nullptr;
    long context = 0;
    HWND parent = nullptr;
    FCtoAppProc callback = nullptr;
    InfoFrameView* frame = nullptr;
    long panelWidth = 0, panelHeight = 0;
    long selWidth = 0, selHeight = 0;
    long pageWidth = 0, pageHeight = 0;
    char iniFile[128] = {};
    long helpId = 0;
    long pageListNesting = 0;
    HPALETTE palette = nullptr;
    WCHAR** colorNames = nullptr;
    long* customColors = nullptr;
    long* styledColors = nullptr;
    WCHAR* labels[3] = {};
    WCHAR** styledNames = nullptr;
    HBITMAP paletteBitmap = nullptr, customBitmap = nullptr, styledBitmap = nullptr;
    const COLORREF* colorTable = nullptr;
    FCSAPanel* panels = nullptr;
    long lastPanelId = 0;  // stand-alone panel ids count up and are never reused
    KELDObject* currentObject = nullptr;
    KELDObject* objects = nullptr;
    VXSObject* mem = nullptr;
    VXSObject* sam = nullptr;
    STRMGR strings;
    HWND ownerWindow = nullptr;
    // Panel position read at registration, saved at unregistration.
    _FCPoint position = {};
};
