-- Box layouts and nine-slice sprites: the creators' forms tried in order with
-- their texts, the sprite's own entries taking precedence over the sprite
-- class's, nil objects refused where a member would use them, and insets from
-- scripts kept finite.
local check = require "check"
local uitest = require "uitest"
local failure, arity = uitest.failure, uitest.arity

local scene = uitest.scene()

local image = host.png("nine.png", 30, 30, 0, 128, 255, 255)
local frame = cc.SpriteFrame:create(image, {x = 0, y = 0, width = 30, height = 30})
cc.SpriteFrameCache:getInstance():addSpriteFrame(frame, "nine-frame")

-- Boxes.
check.eq(failure(ccui.HBox.create, ccui.HBox, 5), "ccui.HBox:create has wrong number of arguments: 1, was expecting 0",
    "a number is no size")
for _, name in ipairs({"HBox", "VBox", "RelativeBox"}) do
    local class = ccui[name]
    local made = class:new()
    check.eq({tolua.type(class:create()), class:create({width = 40, height = 20}):getContentSize(), made:initWithSize({width = 8}),
        made:getContentSize(), failure(made.initWithSize, made, 5)},
        {"ccui." .. name, {width = 40, height = 20}, true, {width = 8, height = 0},
            "invalid arguments in function 'lua_tessera_ui_" .. name .. "_initWithSize'"}, name)
end

-- Nine-slice sprites: forms and texts.
local sprite = ccui.Scale9Sprite:create(image)
local rect = {x = 0, y = 0, width = 30, height = 30}
local insets = {x = 10, y = 10, width = 10, height = 10}
check.cases("creators", {
    {{image}, want = {"ccui.Scale9Sprite", {x = 10, y = 10, width = 10, height = 10}}},
    {{insets, image}, want = {"ccui.Scale9Sprite", insets}},
    {{image, {x = 0, y = 0, width = 15, height = 15}}, want = {"ccui.Scale9Sprite", {x = 5, y = 5, width = 5, height = 5}}},
    {{image, rect, {x = 2, y = 2, width = 4, height = 4}}, want = {"ccui.Scale9Sprite", {x = 2, y = 2, width = 4, height = 4}}},
}, function(case)
    local made = ccui.Scale9Sprite:create(unpack(case[1]))
    return {tolua.type(made), made:getCapInsets()}
end)
check.cases("forms and texts", {
    {{ccui.Scale9Sprite.create, ccui.Scale9Sprite, {}, {}},
        want = "ccui.Scale9Sprite:create has wrong number of arguments: 2, was expecting 1"},
    {{ccui.Scale9Sprite.create, ccui.Scale9Sprite, 1, 2, 3, 4},
        want = "ccui.Scale9Sprite:create has wrong number of arguments: 4, was expecting 1"},
    {{ccui.Scale9Sprite.createWithSpriteFrame, ccui.Scale9Sprite, nil, n = 3},
        want = "ccui.Scale9Sprite:createWithSpriteFrame has wrong number of arguments: 1, was expecting 1"},
    {{ccui.Scale9Sprite.createWithSpriteFrameName, ccui.Scale9Sprite},
        want = "ccui.Scale9Sprite:createWithSpriteFrameName has wrong number of arguments: 0, was expecting 1"},
    {{sprite.init, sprite, sprite, rect, false, rect, rect}, want = arity("ccui.Scale9Sprite:init", 5, 6)},
    {{sprite.init, sprite, sprite, rect, 1, rect}, want = arity("ccui.Scale9Sprite:init", 4, 6)},
    {{sprite.init, sprite, nil, rect, rect}, want = arity("ccui.Scale9Sprite:init", 3, 6)},
    {{sprite.updateWithSprite, sprite, sprite, rect, false}, want = arity("ccui.Scale9Sprite:updateWithSprite", 3, 4)},
    {{sprite.updateWithSprite, sprite, nil, rect, false, rect}, want = arity("ccui.Scale9Sprite:updateWithSprite", 4, 4)},
    {{sprite.setSpriteFrame, sprite, frame}, want = arity("ccui.Scale9Sprite:setSpriteFrame", 1, 2)},
    {{sprite.initWithFile, sprite, image}, want = arity("ccui.Scale9Sprite:initWithFile", 1, 3)},
    {{sprite.initWithSpriteFrame, sprite, frame}, want = arity("ccui.Scale9Sprite:initWithSpriteFrame", 1, 2)},
    {{sprite.initWithSpriteFrameName, sprite, "nine-frame"}, want = arity("ccui.Scale9Sprite:initWithSpriteFrameName", 1, 2)},
    {{sprite.setInsetLeft, sprite, {}}, want = "invalid arguments in function 'lua_tessera_ui_Scale9Sprite_setInsetLeft'"},
    -- Objects a member would use are never nil.
    {{sprite.copyTo, sprite, nil, n = 3}, want = "invalid arguments in function 'lua_tessera_ui_Scale9Sprite_copyTo'"},
    {{sprite.setSpriteFrame, sprite, nil, rect}, want = "invalid arguments in function 'lua_tessera_ui_Scale9Sprite_setSpriteFrame'"},
    {{sprite.initWithSpriteFrame, sprite, nil, rect},
        want = "invalid arguments in function 'lua_tessera_ui_Scale9Sprite_initWithSpriteFrame'"},
    {{ccui.Scale9Sprite.new, ccui.Scale9Sprite, 1}, want = arity("ccui.Scale9Sprite:Scale9Sprite", 1, 0)},
}, function(case) return uitest.fails(case[1]) end)

-- Results.
check.eq({sprite:getSprite() == sprite, sprite:resetRender() == sprite, tolua.type(sprite:getSprite())},
    {true, true, "ccui.Scale9Sprite"}, "getSprite answers the sprite itself; resetRender only returns it")
local resized = sprite:resizableSpriteWithCapInsets({x = 1, y = 1, width = 2, height = 2})
check.eq({tolua.type(resized), resized ~= sprite, resized:getCapInsets(), resized:getOriginalSize()},
    {"ccui.Scale9Sprite", true, {x = 1, y = 1, width = 2, height = 2}, {width = 30, height = 30}},
    "a new resizable sprite")
local size = sprite:getPreferredSize()
size.width = 999
check.eq({sprite:getPreferredSize(), sprite:setPreferredSize({width = 60, height = 40}):getContentSize()},
    {{width = 30, height = 30}, {width = 60, height = 40}}, "tables are copies; the preferred size is the content size")
local target = ccui.Scale9Sprite:new()
sprite:copyTo(target)
check.eq({target:getOriginalSize(), target:getCapInsets()}, {{width = 30, height = 30}, sprite:getCapInsets()},
    "copyTo a sprite made by new")
check.eq({ccui.Scale9Sprite:createWithSpriteFrame(frame):getOriginalSize(),
    ccui.Scale9Sprite:createWithSpriteFrameName("nine-frame", insets):getCapInsets(),
    sprite:init(ccui.Scale9Sprite:create(image), rect, false, {x = 0, y = 0}, {width = 30, height = 30}, insets),
    sprite:updateWithSprite(sprite, rect, false, insets)}, {{width = 30, height = 30}, insets, true, true},
    "frames and sprites")

-- Insets from scripts stay finite.
sprite:setScale9Enabled(true)
sprite:setRenderingType(1)
check.cases("insets", {
    {"setInsetLeft", 0 / 0, "getInsetLeft", want = 0},
    {"setInsetTop", 1 / 0, "getInsetTop", want = 0},
    {"setInsetRight", 4, "getInsetRight", want = 4},
    {"setInsetBottom", -1 / 0, "getInsetBottom", want = 0},
}, function(case)
    sprite[case[1]](sprite, case[2])
    local value = sprite[case[3]](sprite)
    return value == value and value or "NaN"
end)
sprite:setCapInsets({x = 0 / 0, y = 0 / 0, width = 0 / 0, height = 0 / 0})
local caps = sprite:getCapInsets()
check.eq({caps.x == caps.x, caps.width == caps.width, sprite:getState(), sprite:setState(9):getState()},
    {true, true, 0, 0}, "NaN insets; an unknown state is refused")
scene:addChild(sprite)
host.tick(1)
scene:removeAllChildren()
host.tick(1)
