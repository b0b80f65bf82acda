// The nested loop that keeps the client running while a script is paused.
#include "internal.h"

void RunDebuggerLoop(const char *module)
{
    CRVDDocument *document = RVUIGetCurrentDebugDoc();
    HWND window = document ? DebuggerWindowOf(document) : nullptr;
    if (!document || !window)
        AssertFailed("0", module);
    else
        QEMMainLoopIDE(window, DebuggerSubprogramOf(document));
    QEMInitSelection();
}
