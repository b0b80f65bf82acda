// The client library's window framework (CLIENTLIB.DLL), as the script IDE
// builds on it: subprograms (window objects), selectable objects (receivers of
// menu commands), programmable design objects with their common properties,
// the client's boxes, status line, wait cursor and the debugger's nested loop.
// The classes export themselves; the QEM functions are __stdcall.
#pragma once

#include <windows.h>

#include <stdint.h>

#ifdef CLIENTLIB_BUILD
#define CLIENT_API_CLASS __declspec(dllexport)
#define CLIENT_API_FN extern "C" __declspec(dllexport)
#else
#define CLIENT_API_CLASS __declspec(dllimport)
#define CLIENT_API_FN extern "C" __declspec(dllimport)
#endif

class CSelectableObject;

#pragma pack(push, 1)
// Creation record of a subprogram window (80 bytes).
struct SubprogramCreate {
    HINSTANCE instance;
    char name[33];  // the window class, at most 32 characters
    uint8_t pad;
    uint16_t flags;
    HWND parent;
    uint16_t id;
    uint16_t pad2;
    class CSubprogram *parentSubprogram;
    int32_t x, y, width, height;
    HICON icon;
    uint8_t reserved[8];
};
#pragma pack(pop)
static_assert(sizeof(SubprogramCreate) == 80, "SubprogramCreate");

// A window object of the client.
class CLIENT_API_CLASS CSubprogram {
public:
    CSubprogram();
    virtual ~CSubprogram();
    virtual int QueryQuit();
    virtual uint16_t GetSelectableObject(CSelectableObject **object);
    virtual LRESULT SubMessageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual int TranslateChildMessage(MSG *message);
    virtual void ActivateNotification(int active);
    virtual void ActivateSubWindow(int how);
    virtual void DeactivateSubWindow(int how);
    virtual void FocusNotification(int got, int save, void *record);
    virtual void NotifySelection();
    virtual uint16_t GetWindowTitle(char *buffer, uint16_t size);
    virtual void FillInHelpContext(void *context);
    virtual void GetInitialWindowRect(RECT *rect);
    virtual uint16_t CreateSubWindow();
    virtual void DeleteSubWindow();
    virtual uint16_t Init();
    virtual uint16_t InstanceInit();
    virtual void InstanceTerm();
    virtual void SetupSubWindow();
    virtual uint16_t Term();
    virtual uint16_t PreInstanceInit();
    virtual void PreInstanceTerm();
    virtual void Reserved1();
    virtual void Reserved2();

    // Makes the window (class = the record's name, registered by the caller) and runs InstanceInit.
    uint16_t Create(const SubprogramCreate *record);
    void Destroy(int now);
    void Activate();

    HWND window;
    uint32_t flags;
    CSubprogram *parentSubprogram; // from the creation record
};

class OmbraDocManager;

// The designer's script editor pane: the script's text edit (control
// SCRIPTPANE_EDIT) above its error list (list box SCRIPTPANE_ERRORS, with the
// hidden list box SCRIPTPANE_ERRORDATA holding each error's data), laid out
// to the pane's size. Bound to an editing document manager of the script IDE,
// the manager's editor panel reads and writes the script through the edit,
// lists the script's errors, and hears of an error chosen in the list (a
// selection: EvCurrentItemChanged; a double click: EvCurrentItemSelected).
enum { SCRIPTPANE_EDIT = 101, SCRIPTPANE_ERRORS = 102, SCRIPTPANE_ERRORDATA = 103 };
class CLIENT_API_CLASS CScriptEditorPaneSubprogram : public CSubprogram {
public:
    CScriptEditorPaneSubprogram();
    ~CScriptEditorPaneSubprogram() override;
    LRESULT SubMessageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    uint16_t InstanceInit() override;
    void InstanceTerm() override;

    // Makes the pane as child `id` of `parent` at `where` (a top-level window
    // when `parent` is null); 0 or a client status.
    uint16_t CreatePane(HWND parent, uint16_t id, const RECT *where);
    // Binds the editing manager's editor panel to this pane's controls; null,
    // or a manager without an editor panel, lets the bound one go (as Destroy
    // does: the client lets a manager go before the IDE deletes it).
    void SetContext(OmbraDocManager *manager);

    OmbraDocManager *manager;

private:
    void Layout();
};

// Receiver of menu commands; common properties are kept per object by id.
class CLIENT_API_CLASS CSelectableObject {
public:
    CSelectableObject();
    virtual ~CSelectableObject();
    virtual CSelectableObject *GetParent();
    virtual uint16_t GetObjectName(char *buffer, uint16_t size);
    virtual uint16_t Command(uint16_t id);
    virtual uint16_t CommonCommand(uint16_t id);
    virtual uint16_t Property(uint16_t id);
    virtual uint16_t CommonProperty(uint16_t id);
    virtual uint16_t IsPropertyEnabled(uint16_t id);
    virtual uint16_t IsCommandEnabled(uint16_t id, int *second);
    virtual uint16_t IsCommonCommandEnabled(uint16_t id, int *second);
    virtual uint16_t GetPersistentName(char *buffer, uint16_t size);
    virtual void InitDynamicMenu(HMENU menu);
    virtual void InitCommonDynamicMenu(HMENU menu);
    virtual CSubprogram *GetSubprogram();
    virtual void InitMenuCommand(uint16_t id);
    virtual void InitCommonMenuCommand(uint16_t id);
    virtual void InitMenuProperty(uint16_t id);
    virtual void *GetPropUndoTransaction();
    virtual void *GetCmdUndoTransaction();
    virtual void *GetNonContextMenus();
    virtual void LoseSelection();
    virtual uint16_t GetDynamicMenuTitle(char *buffer, uint16_t size);
    virtual HMENU GetFileMenu();
    virtual HMENU GetWindowMenu();

    uint16_t Init();
    uint16_t LoadObjectName(HMODULE module, uint16_t id);
    // Copies at most `size` bytes of the property; 546 (no item) when unset.
    uint16_t GetCommonProperty(uint16_t id, void *buffer, uint16_t size);
    uint16_t SetCommonProperty(uint16_t id, const void *data, uint32_t length);
    // Bytes held for the property, 0 when unset.
    uint32_t CommonPropertySize(uint16_t id);

    uint8_t type[2];
    char objectName[64];
    void *properties; // owned by the library
};

// A design element with a script: button, field, form, navigator, agent.
// Setting the source (32130) or object code (143) also sets its length (32131, 144).
class CLIENT_API_CLASS CProgrammableObject : public CSelectableObject {
public:
    CProgrammableObject(const char *name, int ownedByDocument);
    ~CProgrammableObject() override;
    // Fills the IDE engine's object-information record: a name of at most 79 characters.
    virtual void FillObjectInfo(void *record);
    virtual uint16_t SaveScript();
    virtual uint16_t GetName(char *buffer, uint16_t size);
    virtual int IsOwnedByDocument();

    // The object's script events as the IDE lists them (flags bit 1: it has a
    // script); a name listed already is not added twice.
    void AddScriptEvent(const char *event, uint32_t flags);
    uint32_t ScriptEventCount();
    // Event `index`: its name (cut to size - 1) and flags; FALSE past the end.
    BOOL ScriptEventName(uint32_t index, char *buffer, uint32_t size, uint32_t *flags);

    char name[80];
    int owned;
    uint32_t saves;     // how often SaveScript ran
    void *scriptEvents; // owned by the library
};

enum { CLIENT_PROP_OBJCODE = 143, CLIENT_PROP_OBJCODE_LENGTH = 144, CLIENT_PROP_SOURCE = 32130,
       CLIENT_PROP_SOURCE_LENGTH = 32131 };

// Posted to the main window when a debugged script has ended or left the debugger.
enum { QEM_MSG_SCRIPT_ENDED = 1123 };
// How often the main window received `message` (messages from WM_USER up).
CLIENT_API_FN uint32_t WINAPI QEMMainWindowMessageCount(UINT message);

// Global information of the client.
struct QEMGLOBALINFO {
    COLORREF background;
    int fontHeight;
    HFONT dialogFont;
    HWND mainWindow; // receives message 1123 when a debugged script ends
    COLORREF frameLight, frameDark; // the two colours of three-dimensional frames
    int averageCharWidth, maxCharWidth; // of the dialog font
};

CLIENT_API_FN void WINAPI QEMEnableWaitCursor(void);
CLIENT_API_FN void WINAPI QEMDisableWaitCursor(void);
CLIENT_API_FN int WINAPI QEMWaitCursorDepth(void);
// Error boxes (modal, one OK button, caption "Ombra").
CLIENT_API_FN void WINAPI QEMDisplayError1(uint32_t zero, const char *text);
CLIENT_API_FN void WINAPI QEMDisplayError(uint16_t status);
CLIENT_API_FN void WINAPI QEMBeep(uint16_t kind);
CLIENT_API_FN uint32_t WINAPI QEMBeepCount(void);
// Text-entry box: prompt, edit field with `buffer`'s text, OK and Cancel. Answers 0 on OK
// (buffer holds the text, at most size characters), 1 on Cancel.
CLIENT_API_FN uint16_t WINAPI QEMSimpleTEDialog(const char *title, const char *prompt, char *buffer, uint16_t size,
                                               uint32_t flags);
CLIENT_API_FN int WINAPI QEMMessageBox(HWND owner, const char *text, const char *caption, uint32_t style,
                                      uint32_t flag);
CLIENT_API_FN void WINAPI QEMPostStatus(const char *text);
// Status texts posted so far, oldest first; FALSE past the end.
CLIENT_API_FN BOOL WINAPI QEMGetPostedStatus(uint32_t index, char *buffer, uint32_t size);
// Shows the paused debugger's window and runs the client's message loop until
// message QEM_MSG_SCRIPT_ENDED reaches the main window (or the window is gone).
CLIENT_API_FN void WINAPI QEMMainLoopIDE(HWND window, CSubprogram *subprogram);
// Offers a message of a subprogram's child window to the subprograms holding
// it, innermost first (TranslateChildMessage), as the client's loops do before
// dispatching: a key-down as a QEM_MSG_KEY record and then as it is, a character
// as QEM_MSG_CHILD_KEY (wparam the character), Ctrl+Break as QEM_MSG_CHILD_KEY
// with lparam QEM_KEY_STOP. Answers 1 when one of them handled it (the message is
// then not dispatched).
CLIENT_API_FN int WINAPI QEMTranslateSubprogramMessage(const MSG *message);
// The subprogram whose window is `window` or holds it, innermost; null when none.
CLIENT_API_FN CSubprogram *WINAPI QEMGetSubprogramOfWindow(HWND window);
CLIENT_API_FN void WINAPI QEMInitSelection(void);
CLIENT_API_FN QEMGLOBALINFO *WINAPI QEMGetGlobalInfo(void);
CLIENT_API_FN HWND WINAPI QEMGetTopLevelWindow(CSubprogram *subprogram);
CLIENT_API_FN void WINAPI QEMActivateSubprogram(CSubprogram *subprogram);
// 1 disables every other top-level window of the client (not `except`'s, not
// the main window's), 0 enables them again.
CLIENT_API_FN void WINAPI QEMDisableEnableSubprograms(int disable, HWND except);
// The subprogram the user works in (the last activated one), null when none.
CLIENT_API_FN CSubprogram *WINAPI QEMGetCurrentSubprogram(void);
CLIENT_API_FN void WINAPI QEMSetCurrentSubprogram(CSubprogram *subprogram);
// The selected object that receives menu commands.
CLIENT_API_FN void WINAPI QEMSetSelection(CSelectableObject *object);
CLIENT_API_FN CSelectableObject *WINAPI QEMGetSelection(void);

// ---- List boxes, combo boxes and the text-edit control (controls.cpp) ----
// Lists are named by their dialog window and control id. Indexes are 0-based;
// the insert calls answer the index the control reports (-1 on failure).
CLIENT_API_FN int WINAPI QEMListboxInsertItem(HWND window, uint16_t id, int index, const char *text);
CLIENT_API_FN int WINAPI QEMComboboxInsertItem(HWND window, uint16_t id, int index, const char *text);
// Item marks of a list box (the pictures beside its lines); 0 = none.
CLIENT_API_FN void WINAPI QEMListboxSetItemMark(HWND window, uint16_t id, int index, uint16_t mark);
CLIENT_API_FN uint16_t WINAPI QEMListboxGetItemMark(HWND window, uint16_t id, int index);
CLIENT_API_FN uint16_t WINAPI QEMGetWindowText(HWND window, char *buffer, uint16_t size);
CLIENT_API_FN void WINAPI QEMSetWindowText(HWND window, const char *text);

// The text-edit control (an edit window): lines and columns are 0-based; line
// ends are carriage returns in the control's text (shown as CR LF). Its style
// word: TEDIT_READ_ONLY ignores typing; TEDIT_ONE_LINE is a single line in the
// dialog font whose Enter asks the parent to store the value (a WM_COMMAND
// with code TEDIT_NOTIFY_STORE). The script IDE's output text has style
// TEDIT_STYLE_OUTPUT, its value field TEDIT_STYLE_VALUE.
enum { TEDIT_ONE_LINE = 0x02, TEDIT_READ_ONLY = 0x10, TEDIT_STYLE_OUTPUT = 60, TEDIT_STYLE_VALUE = 46,
       TEDIT_NOTIFY_STORE = 104 };
CLIENT_API_FN HWND WINAPI TEditCreate(HWND parent, uint16_t id, uint16_t style);
CLIENT_API_FN void WINAPI TEditDelete(HWND edit, uint16_t firstLine, uint16_t firstColumn, uint16_t lastLine,
                                      uint16_t lastColumn);
CLIENT_API_FN void WINAPI TEditReplaceLineText(HWND edit, uint16_t firstLine, uint16_t lastLine, const char *text);
CLIENT_API_FN void WINAPI TEditSetCursor(HWND edit, uint16_t line, uint16_t column);
CLIENT_API_FN void WINAPI TEditGetCursor(HWND edit, uint16_t *line, uint16_t *column);
CLIENT_API_FN uint16_t WINAPI TEditGetLineLength(HWND edit, uint16_t line);
CLIENT_API_FN uint16_t WINAPI TEditGetLineText(HWND edit, uint16_t line, char *buffer, uint16_t size);
CLIENT_API_FN uint16_t WINAPI TEditGetLineFromOffset(HWND edit, uint32_t offset);
CLIENT_API_FN void WINAPI TEditInsertText(HWND edit, uint16_t line, uint16_t column, const char *text);
CLIENT_API_FN void WINAPI TEditGetSelection(HWND edit, uint32_t *start, uint32_t *end);
CLIENT_API_FN void WINAPI TEditSetSelection(HWND edit, uint32_t start, uint32_t end);
// The text a paste into the control brings (the clipboard's text, line ends as
// carriage returns) in a new memory block the caller frees with GlobalFree; null without one.
CLIENT_API_FN HGLOBAL WINAPI TEditGetPastedTextHandle(HWND edit);
// Whether Copy can act: the control has a selection.
CLIENT_API_FN BOOL WINAPI TEditEnableCopy(HWND edit);

// ---- The owner-drawn list (listod.cpp) ----
// Items are numbered from 1; 0xFFFF is "none". The list keeps only each item's
// 32-bit id, its selection and its scroll position; the owner paints items and
// answers clicks and keys through the virtual operations.
class CLIENT_API_CLASS CQEMListOD {
public:
    CQEMListOD();
    virtual ~CQEMListOD();
    virtual int ProcessClick(uint16_t item, int button, POINT point);
    virtual int ProcessDblClick(uint16_t item);
    virtual void PaintItem(HDC dc, uint16_t item, RECT *rect, int selected);
    virtual void PaintBkgnd(HDC dc, RECT *rect);
    virtual void Size(int width, int height);
    virtual void ProcessSelection(uint16_t item, RECT *rect, int notify);
    virtual void ProcessOtherSelection(uint16_t item);
    virtual int ProcessKey(UINT key);
    virtual int ProcessKeyCharacter(UINT character);
    virtual int IsItemMoveable(uint16_t item);
    virtual uint32_t *LockList();
    virtual void UnlockList();
    virtual void DragEndNotify();

    HWND Create(HWND parent, uint16_t id);
    void SetHeight(int itemHeight);
    // Inserts an item before `before` (0xFFFF: at the end); answers its number.
    uint16_t AddItem(uint16_t before, uint32_t id);
    void DeleteItem(uint16_t item);
    void DeleteAll();
    // Selects `item` (0xFFFF: none) and tells ProcessSelection.
    void SelectItem(uint16_t item, int notify);
    uint16_t GetSelection() const { return selected; }
    uint16_t GetCount() const;
    uint16_t GetFirstVisible() const { return firstVisible; }
    uint16_t GetVisibleCount() const;
    void InvalidateItemID(uint16_t item);
    uint16_t GetItemFromY(int y) const;
    void GetItemRect(uint16_t item, RECT *rect) const;

    HWND window;
    int height;
    uint16_t selected;
    uint16_t firstVisible;
    void *items; // owned by the library
};
// ---- Window framework services (windows.cpp) ----

// The client's own message handling, first in every window procedure of the
// IDE: answers 0 when the client has handled the message (*result holds the
// answer), else 1 with the message possibly mapped: a key-down becomes
// message QEM_MSG_KEY with lparam pointing at a QEMKEYRECORD.
enum { QEM_MSG_KEY = 1087, QEM_MSG_PAINT = 1031, QEM_MSG_DIVIDER = 1106, QEM_MSG_NOTIFY = 1108,
       QEM_MSG_FOCUS_CONTROL = 1137, QEM_MSG_CHILD_KEY = 1051, QEM_KEY_STOP = 3899 };
// Asks the windows of a pane which of them answers for a control: a receiver
// that does sets `marked` (lparam points at the record).
enum { QEM_MSG_MARK = 1136 };
struct QEMMARKRECORD {
    uint16_t control;
    uint16_t marked;
};
struct QEMKEYRECORD {
    uint16_t key;       // virtual key
    uint16_t modifiers; // QEMKeyState at the time
    HWND window;        // where the key went
    uint16_t handled;   // set by a receiver that marks the record
};
CLIENT_API_FN int WINAPI QEMMapMessage(const UINT *original, HWND window, UINT *message, WPARAM *wparam,
                                       LPARAM *lparam, LRESULT *result);
// Modifier keys down now: 1 Shift, 2 Ctrl, 4 Alt.
enum { QEM_KEY_SHIFT = 1, QEM_KEY_CTRL = 2, QEM_KEY_ALT = 4 };
CLIENT_API_FN uint16_t WINAPI QEMKeyState(void);
// Shared resources of the client by number: 8 the standard cursor.
CLIENT_API_FN HANDLE WINAPI QEMResource(uint16_t id);
// Tells `window`'s parent: a WM_COMMAND with the window's id and `code`.
CLIENT_API_FN void WINAPI QEMSendNotificationExt(HWND window, uint16_t code);
CLIENT_API_FN void WINAPI QEMFillRectWithBackgroundColor(HDC dc, const RECT *rect);
// The creation data of a window being created (the lparam of WM_CREATE or WM_NCCREATE).
CLIENT_API_FN void *WINAPI QEMGetCreateData(LPARAM createParam);
// A visible child control in the client's dialog font; null on failure.
CLIENT_API_FN HWND WINAPI QEMCreateWindow(const char *cls, const char *text, DWORD style, int x, int y, int width,
                                         int height, HWND parent, uint16_t id);
// A push button with a text or, when `bitmap` is given, that picture.
CLIENT_API_FN HWND WINAPI BmpButtonCreate(HWND parent, uint16_t id, const char *text, HBITMAP bitmap, DWORD style);
// Ends a subprogram's window (`how` 1: through its close message).
CLIENT_API_FN void WINAPI QEMStopSubprogramWindow(HWND window, int how);
// The help the user asked for: the current subprogram fills in the context.
struct QEMHELPCONTEXT {
    uint16_t kind; // 7: a topic of the script IDE
    char topic[33];
};
CLIENT_API_FN void WINAPI QEMProcessHelp(CSubprogram *subprogram, uint16_t kind);
// How often help was asked for, and the last context (for tests).
CLIENT_API_FN uint32_t WINAPI QEMHelpCount(QEMHELPCONTEXT *last);

// Owner-drawn list boxes with item marks: WM_MEASUREITEM and WM_DRAWITEM for
// them go here; TRUE when the message was one. A mark is drawn in a gutter of
// QEM_MARK_GUTTER pixels before the text: a breakpoint as a filled circle,
// the top of the stack and a stack position as an arrow over it.
enum { QEM_MARK_GUTTER = 16 };
#define QEM_COLOR_BREAKPOINT RGB(200, 0, 0)
#define QEM_COLOR_DISABLED RGB(128, 128, 128)
#define QEM_COLOR_TOP_OF_STACK RGB(255, 200, 0)
#define QEM_COLOR_STACK_POSITION RGB(0, 160, 0)
CLIENT_API_FN BOOL WINAPI QEMProcessIconListMsg(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The splitter: two pane windows (children of the splitter's parent) above
// and below a movable divider. The splitter tells its parent of each move
// with QEM_MSG_DIVIDER (wparam the new position).
CLIENT_API_FN HWND WINAPI SplitterCreate(HWND parent, int width, int height, uint16_t id, int horizontal);
CLIENT_API_FN void WINAPI SplitterSetPaneWindow(HWND splitter, int pane, HWND window);
CLIENT_API_FN int WINAPI SplitterGetHorzPos(HWND splitter);
CLIENT_API_FN void WINAPI SplitterSetHorzPos(HWND splitter, int position);
// Focuses the pane after `from` (the first after the last); answers it.
CLIENT_API_FN HWND WINAPI SplitterCycleFocus(HWND splitter, HWND from);
enum { SPLITTER_BAR = 4, SPLITTER_MIN_PANE = 20 };

// Puts `length` bytes of text held in a corelib memory handle on the clipboard;
// the clipboard keeps its own copy, the caller still owns the handle.
CLIENT_API_FN BOOL WINAPI QEMCopyTextToClipboard(uint32_t textHandle, uint32_t length, uint32_t zero1,
                                                 uint32_t zero2);
