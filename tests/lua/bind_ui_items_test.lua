-- A list's items as scripts get them: a dense array that leaves out items whose
-- class has no script class, so the next items take the next indices.
local check = require "check"

local list = ccui.ListView:create()
local unregistered = host.new("widget")
local first, last = ccui.Button:create(), ccui.Text:create()
list:pushBackCustomItem(first)
list:pushBackCustomItem(unregistered)
list:pushBackCustomItem(last)
local items = list:getItems()
check.eq({list:getItemsCount(), #items, items[1] == first, items[2] == last, tolua.type(items[2])},
    {3, 2, true, true, "ccui.Text"}, "the unregistered item is left out")
check.eq({list:getIndex(unregistered), tolua.type(list:getItem(1))}, {1, "ccui.Widget"},
    "by index the item arrives under the declared class")
