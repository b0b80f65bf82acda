// FCDrag: mouse tracking. It captures the mouse for a view's native window and
// runs a modal loop over that window's messages, reporting pointer positions
// clamped to a limit rectangle until a button goes up.
#pragma once

#include "fctypes.h"

// The drag's repeat timer on the tracked window (100 ms).
enum { FCDRAG_TIMER = 1000, FCDRAG_PERIOD = 100 };

class FCDrag {
public:
    // limits are in the view's coordinates; with timer the view's Timer runs every
    // 100 ms while the drag lasts.
    FCDrag(FCView* view, const _FCRect* limits, int timer);
    virtual ~FCDrag();
    FCDrag(const FCDrag&) = delete;
    FCDrag& operator=(const FCDrag&) = delete;

    virtual long UpdateCursor() { return 0; }
    virtual long EvtMouseMove(const _FCPoint*) { return 0; }
    virtual long EvtButtonUp(const _FCPoint*) { return 0; }

    // 1 with a new position in out (view coordinates; *clamped says whether it was
    // moved into the limits), 0 once the drag has ended. Before the first call out
    // holds the starting position in window coordinates (the first timer tick
    // takes it as the pointer's).
    int GetPoint(_FCPoint* out, int* clamped);

protected:
    // Converts the last raw position, clamps it and reports it when it is new.
    int Process(_FCPoint* out, int* clamped);

    FCView* view;
    long left, top, right, bottom;
    _FCPoint raw{};       // window coordinates
    _FCPoint reported{};  // view coordinates
    int reportedOnce{};
    int lastClamped{};
    int timer{};
    int firstTickSeen{};
    HWND hwnd{};
};
