/*
 * Tests ProgressTo and ProgressFromTo on the two targets they drive: a ProgressTimer through its
 * percentage and a LoadingBar through its percent. They are also run on targets that are neither.
 * Direct update calls pin the interpolated values. Runs through the manager, advanced by the
 * fixture's frames, show the end values and the clamping to 0..100 that the targets apply. A small
 * subclass exposes the start value that ProgressTo reads when it starts.
 */
#include <gtest/gtest.h>

#include "ActionTestSupport.h"
#include "effects/ActionProgress.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "ui/LoadingBar.h"

using namespace action_test;

namespace {

struct ProgressActionTest : ActionTest
{
    // A timer on stage at the given percentage.
    ProgressTimer* stageTimer(float percentage)
    {
        // The timer gets the fixture's manager before joining the scene, so actions run on it
        // advance with the fixture's frames.
        ProgressTimer* timer = ProgressTimer::create(Sprite::create());
        timer->setActionManager(manager);
        scene->addChild(timer);
        // Set after joining the scene; this is the value the actions find when they start.
        timer->setPercentage(percentage);
        return timer;
    }

    ui::LoadingBar* stageBar(float percent)
    {
        ui::LoadingBar* bar = ui::LoadingBar::create();
        bar->setActionManager(manager);
        scene->addChild(bar);
        bar->setPercent(percent);
        return bar;
    }
};

// Shows where a ProgressTo starts from.
class OpenProgressTo : public ProgressTo
{
public:
    // Follows the create pattern, init then autorelease, so the object lives until the pool is
    // cleared.
    static OpenProgressTo* create(float duration, float percent)
    {
        auto* action = new OpenProgressTo();
        action->initWithDuration(duration, percent);
        action->autorelease();
        return action;
    }
    // Reads the protected start value; this accessor is the only thing the subclass adds.
    float from() const { return _from; }
};

} // namespace

TEST_F(ProgressActionTest, ProgressToStartsFromTheTargetsPercentage)
{
    ProgressTimer* timer = stageTimer(40);
    ProgressTo* action = ProgressTo::create(2, 100);
    action->startWithTarget(timer);
    // The start read is 40, so halfway to 100 gives 40 + 60 * 0.5 = 70.
    action->update(0.5f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 70);

    // Run by the manager it ends exactly on the target value.
    timer->runAction(ProgressTo::create(0.5f, 10));
    frames(40);
    // Compared exactly: the run ends on the target value itself.
    EXPECT_EQ(timer->getPercentage(), 10);
    EXPECT_EQ(timer->getNumberOfRunningActions(), 0);

    EXPECT_EQ(action->reverse(), nullptr) << "the start is only known at run time";
    ProgressTo* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 2);
    copy->startWithTarget(timer);
    // The clone starts from the timer's current 10, and update(1) lands on 100.
    copy->update(1);
    EXPECT_EQ(timer->getPercentage(), 100);
}

TEST_F(ProgressActionTest, ProgressFromToAndItsReverse)
{
    ProgressTimer* timer = stageTimer(40);
    ProgressFromTo* action = ProgressFromTo::create(1, 100, 0);
    action->startWithTarget(timer);
    EXPECT_EQ(timer->getPercentage(), 40) << "nothing is read or written at start";
    // From 100 to 0, a quarter of the way gives 100 - 100 * 0.25 = 75.
    action->update(0.25f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 75);

    ProgressFromTo* reverse = action->reverse();
    ASSERT_NE(reverse, nullptr);
    EXPECT_EQ(reverse->getDuration(), 1);
    reverse->startWithTarget(timer);
    reverse->update(0.25f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 25) << "runs from 0 to 100";

    ProgressFromTo* copy = action->clone();
    copy->startWithTarget(timer);
    copy->update(0.5f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 50);

    // Through the manager, values outside 0 .. 100 are clamped by the timer.
    timer->runAction(ProgressFromTo::create(0.5f, -50, 150));
    frames(1);
    // After one frame the value is still near -50 and reads as 0; at the end, 150 reads as 100.
    EXPECT_EQ(timer->getPercentage(), 0);
    frames(40);
    EXPECT_EQ(timer->getPercentage(), 100);
}

TEST_F(ProgressActionTest, LoadingBarsAreDrivenThroughTheirPercent)
{
    ui::LoadingBar* bar = stageBar(20);
    EXPECT_EQ(ui::LoadingBar::create()->getPercent(), 100) << "a new bar is full";

    ProgressTo* action = ProgressTo::create(1, 150);
    action->startWithTarget(bar);
    action->update(0.5f);
    // From the bar's 20 toward 150, halfway is 20 + 130 * 0.5 = 85.
    EXPECT_FLOAT_EQ(bar->getPercent(), 85);
    action->update(1);
    EXPECT_EQ(bar->getPercent(), 100) << "clamped by the bar";

    bar->runAction(ProgressFromTo::create(0.5f, 60, -20));
    frames(40);
    // The end value -20 is clamped to 0 by the bar.
    EXPECT_EQ(bar->getPercent(), 0);
}

TEST_F(ProgressActionTest, OtherTargetsAndNoTargetAreLeftAlone)
{
    // Neither a timer nor a bar: the action runs its time and touches nothing.
    Node* node = stageNode("plain");
    Sprite* sprite = Sprite::create();
    sprite->setActionManager(manager);
    scene->addChild(sprite);
    for (Node* target : {node, static_cast<Node*>(sprite)})
    {
        target->runAction(ProgressTo::create(0.25f, 50));
        target->runAction(ProgressFromTo::create(0.25f, 0, 50));
    }
    frames(20);
    // All four actions finished within the frames given, though neither target has a percentage to
    // change.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0);
    EXPECT_EQ(sprite->getScale(), 1);

    // Without a target a ProgressTo starts from 0, and updates do nothing.
    OpenProgressTo* open = OpenProgressTo::create(1, 80);
    open->startWithTarget(stageTimer(40));
    EXPECT_EQ(open->from(), 40);
    // Starting again with no target resets the start value to 0 instead of keeping 40.
    open->startWithTarget(nullptr);
    EXPECT_EQ(open->from(), 0);
    open->update(0.5f);
    ProgressFromTo* fromTo = ProgressFromTo::create(1, 0, 50);
    fromTo->startWithTarget(nullptr);
    fromTo->update(0.5f);
    // Updated without ever being started, so this action has no target at all.
    ProgressTo::create(1, 50)->update(0.5f);
}
