// Rectangle and point functions.
#include "geometry.h"

// Does the arithmetic on rectangles held as origin and size, and converts them to and from native
// rectangles held as edges. The functions keep no state and write only through their pointers. The
// overloads with a window argument forward to the plain ones.
int FCIntersectionRect(const _FCRect* a, const _FCRect* b, _FCRect* out) {
    // Copied first, because out may be a or b and is written before the vertical part is worked
    // out.
    const _FCRect ra = *a, rb = *b;
    long left = ra.x > rb.x ? ra.x : rb.x;
    long right = ra.x + ra.width < rb.x + rb.width ? ra.x + ra.width : rb.x + rb.width;
    out->x = left;
    out->width = right - left;
    if (out->width < 1) return 0;
    long top = ra.y > rb.y ? ra.y : rb.y;
    long bottom = ra.y + ra.height < rb.y + rb.height ? ra.y + ra.height : rb.y + rb.height;
    out->y = top;
    out->height = bottom - top;
    return out->height > 0;
}

void FCInsetRect(_FCRect* r, long dx, long dy) {
    r->x += dx;
    r->y += dy;
    // Both sides move, so the size loses twice the inset. A width of 10 inset by 6 becomes -2; it
    // is not held at 0.
    r->width -= 2 * dx;
    r->height -= 2 * dy;
}

int FCPointInRect(const _FCPoint* p, const _FCRect* r) {
    return p->x >= r->x && p->x < r->x + r->width && p->y >= r->y && p->y < r->y + r->height;
}

int FCEqualRect(const _FCRect* a, const _FCRect* b) {
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

int FCClampPoint(_FCPoint* p, const _FCRect* r) {
    _FCPoint q = *p;
    if (q.x < r->x) q.x = r->x;
    // The far edge counts as inside here: with x 10 and width 5, 20 becomes 15, a point that
    // FCPointInRect puts outside.
    if (q.x > r->x + r->width) q.x = r->x + r->width;
    if (q.y < r->y) q.y = r->y;
    if (q.y > r->y + r->height) q.y = r->y + r->height;
    int moved = q.x != p->x || q.y != p->y;
    *p = q;
    return moved;
}

void MSWtoFCC(const RECT* in, _FCRect* out) {
    out->x = FC16(in->left);
    out->y = FC16(in->top);
    // The difference is cut as well: edges -30000 and 30000 give 60000, which wraps to -5536.
    out->width = FC16(FC16(in->right) - FC16(in->left));
    out->height = FC16(FC16(in->bottom) - FC16(in->top));
}

void FCCtoMSW(const _FCRect* in, RECT* out) {
    out->left = FC16(in->x);
    out->top = FC16(in->y);
    out->right = FC16(FC16(in->x) + FC16(in->width));
    out->bottom = FC16(FC16(in->y) + FC16(in->height));
}

void MSWtoFCC(const POINT* in, _FCPoint* out) {
    out->x = FC16(in->x);
    out->y = FC16(in->y);
}

void FCCtoMSW(const _FCPoint* in, POINT* out) {
    out->x = FC16(in->x);
    out->y = FC16(in->y);
}

void MSWtoFCC(long packed, _FCPoint* out) {
    // The casts to short keep positions left of or above the origin negative: 0xFFFB0010 gives x
    // 16 and y -5.
    out->x = (short)(packed & 0xFFFF);
    out->y = (short)((unsigned long)packed >> 16);
}

void MSWtoFCC(FCWindow*, const RECT* in, _FCRect* out) { MSWtoFCC(in, out); }
void FCCtoMSW(FCWindow*, const _FCRect* in, RECT* out) { FCCtoMSW(in, out); }
void MSWtoFCC(FCWindow*, const POINT* in, _FCPoint* out) { MSWtoFCC(in, out); }
void FCCtoMSW(FCWindow*, const _FCPoint* in, POINT* out) { FCCtoMSW(in, out); }
