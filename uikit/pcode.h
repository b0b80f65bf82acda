// Compiled page descriptions (resources of type 300): the reading cursor, the
// page-list reader and the page-content reader.
//
// A description is a 7-byte header (u8, u16, u8, u8, u16 total length), records
// of an 8-bit code, a 16-bit body length and the body, and an end byte 2. Numbers
// are little-endian and unaligned; a string is a u16 byte count and that many
// bytes of UCS-2 without terminator. Sizes and positions are description units:
// a horizontal unit is 1/12 of the panel font's character width, a vertical one
// 1/24 of its height.
//
// Descriptions come from the modules a host names, so nothing in them is trusted:
// the cursor never reads past the resource (the smaller of its real size and the
// header's length), a record's reads stay within its body, and a string whose
// count runs past its bounds ends the reading as a truncated description.
#pragma once

#include "appfacet.h"
#include "fctypes.h"

// Record codes.
enum {
    PC_END = 2,
    PC_PAGELIST = 3,
    PC_PAGESET = 10,
    PC_DIALOG = 11,
    PC_PAGE = 12,
    PC_ITEM = 13,
    PC_BEHAVIOR = 14,
    PC_ITEM_TRAILER1 = 24,
    PC_ITEM_TRAILER2 = 25,
    PC_HEADER_SIZE = 7,
};

// Reading cursor (`lbytestr`): each read advances it. A read that would cross
// `end` reads zeros, leaves the cursor at `end` and sets `truncated`; callers check
// it once after a group of reads.
struct PCCursor {
    const BYTE* pos;
    const BYTE* end;
    bool truncated;

    BYTE U8();
    WORD U16();
    DWORD U32();
    void Skip(long bytes);
    bool AtEnd() const { return pos >= end; }
    long Left() const { return (long)(end - pos); }
    // Next byte without consuming it; 0 at the end.
    BYTE Peek() const { return pos < end ? *pos : 0; }
    // Reads a string, keeping at most `limit` characters in a new internal
    // string of the global string manager (the caller releases it). A string
    // that runs past the end sets `truncated` and answers null.
    WCHAR* String(long limit);
    // Skips a string.
    void SkipString();
    // A cursor over the next `bytes` bytes (bounded by this one's end); this one
    // moves past them.
    PCCursor Body(long bytes);
};

// Cursor over a locked resource of `size` bytes, past the header. The header's
// total length bounds the data when it is smaller than the resource. Null data
// or a resource shorter than the header gives an empty, truncated cursor.
PCCursor PCReadHeader(const void* data, long size);

enum { PC_RESOURCE_TYPE = 300 };

// Locks description `id` of `module` and its size in bytes; null when missing.
// The caller releases `*handle` with PS_ReleaseResource.
const void* PCGetDescription(HINSTANCE module, int id, long* size, HGLOBAL* handle);

// Copies min(source characters, limit) characters and a terminator; answers the
// number copied.
long PCstrncpy(WCHAR* dst, const WCHAR* src, long chars, long limit);

// Description units to pixels with the panel font's current metrics.
long PCUnitsToPixelsH(long units);
long PCUnitsToPixelsV(long units);
// Face height of a popper: truncate(character height x units / 24.5).
long PCPopperFaceHeight(long units);

// ---------------------------------------------------------------- page lists

enum { FC_MAX_PAGES = 20 };

// The host's page-list request (callback 7): 36 bytes, host-filled.
#pragma pack(push, 1)
struct appGetResInfoMsgData_tag {
    HINSTANCE pageModule;
    HINSTANCE bitmapModule;  // 0: the page module
    HINSTANCE secondModule;  // pages marked 0x8 come from here (0: the page module)
    long pageToSelect;       // from 1; 0 keeps the current one
    long resourceId;         // page-set description resource id
    long pageSetId;          // only page sets with this 16-bit id are used
    FCtoAppProc objectCallback;
    long objectId;
    appGetResInfoMsgData_tag* next;
};
#pragma pack(pop)
static_assert(sizeof(appGetResInfoMsgData_tag) == 36, "request record layout");

// One entry of a panel's page table. Page 0 is the selection pane; page n (1-19)
// is shown by tab n - 1.
struct FCPageEntry {
    HINSTANCE pageModule;
    HINSTANCE bitmapModule;
    long pageId;
    WORD spare[2];
    FCtoAppProc objectCallback;
    long objectId;
};

// A tab the page list asks for: a text tab (label set, an internal string the
// table owns) or a bitmap tab (bitmap id with the module it comes from).
struct FCTabSpec {
    WCHAR* label;
    int bitmapId;
    HINSTANCE bitmapModule;
};

// The pages of one panel as page lists fill them: the table the settings view
// shows its pages from, the tabs it is to add, the page to show first.
struct FCPageTable {
    FCPageEntry entries[FC_MAX_PAGES];
    FCTabSpec tabs[FC_MAX_PAGES];
    int count;       // entries in use
    int tabCount;
    int pageToShow;  // 0 none
    // The application's largest page size, pixels: seeded by the caller from its
    // record, raised by page sets that give a size.
    _FCSize largest;
    bool fontChanged;  // the list recreated the panel font

    // Drops every entry and tab (the labels released).
    void Clear();
};

// Reads a page list into `table` for `request`: 0 when the list's page-set id is
// not the request's, 1 otherwise (also for a description that is no page list).
// A truncated description keeps what was read before the cut.
int ReadPagesPCODE(const void* data, long size, FCPageTable* table, const appGetResInfoMsgData_tag* request);

// Reads one page-set record body: 1 when its set id is the request's, else 0.
short PCMakeFacet(PCCursor* body, FCPageTable* table, const appGetResInfoMsgData_tag* request);

// ---------------------------------------------------------------- page contents

// A dialog or page record (codes 11 and 12), sizes in pixels.
struct PCDialogRecord {
    int code;
    WORD flags;
    WCHAR* title;  // internal string, released by the reader after the sink saw it
    WORD pageId;
    _FCPoint position;  // with flag 0x1
    _FCSize size;       // with flag 0x2
    long helpId;        // 0 without flag 0x8
};

enum { PC_MAX_RADIOS = 255, PC_MAX_LISTITEMS = 255 };

struct PCRadioEntry {
    _FCRect rect;  // pixels, converted in integers (x * w / 12, y * h / 24)
    WCHAR* label;
    long buttonId;  // 0 without the presence word
};

struct PCListItem {
    BYTE flags;  // 0x1 label, 0x2 value, 0x4 bitmap id
    WCHAR* label;
    long value;
    WORD bitmapId;
};

// One item record as read, before the control is made. Strings are internal
// strings that the reader releases after the sink saw the record.
struct PCItemRecord {
    WORD itemFlags;
    BYTE contentFlags;
    WORD controlId;
    _FCRect units;  // as in the description (signed)
    _FCRect rect;   // converted to pixels
    DWORD style;
    WCHAR* text;
    int kind;  // 0 without content flag 0x1
    WORD bitmapId;
    WORD rows, columns;
    WORD popRows, popColumns;
    long faceHeight;  // pixels (popper rule)
    long spinMin, spinMax, spinStep;
    int radioCount;
    PCRadioEntry radios[PC_MAX_RADIOS];
    long propertyId;  // after the control-id rule
    int valueType;    // 1 (long) unless given
    int listCount;    // -1 without an item list
    PCListItem list[PC_MAX_LISTITEMS];
};

// Trigger of a behaviour record.
struct PCBehaviorRecord {
    BYTE event;
    BYTE argumentKind;
    short subId;   // -1 matches any
    WCHAR* text;   // argument kind 2
    int actionCount;
};

// One action record as read; only the fields of its code are set.
enum { PC_MAX_PARAMS = 255, PC_MAX_STEPS = 255 };
struct PCTargetStep {
    signed char code;  // -3, -2, -1, 70 or 78
    long propertyId;   // 78
};
struct PCTargetBlock {
    long controlId;
    int stepCount;
    PCTargetStep steps[PC_MAX_STEPS];
};
struct PCExecuteRecord {
    long command;
    int paramCount;
    long values[PC_MAX_PARAMS];
    BYTE kinds[PC_MAX_PARAMS];  // 1 literal, else a control id
    bool hasTarget;
    PCTargetBlock target;
};
struct PCActionRecord {
    BYTE code;
    long controlId;  // 72-75, 77, 78, 82-84
    short flag;      // 73-75
    PCExecuteRecord execute;  // 70
    PCTargetBlock target;     // 82
    BYTE valueType;           // 83
    long value;               // 83 (not type 2), 84 (property id)
    WCHAR* text;              // 83 type 2; released by the reader after the sink
};

// What a page content turns into: the page view builds its controls and
// behaviours from these calls, in record order.
class PCPageSink {
public:
    // A dialog (11) or page (12) record; a zero answer ends the reading.
    virtual int Dialog(const PCDialogRecord& r) = 0;
    // An item record; `dialog` is set once a code 11 record was read.
    virtual void Item(const PCItemRecord& r, bool dialog) = 0;
    // A behaviour record for the control the last item made, then its actions.
    virtual void Behavior(const PCBehaviorRecord& r) = 0;
    virtual void Action(const PCBehaviorRecord& trigger, const PCActionRecord& a) = 0;
};

// Reading results.
enum PCStatus { PC_OK = 0, PC_EMPTY = 1, PC_TRUNCATED = 2 };

// Reads a page content into `sink`: PC_EMPTY when the first record is neither
// 11 nor 12, PC_TRUNCATED when a record runs past the description (records
// before it were delivered), else PC_OK.
PCStatus ReadControlPCODE(const void* data, long size, PCPageSink* sink);
