-- Edit boxes, tab headers and controls, layout components and margins: the
-- creators' forms tried in order with their texts, colours as the readers take
-- them, the keyboard rows that always fail, objects a member would use never
-- nil, header sizes cut toward zero, and margins as tables.
local check = require "check"
local uitest = require "uitest"
local failure, arity = uitest.failure, uitest.arity

local scene = uitest.scene()
local image = host.png("edit.png", 20, 20, 0, 128, 255, 255)
local sprite = ccui.Scale9Sprite:create(image)
local SIZE = {width = 100, height = 30}

-- Margins.
local parameter = ccui.LayoutParameter:create()
check.eq(parameter:getMargin(), {left = 0, top = 0, right = 0, bottom = 0}, "a fresh margin")
parameter:setMargin({left = 1, top = 2, right = 3, bottom = 4})
parameter:setMargin({left = 5})
check.eq(parameter:getMargin(), {left = 5, top = 0, right = 0, bottom = 0}, "only left: the others are 0")
parameter:setMargin(setmetatable({}, {__index = function(_, key) return key == "bottom" and 7 or "x" end}))
check.eq(parameter:getMargin(), {left = 0, top = 0, right = 0, bottom = 7}, "fields through metamethods; text reads as 0")
parameter:setMargin({left = 1e300, top = -1e300})
check.eq({parameter:getMargin().left, parameter:getMargin().top}, {math.huge, -math.huge}, "numbers beyond a float")
check.cases("margin texts", {
    {{parameter.setMargin, parameter}, want = "'setMargin' function of LayoutParameter has wrong number of arguments: 0, was expecting 1\n"},
    {{parameter.getMargin, parameter, 1}, want = "'getMargin' function of LayoutParameter has wrong number of arguments: 1, was expecting 0\n"},
}, function(case) return uitest.fails(case[1]) end)
check.truthy(not pcall(parameter.setMargin, parameter, 5), "a number is no margin table")

-- Edit box creators, forms in order.
local frame = cc.SpriteFrame:create(image, {x = 0, y = 0, width = 20, height = 20})
cc.SpriteFrameCache:getInstance():addSpriteFrame(frame, "edit-frame")
check.cases("edit box creators", {
    {{SIZE, sprite}, want = "ccui.EditBox"},
    {{SIZE, image}, want = "ccui.EditBox"},
    {{SIZE, "edit-frame", 1}, want = "ccui.EditBox"},
    {{SIZE, sprite, sprite}, want = "ccui.EditBox"},
    {{SIZE, sprite, nil, n = 3}, want = "ccui.EditBox"},
    {{SIZE, image, image}, want = "ccui.EditBox"},
    {{SIZE, sprite, sprite, sprite}, want = "ccui.EditBox"},
    {{SIZE, image, image, image}, want = "ccui.EditBox"},
    {{SIZE, image, image, image, 0}, want = "ccui.EditBox"},
    {{SIZE}, want = "ccui.EditBox:create has wrong number of arguments: 1, was expecting 2"},
    {{SIZE, image, image, image, 0, 0}, want = "ccui.EditBox:create has wrong number of arguments: 6, was expecting 2"},
    -- A nil normal sprite is refused where the other values are sprites.
    {{SIZE, nil, sprite, n = 3}, want = "ccui.EditBox:create has wrong number of arguments: 3, was expecting 2"},
    {{SIZE, nil, sprite, sprite, n = 4}, want = "ccui.EditBox:create has wrong number of arguments: 4, was expecting 2"},
    {{5, image}, want = "ccui.EditBox:create has wrong number of arguments: 2, was expecting 2"},
}, function(case)
    local ok, made = pcall(ccui.EditBox.create, ccui.EditBox, unpack(case[1], 1, case[1].n or #case[1]))
    return ok and tolua.type(made) or tostring(made)
end)

local box = ccui.EditBox:create(SIZE, image)
box:setPosition(480, 320)
scene:addChild(box)
box:setFontColor({r = 10, g = 20, b = 30})
box:setPlaceholderFontColor({r = 1, g = 2, b = 3, a = 4})
check.eq({box:getFontColor(), box:getPlaceholderFontColor()}, {{r = 10, g = 20, b = 30, a = 255}, {r = 1, g = 2, b = 3, a = 4}},
    "a colour without alpha is opaque")
box:setText("hello"):setPlaceHolder("place"):setFont("DejaVu Sans", 18):setMaxLength(8)
check.eq({box:getText(), box:getPlaceHolder(), box:getFontName(), box:getFontSize(), box:getMaxLength()},
    {"hello", "place", "DejaVu Sans", 18, 8}, "texts and fonts")
local fresh = ccui.EditBox:new()
check.eq({fresh:initWithSizeAndTexture(SIZE, 5), fresh:initWithSizeAndBackgroundSprite(SIZE, sprite),
    fresh:initWithSizeAndBackgroundSprite(SIZE, image, 0), fresh:initWithSizeAndBackgroundSprite(SIZE, sprite, nil, nil)},
    {true, true, true, true}, "init forms, a box initialised again")
check.cases("edit box texts", {
    {{box.setFontColor, box, 5}, want = arity("ccui.EditBox:setFontColor", 1, 1)},
    {{box.setPlaceholderFontColor, box}, want = arity("ccui.EditBox:setPlaceholderFontColor", 0, 1)},
    {{box.keyboardDidShow, box, {}}, want = "invalid arguments in function 'lua_tessera_ui_EditBox_keyboardDidShow'"},
    {{box.keyboardWillHide, box, nil, n = 3}, want = "invalid arguments in function 'lua_tessera_ui_EditBox_keyboardWillHide'"},
    {{box.keyboardDidShow, box}, want = arity("ccui.EditBox:keyboardDidShow", 0, 1)},
    {{box.initWithSizeAndBackgroundSprite, box, SIZE, nil, sprite, sprite, n = 6},
        want = arity("ccui.EditBox:initWithSizeAndBackgroundSprite", 4, 4)},
    {{box.initWithSizeAndBackgroundSprite, box, SIZE}, want = arity("ccui.EditBox:initWithSizeAndBackgroundSprite", 1, 4)},
    {{box.initWithSizeAndTexture, box, SIZE}, want = arity("ccui.EditBox:initWithSizeAndTexture", 1, 2)},
    {{box.loadTextures, box, image, image, image, {}}, want = "invalid arguments in function 'lua_tessera_ui_EditBox_loadTextures'"},
    {{box.registerScriptEditBoxHandler, box},
        want = "ccui.EditBox:registerScriptEditBoxHandler function of EditBox  has wrong number of arguments: 0, was expecting 1\n"},
    {{box.unregisterScriptEditBoxHandler, box, 1},
        want = "ccui.EditBox:unregisterScriptEditBoxHandler function of EditBox  has wrong number of arguments: 1, was expecting 0\n"},
}, function(case) return uitest.fails(case[1]) end)
check.eq({box:registerScriptEditBoxHandler(5), box:getScriptEditBoxHandler()}, {nil, 0}, "no function: no handler")

-- Tabs.
local header = ccui.TabHeader:create("one", image, image)
check.eq({tolua.type(header), header:getTitleText(), tolua.type(ccui.TabHeader:create()),
    tolua.type(ccui.TabHeader:create("t", image, image, 0)), tolua.type(ccui.TabHeader:create("t", image, image, image, image, image)),
    failure(ccui.TabHeader.create, ccui.TabHeader, "t", image, image, image, image)},
    {"ccui.TabHeader", "one", "ccui.TabHeader", "ccui.TabHeader", "ccui.TabHeader",
        "ccui.TabHeader:create has wrong number of arguments: 5, was expecting 6"}, "header creators")
header:setTitleText("a\0b")
check.eq(header:getTitleText(), "a\0b", "a title with a zero byte")
local control = ccui.TabControl:create()
control:setContentSize({width = 300, height = 200})
control:setPosition(480, 320)
scene:addChild(control)
local second = ccui.TabHeader:create("two", image, image)
control:insertTab(0, header, ccui.Layout:create())
control:insertTab(1, second, ccui.Layout:create())
control:setSelectTab(second)
local bySecond = control:getSelectedTabIndex()
control:setSelectTab(0)
check.eq({control:getTabCount(), bySecond, control:getSelectedTabIndex(), control:indexOfTabHeader(second),
    control:indexOfTabHeader(nil), tolua.type(control:getTabHeader(1)), tolua.type(control:getTabContainer(0))},
    {2, 1, 0, 1, -1, "ccui.TabHeader", "ccui.Layout"}, "tabs by header and by index")
control:setSelectTab(nil)
check.eq(control:getSelectedTabIndex(), -1, "a nil header deselects")
check.eq({control:setTabChangedEventListener(function() end) == control, control:setTabChangedEventListener(5) == control},
    {true, true}, "the listener row returns its control")
local sizes = {}
for _, case in ipairs({{10.7, 10}, {-3.9, -3}, {0 / 0, 0}, {1e30, 2147483647}, {-1e30, -2147483648}}) do
    control:setHeaderWidth(case[1])
    control:setHeaderHeight(case[1])
    sizes[#sizes + 1] = {control:getHeaderWidth(), control:getHeaderHeight()}
end
check.eq(sizes, {{10, 10}, {-3, -3}, {0, 0}, {2 ^ 31, 2147483647}, {-2147483648, -2147483648}},
    "header sizes cut toward zero and saturated (the width comes back as a float)")
control:setHeaderWidth(50)
control:setHeaderHeight(20)
check.cases("tab texts", {
    {{control.setSelectTab, control, "x"}, want = arity("ccui.TabControl:setSelectTab", 1, 1)},
    {{control.setSelectTab, control}, want = arity("ccui.TabControl:setSelectTab", 0, 1)},
    {{control.setTabChangedEventListener, control}, want = arity("ccui.TabControl:setTabChangedEventListener", 0, 1)},
    {{control.insertTab, control, 0, nil, ccui.Layout:create(), n = 5}, want = "invalid arguments in function 'lua_tessera_ui_TabControl_insertTab'"},
    {{control.insertTab, control, 0, header, nil, n = 5}, want = "invalid arguments in function 'lua_tessera_ui_TabControl_insertTab'"},
    {{control.insertTab, control, {}, header, ccui.Layout:create()}, want = "invalid arguments in function 'lua_tessera_ui_TabControl_insertTab'"},
    {{ccui.TabControl.create, ccui.TabControl, 1}, want = "ccui.TabControl:create has wrong number of arguments: 1, was expecting 0\n "},
}, function(case) return uitest.fails(case[1]) end)
check.eq(control:getTabCount(), 2, "refused inserts add nothing")
host.tick(1)

-- Layout components.
local node = cc.Node:create()
scene:addChild(node)
local component = ccui.LayoutComponent:bindLayoutComponent(node)
check.eq({tolua.type(component), ccui.LayoutComponent:bindLayoutComponent(node) == component,
    tolua.type(ccui.LayoutComponent:create()), tolua.type(ccui.LayoutComponent:new())},
    {"ccui.LayoutComponent", true, "ccui.LayoutComponent", "ccui.LayoutComponent"}, "components")
component:setLeftMargin(3):setHorizontalEdge(1):setPercentWidth(0.5)
check.eq({component:getLeftMargin(), component:getHorizontalEdge(), component:getPercentWidth()}, {3, 1, 0.5}, "settings")
check.cases("component texts", {
    {{ccui.LayoutComponent.create, ccui.LayoutComponent, 1},
        want = "ccui.LayoutComponent:create has wrong number of arguments: 1, was expecting 0\n "},
    {{ccui.LayoutComponent.bindLayoutComponent, ccui.LayoutComponent, nil, n = 3},
        want = "invalid arguments in function 'lua_tessera_ui_LayoutComponent_bindLayoutComponent'"},
    {{ccui.LayoutComponent.bindLayoutComponent, ccui.LayoutComponent, {}},
        want = "invalid arguments in function 'lua_tessera_ui_LayoutComponent_bindLayoutComponent'"},
}, function(case) return uitest.fails(case[1]) end)
host.tick(1)
scene:removeAllChildren()
host.drain()
