// The outline control: draws an outline's entries with indentation, the
// expand and collapse pictures and tab stops, and reports clicks, double
// clicks and Enter to its parent.
#include "internal.h"
#include "ideobjects.h"

#include <string>
#include <vector>

namespace {
// The picture and the smallest row are both 12 pixels, so a container's picture fits any row
// height that Create sets.
enum { BITMAP_COLLAPSED = 701, BITMAP_EXPANDED = 702, PICTURE = 12, MIN_ITEM_HEIGHT = 12 };
}

// The outline stays null until SetContext, so code that looks up an entry checks it first. The two
// bitmaps belong to this control and go in the destructor.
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
    // The height is set before the base class creates the window: a font height of 10 gives rows
    // of 12, one of 16 gives 16.
    SetHeight(fontHeight > MIN_ITEM_HEIGHT ? fontHeight : MIN_ITEM_HEIGHT);
    return CQEMListOD::Create(parent, id);
}

// Both pointers are borrowed: the destructor leaves them alone, so they must outlive their use
// here.
void COmbraOutlineList::SetContext(OmbraOutline *owner, OmbraDocManager *documentManager)
{
    outline = owner;
    manager = documentManager;
}

// Sends WM_COMMAND the way a standard control does, with the control id in the low word and the
// code in the high word. SendMessageA returns only after the parent has handled it.
void COmbraOutlineList::Notify(uint16_t code)
{
    HWND parent = window ? GetParent(window) : nullptr;
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code), (LPARAM)window);
}

// Also serves Enter, through ProcessKey and ProcessKeyCharacter. The item is selected before the
// parent hears of the click, so a handler that asks for the selection finds the new one. 0xFFFF
// means no item: the selection stays, but focus and both notifications still follow.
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

// The outline finds text by parent and position, so the entry is first turned into that pair. The
// outline must be set; callers make sure by getting the entry from it. An entry without a string
// gives empty text.
std::string COmbraOutlineList::ItemText(OutlineEntry *entry)
{
    unsigned position = 0;
    uint32_t parent = outline->FindParent(entry, &position);
    uint32_t string = 0;
    outline->EvItemTextFetch(parent, position, &string);
    const char *text = string ? RVIStringText(outline->RVIInst(), string) : nullptr;
    // The copy is made before the string's reference is dropped, since text points into the
    // string's own storage.
    std::string copy = text ? text : "";
    if (string)
        RVIStringDeref(outline->RVIInst(), string);
    return copy;
}

// Where an entry's text goes, from the row's left edge: the start of each
// piece (a tab ends one), after the indent and the container's picture.
std::vector<int> COmbraOutlineList::PieceStarts(OutlineEntry *entry, const std::string &text,
                                                const TEXTMETRICA &metrics)
{
    std::vector<int> starts;
    // A container starts at 3 + 12 for its picture and a leaf at 15, so texts of one level line
    // up. With an average width of 6, level 2 starts at 15 + 2 * (3 + 12) = 45.
    int x = (entry->handle ? 3 : 15) + entry->level * (metrics.tmAveCharWidth / 2 + 12) + (entry->handle ? PICTURE : 0);
    starts.push_back(x);
    uint16_t piece = 0;
    for (size_t at = text.find('\t'); at != std::string::npos; at = text.find('\t', at + 1)) {
        piece++;
        // Tab stops ignore the entry's level, so columns line up across indents. A tab value of 10
        // with widths 6 and 14 gives 10 * 20 / 2 + 14 = 114.
        starts.push_back((int)outline->TabValue(piece) * (metrics.tmAveCharWidth + metrics.tmMaxCharWidth) / 2 +
                         metrics.tmMaxCharWidth);
    }
    return starts;
}

// Measures the span that is inverted for a selection, from the first piece's start to the last
// piece's end. Returns 0 with both results zero when there is no entry or no text.
int COmbraOutlineList::GetXOffsetandStringWidth(HDC dc, uint16_t item, int *offset, int *width)
{
    *offset = *width = 0;
    OutlineEntry *entry = outline ? outline->EntryAt(item) : nullptr;
    if (!entry)
        return 0;
    std::string text = ItemText(entry);
    if (text.empty())
        return 0;
    // Measuring needs the same font that PaintItem draws with, or the inverted area would not
    // match the text.
    HGDIOBJ old = SelectObject(dc, QEMGetGlobalInfo()->dialogFont);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    std::vector<int> starts = PieceStarts(entry, text, metrics);
    size_t last = text.rfind('\t');
    // Only the last piece is measured, because the earlier ones affect neither end of the span.
    std::string tail = last == std::string::npos ? text : text.substr(last + 1);
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, tail.c_str(), (int)tail.size(), &size);
    SelectObject(dc, old);
    *offset = starts.front();
    // With starts 45 and 114 and a last piece 30 wide, the offset is 45 and the width 99. A last
    // column that ends left of the first start gives width 0 instead of a negative one.
    int end = starts.back() + size.cx;
    *width = end > *offset ? end - *offset : 0;
    return 1;
}

void COmbraOutlineList::PaintItem(HDC dc, uint16_t item, RECT *rect, int selected)
{
    OutlineEntry *entry = outline ? outline->EntryAt(item) : nullptr;
    if (!entry)
        return;
    // An entry with empty text draws nothing at all, not even its picture.
    std::string text = ItemText(entry);
    if (text.empty())
        return;
    TEXTMETRICA metrics = {};
    HGDIOBJ old = SelectObject(dc, QEMGetGlobalInfo()->dialogFont);
    GetTextMetricsA(dc, &metrics);
    std::vector<int> starts = PieceStarts(entry, text, metrics);
    if (entry->handle) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ picture = SelectObject(memory, (entry->state & OUTLINE_EXPANDED) ? expanded : collapsed);
        // The picture fills the 12 pixels just left of the text and is centred in height: a
        // 16-pixel row puts it 2 pixels below the top.
        BitBlt(dc, rect->left + starts.front() - PICTURE, rect->top + (rect->bottom - rect->top - PICTURE) / 2, PICTURE,
               PICTURE, memory, 0, 0, SRCCOPY);
        // A bitmap can be selected into only one device context at a time, so it is released here
        // for the next row that needs it.
        SelectObject(memory, picture);
        DeleteDC(memory);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
    int y = rect->top + (rect->bottom - rect->top - metrics.tmHeight) / 2;
    size_t at = 0;
    // PieceStarts returns one start more than there are tabs, so each start has its piece. For
    // "A<tab>B" the first pass draws "A" and moves to index 2, the second draws "B".
    for (int start : starts) {
        size_t tab = text.find('\t', at);
        std::string part = text.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
        TextOutA(dc, rect->left + start, y, part.c_str(), (int)part.size());
        at = tab == std::string::npos ? text.size() : tab + 1;
    }
    SelectObject(dc, old);
}

void COmbraOutlineList::PaintBkgnd(HDC dc, RECT *rect)
{
    // The fill wipes out an inverted selection, so the selection is inverted again below while the
    // control has the focus.
    FillRect(dc, rect, (HBRUSH)GetStockObject(WHITE_BRUSH));
    if (window && GetFocus() == window && GetSelection() != 0xFFFF) {
        // The selection is its item's text area, as ProcessSelection shows it.
        RECT row, inside;
        GetItemRect(GetSelection(), &row);
        int offset, width;
        if (GetXOffsetandStringWidth(dc, GetSelection(), &offset, &width)) {
            RECT selectedRect = {row.left + offset, row.top, row.left + offset + width, row.bottom};
            // Only the part inside the freshly filled rectangle is inverted. Pixels outside it
            // still show their inversion, and a second one would undo it.
            if (IntersectRect(&inside, &selectedRect, rect))
                InvertRect(dc, &inside);
        }
    }
}

// The control keeps its items' height; a new size repaints what is shown.
void COmbraOutlineList::Size(int, int)
{
    if (window)
        InvalidateRect(window, nullptr, TRUE);
}

// Inverting is its own opposite, so a second call for the same row and text restores the row.
// Without the focus nothing is drawn, but the notification still goes out if asked for.
void COmbraOutlineList::ProcessSelection(uint16_t item, RECT *rect, int notify)
{
    // The selected item's text (not its indent) shows inverted at once.
    if (window && rect && GetFocus() == window) {
        HDC dc = GetDC(window);
        int offset, width;
        if (GetXOffsetandStringWidth(dc, item, &offset, &width)) {
            RECT text = {rect->left + offset, rect->top, rect->left + offset + width, rect->bottom};
            InvertRect(dc, &text);
        }
        ReleaseDC(window, dc);
    }
    if (notify)
        Notify(OUTLINE_NOTIFY_SELECTED);
}

// The device context must be the parent's: the frame lies one pixel outside the control and is
// converted to the parent's client coordinates.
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
    // The current position survives the change of pen, so the light right and bottom edges
    // continue where the dark left and top edges ended.
    SelectObject(dc, light);
    LineTo(dc, frame.right - 1, frame.bottom - 1);
    LineTo(dc, frame.left, frame.bottom - 1);
    // The old pen goes back first, since a pen must not be deleted while it is selected.
    SelectObject(dc, old);
    DeleteObject(dark);
    DeleteObject(light);
}

void COmbraOutlineList::ProcessOtherSelection(uint16_t) {}

// Enter acts as a single click on the selected item, so the parent gets the focus and click codes,
// not the double-click code.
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
