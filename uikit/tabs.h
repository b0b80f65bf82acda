// FCTabs: one row of tabs, each with a title or a bitmap, drawn between edge
// bitmaps of the toolkit; the value is the index of the current tab.
#pragma once

#include "control.h"

enum { FCTABS_EDGES = 7, FCTABS_NARROW = 31 };

class FCTabs : public FCControl {
public:
    FCTabs(const _FCRect* frame, int capacity);
    ~FCTabs() override;
    int CreatePCI() override;
    FCTabs(const FCTabs&) = delete;
    FCTabs& operator=(const FCTabs&) = delete;

    void Draw(const _FCRect* r) override;
    void ButtonDown(short button, const _FCPoint* p, short keys) override;
    void ButtonDoubleClick(short button, const _FCPoint* p, short keys) override { ButtonDown(button, p, keys); }
    int ExtKeyDown(FCKeyCode key, short keys) override;
    void SetValue(long index, int notify) override;
    void UpdateFocusRect() override;

    // Loads the edge set for the panel font's scale; the strip takes the height
    // of the plain join.
    void RecalcLayout();
    // 0 when the strip is full.
    int AddTab(const WCHAR* title);
    int AddTab(int bitmapId, HINSTANCE module);
    void ChangeTabTitle(int index, const WCHAR* title, int bitmapId, HINSTANCE module);
    // The first tab whose title starts with title and whose bitmap id equals
    // bitmapId; an empty title matches by a nonzero bitmap id alone. -1 if none.
    int FindTab(const WCHAR* title, int bitmapId);
    void RemoveTab(int index);
    void RemoveTabs();
    // Widens tabs narrower than 31 pixels into the free width, evenly.
    void EvenTabs();

    int TabCount() const { return numTabs; }
    int Capacity() const { return capacity; }
    void GetTabRect(int index, _FCRect* out) const { *out = rects[index]; }
    const WCHAR* TabTitle(int index) const { return titles[index]; }
    HBITMAP Edge(int i) const { return edges[i]; }

protected:
    void SetUpDrawing();
    void DrawTab(int i);
    void DrawBorder(int i);
    void DrawEdges(int i);
    void DrawInterior(int i);
    void SwitchTabs(int oldIndex, int newIndex);
    void ReleaseTab(int i);
    void RelayFrom(int i);

    int capacity;
    int numTabs{};
    long margin{18};
    WCHAR** titles{};
    _FCRect* rects{};
    HBITMAP* bitmaps{};
    int* bitmapIds{};
    HBITMAP edges[FCTABS_EDGES]{};
    long edgeWidth[3]{};  // edges 4, 5 and 6
};
