-- Scroll views and list views: the forms and their texts, opacities as bytes,
-- the list's own members reached through the scroll view's functions, and
-- indexes and items from scripts that the list must refuse.
local check = require "check"
local uitest = require "uitest"
local failure, arity = uitest.failure, uitest.arity

local scene = uitest.scene()

local function item(tag)
    local widget = ccui.Layout:create()
    widget:setContentSize({width = 100, height = 40})
    widget:setTag(tag)
    return widget
end
local list = ccui.ListView:create()
list:setContentSize({width = 100, height = 100})
for i = 1, 5 do list:pushBackCustomItem(item(i)) end
scene:addChild(list)
host.tick(1)
local scroll = ccui.ScrollView:create()

local origin, middle = {x = 0, y = 0}, {x = 0.5, y = 0.5}
check.cases("forms and texts", {
    {{list.scrollToItem, list, "x", origin, origin}, want = arity("ccui.ListView:scrollToItem", 3, 3)},
    {{list.scrollToItem, list, 1, origin}, want = arity("ccui.ListView:scrollToItem", 2, 3)},
    {{list.scrollToItem, list, 1, origin, origin, 1, 2}, want = arity("ccui.ListView:scrollToItem", 5, 3)},
    {{list.jumpToItem, list, "x", origin, origin}, want = "invalid arguments in function 'lua_tessera_ui_ListView_jumpToItem'"},
    {{list.pushBackCustomItem, list, nil, n = 3}, want = "invalid arguments in function 'lua_tessera_ui_ListView_pushBackCustomItem'"},
    {{list.insertCustomItem, list, nil, 0}, want = "invalid arguments in function 'lua_tessera_ui_ListView_insertCustomItem'"},
    {{list.pushBackCustomItem, list, cc.Node:create()},
        want = "invalid arguments in function 'lua_tessera_ui_ListView_pushBackCustomItem'"},
    {{list.getIndex, list}, want = arity("ccui.ListView:getIndex", 0, 1)},
    {{list.getItems, list, 1}, want = arity("ccui.ListView:getItems", 1, 0)},
    {{scroll.getInnerContainer, scroll, 1}, want = arity("ccui.ScrollView:getInnerContainer", 1, 0)},
    {{ccui.ScrollView.create, ccui.ScrollView, 1}, want = "ccui.ScrollView:create has wrong number of arguments: 1, was expecting 0\n "},
    {{ccui.ListView.new, ccui.ListView, 1}, want = arity("ccui.ListView:ListView", 1, 0)},
}, function(case) return uitest.fails(case[1]) end)

check.cases("scroll bar opacity", {{300, want = 44}, {-1, want = 255}, {255, want = 255}}, function(case)
    scroll:setScrollBarOpacity(case[1])
    return scroll:getScrollBarOpacity()
end)
check.eq({tolua.type(scroll:getInnerContainer()), tolua.type(ccui.ListView:createInstance()), list:getItemsCount(),
    tolua.type(list:getItem(0)), list:getItem(0):getTag()}, {"ccui.Layout", "ccui.ListView", 5, "ccui.Layout", 1},
    "the container, createInstance and items")

-- The list's own members through the scroll view's functions.
ccui.ScrollView.setDirection(list, 2)
host.tick(1)
check.eq({list:getDirection(), list:getItem(4):getPositionX()}, {2, 400},
    "setDirection lays the list out again, in a row")
ccui.ScrollView.setDirection(list, 1)
host.tick(1)
ccui.ScrollView.jumpToBottom(list)
ccui.ScrollView.jumpToTop(list)
check.eq(list:getTopmostItemInCurrentView():getTag(), 1, "jumpToTop runs the list's own member")

-- Indexes outside the list: nil or no change.
local function tags()
    local result = {}
    for i, widget in ipairs(list:getItems()) do result[i] = widget:getTag() end
    return result
end
local huge = 2147483647
for _, index in ipairs({-1, 5, huge, 2 ^ 53}) do
    check.eq({list:getItem(index), tags()}, {nil, {1, 2, 3, 4, 5}}, "getItem " .. index)
    list:removeItem(index)
    list:swapItem(0, index)
    -- Inserting at the count appends: past it is outside.
    local past = index == 5 and 6 or index
    list:insertCustomItem(item(9), past)
    list:insertDefaultItem(past)
    list:jumpToItem(index, middle, middle)
    list:scrollToItem(index, middle, middle)
    list:scrollToItem(index, middle, middle, 0.1)
    list:setCurSelectedIndex(index)
    check.eq({tags(), list:getCurSelectedIndex()}, {{1, 2, 3, 4, 5}, -1}, "nothing changes with " .. index)
end
list:setItemModel(item(7))
list:insertDefaultItem(5)
list:insertCustomItem(item(8), 0)
list:swapItem(0, 6)
list:removeItem(1)
check.eq(tags(), {7, 2, 3, 4, 5, 8}, "indexes inside: inserted at the end and the start, swapped, removed")
list:setItemModel(nil)
list:removeAllItems()
check.eq({list:getItems(), list:getItemsCount(), list:getCenterItemInCurrentView()}, {{}, 0, nil}, "an empty list")
host.tick(1)
scene:removeAllChildren()
host.tick(1)
