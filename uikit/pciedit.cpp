/*
 * Forwards edit-field calls to an FCEdit view and converts texts between the caller's character
 * set and the control's wide one. Incoming texts pass through PCITextIn, mostly by way of
 * WithInternal; outgoing ones are read into a temporary string-manager buffer, handed to
 * PCITextOut, and the buffer is released. Without a view, setters do nothing and queries made on
 * the view read as zero, both with KELD_OK. The exceptions are the lengths and text of a single
 * line, which answer KELD_NOLINE when LineStart finds no position.
 */
#include "pciedit.h"

#include <algorithm>
#include <new>

#include "edit.h"
#include "facet.h"
#include "pcitext.h"

namespace {

// Option bits of the edit control.
enum : unsigned long { OPT_MULTILINE = 0x2, OPT_VSCROLL = 0x8, OPT_HSCROLL = 0x10, OPT_WANTSTAB = 0x80, OPT_PCI = 0x100 };

// Hands the caller's text (empty for null), converted, to `apply`; nothing
// without a view.
template <class F>
_keldstatus WithInternal(AppFacet* app, FCView* view, const void* text, F apply) {
    // Tested before the conversion, so a call without a view costs nothing and cannot fail for
    // memory. `apply` may therefore use the view unchecked.
    if (!view) return KELD_OK;
    PCITextIn in(app, text);
    if (in.Failed()) return KELD_NOMEMORY;
    apply(in.get());
    return KELD_OK;
}

}  // namespace

char iPCIEdit::IsInterfaceType(_eInterface t) { return t == KI_EDIT || iPCIControl::IsInterfaceType(t); }
_eInterface iPCIEdit::GetInterfaceType() { return KI_EDIT; }
FCEdit* iPCIEdit::Edit() const { return static_cast<FCEdit*>(view); }

_keldstatus iPCIEdit::Initialize(iPCIWindow* parent, _eWindowType t, int ident, long x, long y, long width,
                                 long height, unsigned long f, void* data) {
    FCView* root = nullptr;
    _keldstatus status = ContainerView(parent, &root);
    if (status != KELD_OK) return status;
    type = t;
    if (t != KW_EDIT) return KELD_BADTYPE;
    flags = f;
    id = ident;
    _FCRect r = {x, y, width, height};
    FCEditText* e = new (std::nothrow) FCEditText(&r, ident);
    if (!e) return KELD_NOMEMORY;
    // Creation flags and option bits are different numbers, hence the translation one by one:
    // flags 0x1200000 turn on options 0x2 and 0x8, and OPT_PCI adds 0x100 in every case.
    e->SetOption(OPT_MULTILINE, (f & PCIE_MULTILINE) != 0);
    e->SetOption(OPT_VSCROLL, (f & PCIE_VSCROLL) != 0);
    e->SetOption(OPT_HSCROLL, (f & PCIE_HSCROLL) != 0);
    e->SetOption(OPT_PCI, 1);
    if (data) {
        PCITextIn in(App(), data);
        if (in.Failed()) {
            // The field has not joined the view tree yet, so nothing else would free it. Setting
            // the text before Attach is what allows this simple way out.
            delete e;
            return KELD_NOMEMORY;
        }
        e->SetStringValue(in.get(), 0);
    }
    Attach(root, e, e);
    return KELD_OK;
}

_keldstatus iPCIEdit::GetTextCharCount(int* out) {
    long n = 0;
    if (view) Edit()->GetTextCharCount(&n);
    *out = (int)n;
    return KELD_OK;
}

// The length is in characters, the same figure as GetTextCharCount; GetTextByteCount gives bytes.
_keldstatus iPCIEdit::GetTextLen(int* out) { return GetTextCharCount(out); }

_keldstatus iPCIEdit::GetTextByteCount(int* out) {
    long n = 0;
    if (view) Edit()->CliGetByteCount(&n);
    *out = (int)n;
    return KELD_OK;
}

// Hands `text` out by the text-out convention into an int-sized buffer.


_keldstatus iPCIEdit::GetText(void* buffer, int* size) {
    long n = 0;
    if (view) Edit()->GetTextCharCount(&n);
    // An empty field still goes through PCITextOut, so the caller's buffer and size are settled
    // the same way as for a real text.
    if (n <= 0) return PCITextOut(App(), nullptr, buffer, size);
    WCHAR* t = fc->StrMgr()->GetIntBuf(n + 1, SM_TEMP);
    if (!t) return KELD_NOMEMORY;
    // Terminated up front, so the buffer reads as an empty text should the control write nothing
    // into it.
    t[0] = 0;
    Edit()->GetText(n + 1, t);
    _keldstatus status = PCITextOut(App(), t, buffer, size);
    // The status is kept in a variable because the buffer may be released only after PCITextOut
    // has read it, and has to be released whether or not that succeeded.
    fc->StrMgr()->ReleaseIntBuf(t);
    return status;
}

_keldstatus iPCIEdit::SetText(const void* text) {
    return WithInternal(App(), view, text, [&](WCHAR* w) { Edit()->SetStringValue(w, 0); });
}

_keldstatus iPCIEdit::SetReadOnly(char on) {
    if (view) Edit()->SetReadOnly(on);
    return KELD_OK;
}

_keldstatus iPCIEdit::Copy() {
    if (view) Edit()->Copy();
    return KELD_OK;
}
_keldstatus iPCIEdit::Cut() {
    if (view) Edit()->Cut();
    return KELD_OK;
}
_keldstatus iPCIEdit::Paste() {
    if (view) Edit()->Paste();
    return KELD_OK;
}
_keldstatus iPCIEdit::Clear() {
    if (view) Edit()->Clear();
    return KELD_OK;
}

_keldstatus iPCIEdit::GetSelection(int* start, int* end) {
    long s = 0, e = 0;
    if (view) Edit()->GetSelection(&s, &e);
    *start = (int)s;
    *end = (int)e;
    return KELD_OK;
}

_keldstatus iPCIEdit::SetSelection(int keepScroll, int start, int end) {
    if (view) Edit()->SetSelection(keepScroll, start, end);
    return KELD_OK;
}

_keldstatus iPCIEdit::ReplaceSelection(const void* text) {
    return WithInternal(App(), view, text, [&](WCHAR* w) { Edit()->ReplaceSelection(w); });
}

_keldstatus iPCIEdit::GetTextSelection(void* buffer, int* size) {
    int start = 0, end = 0;
    GetSelection(&start, &end);
    // The control may report the selection with its ends reversed; the cutting below needs start
    // before end.
    if (start > end) std::swap(start, end);
    long n = 0;
    if (view) Edit()->GetTextCharCount(&n);
    if (start == end || n <= 0) return PCITextOut(App(), nullptr, buffer, size);
    // The whole text is fetched and the selection cut out of it in place, so the buffer is sized
    // for all n characters and the terminator.
    WCHAR* t = fc->StrMgr()->GetIntBuf(n + 1, SM_TEMP);
    if (!t) return KELD_NOMEMORY;
    t[0] = 0;
    Edit()->GetText(n + 1, t);
    // With "abcdef" and selection 2 to 4, t[4] becomes the terminator and t + 2 reads "cd". A
    // selection that ends at n needs no cut, as the text's own terminator is there.
    if (end < n) t[end] = 0;
    _keldstatus status = PCITextOut(App(), start < n ? t + start : nullptr, buffer, size);
    // Release takes the buffer's start `t`, not the shifted pointer that was handed out.
    fc->StrMgr()->ReleaseIntBuf(t);
    return status;
}

_keldstatus iPCIEdit::GetTextSelectionLen(int* out) {
    int start = 0, end = 0;
    GetSelection(&start, &end);
    *out = end > start ? end - start : start - end;
    return KELD_OK;
}

// Turns a line number into a character position. The result stays -1 without a view or a native
// edit window, which the callers read as no such line.
long iPCIEdit::LineStart(int line) {
    long pos = -1;
    if (view && Edit()->EditHandle()) Edit()->GetLineIndex(line, &pos);
    return pos;
}

_keldstatus iPCIEdit::GetLineCharCount(int line, int* out) {
    long pos = LineStart(line), n = 0;
    *out = 0;
    if (pos < 0) return KELD_NOLINE;
    // The control's count takes a position inside the line, not the line number, hence the
    // LineStart step. A position of 0 or more also proves that the view exists.
    Edit()->GetLineCharCount(pos, &n);
    *out = (int)n;
    return KELD_OK;
}

_keldstatus iPCIEdit::GetLineByteCount(int line, int* out) {
    long pos = LineStart(line), n = 0;
    *out = 0;
    if (pos < 0) return KELD_NOLINE;
    Edit()->CliGetLineByteCount(pos, &n);
    *out = (int)n;
    return KELD_OK;
}

_keldstatus iPCIEdit::GetTextLineLen(int line, int* out) { return GetLineCharCount(line, out); }

_keldstatus iPCIEdit::GetTextLine(int line, void* buffer, int* size) {
    if (!size) return KELD_NOTEXT;
    // The buffer is emptied first, so that a missing line, an empty line or a failed allocation
    // leaves no old text in it.
    PCIEmptyOut(App(), buffer, *size);
    int n = 0;
    _keldstatus status = GetLineCharCount(line, &n);
    if (status != KELD_OK || n == 0) return status;
    WCHAR* t = fc->StrMgr()->GetIntBuf(n + 1, SM_TEMP);
    if (!t) return KELD_NOMEMORY;
    // `count` carries the room in and the characters read out.
    long count = n;
    Edit()->GetTextLine(line, t, &count);
    // The smaller of the two counts places the terminator: with n = 10, a count of 8 ends the text
    // at t[8], while a count of 12 is held to t[10], the last of the 11 slots.
    t[count < n ? count : n] = 0;
    status = PCITextOut(App(), t, buffer, size);
    fc->StrMgr()->ReleaseIntBuf(t);
    return status;
}

// Line queries pass straight through to the control.
#define PCIE_LINE_QUERY(name)                  \
    _keldstatus iPCIEdit::name(int* out) {     \
        long n = 0;                            \
        if (view) Edit()->name(&n);            \
        *out = (int)n;                         \
        return KELD_OK;                        \
    }
// The name given is both the interface method and the FCEdit method it calls, so the two must stay
// spelled alike.
PCIE_LINE_QUERY(GetLineCount)
PCIE_LINE_QUERY(GetCurrentLine)
PCIE_LINE_QUERY(GetFirstLine)
PCIE_LINE_QUERY(GetNumLines)
PCIE_LINE_QUERY(GetLastLine)
#undef PCIE_LINE_QUERY

_keldstatus iPCIEdit::GetLinePos(int line, int* start, int* end) {
    long s = 0, e = 0;
    if (view) Edit()->GetLinePos(line, &s, &e);
    *start = (int)s;
    *end = (int)e;
    return KELD_OK;
}

_keldstatus iPCIEdit::GetPosLine(int pos, int* line) {
    long l = 0;
    if (view) Edit()->GetPosLine(pos, &l);
    *line = (int)l;
    return KELD_OK;
}

_keldstatus iPCIEdit::InsertLine(int line, const void* text) {
    return WithInternal(App(), view, text, [&](WCHAR* w) { Edit()->InsertLine(line, w); });
}

_keldstatus iPCIEdit::DeleteLines(int first, int last) {
    if (view) Edit()->DeleteLines(first, last);
    return KELD_OK;
}

_keldstatus iPCIEdit::ReplaceLine(int line, const void* text) {
    return WithInternal(App(), view, text, [&](WCHAR* w) { Edit()->ReplaceLine(line, w); });
}

// The line's two positions are used directly as selection bounds, so GetLinePos and SetSelection
// must keep counting in the same units.
_keldstatus iPCIEdit::SelectLine(int keepScroll, int line) {
    int start = 0, end = 0;
    _keldstatus status = GetLinePos(line, &start, &end);
    if (status == KELD_OK) SetSelection(keepScroll, start, end);
    return status;
}

_keldstatus iPCIEdit::GetModifiedState(int* out) {
    // The flag is read from the native edit window itself, so a field whose window does not exist
    // yet reports unmodified.
    HWND h = view ? Edit()->EditHandle() : nullptr;
    *out = h ? (int)SendMessageA(h, EM_GETMODIFY, 0, 0) : 0;
    return KELD_OK;
}

_keldstatus iPCIEdit::SetModifiedState(int changed) {
    if (view) Edit()->SetContentsChanged(changed);
    return KELD_OK;
}

_keldstatus iPCIEdit::GetMaxLength(int* out) {
    *out = view ? (int)Edit()->GetLengthLimit() : 0;
    return KELD_OK;
}

_keldstatus iPCIEdit::SetMaxLength(int limit) {
    if (view) Edit()->SetLengthLimit(limit);
    return KELD_OK;
}

_keldstatus iPCIEdit::GetMultiLine(int* out) {
    *out = view && (Edit()->Options() & OPT_MULTILINE) ? 1 : 0;
    return KELD_OK;
}

_keldstatus iPCIEdit::SetMultiLine(int on) {
    // Any non-zero `on` is reduced to 1 before it reaches the option, the same form that
    // Initialize passes.
    if (view) Edit()->SetOption(OPT_MULTILINE, on != 0);
    return KELD_OK;
}

_keldstatus iPCIEdit::SetPasswordChar(int ch) {
    if (view) Edit()->SetPasswordChar(ch);
    return KELD_OK;
}

_keldstatus iPCIEdit::GetPasswordChar(int* out) {
    long c = 0;
    if (view) Edit()->GetPasswordChar(&c);
    *out = (int)c;
    return KELD_OK;
}

// Answers with the font's height from the inherited window query, so no view call is made here.
_keldstatus iPCIEdit::GetLineHeight(int* out) { return GetFontHeight(out); }

_keldstatus iPCIEdit::FlushChanges() {
    if (view) Edit()->FlushChanges();
    return KELD_OK;
}

_keldstatus iPCIEdit::SetRedraw(char on) {
    if (view) Edit()->SetRedraw(on);
    return KELD_OK;
}

_keldstatus iPCIEdit::SetWantsTab(char on) {
    if (view) Edit()->SetOption(OPT_WANTSTAB, on != 0);
    return KELD_OK;
}

_keldstatus iPCIEdit::WantsTab(char* out) {
    *out = view && (Edit()->Options() & OPT_WANTSTAB) ? 1 : 0;
    return KELD_OK;
}
