/*
 * Tests the Animate action, which shows an Animation's sprite frames one after another at split
 * times across its duration and may loop. A fixture builds four 2 x 2 frames cut from one 8 x 2
 * texture and puts a sprite on the running scene. animation() turns a list of delay units into an
 * Animation, and shown() maps the sprite's current frame back to an index. Tests drive the action
 * directly with startWithTarget and update, or through the fixture's manager with frames(). The
 * frame-displayed event is watched through a custom listener on the Director's event dispatcher.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "effects/ActionAnimate.h"
#include "renderer/Texture2D.h"
#include "scene/Animation.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

using namespace tessera;
using namespace action_test;

namespace {

// Shows the split times, which only the action reads.
struct SplitAnimate : Animate
{
    // Follows the engine's factory pattern. On a failed init the only reference is released and
    // nullptr is returned; otherwise the action goes to the autorelease pool, which the base
    // fixture clears in TearDown.
    static SplitAnimate* create(Animation* animation)
    {
        auto* action = new SplitAnimate();
        if (!action->initWithAnimation(animation))
        {
            action->release();
            return nullptr;
        }
        action->autorelease();
        return action;
    }
    // Exposes the protected split times, one per frame, each a fraction of a single loop.
    const std::vector<float>& splits() const { return _splitTimes; }
};

// Four sprite frames cut from one texture, told apart by their rectangles' x.
class AnimateTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        // 8 x 2 pixels of four RGBA bytes, all 255. The colour plays no part; only the frames'
        // rectangles are checked.
        const std::vector<unsigned char> white(8 * 2 * 4, 255);
        // Held by the reference from new rather than by the pool, so it can be released after
        // everything that uses it.
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(white.data(), static_cast<ssize_t>(white.size()),
                                          Texture2DPixelFormat::RGBA8888, 8, 2, Size(8, 2)));
        for (int i = 0; i < 4; ++i)
            cuts.pushBack(SpriteFrame::createWithTexture(texture, Rect(2.0f * i, 0, 2, 2)));
        // Covers the whole texture and matches none of the cuts, so shown() gives -1 while it is
        // on the sprite.
        original = SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 2));
        sprite = Sprite::createWithSpriteFrame(original);
        // Without this manager, frames() would never advance actions run on the sprite.
        sprite->setActionManager(manager);
        scene->addChild(sprite);
    }

    void TearDown() override
    {
        // The frames go first. The base TearDown then releases the scene and with it the sprite,
        // and only after that is the texture released.
        cuts.clear();
        ActionTest::TearDown();
        texture->release();
    }

    // Frames 0 .. n-1 with the given delay units; user info on those listed.
    Animation* animation(const std::vector<float>& units, float delayPerUnit, unsigned loops,
                         const std::vector<int>& withInfo = {})
    {
        Vector<AnimationFrame*> list;
        // At most four units can be given, since frame i is cuts.at(i).
        for (size_t i = 0; i < units.size(); ++i)
        {
            ValueMap info;
            // A frame gets the map {"frame": i} only if i is listed in withInfo; the others get an
            // empty map.
            for (int k : withInfo)
                if (static_cast<size_t>(k) == i)
                    info["frame"] = Value(static_cast<int>(i));
            list.pushBack(AnimationFrame::create(cuts.at(static_cast<ssize_t>(i)), units[i], info));
        }
        return Animation::create(list, delayPerUnit, loops);
    }

    // Which of the four frames the sprite shows (-1: another one).
    int shown() const
    {
        for (ssize_t i = 0; i < cuts.size(); ++i)
            if (sprite->getSpriteFrame() == cuts.at(i))
                return static_cast<int>(i);
        return -1;
    }

    Texture2D* texture = nullptr;
    Vector<SpriteFrame*> cuts;
    SpriteFrame* original = nullptr;
    Sprite* sprite = nullptr;
};

} // namespace

TEST_F(AnimateTest, SplitTimes)
{
    struct Case
    {
        const char* label;
        std::vector<float> units;
        float delayPerUnit;
        unsigned loops;
        std::vector<float> splits;
        float duration;
    };
    // Each split is the running sum of delay units before a frame, divided by the total: for units
    // 1, 1, 2 the total is 4, giving 0, 1/4 and 2/4. The duration is total units x delay per unit
    // x loops, here 4 x 0.25 x 1 = 1. Where that product is 0, the test expects 1e-6 rather than
    // 0.
    const Case cases[] = {
        {"delay units 1, 1, 2", {1, 1, 2}, 0.25f, 1, {0, 0.25f, 0.5f}, 1.0f},
        {"two loops double the duration, not the splits", {1, 1, 2}, 0.25f, 2, {0, 0.25f, 0.5f}, 2.0f},
        {"equal frames", {1, 1, 1, 1}, 0.1f, 1, {0, 0.25f, 0.5f, 0.75f}, 0.4f},
        {"frames of no delay share time 0", {0, 0, 0}, 0.25f, 1, {0, 0, 0}, 1e-6f},
        {"no delay per unit gives 0, not not-a-number", {1, 1}, 0.0f, 1, {0, 0}, 1e-6f},
        {"no frames", {}, 0.25f, 1, {}, 1e-6f},
        {"no loops", {1, 1}, 0.5f, 0, {0, 0.5f}, 1e-6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        SplitAnimate* animate = SplitAnimate::create(animation(c.units, c.delayPerUnit, c.loops));
        // A null here ends the whole test, not just this case.
        ASSERT_NE(animate, nullptr);
        EXPECT_EQ(animate->splits(), c.splits);
        EXPECT_FLOAT_EQ(animate->getDuration(), c.duration);
        // Whatever the timing, running it is safe.
        animate->startWithTarget(sprite);
        for (float t : {0.0f, 0.5f, 1.0f})
            animate->update(t);
    }
}

TEST_F(AnimateTest, FramesFollowTheSplitTimesAndLoops)
{
    Animate* once = Animate::create(animation({1, 1, 2}, 0.25f, 1));
    once->startWithTarget(sprite);
    // With splits 0, 0.25 and 0.5, the frame changes exactly at a split: 0.49 still shows frame 1,
    // and 0.5 already shows frame 2.
    const std::pair<float, int> oneLoop[] = {{0, 0}, {0.2f, 0}, {0.25f, 1}, {0.49f, 1}, {0.5f, 2}, {1, 2}};
    for (const auto& [t, frame] : oneLoop)
    {
        once->update(t);
        EXPECT_EQ(shown(), frame) << "at t = " << t;
        EXPECT_EQ(once->getCurrentFrameIndex(), frame);
    }

    // Two loops: just past half time the first frame comes back.
    Animate* twice = Animate::create(animation({1, 1, 2}, 0.25f, 2));
    twice->startWithTarget(sprite);
    // With two loops each loop takes half the time, so t is doubled. 0.3 becomes 0.6, frame 2.
    // 0.51 becomes 1.02, which is 0.02 into the second loop, frame 0. 0.7 maps to 0.4, frame 1,
    // and 0.8 maps to 0.6, frame 2.
    const std::pair<float, int> twoLoops[] = {{0.1f, 0}, {0.3f, 2}, {0.51f, 0}, {0.7f, 1}, {0.8f, 2}, {1, 2}};
    for (const auto& [t, frame] : twoLoops)
    {
        twice->update(t);
        EXPECT_EQ(shown(), frame) << "at t = " << t;
    }

    // A restart starts the frames and loops again.
    twice->startWithTarget(sprite);
    // 0.05 doubles to 0.1, early in the first loop, so frame 0 shows even though the last update
    // was at t = 1.
    twice->update(0.05f);
    EXPECT_EQ(shown(), 0);

    // Blending stays as the sprite had it.
    const BlendFunc custom = {1, 1}; // one, one
    // Source and destination are both 1, so the checks below would notice if showing a frame
    // replaced the sprite's blend function.
    sprite->setBlendFunc(custom);
    once->startWithTarget(sprite);
    once->update(0.6f);
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(sprite->getBlendFunc().src, 1u);
    EXPECT_EQ(sprite->getBlendFunc().dst, 1u);
}

TEST_F(AnimateTest, FrameDisplayedEvent)
{
    struct Seen
    {
        Node* target;
        int frame;
    };
    std::vector<Seen> seen;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    EventListenerCustom* listener =
        dispatcher->addCustomEventListener("CCAnimationFrameDisplayedNotification", [&](EventCustom* event) {
            auto* info = static_cast<AnimationFrame::DisplayedEventInfo*>(event->getUserData());
            // An ASSERT inside the lambda only returns from the lambda, so a failure skips
            // recording that event but lets the test go on.
            ASSERT_NE(info, nullptr);
            ASSERT_NE(info->userInfo, nullptr);
            seen.push_back({info->target, info->userInfo->at("frame").asInt()});
        });

    // Frame 1 carries user data: once per time it is shown, two loops.
    sprite->runAction(Animate::create(animation({1, 1, 2}, 0.25f, 2, {1})));
    // Two loops of 4 units at 0.25 take 2 seconds, which is 40 frames of 0.05. The cap of 200 ends
    // the loop if the action never finishes.
    for (int i = 0; i < 200 && sprite->getNumberOfRunningActions() > 0; ++i)
        frames(1, 0.05f);
    // Frame 1 is the only frame with user info, and it is shown once per loop.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, sprite);
    EXPECT_EQ(seen[0].frame, 1);
    EXPECT_EQ(seen[1].frame, 1);

    // A jump to the end shows every frame not yet shown, and announces them.
    seen.clear();
    Animate* jump = Animate::create(animation({1, 1, 1, 1}, 0.25f, 1, {1, 2, 3}));
    jump->startWithTarget(sprite);
    // At 0.1 only frame 0, which has no info, is shown. The jump to 1.0 then passes frames 1, 2
    // and 3 in one update, each with info, so three events arrive in order.
    jump->update(0.1f);
    jump->update(1.0f);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].frame, 3);
    EXPECT_EQ(shown(), 3);

    // A listener that stops the action ends the walk safely.
    dispatcher->removeEventListener(listener);
    Animate* stopped = Animate::create(animation({1, 1, 1, 1}, 0.25f, 1, {1, 2}));
    stopped->retain();
    int calls = 0;
    // Stops the action and swaps its animation while update is still walking the frames it passed.
    listener = dispatcher->addCustomEventListener("CCAnimationFrameDisplayedNotification", [&](EventCustom*) {
        ++calls;
        stopped->stop();
        stopped->setAnimation(animation({1}, 1, 1));
    });
    stopped->startWithTarget(sprite);
    // This update would cross frames 1 and 2, both with info. Only one call is expected, and frame
    // 1 stays shown.
    stopped->update(1.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shown(), 1);
    // Balances the retain above; the pool's reference goes when the fixture clears the pool.
    stopped->release();
    dispatcher->removeEventListener(listener);
}

TEST_F(AnimateTest, RestoreCopiesReverseAndOtherNodes)
{
    // The sprite's earlier frame comes back at the end and at a stop.
    Animation* restoring = animation({1, 1}, 0.1f, 1);
    restoring->setRestoreOriginalFrame(true);
    sprite->runAction(Animate::create(restoring));
    frames(30);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0);
    EXPECT_EQ(sprite->getSpriteFrame(), original);
    Animate* stopped = Animate::create(restoring);
    sprite->runAction(stopped);
    // 8 frames of 1/60 are about 0.133 seconds, past the split at 0.1, so frame 1 shows.
    frames(8);
    EXPECT_EQ(shown(), 1);
    stopped->stop();
    // stop() alone restores the frame. stopAction then removes the action from the manager so
    // later frames do not run it.
    EXPECT_EQ(sprite->getSpriteFrame(), original);
    sprite->stopAction(stopped);
    // Without restoring, the last frame stays.
    sprite->runAction(Animate::create(animation({1, 1}, 0.1f, 1)));
    frames(30);
    EXPECT_EQ(shown(), 1);

    // The reverse: clones of the frames backwards, same timing and restore setting.
    Animation* three = animation({1, 1, 2}, 0.25f, 3);
    three->setRestoreOriginalFrame(true);
    Animate* forward = Animate::create(three);
    Animate* backward = forward->reverse();
    ASSERT_NE(backward, nullptr);
    const Animation* reversed = backward->getAnimation();
    ASSERT_EQ(reversed->getFrames().size(), 3);
    EXPECT_EQ(reversed->getDelayPerUnit(), 0.25f);
    EXPECT_EQ(reversed->getLoops(), 3u);
    EXPECT_TRUE(reversed->getRestoreOriginalFrame());
    EXPECT_EQ(backward->getDuration(), 3.0f);
    EXPECT_NE(reversed->getFrames().at(0), three->getFrames().at(2)) << "clones";
    // The reversed first frame is a clone of the last one: 2 delay units and the cut at x 4.
    EXPECT_EQ(reversed->getFrames().at(0)->getDelayUnits(), 2.0f);
    EXPECT_EQ(reversed->getFrames().at(0)->getSpriteFrame()->getRect().origin.x, 4.0f);
    EXPECT_EQ(reversed->getFrames().at(2)->getSpriteFrame()->getRect().origin.x, 0.0f);

    // The clone plays a clone of the animation.
    Animate* copy = forward->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getAnimation(), forward->getAnimation());
    EXPECT_EQ(copy->getDuration(), forward->getDuration());

    // setAnimation retains the new one and lets the old one go.
    Animation* other = animation({1}, 1, 1);
    // Read after the animation is created, so only the change made by setAnimation is measured.
    const unsigned before = other->getReferenceCount();
    copy->setAnimation(other);
    EXPECT_EQ(other->getReferenceCount(), before + 1);
    // Setting the same animation again leaves the count unchanged: no second retain, and no
    // release that could free it.
    copy->setAnimation(other);
    EXPECT_EQ(other->getReferenceCount(), before + 1);

    // On a node that is not a sprite it does nothing.
    Node* plain = stageNode();
    Animate* onNode = Animate::create(restoring);
    onNode->startWithTarget(plain);
    onNode->update(0.5f);
    onNode->update(1.0f);
    onNode->stop();
    // Run through the manager on a non-sprite node, it still finishes on time and is removed.
    plain->runAction(Animate::create(restoring));
    frames(30);
    EXPECT_EQ(plain->getNumberOfRunningActions(), 0);

    // Made by a script: no animation.
    auto* bare = new Animate();
    bare->startWithTarget(sprite);
    bare->update(0.5f);
    bare->stop();
    // With no animation there is nothing to copy or reverse, so both give nullptr.
    EXPECT_EQ(bare->clone(), nullptr);
    EXPECT_EQ(bare->reverse(), nullptr);
    bare->release();
}
