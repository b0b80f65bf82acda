// FCPalette: a grid whose cells are the cells of one bitmap (a row of picture
// buttons). Without the selection flag the chosen cell is shown pressed; a
// disabled palette shows a greyed copy of the bitmap.
#pragma once

#include "grid.h"

class FCPalette : public FCGrid {
public:
    FCPalette(const _FCRect* frame, long rows, long columns, const _FCSize* unit, const _FCSize* gap,
              const _FCPoint* origin, const _FCSize* leading);
    ~FCPalette() override;
    void Refresh() override;
    void UpdateFocusRect() override;
    HBITMAP GetBitmap() override;
    void DrawSelect(const _FCRect* r) override;
    void ClearSelect() override;

    // A copy of b whose panel-grey pixels in the value's cell are white. The
    // caller owns it.
    HBITMAP CreatePushedBitmap(HBITMAP b);
    // A copy of b whose black pixels inside each cell (inset by 2) turn light
    // grey on every second column. The caller owns it.
    HBITMAP CreateDisabledBitmap(HBITMAP b);

protected:
    // A copy of b with `change` applied to every pixel; null on failure.
    template <class Change>
    HBITMAP CopyWith(HBITMAP b, Change change);

    HBITMAP disabledBitmap{};
    HBITMAP pushedBitmap{};
};
