-- Table views, scroll views and controls driven from scripts: the data source's
-- count, size and cell functions, the delegate's cell and scroll functions reached
-- by injected touches and scrolls, control events, the texts of wrong counts, and
-- holders, numbers and results that a script gets wrong. The view is 960 x 640;
-- touches are in view coordinates (y down).
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick()

local function errorOf(fn, ...)
    local ok, message = pcall(fn, ...)
    return ok and "no error" or message
end

-- A 200 x 200 table at (100, 100) whose functions write into `calls`.
local calls = {}
local function note(...)
    calls[#calls + 1] = table.concat({...}, " ")
end
local function take()
    local taken = calls
    calls = {}
    return taken
end

local function scriptTable(count, sizeFn, cellFn)
    local view = cc.TableView:create({width = 200, height = 200})
    view:setPosition(100, 100)
    view:registerScriptHandler(sizeFn or function(_, idx) return 200, 50 end, 6)
    view:registerScriptHandler(cellFn or function(tv, idx)
        local cell = tv:dequeueCell() or cc.TableViewCell:create()
        return cell
    end, 7)
    if count then
        view:registerScriptHandler(function() return count end, 8)
    end
    scene:addChild(view)
    view:reloadData()
    return view
end

local function shown(view)
    local indexes = {}
    for i = 0, 40 do
        if view:cellAtIndex(i) then indexes[#indexes + 1] = i end
    end
    return indexes
end

-- 1. The data source: count, sizes width first, cells.
local view = scriptTable(10, function(tv, idx)
    note("size", idx, tolua.type(tv))
    return 200, 40
end)
check.eq(view:getContainer():getContentSize().height, 400, "ten cells of 40")
check.eq(shown(view), {4, 5, 6, 7, 8, 9}, "the cells the view shows (a boundary counts for the cell below), cell 0 at the bottom")
check.eq(tolua.type(view:cellAtIndex(9)), "cc.TableViewCell", "cells come back as cells")
check.eq(take()[1], "size 0 cc.TableView", "the size function gets the view and the index")

local thin = scriptTable(4, function() return 30 end)
check.eq(thin:getContainer():getContentSize().height, 0, "one result: the width, a height of 0")
local none = scriptTable(nil)
check.eq({none:getContainer():getContentSize().height, #shown(none)}, {0, 0}, "no count function: no cells")
thin:unregisterScriptHandler(8)
thin:reloadData()
check.eq(#shown(thin), 0, "its count function unregistered: no cells")

-- Cell functions that give no cell: nil, a number, a sprite.
for _, give in ipairs({function() return nil end, function() return 5 end, function() return cc.Sprite:create() end}) do
    local log = host.capture(function()
        local odd = scriptTable(3, nil, give)
        check.eq(#shown(odd), 0, "no cell")
    end)
    check.truthy(log:find("tessera: TableView: the data source gave no cell for index 0", 1, true), log)
end

-- Counts and sizes that are no numbers of cells or points.
local counts = {{0 / 0, 0}, {-3, 0}, {"2", 2}, {{}, 0}, {2.9, 2}}
for _, case in ipairs(counts) do
    local odd = scriptTable(case[1])
    check.eq(#shown(odd), case[2], "count " .. tostring(case[1]))
end
local log = host.capture(function()
    local huge = scriptTable(2 ^ 24 + 1)
    check.eq(#shown(huge), 0, "a count above 2^24")
end)
check.truthy(log:find("tessera: TableView: 16777217 cells refused", 1, true), log)
for _, size in ipairs({1 / 0, -1 / 0, 0 / 0, -50}) do
    local odd = scriptTable(3, function() return 200, size end)
    check.eq(odd:getContainer():getContentSize().height, 0, "a height of " .. tostring(size) .. " reads as 0")
end

-- Indexes the table has no cell for: nothing changes, nothing is answered.
for _, idx in ipairs({-1, 10, 2 ^ 40}) do
    view:updateCellAtIndex(idx)
    view:insertCellAtIndex(idx)
    view:removeCellAtIndex(idx)
    check.eq(view:cellAtIndex(idx), nil, "index " .. idx)
end
check.eq(shown(view), {4, 5, 6, 7, 8, 9}, "the odd indexes changed nothing")
check.eq(view:cellAtIndex(7.9):getIdx(), 7, "an index is truncated")

-- 2. The delegate: cell touches, highlights and recycling reach the functions
-- with the view and the cell; setDelegate keeps the data source.
view:setDelegate()
local names = {[2] = "touched", [3] = "highlight", [4] = "unhighlight", [5] = "recycle"}
for number, name in pairs(names) do
    view:registerScriptHandler(function(tv, cell)
        note(name, cell:getIdx(), tv == view and "view" or "other", tolua.type(cell))
    end, number)
end
view:registerScriptHandler(function(tv) note("scroll", tolua.type(tv)) end, 0)
take()
-- Cell 9 lies from y 340 to 380 on the screen (y down).
host.touch("began", {1, 150, 360})
host.touch("ended", {1, 150, 360})
check.eq(take(), {"highlight 9 view cc.TableViewCell", "unhighlight 9 view cc.TableViewCell",
    "touched 9 view cc.TableViewCell"}, "a tap on cell 9")
view:setContentOffset({x = 0, y = -150})
check.eq(take(), {"recycle 9 view cc.TableViewCell", "scroll cc.TableView"}, "a scroll recycles cell 9")
check.eq(view:getContainer():getContentSize().height, 400, "the data source stayed")

-- 3. A scroll view's delegate passes "" on every scroll.
local scroll = cc.ScrollView:create({width = 100, height = 100})
scroll:setContentSize({width = 400, height = 400})
scene:addChild(scroll)
scroll:setDelegate()
local heard = {}
scroll:registerScriptHandler(function(...) heard[#heard + 1] = {...} end, 0)
scroll:setContentOffset({x = -10, y = 0})
scroll:setContentOffset({x = -20, y = 0})
check.eq(heard, {{""}, {""}}, "the scroll function hears \"\" on every scroll")

-- 4. Handler numbers outside 0 to 8 would land on other families' kinds.
for _, number in ipairs({-14, 9, 36, 0 / 0}) do
    local before = host.live()
    local log = host.capture(function() scroll:registerScriptHandler(function() end, number) end)
    check.truthy(log:find("handler number", 1, true), "number " .. tostring(number) .. " is logged: " .. log)
    check.eq(host.live(), before, "its function is released")
end
check.eq({host.handler(scroll, 7), host.handler(scroll, 57)}, {0, 0}, "no control or focus kind was set")
scroll:unregisterScriptHandler(-14)
check.eq(#heard, 2, "unregistering an odd number does nothing")
scroll:setContentOffset({x = -30, y = 0})
check.eq(#heard, 3, "and the scroll function still hears")

-- 5. Holders dropped: the view forgets what they held and never calls it.
local dropped = scriptTable(10)
dropped:setDelegate()
dropped:registerScriptHandler(function() note("recycle") end, 5)
dropped:setUserObject(cc.Node:create())
check.eq(#shown(dropped), 0, "another user object: no data source, no cells")
dropped:setContentOffset({x = 0, y = -100})
check.eq(take(), {}, "and no delegate")
check.eq(errorOf(dropped.setDelegate, dropped):find("lua_tessera_TableView_setDelegate", 1, true) ~= nil, true,
    "setDelegate over a user object of another kind raises")
check.eq(errorOf(dropped.setDataSource, dropped):find("lua_tessera_TableView_setDataSource", 1, true) ~= nil, true,
    "setDataSource likewise")
local retyped = scriptTable(10)
cc.ScrollView.setDelegate(retyped)
check.eq(#shown(retyped), 0, "the scroll view's setDelegate on a table drops its data source")
check.eq(errorOf(cc.TableView.create, cc.TableView, {width = 10, height = 10}, "x"),
    "invalid arguments in function 'lua_tessera_TableView_create'", "a container that is no node")

-- 6. Control events arrive as (control, mask); each bit keeps its own id.
local control = cc.Control:create()
scene:addChild(control)
local events = {}
control:registerControlEventHandler(function(sender, mask) events[#events + 1] = {tolua.type(sender), mask} end, 1 + 32)
control:sendActionsForControlEvents(1)
control:sendActionsForControlEvents(32)
check.eq(events, {{"cc.Control", 1}, {"cc.Control", 32}}, "touch down and touch up inside")
control:unregisterControlEventHandler(1 + 32)
check.eq({host.handler(control, 7), host.handler(control, 12) ~= 0}, {0, true}, "only the lower bit goes")
events = {}
control:sendActionsForControlEvents(1)
control:sendActionsForControlEvents(32)
check.eq(events, {{"cc.Control", 32}}, "the other bit still calls its function")
local before = host.live()
control:registerControlEventHandler(function() end, 0)
check.eq(host.live(), before, "a mask without bits keeps nothing")

-- 7. The texts of wrong counts.
local texts = {
    {control.registerControlEventHandler, {control}, "cc.Control:registerControlEventHandler function of Control has wrong number of arguments: 0, was expecting 2\n"},
    {control.unregisterControlEventHandler, {control}, "cc.Control:unregisterControlEventHandler function of Control  has wrong number of arguments: 0, was expecting 1\n"},
    {scroll.setDelegate, {scroll, 1}, "'setDelegate' function of ScrollView wrong number of arguments: 1, was expecting 0\n"},
    {scroll.registerScriptHandler, {scroll}, "cc.ScrollView:registerScriptHandler function of ScrollView has wrong number of arguments: 0, was expecting 2\n"},
    {scroll.unregisterScriptHandler, {scroll}, "cc.ScrollView:unregisterScriptHandler function of ScrollView  has wrong number of arguments: 0, was expecting 1\n"},
    {view.setDelegate, {view, 1}, "'setDelegate' function of TableView wrong number of arguments: 1, was expecting 0\n"},
    {view.setDataSource, {view, 1}, "'setDataSource' function of TableView wrong number of arguments: 1, was expecting 0\n"},
    {cc.TableView.create, {cc.TableView}, "'create' function of TableView wrong number of arguments: 0, was expecting 1\n"},
    {view.registerScriptHandler, {view}, "cc.TableView:registerScriptHandler has wrong number of arguments: 0, was expecting 2\n"},
    {view.unregisterScriptHandler, {view}, "cc.TableView:unregisterScriptHandler has wrong number of arguments: 0, was expecting 1\n"},
}
for _, case in ipairs(texts) do
    check.eq(errorOf(case[1], unpack(case[2])), case[3], case[3])
end

-- 8. The colour picker's slider functions with another sender, nil, or on a panel from new.
local picker = cc.ControlColourPicker:new()
picker:hueSliderValueChanged(nil, 256)
picker:colourSliderValueChanged(cc.Node:create(), 256)
check.eq(picker:getHuePicker(), nil, "a panel from new stays as it was")

host.pass()
