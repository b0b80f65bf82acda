// The panel protocol: the host drives the panel through ApptoFC (message, data)
// and hears from it through its FCtoApp callback, always through the panel
// object's current application record.
#pragma once

#include "appfacet.h"
#include "fctypes.h"

class FCControl;

// Messages of ApptoFC.
enum {
    FCM_REGISTER = 0,
    FCM_SHOW = 1,
    FCM_SELCHANGED = 2,
    FCM_HIDE = 3,
    FCM_UNREGISTER = 4,
    FCM_COLORS = 6,
    FCM_TARNSETCOLORS = 12,
    FCM_PAGETOP = 21,
    FCM_REGISTER_CHARSET = 22,
    FCM_CONTROLINFO = 23,
    FCM_SHAREDCONTROLINFO = 24,
    FCM_LAST = 24,
};

// Callback messages of FCtoApp.
enum {
    FCA_REREGISTERED = 0,
    FCA_CLOSING = 1,
    FCA_INIFILE = 3,
    FCA_HELP = 4,
    FCA_GETPROPERTY = 5,
    FCA_SETPROPERTY = 6,
    FCA_GETPAGES = 7,
};

#pragma pack(push, 1)
// Message 6.
struct fcColorsMsgData_tag {
    HPALETTE palette;
    void* const* names;       // 240 host strings (256 with flag 0x2), or null
    const long* customColors; // 16 palette indices, or null
    unsigned long flags;      // 1 mark the first custom colour, 2 256 colours, 4 palette stays the host's, 8 colour-view option
};
static_assert(sizeof(fcColorsMsgData_tag) == 16, "colours record layout");

// Message 12.
struct fcTarnsetColorsMsgData_tag {
    const COLORREF* colorTable;  // kept, never copied
    const long* styledColors;    // 48 palette indices, or null
    void* paletteLabel;
    void* customLabel;
    void* userLabel;
    void* const* styledNames;    // 48 host strings, or null
    unsigned long flags;         // 1 show the styled colours
};
static_assert(sizeof(fcTarnsetColorsMsgData_tag) == 28, "styled colours record layout");

// Messages 0 and 22.
struct fcRegisterMsgData_tag {
    HWND parent;
    FCtoAppProc callback;  // null: ourFCtoApp
    long context;
    long unused;
    long charSet;  // message 22 only
};
static_assert(sizeof(fcRegisterMsgData_tag) == 20, "register record layout");

// One control of the control-information query.
struct fcInfo_tag {
    long enabled, visible, id, type;
    long x, y, width, height;
    long value;
    char text[20];
    long isDocument, vScroll;
    long rows, columns, cellWidth, cellHeight;
    long subCount;
    struct {
        long enabled, visible, id, type, x, y, width, height, value;
        char text[20];
    } sub[12];
};
static_assert(sizeof(fcInfo_tag) == 756, "control entry layout");

// Messages 23 and 24, and the shared section.
struct fcControlInfoMsgData_tag {
    HWND panel;     // cross-process request only
    long question;  // 0 controls, 1 system menu, 2 help button, 3 a tab
    long which;     // question 0: -1 all (answer: count filled), else the entry's id
    long textForm;  // 1: 16-bit text, else the host's character set
    fcInfo_tag info;
};
static_assert(sizeof(fcControlInfoMsgData_tag) == 772, "control-information record layout");
#pragma pack(pop)

// Application object: one per object page.
class KELDObject {
public:
    FCView* page = nullptr;
    long id = 0;
    FCtoAppProc callback = nullptr;
    KELDObject* next = nullptr;
    WORD state = 0;  // bit 0: the page is shown in a panel of its own
};

// A record's application objects: appended when their id is nonzero, found by
// id, unlinked (the record then has no current object when it was that one).
void AppFacetAddObject(AppFacet* app, KELDObject* o);
KELDObject* AppFacetFindObject(AppFacet* app, long id);
void AppFacetRemoveObject(AppFacet* app, KELDObject* o);

// The callback a host registers without one: does nothing, answers 1.
int WINAPI ourFCtoApp(long context, int message, void* data);

// Sends callback `message` through the current record (its current object's id
// and callback when it has them); 0 when there is no current record.
int FCSendToApp(int message, void* data);

// Builds a record for a registration: asks a host with a callback for its ini
// file and reads the panel position from it. Null when memory fails; the caller
// owns it until it is added to the panel object.
AppFacet* AppFacetCreate(HANDLE task, HWND parent, FCtoAppProc callback, long context, int charSet);
// Destroys a record: unlinks it from the panel object (which then has no current
// record when it was the current one) and frees it.
void AppFacetDestroy(AppFacet* app);

// Which of a record's three labels.
enum { AF_LABEL_PALETTE = 0, AF_LABEL_USER = 1, AF_LABEL_CUSTOM = 2 };

// Messages 6 and 12: the host's colours into its record (answer 1).
long AppFacetSetColors(AppFacet* app, const fcColorsMsgData_tag* m);
long AppFacetSetTarnsetColors(AppFacet* app, const fcTarnsetColorsMsgData_tag* m);
// Releases the colours, names, labels, cached bitmaps and (unless borrowed) the palette.
void AppFacetFreeColors(AppFacet* app);

// Fills `entry` for control `c`: state, id, type, frame (offset by its
// superview's origin), long value, text cut to the 20-byte field (textForm 1:
// 16-bit characters, else the current record's host set), radio buttons as
// sub-entries.
void FCGetSingleControlInfo(FCControl* c, fcInfo_tag* entry, long textForm);

// The record holding the shared section's request (772 bytes, shared by every
// process that has the library loaded).
extern fcControlInfoMsgData_tag* controlInfo;

// Asks the panel window of another process (named at offset 0 of `request`) the
// question in `request`, through the shared section; 1 when it was asked.
int FCGetAppsControlInfo(fcControlInfoMsgData_tag* request);
