-- A scene of nodes built by a script and drawn by the Director in the headless
-- view: the scene runs, its nodes enter the stage and get their transforms, the
-- frames are drawn (the clear colour reaches the window) and a replaced scene
-- leaves with its nodes.
local check = require "check"

local director = cc.Director:getInstance()
local events = {}
local function watch(node, name)
    ScriptHandlerMgr:getInstance():registerScriptHandler(node, function(e) events[#events + 1] = name .. "." .. e end, 0)
    return node
end

local scene = watch(cc.Scene:create(), "scene")
local root = watch(cc.Node:create():setName("root"):setPosition(100, 50), "root")
scene:addChild(root)
local leaves = {}
for i = 1, 4 do
    leaves[i] = cc.Node:create():setTag(i):setPosition(i * 10, 0):setScale(2)
    root:addChild(leaves[i], i)
end
local attachedBefore = cc.Node:getAttachedNodeCount()

director:setClearColor({r = 1, g = 0, b = 0, a = 1})
director:setDirtyDrawEnable(false)
director:runWithScene(scene)
check.eq(director:getRunningScene(), nil, "the scene starts with the next frame")
local frames = director:getTotalFrames()
check.eq(host.tick(3), 3, "three display-link ticks")
check.truthy(director:getTotalFrames() >= frames + 3, "the frames were drawn")
check.truthy(rawequal(director:getRunningScene(), scene), "the scene runs")
check.eq({root:isRunning(), leaves[4]:isRunning()}, {true, true}, "its nodes are on stage")
check.eq(cc.Node:getAttachedNodeCount() - attachedBefore, 7, "scene, its camera, root and four leaves attached")
table.sort(events)
check.eq(events, {"root.enter", "root.enterTransitionFinish", "scene.enter", "scene.enterTransitionFinish"}, "enter events")
check.eq(leaves[3]:getNodeToWorldTransform()[13], 130, "world transform of a leaf")
check.eq(leaves[3]:convertToWorldSpace({x = 1, y = 0}), {x = 132, y = 50}, "scaled leaf space")
check.eq({host.pixel(10, 10)}, {255, 0, 0, 255}, "the clear colour is in the window")

director:setClearColor({r = 0, g = 1, b = 0, a = 1})
host.tick(1)
check.eq({host.pixel(900, 600)}, {0, 255, 0, 255}, "a new clear colour in the next frame")

-- A nil scene never reaches a frame: refused, the running one stays.
check.eq(select(2, pcall(director.replaceScene, director, nil)), "invalid arguments in function 'lua_tessera_Director_replaceScene'",
    "replaceScene refuses nil")
host.tick(1)
check.truthy(rawequal(director:getRunningScene(), scene), "still the same scene")

-- Replaced: the old scene and its nodes leave and clean up.
events = {}
local second = cc.Scene:create()
director:replaceScene(second)
host.tick(1)
check.truthy(rawequal(director:getRunningScene(), second), "the new scene runs")
check.eq(events, {"root.exitTransitionStart", "scene.exitTransitionStart", "root.exit", "scene.exit", "scene.cleanup",
    "root.cleanup"}, "the old scene left")
check.eq(select(2, pcall(root.isRunning, root)), "invalid 'cobj' in function 'lua_tessera_Node_isRunning'",
    "its nodes, held by nothing else, are gone")
director:setClearColor({r = 0, g = 0, b = 0, a = 1})
director:setDirtyDrawEnable(true)
