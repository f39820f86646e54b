-- "cc.SimpleAudioEngine": the shared instance, effects with their defaults as the engine gets
-- them, the music forms, errors naming the engine's operations, a stale instance, the opener.
local check = require "check"

local failure = check.failure

local SAE = cc.SimpleAudioEngine
local beep = host.fixture("sounds/beep.wav")
local tone = host.fixture("sounds/tone.wav")

local e = SAE:getInstance()
check.eq(tolua.type(e), "cc.SimpleAudioEngine", "the shared instance")
check.truthy(rawequal(e, SAE:getInstance()), "one userdata")
check.eq({e:getMusicVolume(), e:getEffectsVolume(), e:isMusicPlaying(), e:willPlayMusic()}, {0, 0, false, false},
    "nothing answers before the first preload or play")
check.eq(e:setEffectsVolume(0.5), e, "a setter returns the object")

-- Effects: missing trailing values take the engine's defaults.
check.cases("effects as OpenAL plays them", {
    {{beep}, want = {pitch = 1, pan = 0, gain = 1, looping = false, playing = true}},
    {{beep, true}, want = {pitch = 1, pan = 0, gain = 1, looping = true, playing = true}},
    {{beep, false, 2.0}, want = {pitch = 2, pan = 0, gain = 1, looping = false, playing = true}},
    {{beep, false, 1.0, 0.5, 0.25}, want = {pitch = 1, pan = 0.5, gain = 0.25, looping = false, playing = true}},
}, function(case)
    local id = e:playEffect(unpack(case[1]))
    local source = host.alsource(id)
    e:stopEffect(id)
    return source
end)
check.eq(e:getEffectsVolume(), 1, "the volume set before any play had no effect")
check.eq(e:playEffect(host.fixture("sounds/missing.wav")), 0xFEEDBAB, "a missing file")

e:playMusic(tone, true)
check.eq(e:isMusicPlaying(), true, "music plays")
check.eq(e:stopMusic(), e, "stopMusic returns the object")
check.eq(e:isMusicPlaying(), false, "stopped")
e:playMusic(tone)
e:stopMusic(true)
check.eq(e:isMusicPlaying(), false, "stopped with release the same")
e:setMusicVolume(1.7)
check.eq(e:getMusicVolume(), 1, "clamped")

check.cases("errors name the engine's operations", {
    {function() return failure(e.playEffect, e, beep, false, 1, 0, 1, 9) end,
        want = "cc.SimpleAudioEngine:playEffect has wrong number of arguments: 6, was expecting 1 \n"},
    {function() return failure(e.stopMusic, e, true, 1) end,
        want = "cc.SimpleAudioEngine:stopBackgroundMusic has wrong number of arguments: 2, was expecting 0 \n"},
    {function() return failure(e.preloadMusic, e) end,
        want = "cc.SimpleAudioEngine:preloadBackgroundMusic has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(e.playMusic, e, tone, true, 1) end,
        want = "cc.SimpleAudioEngine:playBackgroundMusic has wrong number of arguments: 3, was expecting 1 \n"},
    {function() return failure(e.getMusicVolume, e, 1) end,
        want = "cc.SimpleAudioEngine:getBackgroundMusicVolume has wrong number of arguments: 1, was expecting 0 \n"},
    {function() return failure(e.playEffect, e, {}) end,
        want = "invalid arguments in function 'lua_tessera_simpleaudio_SimpleAudioEngine_playEffect'"},
    {function() return failure(e.setMusicVolume, e, "loud") end,
        want = "invalid arguments in function 'lua_tessera_simpleaudio_SimpleAudioEngine_setBackgroundMusicVolume'"},
    {function() return failure(SAE.destroyInstance, SAE, 1) end,
        want = "cc.SimpleAudioEngine:end has wrong number of arguments: 1, was expecting 0\n "},
    {function() return failure(SAE.getInstance, SAE, 1) end,
        want = "cc.SimpleAudioEngine:getInstance has wrong number of arguments: 1, was expecting 0\n "},
}, function(case) return case[1]() end)

-- destroyInstance frees the instance: a userdata kept from before raises.
check.truthy(rawequal(SAE:destroyInstance(), SAE), "destroyInstance returns the class table")
check.eq(failure(e.getMusicVolume, e),
    "invalid 'cobj' in function 'lua_tessera_simpleaudio_SimpleAudioEngine_getBackgroundMusicVolume'",
    "the instance from before destroyInstance")
check.eq(failure(e.playEffect, e, beep),
    "invalid 'cobj' in function 'lua_tessera_simpleaudio_SimpleAudioEngine_playEffect'", "playing through it")
check.eq(SAE:getInstance():getMusicVolume(), 0, "a new instance, idle again")
SAE:destroyInstance()

-- The opener registers nothing while _G is not a table.
local G = _G
local saved = SAE
cc.SimpleAudioEngine = nil
rawset(G, "_G", false)
host.open("simpleaudio")
rawset(G, "_G", G)
check.eq(cc.SimpleAudioEngine, nil, "nothing registered")
host.open("simpleaudio")
check.eq(type(cc.SimpleAudioEngine.playEffect), "function", "registered again")
cc.SimpleAudioEngine = saved
