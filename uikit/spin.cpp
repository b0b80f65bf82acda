// The spinner: halves by region, stepping within the limits, repeats on the
// drag timer.
#include "spin.h"

#include "drag.h"
#include "facet.h"
#include "win/displaycontext.h"
#include "win/platform.h"

// Turns one mouse press into steps of a number for the owner control. ButtonDown picks the half,
// makes the first step at once and then follows the pointer, while Timer makes the further steps.
// They share the state bits: a half bit stays set for the whole press, and the outside bit follows
// the pointer and pauses both the repeats and the pressed picture.
FCSpin::FCSpin(const _FCRect* r) : FCControl(r) {}

FCSpin::~FCSpin() {
    DestroyRegions();
    PS_UnloadBitmap(bitmap);
}

void FCSpin::CreateRegions() {
    // The regions live for one press: built here from the current bounds and dropped at the end of
    // ButtonDown, so changed bounds take effect at the next press.
    if (upRegion) return;
    long x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    POINT up[3] = {{x, y}, {x + w, y}, {x, y + h}};
    POINT down[3] = {{x, y + h}, {x + w, y}, {x + w, y + h}};
    upRegion = CreatePolygonRgn(up, 3, ALTERNATE);
    downRegion = CreatePolygonRgn(down, 3, ALTERNATE);
}

void FCSpin::DestroyRegions() {
    if (upRegion) DeleteObject(upRegion);
    if (downRegion) DeleteObject(downRegion);
    upRegion = downRegion = nullptr;
}

void FCSpin::PositionChange() {
    long next;
    if (state & FCSS_UP) {
        next = position + step;
        // A step that would pass the limit is refused whole, not cut short: at 9 with step 2 and
        // limit 10 the position stays 9. With a negative step the up half counts downwards, so the
        // comparison turns round.
        if ((step > 0 && next > upperLimit) || (step < 0 && next < upperLimit)) return;
        position = next;
        if (owner) owner->IncrementValue(step);
    } else if (state & FCSS_DOWN) {
        next = position - step;
        if ((step > 0 && next < lowerLimit) || (step < 0 && next > lowerLimit)) return;
        position = next;
        if (owner) owner->DecrementValue(step);
    }
}

int FCSpin::Track(const _FCPoint* p) {
    unsigned long before = state;
    HRGN half = (state & FCSS_UP) ? upRegion : (state & FCSS_DOWN) ? downRegion : nullptr;
    if (half && PtInRegion(half, p->x, p->y)) state &= ~FCSS_OUTSIDE;
    else state |= FCSS_OUTSIDE;
    return state != before;
}

void FCSpin::ButtonDown(short, const _FCPoint* p, short) {
    _FCPoint own = *p;
    ConvertFromWindow(&own);
    CreateRegions();
    if (PtInRegion(upRegion, own.x, own.y)) state |= FCSS_UP;
    else if (PtInRegion(downRegion, own.x, own.y)) state |= FCSS_DOWN;
    else state |= FCSS_OUTSIDE;
    Track(&own);
    if (IsRealized()) Display(nullptr);
    PositionChange();
    {
        FCDrag drag(this, &bounds, 1);
        _FCPoint at = *p;  // the first timer tick starts from the press point
        int clamped = 0;
        while (drag.GetPoint(&at, &clamped)) {
            if (Track(&at)) {
                Invalidate(nullptr);
                Update();
            }
        }
    }
    // A press that hit neither half has no pressed picture to undo and keeps its outside bit.
    if (state & (FCSS_UP | FCSS_DOWN)) {
        state = 0;
        if (IsRealized()) Display(nullptr);
    }
    DestroyRegions();
}

void FCSpin::Timer() {
    if (!(state & FCSS_OUTSIDE)) PositionChange();
}

void FCSpin::Draw(const _FCRect*) {
    PS_UnloadBitmap(bitmap);
    bitmap = nullptr;
    int id = IDB_SPIN;
    if (!IsEnabled()) id = IDB_SPIN_DISABLED;
    else if ((state & FCSS_UP) && !(state & FCSS_OUTSIDE)) id = IDB_SPIN_UP;
    else if ((state & FCSS_DOWN) && !(state & FCSS_OUTSIDE)) id = IDB_SPIN_DOWN;
    bitmap = PS_LoadBitmap(fc->Module(), id);
    if (bitmap) displayContext->DisplayBitmap(bitmap, &bounds, 2);
}
