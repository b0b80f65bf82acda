// The script editor hooks its text-edit control: each editing key, character
// and paste is told to the engine (split, join, replace, paste, modified line)
// before the control changes its text, so the engine's lines stay in step.
#include "internal.h"
#include "ideobjects.h"

#include <cstring>

namespace {

// These two window properties tie a hooked control to its editor and to its former window
// procedure. The hook, SetContext and the cleanup must all use the same names.
const char kEditorProp[] = "OmbraScriptEditor";
const char kProcProp[] = "OmbraScriptEditorProc";

// Stands in for the control's own window procedure: the editor hears of a message first, the
// control then acts on it, and the editor looks at the outcome afterwards.
LRESULT CALLBACK EditorControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    OmbraScriptEditor *editor = static_cast<OmbraScriptEditor *>(GetPropA(window, kEditorProp));
    WNDPROC control = reinterpret_cast<WNDPROC>(GetPropA(window, kProcProp));
    if (message == WM_NCDESTROY) {
        // The control goes first: its editor lets it go.
        SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)control);
        // Windows expects a window's properties to be removed before it is gone. Both values were
        // read at the top, so the last message can still be passed on to the former procedure.
        RemovePropA(window, kEditorProp);
        RemovePropA(window, kProcProp);
        return control ? CallWindowProcA(control, window, message, wparam, lparam) : 0;
    }
    if (editor)
        editor->BeforeEdit(message, wparam);
    LRESULT result = control ? CallWindowProcA(control, window, message, wparam, lparam)
                             : DefWindowProcA(window, message, wparam, lparam);
    // The editor may have let the control go meanwhile.
    editor = static_cast<OmbraScriptEditor *>(GetPropA(window, kEditorProp));
    // The property is read again because the pointer from before the call may be stale; null here
    // means the control was unhooked.
    if (editor)
        editor->AfterEdit(message, wparam);
    return result;
}

bool ClipboardHasLines(HWND window)
{
    // If the clipboard cannot be opened the answer is false, and the paste is treated as text
    // within one line.
    if (!OpenClipboard(window))
        return false;
    bool lines = false;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        const char *text = static_cast<const char *>(GlobalLock(data));
        // The handle belongs to the clipboard, so it is locked and unlocked but never freed. A
        // failed lock gives null and counts as no lines.
        lines = text && (strchr(text, '\n') || strchr(text, '\r'));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return lines;
}

// Characters of the line, its line end not counted.
uint16_t LineLength(HWND edit, uint16_t line)
{
    uint16_t length = TEditGetLineLength(edit, line);
    bool last = line >= TEditGetLineFromOffset(edit, 0xFFFFFFFF);
    // For a line that is not the last, the control's count includes one for the line end: "abc"
    // with a line after it gives 4, so 3 is returned. As the last line it gives 3 and is kept. A
    // count of 0 is left alone, as subtracting would wrap to 65535.
    return last || !length ? length : (uint16_t)(length - 1);
}

} // namespace

void OmbraScriptEditor::SetContext(HWND control)
{
    // The old control is unhooked only if its property names this editor; a hook set by another
    // editor stays.
    if (edit && GetPropA(edit, kEditorProp) == this) {
        SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)GetPropA(edit, kProcProp));
        RemovePropA(edit, kEditorProp);
        RemovePropA(edit, kProcProp);
    }
    OmbraMultiLineText::SetContext(control);
    // A control that is already hooked is left as it is. Hooking it again would store
    // EditorControlProc as its own former procedure, and each message would then call itself
    // without end.
    if (control && IsWindow(control) && !GetPropA(control, kEditorProp)) {
        SetPropA(control, kEditorProp, this);
        SetPropA(control, kProcProp, (HANDLE)SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)EditorControlProc));
    }
}

void OmbraScriptEditor::BeforeEdit(UINT message, WPARAM key)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_LBUTTONDOWN:
    case WM_KILLFOCUS:
        break;
    default:
        return; // reading the control below sends it messages of its own
    }
    uint32_t start = 0, end = 0;
    TEditGetSelection(edit, &start, &end);
    bool selected = start != end;
    uint16_t line = 0, column = 0;
    GetCursor(&line, &column);
    switch (message) {
    case WM_KEYDOWN:
        switch (key) {
        case VK_RETURN:
            // Return over a selection is two changes, and the engine must hear of the replaced
            // text before the split.
            if (selected)
                OnReplaceText();
            OnLineSplit();
            break;
        case VK_BACK:
            // At column 0 Backspace removes the line end before the cursor, so two lines become
            // one. At column 3 with nothing selected it only changes the current line.
            if (selected || column == 0)
                OnLineJoin();
            else
                SetModified(1);
            break;
        case VK_DELETE:
            // The mirror case of Backspace: in "abc" Delete at column 3 takes the line end and
            // joins, while at column 2 it takes the "c" and only marks the line.
            if (selected || column >= LineLength(edit, line))
                OnLineJoinDel();
            else
                SetModified(1);
            break;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
            FlushChanges(); // leaving the line
            break;
        }
        break;
    case WM_CHAR:
        // Return and Backspace also arrive as characters, 13 and 8, but were handled as key
        // presses. Both are below the space (32), so this test keeps them from counting twice; tab
        // is let through by name.
        if (key >= ' ' || key == '\t') {
            if (selected)
                OnReplaceText();
            SetModified(1);
        }
        break;
    case WM_PASTE:
        if (ClipboardHasLines(edit)) {
            OnMultiLinePaste();
        } else {
            if (selected)
                OnReplaceText();
            SetModified(1);
        }
        break;
    case WM_CUT:
        if (selected)
            OnReplaceText();
        SetModified(1);
        break;
    case WM_LBUTTONDOWN:
    case WM_KILLFOCUS:
        FlushChanges();
        break;
    }
}

void OmbraScriptEditor::AfterEdit(UINT message, WPARAM key)
{
    // The edit control deletes on the key press for Delete but on the character for Backspace, so
    // each is checked at the message after which the text has really changed.
    bool removed = (message == WM_KEYDOWN && key == VK_DELETE) || (message == WM_CHAR && key == '\b') ||
                   message == WM_CUT;
    if (removed && TextLength() == 0)
        OnEmptyLine();
}
