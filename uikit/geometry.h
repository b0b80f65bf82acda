// Rectangle and point functions, and the conversions between toolkit and native
// rectangles and points. Native conversions compute every value in 16 bits and
// sign-extend it, as native coordinates are 16-bit.
#pragma once

#include "fctypes.h"

// Intersection of a and b into out (which may be a or b). 0 as soon as the
// horizontal overlap is empty (out.y and out.height are then left as they were);
// else 1 when the vertical overlap is not empty.
int FCIntersectionRect(const _FCRect* a, const _FCRect* b, _FCRect* out);
// Moves the edges inwards by dx, dy (outwards for negative values).
void FCInsetRect(_FCRect* r, long dx, long dy);
// 1 when p lies in r; the right and bottom edges are outside.
int FCPointInRect(const _FCPoint* p, const _FCRect* r);
int FCEqualRect(const _FCRect* a, const _FCRect* b);
// Moves p into r with the far edges included; 1 when it moved.
int FCClampPoint(_FCPoint* p, const _FCRect* r);

void MSWtoFCC(const RECT* in, _FCRect* out);
void FCCtoMSW(const _FCRect* in, RECT* out);
void MSWtoFCC(const POINT* in, _FCPoint* out);
void FCCtoMSW(const _FCPoint* in, POINT* out);
// The packed mouse position of a window message: x low word, y high word.
void MSWtoFCC(long packed, _FCPoint* out);
// The same with a window argument, which is ignored.
void MSWtoFCC(FCWindow* w, const RECT* in, _FCRect* out);
void FCCtoMSW(FCWindow* w, const _FCRect* in, RECT* out);
void MSWtoFCC(FCWindow* w, const POINT* in, _FCPoint* out);
void FCCtoMSW(FCWindow* w, const _FCPoint* in, POINT* out);

// Value cut to 16 bits and sign-extended.
inline long FC16(long v) { return (short)v; }
