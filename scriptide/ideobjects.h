// The list and text objects of the IDE panels: indexed lists kept in a pair of
// client list or combo boxes, and script texts kept in a text-edit control or,
// for the debugger, in a list box of script lines with breakpoint marks.
#pragma once

#include "scriptide.h"

#include <string>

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

    int reentry;

private:
    // The line's text without its carriage return, as an engine string.
    uint32_t LineString(uint16_t line);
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
