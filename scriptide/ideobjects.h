// The list and text objects of the IDE panels: indexed lists kept in a pair of
// client list or combo boxes, and script texts kept in a text-edit control or,
// for the debugger, in a list box of script lines with breakpoint marks.
#pragma once

#include "scriptide.h"

#include <string>
#include <vector>

// Items in a visible list (texts) and a hidden twin at the same indexes (data
// as decimal text). Flags: bit 0 change in progress, bit 1 list boxes (else
// combo boxes), bit 2 select each inserted item.
class OmbraIndexedItemList : public virtual RVEIcClIndexedItemList, public LocalAllocated {
public:
    OmbraIndexedItemList(RVEsIntMgrSess *session, uint32_t document);
    ~OmbraIndexedItemList() override;
    void Clear() override;
    int InsertItem(const char *text, int index) override;
    int AppendItem(const char *text) override;
    void RemoveItem(int index) override;
    void ChangeItem(const char *text, int index) override;
    short ChangeInProgress() override;
    void SetChangeInProgress(short on) override;
    int CurrentItem() override;
    void SetCurrentItem(int index) override;
    int Size() override;
    void SetItemEnabled(int index, short enabled) override;
    short FindItem(uint32_t data, int *index) override;
    void SetItemData(uint32_t data, int index) override;
    uint32_t ItemData(int index) override;
    virtual void GetItemText(int index, char *buffer, uint16_t size);
    virtual void SetContext(HWND window, uint16_t visible, uint16_t data, int listBox);

    HWND window;
    uint16_t visibleId;
    uint16_t dataId;
    uint16_t flags;

protected:
    LRESULT Send(uint16_t id, UINT listMessage, UINT comboMessage, WPARAM wparam, LPARAM lparam);
};

enum { LIST_CHANGING = 1, LIST_IS_LISTBOX = 2, LIST_SELECT_INSERTED = 4 };

#define OMBRA_LIST(Name, Base)                                                      \
    class Name : public OmbraIndexedItemList, public Base {                         \
    public:                                                                         \
        Name(RVEsIntMgrSess *session, uint32_t document);                         \
        ~Name() override;                                                           \
    }
OMBRA_LIST(OmbraErrorList, RVEIcClErrorList);
OMBRA_LIST(OmbraBrowserList, RVEIcClBrowserList);
OMBRA_LIST(OmbraStackList, RVEIcClStackList);
#undef OMBRA_LIST

class OmbraBreakpointsList : public OmbraIndexedItemList, public RVEIcClBreakpointsList {
public:
    OmbraBreakpointsList(RVEsIntMgrSess *session, uint32_t document);
    ~OmbraBreakpointsList() override;
    uint32_t GetState(int index) override;
    void SetContext(HWND window, uint16_t visible, uint16_t data, int listBox) override;
};

// Script text over the client's text-edit control.
class OmbraMultiLineText : public virtual RVEIcClMultiLineText, public LocalAllocated {
public:
    OmbraMultiLineText(RVEsIntMgrSess *session, uint32_t document);
    ~OmbraMultiLineText() override;
    void DeleteLines(uint16_t first, uint16_t last) override;
    void ReplaceLines(uint16_t first, uint16_t last, const char *text, short modified) override;
    void SetCursor(uint16_t line, uint16_t column) override;
    void GetCursor(uint16_t *line, uint16_t *column) override;
    uint32_t GetLine(uint16_t line) override;
    uint16_t GetLineNo(uint32_t offset) override;
    uint32_t Text() override;
    void SetText(const char *text) override;
    uint32_t TextLength() override;
    void SetSelText(const char *text) override;
    uint32_t SelText() override;
    uint32_t SelLength() override;
    void SetSelLength(uint32_t length) override;
    uint32_t SelStart() override;
    void SetSelStart(uint32_t start) override;
    uint32_t CurrentWord() override;
    uint16_t CurrentLine() override;
    void SetCurrentLine(uint16_t line) override;
    short ReadOnly() override;
    uint16_t TabSize() override;
    void SetTabSize(uint16_t size) override;
    short Modified() override;
    virtual void SetModified(int modified);
    virtual void SetContext(HWND edit);
    virtual void PasteText(int focus);

    int modified;
    HWND edit;

protected:
    uint32_t EngineString(const std::string &text);
};

class OmbraScratchPad : public OmbraMultiLineText, public RVEIcClScratchPad {
public:
    OmbraScratchPad(RVEsIntMgrSess *session, uint32_t document);
    ~OmbraScratchPad() override;
    short ReadOnly() override;
};

class OmbraScriptEditor : public OmbraMultiLineText, public RVEIcClScriptEditor, public RVEIcClBreakpointText {
public:
    OmbraScriptEditor(RVEsIntMgrSess *session, uint32_t document);
    ~OmbraScriptEditor() override;
    uint32_t FlushChanges() override;
    void ClearBreakpoints() override;
    void SetBreakpoint(uint16_t line, uint32_t state) override;
    void ClearCurrentBreakpoint() override;
    void SetCurrentBreakpoint(uint16_t line) override;
    // Handlers of the text-edit control's editing notifications.
    virtual int OnLineJoin();
    virtual int OnLineJoinDel();
    virtual int OnReplaceText();
    virtual int OnLineSplit();
    virtual int OnEmptyLine();
    virtual int OnMultiLinePaste();
    // Binds the editor to its control and hooks the control's editing keys to the handlers.
    void SetContext(HWND control) override;
    // What the user is about to do in the control, told to the engine before the control does it.
    void BeforeEdit(UINT message, WPARAM key);
    // After the control has done it.
    void AfterEdit(UINT message, WPARAM key);

    int reentry;

private:
    // The line's text without its carriage return, as an engine string and as text.
    uint32_t LineString(uint16_t line);
    std::string LineText(uint16_t line);
    // Offset of the line's first character in the control's text (lines end in one carriage return).
    uint32_t TEditLineOffset(uint16_t line);
    void Release(uint32_t first, uint32_t second = 0);
};

// Breakpoint marks of the debugger's script lines (item-mark ids of the client's list box).
enum { MARK_TOP = 434, MARK_POSITION = 457, MARK_SET = 440, MARK_SET_TOP = 438, MARK_SET_POSITION = 459,
       MARK_DISABLED = 436, MARK_DISABLED_TOP = 442, MARK_DISABLED_POSITION = 461 };

class OmbraScriptDebugger : public OmbraMultiLineText, public RVEIcClScriptDebugger, public RVEIcClBreakpointText {
public:
    OmbraScriptDebugger(RVEsIntMgrSess *session, uint32_t document);
    ~OmbraScriptDebugger() override;
    void SetTopOfStackLine(uint16_t line) override;
    void ClearTopOfStackLine() override;
    void SetStackPositionLine(uint16_t line) override;
    void ClearStackPositionLine() override;
    void ClearBreakpoints() override;
    void SetBreakpoint(uint16_t line, uint32_t state) override;
    void ClearCurrentBreakpoint() override;
    void SetCurrentBreakpoint(uint16_t line) override;
    void SetCursor(uint16_t line, uint16_t column) override;
    uint16_t CurrentLine() override;
    void SetCurrentLine(uint16_t line) override;
    void SetText(const char *text) override;
    short ReadOnly() override;
    virtual void OnToggleBreakpoint(uint16_t line);
    virtual void SetupContext(HWND window, uint16_t listBox);
    virtual void SetLineBitmap(uint16_t line, int top);
    virtual void ClearLineBitmap(int top);
    virtual uint32_t GetState(uint16_t line);
    virtual void SetState(uint16_t line, uint32_t state);

    HWND window;
    uint16_t listId;
    uint16_t topLine;      // 0xFFFF: none
    uint16_t positionLine; // 0xFFFF: none

private:
    int Count();
    uint16_t Mark(uint16_t line);
};

class COmbraOutlineList;
class OmbraDocManager;

// One entry of an outline: engine item handle (0: a leaf without one), level,
// item flags (bit 0 pastable, bit 1 editable), state (bit 0 expanded). The
// control's n-th item (from 1) is the n-th entry.
struct OutlineEntry {
    LOCAL_queue links;
    uint32_t handle;
    uint16_t level;
    uint32_t itemFlags;
    uint32_t state;
};

enum { OUTLINE_MAX_TABS = 20, OUTLINE_PASTABLE = 1, OUTLINE_EDITABLE = 2, OUTLINE_EXPANDED = 1 };

class OmbraOutline : public virtual RVEIcClOutline, public LocalAllocated {
public:
    OmbraOutline(RVEsIntMgrSess *session, uint32_t document);
    ~OmbraOutline() override;
    short ClearTabStops() override;
    void AddTabStop(unsigned value) override;
    void Invalidate(short refill) override;
    void EnumerateContainerItem(uint32_t handle, uint32_t flags, unsigned level, uint32_t data) override;
    void GetCurrentItem(uint32_t *handle, unsigned *position) override;
    virtual void SetContext(COmbraOutlineList *control);
    virtual void OnExpandCollapse(uint16_t index);
    virtual void GetHelpTopic(OmbraDocManager *manager, char *buffer, uint16_t size, uint16_t *length);
    virtual void Cleanup();

    uint16_t TabCount() const { return tabCount; }
    uint32_t TabValue(uint16_t n) const { return n >= 1 && n <= tabCount && n <= OUTLINE_MAX_TABS ? tabs[n - 1] : 0; }
    int EntryPastable(uint16_t index);
    int EntryEditable(uint16_t index);
    OutlineEntry *EntryAt(uint16_t index);
    // The entry's parent handle (0: the root) and its position among its siblings (from 1).
    uint32_t FindParent(OutlineEntry *entry, unsigned *position);

    COmbraOutlineList *control;
    uint32_t flags;
    LOCAL_queue entries;
    uint16_t count;
    uint16_t tabCount;
    uint32_t tabs[OUTLINE_MAX_TABS];
    uint16_t inserted; // entries added after the selected one while it is enumerated

protected:
    // The entry's text from the engine (empty when it has none).
    std::string FetchText(OutlineEntry *entry);
    void RemoveEntry(OutlineEntry *entry);
};

class OmbraBrowserOutline : public OmbraOutline, public RVEIcClBrowserOutline {
public:
    OmbraBrowserOutline(RVEsIntMgrSess *session, uint32_t document);
    ~OmbraBrowserOutline() override;
    // Puts the entry's paste text on the clipboard and pastes it into the manager's script editor.
    virtual void OnPasteText(OmbraDocManager *manager, uint16_t index);
};

class OmbraVariablesOutline : public OmbraOutline, public RVEIcClVariablesOutline {
public:
    OmbraVariablesOutline(RVEsIntMgrSess *session, uint32_t document);
    ~OmbraVariablesOutline() override;
    virtual void SetupContext(COmbraOutlineList *control, HWND valueWindow);
    virtual void OnItemSelected(OmbraDocManager *manager, uint16_t index);
    virtual void OnItemModify(OmbraDocManager *manager, uint16_t index);

    HWND valueWindow;
};

// The owner-drawn tree list of the browser pane and the variables panel.
class COmbraOutlineList : public CQEMListOD, public LocalAllocated {
public:
    explicit COmbraOutlineList(int forVariables);
    ~COmbraOutlineList() override;
    int ProcessClick(uint16_t item, int button, POINT point) override;
    int ProcessDblClick(uint16_t item) override;
    void PaintItem(HDC dc, uint16_t item, RECT *rect, int selected) override;
    void PaintBkgnd(HDC dc, RECT *rect) override;
    void Size(int width, int height) override;
    void ProcessSelection(uint16_t item, RECT *rect, int notify) override;
    void ProcessOtherSelection(uint16_t item) override;
    int ProcessKey(UINT key) override;
    int ProcessKeyCharacter(UINT character) override;

    HWND Create(HWND parent, uint16_t id);
    void SetContext(OmbraOutline *outline, OmbraDocManager *manager);
    int CanPaste(uint16_t index) { return outline ? outline->EntryPastable(index) : 0; }
    int CanEdit(uint16_t index) { return outline ? outline->EntryEditable(index) : 0; }
    // A two-colour frame around the list in its parent's device context, while the list is visible and enabled.
    void Paint3DBorder(HDC parentDC);
    // Where the item's text is drawn in its row: the start from the row's left
    // edge and the width up to the end of its last piece; 0 (both 0) for an
    // item without text.
    int GetXOffsetandStringWidth(HDC dc, uint16_t item, int *offset, int *width);

    OmbraOutline *outline;
    OmbraDocManager *manager;
    int forVariables;
    HBITMAP collapsed; // 701
    HBITMAP expanded;  // 702

private:
    void Notify(uint16_t code);
    std::string ItemText(OutlineEntry *entry);
    std::vector<int> PieceStarts(OutlineEntry *entry, const std::string &text, const TEXTMETRICA &metrics);
};

enum { OUTLINE_NOTIFY_SELECTED = 1, OUTLINE_NOTIFY_DOUBLE_CLICK = 2, OUTLINE_NOTIFY_FOCUS = 4,
       OUTLINE_NOTIFY_CLICK = 10 };
