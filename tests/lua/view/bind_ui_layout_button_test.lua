-- "ccui.Layout" and "ccui.Button": the forms picked by count and type with their
-- texts, defaults, narrowed bytes, the file descriptions scripts read back, and
-- what a layout with a button draws, pressed and not.
local check = require "check"
local uitest = require "uitest"
local failure, arity = uitest.failure, uitest.arity

local director = cc.Director:getInstance()
director:setClearColor({r = 0, g = 0, b = 0, a = 1})
director:setDirtyDrawEnable(false)
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)

local normal = host.png("button-normal.png", 40, 40, 0, 255, 0, 255)
local pressed = host.png("button-pressed.png", 40, 40, 0, 0, 255, 255)
cc.SpriteFrameCache:getInstance():addSpriteFrame(cc.SpriteFrame:create(pressed, {x = 0, y = 0, width = 40, height = 40}),
    "pressed-frame")

-- Texts of the rows that depart from the plain rule.
local button = ccui.Button:create()
local layout = ccui.Layout:create()
check.cases("forms and texts", {
    {{ccui.Button.create, ccui.Button, {}}, want = "ccui.Button:create has wrong number of arguments: 1, was expecting 0"},
    {{ccui.Button.create, ccui.Button, "a", "b", "c", 0, 1},
        want = "ccui.Button:create has wrong number of arguments: 5, was expecting 0"},
    {{ccui.Button.create}, want = "ccui.Button:create has wrong number of arguments: -1, was expecting 0"},
    {{button.init, button, "a", "b", "c", 0, 1}, want = arity("ccui.Button:init", 5, 1)},
    {{button.loadTextures, button, "a"}, want = arity("ccui.Button:loadTextures", 1, 2)},
    {{button.loadTextureNormal, button, "a", {}},
        want = "invalid arguments in function 'lua_tessera_ui_Button_loadTextureNormal'"},
    {{button.setTitleAlignment, button, "x"}, want = arity("ccui.Button:setTitleAlignment", 1, 1)},
    {{button.setTitleAlignment, button, 1, 1, 1}, want = arity("ccui.Button:setTitleAlignment", 3, 1)},
    {{layout.setBackGroundColor, layout, 5}, want = arity("ccui.Layout:setBackGroundColor", 1, 1)},
    {{layout.setBackGroundColor, layout}, want = arity("ccui.Layout:setBackGroundColor", 0, 1)},
    {{layout.setBackGroundImage, layout}, want = arity("ccui.Layout:setBackGroundImage", 0, 1)},
    {{ccui.Layout.createInstance, ccui.Layout, 1},
        want = "ccui.Layout:createInstance has wrong number of arguments: 1, was expecting 0\n "},
    {{ccui.Layout.new, ccui.Layout, 1}, want = arity("ccui.Layout:Layout", 1, 0)},
    {{ccui.Button.new, ccui.Button, 1}, want = arity("ccui.Button:Button", 1, 0)},
}, function(case) return uitest.fails(case[1]) end)

-- Defaults, narrowing and what scripts read back.
button:loadTextureNormal(normal)
button:loadTexturePressed("pressed-frame", 1)
check.eq({button:getNormalFile(), button:getPressedFile(), button:getDisabledFile()},
    {{type = 0, file = normal, plist = ""}, {type = 1, file = "pressed-frame", plist = ""}, {type = 0, file = "", plist = ""}},
    "kind 0 by default, 1 for a frame; file descriptions as tables")
check.eq({button:getNormalTextureSize(), tolua.type(button:getRendererNormal()), tolua.type(button:getTitleRenderer())},
    {{width = 40, height = 40}, "ccui.Scale9Sprite", "nil"}, "the normal image's size; the state renderers")
local fresh = ccui.Button:new()
check.eq({fresh:init(normal), fresh:getNormalFile(), fresh:getPressedFile().file}, {true, {type = 0, file = normal,
    plist = ""}, ""}, "init with one name: empty pressed and disabled names")
local made = ccui.Button:create(normal, pressed)
check.eq({tolua.type(made), made:getPressedFile().file, made:getDisabledFile().file}, {"ccui.Button", pressed, ""},
    "create with names")
button:setTitleText("Go"):setTitleFontSize(20):setTitleFontName("DejaVu Sans")
check.eq({button:getTitleText(), button:getTitleFontSize(), button:getTitleFontName(), tolua.type(button:getTitleLabel()),
    button:getTitleLabel() == button:getTitleRenderer()}, {"Go", 20, "DejaVu Sans", "cc.Label", true}, "the title")

layout:setBackGroundColor({r = 255})
check.eq({layout:getBackGroundColor(), layout:getBackGroundColorType()}, {{r = 255, g = 0, b = 0}, 0},
    "one colour table: the solid colour, a missing field 0")
layout:setBackGroundColor({r = 1, g = 2, b = 3}, {r = 4, g = 5, b = 6})
check.eq({layout:getBackGroundStartColor(), layout:getBackGroundEndColor()}, {{r = 1, g = 2, b = 3}, {r = 4, g = 5, b = 6}},
    "two tables: the gradient")
check.cases("opacities as bytes", {{256, want = 0}, {300, want = 44}, {255, want = 255}, {-1, want = 255}},
    function(case)
        layout:setBackGroundColorOpacity(case[1])
        return layout:getBackGroundColorOpacity()
    end)
layout:setBackGroundImageOpacity(300)
layout:setBackGroundImage(normal)
check.eq({layout:getBackGroundImageOpacity(), layout:getRenderFile(), layout:getBackGroundImageTextureSize()},
    {44, {type = 0, file = normal, plist = ""}, {width = 40, height = 40}}, "the background image")
layout:removeBackGroundImage()
check.eq(layout:getRenderFile(), {type = 0, file = "", plist = ""}, "no background image")

-- A layout with a solid red background holding a button: red beside it, the
-- normal image on it, the pressed image while a touch holds it.
local panel = ccui.Layout:create()
panel:setContentSize({width = 400, height = 300})
panel:setPosition(280, 170)
panel:setBackGroundColorType(1)
panel:setBackGroundColor({r = 255, g = 0, b = 0})
local press = ccui.Button:create(normal, pressed)
press:setPosition(200, 150)
panel:addChild(press)
scene:addChild(panel)
host.tick(2)
check.eq({{host.pixel(300, 200)}, {host.pixel(480, 320)}, {host.pixel(100, 100)}},
    {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 255}}, "the background, the normal image, outside the layout")
host.touch("began", {1, 480, 320})
host.tick(1)
check.eq({{host.pixel(480, 320)}, press:isHighlighted()}, {{0, 0, 255, 255}, true}, "pressed")
host.touch("ended", {1, 480, 320})
host.tick(1)
check.eq({{host.pixel(480, 320)}, press:isHighlighted()}, {{0, 255, 0, 255}, false}, "released")

scene:removeAllChildren()
host.tick(1)
