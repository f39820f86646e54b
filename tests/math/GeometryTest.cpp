/*
 * Checks Rect, Size and AffineTransform arithmetic. It covers containment and intersection that
 * count edges as inside, merging with no special case for empty rects, and epsilon-based equality.
 * It also covers the order in which concatenated transforms apply, inversion, double-precision
 * point mapping, the 16-float GL matrix form and bounding boxes of transformed rects. rectIs
 * compares a rect exactly and reports both rects on failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/AffineTransform.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"

using namespace tessera;

namespace {

::testing::AssertionResult rectIs(const Rect& r, float x, float y, float w, float h)
{
    // The comparison is exact float equality: every expected value here is a small integer the
    // code must produce exactly.
    if (r.origin.x == x && r.origin.y == y && r.size.width == w && r.size.height == h)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << x << ", " << y << ", " << w << ", " << h << "), got ("
                                         << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", "
                                         << r.size.height << ")";
}

} // namespace

TEST(Rect, ContainsPointCountsAllEdges)
{
    // Containment is inclusive on all four edges, so (10, 10) and (10, 0) count as inside, while
    // 0.001 past any edge does not.
    const Rect r(0, 0, 10, 10);
    struct Case
    {
        Vec2 p;
        bool inside;
    };
    const std::vector<Case> cases = {
        {Vec2(0, 0), true},        {Vec2(10, 10), true},      {Vec2(10, 0), true},   {Vec2(5, 5), true},
        {Vec2(10.001f, 5), false}, {Vec2(5, -0.001f), false}, {Vec2(-1, -1), false}, {Vec2(0, 10.5f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(Rect, IntersectsIncludesTouchingEdgesAndCorners)
{
    const Rect r(0, 0, 10, 10);
    struct Case
    {
        Rect other;
        bool hit;
    };
    const std::vector<Case> cases = {
        {Rect(10, 10, 5, 5), true},      // corner only
        {Rect(10, 0, 5, 5), true},       // edge only
        {Rect(-5, -5, 5, 5), true},      // the other corner
        {Rect(2, 2, 1, 1), true},        // inside
        {Rect(-5, -5, 30, 30), true},    // around
        {Rect(10.001f, 0, 5, 5), false}, // just right of it
        {Rect(0, -6, 5, 5), false},      // below
        {Rect(0, 10.5f, 5, 5), false},   // above
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(r.intersectsRect(c.other), c.hit) << c.other.origin.x << "," << c.other.origin.y;
        // Checked both ways round, so operand order cannot decide the result.
        EXPECT_EQ(c.other.intersectsRect(r), c.hit) << "symmetric";
    }
}

TEST(Rect, MergeHasNoSpecialCaseForEmptyRects)
{
    struct Case
    {
        Rect a, b, expected;
    };
    // The zero rect at the origin still pulls the result out to (0, 0): merging (5, 5, 1, 1) with
    // it spans (0, 0) to (6, 6).
    const std::vector<Case> cases = {
        {Rect(5, 5, 1, 1), Rect(0, 0, 0, 0), Rect(0, 0, 6, 6)},
        {Rect(0, 0, 1, 1), Rect(3, 4, 2, 2), Rect(0, 0, 5, 6)},
        {Rect(-2, 1, 3, 3), Rect(0, -4, 1, 1), Rect(-2, -4, 3, 8)},
        {Rect(1, 1, 8, 8), Rect(2, 2, 1, 1), Rect(1, 1, 8, 8)},
    };
    for (const Case& c : cases)
    {
        Rect m(c.a);
        m.merge(c.b);
        EXPECT_TRUE(rectIs(m, c.expected.origin.x, c.expected.origin.y, c.expected.size.width, c.expected.size.height));
        // unionWithRect gives the same box without changing either rect, here with the operands
        // swapped.
        EXPECT_TRUE(c.b.unionWithRect(c.a).equals(c.expected));
    }
}

TEST(Rect, EqualsAndSizeEqualsUseTheEpsilon)
{
    // Rects one float step apart count as equal, while 0.001 apart do not. For Size, a difference
    // of 1e-8 is within the epsilon and 2e-7 is not.
    EXPECT_TRUE(Rect(0.5f, 0, 1, 1).equals(Rect(std::nextafter(0.5f, 1.0f), 0, 1, 1)));
    EXPECT_FALSE(Rect(0, 0, 1, 1).equals(Rect(0, 0, 1, 1.001f)));
    EXPECT_TRUE(Size(0.25f, 0).equals(Size(0.25f, 1e-8f)));
    EXPECT_FALSE(Size(0.25f, 0).equals(Size(0.25f, 2e-7f)));
    // Sixteen bytes is four floats. getMaxX and getMaxY are origin plus size: 1 + 3 = 4 and 2 + 4
    // = 6.
    EXPECT_EQ(sizeof(Rect), 16u);
    EXPECT_EQ(Rect(1, 2, 3, 4).getMaxX(), 4);
    EXPECT_EQ(Rect(1, 2, 3, 4).getMaxY(), 6);
}

TEST(AffineTransform, ConcatAppliesTheFirstOneFirst)
{
    const AffineTransform scale = AffineTransformMake(2, 0, 0, 3, 0, 0);
    const AffineTransform move = AffineTransformMake(1, 0, 0, 1, 10, 20);
    const Vec2 p(1, 1);
    // Concat(scale, move) scales first: (1, 1) → (2, 3) → (12, 23). With the operands swapped it
    // moves first: (1, 1) → (11, 21) → (22, 63).
    const Vec2 scaledThenMoved = PointApplyAffineTransform(p, AffineTransformConcat(scale, move));
    EXPECT_EQ(scaledThenMoved, Vec2(12, 23));
    const Vec2 movedThenScaled = PointApplyAffineTransform(p, AffineTransformConcat(move, scale));
    EXPECT_EQ(movedThenScaled, Vec2(22, 63));
}

TEST(AffineTransform, InvertUndoesAndZeroGivesNonFinite)
{
    const AffineTransform t = AffineTransformMake(2, 1, -1, 3, 5, -7);
    const AffineTransform inv = AffineTransformInvert(t);
    const AffineTransform id = AffineTransformConcat(t, inv);
    EXPECT_NEAR(id.a, 1, 1e-6f);
    EXPECT_NEAR(id.b, 0, 1e-6f);
    EXPECT_NEAR(id.c, 0, 1e-6f);
    EXPECT_NEAR(id.d, 1, 1e-6f);
    EXPECT_NEAR(id.tx, 0, 1e-5f);
    EXPECT_NEAR(id.ty, 0, 1e-5f);

    // An all-zero transform has determinant 0; the expectations show its inverse comes back
    // non-finite rather than as an error.
    const AffineTransform zero = AffineTransformInvert(AffineTransformMake(0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(std::isfinite(zero.a));
    EXPECT_FALSE(std::isfinite(zero.tx));
}

TEST(AffineTransform, PointIsComputedInDoublePrecision)
{
    // In float, 16777216 + 1 - 16777216 loses the 1; in double it survives.
    const AffineTransform t = AffineTransformMake(1, 0, 1, 1, -16777216.0f, 0);
    // x' = a·x + c·y + tx = 1 + 16777216 − 16777216. 16777217 has no float form, so only a double
    // sum keeps the 1.
    const Vec2 p = PointApplyAffineTransform(Vec2(1, 16777216.0f), t);
    EXPECT_EQ(p.x, 1.0f);
}

TEST(AffineTransform, GLMatrixRoundTrip)
{
    const AffineTransform t = AffineTransformMake(1, 2, 3, 4, 5, 6);
    float m[16];
    for (float& f : m)
        f = 99;
    CGAffineToGL(t, m);
    // The layout is column-major: a and b fill the first column, c and d the second, tx and ty sit
    // at 12 and 13, and the two lower diagonal entries are 1.
    const float expected[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;
    AffineTransform back{};
    GLToCGAffine(m, &back);
    EXPECT_TRUE(AffineTransformEqualToTransform(back, t));

    // The GL form transforms points the same way.
    const Mat4 mat(m);
    const Vec2 viaMat = PointApplyTransform(Vec2(7, -3), mat);
    const Vec2 viaAffine = PointApplyAffineTransform(Vec2(7, -3), t);
    EXPECT_EQ(viaMat, viaAffine);
}

TEST(AffineTransform, RectApplyGivesTheBoundingBox)
{
    struct Case
    {
        AffineTransform t;
        Rect in;
        Rect out;
    };
    // The quarter turn maps (x, y) to (−y, x), so the corners of (0, 0, 2, 1) land at (0, 0), (0,
    // 2), (−1, 0) and (−1, 2), boxed as (−1, 0, 1, 2). The mirror maps x to 10 − 2x, turning 1..3
    // into 8..4, so its box starts at 4 with width 4.
    const std::vector<Case> cases = {
        {AffineTransform::IDENTITY, Rect(1, 2, 3, 4), Rect(1, 2, 3, 4)},
        {AffineTransformMake(0, 1, -1, 0, 0, 0), Rect(0, 0, 2, 1), Rect(-1, 0, 1, 2)}, // quarter turn
        {AffineTransformMake(-2, 0, 0, 1, 10, 0), Rect(1, 1, 2, 2), Rect(4, 1, 4, 2)}, // mirrored and scaled
    };
    for (const Case& c : cases)
    {
        const Rect r = RectApplyAffineTransform(c.in, c.t);
        EXPECT_TRUE(rectIs(r, c.out.origin.x, c.out.origin.y, c.out.size.width, c.out.size.height));
        float gl[16];
        CGAffineToGL(c.t, gl);
        // The Mat4 path must give the same box from the GL form of the same transform.
        const Rect viaMat = RectApplyTransform(c.in, Mat4(gl));
        EXPECT_TRUE(rectIs(viaMat, c.out.origin.x, c.out.origin.y, c.out.size.width, c.out.size.height));
    }
}
