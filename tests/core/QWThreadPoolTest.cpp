/*
 * Tests the shared thread pool singleton: that creating it prints its thread and hardware counts,
 * that waitAll blocks until queued tasks have run and returns how many were pending, and that
 * deleting it drops queued tasks but waits for running ones. A Gate holds tasks inside a worker
 * until the test opens it, and eventually polls a condition so timing checks do not depend on
 * exact scheduling. All tests share the singleton. The first test deletes any existing instance,
 * and the last deletes it and expects the instance pointer to become null.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/QWThreadPool.h"

using namespace tessera;

namespace {

// Tasks wait here until the test opens it.
class Gate
{
public:
    void open()
    {
        // The flag is set under the mutex so a waiter cannot check it, miss the change, and then
        // sleep forever.
        std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _changed.notify_all();
    }
    void pass()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // The predicate form ignores spurious wakeups and returns at once if the gate is already
        // open.
        _changed.wait(lock, [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _open = false;
};

// Polls every millisecond and gives up after about ten seconds, so a stuck pool fails the test
// instead of hanging it.
template <class Predicate> bool eventually(Predicate predicate)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

TEST(QWThreadPool, CreationLogsAndWaitAllWithNothingQueuedReturnsZero)
{
    // Deleting the current instance makes the next getInstance build a fresh pool, so its creation
    // output falls inside the capture.
    delete QWThreadPool::instance;
    testing::internal::CaptureStdout();
    QWThreadPool* pool = QWThreadPool::getInstance();
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("thread_pool_count 4"), std::string::npos) << logged;
    EXPECT_NE(logged.find("hardware_concurrency "), std::string::npos) << logged;
    EXPECT_EQ(QWThreadPool::getInstance(), pool);
    EXPECT_EQ(pool->waitAll(), 0);
}

TEST(QWThreadPool, WaitAllReturnsThePendingCountOnceEveryTaskHasRun)
{
    QWThreadPool* pool = QWThreadPool::getInstance();
    Gate gate;
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i)
        pool->enqueue([&] {
            gate.pass();
            done.fetch_add(1);
        });
    // Opened from another thread while this one is blocked in waitAll.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.open();
    });
    // The three tasks are still blocked when this call starts, so 3 is the count pending at entry,
    // returned only after all three finish.
    EXPECT_EQ(pool->waitAll(), 3);
    EXPECT_EQ(done.load(), 3);
    opener.join();
    EXPECT_EQ(pool->waitAll(), 0) << "nothing pending afterwards";

    for (int i = 0; i < 200; ++i)
        pool->enqueue([&] { done.fetch_add(1); });
    pool->waitAll();
    // 3 from the gated tasks plus 200 quick ones gives 203.
    EXPECT_EQ(done.load(), 203) << "every task runs exactly once";
}

TEST(QWThreadPool, DestructionDropsQueuedTasksAndLetsRunningOnesFinish)
{
    QWThreadPool* pool = QWThreadPool::getInstance();
    Gate gate;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<int> ranLate{0};
    for (int i = 0; i < 4; ++i)
        pool->enqueue([&, pool] {
            started.fetch_add(1);
            gate.pass();
            // Destruction has begun by now: this one is dropped.
            pool->enqueue([&] { ranLate.fetch_add(1); });
            finished.fetch_add(1);
        });
    // All four gated tasks must be inside their workers at the same time.
    ASSERT_TRUE(eventually([&] { return started.load() == 4; })) << "four workers run at once";

    // The queued tasks hold a token; dropping them releases it.
    auto token = std::make_shared<int>(0);
    std::atomic<int> ranQueued{0};
    for (int i = 0; i < 3; ++i)
        pool->enqueue([&, token] { ranQueued.fetch_add(1); });
    // The pause gives any idle worker a chance to pick up a queued task, so a count still at 4
    // shows every worker is busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(started.load(), 4) << "a fifth task started while four were running";

    // The destructor waits for running tasks, which are blocked on the gate, so it runs on another
    // thread while this one opens the gate.
    std::thread destroyer([pool] { delete pool; });
    // A use count of 1 means the three queued lambdas, each holding a copy of the token, were
    // destroyed without running.
    ASSERT_TRUE(eventually([&] { return token.use_count() == 1; })) << "queued tasks were not dropped";
    gate.open();
    destroyer.join();

    EXPECT_EQ(finished.load(), 4);
    EXPECT_EQ(ranQueued.load(), 0);
    EXPECT_EQ(ranLate.load(), 0);
    EXPECT_EQ(QWThreadPool::instance, nullptr);
}
