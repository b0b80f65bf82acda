// The tab strip: tab widths from titles and bitmaps, even widening, the edge
// drawing, and choosing by mouse and arrow keys.
#include "tabs.h"

#include "facet.h"
#include "pci.h"
#include "unistr.h"
#include "win/displaycontext.h"
#include "win/platform.h"

namespace {
// Each is the first id of a run of edge bitmaps; RecalcLayout adds the index in edges to it.
enum { IDB_TABS_NORMAL = 201, IDB_TABS_LARGE = 208 };
GLOBSTRMGR* Strings() { return fc->StrMgr(); }
long BitmapWidth(HBITMAP b) {
    _FCSize s = {0, 0};
    return b && PS_GetBitmapSize(&s, b) ? s.width : 0;
}
}  // namespace

FCTabs::FCTabs(const _FCRect* r, int cap) : FCControl(r), capacity(cap > 0 ? cap : 0) {
    // One spare entry: AddTab checks the entry after the last tab.
    titles = new WCHAR*[capacity + 1]();
    rects = new _FCRect[capacity + 1]();
    bitmaps = new HBITMAP[capacity + 1]();
    bitmapIds = new int[capacity + 1]();
    RecalcLayout();
}

FCTabs::~FCTabs() {
    for (int i = 0; i < numTabs; i++) ReleaseTab(i);
    for (HBITMAP& e : edges) PS_UnloadBitmap(e);
    delete[] titles;
    delete[] rects;
    delete[] bitmaps;
    delete[] bitmapIds;
}

void FCTabs::RecalcLayout() {
    for (HBITMAP& e : edges) {
        PS_UnloadBitmap(e);
        e = nullptr;
    }
    int first = fc->VUnit() > 1.23f ? IDB_TABS_LARGE : IDB_TABS_NORMAL;
    for (int i = 0; i < FCTABS_EDGES; i++) edges[i] = PS_LoadBitmap(fc->Module(), first + i);
    for (int i = 0; i < 3; i++) edgeWidth[i] = BitmapWidth(edges[4 + i]);
    _FCSize s = {0, 0};
    // The strip takes its height from the plain junction bitmap, and the tab heights are read from
    // bounds after SetFrame. If the bitmap does not load, the frame stays as it was.
    if (edges[6] && PS_GetBitmapSize(&s, edges[6])) {
        _FCRect f = frame;
        f.height = s.height;
        SetFrame(&f);
    }
    for (int i = 0; i <= capacity; i++) rects[i].height = bounds.height;
}

// Can run twice on one entry, as it clears what it frees. Width and place stay, because
// ChangeTabTitle needs the old width.
void FCTabs::ReleaseTab(int i) {
    if (titles[i]) Strings()->ReleaseIntBuf(titles[i]);
    titles[i] = nullptr;
    if (bitmapIds[i]) PS_UnloadBitmap(bitmaps[i]);
    bitmaps[i] = nullptr;
    bitmapIds[i] = 0;
}

// ---- tabs

int FCTabs::AddTab(const WCHAR* title) {
    if (numTabs >= capacity) return 0;
    FC_ASSERT(!titles[numTabs], "! titles [numTabs]");
    ChangeTabTitle(numTabs, title, 0, nullptr);
    numTabs++;
    return 1;
}

int FCTabs::AddTab(int bitmapId, HINSTANCE module) {
    if (numTabs >= capacity) return 0;
    FC_ASSERT(!titles[numTabs], "! titles [numTabs]");
    ChangeTabTitle(numTabs, nullptr, bitmapId, module);
    numTabs++;
    return 1;
}

// Includes the entry after the last tab, whose x then marks where the next tab begins: widths 40
// and 60 give x 0, 40 and 100.
void FCTabs::RelayFrom(int i) {
    for (int k = i; k <= numTabs && k <= capacity; k++)
        rects[k].x = k == 0 ? 0 : rects[k - 1].x + rects[k - 1].width;
}

// The new title must not be this tab's own stored string, which ReleaseTab may free before it is
// copied. With neither a title nor a loaded bitmap the tab keeps its width.
void FCTabs::ChangeTabTitle(int i, const WCHAR* title, int bitmapId, HINSTANCE module) {
    if (i < 0 || i > capacity) return;
    ReleaseTab(i);
    long oldWidth = rects[i].width, width = oldWidth;
    if (title) {
        titles[i] = Strings()->GetIntBuf(UNIstrlen(title), SM_OWN);
        if (titles[i]) UNIstrcpy(titles[i], title);
    }
    if (bitmapId && module) {
        bitmaps[i] = PS_LoadBitmap(module, bitmapId);
        bitmapIds[i] = bitmapId;
    }
    float scale = fc->HUnit();
    if (titles[i]) {
        long w = 0, h = 0;
        HDC screen = ::GetDC(nullptr);
        HGDIOBJ old = SelectObject(screen, font ? font : fc->Font());
        PS_GetTextExtent(screen, titles[i], &w, &h);
        SelectObject(screen, old);
        ::ReleaseDC(nullptr, screen);
        width = (long)(w + (margin - 2) * scale);
    }
    // A bitmap's width replaces that of the title. With a margin of 12 and a scale of 1, a 16
    // pixel bitmap makes a tab of 16 + 12 - 2 = 26.
    if (bitmaps[i]) width = (long)(BitmapWidth(bitmaps[i]) + margin * scale - 2.0);
    rects[i].width = width;
    rects[i].height = bounds.height;
    rects[i].x = i == 0 ? 0 : rects[i - 1].x + rects[i - 1].width;
    for (int k = i + 1; k < numTabs; k++) rects[k].x += width - oldWidth;
    Invalidate(nullptr);
}

// A title matches by its first characters, so Size also finds Size and Place, and the bitmap id
// must be equal too (0 for a text tab). Without a title only the id decides, and id 0 finds
// nothing.
int FCTabs::FindTab(const WCHAR* title, int bitmapId) {
    int empty = !title || !title[0];
    long n = empty ? 0 : UNIstrlen(title);
    for (int i = 0; i < numTabs; i++) {
        if (empty) {
            if (bitmapIds[i] && bitmapIds[i] == bitmapId) return i;
        } else if (titles[i] && UNIstrncmp(titles[i], title, n) == 0 && bitmapIds[i] == bitmapId) {
            return i;
        }
    }
    return -1;
}

void FCTabs::RemoveTab(int index) {
    FC_ASSERT(numTabs > 0 && index >= 0 && index < numTabs, "numTabs > 0 && index >= 0 && index < numTabs");
    long removed = rects[index].width;
    ReleaseTab(index);
    for (int k = index; k < numTabs - 1; k++) {
        titles[k] = titles[k + 1];
        bitmaps[k] = bitmaps[k + 1];
        bitmapIds[k] = bitmapIds[k + 1];
        rects[k] = rects[k + 1];
        rects[k].x -= removed;
    }
    numTabs--;
    // After a shift these pointers belong to the entry before, so they are cleared and not
    // released. AddTab expects a null title in the first unused entry.
    titles[numTabs] = nullptr;
    bitmaps[numTabs] = nullptr;
    bitmapIds[numTabs] = 0;
    rects[numTabs] = {0, 0, 0, bounds.height};
    Invalidate(nullptr);
}

void FCTabs::RemoveTabs() {
    for (int i = 0; i < numTabs; i++) {
        ReleaseTab(i);
        rects[i] = {0, 0, 0, bounds.height};
    }
    numTabs = 0;
    value = 0;
    Invalidate(nullptr);
}

void FCTabs::EvenTabs() {
    long used = 0;
    int narrow = 0;
    for (int i = 0; i < numTabs; i++) {
        used += rects[i].width;
        if (rects[i].width < FCTABS_NARROW) narrow++;
    }
    long free = bounds.width - used;
    if (free <= 0 || narrow == 0) return;
    // With 60 pixels free and 3 narrow tabs the share is 20: a tab 12 short of FCTABS_NARROW gains
    // 12, one 30 short gains 20. What the first leaves over is not dealt out again.
    long share = free / narrow;
    for (int i = 0; i < numTabs; i++) {
        long w = rects[i].width;
        if (w >= FCTABS_NARROW) continue;
        rects[i].width += (FCTABS_NARROW - w) < share ? FCTABS_NARROW - w : share;
    }
    RelayFrom(1);
}

// ---- value, mouse and keys

void FCTabs::SetValue(long index, int notify) {
    if (notify && index != value) {
        long old = value;
        // Must come before SwitchTabs, since the drawing compares each index with value to find
        // the current tab.
        value = index;
        SwitchTabs((int)old, (int)index);
        if (pci) event_manager.EvTabsSelChange(pci);
    } else if (!notify && index != value) {
        // A value from the application must show too.
        Invalidate(nullptr);
    }
    FCControl::SetValue(index, notify);
}

void FCTabs::ButtonDown(short, const _FCPoint* p, short) {
    for (int i = 0; i < numTabs; i++) {
        _FCRect r = rects[i];
        ConvertToWindow(&r);
        // The right and bottom ends are exclusive, so a point on the border of two tabs hits only
        // the right one.
        if (p->x >= r.x && p->x < r.x + r.width && p->y >= r.y && p->y < r.y + r.height) {
            SetValue(i, 1);
            return;
        }
    }
}

int FCTabs::ExtKeyDown(FCKeyCode key, short keys) {
    switch (key) {
    case FCK_LEFT:
        // The key counts as handled at the first tab too, so it neither wraps round nor reaches
        // the base class.
        if (value > 0) SetValue(value - 1, 1);
        return 1;
    case FCK_RIGHT:
        if (value < numTabs - 1) SetValue(value + 1, 1);
        return 1;
    case FCK_SPACE: SetValue(value, 1); return 1;
    default: return FCControl::ExtKeyDown(key, keys);
    }
}

// ---- drawing

void FCTabs::SetUpDrawing() {
    displayContext->SelectPen(PS_SOLID, 1, 0x000000);
    displayContext->SetBkMode(TRANSPARENT);
    displayContext->SetTextColor(0x000000);
    if (font) displayContext->SelectFont(font);
}

void FCTabs::DrawBorder(int i) {
    const _FCRect& r = rects[i];
    displayContext->SelectPen(PS_SOLID, 1, 0xFFFFFF);
    long bottom = bounds.y + bounds.height - 2;
    // The current tab gets no bottom line, so it opens into the area below.
    if (i != value) displayContext->DrawLine(r.x, bottom, r.x + r.width, bottom);
    long top = r.y + (i == value ? 1 : 2);
    displayContext->DrawLine(r.x, top, r.x + r.width, top);
    displayContext->SelectPen(PS_SOLID, 1, 0x000000);
}

void FCTabs::DrawEdges(int i) {
    if (i < 0 || i >= numTabs) return;
    _FCRect r = rects[i];
    int current = i == value, last = i == numTabs - 1;
    if (i == 0 && edges[current ? 0 : 2]) displayContext->DisplayBitmap(edges[current ? 0 : 2], &r, 1);
    if (last) {
        if (numTabs == 1) r.width += edgeWidth[2] / 2;
        if (edges[current ? 1 : 3]) displayContext->DisplayBitmap(edges[current ? 1 : 3], &r, 4);
        return;
    }
    // Picks the junction with the right neighbour: 4 if the neighbour is current, 5 if this tab
    // is, 6 if neither.
    int e = (i + 1 == value) ? 4 : current ? 5 : 6;
    long w = edgeWidth[e - 4];
    // Centred on the border: for a tab ending at 100 and a bitmap width of 8 it spans 96 to 104,
    // reaching into both tabs.
    _FCRect at = {r.x + r.width - w / 2, r.y, w, r.height};
    if (edges[e]) displayContext->DisplayBitmap(edges[e], &at, 2);
}

void FCTabs::DrawInterior(int i) {
    int current = i == value, first = i == 0, last = i == numTabs - 1;
    if (titles[i]) {
        _FCRect t = rects[i];
        if (first) t.x += 3;
        if (last) t.x -= 1;
        if (current) t.x -= 1;
        else t.y += 1;
        t.x += displayContext->FocusOrigin().x;
        t.y += displayContext->FocusOrigin().y;
        displayContext->DrawTextA(titles[i], &t, 0x2);
    }
    if (bitmaps[i]) {
        _FCRect b = rects[i];
        if (first) b.x += 3;
        if (last) b.x -= 3;
        if (!current) {
            b.x++;
            b.y++;
        }
        displayContext->DisplayBitmap(bitmaps[i], &b, 2);
    }
}

void FCTabs::Draw(const _FCRect* r) {
    SetUpDrawing();
    displayContext->SelectBrush(0, 0xC0C0C0, 0);
    displayContext->FillRect(r);
    if (numTabs > 0) {
        for (int i = 0; i < numTabs; i++) DrawBorder(i);
        const _FCRect& lastRect = rects[numTabs - 1];
        long bottom = bounds.y + bounds.height - 2;
        displayContext->SelectPen(PS_SOLID, 1, 0xFFFFFF);
        displayContext->DrawLine(lastRect.x + lastRect.width, bottom, bounds.x + bounds.width, bottom);
        displayContext->SelectPen(PS_SOLID, 1, 0x000000);
        // A second pass, since a junction reaches into the next tab and must lie over that tab's
        // border lines.
        for (int i = 0; i < numTabs; i++) {
            DrawEdges(i);
            DrawInterior(i);
        }
    }
    if (FirstResponder() == this && IsWindowActive()) UpdateFocusRect();
}

void FCTabs::DrawTab(int i) {
    if (i < 0 || i >= numTabs) return;
    _FCRect erase = rects[i];
    if (i == value) erase.y -= 1, erase.height += 1;
    else erase.height -= 2;
    displayContext->SelectBrush(0, 0xC0C0C0, 0);
    displayContext->FillRect(&erase);
    DrawBorder(i);
    DrawEdges(i);
    DrawInterior(i);
    // Erasing took the right half of the left neighbour's junction with it. For tab 0 the index -1
    // returns at once.
    DrawEdges(i - 1);
}

// Redraws just the two tabs instead of the whole strip. The value must already be the new index;
// an old index out of range is skipped by DrawTab.
void FCTabs::SwitchTabs(int oldIndex, int newIndex) {
    if (!IsRealized()) return;
    LockFocus();
    SetUpDrawing();
    DrawTab(newIndex);
    DrawTab(oldIndex);
    if (FirstResponder() == this && IsWindowActive()) UpdateFocusRect();
    UnlockFocus();
}

void FCTabs::UpdateFocusRect() {
    if (value < 0 || value >= numTabs) return;
    const _FCRect& t = rects[value];
    long fw = charWidth;
    // With charWidth 6, a middle tab at 100 of width 80 gets a frame at 107 of width 67; as the
    // first tab it would be moved to 110 and narrowed to 65. A single tab counts as first and not
    // as last, so only one shift applies.
    _FCRect f = {t.x + fw + 1, t.y + 2, t.width - (fw + 7), t.height - 4};
    int first = value == 0, last = value == numTabs - 1 && !first;
    if (first) f.x += 3;
    if (last) f.x -= 2;
    if (first || last) f.width += 4 - fw;
    DrawFocusRect(&f);
}
