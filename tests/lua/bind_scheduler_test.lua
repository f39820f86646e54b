-- "cc.Timer", "cc.Scheduler" and "cc.AsyncTaskPool": values, error texts, and the task
-- pool's faults (a pool a script owns is stopped and joined when collected, task types
-- outside the four queues are refused, a task a script cannot pass never runs empty).
local check = require "check"

local failure = check.failure

-- The process's thread count, from the kernel.
local function threads()
    local f = io.open("/proc/self/status")
    local text = f:read("*a")
    f:close()
    return tonumber(text:match("Threads:%s*(%d+)"))
end

-- Runs the Director's scheduler until done() (tasks finish on their workers and
-- report at the end of an update).
local function pump(done)
    for _ = 1, 500 do
        host.update(0)
        if done() then return true end
        host.sleep(2)
    end
    return false
end

-- ---- Timer ----

local timer = host.timer(1)
check.eq(tolua.type(timer), "cc.Timer", "a timer is pushed as cc.Timer")
check.eq(timer:isAborted(), false, "a fresh timer is not aborted")
check.eq(timer:setAborted(), timer, "setAborted returns its receiver")
check.eq(timer:isAborted(), true, "setAborted sets the flag")

-- Two repeats: the first trigger and two more; the first update only starts the clock.
local counted = host.timer(0)
counted:setupTimerWithInterval(0.5, 2, 0)
check.eq(counted:isExhausted(), false, "not exhausted before it runs")
counted:update(0)
counted:update(0.5)
check.eq(counted:isExhausted(), false, "one trigger of three")
counted:update(10)
check.eq(counted:isExhausted(), true, "exhausted after its repeats")

-- An interval too small to take from the elapsed time, or an infinite delta, ends.
local forever = host.timer(0)
forever:setupTimerWithInterval(1e-30, 4294967294, 0)
forever:update(0)
forever:update(1e30)
forever:update(math.huge)
forever:update(0 / 0)
check.eq(forever:isExhausted(), false, "a timer run forever updates with extreme deltas and returns")

check.cases("timer errors", {
    {function() return failure(timer.setupTimerWithInterval, timer, 1, 2) end,
        want = "cc.Timer:setupTimerWithInterval has wrong number of arguments: 2, was expecting 3 \n"},
    {function() return failure(timer.update, timer) end,
        want = "cc.Timer:update has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(timer.update, timer, "soon") end,
        want = "invalid arguments in function 'lua_tessera_Timer_update'"},
    {function() return failure(timer.setupTimerWithInterval, timer, 1, {}, 0) end,
        want = "invalid arguments in function 'lua_tessera_Timer_setupTimerWithInterval'"},
    {function() return failure(timer.trigger, timer, 1, 2) end,
        want = "cc.Timer:trigger has wrong number of arguments: 2, was expecting 1 \n"},
    {function() return failure(timer.cancel, timer, 1) end,
        want = "cc.Timer:cancel has wrong number of arguments: 1, was expecting 0 \n"},
}, function(case) return case[1]() end)
check.eq(type(cc.Timer.new), "nil", "cc.Timer has no new (abstract)")

-- ---- Scheduler ----

local scheduler = cc.Scheduler:new()
check.eq(tolua.type(scheduler), "cc.Scheduler", "new makes a cc.Scheduler")
check.eq(scheduler:getTimeScale(), 1, "a new scheduler's time scale")
check.eq(scheduler:setTimeScale(0.5), scheduler, "setTimeScale returns its receiver")
check.eq(scheduler:getTimeScale(), 0.5, "setTimeScale(0.5)")
scheduler:setTimeScale(0.1)
check.eq(scheduler:getTimeScale(), 0.10000000149011612, "the time scale is kept in single precision")
check.eq(scheduler:removeAllFunctionsToBePerformedInMainThread(), scheduler, "emptying the queue")
check.eq(tolua.type(cc.Director:getInstance():getScheduler()), "cc.Scheduler", "the Director's scheduler")

check.cases("scheduler errors", {
    {function() return failure(cc.Scheduler.new, cc.Scheduler, 1) end,
        want = "cc.Scheduler:Scheduler has wrong number of arguments: 1, was expecting 0 \n"},
    {function() return failure(scheduler.setTimeScale, scheduler, {}) end,
        want = "invalid arguments in function 'lua_tessera_Scheduler_setTimeScale'"},
    {function() return failure(scheduler.getTimeScale, scheduler, 1) end,
        want = "cc.Scheduler:getTimeScale has wrong number of arguments: 1, was expecting 0 \n"},
}, function(case) return case[1]() end)

-- ---- AsyncTaskPool ----

local pool = cc.AsyncTaskPool:getInstance()
check.eq(tolua.type(pool), "cc.AsyncTaskPool", "the singleton, as cc.AsyncTaskPool")
check.truthy(rawequal(pool, cc.AsyncTaskPool:getInstance()), "one userdata for the singleton")

check.cases("task pool errors", {
    -- The four-argument form's callback data has no script form: it never converts.
    {function() return failure(pool.enqueue, pool, 0, function() end, nil, function() end) end,
        want = "cc.AsyncTaskPool:enqueue has wrong number of arguments: 4, was expecting 4 \n"},
    {function() return failure(pool.enqueue, pool, 1, 2, 3, 4) end,
        want = "cc.AsyncTaskPool:enqueue has wrong number of arguments: 4, was expecting 4 \n"},
    {function() return failure(pool.enqueue, pool, 0, 1, 2) end,
        want = "cc.AsyncTaskPool:enqueue has wrong number of arguments: 3, was expecting 4 \n"},
    {function() return failure(pool.enqueue, pool, "io", function() end) end,
        want = "cc.AsyncTaskPool:enqueue has wrong number of arguments: 2, was expecting 4 \n"},
    {function() return failure(pool.stopTasks, pool, {}) end,
        want = "invalid arguments in function 'lua_tessera_AsyncTaskPool_stopTasks'"},
    {function() return failure(pool.stopTasks, pool) end,
        want = "cc.AsyncTaskPool:stopTasks has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(cc.AsyncTaskPool.getInstance, cc.AsyncTaskPool, 1) end,
        want = "cc.AsyncTaskPool:getInstance has wrong number of arguments: 1, was expecting 0\n "},
    {function() return failure(cc.AsyncTaskPool.destroyInstance, cc.AsyncTaskPool, 1) end,
        want = "cc.AsyncTaskPool:destroyInstance has wrong number of arguments: 1, was expecting 0\n "},
    {function() return failure(cc.AsyncTaskPool.new, cc.AsyncTaskPool, 1) end,
        want = "cc.AsyncTaskPool:AsyncTaskPool has wrong number of arguments: 1, was expecting 0 \n"},
}, function(case) return case[1]() end)

-- Task types outside the four queues are refused.
check.cases("stopTasks by type", {
    {0, want = "(no error)"}, {3, want = "(no error)"}, {2.9, want = "(no error)", input = "2.9 reads as 2"},
    {4, want = "invalid arguments in function 'lua_tessera_AsyncTaskPool_stopTasks'"},
    {-1, want = "invalid arguments in function 'lua_tessera_AsyncTaskPool_stopTasks'"},
    {2147483647, want = "invalid arguments in function 'lua_tessera_AsyncTaskPool_stopTasks'"},
    {-2147483648, want = "invalid arguments in function 'lua_tessera_AsyncTaskPool_stopTasks'"},
}, function(case) return failure(pool.stopTasks, pool, case[1]) end)
check.eq(pool:stopTasks(1), pool, "stopTasks on an idle queue returns the pool")

-- The script function is never called: the pool runs a task that does nothing, whose
-- completion still comes back through the scheduler (an empty task would abort).
local called = false
for taskType = 0, 3 do
    check.eq(pool:enqueue(taskType, function() called = true end), pool, "enqueue returns the pool " .. taskType)
end
check.eq(pool:enqueue(9, function() called = true end), pool, "a type past the queues queues nothing")
local start = os.clock()
pump(function() return os.clock() - start > 0.02 end)
check.eq(called, false, "the script's task is never run")

-- A pool the script makes has four workers of its own; collecting it stops and joins them.
local before = threads()
local own = cc.AsyncTaskPool:new()
check.eq(tolua.type(own), "cc.AsyncTaskPool", "new makes a cc.AsyncTaskPool")
check.eq(threads(), before + 4, "four workers started")
own:enqueue(0, function() end)
own:enqueue(2, function() end)
own:stopTasks(3)
own = nil
collectgarbage()
collectgarbage()
check.eq(threads(), before, "its collector joined the four workers")
pump(function() return true end)

-- A userdata kept from before destroyInstance is refused; getInstance makes a new pool.
local old = cc.AsyncTaskPool:getInstance()
before = threads()
check.truthy(rawequal(cc.AsyncTaskPool:destroyInstance(), cc.AsyncTaskPool), "destroyInstance returns the class table")
check.eq(threads(), before - 4, "destroyInstance joined the singleton's workers")
check.eq(failure(old.stopTasks, old, 0), "invalid 'cobj' in function 'lua_tessera_AsyncTaskPool_stopTasks'",
    "the old singleton's userdata")
check.eq(failure(old.enqueue, old, 0, print), "invalid 'cobj' in function 'lua_tessera_AsyncTaskPool_enqueue'",
    "the old singleton's userdata, a group")
local fresh = cc.AsyncTaskPool:getInstance()
check.eq(threads(), before, "a new singleton with four running workers")
check.eq(fresh:stopTasks(0), fresh, "the new singleton works")
