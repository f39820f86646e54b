-- The extension classes' own rows: the control button's creators, chaining and
-- states, the switch's and slider's overloads, the stepper's doubles, the colour
-- panel's lower-case accessors, the scroll and table views' defaults, overloads
-- and conversion texts, and the cell's index.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)

local image = host.png("extension.png", 16, 16)
local function sprite() return cc.Sprite:create(image) end
local function label() return cc.Label:createWithSystemFont("x", "DejaVu Sans", 12) end

local function errorOf(fn, ...)
    local ok, message = pcall(fn, ...)
    return ok and "no error" or message
end
local function member(display, given, expected)
    return display .. " has wrong number of arguments: " .. given .. ", was expecting " .. expected .. " \n"
end
local function overloaded(display, given, expected)
    return display .. " has wrong number of arguments: " .. given .. ", was expecting " .. expected
end

-- Control button creators.
local titled = cc.ControlButton:create("Go", "DejaVu Sans", 12)
check.eq({tolua.type(titled), titled:getTitleForState(1)}, {"cc.ControlButton", "Go"}, "two strings and a number: a TTF title")
local blank = cc.ControlButton:create(nil, nil, 5)
check.eq({tolua.type(blank), blank:getTitleForState(1)}, {"cc.ControlButton", ""}, "nil, nil and a number take the TTF form")
local creates = {
    {{label(), sprite(), true}, overloaded("cc.ControlButton:create", 3, 3)},
    {{label(), sprite(), "x"}, overloaded("cc.ControlButton:create", 3, 3)},
    {{"a", "b", 1, 2}, overloaded("cc.ControlButton:create", 4, 3)},
}
for i, case in ipairs(creates) do
    check.eq(errorOf(cc.ControlButton.create, cc.ControlButton, unpack(case[1])), case[2], "button create " .. i)
end
check.eq(titled:setTitleForState("Again", 2), titled, "setTitleForState chains")
check.eq(titled:getTitleForState(2), "Again", "the title of the highlighted state")

-- States of a plain control.
local control = cc.Control:create()
check.eq(control:getState(), 1, "a new control is normal")
control:setEnabled(false)
check.eq(control:getState(), 4, "disabled")
check.eq(errorOf(cc.Control.create, cc.Control, 1),
    "cc.Control:create has wrong number of arguments: 1, was expecting 0\n ", "the static format")

-- Switch, slider and potentiometer overloads.
local switch = cc.ControlSwitch:create(sprite(), sprite(), sprite(), sprite())
check.eq(switch:setOn(false), switch, "setOn with one boolean")
check.eq(switch:isOn(), false, "is off")
switch:setOn(true, false)
check.eq(switch:isOn(), true, "setOn with two booleans")
check.eq(errorOf(switch.setOn, switch, true, true, true), member("cc.ControlSwitch:setOn", 3, 2), "three arguments")
check.eq(errorOf(switch.setOn, switch, 5), member("cc.ControlSwitch:setOn", 1, 2), "a number is no boolean")

local slider = cc.ControlSlider:create(sprite(), sprite(), sprite())
check.eq(errorOf(slider.initWithSprites, slider, sprite(), sprite(), sprite(), label()),
    member("cc.ControlSlider:initWithSprites", 4, 3), "a label is no sprite")
check.eq(errorOf(cc.ControlSlider.create, cc.ControlSlider, image, image, image, image, image),
    overloaded("cc.ControlSlider:create", 5, 4), "five arguments")
check.eq(tolua.type(cc.ControlSlider:create(image, image, image)), "cc.ControlSlider", "three files")
slider:setMinimumValue(0)
slider:setMaximumValue(1)
slider:setValue(1 / 3)
check.truthy(slider:getValue() ~= 1 / 3 and math.abs(slider:getValue() - 1 / 3) < 1e-7, "the slider keeps a float")
local stepper = cc.ControlStepper:create(sprite(), sprite())
stepper:setValue(1 / 3)
check.eq(stepper:getValue(), 1 / 3, "the stepper keeps a double")

local knob = cc.ControlPotentiometer:create(image, image, image)
local p = {x = 0, y = 0}
check.eq(errorOf(knob.angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint, knob, p, p, p),
    member("cc.ControlPotentiometer:angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint", 3, 4), "three points")
check.eq(knob:distanceBetweenPointAndPoint({x = 0, y = 0}, {x = 3, y = 4}), 5, "a distance")

-- The colour panel's accessors keep their lower-case c.
check.eq({type(cc.ControlColourPicker.getcolourPicker), cc.ControlColourPicker.getColourPicker},
    {"function", nil}, "only getcolourPicker")
check.eq({type(cc.ControlColourPicker.setcolourPicker), cc.ControlColourPicker.setColourPicker},
    {"function", nil}, "only setcolourPicker")

-- Scroll view defaults, overloads and texts.
local view = cc.ScrollView:create({width = 100, height = 100})
view:setContentSize({width = 300, height = 300})
scene:addChild(view)
check.eq(view:getDirection(), 2, "both directions")
view:setContentOffset({x = -10, y = -20})
check.eq(view:getContentOffset(), {x = -10, y = -20}, "a point alone moves at once")
view:setContentOffset({x = -50, y = -20}, true)
check.eq(view:getContentOffset().x, -10, "with true it animates")
host.tick(20)
check.eq(view:getContentOffset().x, -50, "and arrives")
check.eq(errorOf(view.setContentOffset, view, {x = 0, y = 0}, true, 1), member("cc.ScrollView:setContentOffset", 3, 1),
    "three arguments")
check.eq(errorOf(view.setZoomScale, view, "x"), member("cc.ScrollView:setZoomScale", 1, 1), "a scale that is no number")
check.eq(errorOf(cc.ScrollView.create, cc.ScrollView, "x", cc.Node:create()), overloaded("cc.ScrollView:create", 2, 1),
    "a size that is no table")
check.eq(cc.ScrollView:create():getViewSize(), {width = 200, height = 200}, "create without arguments")
local container = cc.Node:create()
check.eq(cc.ScrollView:create({width = 10, height = 10}, container):getContainer(), container, "with a container")

-- Table view and cells.
local tableView = cc.TableView:new()
check.eq(errorOf(tableView.initWithViewSize, tableView, {width = 10, height = 10}, "x"),
    "invalid arguments in function 'lua_tessera_extension_TableView_initWithViewSize'", "a container that is no node")
check.eq(tableView:initWithViewSize({width = 100, height = 100}), true, "a size alone")
check.eq({tableView:getDirection(), tableView:getVerticalFillOrder()}, {1, 1}, "vertical, bottom up")
check.eq({type(cc.TableView._updateContentSize), cc.TableView.updateContentSize}, {"function", nil},
    "only _updateContentSize")
local cell = cc.TableViewCell:new()
check.eq(cell:getIdx(), -1, "a cell from new shows no row")
cell:setIdx(4)
check.eq(cell:getIdx(), 4, "setIdx")
cell:reset()
check.eq(cell:getIdx(), -1, "reset")
check.eq(cc.TableViewCell:create():getIdx(), -1, "a cell from create shows no row")

local cells = cc.TableView:create({width = 100, height = 100})
cells:registerScriptHandler(function() return 10 end, 8)
cells:registerScriptHandler(function() return 100, 20 end, 6)
cells:registerScriptHandler(function(t) return t:dequeueCell() or cc.TableViewCell:create() end, 7)
cells:reloadData()
check.eq(cells:cellAtIndex(6.7):getIdx(), 6, "cellAtIndex(6.7) asks for 6")
check.eq(cells:cellAtIndex(0), nil, "a row without a visible cell")

host.pass()
