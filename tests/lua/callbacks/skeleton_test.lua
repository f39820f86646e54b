-- The skeleton classes: the generated rows that do something particular, the
-- hand-written create and animation setters, and the notices of the animation
-- state reaching script handlers, at once or, with threaded drawing, at the
-- next main-thread pass. Fixture: pulse (a 2 s loop "beat" with events at
-- 0.5 s and 1.5 s, and a 0.5 s "blink"), from tools/skeleton-fixtures.
local check = require "check"

local function errorOf(fn, ...)
    local ok, err = pcall(fn, ...)
    return ok and "(no error)" or tostring(err)
end

local function starts(text, prefix) return text:sub(1, #prefix) == prefix end

local function lines(text)
    local count = 0
    for _ in text:gmatch("[^\n]+") do count = count + 1 end
    return count
end

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)

local json = host.fixture("skeleton/pulse.json")
local binary = host.fixture("skeleton/pulse.skel")
local atlas = host.fixture("skeleton/pulse.atlas")

-- ---- The generated rows -------------------------------------------------------------------------

-- The region is 16 high: its box is 16 at scale 1, twice that at scale 2.
local renderer = sp.SkeletonRenderer:createWithFile(json, atlas)
check.eq(tolua.type(renderer), "sp.SkeletonRenderer", "createWithFile makes a renderer")
check.eq(renderer:getBoundingBox().height, 16, "two strings: scale 1")
check.eq(sp.SkeletonRenderer:createWithFile(json, atlas, 2):getBoundingBox().height, 32, "with a scale")
check.eq(sp.SkeletonRenderer:new(json, atlas):getBoundingBox().height, 16, "new reads the files too")
check.eq(rawequal(renderer:getSkeleton(), renderer), true, "getSkeleton yields the node")
check.eq(rawequal(sp.SkeletonRenderer:destroyScratchBuffers(), sp.SkeletonRenderer), true,
    "a static without result yields the class")

local node = sp.SkeletonAnimation:createWithJsonFile(json, atlas)
scene:addChild(node)
check.eq({node:setEmptyAnimation(0, 0.2)}, {0.2}, "setEmptyAnimation yields its last argument")
check.eq({node:addEmptyAnimation(0, 0.1)}, {0.1}, "addEmptyAnimation with two")
check.eq({node:addEmptyAnimation(0, 0.1, 0.5)}, {0.5}, "addEmptyAnimation with a delay")
check.eq({node:getBoneRotation("nope"), node:getBonePosition("nope")}, {0, {x = 0, y = 0}}, "missing bones")
-- Positions rounded to a thousandth.
local function at(p) return {x = math.floor(p.x * 1000 + 0.5) / 1000, y = math.floor(p.y * 1000 + 0.5) / 1000} end
check.eq(at(node:getBonePosition("spin")), {x = 0, y = 16}, "a bone at scale 1")
check.eq(at(sp.SkeletonAnimation:createWithBinaryFile(binary, atlas, 2):getBonePosition("spin")), {x = 0, y = 32},
    "a binary skeleton at scale 2")

-- The listener setters take no function: nothing is kept, the call chains.
host.drain()
local before = host.live()
check.eq(rawequal(node:setStartListener(function() end), node), true, "setStartListener yields the node")
check.eq(host.live(), before, "and keeps no function")

check.cases("generated errors", {
    {{sp.SkeletonRenderer.createWithFile, sp.SkeletonRenderer, json, {}},
        want = "sp.SkeletonRenderer:createWithFile has wrong number of arguments: 2, was expecting 2"},
    {{sp.SkeletonRenderer.new, sp.SkeletonRenderer, json, {}},
        want = "sp.SkeletonRenderer:SkeletonRenderer has wrong number of arguments: 2, was expecting 2 \n"},
    {{sp.SkeletonAnimation.createWithJsonFile, sp.SkeletonAnimation, json},
        want = "sp.SkeletonAnimation:createWithJsonFile has wrong number of arguments: 1, was expecting 2"},
    {{node.setTrackStartListener, node, 1, print},
        want = "invalid arguments in function 'lua_tessera_skeleton_SkeletonAnimation_setTrackStartListener'"},
    {{node.setTrackEventListener, node, 1},
        want = "sp.SkeletonAnimation:setTrackEventListener has wrong number of arguments: 1, was expecting 2 \n"},
    {{node.initWithData, node, 1, true},
        want = "invalid arguments in function 'lua_tessera_skeleton_SkeletonRenderer_initWithData'"},
    {{node.initWithSkeleton, node, 1, true, true},
        want = "invalid arguments in function 'lua_tessera_skeleton_SkeletonRenderer_initWithSkeleton'"},
    {{sp.SkeletonRenderer.createWithSkeleton, sp.SkeletonRenderer, 1},
        want = "invalid arguments in function 'lua_tessera_skeleton_SkeletonRenderer_createWithSkeleton'"},
    {{sp.SkeletonRenderer.create, sp.SkeletonRenderer, 1},
        want = "sp.SkeletonRenderer:create has wrong number of arguments: 1, was expecting 0\n "},
    {{node.setTimeScale, node, "fast"},
        want = "invalid arguments in function 'lua_tessera_skeleton_SkeletonRenderer_setTimeScale'"},
    {{node.setSkin, node, {}}, want = "sp.SkeletonRenderer:setSkin has wrong number of arguments: 1, was expecting 1 \n"},
}, function(case) return errorOf(unpack(case[1])) end)

-- ---- The hand-written functions -----------------------------------------------------------------

local made = sp.SkeletonAnimation:create(json, atlas)
check.eq({tolua.type(made), made:findAnimation("beat"), made:findAnimation("nope")},
    {"sp.SkeletonAnimation", true, false}, "create reads JSON")
check.eq(sp.SkeletonAnimation:create(binary, atlas):findAnimation("beat"), true, "and binary data")
check.eq(at(sp.SkeletonAnimation:create(json, atlas, 2):getBonePosition("spin")), {x = 0, y = 32}, "with a scale")

-- ".json" anywhere in the name reads JSON; the same text under another name is read as binary data.
local base = os.tmpname()
local function copy(from, to)
    local input = assert(io.open(from, "rb"))
    local output = assert(io.open(to, "wb"))
    output:write(input:read("*a"))
    input:close()
    output:close()
    return to
end
local jsonInside = copy(json, base .. ".json.bytes")
local jsonAsBinary = copy(json, base .. "-text.skel")
check.eq(sp.SkeletonAnimation:create(jsonInside, atlas):findAnimation("beat"), true, "'.json' inside the name")
local found
local log = host.capture(function() found = sp.SkeletonAnimation:create(jsonAsBinary, atlas):findAnimation("beat") end)
check.eq(found, false, "JSON under another name")
check.truthy(log:find("cannot load", 1, true), "the failed binary read is logged: " .. log)
os.remove(jsonInside)
os.remove(jsonAsBinary)
os.remove(base)

check.cases("hand-written errors", {
    {{sp.SkeletonAnimation.create, sp.SkeletonAnimation, json},
        want = "'createWithFile' function of SkeletonAnimation has wrong number of arguments: 1, was expecting 2\n"},
    {{made.addAnimation, made, 0, "beat"}, want = "addAnimation has wrong number of arguments: 2, was expecting 3 \n"},
    {{made.setAnimation, made, 0}, want = "setAnimation has wrong number of arguments: 1, was expecting 3 \n"},
    {{made.findAnimation, made}, want = "findAnimation has wrong number of arguments: 0, was expecting 1 \n"},
}, function(case) return errorOf(unpack(case[1])) end)

check.cases("#ferror texts", {
    {{made.registerSkeletonEventHandler, made, "f", 0}, want = "error in function 'registerSkeletonEventHandler'."},
    {{made.registerSkeletonEventHandler, made, print}, want = "error in function 'registerSkeletonEventHandler'."},
    {{made.registerSkeletonEventHandler, made, print, 0, 1}, want = "error in function 'registerSkeletonEventHandler'."},
    {{made.registerSkeletonEventHandler, renderer, print, 0}, want = "error in function 'registerSkeletonEventHandler'."},
    {{made.unregisterSkeletonEventHandler, made}, want = "error in function 'unregisterScriptHandler'."},
    {{made.unregisterSkeletonEventHandler, made, "x"}, want = "error in function 'unregisterScriptHandler'."},
}, function(case)
    local message = errorOf(unpack(case[1]))
    return starts(message, case.want) and case.want or message
end)

-- Conversions that fail return nothing and raise nothing.
check.eq(select("#", made:setAnimation({}, "beat", true)), 0, "setAnimation: a failed conversion")
check.eq(select("#", made:addAnimation(0, "beat", {})), 0, "addAnimation: a failed conversion")
check.eq(rawequal(made:addAnimation(0, "beat", true, 0.5), made), true, "addAnimation yields the node")
check.eq(made:setAnimation(0, "nope", true), false, "a missing animation")

-- setBlendFunc: the table form of the renderer, and the older two integers with their log line.
check.eq(rawequal(made:setBlendFunc({src = 770, dst = 771}), made), true, "the table form yields the node")
check.eq(made:getBlendFunc(), {src = 770, dst = 771}, "the table form sets it")
local results
log = host.capture(function() results = select("#", made:setBlendFunc(1, 771)) end)
check.eq(results, 0, "two integers: no result")
check.eq(log, "setBlendFunc of sp.SkeletonAnimation will deprecate two int parameter form,please pass a table like "
    .. "{src = xx, dst = xx} as a parameter\n", "the two-integer form's log line")
check.eq(made:getBlendFunc(), {src = 1, dst = 771}, "two integers set it")

-- Tracks outside 0 to 1023 are refused with one log line and change nothing.
check.cases("track refusals", {
    {function() return made:setAnimation(-1, "beat", true) end, want = {false, 1}},
    {function() return made:setAnimation(1024, "beat", true) end, want = {false, 1}},
    {function() return made:setAnimation(2147483647, "beat", true) end, want = {false, 1}},
    {function() return rawequal(made:addAnimation(-1, "beat", true), made) end, want = {true, 1}},
    {function() return rawequal(made:addAnimation(2147483647, "beat", true, 1), made) end, want = {true, 1}},
    {function() return made:setEmptyAnimation(5000, 0.25) end, want = {0.25, 1}},
    {function() return made:addEmptyAnimation(-7, 0.25) end, want = {0.25, 1}},
    {function() return rawequal(made:clearTrack(1024), made) end, want = {true, 1}},
    {function() return made:setAnimation(1023, "blink", false) end, want = {true, 0}},
}, function(case)
    local result
    local captured = host.capture(function() result = case[1]() end)
    local refused = captured:find("tessera: SkeletonAnimation: track ", 1, true) ~= nil
    return {result, refused and lines(captured) or 0}
end)

-- Nodes that loaded nothing and nodes loaded again: nothing breaks.
local empty = sp.SkeletonRenderer:create()
empty:initialize()
empty:setToSetupPose()
check.eq({empty:setSkin("x"), empty:getBoundingBox().height}, {false, 0}, "an empty renderer")
local emptyAnimation = sp.SkeletonAnimation:createWithJsonFile("missing.json", atlas)
check.eq(emptyAnimation, nil, "a failed create gives nil")
local reloaded = sp.SkeletonAnimation:create(json, atlas)
scene:addChild(reloaded)
reloaded:setAnimation(0, "beat", true)
reloaded:initWithBinaryFile(binary, atlas)
reloaded:initWithJsonFile(json, atlas, 2)
reloaded:initialize()
check.eq({reloaded:findAnimation("beat"), at(reloaded:getBonePosition("spin"))}, {true, {x = 0, y = 32}},
    "loaded again: the last files count")
check.eq(reloaded:setAnimation(0, "beat", true), true, "and it plays")
host.tick(2)
reloaded:removeFromParent()

-- ---- Notices --------------------------------------------------------------------------------------

local kinds = {
    {kind = 0, type = 64, name = "start"}, {kind = 1, type = 65, name = "interrupt"},
    {kind = 2, type = 66, name = "end"}, {kind = 3, type = 68, name = "complete"},
    {kind = 4, type = 67, name = "dispose"}, {kind = 5, type = 69, name = "event"},
}

local function listen(target, heard)
    for _, k in ipairs(kinds) do
        target:registerSkeletonEventHandler(function(notice)
            heard[#heard + 1] = notice
        end, k.kind)
    end
end

local function clear(list)
    for i = #list, 1, -1 do list[i] = nil end
end

local function summary(heard)
    local out = {}
    for _, n in ipairs(heard) do
        local line = n.type .. " " .. n.trackIndex .. " " .. n.animation .. " " .. n.loopCount
        if n.eventData then
            local e = n.eventData
            line = line .. " " .. e.name .. " " .. e.intValue .. " " .. e.floatValue .. " '" .. e.stringValue .. "'"
        end
        out[#out + 1] = line
    end
    return out
end

-- Each kind under its handler type, with its table.
local walker = sp.SkeletonAnimation:create(json, atlas)
scene:addChild(walker)
local heard = {}
listen(walker, heard)
for _, k in ipairs(kinds) do
    check.truthy(host.handler(walker, k.type) ~= 0, k.name .. " is kept under type " .. k.type)
end
check.eq(walker:setAnimation(0, "beat", true), true, "setAnimation answers true")
check.eq(summary(heard), {"start 0 beat 0"}, "start comes within setAnimation while drawing is synchronous")
clear(heard)
-- 5 s of the 2 s loop: events at 0.5, 1.5, 2.5, 3.5 and 4.5 s, laps completed at 2 and 4 s.
host.tick(300)
check.eq(summary(heard), {
    "event 0 beat 0 tick 7 0.25 'first'", "event 0 beat 0 tick 1 0.5 ''",
    "complete 0 beat 1",
    "event 0 beat 1 tick 7 0.25 'first'", "event 0 beat 1 tick 1 0.5 ''",
    "complete 0 beat 2",
    "event 0 beat 2 tick 7 0.25 'first'",
}, "events carry their data, completes their laps")
clear(heard)
walker:setAnimation(0, "blink", false)
check.eq(summary(heard), {"interrupt 0 beat 2", "start 0 blink 0"}, "interrupted at 5 s of the loop: two laps")
clear(heard)
host.tick(45)
check.eq(summary(heard), {"end 0 beat 2", "dispose 0 beat 2", "complete 0 blink 1"}, "end, dispose and complete")
clear(heard)
walker:clearTrack()
check.eq(summary(heard), {"end 0 blink 1", "dispose 0 blink 1"}, "clearTrack without a track clears track 0")
host.tick(1)
clear(heard)
walker:setAnimation(1, "blink", false)
walker:clearTracks()
check.eq(summary(heard), {"start 1 blink 0", "end 1 blink 0", "dispose 1 blink 0"}, "track 1")

-- The empty animation has no length: its lap count is 0.
clear(heard)
walker:setEmptyAnimation(0, 0)
host.tick(2)
check.eq(heard[1] and {heard[1].type, heard[1].animation, heard[1].loopCount}, {"start", "<empty>", 0},
    "an empty animation's lap count")

-- A second function for a kind replaces the first, whose id goes.
host.drain()
before = host.live()
local calls = {first = 0, second = 0}
walker:registerSkeletonEventHandler(function() calls.first = calls.first + 1 end, 0)
check.eq(host.live(), before, "the kind's earlier function went, the new one is kept")
walker:registerSkeletonEventHandler(function() calls.second = calls.second + 1 end, 0)
check.eq(host.live(), before, "a replaced function's id goes")
walker:setAnimation(0, "beat", true)
check.eq(calls, {first = 0, second = 1}, "only the second hears")

-- Kinds outside 0 to 5 keep no function and remove nothing.
for _, kind in ipairs({6, -1, 64, 0 / 0, 1e300}) do
    walker:registerSkeletonEventHandler(function() end, kind)
    check.eq(host.live(), before, "kind " .. tostring(kind) .. " keeps no function")
    walker:unregisterSkeletonEventHandler(kind)
    check.truthy(host.handler(walker, 64) ~= 0, "kind " .. tostring(kind) .. " leaves start's record")
end

-- Unregistered: the listener is empty and the function goes.
walker:unregisterSkeletonEventHandler(0)
check.eq({host.handler(walker, 64), host.live()}, {0, before - 1}, "unregistered")
walker:setAnimation(0, "blink", false)
check.eq(calls.second, 1, "an unregistered kind hears nothing")

-- A handler that removes its node: the frames go on.
local remover = sp.SkeletonAnimation:create(json, atlas)
scene:addChild(remover)
local children = scene:getChildrenCount()
remover:registerSkeletonEventHandler(function(notice)
    if notice.loopCount == 1 then remover:removeFromParent() end
end, 3)
remover:setAnimation(0, "beat", true)
host.tick(150)
check.eq(scene:getChildrenCount(), children - 1, "the complete handler removed its node")

-- The node's handlers go with it.
walker:removeFromParent()
walker = nil
host.drain()
host.tick(1)
check.eq(host.live(), before - 6, "a destroyed node's functions are released")

-- ---- Threaded drawing -----------------------------------------------------------------------------

director:setSkeletonThreadDrawEnabled(true)
local threaded = sp.SkeletonAnimation:create(json, atlas)
scene:addChild(threaded)
clear(heard)
listen(threaded, heard)
threaded:setAnimation(0, "beat", true)
check.eq(#heard, 0, "threaded: start is not called within setAnimation")
host.tick(1)
check.eq(summary(heard)[1], "start 0 beat 0", "but at the next main-thread pass")
-- Drawing tasks run beside the frames: a few frames more, with time for the workers, until the
-- event at 0.5 s has come.
local events = 0
for _ = 1, 600 do
    host.tick(1)
    for _, n in ipairs(heard) do
        if n.type == "event" then events = events + 1 end
    end
    if events > 0 then break end
    local started = os.clock()
    while os.clock() - started < 0.001 do end
end
check.eq(events > 0, true, "events raised by drawing tasks arrive on the main thread")

-- A node that left the stage before the pass hears nothing, and goes once its notices are dropped.
local leaving = sp.SkeletonAnimation:create(json, atlas)
scene:addChild(leaving)
local leavingHeard = {}
listen(leaving, leavingHeard)
leaving:setAnimation(0, "beat", true)
leaving:removeFromParent()
leaving = nil
host.drain()
collectgarbage()
host.tick(2)
check.eq(#leavingHeard, 0, "a node off stage hears nothing")

-- Destroyed while drawing tasks run: no notice, no crash.
for _ = 1, 5 do
    local busy = sp.SkeletonAnimation:create(json, atlas)
    scene:addChild(busy)
    listen(busy, {})
    busy:setAnimation(0, "beat", true)
    host.tick(3)
    busy:removeFromParent()
end
host.drain()
host.tick(3)
director:setSkeletonThreadDrawEnabled(false)
host.tick(2)
threaded:removeFromParent()
host.drain()
host.tick(1)
check.eq(director:isSkeletonThreadDrawEnabled(), false, "threaded drawing is off again")
