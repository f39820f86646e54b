-- Text fields, bitmap-font texts, page views and the widget-tree helpers: the
-- forms and their texts, colours, cursor characters and lengths from scripts,
-- pages by index, and the helpers' answers for missing roots and for text cut
-- inside a character.
local check = require "check"
local uitest = require "uitest"
local failure, arity = uitest.failure, uitest.arity

local scene = uitest.scene()
local font = host.boxfont("field-box.ttf")
local dot = host.png("page-dot.png", 8, 8, 255, 255, 255, 255)

local field = ccui.TextField:create("name", font, 20)
local page = ccui.PageView:create()
check.cases("forms and texts", {
    {{ccui.TextField.create, ccui.TextField, "a"}, want = "ccui.TextField:create has wrong number of arguments: 1, was expecting 0"},
    {{ccui.TextField.create, ccui.TextField, "a", font, {}},
        want = "ccui.TextField:create has wrong number of arguments: 3, was expecting 0"},
    {{field.setPlaceHolderColor, field, 5}, want = arity("ccui.TextField:setPlaceHolderColor", 1, 1)},
    {{field.setCursorFromPoint, field, {x = 0, y = 0}}, want = arity("ccui.TextField:setCursorFromPoint", 1, 2)},
    {{ccui.TextBMFont.create, ccui.TextBMFont, "a"}, want = "ccui.TextBMFont:create has wrong number of arguments: 1, was expecting 0"},
    {{page.scrollToPage, page, "x"}, want = arity("ccui.PageView:scrollToPage", 1, 1)},
    {{page.scrollToItem, page}, want = arity("ccui.PageView:scrollToItem", 0, 1)},
    {{page.setIndicatorIndexNodesTexture, page, dot, {}},
        want = "invalid arguments in function 'lua_tessera_ui_PageView_setIndicatorIndexNodesTexture'"},
    {{page.insertPage, page, nil, 0}, want = "invalid arguments in function 'lua_tessera_ui_PageView_insertPage'"},
    {{page.addPage, page, nil, n = 3}, want = "invalid arguments in function 'lua_tessera_ui_PageView_addPage'"},
    {{ccui.PageView.create, ccui.PageView, 1}, want = "ccui.PageView:create has wrong number of arguments: 1, was expecting 0\n "},
    {{ccui.Helper.seekWidgetByName, ccui.Helper, nil, n = 3}, want = "ccui.Helper:seekWidgetByName has wrong number of arguments: 1, was expecting 2\n "},
    {{ccui.Helper.seekWidgetByName, ccui.Helper, {}, "x"}, want = "invalid arguments in function 'lua_tessera_ui_Helper_seekWidgetByName'"},
    {{ccui.Helper.getSubStringOfUTF8String, ccui.Helper, "abc", 0},
        want = "ccui.Helper:getSubStringOfUTF8String has wrong number of arguments: 2, was expecting 3\n "},
}, function(case) return uitest.fails(case[1]) end)

-- Text fields.
check.eq({tolua.type(ccui.TextField:create()), tolua.type(field), tolua.type(ccui.TextField:createInstance())},
    {"ccui.TextField", "ccui.TextField", "ccui.TextField"}, "create forms and createInstance")
field:setPlaceHolderColor({r = 10, g = 20, b = 30})
check.eq(field:getPlaceHolderColor(), {r = 10, g = 20, b = 30, a = 255}, "a colour without alpha: 255")
scene:addChild(field)
field:setString("abc")
field:setCursorEnabled(true)
check.eq({field:setCursorChar(42) == field, field:setCursorChar(298) == field, failure(field.setCursorChar, field, "x")},
    {true, true, "invalid arguments in function 'lua_tessera_ui_TextField_setCursorChar'"}, "cursor characters")
field:setCursorPosition(1000)
field:setCursorPosition(2 ^ 32 - 1)
check.eq(field:getString(), "abc", "a cursor past the text changes nothing")
field:setMaxLengthEnabled(true)
field:setMaxLength(-1)
check.eq({field:getMaxLength(), field:getString()}, {-1, ""}, "a negative maximum length keeps nothing")
field:setMaxLengthEnabled(false)
field:setPasswordEnabled(true)
local style = field:getPasswordStyleText()
field:setPasswordStyleText("")
field:setString("xy")
check.eq({field:getPasswordStyleText(), field:getString()}, {style, "xy"}, "an empty password style is ignored")
field:setPasswordStyleText("#\0tail")
check.eq(field:getPasswordStyleText(), "#", "the style up to a zero byte")
scene:removeAllChildren()

-- Page views.
page:setContentSize({width = 200, height = 100})
page:setPosition(100, 100)
for i = 1, 3 do
    local content = ccui.Layout:create()
    content:setTag(i)
    page:addPage(content)
end
scene:addChild(page)
host.tick(1)
page:setIndicatorEnabled(true)
page:setIndicatorSelectedIndexOpacity(511)
page:setIndicatorIndexNodesOpacity(300)
page:setIndicatorIndexNodesTexture(dot)
check.eq({page:getIndicatorSelectedIndexOpacity(), page:getIndicatorIndexNodesOpacity(), page:getIndicatorEnabled()},
    {255, 44, true}, "opacities as bytes")
page:scrollToPage(2)
host.tick(60, 0.05)
check.eq(page:getCurrentPageIndex(), 2, "scrollToPage(2)")
page:scrollToPage(1, 0.5)
host.tick(30, 0.05)
check.eq(page:getCurrentPageIndex(), 1, "scrollToPage(1, 0.5)")
for _, index in ipairs({-1, 3, 2147483647}) do
    page:scrollToPage(index)
    page:scrollToItem(index, 0.1)
    page:setCurrentPageIndex(index)
    page:removePageAtIndex(index)
    host.tick(30, 0.05)
    check.eq({page:getCurrentPageIndex(), #page:getItems()}, {1, 3}, "nothing changes with " .. index)
end
page:insertPage(ccui.Layout:create(), 99)
page:removePage(nil)
check.eq(#page:getItems(), 3, "an index past the pages and a nil page change nothing")
scene:removeAllChildren()

-- Helpers.
local root = ccui.Layout:create()
local named = ccui.Button:create()
named:setName("go")
named:setTag(5)
named:setActionTag(6)
root:addChild(named)
check.eq({ccui.Helper:seekWidgetByName(root, "none"), tolua.type(ccui.Helper:seekWidgetByName(root, "go")),
    ccui.Helper:seekWidgetByTag(root, 5) == named, ccui.Helper:seekActionWidgetByActionTag(root, 6) == named},
    {nil, "ccui.Button", true, true}, "seek results by their own type")
local log = host.capture(function()
    check.eq({ccui.Helper:seekWidgetByName(nil, "go"), ccui.Helper:seekWidgetByTag(nil, 5),
        ccui.Helper:seekActionWidgetByActionTag(nil, 6), ccui.Helper:convertBoundingBoxToScreen(nil),
        ccui.Helper:doLayout(nil) == ccui.Helper}, {nil, nil, nil, {x = 0, y = 0, width = 0, height = 0}, true},
        "a nil root")
end)
check.truthy(log:find("invalid native object", 1, true), "nil roots are warned about")
check.eq({ccui.Helper:doLayout(root) == ccui.Helper, ccui.Helper:changeLayoutSystemActiveState(true) == ccui.Helper},
    {true, true}, "void helpers return the class table")
local insets = {x = 5, y = 5, width = 50, height = 50}
check.eq({ccui.Helper:restrictCapInsetRect(insets, {width = 20, height = 100}), insets},
    {{x = 10, y = 5, width = 1, height = 50}, {x = 5, y = 5, width = 50, height = 50}}, "restrictCapInsetRect")
check.cases("getSubStringOfUTF8String", {
    {"héllo", 1, 3, want = "éll"},
    {"héllo", 4, 100, want = "o"},
    {"héllo", 5, 1, want = ""},
    {"héllo", 6, 1, want = ""},
    {"héllo", 0, 4294967295, want = "héllo"},
    {"h\195", 0, 2, want = ""},
    {"\226\130\172x", 1, 1, want = "x"},
}, function(case) return ccui.Helper:getSubStringOfUTF8String(case[1], case[2], case[3]) end)
host.tick(1)
