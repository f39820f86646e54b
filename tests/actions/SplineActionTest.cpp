/*
 * Tests the spline actions, which move a node along the control points of a PointArray. The To
 * forms take absolute points and a tension; the By forms take points relative to the start
 * position; the CatmullRom forms use tension 0.5. Most tests call update directly with normalized
 * times on nodes that are not on a stage, checking paths, clones, reversed point arrays, short
 * paths, out-of-range times and a default-constructed action. The last test runs splines beside
 * other moves through the fixture. Tests without the fixture clear the current autorelease pool at
 * the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "ActionTestSupport.h"
#include "effects/ActionSpline.h"
#include "effects/ActionTransform.h"
#include "effects/PointArray.h"

using namespace tessera;
using namespace action_test;

namespace {

PointArray* points(const std::vector<Vec2>& list)
{
    // The capacity is set to the list size, and the points are appended in order.
    PointArray* array = PointArray::create(static_cast<ssize_t>(list.size()));
    for (const Vec2& p : list)
        array->addControlPoint(p);
    return array;
}

// A null array reads as empty, so it can still be compared with an expected vector.
std::vector<Vec2> pointsOf(const PointArray* array) { return array ? array->getControlPoints() : std::vector<Vec2>(); }

struct SplineCase
{
    const char* label;
    Vec2 start;
    std::function<CardinalSplineTo*()> make;
    // Pairs of a normalized time and the position expected right after update(time).
    std::vector<std::pair<float, Vec2>> positionAt;
};

} // namespace

TEST(SplineActions, PathsAndReverses)
{
    // With n points each segment takes 1/(n - 1) of the time, so with three points the middle
    // point is reached at t = 0.5. Tension 1 makes the segments straight, so t = 0.25 is the
    // midpoint (50, 0) of the first segment. For a By spline the points are added to the start:
    // (100, 0) from (10, 20) is (110, 20).
    const SplineCase cases[] = {
        {"CardinalSplineTo passes its points: (100, 0) at half time, the last point at 1",
         Vec2(7, 7),
         [] {
             return CardinalSplineTo::create(1, points({{0, 0}, {100, 0}, {100, 100}}), 0);
         },
         {{0, Vec2(0, 0)}, {0.5f, Vec2(100, 0)}, {1, Vec2(100, 100)}}},
        {"tension 1 makes each segment straight",
         Vec2(0, 0),
         [] {
             return CardinalSplineTo::create(1, points({{0, 0}, {100, 0}, {100, 100}}), 1);
         },
         {{0.25f, Vec2(50, 0)}, {0.75f, Vec2(100, 50)}}},
        {"CatmullRomTo curves with tension 0.5",
         Vec2(0, 0),
         [] {
             return CatmullRomTo::create(1, points({{0, 0}, {100, 0}, {100, 100}}));
         },
         {{0.25f, Vec2(50, -3.125f)}, {0.75f, Vec2(103.125f, 50)}}},
        {"CardinalSplineTo reversed runs through the points backwards",
         Vec2(0, 0),
         [] {
             return CardinalSplineTo::create(1, points({{0, 0}, {100, 0}, {100, 100}}), 1)->reverse();
         },
         {{0, Vec2(100, 100)}, {0.25f, Vec2(100, 50)}, {1, Vec2(0, 0)}}},
        {"CardinalSplineBy adds the start position",
         Vec2(10, 20),
         [] {
             return CardinalSplineBy::create(1, points({{0, 0}, {100, 0}, {100, 100}}), 1);
         },
         {{0.5f, Vec2(110, 20)}, {1, Vec2(110, 120)}}},
        {"CatmullRomBy from (10, 10) ends at (110, 10)",
         Vec2(10, 10),
         [] {
             return CatmullRomBy::create(1, points({{0, 0}, {50, 50}, {100, 0}}));
         },
         {{0.5f, Vec2(60, 60)}, {1, Vec2(110, 10)}}},
        {"its reverse from (110, 10) ends at (10, 10) through (60, 60)",
         Vec2(110, 10),
         [] {
             return CatmullRomBy::create(1, points({{0, 0}, {50, 50}, {100, 0}}))->reverse();
         },
         {{0.5f, Vec2(60, 60)}, {1, Vec2(10, 10)}}},
        {"CardinalSplineBy reversed retraces a longer path",
         Vec2(0, 0),
         [] {
             // Duration 2 leaves these numbers unchanged because update takes normalized time. The
             // source steps (10, 0), (0, 10) and (20, 0) are retraced negated and in reverse
             // order, giving (-20, 0), (-20, -10) and (-30, -10) at each third.
             return CardinalSplineBy::create(2, points({{0, 0}, {10, 0}, {10, 10}, {30, 10}}), 1)->reverse();
         },
         {{0, Vec2(0, 0)}, {1.0f / 3, Vec2(-20, 0)}, {2.0f / 3, Vec2(-20, -10)}, {1, Vec2(-30, -10)}}},
    };
    for (const SplineCase& c : cases)
    {
        for (bool useClone : {false, true})
        {
            SCOPED_TRACE(std::string(c.label) + (useClone ? " (clone)" : ""));
            // Each pass builds a fresh action, so the clone pass never copies an action that has
            // already been started.
            CardinalSplineTo* spline = c.make();
            ASSERT_NE(spline, nullptr);
            if (useClone)
            {
                // A clone keeps the dynamic type and holds its own copy of the point array, with
                // equal contents.
                CardinalSplineTo* copy = spline->clone();
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(typeid(*copy), typeid(*spline));
                EXPECT_NE(copy->getPoints(), spline->getPoints()) << "a copy of the points";
                EXPECT_EQ(pointsOf(copy->getPoints()), pointsOf(spline->getPoints()));
                spline = copy;
            }
            Node* node = Node::create();
            node->setPosition(c.start);
            // The start position is read here; By splines add their relative points to it.
            spline->startWithTarget(node);
            for (const auto& [time, position] : c.positionAt)
            {
                spline->update(time);
                EXPECT_NEAR(node->getPosition().x, position.x, 1e-3f) << "at t = " << time;
                EXPECT_NEAR(node->getPosition().y, position.y, 1e-3f) << "at t = " << time;
            }
        }
    }
    // Clears the current autorelease pool, because no fixture does it for these tests.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(SplineActions, ReversedPointArrays)
{
    struct Case
    {
        const char* label;
        std::vector<Vec2> source;
        std::vector<Vec2> reversedTo; // CardinalSplineTo / CatmullRomTo
        std::vector<Vec2> reversedBy; // CardinalSplineBy / CatmullRomBy
    };
    // reversedTo is the source in reverse order. reversedBy starts at the first source point
    // negated, then adds the source steps negated and in reverse order. For {5,5},{10,0} the step
    // (5,-5) becomes (-5,5), giving (-5,-5) then (-10,0). For three points the steps (50,50) and
    // (50,-50) give (0,0), (-50,50), (-100,0).
    const Case cases[] = {
        {"three points", {{0, 0}, {50, 50}, {100, 0}}, {{100, 0}, {50, 50}, {0, 0}}, {{0, 0}, {-50, 50}, {-100, 0}}},
        {"a first point off the origin stays a point, not a step",
         {{5, 5}, {10, 0}},
         {{10, 0}, {5, 5}},
         {{-5, -5}, {-10, 0}}},
        {"one point", {{7, 3}}, {{7, 3}}, {{-7, -3}}},
        {"no points", {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        PointArray* array = PointArray::create(4);
        for (const Vec2& p : c.source)
            array->addControlPoint(p);
        // One array feeds all four reverses; the last check in the loop confirms that none of them
        // changed it.
        CardinalSplineTo* to = CardinalSplineTo::create(1, array, 0.2f)->reverse();
        CardinalSplineBy* by = CardinalSplineBy::create(1, array, 0.2f)->reverse();
        CatmullRomTo* romTo = CatmullRomTo::create(1, array)->reverse();
        CatmullRomBy* romBy = CatmullRomBy::create(1, array)->reverse();
        ASSERT_TRUE(to && by && romTo && romBy);
        EXPECT_EQ(pointsOf(to->getPoints()), c.reversedTo);
        EXPECT_EQ(pointsOf(romTo->getPoints()), c.reversedTo);
        EXPECT_EQ(pointsOf(by->getPoints()), c.reversedBy);
        EXPECT_EQ(pointsOf(romBy->getPoints()), c.reversedBy);
        // The reversed CatmullRom actions keep their own type rather than becoming the
        // CardinalSpline base type.
        EXPECT_EQ(typeid(*romTo), typeid(CatmullRomTo));
        EXPECT_EQ(typeid(*romBy), typeid(CatmullRomBy));
        EXPECT_EQ(pointsOf(array), c.source) << "the source array is left alone";
    }
    // Indices are clamped: below 0 reads the first point and past the end reads the last. An empty
    // array reads Vec2::ZERO.
    EXPECT_EQ(PointArray::create(0)->getControlPointAtIndex(3), Vec2::ZERO);
    PointArray* three = points({{1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(three->getControlPointAtIndex(-1), Vec2(1, 1));
    EXPECT_EQ(three->getControlPointAtIndex(3), Vec2(3, 3));
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(SplineActions, FewerThanTwoPointsMoveNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero points and one point, each run as a To spline and as a By spline, which adds points to
    // the start.
    const std::vector<std::vector<Vec2>> shortPaths = {{}, {Vec2(40, 40)}};
    for (const std::vector<Vec2>& list : shortPaths)
    {
        SCOPED_TRACE(list.size());
        for (bool relative : {false, true})
        {
            Node* node = Node::create();
            node->setPosition(5, 6);
            CardinalSplineTo* spline =
                relative ? CardinalSplineBy::create(1, points(list), 0) : CardinalSplineTo::create(1, points(list), 0);
            spline->startWithTarget(node);
            // Includes times past both ends and NaN; none of them may move the node.
            for (float t : {0.0f, 0.5f, 1.0f, 2.0f, -1.0f, nan})
                spline->update(t);
            EXPECT_EQ(node->getPosition(), Vec2(5, 6));
            // Points added while it runs change nothing until the next start.
            spline->getPoints()->addControlPoint(Vec2(1, 1));
            spline->getPoints()->addControlPoint(Vec2(2, 2));
            spline->update(0.5f);
            EXPECT_EQ(node->getPosition(), Vec2(5, 6));
        }
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(SplineActions, OutsideTimesAndMissingPoints)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Node* node = Node::create();
    CardinalSplineTo* spline = CardinalSplineTo::create(1, points({{0, 0}, {100, 0}, {100, 100}}), 0.5f);
    spline->startWithTarget(node);
    // Large finite times clamp to the nearest end of the path. Infinity and NaN leave the node at
    // the first point (0, 0). Every result must be finite.
    const std::pair<float, Vec2> cases[] = {
        {1e30f, Vec2(100, 100)}, {-1e30f, Vec2(0, 0)}, {inf, Vec2(0, 0)}, {nan, Vec2(0, 0)}, {4.0f, Vec2(100, 100)}};
    for (const auto& [time, position] : cases)
    {
        // The node is reset and the action restarted for each time, so the reset becomes the new
        // start and is not taken as a move made beside the spline.
        node->setPosition(0, 0);
        spline->startWithTarget(node);
        spline->update(time);
        EXPECT_TRUE(std::isfinite(node->getPosition().x) && std::isfinite(node->getPosition().y)) << time;
        EXPECT_NEAR(node->getPosition().x, position.x, 1e-3f) << time;
        EXPECT_NEAR(node->getPosition().y, position.y, 1e-3f) << time;
    }

    // Points added after the start are read through the clamped index.
    spline->getPoints()->addControlPoint(Vec2(0, 100));
    spline->update(0.9f);
    EXPECT_TRUE(std::isfinite(node->getPosition().x));

    // Made by a script: no points, no target; updatePosition without a target.
    auto* bare = new CardinalSplineBy();
    EXPECT_EQ(bare->getPoints(), nullptr);
    // Called with no target; the test only requires that it returns.
    bare->updatePosition(Vec2(1, 1));
    bare->startWithTarget(node);
    node->setPosition(3, 4);
    bare->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
    EXPECT_EQ(bare->clone(), nullptr);
    EXPECT_EQ(bare->reverse(), nullptr);
    // Null points make initWithDuration return false and log exactly this one line, which
    // captureLog collects.
    std::string printed = captureLog([&] { EXPECT_FALSE(bare->initWithDuration(1, nullptr, 0)); });
    EXPECT_EQ(printed, "CardinalSplineTo::initWithDuration error: points is nullptr!\n");
    // The object was made with new rather than create, so it is released by hand.
    bare->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(ActionTest, SplinesStackWithOtherMoves)
{
    // A move running beside the spline shifts the rest of the path, also
    // after the move has ended.
    Node* node = stageNode();
    node->runAction(CardinalSplineTo::create(1, points({{0, 0}, {100, 0}}), 1));
    node->runAction(MoveBy::create(0.5f, Vec2(0, 50)));
    // After 40 frames the 0.5 s move has ended but the 1 s spline has not, as the running counts
    // show. The spline then keeps the move's y of 50 all the way to its end at x = 100.
    frames(40);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    EXPECT_NEAR(node->getPosition().y, 50, 1e-3f);
    frames(40);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_NEAR(node->getPosition().x, 100, 1e-3f);
    EXPECT_NEAR(node->getPosition().y, 50, 1e-3f);

    // A move by hand half way is kept to the end, for relative paths too.
    for (bool relative : {false, true})
    {
        SCOPED_TRACE(relative ? "CatmullRomBy" : "CatmullRomTo");
        node->setPosition(0, 0);
        PointArray* path = points({{0, 0}, {50, 50}, {100, 0}});
        // Both branches are cast to Action* so that the conditional has a single type.
        node->runAction(relative ? static_cast<Action*>(CatmullRomBy::create(1, path))
                                 : static_cast<Action*>(CatmullRomTo::create(1, path)));
        frames(30);
        node->setPosition(node->getPosition() + Vec2(0, -30));
        frames(40);
        // The path ends at (100, 0); the -30 hand move in y is carried to the end for both forms.
        EXPECT_NEAR(node->getPosition().x, 100, 1e-3f);
        EXPECT_NEAR(node->getPosition().y, -30, 1e-3f);
    }
}
