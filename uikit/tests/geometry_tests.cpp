// Rectangle and point functions and the native conversions.
#include <gtest/gtest.h>

#include "geometry.h"

// Rectangles are written as x, y, width, height, and a far edge such as x + width lies outside. In
// the second case the left edge is 10 and the right edge is min(10, 15) = 10, so the width is 0
// and the result is 0.
TEST(Geometry, IntersectionsTable) {
    struct {
        _FCRect a, b;
        int result;
        _FCRect out;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, 1, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, 0, {10, 99, 0, 99}},   // touching on the right edge
        {{0, 0, 10, 10}, {0, 10, 5, 5}, 0, {0, 10, 5, 0}},     // touching on the bottom edge
        {{0, 0, 10, 10}, {2, 3, 4, 5}, 1, {2, 3, 4, 5}},
        {{-5, -5, 10, 10}, {0, 0, 10, 10}, 1, {0, 0, 5, 5}},
    };
    for (auto& c : cases) {
        // Filling with 99 lets the check below tell a field that was never written from one set to
        // 0.
        _FCRect out = {99, 99, 99, 99};
        EXPECT_EQ(FCIntersectionRect(&c.a, &c.b, &out), c.result);
        EXPECT_EQ(out.x, c.out.x);
        EXPECT_EQ(out.width, c.out.width);
        if (c.out.y != 99) {
            EXPECT_EQ(out.y, c.out.y);
            EXPECT_EQ(out.height, c.out.height);
        } else {
            EXPECT_EQ(out.y, 99) << "an empty horizontal overlap leaves y untouched";
        }
    }
    _FCRect a = {0, 0, 10, 10}, b = {4, 4, 10, 10};
    // With a as both input and output, the right edge is min(10, 14) = 10, so 6 remain from x 4.
    EXPECT_EQ(FCIntersectionRect(&a, &b, &a), 1) << "out may be an input";
    EXPECT_TRUE(FCEqualRect(&a, &(const _FCRect&)_FCRect{4, 4, 6, 6}));
}

TEST(Geometry, InsetsHitsAndClamps) {
    _FCRect r = {10, 10, 20, 20};
    // The inset applies to both sides: x is 10 + 2, the width 20 - 4 and the height 20 - 6.
    // Negative amounts undo it.
    FCInsetRect(&r, 2, 3);
    _FCRect inset = {12, 13, 16, 14};
    EXPECT_TRUE(FCEqualRect(&r, &inset));
    FCInsetRect(&r, -2, -3);
    _FCRect frame = {10, 10, 20, 20};
    EXPECT_TRUE(FCEqualRect(&r, &frame));

    struct {
        _FCPoint p;
        int in;
    } hits[] = {{{10, 10}, 1}, {{29, 29}, 1}, {{30, 15}, 0}, {{15, 30}, 0}, {{9, 15}, 0}};
    for (auto& h : hits) EXPECT_EQ(FCPointInRect(&h.p, &frame), h.in) << h.p.x << "," << h.p.y;

    // Unlike the hit test, clamping accepts the far edge: {30, 30} stays put although it is no
    // hit.
    struct {
        _FCPoint p, out;
        int moved;
    } clamps[] = {{{40, 15}, {30, 15}, 1}, {{30, 30}, {30, 30}, 0}, {{5, -5}, {10, 10}, 1}, {{12, 12}, {12, 12}, 0}};
    for (auto& c : clamps) {
        _FCPoint p = c.p;
        EXPECT_EQ(FCClampPoint(&p, &frame), c.moved);
        EXPECT_EQ(p.x, c.out.x);
        EXPECT_EQ(p.y, c.out.y);
    }
}

TEST(Geometry, NativeConversionsWorkIn16Bits) {
    RECT rc = {10, 20, 110, 70};
    _FCRect r;
    MSWtoFCC(&rc, &r);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 50);
    // 30000 + 5000 is 35000, which exceeds 32767 and becomes -30536 as a short.
    _FCRect big = {30000, 0, 5000, 10};
    RECT out;
    FCCtoMSW(&big, &out);
    EXPECT_EQ(out.right, (short)35000) << "the far edge wraps like a native 16-bit value";
    _FCPoint p;
    // MAKELONG puts x in the low word and y in the high word; the low word must be read as signed
    // to give -5 and not 65531.
    MSWtoFCC((long)MAKELONG((WORD)-5, 300), &p);
    EXPECT_EQ(p.x, -5);
    EXPECT_EQ(p.y, 300);
    // Only the low 16 bits of x survive: 70000 - 65536 = 4464.
    POINT pt = {70000, -3};
    MSWtoFCC(&pt, &p);
    EXPECT_EQ(p.x, (short)70000);
    EXPECT_EQ(p.y, -3);
}
