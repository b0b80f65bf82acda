// The owner-drawn list: item ids, selection and scrolling; the owner paints.
#define CLIENTLIB_BUILD
#include "clientfw.h"

#include <cstring>
#include <vector>

namespace {

const char kClass[] = "QEMListOD";
using Items = std::vector<uint32_t>;
Items &ItemsOf(void *p) { return *static_cast<Items *>(p); }

LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The object comes in as the creation parameter and is stored with the window at once, so
    // later messages can find it. Any message that comes without an object gets the default
    // handling.
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          (LONG_PTR) reinterpret_cast<CREATESTRUCTA *>(lparam)->lpCreateParams);
    CQEMListOD *list = reinterpret_cast<CQEMListOD *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!list)
        return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // The background goes first, because items painted before it would be covered.
        list->PaintBkgnd(dc, &paint.rcPaint);
        // Painting starts at the first visible item even if only lower rows need it, and stops at
        // the first row below the paint area. The test for 0 ends the loop if the 16-bit number
        // wraps.
        for (uint16_t item = list->GetFirstVisible(); item && item <= list->GetCount(); item++) {
            RECT rect;
            list->GetItemRect(item, &rect);
            if (rect.top > paint.rcPaint.bottom)
                break;
            list->PaintItem(dc, item, &rect, item == list->GetSelection());
        }
        EndPaint(window, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        // The casts to short keep the sign of coordinates outside the client area.
        POINT point = {(short)LOWORD(lparam), (short)HIWORD(lparam)};
        list->ProcessClick(list->GetItemFromY(point.y), message == WM_LBUTTONDOWN ? 1 : 2, point);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        list->ProcessDblClick(list->GetItemFromY((short)HIWORD(lparam)));
        return 0;
    case WM_KEYDOWN:
        // A nonzero result means the key was used; otherwise Windows gets it.
        return list->ProcessKey((UINT)wparam) ? 0 : DefWindowProcA(window, message, wparam, lparam);
    case WM_CHAR:
        return list->ProcessKeyCharacter((UINT)wparam) ? 0 : DefWindowProcA(window, message, wparam, lparam);
    case WM_SIZE:
        list->Size(LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_GETDLGCODE:
        // Inside a dialog, this keeps arrow keys and characters coming to the list and not to the
        // dialog's own navigation.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

} // namespace

// Items are numbered from 1, and 0xFFFF stands for no item, both here and in the results of
// GetItemFromY.
CQEMListOD::CQEMListOD() : window(nullptr), height(16), selected(0xFFFF), firstVisible(1), items(new Items) {}

CQEMListOD::~CQEMListOD()
{
    // The window goes before the items, since messages sent during its destruction may still read
    // them.
    if (window)
        DestroyWindow(window);
    delete static_cast<Items *>(items);
}

int CQEMListOD::ProcessClick(uint16_t item, int, POINT)
{
    // A click below the last item keeps the selection as it is.
    if (item != 0xFFFF)
        SelectItem(item, 1);
    return 1;
}
int CQEMListOD::ProcessDblClick(uint16_t) { return 0; }
void CQEMListOD::PaintItem(HDC, uint16_t, RECT *, int) {}
void CQEMListOD::PaintBkgnd(HDC dc, RECT *rect) { FillRect(dc, rect, (HBRUSH)GetStockObject(WHITE_BRUSH)); }
void CQEMListOD::Size(int, int) {}
void CQEMListOD::ProcessSelection(uint16_t, RECT *, int) {}
void CQEMListOD::ProcessOtherSelection(uint16_t) {}

int CQEMListOD::ProcessKey(UINT key)
{
    uint16_t count = GetCount();
    if (!count)
        return 0;
    // With nothing selected, either arrow picks item 1. Otherwise the move stops at the ends: with
    // 5 items, Down on item 5 selects 5 again and notifies again.
    if (key == VK_DOWN)
        SelectItem(selected == 0xFFFF ? 1 : (uint16_t)std::min<int>(selected + 1, count), 1);
    else if (key == VK_UP)
        SelectItem(selected == 0xFFFF || selected <= 1 ? 1 : (uint16_t)(selected - 1), 1);
    else
        return 0;
    return 1;
}

int CQEMListOD::ProcessKeyCharacter(UINT) { return 0; }
int CQEMListOD::IsItemMoveable(uint16_t) { return 0; }
// The pointer leads straight into the vector, so adding or deleting items may make it invalid. An
// empty list gives null.
uint32_t *CQEMListOD::LockList() { return ItemsOf(items).empty() ? nullptr : ItemsOf(items).data(); }
void CQEMListOD::UnlockList() {}
void CQEMListOD::DragEndNotify() {}

HWND CQEMListOD::Create(HWND parent, uint16_t id)
{
    static bool registered;
    if (!registered) {
        WNDCLASSA wc = {};
        // Without this style Windows would send no double-click messages.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ListProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.lpszClassName = kClass;
        // A class that is already registered counts as success, and the static flag saves later
        // lists the attempt.
        registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    // The member is set only after creation returns, so during WM_SIZE and other creation messages
    // the window is still null for the methods called.
    window = CreateWindowA(kClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 100, 100, parent,
                           (HMENU)(UINT_PTR)id, GetModuleHandleA(nullptr), this);
    return window;
}

// At least 1, because GetVisibleCount and GetItemFromY divide by it.
void CQEMListOD::SetHeight(int itemHeight) { height = itemHeight > 0 ? itemHeight : 1; }

uint16_t CQEMListOD::GetCount() const { return (uint16_t)ItemsOf(items).size(); }

uint16_t CQEMListOD::GetVisibleCount() const
{
    RECT client = {0, 0, 0, 0};
    if (window)
        GetClientRect(window, &client);
    // Rounded up so that a partly shown row counts: a client height of 100 with rows of 16 gives
    // 7. The items left from the first visible one limit this, so 10 items starting at 8 give 3.
    int rows = (client.bottom + height - 1) / height;
    int left = GetCount() - firstVisible + 1;
    return (uint16_t)std::max(0, std::min(rows, left));
}

uint16_t CQEMListOD::AddItem(uint16_t before, uint32_t id)
{
    Items &list = ItemsOf(items);
    // The position is zero-based, while item numbers start at 1. Zero, 0xFFFF and numbers past the
    // end all append.
    size_t at = before == 0xFFFF || before == 0 || before > list.size() ? list.size() : before - 1u;
    list.insert(list.begin() + (long)at, id);
    // The selection stays on the same entry: with item 3 selected, adding before item 2 makes it
    // 4.
    if (selected != 0xFFFF && selected >= at + 1)
        selected++;
    if (window)
        InvalidateRect(window, nullptr, TRUE);
    return (uint16_t)(at + 1);
}

void CQEMListOD::DeleteItem(uint16_t item)
{
    Items &list = ItemsOf(items);
    if (item == 0 || item > list.size())
        return;
    list.erase(list.begin() + (item - 1));
    // Deleting the selected item leaves nothing selected, without a call to ProcessSelection;
    // deleting one above it moves the number down by one.
    if (selected == item)
        selected = 0xFFFF;
    else if (selected != 0xFFFF && selected > item)
        selected--;
    if (window)
        InvalidateRect(window, nullptr, TRUE);
}

void CQEMListOD::DeleteAll()
{
    ItemsOf(items).clear();
    selected = 0xFFFF;
    firstVisible = 1;
    if (window)
        InvalidateRect(window, nullptr, TRUE);
}

void CQEMListOD::SelectItem(uint16_t item, int notify)
{
    // 0xFFFF is let through to clear the selection; other numbers outside the list change nothing.
    if (item != 0xFFFF && (item == 0 || item > GetCount()))
        return;
    uint16_t previous = selected;
    // Changed before ProcessSelection runs, so an override already sees the new selection. The old
    // row is redrawn as well, to lose its highlight.
    selected = item;
    if (previous != 0xFFFF)
        InvalidateItemID(previous);
    if (item != 0xFFFF) {
        RECT rect;
        GetItemRect(item, &rect);
        ProcessSelection(item, &rect, notify);
        InvalidateItemID(item);
    }
}

void CQEMListOD::InvalidateItemID(uint16_t item)
{
    if (!window || item == 0 || item == 0xFFFF)
        return;
    RECT rect;
    GetItemRect(item, &rect);
    InvalidateRect(window, &rect, TRUE);
}

uint16_t CQEMListOD::GetItemFromY(int y) const
{
    if (y < 0)
        return 0xFFFF;
    // With item 3 first and rows of 16, a y of 40 falls in the third row shown, item 5.
    int item = firstVisible + y / height;
    return item <= GetCount() ? (uint16_t)item : 0xFFFF;
}

void CQEMListOD::GetItemRect(uint16_t item, RECT *rect) const
{
    RECT client = {0, 0, 0, 0};
    if (window)
        GetClientRect(window, &client);
    // An item above the first visible one gets a negative top, which places it outside the client
    // area.
    int top = (item - firstVisible) * height;
    SetRect(rect, 0, top, client.right, top + height);
}

CLIENT_API_FN BOOL WINAPI QEMCopyTextToClipboard(uint32_t textHandle, uint32_t length, uint32_t, uint32_t)
{
    // The core library is loaded in every process that hands the client memory handles.
    typedef void *(WINAPI * LockProc)(uint32_t);
    typedef BOOL(WINAPI * UnlockProc)(uint32_t);
    // This neither loads the library nor adds a reference; in a process without it the copy fails
    // with FALSE.
    HMODULE core = GetModuleHandleA("corelib.dll");
    LockProc lock = core ? reinterpret_cast<LockProc>(reinterpret_cast<void *>(GetProcAddress(core, "OSLockObject@4")))
                         : nullptr;
    UnlockProc unlock =
        core ? reinterpret_cast<UnlockProc>(reinterpret_cast<void *>(GetProcAddress(core, "OSUnlockObject@4"))) : nullptr;
    const char *text = lock ? static_cast<const char *>(lock(textHandle)) : nullptr;
    if (!text)
        return FALSE;
    // One byte more than the length, for the null that CF_TEXT needs; the source doesn't have to
    // be terminated.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, length + 1);
    BOOL done = FALSE;
    if (copy) {
        char *bytes = static_cast<char *>(GlobalLock(copy));
        memcpy(bytes, text, length);
        bytes[length] = 0;
        GlobalUnlock(copy);
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            // Once this succeeds the system owns the block, so it is freed below only when the
            // clipboard didn't take it.
            done = SetClipboardData(CF_TEXT, copy) != nullptr;
            CloseClipboard();
        }
        if (!done)
            GlobalFree(copy);
    }
    // Comes after the last read of the text and matches the lock above, whether or not the copy
    // reached the clipboard.
    unlock(textHandle);
    return done;
}
