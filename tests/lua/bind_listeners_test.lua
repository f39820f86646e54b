-- The event classes beyond the dispatcher's own test: mouse, controller and focus events,
-- the listener classes, the type-only classes, the dispatcher's input flag, and events or
-- listeners of one kind that a script dresses as another (never cast across kinds).
local check = require "check"

local failure = check.failure

local registry = debug.getregistry()
for _, name in ipairs({"EventAcceleration", "EventListenerController"}) do
    local class = cc[name]
    check.truthy(type(class) == "table" and registry["cc." .. name] == class, "cc." .. name .. " is registered")
    local functions = 0
    for key, value in pairs(class) do
        if type(value) == "function" and not tostring(key):find("^[_.]") then functions = functions + 1 end
    end
    check.eq(functions, 0, "cc." .. name .. " is a type only")
end

-- ---- events ----

local mouse = cc.EventMouse:new(1)
check.eq(tolua.type(mouse), "cc.EventMouse", "new makes a cc.EventMouse")
check.eq(mouse:getMouseButton(), -1, "no button yet")
check.eq(mouse:setMouseButton(2), mouse, "setMouseButton returns its receiver")
check.eq(mouse:getMouseButton(), 2, "the button")
mouse:setScrollData(3, -4)
check.eq({mouse:getScrollX(), mouse:getScrollY()}, {3, -4}, "scroll data")
mouse:setCursorPosition(10, 20)
check.eq({mouse:getCursorX(), mouse:getCursorY()}, {10, 20}, "the cursor")
check.eq(mouse:getLocationInView(), {x = 10, y = 20}, "the point in the view")
check.eq(mouse:getStartLocationInView(), {x = 10, y = 20}, "the first point is the start")
mouse:setCursorPosition(30, 45)
check.eq({mouse:getLocationInView(), mouse:getPreviousLocationInView(), mouse:getStartLocationInView()},
    {{x = 30, y = 45}, {x = 10, y = 20}, {x = 10, y = 20}}, "current, previous and start points")
for _, getter in ipairs({"getLocation", "getPreviousLocation", "getStartLocation", "getDelta"}) do
    local point = mouse[getter](mouse)
    check.eq({type(point.x), type(point.y)}, {"number", "number"}, getter .. " gives a point")
end

local connected = cc.EventController:new(0, nil, true)
check.eq({connected:getControllerEventType(), connected:isConnected()}, {0, true}, "the connected form")
local keyed = cc.EventController:new(1, nil, 5)
check.eq({keyed:getControllerEventType(), keyed:getKeyCode()}, {1, 5}, "the key-code form")
check.eq(keyed:getController(), nil, "no controller")
keyed:setKeyCode(7)
keyed:setConnectStatus(true)
check.eq({keyed:getKeyCode(), keyed:isConnected()}, {7, true}, "setters")

local focus = cc.EventFocus:new(nil, nil)
check.eq(tolua.type(focus), "cc.EventFocus", "a focus event between no widgets")

check.cases("event errors", {
    {function() return failure(cc.EventMouse.new, cc.EventMouse) end,
        want = "cc.EventMouse:EventMouse has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(cc.EventMouse.new, cc.EventMouse, "down") end,
        want = "invalid arguments in function 'lua_tessera_EventMouse_constructor'"},
    {function() return failure(mouse.setMouseButton, mouse, {}) end,
        want = "invalid arguments in function 'lua_tessera_EventMouse_setMouseButton'"},
    {function() return failure(mouse.setCursorPosition, mouse, 1) end,
        want = "cc.EventMouse:setCursorPosition has wrong number of arguments: 1, was expecting 2 \n"},
    -- The one overloaded constructor here: what neither form accepts is an arity error.
    {function() return failure(cc.EventController.new, cc.EventController, 0, {}, true) end,
        want = "cc.EventController:EventController has wrong number of arguments: 3, was expecting 3 \n"},
    {function() return failure(cc.EventController.new, cc.EventController, 0, nil, "x") end,
        want = "cc.EventController:EventController has wrong number of arguments: 3, was expecting 3 \n"},
    {function() return failure(cc.EventController.new, cc.EventController, 0) end,
        want = "cc.EventController:EventController has wrong number of arguments: 1, was expecting 3 \n"},
    {function() return failure(keyed.setKeyCode, keyed, "a") end,
        want = "invalid arguments in function 'lua_tessera_EventController_setKeyCode'"},
    -- No widget class is registered: an object is refused where a widget goes.
    {function() return failure(cc.EventFocus.new, cc.EventFocus, cc.Node:create(), nil) end,
        want = "invalid arguments in function 'lua_tessera_EventFocus_constructor'"},
    {function() return failure(cc.EventFocus.new, cc.EventFocus, nil) end,
        want = "cc.EventFocus:EventFocus has wrong number of arguments: 1, was expecting 2 \n"},
}, function(case) return case[1]() end)

-- ---- listeners ----

local kinds = {"EventListenerAcceleration", "EventListenerCustom", "EventListenerFocus", "EventListenerKeyboard",
    "EventListenerMouse", "EventListenerTouchOneByOne", "EventListenerTouchAllAtOnce"}
for _, name in ipairs(kinds) do
    local listener = cc[name]:new()
    check.eq(tolua.type(listener), "cc." .. name, "new makes a cc." .. name)
    check.eq(listener:isEnabled(), true, name .. " starts enabled")
    check.eq(failure(cc[name].new, cc[name], 1),
        "cc." .. name .. ":" .. name .. " has wrong number of arguments: 1, was expecting 0 \n", name .. " new arity")
end
for _, name in ipairs({"EventListenerFocus", "EventListenerKeyboard", "EventListenerMouse",
    "EventListenerTouchOneByOne", "EventListenerTouchAllAtOnce"}) do
    local listener = cc[name]:new()
    check.eq(listener:init(), true, name .. ":init")
    check.eq(failure(listener.init, listener, 1),
        "cc." .. name .. ":init has wrong number of arguments: 1, was expecting 0 \n", name .. ":init arity")
end
-- Without callbacks the touch, keyboard and focus listeners are not available; mouse ones are.
check.eq({cc.EventListenerTouchOneByOne:new():checkAvailable(), cc.EventListenerMouse:new():checkAvailable()},
    {false, true}, "availability without callbacks")

local swallow = cc.EventListenerTouchOneByOne:new()
check.eq(swallow:isSwallowTouches(), false, "touches are not swallowed by default")
check.eq(swallow:setSwallowTouches(true), swallow, "setSwallowTouches returns its receiver")
check.eq(swallow:isSwallowTouches(), true, "swallowing")
check.eq(failure(swallow.setSwallowTouches, swallow, {}),
    "invalid arguments in function 'lua_tessera_EventListenerTouchOneByOne_setSwallowTouches'", "a flag that is no flag")
check.eq(tolua.type(swallow:clone()), "cc.EventListenerTouchOneByOne", "clone keeps the class")

-- The acceleration listener's callback cannot come from a script: the function is not
-- read, and an acceleration event reaching the listener calls nothing.
local dispatcher = cc.Director:getInstance():getEventDispatcher()
dispatcher:setEnabled(true)
local accelerated = false
local acceleration = cc.EventListenerAcceleration:new()
check.eq(acceleration:init(function() accelerated = true end), true, "init with a function")
check.eq(acceleration:checkAvailable(), true, "available")
check.eq(failure(acceleration.init, acceleration),
    "cc.EventListenerAcceleration:init has wrong number of arguments: 0, was expecting 1 \n", "init's count")
dispatcher:addEventListenerWithFixedPriority(acceleration, 1)
check.eq(dispatcher:hasEventListener("__cc_acceleration"), true, "registered")
host.dispatch("acceleration")
check.eq(accelerated, false, "the event reached the listener and called nothing")
dispatcher:removeEventListener(acceleration)

-- ---- the input flag ----

host.listen("touch")
host.listen("b36.custom")
host.dispatch("touch")
dispatcher:dispatchCustomEvent("b36.custom")
check.eq({host.heard("touch"), host.heard("b36.custom")}, {1, 1}, "both reach their listeners")
check.eq(dispatcher:setInputEnabled(false), dispatcher, "setInputEnabled returns its receiver")
check.eq({dispatcher:isEnabled(), dispatcher:isInputEnabled()}, {true, false}, "input closed, dispatcher enabled")
host.dispatch("touch")
dispatcher:dispatchCustomEvent("b36.custom")
check.eq({host.heard("touch"), host.heard("b36.custom")}, {1, 2}, "input closed: custom events only")
dispatcher:setEnabled(true)
check.eq(dispatcher:isInputEnabled(), true, "enabling the dispatcher re-opens input")
host.dispatch("touch")
check.eq(host.heard("touch"), 2, "touches reach listeners again")
dispatcher:setEnabled(false)
check.eq({dispatcher:isEnabled(), dispatcher:isInputEnabled()}, {false, false}, "disabled: both flags off")
dispatcher:dispatchCustomEvent("b36.custom")
host.dispatch("touch")
check.eq({host.heard("touch"), host.heard("b36.custom")}, {2, 2}, "a disabled dispatcher delivers nothing")
dispatcher:setEnabled(true)

-- ---- kinds are never mixed ----

-- A plain event of another kind's type is not delivered to that kind's listeners (they
-- would read it as their own class).
local mouseListener = cc.EventListenerMouse:new()
mouseListener:init()
dispatcher:addEventListenerWithFixedPriority(mouseListener, 2)
for eventType = 0, 6 do
    dispatcher:dispatchEvent(cc.Event:new(eventType))
end
-- A custom event named like another kind's listener id reaches only custom listeners.
dispatcher:dispatchCustomEvent("__cc_mouse")
dispatcher:dispatchCustomEvent("__cc_acceleration")
-- A custom listener named like a touch listener's id hears no touches.
host.listen("__cc_touch_one_by_one")
host.dispatch("touch")
check.eq({host.heard("touch"), host.heard("__cc_touch_one_by_one")}, {3, 0}, "touches reach touch listeners only")
dispatcher:dispatchCustomEvent("__cc_touch_one_by_one")
check.eq(host.heard("__cc_touch_one_by_one"), 1, "its custom events still reach it")
host.dispatch("mouse")
host.dispatch("keyboard")
dispatcher:removeEventListener(mouseListener)

-- A scene-graph listener is registered only with the node's own dispatcher: another one
-- would never hear of the node's end.
local node = cc.Node:create()
local own = cc.EventDispatcher:new()
own:setEnabled(true)
local onOwn = cc.EventListenerMouse:new()
onOwn:init()
own:addEventListenerWithSceneGraphPriority(onOwn, node)
check.eq(own:hasEventListener("__cc_mouse"), false, "refused on a dispatcher the node does not use")
local onDirector = cc.EventListenerMouse:new()
onDirector:init()
dispatcher:addEventListenerWithSceneGraphPriority(onDirector, node)
check.eq(dispatcher:hasEventListener("__cc_mouse"), true, "accepted on the node's own dispatcher")
check.eq(dispatcher:pauseEventListenersForTarget(node), dispatcher, "pausing with the node alone")
check.eq(dispatcher:resumeEventListenersForTarget(node, true), dispatcher, "resuming recursively")
check.eq(dispatcher:removeEventListenersForType(4), dispatcher, "removing the mouse listeners")
check.eq(failure(dispatcher.resumeEventListenersForTarget, dispatcher),
    "cc.EventDispatcher:resumeEventListenersForTarget has wrong number of arguments: 0, was expecting 1 \n",
    "expects 1")
host.drain()
host.dispatch("mouse")
