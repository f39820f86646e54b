-- The widget listeners scripts set: what each listener receives for injected
-- touches and typed text, replaced and silenced listeners, the ids the handler
-- registry keeps, hitTest inside and outside a touch, the count texts, a value
-- that is no function, and listeners that remove, drop or replace their own
-- widget while it runs them.
local check = require "check"
local uitest = require "uitest"
local failure, arity = uitest.failure, uitest.arity

local director = cc.Director:getInstance()
local scene = uitest.scene()

local IMAGE = "view/data/tiles.png"
local function tap(x, y, moves)
    host.touch("began", {1, x, y})
    for i = 1, moves or 0 do host.touch("moved", {1, x + i, y}) end
    host.touch("ended", {1, x + (moves or 0), y})
end
-- A widget of a size, at the centre of the view (480, 320).
local function placed(widget, width, height)
    widget:ignoreContentAdaptWithSize(false)
    widget:setContentSize({width = width or 100, height = height or 60})
    widget:setPosition(480, 320)
    scene:addChild(widget)
    return widget
end
-- A button without images, sized.
local function buttonAt()
    local button = ccui.Button:create()
    button:setScale9Enabled(true)
    return placed(button)
end

-- A button's touch and click listeners.
local button = buttonAt()
local touches, clicks = {}, {}
button:addTouchEventListener(function(sender, kind) touches[#touches + 1] = {tolua.type(sender), sender == button, kind} end)
button:addClickEventListener(function(...) clicks[#clicks + 1] = {select("#", ...), (...) == button} end)
tap(480, 320, 2)
check.eq({touches, clicks}, {{{"ccui.Button", true, 0}, {"ccui.Button", true, 1}, {"ccui.Button", true, 1},
    {"ccui.Button", true, 2}}, {{1, true}}}, "began, a move each, ended inside; the click gets the button alone")
touches, clicks = {}, {}
host.touch("began", {1, 480, 320})
host.touch("cancelled", {1, 480, 320})
host.touch("began", {1, 480, 320})
host.touch("moved", {1, 10, 10})
host.touch("ended", {1, 10, 10})
check.eq({#clicks, touches[2][3], touches[4][3], touches[5][3]}, {0, 3, 1, 3},
    "cancelled, and moved off and released there: 3, no click")
scene:removeChild(button, true)
host.drain()

-- Set twice: only the second is called; both ids stay registered until the button goes.
local first, second = 0, 0
local twice = buttonAt()
local live = host.live()
twice:addTouchEventListener(function() first = first + 1 end)
twice:addTouchEventListener(function() second = second + 1 end)
tap(480, 320)
check.eq({first, second, host.live() - live, host.handler(twice, 10000) > 0, host.handler(twice, 10001) > 0},
    {0, 2, 2, true, true}, "the second listener alone; both ids kept")
scene:removeChild(twice, true)
twice = nil
host.drain()
collectgarbage()
check.eq(host.live() - live, 0, "the ids go with the button")

-- Check boxes, radio buttons and groups.
local box = placed(ccui.CheckBox:create(IMAGE, IMAGE))
local boxEvents = {}
box:addEventListener(function(sender, kind) boxEvents[#boxEvents + 1] = {tolua.type(sender), kind} end)
tap(480, 320)
tap(480, 320)
check.eq(boxEvents, {{"ccui.CheckBox", 0}, {"ccui.CheckBox", 1}}, "a check box selected, then not")
scene:removeChild(box, true)

local group = ccui.RadioButtonGroup:create()
scene:addChild(group)
local radios, radioEvents, groupEvents = {}, {}, {}
for i = 1, 2 do
    radios[i] = ccui.RadioButton:create(IMAGE, IMAGE)
    radios[i]:ignoreContentAdaptWithSize(false)
    radios[i]:setContentSize({width = 60, height = 60})
    radios[i]:setPosition(300 + 200 * i, 320)
    scene:addChild(radios[i])
    group:addRadioButton(radios[i])
    radios[i]:addEventListener(function(sender, kind)
        radioEvents[#radioEvents + 1] = {tolua.type(sender), sender == radios[i], kind}
    end)
end
group:addEventListener(function(selected, index, kind)
    groupEvents[#groupEvents + 1] = {selected and tolua.type(selected) or "nil", index, kind}
end)
tap(700, 320)
check.eq({radioEvents, groupEvents}, {{{"ccui.RadioButton", true, 0}, {"ccui.RadioButton", true, 1}},
    {{"ccui.RadioButton", 1, 0}}}, "the second radio button selected, the first not; then the group's event")
groupEvents = {}
group:setAllowedNoSelection(true)
group:setSelectedButton(nil)
check.eq(groupEvents, {{"nil", -1, 0}}, "a group cleared: nil, -1 and the type")
scene:removeAllChildren()

-- Sliders.
local slider = ccui.Slider:create(IMAGE, IMAGE)
slider:setPosition(480, 320)
scene:addChild(slider)
host.tick(1)
local sliderEvents = {}
slider:addEventListener(function(sender, kind) sliderEvents[#sliderEvents + 1] = {tolua.type(sender), kind} end)
tap(480, 320, 1)
check.eq(sliderEvents, {{"ccui.Slider", 1}, {"ccui.Slider", 0}, {"ccui.Slider", 0}, {"ccui.Slider", 2}},
    "down, moved, the end's change, up")
sliderEvents = {}
host.touch("began", {1, 480, 320})
host.touch("cancelled", {1, 480, 320})
check.eq(sliderEvents[#sliderEvents], {"ccui.Slider", 3}, "cancelled")
scene:removeAllChildren()

-- Text fields: attached by a touch, text typed and deleted.
local field = ccui.TextField:create("name", "DejaVu Sans", 20)
field:setTouchAreaEnabled(true)
field:setTouchSize({width = 200, height = 60})
field:setPosition(480, 320)
scene:addChild(field)
local fieldEvents = {}
field:addEventListener(function(sender, kind) fieldEvents[#fieldEvents + 1] = {tolua.type(sender), kind} end)
tap(480, 320)
host.tick(1)
host.ime("ab")
host.tick(1)
host.ime()
host.tick(1)
check.eq({fieldEvents, field:getString()}, {{{"ccui.TextField", 0}, {"ccui.TextField", 2}, {"ccui.TextField", 3}}, "a"},
    "attached, a text inserted, one deleted")
scene:removeAllChildren()

-- Scroll views, lists and pages: scroll events, the list's selection and scroll listeners
-- silenced apart, a page turned.
local function kinds(list)
    local seen = {}
    for _, kind in ipairs(list) do seen[kind] = true end
    return seen
end
local view = ccui.ScrollView:create()
view:setContentSize({width = 100, height = 100})
view:setInnerContainerSize({width = 100, height = 300})
scene:addChild(view)
local scrolled = {}
view:addEventListener(function(sender, kind) scrolled[#scrolled + 1] = kind end)
view:jumpToBottom()
check.truthy(kinds(scrolled)[9], "a scroll view's container moved: " .. table.concat(scrolled, ","))
view:disableEventListener()
local heard = #scrolled
view:jumpToTop()
check.eq(#scrolled, heard, "a silenced scroll view")

local list = ccui.ListView:create()
list:setContentSize({width = 100, height = 100})
for _ = 1, 5 do
    local item = ccui.Layout:create()
    item:setContentSize({width = 100, height = 40})
    list:pushBackCustomItem(item)
end
scene:addChild(list)
host.tick(1)
local selections, scrolls = {}, {}
local function listen() list:addEventListener(function(sender, kind) selections[#selections + 1] = {tolua.type(sender), kind} end) end
listen()
list:addScrollViewEventListener(function(sender, kind) scrolls[#scrolls + 1] = kind end)
list:setCurSelectedIndex(2)
list:jumpToBottom()
check.eq({selections, kinds(scrolls)[9]}, {{{"ccui.ListView", 1}}, true}, "a list's selection and scroll events")
list:disableEventListener()
heard = #scrolls
list:setCurSelectedIndex(3)
list:jumpToTop()
check.eq({#selections, #scrolls > heard}, {1, true}, "disableEventListener stops the selections only")
listen()
list:disableScrollViewEventListener()
heard = #scrolls
list:setCurSelectedIndex(1)
list:jumpToBottom()
check.eq({#selections, #scrolls}, {2, heard}, "disableScrollViewEventListener stops the scroll events only")

local pages = ccui.PageView:create()
pages:setContentSize({width = 200, height = 100})
for _ = 1, 3 do pages:addPage(ccui.Layout:create()) end
scene:addChild(pages)
host.tick(1)
local turns = {}
pages:addEventListener(function(sender, kind) turns[#turns + 1] = {tolua.type(sender), kind} end)
pages:scrollToPage(1)
host.tick(40, 0.05)
check.eq({turns, pages:getCurrentPageIndex()}, {{{"ccui.PageView", 0}}, 1}, "a page turned")
scene:removeAllChildren()

-- hitTest: the dispatch's camera inside a touch callback; none from a scheduled function.
local probe = buttonAt()
probe:retain()
local hits = {}
probe:addTouchEventListener(function(sender, kind)
    if kind == 0 then hits = {sender:hitTest({x = 480, y = 320}), sender:hitTest({x = 10, y = 10})} end
end)
tap(480, 320)
local scheduled
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    director:getScheduler():unscheduleScriptEntry(entry)
    scheduled = probe:hitTest({x = 480, y = 320})
end, 0, false)
host.tick(2)
check.eq({hits, scheduled}, {{true, false}, false}, "hitTest in a touch callback and from a scheduled function")
scene:removeAllChildren()

-- Count texts: each setter with nothing, each disable function with one value.
local scroll, list, page = ccui.ScrollView:create(), ccui.ListView:create(), ccui.PageView:create()
local radio, group2 = ccui.RadioButton:create(), ccui.RadioButtonGroup:create()
local tail = " has wrong number of arguments: 0, was expecting 1\n"
check.cases("count texts", {
    {{probe.addTouchEventListener, probe}, want = "'addTouchEventListener' function of Widget" .. tail},
    {{probe.addClickEventListener, probe}, want = "'addClickEventListener' function of Widget" .. tail},
    {{ccui.CheckBox:create().addEventListener, ccui.CheckBox:create()}, want = "'addEventListener' function of CheckBox" .. tail},
    {{radio.addEventListener, radio}, want = "'addEventListener' function of RadioButton" .. tail},
    {{group2.addEventListener, group2}, want = "'addEventListener' function of RadioButtonGroup" .. tail},
    {{slider.addEventListener, slider}, want = "'addEventListener' function of Slider" .. tail},
    {{field.addEventListener, field}, want = "'addEventListener' function of TextField" .. tail},
    {{page.addEventListener, page}, want = "'addEventListener' function of PageView" .. tail},
    {{scroll.addEventListener, scroll}, want = "'addEventListener' function of ScrollView" .. tail},
    {{list.addEventListener, list}, want = "'addEventListener' function of ListView" .. tail},
    {{list.addScrollViewEventListener, list}, want = "'addScrollViewEventListener' function of ListView" .. tail},
    {{scroll.disableEventListener, scroll, 1},
        want = "'disableEventListener' function of ScrollView has wrong number of arguments: 1, was expecting 0\n"},
    {{list.disableEventListener, list, 1},
        want = "'disableEventListener' function of ListView has wrong number of arguments: 1, was expecting 0\n"},
    {{list.disableScrollViewEventListener, list, 1},
        want = "'disableScrollViewEventListener' function of ListView has wrong number of arguments: 1, was expecting 0\n"},
    {{probe.hitTest, probe}, want = "ccui.Widget:hitTest has wrong number of arguments: 0, was expecting 1 \n"},
    {{probe.hitTest, probe, "x"}, want = "invalid arguments in function 'lua_tessera_ui_Widget_hitTest'"},
    {{probe.addTouchEventListener, cc.Node:create(), print},
        want = "invalid 'self' in function 'lua_tessera_Widget_addTouchEventListener': ccui.Widget expected, got cc.Node"},
}, function(case) return uitest.fails(case[1]) end)

-- A value that is no function: set all the same, reported when it fires.
probe:release()
local odd = buttonAt()
odd:addClickEventListener(42)
local log = host.capture(tap, 480, 320)
check.truthy(log:find("[LUA ERROR] function refid '0' does not reference a Lua function", 1, true), "reported: " .. log)
scene:removeAllChildren()

-- Listeners that remove their widget, drop it, or set a new listener on it while it runs them.
local calls = {}
local selfish = buttonAt()
selfish:addTouchEventListener(function(sender, kind)
    calls[#calls + 1] = "first " .. kind
    sender:addTouchEventListener(function(_, k) calls[#calls + 1] = "second " .. k end)
    sender:addClickEventListener(function() calls[#calls + 1] = "click" end)
end)
tap(480, 320)
selfish:addTouchEventListener(function(sender, kind)
    calls[#calls + 1] = "removes " .. kind
    if kind == 2 then sender:removeFromParent() end
end)
selfish:addClickEventListener(function(sender)
    calls[#calls + 1] = "click after removal"
    sender:addClickEventListener(function() end)
end)
selfish = nil
host.drain()
tap(480, 320)
collectgarbage()
host.drain()
host.tick(1)
check.eq(calls, {"first 0", "second 2", "click", "removes 0", "removes 2", "click after removal"},
    "the widget runs what it started with; replaced and removed widgets stay whole")
host.tick(1)
