/*
 * Runs queued callables on a fixed set of worker threads. addTask appends under the mutex and
 * wakes one worker, and each worker pops from the front and runs the task with the mutex released.
 * The destructor raises the stop flag, wakes and joins every worker, then calls the skipped
 * callable of each task left in the queue.
 */
#include "audio/AudioEngineThreadPool.h"

namespace tessera {
namespace experimental {

AudioEngineThreadPool::AudioEngineThreadPool(int threads)
{
    for (int index = 0; index < threads; ++index)
        _workers.emplace_back(&AudioEngineThreadPool::threadFunc, this);
}

AudioEngineThreadPool::~AudioEngineThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stop = true;
    }
    _taskCondition.notify_all();
    for (std::thread& worker : _workers)
        worker.join();

    for (Task& task : _taskQueue)
    {
        if (task.skipped)
            task.skipped();
    }
}

void AudioEngineThreadPool::addTask(const std::function<void()>& task, const std::function<void()>& skipped)
{
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _taskQueue.push_back({task, skipped});
    }
    _taskCondition.notify_one();
}

void AudioEngineThreadPool::threadFunc()
{
    while (true)
    {
        std::unique_lock<std::mutex> lock(_queueMutex);
        // Stop is checked before the queue, so a worker exits even while tasks remain; those tasks
        // reach the destructor's skipped loop.
        if (_stop)
            break;
        if (!_taskQueue.empty())
        {
            Task task = std::move(_taskQueue.front());
            _taskQueue.pop_front();
            lock.unlock();
            if (task.run)
                task.run();
            continue;
        }
        _taskCondition.wait(lock);
    }
}

} // namespace experimental
} // namespace tessera
