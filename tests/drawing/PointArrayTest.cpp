/*
 * Checks PointArray's clamped indexing, its reverse and clone copies, and ccCardinalSplineAt. Each
 * PointArray test holds a PoolDrain, which clears the current autorelease pool when the test
 * returns and so drops the arrays the pool holds.
 */
#include <gtest/gtest.h>
#include <climits>

#include "core/AutoreleasePool.h"
#include "effects/PointArray.h"

using namespace tessera;

namespace {

// Declared first in each test, so its destructor runs after the test's last use of any array.
struct PoolDrain
{
    ~PoolDrain() { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

} // namespace

TEST(PointArray, IndicesClampIntoTheArray)
{
    PoolDrain drain;
    PointArray* array = PointArray::create(4);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(array->getControlPointAtIndex(0), Vec2::ZERO) << "an empty array has no point to give";
    array->addControlPoint(Vec2(1, 2));
    array->addControlPoint(Vec2(3, 4));
    array->addControlPoint(Vec2(5, 6));
    EXPECT_EQ(array->count(), 3);
    EXPECT_EQ(array->getControlPointAtIndex(-1), Vec2(1, 2)) << "negative: the first point";
    EXPECT_EQ(array->getControlPointAtIndex(1), Vec2(3, 4));
    EXPECT_EQ(array->getControlPointAtIndex(3), Vec2(5, 6)) << "past the end: the last point";
    // SSIZE_MAX clamps just as 3 does, to index count() - 1.
    EXPECT_EQ(array->getControlPointAtIndex(SSIZE_MAX), Vec2(5, 6));
    EXPECT_NE(PointArray::create(-5), nullptr) << "a negative reservation is no reservation";
}

TEST(PointArray, ReverseAndCloneAreNewIndependentArrays)
{
    PoolDrain drain;
    PointArray* array = PointArray::create(2);
    array->addControlPoint(Vec2(1, 1));
    array->addControlPoint(Vec2(2, 2));
    array->addControlPoint(Vec2(3, 3));

    PointArray* reversed = array->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getControlPoints(), (std::vector<Vec2>{Vec2(3, 3), Vec2(2, 2), Vec2(1, 1)}));
    EXPECT_EQ(reversed->getReferenceCount(), 1u) << "autoreleased, owned by the pool";

    PointArray* copy = array->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, array);
    copy->addControlPoint(Vec2(9, 9));
    EXPECT_EQ(array->count(), 3) << "the copy's points are its own";
    EXPECT_EQ(copy->count(), 4);
    EXPECT_EQ(array->getControlPoints(), (std::vector<Vec2>{Vec2(1, 1), Vec2(2, 2), Vec2(3, 3)}));
}

TEST(PointArray, CardinalSplineSegments)
{
    const Vec2 p0(0, 0), p1(10, 0), p2(20, 10), p3(30, 10);
    // Whatever the tension, t 0 gives p1 and t 1 gives p2.
    EXPECT_EQ(ccCardinalSplineAt(p0, p1, p2, p3, 0.5f, 0), p1);
    EXPECT_EQ(ccCardinalSplineAt(p0, p1, p2, p3, 0.5f, 1), p2);
    // Tension 1: the segment is the straight line between p1 and p2.
    const Vec2 middle = ccCardinalSplineAt(Vec2(-50, 80), p1, p2, Vec2(90, -40), 1.0f, 0.5f);
    // Tension 1 zeroes the tangents, so t 0.5 is the midpoint of (10, 0) and (20, 10).
    EXPECT_FLOAT_EQ(middle.x, 15);
    EXPECT_FLOAT_EQ(middle.y, 5);
    // Tension 0 over evenly spaced collinear points moves evenly; 0.5 eases in.
    const Vec2 even = ccCardinalSplineAt(Vec2(0, 0), Vec2(1, 0), Vec2(2, 0), Vec2(3, 0), 0.0f, 0.25f);
    // The expected values fit a Hermite segment from p1 to p2 with tangents (1 - tension) / 2 x
    // (p2 - p0). Tension 0 gives tangents of 1, equal to the spacing, so x = 1 + 0.25. Tension 0.5
    // halves them: 0.84375 + 0.0703125 + 0.3125 - 0.0234375 = 1.203125.
    EXPECT_FLOAT_EQ(even.x, 1.25f);
    const Vec2 eased = ccCardinalSplineAt(Vec2(0, 0), Vec2(1, 0), Vec2(2, 0), Vec2(3, 0), 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(eased.x, 1.203125f);
}
