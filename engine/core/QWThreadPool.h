#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessera {

// Four worker threads running queued tasks first in, first out; the caller can
// block until every queued task has run. enqueue and waitAll are meant to be called
// from one thread (the main thread): both use the one condition variable.
class QWThreadPool
{
public:
    static QWThreadPool* getInstance();
    static QWThreadPool* instance;

    // Dropped silently once destruction has begun.
    void enqueue(std::function<void()> task);
    // Blocks until nothing is queued or running; returns the count pending on entry.
    int32_t waitAll();

    // Drops the queued tasks, lets the running ones finish and joins the workers.
    virtual ~QWThreadPool();

private:
    QWThreadPool();
    void workerLoop();

    std::vector<std::thread> workers;
    std::deque<std::function<void()>> tasks;
    std::atomic<int32_t> pending;
    std::mutex mutex;
    std::condition_variable condition;
    bool stop;
};

} // namespace tessera
