-- The "ccui" table after start-up, and the widget base with its layout
-- parameters: the classes and their bases, the entries of each class, the
-- type a script receives for an object declared as a base class, and the rows
-- of Widget and the layout parameters that differ from the plain rule.
local check = require "check"
local uitest = require "uitest"
local failure, arity = uitest.failure, uitest.arity

local registry = debug.getregistry()
local scene = uitest.scene()

-- Classes, their bases and their entries ("new" included): the generated ones, and those the
-- ui patches add (Widget's two listener setters, the view's listener functions).
local function entries(class)
    local n = 0
    for key, value in pairs(class) do
        if type(key) == "string" and type(value) == "function" and not key:find("^[_.]") then n = n + 1 end
    end
    return n
end
local classes = {
    {"Widget", "cc.ProtectedNode", 68 + 2}, {"TextBMFont", "ccui.Widget", 9}, {"TextField", "ccui.Widget", 48},
    {"ScrollView", "ccui.Layout", 65 + 1}, {"ListView", "ccui.ScrollView", 51 + 3}, {"PageView", "ccui.ListView", 33},
    {"Helper", "tolua_commonclass", 8}, {"Layout", "ccui.Widget", 37}, {"RelativeBox", "ccui.Layout", 3},
    {"AbstractCheckButton", "ccui.Widget", 21}, {"CheckBox", "ccui.AbstractCheckButton", 4},
    {"TextAtlas", "ccui.Widget", 9}, {"LoadingBar", "ccui.Widget", 13}, {"Scale9Sprite", "cc.Sprite", 33},
    {"Slider", "ccui.Widget", 32}, {"VBox", "ccui.Layout", 3}, {"RadioButtonGroup", "ccui.Widget", 13},
    {"Button", "ccui.Widget", 43}, {"LayoutParameter", "cc.Ref", 6 + 2}, {"LinearLayoutParameter", "ccui.LayoutParameter", 4},
    {"RadioButton", "ccui.AbstractCheckButton", 4}, {"ImageView", "ccui.Widget", 13}, {"HBox", "ccui.Layout", 3},
    {"Text", "ccui.Widget", 38}, {"RelativeLayoutParameter", "ccui.LayoutParameter", 8},
    {"RichElement", "cc.Ref", 6}, {"RichElementText", "ccui.RichElement", 3}, {"RichElementImage", "ccui.RichElement", 5},
    {"RichElementCustomNode", "ccui.RichElement", 3}, {"RichElementNewLine", "ccui.RichElement", 2},
    {"RichText", "ccui.Widget", 51 + 1}, {"EditBox", "ccui.Widget", 51}, {"LayoutComponent", "cc.Component", 52},
    {"TabHeader", "ccui.AbstractCheckButton", 11}, {"TabControl", "ccui.Widget", 20},
}
local noNew = {AbstractCheckButton = true, Helper = true, TabHeader = true, TabControl = true}
for _, c in ipairs(classes) do
    local class = ccui[c[1]]
    local luaType = "ccui." .. c[1]
    check.eq({registry[luaType] == class, registry[getmetatable(class)], entries(class), rawget(class, "new") ~= nil},
        {true, c[2], c[3], not noNew[c[1]]}, luaType .. ": class, base, entries, new")
end

-- Objects arrive under their own registered class, the same value each time.
local button = ccui.Button:create()
local layout = ccui.Layout:create()
layout:addChild(button)
check.eq({tolua.type(button:clone()), tolua.type(layout:getChildren()[1]), layout:getChildren()[1] == button,
    tolua.type(ccui.Button:createInstance()), tolua.type(ccui.Layout:createInstance()),
    tolua.type(ccui.RadioButton:createInstance()), tolua.type(button:getVirtualRenderer())},
    {"ccui.Button", "ccui.Button", true, "ccui.Button", "ccui.Layout", "ccui.RadioButton", "ccui.Scale9Sprite"},
    "a button declared a widget or a node, createInstance and the button's renderer")
check.eq({button:setVisible(false) == button, button:setOpacity(10):getOpacity(), ccui.Widget.enableDpadNavigation(
    ccui.Widget, false) == ccui.Widget}, {true, 10, true}, "calls without a result chain; a static one returns its class")

-- new runs the constructor alone; create initialises.
local made, created = ccui.Widget:new(), ccui.Widget:create()
made:retain()
created:retain()
check.eq({made:getAnchorPoint(), made:isIgnoreContentAdaptWithSize(), created:getAnchorPoint(),
    created:isIgnoreContentAdaptWithSize()}, {{x = 0, y = 0}, false, {x = 0.5, y = 0.5}, true}, "new against create")

-- Layout parameters.
local linear = ccui.LinearLayoutParameter:new()
check.eq({linear:getLayoutType(), linear:getGravity(), ccui.RelativeLayoutParameter:new():getLayoutType(),
    ccui.LayoutParameter:create():getLayoutType()}, {1, 0, 2, 0}, "a linear parameter from new: linear, no gravity")
local relative = ccui.RelativeLayoutParameter:create()
relative:setAlign(99):setRelativeName("me"):setRelativeToWidgetName("you")
local copy = ccui.RelativeLayoutParameter:create()
copy:copyProperties(relative)
check.eq({relative:getAlign(), tolua.type(relative:clone()), relative:clone():getRelativeName(),
    tolua.type(relative:createCloneInstance()), copy:getRelativeToWidgetName(), copy:getAlign()},
    {99, "ccui.RelativeLayoutParameter", "me", "ccui.RelativeLayoutParameter", "you", 99},
    "values pass unchanged; clones and copies as their own class")
created:setLayoutParameter(linear)
check.eq({tolua.type(created:getLayoutParameter()), created:getLayoutParameter() == linear}, {"ccui.LinearLayoutParameter", true},
    "a widget's parameter")
local log = host.capture(function() created:setLayoutParameter(nil) end)
check.eq({log, created:getLayoutParameter() == linear},
    {"Warning: ccui.Widget:setLayoutParameter argument 2 is invalid native object(nullptr)\n", true},
    "nil passes as no parameter, which the widget ignores")

-- Rows and their texts.
local touch = cc.Touch:new()
local dead = ccui.Widget:create()
dead:retain()
dead:release()
host.drain()
check.cases("Widget rows", {
    {{created.updateSizeAndPosition, created, 5}, want = arity("ccui.Widget:updateSizeAndPosition", 1, 0)},
    {{created.updateSizeAndPosition, created, {}, {}}, want = arity("ccui.Widget:updateSizeAndPosition", 2, 0)},
    {{created.setSizePercent, created, "x"}, want = "invalid arguments in function 'lua_tessera_ui_Widget_setSizePercent'"},
    {{created.hitTest, created, {x = 0, y = 0}, nil, nil, n = 5}, want = arity("ccui.Widget:hitTest", 3, 1)},
    {{ccui.Widget.create, ccui.Widget, 1}, want = "ccui.Widget:create has wrong number of arguments: 1, was expecting 0\n "},
    {{ccui.Widget.new, ccui.Widget, 1}, want = arity("ccui.Widget:Widget", 1, 0)},
    -- Members that read an object argument refuse nil and gone ones.
    {{created.copyProperties, created, nil, n = 3}, want = "invalid arguments in function 'lua_tessera_ui_Widget_copyProperties'"},
    {{created.copyProperties, created, dead}, want = "invalid arguments in function 'lua_tessera_ui_Widget_copyProperties'"},
    {{linear.copyProperties, linear, nil, n = 3}, want = "invalid arguments in function 'lua_tessera_ui_LayoutParameter_copyProperties'"},
    {{created.interceptTouchEvent, created, 0, nil, touch},
        want = "invalid arguments in function 'lua_tessera_ui_Widget_interceptTouchEvent'"},
    {{created.propagateTouchEvent, created, 0, button, nil, n = 5},
        want = "invalid arguments in function 'lua_tessera_ui_Widget_propagateTouchEvent'"},
    {{linear.setGravity, linear, 1, 2}, want = arity("ccui.LinearLayoutParameter:setGravity", 2, 1)},
}, function(case) return uitest.fails(case[1]) end)

check.eq({created:updateSizeAndPosition({width = 100, height = 50}) == created,
    created:setSizePercent({x = 0.5}):getSizePercent()}, {true, {x = 0.5, y = 0}}, "the size form; a missing field reads 0")
created:setCullingHide(true)
made:setContentSize({width = 100, height = 50})
made:setPosition(10, 20)
check.eq({created:isCullingHide(), created:getCurrentFocusedWidget(), made:getLeftBoundary(), made:getTopBoundary()},
    {true, nil, 10, 70}, "culling flag, no focused widget, boundaries")
-- hitTest is the hand-written one: with no camera being visited nothing is hit.
check.eq({created:hitTest({x = 0, y = 0}), failure(created.hitTest, created, 5)},
    {false, "invalid arguments in function 'lua_tessera_ui_Widget_hitTest'"}, "hitTest without a camera")

-- A focus event may carry widgets now; it keeps them while it lives.
local losing = ccui.Widget:create()
local event = cc.EventFocus:new(losing, nil)
losing = nil
collectgarbage()
host.drain()
check.eq({tolua.type(event), failure(cc.EventFocus.new, cc.EventFocus, cc.Node:create(), nil)},
    {"cc.EventFocus", "invalid arguments in function 'lua_tessera_EventFocus_constructor'"}, "focus events take widgets only")
event = nil
collectgarbage()
made:release()
created:release()
host.tick(1)
