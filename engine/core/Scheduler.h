#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/ScriptSupport.h"
#include "core/Vector.h"

namespace tessera {

class Scheduler;

typedef void (Ref::*SEL_SCHEDULE)(float);
#define CC_SCHEDULE_SELECTOR(_SELECTOR) static_cast<tessera::SEL_SCHEDULE>(&_SELECTOR)

// Repeat count of a timer that never runs out (one below the largest unsigned value).
constexpr unsigned int REPEAT_FOREVER = UINT_MAX - 1;

// An interval clock that fires `trigger`, catching up several periods when one
// frame spans them.
class Timer : public Ref
{
public:
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);
    void setAborted() { _aborted = true; }
    bool isAborted() const { return _aborted; }
    bool isExhausted() const;
    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }

    virtual void trigger(float dt) = 0;
    virtual void cancel() = 0;

    void update(float dt);

protected:
    Timer() = default;

    Scheduler* _scheduler = nullptr;
    float _elapsed = -1.0f;
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
    bool _aborted = false;
};

class TimerTargetSelector : public Timer
{
public:
    TimerTargetSelector() = default;
    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds, unsigned int repeat,
                          float delay);
    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger(float dt) override;
    void cancel() override;

protected:
    Ref* _target = nullptr;
    SEL_SCHEDULE _selector = nullptr;
};

// Keyed callback timer; the engine schedules none, it exists for isScheduled.
class TimerTargetCallback : public Timer
{
public:
    TimerTargetCallback() = default;
    const std::string& getKey() const { return _key; }
    void* getTarget() const { return _target; }

    void trigger(float dt) override;
    void cancel() override {}

protected:
    void* _target = nullptr;
    std::function<void(float)> _callback;
    std::string _key;
};

class TimerScriptHandler : public Timer
{
public:
    TimerScriptHandler() = default;
    bool initWithScriptHandler(int handler, float seconds);
    int getScriptHandler() const { return _scriptHandler; }

    void trigger(float dt) override;
    void cancel() override {}

private:
    int _scriptHandler = 0;
};

// A timer registered by a script: owns its TimerScriptHandler.
class SchedulerScriptHandlerEntry : public ScriptHandlerEntry
{
public:
    static SchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    ~SchedulerScriptHandlerEntry() override;

    TimerScriptHandler* getTimer() const { return _timer; }
    bool isPaused() const { return _paused; }
    void markedForDeletion() { _markedForDeletion = true; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }

private:
    explicit SchedulerScriptHandlerEntry(int handler);
    bool init(float interval, bool paused);

    TimerScriptHandler* _timer = nullptr;
    bool _paused = false;
    bool _markedForDeletion = false;
};

struct _listEntry;
struct _hashUpdateEntry;
struct _hashSelectorEntry;

// The per-frame clock: per-frame callbacks by priority, interval timers, script
// timers, then functions queued by other threads. Main thread only, except
// performFunctionInMainThread and removeAllFunctionsToBePerformedInMainThread.
class Scheduler : public Ref
{
public:
    static const int PRIORITY_SYSTEM;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    void update(float dt);

    template <class T> void scheduleUpdate(T* target, int priority, bool paused)
    {
        this->schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);
    // Whether the target's per-frame update is scheduled, at this priority.
    bool isScheduledForUpdate(void* target, int priority);

    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay, bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    bool isScheduled(const std::string& key, void* target);

    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int minPriority);

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target);

    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int scheduleScriptEntryID);

    void performFunctionInMainThread(const std::function<void()>& function);
    void removeAllFunctionsToBePerformedInMainThread();

    // The hash tables take their memory here (the system heap unless replaced);
    // a failing allocator makes the scheduling call fail instead of ending the process.
    using HashAllocator = void* (*)(size_t);
    static void setHashAllocator(HashAllocator allocator);

protected:
    void removeHashElement(_hashSelectorEntry* element);
    void removeUpdateFromHash(_listEntry* entry);
    void priorityIn(_listEntry** list, const std::function<void(float)>& callback, void* target, int priority,
                    bool paused);
    void appendIn(_listEntry** list, const std::function<void(float)>& callback, void* target, bool paused);
    bool addUpdateHashEntry(_listEntry** list, _listEntry* entry, void* target);

    float _timeScale = 1.0f;
    _listEntry* _negativeUpdates = nullptr;
    _listEntry* _zeroUpdates = nullptr;
    _listEntry* _positiveUpdates = nullptr;
    _hashUpdateEntry* _updateEntries = nullptr;
    std::vector<_listEntry*> _deferredDeletes;
    _hashSelectorEntry* _timerEntries = nullptr;
    _hashSelectorEntry* _currentTimerEntry = nullptr;
    bool _currentEntrySalvaged = false;
    bool _updateLocked = false;
    Vector<SchedulerScriptHandlerEntry*> _scriptEntries;
    std::vector<std::function<void()>> _pendingFunctions;
    std::mutex _pendingMutex;
    // Lets update skip the lock on the usual frame with nothing queued.
    std::atomic<bool> _hasPendingFunctions{false};
};

} // namespace tessera
