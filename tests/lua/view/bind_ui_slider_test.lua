-- Sliders: the creator's forms and texts, the ball images' defaults, the
-- percentage read as an integer and kept finite without a maximum, and the
-- file descriptions scripts read back.
local check = require "check"
local uitest = require "uitest"
local failure, arity = uitest.failure, uitest.arity

local scene = uitest.scene()

local barImage = host.png("slider-bar.png", 100, 10, 128, 128, 128, 255)
local ballImage = host.png("slider-ball.png", 12, 12, 255, 255, 255, 255)
local slider = ccui.Slider:create(barImage, ballImage)
scene:addChild(slider)
check.cases("forms and texts", {
    {{ccui.Slider.create, ccui.Slider, barImage}, want = "ccui.Slider:create has wrong number of arguments: 1, was expecting 0"},
    {{ccui.Slider.create, ccui.Slider, barImage, {}}, want = "ccui.Slider:create has wrong number of arguments: 2, was expecting 0"},
    {{slider.loadBarTexture, slider, barImage, {}}, want = "invalid arguments in function 'lua_tessera_ui_Slider_loadBarTexture'"},
    {{slider.loadSlidBallTextures, slider}, want = arity("ccui.Slider:loadSlidBallTextures", 0, 1)},
    {{slider.loadSlidBallTextures, slider, "a", "b", "c", 0, 1}, want = arity("ccui.Slider:loadSlidBallTextures", 5, 1)},
    {{slider.loadSlidBallTextures, slider, "a", "b", "c", {}},
        want = "invalid arguments in function 'lua_tessera_ui_Slider_loadSlidBallTextures'"},
    {{slider.setPercent, slider}, want = arity("ccui.Slider:setPercent", 0, 1)},
    {{slider.addEventListener, slider, 1, 2},
        want = "'addEventListener' function of Slider has wrong number of arguments: 2, was expecting 1\n"},
    {{ccui.Slider.new, ccui.Slider, 1}, want = arity("ccui.Slider:Slider", 1, 0)},
}, function(case) return uitest.fails(case[1]) end)

check.eq({slider:getBackFile(), slider:getBallNormalFile(), slider:getProgressBarFile()},
    {{type = 0, file = barImage, plist = ""}, {type = 0, file = ballImage, plist = ""}, {type = 0, file = "", plist = ""}},
    "two names with kind 0")
slider:loadSlidBallTextures(ballImage)
check.eq({slider:getBallNormalFile(), slider:getBallPressedFile(), slider:getBallDisabledFile()},
    {{type = 0, file = ballImage, plist = ""}, {type = 0, file = "", plist = ""}, {type = 0, file = "", plist = ""}},
    "one ball name: the pressed and disabled images are empty, the kind 0")
check.eq({tolua.type(slider:getSlidBallRenderer()), tolua.type(slider:getSlidBallNormalRenderer()),
    tolua.type(ccui.Slider:createInstance())}, {"cc.Node", "cc.Sprite", "ccui.Slider"}, "renderers and createInstance")

host.tick(1)
local function ballX()
    local x = slider:getSlidBallRenderer():getPositionX()
    return x == x and x or "NaN"
end
check.cases("percentages", {
    {50.7, 100, want = {50, 50}},
    {-5, 100, want = {0, 0}},
    {500, 100, want = {100, 100}},
    {0 / 0, 100, want = {0, 0}},
    -- Without a maximum there is no ratio: the ball stays at the start.
    {50, 0, want = {0, 0}},
    {50, -10, want = {0, 0}},
}, function(case)
    slider:setMaxPercent(case[2])
    slider:setPercent(case[1])
    return {slider:getPercent(), ballX()}
end)
slider:setMaxPercent(100)
slider:setScale9Enabled(true)
slider:setCapInsets({x = 0 / 0, y = 2, width = 1e300, height = 2})
check.eq({slider:getCapInsetsBarRenderer().x, slider:getCapInsetsBarRenderer().width == 1 / 0}, {0, false},
    "cap insets that are no finite number read as 0")
host.tick(1)
scene:removeAllChildren()
host.tick(1)
