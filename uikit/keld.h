// The control interface: objects that outside callers (script dialogs) use to
// build and drive windows and controls, and the handler chains through which the
// toolkit reports user actions to them. Virtual tables are the interface: slots
// are declared in the order callers call them, and no class has a virtual
// destructor (it would take slots).
#pragma once

#include "appfacet.h"
#include "fctypes.h"
#include "pci.h"

enum _keldstatus {
    KELD_OK = 0,
    KELD_NOMEMORY = 1,
    KELD_BADTYPE = 2,
    KELD_NOCONTAINER = 4,
    KELD_NOELEMENT = 5,
    KELD_UNSUPPORTED = 6,
    KELD_BUFFERSMALL = 7,
    KELD_NOLINE = 8,
    KELD_NOTEXT = 9,
    KELD_NOCURRENT = 10,
};

enum _eInterface {
    KI_ROOT = 0,
    KI_CONNECTION = 1,
    KI_WINDOW = 2,
    KI_CONTAINER = 3,
    KI_CONTROL = 4,
    KI_BUTTON = 5,
    KI_EDIT = 6,
    KI_LISTBOX = 7,
    KI_COMBOBOX = 8,
    KI_TABS = 9,
    KI_RECTANGLE = 10,
    KI_GROUP = 11,
    KI_POPBUTTON = 12,
    KI_GRID = 13,
    KI_POPPER = 14,
    KI_COLORPICKER = 15,
    KI_PALETTE = 16,
    KI_CUSTOM = 17,
    KI_SAMPLE = 18,
    KI_OUTLINE = 19,
};

enum _eWindowType {
    KW_ANY = 0,
    KW_UNINITIALIZED = 1,
    KW_PROXY = 2,
    KW_PANEL = 3,
    KW_PUSHBUTTON = 4,
    KW_RADIOBUTTON = 5,
    KW_CHECKBOX = 6,
    KW_STATICTEXT = 7,
    KW_EDIT = 8,
    KW_LISTBOX = 9,
    KW_COMBOBOX = 10,
    KW_TABS = 11,
    KW_RECTANGLE = 12,
    KW_GROUP = 13,
    KW_POPBUTTON = 14,
    KW_GRID = 15,
    KW_POPPER = 16,
    KW_COLORPICKER = 17,
    KW_PALETTE = 18,
    KW_CUSTOM = 19,
    KW_SAMPLE = 20,
    KW_BITMAPBUTTON = 21,
    KW_OUTLINE = 22,
};

enum _eventgroup {
    KEG_MOUSE = 1,
    KEG_WINDOW = 2,
    KEG_LIST = 3,
    KEG_KEY = 4,
    KEG_EDIT = 5,
    KEG_TABS = 6,
    KEG_OUTLINE = 7,
};

// Creation flag: the window starts hidden.
enum { KELD_HIDDEN = 0x10 };

class iKELDRoot;
class iPCIContainer;
class iKELDConnection;
class PCIProxy;
class iPCIList;
class iPCIOutlineList;
class FCControl;

// Most bytes GetTag writes, terminator included: the slot passes no size, so
// longer tags are handed out cut (at a character boundary).
enum { KELD_TAG_MAX = 256 };
// Most bytes GetFontName writes, terminator included (a font face's field).
enum { KELD_FACE_MAX = 32 };

// A caller's handler: the caller implements it; the toolkit writes owner and next
// when it hangs the handler on a chain. Slot 0 names the group it serves, slot 1
// tells whether it takes a group; the callbacks of its group follow.
class iPCIEvent {
public:
    virtual _eventgroup GetEventGroup() = 0;
    virtual char IsEventGroup(_eventgroup group) = 0;
    iKELDRoot* owner = nullptr;
    iPCIEvent* next = nullptr;
};

class iPCIMouseEvent : public iPCIEvent {
public:
    virtual _eventstatus ButtonDown(iPCIWindow* w, _pcimousebutton b, long x, long y) = 0;
    virtual _eventstatus MouseMove(iPCIWindow* w, long x, long y) = 0;
    virtual _eventstatus ButtonUp(iPCIWindow* w, _pcimousebutton b, long x, long y) = 0;
};

class iPCIWindowEvent : public iPCIEvent {
public:
    virtual _eventstatus Close(iPCIWindow* w) = 0;
    virtual _eventstatus Created(iPCIWindow* w) = 0;
    virtual _eventstatus Paint(iPCIWindow* w) = 0;
    virtual _eventstatus GotFocus(iPCIWindow* w) = 0;
    virtual _eventstatus LostFocus(iPCIWindow* w) = 0;
    virtual _eventstatus Cut(iPCIWindow* w) = 0;
    virtual _eventstatus Copy(iPCIWindow* w) = 0;
    virtual _eventstatus Paste(iPCIWindow* w) = 0;
    virtual _eventstatus HScroll(iPCIWindow* w) = 0;
    virtual _eventstatus VScroll(iPCIWindow* w) = 0;
    virtual _eventstatus Activate(iPCIWindow* w, _pciactivestate state) = 0;
    virtual _eventstatus Size(iPCIWindow* w, _pciwindowstate state, long width, long height) = 0;
};

class iPCIListEvent : public iPCIEvent {
public:
    virtual _eventstatus Change(iPCIWindow* w) = 0;
    virtual _eventstatus SelChange(iPCIWindow* w) = 0;
    virtual _eventstatus DoubleClick(iPCIWindow* w) = 0;
};

class iPCIKeyEvent : public iPCIEvent {
public:
    virtual _eventstatus KeyDown(iPCIWindow* w, short key) = 0;
    virtual _eventstatus KeyUp(iPCIWindow* w, short key) = 0;
    virtual _eventstatus KeyChar(iPCIWindow* w, short key) = 0;
};

class iPCIEditEvent : public iPCIEvent {
public:
    virtual _eventstatus Change(iPCIWindow* w) = 0;
    virtual _eventstatus MaxTextSize(iPCIWindow* w) = 0;
};

class iPCITabsEvent : public iPCIEvent {
public:
    virtual _eventstatus SelChange(iPCIWindow* w) = 0;
};

class iPCIOutlineEvent : public iPCIEvent {
public:
    virtual _eventstatus Expand(iPCIWindow* w, unsigned long item) = 0;
    virtual _eventstatus Collapse(iPCIWindow* w, unsigned long item) = 0;
};

// Base of every interface object: its chain of caller handlers, newest first.
class iKELDRoot {
public:
    virtual char IsInterfaceType(_eInterface type);
    virtual _eInterface GetInterfaceType();
    // The first handler of this object's chain (windows: then up the tree) that
    // takes `group`; null when none.
    virtual iPCIEvent* GetFirstEventHandler(_eventgroup group);
    // Where the search goes after this object's chain: null for the root.
    virtual iPCIEvent* GetParentEventHandler(_eventgroup group);
    // The handler after `h` for h's own group: later in h's chain, else from
    // h's owner's parent.
    virtual iPCIEvent* GetNextEventHandler(iPCIEvent* h);
    // Puts `h` at the front of this chain (once, when it is there already).
    virtual _keldstatus AddEventHandler(iPCIEvent* h);
    // Unlinks `h` when it is on this chain.
    virtual _keldstatus RemoveEventHandler(iPCIEvent* h);

    iPCIEvent* handlers = nullptr;

protected:
    iPCIEvent* FirstOwnHandler(_eventgroup group, iPCIEvent* from);
};

class PCIList;
class PCIListItem {
public:
    virtual void Destroy();  // the deleting destructor's slot: frees the item
    virtual unsigned long GetKey() { return 0; }
    virtual bool operator>=(PCIListItem&) { return false; }
    virtual bool operator<=(PCIListItem&) { return false; }
    PCIListItem* next = nullptr;
    PCIListItem* prev = nullptr;
};

// A caller-owned list of items in order; it deletes its items.
class PCIList {
public:
    enum { AFTER = 1, BEFORE = 2 };
    // Not in the table: a list is deleted as the class it was made.
    ~PCIList() { DestroyList(); }
    virtual void InsertItem(PCIListItem* item, unsigned short where, PCIListItem* pivot);
    virtual void DestroyList();
    void Append(PCIListItem* item) { InsertItem(item, AFTER, last); }
    void RemoveItem(PCIListItem* item);
    PCIListItem* GetNthItem(unsigned long n) const;
    PCIListItem* first = nullptr;
    PCIListItem* last = nullptr;
    unsigned long count = 0;
};

// The connection of one caller: its handlers, its application record (with the
// caller's character set) and its containers.
class iKELDConnection : public iKELDRoot {
public:
    char IsInterfaceType(_eInterface type) override;
    _eInterface GetInterfaceType() override;
    // Deletes every container and the record, then the connection.
    virtual _keldstatus Disconnect();
    virtual _keldstatus CreateContainer(iPCIContainer** out, _eWindowType type, HWND parent, int id, long x,
                                        long y, long width, long height, unsigned long flags);
    virtual _keldstatus CreateContainerProxy(iPCIContainer** out, _eWindowType type, HWND window, int id);
    virtual _keldstatus DeleteContainer(iPCIContainer* c);
    virtual iPCIList* CreateList(unsigned short flags);
    virtual iPCIOutlineList* CreateOutlineList(unsigned short flags);
    // Makes this connection's record current, so texts use its character set.
    virtual void SetContext();

    unsigned long cookie = 0;
    AppFacet* app = nullptr;
    iPCIContainer* containers = nullptr;
    iKELDConnection* nextPending = nullptr;  // disconnected during a message

    void Unlink(iPCIContainer* c);
    // Frees the object (no destructor slot: callers never delete it themselves).
    void Free();
};

// Windows and containers: the window tree.
class iPCIWindow : public iKELDRoot {
public:
    char IsInterfaceType(_eInterface type) override;
    _eInterface GetInterfaceType() override;
    iPCIEvent* GetFirstEventHandler(_eventgroup group) override;
    iPCIEvent* GetParentEventHandler(_eventgroup group) override;
    virtual char IsWindowType(_eWindowType type);
    virtual _eWindowType GetWindowType();
    virtual _keldstatus CreateChild(iPCIWindow** out, _eWindowType type, _eInterface kind, int id, long x, long y,
                                    long width, long height, unsigned long flags, void* data);
    virtual _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width,
                                   long height, unsigned long flags, void* data);
    virtual _keldstatus MarkDeleted();
    virtual char IsMarkedDeleted();
    virtual _keldstatus GetContainer(iPCIContainer** out);
    virtual _keldstatus SetFocus();
    virtual _keldstatus GetFocus(iPCIWindow** out);
    virtual _keldstatus HaveFocus(char* out);
    virtual _keldstatus GetText(void* buffer, int* size);
    virtual _keldstatus GetTextLen(int* out);
    virtual _keldstatus SetText(const void* text);
    virtual _keldstatus Minimize();
    virtual _keldstatus Maximize();
    virtual _keldstatus Realize();
    virtual _keldstatus Unrealize();
    virtual _keldstatus Move(long x, long y, long width, long height);
    virtual _keldstatus Update();
    virtual iPCIWindow* GetNext();
    virtual iPCIWindow* GetPrev();
    virtual iPCIWindow* GetParent();
    virtual iPCIWindow* GetChild();
    virtual _keldstatus GetWindowHandle(HWND* out);
    virtual _keldstatus GetParentWindowHandle(HWND* out);
    virtual _keldstatus GetLeft(long* out);
    virtual _keldstatus SetLeft(long v);
    virtual _keldstatus GetTop(long* out);
    virtual _keldstatus SetTop(long v);
    virtual _keldstatus GetWidth(long* out);
    virtual _keldstatus SetWidth(long v);
    virtual _keldstatus GetHeight(long* out);
    virtual _keldstatus SetHeight(long v);
    virtual _keldstatus GetTag(void* buffer);
    virtual _keldstatus SetTag(const void* text);
    virtual _keldstatus GetEnabled(char* out);
    virtual _keldstatus SetEnabled(char on);
    virtual _keldstatus GetReadOnly(char* out);
    virtual _keldstatus SetReadOnly(char on);
    virtual _keldstatus GetVisible(char* out);
    virtual _keldstatus SetVisible(char on);
    virtual _keldstatus GetBackColor(unsigned long* out);
    virtual _keldstatus SetBackColor(unsigned long color);
    virtual _keldstatus GetMousePointer(int* out);
    virtual _keldstatus SetMousePointer(int pointer);
    virtual _keldstatus SetFontName(const void* face);
    virtual _keldstatus GetFontName(void* buffer);
    virtual _keldstatus SetFontSize(int points);
    virtual _keldstatus GetFontSize(int* out);
    virtual _keldstatus GetFontWidth(int* out);
    virtual _keldstatus GetFontHeight(int* out);
    virtual _keldstatus SetFontBold(char on);
    virtual _keldstatus GetFontBold(char* out);
    virtual _keldstatus SetFontItalic(char on);
    virtual _keldstatus GetFontItalic(char* out);
    virtual _keldstatus SetFontUnderline(char on);
    virtual _keldstatus GetFontUnderline(char* out);
    virtual _keldstatus SetFontStrikethru(char on);
    virtual _keldstatus GetFontStrikethru(char* out);
    virtual _keldstatus SetTabIndex(int index);
    virtual short GetKeyState();

    // Internal to the toolkit.
    // The record whose character set this window's texts use: its connection's
    // (through the container); a wrapper made for a page's view, which belongs
    // to no connection, uses the current record. Null when there is none.
    AppFacet* App();
    // The view's control, or null (containers and windows without a control).
    FCControl* FontControl() const;
    void AddChild(iPCIWindow* child);
    void RemoveChild(iPCIWindow* child);
    void BindToView(FCView* v);
    FCView* GetView() const { return view; }
    // Deletes the children, leaves the parent, deletes the view unless it is only
    // bound, releases the tag; then frees the object.
    static void DeleteWindow(iPCIWindow* w);

    FCView* view = nullptr;
    PCIProxy* proxy = nullptr;
    iPCIWindow* firstWindow = nullptr;
    iPCIWindow* nextSibling = nullptr;
    iPCIWindow* prevSibling = nullptr;
    iPCIWindow* parent = nullptr;
    iPCIWindow* firstChild = nullptr;
    long id = 0;
    unsigned long flags = 0;
    WCHAR* tag = nullptr;
    unsigned long state = 0;  // bit 0 view only bound, bit 1 marked deleted
    _eWindowType type = KW_ANY;
};

class iPCIContainer : public iPCIWindow {
public:
    char IsInterfaceType(_eInterface type) override;
    _eInterface GetInterfaceType() override;
    iPCIEvent* GetFirstEventHandler(_eventgroup group) override;
    iPCIEvent* GetParentEventHandler(_eventgroup group) override;
    char IsWindowType(_eWindowType type) override;
    _keldstatus Initialize(iPCIWindow*, _eWindowType, int, long, long, long, long, unsigned long, void*) override {
        return KELD_UNSUPPORTED;
    }
    _keldstatus GetContainer(iPCIContainer** out) override;
    iKELDConnection* connection = nullptr;
};

// KWS_PENDING: deleted by its caller, going once the current message is handled.
enum { KWS_BOUND = 0x1, KWS_DELETED = 0x2, KWS_PENDING = 0x4 };

// Held while a window message is handled. A container deleted or a connection
// disconnected by a handler meanwhile goes only when the outermost handling
// returns: the code that raised the event still uses its views and windows.
class PCIDispatchScope {
public:
    PCIDispatchScope();
    ~PCIDispatchScope();
    PCIDispatchScope(const PCIDispatchScope&) = delete;
    PCIDispatchScope& operator=(const PCIDispatchScope&) = delete;
    static bool Active();
};

// A view with a wrapper is being destroyed: the wrapper forgets it, and a
// wrapper that the view owns (made by its CreatePCI) goes with it.
void PCIViewGone(iPCIWindow* w, FCView* dying, int owned);

// Entry of the control interface: the connection, or null when memory fails.
extern "C" iKELDConnection* WINAPI KELDConnect(unsigned long cookie, iPCIEvent* handler, int charSet);
