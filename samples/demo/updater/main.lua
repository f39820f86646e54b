-- The updater: the first script of every launch (search paths "framework" and "updater"). It
-- follows the hot update through the manager's events, prints each step, and hands over to the
-- game (a fresh script engine running src/main.lua) once the update has ended, however it ended.

require "globals"
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
scene:setName("updater")
director:setClearColor({r = 0.05, g = 0.05, b = 0.08, a = 1})
director:runWithScene(scene)

local manager = cc.AssetsManagerEx:getInstance()
if not manager then
    print("update: no update manager; nothing to do")
    return
end

local dispatcher = director:getEventDispatcher()
local listener
local retries = 0
local shownPercent = -10

-- The verdict: the game starts with whatever patch is installed now.
local function handOver(how)
    print("update: " .. how)
    dispatcher:removeEventListener(listener)
    manager:onLuaSuccess()
end

local steps = {
    [0] = function()
        handOver("nothing to update")
    end,
    [1] = function(event)
        handOver("the version server did not answer (" .. event:getMessage() .. "); starting as installed")
    end,
    [2] = function()
        print("update: a newer patch is published")
    end,
    [3] = function()
        handOver(string.format("already up to date (patch %d)", manager:getPatchVersion()))
    end,
    [4] = function(event)
        if event:getAssetId() == "@check" then
            -- The check has found what is missing; the next step fetches it.
            print(string.format("update: checked: %s (%d bytes)", event:getMessage(), event:getTotalBytes()))
            manager:update()
        else
            print("update: checking: " .. event:getMessage())
        end
    end,
    [5] = function(event)
        -- Progress of the files (the version file reports under "@version").
        if event:getAssetId() == "@version" then
            return
        end
        local percent = math.floor(event:getPercent())
        if percent >= shownPercent + 10 or (percent == 100 and shownPercent < 100) then
            shownPercent = percent
            print(string.format("update: downloading %d%% (%d%% of the files)", percent,
                math.floor(event:getPercentByFile())))
        end
    end,
    [6] = function(event)
        print("update: verified " .. event:getAssetId())
    end,
    [7] = function(event)
        print("update: " .. event:getAssetId() .. " failed: " .. event:getMessage())
    end,
    [8] = function()
        handOver(string.format("installed patch %d", manager:getPatchVersion()))
    end,
    [9] = function()
        if retries < 2 then
            retries = retries + 1
            print("update: fetching the failed files again")
            manager:downloadFailedAssets()
        else
            handOver("the update failed; starting as installed")
        end
    end,
}

listener = cc.EventListenerAssetsManagerEx:create(manager, function(event)
    local step = steps[event:getEventCode()]
    if step then
        step(event)
    end
end)
dispatcher:addEventListenerWithFixedPriority(listener, 1)
print(string.format("update: asking the version server (patch %d installed)", manager:getPatchVersion()))
