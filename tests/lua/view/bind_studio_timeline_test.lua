-- The "ccs" timeline classes: keyframes of every kind, timelines, action
-- timelines and their nodes, bone and skeleton nodes, extension data. What
-- scripts read back, the forms picked by count and type with their texts,
-- lists and name maps, keyframes of mixed kinds, links to objects that go,
-- numbers the engine must cut, and what a scene file's animation draws.
local check = require "check"

local failure = check.failure

local function invalid(class, fname)
    return "invalid arguments in function 'lua_tessera_studio_" .. class .. "_" .. fname .. "'"
end

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
scene:addChild(cc.LayerColor:create({r = 0, g = 0, b = 0, a = 255}))
director:runWithScene(scene)
host.tick(1)
cc.FileUtils:getInstance():addSearchPath(host.fixture("studio"))

local function functionCount(class)
    local n = 0
    for key, value in pairs(class) do
        if type(key) == "string" and type(value) == "function" and not key:find("^[_.]") then n = n + 1 end
    end
    return n
end
check.cases("functions per class", {
    {"Frame", want = 15}, {"VisibleFrame", want = 4}, {"TextureFrame", want = 4}, {"RotationFrame", want = 4},
    {"SkewFrame", want = 6}, {"RotationSkewFrame", want = 2}, {"PositionFrame", want = 8}, {"ScaleFrame", want = 7},
    {"AnchorPointFrame", want = 4}, {"InnerActionFrame", want = 12}, {"ColorFrame", want = 4},
    {"AlphaFrame", want = 4}, {"EventFrame", want = 5}, {"ZOrderFrame", want = 4}, {"BlendFuncFrame", want = 4},
    {"PlayableFrame", want = 4}, {"Timeline", want = 15}, {"ActionTimelineData", want = 5},
    {"ActionTimeline", want = 34}, {"ActionTimelineNode", want = 7}, {"BoneNode", want = 21},
    {"SkeletonNode", want = 6}, {"ComExtensionData", want = 7},
}, function(case) return functionCount(ccs[case[1]]) end)
check.eq({ccs.RotationSkewFrame.setSkewX ~= nil, ccs.SkeletonNode.displaySkin ~= nil, ccs.ActionTimeline.step ~= nil,
    ccs.Frame.retain ~= nil}, {true, true, true, true}, "bases: skew, bone node, action, Ref")

-- The module's classes in their registration order: each registered once, under its own type.
local order = {"Frame", "PlayableFrame", "ActionTimelineNode", "ActionFrame", "ActionRotationFrame", "BlendFuncFrame",
    "BoneNode", "SkeletonNode", "ScaleFrame", "Tween", "ContourData", "ActionTimeline", "InnerActionFrame",
    "ActionTimelineData", "DisplayData", "ArmatureDisplayData", "MovementData", "ArmatureDataManager", "ColorFrame",
    "BatchNode", "BaseData", "FrameData", "Timeline", "ComController", "BoneData", "ComRender", "SkewFrame",
    "RotationSkewFrame", "ParticleDisplayData", "ActionFadeFrame", "VisibleFrame", "PositionFrame", "RotationFrame",
    "ArmatureData", "ActionObject", "Skin", "MovementBoneData", "EventFrame", "DisplayManager", "GUIReader",
    "ArmatureAnimation", "Armature", "SpriteDisplayData", "ActionManagerEx", "Bone", "ZOrderFrame", "ActionTintFrame",
    "TextureData", "ActionMoveFrame", "SceneReader", "ActionTimelineCache", "AlphaFrame", "ComAudio",
    "ComExtensionData", "AnimationData", "AnchorPointFrame", "ActionScaleFrame", "TextureFrame", "ComAttribute"}
-- The UI files' keyframe action classes come with their own table.
local later = {ActionFrame = true, ActionRotationFrame = true, ActionFadeFrame = true, ActionObject = true,
    ActionManagerEx = true, ActionTintFrame = true, ActionMoveFrame = true, ActionScaleFrame = true}
local registry = debug.getregistry()
local unregistered, inOrder = {}, {}
for _, name in ipairs(order) do
    inOrder[name] = true
    if not later[name] and registry["ccs." .. name] ~= ccs[name] or not ccs[name] and not later[name] then
        unregistered[#unregistered + 1] = name
    end
end
local strangers = {}
for name, class in pairs(ccs) do
    if type(class) == "table" and registry["ccs." .. name] == class and not inOrder[name] and name ~= "CustomGUIReader" then
        strangers[#strangers + 1] = name
    end
end
check.eq({#order, unregistered, strangers}, {59, {}, {}}, "every class of the order is registered, none beside it")

-- Keyframe properties.
local alpha = ccs.AlphaFrame:create()
alpha:setAlpha(300)
local color = ccs.ColorFrame:create()
color:setColor({r = 255})
local scale = ccs.ScaleFrame:create()
scale:setScale(2)
local inner = ccs.InnerActionFrame:create()
inner:setInnerActionType(10000)
local frame = ccs.RotationFrame:new()
frame:setTweenType(31):setFrameIndex(4):setEasingParams({0.25, 0.5})
check.eq({alpha:getAlpha(), color:getColor(), scale:getScaleX(), scale:getScaleY(), inner:getInnerActionType(),
    frame:getTweenType(), frame:getFrameIndex(), frame:getEasingParams(), ccs.EventFrame:create():isEnterWhenPassed(),
    ccs.EventFrame:new():isEnterWhenPassed(), tolua.type(frame:clone()), frame:clone():getFrameIndex()},
    {44, {r = 255, g = 0, b = 0}, 2, 2, 10000, 31, 4, {0.25, 0.5}, true, false, "ccs.RotationFrame", 4},
    "alpha 300 keeps 44; a colour's missing keys are 0; one scale for both; enumerations as numbers; clones typed")

-- Lists and timelines.
local line = ccs.Timeline:create()
line:addFrame(ccs.VisibleFrame:create()):addFrame(ccs.RotationFrame:create()):addFrame(ccs.PositionFrame:create())
local types = {}
for key, value in pairs(line:getFrames()) do types[key] = tolua.type(value) end
check.eq(types, {"ccs.VisibleFrame", "ccs.RotationFrame", "ccs.PositionFrame"}, "getFrames: keys 1 to 3, own kinds")

local log = host.capture(function()
    line:insertFrame(ccs.ZOrderFrame:create(), -1)
    line:insertFrame(ccs.ZOrderFrame:create(), 4)
    line:removeFrame(ccs.ZOrderFrame:create())
end)
check.eq({#line:getFrames(), select(2, log:gsub("Timeline: frame index %-?%d+ is outside %[0, 3%]", ""))}, {3, 2},
    "inserts outside 0..count refused with a line each; removing a frame not held changes nothing")
line:insertFrame(ccs.ZOrderFrame:create(), 3)
check.eq(tolua.type(line:getFrames()[4]), "ccs.ZOrderFrame", "an insert at the count appends")
check.cases("nil where an object is needed", {
    {{line.addFrame, line, nil}, n = 3, want = invalid("Timeline", "addFrame")},
    {{line.insertFrame, line, nil, 0}, want = invalid("Timeline", "insertFrame")},
    {{line.removeFrame, line, nil}, n = 3, want = invalid("Timeline", "removeFrame")},
    {{ccs.ActionTimeline:create().addTimeline, ccs.ActionTimeline:create(), nil}, n = 3, want = invalid("ActionTimeline", "addTimeline")},
    {{ccs.ActionTimeline:create().removeTimeline, ccs.ActionTimeline:create(), nil}, n = 3,
        want = invalid("ActionTimeline", "removeTimeline")},
    {{ccs.BoneNode:create().addSkin, ccs.BoneNode:create(), nil, true},
        want = "ccs.BoneNode:addSkin has wrong number of arguments: 2, was expecting 2 \n"},
}, function(case) return failure(unpack(case[1], 1, case.n or #case[1])) end)

-- Keyframes of mixed kinds: a rotation frame after a position frame gives no delta.
local mover = cc.Node:create()
scene:addChild(mover)
local mixed = ccs.Timeline:create()
local from = ccs.PositionFrame:create()
from:setPosition({x = 10, y = 20})
local other = ccs.RotationFrame:create()
other:setFrameIndex(10):setRotation(1e6)
mixed:addFrame(from):addFrame(other):setNode(mover)
mixed:gotoFrame(0)
mixed:gotoFrame(5)
check.eq({mover:getPositionX(), mover:getPositionY(), mover:getRotation()}, {10, 20, 0},
    "a keyframe of another kind next: the position holds")

-- Action timelines: the forms of gotoFrameAndPlay, clips, callbacks scripts cannot pass.
local action = ccs.ActionTimeline:create()
action:setDuration(30)
action:gotoFrameAndPlay(0, 10, 5, true)
check.eq({action:getStartFrame(), action:getEndFrame(), action:getCurrentFrame(), action:isPlaying()}, {0, 10, 5, true},
    "four arguments: start, end, current, loop")
action:gotoFrameAndPlay(3)
check.eq({action:getStartFrame(), action:getEndFrame(), action:getCurrentFrame()}, {3, 30, 3}, "one: to the duration")
action:gotoFrameAndPlay(2, 8, false)
check.eq({action:getStartFrame(), action:getEndFrame(), action:getCurrentFrame()}, {2, 8, 2}, "three: start, end, loop")
check.cases("forms by count and type", {
    {{action.gotoFrameAndPlay, action, 0, 10, 5, true, 1},
        want = "ccs.ActionTimeline:gotoFrameAndPlay has wrong number of arguments: 5, was expecting 4 \n"},
    {{action.gotoFrameAndPlay, action, 0, 10},
        want = "ccs.ActionTimeline:gotoFrameAndPlay has wrong number of arguments: 2, was expecting 4 \n"},
    {{action.setFrameEventCallFunc, action},
        want = "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: 0, was expecting 1\n"},
    {{ccs.BoneNode:create().displaySkin, ccs.BoneNode:create(), cc.Node:create()},
        want = "ccs.BoneNode:displaySkin has wrong number of arguments: 1, was expecting 2 \n"},
    {{ccs.BoneNode.create, ccs.BoneNode, 1, 2},
        want = "ccs.BoneNode:create has wrong number of arguments: 2, was expecting 0"},
    {{ccs.Timeline.new, ccs.Timeline, 1}, want = "ccs.Timeline:Timeline has wrong number of arguments: 1, was expecting 0 \n"},
    {{ccs.Timeline.create, ccs.Timeline, 1}, want = "ccs.Timeline:create has wrong number of arguments: 1, was expecting 0\n "},
    {{line.insertFrame, line, ccs.ZOrderFrame:create()},
        want = "ccs.Timeline:insertFrame has wrong number of arguments: 1, was expecting 2 \n"},
    {{line.insertFrame, line, ccs.ZOrderFrame:create(), "x"}, want = invalid("Timeline", "insertFrame")},
}, function(case) return failure(unpack(case[1])) end)

check.eq(action:getAnimationInfo("none"), {name = "", startIndex = 0, endIndex = 0}, "no such clip")
action:addAnimationInfo({name = "idle", startIndex = 0, endIndex = 10})
check.eq({action:IsAnimationInfoExists("idle"), action:getAnimationInfo("idle")},
    {true, {name = "idle", startIndex = 0, endIndex = 10}}, "a clip added from a table")
action:setAnimationEndCallFunc("idle", function() error("never called") end)
action:addFrameEndCallFunc(4, "key", function() error("never called") end)
action:setLastFrameCallFunc(function() error("never called") end)
action:addTimeline(ccs.Timeline:create():addFrame(ccs.PositionFrame:create()))
action:play("idle", false)
local target = cc.Node:create()
scene:addChild(target)
target:runAction(action)
host.tick(20)
check.eq({action:getCurrentFrame(), action:isPlaying()}, {10, false}, "played to the clip's end: no callback ran")
action:removeAnimationInfo("idle")
check.eq(action:IsAnimationInfoExists("idle"), false, "removed")

-- Speeds and sizes that do not fit an int.
local fast = ccs.ActionTimeline:create()
fast:setDuration(10)
fast:addTimeline(ccs.Timeline:create():addFrame(ccs.PositionFrame:create()))
target:runAction(fast)
fast:gotoFrameAndPlay(0, 10, true)
fast:setTimeSpeed(-1e30)
host.tick(2)
fast:setTimeSpeed(1e30)
host.tick(2)
local bone = ccs.BoneNode:create(100)
local sizes = {bone:getDebugDrawLength(), ccs.BoneNode:create():getDebugDrawLength()}
for _, value in ipairs({0 / 0, 1e30, -1e30, 7.9}) do
    bone:setDebugDrawLength(value):setDebugDrawWidth(value)
    sizes[#sizes + 1] = bone:getDebugDrawLength()
    sizes[#sizes + 1] = bone:getDebugDrawWidth()
end
check.eq(sizes, {100, 50, 0, 0, 2 ^ 31, 2 ^ 31, -2 ^ 31, -2 ^ 31, 7, 7},
    "lengths by create; NaN gives 0, huge values saturate, others truncate")
local tweens = ccs.Timeline:create()
for index, kind in ipairs({31, 10000, -7}) do
    local keyframe = ccs.PositionFrame:create()
    keyframe:setFrameIndex(index * 5):setTweenType(kind):setPosition({x = index, y = 0})
    tweens:addFrame(keyframe)
end
tweens:setNode(cc.Node:create())
for index = 0, 16 do tweens:gotoFrame(index) end
check.eq(tweens:getNode():getPositionX(), 3, "tween types outside the list apply")

-- Bone and skeleton nodes.
local skeleton = ccs.SkeletonNode:create()
local arm = ccs.BoneNode:create()
arm:setName("arm")
local hand = ccs.BoneNode:create()
hand:setName("hand")
skeleton:addChild(arm)
arm:addChild(hand)
local red = cc.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 40, 40)
red:setName("red")
local green = cc.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 40, 40)
green:setName("green")
hand:addSkin(red, true)
hand:addSkin(green, false)
local names = {}
for name, value in pairs(skeleton:getAllSubBonesMap()) do names[#names + 1] = name .. ":" .. tolua.type(value) end
table.sort(names)
check.eq({names, #skeleton:getChildBones(), tolua.type(skeleton:getChildBones()[1]), #skeleton:getAllSubBones(),
    #hand:getSkins(), #hand:getVisibleSkins(), #skeleton:getAllSubSkins(), hand:getRootSkeletonNode() == skeleton,
    tolua.type(skeleton:getBoneNode("hand"))},
    {{"arm:ccs.BoneNode", "hand:ccs.BoneNode"}, 1, "ccs.BoneNode", 2, 2, 1, 2, true, "ccs.BoneNode"},
    "name map, child bones, all bones below, skins")
hand:displaySkin("green", true)
check.eq({red:isVisible(), green:isVisible()}, {false, true}, "displaySkin by name")
hand:displaySkin(red, true)
check.eq({red:isVisible(), green:isVisible()}, {true, false}, "displaySkin by node")
hand:displaySkin(nil, true)
check.eq({red:isVisible(), green:isVisible()}, {false, false}, "nil takes the name form: no skin has the empty name")
skeleton:addSkinGroup("day", {hand = "red", zzz = "none", arm = 5})
skeleton:changeSkins({hand = "green"})
check.eq({red:isVisible(), green:isVisible()}, {false, true}, "changeSkins by a table of bone names")
skeleton:changeSkins("day")
check.eq({red:isVisible(), green:isVisible()}, {true, false}, "changeSkins by group name")
skeleton:changeSkins(nil)
check.eq({red:isVisible(), green:isVisible()}, {true, false}, "nil: the group of the empty name, which is none")
skeleton:setDebugDrawColor({r = 1, g = 0.5, b = 0, a = 1}):setBlendFunc({src = 1, dst = 771})
check.eq({skeleton:getDebugDrawColor(), skeleton:getBlendFunc()}, {{r = 1, g = 0.5, b = 0, a = 1}, {src = 1, dst = 771}},
    "colour and blend tables")

-- Drawing: skins switch on screen.
skeleton:setPosition(600, 100)
scene:addChild(skeleton)
local function pixel(x, y) return {host.pixel(x, y)} end
host.tick(2)
local red1 = pixel(620, 120)
hand:displaySkin("green", true)
host.tick(2)
check.eq({red1, pixel(620, 120)}, {{255, 0, 0, 255}, {0, 255, 0, 255}}, "displaySkin switches what is drawn")

-- A scene file's animation moves its tagged sprite.
local tree = cc.CSLoader:createNode(host.fixture("studio/timeline.csb"))
check.truthy(tree ~= nil, "the scene file loads")
scene:addChild(tree)
local played = ccs.ActionTimelineCache:createAction(host.fixture("studio/timeline.csb"))
check.eq({tolua.type(played), played:getDuration(), played:getAnimationInfo("idle"), #played:getTimelines()},
    {"ccs.ActionTimeline", 20, {name = "idle", startIndex = 0, endIndex = 10}, 2}, "the file's action")
tree:runAction(played)
played:gotoFrameAndPause(0)
host.tick(2)
local before = {pixel(40, 320), pixel(200, 320)}
played:gotoFrameAndPause(10)
host.tick(2)
check.eq({before, {pixel(40, 320), pixel(200, 320)}},
    {{{0, 0, 255, 255}, {0, 0, 0, 255}}, {{0, 0, 0, 255}, {0, 0, 255, 255}}}, "frame 10 moved the sprite")

-- Links: a frame holds its node; timelines, actions and roots go by their own count.
local keyframe = ccs.VisibleFrame:create()
keyframe:retain()
local holder = ccs.ActionTimelineNode:create(cc.Node:create(), ccs.ActionTimeline:create())
scene:addChild(holder)
do
    local gone = ccs.Timeline:create()
    keyframe:setNode(cc.Node:create()):setTimeline(gone)
    local lineWithAction = ccs.Timeline:create()
    lineWithAction:setActionTimeline(ccs.ActionTimeline:create())
    _G.kept = lineWithAction
    lineWithAction:retain()
end
host.drain()
collectgarbage()
check.eq({tolua.type(keyframe:getNode()), keyframe:getTimeline(), kept:getActionTimeline(), tolua.type(holder:getRoot()),
    tolua.type(holder:getActionTimeline())}, {"cc.Node", nil, nil, "cc.Node", "ccs.ActionTimeline"},
    "the frame's node stays; its timeline and the timeline's action read nil once gone; the node keeps both")
kept:release()
keyframe:apply(0.5)
keyframe:release()

-- Odd arguments to every function of objects from new, create and files.
local sweep = cc.Node:create()
scene:addChild(sweep)
local function sweepObjects()
    local file = ccs.ActionTimelineCache:createAction(host.fixture("studio/timeline.csb"))
    local fileTree = cc.CSLoader:createNode(host.fixture("studio/timeline.csb"))
    sweep:addChild(fileTree)
    local made = ccs.SkeletonNode:create()
    sweep:addChild(made)
    local list = {
        {ccs.Timeline, ccs.Timeline:new()}, {ccs.Timeline, file:getTimelines()[1]},
        {ccs.ActionTimeline, ccs.ActionTimeline:new()}, {ccs.ActionTimeline, file},
        {ccs.ActionTimelineData, ccs.ActionTimelineData:new()}, {ccs.ActionTimelineData, ccs.ActionTimelineData:create(3)},
        {ccs.ActionTimelineNode, ccs.ActionTimelineNode:new()},
        {ccs.ActionTimelineNode, ccs.ActionTimelineNode:create(fileTree, file)},
        {ccs.BoneNode, ccs.BoneNode:new()}, {ccs.BoneNode, ccs.BoneNode:create(10)},
        {ccs.SkeletonNode, ccs.SkeletonNode:new()}, {ccs.SkeletonNode, made},
        {ccs.ComExtensionData, ccs.ComExtensionData:new()}, {ccs.ComExtensionData, ccs.ComExtensionData:create()},
    }
    for _, kind in ipairs({"VisibleFrame", "TextureFrame", "RotationFrame", "SkewFrame", "RotationSkewFrame",
        "PositionFrame", "ScaleFrame", "AnchorPointFrame", "InnerActionFrame", "ColorFrame", "AlphaFrame", "EventFrame",
        "ZOrderFrame", "BlendFuncFrame", "PlayableFrame"}) do
        list[#list + 1] = {ccs[kind], ccs[kind]:new()}
        list[#list + 1] = {ccs.Frame, ccs[kind]:create()}
    end
    list[#list + 1] = {ccs.Frame, file:getTimelines()[1]:getFrames()[1]}
    return list
end
local odd = {nil, -1, "", {}, 2 ^ 31 - 1, 0 / 0, cc.Node:create()}
odd[7]:retain()
local calls = check.sweep(sweepObjects(), odd, 4, {new = true, create = true}, function() host.tick(1) end)
odd[7]:release()
sweep:removeFromParent()
host.drain()
host.tick(2)
check.truthy(calls > 5000, "odd arguments were tried (" .. calls .. " calls)")
scene:removeAllChildren()
host.tick(2)
