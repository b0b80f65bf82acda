// The host's stand-alone panels and object pages (panel messages 7-11 and
// 15-19) and the control-interface object of a panel control (message 20).
#pragma once

#include "panelprotocol.h"

enum {
    FCM_CREATEPANEL = 7,
    FCM_SHOWPANEL = 8,
    FCM_REFRESHPANEL = 9,
    FCM_HIDEPANEL = 10,
    FCM_REMOVEPANEL = 11,
    FCM_ADDOBJECT = 15,
    FCM_SHOWOBJECT = 16,
    FCM_DELETEOBJECT = 17,
    FCM_OBJECTINFO = 18,
    FCM_PANELPARENT = 19,
    FCM_CONTROLVALUE = 20,
};

#pragma pack(push, 1)
struct fcCreatePanelMsgData_tag {
    HWND parent;
    long pageId;
    HINSTANCE pageModule;
    HINSTANCE bitmapModule;
    unsigned long style;  // 0x40000000: a child window
    long x, y, width, height;
};
static_assert(sizeof(fcCreatePanelMsgData_tag) == 36, "panel record layout");

struct fcAddObjectMsgData_tag {
    long pageId;
    HINSTANCE pageModule;
    HINSTANCE bitmapModule;
    HWND parent;
    long objectId;
    FCtoAppProc callback;
    unsigned long style;  // bit 4: a pop-up page
};
static_assert(sizeof(fcAddObjectMsgData_tag) == 28, "object record layout");

struct fcShowObjectMsgData_tag {
    unsigned long objectId;
    BYTE show;
    unsigned long flags;  // 4: the position is given
    long x, y;
};
static_assert(sizeof(fcShowObjectMsgData_tag) == 17, "show record layout");

struct fcObjectInfoMsgData_tag {
    unsigned long objectId;
    WORD question;  // 0 x, 1 y, 2 width, 3 height, 4 title
    long answer;    // question 4: the host's buffer
    long size;      // question 4: its size in bytes
};
static_assert(sizeof(fcObjectInfoMsgData_tag) == 14, "question record layout");

struct fcPanelParentMsgData_tag {
    HWND parent;
    long panelId;
};

struct fcControlValueMsgData_tag {
    WORD controlId;
    long answer;
};
static_assert(sizeof(fcControlValueMsgData_tag) == 6, "control value record layout");
#pragma pack(pop)

// Message 7: a hidden stand-alone panel showing the page; its id.
long FCCreateSAPanel(AppFacet* app, const fcCreatePanelMsgData_tag* m);
// Messages 8-11 and 19: 0 for an unknown id or a panel in the wrong state.
long FCShowSAPanel(AppFacet* app, long id);
long FCRefreshSAPanel(AppFacet* app, long id);
long FCHideSAPanel(AppFacet* app, long id);
long FCRemoveSAPanel(AppFacet* app, long id);
long FCSetSAPanelParent(AppFacet* app, const fcPanelParentMsgData_tag* m);
// Deletes every stand-alone panel of the record.
void FCDeleteSAPanels(AppFacet* app);

// Messages 15-18 (each answers 1).
long FCAddObjectPage(AppFacet* app, const fcAddObjectMsgData_tag* m);
long FCShowObjectPage(AppFacet* app, const fcShowObjectMsgData_tag* m);
long FCDeleteObjectPage(AppFacet* app, long objectId);
long FCObjectPageInfo(AppFacet* app, fcObjectInfoMsgData_tag* m);

// Copies text into a host buffer of `size` bytes in the host's set, cut by
// whole characters so that it and its terminator fit; nothing when the buffer
// cannot hold the terminator.
void FCCopyHostText(STRMGR* sm, const WCHAR* text, void* buffer, long size);

// Message 20: 1 with the wrapper of the shown page's control.
long FCControlWrapper(AppFacet* app, fcControlValueMsgData_tag* m);
