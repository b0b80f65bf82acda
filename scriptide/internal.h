// Shared inside scriptide: the interface manager's class and small helpers.
#pragma once

#include "scriptide.h"

#include "libstart.h"

#include "ombraim.h"

// Source module names of the internal-check reports.
#define IDE_MODULE_DOCUMENT "rvuidoc"
#define IDE_MODULE_SESSION "videsess"
#define IDE_MODULE_THREAD "videthrd"
#define IDE_MODULE_STREAM "vstream"
#define IDE_MODULE_UICLASS "uiclass"
#define IDE_MODULE_RESOLVE "rviui"

// Runs the client's nested loop on the debugger window while a script is
// paused; reports (module) when there is no debug document or debugger window.
void RunDebuggerLoop(const char *module);

// The debugger window of a debug document and the client subprogram it pauses
// for; null while the document has none.
HWND DebuggerWindowOf(CRVDDocument *document);
CSubprogram *DebuggerSubprogramOf(CRVDDocument *document);

// Registers the pane kind's window class once and creates the pane's window
// (creation flags 0x4200) as a child of `parent`; 1850 when no window is made.
uint16_t CreatePaneWindow(CSubprogram *pane, const char *className, HWND parent, uint16_t id,
                          CSubprogram *parentSubprogram, int x, int y, int width, int height);
// A visible child control of a pane in the client's dialog font; null on failure.
HWND CreatePaneControl(HWND parent, const char *cls, const char *text, DWORD style, uint16_t id);

// Tells the pane's parent that the pane has the focus (a WM_COMMAND with
// `code`) and, when the focus is outside the pane, gives it to `fallback`.
void PaneFocusGot(HWND pane, uint16_t code, HWND fallback);

// Paints a pane's window: `paint`(dc) between BeginPaint and EndPaint.
template <typename Paint>
LRESULT PaintPane(HWND window, Paint paint)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    paint(dc);
    EndPaint(window, &ps);
    return 0;
}
// A client key record of a pane goes to the pane's owner subprogram.
LRESULT ForwardKeyToOwner(CSubprogram *pane, UINT message, WPARAM wparam, LPARAM lparam);

// Allocates a pane of kind Pane and creates its window; *pane stays null on failure.
template <typename Pane>
uint16_t NewPane(const char *className, HWND parent, uint16_t id, CSubprogram *parentSubprogram, int x, int y,
                 int width, int height, Pane **pane)
{
    if (!pane)
        return CORE_ERR_BADARG;
    *pane = nullptr;
    Pane *created = new Pane();
    if (!created)
        return OSLocalGetLastError();
    uint16_t status = CreatePaneWindow(created, className, parent, id, parentSubprogram, x, y, width, height);
    if (status) {
        delete created;
        return status;
    }
    *pane = created;
    return 0;
}
