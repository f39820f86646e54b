-- The hot update's script classes: the manager, its events and the listener's hand-written
-- create, as the updater script uses them.
local check = require "check"

local failure = check.failure

check.eq(cc.AssetsManagerEx:getInstance(), nil, "no manager made at start-up here")

-- An event made by a script: defaults for what is not given.
local event = cc.EventAssetsManagerEx:new("name", nil, 5)
check.eq({event:getEventCode(), event:getPercent(), event:getPercentByFile(), event:getAssetId(),
    event:getMessage(), event:getCURLECode(), event:getCURLMCode(), event:getEventName()},
    {5, 0, 0, "", "", 0, 0, "name"}, "three arguments")
check.eq(event:getAssetsManagerEx(), nil, "no manager")
event:setExtraInfo(10, 2)
check.eq({event:getTotalBytes(), event:getTotalFiles()}, {10, 2}, "setExtraInfo")
local full = cc.EventAssetsManagerEx:new("n", nil, 7, 50, 25, "a.png", "broken", 28, 3)
check.eq({full:getPercent(), full:getPercentByFile(), full:getAssetId(), full:getMessage(), full:getCURLECode(),
    full:getCURLMCode()}, {50, 25, "a.png", "broken", 28, 3}, "nine arguments")
check.eq(failure(cc.EventAssetsManagerEx.new, cc.EventAssetsManagerEx, "n", nil),
    "cc.EventAssetsManagerEx:EventAssetsManagerEx has wrong number of arguments: 2, was expecting 3 \n", "arity")
check.eq(failure(cc.EventAssetsManagerEx.new, cc.EventAssetsManagerEx, "n", nil, "code"),
    "invalid arguments in function 'lua_tessera_extension_EventAssetsManagerEx_constructor'", "conversion")

-- A manager made by a script: over a storage folder, with its numbers readable.
local manager = cc.AssetsManagerEx:new("scripted-patch/")
check.eq(tolua.type(manager), "cc.AssetsManagerEx", "made as cc.AssetsManagerEx")
check.eq(manager:getState(), 0, "idle")
manager:setMaxConcurrentTask(0)
check.eq(manager:getMaxConcurrentTask(), 1, "at least one slot")
manager:setVersionCompareHandle(function() end):setVerifyCallback(function() end)
check.eq(failure(manager.setLocalSearchPath, manager, "yes"),
    "invalid arguments in function 'lua_tessera_extension_AssetsManagerEx_setLocalSearchPath'", "a flag is needed")
local manifest = manager:getRemoteManifest()
check.eq(tolua.type(manifest), "cc.Manifest", "the remote manifest")
check.eq(manifest:getSearchPaths(), {""}, "a diff list's one search path: its folder, none before parsing")
check.eq(manifest:isLoaded(), false, "nothing loaded yet")

-- The listener's create: a manager and a function; anything else for the manager gives a listener
-- that is never available.
local listener = cc.EventListenerAssetsManagerEx:create(manager, function() end)
check.eq(tolua.type(listener), "cc.EventListenerAssetsManagerEx", "create's result")
check.eq(listener:checkAvailable(), true, "available")
check.eq(cc.EventListenerAssetsManagerEx:create({}, function() end):checkAvailable(), false, "no manager")
check.eq(cc.EventListenerAssetsManagerEx:create(io.stdout, function() end):checkAvailable(), false,
    "a foreign userdata is not read as a manager")
check.eq(failure(cc.EventListenerAssetsManagerEx.create, cc.EventListenerAssetsManagerEx, manager),
    "create has wrong number of arguments: 1, was expecting 2 \n", "create names itself")
local generated = cc.EventListenerAssetsManagerEx:new()
check.eq(generated:init(manager, function() end), true, "init with an empty callback")
check.eq(generated:checkAvailable(), false, "which makes it unavailable")
