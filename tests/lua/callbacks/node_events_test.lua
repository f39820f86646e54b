-- Node script handlers through the Director's frames: life-cycle events in
-- their order, per-frame Lua updates with priorities and pauses.
local check = require "check"

local director = cc.Director:getInstance()
local journal = {}
local function recorder(name)
    return function(event) journal[#journal + 1] = name .. "." .. event end
end

-- Entering: children first, then the node; cleanup goes parent first.
local first = cc.Scene:create()
local child = cc.Node:create()
local grandchild = cc.Node:create()
first:addChild(child)
child:addChild(grandchild)
first:registerScriptHandler(recorder("scene"))
child:registerScriptHandler(recorder("child"))
grandchild:registerScriptHandler(recorder("grandchild"))
director:runWithScene(first)
host.tick()
check.eq(journal, {"grandchild.enter", "child.enter", "scene.enter", "grandchild.enterTransitionFinish",
    "child.enterTransitionFinish", "scene.enterTransitionFinish"}, "a scene starts")

journal = {}
local second = cc.Scene:create()
second:registerScriptHandler(recorder("second"))
director:replaceScene(second)
host.tick()
check.eq(journal, {"grandchild.exitTransitionStart", "child.exitTransitionStart", "scene.exitTransitionStart",
    "grandchild.exit", "child.exit", "scene.exit", "scene.cleanup", "child.cleanup", "grandchild.cleanup",
    "second.enter", "second.enterTransitionFinish"}, "a scene replaces it")

-- A node joining and leaving the running scene.
journal = {}
local late = cc.Node:create()
late:registerScriptHandler(recorder("late"))
second:addChild(late)
late:removeFromParent()
check.eq(journal, {"late.enter", "late.enterTransitionFinish", "late.exitTransitionStart", "late.exit",
    "late.cleanup"}, "added to the running scene and removed with clean-up")

-- A handler that fails is reported (here without a traceback function) and
-- the engine goes on.
local failing = cc.Node:create()
failing:registerScriptHandler(function(event) error("handler broke on " .. event) end)
local traceback = __G__TRACKBACK__
__G__TRACKBACK__ = nil
local log = host.capture(function() second:addChild(failing) end)
__G__TRACKBACK__ = traceback
check.truthy(log:find("[LUA ERROR] ", 1, true) and log:find("handler broke on enter", 1, true),
    "the error is logged: " .. log)
check.eq(failing:isRunning(), true, "and the node entered all the same")
failing:unregisterScriptHandler()

-- Lua updates: every frame while running, by priority, paused off stage.
local order = {}
local a = cc.Node:create()
local b = cc.Node:create()
second:addChild(a)
second:addChild(b)
a:scheduleUpdateWithPriorityLua(function(dt) order[#order + 1] = "a" end, 5)
b:scheduleUpdateWithPriorityLua(function(dt) order[#order + 1] = "b" end, -5)
host.tick(2)
check.eq(order, {"b", "a", "b", "a"}, "lower priority values first, once per frame")

local deltas = {}
local offstage = cc.Node:create()
offstage:retain() -- frames clear the autorelease pool
offstage:scheduleUpdateWithPriorityLua(function(dt) deltas[#deltas + 1] = dt end, 0)
host.tick(2)
check.eq(#deltas, 0, "a node that is not running starts paused")
second:addChild(offstage)
host.tick(3)
check.eq(#deltas, 3, "running: called every frame")
check.eq(type(deltas[3]), "number", "with the frame's delta time")
offstage:removeFromParent(false)
host.tick(2)
check.eq(#deltas, 3, "off stage again: paused")
offstage:release()

-- Unscheduled from inside its own function: no further calls, id released.
local count = 0
local once = cc.Node:create()
second:addChild(once)
local before = host.live()
once:scheduleUpdateWithPriorityLua(function()
    count = count + 1
    once:unscheduleUpdate()
end, 0)
host.tick(3)
check.eq({count, host.live()}, {1, before}, "stops itself, its id goes")

-- A node dying with a Lua update releases the id.
local doomed = cc.Node:create()
second:addChild(doomed)
before = host.live()
doomed:scheduleUpdateWithPriorityLua(function() end, 0)
doomed:registerScriptHandler(function() end)
check.eq(host.live(), before + 2, "two ids held")
doomed:removeFromParent()
doomed = nil
host.drain()
check.eq(host.live(), before, "released with the node")
