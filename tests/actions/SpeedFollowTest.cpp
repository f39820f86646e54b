/*
 * Tests two wrapping actions and a following action through the ActionTest fixture. A Speed wraps
 * a Probe and scales each step it passes on. A Follow moves the node it runs on so that another
 * node stays at the window centre, optionally clamped to a world rectangle. Nodes come from
 * stageNode and are stepped with manager->update, and each node's running-action count shows when
 * the manager has dropped a finished or emptied action.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "effects/ActionFollow.h"
#include "effects/ActionSpeed.h"

using namespace tessera;
using namespace action_test;

TEST_F(ActionTest, SpeedScalesEveryDeltaTime)
{
    struct Case
    {
        const char* label;
        float factor;
        float dt;
        // The counts fit a first update that only puts the inner action at time 0. At factor 1 and
        // dt 0.25 the times are 0, 0.25, 0.5, 0.75 and 1, which is 5 steps. At factor 0.5 each
        // step adds 0.125, so 9 steps are needed; at factor 2 each step adds 0.5, so 3 are needed.
        int stepsToDone; // -1: never within 40 steps
    } cases[] = {
        {"half speed takes twice as long", 0.5f, 0.25f, 9},
        {"double speed half as long", 2.0f, 0.25f, 3},
        {"factor 0 holds", 0.0f, 0.25f, -1},
        {"plain speed", 1.0f, 0.25f, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Node* node = stageNode();
        Probe* inner = Probe::create(1.0f, nullptr, "p");
        Speed* speed = Speed::create(inner, c.factor);
        ASSERT_NE(speed, nullptr);
        EXPECT_EQ(speed->getSpeed(), c.factor);
        EXPECT_EQ(speed->getInnerAction(), inner);
        node->runAction(speed);
        EXPECT_EQ(speed->getTarget(), node);
        EXPECT_EQ(inner->getTarget(), node);
        int steps = 0;
        // The 40-step cap is what ends the loop for factor 0, whose inner action never advances.
        while (node->getNumberOfRunningActions() > 0 && steps < 40)
        {
            manager->update(c.dt);
            ++steps;
            // The wrapper must report done exactly when its inner action does, at every step.
            EXPECT_EQ(speed->isDone(), inner->isDone());
        }
        // A node that is still running something after the loop is recorded as -1, matching the
        // factor 0 row.
        EXPECT_EQ(node->getNumberOfRunningActions() > 0 ? -1 : steps, c.stepsToDone);
        // Only the finishing rows are checked here: the Probe's last recorded time must be exactly
        // 1, and its target must be cleared along with the Speed's.
        if (c.stepsToDone > 0)
        {
            EXPECT_EQ(inner->times.back(), 1.0f);
            EXPECT_EQ(inner->getTarget(), nullptr) << "stopped with the speed";
        }
        node->stopAllActions();
    }
}

TEST_F(ActionTest, SpeedCopiesAndMissingInnerAction)
{
    Speed* speed = Speed::create(Probe::create(2.0f, &journal, "p"), 3.0f);
    // The clone keeps the factor and holds its own inner action, with the same 2 s duration.
    Speed* copy = speed->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getSpeed(), 3.0f);
    EXPECT_NE(copy->getInnerAction(), speed->getInnerAction());
    EXPECT_EQ(copy->getInnerAction()->getDuration(), 2.0f);
    Speed* back = speed->reverse();
    ASSERT_NE(back, nullptr);
    copy->startWithTarget(stageNode());
    back->startWithTarget(stageNode());
    // The clone and the reverse each start their own inner action; the reversed one logs under the
    // label with a prime.
    EXPECT_EQ(journal, (Journal{"p.start", "p'.start"}));

    // Taken away: steps do nothing, the action reports done and the manager drops it.
    Node* node = stageNode();
    node->runAction(speed);
    speed->setInnerAction(nullptr);
    EXPECT_EQ(speed->getInnerAction(), nullptr);
    EXPECT_TRUE(speed->isDone());
    speed->step(1.0f);
    // With no inner action, clone and reverse have nothing to copy and return nullptr.
    EXPECT_EQ(speed->clone(), nullptr);
    EXPECT_EQ(speed->reverse(), nullptr);
    manager->update(0.1f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

namespace {

struct FollowCase
{
    const char* label;
    Rect world;
    Vec2 offset;
    Vec2 followed; // the followed node's position
    Vec2 expected; // the target's position after a step
};

} // namespace

// Window 480 x 320: the followed node is held at (240, 160) plus the offset.
TEST_F(ActionTest, FollowBoundaries)
{
    // Every expected position below depends on this window size, so a different window fails here
    // once instead of in every row.
    ASSERT_EQ(Director::getInstance()->getWinSize().width, 480.0f);
    ASSERT_EQ(Director::getInstance()->getWinSize().height, 320.0f);
    const Vec2 untouched(7, 7);
    // Each expected position is the centre plus the offset minus the followed position, e.g. (240
    // - 100, 160 - 50) = (140, 110), clamped per axis. A 1000 x 800 world allows x in [-520, 0]
    // and y in [-480, 0]. A world at (-100, -50) allows x in [-420, 100] and y in [-430, 50], so
    // (140, 110) becomes (100, 50). A world lower than the window gives y limits 0 and 220, and y
    // is held at their middle, 110.
    const FollowCase cases[] = {
        {"no world: no limits", Rect::ZERO, Vec2::ZERO, Vec2(100, 50), Vec2(140, 110)},
        {"no world, far away", Rect::ZERO, Vec2::ZERO, Vec2(1000, -500), Vec2(-760, 660)},
        {"offset moves the held point", Rect::ZERO, Vec2(10, -20), Vec2(100, 50), Vec2(150, 90)},
        {"large world, inside", Rect(0, 0, 1000, 800), Vec2::ZERO, Vec2(600, 400), Vec2(-360, -240)},
        {"large world, clamped at the origin side", Rect(0, 0, 1000, 800), Vec2::ZERO, Vec2(100, 50), Vec2(0, 0)},
        {"large world, clamped at the far side", Rect(0, 0, 1000, 800), Vec2::ZERO, Vec2(2000, 2000), Vec2(-520, -480)},
        {"world with an origin", Rect(-100, -50, 1000, 800), Vec2::ZERO, Vec2(100, 50), Vec2(100, 50)},
        {"world smaller on both axes: never moved", Rect(0, 0, 200, 100), Vec2::ZERO, Vec2(600, 400), untouched},
        {"world wider but lower: y pinned in the middle", Rect(0, 0, 1000, 100), Vec2::ZERO, Vec2(600, 400),
         Vec2(-360, 110)},
        {"world wider but lower, x clamped", Rect(0, 0, 1000, 100), Vec2::ZERO, Vec2(0, 0), Vec2(0, 110)},
        {"world narrower but taller: x pinned", Rect(0, 0, 100, 800), Vec2::ZERO, Vec2(600, 400), Vec2(190, -240)},
    };
    for (const FollowCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        Node* followed = stageNode();
        followed->setPosition(c.followed);
        Node* layer = stageNode();
        layer->setPosition(untouched);
        Follow* follow = Follow::createWithOffset(followed, c.offset.x, c.offset.y, c.world);
        ASSERT_NE(follow, nullptr);
        // A boundary is reported only for a non-zero world rectangle.
        EXPECT_EQ(follow->isBoundarySet(), !c.world.equals(Rect::ZERO));
        layer->runAction(follow);
        manager->update(1.0f / 60);
        EXPECT_EQ(layer->getPosition(), c.expected);
        EXPECT_EQ(layer->getNumberOfRunningActions(), 1) << "a Follow does not finish by itself";

        // A copy follows the same node with the same limits.
        Node* other = stageNode();
        other->setPosition(untouched);
        other->runAction(follow->clone());
        manager->update(1.0f / 60);
        EXPECT_EQ(other->getPosition(), c.expected);
        layer->stopAllActions();
        other->stopAllActions();
    }
}

TEST_F(ActionTest, FollowEndsWhenTheFollowedNodeLeaves)
{
    Node* followed = stageNode();
    Node* layer = stageNode();
    Follow* follow = Follow::create(followed, Rect(0, 0, 1000, 800));
    layer->runAction(follow);
    manager->update(0.1f);
    EXPECT_FALSE(follow->isDone());
    // Removing the followed node, even without cleanup, makes the Follow report done; the next
    // update then removes it from the layer.
    followed->removeFromParentAndCleanup(false);
    EXPECT_TRUE(follow->isDone());
    manager->update(0.1f);
    EXPECT_EQ(layer->getNumberOfRunningActions(), 0);

    // Switching the limits off does not recompute them, it ignores them.
    Node* again = stageNode();
    // The followed node was taken off the scene above and is put back before it is followed again.
    scene->addChild(followed);
    Follow* loose = Follow::create(followed, Rect(0, 0, 1000, 800));
    loose->setBoundarySet(false);
    followed->setPosition(Vec2(100, 50));
    again->runAction(loose);
    manager->update(0.1f);
    // (140, 110) is the unclamped value; with the 1000 x 800 limits in force it would have been
    // clamped to (0, 0).
    EXPECT_EQ(again->getPosition(), Vec2(140, 110));
    EXPECT_EQ(loose->reverse()->isBoundarySet(), true) << "a copy computes its limits from the rectangle";
}
