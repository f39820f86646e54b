/*
 * Tests the asynchronous task pool together with the main-thread scheduler. Each test queues work
 * with enqueue and expects the task to run on a worker thread. Its callback is expected to fire
 * only when the main thread calls Scheduler::update. pumpUntil drives those updates under a
 * time-out, and the fixture destroys the singleton after each test so every test gets fresh
 * workers. The cases cover ordering within one type, independence of types, stopping one type's
 * queue, destruction while a task is running and a race on first creation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/AsyncTaskPool.h"
#include "core/Director.h"
#include "core/Scheduler.h"

using namespace tessera;
using TaskType = AsyncTaskPool::TaskType;

namespace {

// Runs scheduler updates on this (the main) thread until done() or a time-out.
template <typename Pred> bool pumpUntil(Pred done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    // The deadline is fixed once, before the loop, so the limit bounds the total wait rather than
    // the time between updates.
    const auto end = std::chrono::steady_clock::now() + limit;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Callbacks queued by workers run inside this update on the calling thread, which is why
        // predicates over callback state can read plain variables without locks.
        scheduler->update(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class AsyncTaskPoolTest : public ::testing::Test
{
protected:
    // Calling the Director here makes sure it exists, and with it the scheduler that pumpUntil and
    // the callback tests use.
    void SetUp() override { Director::getInstance(); }
    // Destroying the pool after every test makes the next getInstance build a new one, so no
    // queued task outlives the locals of the test that queued it.
    void TearDown() override { AsyncTaskPool::destroyInstance(); }
};

} // namespace

TEST_F(AsyncTaskPoolTest, TasksOfOneTypeRunInOrderAndCallBackOnTheMainThread)
{
    const auto mainThread = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<int> called;
    std::vector<std::thread::id> callbackThreads;
    std::set<std::thread::id> taskThreads;

    auto* pool = AsyncTaskPool::getInstance();
    int params[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i)
    {
        // Each task sleeps longer the earlier it was queued (15, 10 and 5 ms). If tasks of one
        // type ran in parallel, the later ones would finish first and ran would come out reversed.
        pool->enqueue(
            TaskType::TASK_IO,
            [&](void* param) {
                called.push_back(*static_cast<int*>(param));
                callbackThreads.push_back(std::this_thread::get_id());
            },
            &params[i],
            [&, i] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5 * (3 - i)));
                // The lock guards ran and taskThreads against the worker. called and
                // callbackThreads need none, because the callbacks run on this thread inside
                // update.
                std::lock_guard<std::mutex> lock(mutex);
                ran.push_back(i);
                taskThreads.insert(std::this_thread::get_id());
            });
    }
    ASSERT_TRUE(pumpUntil([&] { return called.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(called, (std::vector<int>{0, 1, 2}));
    // All three TASK_IO tasks ran on a single thread, and that thread was not the main one.
    EXPECT_EQ(taskThreads.size(), 1u);
    EXPECT_EQ(taskThreads.count(mainThread), 0u);
    for (auto id : callbackThreads)
        EXPECT_EQ(id, mainThread);
}

TEST_F(AsyncTaskPoolTest, CallbackWaitsForASchedulerUpdate)
{
    // taskDone is atomic because the worker writes it while this thread polls. called stays plain
    // because the callback runs here.
    std::atomic<bool> taskDone{false};
    bool called = false;
    AsyncTaskPool::getInstance()->enqueue(
        TaskType::TASK_OTHER, [&](void*) { called = true; }, nullptr, [&] { taskDone = true; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!taskDone && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(taskDone);
    // This gives the callback time to arrive if it were run without the scheduler. With no update
    // yet, it must still be pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(called);
    Director::getInstance()->getScheduler()->update(0.0f);
    EXPECT_TRUE(called);
}

TEST_F(AsyncTaskPoolTest, BlockedTypeDoesNotDelayAnother)
{
    std::atomic<bool> release{false};
    std::atomic<bool> ioDone{false};
    auto* pool = AsyncTaskPool::getInstance();
    // The task type is given as a plain integer here. Its task spins until release is set, keeping
    // that type's worker busy for the rest of the test.
    pool->enqueue(2 + 1, [&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    pool->enqueue(TaskType::TASK_IO, nullptr, nullptr, [&] { ioDone = true; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ioDone && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(ioDone) << "an I/O task must not wait for the blocked socket-select task";
    release = true;
    AsyncTaskPool::destroyInstance(); // joins while the task's locals still exist
    // Both tasks left callbacks queued on the scheduler, and this test never pumps it. Dropping
    // them keeps them out of later tests' updates after these locals are gone.
    Director::getInstance()->getScheduler()->removeAllFunctionsToBePerformedInMainThread();
}

TEST_F(AsyncTaskPoolTest, StopTasksDropsQueuedTasksButFinishesTheRunningOne)
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    std::vector<int> called;
    auto* pool = AsyncTaskPool::getInstance();
    int ids[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i)
    {
        pool->enqueue(
            TaskType::TASK_IO, [&](void* p) { called.push_back(*static_cast<int*>(p)); }, &ids[i],
            [&, i] {
                // Only the first task blocks, so the other two are still queued when stopTasks is
                // called.
                if (i == 0)
                {
                    started = true;
                    while (!release)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                ++ran;
            });
    }
    // Waiting for started makes sure task 0 is running, not merely queued, when the queue is
    // stopped.
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stopping before release is what leaves tasks 1 and 2 droppable. Swapping these two lines
    // would let them run.
    pool->stopTasks(TaskType::TASK_IO);
    release = true;
    ASSERT_TRUE(pumpUntil([&] { return !called.empty(); }));
    // This pumps a further 50 ms with a predicate that is never true, so a callback for task 1 or
    // 2 would have time to arrive. The result is ignored on purpose.
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(ran.load(), 1);
    // The running task still delivers its callback even though its type was stopped.
    EXPECT_EQ(called, (std::vector<int>{0}));
}

TEST_F(AsyncTaskPoolTest, DestroyInstanceDropsQueuedTasksAfterTheRunningOnesFinish)
{
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<int> ran{0};
    auto* pool = AsyncTaskPool::getInstance();
    pool->enqueue(0, [&] {
        started = true;
        // Long enough that destroyInstance has stopped the queue before this ends, even on a loaded machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        finished = true;
        ++ran;
    });
    for (int i = 0; i < 5; ++i)
        pool->enqueue(0, [&] { ++ran; });
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This is expected to block until the sleeping task returns, which is why finished is checked
    // right after it with no wait.
    AsyncTaskPool::destroyInstance();
    EXPECT_TRUE(finished);
    // Only the running task counted. The five queued tasks were discarded.
    EXPECT_EQ(ran.load(), 1);

    // A later getInstance makes a working pool again.
    std::atomic<bool> again{false};
    AsyncTaskPool::getInstance()->enqueue(0, [&] { again = true; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!again && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(again);
    // Drain the queued no-op callbacks.
    Director::getInstance()->getScheduler()->update(0.0f);
}

TEST_F(AsyncTaskPoolTest, FirstGetInstanceFromTwoThreadsMakesOnePool)
{
    // Twenty rounds give the first-creation race several chances to show.
    for (int round = 0; round < 20; ++round)
    {
        // Each round starts with no pool, so both threads reach the creation path.
        AsyncTaskPool::destroyInstance();
        std::atomic<int> ready{0};
        AsyncTaskPool* seen[2] = {nullptr, nullptr};
        std::thread threads[2];
        for (int t = 0; t < 2; ++t)
        {
            threads[t] = std::thread([&, t] {
                // Each thread spins until both have arrived, so they enter getInstance as close
                // together as possible.
                ++ready;
                while (ready < 2)
                {}
                seen[t] = AsyncTaskPool::getInstance();
            });
        }
        for (auto& thread : threads)
            thread.join();
        ASSERT_NE(seen[0], nullptr);
        EXPECT_EQ(seen[0], seen[1]) << "round " << round;
        // The pool the threads saw is also the one the main thread gets, not a third instance.
        EXPECT_EQ(seen[0], AsyncTaskPool::getInstance());
    }
}
