-- The action root's functions, and what scripts cannot break: an inner action
-- alive only through the one it replaces, composites that would come to hold
-- themselves, actions whose node has gone, nodes scripts aim actions at.
local check = require "check"
local kit = require "actionkit"
local failure, member = kit.failure, kit.member

-- cc.Action and cc.FiniteTimeAction, reached from every action.
local move = cc.MoveBy:create(1, {x = 10, y = 0})
check.eq({move:getTag(), move:getFlags(), move:isDone()}, {-1, 0, false}, "a new action's tag, flags, done")
check.eq(rawequal(move:setTag(7), move), true, "setTag returns the action")
move:setFlags(4294967295)
check.eq({move:getTag(), move:getFlags()}, {7, 4294967295}, "tag and flags")
move:setDuration(2.5)
check.eq(move:getDuration(), 2.5, "duration")
local copy = move:clone()
check.eq({host.luatype(copy), rawequal(copy, move), copy:getDuration()}, {"cc.MoveBy", false, 2.5},
    "clone is pushed under its own class")
check.eq(host.luatype(move:reverse()), "cc.MoveBy", "reverse")
check.eq(cc.MoveTo:create(1, {x = 0, y = 0}):reverse(), nil, "a To action has no reverse")
check.eq(cc.Sequence:new():clone(), nil, "nothing to copy")
check.eq(failure(move.startWithTarget, move), member("cc.Action:startWithTarget", 0, 1), "startWithTarget arity")
check.eq(failure(move.setDuration, move), member("cc.FiniteTimeAction:setDuration", 0, 1), "setDuration arity")
local node = kit.node()
node:runAction(move)
check.eq({rawequal(move:getTarget(), node), rawequal(move:getOriginalTarget(), node)}, {true, true},
    "a running action's nodes")
local elsewhere = cc.Node:create()
move:setOriginalTarget(elsewhere)
check.truthy(rawequal(move:getOriginalTarget(), elsewhere), "setOriginalTarget")
node:stopAction(move)

-- RepeatForever: the new inner action is held before the old one goes, so one
-- that only the old one held survives the change.
for _, class in ipairs({cc.RepeatForever, cc.Repeat}) do
    local inner = cc.MoveBy:create(1, {x = 1, y = 0})
    local sequence = cc.Sequence:new()
    sequence:init({inner, cc.DelayTime:create(1)})
    local outer = class == cc.Repeat and class:create(sequence, 2) or class:create(sequence)
    outer:retain()
    host.drain() -- the inner action now lives through the sequence alone
    outer:setInnerAction(inner)
    check.eq({rawequal(outer:getInnerAction(), inner), inner:getDuration(), inner:getReferenceCount()}, {true, 1, 1},
        host.luatype(outer) .. ":setInnerAction with an action held only by the old one")
    check.eq(failure(sequence.getDuration, sequence), "invalid 'cobj' in function 'lua_tessera_FiniteTimeAction_getDuration'",
        "the old one is gone")
    outer:release()
end

-- Composites refuse to come to hold themselves through another action (its
-- first step would recurse without end).
local function cycle(build)
    local holder, part, call = build()
    local log, ok, err = host.capture(call, holder, part)
    return {log, ok, err}
end
local self = "an action cannot hold itself\n"
check.cases("cycles", {
    {function()
        local repeat_ = cc.Repeat:create(cc.DelayTime:create(1), 2)
        local sequence = cc.Sequence:new()
        sequence:init({repeat_, cc.DelayTime:create(1)})
        return repeat_, sequence, function(r, s)
            r:setInnerAction(s)
            check.eq(host.luatype(r:getInnerAction()), "cc.DelayTime", "the inner action kept")
        end
    end, want = {"Repeat::setInnerAction : " .. self, true}, input = "Repeat:setInnerAction"},
    {function()
        local repeat_ = cc.Repeat:create(cc.DelayTime:create(1), 2)
        local spawn = cc.Spawn:new()
        spawn:init({cc.DelayTime:create(2), repeat_})
        return repeat_, spawn, function(r, s) check.eq(r:initWithAction(s, 3), false, "refused") end
    end, want = {"Repeat::initWithAction : " .. self, true}, input = "Repeat:initWithAction"},
    {function()
        local forever = cc.RepeatForever:create(cc.DelayTime:create(1))
        return forever, cc.EaseIn:create(forever, 2), function(f, e) f:setInnerAction(e) end
    end, want = {"RepeatForever::setInnerAction : " .. self, true}, input = "RepeatForever:setInnerAction"},
    {function()
        local sequence = cc.Sequence:new()
        sequence:init({cc.DelayTime:create(1), cc.DelayTime:create(1)})
        local targeted = cc.TargetedAction:create(cc.Node:create(), sequence)
        return sequence, targeted, function(s, t) check.eq(s:init({t, cc.DelayTime:create(1)}), false, "refused") end
    end, want = {"Sequence::initWithTwoActions : " .. self, true}, input = "Sequence:init"},
    {function()
        local ease = cc.EaseSineIn:create(cc.DelayTime:create(1))
        local forever = cc.RepeatForever:create(cc.Repeat:create(ease, 2))
        return ease, forever, function(e, f) check.eq(e:initWithAction(f), false, "refused") end
    end, want = {"ActionEase::initWithAction : " .. self, true}, input = "ActionEase:initWithAction"},
    {function()
        local spawn = cc.Spawn:new()
        spawn:init({cc.DelayTime:create(1), cc.DelayTime:create(2)})
        return spawn, spawn, function(s) check.eq(s:initWithTwoActions(cc.DelayTime:create(1), s), false, "refused") end
    end, want = {"Spawn::initWithTwoActions : " .. self, true}, input = "Spawn holding itself"},
}, function(case) return cycle(case[1]) end)
-- The refused composites still run.
local runner = cc.ActionManager:new()
local looped = cc.Repeat:create(cc.DelayTime:create(0.5), 2)
local around = cc.Sequence:new()
around:init({looped, cc.DelayTime:create(0.5)})
looped:setInnerAction(around)
runner:addAction(around, kit.node(), false)
for _ = 1, 4 do runner:update(0.5) end
check.eq(runner:getNumberOfRunningActions(), 0, "a refused cycle leaves actions that run and end")

-- A node that scripts aim an action at is held by the action.
local aimed = cc.MoveBy:create(1, {x = 5, y = 0})
aimed:retain()
local target = cc.Node:create()
aimed:startWithTarget(target)
host.drain()
aimed:update(1)
check.eq(target:getPositionX(), 5, "startWithTarget: the node outlives the frame")
local other = cc.Node:create()
aimed:setTarget(other)
host.drain()
check.eq(failure(target.getPositionX, target), "invalid 'cobj' in function 'lua_tessera_Node_getPositionX'",
    "the node aimed at before is let go")
aimed:update(0.5)
check.eq({rawequal(aimed:getTarget(), other), type(other:getPositionX())}, {true, "number"}, "setTarget holds the new one")
aimed:release()
-- Aimed elsewhere while its manager runs it: the manager moves the node the
-- script chose, which lives.
local manager = cc.ActionManager:new()
manager:retain()
local running, chosen, first = cc.MoveBy:create(1, {x = 8, y = 0}), cc.Node:create(), cc.Node:create()
first:retain() -- a node only the manager holds is dropped with its actions
manager:addAction(running, first, false)
running:setTarget(chosen)
host.drain()
manager:update(0)
manager:update(0.5)
check.eq(kit.round(chosen:getPositionX()), 4, "the manager's steps reach the chosen node")
manager:update(0.5)
check.eq(failure(chosen.getPositionX, chosen), "invalid 'cobj' in function 'lua_tessera_Node_getPositionX'",
    "the finished action goes, and the node it held with it")
first:release()

-- An action the manager dropped without stopping it keeps its node, which may
-- go: the calls that would touch it leave the action alone.
local function dropped(action)
    action:retain()
    local gone = cc.Node:create()
    manager:addAction(action, gone, false)
    manager:update(0)
    manager:removeAction(action)
    check.truthy(rawequal(action:getTarget(), gone), "a dropped action keeps its node: " .. host.luatype(action))
    host.drain()
    check.eq(failure(gone.getPositionX, gone), "invalid 'cobj' in function 'lua_tessera_Node_getPositionX'", "gone")
    return action
end
-- Made by new: given a duration through the base (the spline's own init fails).
local function timed(action)
    cc.ActionInterval.initWithDuration(action, 5)
    return action
end
check.cases("gone nodes", {
    {function(a) return a:step(0.1) end, function() return cc.MoveBy:create(1, {x = 1, y = 0}) end},
    {function(a) return a:update(0.5) end, function() return cc.TintTo:create(1, 1, 2, 3) end},
    {function(a) return a:stop() end, function() return cc.RotateBy:create(1, 90) end},
    {function(a) return a:getTarget() end, function() return cc.FadeTo:create(1, 9) end, want = "nil"},
    {function(a) return a:getOriginalTarget() end, function() return cc.JumpBy:create(1, {x = 0, y = 0}, 1, 1) end, want = "nil"},
    {function(a) return a:setEye(1, 2, 3) end, function() return timed(cc.ActionCamera:new()) end},
    {function(a) return a:setCenter({x = 1, y = 2, z = 3}) end, function() return cc.OrbitCamera:create(1, 1, 0, 0, 0, 0, 0) end},
    {function(a) return a:setUp({x = 1, y = 0, z = 0}) end, function() return timed(cc.ActionCamera:new()) end},
    {function(a) return a:updatePosition({x = 1, y = 1}) end, function() return timed(cc.CardinalSplineBy:new()) end},
    {function(a) return a:update(0.5) end, function() return cc.ActionTween:create(1, "width", 0, 1) end},
    {function(a) a:step(0.1) a:step(0.1) return a:update(1) end, function()
        local sequence = cc.Sequence:new()
        sequence:init({cc.MoveBy:create(0.1, {x = 1, y = 0}), cc.ScaleTo:create(0.1, 2)})
        return sequence
    end, input = "a sequence whose parts keep the node too"},
}, function(case)
    local action = dropped(case[2]())
    local result = case[1](action)
    local shown
    if result == nil then
        shown = "nil"
    elseif not rawequal(result, action) then
        shown = tostring(result)
    end
    -- re-aimed at a live node it works again
    local fresh = kit.node()
    action:startWithTarget(fresh)
    action:update(0)
    action:release()
    return shown
end)
manager:release()
