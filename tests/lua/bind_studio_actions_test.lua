-- The "ccs" classes of the older UI files' widget animations (keyframes, action
-- objects, the action manager) and the armature data records: the forms picked
-- by count and type with their texts, the actions keyframes make, indexes
-- outside the records' lists, and records that are never nil.
local check = require "check"
local kit = require "actionkit"
local failure, member, static1, invalid = kit.failure, kit.member, kit.static1, kit.invalid

local function studio(class, fname) return invalid("lua_tessera_studio_" .. class .. "_" .. fname) end

-- Keyframes: new, chained setters, what conversions take.
local frame = ccs.ActionFrame:new()
check.eq(tolua.type(frame), "ccs.ActionFrame", "new makes a base keyframe")
check.truthy(rawequal(frame:setFrameIndex(2.9):setFrameTime("1.5"):setEasingType(3):setFrameType(4), frame),
    "setters return their receiver")
check.eq({frame:getFrameIndex(), frame:getFrameTime(), frame:getEasingType(), frame:getFrameType()}, {2, 1.5, 3, 4},
    "an index is truncated; a numeric string is a time")
check.truthy(rawequal(frame:setEasingParameter({0.25, "x", 0.5}), frame), "easing parameters: non-numbers skipped")
check.cases("keyframe texts", {
    {{ccs.ActionFrame.new, ccs.ActionFrame, 1}, want = member("ccs.ActionFrame:ActionFrame", 1, 0)},
    {{frame.setFrameTime, frame, "x"}, want = studio("ActionFrame", "setFrameTime")},
    {{frame.setFrameIndex, frame}, want = member("ccs.ActionFrame:setFrameIndex", 0, 1)},
    {{frame.setEasingParameter, frame, 1}, want = studio("ActionFrame", "setEasingParameter")},
    {{frame.getAction, frame, 1, {}}, want = member("ccs.ActionFrame:getAction", 2, 1)},
    {{frame.getAction, frame, "x"}, want = member("ccs.ActionFrame:getAction", 1, 1)},
    {{ccs.ActionRotationFrame.getAction, ccs.ActionRotationFrame:new(), 1, {}},
        want = member("ccs.ActionRotationFrame:getAction", 2, 1)},
    {function()
        local moving = ccs.ActionMoveFrame:new()
        return failure(moving.getAction, moving, 1, nil)
    end, want = member("ccs.ActionMoveFrame:getAction", 2, 1)},
    {{ccs.ActionTintFrame.setColor, ccs.ActionTintFrame:new(), 7}, want = studio("ActionTintFrame", "setColor")},
}, function(case)
    if type(case[1]) == "function" then return case[1]() end
    return failure(unpack(case[1]))
end)

local log = host.capture(function() check.eq(frame:getAction(1), nil, "a base keyframe builds no action") end)
check.truthy(log:find("Need a definition of <getAction> for ActionFrame", 1, true), "and says so: " .. log)

-- What each kind builds, by the script class of the action (eased by the easing code).
local function rotation(angle) return ccs.ActionRotationFrame:new():setRotation(angle) end
local move = ccs.ActionMoveFrame:new():setPosition({x = 3, y = 4})
local scale = ccs.ActionScaleFrame:new():setScaleX(2):setScaleY(3)
local fade = ccs.ActionFadeFrame:new():setOpacity(300)
local tint = ccs.ActionTintFrame:new():setColor({r = 10, g = 20, b = 30})
check.eq({move:getPosition(), scale:getScaleX(), scale:getScaleY(), fade:getOpacity(), tint:getColor(),
    move:getFrameType(), tint:getFrameType()},
    {{x = 3, y = 4}, 2, 3, 300, {r = 10, g = 20, b = 30}, 0, 3}, "values read back; each kind its type")
local turned = rotation(90)
check.cases("actions by kind", {
    {function() return move:getAction(2) end, want = "cc.MoveTo"},
    {function() return scale:getAction(2) end, want = "cc.ScaleTo"},
    {function() return fade:getAction(2) end, want = "cc.FadeTo"},
    {function() return tint:getAction(2) end, want = "cc.TintTo"},
    {function() return turned:getAction(2) end, want = "cc.RotateTo"},
    {function() return turned:getAction(2, nil) end, want = "cc.RotateTo"},
    {function() return turned:getAction(2, rotation(30)) end, want = "cc.RotateBy"},
    -- Only a rotation is a source: another kind acts as none.
    {function() return turned:getAction(2, move) end, want = "cc.RotateTo"},
    {function() return turned:getAction(2, ccs.ActionFrame:new()) end, want = "cc.RotateTo"},
    {function() return ccs.ActionMoveFrame:new():setEasingType(1):getAction(2) end, want = "cc.EaseSineIn"},
    {function() return ccs.ActionMoveFrame:new():setEasingType(-1):getAction(2) end, want = "cc.EaseBezierAction"},
}, function(case) return tolua.type(case[1]()) end)

-- A rotation from another rotation turns by the difference; the fade takes the low byte.
local node = kit.node()
node:setRotation(30)
kit.at(turned:getAction(1, rotation(30)), node, 1)
check.eq(node:getRotation(), 90, "turned by 90 - 30 from 30")
kit.at(fade:getAction(1), node, 1)
check.eq(node:getOpacity(), 44, "300 as a byte")
check.eq(turned:getAction(2):getDuration(), 2, "the duration given")

-- Action objects: no node can be added; a run with no nodes ends at its first step and calls back.
local object = ccs.ActionObject:new()
check.eq({object:setName("walk"):setLoop(true):setUnitTime(0.5):getName(), object:getLoop(), object:getUnitTime(),
    object:getTotalTime(), object:isPlaying()}, {"walk", true, 0.5, 0, false}, "an action object's values")
object:setLoop(false)
check.cases("action nodes", {
    {{object.addActionNode, object, object}, want = studio("ActionObject", "addActionNode")},
    {{object.removeActionNode, object, ccs.ActionFrame:new()}, want = studio("ActionObject", "removeActionNode")},
    {{object.play, object, {}}, want = member("ccs.ActionObject:play", 1, 0)},
    {{object.play, object, 1, 2}, want = member("ccs.ActionObject:play", 2, 0)},
}, function(case) return failure(unpack(case[1])) end)
check.truthy(rawequal(object:addActionNode(nil), object) and rawequal(object:removeActionNode(nil), object),
    "nil is ignored and the receiver returned")
local ended = 0
object:play(cc.CallFunc:create(function() ended = ended + 1 end))
check.eq(object:isPlaying(), true, "playing")
host.update(0.1)
host.update(0.1)
check.eq({ended, object:isPlaying()}, {1, false}, "a run without nodes ends at once and calls back once")
object:play()
host.update(0.1)
host.update(0.1)
check.eq(ended, 2, "play without a function keeps the one given before")
check.truthy(rawequal(object:updateToFrameByTime(0.25):setCurrentTime(1):simulationActionUpdate(0):pause():stop(), object),
    "a step that runs the script's function still returns its receiver")
check.eq(ended, 3, "which ran")

-- The manager: one shared value until destroyed; unknown names give nil.
local manager = ccs.ActionManagerEx:getInstance()
check.truthy(rawequal(manager, ccs.ActionManagerEx:getInstance()), "getInstance twice is one value")
check.eq({manager:getActionByName("ui.json", "walk"), manager:playActionByName("ui.json", "walk"),
    manager:playActionByName("ui.json", "walk", cc.CallFunc:create(function() end)),
    manager:stopActionByName("ui.json", "walk"), tolua.type(manager:releaseActions())},
    {nil, nil, nil, nil, "ccs.ActionManagerEx"}, "names no file gave")
check.cases("manager texts", {
    {{manager.playActionByName, manager, "a", "b", {}}, want = member("ccs.ActionManagerEx:playActionByName", 3, 2)},
    {{manager.playActionByName, manager, "a"}, want = member("ccs.ActionManagerEx:playActionByName", 1, 2)},
    {{manager.getActionByName, manager, "a", {}}, want = studio("ActionManagerEx", "getActionByName")},
    {{ccs.ActionManagerEx.getInstance}, want = static1("ccs.ActionManagerEx:getInstance", -1, 0)},
}, function(case) return failure(unpack(case[1])) end)
manager:retain()
ccs.ActionManagerEx:destroyInstance()
check.truthy(not rawequal(manager, ccs.ActionManagerEx:getInstance()), "a new manager after destroyInstance")
check.eq(manager:getStudioVersionNumber(), 1600, "one the script retained lives on")
manager:release()
check.eq(failure(manager.getStudioVersionNumber, manager),
    "invalid 'cobj' in function 'lua_tessera_studio_ActionManagerEx_getStudioVersionNumber'", "and goes with its release")

-- Armature data records: colours, indexes outside the lists, records that are never nil.
check.eq(failure(ccs.BaseData.create), static1("ccs.BaseData:create", -1, 0), "a dot call counts one fewer")
local base = ccs.BaseData:create()
check.eq(base:setColor({r = 1, g = 2, b = 3}):getColor(), {r = 1, g = 2, b = 3, a = 255}, "no alpha reads 255")
local bone = ccs.BoneData:create()
bone:addDisplayData(ccs.SpriteDisplayData:create()):addDisplayData(ccs.ArmatureDisplayData:create())
local movement = ccs.MovementBoneData:create()
movement:addFrameData(ccs.FrameData:create())
local texture = ccs.TextureData:create()
texture:addContourData(ccs.ContourData:create():addVertex({x = 1, y = 2}))
local outside = {-1, 2, 2 ^ 31 - 1, -2 ^ 31, 1e300}
for _, index in ipairs(outside) do
    check.eq({bone:getDisplayData(index), movement:getFrameData(index), texture:getContourData(index)}, {nil, nil, nil},
        "index " .. index)
end
check.eq({tolua.type(bone:getDisplayData(1)), tolua.type(movement:getFrameData(0)), tolua.type(texture:getContourData(0)),
    ccs.BoneData:new():getDisplayData(0)}, {"ccs.ArmatureDisplayData", "ccs.FrameData", "ccs.ContourData", nil},
    "inside the lists, under their own classes; an empty list")
local refusing = {
    {"ArmatureData", "addBoneData", ccs.ArmatureData:create()},
    {"BoneData", "addDisplayData", bone},
    {"MovementBoneData", "addFrameData", movement},
    {"MovementData", "addMovementBoneData", ccs.MovementData:create()},
    {"AnimationData", "addMovement", ccs.AnimationData:create()},
    {"TextureData", "addContourData", texture},
    {"DisplayData", "copy", ccs.DisplayData:create()},
    {"SpriteDisplayData", "copy", ccs.SpriteDisplayData:create()},
    {"FrameData", "copy", ccs.FrameData:create()},
}
for _, case in ipairs(refusing) do case.want = studio(case[1], case[2]) end
check.cases("nil records refused", refusing, function(case) return failure(case[3][case[2]], case[3], nil) end)
check.eq(ccs.DisplayData:changeDisplayToTexture("hero/arm.v2.png"), "hero/arm.v2", "the last extension goes")
