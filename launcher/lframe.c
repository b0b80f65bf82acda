/* The main frame window: placement, class registration, creation. */
#include "lframe.h"

/* With a font 16 high, no leading and 7 wide on a 640 by 480 screen, the height 512 is cut to 470
   and top is 5; the width 574 fits and left is 33. */
FramePlacement PlaceFrame(int fontHeight, int externalLeading, int aveCharWidth, int screenWidth,
                          int screenHeight)
{
    FramePlacement p;
    p.height = 32 * (fontHeight + externalLeading);
    /* The margin of 10 applies only to a size beyond the screen: 475 on a 480 screen stays 475. */
    if (p.height > screenHeight)
        p.height = screenHeight - 10;
    p.top = (screenHeight - p.height) / 2;
    p.width = 82 * aveCharWidth;
    if (p.width > screenWidth)
        p.width = screenWidth - 10;
    p.left = (screenWidth - p.width) / 2;
    return p;
}

typedef ATOM(WINAPI *REGISTERCLASSEXPROC)(const WNDCLASSEXA *);

BOOL MyRegisterClass(const WNDCLASSA *wc)
{
    REGISTERCLASSEXPROC registerEx = NULL;
    /* Elsewhere the pointer stays NULL and the plain call below is used. Looking the function up
       at run time keeps it out of the import table, so the launcher still starts where USER32
       lacks it. */
    if (GetVersion() & 0x80000000u)
        registerEx = (REGISTERCLASSEXPROC)(void (*)(void))GetProcAddress(GetModuleHandleA("USER32"),
                                                                         "RegisterClassExA");
    if (registerEx) {
        /* Not zeroed, so every member has to be assigned before the call. */
        WNDCLASSEXA wcx;
        wcx.cbSize = sizeof wcx;
        wcx.style = wc->style;
        wcx.lpfnWndProc = wc->lpfnWndProc;
        wcx.cbClsExtra = wc->cbClsExtra;
        wcx.cbWndExtra = wc->cbWndExtra;
        wcx.hInstance = wc->hInstance;
        wcx.hIcon = wc->hIcon;
        wcx.hCursor = wc->hCursor;
        wcx.hbrBackground = wc->hbrBackground;
        wcx.lpszMenuName = wc->lpszMenuName;
        wcx.lpszClassName = wc->lpszClassName;
        wcx.hIconSm = (HICON)LoadImageA(wc->hInstance, MAKEINTRESOURCEA(OMBRA_SMALL_ICON), IMAGE_ICON,
                                        GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0);
        return registerEx(&wcx) != 0;
    }
    return RegisterClassA(wc) != 0;
}

BOOL CreateMainWindow(HINSTANCE instance, HCURSOR cursor, HWND *frame)
{
    TEXTMETRICA tm;
    HDC screen = GetDC(NULL);
    /* A stock font needs no deletion, but the previous font must go back into the screen's context
       before its release. */
    HGDIOBJ old = SelectObject(screen, GetStockObject(SYSTEM_FONT));
    GetTextMetricsA(screen, &tm);
    SelectObject(screen, old);
    ReleaseDC(NULL, screen);

    FramePlacement p = PlaceFrame(tm.tmHeight, tm.tmExternalLeading, tm.tmAveCharWidth,
                                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));

    WNDCLASSA wc;
    wc.style = OMBRA_CLASS_STYLE;
    wc.lpfnWndProc = DefWindowProcA;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 8;
    wc.hInstance = instance;
    wc.hIcon = NULL;
    wc.hCursor = cursor;
    /* A system colour stands in for a brush only as its index plus one. */
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = OMBRA_CLASS;
    if (!MyRegisterClass(&wc))
        return FALSE;
    /* The second class differs only in this style and its name. If its registration fails, the
       first class stays registered. */
    wc.style |= CS_GLOBALCLASS;
    wc.lpszClassName = OMBRA_FRAME_CLASS;
    if (!MyRegisterClass(&wc))
        return FALSE;

    *frame = CreateWindowExA(0, OMBRA_CLASS, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, p.left, p.top,
                             p.width, p.height, NULL, NULL, instance, NULL);
    /* The style has no WS_VISIBLE, so the new window stays hidden until it is shown explicitly. */
    return *frame != NULL;
}
