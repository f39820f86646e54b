-- Layer-level input: touches all at once and one at a time (priorities,
-- swallowing, claiming), the back and menu keys, accelerometer samples, the
-- settings the layer keeps and their faults, and the texts of wrong calls.
-- The view is 960 x 640: a touch at view (x, y) is (x, 640 - y) for the script.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick()

-- GL coordinates come through a float transform: compared to the unit.
local function round(v) return math.floor(v + 0.5) end
local function rounded(list)
    local out = {}
    for i, v in ipairs(list) do out[i] = round(v) end
    return out
end

local function errorOf(fn, ...)
    local ok, message = pcall(fn, ...)
    return ok and "no error" or message
end

-- A fresh layer has no settings: the getters answer nothing, not false.
local layer = cc.Layer:create()
scene:addChild(layer)
for _, getter in ipairs({"isTouchEnabled", "getTouchMode", "isSwallowsTouches", "isKeyboardEnabled",
    "isAccelerometerEnabled"}) do
    check.eq(select("#", layer[getter](layer)), 0, getter .. " of a layer without settings")
end

-- All at once (the default mode): enabled first, the handler registered later.
local seen = {}
layer:setTouchEnabled(true)
check.eq({layer:isTouchEnabled(), layer:getTouchMode(), layer:isSwallowsTouches()}, {true, 0, false},
    "enabled with the defaults")
layer:registerScriptTouchHandler(function(event, points) seen[#seen + 1] = {event, rounded(points)} end, true)
host.touch("began", {1, 100, 40}, {2, 200, 80})
host.touch("moved", {1, 110, 40})
host.touch("ended", {1, 110, 40}, {2, 200, 80})
check.eq(#seen, 3, "three events")
check.eq({seen[1][1], seen[2][1], seen[3][1]}, {"began", "moved", "ended"}, "the phases by name")
local began = seen[1][2]
check.eq({#began, began[1], began[2], began[4], began[5]}, {6, 100, 600, 200, 560},
    "two touches: x, y, id for each, in GL coordinates")
check.truthy(began[3] ~= began[6], "with their own ids")
check.eq({seen[2][2][1], seen[2][2][2], seen[2][2][3]}, {110, 600, began[3]}, "a moved touch keeps its id")
seen = {}
host.touch("began", {3, 10, 10})
host.touch("cancelled", {3, 10, 10})
check.eq({seen[1][1], seen[2][1]}, {"began", "cancelled"}, "cancelled by name")

-- One at a time with a fixed priority and no swallowing: a began handler that
-- returns nothing does not claim its touch.
seen = {}
local claim = false
layer:registerScriptTouchHandler(function(event, x, y)
    seen[#seen + 1] = {event, round(x), round(y)}
    if event == "began" then return claim end
end, false, -10, false)
check.eq({layer:getTouchMode(), layer:isSwallowsTouches()}, {1, false}, "rebuilt one at a time")
host.touch("began", {4, 50, 60})
host.touch("moved", {4, 55, 60})
host.touch("ended", {4, 55, 60})
check.eq(seen, {{"began", 50, 580}}, "unclaimed: no moved or ended")
seen = {}
claim = true
host.touch("began", {5, 50, 60})
host.touch("moved", {5, 55, 60})
host.touch("ended", {5, 55, 60})
check.eq(seen, {{"began", 50, 580}, {"moved", 55, 580}, {"ended", 55, 580}}, "claimed: the rest follows")
seen = {}
claim = 1
host.touch("began", {6, 1, 1})
host.touch("ended", {6, 1, 1})
check.eq(#seen, 2, "a non-zero number claims too")

-- Swallowing: a layer before another (a lower fixed priority) hides the
-- touches it claims when it swallows.
local below = cc.Layer:create()
scene:addChild(below)
local belowSeen = 0
below:registerScriptTouchHandler(function(event)
    if event == "began" then belowSeen = belowSeen + 1 end
    return true
end, false, -5, false)
below:setTouchEnabled(true)
claim = true
host.touch("began", {7, 1, 1})
host.touch("ended", {7, 1, 1})
check.eq(belowSeen, 1, "not swallowed: the layer below sees the touch")
layer:setSwallowsTouches(true)
check.eq(layer:isSwallowsTouches(), true, "swallowing on")
host.touch("began", {8, 1, 1})
host.touch("ended", {8, 1, 1})
check.eq(belowSeen, 1, "swallowed: the layer below sees nothing")
claim = false
host.touch("began", {9, 1, 1})
host.touch("ended", {9, 1, 1})
check.eq(belowSeen, 2, "an unclaimed touch goes on even when swallowing")
below:setTouchEnabled(false)
host.touch("began", {10, 1, 1})
host.touch("ended", {10, 1, 1})
check.eq({below:isTouchEnabled(), belowSeen}, {false, 2}, "disabled: nothing more")

-- A mode set while touch is off is only recorded; enabling uses it.
local modal = cc.Layer:create()
scene:addChild(modal)
local modes = {}
modal:setTouchMode(1)
modal:registerScriptTouchHandler(function(event, a) modes[#modes + 1] = type(a) end, false)
check.eq({modal:getTouchMode(), modal:isTouchEnabled()}, {1, false}, "recorded, still off")
host.touch("began", {11, 1, 1})
host.touch("ended", {11, 1, 1})
check.eq(#modes, 0, "off: nothing")
modal:setTouchEnabled(true)
host.touch("began", {12, 1, 1})
host.touch("ended", {12, 1, 1})
check.eq(modes, {"number"}, "one at a time: x as a number")
modal:setTouchMode(0)
host.touch("began", {13, 1, 1})
check.eq(modes, {"number", "table"}, "switched while on: all at once")
host.touch("ended", {13, 1, 1})

-- Unregistering takes the listeners out but leaves touch enabled: a later
-- setting change builds a listener again, and a new handler hears it.
modes = {}
modal:unregisterScriptTouchHandler()
host.touch("began", {14, 1, 1})
host.touch("ended", {14, 1, 1})
check.eq({#modes, modal:isTouchEnabled()}, {0, true}, "unregistered: nothing called, still enabled")
modal:registerScriptTouchHandler(function(event) modes[#modes + 1] = event end, true)
host.touch("began", {15, 1, 1})
check.eq(modes, {}, "no listener until a setting changes")
host.touch("ended", {15, 1, 1})
modal:setTouchMode(1)
modal:setTouchMode(0)
host.touch("began", {16, 1, 1})
host.touch("ended", {16, 1, 1})
check.eq(modes, {"began", "ended"}, "rebuilt by the setting change")
modal:setTouchEnabled(false)
layer:setTouchEnabled(false)

-- The settings are found by their own type: a script may put any object in
-- the user object, which takes the old settings (and their listeners) away.
local owned = cc.Layer:create()
scene:addChild(owned)
local ownedSeen = 0
owned:registerScriptTouchHandler(function() ownedSeen = ownedSeen + 1 end, true)
owned:setTouchEnabled(true)
host.touch("began", {17, 1, 1})
host.touch("ended", {17, 1, 1})
check.eq(ownedSeen, 2, "a layer hearing touches")
owned:setUserObject(cc.Node:create())
check.eq(select("#", owned:isTouchEnabled()), 0, "another user object: no settings")
host.touch("began", {18, 1, 1})
host.touch("ended", {18, 1, 1})
check.eq(ownedSeen, 2, "the old settings' listener went with them")
local log = host.capture(function() owned:setTouchEnabled(true) end)
check.truthy(log:find("is not its input settings", 1, true), "replacing the script's object is logged: " .. log)
host.touch("began", {19, 1, 1})
host.touch("ended", {19, 1, 1})
check.eq({owned:isTouchEnabled(), ownedSeen}, {true, 4}, "new settings, touches again")
owned:setTouchEnabled(false)

-- A listener with a fixed priority never outlives its layer.
local doomed = cc.Layer:create()
scene:addChild(doomed)
local doomedSeen = 0
doomed:registerScriptTouchHandler(function() doomedSeen = doomedSeen + 1 return true end, false, -30, true)
doomed:setTouchEnabled(true)
local before = host.live()
doomed:removeFromParent()
doomed = nil
host.drain()
check.eq(host.live(), before - 1, "the layer's handler id went with it")
host.touch("began", {20, 1, 1})
host.touch("ended", {20, 1, 1})
check.eq(doomedSeen, 0, "a touch after the layer died reaches nothing")

-- Keypad: released back and menu keys only.
local keys = {}
local keyed = cc.Layer:create()
scene:addChild(keyed)
keyed:registerScriptKeypadHandler(function(name) keys[#keys + 1] = name end)
host.key(6, false)
check.eq(keys, {}, "registering alone enables nothing")
log = host.capture(function() keyed:setKeyboardEnabled(true) end)
check.truthy(log:find("come in the keyboardEnable", 1, true), "the enabling line: " .. log)
check.eq(keyed:isKeyboardEnabled(), true, "keyboard on")
host.key(6, true)
check.eq(keys, {}, "pressing calls nothing")
host.key(6, false)
host.key(18, false)
host.key(7, false)
check.eq(keys, {"backClicked", "menuClicked"}, "back and menu released; other keys call nothing")
keyed:setKeyboardEnabled(false)
host.key(6, false)
check.eq({#keys, keyed:isKeyboardEnabled()}, {2, false}, "keyboard off")
keyed:setKeyboardEnabled(true)
keyed:unregisterScriptKeypadHandler()
host.key(6, false)
check.eq(#keys, 2, "unregistered: nothing")

-- Accelerometer: samples as four numbers; switching off switches the device
-- off even when another layer still wants it.
local samples = {}
local tilted = cc.Layer:create()
local other = cc.Layer:create()
scene:addChild(tilted)
scene:addChild(other)
tilted:registerScriptAccelerateHandler(function(x, y, z, t) samples[#samples + 1] = {x, y, z, t} end)
tilted:setAccelerometerEnabled(true)
other:setAccelerometerEnabled(true)
check.eq({host.accelerometer(), tilted:isAccelerometerEnabled()}, {true, true}, "the device and the layer on")
tilted:setAccelerometerInterval(0.5)
host.accelerate(0.25, -0.5, 1, 42)
check.eq(samples, {{0.25, -0.5, 1, 42}}, "x, y, z and the time stamp")
tilted:setAccelerometerEnabled(false)
check.eq(host.accelerometer(), false, "off for the device")
host.accelerate(1, 1, 1, 43)
check.eq(#samples, 1, "no more samples for the layer")
tilted:setAccelerometerEnabled(true)
tilted:unregisterScriptAccelerateHandler()
host.accelerate(1, 1, 1, 44)
check.eq(#samples, 1, "unregistered: nothing")

-- Wrong counts and receivers.
local L = cc.Layer
for _, case in ipairs({
    {"registerScriptTouchHandler", {}, 0, 1}, {"registerScriptTouchHandler", {print, true, 1, true, 5}, 5, 1},
    {"unregisterScriptTouchHandler", {1}, 1, 0}, {"registerScriptKeypadHandler", {}, 0, 1},
    {"unregisterScriptKeypadHandler", {1}, 1, 0}, {"registerScriptAccelerateHandler", {print, 2}, 2, 1},
    {"unregisterScriptAccelerateHandler", {1}, 1, 0}, {"setTouchEnabled", {}, 0, 1},
    {"isTouchEnabled", {1}, 1, 0}, {"setTouchMode", {1, 2}, 2, 1}, {"getTouchMode", {1}, 1, 0},
    {"setSwallowsTouches", {}, 0, 1}, {"isSwallowsTouches", {1}, 1, 0}, {"setKeyboardEnabled", {}, 0, 1},
    {"isKeyboardEnabled", {1}, 1, 0}, {"setAccelerometerEnabled", {}, 0, 1}, {"isAccelerometerEnabled", {1}, 1, 0},
    {"setAccelerometerInterval", {}, 0, 1},
}) do
    check.eq(errorOf(L[case[1]], layer, unpack(case[2])), string.format(
        "cc.Layer:%s has wrong number of arguments: %d, was expecting %d\n", case[1], case[3], case[4]), case[1])
end
check.eq(errorOf(L.setTouchEnabled, cc.Node:create(), true),
    "invalid 'self' in function 'lua_tessera_Layer_setTouchEnabled': cc.Layer expected, got cc.Node", "a node is no layer")
check.eq(errorOf(L.registerScriptTouchHandler, nil, print),
    "invalid 'self' in function 'tolua_tessera_Layer_registerScriptTouchHandler': cc.Layer expected, got nil", "a dot call")
