#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>

namespace tessera {

// One queue and one worker thread per task type: tasks of a type run one after
// another in order, types run in parallel. Each task's callback comes back on
// the main thread through the Director's Scheduler.
class AsyncTaskPool
{
public:
    typedef std::function<void(void*)> TaskCallBack;

    enum class TaskType
    {
        TASK_IO,
        TASK_NETWORK,
        TASK_OTHER,
        TASK_SOCKET_SELECT,
        TASK_MAX_TYPE,
    };

    static AsyncTaskPool* getInstance();
    static void destroyInstance();
    // The pool getInstance made, or null; never creates one.
    static AsyncTaskPool* existingInstance();

    // A type outside the four queues is refused (logged).
    void stopTasks(TaskType type);
    // Blocks until every task queued on `type` before the call has run (not their
    // callbacks, which wait for the main thread). Not from a worker of this pool.
    void waitForTasks(TaskType type);
    void enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam, std::function<void()> task);
    // Script form: a task whose callback does nothing.
    void enqueue(int type, std::function<void()> task);

    AsyncTaskPool();
    ~AsyncTaskPool();

protected:
    struct AsyncTaskCallBack
    {
        TaskCallBack callback;
        void* callbackParam;
    };

    class ThreadTasks
    {
    public:
        ThreadTasks();
        ~ThreadTasks();
        void clear();
        void waitForTasks();
        void enqueue(const TaskCallBack& callback, void* callbackParam, std::function<void()> task);

    private:
        void run();

        std::thread _thread;
        std::queue<std::function<void()>> _tasks;
        std::queue<AsyncTaskCallBack> _taskCallBacks;
        std::mutex _queueMutex;
        std::condition_variable _condition;
        bool _stop = false;
    };

    static std::atomic<AsyncTaskPool*> s_asyncTaskPool;
    ThreadTasks _threadTasks[static_cast<int>(TaskType::TASK_MAX_TYPE)];
};

} // namespace tessera
