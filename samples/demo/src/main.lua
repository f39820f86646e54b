-- The game's main script: runs once the update has ended, in a fresh script engine (search paths:
-- the installed patch folders, "framework", "src"), so a patch's files replace the bundle's.
--
-- A title scene: a label, the app version and patch number, a ring of sprites from the bundle's image
-- turned by actions, a Start button, and a tap that moves the ring and plays a sound.

require "globals"
local build = require "build"
local titleText = require "title"
local director = cc.Director:getInstance()

-- The update manager still exists during this first frame of the game.
local manager = cc.AssetsManagerEx:getInstance()
local installed = manager and manager:getPatchVersion() or build.patch

local scene = cc.Scene:create()
scene:setName("title")
local size = director:getWinSize()

local function named(name, x, y, parent)
    local node = cc.Node:create()
    node:setName(name)
    node:setPosition(x, y)
    parent:addChild(node)
    return node
end

named("title: " .. titleText, size.width / 2, size.height * 0.8, scene)
named(string.format("version %s, patch %d (%s)", build.app, installed, build.note), size.width / 2,
    size.height * 0.7, scene)

-- The ring: the script places its members around the centre.
local ring = named("sprites", size.width / 2, size.height * 0.45, scene)
local count = 6
for i = 1, count do
    local angle = (i - 1) * 2 * math.pi / count
    named("sprite " .. i, math.cos(angle) * size.width * 0.2, math.sin(angle) * size.width * 0.2, ring)
end

local label = cc.Label:createWithSystemFont(titleText, "DejaVu Sans", 24)
label:setName("label")
label:setPosition(size.width / 2, size.height * 0.9)
scene:addChild(label)

-- Sprites from the bundle's image file, one on each member of the ring.
local made = 0
for i = 1, count do
    local sprite = cc.Sprite:create("res/ball.png")
    local member = cc.utils:findChild(ring, "sprite " .. i)
    if sprite and member then
        member:addChild(sprite)
        made = made + 1
    end
end
print(string.format("game: %d sprites from res/ball.png", made))

-- The ring turns for as long as the game runs; a moment in, the script says how far it got.
ring:runAction(cc.RepeatForever:create(cc.RotateBy:create(4, 360)))
scene:runAction(cc.Sequence:create(cc.DelayTime:create(0.2), cc.CallFunc:create(function()
    print(string.format("game: the ring turns (%.0f degrees after 0.2 s)", ring:getRotation()))
end)))

-- A tap (a click in the window) moves the ring to where it landed and plays the bundle's sound; the
-- sound's finish callback says when it has ended.
local TOUCH_BEGAN, TOUCH_ENDED = 40, 42 -- the script handler kinds of a one-by-one listener
local moveTag = 41
local touches = cc.EventListenerTouchOneByOne:create()
touches:registerScriptHandler(function() return true end, TOUCH_BEGAN)
touches:registerScriptHandler(function(touch)
    local at = touch:getLocation()
    print(string.format("game: tap at %.0f, %.0f: the ring moves there", at.x, at.y))
    ring:stopActionByTag(moveTag)
    local move = cc.MoveTo:create(0.3, {x = at.x, y = at.y})
    move:setTag(moveTag)
    ring:runAction(move)
    local id = ccexp.AudioEngine:play2d("res/tap.wav")
    if id >= 0 then
        ccexp.AudioEngine:setFinishCallback(id, function()
            print("game: sound finished")
        end)
    end
end, TOUCH_ENDED)
director:getEventDispatcher():addEventListenerWithSceneGraphPriority(touches, scene)

-- The Start button: a widget as wide as the row a headless run taps (view points 480 to 600 from the
-- left, 200 from the top); it lets the tap through to the ring as well.
if ccui and ccui.Button then
    local start = ccui.Button:create()
    start:setName("start")
    start:setTitleText("Start")
    start:setTitleFontSize(32)
    start:setScale9Enabled(true)
    start:setContentSize({width = 300, height = 80})
    start:setPosition(size.width * 0.5625, size.height * 0.6875)
    start:setSwallowTouches(false)
    start:addClickEventListener(function()
        print("game: Start pressed")
    end)
    scene:addChild(start)
else
    print("game: the Start button waits for its binding")
end

director:setClearColor(build.background)
director:runWithScene(scene)
print(string.format("game: title scene \"%s\", app %s, patch %d, %d sprites placed", titleText, build.app,
    installed, ring:getChildrenCount()))
local names = {}
-- The scene's default camera is a child too, without a name.
for _, child in ipairs(scene:getChildren()) do
    if child:getName() ~= "" then
        names[#names + 1] = child:getName()
    end
end
print("game: scene " .. scene:getName() .. " holds: " .. table.concat(names, "; "))
