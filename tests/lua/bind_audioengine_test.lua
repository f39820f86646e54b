-- "ccexp.AudioEngine" and "ccexp.AudioProfile": plays with their defaults, the arity errors of
-- the static forms, preload's function never called, profiles by id and by name (a name that
-- looks like a number included), limits of a profile the script made, the variables' conversions,
-- finish callbacks and the references they hold, stale engine profiles, and the module opener.
local check = require "check"

local failure = check.failure

-- Runs the Director's scheduler until done() or about `rounds` × 2 ms (two seconds by default).
local function pump(done, rounds)
    for _ = 1, rounds or 1000 do
        host.update(0.05)
        if done() then return true end
        host.sleep(2)
    end
    return false
end

local AE = ccexp.AudioEngine
local beep = host.fixture("sounds/beep.wav")
local tone = host.fixture("sounds/tone.wav")

check.eq(AE:lazyInit(), true, "lazyInit")

-- ---- play2d and the arity errors ----

local id = AE:play2d(beep)
check.truthy(id >= 0, "a path alone plays")
check.eq({AE:isLoop(id), AE:getVolume(id)}, {false, 1}, "once, at volume 1")
local looped = AE:play2d(tone, true, 0.25)
check.eq({AE:isLoop(looped), AE:getVolume(looped)}, {true, 0.25}, "loop and volume given")
check.truthy(rawequal(AE:stop(looped), AE), "a function without result returns the class table")
check.eq(AE:play2d(host.fixture("sounds/missing.wav")), -1, "a missing file gives -1")

check.cases("arity and conversion errors", {
    {function() return failure(AE.play2d, AE, beep, false, 1, nil, 5) end,
        want = "ccexp.AudioEngine:play2d has wrong number of arguments: 5, was expecting 1\n "},
    {function() return failure(AE.play2d, AE) end,
        want = "ccexp.AudioEngine:play2d has wrong number of arguments: 0, was expecting 1\n "},
    {function() return failure(AE.play2d, AE, beep, false, 1, {}) end,
        want = "invalid arguments in function 'lua_tessera_audioengine_AudioEngine_play2d'"},
    {function() return failure(AE.preload, AE) end,
        want = "ccexp.AudioEngine:preload has wrong number of arguments: 0, was expecting 1"},
    {function() return failure(AE.preload, AE, {}) end,
        want = "ccexp.AudioEngine:preload has wrong number of arguments: 1, was expecting 1"},
    {function() return failure(AE.getProfile, AE) end,
        want = "ccexp.AudioEngine:getProfile has wrong number of arguments: 0, was expecting 1"},
    {function() return failure(AE.getProfile, AE, {}) end,
        want = "ccexp.AudioEngine:getProfile has wrong number of arguments: 1, was expecting 1"},
    {function() return failure(AE.setVolume, AE, 1) end,
        want = "ccexp.AudioEngine:setVolume has wrong number of arguments: 1, was expecting 2\n "},
    {function() return failure(AE.setLoop, AE, "x", true) end,
        want = "invalid arguments in function 'lua_tessera_audioengine_AudioEngine_setLoop'"},
    {function() return failure(AE.setFinishCallback, AE, id) end,
        want = "ccexp.AudioEngine:setFinishCallback has wrong number of arguments: 1, was expecting 2\n "},
    {function() return failure(ccexp.AudioProfile.new, ccexp.AudioProfile, 1) end,
        want = "ccexp.AudioProfile:AudioProfile has wrong number of arguments: 1, was expecting 0 \n"},
}, function(case) return case[1]() end)

-- preload decodes; the function a script passes is never called.
local called = false
check.truthy(rawequal(AE:preload(tone, function() called = true end), AE), "preload returns the class table")
pump(function() return false end, 150)
check.eq(called, false, "preload's function is never called")

-- ---- profiles ----

local p = ccexp.AudioProfile:new()
check.eq(tolua.type(p), "ccexp.AudioProfile", "new makes a profile")
check.eq({p.name, p.maxInstances, p.minDelay}, {"", 0, 0}, "a new profile's fields")
check.cases("maxInstances writes", {
    {-2, want = 0}, {2.7, want = 2}, {0 / 0, want = 0}, {math.huge, want = 4294967295},
    {-math.huge, want = 0}, {"many", want = 0}, {7, want = 7},
}, function(case)
    p.maxInstances = case[1]
    return p.maxInstances
end)
p.name = "b90.limited"
p.maxInstances = 3
p.minDelay = 0
check.eq({p.name, p.maxInstances, p.minDelay}, {"b90.limited", 3, 0}, "fields written")

AE:stopAll()
local ids = {}
for i = 1, 4 do ids[i] = AE:play2d(tone, false, 1, p) end
check.eq({ids[1] >= 0, ids[2] >= 0, ids[3] >= 0, ids[4]}, {true, true, true, -1},
    "at most 3 plays under the profile")
check.truthy(AE:play2d(tone) >= 0, "a play without the profile goes on")
check.eq(AE:getProfile(ids[1]).name, "b90.limited", "the profile of an id")
check.eq(AE:getProfile("b90.limited").maxInstances, 3, "the profile of a name")
check.eq(AE:getProfile("b90.none"), nil, "an unknown name")
check.eq(AE:getProfile(987654), nil, "an unknown id")

AE:stopAll()
p.maxInstances = 0
p.minDelay = 0.1
host.sleep(120)
check.truthy(AE:play2d(tone, false, 1, p) >= 0, "changes take effect at the next play that passes them")
check.eq(AE:play2d(tone, false, 1, p), -1, "too soon after the last play")
host.sleep(120)
check.truthy(AE:play2d(tone, false, 1, p) >= 0, "once the delay has passed")

-- A name that reads as a number is still a name: only a Lua number selects by id.
local seven = ccexp.AudioProfile:new()
seven.name = 7
check.eq(seven.name, "7", "a number written as the name")
check.truthy(AE:play2d(beep, false, 1, seven) >= 0, "a play under the profile named 7")
check.eq(AE:getProfile("7").name, "7", "the profile named 7")

-- The default profile is the engine's: writing to it changes the engine's.
local default = AE:getDefaultProfile()
check.eq(tolua.type(default), "ccexp.AudioProfile", "the default profile")
default.minDelay = 0.5
check.eq(AE:getDefaultProfile().minDelay, 0.5, "written through")
default.minDelay = 0

-- ---- finish callbacks ----

AE:stopAll()
local heard = {}
local function finished(...) heard[#heard + 1] = {...} end
local played = AE:play2d(beep)
check.eq(AE:setFinishCallback(played, finished), nil, "setFinishCallback returns nothing")
check.eq(host.live(finished), true, "the function is kept while the sound plays")
check.truthy(pump(function() return #heard > 0 end), "the sound ends")
pump(function() return false end, 150)
check.eq(heard, {{played, beep}}, "called once, with the id and the path")
check.eq(host.live(finished), false, "and let go")

local neverCalled = false
local function never() neverCalled = true end
local stopped = AE:play2d(tone)
AE:setFinishCallback(stopped, never)
AE:stop(stopped)
pump(function() return false end, 150)
check.eq(neverCalled, false, "never called after stop")
check.eq(host.live(never), false, "a stopped sound's callback lets its function go")
AE:setFinishCallback(123456, never)
check.eq(host.live(never), false, "nothing kept for an unknown id")
local replaced = AE:play2d(tone, true)
AE:setFinishCallback(replaced, never)
AE:setFinishCallback(replaced, finished)
check.eq({host.live(never), host.live(finished)}, {false, true}, "a replaced callback lets go")
AE:setFinishCallback("x", never)
check.eq(host.live(never), false, "an id that is not a number registers nothing")

-- ---- end: engine profiles go stale ----

local named = AE:getProfile("b90.limited")
check.truthy(rawequal(AE:endToLua(), AE), "endToLua returns the class table")
check.eq(host.live(finished), false, "ending the engine lets the callbacks go")
check.eq(failure(function() return default.name end),
    "invalid 'cobj' in function 'lua_tessera_get_AudioProfile_name'", "the old default profile")
check.eq(failure(function() default.maxInstances = 1 end),
    "invalid 'cobj' in function 'lua_tessera_set_AudioProfile_maxInstances'", "writing to it")
check.eq(failure(AE.play2d, AE, beep, false, 1, default),
    "invalid 'cobj' in function 'lua_tessera_audioengine_AudioEngine_play2d'", "playing with it")
check.eq(named.name, "b90.limited", "named profiles stay the engine's")
check.eq(p.minDelay, 0.1, "the script's own profile stays")
check.truthy(AE:play2d(beep, false, 1, p) >= 0, "and plays after the end")
AE:endToLua()

-- ---- the module opener ----

local G = _G
local saved = ccexp
ccexp = nil
rawset(G, "_G", 5)
host.open("audioengine")
rawset(G, "_G", G)
check.eq(ccexp, nil, "nothing registered while _G is not a table")
host.open("audioengine")
check.eq(type(ccexp.AudioEngine.setFinishCallback), "function", "registered again")
check.eq(type(ccexp.AudioEngine.play2d), "function", "with the generated functions")
ccexp = saved
