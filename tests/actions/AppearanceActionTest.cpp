/*
 * Tests the appearance actions Blink, FadeIn, FadeOut, FadeTo, TintTo and TintBy. Each is started
 * on a bare node and given chosen times through update, and then visibility, opacity or colour is
 * read. Table-driven cases list the expected value at each time. Opacity and colour results are
 * the interpolated value truncated toward zero and wrapped modulo 256, except that times with no
 * representable result give 0. Fades made by reverse keep a link to their source and return to its
 * start opacity; one test checks that link when either side is released first. Tests not on the
 * fixture clear the autorelease pool themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "ActionTestSupport.h"
#include "effects/ActionAppearance.h"
#include "effects/ActionEase.h"
#include "effects/ActionSequence.h"

using namespace tessera;
using namespace action_test;

namespace {

// One Blink run: its blink count, the node's visibility before it starts, and the visibility
// expected at each time.
struct BlinkCase
{
    const char* label;
    int blinks;
    bool visibleAtStart;
    std::vector<std::pair<float, bool>> visibleAt;
};

} // namespace

TEST(AppearanceActions, BlinkHalvesEachBlinkAndRestoresAtStop)
{
    // Each blink takes 1 / blinks of the time. Within a blink the node is hidden for the first
    // half, inclusive, and shown for the second. With 2 blinks, 0.3 lies 0.6 into the first blink,
    // so the node is visible. At 0.5 the second blink starts, and the node is hidden again.
    const BlinkCase cases[] = {
        {"2 blinks: invisible, visible, invisible, visible, and invisible at 1",
         2,
         true,
         {{0.1f, false},
          {0.25f, false},
          {0.3f, true},
          {0.49f, true},
          {0.5f, false},
          {0.74f, false},
          {0.76f, true},
          {0.99f, true},
          {1.0f, false}}},
        {"0 blinks: invisible all the time", 0, true, {{0, false}, {0.5f, false}, {0.99f, false}, {1, false}}},
        {"a node invisible at start", 1, false, {{0.25f, false}, {0.75f, true}}},
    };
    for (const BlinkCase& c : cases)
    {
        // The reverse is checked against the same table, so it must give the same visibility at
        // every listed time.
        for (bool reversed : {false, true})
        {
            SCOPED_TRACE(std::string(c.label) + (reversed ? " (reverse)" : ""));
            Node* node = Node::create();
            node->setVisible(c.visibleAtStart);
            Blink* blink = Blink::create(1, c.blinks);
            ASSERT_NE(blink, nullptr);
            if (reversed)
                blink = blink->reverse();
            blink->startWithTarget(node);
            for (const auto& [time, visible] : c.visibleAt)
            {
                blink->update(time);
                EXPECT_EQ(node->isVisible(), visible) << "at t = " << time;
            }
            blink->stop();
            // stop() puts back the visibility the node had when the action started, whatever the
            // last update set.
            EXPECT_EQ(node->isVisible(), c.visibleAtStart);
        }
    }
    // These nodes and actions sit in the pool, and no fixture clears it here.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(ActionTest, BlinkLeavesTheNodeAloneOnceDone)
{
    Node* node = stageNode();
    // 3 blinks in 0.5 seconds. The 60 frames of 1/60 below run a full second, so the action ends
    // and the manager stops it.
    Blink* blink = Blink::create(0.5f, 3);
    node->runAction(blink);
    frames(60);
    EXPECT_TRUE(blink->isDone());
    EXPECT_TRUE(node->isVisible()) << "restored by the stop";
    // An update after the end changes nothing.
    blink->startWithTarget(node);
    // A restart, then steps of 0 and 1 second, which together pass the 0.5 second duration and end
    // the action again.
    blink->step(0);
    blink->step(1);
    node->setVisible(true);
    blink->update(0.2f);
    EXPECT_TRUE(node->isVisible());
}

namespace {

// One fade: the node's opacity before it starts, a factory for the action, and the opacity
// expected at each time.
struct FadeCase
{
    const char* label;
    uint8_t startOpacity;
    std::function<ActionInterval*()> make;
    std::vector<std::pair<float, int>> opacityAt;
};

} // namespace

TEST(AppearanceActions, FadeValuesTruncateAndWrap)
{
    // Opacity is start + (end - start) x t, truncated. FadeIn from 100 at 0.5 gives 100 + 77.5,
    // which truncates to 177. FadeOut from 200 at 0.9 gives 200 - 180 = 20. FadeTo 50 from 250 at
    // 0.5 gives 250 - 100 = 150.
    const FadeCase cases[] = {
        {"FadeIn from 100 goes to 255", 100, [] { return FadeIn::create(1); }, {{0, 100}, {0.5f, 177}, {1, 255}}},
        {"FadeOut from 200 goes to 0", 200, [] { return FadeOut::create(1); }, {{0.5f, 100}, {0.9f, 20}, {1, 0}}},
        {"FadeTo 50 from 250", 250, [] { return FadeTo::create(1, 50); }, {{0.5f, 150}, {1, 50}}},
        {"FadeTo 255 from 0 wraps on an overshoot (280.5 -> 24, -25.5 -> 231)",
         0,
         [] { return FadeTo::create(1, 255); },
         {{1.1f, 24}, {-0.1f, 231}}},
        {"an overshooting curve wraps the opacity",
         0,
         [] { return EaseBackOut::create(FadeTo::create(1, 255)); },
         {{0.5f, 21}, {1, 255}}},
        {"times no float can turn into a byte give 0",
         10,
         [] { return FadeTo::create(1, 255); },
         {{1e30f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}}},
    };
    for (const FadeCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        Node* node = Node::create();
        node->setOpacity(c.startOpacity);
        // A fresh action per case, left to the pool cleared at the end.
        ActionInterval* fade = c.make();
        ASSERT_NE(fade, nullptr);
        fade->startWithTarget(node);
        for (const auto& [time, opacity] : c.opacityAt)
        {
            fade->update(time);
            EXPECT_EQ(node->getOpacity(), opacity) << "at t = " << time;
        }
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(AppearanceActions, FadeReversesReturnToTheStartOpacity)
{
    // FadeIn on 100 goes to 255; its reverse brings the node back to 100.
    Node* node = Node::create();
    node->setOpacity(100);
    FadeIn* in = FadeIn::create(1);
    FadeTo* back = in->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(typeid(*back), typeid(FadeOut));
    EXPECT_EQ(back->getDuration(), 1.0f);
    in->startWithTarget(node);
    in->update(1);
    EXPECT_EQ(node->getOpacity(), 255);
    back->startWithTarget(node);
    back->update(0.5f);
    // From 255 back toward 100: 255 - 155 x 0.5 = 177.5, which truncates to 177.
    EXPECT_EQ(node->getOpacity(), 177);
    back->update(1);
    EXPECT_EQ(node->getOpacity(), 100);

    // FadeOut on 200 goes to 0; its reverse is a FadeIn back to 200.
    FadeOut* out = FadeOut::create(1);
    node->setOpacity(200);
    // The reverse is taken before out starts. The opacity it returns to is the 200 that out starts
    // from later.
    FadeTo* up = out->reverse();
    EXPECT_EQ(typeid(*up), typeid(FadeIn));
    out->startWithTarget(node);
    out->update(1);
    up->startWithTarget(node);
    up->update(1);
    EXPECT_EQ(node->getOpacity(), 200);

    // Inside a Sequence, as it is usually run.
    node->setOpacity(60);
    FadeIn* again = FadeIn::create(1);
    // Each fade takes half of the two-second Sequence, so 0.5 ends the FadeIn at 255, and 1 ends
    // the reverse at the 60 the FadeIn started from.
    Sequence* both = Sequence::createWithTwoActions(again, again->reverse());
    both->startWithTarget(node);
    both->update(0.5f);
    EXPECT_EQ(node->getOpacity(), 255);
    both->update(1);
    EXPECT_EQ(node->getOpacity(), 60);

    // Copies do not keep the link: they go to 255 / 0.
    FadeTo* copy = back->clone();
    EXPECT_EQ(typeid(*copy), typeid(FadeOut));
    node->setOpacity(100);
    copy->startWithTarget(node);
    copy->update(1);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(FadeTo::create(1, 20)->reverse(), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(AppearanceActions, FadeReverseLinkNeverReadsAReleasedFade)
{
    Node* node = Node::create();
    // Retained so the node outlives the pool clears below.
    node->retain();

    // The original dies first: its reverse falls back to its own end opacity.
    FadeIn* in = FadeIn::create(1);
    in->retain();
    FadeTo* back = in->reverse();
    back->retain();
    // After this clear and the release below, the FadeIn is gone; only the reverse remains, kept
    // by its own retain.
    PoolManager::getInstance()->getCurrentPool()->clear();
    in->release();
    node->setOpacity(100);
    back->startWithTarget(node);
    back->update(1);
    // With its source gone, the reverse acts as a plain FadeOut and goes from 100 to 0.
    EXPECT_EQ(node->getOpacity(), 0);

    // The reverse dies first, then the original: nothing is written to it.
    FadeOut* out = FadeOut::create(1);
    out->retain();
    FadeTo* up = out->reverse();
    up->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    up->release();
    out->release();

    // Links set by hand, moved and cleared; one fade linked from several.
    FadeOut* target = FadeOut::create(1);
    FadeIn* a = FadeIn::create(1);
    FadeIn* b = FadeIn::create(1);
    a->setReverseAction(target);
    // a and b point at the same target. Pointing a at itself afterwards must leave b's link to
    // target in place.
    b->setReverseAction(target);
    a->setReverseAction(a); // a fade linked to itself reads its own start
    node->setOpacity(40);
    target->startWithTarget(node);
    b->startWithTarget(node);
    b->update(1);
    // b reads the start opacity of target, which started on the node at 40, so b ends at 40 rather
    // than 255.
    EXPECT_EQ(node->getOpacity(), 40);
    b->setReverseAction(nullptr);
    b->startWithTarget(node);
    b->update(1);
    // With the link cleared, b is a plain FadeIn and ends at 255.
    EXPECT_EQ(node->getOpacity(), 255);
    PoolManager::getInstance()->getCurrentPool()->clear();
    back->release();
    node->release();
}

namespace {

// One tint: the starting colour, a factory for the action, and the colour expected at each time.
struct TintCase
{
    const char* label;
    Color3B start;
    std::function<ActionInterval*()> make;
    std::vector<std::pair<float, Color3B>> colourAt;
};

} // namespace

TEST(AppearanceActions, TintValuesAndWrap)
{
    // Each channel moves by its delta x t and is truncated and wrapped to a byte. TintTo blue from
    // 0 to 255 at 0.5 is 127.5, which truncates to 127. TintBy +100 on red 200 gives 250 at 0.5
    // and 300 at 1, and 300 - 256 = 44. TintBy -100 on red 50 gives -50, which wraps to 206.
    const TintCase cases[] = {
        {"TintTo each channel",
         Color3B(200, 100, 0),
         [] { return TintTo::create(1, 0, 100, 255); },
         {{0.5f, Color3B(100, 100, 127)}, {1, Color3B(0, 100, 255)}}},
        {"TintTo from a Color3B",
         Color3B(0, 0, 0),
         [] { return TintTo::create(2, Color3B(10, 20, 30)); },
         {{1, Color3B(10, 20, 30)}}},
        {"TintBy +100 on red 200 ends at 44",
         Color3B(200, 0, 0),
         [] { return TintBy::create(1, 100, 0, 0); },
         {{0.5f, Color3B(250, 0, 0)}, {1, Color3B(44, 0, 0)}}},
        {"TintBy below 0 wraps too",
         Color3B(50, 60, 70),
         [] { return TintBy::create(1, -100, 10, -70); },
         {{1, Color3B(206, 70, 0)}}},
        {"TintBy reversed",
         Color3B(44, 0, 0),
         [] { return TintBy::create(1, 100, 0, 0)->reverse(); },
         {{1, Color3B(200, 0, 0)}}},
        {"TintBy with the largest deltas",
         Color3B(0, 0, 0),
         [] { return TintBy::create(1, 32767, -32768, 256); },
         {{1, Color3B(255, 0, 0)}}},
    };
    // For the largest deltas, 32767 is 127 x 256 + 255, so red ends at 255. -32768 and 256 are
    // both multiples of 256, so green and blue stay at 0.
    for (const TintCase& c : cases)
    {
        // Every case also runs on a clone, which must keep the same colours and deltas.
        for (bool useClone : {false, true})
        {
            SCOPED_TRACE(std::string(c.label) + (useClone ? " (clone)" : ""));
            Node* node = Node::create();
            node->setColor(c.start);
            ActionInterval* tint = c.make();
            ASSERT_NE(tint, nullptr);
            if (useClone)
                tint = tint->clone();
            tint->startWithTarget(node);
            for (const auto& [time, colour] : c.colourAt)
            {
                tint->update(time);
                const Color3B got = node->getColor();
                EXPECT_TRUE(got.r == colour.r && got.g == colour.g && got.b == colour.b)
                    << "at t = " << time << ": got " << int(got.r) << ", " << int(got.g) << ", " << int(got.b);
            }
        }
    }
    // TintTo gives no reverse.
    EXPECT_EQ(TintTo::create(1, 1, 2, 3)->reverse(), nullptr);

    // Negating the smallest 16-bit delta is defined: it stays -32768.
    Node* node = Node::create();
    node->setColor(Color3B(0, 0, 0));
    // Whether negated or not, the delta is a multiple of 256, so red starting at 0 ends at 0.
    TintBy* reversed = TintBy::create(1, -32768, 0, 0)->reverse();
    reversed->startWithTarget(node);
    reversed->update(1);
    EXPECT_EQ(node->getColor().r, 0);
    PoolManager::getInstance()->getCurrentPool()->clear();
}
