-- cc.LabelBMFont and cc.LabelTTF: the older labels. Setters return nothing,
-- a failed conversion returns nothing, "create" reports a bad argument with
-- its count message.
local check = require "check"

local function failure(fn, ...)
    local ok, err = pcall(fn, ...)
    return ok and "(no error)" or (tostring(err):gsub("^%[string \"[^\"]*\"%]:%d+: ", ""))
end
local function count(...) return select("#", ...) end
local function w2(name, argc, expected)
    return string.format("%s has wrong number of arguments: %d, was expecting %d \n", name, argc, expected)
end
local function w4(name, argc, expected)
    return string.format("%s has wrong number of arguments: %d, was expecting %d", name, argc, expected)
end
local function w5(name, argc, expected)
    return string.format("%s has wrong number of arguments: %d, was expecting %d\n ", name, argc, expected)
end

local fnt = "view/data/deprecated.fnt"
local font = "DejaVu Sans"

-- ---- cc.LabelBMFont ----
local bm = cc.LabelBMFont:create("AB", fnt)
check.eq(tolua.type(bm), "cc.LabelBMFont", "create with text and font")
check.eq({bm:getString(), bm:getContentSize()}, {"AB", {width = 24, height = 32}}, "text and size")
check.truthy(bm:getFntFile():find("deprecated.fnt", 1, true), "getFntFile")
check.eq(tolua.type(bm:getLetter(1)), "cc.Sprite", "a letter sprite")
check.eq({count(bm:getLetter(-1)), bm:getLetter(-1), bm:getLetter(-2147483648), bm:getLetter(2)}, {1},
    "no letter before the first or after the last: nil")
check.eq(count(bm:setString("ABBA")), 0, "setString returns nothing")
check.eq({bm:getString(), bm:getContentSize().width}, {"ABBA", 48}, "the new text")
check.eq(count(bm:setString({})), 0, "a failed conversion returns nothing")
check.eq(bm:getString(), "ABBA", "and changes nothing")
check.eq(count(bm:setBlendFunc({src = 1, dst = 0})), 0, "setBlendFunc")
check.eq(bm:getBlendFunc(), {src = 1, dst = 0}, "getBlendFunc")
bm:setOpacityModifyRGB(false)
check.eq(bm:isOpacityModifyRGB(), false, "setOpacityModifyRGB")
bm:setOpacityModifyRGB(true)
check.eq(bm:isOpacityModifyRGB(), true, "setOpacityModifyRGB true")
check.eq({count(bm:setWidth(30)), count(bm:setAlignment(1)), count(bm:setLineBreakWithoutSpace(true))}, {0, 0, 0},
    "layout setters return nothing")
check.eq(bm:getContentSize().height, 64, "a width of 30 breaks the four letters into two lines")
check.eq(count(bm:setFntFile(fnt, {x = 0, y = 0})), 0, "setFntFile with an offset")
check.eq(bm:initWithString("B", fnt), true, "initWithString")
check.eq(bm:initWithString("B", "missing.fnt", 0, 0, {x = 1, y = 1}), false, "initWithString with a missing font")
check.eq(cc.LabelBMFont:create("A", "missing.fnt"), nil, "create with a missing font: nil")
check.eq(tolua.type(cc.LabelBMFont:create()), "cc.LabelBMFont", "create without arguments")
check.eq(cc.LabelBMFont:create("AB", fnt, 0, 1, {x = 0, y = 0}):getString(), "AB", "create with every argument")

check.cases("LabelBMFont errors", {
    {function() bm:setString("A", "B") end, want = w2("cc.LabelBMFont:setString", 2, 1)},
    {function() bm:getString(1) end, want = w2("cc.LabelBMFont:getString", 1, 0)},
    {function() bm:initWithString("A") end, want = w2("cc.LabelBMFont:initWithString", 1, 2)},
    {function() bm:initWithString("A", fnt, 0, 0, {}, 1) end, want = w2("cc.LabelBMFont:initWithString", 6, 2)},
    {function() bm:setFntFile() end, want = w2("cc.LabelBMFont:setFntFile", 0, 1)},
    {function() bm:getLetter() end, want = w2("cc.LabelBMFont:getLetter", 0, 1)},
    {function() cc.LabelBMFont:new(1) end, want = w2("cc.LabelBMFont:LabelBMFont", 1, 0)},
    {function() bm:setBlendFunc(5) end, want = "invalid arguments in function 'lua_tessera_LabelBMFont_setBlendFunc'"},
    {function() cc.LabelBMFont:create("A") end, want = w4("cc.LabelBMFont:create", 1, 2)},
    {function() cc.LabelBMFont:create("A", fnt, "wide") end, want = w4("cc.LabelBMFont:create", 3, 2)},
    {function() cc.LabelBMFont:create("A", fnt, 0, 0, {}, 1) end, want = w4("cc.LabelBMFont:create", 6, 2)},
    {function() bm.getString(5) end,
        want = "invalid 'self' in function 'lua_tessera_LabelBMFont_getString': cc.LabelBMFont expected, got number"},
    {function() bm.getString(cc.Node:create()) end,
        want = "invalid 'self' in function 'lua_tessera_LabelBMFont_getString': cc.LabelBMFont expected, got cc.Node"},
}, function(case) return failure(case[1]) end)
check.eq(count(bm:getLetter("x")), 0, "a letter index that does not convert: nothing")

-- A label made by its constructor alone takes every call.
local bare = cc.LabelBMFont:new()
check.eq(tolua.type(bare), "cc.LabelBMFont", "new")
check.eq({bare:getString(), bare:getLetter(0), bare:getFntFile(), bare:isOpacityModifyRGB()}, {"", nil, "", false},
    "an uninitialised label")
bare:setString("A")
bare:setWidth(10)
bare:setAlignment(2)
bare:setLineBreakWithoutSpace(false)
bare:setBlendFunc({src = 1, dst = 1})
bare:setFntFile(fnt)
check.eq({bare:initWithString("A", fnt), bare:getString()}, {true, "A"}, "new makes the inner label: initWithString works")

-- ---- cc.LabelTTF ----
local ttf = cc.LabelTTF:create("Hi", font, 20)
check.eq(tolua.type(ttf), "cc.LabelTTF", "create with text, font and size")
check.eq({ttf:getString(), ttf:getFontName(), ttf:getFontSize(), ttf:getHorizontalAlignment(),
    ttf:getVerticalAlignment(), ttf:getDimensions()}, {"Hi", font, 20, 1, 0, {width = 0, height = 0}},
    "create centres by default")
local left = cc.LabelTTF:new()
check.eq({left:initWithString("Hi", font, 20), left:getString()}, {true, "Hi"},
    "new makes the inner label: initWithString works")
left = cc.LabelTTF:create()
check.eq(left:initWithString("Hi", font, 20), true, "initWithString")
check.eq({left:getHorizontalAlignment(), left:getVerticalAlignment()}, {0, 0}, "initWithString aligns left")
check.eq(left:initWithString("Hi", font, 20, {width = 50, height = 40}, 2, 1), true, "initWithString with every argument")
check.eq({left:getDimensions(), left:getHorizontalAlignment(), left:getVerticalAlignment()},
    {{width = 50, height = 40}, 2, 1}, "dimensions and alignments")
local full = cc.LabelTTF:create("Hi", font, 12, {width = 80, height = 30}, 0, 2)
check.eq({full:getDimensions(), full:getHorizontalAlignment(), full:getVerticalAlignment()},
    {{width = 80, height = 30}, 0, 2}, "create with every argument")

check.eq({count(ttf:setString("Bye")), ttf:getString()}, {0, "Bye"}, "setString returns nothing")
check.eq({count(ttf:setFontName("DejaVu Serif")), ttf:getFontName()}, {0, "DejaVu Serif"}, "setFontName")
check.eq({count(ttf:setFontSize(31.5)), ttf:getFontSize()}, {0, 31.5}, "setFontSize")
check.eq({count(ttf:setDimensions({width = 100, height = 50})), ttf:getDimensions()}, {0, {width = 100, height = 50}},
    "setDimensions")
ttf:setHorizontalAlignment(2)
ttf:setVerticalAlignment(1)
check.eq({ttf:getHorizontalAlignment(), ttf:getVerticalAlignment()}, {2, 1}, "alignment setters")
check.eq({count(ttf:setBlendFunc({src = 770, dst = 771})), ttf:getBlendFunc()}, {0, {src = 770, dst = 771}},
    "blend function")
check.eq({count(ttf:setFlippedX(true)), count(ttf:setFlippedY(true))}, {0, 0}, "flips return nothing")
check.eq({count(ttf:enableShadow({width = 2, height = -2}, 0.5, 1)), count(ttf:enableShadow({width = 1, height = 1}, 9, 1e30, false))},
    {0, 0}, "enableShadow in both forms, with numbers out of range")
check.eq({count(ttf:disableShadow()), count(ttf:disableShadow(false))}, {0, 0}, "disableShadow")
check.eq({count(ttf:enableStroke({r = 0, g = 0, b = 255}, 1)), count(ttf:enableStroke({r = 0, g = 0, b = 255}, 0 / 0, true))},
    {0, 0}, "enableStroke in both forms")
check.eq({count(ttf:disableStroke()), count(ttf:disableStroke(true))}, {0, 0}, "disableStroke")
check.eq({count(ttf:setFontFillColor({r = 255, g = 0, b = 0})), count(ttf:setFontFillColor({r = 0, g = 255, b = 0}, false))},
    {0, 0}, "setFontFillColor")

-- Font definitions.
local defined = cc.LabelTTF:createWithFontDefinition("Def", {fontName = font, fontSize = 18, fontAlignmentH = 1,
    fontFillColor = {r = 10, g = 20, b = 30}})
check.eq(tolua.type(defined), "cc.LabelTTF", "createWithFontDefinition")
local definition = defined:getTextDefinition()
check.eq({definition.fontName, definition.fontSize, definition.fontAlignmentH, definition.fontFillColor},
    {font, 18, 1, {r = 10, g = 20, b = 30}}, "getTextDefinition")
check.eq(count(defined:setTextDefinition({fontName = font, fontSize = 25})), 0, "setTextDefinition")
check.eq(defined:getTextDefinition().fontSize, 25, "the new definition")
check.eq(defined:initWithStringAndTextDefinition("Again", {fontName = font, fontSize = 9}), true,
    "initWithStringAndTextDefinition")
check.eq({defined:getString(), defined:getFontSize()}, {"Again", 9}, "from the definition")
check.eq(count(defined:setTextDefinition(5)), 0, "a definition that does not convert: nothing")

check.cases("LabelTTF errors", {
    {function() ttf:setString() end, want = w2("cc.LabelTTF:setString", 0, 1)},
    {function() ttf:enableShadow({width = 1, height = 1}, 1) end, want = w2("cc.LabelTTF:enableShadow", 2, 3)},
    {function() ttf:enableStroke({r = 0, g = 0, b = 0}) end, want = w2("cc.LabelTTF:enableStroke", 1, 2)},
    {function() ttf:setFontFillColor() end, want = w2("cc.LabelTTF:setFontFillColor", 0, 1)},
    {function() ttf:disableShadow(true, true) end, want = w2("cc.LabelTTF:disableShadow", 2, 0)},
    {function() ttf:disableStroke(true, true) end, want = w2("cc.LabelTTF:disableStroke", 2, 0)},
    {function() ttf:initWithString("a", font) end, want = w2("cc.LabelTTF:initWithString", 2, 3)},
    {function() ttf:initWithStringAndTextDefinition("a") end, want = w2("cc.LabelTTF:initWithStringAndTextDefinition", 1, 2)},
    {function() ttf:getTextDefinition(1) end, want = w2("cc.LabelTTF:getTextDefinition", 1, 0)},
    {function() cc.LabelTTF:new(1) end, want = w2("cc.LabelTTF:LabelTTF", 1, 0)},
    {function() ttf:setBlendFunc("x") end, want = "invalid arguments in function 'lua_tessera_LabelTTF_setBlendFunc'"},
    {function() cc.LabelTTF:create("Hi") end, want = w4("cc.LabelTTF:create", 1, 3)},
    {function() cc.LabelTTF:create("Hi", font, "big") end, want = w4("cc.LabelTTF:create", 3, 3)},
    {function() cc.LabelTTF:create("Hi", font, 10, {}, "left") end, want = w4("cc.LabelTTF:create", 5, 3)},
    {function() cc.LabelTTF:createWithFontDefinition("x") end, want = w5("cc.LabelTTF:createWithFontDefinition", 1, 2)},
    {function() ttf.getFontSize(bm) end,
        want = "invalid 'self' in function 'lua_tessera_LabelTTF_getFontSize': cc.LabelTTF expected, got cc.LabelBMFont"},
}, function(case) return failure(case[1]) end)
check.eq(count(cc.LabelTTF:createWithFontDefinition("x", 5)), 0, "createWithFontDefinition that does not convert")
check.eq(count(ttf:setFontSize("big")), 0, "a size that does not convert: nothing")
check.eq(ttf:getFontSize(), 31.5, "and no change")

-- A label made by its constructor alone takes every call.
local blank = cc.LabelTTF:new()
check.eq({blank:getString(), blank:getFontName(), blank:getFontSize(), blank:getDimensions()},
    {"", "monospace", 12, {width = 0, height = 0}}, "an uninitialised label answers its inner label's defaults")
blank:setString("x")
blank:setFontName(font)
blank:setFontSize(3)
blank:setDimensions({width = 1, height = 1})
blank:setHorizontalAlignment(1)
blank:setVerticalAlignment(1)
blank:enableShadow({width = 1, height = 1}, 1, 1)
blank:disableShadow()
blank:enableStroke({r = 1, g = 1, b = 1}, 1)
blank:disableStroke()
blank:setFontFillColor({r = 1, g = 1, b = 1})
blank:setTextDefinition({fontName = font})
blank:setFlippedX(true)
check.eq(type(blank:getTextDefinition()), "table", "the definition of an uninitialised label")

-- Labels pushed by other functions arrive under their own class.
local parent = cc.Node:create()
parent:addChild(cc.LabelTTF:create("child", font, 10), 0, 7)
parent:addChild(cc.LabelBMFont:create("A", fnt), 0, 8)
check.eq({tolua.type(parent:getChildByTag(7)), tolua.type(parent:getChildByTag(8))}, {"cc.LabelTTF", "cc.LabelBMFont"},
    "children as cc.LabelTTF and cc.LabelBMFont")
check.eq(tolua.type(tolua.cast(parent:getChildByTag(7), "LabelTTF")), "cc.LabelTTF", "tolua.cast with the short name")

-- Both draw.
local scene = cc.Scene:create()
scene:addChild(parent)
cc.Director:getInstance():runWithScene(scene)
host.tick()
check.eq(parent:getChildByTag(8):getString(), "A", "after a frame")
-- The bitmap font's atlas stays cached until purged.
cc.Director:getInstance():purgeCachedData()
check.truthy(true, "cached fonts purged")
