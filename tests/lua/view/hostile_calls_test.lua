-- Call sequences a script can make that once ended the process or broke the
-- tree: cycles and second parents, intervals, kerning, font sizes and scales no
-- int holds, relinked parents, wrappers made with new. Each is refused with a
-- log line and the engine keeps drawing. Run under the asan preset, anything
-- undefined on these paths stops the process.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)

local function logged(fn, ...)
    local out, ok, err = host.capture(fn, ...)
    check.truthy(ok, "no Lua error: " .. tostring(err))
    return out
end

-- The running scene under its own child, and other cycles and second parents.
local parent = cc.Sprite:create()
local child = cc.Node:create()
child:retain()
scene:addChild(parent)
parent:addChild(child)
check.cases("adds that would break the tree", {
    {function() parent:addChild(scene, 10) end, want = "a node cannot be added under its own descendant"},
    {function() child:addChild(scene) end, want = "a node cannot be added under its own descendant"},
    {function() parent:addChild(child) end, want = "child already has a parent"},
    {function() scene:addChild(child, 1, 7) end, want = "child already has a parent"},
    {function() scene:addChild(scene) end, want = "a node cannot be its own child"},
}, function(case) return (logged(case[1]):match("^Node::addChild : (.-)\n$")) end)
check.eq(parent:getParent(), scene, "the sprite stays the scene's child")
check.eq(scene:getParent(), nil, "the scene stays the root")
check.eq(#parent:getChildren(), 1, "one child, once")
host.tick(2)

-- Added twice, removed once: the child is unlinked and listed nowhere, and a
-- later add closes no loop.
parent:addChild(child)
child:removeFromParent()
check.eq({child:getParent(), #parent:getChildren()}, {nil, 0}, "gone from list and link alike")
scene:addChild(child)
child:release()
child:addChild(cc.Node:create())
host.tick(1)

-- A parent link is the parent's to make: a script may only restate it.
local loose = cc.Node:create()
loose:retain()
local out = logged(function()
    loose:setParent(parent)
    child:setParent(nil)
    child:setParent(parent)
end)
local _, refusals = out:gsub("Node::setParent : a parent adopts its children itself %(addChild, removeFromParent%); "
    .. "the call is ignored\n", "")
check.eq(refusals, 3, "relinks are refused")
check.eq({loose:getParent(), child:getParent()}, {nil, scene}, "links unchanged")
check.truthy(rawequal(child:setParent(scene), child), "restating the parent is allowed")
do
    local short = cc.Node:create()
    logged(function() loose:setParent(short) end)
end
collectgarbage()
host.drain()
check.eq(loose:getParent(), nil, "no link to a node that has gone")
loose:release()

-- Intervals no display link can count.
local interval = director:getAnimationInterval()
local app = cc.Application:getInstance()
for _, bad in ipairs({2 ^ 31, 0 / 0, math.huge, -math.huge, -1}) do
    out = logged(function()
        director:setAnimationInterval(bad)
        app:setAnimationInterval(bad)
    end)
    check.truthy(out:find("tessera: Director: setAnimationInterval: ", 1, true), "director refuses " .. bad)
    check.truthy(out:find("tessera: CCDirectorCaller: setAnimationInterval: ", 1, true), "application refuses " .. bad)
    check.eq(director:getAnimationInterval(), interval, "interval kept after " .. bad)
end
host.tick(2)

-- Kerning that makes no width, on a wrapping label that is drawn.
local label = cc.Label:create()
label:setTTFConfig({fontFilePath = host.boxfont("hostile.ttf"), fontSize = 16})
label:setString("Ab Ab Ab Ab")
label:setMaxLineWidth(20)
scene:addChild(label)
label:setAdditionalKerning(2)
for _, bad in ipairs({0 / 0, math.huge, -math.huge, -1e30}) do
    out = logged(function() label:setAdditionalKerning(bad) end)
    check.truthy(out:find("Label::setAdditionalKerning: ", 1, true), "kerning refused: " .. bad)
    check.eq(label:getAdditionalKerning(), 2, "kerning kept after " .. bad)
    host.tick(1)
end

-- Font sizes and capture scales no int holds.
local texture = cc.Texture2D:new()
for _, size in ipairs({1e308, 0 / 0, -2 ^ 31}) do
    out = logged(function() check.eq(texture:initWithString("a", "sans", size), false, "font size " .. size) end)
    check.truthy(out:find("Texture2D::initWithString: font size ", 1, true), "logged: " .. size)
end
label:setContentSize({width = 8, height = 8})
for _, scale in ipairs({-2 ^ 31, 0 / 0, 1e30}) do
    out = logged(function()
        check.eq(cc.utils:captureNode(label, scale), nil, "capture at " .. scale)
        check.eq(cc.utils:captureNodeSprite(label, 2, scale), nil, "sprite capture at " .. scale)
    end)
    check.truthy(out:find("tessera: captureNode: a capture of ", 1, true), "logged: " .. scale)
end

-- Wrappers made with new have their inner label.
local ttf = cc.LabelTTF:new()
check.eq(ttf:initWithString("a", "Arial", 12), true, "a LabelTTF made with new takes its text")
check.eq(ttf:getString(), "a", "and forwards it")
local bmfont = cc.LabelBMFont:new()
bmfont:setString("x")
check.eq(bmfont:getString(), "x", "a LabelBMFont made with new forwards too")
scene:addChild(ttf)
scene:addChild(bmfont)
host.tick(2)

-- A node's dispatcher is replaced, never taken away: widgets, layers and menus
-- register their listeners with it unasked.
local dispatcher = director:getEventDispatcher()
local holders = {ccui.Button:create(), cc.Layer:create(), cc.Menu:create()}
for _, holder in ipairs(holders) do scene:addChild(holder) end
out = logged(function()
    for _, holder in ipairs(holders) do holder:setEventDispatcher(nil) end
    holders[1]:setTouchEnabled(false)
    holders[1]:setTouchEnabled(true)
    holders[2]:setTouchEnabled(true)
    holders[2]:setKeyboardEnabled(true)
end)
local _, nulls = out:gsub("Node::setEventDispatcher : the dispatcher must not be null; the call is ignored\n", "")
check.eq(nulls, #holders, "each null dispatcher is refused")
for _, holder in ipairs(holders) do
    check.eq(holder:getEventDispatcher(), dispatcher, tolua.type(holder) .. " keeps its dispatcher")
end
host.touch("began", {1, 10, 630})
host.touch("ended", {1, 10, 630})
host.tick(2)

-- A widget's protected children are its renderers: the widget keeps pointers
-- to them, so removing them through ProtectedNode's functions is refused.
local swatch = host.png("hostile.png", 16, 16, 200, 100, 50, 255)
local removals = {
    {"removeAllProtectedChildren", {}},
    {"removeAllProtectedChildrenWithCleanup", {true}},
    {"removeProtectedChildByTag", {-1}},
    {"removeProtectedChild", "renderer"},
}
for _, make in ipairs({
    function() return ccui.Slider:create(swatch, swatch) end,
    function()
        local button = ccui.Button:create(swatch)
        button:setTitleText("a")
        return button
    end,
    function() return ccui.CheckBox:create(swatch, swatch, swatch, swatch, swatch) end,
    function() return ccui.LoadingBar:create(swatch, 50) end,
    function() return ccui.ImageView:create(swatch) end,
}) do
    for _, removal in ipairs(removals) do
        local widget = make()
        widget:setPosition(10, 10)
        scene:addChild(widget)
        local renderer = widget:getVirtualRenderer()
        local args = removal[2] == "renderer" and {renderer} or removal[2]
        out = logged(function() widget[removal[1]](widget, unpack(args)) end)
        local what = tolua.type(widget) .. ":" .. removal[1]
        check.eq(out, "Widget::" .. removal[1] .. " : a widget's protected children are its renderers; the call is "
            .. "ignored\n", what .. " is refused")
        check.eq(renderer:getParent(), widget, what .. " keeps the renderer")
        host.drain()
        host.tick(2)
        host.touch("began", {1, 12, 628})
        host.touch("ended", {1, 12, 628})
        widget:removeFromParent()
    end
end
host.tick(1)
