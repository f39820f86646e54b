-- Lights: types, defaults of lights made by create and by new, the setters
-- and what they read back, the spot light's angles with their cosines.
local check = require "check"
local kit = require "actionkit"
local failure, member, static1, invalid = kit.failure, kit.member, kit.static1, kit.invalid

local white = {r = 255, g = 255, b = 255}
local direction = cc.DirectionLight:create({x = 0, y = -1, z = 0}, white)
local point = cc.PointLight:create({x = 1, y = 2, z = 3}, {r = 255, g = 0, b = 0}, 100)
local spot = cc.SpotLight:create({x = 0, y = 0, z = -1}, {x = 5, y = 6, z = 7}, white, 0.2, 0.5, 40)
local ambient = cc.AmbientLight:create({r = 10, g = 20, b = 30})
spot:retain()
check.cases("light types, also through cc.BaseLight", {
    {direction, want = {"cc.DirectionLight", 0, 0}}, {point, want = {"cc.PointLight", 1, 1}},
    {spot, want = {"cc.SpotLight", 2, 2}}, {ambient, want = {"cc.AmbientLight", 3, 3}},
}, function(case)
    return {tolua.type(case[1]), case[1]:getLightType(), cc.BaseLight.getLightType(case[1])}
end)
check.eq({rawget(cc.BaseLight, "new"), rawget(cc.BaseLight, "create")}, {}, "the base has neither new nor create")
check.eq({ambient:getColor(), point:getPositionX(), point:getRange()}, {{r = 10, g = 20, b = 30}, 1, 100},
    "colour, position and range from create")
check.eq(kit.round({spot:getInnerAngle(), spot:getOuterAngle(), spot:getCosInnerAngle(), spot:getCosOuterAngle(),
    spot:getRange()}), kit.round({0.2, 0.5, math.cos(0.2), math.cos(0.5), 40}), "spot light from create")
check.truthy(spot:getInnerAngle() ~= 0.2, "angles are single precision")
check.eq(kit.round(direction:getDirection()), {x = 0, y = -1, z = 0}, "the direction from create")
check.eq(kit.round(spot:getDirection()), {x = 0, y = 0, z = -1}, "the spot light's direction")

-- Made by new: intensity 1, flag 1, on, and range and angles zeroed.
check.cases("new", {
    {cc.DirectionLight, want = {"cc.DirectionLight", 1, 1, true}}, {cc.PointLight, want = {"cc.PointLight", 1, 1, true}},
    {cc.SpotLight, want = {"cc.SpotLight", 1, 1, true}}, {cc.AmbientLight, want = {"cc.AmbientLight", 1, 1, true}},
}, function(case)
    local light = case[1]:new()
    return {tolua.type(light), light:getIntensity(), light:getLightFlag(), light:isEnabled()}
end)
local newSpot = cc.SpotLight:new()
check.eq({cc.PointLight:new():getRange(), newSpot:getRange(), newSpot:getInnerAngle(), newSpot:getOuterAngle(),
    newSpot:getCosInnerAngle(), newSpot:getCosOuterAngle()}, {0, 0, 0, 0, 1, 1},
    "a new light's range and angles start at zero")

-- Setters and what reads them back.
check.cases("setters", {
    {"setEnabled", false, "isEnabled", want = false}, {"setEnabled", true, "isEnabled", want = true},
    {"setIntensity", 0.5, "getIntensity", want = 0.5}, {"setLightFlag", 6, "getLightFlag", want = 6},
    {"setLightFlag", -1, "getLightFlag", want = -1}, {"setRange", 12.5, "getRange", want = 12.5},
    {"setInnerAngle", 0, "getCosInnerAngle", want = 1}, {"setInnerAngle", 0, "getInnerAngle", want = 0},
    {"setOuterAngle", math.pi / 2, "getCosOuterAngle", want = 0},
    {"setOuterAngle", 1, "getOuterAngle", want = 1},
}, function(case)
    check.truthy(rawequal(newSpot[case[1]](newSpot, case[2]), newSpot), case[1] .. " returns the light")
    return kit.round(newSpot[case[3]](newSpot))
end)
check.eq(kit.round(newSpot:getIntensity()), 0.5, "setIntensity")
newSpot:setIntensity(0.1)
check.truthy(newSpot:getIntensity() ~= 0.1 and kit.round(newSpot:getIntensity()) == 0.1, "single precision")
newSpot:setDirection({x = 1, y = 0, z = 0})
check.eq(kit.round(newSpot:getDirection()), {x = 1, y = 0, z = 0}, "setDirection")
local d = cc.DirectionLight:new()
d:setDirection({x = 0, y = 0, z = 1})
check.eq(kit.round(d:getDirection()), {x = 0, y = 0, z = 1}, "a directional light's setDirection")
local parent = cc.Node:create()
parent:setRotation3D({x = 0, y = 90, z = 0})
parent:addChild(d)
check.eq(kit.round(d:getDirection()), {x = 0, y = 0, z = 1}, "getDirection is in the parent's space")
check.truthy(kit.round(d:getDirectionInWorld().z) ~= 1, "getDirectionInWorld turns with the parent")

-- A light in a running scene.
local scene = cc.Scene:create()
scene:addChild(point)
cc.Director:getInstance():replaceScene(scene)
host.tick(2)
check.eq(point:isRunning(), true, "a light on stage")

check.cases("light errors", {
    {cc.SpotLight.create, cc.SpotLight, {x = 0, y = 0, z = 1}, {x = 0, y = 0, z = 0}, white, 0.1, 0.2,
        want = static1("cc.SpotLight:create", 5, 6)},
    {cc.PointLight.create, cc.PointLight, {x = 0, y = 0, z = 0}, white, "far",
        want = invalid("lua_tessera_PointLight_create")},
    {cc.AmbientLight.create, cc.AmbientLight, want = static1("cc.AmbientLight:create", 0, 1)},
    {cc.DirectionLight.new, cc.DirectionLight, 1, want = member("cc.DirectionLight:DirectionLight", 1, 0)},
    {spot.setRange, spot, want = member("cc.SpotLight:setRange", 0, 1)},
    {spot.setInnerAngle, spot, {}, want = invalid("lua_tessera_SpotLight_setInnerAngle")},
    {cc.BaseLight.setIntensity, spot, 1, 2, want = member("cc.BaseLight:setIntensity", 2, 1)},
    {cc.BaseLight.getLightType, cc.Node:create(),
        want = "invalid 'self' in function 'lua_tessera_BaseLight_getLightType': cc.BaseLight expected, got cc.Node"},
}, function(case) return failure(case[1], unpack(case, 2, table.maxn(case))) end)

spot:release()
