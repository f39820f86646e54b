/*
 * Pins down how interval actions turn frame deltas into the normalised time passed to update,
 * using Probe, which keeps a list of every time it receives. A table of cases covers the ignored
 * first delta, summing, clamping into 0..1, and the 1e-6 floor on small durations. The other tests
 * show that elapsed time is summed in float and that starting again resets the clock. They also
 * cover DelayTime, a bare Action, ActionFloat and ActionTween. These tests use no fixture, so each
 * ends by clearing the current autorelease pool to free what it created.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ActionTestSupport.h"
#include "effects/ActionFloat.h"
#include "effects/ActionInterval.h"
#include "effects/ActionTween.h"

using namespace tessera;
using namespace action_test;

namespace {

struct TimingCase
{
    const char* label;
    float duration;           // handed to initWithDuration
    float changedDuration;    // when not NaN: written with setDuration after init
    std::vector<float> dts;   // one step each, the first one's dt is ignored
    std::vector<float> times; // the times update received
    std::vector<bool> done;   // isDone after each step
};

// NaN marks "no change" because every real duration, 0 included, must stay usable as a case value.
// NaN never compares equal, hence the std::isnan check below.
const float kNone = NAN;

// Elapsed time summed in single precision, as the engine does.
float elapsedAfter(std::vector<float> laterDts)
{
    // Starts at 1e-6 because the first step adds that instead of its own delta. Adding in float
    // then reproduces the engine's rounding exactly; for example, elapsedAfter({0.5f}) is 1e-6f +
    // 0.5f.
    float elapsed = 1e-6f;
    for (float dt : laterDts)
        elapsed += dt;
    return elapsed;
}

} // namespace

TEST(IntervalTiming, FirstStepZeroDeltaAndClamping)
{
    // Traces: with duration 0.5 the first step gives 1e-6 / 0.5 = 2e-6, and the 10 s frame goes
    // far past the end, so update gets 1. With dt -3 the elapsed 1e-6 - 3 is negative and clamps
    // to 0 without finishing. With duration -2 the time 1e-6 / -2 clamps to 0, yet the action is
    // done because the elapsed time is already past -2.
    const TimingCase cases[] = {
        {"first step ignores its dt and counts 1e-6", 2.0f, kNone, {5.0f}, {1e-6f / 2.0f}, {false}},
        {"later steps add their dt",
         1.0f,
         kNone,
         {0.5f, 0.25f, 0.75f},
         {1e-6f, elapsedAfter({0.25f}), 1.0f},
         {false, false, true}},
        {"the step reaching the duration passes exactly 1",
         1.0f,
         kNone,
         {0, 0.5f, 0.499998f, 0.1f},
         {1e-6f, elapsedAfter({0.5f}), elapsedAfter({0.5f, 0.499998f}), 1.0f},
         {false, false, false, true}},
        {"dt 0 keeps the time", 1.0f, kNone, {0, 0, 0}, {1e-6f, 1e-6f, 1e-6f}, {false, false, false}},
        {"a long frame clamps to 1", 0.5f, kNone, {0, 10.0f}, {2e-6f, 1.0f}, {false, true}},
        {"a negative dt clamps to 0", 1.0f, kNone, {0, -3.0f}, {1e-6f, 0.0f}, {false, false}},
        {"duration 0 becomes 1e-6: done at the first step", 0.0f, kNone, {0.3f}, {1.0f}, {true}},
        {"duration below 1e-6 becomes 1e-6", 5e-7f, kNone, {0}, {1.0f}, {true}},
        {"duration -1e-6 becomes 1e-6", -1e-6f, kNone, {0}, {1.0f}, {true}},
        {"a negative duration stays: time 0, done at once", -2.0f, kNone, {0}, {0.0f}, {true}},
        {"a written duration of 0 gives time 1", 1.0f, 0.0f, {0}, {1.0f}, {true}},
        {"0 / 0 (not a number) counts as 1", 1.0f, 0.0f, {0, -1e-6f}, {1.0f, 1.0f}, {true, true}},
    };
    for (const TimingCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        Probe* probe = Probe::create(c.duration, nullptr, "p");
        // setDuration runs after init, so a written 0 stays 0. Then 1e-6 / 0 clamps to 1, and
        // stepping back by 1e-6 gives 0 / 0, which also counts as 1.
        if (!std::isnan(c.changedDuration))
            probe->setDuration(c.changedDuration);
        Node* node = Node::create();
        probe->startWithTarget(node);
        std::vector<bool> done;
        for (float dt : c.dts)
        {
            // done is read after every step, so a case shows both when an action finishes and that
            // later steps keep it finished.
            probe->step(dt);
            done.push_back(probe->isDone());
        }
        ASSERT_EQ(probe->times.size(), c.times.size());
        for (size_t i = 0; i < c.times.size(); ++i)
            EXPECT_EQ(probe->times[i], c.times[i]) << "step " << i; // exact: single precision throughout
        EXPECT_EQ(done, c.done);
    }
    // Frees, all at once, the autoreleased probes and nodes made by every case.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(IntervalTiming, ElapsedIsSummedInSinglePrecision)
{
    Probe* probe = Probe::create(10.0f, nullptr, "p");
    probe->startWithTarget(Node::create());
    float expected = 1e-6f;
    // This 1.0 s is ignored and counts as 1e-6. Fifty 0.1 s steps then reach about 5.000001 s,
    // well short of 10 s, so the final time is not clamped.
    probe->step(1.0f);
    for (int i = 0; i < 50; ++i)
    {
        probe->step(0.1f);
        expected += 0.1f;
    }
    EXPECT_EQ(probe->getElapsed(), expected);
    // The time is elapsed divided by duration, also in float.
    EXPECT_EQ(probe->times.back(), expected / 10.0f);
    // In double precision the sum would differ from the float one.
    double wide = 1e-6;
    for (int i = 0; i < 50; ++i)
        wide += 0.1f;
    // Adding the float 0.1 into a double rounds differently over fifty additions, so the narrowed
    // double sum shows that the engine does not accumulate in wider precision.
    EXPECT_NE(static_cast<float>(wide), expected);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(IntervalTiming, StartingAgainResetsTheClock)
{
    Node* node = Node::create();
    Probe* probe = Probe::create(1.0f, nullptr, "p");
    probe->startWithTarget(node);
    probe->step(0);
    probe->step(2.0f);
    ASSERT_TRUE(probe->isDone());
    // Restarting a finished action clears done and resets elapsed to 0.
    probe->startWithTarget(node);
    EXPECT_FALSE(probe->isDone());
    EXPECT_EQ(probe->getElapsed(), 0.0f);
    probe->step(0.7f);
    // The delta after a restart is ignored like any first step, so the time is 1e-6 / 1 even
    // though 0.7 s was given.
    EXPECT_EQ(probe->times.back(), 1e-6f);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(IntervalTiming, DelayTimeDurations)
{
    struct Case
    {
        float given;
        float duration;
    } cases[] = {{0.0f, 1e-6f}, {1e-6f, 1e-6f}, {-2.0f, -2.0f}, {0.25f, 0.25f}};
    for (const Case& c : cases)
    {
        DelayTime* delay = DelayTime::create(c.given);
        EXPECT_EQ(delay->getDuration(), c.duration) << c.given;
        EXPECT_EQ(delay->clone()->getDuration(), c.duration);
        EXPECT_EQ(delay->reverse()->getDuration(), c.duration);
    }
    DelayTime* negative = DelayTime::create(-2.0f);
    negative->startWithTarget(Node::create());
    // A duration of -2 is already reached by the first step's 1e-6, so the delay finishes at once.
    negative->step(0);
    EXPECT_TRUE(negative->isDone());
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(ActionBase, DefaultsDescriptionAndTargets)
{
    // An Action subclass that overrides nothing, used to read the base class defaults.
    struct Plain : Action
    {};
    // Made with new rather than a create function, so it is released by hand at the end.
    auto* action = new Plain();
    EXPECT_EQ(action->getTag(), Action::INVALID_TAG);
    EXPECT_EQ(action->getFlags(), 0u);
    EXPECT_EQ(action->getScriptType(), 0);
    EXPECT_EQ(action->description(), "<Action | Tag = -1");
    action->setTag(7);
    EXPECT_EQ(action->description(), "<Action | Tag = 7");
    // The base class gives no copy and no reverse, and counts as done before any start.
    EXPECT_EQ(action->clone(), nullptr);
    EXPECT_EQ(action->reverse(), nullptr);
    EXPECT_TRUE(action->isDone());

    Node* node = Node::create();
    action->startWithTarget(node);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(action->getOriginalTarget(), node);
    // stop clears the current target but keeps the original one.
    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), node);

    // captureLog collects what the call logs; the base step and update do nothing but log these
    // lines.
    EXPECT_EQ(captureLog([&] { action->step(0.1f); }), "[Action step]. override me\n");
    EXPECT_EQ(captureLog([&] { action->update(0.5f); }), "[Action update]. override me\n");
    action->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(ActionFloatTween, ValuesFromFirstToLastUpdate)
{
    std::vector<float> values;
    ActionFloat* action = ActionFloat::create(2.0f, 10.0f, 20.0f, [&](float v) { values.push_back(v); });
    Node* node = Node::create();
    action->startWithTarget(node);
    action->step(0);
    action->step(1.0f);
    action->step(1.5f);
    ASSERT_EQ(values.size(), 3u);
    // The first step counts 1e-6, so t = 1e-6 / 2 = 5e-7. The value is compared exactly against
    // the form 20 - 10 * (1 - t), counted back from the end value.
    EXPECT_EQ(values[0], 20.0f - 10.0f * (1.0f - 1e-6f / 2.0f));
    EXPECT_EQ(values[1], 20.0f - 10.0f * (1.0f - (1e-6f + 1.0f) / 2.0f));
    // The third step takes elapsed past 2 s, so t clamps to 1 and 20 - 10 * 0 is exactly the end
    // value.
    EXPECT_EQ(values[2], 20.0f); // exactly `to`
    EXPECT_TRUE(action->isDone());

    values.clear();
    // The reverse swaps the ends, so update(0) gives 20 and update(1) gives 10.
    ActionFloat* reversed = action->reverse();
    reversed->startWithTarget(node);
    reversed->update(0.0f);
    reversed->update(1.0f);
    EXPECT_EQ(values, (std::vector<float>{20.0f, 10.0f}));

    values.clear();
    ActionFloat* copy = action->clone();
    EXPECT_EQ(copy->getDuration(), 2.0f);
    copy->startWithTarget(node);
    // The clone keeps the 10 to 20 range, so halfway is 15.
    copy->update(0.5f);
    EXPECT_EQ(values, std::vector<float>{15.0f});

    // No callback: nothing to call.
    ActionFloat* silent = ActionFloat::create(1.0f, 0.0f, 1.0f, nullptr);
    silent->startWithTarget(node);
    silent->update(0.5f);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

namespace {

// A node that is also a tween delegate, recording every key and value it is sent.
struct TweenNode : Node, ActionTweenDelegate
{
    // Autoreleased like engine-made nodes, so the pool clear at the end of the test frees it.
    static TweenNode* create()
    {
        auto* node = new TweenNode();
        node->autorelease();
        return node;
    }
    void updateTweenAction(float value, const std::string& key) override { calls.emplace_back(key, value); }
    std::vector<std::pair<std::string, float>> calls;
};

} // namespace

TEST(ActionFloatTween, TweenReportsKeyAndValue)
{
    TweenNode* node = TweenNode::create();
    ActionTween* tween = ActionTween::create(2.0f, "zoomScale", 1.0f, 3.0f);
    tween->startWithTarget(node);
    tween->step(0);
    // Elapsed becomes 1e-6 + (1 - 1e-6), about 1 s of 2 s, so the value lands at the midpoint 2.
    // The float sum may round, hence the tolerant comparison.
    tween->step(1.0f - 1e-6f);
    tween->step(5.0f);
    ASSERT_EQ(node->calls.size(), 3u);
    EXPECT_EQ(node->calls[0].second, 3.0f - 2.0f * (1.0f - 1e-6f / 2.0f));
    EXPECT_FLOAT_EQ(node->calls[1].second, 2.0f);
    // The 5 s step clamps t to 1, so the value is exactly the end value 3.
    EXPECT_EQ(node->calls[2].second, 3.0f);
    for (const auto& call : node->calls)
        EXPECT_EQ(call.first, "zoomScale");

    // Two keys on one delegate; the reverse runs from 3 down to exactly 1.
    node->calls.clear();
    ActionTween* back = tween->reverse();
    ActionTween* other = ActionTween::create(1.0f, "sliderXPosition", 0.0f, 5.0f);
    back->startWithTarget(node);
    other->startWithTarget(node);
    // Calls arrive in step order, one per step, all on the same delegate, each with its own key.
    back->step(0);
    other->step(0);
    // At its first step the reverse is only 1e-6 / 2 of the way from its start of 3, so the value
    // is near 3 but not exactly 3. This 3 s step then ends it on exactly 1.
    back->step(3.0f);
    ASSERT_EQ(node->calls.size(), 3u);
    EXPECT_EQ(node->calls[0].first, "zoomScale");
    EXPECT_NEAR(node->calls[0].second, 3.0f, 1e-5f);
    EXPECT_EQ(node->calls[1].first, "sliderXPosition");
    EXPECT_EQ(node->calls[2], (std::pair<std::string, float>("zoomScale", 1.0f)));

    ActionTween* copy = tween->clone();
    EXPECT_EQ(copy->getDuration(), 2.0f);
    // As with other intervals, a zero duration is raised to 1e-6.
    EXPECT_EQ(ActionTween::create(0.0f, "k", 0, 1)->getDuration(), 1e-6f);

    // A node that is no delegate receives nothing (and nothing breaks).
    Node* plain = Node::create();
    ActionTween* ignored = ActionTween::create(1.0f, "zoomScale", 0.0f, 1.0f);
    // The tween still runs its time on a node that is not a delegate, and it finishes.
    ignored->startWithTarget(plain);
    ignored->step(0);
    ignored->step(1.0f);
    EXPECT_TRUE(ignored->isDone());
    PoolManager::getInstance()->getCurrentPool()->clear();
}
