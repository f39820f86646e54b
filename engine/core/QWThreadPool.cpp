/*
 * Runs queued tasks on four worker threads that share one mutex-guarded deque. pending counts the
 * tasks queued or running: enqueue raises it, a worker lowers it after its task returns, and
 * waitAll sleeps on the shared condition variable until it reaches zero. Setting stop ends both
 * the workers and any waitAll.
 */
#include "core/QWThreadPool.h"

#include "core/Log.h"

namespace tessera {

namespace {
constexpr int kWorkerCount = 4;
}

QWThreadPool* QWThreadPool::instance = nullptr;

QWThreadPool* QWThreadPool::getInstance()
{
    if (!instance)
        instance = new QWThreadPool();
    return instance;
}

QWThreadPool::QWThreadPool() : pending(0), stop(false)
{
    log("hardware_concurrency %d thread_pool_count %d", int(std::thread::hardware_concurrency()), kWorkerCount);
    workers.reserve(kWorkerCount);
    for (int i = 0; i < kWorkerCount; ++i)
        workers.emplace_back(&QWThreadPool::workerLoop, this);
}

QWThreadPool::~QWThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        tasks.clear();
    }
    // The dropped tasks will never be counted down by a worker, so pending is zeroed by hand.
    pending.store(0);
    condition.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    if (instance == this)
        instance = nullptr;
}

void QWThreadPool::enqueue(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (stop)
        return;
    pending.fetch_add(1);
    tasks.push_back(std::move(task));
    condition.notify_one();
}

int32_t QWThreadPool::waitAll()
{
    // With nothing pending it returns at once without taking the mutex; with three tasks enqueued,
    // it returns 3 after all three have run.
    const int32_t count = pending.load();
    if (count == 0)
        return 0;
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [this] { return pending.load() <= 0 || stop; });
    pending.store(0);
    return count;
}

void QWThreadPool::workerLoop()
{
    for (;;)
    {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Wakes on stop even while tasks remain, so work still queued after stop never runs.
            condition.wait(lock, [this] { return stop || !tasks.empty(); });
            if (stop)
                return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        task();
        {
            // Decrementing under the mutex keeps a waitAll that has just tested its predicate from
            // missing this notification.
            std::lock_guard<std::mutex> lock(mutex);
            pending.fetch_sub(1);
        }
        condition.notify_all();
    }
}

} // namespace tessera
