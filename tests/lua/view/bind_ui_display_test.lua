-- Image views, texts, character-map texts and loading bars: the creators' forms
-- and texts, the effect defaults, letters by index, percentages (NaN and
-- out-of-range ones included) and the file descriptions scripts read back.
local check = require "check"
local uitest = require "uitest"
local failure, arity = uitest.failure, uitest.arity

local scene = uitest.scene()

local image = host.png("display-image.png", 32, 16, 255, 255, 0, 255)
local font = host.boxfont("display-box.ttf")
cc.SpriteFrameCache:getInstance():addSpriteFrame(cc.SpriteFrame:create(image, {x = 0, y = 0, width = 32, height = 16}),
    "image-frame")

local view = ccui.ImageView:create(image)
local text = ccui.Text:create("AB", font, 20)
local bar = ccui.LoadingBar:create(image, 1)
check.cases("forms and texts", {
    {{ccui.ImageView.create, ccui.ImageView, {}}, want = "ccui.ImageView:create has wrong number of arguments: 1, was expecting 0"},
    {{view.loadTexture, view, image, {}}, want = "invalid arguments in function 'lua_tessera_ui_ImageView_loadTexture'"},
    {{view.loadTexture, view}, want = arity("ccui.ImageView:loadTexture", 0, 1)},
    {{text.disableEffect, text, "x"}, want = arity("ccui.Text:disableEffect", 1, 0)},
    {{text.enableShadow, text, 1, 2, 3, 4}, want = arity("ccui.Text:enableShadow", 4, 0)},
    {{text.enableOutline, text}, want = arity("ccui.Text:enableOutline", 0, 1)},
    {{text.init, text, "a", font}, want = arity("ccui.Text:init", 2, 3)},
    {{text.getLetter, text}, want = arity("ccui.Text:getLetter", 0, 1)},
    {{ccui.Text.create, ccui.Text, "a"}, want = "ccui.Text:create has wrong number of arguments: 1, was expecting 0"},
    {{ccui.TextAtlas.create, ccui.TextAtlas, "1", image, 8, 8}, want = "ccui.TextAtlas:create has wrong number of arguments: 4, was expecting 0"},
    {{ccui.LoadingBar.create, ccui.LoadingBar, image, 0, 1, 2, 3},
        want = "ccui.LoadingBar:create has wrong number of arguments: 5, was expecting 2"},
    {{ccui.LoadingBar.create, ccui.LoadingBar, image, "x"},
        want = "ccui.LoadingBar:create has wrong number of arguments: 2, was expecting 2"},
    {{bar.getRenderFile, bar, 1}, want = arity("ccui.LoadingBar:getRenderFile", 1, 0)},
    {{ccui.LoadingBar.createInstance, ccui.LoadingBar, 1},
        want = "ccui.LoadingBar:createInstance has wrong number of arguments: 1, was expecting 0\n "},
    {{ccui.Text.new, ccui.Text, 1}, want = arity("ccui.Text:Text", 1, 0)},
}, function(case) return uitest.fails(case[1]) end)

-- Image views.
check.eq({view:getRenderFile(), view:getContentSize(), tolua.type(ccui.ImageView:create("image-frame", 1)),
    ccui.ImageView:create("image-frame", 1):getRenderFile()}, {{type = 0, file = image, plist = ""},
    {width = 32, height = 16}, "ccui.ImageView", {type = 1, file = "image-frame", plist = ""}},
    "a file by default, a frame with kind 1")
view:setScale9Enabled(true)
view:setCapInsets({x = 0 / 0, y = 1 / 0, width = 4, height = -1 / 0})
local insets = view:getCapInsets()
check.eq({insets.x == insets.x, insets.y, insets.height, view:isScale9Enabled()}, {true, 0, 0, true},
    "cap insets that are no finite number read as 0")

-- Texts: effect defaults and letters.
text:enableShadow()
check.eq({text:isShadowEnabled(), text:getShadowColor(), text:getShadowOffset(), text:getShadowBlurRadius()},
    {true, {r = 0, g = 0, b = 0, a = 255}, {width = 2, height = -2}, 0}, "a shadow with no arguments")
text:enableShadow({r = 10, g = 20, b = 30, a = 40})
check.eq({text:getShadowColor(), text:getShadowOffset()}, {{r = 10, g = 20, b = 30, a = 40}, {width = 2, height = -2}},
    "a shadow with only a colour keeps the offset")
text:enableOutline({r = 1, g = 2, b = 3, a = 255})
check.eq({text:getOutlineSize(), text:getLabelEffectType()}, {1, 1}, "an outline with only a colour: size 1")
text:disableEffect()
check.cases("getLetter", {{0, want = "cc.Sprite"}, {1, want = "cc.Sprite"}, {2, want = "nil"}, {-1, want = "nil"},
    {2147483647, want = "nil"}, {-2147483648, want = "nil"}},
    function(case) return tolua.type(text:getLetter(case[1])) end)
check.eq({text:getString(), text:getStringLength(), text:getFontName(), text:getFontSize(), text:getType(),
    tolua.type(ccui.Text:createInstance())}, {"AB", 2, font, 20, 1, "ccui.Text"}, "the text and its font")

-- Character maps.
local atlas = ccui.TextAtlas:create("12", image, 8, 16, "0")
check.eq({tolua.type(atlas), atlas:getString(), atlas:getStringLength(), atlas:getRenderFile(), atlas:adaptRenderers() == atlas},
    {"ccui.TextAtlas", "12", 2, {type = 0, file = image, plist = ""}, true}, "a character-map text")

-- Loading bars: a number after the name is the percentage; a kind needs three arguments.
local framed = ccui.LoadingBar:create("image-frame", 1, 30)
check.eq({bar:getPercent(), bar:getRenderFile(), framed:getPercent(), framed:getRenderFile(),
    ccui.LoadingBar:create(image):getPercent()}, {1, {type = 0, file = image, plist = ""}, 30,
    {type = 1, file = "image-frame", plist = ""}, 0}, "create's forms")
check.cases("percentages", {{50.5, want = 50.5}, {-3, want = 0}, {1e300, want = 100}, {0 / 0, want = 0}},
    function(case)
        bar:setPercent(case[1])
        return bar:getPercent()
    end)
scene:addChild(bar)
bar:setDirection(1)
check.eq({bar:getDirection(), bar:setDirection(7):getDirection()}, {1, 1}, "an unknown direction is refused")
host.tick(1)
scene:removeAllChildren()
host.tick(1)
