/*
 * Tests the transform actions (move, jump, Bezier, rotate, scale and skew) by their values.
 * runCases builds each action from a table, starts it and then a clone on a fresh unstaged Node,
 * calls update with normalized times and compares the property chosen by Read. The fixture tests
 * at the end run actions through frames. They check that moves running together add up, that a
 * move made by hand while an action runs is kept, and that an action run a second time starts from
 * the node's current state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "effects/ActionTransform.h"

using namespace tessera;
using namespace action_test;

namespace {

// The node property a case reads after each update.
enum class Read
{
    POSITION, // x, y, z
    ROTATION, // rotation skew x, y
    ROTATION_3D,
    SCALE, // x, y, z
    SKEW,  // x, y
};

// Returns the chosen property as a flat list so that every case compares the same way; ROTATION
// reads the two rotation skews.
std::vector<float> read(const Node* node, Read what)
{
    switch (what)
    {
    case Read::POSITION:
        return {node->getPosition3D().x, node->getPosition3D().y, node->getPosition3D().z};
    case Read::ROTATION:
        return {node->getRotationSkewX(), node->getRotationSkewY()};
    case Read::ROTATION_3D:
        return {node->getRotation3D().x, node->getRotation3D().y, node->getRotation3D().z};
    case Read::SCALE:
        return {node->getScaleX(), node->getScaleY(), node->getScaleZ()};
    case Read::SKEW:
        return {node->getSkewX(), node->getSkewY()};
    }
    // Only reached for a value outside the enumerators; the size assertion in runCases then fails.
    return {};
}

// Joins the values with ", " inside parentheses, for failure messages.
std::string show(const std::vector<float>& values)
{
    std::string out;
    for (float v : values)
        out += (out.empty() ? "" : ", ") + formatTime(v);
    return "(" + out + ")";
}

struct Expect
{
    // A normalized time passed straight to update, not seconds.
    float time;
    std::vector<float> values;
};

struct TransformCase
{
    const char* label;
    // Puts the fresh node in its start state before startWithTarget reads it.
    std::function<void(Node*)> setUp;
    std::function<ActionInterval*()> make;
    Read what;
    std::vector<Expect> expected;
};

// Starts the action (and separately its clone) on a fresh node and compares
// the property after each update, within float rounding.
void runCases(const std::vector<TransformCase>& cases)
{
    for (const TransformCase& c : cases)
    {
        for (bool useClone : {false, true})
        {
            SCOPED_TRACE(std::string(c.label) + (useClone ? " (clone)" : ""));
            ActionInterval* action = c.make();
            ASSERT_NE(action, nullptr);
            // Only the clone is started in this pass, so the clone must carry every parameter of
            // the original.
            if (useClone)
                action = action->clone();
            ASSERT_NE(action, nullptr);
            Node* node = Node::create();
            c.setUp(node);
            action->startWithTarget(node);
            for (const Expect& e : c.expected)
            {
                action->update(e.time);
                const std::vector<float> got = read(node, c.what);
                // Stops this pass if the property has a different number of components than
                // expected.
                ASSERT_EQ(got.size(), e.values.size());
                for (size_t i = 0; i < got.size(); ++i)
                    EXPECT_NEAR(got[i], e.values[i], 1e-3f)
                        << "at t = " << e.time << ": expected " << show(e.values) << ", got " << show(got);
            }
        }
    }
    // Clears the current autorelease pool, because no fixture does it for these tests.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

auto at(float x, float y, float z = 0.0f)
{
    // A setUp that places the node, with z defaulting to 0.
    return [=](Node* node) { node->setPosition3D(Vec3(x, y, z)); };
}

auto rotated(float x, float y)
{
    return [=](Node* node) {
        node->setRotationSkewX(x);
        node->setRotationSkewY(y);
    };
}

ccBezierConfig bezier(Vec2 c1, Vec2 c2, Vec2 end)
{
    // Packs the two control points and the end point into one config.
    ccBezierConfig config;
    config.controlPoint_1 = c1;
    config.controlPoint_2 = c2;
    config.endPosition = end;
    return config;
}

} // namespace

TEST(TransformActions, MoveJumpAndBezierValues)
{
    // The jump values fit an arc of 4·h·f·(1 − f) above the straight line, where f is the fraction
    // into the current jump. At t = 0.125 with 2 jumps f = 0.25, so the height is 50·4·0.25·0.75 =
    // 37.5. The Bezier values follow the cubic through the start and the three points: with all
    // three at 100, t = 0.5 gives 37.5 + 37.5 + 12.5 = 87.5. BezierTo turns its points into
    // offsets from (50, 50), repeating the arc's rise of (50, 75) at half time.
    runCases({
        {"MoveBy from (10, 20)",
         at(10, 20),
         [] { return MoveBy::create(1, Vec2(100, 50)); },
         Read::POSITION,
         {{0, {10, 20, 0}}, {0.5f, {60, 45, 0}}, {1, {110, 70, 0}}}},
        {"MoveBy with a Vec3 moves z",
         at(0, 0, 10),
         [] { return MoveBy::create(2, Vec3(0, 0, 30)); },
         Read::POSITION,
         {{0.5f, {0, 0, 25}}, {1, {0, 0, 40}}}},
        {"MoveBy reversed comes back",
         at(110, 70),
         [] { return MoveBy::create(1, Vec2(100, 50))->reverse(); },
         Read::POSITION,
         {{1, {10, 20, 0}}}},
        {"MoveBy extrapolates times outside [0, 1]",
         at(0, 0),
         [] { return MoveBy::create(1, Vec2(100, 0)); },
         Read::POSITION,
         {{-0.1f, {-10, 0, 0}}, {1.1f, {110, 0, 0}}}},
        {"MoveTo with a Vec2 brings z to 0",
         at(0, 0, 10),
         [] { return MoveTo::create(1, Vec2(100, 0)); },
         Read::POSITION,
         {{0.5f, {50, 0, 5}}, {1, {100, 0, 0}}}},
        {"MoveTo with a Vec3",
         at(10, 10, 10),
         [] { return MoveTo::create(1, Vec3(20, 30, 40)); },
         Read::POSITION,
         {{0.5f, {15, 20, 25}}, {1, {20, 30, 40}}}},
        {"JumpBy with 0 jumps moves in a straight line",
         at(0, 0),
         [] { return JumpBy::create(1, Vec2(100, 0), 50, 0); },
         Read::POSITION,
         {{0.25f, {25, 0, 0}}, {0.5f, {50, 0, 0}}, {1, {100, 0, 0}}}},
        {"JumpBy of 2 jumps, height 50: on top at 1/4 and 3/4, on the line at 1/2",
         at(0, 0),
         [] { return JumpBy::create(1, Vec2(100, 0), 50, 2); },
         Read::POSITION,
         {{0.125f, {12.5f, 37.5f, 0}},
          {0.25f, {25, 50, 0}},
          {0.5f, {50, 0, 0}},
          {0.75f, {75, 50, 0}},
          {1, {100, 0, 0}}}},
        {"JumpBy climbing: the arc rides on the slope",
         at(0, 0),
         [] { return JumpBy::create(1, Vec2(0, 100), 40, 1); },
         Read::POSITION,
         {{0.5f, {0, 90, 0}}, {1, {0, 100, 0}}}},
        {"JumpBy reversed: negated delta, same height and jumps",
         at(100, 0),
         [] { return JumpBy::create(1, Vec2(100, 0), 50, 2)->reverse(); },
         Read::POSITION,
         {{0.25f, {75, 50, 0}}, {1, {0, 0, 0}}}},
        {"JumpTo computes its delta at start",
         at(100, 100),
         [] { return JumpTo::create(1, Vec2(200, 100), 30, 1); },
         Read::POSITION,
         {{0.5f, {150, 130, 0}}, {1, {200, 100, 0}}}},
        {"BezierBy with three equal points: straight, at 87.5 half way",
         at(0, 0),
         [] { return BezierBy::create(1, bezier(Vec2(100, 0), Vec2(100, 0), Vec2(100, 0))); },
         Read::POSITION,
         {{0.5f, {87.5f, 0, 0}}, {1, {100, 0, 0}}}},
        {"BezierBy arc",
         at(10, 10),
         [] { return BezierBy::create(1, bezier(Vec2(0, 100), Vec2(100, 100), Vec2(100, 0))); },
         Read::POSITION,
         {{0.25f, {25.625f, 66.25f, 0}}, {0.5f, {60, 85, 0}}, {1, {110, 10, 0}}}},
        {"BezierBy reversed retraces the arc",
         at(110, 10),
         [] { return BezierBy::create(1, bezier(Vec2(0, 100), Vec2(100, 100), Vec2(100, 0)))->reverse(); },
         Read::POSITION,
         {{0.25f, {94.375f, 66.25f, 0}}, {0.5f, {60, 85, 0}}, {1, {10, 10, 0}}}},
        {"BezierTo takes absolute points",
         at(50, 50),
         [] { return BezierTo::create(1, bezier(Vec2(50, 150), Vec2(150, 150), Vec2(150, 50))); },
         Read::POSITION,
         {{0.5f, {100, 125, 0}}, {1, {150, 50, 0}}}},
    });
}

TEST(TransformActions, RotationScaleAndSkewValues)
{
    // RotateTo first reduces the start modulo 360, so 750 becomes 30. It then wraps the change to
    // the target by 360 when the change is larger than 180. From 350 to 10 the change is -340,
    // wrapped to +20; from 0 to 270 it becomes -90; exactly ±180 is kept. In 3D each component is
    // wrapped on its own, so z goes from 350 to 370. ScaleBy multiplies the start scale: 1.5 times
    // 2 ends at 3 and passes 2.25 at half time.
    runCases({
        {"RotateTo from 350 to 10 turns +20",
         rotated(350, 350),
         [] { return RotateTo::create(1, 10); },
         Read::ROTATION,
         {{0.5f, {360, 360}}, {1, {370, 370}}}},
        {"RotateTo from -350 to 0 turns -10",
         rotated(-350, -350),
         [] { return RotateTo::create(1, 0); },
         Read::ROTATION,
         {{1, {-360, -360}}}},
        {"RotateTo reduces the start (750 starts at 30)",
         rotated(750, 750),
         [] { return RotateTo::create(1, 90); },
         Read::ROTATION,
         {{0, {30, 30}}, {1, {90, 90}}}},
        {"RotateTo 0 to 270 goes the short way to -90",
         rotated(0, 0),
         [] { return RotateTo::create(1, 270); },
         Read::ROTATION,
         {{0.5f, {-45, -45}}, {1, {-90, -90}}}},
        {"RotateTo 0 to 180 is not wrapped",
         rotated(0, 0),
         [] { return RotateTo::create(1, 180); },
         Read::ROTATION,
         {{1, {180, 180}}}},
        {"RotateTo 0 to -180 is not wrapped either",
         rotated(0, 0),
         [] { return RotateTo::create(1, -180); },
         Read::ROTATION,
         {{1, {-180, -180}}}},
        {"RotateTo x and y apart",
         rotated(0, 0),
         [] { return RotateTo::create(1, 90, -90); },
         Read::ROTATION,
         {{0.5f, {45, -45}}, {1, {90, -90}}}},
        {"RotateTo in 3D wraps each component",
         [](Node* node) { node->setRotation3D(Vec3(0, 0, 350)); },
         [] { return RotateTo::create(1, Vec3(90, 200, 10)); },
         Read::ROTATION_3D,
         {{1, {90, -160, 370}}}},
        {"RotateBy 720 turns twice",
         rotated(10, 10),
         [] { return RotateBy::create(1, 720); },
         Read::ROTATION,
         {{0.5f, {370, 370}}, {1, {730, 730}}}},
        {"RotateBy reversed",
         rotated(0, 0),
         [] { return RotateBy::create(1, 30, 60)->reverse(); },
         Read::ROTATION,
         {{1, {-30, -60}}}},
        {"RotateBy in 3D reverses in 3D",
         [](Node* node) { node->setRotation3D(Vec3(10, 20, 30)); },
         [] { return RotateBy::create(1, Vec3(10, 20, 30))->reverse(); },
         Read::ROTATION_3D,
         {{0.5f, {5, 10, 15}}, {1, {0, 0, 0}}}},
        {"ScaleTo one scale sets all three",
         [](Node*) {},
         [] { return ScaleTo::create(1, 2); },
         Read::SCALE,
         {{0.5f, {1.5f, 1.5f, 1.5f}}, {1, {2, 2, 2}}}},
        {"ScaleTo x and y brings z to 1",
         [](Node* node) { node->setScaleZ(3); },
         [] { return ScaleTo::create(1, 2, 4); },
         Read::SCALE,
         {{0.5f, {1.5f, 2.5f, 2}}, {1, {2, 4, 1}}}},
        {"ScaleTo three scales",
         [](Node*) {},
         [] { return ScaleTo::create(1, 2, 3, 4); },
         Read::SCALE,
         {{1, {2, 3, 4}}}},
        {"ScaleBy 2 on 1.5 ends at 3",
         [](Node* node) { node->setScale(1.5f); },
         [] { return ScaleBy::create(1, 2); },
         Read::SCALE,
         {{0.5f, {2.25f, 2.25f, 2.25f}}, {1, {3, 3, 3}}}},
        {"ScaleBy reversed goes back from 3 to 1.5",
         [](Node* node) { node->setScale(3); },
         [] { return ScaleBy::create(1, 2)->reverse(); },
         Read::SCALE,
         {{1, {1.5f, 1.5f, 1.5f}}}},
        {"ScaleBy x and y keeps z",
         [](Node*) {},
         [] { return ScaleBy::create(1, 2, 3); },
         Read::SCALE,
         {{1, {2, 3, 1}}}},
        {"SkewTo reduces x by 180 (200 -> 20) and y by 360 (200 stays)",
         [](Node* node) {
             // SkewTo reduces the start x modulo 180 and y modulo 360, then wraps the change as
             // RotateTo does. x becomes 20 and moves by +20. y stays 200 and moves by -160, which
             // is not wrapped, so it reaches 120 at half time.
             node->setSkewX(200);
             node->setSkewY(200);
         },
         [] { return SkewTo::create(1, 40, 40); },
         Read::SKEW,
         {{0, {20, 200}}, {0.5f, {30, 120}}, {1, {40, 40}}}},
        {"SkewTo wraps the change the short way",
         [](Node*) {},
         [] { return SkewTo::create(1, 270, -270); },
         Read::SKEW,
         {{1, {-90, 90}}}},
        {"SkewTo from a negative skew reduces toward -180 / -360",
         [](Node* node) {
             // Reduction keeps the sign: -200 modulo 180 is -20, and -400 modulo 360 is -40.
             node->setSkewX(-200);
             node->setSkewY(-400);
         },
         [] { return SkewTo::create(1, 0, 0); },
         Read::SKEW,
         {{0, {-20, -40}}, {1, {0, 0}}}},
        {"SkewBy adds to the reduced start",
         [](Node* node) {
             // SkewBy adds its deltas to the same reduced start: 20 + 30 = 50 and 200 - 30 = 170.
             node->setSkewX(200);
             node->setSkewY(200);
         },
         [] { return SkewBy::create(1, 30, -30); },
         Read::SKEW,
         {{0, {20, 200}}, {1, {50, 170}}}},
        {"SkewBy reversed",
         [](Node*) {},
         [] { return SkewBy::create(1, 30, -30)->reverse(); },
         Read::SKEW,
         {{1, {-30, 30}}}},
    });
}

TEST(TransformActions, ToActionsCannotBeReversed)
{
    ccBezierConfig config = bezier(Vec2(1, 1), Vec2(2, 2), Vec2(3, 3));
    // For every To action here, reverse returns nullptr while clone keeps the 1 s duration.
    const std::vector<std::pair<const char*, ActionInterval*>> actions = {
        {"MoveTo", MoveTo::create(1, Vec2(1, 2))}, {"JumpTo", JumpTo::create(1, Vec2(1, 2), 3, 1)},
        {"BezierTo", BezierTo::create(1, config)}, {"RotateTo", RotateTo::create(1, 90)},
        {"ScaleTo", ScaleTo::create(1, 2)},        {"SkewTo", SkewTo::create(1, 10, 20)},
    };
    for (const auto& [name, action] : actions)
    {
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->reverse(), nullptr) << name;
        ASSERT_NE(action->clone(), nullptr) << name;
        EXPECT_EQ(action->clone()->getDuration(), 1.0f) << name;
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(ActionTest, TwoMovesAtOnceAddUp)
{
    Node* node = stageNode();
    node->setPosition(10, 20);
    node->runAction(MoveBy::create(1, Vec2(100, 0)));
    node->runAction(MoveBy::create(1, Vec2(0, 50)));
    // 80 frames are enough for both 1 s moves to end, which the zero running count checks. Each
    // MoveBy adds its own delta, so the offsets sum to (110, 70).
    frames(80);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(node->getPosition().x, 110);
    EXPECT_FLOAT_EQ(node->getPosition().y, 70);

    // A jump and a Bezier stack on a move the same way.
    ccBezierConfig config = bezier(Vec2(0, 40), Vec2(0, 40), Vec2(0, 0));
    node->setPosition(0, 0);
    node->runAction(MoveBy::create(1, Vec2(100, 0)));
    node->runAction(JumpBy::create(1, Vec2(0, 30), 20, 3));
    // The Bezier's end point is (0, 0), so it leaves no net offset and only the MoveBy and JumpBy
    // deltas remain: (100, 30).
    node->runAction(BezierBy::create(1, config));
    frames(80);
    EXPECT_NEAR(node->getPosition().x, 100, 1e-3f);
    EXPECT_NEAR(node->getPosition().y, 30, 1e-3f);
}

TEST_F(ActionTest, HandMadeOffsetsAreKept)
{
    struct Case
    {
        const char* label;
        std::function<ActionInterval*()> make;
        Vec2 end; // from (0, 0), without the offset
    };
    const Case cases[] = {
        {"MoveBy", [] { return MoveBy::create(1, Vec2(100, 0)); }, Vec2(100, 0)},
        {"MoveTo", [] { return MoveTo::create(1, Vec2(100, 0)); }, Vec2(100, 0)},
        {"JumpBy", [] { return JumpBy::create(1, Vec2(100, 0), 20, 2); }, Vec2(100, 0)},
        {"BezierBy", [] { return BezierBy::create(1, bezier(Vec2(0, 50), Vec2(100, 50), Vec2(100, 0))); },
         Vec2(100, 0)},
    };
    // MoveTo is also in this list, so even the absolute move must keep the hand offset and end 30
    // above its target.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Node* node = stageNode();
        node->runAction(c.make());
        frames(30);
        // Moved by hand half way: the action goes on from the moved place.
        node->setPosition(node->getPosition() + Vec2(0, 30));
        frames(40);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
        EXPECT_NEAR(node->getPosition().x, c.end.x, 1e-3f);
        EXPECT_NEAR(node->getPosition().y, c.end.y + 30, 1e-3f);
    }
}

TEST_F(ActionTest, RunningAgainStartsFromWhereTheNodeIs)
{
    Node* node = stageNode();
    MoveBy* by = MoveBy::create(0.5f, Vec2(10, 0));
    MoveTo* to = MoveTo::create(0.5f, Vec2(50, 50));
    node->runAction(by);
    frames(40);
    // by has already finished and is run again on the same node; it starts from x = 10 and adds
    // another 10.
    node->runAction(by);
    frames(40);
    EXPECT_FLOAT_EQ(node->getPosition().x, 20);

    node->runAction(to);
    frames(40);
    node->setPosition(0, 0);
    // to is run again after the node has been moved back to the origin, and it still reaches (50,
    // 50).
    node->runAction(to);
    frames(40);
    EXPECT_EQ(node->getPosition(), Vec2(50, 50));
}
