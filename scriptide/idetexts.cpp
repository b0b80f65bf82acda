// Script texts of the IDE: the engine's text operations on the client's
// text-edit control, the script editor's edit events, and the debugger's
// script lines with their breakpoint and stack marks.
#include "internal.h"
#include "ideobjects.h"

#include <cstring>
#include <string>

namespace {

// Swaps one character for one, so length and offsets stay as they were. Folding a two-character
// line end into one is left to ControlText.
std::string Replace(std::string text, char from, char to)
{
    for (char &c : text)
        if (c == from)
            c = to;
    return text;
}

// The control's text with single carriage returns as line ends.
std::string ControlText(HWND edit)
{
    if (!edit)
        return "";
    int n = GetWindowTextLengthA(edit);
    // One byte more than the reported length, because GetWindowTextA also writes a terminator; the
    // resize below takes it off again.
    std::string raw((size_t)n + 1, '\0');
    GetWindowTextA(edit, &raw[0], n + 1);
    raw.resize((size_t)n);
    std::string text;
    // Drops a line feed only when it directly follows a carriage return: "a\r\nb" (4 characters)
    // becomes "a\rb" (3), while a lone line feed is kept.
    for (size_t i = 0; i < raw.size(); i++)
        if (!(raw[i] == '\n' && i > 0 && raw[i - 1] == '\r'))
            text.push_back(raw[i]);
    return text;
}

} // namespace

// The object starts without a control: edit stays null until SetContext binds one, and modified
// starts at 0, so there is nothing to flush yet.
OmbraMultiLineText::OmbraMultiLineText(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document),
      RVEIcClMultiLineText(session, document), modified(0), edit(nullptr)
{
}

OmbraMultiLineText::~OmbraMultiLineText() {}

// Each call makes a new engine string. The getters hand it to their caller; the script editor's
// event senders give theirs back through Release once the event returns.
uint32_t OmbraMultiLineText::EngineString(const std::string &text)
{
    return RVIStringCreate(RVIInst(), text.c_str(), 0xFFFF, 2);
}

// The range runs from column 0 of the first line to column 0xFFFF of the last, so both end lines
// are covered whole.
void OmbraMultiLineText::DeleteLines(uint16_t first, uint16_t last) { TEditDelete(edit, first, 0, last, 0xFFFF); }

// The caller decides through changed whether the new text counts as a pending edit; with 0, the
// script editor's FlushChanges has nothing to send. A null text is treated as empty.
void OmbraMultiLineText::ReplaceLines(uint16_t first, uint16_t last, const char *text, short changed)
{
    TEditReplaceLineText(edit, first, last, Replace(text ? text : "", '\n', '\r').c_str());
    SetModified(changed);
}

void OmbraMultiLineText::SetCursor(uint16_t line, uint16_t column) { TEditSetCursor(edit, line, column); }

void OmbraMultiLineText::GetCursor(uint16_t *line, uint16_t *column)
{
    // Zeroed first, so the outputs are defined even if the control call leaves them alone.
    if (line)
        *line = 0;
    if (column)
        *column = 0;
    TEditGetCursor(edit, line, column);
}

uint32_t OmbraMultiLineText::GetLine(uint16_t line)
{
    uint16_t length = TEditGetLineLength(edit, line);
    std::string text((size_t)length + 1, '\0');
    TEditGetLineText(edit, line, &text[0], (uint16_t)(length + 1));
    // The buffer was filled with zeros, so cutting at the first one gives the real text even if
    // the control copied less than the length it reported.
    text.resize(strlen(text.c_str()));
    return EngineString(Replace(text, '\r', '\n'));
}

uint16_t OmbraMultiLineText::GetLineNo(uint32_t offset) { return TEditGetLineFromOffset(edit, offset); }

uint32_t OmbraMultiLineText::Text()
{
    std::string text = ControlText(edit);
    // Takes off one final line end only: "a\rb\r" is returned as "a\nb", but "a\r\r" still ends in
    // one "\n".
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return EngineString(Replace(text, '\r', '\n'));
}

void OmbraMultiLineText::SetText(const char *text)
{
    std::string copy = Replace(Replace(text ? text : "", '\n', '\r'), '\t', ' ');
    if (edit) {
        // The insert adds to what the control holds, so the old text must be emptied first or it
        // would remain behind the new one.
        SetWindowTextA(edit, "");
        InvalidateRect(edit, nullptr, TRUE);
        TEditInsertText(edit, 0, 0, copy.c_str());
    }
    // Comes after the insert, so freshly loaded text counts as unmodified; the flag is cleared
    // even when no control is bound.
    SetModified(0);
}

// Counts the control's characters as they are: a "\r\n" counts as two here but as one in
// ControlText and in the selection offsets.
uint32_t OmbraMultiLineText::TextLength() { return edit ? (uint32_t)GetWindowTextLengthA(edit) : 0; }

void OmbraMultiLineText::SetSelText(const char *text)
{
    uint32_t start = 0, end = 0;
    TEditGetSelection(edit, &start, &end);
    std::string all = ControlText(edit);
    std::string inserted = Replace(text ? text : "", '\n', '\r');
    // Clamped because std::string::insert throws when the position lies past the end.
    all.insert(std::min<size_t>(start, all.size()), inserted);
    std::string shown;
    // Undoes ControlText's folding: each carriage return gets its line feed back before the text
    // goes to SetWindowTextA.
    for (char c : all) {
        shown.push_back(c);
        if (c == '\r')
            shown.push_back('\n');
    }
    SetWindowTextA(edit, shown.c_str());
    // The selection counts a line end as one character, so the length comes from inserted and not
    // from the widened text: "x\ny" selects 3, not 4.
    TEditSetSelection(edit, start, start + (uint32_t)inserted.size());
}

uint32_t OmbraMultiLineText::SelText()
{
    uint32_t start = 0, end = 0;
    TEditGetSelection(edit, &start, &end);
    // An empty selection gives 0, no string at all, so there is nothing for the caller to release.
    if (start == end)
        return 0;
    // The folded text is needed here because the selection offsets count a line end as one
    // character.
    std::string all = ControlText(edit);
    return EngineString(Replace(all.substr(start, end - start), '\r', '\n'));
}

uint32_t OmbraMultiLineText::SelLength()
{
    uint32_t start = 0, end = 0;
    TEditGetSelection(edit, &start, &end);
    return end - start;
}

void OmbraMultiLineText::SetSelLength(uint32_t length)
{
    uint32_t start = 0, end = 0;
    TEditGetSelection(edit, &start, &end);
    TEditSetSelection(edit, start, start + length);
}

uint32_t OmbraMultiLineText::SelStart()
{
    uint32_t start = 0, end = 0;
    TEditGetSelection(edit, &start, &end);
    return start;
}

void OmbraMultiLineText::SetSelStart(uint32_t start)
{
    uint32_t from = 0, end = 0;
    TEditGetSelection(edit, &from, &end);
    // Keeps the length and moves both ends: a selection of 5 to 9 with a new start of 20 becomes
    // 20 to 24.
    TEditSetSelection(edit, start, start + (end - from));
}

uint32_t OmbraMultiLineText::CurrentWord() { return 0; }

uint16_t OmbraMultiLineText::CurrentLine()
{
    uint16_t line = 0, column = 0;
    GetCursor(&line, &column);
    return line;
}

void OmbraMultiLineText::SetCurrentLine(uint16_t line) { TEditSetCursor(edit, line, 0); }
short OmbraMultiLineText::ReadOnly() { return 0; }
// Fixed: SetTabSize ignores its argument, and SetText has already turned each tab into a single
// space.
uint16_t OmbraMultiLineText::TabSize() { return 8; }
void OmbraMultiLineText::SetTabSize(uint16_t) {}
short OmbraMultiLineText::Modified() { return (short)modified; }
void OmbraMultiLineText::SetModified(int changed) { modified = changed; }
// Only the handle is stored; the control is neither created nor destroyed here. Null unbinds it,
// as the script editor's destructor does.
void OmbraMultiLineText::SetContext(HWND control) { edit = control; }

void OmbraMultiLineText::PasteText(int focus)
{
    if (!edit)
        return;
    SendMessageA(edit, WM_PASTE, 0, 0);
    if (focus)
        SetFocus(edit);
}

// C++ has the most derived class initialise virtual bases, so each concrete text class must name
// the whole chain itself; the macro keeps those lists alike.
#define TEXT_BASES(session, document)                                               \
    RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document),     \
        RVEIcClMultiLineText(session, document), OmbraMultiLineText(session, document)

OmbraScratchPad::OmbraScratchPad(RVEsIntMgrSess *session, uint32_t document)
    : TEXT_BASES(session, document), RVEIcClScratchPad(session, document)
{
}
OmbraScratchPad::~OmbraScratchPad() {}
short OmbraScratchPad::ReadOnly() { return 1; }

// The counter reentry is above 0 while an event is out to the engine. FlushChanges and OnEmptyLine
// then return at once, so text changes made during an event do not set off another one.
OmbraScriptEditor::OmbraScriptEditor(RVEsIntMgrSess *session, uint32_t document)
    : TEXT_BASES(session, document), RVEIcClScriptEditor(session, document),
      RVEIcClBreakpointText(session, document), reentry(0)
{
}
OmbraScriptEditor::~OmbraScriptEditor() { SetContext(nullptr); }

uint32_t OmbraScriptEditor::LineString(uint16_t line) { return EngineString(LineText(line)); }

// Sends only the line the cursor is on, so it has to run before the cursor leaves an edited line.
// A result of 0 can mean that nothing was pending or that the event itself returned 0.
uint32_t OmbraScriptEditor::FlushChanges()
{
    if (!modified || reentry)
        return 0;
    SetModified(0);
    uint16_t line = CurrentLine();
    reentry++;
    uint32_t text = LineString(line);
    uint32_t result = EvModifyLine(line, text);
    Release(text);
    reentry--;
    return result;
}

// The engine copies what an event brings; the strings are ours to release.
void OmbraScriptEditor::Release(uint32_t first, uint32_t second)
{
    // Zero handles are skipped, so callers can pass a string that could not be made, or just one
    // string.
    for (uint32_t string : {first, second})
        if (string)
            RVIStringDeref(RVIInst(), string);
}

// The editor keeps no breakpoints of its own.
void OmbraScriptEditor::ClearBreakpoints() {}
void OmbraScriptEditor::SetBreakpoint(uint16_t, uint32_t) {}
void OmbraScriptEditor::ClearCurrentBreakpoint() {}
void OmbraScriptEditor::SetCurrentBreakpoint(uint16_t) {}

int OmbraScriptEditor::OnReplaceText()
{
    uint32_t start = 0, end = 0;
    TEditGetSelection(edit, &start, &end);
    uint16_t first = TEditGetLineFromOffset(edit, start);
    uint16_t last = TEditGetLineFromOffset(edit, end);
    if (first == last)
        return 0;
    SetModified(0);
    reentry++;
    EvDeleteLines(first, (uint16_t)(last - 1));
    reentry--;
    // Sets the same offsets again, in case the selection moved while the engine handled the event.
    TEditSetSelection(edit, start, end);
    return 0;
}

// Joins the cursor's line to the one above it. The result is 1 only when a join was sent; the
// delete branches return 0.
int OmbraScriptEditor::OnLineJoin()
{
    if (SelLength())
        return OnReplaceText();
    uint16_t line = 0, column = 0;
    GetCursor(&line, &column);
    // The largest offset falls on the last line, so its index plus one is the number of lines.
    uint16_t lines = TEditGetLineFromOffset(edit, 0xFFFFFFFF) + 1;
    // The join event below carries the current text of both lines, so a separate modify event for
    // this line is no longer needed.
    SetModified(0);
    reentry++;
    int result = 0;
    if (lines == 1) {
        EvDeleteLines(line, line);
    } else if (line > 0 && (column != 0 || TEditGetLineLength(edit, line) != 1)) {
        uint32_t above = LineString((uint16_t)(line - 1)), here = LineString(line);
        EvJoinLines((uint16_t)(line - 1), above, here);
        Release(above, here);
        result = 1;
    } else {
        EvDeleteLines(line, line);
    }
    reentry--;
    return result;
}

// The counterpart of OnLineJoin for the line below: the cursor's line stays in place and takes in
// the next one.
int OmbraScriptEditor::OnLineJoinDel()
{
    if (SelLength())
        return OnReplaceText();
    uint16_t line = 0, column = 0;
    GetCursor(&line, &column);
    uint16_t lines = TEditGetLineFromOffset(edit, 0xFFFFFFFF) + 1;
    if (lines != 1 && line + 1 >= lines)
        return 0;
    SetModified(0);
    reentry++;
    int result = 0;
    if (lines == 1) {
        EvDeleteLines(line, line);
    } else if (column != 0) {
        uint32_t here = LineString(line), below = LineString((uint16_t)(line + 1));
        EvJoinLines(line, here, below);
        Release(here, below);
        result = 1;
    } else {
        EvDeleteLines(line, line);
    }
    reentry--;
    return result;
}

int OmbraScriptEditor::OnLineSplit()
{
    uint16_t line = 0, column = 0;
    GetCursor(&line, &column);
    std::string text = LineText(line);
    // LineText leaves out the line end, so the column is clamped to keep substr from throwing.
    // "abcdef" at column 2 splits into "ab" and "cdef".
    size_t at = std::min<size_t>(column, text.size());
    SetModified(0);
    reentry++;
    uint32_t before = EngineString(text.substr(0, at)), after = EngineString(text.substr(at));
    EvSplitLine(line, before, after);
    Release(before, after);
    reentry--;
    return 0;
}

int OmbraScriptEditor::OnEmptyLine()
{
    if (reentry)
        return 0;
    reentry++;
    EvEmpty();
    reentry--;
    if (TextLength() == 0 && reentry == 0) {
        SetModified(0);
        EvDeleteLines(0, 0);
    }
    return 0;
}

// The paste replaces the selection (or goes in at the cursor): the engine
// gets the first line as it will read (up to the selection, then the pasted
// text) and what follows the selection on its last line.
int OmbraScriptEditor::OnMultiLinePaste()
{
    HGLOBAL pasted = TEditGetPastedTextHandle(edit);
    if (!pasted)
        return 1;
    const char *bytes = static_cast<const char *>(GlobalLock(pasted));
    // Copied before the unlock and free below: this method releases the handle it got from the
    // control, and bytes is invalid after that.
    std::string text = bytes ? bytes : "";
    GlobalUnlock(pasted);
    GlobalFree(pasted);
    for (char &c : text)
        if (c == '\r')
            c = '\n';
    uint32_t start = 0, end = 0;
    TEditGetSelection(edit, &start, &end);
    uint16_t first = TEditGetLineFromOffset(edit, start), last = TEditGetLineFromOffset(edit, end);
    uint16_t line = 0, column = 0;
    GetCursor(&line, &column);
    // Columns of the selection's ends on their lines.
    uint32_t firstColumn = start - TEditLineOffset(first), lastColumn = end - TEditLineOffset(last);
    // Without a selection the cursor's line and column serve as both ends, so the paste splits
    // that line.
    if (start == end) {
        first = last = line;
        firstColumn = lastColumn = column;
    }
    std::string firstLine = LineText(first), lastLine = LineText(last);
    // Example: the selection runs from column 2 of "abcdef" to column 3 of "uvwxyz" and "1\n2" is
    // pasted. The head becomes "ab1\n2" and the tail "xyz", and together they replace both lines.
    std::string head = firstLine.substr(0, std::min<size_t>(firstColumn, firstLine.size())) + text;
    std::string tail = lastLine.substr(std::min<size_t>(lastColumn, lastLine.size()));
    SetModified(0);
    reentry++;
    uint32_t headString = EngineString(head), tailString = EngineString(tail);
    // The event needs both strings; if one could not be made nothing is sent, and Release still
    // frees the other.
    if (headString && tailString)
        EvReplaceLines(first, last, headString, tailString);
    Release(headString, tailString);
    reentry--;
    return 1;
}

// Unlike GetLine, this cuts at the carriage return, so columns and lengths leave out the line end.
// A line without one ends at the terminator.
std::string OmbraScriptEditor::LineText(uint16_t line)
{
    uint16_t length = TEditGetLineLength(edit, line);
    std::string text((size_t)length + 1, '\0');
    TEditGetLineText(edit, line, &text[0], (uint16_t)(length + 1));
    text.resize(strcspn(text.c_str(), "\r"));
    return text;
}

uint32_t OmbraScriptEditor::TEditLineOffset(uint16_t line)
{
    uint32_t offset = 0;
    for (uint16_t i = 0; i < line; i++)
        offset += (uint32_t)LineText(i).size() + 1; // the line's carriage return
    return offset;
}

// The debugger shows its lines in a list box reached through window and listId, not in the edit
// control. 0xFFFF in topLine or positionLine means that no line has that role.
OmbraScriptDebugger::OmbraScriptDebugger(RVEsIntMgrSess *session, uint32_t document)
    : TEXT_BASES(session, document), RVEIcClScriptDebugger(session, document),
      RVEIcClBreakpointText(session, document), window(nullptr), listId(0), topLine(0xFFFF), positionLine(0xFFFF)
{
}
OmbraScriptDebugger::~OmbraScriptDebugger() {}
#undef TEXT_BASES

namespace {

// Marks by breakpoint state (none, disabled, set) and the line's role.
struct MarkRow {
    uint16_t plain, top, position;
};
const MarkRow kNone = {0, MARK_TOP, MARK_POSITION};
const MarkRow kDisabled = {MARK_DISABLED, MARK_DISABLED_TOP, MARK_DISABLED_POSITION};
const MarkRow kSet = {MARK_SET, MARK_SET_TOP, MARK_SET_POSITION};

const MarkRow *RowOfState(uint32_t state)
{
    switch (state) {
    case 0:
    case 1:
        return &kNone;
    case 2:
        return &kDisabled;
    case 4:
        return &kSet;
    // Null marks an unknown state: SetBreakpoint then leaves the line alone, and ClearLineBitmap
    // takes its mark off.
    default:
        return nullptr;
    }
}

// The plain mark of a line whatever role its mark shows.
uint16_t PlainOf(uint16_t mark)
{
    if (mark == MARK_SET_TOP || mark == MARK_SET_POSITION || mark == MARK_SET)
        return MARK_SET;
    if (mark == MARK_DISABLED_TOP || mark == MARK_DISABLED_POSITION || mark == MARK_DISABLED)
        return MARK_DISABLED;
    // The marks that show only a role, MARK_TOP and MARK_POSITION, end up here, as they carry no
    // breakpoint.
    return 0;
}

uint16_t RoleMark(uint16_t plain, int top)
{
    const MarkRow &row = plain == MARK_SET ? kSet : plain == MARK_DISABLED ? kDisabled : kNone;
    return top ? row.top : row.position;
}

} // namespace

// Returns 0 without a window or on LB_ERR, so the range checks built on it reject every line in
// those cases.
int OmbraScriptDebugger::Count()
{
    if (!window)
        return 0;
    LRESULT n = SendDlgItemMessageA(window, listId, LB_GETCOUNT, 0, 0);
    return n < 0 ? 0 : (int)n;
}

uint16_t OmbraScriptDebugger::Mark(uint16_t line) { return QEMListboxGetItemMark(window, listId, line); }

void OmbraScriptDebugger::SetupContext(HWND dialog, uint16_t listBox)
{
    window = dialog;
    listId = listBox;
}

void OmbraScriptDebugger::SetText(const char *text)
{
    if (!window)
        return;
    HWND list = GetDlgItem(window, listId);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    std::string copy = Replace(text ? text : "", '\t', ' ');
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    size_t at = 0;
    // The bound includes the end so that an empty text still gives one empty line. "a\nb\n" adds
    // "a" and "b" and then stops at the break with at = 4.
    while (at <= copy.size()) {
        size_t end = copy.find('\n', at);
        if (end == std::string::npos)
            end = copy.size();
        std::string line = copy.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A final line end adds no empty line of its own.
        if (end == copy.size() && line.empty() && at != 0)
            break;
        QEMListboxInsertItem(window, listId, -1, line.c_str());
        at = end + 1;
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on does not repaint what changed meanwhile, so the list is invalidated
    // as well.
    InvalidateRect(list, nullptr, TRUE);
}

// Changes only the mark shown; the engine is not told. If a line is both top of stack and stack
// position, the top mark wins.
void OmbraScriptDebugger::SetBreakpoint(uint16_t line, uint32_t state)
{
    const MarkRow *row = RowOfState(state);
    if (!row || line >= Count())
        return;
    uint16_t mark = line == topLine ? row->top : line == positionLine ? row->position : row->plain;
    QEMListboxSetItemMark(window, listId, line, mark);
    InvalidateRect(GetDlgItem(window, listId), nullptr, TRUE);
}

void OmbraScriptDebugger::ClearBreakpoints()
{
    for (int i = 0; i < Count(); i++)
        QEMListboxSetItemMark(window, listId, i, 0);
    if (window)
        InvalidateRect(GetDlgItem(window, listId), nullptr, TRUE);
}

void OmbraScriptDebugger::ClearCurrentBreakpoint()
{
    uint16_t line = CurrentLine();
    EvBreakpointSetAction(line, line, 1);
}

// The line argument is ignored: the action goes to the line selected in the list. The mark itself
// is not touched here.
void OmbraScriptDebugger::SetCurrentBreakpoint(uint16_t)
{
    uint16_t line = CurrentLine();
    EvBreakpointSetAction(line, line, 4);
}

// Steps through the states using the engine's answer: none (0 or 1) becomes set (4), set becomes
// disabled (2), and disabled becomes none (1). An unknown state sends nothing.
void OmbraScriptDebugger::OnToggleBreakpoint(uint16_t line)
{
    uint32_t state = 0;
    EvBreakpointState(line, line, &state);
    uint32_t action;
    switch (state) {
    case 0:
    case 1:
        action = 4;
        break;
    case 2:
        action = 1;
        break;
    case 4:
        action = 2;
        break;
    default:
        return;
    }
    EvBreakpointSetAction(line, line, action);
}

void OmbraScriptDebugger::SetLineBitmap(uint16_t line, int top)
{
    // A reference, so the assignment further down updates topLine or positionLine itself.
    uint16_t &remembered = top ? topLine : positionLine;
    if (line == remembered)
        return;
    // The old line gets its breakpoint mark back, for example MARK_SET_TOP becomes MARK_SET. The
    // count is checked because the list may have been refilled with fewer lines since.
    if (remembered != 0xFFFF && remembered < Count())
        QEMListboxSetItemMark(window, listId, remembered, PlainOf(Mark(remembered)));
    remembered = line;
    // Built from the mark now shown, so the breakpoint stays visible: a disabled line made top of
    // stack gets MARK_DISABLED_TOP.
    QEMListboxSetItemMark(window, listId, line, RoleMark(PlainOf(Mark(line)), top));
    SetCurrentLine(line);
    if (window)
        InvalidateRect(GetDlgItem(window, listId), nullptr, TRUE);
}

void OmbraScriptDebugger::ClearLineBitmap(int top)
{
    uint16_t &remembered = top ? topLine : positionLine;
    if (remembered != 0xFFFF && remembered < Count()) {
        uint32_t state = 0;
        // The breakpoint state is asked from the engine here, where SetLineBitmap derives it from
        // the mark on show.
        EvBreakpointState(remembered, remembered, &state);
        const MarkRow *row = RowOfState(state);
        QEMListboxSetItemMark(window, listId, remembered, row ? row->plain : 0);
    }
    remembered = 0xFFFF;
}

uint32_t OmbraScriptDebugger::GetState(uint16_t line)
{
    uint32_t state = 0;
    if (line < Count())
        EvBreakpointState(line, line, &state);
    return state;
}

// The state is passed on as the action: 1, 2 and 4 name the same conditions in both.
void OmbraScriptDebugger::SetState(uint16_t line, uint32_t state)
{
    if (line < Count())
        EvBreakpointSetAction(line, line, state);
}

void OmbraScriptDebugger::SetTopOfStackLine(uint16_t line) { SetLineBitmap(line, 1); }
void OmbraScriptDebugger::ClearTopOfStackLine() { ClearLineBitmap(1); }
void OmbraScriptDebugger::SetStackPositionLine(uint16_t line) { SetLineBitmap(line, 0); }
void OmbraScriptDebugger::ClearStackPositionLine() { ClearLineBitmap(0); }
void OmbraScriptDebugger::SetCursor(uint16_t line, uint16_t) { SetCurrentLine(line); }

uint16_t OmbraScriptDebugger::CurrentLine()
{
    LRESULT line = window ? SendDlgItemMessageA(window, listId, LB_GETCURSEL, 0, 0) : -1;
    // LB_ERR, when no line is selected, and a missing window both give 0xFFFF, the same value that
    // stands for no line in topLine.
    return line < 0 ? 0xFFFF : (uint16_t)line;
}

void OmbraScriptDebugger::SetCurrentLine(uint16_t line)
{
    if (window)
        SendDlgItemMessageA(window, listId, LB_SETCURSEL, line, 0);
}

short OmbraScriptDebugger::ReadOnly() { return 1; }
