-- The "ccs" armature classes: tweens, display managers, bones, batch nodes,
-- animations, the data manager and armatures. What scripts read back from an
-- armature loaded from a file, the forms picked by count and type with their
-- texts, what objects made without init or with a gone owner do, the links a
-- script sets to objects that go away, and what an armature draws.
local check = require "check"

local failure = check.failure

local function invalid(class, fname)
    return "invalid arguments in function 'lua_tessera_studio_" .. class .. "_" .. fname .. "'"
end

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
scene:addChild(cc.LayerColor:create({r = 0, g = 0, b = 255, a = 255}))
director:runWithScene(scene)
host.tick(1)

local manager = ccs.ArmatureDataManager:getInstance()
local heroFile = host.fixture("armature/walker/hero.ExportJson")
manager:addArmatureFileInfo(heroFile)

-- Classes: their functions (the hand-written ones included), and the bases scripts see.
local function functionCount(class)
    local n = 0
    for key, value in pairs(class) do
        if type(key) == "string" and type(value) == "function" and not key:find("^[_.]") then n = n + 1 end
    end
    return n
end
check.cases("functions per class", {
    {"Tween", want = 8}, {"DisplayManager", want = 20}, {"Bone", want = 37}, {"BatchNode", want = 1},
    {"ArmatureAnimation", want = 17}, {"ArmatureDataManager", want = 20}, {"Armature", want = 24},
}, function(case) return functionCount(ccs[case[1]]) end)

local armature = ccs.Armature:create("hero")
armature:setPosition(480, 320)
scene:addChild(armature)
local animation = armature:getAnimation()
check.eq({tolua.type(armature), tolua.type(animation), animation.retain, ccs.Tween.retain},
    {"ccs.Armature", "ccs.ArmatureAnimation", nil, nil}, "types; animations and tweens answer no cc.Ref function")

-- Name maps and lists.
local bones = armature:getBoneDic()
local names = {}
for name, bone in pairs(bones) do names[#names + 1] = name .. ":" .. tolua.type(bone) end
table.sort(names)
check.eq(names, {"arm:ccs.Bone", "foot:ccs.Bone", "hip:ccs.Bone", "leg:ccs.Bone"}, "getBoneDic")
local foot = armature:getBone("foot")
check.eq({foot:getParentBone():getName(), foot:getParentBone():getParentBone():getName(),
    foot:getArmature() == armature, tolua.type(foot:getTween()), tolua.type(foot:getDisplayManager())},
    {"leg", "hip", true, "ccs.Tween", "ccs.DisplayManager"}, "the bone tree")
check.eq({tolua.type(manager:getArmatureDatas().hero), tolua.type(manager:getAnimationDatas().hero),
    tolua.type(manager:getTextureDatas().hero_green)}, {"ccs.ArmatureData", "ccs.AnimationData", "ccs.TextureData"},
    "the manager's name maps")
check.eq({foot:getDisplayManager():getDecorativeDisplayList(), foot:getColliderDetector()}, {{}, nil},
    "classes without a script class: an empty list, a nil detector")
check.eq({animation:getMovementCount(), animation:getAnimationData():getMovementCount(),
    tolua.type(animation:getAnimationData():getMovement("walk"))}, {2, 2, "ccs.MovementData"}, "the movements")

-- Forms and texts.
check.cases("forms by count and type", {
    {{animation.play, animation, {}}, want = invalid("ArmatureAnimation", "play")},
    {{animation.play, animation, "walk", -1, -1, 1},
        want = "ccs.ArmatureAnimation:play has wrong number of arguments: 4, was expecting 1 \n"},
    {{ccs.Armature.create, ccs.Armature, "hero", "x"},
        want = "ccs.Armature:create has wrong number of arguments: 2, was expecting 2"},
    {{ccs.ArmatureDataManager.getInstance},
        want = "ccs.ArmatureDataManager:getInstance has wrong number of arguments: -1, was expecting 0\n "},
    {{ccs.Bone.create, ccs.Bone, "a", "b"}, want = "ccs.Bone:create has wrong number of arguments: 2, was expecting 0"},
    {{foot.addDisplay, foot, {}, 0}, want = "ccs.Bone:addDisplay has wrong number of arguments: 2, was expecting 2 \n"},
    {{foot:getDisplayManager().containPoint, foot:getDisplayManager(), "x"},
        want = "ccs.DisplayManager:containPoint has wrong number of arguments: 1, was expecting 1 \n"},
    {{armature.init, armature, "hero", "x"}, want = "ccs.Armature:init has wrong number of arguments: 2, was expecting 1 \n"},
    {{manager.addArmatureFileInfo, manager, "a", "b"},
        want = "ccs.ArmatureDataManager:addArmatureFileInfo has wrong number of arguments: 2, was expecting 1 \n"},
    {{manager.addArmatureData, manager, "x"},
        want = "ccs.ArmatureDataManager:addArmatureData has wrong number of arguments: 1, was expecting 2 \n"},
}, function(case) return failure(unpack(case[1])) end)
check.eq({ccs.Armature:create("nothing-of-that-name"), tolua.type(ccs.Bone:create()), ccs.Bone:create("b"):getName()},
    {nil, "ccs.Bone", "b"}, "creators")

-- Playing: the movement's own loop flag, names with loop true by default.
animation:play("walk")
host.tick(95)
check.eq(animation:getCurrentMovementID(), "walk", "walk loops")
animation:play("jump")
host.tick(30)
check.eq(animation:getCurrentMovementID(), "", "jump plays once")
animation:playWithNames({"walk", {}}, 0)
host.tick(95)
check.eq(animation:getCurrentMovementID(), "walk", "a list of names (a table in it skipped) loops by default")
animation:playWithNames({"walk"}, 0, false)
host.tick(40)
check.eq(animation:getCurrentMovementID(), "", "a list of names played once")
animation:playWithIndexes({1, "x"}, 0, false)
host.tick(30)
check.eq(animation:getCurrentMovementID(), "", "a list of indexes played once")
animation:playWithIndex(0)
check.eq(animation:getCurrentMovementID(), "walk", "by index")

-- Indexes outside the lists change nothing.
local hip = armature:getBone("hip")
local values = {-1, -2, 2, 2 ^ 31 - 1}
for _, value in ipairs(values) do
    local log = host.capture(function()
        animation:playWithIndex(value)
        animation:playWithIndexes({0, value})
        hip:removeDisplay(value)
        hip:changeDisplayWithIndex(value, false)
        hip:getDisplayManager():changeDisplayWithIndex(value, false)
    end)
    check.eq({animation:getCurrentMovementID(), log:find("outside [0, 2)", 1, true) ~= nil}, {"walk", true},
        "index " .. value)
end
check.eq(hip:getDisplayManager():getCurrentDisplayIndex(), -1, "a negative index hides; one past the list changes nothing")
hip:changeDisplayWithIndex(0, false)
check.eq(hip:getDisplayManager():getCurrentDisplayIndex(), 0, "the hip shows its display again")
host.tick(2)

-- What it draws: the hip's red skin at the armature's place, the foot's green one 40 px right
-- at frame 0 and 80 px right at frame 15 of "walk"; the background elsewhere.
local function pixel(x, y) return {host.pixel(x, y)} end
local blue, red, green = {0, 0, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}
animation:play("walk")
animation:gotoAndPause(0)
host.tick(1)
check.eq({pixel(480, 320), pixel(520, 320), pixel(440, 320), pixel(560, 320), pixel(100, 100)},
    {red, green, red, blue, blue}, "frame 0: hip, foot, arm, nothing, background")
animation:gotoAndPause(15)
host.tick(1)
check.eq({pixel(480, 320), pixel(520, 320), pixel(560, 320)}, {red, blue, green}, "frame 15: the foot moved")

-- Objects made without init, and owners given as nil: defaults, nothing done.
local log = host.capture(function()
    local bone = ccs.Bone:new()
    check.eq({bone:getDisplayRenderNode(), bone:getDisplayRenderNodeType(), bone:getTween(), bone:getDisplayManager(),
        bone:getColliderDetector()}, {nil, 3, nil, nil, nil}, "a bone from new")
    bone:addDisplay(cc.Node:create(), 0):addDisplay(ccs.SpriteDisplayData:create(), 1):removeDisplay(0)
    bone:changeDisplayWithIndex(0, false):changeDisplayWithName("x", true):updateZOrder():updateColor()
    bone:setBoneData(ccs.BoneData:create())
    local tween = ccs.Tween:new()
    tween:play(ccs.MovementBoneData:create(), 0, 10, 1, 0):gotoAndPlay(3):gotoAndPause(2)
    check.eq({tween:getAnimation(), ccs.Tween:create(nil), ccs.Tween:create(ccs.Bone:new())}, {nil, nil, nil},
        "tweens without a bone")
    for _, displays in ipairs({ccs.DisplayManager:new(), ccs.DisplayManager:create(nil)}) do
        displays:addDisplay(cc.Node:create(), 0):addDisplay(ccs.SpriteDisplayData:create(), 0)
        displays:changeDisplayWithIndex(0, false):changeDisplayWithName("x", false):removeDisplay(0):setVisible(false)
        check.eq({displays:getDisplayRenderNode(), displays:getCurrentDisplayIndex(), displays:containPoint(1, 1),
            displays:getContentSize()}, {nil, -1, false, {width = 0, height = 0}}, "a display manager without a bone")
    end
    for _, anim in ipairs({ccs.ArmatureAnimation:new(), ccs.ArmatureAnimation:create(nil)}) do
        anim:play("walk"):setSpeedScale(2):gotoAndPlay(1):playWithIndex(0):playWithNames({"walk"})
        anim:setAnimationData(manager:getAnimationData("hero")):play("walk")
        check.eq({anim:getMovementCount(), anim:getSpeedScale()}, {2, 2}, "an animation without an armature")
    end
end)
check.truthy(log:find("_animationData can not be null", 1, true), "play without data says so: " .. log)
check.truthy(log:find("tessera: Tween: play needs movement bone data with key frames", 1, true),
    "a tween refuses a movement without key frames")

local loose = ccs.Armature:new()
scene:addChild(loose)
host.tick(2)
check.eq({loose:getBoneDic(), loose:getAnimation(), loose:getBone("hip")}, {{}, nil, nil}, "an armature from new")
local dropped = ccs.Armature:create("hero")
scene:addChild(dropped)
dropped:getAnimation():setAnimationData(nil)
check.truthy(host.capture(function() dropped:getAnimation():play("walk") end):find("_animationData can not be null",
    1, true), "an animation whose data was taken")

-- Nil where the call would use the object.
local tween = foot:getTween()
check.cases("nil refused", {
    {function() return failure(tween.play, tween, nil, 0, 10, 1, 0) end, want = invalid("Tween", "play")},
    {function() return failure(armature.addBone, armature, nil, "") end, want = invalid("Armature", "addBone")},
    {function() return failure(armature.removeBone, armature, nil, true) end, want = invalid("Armature", "removeBone")},
    {function() return failure(armature.changeBoneParent, armature, nil, "hip") end,
        want = invalid("Armature", "changeBoneParent")},
    {function() return failure(armature.setAnimation, armature, nil) end, want = invalid("Armature", "setAnimation")},
    {function() return failure(foot.addChildBone, foot, nil) end, want = invalid("Bone", "addChildBone")},
    {function() return failure(foot.setBoneData, foot, nil) end, want = invalid("Bone", "setBoneData")},
    {function() return failure(manager.addArmatureData, manager, "x", nil) end,
        want = invalid("ArmatureDataManager", "addArmatureData")},
    {function() return failure(manager.addAnimationData, manager, "x", nil, "f") end,
        want = invalid("ArmatureDataManager", "addAnimationData")},
    {function() return failure(manager.addTextureData, manager, "x", nil) end,
        want = invalid("ArmatureDataManager", "addTextureData")},
}, function(case) return case[1]() end)

-- Bone trees that would loop, and bones of another armature.
local other = ccs.Armature:create("hero")
scene:addChild(other)
local leg = armature:getBone("leg")
local log = host.capture(function()
    hip:addChildBone(hip)
    foot:addChildBone(hip)
    hip:addChildBone(other:getBone("arm"))
    armature:changeBoneParent(hip, "foot")
    armature:changeBoneParent(other:getBone("arm"), "hip")
    armature:addBone(other:getBone("arm"), "hip")
    armature:removeBone(other:getBone("arm"), true)
end)
check.eq({hip:getParentBone(), foot:getParentBone() == leg, other:getBone("arm"):getParentBone() == other:getBone("hip"),
    other:getBone("arm"):getArmature() == other}, {nil, true, true, true}, "the trees are as they were")
check.truthy(log:find("tessera: Bone: hip cannot take hip as a child bone", 1, true)
    and log:find("tessera: Armature: bone hip cannot be moved under foot, which it contains", 1, true)
    and log:find("tessera: Armature: bone arm is not a bone of hero", 1, true), "each refusal says so: " .. log)
local fresh = ccs.Bone:create("tail")
armature:addBone(fresh, "foot")
check.eq({armature:getBone("tail") == fresh, fresh:getParentBone() == foot}, {true, true}, "a fresh bone joins")
armature:changeBoneParent(fresh, "hip")
check.eq(fresh:getParentBone() == hip, true, "and moves")
armature:removeBone(fresh, true)
check.eq({armature:getBone("tail"), fresh:getArmature()}, {nil, nil}, "and leaves")
host.tick(2)

-- Links to objects that go: cleared, never followed.
local holder = ccs.Bone:create("holder")
scene:addChild(holder)
local links = ccs.Armature:create("hero")
scene:addChild(links)
local holderTween = holder:getTween()
do
    local parent = ccs.Bone:create("gone")
    holder:setParentBone(parent):setArmature(ccs.Armature:create("hero"))
    links:setParentBone(ccs.Bone:create("gone")):setBatchNode(ccs.BatchNode:create())
    holderTween:setAnimation(ccs.ArmatureAnimation:new())
    check.eq({holder:getParentBone() == parent, tolua.type(holderTween:getAnimation())}, {true, "ccs.ArmatureAnimation"},
        "links set")
end
local replaced = ccs.ArmatureAnimation:create(ccs.Armature:create("hero"))
replaced:setAnimationData(manager:getAnimationData("hero"))
links:setAnimation(replaced)
host.drain()
check.eq({holder:getParentBone(), holder:getArmature(), links:getParentBone(), links:getBatchNode(),
    holderTween:getAnimation(), links:getAnimation() == replaced}, {nil, nil, nil, nil, nil, true},
    "links to objects that went read nil; the animation set is held")
replaced:play("walk")
holderTween:gotoAndPlay(2)
host.tick(3)
check.eq(replaced:getCurrentMovementID(), "walk", "an animation whose armature went still plays alone")

-- Times that are not finite numbers.
local log = host.capture(function()
    animation:setSpeedScale(0 / 0)
    animation:setSpeedScale(1e39)
    animation:setSpeedScale(-1e39)
end)
check.eq({animation:getSpeedScale(), select(2, log:gsub("speed scale [^\n]* refused", ""))}, {1, 3},
    "NaN and infinite speeds refused")
animation:play("walk")
host.tick(2)

-- Odd arguments to every function of objects from new, create, files and a gone manager.
local sweepScene = cc.Node:create()
scene:addChild(sweepScene)
local function sweepObjects()
    local fromFile = ccs.Armature:create("hero")
    sweepScene:addChild(fromFile)
    local fileBone = fromFile:getBone("foot")
    local made = ccs.Bone:create("made")
    sweepScene:addChild(made)
    return {
        {ccs.Tween, ccs.Tween:new()}, {ccs.Tween, fileBone:getTween()}, {ccs.Tween, ccs.Tween:create(made)},
        {ccs.DisplayManager, ccs.DisplayManager:new()}, {ccs.DisplayManager, fileBone:getDisplayManager()},
        {ccs.DisplayManager, ccs.DisplayManager:create(made)},
        {ccs.Bone, ccs.Bone:new()}, {ccs.Bone, made}, {ccs.Bone, fileBone},
        {ccs.ArmatureAnimation, ccs.ArmatureAnimation:new()}, {ccs.ArmatureAnimation, fromFile:getAnimation()},
        {ccs.Armature, ccs.Armature:new()}, {ccs.Armature, fromFile},
        {ccs.BatchNode, ccs.BatchNode:create()},
    }
end
local odd = {nil, -1, "", {}, 2 ^ 31 - 1}
local calls = check.sweep(sweepObjects(), odd, 3, {new = true, create = true})
host.tick(3)
sweepScene:removeFromParent()
host.drain()
host.tick(2)
check.truthy(calls > 2000, "odd arguments were tried (" .. calls .. " calls)")

-- A manager kept past destroyInstance: every call refuses it.
local kept = ccs.ArmatureDataManager:getInstance()
ccs.ArmatureDataManager:destroyInstance()
check.eq(failure(kept.getArmatureData, kept, "hero"),
    "invalid 'cobj' in function 'lua_tessera_studio_ArmatureDataManager_getArmatureData'", "a gone manager")
local refused = 0
for key, value in pairs(ccs.ArmatureDataManager) do
    if type(value) == "function" and not key:find("^[_.]") and key ~= "getInstance" and key ~= "destroyInstance" then
        for argc = 0, 4 do
            local args = {"x", "y", "z", "w"}
            local ok, err = pcall(value, kept, unpack(args, 1, argc))
            if not ok and tostring(err):find("invalid 'cobj'", 1, true) then refused = refused + 1 end
        end
    end
end
check.truthy(refused >= 19, "every member refuses the gone manager (" .. refused .. ")")
check.eq(ccs.ArmatureDataManager:getInstance():getArmatureData("hero"), nil, "a new manager starts empty")
host.tick(2)
scene:removeAllChildren()
ccs.ArmatureDataManager:destroyInstance()
