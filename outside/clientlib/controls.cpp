// List boxes, combo boxes, item marks, window texts and the text-edit control.
#define CLIENTLIB_BUILD
#include "clientfw.h"

#include <cstring>
#include <string>

namespace {

// The control's text with its CR LF line ends as single carriage returns.
std::string EditText(HWND edit)
{
    // The length leaves out the closing null, so the buffer gets one byte more for GetWindowTextA
    // to write it, and resize drops that byte again.
    int n = GetWindowTextLengthA(edit);
    std::string text(n + 1, '\0');
    GetWindowTextA(edit, &text[0], n + 1);
    text.resize(n);
    std::string out;
    // Only a line feed right after a carriage return is dropped, so "a\r\nb" becomes "a\rb"; a
    // lone line feed stays in the text as an ordinary character.
    for (size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\n' && i > 0 && text[i - 1] == '\r'))
            out.push_back(text[i]);
    return out;
}

void SetEditText(HWND edit, const std::string &text)
{
    // The reverse of EditText: each carriage return gets a line feed, because a multiline EDIT
    // breaks lines at CR LF. The input must be in single-CR form, since a CR LF in it would come
    // out as CR LF LF.
    std::string shown;
    for (char c : text) {
        shown.push_back(c);
        if (c == '\r')
            shown.push_back('\n');
    }
    // This replaces the whole text, which also puts the caret back at the start, so a caller that
    // wants the cursor elsewhere must set it afterwards.
    SetWindowTextA(edit, shown.c_str());
}

// Offset in the single-CR text of (line, column), clamped to the line.
size_t Offset(const std::string &text, uint16_t line, uint16_t column)
{
    size_t at = 0;
    for (uint16_t l = 0; l < line && at <= text.size(); l++) {
        size_t cr = text.find('\r', at);
        if (cr == std::string::npos)
            return text.size();
        at = cr + 1;
    }
    size_t end = text.find('\r', at);
    if (end == std::string::npos)
        end = text.size();
    // The clamp stops before the line's carriage return, which lets callers pass column 0xFFFF to
    // mean the end of the line.
    return std::min<size_t>(at + column, end);
}

// The control's selection offsets (CR LF counted once) in the single-CR text.
size_t ToPlain(HWND edit, DWORD shown)
{
    // The raw text is read here instead of EditText's, because EM_GETSEL offsets count both
    // characters of a line end. In "a\r\nb" the offset 3 becomes 2.
    int n = GetWindowTextLengthA(edit);
    std::string text(n + 1, '\0');
    GetWindowTextA(edit, &text[0], n + 1);
    size_t plain = 0;
    for (DWORD i = 0; i < shown && i < (DWORD)n; i++)
        if (!(text[i] == '\n' && i > 0 && text[i - 1] == '\r'))
            plain++;
    return plain;
}

DWORD ToShown(HWND edit, size_t plain)
{
    // The inverse of ToPlain: each carriage return before the offset counts as two, so 2 in "a\rb"
    // becomes 3. An offset past the end gives the end.
    std::string text = EditText(edit);
    DWORD shown = 0;
    for (size_t i = 0; i < plain && i < text.size(); i++)
        shown += text[i] == '\r' ? 2 : 1;
    return shown;
}

} // namespace

CLIENT_API_FN int WINAPI QEMListboxInsertItem(HWND window, uint16_t id, int index, const char *text)
{
    // Index -1 appends the item at the end. The result is the new item's index, or a negative
    // LB_ERR or LB_ERRSPACE.
    return (int)SendDlgItemMessageA(window, id, LB_INSERTSTRING, (WPARAM)index, (LPARAM)(text ? text : ""));
}

CLIENT_API_FN int WINAPI QEMComboboxInsertItem(HWND window, uint16_t id, int index, const char *text)
{
    return (int)SendDlgItemMessageA(window, id, CB_INSERTSTRING, (WPARAM)index, (LPARAM)(text ? text : ""));
}

CLIENT_API_FN void WINAPI QEMListboxSetItemMark(HWND window, uint16_t id, int index, uint16_t mark)
{
    SendDlgItemMessageA(window, id, LB_SETITEMDATA, (WPARAM)index, mark);
}

CLIENT_API_FN uint16_t WINAPI QEMListboxGetItemMark(HWND window, uint16_t id, int index)
{
    LRESULT mark = SendDlgItemMessageA(window, id, LB_GETITEMDATA, (WPARAM)index, 0);
    // A bad index gives 0 as well, so the caller can't tell a missing item from one whose mark is
    // 0.
    return mark == LB_ERR ? 0 : (uint16_t)mark;
}

CLIENT_API_FN uint16_t WINAPI QEMGetWindowText(HWND window, char *buffer, uint16_t size)
{
    if (!buffer || !size)
        return 0;
    // Emptied first, so a failed read still leaves a terminated string.
    buffer[0] = 0;
    return (uint16_t)GetWindowTextA(window, buffer, size);
}

CLIENT_API_FN void WINAPI QEMSetWindowText(HWND window, const char *text) { SetWindowTextA(window, text ? text : ""); }

namespace {

const char kEditProcProp[] = "clientlib.edit";

// A one-line text edit: Enter is the request to store its value.
LRESULT CALLBACK OneLineEditProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The replaced window procedure is kept as a property of the window and read before anything
    // else, so it is still at hand after WM_NCDESTROY has removed the property.
    WNDPROC original = (WNDPROC)GetPropA(edit, kEditProcProp);
    if (message == WM_KEYDOWN && wparam == VK_RETURN) {
        // The request has the form of a control notification, with the id in the low word and the
        // code in the high word. It is sent, so the parent has dealt with it before the key counts
        // as handled.
        SendMessageA(GetParent(edit), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(edit), TEDIT_NOTIFY_STORE), (LPARAM)edit);
        return 0;
    }
    // TranslateMessage makes this character from the same Enter key; passed on, it would make a
    // one-line EDIT beep.
    if (message == WM_CHAR && wparam == '\r')
        return 0;
    if (message == WM_NCDESTROY)
        RemovePropA(edit, kEditProcProp);
    return original ? CallWindowProcA(original, edit, message, wparam, lparam) : 0;
}

} // namespace

CLIENT_API_FN HWND WINAPI TEditCreate(HWND parent, uint16_t id, uint16_t style)
{
    // Only the one-line form is subclassed below. The multiline form takes Enter as text, and
    // ES_WANTRETURN lets it do so inside a dialog too.
    bool oneLine = (style & TEDIT_ONE_LINE) != 0;
    DWORD windowStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | (style & TEDIT_READ_ONLY ? ES_READONLY : 0) |
                        (oneLine ? ES_AUTOHSCROLL
                                 : WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN);
    HWND edit = CreateWindowA("EDIT", "", windowStyle, 0, 0, 300, oneLine ? 20 : 200, parent, (HMENU)(UINT_PTR)id,
                              GetModuleHandleA(nullptr), nullptr);
    if (edit && oneLine) {
        SendMessageA(edit, WM_SETFONT, (WPARAM)QEMGetGlobalInfo()->dialogFont, 0);
        // SetWindowLongPtrA runs first, as its result, the old procedure, is the value to store.
        // OneLineEditProc depends on this property to pass messages on.
        SetPropA(edit, kEditProcProp, (HANDLE)SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)OneLineEditProc));
    }
    return edit;
}

CLIENT_API_FN void WINAPI TEditDelete(HWND edit, uint16_t firstLine, uint16_t firstColumn, uint16_t lastLine,
                                      uint16_t lastColumn)
{
    std::string text = EditText(edit);
    size_t from = Offset(text, firstLine, firstColumn);
    size_t to = Offset(text, lastLine, lastColumn);
    // A whole last line goes with its line end.
    if (lastColumn == 0xFFFF && to < text.size())
        to++;
    // A reversed or empty range erases nothing, though the text is still written back.
    if (to > from)
        text.erase(from, to - from);
    SetEditText(edit, text);
}

CLIENT_API_FN void WINAPI TEditReplaceLineText(HWND edit, uint16_t firstLine, uint16_t lastLine, const char *text)
{
    std::string all = EditText(edit);
    size_t from = Offset(all, firstLine, 0);
    size_t to = Offset(all, lastLine, 0xFFFF);
    all.replace(from, to - from, text ? text : "");
    SetEditText(edit, all);
}

CLIENT_API_FN void WINAPI TEditSetCursor(HWND edit, uint16_t line, uint16_t column)
{
    DWORD at = ToShown(edit, Offset(EditText(edit), line, column));
    // Equal start and end place the caret without selecting anything.
    SendMessageA(edit, EM_SETSEL, at, at);
}

CLIENT_API_FN void WINAPI TEditGetCursor(HWND edit, uint16_t *line, uint16_t *column)
{
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    std::string text = EditText(edit);
    size_t at = ToPlain(edit, end);
    uint16_t l = 0;
    size_t lineStart = 0;
    for (size_t i = 0; i < at && i < text.size(); i++)
        if (text[i] == '\r') {
            l++;
            lineStart = i + 1;
        }
    if (line)
        *line = l;
    if (column)
        *column = (uint16_t)(at - lineStart);
}

CLIENT_API_FN uint16_t WINAPI TEditGetLineLength(HWND edit, uint16_t line)
{
    std::string text = EditText(edit);
    size_t from = Offset(text, line, 0);
    size_t to = Offset(text, line, 0xFFFF);
    // The length counts the line's carriage return when it has one.
    return (uint16_t)(to - from + (to < text.size() ? 1 : 0));
}

CLIENT_API_FN uint16_t WINAPI TEditGetLineText(HWND edit, uint16_t line, char *buffer, uint16_t size)
{
    if (!buffer || !size)
        return 0;
    std::string text = EditText(edit);
    size_t from = Offset(text, line, 0);
    size_t to = Offset(text, line, 0xFFFF);
    if (to < text.size())
        to++;
    // One byte is held back for the null, so long lines are cut to size - 1. The returned count
    // includes the carriage return if it was copied.
    size_t n = std::min<size_t>(to - from, size - 1);
    memcpy(buffer, text.data() + from, n);
    buffer[n] = 0;
    return (uint16_t)n;
}

CLIENT_API_FN uint16_t WINAPI TEditGetLineFromOffset(HWND edit, uint32_t offset)
{
    std::string text = EditText(edit);
    uint16_t line = 0;
    for (size_t i = 0; i < offset && i < text.size(); i++)
        line += text[i] == '\r';
    return line;
}

CLIENT_API_FN void WINAPI TEditInsertText(HWND edit, uint16_t line, uint16_t column, const char *text)
{
    std::string all = EditText(edit);
    all.insert(Offset(all, line, column), text ? text : "");
    SetEditText(edit, all);
}

CLIENT_API_FN void WINAPI TEditGetSelection(HWND edit, uint32_t *start, uint32_t *end)
{
    DWORD s = 0, e = 0;
    SendMessageA(edit, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
    if (start)
        *start = (uint32_t)ToPlain(edit, s);
    if (end)
        *end = (uint32_t)ToPlain(edit, e);
}

CLIENT_API_FN void WINAPI TEditSetSelection(HWND edit, uint32_t start, uint32_t end)
{
    SendMessageA(edit, EM_SETSEL, ToShown(edit, start), ToShown(edit, end));
}

CLIENT_API_FN HGLOBAL WINAPI TEditGetPastedTextHandle(HWND edit)
{
    // Null is returned if the clipboard can't be opened or holds no text; otherwise the caller
    // gets a movable memory block that it has to free.
    if (!edit || !OpenClipboard(edit))
        return nullptr;
    HGLOBAL copy = nullptr;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        const char *text = static_cast<const char *>(GlobalLock(data));
        std::string pasted;
        // CR LF and a lone line feed both become one carriage return, the form the other calls
        // use: "a\r\nb\nc" gives "a\rb\rc".
        for (const char *p = text; p && *p; p++)
            if (*p != '\n' || (p == text || p[-1] != '\r'))
                pasted.push_back(*p == '\n' ? '\r' : *p);
        // The clipboard owns this handle, so it is unlocked but not freed.
        GlobalUnlock(data);
        copy = GlobalAlloc(GMEM_MOVEABLE, pasted.size() + 1);
        if (char *out = copy ? static_cast<char *>(GlobalLock(copy)) : nullptr) {
            memcpy(out, pasted.c_str(), pasted.size() + 1);
            GlobalUnlock(copy);
        }
    }
    CloseClipboard();
    return copy;
}

CLIENT_API_FN BOOL WINAPI TEditEnableCopy(HWND edit)
{
    // Both stay 0 for a null control, which then reports that there is nothing to copy.
    DWORD start = 0, end = 0;
    if (edit)
        SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    return end > start;
}
