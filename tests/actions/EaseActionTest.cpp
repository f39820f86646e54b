/*
 * Checks every ease class against the tweenfunc curve it should apply, using a table of EaseCase
 * entries that holds each ease's factory, its curve and the class and curve its reverse should
 * have. In each case the ease wraps a Probe, and the test compares the last time the Probe
 * received with the curve, both inside and outside [0, 1]. It then checks that clone gives the
 * same class around a new inner copy and that reverse gives the table's class around the inner
 * action's reverse. Further tests cover the base classes, Bezier and elastic parameters left
 * unset, and an ease built without an inner action. The last test runs eases on real moves and a
 * Sequence through the ActionTest fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ActionTestSupport.h"
#include "effects/ActionEase.h"
#include "effects/ActionSequence.h"
#include "effects/ActionTransform.h"
#include "effects/TweenFunction.h"

using namespace tessera;
using namespace action_test;
namespace tf = tessera::tweenfunc;

namespace {

using Curve = std::function<float(float)>;

struct EaseCase
{
    const char* name;
    std::function<ActionEase*(ActionInterval*)> make;
    Curve curve;
    // Compared with typeid of what reverse() returns, so the exact class must match, not just a
    // base.
    const std::type_info& reverseType;
    // Applied to the reversed ease's inner Probe at 0.3 and 0.8.
    Curve reverseCurve;
};

// Factory for ease classes whose create takes only the inner action.
template <typename T> std::function<ActionEase*(ActionInterval*)> plain()
{
    return [](ActionInterval* inner) { return T::create(inner); };
}

// Binds the second argument (a rate or a period) so a two-argument tween can sit in the table as a
// one-argument curve.
Curve withRate(float (*curve)(float, float), float rate)
{
    return [=](float t) { return curve(t, rate); };
}

EaseBezierAction* bezierEase(ActionInterval* inner, float p0, float p1, float p2, float p3)
{
    EaseBezierAction* ease = EaseBezierAction::create(inner);
    // Sets the control values only when create succeeded, so a null inner action still gives null
    // for the check in the main test.
    if (ease)
        ease->setBezierParamer(p0, p1, p2, p3);
    return ease;
}

const std::vector<EaseCase>& easeCases()
{
    // Built once and kept for the program's life. Rate eases reverse to the inverse rate (2 to
    // 0.5, 4 to 0.25). Elastic eases swap In and Out but keep the period. The Bezier reverse takes
    // the control values in the opposite order.
    static const std::vector<EaseCase> cases = {
        {"EaseExponentialIn", plain<EaseExponentialIn>(), tf::expoEaseIn, typeid(EaseExponentialOut), tf::expoEaseOut},
        {"EaseExponentialOut", plain<EaseExponentialOut>(), tf::expoEaseOut, typeid(EaseExponentialIn), tf::expoEaseIn},
        {"EaseExponentialInOut", plain<EaseExponentialInOut>(), tf::expoEaseInOut, typeid(EaseExponentialInOut),
         tf::expoEaseInOut},
        {"EaseSineIn", plain<EaseSineIn>(), tf::sineEaseIn, typeid(EaseSineOut), tf::sineEaseOut},
        {"EaseSineOut", plain<EaseSineOut>(), tf::sineEaseOut, typeid(EaseSineIn), tf::sineEaseIn},
        {"EaseSineInOut", plain<EaseSineInOut>(), tf::sineEaseInOut, typeid(EaseSineInOut), tf::sineEaseInOut},
        {"EaseBounceIn", plain<EaseBounceIn>(), tf::bounceEaseIn, typeid(EaseBounceOut), tf::bounceEaseOut},
        {"EaseBounceOut", plain<EaseBounceOut>(), tf::bounceEaseOut, typeid(EaseBounceIn), tf::bounceEaseIn},
        {"EaseBounceInOut", plain<EaseBounceInOut>(), tf::bounceEaseInOut, typeid(EaseBounceInOut),
         tf::bounceEaseInOut},
        {"EaseBackIn", plain<EaseBackIn>(), tf::backEaseIn, typeid(EaseBackOut), tf::backEaseOut},
        {"EaseBackOut", plain<EaseBackOut>(), tf::backEaseOut, typeid(EaseBackIn), tf::backEaseIn},
        {"EaseBackInOut", plain<EaseBackInOut>(), tf::backEaseInOut, typeid(EaseBackInOut), tf::backEaseInOut},
        // These five families keep the direction of their curve when reversed.
        {"EaseQuadraticActionIn", plain<EaseQuadraticActionIn>(), tf::quadraticIn, typeid(EaseQuadraticActionIn),
         tf::quadraticIn},
        {"EaseQuadraticActionOut", plain<EaseQuadraticActionOut>(), tf::quadraticOut, typeid(EaseQuadraticActionOut),
         tf::quadraticOut},
        {"EaseQuadraticActionInOut", plain<EaseQuadraticActionInOut>(), tf::quadraticInOut,
         typeid(EaseQuadraticActionInOut), tf::quadraticInOut},
        {"EaseQuarticActionIn", plain<EaseQuarticActionIn>(), tf::quartEaseIn, typeid(EaseQuarticActionIn),
         tf::quartEaseIn},
        {"EaseQuarticActionOut", plain<EaseQuarticActionOut>(), tf::quartEaseOut, typeid(EaseQuarticActionOut),
         tf::quartEaseOut},
        {"EaseQuarticActionInOut", plain<EaseQuarticActionInOut>(), tf::quartEaseInOut, typeid(EaseQuarticActionInOut),
         tf::quartEaseInOut},
        {"EaseQuinticActionIn", plain<EaseQuinticActionIn>(), tf::quintEaseIn, typeid(EaseQuinticActionIn),
         tf::quintEaseIn},
        {"EaseQuinticActionOut", plain<EaseQuinticActionOut>(), tf::quintEaseOut, typeid(EaseQuinticActionOut),
         tf::quintEaseOut},
        {"EaseQuinticActionInOut", plain<EaseQuinticActionInOut>(), tf::quintEaseInOut, typeid(EaseQuinticActionInOut),
         tf::quintEaseInOut},
        {"EaseCircleActionIn", plain<EaseCircleActionIn>(), tf::circEaseIn, typeid(EaseCircleActionIn), tf::circEaseIn},
        {"EaseCircleActionOut", plain<EaseCircleActionOut>(), tf::circEaseOut, typeid(EaseCircleActionOut),
         tf::circEaseOut},
        {"EaseCircleActionInOut", plain<EaseCircleActionInOut>(), tf::circEaseInOut, typeid(EaseCircleActionInOut),
         tf::circEaseInOut},
        {"EaseCubicActionIn", plain<EaseCubicActionIn>(), tf::cubicEaseIn, typeid(EaseCubicActionIn), tf::cubicEaseIn},
        {"EaseCubicActionOut", plain<EaseCubicActionOut>(), tf::cubicEaseOut, typeid(EaseCubicActionOut),
         tf::cubicEaseOut},
        {"EaseCubicActionInOut", plain<EaseCubicActionInOut>(), tf::cubicEaseInOut, typeid(EaseCubicActionInOut),
         tf::cubicEaseInOut},
        {"EaseIn rate 2", [](ActionInterval* inner) { return EaseIn::create(inner, 2.0f); }, withRate(tf::easeIn, 2.0f),
         typeid(EaseIn), withRate(tf::easeIn, 0.5f)},
        {"EaseOut rate 4", [](ActionInterval* inner) { return EaseOut::create(inner, 4.0f); },
         withRate(tf::easeOut, 4.0f), typeid(EaseOut), withRate(tf::easeOut, 0.25f)},
        {"EaseInOut rate 2", [](ActionInterval* inner) { return EaseInOut::create(inner, 2.0f); },
         withRate(tf::easeInOut, 2.0f), typeid(EaseInOut), withRate(tf::easeInOut, 0.5f)},
        {"EaseElasticIn period 0.4", [](ActionInterval* inner) { return EaseElasticIn::create(inner, 0.4f); },
         withRate(tf::elasticEaseIn, 0.4f), typeid(EaseElasticOut), withRate(tf::elasticEaseOut, 0.4f)},
        {"EaseElasticOut period 0.4", [](ActionInterval* inner) { return EaseElasticOut::create(inner, 0.4f); },
         withRate(tf::elasticEaseOut, 0.4f), typeid(EaseElasticIn), withRate(tf::elasticEaseIn, 0.4f)},
        {"EaseElasticInOut period 0.4", [](ActionInterval* inner) { return EaseElasticInOut::create(inner, 0.4f); },
         withRate(tf::elasticEaseInOut, 0.4f), typeid(EaseElasticInOut), withRate(tf::elasticEaseInOut, 0.4f)},
        {"EaseElasticOut without a period uses 0.3",
         [](ActionInterval* inner) { return EaseElasticOut::create(inner); }, withRate(tf::elasticEaseOut, 0.3f),
         typeid(EaseElasticIn), withRate(tf::elasticEaseIn, 0.3f)},
        {"EaseBezierAction 0, 0.2, 0.9, 1", [](ActionInterval* inner) { return bezierEase(inner, 0, 0.2f, 0.9f, 1); },
         [](float t) { return tf::bezieratFunction(0, 0.2f, 0.9f, 1, t); }, typeid(EaseBezierAction),
         [](float t) { return tf::bezieratFunction(1, 0.9f, 0.2f, 0, t); }},
    };
    return cases;
}

// Equal, or both not-a-number (a curve's formula outside [0, 1] may give one).
bool sameTime(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Gives null when the inner action is not a Probe, so callers ASSERT on it before using times.
Probe* innerProbe(ActionEase* ease) { return dynamic_cast<Probe*>(ease->getInnerAction()); }

} // namespace

TEST(EaseActions, EveryCurveCloneAndReverse)
{
    // 1.2 and -0.2 lie outside [0, 1] and check that the time reaches the curve unclamped.
    const float times[] = {0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f, 1.2f, -0.2f};
    for (const EaseCase& c : easeCases())
    {
        SCOPED_TRACE(c.name);
        Journal journal;
        Node* node = Node::create();
        Probe* probe = Probe::create(2, &journal, "p");
        ActionEase* ease = c.make(probe);
        ASSERT_NE(ease, nullptr);
        // The ease takes its duration from the 2 s inner action.
        EXPECT_EQ(ease->getDuration(), 2.0f);
        EXPECT_EQ(ease->getInnerAction(), probe);

        // The inner action is started with the ease action and gets the curved
        // time, unclamped.
        ease->startWithTarget(node);
        EXPECT_EQ(probe->getTarget(), node);
        for (float t : times)
        {
            ease->update(t);
            ASSERT_FALSE(probe->times.empty());
            // sameTime is used because some curves give not-a-number outside [0, 1], and NaN never
            // compares equal.
            EXPECT_TRUE(sameTime(probe->times.back(), c.curve(t)))
                << "at t = " << t << ": " << probe->times.back() << " vs " << c.curve(t);
        }
        ease->stop();
        // stop is passed on to the inner Probe and clears the ease's own target.
        EXPECT_EQ(journal.back(), "p.stop");
        EXPECT_EQ(ease->getTarget(), nullptr);

        // The clone: the same class and parameter around a copy of the inner action.
        ActionEase* copy = dynamic_cast<ActionEase*>(ease->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*ease));
        ASSERT_NE(innerProbe(copy), nullptr);
        // A different Probe object proves the clone copied the inner action instead of sharing it.
        EXPECT_NE(innerProbe(copy), probe);
        copy->startWithTarget(node);
        copy->update(0.3f);
        // Exact equality: the copy must apply the same curve and parameter as the original.
        EXPECT_EQ(innerProbe(copy)->times.back(), c.curve(0.3f));

        // The reverse: the table's class around the inner action's reverse.
        ActionEase* reversed = dynamic_cast<ActionEase*>(ease->reverse());
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(typeid(*reversed), c.reverseType);
        EXPECT_EQ(reversed->getDuration(), 2.0f);
        journal.clear();
        reversed->startWithTarget(node);
        // The reversed Probe writes under "p'", showing that the reverse wraps the inner action's
        // reverse, started with it.
        EXPECT_EQ(journal, (Journal{"p'.start"}));
        for (float t : {0.3f, 0.8f})
        {
            reversed->update(t);
            EXPECT_EQ(innerProbe(reversed)->times.back(), c.reverseCurve(t)) << "reverse at t = " << t;
        }

        // No reverse without an inner reverse (a To action has none).
        EXPECT_EQ(c.make(MoveTo::create(1, Vec2(10, 10)))->reverse(), nullptr);
        // Nothing without an inner action, and no line logged for it.
        std::string printed = captureLog([&] { EXPECT_EQ(c.make(nullptr), nullptr); });
        EXPECT_EQ(printed, "");
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(EaseActions, BasesAndUnsetParameters)
{
    Journal journal;
    Node* node = Node::create();

    // The bases make neither copies nor reverses; the rate base eases nothing.
    EaseRateAction* rate = EaseRateAction::create(Probe::create(1, &journal, "r"), 3.0f);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->getRate(), 3.0f);
    rate->setRate(5.0f);
    EXPECT_EQ(rate->getRate(), 5.0f);
    rate->startWithTarget(node);
    rate->update(0.3f);
    // The rate base passes the time through unchanged: 0.3 in, 0.3 out.
    EXPECT_EQ(dynamic_cast<Probe*>(rate->getInnerAction())->times.back(), 0.3f);
    EXPECT_EQ(rate->clone(), nullptr);
    EXPECT_EQ(rate->reverse(), nullptr);
    EXPECT_EQ(EaseRateAction::create(nullptr, 2.0f), nullptr);

    // Built with new because the base has no factory, so it is released by hand at the end.
    auto* base = new ActionEase();
    EXPECT_TRUE(base->initWithAction(Probe::create(4, &journal, "b")));
    EXPECT_EQ(base->getDuration(), 4.0f);
    // Reinitialising with null fails.
    EXPECT_FALSE(base->initWithAction(nullptr));
    EXPECT_EQ(base->clone(), nullptr);
    EXPECT_EQ(base->reverse(), nullptr);
    base->release();

    auto* elastic = new EaseElastic();
    EXPECT_TRUE(elastic->initWithAction(Probe::create(1, &journal, "e")));
    // An elastic ease that is never given a period uses 0.3.
    EXPECT_EQ(elastic->getPeriod(), 0.3f);
    elastic->setPeriod(0.7f);
    EXPECT_EQ(elastic->getPeriod(), 0.7f);
    EXPECT_EQ(elastic->clone(), nullptr);
    EXPECT_EQ(elastic->reverse(), nullptr);
    elastic->release();

    // A Bezier ease's control values are 0 until they are set, and are copied.
    Probe* probe = Probe::create(1, &journal, "z");
    EaseBezierAction* bezier = EaseBezierAction::create(probe);
    bezier->startWithTarget(node);
    bezier->update(0.7f);
    // With all control values at 0 the Bezier curve gives 0 at any time, here at 0.7.
    EXPECT_EQ(probe->times.back(), 0.0f);
    bezier->setBezierParamer(0, 1, 1, 1);
    // The clone must carry the control values set just before.
    EaseBezierAction* copy = bezier->clone();
    copy->startWithTarget(node);
    copy->update(0.5f);
    EXPECT_EQ(dynamic_cast<Probe*>(copy->getInnerAction())->times.back(), tf::bezieratFunction(0, 1, 1, 1, 0.5f));

    // Made by a script with no inner action: start logs, update does nothing.
    auto* bare = new EaseSineIn();
    std::string printed = captureLog([&] { bare->startWithTarget(node); });
    // Start logs this line and leaves the target null. The update and stop below must then do
    // nothing, and clone and reverse give null.
    EXPECT_EQ(printed, "ActionEase::startWithTarget error: target or _inner is nullptr!\n");
    EXPECT_EQ(bare->getTarget(), nullptr);
    bare->update(0.5f);
    bare->stop();
    EXPECT_EQ(bare->clone(), nullptr);
    EXPECT_EQ(bare->reverse(), nullptr);
    bare->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(ActionTest, EaseActionsDriveTheirInnerAction)
{
    // EaseIn of rate 2 around a move: at half time the move is a quarter done.
    Node* node = stageNode();
    // Rate 2 squares the time, so 0.5 gives 0.25 of a 100 move, x = 25.
    EaseIn* in = EaseIn::create(MoveBy::create(1, Vec2(100, 0)), 2.0f);
    in->startWithTarget(node);
    in->update(0.5f);
    EXPECT_FLOAT_EQ(node->getPosition().x, 25);
    // The reverse has rate 0.5 around the move's reverse (-100). At 0.25 the curve gives 0.5, so x
    // goes from 25 to 25 - 50 = -25.
    EaseIn* back = in->reverse();
    EXPECT_EQ(back->getRate(), 0.5f);
    back->startWithTarget(node);
    back->update(0.25f);
    EXPECT_FLOAT_EQ(node->getPosition().x, -25) << "sqrt(0.25) of the way back from 25";

    // EaseBackIn around a move from 0 to 100 goes back to about -10 near 42 %.
    node->setPosition(0, 0);
    EaseBackIn* backIn = EaseBackIn::create(MoveTo::create(1, Vec2(100, 0)));
    backIn->startWithTarget(node);
    float lowest = 0;
    int lowestAt = 0;
    // Samples 101 points from 0 to 1 and keeps the lowest x and where it happened; the last
    // sample, at 1, must land on 100.
    for (int i = 0; i <= 100; ++i)
    {
        backIn->update(static_cast<float>(i) / 100);
        if (node->getPosition().x < lowest)
        {
            lowest = node->getPosition().x;
            lowestAt = i;
        }
    }
    EXPECT_NEAR(lowest, -10, 0.1f);
    EXPECT_NEAR(lowestAt, 42, 2);
    EXPECT_FLOAT_EQ(node->getPosition().x, 100);

    // EaseExponentialIn ends 0.1 % short, run through the manager.
    node->setPosition(0, 0);
    EaseExponentialIn* expo = EaseExponentialIn::create(MoveBy::create(0.5f, Vec2(100, 0)));
    // Run through the node's action manager, so the action must finish and be removed by its own
    // time over the frames.
    node->runAction(expo);
    frames(40);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0) << "ends by its own time";
    EXPECT_NEAR(node->getPosition().x, 99.9f, 1e-4f);

    // Around a Sequence the split point moves with the curve.
    Probe* a = Probe::create(1, &journal, "a");
    Probe* b = Probe::create(1, &journal, "b");
    EaseIn* seqEase = EaseIn::create(Sequence::createWithTwoActions(a, b), 2.0f);
    seqEase->startWithTarget(node);
    // The sequence splits at 0.5, so an eased 0.25 keeps it in a, at 0.25 / 0.5 = 0.5, and b has
    // not started.
    seqEase->update(0.5f); // the sequence at 0.25
    EXPECT_FLOAT_EQ(a->times.back(), 0.5f);
    EXPECT_TRUE(b->times.empty());
    seqEase->update(0.75f); // the sequence at 0.5625
    // 0.5625 is past the split, giving b (0.5625 - 0.5) / 0.5 = 0.125.
    EXPECT_FLOAT_EQ(b->times.back(), 0.125f);

    // Restarting the ease restarts its inner action; an ease cannot hold itself.
    journal.clear();
    Probe* p = Probe::create(1, &journal, "p");
    EaseSineOut* sine = EaseSineOut::create(p);
    sine->startWithTarget(node);
    sine->startWithTarget(node);
    // Each start of the ease starts its inner action again.
    EXPECT_EQ(journal, (Journal{"p.start", "p.start"}));
    // Wrapping an ease in itself is refused with a log line, and the earlier inner action p stays
    // in place.
    std::string printed = captureLog([&] { EXPECT_FALSE(sine->initWithAction(sine)); });
    EXPECT_EQ(printed, "ActionEase::initWithAction : an action cannot hold itself\n");
    EXPECT_EQ(sine->getInnerAction(), p);
}
