-- Frame event handlers of action timelines: the event keyframe each passes,
-- handlers that are not functions, handlers replaced, cleared or clearing
-- themselves, and the function ids they leave behind.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)

-- A node tagged 1 whose timeline has keyframes at 0 and 20 and the event "hit" at 10.
local function newTimeline()
    local root = cc.Node:create()
    local child = cc.Node:create()
    local data = ccs.ComExtensionData:create()
    data:setActionTag(1)
    child:addComponent(data)
    root:addChild(child)
    scene:addChild(root)
    local action = ccs.ActionTimeline:create()
    action:setDuration(20)
    local moves = ccs.Timeline:create()
    moves:setActionTag(1)
    for _, index in ipairs({0, 20}) do
        local frame = ccs.PositionFrame:create()
        frame:setFrameIndex(index):setPosition({x = index, y = 0})
        moves:addFrame(frame)
    end
    local events = ccs.Timeline:create()
    events:setActionTag(1)
    local hit = ccs.EventFrame:create()
    hit:setFrameIndex(10):setEvent("hit")
    events:addFrame(hit)
    action:addTimeline(moves):addTimeline(events)
    root:runAction(action)
    return root, action, child
end

-- Stepping over frame 10 passes the event keyframe.
local root, action, child = newTimeline()
local heard = {}
action:setFrameEventCallFunc(function(frame)
    heard[#heard + 1] = {tolua.type(frame), frame:getEvent(), frame:getFrameIndex(), frame:getNode() == child}
end)
action:gotoFrameAndPlay(0, false)
host.tick(15)
check.eq(heard, {{"ccs.EventFrame", "hit", 10, true}}, "one event at frame 10, the keyframe bound to the tagged node")
action:gotoFrameAndPlay(0, true)
host.tick(45)
check.eq(#heard, 3, "looping: once per lap")

-- A number where a function belongs: each event has the host report the id 0.
local numbered, numberedAction = newTimeline()
numberedAction:setFrameEventCallFunc(5)
numberedAction:gotoFrameAndPlay(0, true)
local log = host.capture(host.tick, 45)
check.eq(select(2, log:gsub("%[LUA ERROR%] function refid '0' does not reference a Lua function", "")), 2,
    "a line per event: " .. log)
numbered:removeFromParent()

-- Replacing and clearing let the function go; the timeline gone, so does its function.
host.drain()
collectgarbage()
local base = host.live()
local calls = {a = 0, b = 0}
action:setFrameEventCallFunc(function() calls.a = calls.a + 1 end)
check.eq(host.live(), base, "replacing the first handler released its id")
action:setFrameEventCallFunc(function() calls.b = calls.b + 1 end)
check.eq(host.live(), base, "and this one's predecessor")
action:gotoFrameAndPlay(0, false)
host.tick(15)
check.eq(calls, {a = 0, b = 1}, "only the last handler hears")
action:clearFrameEventCallFunc()
check.eq(host.live(), base - 1, "clearing released it")
action:setFrameEventCallFunc(function() calls.a = calls.a + 1 end)
root:removeFromParent()
root, action, child = nil, nil, nil
host.drain()
collectgarbage()
check.eq(host.live(), base - 1, "the timeline gone, its handler's id is gone")

-- A handler that clears itself runs to its end; one that replaces itself hands over.
local _, clearing = newTimeline()
local order = {}
clearing:setFrameEventCallFunc(function(frame)
    clearing:clearFrameEventCallFunc()
    collectgarbage()
    order[#order + 1] = "cleared " .. frame:getEvent()
end)
clearing:gotoFrameAndPlay(0, true)
host.tick(45)
local _, replacing = newTimeline()
replacing:setFrameEventCallFunc(function()
    order[#order + 1] = "first"
    replacing:setFrameEventCallFunc(function() order[#order + 1] = "second" end)
    collectgarbage()
end)
replacing:gotoFrameAndPlay(0, true)
host.tick(45)
check.eq(order, {"cleared hit", "first", "second"}, "self-clearing and self-replacing handlers")

scene:removeAllChildren()
host.drain()
