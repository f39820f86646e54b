-- The edit box's handler, the video player's listener and the web view's
-- loading callbacks as scripts set them: what each receives when text is typed
-- and the native player and web view report, replaced handlers releasing their
-- ids, and the count texts.
local check = require "check"
local uitest = require "uitest"
local failure, arity = uitest.failure, uitest.arity

local scene = uitest.scene()

-- Edit box: began, changed, ended and return, with the box.
local box = ccui.EditBox:create({width = 200, height = 40}, "")
box:setPosition(480, 320)
box:setInputMode(6)
scene:addChild(box)
host.tick(1)
local live = host.live()
local firstEvents, events = {}, {}
box:registerScriptEditBoxHandler(function(name) firstEvents[#firstEvents + 1] = name end)
box:registerScriptEditBoxHandler(function(name, sender) events[#events + 1] = {name, sender == box} end)
check.eq(host.live() - live, 1, "registering again releases the first id")
host.touch("began", {1, 480, 320})
host.touch("ended", {1, 480, 320})
host.type("ab")
host.textkey()
check.eq({firstEvents, events}, {{}, {{"began", true}, {"changed", true}, {"ended", true}, {"return", true}}},
    "the second handler alone, with the box")
check.eq(box:getText(), "ab", "the typed text")
box:unregisterScriptEditBoxHandler()
check.eq({host.live() - live, box:getScriptEditBoxHandler()}, {0, 0}, "unregistered: the id is released")
scene:removeAllChildren()

-- The classes: their bases and entries ("new" and the hand-written functions included).
local registry = debug.getregistry()
local function entries(class)
    local n = 0
    for key, value in pairs(class) do
        if type(key) == "string" and type(value) == "function" and not key:find("^[_.]") then n = n + 1 end
    end
    return n
end
check.eq({registry[getmetatable(ccexp.VideoPlayer)], entries(ccexp.VideoPlayer), registry[getmetatable(ccexp.WebView)],
    entries(ccexp.WebView)}, {"ccui.Widget", 15 + 1, "ccui.Widget", 19 + 3}, "classes, bases and entries")

-- Video player: the listener gets the player and each event of the native player.
local player = ccexp.VideoPlayer:create()
check.eq({tolua.type(player), player:getAnchorPoint(), ccexp.VideoPlayer:new():getAnchorPoint()},
    {"ccexp.VideoPlayer", {x = 0.5, y = 0.5}, {x = 0, y = 0}}, "create initialises; new does not")
scene:addChild(player)
live = host.live()
local heard = {}
player:addEventListener(function() heard[#heard + 1] = "first" end)
player:addEventListener(function(...)
    local sender, kind = ...
    heard[#heard + 1] = {select("#", ...), tolua.type(sender), sender == player, kind}
end)
player:setFileName(host.fixture("video/missing.mp4"))
player:play()
player:pause()
player:stop()
player:play()
host.videoend(player)
player:onPlayEvent(2)
check.eq(heard, {{2, "ccexp.VideoPlayer", true, 0}, {2, "ccexp.VideoPlayer", true, 1}, {2, "ccexp.VideoPlayer", true, 2},
    {2, "ccexp.VideoPlayer", true, 0}, {2, "ccexp.VideoPlayer", true, 3}, {2, "ccexp.VideoPlayer", true, 2}},
    "PLAYING, PAUSED, STOPPED, PLAYING, COMPLETED from the native player; an event raised by hand")
check.eq(host.live() - live, 2, "both listeners' ids are tied to the player")
check.cases("video texts", {
    {{player.addEventListener, player}, want = "ccexp.VideoPlayer:addEventListener has wrong number of arguments: 0, was expecting 1\n "},
    {{player.addEventListener, player, print, print}, want = "ccexp.VideoPlayer:addEventListener has wrong number of arguments: 2, was expecting 1\n "},
    {{ccexp.VideoPlayer.create, ccexp.VideoPlayer, 1}, want = "ccexp.VideoPlayer:create has wrong number of arguments: 1, was expecting 0\n "},
    {{player.seekTo, player}, want = arity("ccexp.VideoPlayer:seekTo", 0, 1)},
}, function(case) return uitest.fails(case[1]) end)
scene:removeChild(player, true)
player = nil
host.drain()
collectgarbage()
check.eq(host.live() - live, 0, "the ids go with the player")

-- Web view: should-start answers, finish and fail with the view and the URL.
local view = ccexp.WebView:create()
scene:addChild(view)
live = host.live()
local answers, loads = {}, {}
for _, case in ipairs({{function() return true end, "allow"}, {function() return 1 end, "allow"},
    {function() return false end, "cancel"}, {function() end, "cancel"}, {5, "cancel"}}) do
    view:setOnShouldStartLoading(case[1])
    answers[#answers + 1] = host.webview(view, "start", "http://127.0.0.1/a") == case[2]
end
check.eq(answers, {true, true, true, true, true}, "true or a number lets the page load; false, nothing or no function stop it")
view:setOnShouldStartLoading(function(sender, url) loads[#loads + 1] = {"start", sender == view, url} return true end)
view:setOnDidFinishLoading(function(...) loads[#loads + 1] = {"finish", select("#", ...), tolua.type((...)), select(2, ...)} end)
view:setOnDidFailLoading(function(sender, url) loads[#loads + 1] = {"fail", sender == view, url} end)
host.webview(view, "start", "http://127.0.0.1/b")
host.webview(view, "finish", "http://127.0.0.1/b")
host.webview(view, "fail", "http://127.0.0.1/c")
check.eq(loads, {{"start", true, "http://127.0.0.1/b"}, {"finish", 2, "ccexp.WebView", "http://127.0.0.1/b"},
    {"fail", true, "http://127.0.0.1/c"}}, "each callback gets the web view and the URL")
check.eq({view:getOnJSCallback() == view, view:loadHTMLString("<p>x</p>") == view, view:loadURL("about:blank") == view,
    view:loadURL("about:blank", true) == view}, {true, true, true, true}, "results")
check.cases("web view texts", {
    {{view.loadURL, view, "u", 5}, want = arity("ccexp.WebView:loadURL", 2, 1)},
    {{view.loadURL, view}, want = arity("ccexp.WebView:loadURL", 0, 1)},
    {{view.setOnShouldStartLoading, view}, want = "ccexp.WebView:setOnShouldStartLoading has wrong number of arguments: 0, was expecting 1\n "},
    {{view.setOnDidFinishLoading, view, 1, 2}, want = "ccexp.WebView:setOnDidFinishLoading has wrong number of arguments: 2, was expecting 1\n "},
    {{view.setOnDidFailLoading, view}, want = "ccexp.WebView:setOnDidFailLoading has wrong number of arguments: 0, was expecting 1\n "},
    {{ccexp.WebView.create, ccexp.WebView, 1}, want = "ccexp.WebView:create has wrong number of arguments: 1, was expecting 0\n "},
}, function(case) return uitest.fails(case[1]) end)
scene:removeChild(view, true)
view = nil
host.drain()
collectgarbage()
check.eq(host.live() - live, 0, "the web view's ids go with it")
