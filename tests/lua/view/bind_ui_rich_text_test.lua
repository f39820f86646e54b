-- Rich text and its elements: the creators' defaults and texts, the state an
-- element made by new starts in, colours and opacities as the readers take
-- them, the two forms of removeElement, the mark-up creators (whose third value
-- is never called), and elements the layout could not lay out refused.
local check = require "check"
local uitest = require "uitest"
local failure, arity = uitest.failure, uitest.arity

local scene = uitest.scene()
local image = host.png("rich.png", 12, 12, 255, 0, 0, 255)
local font = host.boxfont("rich-box.ttf")
local RED = {r = 255, g = 0, b = 0, a = 255}
local WHITE = {r = 255, g = 255, b = 255, a = 255}
local BLACK = {r = 0, g = 0, b = 0, a = 255}
local NONE = {r = 0, g = 0, b = 0, a = 0}

-- Creators with the fewest arguments take the defaults.
local text = ccui.RichElementText:create(1, RED, 200, "run", font, 12)
check.eq(host.element(text), {type = 0, tag = 1, color = RED, opacity = 200, url = "", anchor = {x = 0, y = 0},
    text = "run", font = font, size = 12, flags = 0, outline = WHITE, outlineSize = -1, shadow = BLACK,
    shadowOffset = {width = 2, height = -2}, blur = 0, glow = WHITE}, "a text run from six arguments")
local full = ccui.RichElementText:create(2, RED, 255, "t", "f", 10, 7, "u", RED, 3, RED, {width = 1, height = 1}, 4,
    RED, {x = 1, y = 0.5})
check.eq({host.element(full).flags, host.element(full).url, host.element(full).outlineSize, host.element(full).blur,
    host.element(full).anchor}, {7, "u", 3, 4, {x = 1, y = 0.5}}, "every argument given")
local picture = ccui.RichElementImage:create(3, RED, 255, image)
check.eq(host.element(picture), {type = 1, tag = 3, color = RED, opacity = 255, url = "", anchor = {x = 0, y = 0},
    file = image, texture = 0, width = -1, height = -1}, "an image from four arguments")
local node = cc.Node:create()
local custom = ccui.RichElementCustomNode:create(4, RED, 255, node, "link")
check.eq(host.element(custom), {type = 2, tag = 4, color = RED, opacity = 255, url = "link", anchor = {x = 0, y = 0},
    node = 2}, "a custom node from five arguments, the node retained")
check.eq({tolua.type(ccui.RichElementNewLine:create(5)), host.element(ccui.RichElementNewLine:create(5)).type},
    {"ccui.RichElementNewLine", 3}, "a line break")

-- Colours and opacities as the readers take them.
check.eq({host.element(ccui.RichElementText:create(1, {r = 255, g = 0, b = 0}, 256, "", "", 1)).color,
    host.element(ccui.RichElementText:create(1, RED, 256, "", "", 1)).opacity,
    host.element(ccui.RichElementText:create(1, RED, 300, "", "", 1)).opacity},
    {RED, 0, 44}, "alpha 255 when missing; an opacity takes the low 8 bits")

-- The state after new: no init run.
local fresh = {
    RichElement = {type = 0, tag = 0, color = NONE, opacity = 0, url = "", anchor = {x = 0, y = 0}},
    RichElementText = {type = 0, tag = 0, color = NONE, opacity = 0, url = "", anchor = {x = 0, y = 0}, text = "",
        font = "", size = 0, flags = 0, outline = NONE, outlineSize = 0, shadow = NONE,
        shadowOffset = {width = 0, height = 0}, blur = 0, glow = NONE},
    RichElementImage = {type = 1, tag = 0, color = NONE, opacity = 0, url = "", anchor = {x = 0, y = 0}, file = "",
        texture = 0, width = -1, height = -1},
    RichElementCustomNode = {type = 2, tag = 0, color = NONE, opacity = 0, url = "", anchor = {x = 0, y = 0}, node = 0},
    RichElementNewLine = {type = 3, tag = 0, color = NONE, opacity = 0, url = "", anchor = {x = 0, y = 0}},
}
for name, want in pairs(fresh) do
    check.eq(host.element(ccui[name]:new()), want, name .. " made by new")
end
local types = {RichElementText = 0, RichElementImage = 1, RichElementCustomNode = 2, RichElementNewLine = 3}
for name, kind in pairs(types) do
    local made = ccui[name]:new()
    check.eq({made:equalType(kind), made:equalType((kind + 1) % 4)}, {true, false}, name .. " equalType after new")
end

-- init on an element made by new; setters return the element.
local element = ccui.RichElement:new()
check.eq({element:init(9, RED, 10, "u", {x = 1, y = 1}), element:setUrl("v") == element,
    element:setColor({r = 1}) == element, element:setAnchorPoint({x = 0.5}) == element},
    {true, true, true, true}, "RichElement init and setters")
check.eq(host.element(element), {type = 0, tag = 9, color = {r = 1, g = 0, b = 0, a = 255}, opacity = 10, url = "v",
    anchor = {x = 0.5, y = 0}}, "RichElement fields")
local run = ccui.RichElementText:new()
check.eq({run:init(1, RED, 255, "a", font, 12, 0, ""), host.element(run).outlineSize, host.element(run).shadowOffset},
    {true, -1, {width = 2, height = -2}}, "init with eight arguments takes the defaults after")
local sized = ccui.RichElementImage:create(1, RED, 255, image)
sized:setWidth(30):setHeight(20)
check.eq({host.element(sized).width, host.element(sized).height}, {30, 20}, "image size setters chain")

-- Counts and conversions.
local big = {1, RED, 255, "t", "f", 10, 0, "u", RED, 1, RED, {width = 1, height = 1}, {}, RED, {x = 0, y = 0}}
check.cases("element texts", {
    {{run.init, run, 1, RED, 255, "a", "f", 12, 0}, want = "ccui.RichElementText:init has wrong number of arguments: 7, was expecting 8 \n"},
    {{ccui.RichElementText.create, ccui.RichElementText, 1, RED, 255, "a", "f"},
        want = "ccui.RichElementText:create has wrong number of arguments: 5, was expecting 6\n "},
    {{ccui.RichElementText.create, ccui.RichElementText, unpack(big)},
        want = "invalid arguments in function 'lua_tessera_ui_RichElementText_create'"},
    {{run.init, run, 1, RED, 255, "a", "f", 12, 0, "", RED, {}},
        want = "invalid arguments in function 'lua_tessera_ui_RichElementText_init'"},
    {{element.init, element, 1, RED, 255, "u"}, want = arity("ccui.RichElement:init", 4, 5)},
    {{ccui.RichElementImage.create, ccui.RichElementImage, 1, RED, 255},
        want = "ccui.RichElementImage:create has wrong number of arguments: 3, was expecting 4\n "},
    {{sized.init, sized, 1, RED, 255, image, "", 0, {x = 0}, 1}, want = arity("ccui.RichElementImage:init", 8, 4)},
    {{custom.init, custom, 1, RED, 255}, want = arity("ccui.RichElementCustomNode:init", 3, 4)},
    {{ccui.RichElementNewLine.create, ccui.RichElementNewLine},
        want = "ccui.RichElementNewLine:create has wrong number of arguments: 0, was expecting 1\n "},
    {{ccui.RichElementNewLine.new, ccui.RichElementNewLine, 1}, want = arity("ccui.RichElementNewLine:RichElementNewLine", 1, 0)},
    {{ccui.RichText.new, ccui.RichText, 1}, want = arity("ccui.RichText:RichText", 1, 0)},
}, function(case) return uitest.fails(case[1]) end)

-- The rich text: elements in, removed by element and by index, refused when nil or bare.
local rich = ccui.RichText:create()
rich:setPosition(480, 320)
scene:addChild(rich)
local a = ccui.RichElementText:create(1, RED, 255, "AB", font, 20)
local b = ccui.RichElementText:create(2, RED, 255, "CD", font, 20)
rich:pushBackElement(a):pushBackElement(b)
host.tick(1)
local width = rich:getContentSize().width
check.truthy(width > 0, "two runs laid out: " .. width)
rich:removeElement(a)
rich:formatText()
local one = rich:getContentSize().width
check.truthy(one > 0 and one < width, "removeElement(element) drops that run")
rich:removeElement(0)
rich:formatText()
check.eq(rich:getContentSize().width, 0, "removeElement(0) drops the first")
check.cases("rich text texts", {
    {{rich.removeElement, rich, {}}, want = arity("ccui.RichText:removeElement", 1, 1)},
    {{rich.removeElement, rich, "x"}, want = arity("ccui.RichText:removeElement", 1, 1)},
    {{rich.pushBackElement, rich, nil, n = 3}, want = "invalid arguments in function 'lua_tessera_ui_RichText_pushBackElement'"},
    {{rich.insertElement, rich, nil, 0, n = 4}, want = "invalid arguments in function 'lua_tessera_ui_RichText_insertElement'"},
    {{rich.initWithXML, rich, "<font/>"}, want = arity("ccui.RichText:initWithXML", 1, 2)},
    {{ccui.RichText.createWithXML, ccui.RichText, "<font/>"},
        want = "ccui.RichText:createWithXML has wrong number of arguments: 1, was expecting 2\n "},
    {{rich.setAnchorTextShadow, rich, true, RED, {width = 1}, {}},
        want = "invalid arguments in function 'lua_tessera_ui_RichText_setAnchorTextShadow'"},
    {{ccui.RichText.create, ccui.RichText, 1}, want = "ccui.RichText:create has wrong number of arguments: 1, was expecting 0\n "},
}, function(case) return uitest.fails(case[1]) end)

-- Elements no layout can take: a bare element is refused with one line; a
-- custom node element without a node is kept and lays out nothing.
local log = host.capture(function()
    rich:pushBackElement(ccui.RichElement:new())
    rich:insertElement(ccui.RichElement:new(), 0)
    rich:pushBackElement(ccui.RichElementCustomNode:new())
    rich:pushBackElement(ccui.RichElementNewLine:new())
    rich:formatText()
end)
local _, lines = log:gsub("bare element", "")
check.eq(lines, 2, "one line for each bare element: " .. log)
host.tick(1)
rich:removeElement(0)
rich:removeElement(0)
rich:removeElement(0)

-- Link styles with their defaults (one style at a time).
rich:setAnchorTextShadow(true)
check.eq({rich:isAnchorTextShadowEnabled(), rich:getAnchorTextShadowColor3B(), rich:getAnchorTextShadowOffset(),
    rich:getAnchorTextShadowBlurRadius()}, {true, {r = 0, g = 0, b = 0}, {width = 2, height = -2}, 0},
    "a shadow from one argument")
rich:setAnchorTextOutline(true)
check.eq({rich:isAnchorTextOutlineEnabled(), rich:getAnchorTextOutlineColor3B(), rich:getAnchorTextOutlineSize()},
    {true, {r = 255, g = 255, b = 255}, -1}, "an outline from one argument")
rich:setAnchorTextGlow(true)
check.eq({rich:isAnchorTextGlowEnabled(), rich:getAnchorTextGlowColor3B()}, {true, {r = 255, g = 255, b = 255}},
    "a glow from one argument")
check.eq({rich:color3BWithString("#ff0000"), rich:stringWithColor3B({r = 255, g = 0, b = 0}),
    rich:setFontColor("#00ff00"):getFontColor(), rich:setWrapMode(1):getWrapMode(),
    rich:setHorizontalAlignment(2):getHorizontalAlignment()},
    {{r = 255, g = 0, b = 0}, "#ff0000", "#00ff00", 1, 2}, "colour strings and layout settings")
rich:setDefaults({KEY_FONT_SIZE = 30})
check.eq(rich:getFontSize(), 30, "defaults in")
local defaults = rich:getDefaults()
defaults.KEY_FONT_SIZE = 1
check.eq(rich:getFontSize(), 30, "getDefaults is a copy")

-- The mark-up creators: the third value is accepted and never called.
local called = 0
local fromXml = ccui.RichText:createWithXML("<font face='" .. font .. "'>x<a href='http://h'>link</a></font>", {},
    function() called = called + 1 end)
check.eq({tolua.type(fromXml), ccui.RichText:new():initWithXML("<b>x</b>", {}, function() called = called + 1 end)},
    {"ccui.RichText", true}, "both forms of the mark-up take three values")
fromXml:setPosition(480, 320)
scene:addChild(fromXml)
host.tick(1)
check.eq(called, 0, "the function given to the mark-up creators is never called")
check.eq(rawget(ccui.RichText, "setOpenUrlHandler") ~= nil, true, "setOpenUrlHandler is patched in")
scene:removeAllChildren()
host.drain()
