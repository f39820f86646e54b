-- "cc.Director" without a view: its state, the scene and service setters that
-- refuse nil, and the matrix stacks (whatever a script asks, never emptied).
local check = require "check"

local failure = check.failure

local director = cc.Director:getInstance()
check.truthy(rawequal(cc.Director:getInstance(), director), "one director")
check.eq(tolua.type(director), "cc.Director", "as cc.Director")
check.eq(director.retain, nil, "no base class: the functions of cc.Ref are not reachable")

-- Idle skipping.
director:setDirtyDrawEnable(true):setDirtyDraw()
check.eq(director:isInDrawSkipping(), false, "a marked change is never skipped")
director:setDirtyDrawEnable(false)
check.eq(director:isInDrawSkipping(), false, "skipping off")
director:setDirtyDrawEnable(true)

-- The skeleton interval reads back less the single-precision epsilon.
director:setSkeletonInterval(0.05)
local interval = director:getSkeletonInterval()
check.truthy(math.abs((0.05 - interval) - 1.1920929e-7) < 4e-9, "0.05 less 2^-23: " .. interval)

-- Flags stored and read.
check.cases("flags", {
    {"setDisplayStats", "isDisplayStats", want = {true, false}},
    {"setFontAutoScaleDownEnabled", "isFontAutoScaleDownEnabled", want = {true, false}},
    {"setHierarchyDebugDraw", "isHierarchyDebugDraw", want = {true, false}},
    {"setNextDeltaTimeZero", "isNextDeltaTimeZero", want = {true, false}},
}, function(case)
    local before = director[case[2]](director)
    director[case[1]](director, true)
    local on = director[case[2]](director)
    director[case[1]](director, false)
    local off = director[case[2]](director)
    director[case[1]](director, before)
    return {on, off}
end)

-- setLogColor converts an integer and changes nothing.
check.truthy(rawequal(director:setLogColor(3), director), "setLogColor returns the director")

-- A nil or destroyed scene, and nil services, never reach a frame.
local dead = host.new("node")
host.destroy(dead)
for _, name in ipairs({"runWithScene", "pushScene", "replaceScene", "setScheduler", "setActionManager",
                       "setEventDispatcher", "setOpenGLView"}) do
    check.eq(failure(director[name], director, nil), "invalid arguments in function 'lua_tessera_Director_" .. name .. "'",
        name .. " refuses nil")
end
for _, name in ipairs({"runWithScene", "pushScene", "replaceScene"}) do
    check.eq(failure(director[name], director, dead), "invalid arguments in function 'lua_tessera_Director_" .. name .. "'",
        name .. " refuses a destroyed object")
    check.eq(failure(director[name], director, cc.Node:create()), "invalid arguments in function 'lua_tessera_Director_" .. name .. "'",
        name .. " refuses a node that is no scene")
end
check.eq(director:getRunningScene(), nil, "nothing runs")
local log = host.capture(director.setNotificationNode, director, nil)
check.truthy(log:find("invalid native object", 1, true), "the notification node may be nil (with the warning)")
check.eq(director:getNotificationNode(), nil, "no notification node")
director:popToSceneStackLevel(-5):popToSceneStackLevel(100):popScene()
check.eq(director:getRunningScene(), nil, "odd levels and an empty stack change nothing")

-- Matrix stacks: 0 model-view, 1 projection, 2 texture.
local m = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1}
local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
director:resetMatrixStack()
director:pushMatrix(0, m)
check.eq(director:getMatrix(0), m, "pushMatrix with a matrix")
director:pushMatrix(0)
check.eq(director:getMatrix(0), m, "pushMatrix copies the top")
director:popMatrix(0):popMatrix(0)
check.eq(director:getMatrix(0), identity, "popped back")
for _ = 1, 5 do director:popMatrix(0) end
check.eq(director:getMatrix(0), identity, "the bottom entry stays")
director:loadMatrix(2, m)
check.eq(director:getMatrix(2), m, "loadMatrix")
director:multiplyMatrix(2, m)
check.eq(director:getMatrix(2)[1], 4, "multiplyMatrix")
director:loadIdentityMatrix(2)
check.eq(director:getMatrix(2), identity, "loadIdentityMatrix")
check.eq(director:getMatrix(7), identity, "an unknown stack answers from the model-view one")
director:loadProjectionMatrix(m, 0)
check.eq(director:getMatrix(1), m, "the first projection stack")
for _, call in ipairs({
    function() director:pushProjectionMatrix(9) end, function() director:popProjectionMatrix(9) end,
    function() director:loadProjectionMatrix(identity, 9) end, function() director:multiplyProjectionMatrix(m, 9) end,
    function() director:loadProjectionIdentityMatrix(9) end, function() director:popProjectionMatrix(0) end,
}) do
    call()
end
check.eq(director:getMatrix(1), m, "indexes past the stacks and pops of the bottom change nothing")
local refused = host.capture(function() director:initProjectionMatrixStack(0):initProjectionMatrixStack(100000) end)
check.eq(refused, "tessera: Director: 0 projection stacks refused (1 to 16)\n" ..
    "tessera: Director: 100000 projection stacks refused (1 to 16)\n", "odd stack counts are refused")
check.eq(director:getMatrix(1), m, "the stacks stay")
director:initProjectionMatrixStack(2)
director:loadProjectionMatrix(m, 1):pushProjectionMatrix(1):multiplyProjectionMatrix(m, 1)
check.eq(director:getMatrix(1), identity, "the first of two new stacks")
director:resetMatrixStack()
check.eq(director:getMatrix(1), identity, "resetMatrixStack")
check.eq(failure(director.getMatrix, director, "modelview"), "invalid arguments in function 'lua_tessera_Director_getMatrix'",
    "stack types are numbers")

-- Values.
check.eq(type(director:getStats()), "string", "statistics text")
check.truthy(director:getStats():find("GL calls:", 1, true), "with the draw calls")
local clear = director:getClearColor()
director:setClearColor({r = 0.25, g = 0.5, b = 0.75, a = 1})
check.eq(director:getClearColor(), {r = 0.25, g = 0.5, b = 0.75, a = 1}, "clear colour tables")
director:setClearColor(clear)
check.eq(type(director:getTotalFrames()), "number", "frame count")
check.eq(tolua.type(director:getTextureCache()), "cc.TextureCache", "the texture cache")

-- The memory warning: a log line, the cache purge, the script's global.
local warned = 0
function memoryWarning() warned = warned + 1 end
local out = host.capture(director.notifyLuaMemoryWarning, director)
check.truthy(out:find("!!! MemoryWarning !!!", 1, true), "the log line")
check.eq(warned, 1, "memoryWarning called")
memoryWarning = nil
