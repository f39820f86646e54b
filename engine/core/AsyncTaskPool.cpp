/*
 * Runs background work on one worker thread per task type and brings each task's callback back to
 * the main thread. getInstance builds the pool lazily, guarding an atomic pointer with a mutex.
 * The pool holds a fixed array of ThreadTasks; each owns a thread, a condition variable and a
 * mutex-guarded pair of parallel queues for tasks and callbacks. enqueue pushes a task and its
 * callback together, and the worker pops them together, runs the task and posts the callback
 * through the Director's Scheduler. Stopping a queue or destroying the pool drops whatever is
 * still queued.
 */
#include "core/AsyncTaskPool.h"

#include <future>
#include <memory>
#include <utility>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"

namespace tessera {

// Stored with release only after the pool is fully built and read with acquire, so a thread that
// sees the pointer also sees constructed workers.
std::atomic<AsyncTaskPool*> AsyncTaskPool::s_asyncTaskPool{nullptr};

namespace {
// Guards creation and destruction, so two threads asking first get one pool.
std::mutex& poolInstanceMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

AsyncTaskPool* AsyncTaskPool::getInstance()
{
    // Lock-free path once a pool exists; the re-load under the mutex catches a pool another thread
    // made while this one waited, so two first callers share one pool.
    AsyncTaskPool* pool = s_asyncTaskPool.load(std::memory_order_acquire);
    if (pool)
        return pool;
    std::lock_guard<std::mutex> lock(poolInstanceMutex());
    pool = s_asyncTaskPool.load(std::memory_order_relaxed);
    if (!pool)
    {
        pool = new AsyncTaskPool();
        s_asyncTaskPool.store(pool, std::memory_order_release);
    }
    return pool;
}

void AsyncTaskPool::destroyInstance()
{
    std::lock_guard<std::mutex> lock(poolInstanceMutex());
    // The pointer is cleared before the delete, so no caller is handed a dying pool; deleting
    // joins every worker, so this blocks until each running task returns.
    AsyncTaskPool* pool = s_asyncTaskPool.exchange(nullptr, std::memory_order_acq_rel);
    delete pool;
}

AsyncTaskPool* AsyncTaskPool::existingInstance() { return s_asyncTaskPool.load(std::memory_order_acquire); }

AsyncTaskPool::AsyncTaskPool() = default;

// Array members are destroyed from the last to the first: each stops and joins its thread.
AsyncTaskPool::~AsyncTaskPool() = default;

void AsyncTaskPool::stopTasks(TaskType type)
{
    const int index = static_cast<int>(type);
    TS_RETURN_VOID_IF(index < 0 || index >= static_cast<int>(TaskType::TASK_MAX_TYPE),
                      "AsyncTaskPool::stopTasks: no task type %d", index);
    // A task already running still finishes, and its callback still reaches the main thread.
    _threadTasks[index].clear();
}

void AsyncTaskPool::waitForTasks(TaskType type)
{
    const int index = static_cast<int>(type);
    TS_RETURN_VOID_IF(index < 0 || index >= static_cast<int>(TaskType::TASK_MAX_TYPE),
                      "AsyncTaskPool::waitForTasks: no task type %d", index);
    _threadTasks[index].waitForTasks();
}

void AsyncTaskPool::enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam,
                            std::function<void()> task)
{
    _threadTasks[static_cast<int>(type)].enqueue(callback, callbackParam, std::move(task));
}

void AsyncTaskPool::enqueue(int type, std::function<void()> task)
{
    if (type < 0 || type >= static_cast<int>(TaskType::TASK_MAX_TYPE))
        return;
    _threadTasks[type].enqueue([](void*) {}, nullptr, std::move(task));
}

// Started in the body, after every member is built, because the new thread touches the queues and
// mutex at once.
AsyncTaskPool::ThreadTasks::ThreadTasks() { _thread = std::thread(&ThreadTasks::run, this); }

AsyncTaskPool::ThreadTasks::~ThreadTasks()
{
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        // Setting _stop and emptying both queues under one lock means the woken worker finds
        // nothing left and returns after any task it is running.
        _stop = true;
        while (!_tasks.empty())
            _tasks.pop();
        while (!_taskCallBacks.empty())
            _taskCallBacks.pop();
    }
    _condition.notify_all();
    if (_thread.joinable())
        _thread.join();
}

void AsyncTaskPool::ThreadTasks::clear()
{
    std::lock_guard<std::mutex> lock(_queueMutex);
    while (!_tasks.empty())
        _tasks.pop();
    while (!_taskCallBacks.empty())
        _taskCallBacks.pop();
}

void AsyncTaskPool::ThreadTasks::waitForTasks()
{
    // A marker task: once it has run, everything queued before it has.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        // A worker waiting on its own queue would wait for itself forever, and a stopped queue
        // never runs the marker.
        if (_stop || _thread.get_id() == std::this_thread::get_id())
            return;
        // If clear() or the destructor drops this marker, destroying the promise still makes the
        // future ready, so the wait below returns.
        _tasks.push([done]() { done->set_value(); });
        _taskCallBacks.push(AsyncTaskCallBack{TaskCallBack(), nullptr});
    }
    _condition.notify_one();
    ran.wait();
}

void AsyncTaskPool::ThreadTasks::enqueue(const TaskCallBack& callback, void* callbackParam, std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop)
            return;
        _tasks.push(std::move(task));
        _taskCallBacks.push(AsyncTaskCallBack{callback, callbackParam});
    }
    _condition.notify_one();
}

void AsyncTaskPool::ThreadTasks::run()
{
    for (;;)
    {
        std::function<void()> task;
        AsyncTaskCallBack callback;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
            if (_stop && _tasks.empty())
                return;
            // Both queues are pushed and popped together under the same lock, so their fronts
            // always belong to the same task.
            task = std::move(_tasks.front());
            callback = std::move(_taskCallBacks.front());
            _tasks.pop();
            _taskCallBacks.pop();
        }

        // Runs without the lock so other threads can enqueue meanwhile; the callback is posted
        // even when empty, and the emptiness check happens on the main thread.
        task();

        Director::getInstance()->getScheduler()->performFunctionInMainThread([callback]() {
            if (callback.callback)
                callback.callback(callback.callbackParam);
        });
    }
}

} // namespace tessera
