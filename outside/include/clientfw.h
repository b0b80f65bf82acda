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

    char name[80];
    int owned;
    uint32_t saves; // how often SaveScript ran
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
CLIENT_API_FN void WINAPI QEMInitSelection(void);
CLIENT_API_FN QEMGLOBALINFO *WINAPI QEMGetGlobalInfo(void);
CLIENT_API_FN HWND WINAPI QEMGetTopLevelWindow(CSubprogram *subprogram);
CLIENT_API_FN void WINAPI QEMActivateSubprogram(CSubprogram *subprogram);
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
// ends are carriage returns in the control's text (shown as CR LF).
CLIENT_API_FN HWND WINAPI TEditCreate(HWND parent, uint16_t id, int readOnly);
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
// Puts `length` bytes of text held in a corelib memory handle on the clipboard;
// the clipboard keeps its own copy, the caller still owns the handle.
CLIENT_API_FN BOOL WINAPI QEMCopyTextToClipboard(uint32_t textHandle, uint32_t length, uint32_t zero1,
                                                 uint32_t zero2);
