#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessera {
namespace experimental {

// The audio engine's decoding threads: tasks run first in, first out, several at a time.
class AudioEngineThreadPool
{
public:
    explicit AudioEngineThreadPool(int threads = 4);
    // Stops the workers (a running task completes first) and joins them; a task still queued is
    // not run, and its `skipped` callable is called instead, so whoever waits for it learns so.
    ~AudioEngineThreadPool();
    AudioEngineThreadPool(const AudioEngineThreadPool&) = delete;
    AudioEngineThreadPool& operator=(const AudioEngineThreadPool&) = delete;

    void addTask(const std::function<void()>& task, const std::function<void()>& skipped = nullptr);

private:
    struct Task
    {
        std::function<void()> run;
        std::function<void()> skipped;
    };

    void threadFunc();

    std::vector<std::thread> _workers;
    std::deque<Task> _taskQueue;
    std::mutex _queueMutex;
    std::condition_variable _taskCondition;
    bool _stop = false;
};

} // namespace experimental
} // namespace tessera
