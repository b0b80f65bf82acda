// Window framework services of the client: message mapping, keys, shared
// resources, notifications, control creation, help, the item-mark list boxes
// and the splitter (clientfw.h).
#define CLIENTLIB_BUILD
#include "clientfw.h"

#include <cstring>
#include <string>

namespace {

// Supplies the shared window services of the client and two pieces of its drawing, marked list
// rows and a horizontal divider between two panes. QEMMapMessage rewrites key presses into the
// framework's own message, and QEMProcessIconListMsg answers the owner-draw messages of list boxes
// through DrawListItem and DrawMark. A splitter's state hangs on its window from SplitterCreate
// until WM_NCDESTROY, and both dragging and SplitterSetHorzPos move the divider through
// MoveDivider. The key record and the last help context are single static copies that each new key
// or help request overwrites.
QEMKEYRECORD keyRecord;
uint32_t helpCount;
QEMHELPCONTEXT lastHelp;

// ---- Item marks ----

struct MarkPicture {
    // Compared with the low 16 bits of a row's item data.
    uint16_t mark;
    COLORREF circle; // CLR_INVALID: none
    COLORREF arrow;  // CLR_INVALID: none
};
// Each mark value has one row, since DrawMark stops at the first match. A row with both colors
// shows the arrow on top of the circle, as 438 does for a breakpoint at the top of the stack.
const MarkPicture kMarks[] = {
    {434, CLR_INVALID, QEM_COLOR_TOP_OF_STACK},          {457, CLR_INVALID, QEM_COLOR_STACK_POSITION},
    {440, QEM_COLOR_BREAKPOINT, CLR_INVALID},            {438, QEM_COLOR_BREAKPOINT, QEM_COLOR_TOP_OF_STACK},
    {459, QEM_COLOR_BREAKPOINT, QEM_COLOR_STACK_POSITION}, {436, QEM_COLOR_DISABLED, CLR_INVALID},
    {442, QEM_COLOR_DISABLED, QEM_COLOR_TOP_OF_STACK},   {461, QEM_COLOR_DISABLED, QEM_COLOR_STACK_POSITION}};

void DrawMark(HDC dc, uint16_t mark, const RECT &item)
{
    for (const MarkPicture &m : kMarks) {
        if (m.mark != mark)
            continue;
        // Centers the picture in the row's height and in the gutter: a row from 32 to 48 has its
        // middle at 40, and the circle spans 34 to 46. The 12 pixel circle fits because
        // QEMProcessIconListMsg makes rows at least 16 high.
        int mid = (item.top + item.bottom) / 2, x = item.left + QEM_MARK_GUTTER / 2;
        if (m.circle != CLR_INVALID) {
            HBRUSH brush = CreateSolidBrush(m.circle);
            HPEN pen = CreatePen(PS_SOLID, 1, m.circle);
            HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
            Ellipse(dc, x - 6, mid - 6, x + 6, mid + 6);
            // The old objects go back into the device context first, because a brush or pen should
            // not be deleted while selected.
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(brush);
            DeleteObject(pen);
        }
        if (m.arrow != CLR_INVALID) {
            // A triangle pointing right, 8 pixels wide and high, around the same center as the
            // circle.
            POINT arrow[] = {{x - 4, mid - 4}, {x + 4, mid}, {x - 4, mid + 4}};
            HBRUSH brush = CreateSolidBrush(m.arrow);
            HPEN pen = CreatePen(PS_SOLID, 1, m.arrow);
            HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
            Polygon(dc, arrow, 3);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(brush);
            DeleteObject(pen);
        }
        return;
    }
}

void DrawListItem(const DRAWITEMSTRUCT *item)
{
    // Windows sends this id for an empty list box, where there is no row to read.
    if (item->itemID == (UINT)-1)
        return;
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    FillRect(dc, &rect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The item data carries the mark, so the list box needs LBS_HASSTRINGS for the text read
    // below. An unknown mark draws nothing.
    DrawMark(dc, (uint16_t)item->itemData, rect);
    int length = (int)SendMessageA(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0);
    // A failed length query answers LB_ERR, which is negative, and is skipped here along with
    // empty text.
    if (length > 0) {
        // LB_GETTEXT also writes a terminator, hence the extra byte, which the resize then drops.
        std::string text((size_t)length + 1, '\0');
        SendMessageA(item->hwndItem, LB_GETTEXT, item->itemID, (LPARAM)&text[0]);
        text.resize((size_t)length);
        HGDIOBJ old = SelectObject(dc, QEMGetGlobalInfo()->dialogFont);
        // Keeps the row's fill, highlighted or not, visible behind the letters.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT textRect = rect;
        textRect.left += QEM_MARK_GUTTER + 2;
        DrawTextA(dc, text.c_str(), length, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(dc, old);
    }
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &rect);
}

// ---- Splitter ----

const char kSplitterClass[] = "QEMSplitter";

// Made by SplitterCreate and deleted in WM_NCDESTROY. The pane windows are only referred to; they
// are siblings of the splitter, not its children.
struct Splitter {
    HWND panes[2];
    int position; // top of the divider, from the splitter's top
    int height;   // the splitter's height when the position was set: resizing keeps the proportion
    bool dragging;
};

// Null for messages sent during creation, because SplitterCreate attaches the state after
// CreateWindowA returns; callers have to check.
Splitter *SplitterOf(HWND window) { return reinterpret_cast<Splitter *>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

int ClampPosition(HWND window, int position)
{
    RECT area;
    GetClientRect(window, &area);
    int highest = area.bottom - SPLITTER_BAR - SPLITTER_MIN_PANE;
    if (position > highest)
        position = highest;
    // Tested last, so the upper pane's minimum wins when the area is too low for both panes.
    if (position < SPLITTER_MIN_PANE)
        position = SPLITTER_MIN_PANE;
    return position;
}

void PlaceSplitPanes(HWND window)
{
    Splitter *s = SplitterOf(window);
    if (!s)
        return;
    RECT area;
    GetWindowRect(window, &area);
    // The panes are placed in the parent's coordinates, so the splitter's screen rectangle is
    // converted to those first.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT *>(&area), 2);
    int width = area.right - area.left, height = area.bottom - area.top;
    // The clamped value is stored, so a splitter that became too low keeps the moved divider.
    s->position = ClampPosition(window, s->position);
    if (s->panes[0])
        MoveWindow(s->panes[0], area.left, area.top, width, s->position, TRUE);
    if (s->panes[1])
        MoveWindow(s->panes[1], area.left, area.top + s->position + SPLITTER_BAR, width,
                   height - s->position - SPLITTER_BAR, TRUE);
}

void MoveDivider(HWND window, int position)
{
    Splitter *s = SplitterOf(window);
    if (!s)
        return;
    s->position = ClampPosition(window, position);
    RECT area;
    GetClientRect(window, &area);
    // The new position and the height it was chosen at go together; WM_SIZE scales by their ratio.
    s->height = area.bottom;
    PlaceSplitPanes(window);
    // Sent after the panes have moved, so the parent can read the final layout. Plain resizing
    // goes straight to PlaceSplitPanes and sends no such message.
    SendMessageA(GetParent(window), QEM_MSG_DIVIDER, (WPARAM)s->position, (LPARAM)window);
}

LRESULT CALLBACK SplitterProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    Splitter *s = SplitterOf(window);
    switch (message) {
    case WM_NCDESTROY:
        // The last message of the window frees the state; clearing the user data keeps later
        // lookups from finding the deleted object.
        delete s;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        break;
    case WM_SIZE:
        // Heights of zero are left out, to avoid dividing by zero and to keep the proportion while
        // the window is collapsed. For example, a divider at 100 of 300 moves to 200 when the
        // height becomes 600.
        if (s && s->height > 0 && HIWORD(lparam) > 0) {
            s->position = MulDiv(s->position, HIWORD(lparam), s->height);
            s->height = HIWORD(lparam);
        }
        PlaceSplitPanes(window);
        return 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_SIZENS));
        return TRUE;
    case WM_LBUTTONDOWN:
        if (s) {
            s->dragging = true;
            // With the capture, movement keeps arriving here when the pointer is over a pane or
            // outside the window.
            SetCapture(window);
        }
        return 0;
    case WM_MOUSEMOVE:
        // Under capture the pointer can be above the window, so the coordinate is read as signed:
        // 0xFFFB means -5. Half the bar is subtracted to keep the bar centered on the pointer.
        if (s && s->dragging)
            MoveDivider(window, (short)HIWORD(lparam) - SPLITTER_BAR / 2);
        return 0;
    case WM_LBUTTONUP:
        if (s && s->dragging) {
            s->dragging = false;
            ReleaseCapture();
            MoveDivider(window, (short)HIWORD(lparam) - SPLITTER_BAR / 2);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        QEMFillRectWithBackgroundColor(dc, &paint.rcPaint);
        EndPaint(window, &paint);
        return 0;
    }
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

} // namespace

CLIENT_API_FN int WINAPI QEMMapMessage(const UINT *, HWND window, UINT *message, WPARAM *wparam, LPARAM *lparam,
                                       LRESULT *result)
{
    // An answer of 1 tells the caller to go on with the message, perhaps rewritten; 0 means it is
    // dealt with and the result is set.
    if (!message || !wparam || !lparam)
        return 1;
    switch (*message) {
    case WM_SETCURSOR:
        // The client's own cursor over its windows' client areas.
        if (LOWORD(*lparam) == HTCLIENT && (HWND)*wparam == window) {
            SetCursor((HCURSOR)QEMResource(8));
            if (result)
                *result = TRUE;
            return 0;
        }
        return 1;
    case WM_KEYDOWN:
        // The message's lparam will point at this static record, so it holds only until the next
        // key press. The wparam still carries the key.
        keyRecord.key = (uint16_t)*wparam;
        keyRecord.modifiers = QEMKeyState();
        keyRecord.window = window;
        keyRecord.handled = 0;
        *message = QEM_MSG_KEY;
        *lparam = (LPARAM)&keyRecord;
        return 1;
    default:
        return 1;
    }
}

CLIENT_API_FN uint16_t WINAPI QEMKeyState(void)
{
    // GetKeyState is negative while a key is down and reflects the time of the message being
    // handled, not the present moment.
    return (uint16_t)((GetKeyState(VK_SHIFT) < 0 ? QEM_KEY_SHIFT : 0) | (GetKeyState(VK_CONTROL) < 0 ? QEM_KEY_CTRL : 0) |
                      (GetKeyState(VK_MENU) < 0 ? QEM_KEY_ALT : 0));
}

CLIENT_API_FN HANDLE WINAPI QEMResource(uint16_t id)
{
    // The system cursor is shared, so callers must not destroy it. Any other id answers null.
    return id == 8 ? (HANDLE)LoadCursorA(nullptr, (LPCSTR)IDC_ARROW) : nullptr;
}

CLIENT_API_FN void WINAPI QEMSendNotificationExt(HWND window, uint16_t code)
{
    HWND parent = window ? GetParent(window) : nullptr;
    // Has the form of a standard control's notification, id in the low word and code in the high
    // word, and returns once the parent has handled it.
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code), (LPARAM)window);
}

CLIENT_API_FN void WINAPI QEMFillRectWithBackgroundColor(HDC dc, const RECT *rect)
{
    if (!dc || !rect)
        return;
    // Made anew for each call, so a changed background color takes effect at the next painting.
    HBRUSH brush = CreateSolidBrush(QEMGetGlobalInfo()->background);
    FillRect(dc, rect, brush);
    DeleteObject(brush);
}

CLIENT_API_FN void *WINAPI QEMGetCreateData(LPARAM createParam)
{
    return createParam ? reinterpret_cast<CREATESTRUCTA *>(createParam)->lpCreateParams : nullptr;
}

CLIENT_API_FN HWND WINAPI QEMCreateWindow(const char *cls, const char *text, DWORD style, int x, int y, int width,
                                         int height, HWND parent, uint16_t id)
{
    // Always a visible child; a caller wanting it hidden has to hide it afterwards, as the script
    // pane does with its second list.
    HWND control = CreateWindowA(cls, text ? text : "", WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                 (HMENU)(UINT_PTR)id, GetModuleHandleA(nullptr), nullptr);
    // The control uses the shared dialog font without owning it, so the font has to outlive the
    // control.
    if (control)
        SendMessageA(control, WM_SETFONT, (WPARAM)QEMGetGlobalInfo()->dialogFont, 0);
    return control;
}

CLIENT_API_FN HWND WINAPI BmpButtonCreate(HWND parent, uint16_t id, const char *text, HBITMAP bitmap, DWORD style)
{
    HWND button = QEMCreateWindow("BUTTON", text, BS_PUSHBUTTON | (bitmap ? BS_BITMAP : 0) | style, 0, 0, 10, 10,
                                  parent, id);
    // The button does not take over the bitmap; it stays the caller's to delete.
    if (button && bitmap)
        SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap);
    return button;
}

CLIENT_API_FN void WINAPI QEMStopSubprogramWindow(HWND window, int)
{
    HWND top = window ? GetAncestor(window, GA_ROOT) : nullptr;
    // Closing is requested of the outermost window, which can still refuse it.
    if (top)
        SendMessageA(top, WM_CLOSE, 0, 0);
}

CLIENT_API_FN void WINAPI QEMProcessHelp(CSubprogram *subprogram, uint16_t kind)
{
    QEMHELPCONTEXT context = {};
    context.kind = kind;
    // Without one named: the subprogram the focus is in, else the one the user works in.
    CSubprogram *asked = subprogram ? subprogram : QEMGetSubprogramOfWindow(GetFocus());
    if (!asked)
        asked = QEMGetCurrentSubprogram();
    if (asked)
        asked->FillInHelpContext(&context);
    // Terminates the topic whatever FillInHelpContext wrote into it.
    context.topic[sizeof context.topic - 1] = 0;
    lastHelp = context;
    // Counts requests for which no subprogram was found too; their context holds just the kind.
    helpCount++;
}

CLIENT_API_FN uint32_t WINAPI QEMHelpCount(QEMHELPCONTEXT *last)
{
    if (last)
        *last = lastHelp;
    return helpCount;
}

CLIENT_API_FN BOOL WINAPI QEMProcessIconListMsg(HWND, UINT message, WPARAM, LPARAM lparam)
{
    if (message == WM_MEASUREITEM && lparam) {
        MEASUREITEMSTRUCT *measure = reinterpret_cast<MEASUREITEMSTRUCT *>(lparam);
        int height = QEMGetGlobalInfo()->fontHeight + 2;
        // A font height of 12 gives 14 and is raised to 16; a height of 20 gives 22.
        measure->itemHeight = height > 16 ? height : 16;
        return TRUE;
    }
    if (message == WM_DRAWITEM && lparam) {
        const DRAWITEMSTRUCT *item = reinterpret_cast<const DRAWITEMSTRUCT *>(lparam);
        if (item->CtlType != ODT_LISTBOX)
            return FALSE;
        DrawListItem(item);
        return TRUE;
    }
    return FALSE;
}

CLIENT_API_FN HWND WINAPI SplitterCreate(HWND parent, int width, int height, uint16_t id, int)
{
    WNDCLASSA wc = {};
    if (!GetClassInfoA(GetModuleHandleA("CLIENTLIB.DLL"), kSplitterClass, &wc)) {
        wc.lpfnWndProc = SplitterProc;
        wc.hInstance = GetModuleHandleA("CLIENTLIB.DLL");
        wc.lpszClassName = kSplitterClass;
        RegisterClassA(&wc);
    }
    // Created hidden, so the caller has to show it. WS_CLIPSIBLINGS keeps its painting off the
    // panes that lie over it.
    HWND window = CreateWindowA(kSplitterClass, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, width, height, parent,
                                (HMENU)(UINT_PTR)id, GetModuleHandleA("CLIENTLIB.DLL"), nullptr);
    if (!window)
        return nullptr;
    // Starts with the divider halfway, at 150 for a height of 300, and no panes.
    Splitter *s = new Splitter{{nullptr, nullptr}, height / 2, height, false};
    SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)s);
    return window;
}

CLIENT_API_FN void WINAPI SplitterSetPaneWindow(HWND splitter, int pane, HWND window)
{
    Splitter *s = splitter ? SplitterOf(splitter) : nullptr;
    if (!s || pane < 0 || pane > 1)
        return;
    // Pane 0 is the upper and 1 the lower one. Null detaches a pane without moving or hiding its
    // window.
    s->panes[pane] = window;
    // The panes lie over the splitter, which shows only as the divider between them.
    if (window)
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PlaceSplitPanes(splitter);
}

CLIENT_API_FN int WINAPI SplitterGetHorzPos(HWND splitter)
{
    Splitter *s = splitter ? SplitterOf(splitter) : nullptr;
    return s ? s->position : 0;
}

CLIENT_API_FN void WINAPI SplitterSetHorzPos(HWND splitter, int position)
{
    // Takes the same path as a drag, so the position is clamped and the parent is told.
    if (splitter && SplitterOf(splitter))
        MoveDivider(splitter, position);
}

CLIENT_API_FN HWND WINAPI SplitterCycleFocus(HWND splitter, HWND from)
{
    Splitter *s = splitter ? SplitterOf(splitter) : nullptr;
    if (!s)
        return nullptr;
    // From the upper pane to the lower, from anywhere else to the upper; if that pane is not set,
    // the focus stays with the given window.
    HWND next = from == s->panes[0] ? s->panes[1] : s->panes[0];
    if (!next)
        next = from;
    if (next)
        SetFocus(next);
    return next;
}
