// FCEdit: committed values (text, whole numbers, doubles), commit and revert,
// focus reports to the application, the sunken border, and the text, line,
// selection and clipboard operations over the platform edit window.
#include "edit.h"

#include <cstdlib>
#include <cstring>

#include "facet.h"
#include "geometry.h"
#include "keld.h"
#include "listbox.h"
#include "panelprotocol.h"
#include "pci.h"
#include "propertydata.h"
#include "unistr.h"
#include "win/displaycontext.h"
#include "win/platform.h"

namespace {
// Asked afresh on each use, so it follows whatever fc holds as current. Buffers taken from it are
// handed back through the matching release call.
GLOBSTRMGR* Strings() { return fc->CurrentStrings(); }

WCHAR ProfileSeparator(const char* key, char fallback) {
    char def[2] = {fallback, 0}, buf[8];
    GetProfileStringA("intl", key, def, buf, sizeof buf);
    // An empty setting gives the fallback, and only the first byte of a longer one counts. The
    // BYTE cast stops sign extension: byte 0xA0 becomes 0x00A0, not 0xFFA0.
    return (WCHAR)(BYTE)(buf[0] ? buf[0] : fallback);
}

const FCWindowConfig kEditConfig = {nullptr, 0x52000000, 11};
}  // namespace

FCEdit::FCEdit(const _FCRect* r, unsigned long ident) : FCControl(r) {
    id = ident;
    valueType = FCVT_STRING;
    editWin = new FCEditWin(this, &kEditConfig);
    if (editWin) SetOwnedWindow(editWin);
    // The application may change the limit in the first record.
    PropertyData request[2];
    memset(&request[0].propertyId, 0, sizeof(long) * 8);
    memset(&request[1].propertyId, 0, sizeof(long) * 8);
    request[0].propertyId = (long)ident;
    // 255 stands unless the application writes another value into the record, which is read back
    // after the call.
    request[0].value = 255;
    FCSendToApp(FCA_EDITLIMIT, request);
    lengthLimit = request[0].value;
    // Both separators are read once here and kept, so parsing and formatting in this edit use the
    // same pair.
    decimalSep = ProfileSeparator("sDecimal", '.');
    thousandSep = ProfileSeparator("sThousand", ',');
    // Comes after editWin is made, so that the white also reaches the edit window's brush.
    SetBgColor(0xFFFFFF);
}

FCEdit::~FCEdit() {
    if (stringValue) Strings()->ReleaseIntBuf(stringValue);
    stringValue = nullptr;
}

// Without a native window this does nothing and returns 0, so the queries built on it report 0
// instead of failing.
LRESULT FCEdit::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND h = EditHandle();
    return h ? SendMessageA(h, message, wParam, lParam) : 0;
}

int FCEdit::Realize(FCWindowState s) {
    if (!FCView::Realize(s)) return 0;
    // SetText has no effect before the native window exists, so a value set earlier is shown only
    // now.
    SetText(stringValue);
    return 1;
}

// ---- values

void FCEdit::SetStringValue(WCHAR* text, int notify) {
    // Passing the edit's own buffer back would release it and then copy from it, so that case
    // leaves early, without notification. Null goes on and clears the string and both numbers.
    if (text && text == stringValue) return;
    if (stringValue) Strings()->ReleaseIntBuf(stringValue);
    stringValue = nullptr;
    if (!text) {
        doubleValue = 0;
        value = 0;
    } else {
        stringValue = Strings()->GetIntBuf(UNIstrlen(text), SM_OWN);
        if (stringValue) {
            UNIstrcpy(stringValue, text);
            if (valueType == FCVT_LONG || valueType == FCVT_DOUBLE) {
                // Rewrites the copy in place; out never overtakes in, as characters are only
                // dropped or replaced. With '.' for thousands and ',' for decimals, "1.234,5"
                // becomes "1234.5", read as 1234.5 by strtod or 1234 by strtol.
                WCHAR* out = stringValue;
                for (WCHAR* in = stringValue; *in; in++) {
                    if (*in == thousandSep) continue;
                    *out++ = *in == decimalSep ? (WCHAR)'.' : *in;
                }
                *out = 0;
                char* p = Strings()->GetPlatFromInt(stringValue, SM_TEMP);
                if (valueType == FCVT_DOUBLE) doubleValue = p ? strtod(p, nullptr) : 0;
                else value = p ? strtol(p, nullptr, 10) : 0;
                if (p) Strings()->ReleasePlatBuf(p);
            }
        }
    }
    if (notify && client) {
        client->ValueChanged(this);
        Refresh();
        SetRejected(0);
    }
    // Reads stringValue again after the notification, so if the client set another value from
    // ValueChanged, that one is shown.
    if (IsRealized()) SetText(stringValue);
    if (MayRunValueBehaviors()) RunBehaviors(FCT_VALUESET, -1, nullptr);
}

// Stores and shows text already formatted by the caller. It leaves value and doubleValue alone, so
// SetValue and SetDoubleValue set theirs first. Here the window is updated before the client hears
// of the change.
void FCEdit::KeepPlatformText(const char* p, int notify) {
    if (stringValue) Strings()->ReleaseIntBuf(stringValue);
    stringValue = Strings()->GetIntFromPlat(p, SM_OWN);
    if (IsRealized()) SetText(stringValue);
    if (notify && client) client->ValueChanged(this);
    if (MayRunValueBehaviors()) RunBehaviors(FCT_VALUESET, -1, nullptr);
}

void FCEdit::SetValue(long v, int notify) {
    value = v;
    char buf[33];
    _ltoa(v, buf, 10);
    KeepPlatformText(buf, notify);
}

void FCEdit::SetDoubleValue(double d, int notify) {
    char buf[350];
    // Eight significant digits: 3.14159265 becomes 3.1415927, and the double is read back from
    // that text so that value and display agree.
    _gcvt(d, 8, buf);
    if (valueType == FCVT_DOUBLE) {
        doubleValue = strtod(buf, nullptr);
    } else {
        // Read back from eight digits, 123456789 would be "1.2345679e+008": 1.
        double r = d < 0 ? d - 0.5 : d + 0.5;
        // Rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and clamps first, since
        // converting an out-of-range double to long is undefined.
        value = r >= 2147483647.0 ? 2147483647L : r <= -2147483648.0 ? (long)-2147483647L - 1 : (long)r;
        // A string edit keeps the eight-digit text: 2.75 shows as 2.75 while value becomes 3.
        if (valueType == FCVT_LONG) _ltoa(value, buf, 10);
    }
    // Must follow strtod, which expects '.' in the default C locale.
    for (char* c = buf; *c; c++)
        if (*c == '.') *c = (char)decimalSep;
    KeepPlatformText(buf, notify);
}

void FCEdit::SetMixed(int on) {
    FCControl::SetMixed(on);
    // Only 1 empties the edit, and the client is not told; other states leave the text alone.
    if (on == 1) SetStringValue(nullptr, 0);
}

// Commits what the user typed: reads the native text, stores it through SetStringValue and
// notifies the client. Does nothing without a client or when PresetOnly says so.
void FCEdit::UpdateHost() {
    if (PresetOnly() || !client) return;
    long n = 0;
    GetTextLength(&n);
    WCHAR* typed = Strings()->GetIntBuf(n, SM_TEMP);
    if (!typed) return;
    // GetText leaves its output untouched when it fails, so the buffer starts as an empty string.
    typed[0] = 0;
    GetText(n + 1, typed);
    // Cleared before the client is told. If ValueChanged makes the edit lose focus or its window
    // go inactive, those paths test ContentsChanged and would otherwise commit the same text
    // again.
    SetContentsChanged(0);
    SetStringValue(typed, 1);
    Strings()->ReleaseIntBuf(typed);
}

void FCEdit::FlushChanges() {
    // Reverts to the last committed string; the typed text is lost and the client is not notified.
    SetText(stringValue);
    // Through the virtual setter, so a field's cancel and commit buttons go too.
    SetContentsChanged(0);
}

void FCEdit::ExecuteDeferredAction(unsigned action) {
    if (action == FCDA_DEFAULT && ContentsChanged()) UpdateHost();
}

// ---- focus

void FCEdit::ReportFocus(int has) {
    long flag = has;
    FCSendToApp(FCA_EDITFOCUS, &flag);
}

void FCEdit::SetFocus() {
    HWND h = EditHandle();
    // The global names are the platform's functions, not this method. The test avoids asking for a
    // focus the window already has.
    if (IsEnabled() && h && ::GetFocus() != h) ::SetFocus(h);
}

void FCEdit::HasBecomeFirstResponder() {
    if (IsRealized() && IsWindowActive()) {
        ReportFocus(1);
        // 0 to -1 selects the whole text, so typing replaces a single-line value; a multi-line
        // edit keeps its caret.
        if (!(options & FCEO_MULTILINE)) SetSelection(0, 0, -1);
    }
    FCControl::HasBecomeFirstResponder();
}

int FCEdit::ResignFirstResponder() {
    // Pending text is committed before the refusal is tested. Returning 0 stops here: the base
    // class does not resign and no loss of focus is reported.
    if (ContentsChanged()) UpdateHost();
    if (IsRejected()) return 0;
    FCControl::ResignFirstResponder();
    if (IsRealized() && IsWindowActive()) ReportFocus(0);
    return 1;
}

// The report follows the state: an edit that gets the focus back says so.
void FCEdit::WindowIsActivated(int active) {
    // Losing activation commits pending text too, before the application hears that the focus is
    // gone.
    if (!active && ContentsChanged()) UpdateHost();
    ReportFocus(active ? 1 : 0);
    FCControl::WindowIsActivated(active);
}

void FCEdit::UpdateFocusRect() {
    // Draws nothing: for an edit, showing the focus means giving the native window the keyboard
    // focus.
    if (IsRealized() && IsWindowActive()) SetFocus();
}

int FCEdit::ExtSysKeyDown(FCKeyCode key, short keys) {
    if ((options & FCEO_SYSKEYSUP) && superview) return superview->ExtSysKeyDown(key, keys);
    return FCControl::ExtSysKeyDown(key, keys);
}

// ---- appearance

void FCEdit::SetEnabled(int on) {
    FCView::SetEnabled(on);
    if (HWND h = EditHandle()) EnableWindow(h, on);
    // The scroll bar is a window of its own and does not follow the edit's enabled state.
    if (editWin && editWin->VScrollWindow()) EnableWindow(editWin->VScrollWindow(), on);
}

void FCEdit::SetReadOnly(int on) { Send(EM_SETREADONLY, on); }

void FCEdit::SetBgColor(unsigned long c) {
    FCView::SetBgColor(c);
    if (editWin) editWin->SetBrush(c);
}

HFONT FCEdit::UpdateFont() {
    HFONT f = FCControl::UpdateFont();
    Send(WM_SETFONT, (WPARAM)f, 1);
    return f;
}

void FCEdit::Invalidate(const _FCRect* r) {
    if (!IsRealized()) return;
    FCView::Invalidate(r);
    // The rectangle limits only the view's own area; the native edit and the shown scroll bar are
    // repainted whole.
    if (HWND h = EditHandle()) InvalidateRect(h, nullptr, TRUE);
    if ((options & FCEO_SCROLLERSHOWN) && editWin->VScrollWindow())
        InvalidateRect(editWin->VScrollWindow(), nullptr, FALSE);
}

void FCDrawSunkenBorder(FCDisplayContext* dc, const _FCRect* f) {
    // Grey outside at top and left, white at bottom and right, black one pixel inside at top and
    // left. For a frame of 100 by 20 at the origin, white lies at y 19 and x 99, black at y 1 and
    // x 1.
    long x = f->x, y = f->y, w = f->width, h = f->height;
    dc->SelectPen(PS_SOLID, 1, 0x808080);
    dc->DrawLine(x, y, x + w, y);
    dc->DrawLine(x, y, x, y + h);
    dc->SelectPen(PS_SOLID, 1, 0xFFFFFF);
    dc->DrawLine(x, y + h - 1, x + w, y + h - 1);
    dc->DrawLine(x + w - 1, y, x + w - 1, y + h);
    dc->SelectPen(PS_SOLID, 1, 0x000000);
    dc->DrawLine(x + 1, y + 1, x + w - 2, y + 1);
    dc->DrawLine(x + 1, y + 1, x + 1, y + h - 2);
}

void FCEdit::Draw(const _FCRect*) {
    _FCRect f;
    GetEditFrame(&f);
    if ((options & FCEO_OWNSCROLLER) && editWin) editWin->DrawVScroller();
    FCDrawSunkenBorder(displayContext, &f);
    // The native window paints its own text, so it is asked to repaint after the border is drawn.
    if (HWND h = EditHandle()) InvalidateRect(h, nullptr, TRUE);
    if (FirstResponder() == this) UpdateFocusRect();
}

void FCEdit::GetEditFrame(_FCRect* out) {
    *out = bounds;
    // While the edit's own scroll bar is hidden, its strip is left out of the frame: with a bar 17
    // wide, 200 becomes 183.
    if ((options & FCEO_OWNSCROLLER) && !(options & FCEO_SCROLLERSHOWN)) out->width -= GetSystemMetrics(SM_CXVSCROLL);
}

void FCEdit::SetEditFrame(_FCRect* r) {
    // Makes room for the two border lines. This changes the caller's rectangle. The bar goes to
    // the right of the result, so r must not include the bar's strip.
    FCInsetRect(r, 2, 2);
    if (HWND h = EditHandle()) MoveWindow(h, FC16(r->x), FC16(r->y), FC16(r->width), FC16(r->height), TRUE);
    if (editWin && editWin->VScrollWindow()) {
        int sw = GetSystemMetrics(SM_CXVSCROLL);
        MoveWindow(editWin->VScrollWindow(), FC16(r->x + r->width), FC16(r->y), sw, FC16(r->height), TRUE);
    }
}

// ---- platform window operations

void FCEdit::SetLengthLimit(long limit) {
    lengthLimit = limit;
    // The native limit governs typing and pasting; it neither cuts text already there nor
    // restrains SetText.
    Send(EM_LIMITTEXT, limit);
}

void FCEdit::SetContentsChanged(int changed) {
    if (IsEnabled()) Send(EM_SETMODIFY, changed);
}

// The flag lives in the native window, so an edit without one counts as unchanged.
int FCEdit::ContentsChanged() { return Send(EM_GETMODIFY) != 0; }

void FCEdit::Copy() { Send(WM_COPY); }
void FCEdit::Cut() { Send(WM_CUT); }
void FCEdit::Clear() { Send(WM_CLEAR); }
void FCEdit::Paste() { Send(WM_PASTE); }

void FCEdit::GetSelection(long* start, long* end) {
    // The result packs the start in the low word and the end in the high word, so positions fit in
    // 16 bits each.
    DWORD sel = (DWORD)Send(EM_GETSEL);
    *start = LOWORD(sel);
    *end = HIWORD(sel);
}

void FCEdit::SetSelection(int keepScroll, long start, long end) {
    Send(EM_SETSEL, start, end);
    // Unless the caller wants the scroll position kept, the caret is brought into view.
    if (!keepScroll) Send(EM_SCROLLCARET);
}

void FCEdit::ReplaceSelection(const WCHAR* text) {
    if (!EditHandle()) return;
    char* p = Strings()->GetPlatFromInt(text, SM_TEMP);
    // TRUE lets the user undo the replacement. An empty string deletes the selection, which
    // DeleteLines relies on.
    Send(EM_REPLACESEL, TRUE, (LPARAM)(p ? p : ""));
    if (p) Strings()->ReleasePlatBuf(p);
}

void FCEdit::GetLineCount(long* out) { *out = (long)Send(EM_GETLINECOUNT); }

void FCEdit::GetLinePos(long line, long* start, long* end) {
    long count = 0;
    GetLineCount(&count);
    if (line >= count) {
        GetTextLength(start);
        *end = *start;
        return;
    }
    *start = (long)Send(EM_LINEINDEX, line);
    *end = *start + (long)Send(EM_LINELENGTH, *start);
}

void FCEdit::GetPosLine(long pos, long* line) { *line = (long)Send(EM_LINEFROMCHAR, pos); }
// -1 asks for the line holding the caret, or the start of the selection.
void FCEdit::GetCurrentLine(long* out) { *out = (long)Send(EM_LINEFROMCHAR, (WPARAM)-1); }
void FCEdit::GetFirstLine(long* out) { *out = (long)Send(EM_GETFIRSTVISIBLELINE); }

void FCEdit::GetNumLines(long* out) {
    // Counts whole lines only: 100 pixels at 16 each give 6. A zero character height gives 0
    // instead of a division by zero.
    long h = frame.height;
    if (options & FCEO_HSCROLL) h -= GetSystemMetrics(SM_CYHSCROLL);
    *out = charHeight ? h / charHeight : 0;
}

void FCEdit::GetLastLine(long* out) {
    if (!EditHandle()) {
        *out = 0;
        return;
    }
    long first = 0, visible = 0, count = 0;
    GetFirstLine(&first);
    GetNumLines(&visible);
    GetLineCount(&count);
    // The last visible line is capped by the last existing one: first 3, 6 visible and 5 lines
    // give the smaller of 8 and 4.
    long a = first + (visible ? visible - 1 : 0), b = count ? count - 1 : 0;
    *out = a < b ? a : b;
}

void FCEdit::SetPasswordChar(int ch) { Send(EM_SETPASSWORDCHAR, ch); }
void FCEdit::GetPasswordChar(long* out) { *out = (long)Send(EM_GETPASSWORDCHAR); }

// count is the room on entry and the number of characters read on return; without a window it
// stays as it was.
void FCEdit::GetTextLine(long line, WCHAR* out, long* count) {
    if (!count || !EditHandle()) return;
    // The room is written into the buffer's first two bytes, so it cannot be smaller than 2.
    if (*count < 2) *count = 2;
    char* p = Strings()->GetPlatBuf(*count, SM_TEMP);
    if (!p) return;
    *(WORD*)p = (WORD)*count;  // the line message reads its room from the buffer
    long n = (long)Send(EM_GETLINE, line, (LPARAM)p);
    if (n < 0) n = 0;
    if (n > *count) n = *count;
    // EM_GETLINE does not write a terminator, so one is added before the translation.
    p[n] = 0;
    *count = n;
    Strings()->XlatePlatToInt(p, out);
    Strings()->ReleasePlatBuf(p);
}

void FCEdit::GetLineIndex(long line, long* pos) { *pos = (long)Send(EM_LINEINDEX, line); }
// pos is a character position, not a line number; any position in the line will do.
void FCEdit::GetLineLength(long pos, long* count) { *count = (long)Send(EM_LINELENGTH, pos); }
void FCEdit::GetLineCharCount(long pos, long* count) { GetLineLength(pos, count); }

// A lent copy of the text of the line that holds pos; null for an empty line.
WCHAR* FCEdit::CopyLine(long pos) {
    long n = 0, line = 0;
    GetLineLength(pos, &n);
    if (!n) return nullptr;
    GetPosLine(pos, &line);
    // Has space for the terminator. A one-character line needs 2 as well because GetTextLine
    // raises a smaller room to 2.
    WCHAR* t = Strings()->GetIntBuf(n + 1, SM_TEMP);
    if (!t) return nullptr;
    long want = n;
    GetTextLine(line, t, &want);
    return t;
}

// A lent copy of the whole text; null for an empty one.
WCHAR* FCEdit::CopyText() {
    long n = 0;
    GetTextLength(&n);
    if (!n) return nullptr;
    WCHAR* t = Strings()->GetIntBuf(n, SM_TEMP);
    if (t) GetText(n + 1, t);
    return t;
}

// Bytes of t in the internal form or the client set (that of the edit's
// control-interface connection when it has one, else the current record's);
// releases t.
long FCEdit::ByteCountOf(WCHAR* t, int client) {
    if (!t) return 0;
    long bytes = 0;
    AppFacet* app = pci ? pci->App() : fc->CurrentApp();
    if (!client) {
        bytes = Strings()->IntByteCount(t);
    } else if (app) {
        if (void* c = app->strings.GetCliFromInt(t, SM_TEMP)) {
            bytes = app->strings.CliByteCount(c);
            app->strings.ReleaseCliBuf(c);
        }
    }
    // Reached with or without an application, so the callers that pass CopyLine or CopyText
    // straight in have nothing to release.
    Strings()->ReleaseIntBuf(t);
    return bytes;
}

void FCEdit::IntGetLineByteCount(long pos, long* count) { *count = ByteCountOf(CopyLine(pos), 0); }
void FCEdit::CliGetLineByteCount(long pos, long* count) { *count = ByteCountOf(CopyLine(pos), 1); }

void FCEdit::GetTextLength(long* count) { *count = (long)Send(WM_GETTEXTLENGTH); }
void FCEdit::GetTextCharCount(long* count) { GetTextLength(count); }

// count includes the terminator, so callers pass the text length plus one. On an early return out
// is not written.
void FCEdit::GetText(long count, WCHAR* out) {
    if (!EditHandle() || count <= 0) return;
    char* p = Strings()->GetPlatBuf(count, SM_TEMP);
    if (!p) return;
    p[0] = 0;
    Send(WM_GETTEXT, count, (LPARAM)p);
    Strings()->XlatePlatToInt(p, out);
    Strings()->ReleasePlatBuf(p);
}

void FCEdit::IntGetByteCount(long* count) { *count = ByteCountOf(CopyText(), 0); }
void FCEdit::CliGetByteCount(long* count) { *count = ByteCountOf(CopyText(), 1); }

// Changes only what the window shows; stringValue stays, which lets FlushChanges restore it. Null
// shows as empty.
void FCEdit::SetText(const WCHAR* text) {
    HWND h = EditHandle();
    if (!h) return;
    char* p = text ? Strings()->GetPlatFromInt(text, SM_TEMP) : nullptr;
    SetWindowTextA(h, p ? p : "");
    if (p) Strings()->ReleasePlatBuf(p);
    if ((options & FCEO_OWNSCROLLER) && editWin) editWin->UpdateVScroller();
}

void FCEdit::InsertLine(long line, const WCHAR* text) {
    static const WCHAR crlf[] = {13, 10, 0};
    long p = 0, end = 0, s0 = 0, s1 = 0, lines = 0;
    GetLineCount(&lines);
    GetSelection(&s0, &s1);
    if (line >= lines) {
        // Past the last line the text becomes a line of its own after it,
        // instead of joining it.
        GetTextLength(&p);
        SetSelection(1, p, p);
        ReplaceSelection(crlf);
        // The break just added moved the end by two, so the length is read again.
        GetTextLength(&p);
        SetSelection(1, p, p);
        ReplaceSelection(text);
    } else {
        GetLinePos(line, &p, &end);
        SetSelection(1, p, p);
        ReplaceSelection(crlf);
        SetSelection(1, p, p);
        ReplaceSelection(text);
    }
    // Restores the old positions by number; they are not shifted for the inserted text.
    SetSelection(1, s0, s1);
}

void FCEdit::DeleteLines(long first, long last) {
    static const WCHAR empty[] = {0};
    long a = 0, b = 0, end = 0, s0 = 0, s1 = 0;
    GetLinePos(first, &a, &end);
    GetLinePos(last + 1, &b, &end);
    GetSelection(&s0, &s1);
    SetSelection(1, a, b);
    ReplaceSelection(empty);
    SetSelection(1, s0, s1);
}

void FCEdit::ReplaceLine(long line, const WCHAR* text) {
    long a = 0, b = 0, s0 = 0, s1 = 0;
    GetLinePos(line, &a, &b);
    GetSelection(&s0, &s1);
    // The range stops before the line break, so the following lines stay apart. Past the last line
    // it is empty and the text is appended at the end.
    SetSelection(1, a, b);
    ReplaceSelection(text);
    SetSelection(1, s0, s1);
}

void FCEdit::SetRedraw(int on) { Send(WM_SETREDRAW, on); }

void FCEdit::SaveFirstLine() { GetFirstLine(&firstLine); }

int FCEdit::HasFirstLineChanged() {
    long now = 0;
    GetFirstLine(&now);
    // firstLine is not updated here, so each call reports the change again until SaveFirstLine is
    // called.
    if (now == firstLine) return 0;
    if (pci) event_manager.EvWindowVScroll(pci);
    return 1;
}

void FCEdit::HandleDrop(FCDragRecord* drop, const _FCPoint*) {
    // The application is asked first; a zero answer leaves the dragged item untouched.
    if (!FCSendToApp(FCA_DROP, drop)) return;
    FCDragInfo* info = drop ? drop->info : nullptr;
    FCTextItem* item = info ? info->item : nullptr;
    // An item that a list still holds (a refused move) is neither taken nor
    // freed: the list would free it again.
    if (!item || (info->flags & FCDI_HELD) || item->next || item->prev) return;
    // The text is copied and committed like typed input, so the item can be destroyed right after;
    // its pointer is then cleared so that nobody reaches the freed item through the drag record.
    SetStringValue(item->GetText(), 1);
    item->Destroy();
    info->item = nullptr;
    MakeFirstResponder();
}
