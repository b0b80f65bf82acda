// The outline control: draws an outline's entries with indentation, the
// expand and collapse pictures and tab stops, and reports clicks, double
// clicks and Enter to its parent.
#include "internal.h"
#include "ideobjects.h"

#include <string>

namespace {
enum { BITMAP_COLLAPSED = 701, BITMAP_EXPANDED = 702, PICTURE = 12, MIN_ITEM_HEIGHT = 12 };
}

COmbraOutlineList::COmbraOutlineList(int variables)
    : outline(nullptr), manager(nullptr), forVariables(variables),
      collapsed(LoadBitmapA(hMyInstance, MAKEINTRESOURCEA(BITMAP_COLLAPSED))),
      expanded(LoadBitmapA(hMyInstance, MAKEINTRESOURCEA(BITMAP_EXPANDED)))
{
}

COmbraOutlineList::~COmbraOutlineList()
{
    if (collapsed)
        DeleteObject(collapsed);
    if (expanded)
        DeleteObject(expanded);
}

HWND COmbraOutlineList::Create(HWND parent, uint16_t id)
{
    int fontHeight = QEMGetGlobalInfo()->fontHeight;
    SetHeight(fontHeight > MIN_ITEM_HEIGHT ? fontHeight : MIN_ITEM_HEIGHT);
    return CQEMListOD::Create(parent, id);
}

void COmbraOutlineList::SetContext(OmbraOutline *owner, OmbraDocManager *documentManager)
{
    outline = owner;
    manager = documentManager;
}

void COmbraOutlineList::Notify(uint16_t code)
{
    HWND parent = window ? GetParent(window) : nullptr;
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code), (LPARAM)window);
}

int COmbraOutlineList::ProcessClick(uint16_t item, int, POINT)
{
    if (item != 0xFFFF)
        SelectItem(item, 0);
    if (window)
        SetFocus(window);
    Notify(OUTLINE_NOTIFY_FOCUS);
    Notify(OUTLINE_NOTIFY_CLICK);
    return 1;
}

int COmbraOutlineList::ProcessDblClick(uint16_t)
{
    if (window)
        SetFocus(window);
    Notify(OUTLINE_NOTIFY_DOUBLE_CLICK);
    return 1;
}

void COmbraOutlineList::PaintItem(HDC dc, uint16_t item, RECT *rect, int selected)
{
    OutlineEntry *entry = outline ? outline->EntryAt(item) : nullptr;
    if (!entry)
        return;
    unsigned position = 0;
    uint32_t parent = outline->FindParent(entry, &position);
    uint32_t string = 0;
    outline->EvItemTextFetch(parent, position, &string);
    const char *text = string ? RVIStringText(outline->RVIInst(), string) : nullptr;
    if (text && *text) {
        TEXTMETRICA metrics = {};
        HGDIOBJ old = SelectObject(dc, QEMGetGlobalInfo()->dialogFont);
        GetTextMetricsA(dc, &metrics);
        int x = rect->left + (entry->handle ? 3 : 15) + entry->level * (metrics.tmAveCharWidth / 2 + 12);
        if (entry->handle) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ picture = SelectObject(memory, (entry->state & OUTLINE_EXPANDED) ? expanded : collapsed);
            BitBlt(dc, x, rect->top + (rect->bottom - rect->top - PICTURE) / 2, PICTURE, PICTURE, memory, 0, 0,
                   SRCCOPY);
            SelectObject(memory, picture);
            DeleteDC(memory);
            x += PICTURE;
        }
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
        int y = rect->top + (rect->bottom - rect->top - metrics.tmHeight) / 2;
        std::string all = text;
        uint16_t piece = 0;
        for (size_t at = 0; at <= all.size();) {
            size_t tab = all.find('\t', at);
            std::string part = all.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
            TextOutA(dc, x, y, part.c_str(), (int)part.size());
            if (tab == std::string::npos)
                break;
            piece++;
            x = rect->left + (int)outline->TabValue(piece) * (metrics.tmAveCharWidth + metrics.tmMaxCharWidth) / 2 +
                metrics.tmMaxCharWidth;
            at = tab + 1;
        }
        SelectObject(dc, old);
    }
    if (string)
        RVIStringDeref(outline->RVIInst(), string);
}

void COmbraOutlineList::PaintBkgnd(HDC dc, RECT *rect)
{
    FillRect(dc, rect, (HBRUSH)GetStockObject(WHITE_BRUSH));
    if (window && GetFocus() == window && GetSelection() != 0xFFFF) {
        RECT selectedRect, inside;
        GetItemRect(GetSelection(), &selectedRect);
        if (IntersectRect(&inside, &selectedRect, rect))
            InvertRect(dc, &inside);
    }
}

// The control keeps its items' height; a new size repaints what is shown.
void COmbraOutlineList::Size(int, int)
{
    if (window)
        InvalidateRect(window, nullptr, TRUE);
}

void COmbraOutlineList::ProcessSelection(uint16_t item, RECT *rect, int notify)
{
    // The selected item's text shows inverted at once; its repaint keeps it so.
    if (window && rect && GetFocus() == window) {
        HDC dc = GetDC(window);
        RECT text = *rect;
        InvertRect(dc, &text);
        ReleaseDC(window, dc);
    }
    (void)item;
    if (notify)
        Notify(OUTLINE_NOTIFY_SELECTED);
}

void COmbraOutlineList::Paint3DBorder(HDC dc)
{
    if (!window || !dc || !IsWindowVisible(window) || !IsWindowEnabled(window))
        return;
    RECT frame;
    GetWindowRect(window, &frame);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT *>(&frame), 2);
    InflateRect(&frame, 1, 1);
    QEMGLOBALINFO *info = QEMGetGlobalInfo();
    HPEN dark = CreatePen(PS_SOLID, 1, info->frameDark), light = CreatePen(PS_SOLID, 1, info->frameLight);
    HGDIOBJ old = SelectObject(dc, dark);
    MoveToEx(dc, frame.left, frame.bottom - 1, nullptr);
    LineTo(dc, frame.left, frame.top);
    LineTo(dc, frame.right - 1, frame.top);
    SelectObject(dc, light);
    LineTo(dc, frame.right - 1, frame.bottom - 1);
    LineTo(dc, frame.left, frame.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(dark);
    DeleteObject(light);
}

void COmbraOutlineList::ProcessOtherSelection(uint16_t) {}

int COmbraOutlineList::ProcessKey(UINT key)
{
    if (key == VK_RETURN) {
        POINT point = {0, 0};
        return ProcessClick(GetSelection(), 1, point);
    }
    return CQEMListOD::ProcessKey(key);
}

int COmbraOutlineList::ProcessKeyCharacter(UINT character)
{
    if (character == '\r') {
        POINT point = {0, 0};
        return ProcessClick(GetSelection(), 1, point);
    }
    return CQEMListOD::ProcessKeyCharacter(character);
}
