/*
 * Checks how the action families behave when misused or used without a node. The first test
 * compares the text captured by captureLog with one exact line for each failing create or start,
 * and with nothing for the cases that must stay quiet. The second drives every action from
 * everyAction with no target, once unstarted and once started on nullptr, and expects no output.
 * The third builds each action with plain new, skipping its init, and runs it on a node. Each test
 * ends by clearing the current autorelease pool, so the autoreleased actions and nodes it made are
 * released before the next test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "effects/ActionAnimate.h"
#include "effects/ActionAppearance.h"
#include "effects/ActionCamera.h"
#include "effects/ActionEase.h"
#include "effects/ActionSequence.h"
#include "effects/ActionSpline.h"
#include "effects/ActionTransform.h"
#include "effects/PointArray.h"
#include "scene/Animation.h"

using namespace tessera;
using namespace action_test;

namespace {

// One row of the log test: the label that SCOPED_TRACE attaches to failures, the call to run, and
// the exact text it must log, where an empty string means it must print nothing.
struct LogCase
{
    const char* label;
    std::function<void()> call;
    std::string log;
};

// Gives the spline actions a valid path of two control points, so that their create calls return
// an action, unlike the nullptr cases in the log test.
PointArray* twoPoints()
{
    PointArray* points = PointArray::create(2);
    points->addControlPoint(Vec2(0, 0));
    points->addControlPoint(Vec2(10, 10));
    return points;
}

// One of every action of these families, as made by `create`.
std::vector<std::pair<std::string, ActionInterval*>> everyAction()
{
    // All three Bezier points are set, so BezierBy and BezierTo are built from a full config.
    ccBezierConfig config;
    config.controlPoint_1 = Vec2(1, 2);
    config.controlPoint_2 = Vec2(3, 4);
    config.endPosition = Vec2(5, 6);
    // An empty Animation is still accepted: everyAction's result is checked to be non-null, while
    // Animate::create(nullptr) logs and gives nothing.
    Animation* animation = Animation::create();
    // Each ease wraps a fresh MoveBy of its own; names starting with "Ease" are what the next test
    // uses to skip starting them on nullptr.
    return {
        {"MoveBy", MoveBy::create(1, Vec2(1, 2))},
        {"MoveTo", MoveTo::create(1, Vec3(1, 2, 3))},
        {"JumpBy", JumpBy::create(1, Vec2(1, 2), 3, 2)},
        {"JumpTo", JumpTo::create(1, Vec2(1, 2), 3, 2)},
        {"BezierBy", BezierBy::create(1, config)},
        {"BezierTo", BezierTo::create(1, config)},
        {"RotateTo", RotateTo::create(1, 30)},
        {"RotateTo 3D", RotateTo::create(1, Vec3(1, 2, 3))},
        {"RotateBy", RotateBy::create(1, 30)},
        {"RotateBy 3D", RotateBy::create(1, Vec3(1, 2, 3))},
        {"ScaleTo", ScaleTo::create(1, 2)},
        {"ScaleBy", ScaleBy::create(1, 2)},
        {"SkewTo", SkewTo::create(1, 2, 3)},
        {"SkewBy", SkewBy::create(1, 2, 3)},
        {"Blink", Blink::create(1, 3)},
        {"FadeTo", FadeTo::create(1, 9)},
        {"FadeIn", FadeIn::create(1)},
        {"FadeOut", FadeOut::create(1)},
        {"TintTo", TintTo::create(1, 1, 2, 3)},
        {"TintBy", TintBy::create(1, 1, 2, 3)},
        {"Animate", Animate::create(animation)},
        {"OrbitCamera", OrbitCamera::create(1, 1, 0, 0, 90, 0, 0)},
        {"CardinalSplineTo", CardinalSplineTo::create(1, twoPoints(), 0)},
        {"CardinalSplineBy", CardinalSplineBy::create(1, twoPoints(), 0)},
        {"CatmullRomTo", CatmullRomTo::create(1, twoPoints())},
        {"CatmullRomBy", CatmullRomBy::create(1, twoPoints())},
        {"EaseSineIn", EaseSineIn::create(MoveBy::create(1, Vec2(1, 1)))},
        {"EaseIn", EaseIn::create(MoveBy::create(1, Vec2(1, 1)), 2)},
        {"EaseElasticOut", EaseElasticOut::create(MoveBy::create(1, Vec2(1, 1)))},
    };
}

} // namespace

// Each expected string must match byte for byte, with its spacing and trailing newline. The
// relative and Catmull-Rom splines expect the CardinalSplineTo line, so their failure comes from
// that shared init. The silent rows mark the edges: zero jumps is accepted, an ease of nullptr
// returns nullptr without a line, and only an ease started on nullptr logs.
TEST(ActionFamilyLogTexts, FailuresLogOneLineAndGiveNothing)
{
    // Only the last case uses this node, captured by reference so the ease starts on a real
    // target.
    Node* node = Node::create();
    const LogCase cases[] = {
        {"JumpBy with negative jumps", [] { EXPECT_EQ(JumpBy::create(1, Vec2(1, 1), 5, -1), nullptr); },
         "JumpBy::initWithDuration error: Number of jumps must be >= 0\n"},
        {"JumpTo with negative jumps", [] { EXPECT_EQ(JumpTo::create(1, Vec2(1, 1), 5, -1), nullptr); },
         "JumpTo::initWithDuration error:Number of jumps must be >= 0\n"},
        {"Blink with negative blinks", [] { EXPECT_EQ(Blink::create(1, -2), nullptr); },
         "Blink::initWithDuration error:blinks should be >= 0\n"},
        {"Animate without an animation", [] { EXPECT_EQ(Animate::create(nullptr), nullptr); },
         "Animate::initWithAnimation: argument Animation must be non-nullptr\n"},
        {"an ease started without a node",
         [] { EaseSineIn::create(MoveBy::create(1, Vec2(1, 1)))->startWithTarget(nullptr); },
         "ActionEase::startWithTarget error: target or _inner is nullptr!\n"},
        {"a spline without points", [] { EXPECT_EQ(CardinalSplineTo::create(1, nullptr, 0), nullptr); },
         "CardinalSplineTo::initWithDuration error: points is nullptr!\n"},
        {"a relative spline without points", [] { EXPECT_EQ(CardinalSplineBy::create(1, nullptr, 0), nullptr); },
         "CardinalSplineTo::initWithDuration error: points is nullptr!\n"},
        {"a Catmull-Rom spline without points", [] { EXPECT_EQ(CatmullRomTo::create(1, nullptr), nullptr); },
         "CardinalSplineTo::initWithDuration error: points is nullptr!\n"},
        {"a relative Catmull-Rom spline without points", [] { EXPECT_EQ(CatmullRomBy::create(1, nullptr), nullptr); },
         "CardinalSplineTo::initWithDuration error: points is nullptr!\n"},
        {"silent: JumpBy with 0 jumps", [] { EXPECT_NE(JumpBy::create(1, Vec2(1, 1), 5, 0), nullptr); }, ""},
        {"silent: an ease of nothing", [] { EXPECT_EQ(EaseBounceOut::create(nullptr), nullptr); }, ""},
        {"silent: a To action's reverse", [] { EXPECT_EQ(MoveTo::create(1, Vec2(1, 1))->reverse(), nullptr); }, ""},
        {"silent: a camera's eye set without a target",
         [] { OrbitCamera::create(1, 1, 0, 0, 0, 0, 0)->setEye(1, 2, 3); }, ""},
        {"silent: an ease run on a node",
         [&] { EaseSineIn::create(MoveBy::create(1, Vec2(1, 1)))->startWithTarget(node); }, ""},
    };
    for (const LogCase& c : cases)
    {
        // The label names the failing row, because every row runs the same two statements.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(captureLog(c.call), c.log);
    }

    // A Sequence of a To action and its reverse fails through the pairing's line.
    EXPECT_EQ(captureLog([] {
                  ActionInterval* to = ScaleTo::create(1, 2);
                  // A To action has no reverse (the silent MoveTo row shows nullptr), so the
                  // pairing receives a null second action and logs its own line.
                  EXPECT_EQ(Sequence::createWithTwoActions(to, to->reverse()), nullptr);
              }),
              "Sequence::initWithTwoActions error: action is nullptr!!\n");
    // Releases the autoreleased actions and the node made above before the next test.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Scripts can call update, step and stop on an action that was never started,
// or start one on nothing: each is a quiet no-op that leaves nodes alone.
TEST(ActionFamilyFaults, ActionsWithoutATargetDoNothing)
{
    for (auto& [name, action] : everyAction())
    {
        SCOPED_TRACE(name);
        ASSERT_NE(action, nullptr);
        // Pass 0 drives an action that was never started; pass 1 first starts it on nullptr.
        for (int pass = 0; pass < 2; ++pass)
        {
            // rfind with position 0 only matches at the start, so this is a prefix test on the
            // name.
            if (pass == 1 && name.rfind("Ease", 0) == 0)
                continue; // an ease logs its refusal to start on nothing (tested above)
            if (pass == 1)
                action->startWithTarget(nullptr);
            // A small step, a step well past the one-second duration, then a final update and
            // stop: none of them may write a line.
            const std::string printed = captureLog([&] {
                action->update(0.5f);
                action->step(0.1f);
                action->step(2.0f);
                action->update(1.0f);
                action->stop();
            });
            EXPECT_EQ(printed, "") << "pass " << pass;
        }
        // Copies and reverses of an unstarted action are fine too.
        if (Action* copy = action->clone())
            copy->update(0.5f);
        // reverse may give nullptr, as it does for To actions, so the result is used only when
        // present.
        if (Action* reversed = action->reverse())
            reversed->update(0.5f);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Every action made with `new`, as the script bindings do, can be started,
// stepped and stopped on a node without its initialisation.
TEST(ActionFamilyFaults, DefaultConstructedActionsAreSafe)
{
    Node* node = Node::create();
    // Each action from new holds one reference owned by the test, which release gives back after
    // the action has been used.
    const std::vector<ActionInterval*> actions = {
        new MoveBy(),
        new MoveTo(),
        new JumpBy(),
        new JumpTo(),
        new BezierBy(),
        new BezierTo(),
        new RotateTo(),
        new RotateBy(),
        new ScaleTo(),
        new ScaleBy(),
        new SkewTo(),
        new SkewBy(),
        new Blink(),
        new FadeTo(),
        new FadeIn(),
        new FadeOut(),
        new TintTo(),
        new TintBy(),
        new Animate(),
        new ActionCamera(),
        new OrbitCamera(),
        new CardinalSplineTo(),
        new CardinalSplineBy(),
        new CatmullRomTo(),
        new CatmullRomBy(),
        new EaseBezierAction(),
        new EaseIn(),
        new EaseElasticIn(),
        new EaseQuinticActionInOut(),
    };
    for (ActionInterval* action : actions)
    {
        // The text is not checked here; captureLog only keeps whatever these calls print out of
        // the output.
        captureLog([&] {
            action->startWithTarget(node);
            // step(0) comes first, so the first step runs with no elapsed time.
            action->step(0);
            action->step(0.5f);
            action->update(0.5f);
            action->stop();
        });
        if (Action* copy = action->clone())
            copy->update(0.5f);
        if (Action* reversed = action->reverse())
            reversed->update(0.5f);
        action->release();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}
