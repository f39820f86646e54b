-- "cc.Speed" and "cc.Follow": values, defaults, the counts and formats of their
-- errors, and what they do to a node when stepped.
local check = require "check"
local kit = require "actionkit"
local failure, member, static1, invalid = kit.failure, kit.member, kit.static1, kit.invalid

-- ---- Speed ----

local move = cc.MoveBy:create(1, {x = 10, y = 0})
local speed = cc.Speed:create(move, 2)
check.eq({host.luatype(speed), speed:getSpeed()}, {"cc.Speed", 2}, "create")
check.truthy(rawequal(speed:getInnerAction(), move), "the inner action is the one given")
check.eq(host.luatype(speed:clone()), "cc.Speed", "clone is pushed as cc.Speed")
check.truthy(not rawequal(speed:clone():getInnerAction(), move), "clone copies the inner action")
check.eq(host.luatype(speed:reverse()), "cc.Speed", "reverse")
check.eq(rawequal(speed:setSpeed(0.5), speed), true, "setSpeed returns the receiver")
check.eq(speed:getSpeed(), 0.5, "setSpeed")
speed:setSpeed(1 / 3)
check.truthy(speed:getSpeed() ~= 1 / 3 and kit.round(speed:getSpeed()) == 0.333, "a speed is single precision")

-- Stepped: the inner action runs at the factor's rate.
local node = kit.node()
local fast = cc.Speed:create(cc.MoveBy:create(1, {x = 10, y = 0}), 2)
fast:startWithTarget(node)
fast:step(0)
fast:step(0.25)
check.eq({kit.round(node:getPositionX()), fast:isDone()}, {5, false}, "a quarter second at speed 2: half way")
fast:step(0.25)
check.eq({kit.round(node:getPositionX()), fast:isDone()}, {10, true}, "done after half the inner duration")

-- An inner action swapped in while running has not been started on the node: it
-- moves nothing until the speed is started again.
local swapped = cc.Speed:create(cc.MoveBy:create(1, {x = 1, y = 0}), 1)
local other = kit.node()
swapped:startWithTarget(other)
swapped:step(0)
swapped:setInnerAction(cc.MoveBy:create(1, {x = 0, y = 8}))
swapped:step(0.5)
check.eq({kit.round(other:getPositionX()), kit.round(other:getPositionY())}, {0, 0}, "a swapped-in action is not started")
swapped:startWithTarget(other)
swapped:step(0)
swapped:step(0.5)
check.eq(kit.round(other:getPositionY()), 4, "started again, it runs")

-- new: no inner action; it runs nothing and is done.
local empty = cc.Speed:new()
check.eq({host.luatype(empty), empty:getInnerAction(), empty:getSpeed(), empty:isDone(), empty:clone()},
    {"cc.Speed", nil, 0, true, nil}, "new makes an empty speed")
check.eq(empty:initWithAction(cc.DelayTime:create(1), 3), true, "initWithAction")
check.eq({host.luatype(empty:getInnerAction()), empty:getSpeed()}, {"cc.DelayTime", 3}, "initWithAction's values")
local inner = cc.MoveBy:create(1, {x = 0, y = 4})
check.eq(rawequal(empty:setInnerAction(inner), empty), true, "setInnerAction returns the receiver")
check.truthy(rawequal(empty:getInnerAction(), inner), "setInnerAction")
empty:setInnerAction(nil)
check.eq({empty:getInnerAction(), empty:isDone()}, {nil, true}, "without an inner action: done")
empty:startWithTarget(node)
empty:step(0.5)
check.eq(kit.round(node:getPositionY()), 0, "and stepping does nothing")

check.eq({cc.Speed:create(nil, 1), cc.Speed:new():initWithAction(nil, 1)}, {nil, false}, "no inner action: nil, false")

check.cases("speed errors", {
    {function() return failure(cc.Speed.create, cc.Speed, move) end, want = static1("cc.Speed:create", 1, 2)},
    {function() return failure(cc.Speed.create, cc.Speed, move, 1, 2) end, want = static1("cc.Speed:create", 3, 2)},
    {function() return failure(cc.Speed.create, cc.Speed, move, "fast") end, want = invalid("lua_tessera_Speed_create")},
    -- Only interval actions have a rate to scale.
    {function() return failure(cc.Speed.create, cc.Speed, cc.Show:create(), 1) end,
        want = invalid("lua_tessera_Speed_create")},
    {function() return failure(cc.Speed.create, cc.Speed, cc.Node:create(), 1) end,
        want = invalid("lua_tessera_Speed_create")},
    {function() return failure(speed.initWithAction, speed, move) end, want = member("cc.Speed:initWithAction", 1, 2)},
    {function() return failure(speed.initWithAction, speed, {}, 1) end,
        want = invalid("lua_tessera_Speed_initWithAction")},
    {function() return failure(speed.setInnerAction, speed) end, want = member("cc.Speed:setInnerAction", 0, 1)},
    {function() return failure(speed.setInnerAction, speed, cc.Hide:create()) end,
        want = invalid("lua_tessera_Speed_setInnerAction")},
    {function() return failure(speed.setSpeed, speed, "2") end, want = "(no error)"},
    {function() return failure(speed.setSpeed, speed, {}) end, want = invalid("lua_tessera_Speed_setSpeed")},
    {function() return failure(speed.getSpeed, speed, 1) end, want = member("cc.Speed:getSpeed", 1, 0)},
    {function() return failure(speed.getInnerAction, speed, 1) end, want = member("cc.Speed:getInnerAction", 1, 0)},
    {function() return failure(cc.Speed.new, cc.Speed, 1) end, want = member("cc.Speed:Speed", 1, 0)},
    {function() return failure(speed.getSpeed, move) end,
        want = "invalid 'self' in function 'lua_tessera_Speed_getSpeed': cc.Speed expected, got cc.MoveBy"},
}, function(case) return case[1]() end)

-- ---- Follow ----

local followed = cc.Node:create()
local follow = cc.Follow:create(followed)
check.eq({host.luatype(follow), follow:isBoundarySet()}, {"cc.Follow", false}, "create with a node alone: no boundary")
check.eq(cc.Follow:create(followed, {x = 0, y = 0, width = 0, height = 0}):isBoundarySet(), false,
    "the zero rect is no boundary")
check.eq(cc.Follow:create(followed, {x = 0, y = 0, width = 2000, height = 1000}):isBoundarySet(), true,
    "a world rect is a boundary")
check.eq(cc.Follow:createWithOffset(followed, 1, 2):isBoundarySet(), false, "createWithOffset without a rect")
check.eq(cc.Follow:createWithOffset(followed, 1, 2, {x = 0, y = 0, width = 9, height = 9}):isBoundarySet(), true,
    "createWithOffset with a rect")
check.eq(rawequal(follow:setBoundarySet(true), follow), true, "setBoundarySet returns the receiver")
check.eq(follow:isBoundarySet(), true, "setBoundarySet")
check.eq(host.luatype(follow:clone()), "cc.Follow", "clone is pushed as cc.Follow")
check.eq({cc.Follow:create(nil), cc.Follow:createWithOffset(nil, 1, 1)}, {nil, nil}, "no node: nil")

-- Stepped: the node it runs on keeps the followed node at the window's centre plus
-- the offset.
local win = cc.Director:getInstance():getWinSize()
followed:setPosition(30, 40)
local layer = cc.Node:create()
local offset = cc.Follow:createWithOffset(followed, 5, -6)
offset:startWithTarget(layer)
offset:step(0)
check.eq(kit.round({layer:getPositionX(), layer:getPositionY()}), kit.round({win.width / 2 + 5 - 30, win.height / 2 - 6 - 40}),
    "the node is placed after the followed one")
check.eq(offset:isDone(), true, "a followed node that is not running: done")

local blank = cc.Follow:new()
check.eq({host.luatype(blank), blank:isBoundarySet(), blank:isDone(), blank:clone()}, {"cc.Follow", false, true, nil},
    "new follows nothing")
blank:startWithTarget(layer)
blank:step(0)
check.eq(kit.round({layer:getPositionX(), layer:getPositionY()}), kit.round({win.width / 2 + 5 - 30, win.height / 2 - 6 - 40}),
    "and moves nothing")
check.cases("init forms", {
    {function() return blank:initWithTarget(followed) end, want = {true, false}},
    {function() return blank:initWithTarget(followed, {x = 0, y = 0, width = 50, height = 50}) end, want = {true, true}},
    {function() return blank:initWithTargetAndOffset(followed, 1, 1) end, want = {true, false}},
    {function() return blank:initWithTargetAndOffset(followed, 1, 1, {x = 0, y = 0, width = 5, height = 5}) end,
        want = {true, true}},
    {function() return blank:initWithTarget(nil) end, want = {false, true}},
}, function(case) return {case[1](), blank:isBoundarySet()} end)

check.cases("follow errors", {
    {function() return failure(cc.Follow.createWithOffset, cc.Follow, followed, 1) end,
        want = static1("cc.Follow:createWithOffset", 2, 3)},
    {function() return failure(cc.Follow.createWithOffset, cc.Follow, followed, 1, 2, {}, 1) end,
        want = static1("cc.Follow:createWithOffset", 5, 3)},
    {function() return failure(cc.Follow.createWithOffset, cc.Follow, followed, "x", 2) end,
        want = invalid("lua_tessera_Follow_createWithOffset")},
    {function() return failure(cc.Follow.create, cc.Follow) end, want = static1("cc.Follow:create", 0, 1)},
    {function() return failure(cc.Follow.create, cc.Follow, followed, {}, 1) end, want = static1("cc.Follow:create", 3, 1)},
    {function() return failure(cc.Follow.create, cc.Follow, followed, "rect") end,
        want = invalid("lua_tessera_Follow_create")},
    {function() return failure(cc.Follow.create, cc.Follow, move) end, want = invalid("lua_tessera_Follow_create")},
    {function() return failure(follow.initWithTarget, follow) end, want = member("cc.Follow:initWithTarget", 0, 1)},
    {function() return failure(follow.initWithTarget, follow, followed, 5) end,
        want = invalid("lua_tessera_Follow_initWithTarget")},
    {function() return failure(follow.initWithTargetAndOffset, follow, followed, 1) end,
        want = member("cc.Follow:initWithTargetAndOffset", 2, 3)},
    {function() return failure(follow.initWithTargetAndOffset, follow, followed, 1, {}) end,
        want = invalid("lua_tessera_Follow_initWithTargetAndOffset")},
    {function() return failure(follow.setBoundarySet, follow) end, want = member("cc.Follow:setBoundarySet", 0, 1)},
    {function() return failure(follow.isBoundarySet, follow, true) end, want = member("cc.Follow:isBoundarySet", 1, 0)},
    {function() return failure(cc.Follow.new, cc.Follow, followed) end, want = member("cc.Follow:Follow", 1, 0)},
}, function(case) return case[1]() end)

-- Both reach the action root's functions.
check.eq({kit.isA(speed, "cc.Action"), kit.isA(follow, "cc.Action"), kit.isA(speed, "cc.FiniteTimeAction")},
    {true, true, false}, "bases")
speed:setTag(12)
check.eq(speed:getTag(), 12, "the root's rows")
