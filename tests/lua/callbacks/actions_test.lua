-- Action creators from scripts: lists of actions, call-funcs with their
-- extra table and clones, point-array actions, the camera functions, and the
-- argument texts of wrong calls. Actions run through the Director's frames.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick()

local function errorOf(fn, ...)
    local ok, message = pcall(fn, ...)
    return ok and "no error" or message
end

local function run(node, action, frames)
    node:runAction(action)
    host.tick(frames or 1, 0.05)
end

-- Sequences and spawns: a table or the actions one by one; nils and values
-- that are not objects are skipped.
local function moves(count)
    local list = {}
    for i = 1, count do list[i] = cc.MoveBy:create(0.1, {x = 10, y = 0}) end
    return list
end
local fromTable = cc.Sequence:create(moves(2))
local fromArgs = cc.Sequence:create(unpack(moves(2)))
check.eq({tolua.type(fromTable), tolua.type(fromArgs)}, {"cc.Sequence", "cc.Sequence"}, "both forms make a sequence")
check.eq(math.floor(fromTable:getDuration() * 1000 + 0.5), math.floor(fromArgs:getDuration() * 1000 + 0.5),
    "of the same length")
check.eq(math.floor(cc.Sequence:create(cc.MoveBy:create(0.3, {x = 0, y = 0})):getDuration() * 1000 + 0.5), 300,
    "a single action makes a sequence of that one")
local parts = moves(2)
local spawn = cc.Spawn:create(parts[1], nil, parts[2])
check.eq(tolua.type(spawn), "cc.Spawn", "a spawn over a nil")
local walker = cc.Node:create()
scene:addChild(walker)
run(walker, spawn, 4)
check.eq(walker:getPositionX(), 20, "a spawn of the two moves beside the nil")
walker:setPosition(0, 0)
run(walker, cc.Sequence:create(moves(2)), 6)
check.eq(walker:getPositionX(), 20, "a sequence of two moves from a table")
check.eq(cc.Sequence:create({}), nil, "an empty list: nil")
check.eq(cc.Spawn:create("text", 5), nil, "values that are not objects are skipped: an empty list")

-- A value of another class is an argument error, never a cast.
check.cases("lists holding a node", {
    {cc.Sequence, {parts[1], cc.Node:create()}, want = "invalid arguments in function 'tolua_tessera_Sequence_create'"},
    {cc.Sequence, {{parts[1], cc.Node:create()}}, want = "invalid arguments in function 'tolua_tessera_Sequence_create'"},
    {cc.Spawn, {cc.Node:create(), parts[2]}, want = "invalid arguments in function 'tolua_tessera_Spawn_create'"},
}, function(case) return errorOf(case[1].create, case[1], unpack(case[2])) end)

-- Call-funcs: the target, and the extra table on the first run only.
local calls = {}
local extra = {note = "once"}
local callback = cc.CallFunc:create(function(target, data)
    calls[#calls + 1] = {target == walker, data and data.note or "none"}
end, extra)
check.eq(tolua.type(callback), "cc.CallFunc", "a call-func")
run(walker, cc.Repeat:create(callback, 2), 3)
check.eq(calls, {{true, "once"}, {true, "none"}}, "the table goes with the first run only")

calls = {}
run(walker, cc.CallFunc:create(function(target, data) calls[#calls + 1] = {target == walker, data} end, "text"), 2)
check.eq(calls, {{true, nil}}, "extra data that is no table is never passed")

calls = {}
local bare = cc.CallFunc:create(function(target) calls[#calls + 1] = target == nil end)
bare:execute()
check.eq(calls, {true}, "run without a target: nil")

-- A value that is no function: handler 0, nothing called, no id kept.
local before = host.live()
local silent = cc.CallFunc:create(42)
check.eq({host.handler(silent, 2), host.live()}, {0, before}, "no function: no handler")
run(walker, silent, 2)
host.pass()

-- A clone calls the same function after its source has gone, with its own id.
calls = {}
before = host.live()
local source = cc.CallFunc:create(function(target) calls[#calls + 1] = target == walker end)
local copy = source:clone()
copy:retain()
check.eq(host.live(), before + 2, "the clone holds its own id")
check.truthy(host.handler(copy, 2) ~= host.handler(source, 2), "a second id for the same function")
source = nil
host.drain()
check.eq(host.live(), before + 1, "the source's id went with it")
run(walker, copy, 2)
check.eq(calls, {true}, "the clone still calls the function")
copy:release()
host.drain()
check.eq(host.live(), before, "and its id goes with it")

-- A call-func inside a sequence that is cloned: each copy calls once.
calls = {}
local step = cc.Sequence:create(cc.DelayTime:create(0.05), cc.CallFunc:create(function() calls[#calls + 1] = "step" end))
local other = cc.Node:create()
scene:addChild(other)
other:runAction(step:clone())
walker:runAction(step)
host.tick(3, 0.05)
check.eq(calls, {"step", "step"}, "a cloned sequence runs its own call-func")

-- Bezier: the first three points are control 1, control 2 and the end.
check.eq({cc.BezierBy:create(0.1, {{x = 0, y = 0}, {x = 5, y = 5}})}, {}, "two points: nothing")
local curve = cc.Node:create()
scene:addChild(curve)
run(curve, cc.BezierBy:create(0.1, {{x = 0, y = 30}, {x = 20, y = 30}, {x = 40, y = 0}, {x = 999, y = 999}}), 4)
check.eq({curve:getPosition()}, {40, 0}, "a fourth point is ignored")
run(curve, cc.BezierTo:create(0.1, {{x = 0, y = 0}, {x = 0, y = 0}, {x = 7, y = 9}}), 4)
check.eq({curve:getPosition()}, {7, 9}, "BezierTo ends on the third point")
check.eq({cc.BezierTo:create(0.1, "no points")}, {}, "points that are no table: nothing")
check.eq({cc.BezierTo:create("x", {})}, {}, "a duration that is no number: nothing")

-- Splines: points copied in order.
local path = cc.Node:create()
scene:addChild(path)
run(path, cc.CatmullRomTo:create(0.1, {{x = 0, y = 0}, {x = 10, y = 10}, {x = 30, y = 5}}), 4)
check.eq({path:getPosition()}, {30, 5}, "CatmullRomTo ends on the last point")
path:setPosition(100, 100)
run(path, cc.CatmullRomBy:create(0.1, {{x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}}), 4)
check.eq({path:getPosition()}, {110, 110}, "CatmullRomBy moves by the last point")
path:setPosition(0, 0)
run(path, cc.CardinalSplineBy:create(0.1, {{x = 0, y = 0}, {x = -5, y = 5}}, 0.5), 4)
check.eq({path:getPosition()}, {-5, 5}, "CardinalSplineBy with its tension")
check.eq({cc.CardinalSplineBy:create(0.1, {{x = 0, y = 0}}, "taut")}, {}, "a tension that is no number: nothing")

-- Counts and empty point lists.
check.cases("wrong counts", {
    {cc.Sequence, {}, want = "cc.Sequence:create has wrong number of arguments: 0, was expecting 1\n"},
    {cc.Spawn, {}, want = "cc.Spawn:create has wrong number of arguments: 0, was expecting 1\n"},
    {cc.CallFunc, {}, want = "cc.CallFunc:create has wrong number of arguments: 0, was expecting 1\n"},
    {cc.CallFunc, {print, {}, 3}, want = "cc.CallFunc:create has wrong number of arguments: 3, was expecting 1\n"},
    {cc.CardinalSplineBy, {0.1, {}, 0.5},
        want = "cc.CardinalSplineBy:create has wrong number of arguments: 3, was expecting 3\n"},
    {cc.CardinalSplineBy, {0.1, {}}, want = "cc.CardinalSplineBy:create has wrong number of arguments: 2, was expecting 3\n"},
    {cc.CatmullRomBy, {0.1}, want = "cc.CatmullRomBy:create has wrong number of arguments: 1, was expecting 2\n"},
    {cc.CatmullRomTo, {0.1, {}}, want = "cc.CatmullRomTo:create has wrong number of arguments: 2, was expecting 2\n"},
    {cc.BezierBy, {0.1}, want = "cc.BezierBy:create has wrong number of arguments: 1, was expecting 2\n"},
    {cc.BezierTo, {0.1, {}, 1}, want = "cc.BezierTo:create has wrong number of arguments: 3, was expecting 2\n"},
}, function(case) return errorOf(case[1].create, case[1], unpack(case[2])) end)

-- Cameras: sphericalRadius answers the camera's own coordinates.
local orbit = cc.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0)
orbit:setEye(3, 4, 0)
local r1, z1, a1 = orbit:sphericalRadius(0, 0, 0)
local r2, z2, a2 = orbit:sphericalRadius(7, 8, 9)
check.eq({r1 == r2, z1 == z2, a1 == a2}, {true, true, true}, "the starting values change nothing")
check.eq(math.floor(r1 * 2 ^ -23 + 0.5), 5, "the radius, in the camera's epsilon units")
check.eq(math.floor(z1 * 1000 + 0.5), math.floor(math.pi / 2 * 1000 + 0.5), "zenith of an eye in the plane")
check.truthy(orbit:reverse() ~= nil, "a camera action reverses")
check.cases("camera counts", {
    {orbit.sphericalRadius, {orbit, 1}, want = "cc.OrbitCamera:sphericalRadius has wrong number of arguments: 1, was expecting 3 \n"},
    {orbit.reverse, {orbit, 1}, want = "cc.ActionCamera:reverse has wrong number of arguments: 1, was expecting 0 \n"},
    {orbit.reverse, {walker}, want = "invalid 'self' in function 'tolua_tessera_ActionCamera_reverse': cc.ActionCamera expected, got cc.Node"},
}, function(case) return errorOf(case[1], unpack(case[2])) end)

-- Grid actions reverse through their own row: a time-reversed copy, pushed under
-- "cc.GridAction" (its own class has no script class). Functions of grid actions
-- check their receiver, so they refuse it rather than reach it.
local waves = cc.Waves3D:create(1, {width = 2, height = 2}, 1, 1)
local back = waves:reverse()
check.eq(tolua.type(back), "cc.GridAction", "a grid action reverses")
check.eq(back:getDuration(), 1, "over the action's own duration")
check.eq(pcall(back.getGrid, back), false, "no grid action's function takes the reversed copy")
check.cases("grid action counts", {
    {waves.reverse, {waves, 1}, want = "cc.GridAction:reverse has wrong number of arguments: 1, was expecting 0 \n"},
    {waves.reverse, {walker}, want = "invalid 'self' in function 'tolua_tessera_GridAction_reverse': cc.GridAction expected, got cc.Node"},
}, function(case) return errorOf(case[1], unpack(case[2])) end)
