-- Script handlers of armatures: movement and frame events of an animation, the
-- progress of asynchronous loads, and the bone's ignore-movement pair. Handlers
-- that replace themselves or remove their armature, handlers that are not
-- functions, and the function ids a replaced or dropped handler leaves behind.
local check = require "check"

local failure = check.failure

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)

local manager = ccs.ArmatureDataManager:getInstance()
local heroFile = host.fixture("armature/walker/hero.ExportJson")
manager:addArmatureFileInfo(heroFile)

local function newArmature()
    local armature = ccs.Armature:create("hero")
    scene:addChild(armature)
    return armature, armature:getAnimation()
end

-- Movement events: start, then one loop-complete per lap of "walk"; "jump" starts and completes.
local armature, animation = newArmature()
local events = {}
animation:setMovementEventCallFunc(function(who, kind, id)
    events[#events + 1] = {who == armature, kind, id}
end)
animation:play("walk")
host.tick(75)
check.eq(events, {{true, 0, "walk"}, {true, 2, "walk"}, {true, 2, "walk"}}, "walk: start, a loop complete per lap")
events = {}
animation:play("jump")
host.tick(30)
check.eq(events, {{true, 0, "jump"}, {true, 1, "jump"}}, "jump: start, complete")

-- Frame events: the foot's "step" at frame 10.
local frames = {}
animation:setFrameEventCallFunc(function(bone, name, origin, current)
    frames[#frames + 1] = {tolua.type(bone), bone:getName(), name, origin, current}
end)
animation:play("walk")
host.tick(12)
check.eq(#frames, 1, "one frame event in the first 12 frames")
local first = frames[1] or {}
check.eq({first[1], first[2], first[3], first[4]}, {"ccs.Bone", "foot", "step", 10}, "bone, name, origin frame")
check.truthy(type(first[5]) == "number" and first[5] >= 10 and first[5] <= 11, "the current frame: " .. tostring(first[5]))

-- A second handler replaces the first: only it is called, and the first one's id goes.
host.drain()
local base = host.live()
local calls = {a = 0, b = 0}
animation:setMovementEventCallFunc(function() calls.a = calls.a + 1 end)
host.drain()
check.eq(host.live(), base, "a replaced handler's id goes")
animation:setMovementEventCallFunc(function() calls.b = calls.b + 1 end)
host.drain()
check.eq(host.live(), base, "and so does the next one's predecessor")
animation:play("jump")
host.tick(25)
check.eq(calls, {a = 0, b = 2}, "only the last handler hears")
armature:removeFromParent()
armature, animation = nil, nil
host.drain()
collectgarbage()
check.eq(host.live(), base - 2, "the armature gone, its handlers' ids are gone")

-- A number where a function belongs: accepted, never called, no error.
local numbered, numberedAnimation = newArmature()
numberedAnimation:setMovementEventCallFunc(5)
numberedAnimation:setFrameEventCallFunc(5)
numberedAnimation:play("walk")
check.eq({pcall(host.tick, 40)}, {true, 40}, "number handlers: nothing called, no error")

-- A handler that replaces itself, one that removes its armature.
local selfReplacing, replacingAnimation = newArmature()
local order = {}
replacingAnimation:setFrameEventCallFunc(function()
    order[#order + 1] = "first"
    replacingAnimation:setFrameEventCallFunc(function() order[#order + 1] = "second" end)
    collectgarbage()
end)
replacingAnimation:play("walk")
host.tick(12)
host.drain()
host.tick(40)
check.eq(order, {"first", "second"}, "the replacement hears the next event")
local removing, removingAnimation = newArmature()
local heard = 0
removingAnimation:setMovementEventCallFunc(function(who)
    heard = heard + 1
    who:removeFromParent()
end)
removingAnimation:setFrameEventCallFunc(function(bone)
    bone:getArmature():removeFromParent()
end)
removingAnimation:play("walk")
removing = nil
host.tick(5)
host.drain()
host.tick(40)
check.eq(heard, 1, "a handler that removes its armature runs once, and the armature goes")

-- The texts of the hand-written functions.
local bone = numbered:getBone("hip")
check.cases("wrong counts", {
    {{numberedAnimation.setMovementEventCallFunc, numberedAnimation},
        want = "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of arguments: 0, was expecting 1\n"},
    {{numberedAnimation.setMovementEventCallFunc, numberedAnimation, print, print},
        want = "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of arguments: 2, was expecting 1\n"},
    {{numberedAnimation.setFrameEventCallFunc, numberedAnimation},
        want = "'setFrameEventCallFunc' function of ArmatureAnimation has wrong number of arguments: 0, was expecting 1\n"},
    {{bone.setIgnoreMovementBoneData, bone},
        want = "'setIgnoreMovementBoneData' function of Bone  has wrong number of arguments: 0, was expecting 1\n"},
    {{bone.getIgnoreMovementBoneData, bone, true},
        want = "'getIgnoreMovementBoneData' function of Bone  has wrong number of arguments: 1, was expecting 0\n"},
    {{manager.addArmatureFileInfoAsync, manager, "a", "b", print},
        want = "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: 3, was expecting 2\n"},
    {{bone.setIgnoreMovementBoneData, numberedAnimation, true},
        want = "invalid 'self' in function 'lua_tessera_studio_Bone_setIgnoreMovementBoneData': ccs.Bone expected, got ccs.ArmatureAnimation"},
    {{numberedAnimation.setFrameEventCallFunc, bone, print},
        want = "invalid 'self' in function 'lua_tessera_studio_ArmatureAnimation_setFrameEventCallFunc': ccs.ArmatureAnimation expected, got ccs.Bone"},
}, function(case) return failure(unpack(case[1])) end)
check.cases("the flag is the value's truth", {
    {0, want = true}, {nil, want = false}, {false, want = false}, {"no", want = true},
}, function(case)
    bone:setIgnoreMovementBoneData(case[1])
    return bone:getIgnoreMovementBoneData()
end)

-- Asynchronous loads: a file loaded before is reported done at once; new files each report
-- once, with the share of the batch done.
local before = {}
manager:addArmatureFileInfoAsync(heroFile, function(progress) before[#before + 1] = progress end)
check.eq(before, {1}, "a file loaded before: 1, before the call returns")
local progress = {}
local crowd = {"crowd_a", "crowd_b", "crowd_c"}
for _, name in ipairs(crowd) do
    manager:addArmatureFileInfoAsync(host.fixture("armature/walker/" .. name .. ".ExportJson"), function(value)
        progress[#progress + 1] = {name, value}
    end)
end
manager:addArmatureFileInfoAsync(host.fixture("armature/walker/crowd_a.ExportJson"), 7)
for _ = 1, 3000 do
    if #progress >= 3 then break end
    host.tick(1)
end
host.tick(3)
local shares = {}
for i, entry in ipairs(progress) do shares[i] = math.floor(entry[2] * 3 + 0.5) end
check.eq(shares, {1, 2, 3}, "1/3, 2/3 and 1, once each: " .. check.show(progress))
for _, name in ipairs(crowd) do
    check.eq(tolua.type(ccs.Armature:create(name)), "ccs.Armature", name .. " loaded")
end

scene:removeAllChildren()
host.drain()
ccs.ArmatureDataManager:destroyInstance()
