-- Check boxes, radio buttons and radio groups: the creators' forms and texts,
-- the five images and their descriptions, the group's selection by button, by
-- index (number or numeric text) and nil, and indexes outside the group.
local check = require "check"
local uitest = require "uitest"
local failure, arity = uitest.failure, uitest.arity

local scene = uitest.scene()

local back = host.png("check-back.png", 20, 20, 255, 255, 255, 255)
local cross = host.png("check-cross.png", 16, 16, 0, 0, 0, 255)
cc.SpriteFrameCache:getInstance():addSpriteFrame(cc.SpriteFrame:create(cross, {x = 0, y = 0, width = 16, height = 16}),
    "cross-frame")

local box = ccui.CheckBox:create(back, cross)
check.cases("forms and texts", {
    {{ccui.CheckBox.create, ccui.CheckBox, back}, want = "ccui.CheckBox:create has wrong number of arguments: 1, was expecting 2"},
    {{ccui.CheckBox.create, ccui.CheckBox, back, back, back, back},
        want = "ccui.CheckBox:create has wrong number of arguments: 4, was expecting 2"},
    {{ccui.CheckBox.create, ccui.CheckBox, {}, back}, want = "ccui.CheckBox:create has wrong number of arguments: 2, was expecting 2"},
    {{ccui.RadioButton.create, ccui.RadioButton, 1, 2, 3, 4, 5, 6, 7},
        want = "ccui.RadioButton:create has wrong number of arguments: 7, was expecting 2"},
    {{box.init, box, "a", "b", "c", "d"}, want = arity("ccui.AbstractCheckButton:init", 4, 5)},
    {{box.init, box, "a", "b", "c", "d", {}}, want = "invalid arguments in function 'lua_tessera_ui_AbstractCheckButton_init'"},
    {{box.loadTextures, box, "a"}, want = arity("ccui.AbstractCheckButton:loadTextures", 1, 5)},
    {{box.loadTextureFrontCross, box}, want = arity("ccui.AbstractCheckButton:loadTextureFrontCross", 0, 1)},
    {{ccui.RadioButtonGroup.create, ccui.RadioButtonGroup, 1},
        want = "ccui.RadioButtonGroup:create has wrong number of arguments: 1, was expecting 0\n "},
    {{ccui.CheckBox.new, ccui.CheckBox, 1}, want = arity("ccui.CheckBox:CheckBox", 1, 0)},
    {{ccui.RadioButtonGroup.new, ccui.RadioButtonGroup, 1}, want = arity("ccui.RadioButtonGroup:RadioButtonGroup", 1, 0)},
}, function(case) return uitest.fails(case[1]) end)

check.eq({box:getBackNormalFile(), box:getCrossNormalFile(), box:getBackPressedFile(), box:getCrossDisabledFile()},
    {{type = 0, file = back, plist = ""}, {type = 0, file = cross, plist = ""}, {type = 0, file = "", plist = ""},
        {type = 0, file = "", plist = ""}}, "two names: the other three images stay empty")
box:loadTextureFrontCross("cross-frame", 1)
check.eq({box:getCrossNormalFile(), tolua.type(box:getRendererFrontCross()), box:getRendererFrontCross():getContentSize()},
    {{type = 1, file = "cross-frame", plist = ""}, "cc.Sprite", {width = 16, height = 16}}, "a cross from a frame")
local five = ccui.CheckBox:new()
check.eq({five:init(back, back, cross, back, cross), five:getBackDisabledFile().file, five:isSelected(),
    five:setSelected(true):isSelected(), five:setZoomScale(0.25):getZoomScale()}, {true, back, false, true, 0.25},
    "init with five names; the selected flag; the zoom")
check.eq({tolua.type(ccui.RadioButton:create(back, cross, 0)), tolua.type(ccui.CheckBox:create(back, back, cross, back, cross, 0))},
    {"ccui.RadioButton", "ccui.CheckBox"}, "three and six arguments")

-- The group.
local group = ccui.RadioButtonGroup:create()
local buttons = {}
for i = 1, 3 do
    buttons[i] = ccui.RadioButton:create(back, cross)
    scene:addChild(buttons[i])
    group:addRadioButton(buttons[i])
end
scene:addChild(group)
local function selected() return group:getSelectedButtonIndex() end
check.eq({group:getNumberOfRadioButtons(), selected(), failure(group.addRadioButton, group, nil)},
    {3, 0, "invalid arguments in function 'lua_tessera_ui_RadioButtonGroup_addRadioButton'"},
    "three buttons, the first selected; a nil button is refused")
check.cases("setSelectedButton", {
    {buttons[2], want = {1, true}},
    {2, want = {2, true}},
    {"2", want = {2, true}},
    {0, want = {0, true}},
    -- Outside the group: nothing changes (the engine logs the index).
    {-1, want = {0, true}},
    {3, want = {0, true}},
    {2147483647, want = {0, true}},
    {{}, want = {0, false}},
}, function(case)
    local _, ok = host.capture(group.setSelectedButton, group, case[1])
    return {selected(), ok}
end)
check.truthy(host.capture(group.setSelectedButton, group, 7):find("requestedIndex=7", 1, true),
    "an index outside the group is logged")
check.eq({failure(group.setSelectedButton, group, {}), failure(group.setSelectedButtonWithoutEvent, group)},
    {arity("ccui.RadioButtonGroup:setSelectedButton", 1, 1), arity("ccui.RadioButtonGroup:setSelectedButtonWithoutEvent", 0, 1)},
    "neither a button nor an index")
-- nil is the button form with no button: nothing selected where that is allowed.
group:setAllowedNoSelection(true)
local log = host.capture(group.setSelectedButton, group, nil)
check.eq({log, selected()}, {"Warning: ccui.RadioButtonGroup:setSelectedButton argument 2 is invalid native object(nullptr)\n", -1},
    "nil selects nothing")
check.cases("getRadioButtonByIndex", {
    {0, want = true}, {2, want = true}, {-1, want = "nil"}, {3, want = "nil"}, {2147483647, want = "nil"}, {-2147483648, want = "nil"},
}, function(case)
    local button = group:getRadioButtonByIndex(case[1])
    return button == nil and "nil" or button == buttons[case[1] + 1]
end)
group:setSelectedButtonWithoutEvent(buttons[3])
check.eq({selected(), buttons[3]:isSelected()}, {2, true}, "selected without an event")
group:removeRadioButton(buttons[3])
group:removeRadioButton(nil)
check.eq(group:getNumberOfRadioButtons(), 2, "removal; a nil button removes nothing")
group:removeAllRadioButtons()
check.eq({group:getNumberOfRadioButtons(), selected()}, {0, -1}, "all removed")
scene:removeAllChildren()
host.tick(1)
