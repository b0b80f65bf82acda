// FCEditWin: the edit's own native window with the platform edit window inside
// it, the optional own scroller, the notifications of the edit window and the
// subclass procedure that turns its keys into the toolkit's.
#include <cstring>

#include "edit.h"
#include "facet.h"
#include "geometry.h"
#include "keld.h"
#include "pci.h"
#include "win/platform.h"

namespace {
// Every platform edit window has the same procedure; realizing one keeps it.
WNDPROC previousEditProc = nullptr;

int CtrlAlone(short keys) { return (keys & 7) == PS_KEY_CTRL; }
int ShiftAlone(short keys) { return (keys & 7) == PS_KEY_SHIFT; }

// The characters that a number may be typed with.
int NumberCharacter(BYTE c) { return c == 8 || c == ' ' || strchr("0123456789+-,.'eE", c) != nullptr; }

// Any other message counts as the right button, so callers must pass button messages only.
short ButtonOf(UINT m) {
    return (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) ? FCB_LEFT
           : (m == WM_MBUTTONDOWN || m == WM_MBUTTONUP) ? FCB_MIDDLE
                                                        : FCB_RIGHT;
}
}  // namespace

FCEditWin::FCEditWin(FCEdit* view, const FCWindowConfig* cfg) : FCWindow(view, cfg), edit(view) {
    _FCRect f;
    view->GetFrame(&f);
    // A line is taken as 1.375 character heights, rounded: a height of 13 gives 17.875 and so 18,
    // and five such lines fit a frame 100 high. UpdateVScroller compares the line count with the
    // result.
    long line = (long)(fc->CharHeight() * 1.375 + 0.5);
    linesFit = line ? f.height / line : 0;
    view->SetOption(FCEO_SCROLLERSHOWN, 0);
}

FCEditWin::~FCEditWin() {
    if (brush) DeleteObject(brush);
    Unrealize();
}

// The window owns one brush at a time. Dispatch hands it to Windows for painting the edit's
// background, so it must live until it is replaced or this object is destroyed.
void FCEditWin::SetBrush(COLORREF c) {
    if (brush) DeleteObject(brush);
    brush = CreateSolidBrush(c);
}

LRESULT FCEditWin::CallPrevious(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    return previousEditProc ? CallWindowProcA(previousEditProc, h, message, wParam, lParam)
                            : DefWindowProcA(h, message, wParam, lParam);
}

int FCEditWin::Realize(FCWindowState s) {
    childId = (short)edit->GetId();
    if (!FCWindow::Realize(s)) return 0;
    _FCRect f;
    edit->GetFrame(&f);
    unsigned long o = edit->Options();
    DWORD style = 0x52000000;
    // Two pixels stay free on each side. With a 17 wide scroller, a 200 wide edit gets a platform
    // window of 200 - 4 - 17 = 179.
    long width = f.width - 4;
    if (!(o & FCEO_OWNSCROLLER)) {
        style |= (o & FCEO_MULTILINE) ? (ES_MULTILINE | ES_WANTRETURN | ES_NOHIDESEL) : ES_AUTOHSCROLL;
        if (o & FCEO_VSCROLL) style |= WS_VSCROLL | ES_AUTOVSCROLL;
        if (o & FCEO_HSCROLL) style |= WS_HSCROLL | ES_AUTOHSCROLL;
    } else {
        style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
        int sw = GetSystemMetrics(SM_CXVSCROLL);
        // Made without WS_VISIBLE, so it stays hidden until DrawVScroller shows it. Its parent is
        // hwnd, which therefore gets its scroll messages.
        scroller = CreateWindowExA(0, "scrollbar", nullptr, WS_CHILD | SBS_VERT, FC16(f.width - sw - 2), 2, sw,
                                   FC16(f.height - 4), hwnd, (HMENU)1, fc->Module(), nullptr);
        width -= sw;
    }
    editHwnd = CreateWindowExA(0, "edit", nullptr, style, 2, 2, FC16(width), FC16(f.height - 4), hwnd,
                               (HMENU)(INT_PTR)(WORD)edit->GetId(), fc->Module(), nullptr);
    if (!editHwnd) {
        FCWindow::Unrealize();
        return 0;
    }
    edit->SetLengthLimit(edit->GetLengthLimit());
    edit->UpdateFont();
    WNDPROC old = (WNDPROC)SetWindowLongPtrA(editHwnd, GWLP_WNDPROC, (LONG_PTR)EditProc);
    // Storing EditProc as its own predecessor would make CallPrevious call it again without end.
    if (old != EditProc) previousEditProc = old;
    return 1;
}

// Windows destroys child windows with their parent, so the handles are only forgotten here. The
// focus bit is cleared too, as IsActive must not report a window that is gone.
void FCEditWin::Unrealize() {
    editHwnd = nullptr;
    scroller = nullptr;
    focusBits = 0;
    FCWindow::Unrealize();
}

void FCEditWin::Move(const _FCRect* rect, const _FCRect* clip) {
    FCWindow::Move(rect, clip);
    const _FCRect* r = clip ? clip : rect;
    int sw = GetSystemMetrics(SM_CXVSCROLL);
    if (scroller) MoveWindow(scroller, FC16(r->width - sw - 2), 2, sw, FC16(r->height - 4), TRUE);
    if (editHwnd)
        MoveWindow(editHwnd, 2, 2, FC16(r->width - (scroller ? sw : 0) - 4), FC16(r->height - 4), TRUE);
}

void FCEditWin::UpdateVScroller() {
    long count = 0, first = 0;
    edit->GetLineCount(&count);
    edit->GetFirstLine(&first);
    unsigned long before = edit->Options();
    // The scroller appears once there are too many lines, but goes only when the text also stands
    // at its first line. With room for 5 lines, 6 lines show it; back at 5 lines it stays while
    // the first visible line is 1 and goes when that is 0.
    if (count > linesFit) edit->SetOption(FCEO_SCROLLERSHOWN, 1);
    else if (first == 0) edit->SetOption(FCEO_SCROLLERSHOWN, 0);
    if (edit->Options() != before && edit->IsRealized()) edit->Display(nullptr);
}

void FCEditWin::DrawVScroller() {
    if (!scroller) return;
    int shown = (edit->Options() & FCEO_SCROLLERSHOWN) != 0;
    if ((IsWindowVisible(scroller) != 0) == shown) {
        if (shown) RedrawWindow(scroller, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return;
    }
    ShowScrollBar(scroller, SB_CTL, shown);
    if (shown) return;
    _FCRect f;
    edit->GetEditFrame(&f);
    // Hiding the scroller uncovers the strip to the right of the edit frame, which is painted here
    // at once.
    RECT strip = {f.x + f.width, f.y, f.x + f.width + GetSystemMetrics(SM_CXVSCROLL) + 1, f.y + f.height};
    HDC dc = ::GetDC(hwnd);
    HBRUSH grey = CreateSolidBrush(0xC0C0C0);
    ::FillRect(dc, &strip, grey);
    DeleteObject(grey);
    ::ReleaseDC(hwnd, dc);
}

long FCEditWin::EvtVScroll(short code, long pos) {
    // The platform edit window does the scrolling. Calling its old procedure directly skips
    // EditProc, so no EvWindowVScroll is raised from there.
    if (scroller && editHwnd) CallPrevious(editHwnd, WM_VSCROLL, MAKEWPARAM(code, pos), (LPARAM)scroller);
    return FCWindow::EvtVScroll(code, pos);
}

void FCEditWin::EvtSetFocus() {
    if (editHwnd && GetFocus() != editHwnd) SetFocus(editHwnd);
}

long FCEditWin::Dispatch(unsigned message, unsigned wParam, long lParam) {
    switch (message) {
    case WM_COMMAND:
        if ((HWND)lParam == editHwnd && editHwnd) {
            int topLevel = frameWindow && frameWindow->IsRealized();
            switch (HIWORD(wParam)) {
            case EN_SETFOCUS:
                focusBits |= 1;
                if (topLevel) edit->WindowIsActivated(1);
                // A mouse click can give the platform window the focus without the toolkit's
                // doing, so the first responder is brought into line. The test avoids repeating
                // the change when the edit already is the responder.
                if (edit->FirstResponder() != edit) edit->MakeFirstResponder();
                break;
            case EN_KILLFOCUS:
                focusBits &= ~1u;
                if (topLevel) edit->WindowIsActivated(0);
                break;
            case EN_CHANGE:
                if (edit->PCI()) event_manager.EvEditChange(edit->PCI());
                break;
            case EN_MAXTEXT:
                if (edit->PCI()) event_manager.EvEditMaxTextSize(edit->PCI());
                break;
            }
        }
        break;
    case WM_CTLCOLOREDIT: {
        HDC dc = (HDC)wParam;
        if (!edit->IsEnabled()) ::SetTextColor(dc, 0xC0C0C0);
        ::SetBkColor(dc, edit->GetBgColor());
        // Windows fills the edit's background with the returned brush and the cells behind the
        // text with the background colour, so the two must match.
        return (long)brush;
    }
    }
    return FCWindow::Dispatch(message, wParam, lParam);
}

// ---- keys reaching the edit's window

long FCEditWin::ForwardKey(short vk, long lParam, int (FCView::*handler)(FCKeyCode, short), int isUp,
                           UINT message) {
    // A key goes to the application's event first, then to the first responder as a mapped key,
    // and last to the platform edit window. A key that MapFunctionKey does not map skips the
    // responder's handler. The old procedure is called directly because EditProc itself sends keys
    // here, and a message sent to the edit window would come round again.
    if (FCView* v = FirstResponder()) {
        if (v->PCI()) {
            _eventstatus s = isUp ? event_manager.EvKeyUp(v->PCI(), vk) : event_manager.EvKeyDown(v->PCI(), vk);
            if (s == PCI_EVT_HANDLED) return 0;
        }
        SetInUserEvent(1);
        FCKeyCode code;
        int done = MapFunctionKey(vk, &code) && (v->*handler)(code, PS_GetKeyState());
        SetInUserEvent(0);
        if (done) return 0;
    }
    return editHwnd ? CallPrevious(editHwnd, message, (unsigned short)vk, lParam) : 0;
}

long FCEditWin::EvtKeyDown(short vk, long lParam) { return ForwardKey(vk, lParam, &FCView::ExtKeyDown, 0, WM_KEYDOWN); }
long FCEditWin::EvtSysKeyDown(short vk, long lParam) {
    return ForwardKey(vk, lParam, &FCView::ExtSysKeyDown, 0, WM_SYSKEYDOWN);
}
long FCEditWin::EvtKeyUp(short vk, long lParam) { return ForwardKey(vk, lParam, &FCView::ExtKeyUp, 1, WM_KEYUP); }
long FCEditWin::EvtSysKeyUp(short vk, long lParam) {
    return ForwardKey(vk, lParam, &FCView::ExtSysKeyUp, 1, WM_SYSKEYUP);
}

long FCEditWin::EvtChar(short ch) {
    FCView* v = FirstResponder();
    if (!v) return 0;
    if (v->PCI()) event_manager.EvKeyChar(v->PCI(), ch);
    SetInUserEvent(1);
    // Characters that reach the outer window end here; they are not passed to the platform edit
    // window.
    v->KeyDown(ch, PS_GetKeyState());
    SetInUserEvent(0);
    return 0;
}

// ---- the platform edit window's input

LRESULT CALLBACK FCEditWin::EditProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    FCEditWin* w = static_cast<FCEditWin*>(FCWindow::GetWindow(GetParent(h)));
    FCEdit* e = w ? w->edit : nullptr;
    if (!e) return CallPrevious(h, message, wParam, lParam);
    PCIDispatchScope scope;
    iPCIWindow* wrapper = e->PCI();
    unsigned long o = e->Options();
    switch (message) {
    case WM_KEYDOWN: {
        short keys = PS_GetKeyState();
        short vk = (short)wParam;
        // The key may scroll the text, so the first visible line is saved before the platform
        // handles it and checked by HasFirstLineChanged afterwards.
        e->SaveFirstLine();
        if (wrapper && event_manager.EvKeyDown(wrapper, vk) == PCI_EVT_HANDLED) return 0;
        // Ctrl with a paging key is for the toolkit and does not move the caret, except in an
        // interface edit, where the platform keeps it.
        if ((vk == VK_PRIOR || vk == VK_NEXT || vk == VK_END || vk == VK_HOME) && CtrlAlone(keys) &&
            !(o & FCEO_INTERFACE))
            return w->EvtKeyDown(vk, (long)lParam);
        if (vk == VK_F1) return w->EvtKeyDown(vk, (long)lParam);
        // Ctrl+Insert, Shift+Insert and Shift+Delete are the platform's other copy, paste and cut
        // keys. The application may take them over here, as it may Ctrl+C, Ctrl+V and Ctrl+X,
        // which arrive under WM_CHAR as 3, 22 and 24.
        if (vk == VK_INSERT && wrapper && CtrlAlone(keys) && event_manager.EvWindowCopy(wrapper) == PCI_EVT_HANDLED)
            return 0;
        if (vk == VK_INSERT && wrapper && ShiftAlone(keys) &&
            event_manager.EvWindowPaste(wrapper) == PCI_EVT_HANDLED)
            return 0;
        if (vk == VK_DELETE && wrapper && ShiftAlone(keys) && event_manager.EvWindowCut(wrapper) == PCI_EVT_HANDLED)
            return 0;
        LRESULT r = CallPrevious(h, message, wParam, lParam);
        e->HasFirstLineChanged();
        return r;
    }
    case WM_KEYUP:
        if (wrapper && event_manager.EvKeyUp(wrapper, (short)wParam) == PCI_EVT_HANDLED) return 0;
        // The scroller is checked on release because the text has by then taken in what the key
        // press did.
        if (o & FCEO_OWNSCROLLER) w->UpdateVScroller();
        return CallPrevious(h, message, wParam, lParam);
    case WM_CHAR: {
        WCHAR ch = (WCHAR)wParam;
        // Ctrl+Enter arrives as character 10. It is swallowed even when nothing has changed, so it
        // adds no line.
        if (ch == 10 && (o & FCEO_MULTILINE) && (PS_GetKeyState() & PS_KEY_CTRL)) {
            if (wrapper && event_manager.EvKeyChar(wrapper, 10) == PCI_EVT_HANDLED) return 0;
            if (e->ContentsChanged()) e->UpdateHost();
            return 0;
        }
        // The low word of lParam is the repeat count; a character sent with a count of 0 raises no
        // event.
        if (wrapper && LOWORD(lParam) && event_manager.EvKeyChar(wrapper, ch) == PCI_EVT_HANDLED) return 0;
        switch (ch) {
        case 9:
            if (o & FCEO_WANTSTAB) break;
            return w->EvtKeyDown(VK_TAB, (long)lParam);
        case 3:
            if (wrapper && event_manager.EvWindowCopy(wrapper) == PCI_EVT_HANDLED) return 0;
            break;
        case 22:
            if (wrapper && event_manager.EvWindowPaste(wrapper) == PCI_EVT_HANDLED) return 0;
            break;
        case 24:
            if (wrapper && event_manager.EvWindowCut(wrapper) == PCI_EVT_HANDLED) return 0;
            break;
        case 13:
            // Enter commits only a changed single-line edit; otherwise it goes on to the platform
            // window.
            if (!(o & FCEO_MULTILINE) && e->ContentsChanged()) {
                e->UpdateHost();
                return 0;
            }
            break;
        case 27:
            if (o & FCEO_INTERFACE) break;
            // The committed text is put back first, so a responder that acts on Esc already finds
            // the typing undone.
            e->FlushChanges();
            return w->EvtKeyDown(VK_ESCAPE, (long)lParam);
        case 0xFFFF: MessageBeep(0); break;
        default: {
            // Characters are judged one by one, so "1e-5" passes and so does "--"; the text is
            // read as a number only when it is committed. A refused character is swallowed before
            // the edit is marked as changed. Backspace passes and counts as a change.
            int numeric = e->GetValueType() != FCVT_STRING || (o & FCEO_NUMBERSONLY);
            if (numeric && !NumberCharacter((BYTE)ch)) {
                MessageBeep(0);
                return 0;
            }
            e->SetContentsChanged(1);
            break;
        }
        }
        return CallPrevious(h, message, wParam, lParam);
    }
    case WM_SYSKEYDOWN: return w->EvtSysKeyDown((short)wParam, (long)lParam);
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // The platform scrolls first so that the application's handler finds the new position.
        CallPrevious(h, message, wParam, lParam);
        if (wrapper) {
            if (message == WM_HSCROLL) event_manager.EvWindowHScroll(wrapper);
            else event_manager.EvWindowVScroll(wrapper);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        int down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        if (wrapper) {
            _FCPoint p;
            MSWtoFCC((long)lParam, &p);
            // This message's state is set for the event calls below and reset right after them; a
            // return between the two would leave it in force.
            PS_SetMouseState(PS_MapButtonKeyState((unsigned)wParam));
            if (down) event_manager.EvMouseButtonDown(wrapper, pci_button_map[ButtonOf(message)], p.x, p.y);
            else event_manager.EvMouseUp(wrapper, pci_button_map[ButtonOf(message)], p.x, p.y);
            PS_ResetMouseState();
            // Dragging from a press can scroll the text, so the first line is saved at the press
            // and checked at the release.
            if (down) e->SaveFirstLine();
            else e->HasFirstLineChanged();
        }
        return CallPrevious(h, message, wParam, lParam);
    }
    }
    return CallPrevious(h, message, wParam, lParam);
}
