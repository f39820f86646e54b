/*
 * Tests a fresh Scheduler per test: per-frame entries ordered by priority, selector timers with
 * interval, repeat and delay, pausing, script-engine timers, time scaling, the main-thread
 * function queue and failure of the hash-table allocator. TickTarget records every dt it is
 * handed, and its onTick and onUpdate hooks let a test change the schedule from inside a call.
 * RecordingEngine is installed as the script engine and logs each SCHEDULE event's handler and
 * elapsed time, plus each handler it is told to remove. Time moves only through update, so each
 * frame sequence spells out the expected clock.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Scheduler.h"
#include "core/ScriptSupport.h"

using namespace tessera;

namespace {

struct TickTarget : Ref
{
    // The dt of each call is kept in call order. Tests compare these vectors directly with the
    // expected sequences.
    std::vector<float> ticks;
    std::vector<float> updates;
    std::function<void(TickTarget*)> onTick;
    // The hooks run after the dt is recorded, so a hook that checks ticks.size() sees the current
    // call already counted.
    std::function<void(TickTarget*)> onUpdate;
    void tick(float dt)
    {
        ticks.push_back(dt);
        if (onTick)
            onTick(this);
    }
    // other logs the negated dt into the same vector, so its calls can be told apart from tick's.
    void other(float dt) { ticks.push_back(-dt); }
    void update(float dt)
    {
        updates.push_back(dt);
        if (onUpdate)
            onUpdate(this);
    }
};

// Records schedule events and which handlers were given back.
struct RecordingEngine : ScriptEngineProtocol
{
    std::vector<std::pair<int, float>> schedules;
    std::vector<int> removedHandlers;
    int getScriptType() override { return 1; }
    void removeScriptObjectByObject(Ref*) override {}
    void removeScriptHandler(int handler) override { removedHandlers.push_back(handler); }
    int reallocateScriptHandler(int handler) override { return handler; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int executeGlobalFunction(const char*, int, int) override { return 0; }
    // Only SCHEDULE events are logged, and every event reports 1 whatever its type.
    int sendEvent(ScriptEvent* event) override
    {
        if (event->type == ScriptEventType::SCHEDULE)
        {
            auto* data = static_cast<SchedulerScriptData*>(event->data);
            schedules.emplace_back(data->handler, data->elapse);
        }
        return 1;
    }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }
};

class SchedulerTest : public ::testing::Test
{
protected:
    // A new Scheduler per test keeps entries from one test away from the next.
    void SetUp() override { scheduler = new Scheduler(); }
    void TearDown() override
    {
        scheduler->release();
        // Clearing the current autorelease pool keeps objects autoreleased during the test from
        // surviving into the next one.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // This uninstalls any RecordingEngine a test set, so the script tests leave the other
        // tests unaffected.
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
    Scheduler* scheduler = nullptr;
};

} // namespace

TEST_F(SchedulerTest, PerFrameEntriesRunByPriorityThenSchedulingOrder)
{
    std::vector<std::string> order;
    // Only the addresses of these locals are used, as distinct target keys. Their values are never
    // read.
    int a, b, c, d, e;
    // Scheduled out of order on purpose.
    scheduler->schedulePerFrame([&](float) { order.push_back("p5 first"); }, &d, 5, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("zero"); }, &c, 0, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("-1000"); }, &b, -1000, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("p5 second"); }, &e, 5, false);
    // System is scheduled last but expected first, since PRIORITY_SYSTEM sorts before -1000. The
    // two priority-5 entries keep the order they were added in.
    scheduler->schedulePerFrame([&](float) { order.push_back("system"); }, &a, Scheduler::PRIORITY_SYSTEM, false);

    scheduler->update(0.016f);
    EXPECT_EQ(order, (std::vector<std::string>{"system", "-1000", "zero", "p5 first", "p5 second"}));
}

TEST_F(SchedulerTest, SchedulingAgainAtSamePriorityKeepsTheOldEntry)
{
    int target;
    std::vector<int> calls;
    scheduler->schedulePerFrame([&](float) { calls.push_back(1); }, &target, 3, false);
    // Same target and priority again: the first callback stays, and its paused flag is not changed
    // to true, since the next update still calls entry 1.
    scheduler->schedulePerFrame([&](float) { calls.push_back(2); }, &target, 3, true);
    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<int>{1}));

    // Another priority replaces it.
    scheduler->schedulePerFrame([&](float) { calls.push_back(3); }, &target, -3, false);
    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

TEST_F(SchedulerTest, UnschedulingInsideTheWalk)
{
    auto* self = new TickTarget();
    auto* next = new TickTarget();
    auto* victim = new TickTarget();
    // self removes its own entry while the update list is being walked.
    self->onUpdate = [this](TickTarget* t) { scheduler->unscheduleUpdate(t); };
    // next unschedules the entry after it in the same list.
    next->onUpdate = [this, victim](TickTarget*) { scheduler->unscheduleUpdate(victim); };
    scheduler->scheduleUpdate(self, 0, false);
    scheduler->scheduleUpdate(next, 0, false);
    scheduler->scheduleUpdate(victim, 0, false);

    // In the first frame self runs and removes itself, next runs and removes victim, and victim is
    // skipped. In the second frame only next runs.
    scheduler->update(0.5f);
    scheduler->update(0.5f);
    EXPECT_EQ(self->updates.size(), 1u) << "an entry that unscheduled itself must not be called again";
    EXPECT_EQ(next->updates.size(), 2u);
    EXPECT_TRUE(victim->updates.empty()) << "the unscheduled next entry must be skipped in the same frame";
    self->release();
    next->release();
    victim->release();
}

TEST_F(SchedulerTest, TimerCatchUpFiresTheRightCountWithTheRightDt)
{
    struct Case
    {
        const char* name;
        float interval;
        unsigned int repeat;
        float delay;
        std::vector<float> frames;
        std::vector<float> expected;
    };
    // Traces. First case: 0.3 starts the clock, 1.0 covers the delay and fires with 1.0, and the
    // next two 0.5 frames use up both repeats, so the last two frames fire nothing. Remainder
    // case: 0.5 fires 0.4 and keeps 0.1, and the next 0.5 makes 0.6, which fires 0.4 again.
    // Long-frame case: a single 1.0 frame fires four times with 0.25 each.
    const std::vector<Case> cases = {
        {"delay then two repeats", 0.5f, 2, 1.0f, {0.3f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f}},
        {"one long frame spans four periods", 0.25f, REPEAT_FOREVER, 0.0f, {0.0f, 1.0f}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"interval 0 fires once per update with the frame time",
         0.0f,
         REPEAT_FOREVER,
         0.0f,
         {9.0f, 0.3f, 0.7f},
         {0.3f, 0.7f}},
        {"first update only starts the clock", 0.1f, REPEAT_FOREVER, 0.0f, {5.0f}, {}},
        {"repeat 0 fires once", 1.0f, 0, 0.0f, {0.0f, 0.6f, 0.6f, 5.0f}, {1.0f}},
        {"remainder carries over", 0.4f, REPEAT_FOREVER, 0.0f, {0.0f, 0.5f, 0.5f}, {0.4f, 0.4f}},
    };
    for (const Case& c : cases)
    {
        auto* target = new TickTarget();
        // The first update of each case only starts the clock, so its dt never counts: the 9.0 and
        // 5.0 first frames fire nothing. In the repeat 0 case the two 0.6 frames sum to 1.2 and
        // fire once with the interval 1.0. After that the 5.0 frame adds nothing.
        scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, c.interval, c.repeat, c.delay, false);
        for (float dt : c.frames)
            scheduler->update(dt);
        ASSERT_EQ(target->ticks.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(target->ticks[i], c.expected[i]) << c.name << " call " << i;
        // Each case ends with no timer on its target before the next case makes a new one.
        scheduler->unscheduleAllForTarget(target);
        target->release();
    }
}

TEST_F(SchedulerTest, RescheduleOfLiveTimerRestartsItsClock)
{
    auto* target = new TickTarget();
    // The 0.0 update starts the clock, and the 0.5 update fires once.
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, 0.5f, false);
    scheduler->update(0.0f);
    scheduler->update(0.5f);
    ASSERT_EQ(target->ticks.size(), 1u);

    // Scheduling the same selector on a live timer updates it in place to 0.25. Catching up
    // instead would have made the 1.0 frame fire four times.
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, 0.25f, false);
    scheduler->update(1.0f); // clock restarts: nothing
    EXPECT_EQ(target->ticks.size(), 1u);
    scheduler->update(0.25f);
    ASSERT_EQ(target->ticks.size(), 2u);
    EXPECT_FLOAT_EQ(target->ticks[1], 0.25f);
    scheduler->unscheduleAllForTarget(target);
    target->release();
}

TEST_F(SchedulerTest, ExhaustedTimerDoesNotBlockASecondOne)
{
    auto* target = new TickTarget();
    // While its last trigger runs the timer is exhausted but still in the array:
    // scheduling the same selector then adds a new timer instead of reviving it.
    target->onTick = [this](TickTarget* t) {
        if (t->ticks.size() == 1)
            scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), t, 0.5f, false);
    };
    // Repeat 0 makes this timer fire once, at the 0.25 update. The second recorded tick comes from
    // the 0.5 timer that the hook added, firing at the 0.5 update.
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, 0.25f, 0, 0.0f, false);
    scheduler->update(0.0f);
    scheduler->update(0.25f);
    scheduler->update(0.5f);
    EXPECT_EQ(target->ticks, (std::vector<float>{0.25f, 0.5f}));
    scheduler->unscheduleAllForTarget(target);
    target->release();
}

TEST_F(SchedulerTest, TimerThatUnschedulesItselfInItsTrigger)
{
    auto* target = new TickTarget();
    target->onTick = [this](TickTarget* t) { scheduler->unschedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), t); };
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, 0.1f, false);
    scheduler->update(0.0f);
    scheduler->update(1.0f); // would catch up ten periods; stops after the first
    // This frame fires nothing because the timer no longer exists.
    scheduler->update(1.0f);
    EXPECT_EQ(target->ticks.size(), 1u);

    // The target's entry was removed after its turn: a new schedule starts afresh, unpaused.
    target->onTick = nullptr;
    // With the hook cleared, the new schedule behaves as fresh: 0.0 starts the clock and 0.1
    // fires.
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, 0.1f, false);
    scheduler->update(0.0f);
    scheduler->update(0.1f);
    EXPECT_EQ(target->ticks.size(), 2u);
    scheduler->unscheduleAllForTarget(target);
    target->release();
}

TEST_F(SchedulerTest, UnscheduleAllForTargetFromInsideItsTimer)
{
    auto* target = new TickTarget();
    // Removing everything for the target from inside tick also drops the other timer and the
    // update entry.
    target->onTick = [this](TickTarget* t) { scheduler->unscheduleAllForTarget(t); };
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, 0.1f, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::other), target, 0.1f, false);
    scheduler->scheduleUpdate(target, 0, false);
    scheduler->update(0.0f);
    // In this frame update runs first, then tick removes all entries, so other never fires and the
    // next 0.5 frame calls nothing.
    scheduler->update(0.5f);
    scheduler->update(0.5f);
    EXPECT_EQ(target->ticks.size(), 1u);
    EXPECT_EQ(target->updates.size(), 2u) << "the update of the first frame ran before the timer removed it";
    target->release();
}

TEST_F(SchedulerTest, PauseAndResumeTarget)
{
    auto* target = new TickTarget();
    scheduler->scheduleUpdate(target, 0, false);
    // A timer with interval 0 fires on every update once its clock has started.
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, 0.0f, false);
    scheduler->update(0.1f);
    scheduler->pauseTarget(target);
    EXPECT_TRUE(scheduler->isTargetPaused(target));
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    // Both paused frames skip the target's update entirely.
    EXPECT_EQ(target->updates.size(), 1u);
    scheduler->resumeTarget(target);
    scheduler->update(0.1f);
    EXPECT_EQ(target->updates.size(), 2u);
    // The timer's clock started in the first frame and kept the paused frames' time out.
    ASSERT_EQ(target->ticks.size(), 1u);
    EXPECT_FLOAT_EQ(target->ticks[0], 0.1f);
    scheduler->unscheduleAllForTarget(target);
    target->release();
}

TEST_F(SchedulerTest, ScheduledPausedWaitsForResume)
{
    auto* target = new TickTarget();
    // The final true schedules the entry already paused.
    scheduler->scheduleUpdate(target, 0, true);
    scheduler->update(0.1f);
    EXPECT_TRUE(target->updates.empty());
    scheduler->resumeTarget(target);
    scheduler->update(0.1f);
    EXPECT_EQ(target->updates.size(), 1u);
    scheduler->unscheduleUpdate(target);
    target->release();
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerPriorities)
{
    int a, b, c;
    std::vector<int> calls;
    scheduler->schedulePerFrame([&](float) { calls.push_back(-5); }, &a, -5, false);
    scheduler->schedulePerFrame([&](float) { calls.push_back(0); }, &b, 0, false);
    scheduler->schedulePerFrame([&](float) { calls.push_back(5); }, &c, 5, false);
    // Entries with priority 0 or higher are removed, which keeps only the -5 entry.
    scheduler->unscheduleAllWithMinPriority(0);
    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<int>{-5}));

    scheduler->schedulePerFrame([&](float) { calls.push_back(99); }, &b, Scheduler::PRIORITY_SYSTEM, false);
    scheduler->unscheduleAll();
    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<int>{-5})) << "unscheduleAll drops the system priority too";
}

TEST_F(SchedulerTest, ScriptTimerFiresOncePerUpdateAndKeepsTheRest)
{
    auto* engine = new RecordingEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);

    auto* target = new TickTarget();
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, 0.25f, false);
    // The id is the handle that unscheduleScriptEntry takes. The test only requires it to be
    // non-zero.
    const unsigned int id = scheduler->scheduleScriptFunc(42, 0.25f, false);
    EXPECT_NE(id, 0u);

    scheduler->update(0.0f);
    // The 1.0 frame catches the selector timer up by four periods. The script timer, fed the same
    // frame, delivers one SCHEDULE event with the interval as elapse.
    scheduler->update(1.0f);
    EXPECT_EQ(target->ticks.size(), 4u);
    ASSERT_EQ(engine->schedules.size(), 1u);
    EXPECT_EQ(engine->schedules[0].first, 42);
    EXPECT_FLOAT_EQ(engine->schedules[0].second, 0.25f);

    // 0.75 s are left over: three more updates fire without time passing, the fourth does not.
    for (int i = 0; i < 4; ++i)
        scheduler->update(0.0f);
    // That makes 1 + 3 events: the fourth zero-dt update finds less than a period left.
    EXPECT_EQ(engine->schedules.size(), 4u);

    scheduler->unscheduleAllForTarget(target);
    target->release();
}

TEST_F(SchedulerTest, UnscheduleScriptEntry)
{
    auto* engine = new RecordingEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);

    const unsigned int id = scheduler->scheduleScriptFunc(7, 0.0f, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    scheduler->unscheduleScriptEntry(id + 1000); // unknown: nothing
    // update(0.0) starts the clock and update(0.1) fires once.
    scheduler->update(0.0f);
    scheduler->update(0.1f);
    EXPECT_EQ(engine->schedules.size(), 1u);

    scheduler->unscheduleScriptEntry(id);
    EXPECT_TRUE(engine->removedHandlers.empty()) << "released by the next update, not at once";
    // This update does not fire the entry, and it hands handler 7 to removeScriptHandler.
    scheduler->update(0.1f);
    EXPECT_EQ(engine->schedules.size(), 1u);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{7}));
}

TEST_F(SchedulerTest, PausedScriptEntryDoesNotRun)
{
    auto* engine = new RecordingEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    // The entry is scheduled paused, so neither update sends an event.
    scheduler->scheduleScriptFunc(3, 0.0f, true);
    scheduler->update(0.0f);
    scheduler->update(0.1f);
    EXPECT_TRUE(engine->schedules.empty());
}

TEST_F(SchedulerTest, TimeScaleAppliesToEveryKind)
{
    auto* engine = new RecordingEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    auto* target = new TickTarget();
    // Halving the time scale turns each 0.2 frame into 0.1 for the update, the timer and the
    // script entry alike. The timer and the script entry fire only in the second frame, because
    // the first one starts their clocks.
    scheduler->setTimeScale(0.5f);
    scheduler->scheduleUpdate(target, 0, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, 0.0f, false);
    scheduler->scheduleScriptFunc(9, 0.0f, false);
    scheduler->update(0.2f);
    scheduler->update(0.2f);
    ASSERT_EQ(target->updates.size(), 2u);
    EXPECT_FLOAT_EQ(target->updates[1], 0.1f);
    ASSERT_EQ(target->ticks.size(), 1u);
    EXPECT_FLOAT_EQ(target->ticks[0], 0.1f);
    ASSERT_EQ(engine->schedules.size(), 1u);
    EXPECT_FLOAT_EQ(engine->schedules[0].second, 0.1f);
    scheduler->unscheduleAllForTarget(target);
    target->release();
}

TEST_F(SchedulerTest, CrossThreadQueueDrainsLastAndOneUpdateLater)
{
    std::vector<std::string> order;
    auto* target = new TickTarget();
    target->onUpdate = [&](TickTarget*) { order.push_back("update"); };
    target->onTick = [&](TickTarget*) { order.push_back("timer"); };
    scheduler->scheduleUpdate(target, 0, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, 0.0f, false);
    scheduler->update(0.0f); // starts the timer's clock
    order.clear();

    // The worker queues from another thread. The nested call is queued while the queue drains on
    // the main thread, and the test expects it to wait for the next update.
    std::thread worker([&] {
        scheduler->performFunctionInMainThread([&] {
            order.push_back("queued");
            scheduler->performFunctionInMainThread([&] { order.push_back("queued later"); });
        });
    });
    worker.join();

    // The queue drains after updates and timers, and in this frame it runs only what was queued
    // before the drain began.
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"update", "timer", "queued"}));
    order.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"update", "timer", "queued later"}));

    scheduler->performFunctionInMainThread([&] { order.push_back("dropped"); });
    // Clearing the queue before the update discards the pending function without running it.
    scheduler->removeAllFunctionsToBePerformedInMainThread();
    order.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"update", "timer"}));
    scheduler->unscheduleAllForTarget(target);
    target->release();
}

namespace {
// This counts the further allocations limitedAlloc will grant. Each granted call uses one, and at
// zero or below it returns nullptr.
int s_allowedAllocations = 0;
void* limitedAlloc(size_t size)
{
    if (s_allowedAllocations <= 0)
        return nullptr;
    --s_allowedAllocations;
    return std::malloc(size);
}
} // namespace

TEST_F(SchedulerTest, OutOfMemoryInTheTablesFailsTheCallInsteadOfExiting)
{
    auto* target = new TickTarget();
    s_allowedAllocations = 0;
    // With no allocations allowed, both insertions fail. The test expects these calls to return
    // normally with nothing scheduled.
    Scheduler::setHashAllocator(limitedAlloc);
    scheduler->scheduleUpdate(target, 0, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, 0.0f, false);
    // Passing nullptr ends the limit before the scheduler runs again.
    Scheduler::setHashAllocator(nullptr);

    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_TRUE(target->updates.empty());
    EXPECT_TRUE(target->ticks.empty());

    // The tables still work afterwards.
    scheduler->scheduleUpdate(target, 0, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(TickTarget::tick), target, 0.0f, false);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(target->updates.size(), 2u);
    // ticks holds one entry because the timer's first update only started its clock.
    EXPECT_EQ(target->ticks.size(), 1u);
    scheduler->unscheduleAllForTarget(target);
    target->release();
}

TEST_F(SchedulerTest, OutOfMemoryWhileTheTableGrowsKeepsItConsistent)
{
    // Enough targets that the bucket array must grow; growth is refused.
    const int count = 4000;
    std::vector<int> calls(count, 0);
    std::vector<char> targets(count);
    s_allowedAllocations = 2; // the table and its first buckets
    Scheduler::setHashAllocator(limitedAlloc);
    // Once the two allowed allocations are used up, insertions that need growth fail. Every entry
    // that did get in must still be callable.
    for (int i = 0; i < count; ++i)
        scheduler->schedulePerFrame([&calls, i](float) { ++calls[i]; }, &targets[i], 0, false);
    Scheduler::setHashAllocator(nullptr);

    scheduler->update(0.1f);
    int scheduled = 0;
    for (int c : calls)
    {
        // No callback may run twice in one update. A count of 2 would mean a duplicated entry
        // after the failed growth.
        EXPECT_LE(c, 1);
        scheduled += c;
    }
    EXPECT_LT(scheduled, count) << "growth was refused, so some calls must have failed";
    EXPECT_GT(scheduled, 0);

    // Unscheduling every target, including those that never got in, must leave no entry that still
    // runs.
    for (int i = 0; i < count; ++i)
        scheduler->unscheduleUpdate(&targets[i]);
    std::fill(calls.begin(), calls.end(), 0);
    scheduler->update(0.1f);
    for (int c : calls)
        EXPECT_EQ(c, 0);
}
