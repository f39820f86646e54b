-- Focus listeners and rich-text links as scripts set them: the widgets a focus
-- handler receives, clones with and without a handler and after their source
-- has gone, the count texts, a touched link opened by the application until a
-- handler takes it, and handler ids that do not pile up.
local check = require "check"
local uitest = require "uitest"
local failure = uitest.failure

local director = cc.Director:getInstance()
local dispatcher = director:getEventDispatcher()
local scene = uitest.scene()

local function count(display, given, expected)
    return string.format("%s has wrong number of arguments: %d, was expecting %d\n", display, given, expected)
end

-- Focus: create, handler, clone.
local listener = cc.EventListenerFocus:create()
check.eq(tolua.type(listener), "cc.EventListenerFocus", "create")
local heard = {}
local function record(tag)
    return function(lost, gained)
        heard[#heard + 1] = {tag, lost and tolua.type(lost) or "nil", gained and gained:getTag() or "nil"}
    end
end
listener:registerScriptHandler(record("first"))
local id = host.handler(listener, 57)
listener:registerScriptHandler(record("source"))
check.truthy(host.handler(listener, 57) > 0 and host.handler(listener, 57) ~= id, "registering again: a new id")
dispatcher:addEventListenerWithFixedPriority(listener, 1)

local function focusable(tag)
    local widget = ccui.Button:create()
    widget:setTag(tag)
    widget:setFocusEnabled(true)
    scene:addChild(widget)
    return widget
end
local a, b = focusable(1), focusable(2)
a:requestFocus()
b:requestFocus()
check.eq(heard, {{"source", "nil", 1}, {"source", "ccui.Button", 2}}, "from no widget to a, then a to b")

-- A clone calls the same function through its own id, also once its source is gone.
local clone = listener:clone()
check.truthy(tolua.type(clone) == "cc.EventListenerFocus" and host.handler(clone, 57) > 0
    and host.handler(clone, 57) ~= host.handler(listener, 57), "the clone has its own id")
dispatcher:addEventListenerWithFixedPriority(clone, 1)
dispatcher:removeEventListener(listener)
listener = nil
host.drain()
collectgarbage()
heard = {}
a:requestFocus()
check.eq(heard, {{"source", "ccui.Button", 1}}, "the clone's callback after its source is gone")
dispatcher:removeEventListener(clone)

-- A clone of a listener without a handler has none.
local bare = cc.EventListenerFocus:create()
local bareClone = bare:clone()
dispatcher:addEventListenerWithFixedPriority(bareClone, 1)
heard = {}
b:requestFocus()
check.eq({heard, host.handler(bareClone, 57)}, {{}, 0}, "a clone without a handler calls nothing")
dispatcher:removeEventListener(bareClone)

check.cases("focus texts", {
    {{cc.EventListenerFocus.create, cc.EventListenerFocus, 1}, want = count("cc.EventListenerFocus:create", 1, 0)},
    {{bare.registerScriptHandler, bare}, want = count("cc.EventListenerFocus:registerScriptHandler", 0, 1)},
    {{bare.registerScriptHandler, bare, print, print}, want = count("cc.EventListenerFocus:registerScriptHandler", 2, 1)},
    {{bare.clone, bare, 1}, want = count("cc.EventListenerFocus:clone", 1, 0)},
    {{bare.clone, 5}, want = "invalid 'self' in function 'tolua_tessera_EventListenerFocus_clone': cc.EventListenerFocus expected, got number"},
}, function(case) return uitest.fails(case[1]) end)
scene:removeAllChildren()

-- Links: a touched link goes to the application's opener until a handler is set.
local opened = host.opener()
local rich = ccui.RichText:create()
rich:pushBackElement(ccui.RichElementText:create(1, {r = 255, g = 255, b = 255}, 255, "LINK LINK LINK",
    "DejaVu Sans", 40, 16, "http://127.0.0.1/page"))
rich:setPosition(480, 320)
scene:addChild(rich)
host.tick(2)
local function tap()
    host.touch("began", {1, 480, 320})
    host.touch("ended", {1, 480, 320})
end
tap()
local file = io.open(opened)
check.eq(file and file:read("*a") or "(not opened)", "http://127.0.0.1/page\n", "the application opened the link")
if file then file:close() end

local urls = {}
local live = host.live()
rich:setOpenUrlHandler(function(url) urls[#urls + 1] = "first " .. url end)
rich:setOpenUrlHandler(function(...) urls[#urls + 1] = select("#", ...) .. " " .. (...) end)
tap()
rich:openUrl("x\0y")
check.eq(urls, {"1 http://127.0.0.1/page", "1 x\0y"}, "the last handler gets the URL alone, its bytes whole")
check.eq(failure(rich.setOpenUrlHandler, rich), "ccui.RichText:setOpenUrlHandler has wrong number of arguments: 0, was expecting 1 \n",
    "count text")
scene:removeChild(rich, true)
rich = nil
host.drain()
collectgarbage()
check.eq(host.live() - live, 0, "the handlers' ids go with the rich text")
