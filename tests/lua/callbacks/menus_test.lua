-- Menus from scripts: creators with their lists, tap handlers reached by
-- taps and by activation, toggles, alignment counts, the multiplex layer, and
-- the texts of wrong calls. The menu sits at the middle of the 960 x 640 view.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick()

local function errorOf(fn, ...)
    local ok, message = pcall(fn, ...)
    return ok and "no error" or message
end

-- A 100 x 50 item of colour layers.
local function box()
    return cc.MenuItemSprite:create(cc.LayerColor:create({r = 200, g = 0, b = 0, a = 255}, 100, 50),
        cc.LayerColor:create({r = 0, g = 200, b = 0, a = 255}, 100, 50))
end

-- Menus: empty, three in order, nils skipped.
check.eq(cc.Menu:create():getChildrenCount(), 0, "an empty menu")
local a, b, c = box(), box(), box()
local three = cc.Menu:create(a, b, c)
local children = three:getChildren()
check.eq({#children, children[1] == a, children[2] == b, children[3] == c}, {3, true, true, true}, "three in order")
local gapped = cc.Menu:create(box(), nil, "label", box())
check.eq(gapped:getChildrenCount(), 2, "nil and values that are no objects are skipped")

-- A tap reaches the item's handler with its tag and the item.
local taps = {}
local item = box()
item:setTag(7)
item:registerScriptTapHandler(function(tag, sender) taps[#taps + 1] = {tag, sender == item, tolua.type(sender)} end)
local menu = cc.Menu:create(item)
scene:addChild(menu)
host.touch("began", {1, 480, 320})
host.touch("ended", {1, 480, 320})
check.eq(taps, {{7, true, "cc.MenuItemSprite"}}, "a tap on the item: its tag, then the item")
host.touch("began", {2, 10, 10})
host.touch("ended", {2, 10, 10})
check.eq(#taps, 1, "a tap beside it calls nothing")
item:activate()
check.eq(#taps, 2, "activation calls the handler too")
local before = host.live()
item:unregisterScriptTapHandler()
check.eq(host.live(), before - 1, "unregistered: the id goes")
item:activate()
check.eq(#taps, 2, "an item without a handler activates silently")

-- Toggles: the first item shown; a tap switches and reports the toggle.
local on, off = box(), box()
local toggle = cc.MenuItemToggle:create(on, off)
check.eq({toggle:getSelectedIndex(), toggle:getSelectedItem() == on}, {0, true}, "the first item selected")
toggle:registerScriptTapHandler(function(tag, sender) taps[#taps + 1] = sender:getSelectedIndex() end)
toggle:activate()
check.eq(taps[#taps], 1, "activated: the next item, then the handler")
check.eq(cc.MenuItemToggle:create(on, nil, off):getSelectedIndex(), 0, "a nil among the items is skipped")

-- Alignment: counts that do not place every item are refused.
a:setPosition(1, 1)
b:setPosition(2, 2)
c:setPosition(3, 3)
local function positions()
    return {a:getPositionX(), a:getPositionY(), b:getPositionX(), b:getPositionY(), c:getPositionX(), c:getPositionY()}
end
local log = host.capture(function() three:alignItemsInColumns(1) end)
check.eq(positions(), {1, 1, 2, 2, 3, 3}, "one count for three items: left as it was")
check.truthy(log:find("place 1 of the 3 items", 1, true), "and logged: " .. log)
three:alignItemsInRows(2)
check.eq(positions(), {1, 1, 2, 2, 3, 3}, "rows too")
three:alignItemsInColumns(2, 1)
local laid = positions()
check.truthy(laid[1] ~= 1 and laid[2] == laid[4] and laid[6] ~= laid[2], "two columns of two and one: a and b side by side")
check.eq(select("#", three:alignItemsInColumns(2147483647)), 0, "a count as large as an int holds")
three:alignItemsInRows(1, 1, 1)
check.truthy(table.concat(positions(), ",") ~= table.concat(laid, ","), "counts for every item: laid out again")

-- Items of every kind.
check.eq(tolua.type(cc.MenuItemImage:create()), "cc.MenuItemImage", "an image item without images")
check.eq(tolua.type(cc.MenuItemFont:create("Play")), "cc.MenuItemFont", "a font item")
check.eq(cc.MenuItemFont:create("Play"):getString(), "Play", "with its text")
local label = cc.Label:createWithSystemFont("Quit", "sans", 20)
check.eq(cc.MenuItemLabel:create(label):getLabel() == label, true, "a label item holds its label")
check.eq(tolua.type(cc.MenuItemSprite:create(cc.Node:create(), cc.Node:create(), cc.Node:create())), "cc.MenuItemSprite",
    "a sprite item with a disabled image")

-- The multiplex: layers only; values that are no objects are skipped.
local first, second = cc.Layer:create(), cc.Layer:create()
local multiplex = cc.LayerMultiplex:create(first, 5)
check.eq({tolua.type(multiplex), multiplex:getChildrenCount(), first:getParent() == multiplex}, {"cc.LayerMultiplex", 1, true},
    "a multiplex of the one layer, showing it")
-- A layer has one parent at a time: it leaves the first multiplex before it joins another.
first:removeFromParent()
multiplex = cc.LayerMultiplex:create(first, second)
multiplex:switchTo(1)
check.eq({second:getParent() == multiplex, first:getParent()}, {true, nil}, "switched to the second")

-- Lists holding another class, and nil where an object is needed.
check.cases("wrong kinds", {
    {cc.Menu.create, {cc.Menu, box(), cc.Node:create()}, want = "invalid arguments in function 'tolua_tessera_Menu_create'"},
    {cc.MenuItemToggle.create, {cc.MenuItemToggle, cc.Layer:create()},
        want = "invalid arguments in function 'tolua_tessera_MenuItemToggle_create'"},
    {cc.LayerMultiplex.create, {cc.LayerMultiplex, first, cc.Node:create()},
        want = "error in tolua_tessera_LayerMultiplex_create \n"},
    {cc.MenuItemSprite.create, {cc.MenuItemSprite, cc.Node:create(), cc.Action and cc.DelayTime:create(1)},
        want = "invalid arguments in function 'tolua_tessera_MenuItemSprite_create'"},
}, function(case) return errorOf(case[1], unpack(case[2])) end)

check.eq(errorOf(cc.MenuItemLabel.create, cc.MenuItemLabel, nil),
    "invalid arguments in function 'tolua_tessera_MenuItemLabel_create'", "a label item without its label")

-- Counts.
local function text(name, argc, expected)
    return string.format("%s has wrong number of arguments: %d, was expecting %d\n", name, argc, expected)
end
check.cases("wrong counts", {
    {item.registerScriptTapHandler, {item}, want = text("cc.MenuItem:registerScriptTapHandler", 0, 1)},
    {item.unregisterScriptTapHandler, {item, 1}, want = text("cc.MenuItem:unregisterScriptTapHandler", 1, 0)},
    {cc.MenuItemImage.create, {cc.MenuItemImage, "a.png"}, want = text("cc.MenuItemImage:create", 1, 0)},
    {cc.MenuItemImage.create, {cc.MenuItemImage, "a", "b", "c", "d"}, want = text("cc.MenuItemImage:create", 4, 0)},
    {cc.MenuItemLabel.create, {cc.MenuItemLabel}, want = text("cc.MenuItemLabel:create", 0, 1)},
    {cc.MenuItemFont.create, {cc.MenuItemFont, "a", "b"}, want = text("cc.MenuItemFont:create", 2, 1)},
    {cc.MenuItemSprite.create, {cc.MenuItemSprite, cc.Node:create()}, want = text("cc.MenuItemSprite:create", 1, 3)},
    {cc.MenuItemToggle.create, {cc.MenuItemToggle}, want = text("cc.MenuItemToggle:create", 0, 1)},
    {cc.LayerMultiplex.create, {cc.LayerMultiplex}, want = text("cc.LayerMultiplex:create", 0, 1)},
    {cc.Menu.create, {}, want = "create wrong number of arguments: -1, was expecting 0\n"},
    {three.alignItemsInRows, {three},
        want = "'alignItemsInRows' has wrong number of arguments in tolua_tessera_Menu_alignItemsInRows: 0, was expecting 1\n"},
    {three.alignItemsInColumns, {three},
        want = "'alignItemsInColumns' has wrong number of arguments in tolua_tessera_Menu_alignItemsInColumns: 0, was expecting 1\n"},
}, function(case) return errorOf(case[1], unpack(case[2])) end)
check.eq(errorOf(item.registerScriptTapHandler, cc.Node:create(), print),
    "invalid 'self' in function 'tolua_tessera_MenuItem_registerScriptTapHandler': cc.MenuItem expected, got cc.Node",
    "a node is no menu item")
