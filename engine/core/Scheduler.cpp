/*
 * Runs every per-frame callback and interval timer from one update call per frame. Per-frame
 * callbacks sit in three doubly linked lists split by the sign of their priority, and
 * _updateEntries maps each target to its list node. Interval timers are grouped per target in
 * _timerEntries, each element holding an array of Timer references. update walks the negative,
 * zero and positive lists in that order, then every timer element, then the script entries from
 * last to first, then the functions queued from other threads. Removal from inside a callback is
 * deferred: list nodes wait in _deferredDeletes while _updateLocked is set, the element being
 * walked is only flagged through _currentEntrySalvaged, and a running timer that is removed gets
 * an extra reference that update releases after its step.
 */
#include "core/Scheduler.h"

#include <cstdlib>
#include <utility>

#include "core/CArray.h"
#include "core/Log.h"
#include "core/QWAllocator.h"

namespace {
// Null means std::malloc; it is a namespace-scope static, so one setting covers every Scheduler.
tessera::Scheduler::HashAllocator s_hashAllocator = nullptr;

void* hashAlloc(size_t size) { return s_hashAllocator ? s_hashAllocator(size) : std::malloc(size); }
} // namespace

// A failed table allocation leaves the item out of the table (its handle's
// table pointer null) instead of ending the process.
#define HASH_NONFATAL_OOM 1
// These macros must come before uthash.h so that table and bucket memory goes through hashAlloc.
// Frees always use std::free, so a replacement allocator must return memory std::free can release.
#define uthash_malloc(sz) hashAlloc(sz)
#define uthash_free(ptr, sz) std::free(ptr)
#include <uthash.h>
#include <utlist.h>

namespace tessera {

// Node of one per-frame list; markedForDeletion is set when the node is unlinked during update, so
// a walk that still reaches it skips its callback.
struct _listEntry
{
    _listEntry* prev;
    _listEntry* next;
    std::function<void(float)> callback;
    void* target;
    int priority;
    bool paused;
    bool markedForDeletion;
};

// One per target, so a target has at most one per-frame callback; list records which of the three
// heads the node is linked into.
struct _hashUpdateEntry
{
    _listEntry** list;
    _listEntry* entry;
    void* target;
    UT_hash_handle hh;
};

// Per-target timer group. timerIndex and currentTimer describe update's walk over timers, and
// unschedule adjusts them when it removes a timer mid-walk.
struct _hashSelectorEntry
{
    ccArray* timers;
    void* target;
    ssize_t timerIndex;
    Timer* currentTimer;
    bool paused;
    UT_hash_handle hh;
};

// The lowest int, so unscheduleAllWithMinPriority with it matches every priority.
const int Scheduler::PRIORITY_SYSTEM = INT_MIN;

// ---------------------------------------------------------------------------
// Timers

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay)
{
    // -1 marks a clock that has not started; the next update only resets it.
    _elapsed = -1;
    _interval = seconds;
    _delay = delay;
    // A zero or negative delay skips the delayed first firing entirely.
    _useDelay = _delay > 0.0f;
    _repeat = repeat;
    _runForever = _repeat == REPEAT_FOREVER;
    _timesExecuted = 0;
}

// The firing that pushes the count past _repeat is the last, so repeat 0 fires once and repeat 2
// fires three times.
bool Timer::isExhausted() const { return !_runForever && _timesExecuted > _repeat; }

void Timer::update(float dt)
{
    if (_elapsed == -1)
    {
        // The first update only starts the clock.
        _elapsed = 0;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    // The delayed first firing passes _delay as dt, counts toward the repeats, and carries the
    // leftover time into the interval loop below.
    if (_useDelay)
    {
        if (_elapsed < _delay)
            return;
        _timesExecuted += 1;
        trigger(_delay);
        _elapsed = _elapsed - _delay;
        _useDelay = false;
        if (isExhausted())
        {
            cancel();
            return;
        }
    }

    // With a zero or negative interval, each update fires once with the whole elapsed time and
    // then drops to zero.
    const float interval = (_interval > 0) ? _interval : _elapsed;
    // Catches up missed periods: interval 0.5 with 1.2 elapsed fires twice and leaves 0.2. The
    // aborted check stops the loop once a trigger has unscheduled this timer.
    while (_elapsed >= interval && !_aborted)
    {
        _timesExecuted += 1;
        trigger(interval);
        const float before = _elapsed;
        _elapsed -= interval;
        // For a selector timer, cancel goes through Scheduler::unschedule, which sets the abort
        // flag if update is running this timer.
        if (isExhausted())
        {
            cancel();
            break;
        }
        // An interval too small to change the elapsed time (or an infinite delta) would never end.
        if (_elapsed <= 0.f || _elapsed == before)
        {
            // Dropping the elapsed time stops the same stuck value from being retried on every
            // later frame.
            if (_elapsed == before)
                _elapsed = 0.f;
            break;
        }
    }
}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                                           unsigned int repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

// Calls the stored member pointer on the target, and does nothing if either is null.
void TimerTargetSelector::trigger(float dt)
{
    if (_target && _selector)
        (_target->*_selector)(dt);
}

// Removes the first selector timer of this target that has the same selector.
void TimerTargetSelector::cancel() { _scheduler->unschedule(_selector, _target); }

void TimerTargetCallback::trigger(float dt)
{
    if (_callback)
        _callback(dt);
}

// Sets only the clock and interval, so _repeat stays 0 and _runForever stays false. After any
// firing isExhausted is true and cancel does nothing, so this timer fires at most once per update
// and never catches up missed periods.
bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds)
{
    _scriptHandler = handler;
    _elapsed = -1;
    _interval = seconds;
    return true;
}

// Handler 0 means none. Each firing becomes a SCHEDULE event carrying the handler and dt, and
// nothing is sent while no engine is registered.
void TimerScriptHandler::trigger(float dt)
{
    if (_scriptHandler == 0)
        return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
    {
        SchedulerScriptData data(_scriptHandler, dt);
        ScriptEvent event(ScriptEventType::SCHEDULE, &data);
        engine->sendEvent(&event);
    }
}

SchedulerScriptHandlerEntry::SchedulerScriptHandlerEntry(int handler) : ScriptHandlerEntry(handler) {}

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval, bool paused)
{
    return createWith(new (std::nothrow) SchedulerScriptHandlerEntry(handler),
                      [&](SchedulerScriptHandlerEntry* entry) { return entry->init(interval, paused); });
}

// _entryId was already taken from the base constructor's counter. The entry owns the timer
// reference that its destructor releases.
bool SchedulerScriptHandlerEntry::init(float interval, bool paused)
{
    _timer = new TimerScriptHandler();
    _timer->initWithScriptHandler(_handler, interval);
    _paused = paused;
    log("[LUA] ADD script schedule: %d, entryID: %d", _handler, _entryId);
    return true;
}

// The timer is released here; the base destructor then unregisters the handler from the engine.
SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry()
{
    if (_timer)
        _timer->release();
    log("[LUA] DEL script schedule %d, entryID: %d", _handler, _entryId);
}

// ---------------------------------------------------------------------------
// Scheduler

void Scheduler::setHashAllocator(HashAllocator allocator) { s_hashAllocator = allocator; }

Scheduler::Scheduler()
{
    _scriptEntries.reserve(20);
    _pendingFunctions.reserve(30);
}

// Nodes unlinked during an unfinished update would otherwise leak.
Scheduler::~Scheduler()
{
    unscheduleAll();
    for (auto* entry : _deferredDeletes)
        delete entry;
    _deferredDeletes.clear();
}

// Null is ignored. Both the array and the element go, so any lookup of the target afterwards finds
// nothing.
void Scheduler::removeHashElement(_hashSelectorEntry* element)
{
    if (!element)
        return;
    ccArrayFree(element->timers);
    HASH_DEL(_timerEntries, element);
    ccFree(element);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused)
{
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused)
{
    // A null target or selector schedules nothing.
    if (!target || !selector)
        return;

    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timerEntries, &target, element);
    if (!element)
    {
        // Zeroed memory leaves timers null, timerIndex 0, currentTimer null and paused false.
        element = static_cast<_hashSelectorEntry*>(ccCalloc(1, sizeof(_hashSelectorEntry)));
        TS_RETURN_VOID_IF(!element, "tessera: Scheduler: out of memory, schedule failed");
        element->target = target;
        HASH_ADD_PTR(_timerEntries, target, element);
        // With HASH_NONFATAL_OOM, a failed table allocation leaves the element out of the table,
        // so it is freed directly.
        if (element->hh.tbl == nullptr)
        {
            ccFree(element);
            log("tessera: Scheduler: out of memory, schedule failed");
            return;
        }
        // The paused argument applies only when the target's group is created; an existing group
        // keeps its own state.
        element->paused = paused;
    }

    // Only a newly created group lacks an array. If the array cannot be allocated, the group is
    // taken back out of the table.
    if (element->timers == nullptr)
    {
        element->timers = ccArrayNew(10);
        if (!element->timers)
        {
            removeHashElement(element);
            log("tessera: Scheduler: out of memory, schedule failed");
            return;
        }
    }
    else
    {
        // A live timer with the same selector is reset in place and keeps its slot. Exhausted ones
        // are skipped, so a new timer is appended next to them.
        for (ssize_t i = 0; i < element->timers->num; ++i)
        {
            auto* selectorTimer = dynamic_cast<TimerTargetSelector*>(element->timers->arr[i]);
            if (selectorTimer && selectorTimer->getSelector() == selector && !selectorTimer->isExhausted())
            {
                log("CCScheduler#schedule. Reiniting timer with interval %.4f, repeat %u, delay %.4f", interval, repeat,
                    delay);
                selectorTimer->setupTimerWithInterval(interval, repeat, delay);
                return;
            }
        }
        ccArrayEnsureExtraCapacity(element->timers, 1);
    }

    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    ccArrayAppendObject(element->timers, timer);
    // Drops the creation reference, leaving the one held by the array, which the removal at
    // unschedule releases.
    timer->release();
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target)
{
    if (!target || !selector)
        return;

    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timerEntries, &target, element);
    if (!element || !element->timers)
        return;

    ccArray* timers = element->timers;
    for (ssize_t i = 0; i < timers->num; ++i)
    {
        auto* timer = dynamic_cast<TimerTargetSelector*>(timers->arr[i]);
        // Only the first match is removed, and the method returns right after it.
        if (!timer || timer->getSelector() != selector)
            continue;

        // The walk in update still uses this timer, so the extra reference keeps it alive until
        // update releases it. The abort check prevents a second retain when removal is reached
        // twice.
        if (timer == element->currentTimer && !timer->isAborted())
        {
            // The running update still uses it; it releases this reference after its step.
            timer->retain();
            timer->setAborted();
        }

        ccArrayRemoveObjectAtIndex(timers, i, true);

        // This keeps update's ++ from skipping the timer that slides into slot i. With the walk at
        // 2 and slot 1 removed, the index becomes 1 and the walk then reads 2, which now holds the
        // old slot 3.
        if (element->timerIndex >= i)
            element->timerIndex--;

        if (timers->num == 0)
        {
            // The walked group is only flagged here; update frees it after moving on, if it is
            // still empty.
            if (_currentTimerEntry == element)
                _currentEntrySalvaged = true;
            else
                removeHashElement(element);
        }
        return;
    }
}

// Returns false when either the node or the table allocation fails, and the caller then unlinks
// and deletes the list node.
bool Scheduler::addUpdateHashEntry(_listEntry** list, _listEntry* entry, void* target)
{
    auto* hashElement = static_cast<_hashUpdateEntry*>(ccCalloc(1, sizeof(_hashUpdateEntry)));
    if (!hashElement)
        return false;
    hashElement->target = target;
    hashElement->list = list;
    hashElement->entry = entry;
    HASH_ADD_PTR(_updateEntries, target, hashElement);
    if (hashElement->hh.tbl == nullptr)
    {
        ccFree(hashElement);
        return false;
    }
    return true;
}

// Keeps the list sorted by ascending priority. A new node goes before the first node with a
// strictly greater priority, so equal priorities run in registration order.
void Scheduler::priorityIn(_listEntry** list, const std::function<void(float)>& callback, void* target, int priority,
                           bool paused)
{
    auto* listElement = new _listEntry();
    listElement->callback = callback;
    listElement->target = target;
    listElement->priority = priority;
    listElement->paused = paused;
    listElement->next = listElement->prev = nullptr;
    listElement->markedForDeletion = false;

    if (!*list)
    {
        DL_APPEND(*list, listElement);
    }
    else
    {
        bool added = false;
        for (_listEntry* element = *list; element; element = element->next)
        {
            if (priority < element->priority)
            {
                if (element == *list)
                {
                    // Inserting at the head goes through DL_PREPEND so that utlist's tail link
                    // kept in head->prev stays right. The hand-written splice below only runs past
                    // the head, where element->prev is non-null.
                    DL_PREPEND(*list, listElement);
                }
                else
                {
                    listElement->next = element;
                    listElement->prev = element->prev;
                    element->prev->next = listElement;
                    element->prev = listElement;
                }
                added = true;
                break;
            }
        }
        if (!added)
            DL_APPEND(*list, listElement);
    }

    if (!addUpdateHashEntry(list, listElement, target))
    {
        DL_DELETE(*list, listElement);
        delete listElement;
        log("tessera: Scheduler: out of memory, schedulePerFrame failed");
    }
}

// The zero-priority list is unsorted and runs in registration order.
void Scheduler::appendIn(_listEntry** list, const std::function<void(float)>& callback, void* target, bool paused)
{
    auto* listElement = new _listEntry();
    listElement->callback = callback;
    listElement->target = target;
    listElement->priority = 0;
    listElement->paused = paused;
    listElement->markedForDeletion = false;
    listElement->next = listElement->prev = nullptr;

    DL_APPEND(*list, listElement);

    if (!addUpdateHashEntry(list, listElement, target))
    {
        DL_DELETE(*list, listElement);
        delete listElement;
        log("tessera: Scheduler: out of memory, schedulePerFrame failed");
    }
}

void Scheduler::schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority, bool paused)
{
    _hashUpdateEntry* hashElement = nullptr;
    HASH_FIND_PTR(_updateEntries, &target, hashElement);
    if (hashElement)
    {
        // A different priority moves the callback to the new list, and the old node may be
        // deferred if update is running. The same priority is ignored, even when the callback or
        // paused flag differ.
        if (hashElement->entry->priority != priority)
        {
            unscheduleUpdate(target);
        }
        else
        {
            log("warning: don't update it again");
            return;
        }
    }

    if (priority == 0)
        appendIn(&_zeroUpdates, callback, target, paused);
    else if (priority < 0)
        priorityIn(&_negativeUpdates, callback, target, priority, paused);
    else
        priorityIn(&_positiveUpdates, callback, target, priority, paused);
}

// Only TimerTargetCallback timers are matched, by key; selector timers never count.
bool Scheduler::isScheduled(const std::string& key, void* target)
{
    if (!target)
        return false;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timerEntries, &target, element);
    if (!element || !element->timers)
        return false;
    for (ssize_t i = 0; i < element->timers->num; ++i)
    {
        auto* callbackTimer = dynamic_cast<TimerTargetCallback*>(element->timers->arr[i]);
        if (callbackTimer && key == callbackTimer->getKey() && !callbackTimer->isExhausted())
            return true;
    }
    return false;
}

void Scheduler::removeUpdateFromHash(_listEntry* entry)
{
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(_updateEntries, &entry->target, element);
    if (!element)
        return;

    // The list head comes from the hash element, so the node is unlinked from whichever of the
    // three lists holds it.
    DL_DELETE(*element->list, element->entry);
    // During update, the walk's saved next pointer may be this node, so deleting it now would
    // leave that pointer dangling.
    if (!_updateLocked)
    {
        delete element->entry;
    }
    else
    {
        // The running walk may still hold it; freed at the end of update.
        element->entry->markedForDeletion = true;
        _deferredDeletes.push_back(element->entry);
    }

    HASH_DEL(_updateEntries, element);
    ccFree(element);
}

void Scheduler::unscheduleUpdate(void* target)
{
    if (!target)
        return;
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(_updateEntries, &target, element);
    if (element)
        removeUpdateFromHash(element->entry);
}

bool Scheduler::isScheduledForUpdate(void* target, int priority)
{
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(_updateEntries, &target, element);
    return element && element->entry->priority == priority;
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(PRIORITY_SYSTEM); }

void Scheduler::unscheduleAllWithMinPriority(int minPriority)
{
    _hashSelectorEntry* element = _timerEntries;
    // next is read first because unscheduleAllForTarget may free the element. Timers go for every
    // target, whatever minPriority is.
    while (element)
    {
        _hashSelectorEntry* next = static_cast<_hashSelectorEntry*>(element->hh.next);
        unscheduleAllForTarget(element->target);
        element = next;
    }

    _listEntry* entry = nullptr;
    _listEntry* tmp = nullptr;
    // The lists hold only their own sign, so a non-negative minimum cannot match the negative
    // list. With minPriority 5, only positive entries of priority 5 or more are removed.
    if (minPriority < 0)
    {
        DL_FOREACH_SAFE(_negativeUpdates, entry, tmp)
        {
            if (entry->priority >= minPriority)
                unscheduleUpdate(entry->target);
        }
    }
    if (minPriority <= 0)
    {
        DL_FOREACH_SAFE(_zeroUpdates, entry, tmp) { unscheduleUpdate(entry->target); }
    }
    DL_FOREACH_SAFE(_positiveUpdates, entry, tmp)
    {
        if (entry->priority >= minPriority)
            unscheduleUpdate(entry->target);
    }

    // Script entries are dropped whatever minPriority is, which is why update's script loop
    // re-checks its index.
    _scriptEntries.clear();
}

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (!target)
        return;

    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timerEntries, &target, element);
    if (element && element->timers)
    {
        // Same extra reference and abort flag as in unschedule, applied only when this group's
        // running timer is in the array.
        if (ccArrayContainsObject(element->timers, element->currentTimer) && !element->currentTimer->isAborted())
        {
            element->currentTimer->retain();
            element->currentTimer->setAborted();
        }
        // The array is emptied but kept; the group itself is freed unless update is walking it.
        ccArrayRemoveAllObjects(element->timers);

        if (_currentTimerEntry == element)
            _currentEntrySalvaged = true;
        else
            removeHashElement(element);
    }

    // The target's per-frame callback is removed as well.
    unscheduleUpdate(target);
}

// Returns the entry id, or 0 when creation fails. Ids start at 1, so 0 is never a real id.
unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused)
{
    SchedulerScriptHandlerEntry* entry =
        SchedulerScriptHandlerEntry::create(static_cast<int>(handler), interval, paused);
    if (!entry)
        return 0;
    _scriptEntries.pushBack(entry);
    return static_cast<unsigned int>(entry->getEntryId());
}

// Only marks the entry; update erases it on its next pass. An unknown id does nothing.
void Scheduler::unscheduleScriptEntry(unsigned int scheduleScriptEntryID)
{
    for (auto it = _scriptEntries.rbegin(); it != _scriptEntries.rend(); ++it)
    {
        if (static_cast<unsigned int>((*it)->getEntryId()) == scheduleScriptEntryID)
        {
            (*it)->markedForDeletion();
            break;
        }
    }
}

// Pauses both the timer group and the per-frame callback; script entries are not affected. A
// target with neither is left unaffected.
void Scheduler::pauseTarget(void* target)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timerEntries, &target, element);
    if (element)
        element->paused = true;

    _hashUpdateEntry* updateElement = nullptr;
    HASH_FIND_PTR(_updateEntries, &target, updateElement);
    if (updateElement)
        updateElement->entry->paused = true;
}

void Scheduler::resumeTarget(void* target)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timerEntries, &target, element);
    if (element)
        element->paused = false;

    _hashUpdateEntry* updateElement = nullptr;
    HASH_FIND_PTR(_updateEntries, &target, updateElement);
    if (updateElement)
        updateElement->entry->paused = false;
}

// When a target has both, the timer group's flag answers.
bool Scheduler::isTargetPaused(void* target)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timerEntries, &target, element);
    if (element)
        return element->paused;

    _hashUpdateEntry* updateElement = nullptr;
    HASH_FIND_PTR(_updateEntries, &target, updateElement);
    if (updateElement)
        return updateElement->entry->paused;
    return false;
}

void Scheduler::performFunctionInMainThread(const std::function<void()>& function)
{
    std::lock_guard<std::mutex> lock(_pendingMutex);
    _pendingFunctions.push_back(function);
    // The release store pairs with the acquire load in update, so a set flag comes with the queued
    // function.
    _hasPendingFunctions.store(true, std::memory_order_release);
}

void Scheduler::removeAllFunctionsToBePerformedInMainThread()
{
    std::lock_guard<std::mutex> lock(_pendingMutex);
    _pendingFunctions.clear();
    _hasPendingFunctions.store(false, std::memory_order_release);
}

void Scheduler::update(float dt)
{
    // While set, removed list nodes are only marked and queued in _deferredDeletes instead of
    // being deleted.
    _updateLocked = true;

    // The scaled dt reaches per-frame callbacks and all timers, but not queued functions.
    if (_timeScale != 1.0f)
        dt *= _timeScale;

    _listEntry* entry = nullptr;
    _listEntry* tmp = nullptr;

    DL_FOREACH_SAFE(_negativeUpdates, entry, tmp)
    {
        if (!entry->paused && !entry->markedForDeletion)
            entry->callback(dt);
    }
    DL_FOREACH_SAFE(_zeroUpdates, entry, tmp)
    {
        if (!entry->paused && !entry->markedForDeletion)
            entry->callback(dt);
    }
    DL_FOREACH_SAFE(_positiveUpdates, entry, tmp)
    {
        if (!entry->paused && !entry->markedForDeletion)
            entry->callback(dt);
    }

    for (_hashSelectorEntry* element = _timerEntries; element != nullptr;)
    {
        _currentTimerEntry = element;
        // Resets the flag for each element, so only a removal during this element's walk defers
        // its freeing.
        _currentEntrySalvaged = false;

        // A paused group skips all its timers but still reaches the removal check below.
        if (!element->paused)
        {
            // The index lives in the element so that unschedule, called from a trigger, can shift
            // it.
            for (element->timerIndex = 0; element->timerIndex < element->timers->num; ++element->timerIndex)
            {
                element->currentTimer = static_cast<Timer*>(element->timers->arr[element->timerIndex]);
                element->currentTimer->update(dt);
                // Releases the extra reference taken by unschedule; the timer may be destroyed
                // here, so currentTimer is cleared right after.
                if (element->currentTimer->isAborted())
                    element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }

        // Advancing before the removal below keeps the walk off a freed element.
        element = static_cast<_hashSelectorEntry*>(element->hh.next);

        // A group that a callback refilled after emptying it is kept.
        if (_currentEntrySalvaged && _currentTimerEntry->timers->num == 0)
            removeHashElement(_currentTimerEntry);
    }

    for (auto* deleted : _deferredDeletes)
        delete deleted;
    _deferredDeletes.clear();

    _updateLocked = false;
    _currentTimerEntry = nullptr;

    if (!_scriptEntries.empty())
    {
        // Walks from the back, so an erase shifts only entries already visited.
        for (ssize_t i = _scriptEntries.size() - 1; i >= 0; i--)
        {
            // A script callback may unschedule everything; never read past the end.
            if (i >= _scriptEntries.size())
                continue;
            SchedulerScriptHandlerEntry* scriptEntry = _scriptEntries.at(i);
            if (scriptEntry->isMarkedForDeletion())
            {
                // Erased only here, one pass after unscheduleScriptEntry marked it.
                _scriptEntries.erase(i);
            }
            else if (!scriptEntry->isPaused())
            {
                // Kept alive across the call: the script may unschedule it.
                scriptEntry->retain();
                scriptEntry->getTimer()->update(dt);
                scriptEntry->release();
            }
        }
    }

    // The frame usually skips the mutex when nothing is queued.
    if (_hasPendingFunctions.load(std::memory_order_acquire))
    {
        std::vector<std::function<void()>> functions;
        {
            std::lock_guard<std::mutex> lock(_pendingMutex);
            // The swap lets functions run outside the lock, and anything they queue waits for the
            // next frame.
            functions.swap(_pendingFunctions);
            // The vector swapped in from the local was empty, so its capacity is reserved again.
            _pendingFunctions.reserve(30);
            _hasPendingFunctions.store(false, std::memory_order_release);
        }
        for (const auto& function : functions)
            function();
    }
}

} // namespace tessera
