-- "cc.Label" and "cc.LabelAtlas": defaults passed for missing arguments, the
-- forms of the overloaded rows, the scale-down accessors, letters and the
-- error texts.
local check = require "check"

local failure = check.failure

local font = host.boxfont("boxes.ttf")
host.png("page0.png", 64, 64)
local fnt = host.write("test.fnt", "info face=\"Test\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 " ..
    "smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\ncommon lineHeight=32 base=26 scaleW=64 scaleH=64 pages=1 packed=0\n" ..
    "page id=0 file=\"page0.png\"\nchars count=2\n" ..
    "char id=65 x=0 y=0 width=10 height=20 xoffset=0 yoffset=6 xadvance=12 page=0 chnl=15\n" ..
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n")
local digits = host.png("digits.png", 40, 20)
local plist = host.write("digits.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" ..
    "<key>textureFilename</key><string>digits.png</string><key>itemWidth</key><integer>10</integer>" ..
    "<key>itemHeight</key><integer>20</integer><key>firstChar</key><integer>48</integer></dict></plist>\n")
local TTF, BMFONT, CHARMAP, STRING_TEXTURE = 0, 1, 2, 3
-- Objects live past the frames the script runs when a running scene holds them.
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)
local function keep(node)
    scene:addChild(node)
    return node
end

-- Creators and the defaults they pass.
local empty = cc.Label:create()
check.eq({tolua.type(empty), empty:getString(), empty:getAutoScaleDown()}, {"cc.Label", "", 1}, "an empty label")
local system = keep(cc.Label:createWithSystemFont("Hi", "DejaVu Sans", 20))
check.eq({system:getLabelType(), system:getDimensions(), system:getHorizontalAlignment(), system:getVerticalAlignment(),
    system:getSystemFontName(), system:getSystemFontSize()},
    {STRING_TEXTURE, {width = 0, height = 0}, 0, 0, "DejaVu Sans", 20}, "createWithSystemFont: box 0 x 0, left, top")
local boxed = keep(cc.Label:createWithSystemFont("Hi", "DejaVu Sans", 20, {width = 100, height = 50}, 2, 1))
check.eq({boxed:getDimensions(), boxed:getHorizontalAlignment(), boxed:getVerticalAlignment()},
    {{width = 100, height = 50}, 2, 1}, "with box and alignments")
local bitmap = keep(cc.Label:createWithBMFont(fnt, "A A"))
check.eq({bitmap:getLabelType(), bitmap:getHorizontalAlignment(), bitmap:getMaxLineWidth(), bitmap:getBMFontFilePath()},
    {BMFONT, 0, 0, fnt}, "createWithBMFont: left, no line width")
check.eq(cc.Label:createWithBMFont("missing.fnt", "A"), nil, "nil when the font cannot be had")
check.eq(bitmap:setBMFontFilePath(fnt), true, "setBMFontFilePath with the file alone")
check.eq(bitmap:getBMFontSize(), 32, "font size 0 keeps the font's own size")
check.eq(bitmap:setBMFontFilePath(fnt, {x = 0, y = 0}, 16), true, "with offset and size")
check.eq(bitmap:getBMFontSize(), 16, "the size given")
check.eq(bitmap:setBMFontFilePath("missing.fnt"), false, "a missing font")

-- The three character-map forms: texture, image file, description.
local texture = cc.AtlasNode:create(digits, 10, 20, 4):getTexture()
check.cases("character-map forms", {
    {function() return cc.Label:createWithCharMap(texture, 10, 20, 48) end, want = "cc.Label 2"},
    {function() local l = cc.Label:create(); return l:setCharMap(texture, 10, 20, 48) and l end, want = "cc.Label 2"},
    {function() return cc.Label:createWithCharMap(nil, 10, 20, 48) end, want = "nil"},
    {function() return cc.Label:createWithCharMap(digits, 10, 20, 48) end, want = "cc.Label 2"},
    {function() return cc.Label:createWithCharMap(plist) end, want = "cc.Label 2"},
    {function() return cc.Label:createWithCharMap("missing.plist") end, want = "nil"},
    {function() local l = cc.Label:create(); return l:setCharMap(digits, 10, 20, 48) and l end, want = "cc.Label 2"},
    {function() local l = cc.Label:create(); return l:setCharMap(plist) and l end, want = "cc.Label 2"},
}, function(case)
    local label = case[1]()
    return label and (tolua.type(label) .. " " .. label:getLabelType()) or "nil"
end)
check.eq(failure(cc.Label.createWithCharMap, cc.Label, {}, 10, 20, 48),
    "cc.Label:createWithCharMap has wrong number of arguments: 4, was expecting 1", "no form takes a table")
check.eq(failure(empty.setCharMap, empty, 1, 2),
    "cc.Label:setCharMap has wrong number of arguments: 2, was expecting 1 \n", "two arguments")

-- initWithTTF: a configuration table first; two strings take the second form.
local ttf = keep(cc.Label:create())
check.eq(ttf:initWithTTF({fontFilePath = font, fontSize = 20}, "AB", 1), true, "table, text, alignment")
check.eq({ttf:getLabelType(), ttf:getString()}, {TTF, "AB"}, "the first form")
local second = keep(cc.Label:create())
check.eq(second:initWithTTF("AB", font, 20), true, "text, font file, size")
check.eq({second:getString(), second:getDimensions(), second:getHorizontalAlignment(), second:getVerticalAlignment()},
    {"AB", {width = 0, height = 0}, 0, 0}, "the second form: box 0 x 0, left, top")
check.eq(second:initWithTTF("AB", font, 20, {width = 80, height = 30}, 2, 2), true, "all six")
check.eq(second:getDimensions(), {width = 80, height = 30}, "its box")
check.cases("initWithTTF errors", {
    {{"AB"}, want = "cc.Label:initWithTTF has wrong number of arguments: 1, was expecting 3 \n"},
    {{{}, {}, 5}, want = "cc.Label:initWithTTF has wrong number of arguments: 3, was expecting 3 \n"},
    {{1, 2, 3, 4, 5, 6, 7}, want = "cc.Label:initWithTTF has wrong number of arguments: 7, was expecting 3 \n"},
}, function(case) return failure(second.initWithTTF, second, unpack(case[1])) end)
check.eq(second:initWithTTF("AB", "missing.ttf", 20), false, "a missing font file")

-- Effects and their defaults.
local label = keep(cc.Label:createWithSystemFont("Shadow", "DejaVu Sans", 20))
label:enableShadow()
check.eq({label:isShadowEnabled(), label:getShadowColor(), label:getShadowOffset(), label:getShadowBlurRadius()},
    {true, {r = 0, g = 0, b = 0, a = 1}, {width = 2, height = -2}, 0}, "enableShadow(): black, (2, -2), no blur")
label:enableShadow({r = 255, g = 0, b = 0, a = 255}, {width = 4, height = 5}, 5)
check.eq({label:getShadowColor(), label:getShadowOffset(), label:getShadowBlurRadius()},
    {{r = 1, g = 0, b = 0, a = 1}, {width = 4, height = 5}, 0}, "the blur radius is not kept")
local outlined = keep(cc.Label:create())
outlined:setTTFConfig({fontFilePath = font, fontSize = 20})
outlined:setString("AB")
outlined:enableOutline({r = 255, g = 0, b = 0, a = 255}, 3)
check.eq({outlined:getLabelEffectType(), outlined:getOutlineSize()}, {1, 3}, "an outline of 3")
outlined:enableOutline({r = 0, g = 255, b = 0, a = 255})
check.eq({outlined:getOutlineSize(), outlined:getEffectColor()}, {3, {r = 0, g = 1, b = 0, a = 1}},
    "a colour alone passes the size -1: the size stays")
outlined:enableGlow({r = 0, g = 0, b = 255, a = 255})
check.eq({outlined:getLabelEffectType(), outlined:getEffectColor()}, {3, {r = 0, g = 0, b = 1, a = 1}}, "glow")
outlined:disableEffect()
check.eq(outlined:getLabelEffectType(), 0, "disableEffect() switches every effect off")
outlined:enableShadow():disableEffect(2)
check.eq(outlined:isShadowEnabled(), false, "disableEffect(SHADOW)")
check.eq(failure(outlined.disableEffect, outlined, 1, 2),
    "cc.Label:disableEffect has wrong number of arguments: 2, was expecting 0 \n", "expects the smallest count")
outlined:enableItalics():enableBold():enableUnderline():enableStrikethrough()

-- Box, width and height, alignment.
local box = keep(cc.Label:create())
box:setTTFConfig({fontFilePath = font, fontSize = 20})
box:setString("Box")
box:setDimensions(120, 40)
check.eq({box:setWidth(200):getDimensions(), box:setHeight(60):getDimensions()},
    {{width = 200, height = 40}, {width = 200, height = 60}}, "setWidth and setHeight keep the other side")
check.eq({box:getWidth(), box:getHeight()}, {200, 60}, "getWidth and getHeight")
box:setAlignment(2)
check.eq({box:getTextAlignment(), box:getHorizontalAlignment(), box:getVerticalAlignment()}, {2, 2, 0},
    "setAlignment with one argument keeps the vertical one")
box:setAlignment(1, 2):setVerticalAlignment(1):setHorizontalAlignment(0)
check.eq({box:getHorizontalAlignment(), box:getVerticalAlignment()}, {0, 1}, "the separate setters")
box:setOverflow(2):setLineHeight(30):setLineSpacing(3):setAdditionalKerning(2):setMaxLineWidth(0)
check.eq({box:getOverflow(), box:getLineSpacing(), box:getAdditionalKerning()}, {2, 3, 2}, "settings")
box:setClipMarginEnabled(true):enableWrap(false):setLineBreakWithoutSpace(true)
check.eq({box:isClipMarginEnabled(), box:isWrapEnabled()}, {true, false}, "flags")
box:setTextColor({r = 1, g = 2, b = 3, a = 4}):setBlendFunc({src = 770})
check.eq({box:getTextColor(), box:getBlendFunc()}, {{r = 1, g = 2, b = 3, a = 4}, {src = 770, dst = 0}}, "colours")
-- Values no enumeration names are stored and drawn without harm.
box:setOverflow(99):setAlignment(77, 88)
host.tick(1)
check.eq({box:getOverflow(), box:getHorizontalAlignment(), box:getVerticalAlignment()}, {99, 77, 88}, "odd enumerations")

-- The scale-down factor: a view whose design is twice its frame, even font sizes above 30.
local view = director:getOpenGLView()
local design = view:getDesignResolutionSize()
view:setDesignResolutionSize(design.width * 2, design.height * 2, 0)
director:setFontAutoScaleDownEnabled(true)
local scaled = cc.Label:create()
scaled:setTTFConfig({fontFilePath = font, fontSize = 40})
scaled:setString("AB")
scaled:setDimensions(300, 100)
check.eq({scaled:getAutoScaleDown(), scaled:getWidth(), scaled:getHeight(), scaled:getDimensions(), scaled:getMaxLineWidth()},
    {2, 300, 100, {width = 300, height = 100}, 150}, "the stored box is halved; four accessors multiply back")
check.eq(scaled:getRenderingFontSize(), 40, "the rendering size the caller asked for")
director:setFontAutoScaleDownEnabled(false)
view:setDesignResolutionSize(design.width, design.height, 0)

-- The custom glyph text: the configuration keeps its own copy.
local custom = keep(cc.Label:create())
check.eq(custom:setTTFConfig({fontFilePath = font, fontSize = 20, glyphs = 3, customGlyphs = ("AB"):rep(3) .. "C"}), true,
    "custom glyphs")
for i = 1, 200 do local _ = ("garbage" .. i):rep(10) end
collectgarbage()
collectgarbage()
check.eq({custom:getTTFConfig().customGlyphs, custom:getTTFConfigRef().glyphs}, {"ABABABC", 3},
    "the text outlives the Lua string")

-- Letters.
local word = keep(cc.Label:create())
word:setTTFConfig({fontFilePath = font, fontSize = 20})
word:setString("AB C")
local a = word:getLetter(0)
check.eq(tolua.type(a), "cc.Sprite", "a letter is a sprite")
check.truthy(rawequal(word:getLetter(0), a), "the same letter twice")
check.truthy(rawequal(a:getParent(), word), "the label's child")
check.cases("indices without a letter", {{-1}, {-2147483648}, {4}, {1000}}, function(case)
    return word:getLetter(case[1])
end)
check.eq(system:getLetter(0), nil, "a system-font label has no letters")
check.eq(word:getFontAtlas(), nil, "no font atlas class reaches scripts")
check.eq({word:getStringLength(), word:getStringNumLines()}, {4, 1}, "layout results")
word:removeAllChildrenWithCleanup(true)
check.eq(word:getChildrenCount(), 0, "letters removed")
check.eq(tolua.type(word:getLetter(1)), "cc.Sprite", "and made again on request")

-- Character-map label.
local atlas = keep(cc.LabelAtlas:new())
check.eq({tolua.type(atlas), atlas:getString()}, {"cc.LabelAtlas", ""}, "new")
check.eq(atlas:initWithString("0123", digits, 10, 20, 48), true, "text and image file")
check.eq({atlas:getString(), atlas:getQuadsToDraw()}, {"0123", 4}, "its quads")
atlas:setString("01")
check.eq(atlas:getString(), "01", "setString")
check.eq(atlas:initWithString("12", atlas:getTexture(), 10, 20, 48), true, "text and texture")
check.eq(atlas:initWithString("12", plist), true, "text and description")
check.eq(atlas:initWithString("12", nil, 10, 20, 48), false, "no texture")
check.cases("_create forms", {
    {{}, want = "cc.LabelAtlas "}, {{"3", plist}, want = "cc.LabelAtlas 3"},
    {{"32", digits, 10, 20, 48}, want = "cc.LabelAtlas 32"}, {{"3", "missing.plist"}, want = "nil"},
}, function(case)
    local l = cc.LabelAtlas:_create(unpack(case[1]))
    return l and (tolua.type(l) .. " " .. l:getString()) or "nil"
end)
check.eq(rawget(cc.LabelAtlas, "create"), nil, "no create in the generated class")
check.cases("character-map label errors", {
    {function() return failure(atlas.initWithString, atlas, "1") end,
        want = "cc.LabelAtlas:initWithString has wrong number of arguments: 1, was expecting 5 \n"},
    {function() return failure(atlas.initWithString, atlas, "1", {}, 1, 2, 3) end,
        want = "cc.LabelAtlas:initWithString has wrong number of arguments: 5, was expecting 5 \n"},
    {function() return failure(cc.LabelAtlas._create, cc.LabelAtlas, "1") end,
        want = "cc.LabelAtlas:create has wrong number of arguments: 1, was expecting 2"},
    {function() return failure(cc.LabelAtlas.new, cc.LabelAtlas, 1) end,
        want = "cc.LabelAtlas:LabelAtlas has wrong number of arguments: 1, was expecting 0 \n"},
}, function(case) return case[1]() end)

-- Everything drawn.
host.tick(2)
check.truthy(rawequal(director:getRunningScene(), scene), "drawn")
