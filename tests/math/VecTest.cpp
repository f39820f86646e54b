/*
 * Pins down edge behaviour of the 2D, 3D and 4D vector types. It covers normalisation of zero,
 * unit and tiny vectors, the absolute epsilon in equals, rotation about a pivot, line and segment
 * intersection, colour unpacking and the named constants. Most tests run a table of cases in one
 * loop and stream the input into the failure message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/math/MathBase.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"

using namespace tessera;

TEST(Vec2, NormalizeLeavesZeroAndUnitVectorsAlone)
{
    struct Case
    {
        Vec2 in;
        Vec2 out;
    };
    // (0.6, 0.8) has a float length of exactly 1 and must keep its exact bits.
    const std::vector<Case> cases = {
        {Vec2(0, 0), Vec2(0, 0)},   {Vec2(0.6f, 0.8f), Vec2(0.6f, 0.8f)}, {Vec2(3, 4), Vec2(0.6f, 0.8f)},
        {Vec2(0, -7), Vec2(0, -1)}, {Vec2(1e-38f, 0), Vec2(1e-38f, 0)},
    };
    for (const Case& c : cases)
    {
        Vec2 v(c.in);
        v.normalize();
        // memcmp compares raw bytes, so a one-ulp change or a zero of flipped sign fails here even
        // where a float comparison would pass.
        EXPECT_EQ(std::memcmp(&v, &c.out, sizeof(v)), 0) << c.in.x << "," << c.in.y << " -> " << v.x << "," << v.y;
        const Vec2 n = c.in.getNormalized();
        EXPECT_EQ(std::memcmp(&n, &c.out, sizeof(n)), 0);
    }

    // Vec3 gets the same zero and 3-4-5 checks.
    Vec3 z(0, 0, 0);
    z.normalize();
    EXPECT_EQ(z, Vec3(0, 0, 0));
    Vec3 v3(0, 3, 4);
    v3.normalize();
    EXPECT_FLOAT_EQ(v3.y, 0.6f);
    EXPECT_FLOAT_EQ(v3.z, 0.8f);
}

TEST(Vec2, EqualsUsesAnAbsoluteEpsilon)
{
    const float half = 0.5f;
    // Floats in [0.5,1) are spaced 2^-24 (about 6e-8) apart, and in [1,2) 2^-23 (about 1.2e-7).
    // Together the first two checks place MATH_FLOAT_EPSILON above the first spacing and no larger
    // than the second.
    const float nextHalf = std::nextafter(half, 1.0f);
    EXPECT_TRUE(Vec2(half, half).equals(Vec2(nextHalf, half))) << "one ulp near 0.5 is within the epsilon";
    EXPECT_FALSE(Vec2(1, 1).equals(Vec2(std::nextafter(1.0f, 2.0f), 1)))
        << "from magnitude 1 up neighbouring floats already differ by the epsilon";
    // A difference of exactly the epsilon counts as unequal, so the comparison is strict.
    EXPECT_FALSE(Vec2(0, 0).equals(Vec2(0, MATH_FLOAT_EPSILON)));
    EXPECT_TRUE(Vec2(0, 0).equals(Vec2(0, MATH_FLOAT_EPSILON * 0.99f)));
}

TEST(Vec2, RotateByAngleTurnsCounterClockwiseAboutThePivot)
{
    struct Case
    {
        Vec2 p, pivot;
        float angle;
        Vec2 expected;
    };
    // The offset (1,0) from pivot (1,1) turned by pi gives (-1,0), landing at (0,1). The offset
    // (2,0) from pivot (1,2) turned by -pi/2 gives (0,-2), landing at (1,0).
    const std::vector<Case> cases = {
        {Vec2(1, 0), Vec2(0, 0), MATH_PIOVER2, Vec2(0, 1)},
        {Vec2(2, 1), Vec2(1, 1), MATH_PI, Vec2(0, 1)},
        {Vec2(5, 5), Vec2(5, 5), 1.0f, Vec2(5, 5)},
        {Vec2(3, 2), Vec2(1, 2), -MATH_PIOVER2, Vec2(1, 0)},
    };
    for (const Case& c : cases)
    {
        const Vec2 r = c.p.rotateByAngle(c.pivot, c.angle);
        EXPECT_NEAR(r.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-6f);
    }
}

TEST(Vec2, IsLineIntersect)
{
    struct Case
    {
        const char* name;
        Vec2 a, b, c, d;
        bool result;
        float s, t;
    };
    // s and t are parameters along AB and CD. In the second case the lines meet at x = 3, three
    // lengths of AB from A and halfway along CD, so the lines intersect even though the segments
    // do not. Parallel, coincident and zero-length lines all give false.
    const std::vector<Case> cases = {
        {"crossing segments", Vec2(0, 0), Vec2(2, 2), Vec2(0, 2), Vec2(2, 0), true, 0.5f, 0.5f},
        {"lines crossing beyond the segments", Vec2(0, 0), Vec2(1, 0), Vec2(3, -1), Vec2(3, 1), true, 3.0f, 0.5f},
        {"parallel", Vec2(0, 0), Vec2(1, 1), Vec2(0, 1), Vec2(1, 2), false, 0, 0},
        {"coincident", Vec2(0, 0), Vec2(1, 1), Vec2(2, 2), Vec2(3, 3), false, 0, 0},
        {"degenerate first line", Vec2(1, 1), Vec2(1, 1), Vec2(0, 2), Vec2(2, 0), false, 0, 0},
        {"degenerate second line", Vec2(0, 0), Vec2(2, 2), Vec2(4, 4), Vec2(4, 4), false, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The -99 sentinels show whether the outputs were written.
        float s = -99, t = -99;
        EXPECT_EQ(Vec2::isLineIntersect(c.a, c.b, c.c, c.d, &s, &t), c.result) << c.name;
        if (c.result)
        {
            EXPECT_FLOAT_EQ(s, c.s) << c.name;
            EXPECT_FLOAT_EQ(t, c.t) << c.name;
        }
        else
        {
            EXPECT_EQ(s, -99) << c.name << ": S is not written on failure";
            EXPECT_EQ(t, -99) << c.name;
        }
    }
    float onlyT = -1;
    // A null S pointer is accepted, and T is still written.
    EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 2), Vec2(0, 2), Vec2(2, 0), nullptr, &onlyT));
    EXPECT_FLOAT_EQ(onlyT, 0.5f);
    EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 2), Vec2(0, 2), Vec2(2, 0)));
    EXPECT_TRUE(Vec2::isSegmentIntersect(Vec2(0, 0), Vec2(2, 2), Vec2(0, 2), Vec2(2, 0)));
    // These are the lines from the "beyond the segments" case: they meet at s = 3, outside AB, so
    // the segments do not intersect.
    EXPECT_FALSE(Vec2::isSegmentIntersect(Vec2(0, 0), Vec2(1, 0), Vec2(3, -1), Vec2(3, 1)));
    const Vec2 x = Vec2::getIntersectPoint(Vec2(0, 0), Vec2(2, 2), Vec2(0, 2), Vec2(2, 0));
    EXPECT_EQ(x, Vec2(1, 1));
}

TEST(Vec3, FromColorReadsRgbAndVec4ReadsRgba)
{
    // Read as 0xRRGGBB: red 255 becomes 1, green 128 becomes 128/255 and blue 0 stays 0. Vec3
    // ignores the top byte, while Vec4 reads 0xRRGGBBAA, so 0x40 gives alpha 64/255.
    const Vec3 rgb = Vec3::fromColor(0xFF8000);
    EXPECT_EQ(rgb, Vec3(1, 128 / 255.0f, 0));
    const Vec3 ignoresTopByte = Vec3::fromColor(0x12FF8000);
    EXPECT_EQ(ignoresTopByte, rgb);
    const Vec4 rgba = Vec4::fromColor(0xFF800040);
    EXPECT_EQ(rgba, Vec4(1, 128 / 255.0f, 0, 64 / 255.0f));
}

TEST(Vec2, Constants)
{
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE, Vec2(0.5f, 0.5f));
    // The anchors put y up, so top-left is (0,1) and middle-bottom has y = 0.
    EXPECT_EQ(Vec2::ANCHOR_TOP_LEFT, Vec2(0, 1));
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE_RIGHT, Vec2(1, 0.5f));
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE_LEFT, Vec2(0, 0.5f));
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE_TOP, Vec2(0.5f, 1));
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE_BOTTOM, Vec2(0.5f, 0));
    EXPECT_EQ(Vec2::ONE, Vec2(1, 1));
    EXPECT_EQ(Vec3::UNIT_Y, Vec3(0, 1, 0));
}
