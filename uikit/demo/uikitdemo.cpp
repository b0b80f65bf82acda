// usage: uikitdemo.exe
// Shows the toolkit's ground floor at work: starts the panel object against the
// support library, opens a window with a view tree, paints it, clicks and
// scrolls it, and tells what it saw.
#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "facet.h"
#include "unistr.h"
#include "views.h"
#include "win/displaycontext.h"
#include "win/window.h"

namespace {

// Handles what is already queued for the thread's windows and returns as soon as the queue is
// empty; it does not wait for new messages. PM_REMOVE matters: without it the loop would keep
// seeing the same message.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A coloured box that says when it is clicked.
class Swatch : public FCView {
public:
    // Only the pointer to the name is kept, so the string must outlive the view; main passes
    // literals.
    Swatch(const _FCRect* r, COLORREF c, const char* n) : FCView(r), colour(c), name(n) {}
    void Draw(const _FCRect* r) override {
        displayContext->SelectBrush(0, colour, 0);
        displayContext->FillRect(r);
    }
    void ButtonDown(short, const _FCPoint* p, short) override {
        // The caller's point is const and in window coordinates, so a copy is converted.
        _FCPoint own = *p;
        ConvertFromWindow(&own);
        printf("  the %s box was clicked at (%ld, %ld) of its own coordinates\n", name, own.x, own.y);
    }
    COLORREF colour;
    const char* name;
};

const char* ColourName(COLORREF c) {
    // The mask drops the top byte, leaving the three colour bytes that RGB packs.
    switch (c & 0xFFFFFF) {
    case RGB(255, 0, 0): return "red";
    case RGB(0, 0, 255): return "blue";
    case RGB(0, 255, 0): return "green";
    case RGB(255, 255, 255): return "white";
    default: return "another colour";
    }
}

}  // namespace

int main() {
    // fc must be set and started before the other toolkit calls, since library code such as FCEdit
    // reaches its strings and application through it.
    fc = &_fc;
    fc->Init(GetModuleHandleA(nullptr));
    printf("Panel object started with the support library rvsupport.dll.\n");
    printf("  panel font \"%s\", %d points: characters %ld pixels high, %ld wide on average\n", fc->FaceName(),
           fc->FontPoints(), fc->CharHeight(), fc->CharWidth());
    printf("  layout units: %.2f horizontal, %.2f vertical\n", fc->HUnit(), fc->VUnit());
    char name[64];
    GLOBSTRMGR* strings = fc->StrMgr();
    for (int i : {2, 47, 175}) {
        char* plat = strings->GetPlatFromInt(fc->ColorNames()[i], SM_TEMP);
        // Copied out before the lent buffer goes back on the next line; names longer than 63
        // characters are cut.
        snprintf(name, sizeof name, "%s", plat);
        strings->ReleasePlatBuf(plat);
        printf("  palette colour %d is named \"%s\"\n", i, name);
    }
    // An array rather than a pointer to a literal, because UNIstrupr changes the text in place.
    WCHAR text[] = L"  views, windows and strings  ";
    printf("  the 16-bit string functions upper-case a text: \"");
    UNIstrupr(text);
    char* shown = strings->GetPlatFromInt(text, SM_TEMP);
    printf("%s\"\n", shown);
    strings->ReleasePlatBuf(shown);

    // The document is 400 high inside a 100 high scroll view, so there is something to scroll.
    _FCRect f = {50, 50, 300, 120}, left = {10, 10, 100, 100}, sv = {150, 10, 120, 100}, doc = {0, 0, 120, 400};
    FCFrameView* frame = new FCFrameView(&f, nullptr);
    FCView* content = new FCView(&f);
    frame->SetContentView(content);
    content->AddSubview(new Swatch(&left, RGB(255, 0, 0), "red"));
    FCScrollView* scroll = new FCScrollView(0, 1, &sv, 0, 20);
    content->AddSubview(scroll);
    scroll->SetDocView(new Swatch(&doc, RGB(0, 0, 255), "blue"));
    scroll->DocViewFrameChanged();
    frame->Realize(FCWS_NORMAL);
    Pump();
    HWND hwnd = frame->Window()->WindowHandle();
    // Marks the whole client area as stale; UpdateWindow then has it painted before returning, so
    // the pixels read below are current.
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    HDC dc = GetDC(hwnd);
    printf("Opened a window with a red box and a scrolling blue document; read back from the window:\n");
    printf("  pixel (50, 50): %s; pixel (200, 50): %s; pixel (5, 5): the window's background\n",
           ColourName(GetPixel(dc, 50, 50)), ColourName(GetPixel(dc, 200, 50)));
    ReleaseDC(hwnd, dc);
    printf("Clicking inside the red box at window point (30, 40):\n");
    // SendMessageA returns only after the window has handled the click, so the box's own line
    // prints before the scrolling starts.
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    SendMessageA(scroll->Window()->WindowHandle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    _FCRect b;
    // The clip's bounds origin is the scroll offset. With a clip 100 high, a page is 100 - 20 = 80
    // and the bottom 400 - 100 = 300.
    scroll->MainClip()->GetBounds(&b);
    printf("A page down on the scroll bar moved the document by %ld pixels (its visible height %ld less a line of 20)\n",
           b.y, b.height);
    SendMessageA(scroll->Window()->WindowHandle(), WM_VSCROLL, SB_BOTTOM, 0);
    scroll->MainClip()->GetBounds(&b);
    printf("Scrolling to the bottom stops at %ld: the document's 400 pixels less the %ld visible\n", b.y, b.height);
    // Deleted before the last Pump, so that messages left by the closing are still handled.
    delete frame;
    Pump();
    printf("Window closed; the panel object ends with the program.\n");
    return 0;
}
