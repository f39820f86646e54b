-- Script timers on the Director's scheduler: entry ids, the ADD and DEL log
-- lines, intervals, paused entries, unscheduling (from inside the function
-- too) and the texts of wrong calls.
local check = require "check"

local director = cc.Director:getInstance()
local scheduler = director:getScheduler()
director:runWithScene(cc.Scene:create())
host.tick()

local function errorOf(fn, ...)
    local ok, message = pcall(fn, ...)
    return ok and "no error" or message
end

-- Every frame for interval 0; the elapsed time as the argument. A timer
-- starts counting in the first frame after it was made, so it fires from the
-- second on.
local ticks = {}
local function every(dt) ticks[#ticks + 1] = dt end
local entry
local log = host.capture(function() entry = scheduler:scheduleScriptFunc(every, 0, false) end)
check.eq(type(entry), "number", "the entry id")
local handler, logged = log:match("%[LUA%] ADD script schedule: (%d+), entryID: (%d+)")
handler, logged = tonumber(handler), tonumber(logged)
check.eq(logged, entry, "the ADD line names the entry: " .. log)
check.truthy(handler and handler > 0, "and its handler id")
host.tick(4, 0.02)
check.eq(#ticks, 3, "once per frame after the first")
check.eq(math.floor(ticks[1] * 1000 + 0.5), 20, "with the elapsed time")

-- The same function twice: two entries with their own ids.
local again = scheduler:scheduleScriptFunc(every, 0, false)
check.truthy(again > entry, "a second id, counted up")
ticks = {}
host.tick(1)
check.eq(#ticks, 1, "the new entry starts counting")
ticks = {}
host.tick(1)
check.eq(#ticks, 2, "then both entries fire")

-- Unscheduling marks the entry; the next update removes it with its lines.
local before = host.live()
scheduler:unscheduleScriptEntry(entry)
scheduler:unscheduleScriptEntry(entry)
scheduler:unscheduleScriptEntry(123456)
ticks = {}
log = host.capture(host.tick, 1)
check.eq(#ticks, 1, "the marked entry fires no more; twice or unknown ids are harmless")
check.truthy(log:find(string.format("[LUA] DEL script schedule %d, entryID: %d", handler, entry), 1, true),
    "the DEL line: " .. log)
check.truthy(log:find(string.format("[LUA] Remove event handler: %d", handler), 1, true), "the handler goes: " .. log)
check.eq(host.live(), before - 1, "its id released")
scheduler:unscheduleScriptEntry(again)
host.tick(1)

-- An interval: fires when that much time has passed.
local slow = 0
local slowEntry = scheduler:scheduleScriptFunc(function() slow = slow + 1 end, 0.1, false)
host.tick(10, 0.05)
check.eq(slow, 4, "every 0.1 s over the nine frames of 0.05 s after the first")
scheduler:unscheduleScriptEntry(slowEntry)

-- Paused entries never fire.
local paused = 0
local pausedEntry = scheduler:scheduleScriptFunc(function() paused = paused + 1 end, 0, true)
host.tick(3)
check.eq(paused, 0, "scheduled paused")
scheduler:unscheduleScriptEntry(pausedEntry)

-- Unscheduled from inside its own function: fires no more.
local selfCalls = 0
local selfEntry
selfEntry = scheduler:scheduleScriptFunc(function()
    selfCalls = selfCalls + 1
    scheduler:unscheduleScriptEntry(selfEntry)
end, 0, false)
host.tick(4)
check.eq(selfCalls, 1, "stops itself")

-- A timer whose function fails is logged and keeps its schedule.
local failures = 0
local failing = scheduler:scheduleScriptFunc(function()
    failures = failures + 1
    error("timer broke")
end, 0, false)
local traceback = __G__TRACKBACK__
__G__TRACKBACK__ = nil
log = host.capture(host.tick, 3)
__G__TRACKBACK__ = traceback
check.eq(failures, 2, "called every frame all the same")
check.truthy(log:find("timer broke", 1, true), "the error is logged: " .. log)
scheduler:unscheduleScriptEntry(failing)
host.tick(1)

-- Wrong counts and receivers.
check.cases("wrong calls", {
    {scheduler.scheduleScriptFunc, {scheduler, every, 0},
        want = "cc.Scheduler:scheduleScriptFunc has wrong number of arguments: 2, was expecting 3\n"},
    {scheduler.unscheduleScriptEntry, {scheduler},
        want = "cc.Scheduler:unscheduleScriptEntry has wrong number of arguments: 0, was expecting 1\n"},
    {scheduler.scheduleScriptFunc, {cc.Node:create(), every, 0, false},
        want = "invalid 'self' in function 'tolua_tessera_Scheduler_scheduleScriptFunc': cc.Scheduler expected, got cc.Node"},
}, function(case) return errorOf(case[1], unpack(case[2])) end)
