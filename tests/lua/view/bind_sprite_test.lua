-- "cc.Sprite", "cc.ProgressTimer" and "cc.ProtectedNode": forms picked by
-- count and type, the engine values scripts read back, the pointers a script
-- cannot make a node keep, and the error texts.
local check = require "check"

local failure = check.failure

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)
local function keep(node)
    scene:addChild(node)
    return node
end
local file = host.png("sprite.png", 16, 8, 0, 0, 255, 255)
local texture = cc.AtlasNode:create(file, 16, 8, 1):getTexture()

-- Creation.
local whole = keep(cc.Sprite:createWithTexture(texture))
check.eq({tolua.type(whole), whole:getTextureRect(), whole:isTextureRectRotated()},
    {"cc.Sprite", {x = 0, y = 0, width = 16, height = 8}, false}, "the whole texture")
local part = keep(cc.Sprite:createWithTexture(texture, {x = 2, y = 1, width = 4, height = 4}))
check.eq({part:getTextureRect(), part:isTextureRectRotated()}, {{x = 2, y = 1, width = 4, height = 4}, false},
    "a rectangle, not rotated")
check.eq(keep(cc.Sprite:createWithTexture(texture, {width = 4, height = 4}, true)):isTextureRectRotated(), true, "rotated")
check.cases("creators give nil when the engine has no sprite", {
    {function() return cc.Sprite:createWithSpriteFrameName("missing") end},
    {function() return cc.Sprite:createWithSpriteFrame(nil) end},
}, function(case) return case[1]() end)
local fromFile = keep(cc.Sprite:new())
check.eq(fromFile:initWithFile(file), true, "initWithFile")
check.eq({fromFile:getResourceName(), fromFile:getTextureRect().width}, {file, 16}, "its resource and rectangle")
check.eq(fromFile:initWithFile(file, {x = 0, y = 0, width = 3, height = 3}), true, "with a rectangle")
check.eq(fromFile:initWithFile("missing.png"), false, "a missing file")
check.eq(fromFile:initWithSpriteFrameName("missing"), false, "a missing frame")
check.eq(fromFile:initWithSpriteFrame(nil), false, "no frame")
local inits = keep(cc.Sprite:new())
check.cases("initWithTexture forms", {
    {{texture}, want = {true, 16, false}},
    {{texture, {width = 5, height = 5}}, want = {true, 5, false}},
    {{texture, {width = 6, height = 6}, true}, want = {true, 6, true}},
}, function(case)
    local ok = inits:initWithTexture(unpack(case[1]))
    return {ok, inits:getTextureRect().width, inits:isTextureRectRotated()}
end)

-- Forms by type and their errors.
check.cases("overloads pick their form by type", {
    {{whole.setTexture, whole, texture}, want = "(no error)"},
    {{whole.setTexture, whole, file}, want = "(no error)"},
    {{whole.setTexture, whole, {}}, want = "cc.Sprite:setTexture has wrong number of arguments: 1, was expecting 1 \n"},
    {{whole.setSpriteFrame, whole, {}}, want = "cc.Sprite:setSpriteFrame has wrong number of arguments: 1, was expecting 1 \n"},
    {{whole.setTextureRect, whole, {}, true},
        want = "cc.Sprite:setTextureRect has wrong number of arguments: 2, was expecting 1 \n"},
    {{inits.initWithTexture, inits, texture, {}, true, 1},
        want = "cc.Sprite:initWithTexture has wrong number of arguments: 4, was expecting 3 \n"},
    {{inits.initWithFile, inits, {}}, want = "cc.Sprite:initWithFile has wrong number of arguments: 1, was expecting 1 \n"},
    {{cc.Sprite.createWithTexture, cc.Sprite, {}},
        want = "cc.Sprite:createWithTexture has wrong number of arguments: 1, was expecting 1"},
    {{cc.Sprite.createWithSpriteFrameName, cc.Sprite},
        want = "cc.Sprite:createWithSpriteFrameName has wrong number of arguments: 0, was expecting 1\n "},
    {{cc.Sprite.new, cc.Sprite, 1}, want = "cc.Sprite:Sprite has wrong number of arguments: 1, was expecting 0 \n"},
    {{whole.setFlippedX, whole, "yes"}, want = "invalid arguments in function 'lua_tessera_Sprite_setFlippedX'"},
}, function(case) return failure(unpack(case[1])) end)
check.truthy(rawequal(whole:getTexture(), texture), "setTexture with a file name of the same image")
check.eq(host.capture(function() whole:setSpriteFrame("missing") end) ~= "", true, "a missing frame name is logged")

-- Values.
whole:setFlippedX(true):setFlippedY(true)
check.eq({whole:isFlippedX(), whole:isFlippedY()}, {true, true}, "flips")
whole:setTextureRect({x = 1, y = 1, width = 8, height = 4}, false, {width = 10, height = 6})
check.eq(whole:getTextureRect(), {x = 1, y = 1, width = 8, height = 4}, "setTextureRect with an untrimmed size")
check.eq(whole:getOffsetPosition(), {x = 1, y = 1}, "the offset of the trimmed rectangle")
whole:setCenterRectNormalized({x = 0.25, y = 0.25, width = 0.5, height = 0.5})
check.eq(whole:getCenterRectNormalized(), {x = 0.25, y = 0.25, width = 0.5, height = 0.5}, "normalised centre")
whole:setStretchEnabled(false):setBlendFunc({src = 770}):setDirty(true):setVertexRect({width = 8, height = 4})
check.eq({whole:isStretchEnabled(), whole:getBlendFunc(), whole:isDirty()}, {false, {src = 770, dst = 0}, true}, "settings")
check.eq({whole:getBatchNode(), whole:getTextureAtlas(), whole:getAtlasIndex()}, {nil, nil, -1}, "not batched")

-- Frames: the sprite shows the frame it is given, or makes one of its rectangle.
local own = whole:getSpriteFrame()
check.eq({tolua.type(own), own:getRect(), whole:isFrameDisplayed(own)},
    {"cc.SpriteFrame", {x = 0, y = 0, width = 8, height = 4}, true}, "the frame of the vertex rectangle set above")
local frame = cc.SpriteFrame:createWithTexture(texture, {x = 4, y = 2, width = 6, height = 5})
local framed = keep(cc.Sprite:createWithSpriteFrame(frame))
check.eq({framed:getTextureRect(), framed:isFrameDisplayed(frame), rawequal(framed:getTexture(), texture)},
    {{x = 4, y = 2, width = 6, height = 5}, true, true}, "createWithSpriteFrame")
check.eq({whole:setSpriteFrame(frame):getTextureRect(), whole:isFrameDisplayed(frame)},
    {{x = 4, y = 2, width = 6, height = 5}, true}, "setSpriteFrame with a frame")
check.eq({inits:initWithSpriteFrame(frame), inits:getTextureRect().height}, {true, 5}, "initWithSpriteFrame")
check.eq(whole:isFrameDisplayed(nil), false, "no frame")
whole:setDisplayFrameWithAnimationName("missing", -1)
check.eq(whole:getResourceType() >= 0, true, "a resource type")

-- A sprite keeps its batch node and atlas only as the batch node sets them.
check.eq(host.capture(function() part:setBatchNode(nil) end):find("ignored", 1, true), nil,
    "restating no batch node does nothing")
local log = host.capture(function() part:setTextureAtlas(nil) end)
check.eq(part:getTextureAtlas(), nil, "setTextureAtlas takes nil only")
check.eq(failure(part.setTextureAtlas, part, part), "invalid arguments in function 'lua_tessera_Sprite_setTextureAtlas'",
    "no atlas object")
part:setAtlasIndex(2 ^ 40):updateTransform()
check.eq(part:getAtlasIndex(), 2 ^ 40, "an atlas index is stored")
host.tick(1)

-- Progress timer.
local timer = keep(cc.ProgressTimer:new())
check.eq({timer:getSprite(), timer:getPercentage()}, {nil, 0}, "new: no sprite")
check.eq(timer:initWithSprite(cc.Sprite:createWithTexture(texture)), true, "initWithSprite")
check.eq({timer:getType(), timer:getMidpoint(), timer:getBarChangeRate(), timer:isReverseDirection()},
    {0, {x = 0.5, y = 0.5}, {x = 1, y = 1}, false}, "radial, centred")
check.cases("percentages and types pass unchanged", {
    {"Percentage", 42.5}, {"Percentage", -10, 0}, {"Percentage", 1e6, 100}, {"Type", 1}, {"Type", 7}, {"Type", -3},
    {"Midpoint", {x = 0, y = 1}}, {"BarChangeRate", {x = 0, y = 1}},
}, function(case)
    timer["set" .. case[1]](timer, case[2])
    host.tick(1)
    case.want = case[3] or case[2]
    return timer["get" .. case[1]](timer)
end)
timer:setType(1):setReverseDirection(true):setPercentage(50)
host.tick(1)
check.eq(timer:isReverseDirection(), true, "reverse")
local sprite = cc.Sprite:createWithTexture(texture)
timer:setSprite(sprite)
check.truthy(rawequal(timer:getSprite(), sprite), "setSprite")
check.truthy(host.capture(function() timer:setSprite(nil) end):find("needs a sprite", 1, true), "setSprite(nil) is refused")
check.truthy(rawequal(timer:getSprite(), sprite), "the sprite stays")
check.eq(tolua.type(keep(cc.ProgressTimer:create(sprite))), "cc.ProgressTimer", "create")
check.eq(failure(cc.ProgressTimer.create, cc.ProgressTimer), "cc.ProgressTimer:create has wrong number of arguments: 0, was expecting 1\n ",
    "create's error")

-- Protected children.
local protected = keep(cc.ProtectedNode:create())
local a, b, c = cc.Node:create(), cc.Node:create(), cc.Node:create()
protected:addProtectedChild(a):addProtectedChild(b, 2):addProtectedChild(c, 3, 7)
check.eq({protected:getChildrenCount(), rawequal(protected:getProtectedChildByTag(7), c), protected:getProtectedChildByTag(9)},
    {0, true, nil}, "protected children are not children")
check.eq({c:getLocalZOrder(), c:getTag(), b:getLocalZOrder()}, {3, 7, 2}, "z-order and tag")
check.cases("addProtectedChild refuses nil", {{1}, {2}, {3}}, function(case)
    case.want = true
    return host.capture(function() protected:addProtectedChild(unpack({nil, 1, 2}, 1, case[1])) end)
        :find("child must not be null", 1, true) ~= nil
end)
check.eq(failure(protected.addProtectedChild, protected, a, 1, 2, 3),
    "cc.ProtectedNode:addProtectedChild has wrong number of arguments: 4, was expecting 3 \n", "four arguments")
protected:reorderProtectedChild(a, 9):sortAllProtectedChildren():disableCascadeColor():disableCascadeOpacity()
check.eq(a:getLocalZOrder(), 9, "reorderProtectedChild")
c:retain()
protected:removeProtectedChildByTag(7)
check.eq({c:getParent(), c:isRunning()}, {nil, false}, "removed and cleaned up by default")
c:release()
b:retain()
protected:removeProtectedChild(b)
check.eq(b:getParent(), nil, "removeProtectedChild")
b:release()
protected:removeAllProtectedChildrenWithCleanup(true):addProtectedChild(cc.Node:create()):removeAllProtectedChildren()
check.eq(protected:getProtectedChildByTag(-1), nil, "all removed")
host.tick(1)
