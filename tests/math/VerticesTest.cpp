/*
 * Tests the routine that widens a polyline into two side vertices per point, written into an
 * output array as a strip, and the helper that intersects two lines by parameter. Output buffers
 * are prefilled with a sentinel so the tests can see which slots were written. An optional list
 * seeds earlier pairs for the offset case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Vertices.h"
#include "core/math/Vec2.h"

using namespace tessera;

namespace {

// No expected vertex uses this value, so any slot still holding it was not written.
const Vec2 kUntouched(-999, -999);

::testing::AssertionResult stripIs(const std::vector<Vec2>& actual, const std::vector<Vec2>& expected)
{
    // Each coordinate is compared with an absolute tolerance of 1e-5, and the first differing
    // vertex is reported.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.size() << " vs " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::fabs(actual[i].x - expected[i].x) > 1e-5f || std::fabs(actual[i].y - expected[i].y) > 1e-5f)
            return ::testing::AssertionFailure()
                   << "vertex " << i << ": expected (" << expected[i].x << ", " << expected[i].y << "), got ("
                   << actual[i].x << ", " << actual[i].y << ")";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(LineToPolygon, Strips)
{
    struct Case
    {
        const char* name;
        std::vector<Vec2> points;
        float stroke;
        unsigned offset, count;
        std::vector<Vec2> expected;
        // Pairs already in the output before the call; they are copied to the start of the buffer.
        std::vector<Vec2> before = {};
    };
    const Vec2 U = kUntouched;
    // A half-stroke of 1 along a 45-degree direction moves sqrt(0.5) ≈ 0.7071 on each axis.
    const float h = std::sqrt(0.5f);
    // Stroke 2 puts each side vertex 1 unit from its point, so the segment (0,0)-(4,0) gives
    // (0,-1), (0,1), (4,-1) and (4,1).
    const std::vector<Case> cases = {
        {"single point writes nothing", {Vec2(3, 3)}, 2, 0, 1, {U, U}},
        {"no points", {Vec2(3, 3)}, 2, 0, 0, {U, U}},
        {"one segment", {Vec2(0, 0), Vec2(4, 0)}, 2, 0, 2, {Vec2(0, -1), Vec2(0, 1), Vec2(4, -1), Vec2(4, 1)}},
        // The middle pair comes out reversed and the repair pass swaps it back.
        {"straight polyline",
         {Vec2(0, 0), Vec2(1, 0), Vec2(2, 0)},
         2,
         0,
         3,
         {Vec2(0, -1), Vec2(0, 1), Vec2(1, -1), Vec2(1, 1), Vec2(2, -1), Vec2(2, 1)}},
        // A right angle (90 degrees, between 70 and 170) takes the bisector itself.
        {"right angle",
         {Vec2(0, 0), Vec2(2, 0), Vec2(2, 2)},
         2,
         0,
         3,
         {Vec2(0, -1), Vec2(0, 1), Vec2(2 + h, -h), Vec2(2 - h, h), Vec2(3, 2), Vec2(1, 2)}},
        // A sharp turn (about 11 degrees) takes the bisector's normal.
        {"hairpin", {Vec2(0, 0), Vec2(10, 0), Vec2(0, 2)}, 2, 0, 3, {}},
        // With an offset only the later points are computed, and the repair starts
        // one pair earlier so the new pairs join the ones already there.
        {"offset",
         {Vec2(0, 0), Vec2(1, 0), Vec2(2, 0)},
         2,
         1,
         2,
         {Vec2(0, -1), Vec2(0, 1), Vec2(1, -1), Vec2(1, 1), Vec2(2, -1), Vec2(2, 1)},
         {Vec2(0, -1), Vec2(0, 1)}},
    };
    for (const Case& c : cases)
    {
        // The buffer has two slots for each point, or for each of offset + count if that is
        // larger, and all start as the sentinel. This is how the single-point and no-point cases
        // show that nothing was written.
        std::vector<Vec2> out(2 * std::max<size_t>(c.points.size(), c.offset + c.count), kUntouched);
        std::copy(c.before.begin(), c.before.end(), out.begin());
        ccVertexLineToPolygon(c.points.data(), c.stroke, out.data(), c.offset, c.count);
        if (c.expected.empty())
        {
            // Every side vertex lies half the stroke from its point.
            for (size_t i = 0; i < c.points.size(); ++i)
            {
                EXPECT_NEAR(out[2 * i].distance(c.points[i]), c.stroke / 2, 1e-5f) << c.name << " point " << i;
                EXPECT_NEAR(out[2 * i + 1].distance(c.points[i]), c.stroke / 2, 1e-5f) << c.name << " point " << i;
            }
            // out[2] and out[3] are the pair at the turning point (10,0). The line joining them
            // must be perpendicular to the sum of the unit vectors toward the neighbours (0,0) and
            // (0,2).
            const Vec2 v = out[3] - out[2];
            const Vec2 bisector = Vec2(-10, 0).getNormalized() + Vec2(-10, 2).getNormalized();
            EXPECT_NEAR(v.dot(bisector), 0, 1e-4f) << c.name << ": perpendicular to the bisector";
            continue;
        }
        EXPECT_TRUE(stripIs(out, c.expected)) << c.name;
    }
}

TEST(LineToPolygon, IntersectParameter)
{
    struct Case
    {
        float ax, ay, bx, by, cx, cy, dx, dy;
        bool ok;
        float t;
    };
    // t runs along AB. In the first case AB goes from x = 0 to 4 and CD is the line x = 1, so t =
    // 0.25. In the second case CD is y = 3 on an AB of length 2, so t = 1.5.
    const std::vector<Case> cases = {
        {0, 0, 4, 0, 1, -1, 1, 1, true, 0.25f}, {0, 0, 0, 2, -1, 3, 1, 3, true, 1.5f}, // beyond B
        {1, 1, 3, 3, 1, 3, 3, 1, true, 0.5f},                                          // rotated frame
        {0, 0, 4, 0, 0, 1, 4, 1, false, 0},                                            // parallel
        {2, 2, 2, 2, 0, 0, 1, 1, false, 0},                                            // A equals B
        {0, 0, 1, 0, 5, 5, 5, 5, false, 0},                                            // C equals D
    };
    for (const Case& c : cases)
    {
        // The -42 sentinel must survive every failing case.
        float t = -42;
        EXPECT_EQ(ccVertexLineIntersect(c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy, &t), c.ok);
        if (c.ok)
        {
            EXPECT_NEAR(t, c.t, 1e-6f);
        }
        else
        {
            EXPECT_EQ(t, -42);
        }
    }
}
