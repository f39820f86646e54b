-- Event listener script handlers: every listener kind's handlers with their
-- arguments, claims, refused kinds, clones and their ids, custom and
-- acceleration listeners, and the texts of wrong calls.
local check = require "check"

local director = cc.Director:getInstance()
local dispatcher = director:getEventDispatcher()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick()

local function errorOf(fn, ...)
    local ok, message = pcall(fn, ...)
    return ok and "no error" or message
end

-- Keyboard: 38 pressed, 39 released, with the key code and the event.
local keys = {}
local keyboard = cc.EventListenerKeyboard:create()
check.eq(tolua.type(keyboard), "cc.EventListenerKeyboard", "a keyboard listener")
keyboard:registerScriptHandler(function(code, event) keys[#keys + 1] = {"down", code, tolua.type(event)} end, 38)
keyboard:registerScriptHandler(function(code) keys[#keys + 1] = {"up", code} end, 39)
local before = host.live()
keyboard:registerScriptHandler(function() keys[#keys + 1] = "touch?" end, 42)
check.eq({host.handler(keyboard, 42), host.live()}, {0, before}, "a kind of another listener: ignored, no id kept")
dispatcher:addEventListenerWithFixedPriority(keyboard, 1)
host.key(26, true)
host.key(26, false)
check.eq(keys, {{"down", 26, "cc.EventKeyboard"}, {"up", 26}}, "pressed and released")

-- One touch: a claim on began brings the ended handler; moved has none.
local touches = {}
local oneByOne = cc.EventListenerTouchOneByOne:create()
oneByOne:registerScriptHandler(function(touch, event)
    local at = touch:getLocation()
    touches[#touches + 1] = {"began", touch:getId(), math.floor(at.x + 0.5), math.floor(at.y + 0.5), tolua.type(event)}
    return true
end, 40)
oneByOne:registerScriptHandler(function(touch) touches[#touches + 1] = {"ended", touch:getId()} end, 42)
dispatcher:addEventListenerWithFixedPriority(oneByOne, -1)
host.touch("began", {1, 30, 40})
host.touch("moved", {1, 35, 40})
host.touch("ended", {1, 35, 40})
local id = touches[1] and touches[1][2]
check.eq(touches, {{"began", id, 30, 600, "cc.EventTouch"}, {"ended", id}}, "began claims; moved calls nothing")

-- A began handler that answers nothing claims nothing.
touches = {}
oneByOne:registerScriptHandler(function() touches[#touches + 1] = "began" end, 40)
host.touch("began", {2, 1, 1})
host.touch("ended", {2, 1, 1})
check.eq(touches, {"began"}, "unclaimed: no ended")
oneByOne:setSwallowTouches(true)
dispatcher:removeEventListener(oneByOne)

-- Clones: none of the handlers when there are none; the swallow flag kept.
local plain = cc.EventListenerTouchOneByOne:create()
local plainClone = plain:clone()
check.eq({tolua.type(plainClone), host.handler(plainClone, 40), host.handler(plainClone, 42)},
    {"cc.EventListenerTouchOneByOne", 0, 0}, "a clone of a listener without handlers has none")
local swallowing = oneByOne:clone()
check.eq({swallowing:isSwallowTouches(), plainClone:isSwallowTouches()}, {true, false}, "the swallow flag copied")
check.truthy(host.handler(swallowing, 40) > 0 and host.handler(swallowing, 40) ~= host.handler(oneByOne, 40),
    "a handler of its own for the same function")

plain, plainClone, swallowing = nil, nil, nil
host.drain()

-- Two clones; the first and the source die; the second still calls.
local calls = 0
local source = cc.EventListenerKeyboard:create()
source:registerScriptHandler(function() calls = calls + 1 end, 39)
local first = source:clone()
local second = source:clone()
second:retain()
before = host.live()
source, first = nil, nil
host.drain()
check.eq(host.live(), before - 2, "the source's and the first clone's ids went with them")
dispatcher:addEventListenerWithFixedPriority(second, 2)
second:release()
host.key(30, false)
check.eq(calls, 1, "the second clone calls the same function")
dispatcher:removeEventListener(second)
dispatcher:removeEventListener(keyboard)

-- All at once: a table of the touches in order, three fingers.
local lists = {}
local allAtOnce = cc.EventListenerTouchAllAtOnce:create()
for kind = 44, 47 do
    allAtOnce:registerScriptHandler(function(list, event)
        local ids = {}
        for i, touch in ipairs(list) do ids[i] = touch:getLocation().x end
        lists[#lists + 1] = {kind, ids, tolua.type(event)}
    end, kind)
end
local node = cc.Node:create()
scene:addChild(node)
dispatcher:addEventListenerWithSceneGraphPriority(allAtOnce:clone(), node)
host.touch("began", {3, 10, 1}, {4, 20, 1}, {5, 30, 1})
host.touch("moved", {4, 21, 1})
host.touch("cancelled", {3, 10, 1}, {4, 21, 1}, {5, 30, 1})
check.eq(lists, {{44, {10, 20, 30}, "cc.EventTouch"}, {45, {21}, "cc.EventTouch"},
    {47, {10, 21, 30}, "cc.EventTouch"}}, "the clone reports every kind with the touches in order")
lists = {}
node:removeFromParent()
host.touch("began", {6, 1, 1})
host.touch("ended", {6, 1, 1})
check.eq(lists, {}, "a scene-graph listener goes with its node")

-- Mouse: each kind its own handler; the clone copies all four.
local mice = {}
local mouse = cc.EventListenerMouse:create()
local names = {[48] = "down", [49] = "up", [50] = "move", [51] = "scroll"}
for kind = 48, 51 do
    mouse:registerScriptHandler(function(event) mice[#mice + 1] = {names[kind], tolua.type(event)} end, kind)
end
dispatcher:addEventListenerWithFixedPriority(mouse:clone(), 3)
for _, kind in ipairs({"down", "move", "scroll", "up"}) do host.mouse(kind) end
check.eq(mice, {{"down", "cc.EventMouse"}, {"move", "cc.EventMouse"}, {"scroll", "cc.EventMouse"},
    {"up", "cc.EventMouse"}}, "the four mouse kinds")

-- Custom listeners: the function given at creation; nil names the empty event.
local customs = {}
local custom = cc.EventListenerCustom:create("game_over", function(event)
    customs[#customs + 1] = {event:getEventName(), tolua.type(event)}
end)
local unnamed = cc.EventListenerCustom:create(nil, function(event) customs[#customs + 1] = {"unnamed"} end)
dispatcher:addEventListenerWithFixedPriority(custom, 4)
dispatcher:addEventListenerWithFixedPriority(unnamed, 5)
host.custom("game_over")
host.custom("other")
host.custom("")
check.eq(customs, {{"game_over", "cc.EventCustom"}, {"unnamed"}}, "by name, and the empty name")

-- Acceleration: the event and four numbers.
local samples = {}
local acceleration = cc.EventListenerAcceleration:create(function(event, x, y, z, t)
    samples[#samples + 1] = {tolua.type(event), x, y, z, t}
end)
dispatcher:addEventListenerWithFixedPriority(acceleration, 6)
host.accelerometer(true)
host.accelerate(0.5, 0.25, -1, 7)
check.eq(samples, {{"cc.EventAcceleration", 0.5, 0.25, -1, 7}}, "a sample")
host.accelerometer(false)

-- A handler replaced by a value that is no function calls nothing.
customs = {}
local registered, priority = host.registered(custom)
check.eq({registered, priority}, {true, 4}, "the custom listener in the dispatcher")
for _, listener in ipairs({custom, unnamed, acceleration}) do dispatcher:removeEventListener(listener) end
keys = {}
local muted = cc.EventListenerKeyboard:create()
muted:registerScriptHandler(function() keys[#keys + 1] = "up" end, 39)
muted:registerScriptHandler("not a function", 39)
dispatcher:addEventListenerWithFixedPriority(muted, 7)
host.key(26, false)
check.eq(keys, {}, "replaced by a string: nothing")
dispatcher:removeEventListener(muted)

-- Wrong counts and receivers.
local function text(name, argc, expected)
    return string.format("%s has wrong number of arguments: %d, was expecting %d\n", name, argc, expected)
end
check.cases("wrong counts", {
    {cc.EventListenerKeyboard.create, {cc.EventListenerKeyboard, 1}, want = text("cc.EventListenerKeyboard:create", 1, 0)},
    {keyboard.registerScriptHandler, {keyboard, print}, want = text("cc.EventListenerKeyboard:registerScriptHandler", 1, 2)},
    {keyboard.clone, {keyboard, 1}, want = text("cc.EventListenerKeyboard:clone", 1, 0)},
    {oneByOne.registerScriptHandler, {oneByOne}, want = text("cc.EventListenerTouchOneByOne:registerScriptHandler", 0, 2)},
    {cc.EventListenerTouchOneByOne.create, {cc.EventListenerTouchOneByOne, 1},
        want = text("cc.EventListenerTouchOneByOne:create", 1, 0)},
    {allAtOnce.registerScriptHandler, {allAtOnce, print, 44, 1},
        want = text("cc.EventListenerTouchAllAtOnce:registerScriptHandler", 3, 2)},
    {allAtOnce.clone, {allAtOnce, 1}, want = text("cc.EventListenerTouchAllAtOnce:clone", 1, 0)},
    {cc.EventListenerMouse.create, {cc.EventListenerMouse, 1}, want = text("cc.EventListenerMouse:create", 1, 0)},
    {mouse.registerScriptHandler, {mouse, print}, want = text("cc.EventListenerMouse:registerScriptHandler", 1, 2)},
    {mouse.clone, {mouse, 1}, want = text("cc.EventListenerMouse:clone", 1, 0)},
    {cc.EventListenerCustom.create, {cc.EventListenerCustom, "x"}, want = text("cc.EventListenerCustom:create", 1, 2)},
    {cc.EventListenerAcceleration.create, {cc.EventListenerAcceleration},
        want = text("cc.EventListenerAcceleration:create", 0, 1)},
}, function(case) return errorOf(case[1], unpack(case[2])) end)
check.eq(errorOf(keyboard.registerScriptHandler, mouse, print, 38),
    "invalid 'self' in function 'tolua_tessera_EventListenerKeyboard_registerScriptHandler': cc.EventListenerKeyboard expected, got cc.EventListenerMouse",
    "a listener of another kind is no receiver")
