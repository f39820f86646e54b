-- "cc.EventDispatcher", "cc.EventCustom", "cc.EventListener" and "cc.EventListenerCustom": the
-- flags, the forms that cannot convert, and listeners added and removed from a script.
local check = require "check"

local failure = check.failure

local event = cc.EventCustom:new("score")
check.eq(tolua.type(event), "cc.EventCustom", "made as cc.EventCustom")
check.eq(event:getEventName(), "score", "getEventName")
check.eq(failure(cc.EventCustom.new, cc.EventCustom, {}),
    "invalid arguments in function 'lua_tessera_EventCustom_constructor'", "a name that is not text")

-- A dispatcher of its own starts with both flags off.
local own = cc.EventDispatcher:new()
check.eq({own:isEnabled(), own:isInputEnabled()}, {false, false}, "new dispatcher")
own:setEnabled(true)
check.eq({own:isEnabled(), own:isInputEnabled()}, {true, true}, "setEnabled sets both flags")
own:setInputEnabled(false)
check.eq({own:isEnabled(), own:isInputEnabled()}, {true, false}, "setInputEnabled alone")
own:setEnabled(false)
check.eq({own:isEnabled(), own:isInputEnabled()}, {false, false}, "disabled: both off")

local dispatcher = cc.Director:getInstance():getEventDispatcher()
check.eq(tolua.type(dispatcher), "cc.EventDispatcher", "the director's dispatcher")

-- A custom listener without a script function is made but never registered.
local unregistered = dispatcher:addCustomEventListener("nobody", function() end)
check.eq(tolua.type(unregistered), "cc.EventListenerCustom", "addCustomEventListener's result")
check.eq(unregistered:checkAvailable(), false, "no callback: not available")
check.eq(dispatcher:hasEventListener("nobody"), false, "so nothing listens")
dispatcher:dispatchCustomEvent("nobody")

check.eq(failure(dispatcher.dispatchCustomEvent, dispatcher, "nobody", {}),
    "invalid arguments in function 'lua_tessera_EventDispatcher_dispatchCustomEvent'", "user data cannot be given")
check.eq(failure(dispatcher.dispatchCustomEvent, dispatcher),
    "cc.EventDispatcher:dispatchCustomEvent has wrong number of arguments: 0, was expecting 1 \n", "expects 1")
check.eq(failure(dispatcher.pauseEventListenersForTarget, dispatcher, nil, true),
    "invalid arguments in function 'lua_tessera_EventDispatcher_pauseEventListenersForTarget'",
    "a recursive walk from no node is refused")
check.eq(failure(unregistered.setEnabled, unregistered),
    "cc.EventListener:setEnabled has wrong number of arguments: 0, was expecting 1 \n", "listener arity")

-- Flags of a listener, and a clone.
unregistered:setEnabled(false)
check.eq(unregistered:isEnabled(), false, "setEnabled(false)")
check.eq(tolua.type(unregistered:clone()), "cc.EventListenerCustom", "clone, pushed as what it is")

-- Adding and removing: nil and an unregistered listener change nothing.
dispatcher:addEventListenerWithFixedPriority(nil, 1)
dispatcher:addEventListenerWithFixedPriority(unregistered, 1)
check.eq(dispatcher:hasEventListener("nobody"), false, "an unavailable listener is not added")
dispatcher:removeEventListener(unregistered)
dispatcher:removeEventListener(nil)
dispatcher:setPriority(unregistered, 3)
dispatcher:removeCustomEventListeners("nobody")
dispatcher:removeEventListenersForTarget(nil)
dispatcher:dispatchEvent(nil)
