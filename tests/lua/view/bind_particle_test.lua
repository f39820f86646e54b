-- Motion streak, grid node, particle batch node, the particle store record and the
-- particle systems: forms, defaults, the engine's own values, and the counts
-- and indices a script cannot push past the particle storage.
local check = require "check"

local failure = check.failure

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)
local function keep(node)
    scene:addChild(node)
    return node
end
local spot = host.png("spot.png", 8, 8)
local folder = spot:match("^(.*/)")
local texture = cc.AtlasNode:create(spot, 8, 8, 1):getTexture()

-- Motion streak.
local streak = keep(cc.MotionStreak:create(1, 2, 10, {r = 255, g = 0, b = 0}, texture))
check.truthy(rawequal(streak:getTexture(), texture), "the texture form")
check.eq(tolua.type(keep(cc.MotionStreak:create(1, 2, 10, {r = 255}, spot))), "cc.MotionStreak", "the file form")
local log, ok = host.capture(function() keep(cc.MotionStreak:create(1, 2, 10, {}, nil)) end)
check.eq({ok, log:find("cc.MotionStreak:create argument 6 is invalid native object", 1, true) ~= nil}, {true, true},
    "nil takes the texture form with no texture")
check.eq(cc.MotionStreak:create(0, 2, 10, {}, spot), nil, "a fade of 0 is refused")
check.eq({streak:setFastMode(false):isFastMode(), streak:setStroke(7):getStroke()}, {false, 7}, "stored values")
check.eq(streak:setStartingPositionInitialized(true):isStartingPositionInitialized(), true, "starting position")
streak:tintWithColor({g = 255}):setBlendFunc({src = 770}):reset()
check.eq(streak:getBlendFunc(), {src = 770, dst = 0}, "blend table")
local bare = keep(cc.MotionStreak:new())
check.eq(bare:initWithFade(0.5, -1, 4, {b = 255}, spot), true, "initWithFade, file form")
check.eq(bare:initWithFade(0.5, -1, 4, {b = 255}, texture), true, "initWithFade, texture form")
check.cases("motion streak errors", {
    {function() return failure(cc.MotionStreak.create, cc.MotionStreak, 1, 2, 10, {}, {}) end,
        want = "cc.MotionStreak:create has wrong number of arguments: 5, was expecting 5"},
    {function() return failure(bare.initWithFade, bare, 1, 2, 3) end,
        want = "cc.MotionStreak:initWithFade has wrong number of arguments: 3, was expecting 5 \n"},
    {function() return failure(cc.MotionStreak.new, cc.MotionStreak, 1) end,
        want = "cc.MotionStreak:MotionStreak has wrong number of arguments: 1, was expecting 0 \n"},
}, function(case) return case[1]() end)

-- Grid node.
local grid = keep(cc.NodeGrid:create())
check.eq({tolua.type(grid), grid:getGridRect(), grid:getGrid()}, {"cc.NodeGrid", {x = 0, y = 0, width = 0, height = 0}, nil},
    "create(): no rectangle, no grid")
local framed = keep(cc.NodeGrid:create({x = 1, y = 2, width = 30, height = 40}))
check.eq(framed:getGridRect(), {x = 1, y = 2, width = 30, height = 40}, "create(rect)")
check.eq(grid:setGridRect({x = 5, y = 6, width = 7, height = 8}):getGridRect(), {x = 5, y = 6, width = 7, height = 8},
    "setGridRect")
check.eq(grid:setGrid(nil):getGrid(), nil, "setGrid(nil)")
do
    -- The grid node holds its target: dropped by the script and the pool, it still draws.
    local target = cc.Sprite:createWithTexture(texture)
    grid:addChild(cc.Node:create())
    grid:setTarget(target)
end
collectgarbage()
host.drain()
host.tick(2)
-- A target that leads back to the grid node is drawn once (the nested visit
-- returns); the script breaks the hold itself.
for _, target in ipairs({grid, scene}) do
    grid:setTarget(target)
    check.eq(host.tick(1), 1, "a frame with a target leading back")
end
grid:setTarget(nil)
host.tick(1)
check.cases("grid node errors", {
    {{grid.setGrid, grid, grid}, want = "invalid arguments in function 'lua_tessera_NodeGrid_setGrid'"},
    {{grid.setTarget, grid, {}}, want = "invalid arguments in function 'lua_tessera_NodeGrid_setTarget'"},
    {{grid.setGridRect, grid}, want = "cc.NodeGrid:setGridRect has wrong number of arguments: 0, was expecting 1 \n"},
    {{grid.getGrid, grid, 1}, want = "cc.NodeGrid:getGrid has wrong number of arguments: 1, was expecting 0 \n"},
    {{cc.NodeGrid.create, cc.NodeGrid, 1, 2}, want = "cc.NodeGrid:create has wrong number of arguments: 2, was expecting 1"},
    {{cc.NodeGrid.create, cc.NodeGrid, "x"}, want = "cc.NodeGrid:create has wrong number of arguments: 1, was expecting 1"},
    {{cc.NodeGrid.new, cc.NodeGrid, 1}, want = "cc.NodeGrid:NodeGrid has wrong number of arguments: 1, was expecting 0 \n"},
    {{cc.NodeGrid.getGridRect, 5},
        want = "invalid 'self' in function 'lua_tessera_NodeGrid_getGridRect': cc.NodeGrid expected, got number"},
}, function(case) return failure(unpack(case[1])) end)

-- The particle store record.
local data = cc.ParticleData:new()
check.eq({tolua.type(data), data:getMaxCount()}, {"cc.ParticleData", 0}, "a new record")
check.eq(data:init(64), true, "init")
check.eq(data:getMaxCount(), 64, "its count")
data:release():release()
check.eq(data:getMaxCount(), 64, "release keeps the count")
check.eq(data:init(8), true, "init again")
data:copyParticle(2, 5)
check.cases("copyParticle refuses indices outside the store", {
    {{-1, 0}}, {{0, -1}}, {{8, 0}}, {{0, 8}}, {{2147483647, 0}}, {{0, -2147483648}},
}, function(case)
    case.want = true
    local out = host.capture(function() data:copyParticle(case[1][1], case[1][2]) end)
    return out:find("outside the 8 allocated slots", 1, true) ~= nil
end)
data:release()
check.truthy(host.capture(function() data:copyParticle(0, 1) end):find("outside the 0 allocated slots", 1, true),
    "no copy without arrays")
check.cases("init refuses counts outside 0 to 65536", {{-1, want = false}, {65537, want = false}, {0, want = true}},
    function(case) return data:init(case[1]) end)
check.eq(failure(cc.ParticleData.new, cc.ParticleData, 1), "cc.ParticleData:ParticleData has wrong number of arguments: 1, was expecting 0 \n",
    "new")
check.eq(failure(cc.ParticleData.getMaxCount, 5), "invalid 'self' in function 'lua_tessera_ParticleData_getMaxCount': cc.ParticleData expected, got number",
    "a dot call")
for i = 1, 50 do
    local record = cc.ParticleData:new()
    record:init(1000)
end
collectgarbage()
collectgarbage()
check.eq(cc.ParticleData:new():getMaxCount(), 0, "records made and dropped are collected with their arrays")

-- Particle systems.
check.eq(#cc.ParticleSystem:getAllParticleSystems(), 0, "no system in the scene graph")
local dictionary = {maxParticles = 30, emitterType = 0, duration = -1, particleLifespan = 1, speed = 20, angle = 90,
    startParticleSize = 4, finishParticleSize = 4, startColorAlpha = 1, startColorRed = 1, textureFileName = "spot.png",
    blendFuncSource = 1, blendFuncDestination = 771}
local plist = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"}
for key, value in pairs(dictionary) do
    plist[#plist + 1] = type(value) == "string" and ("<key>" .. key .. "</key><string>" .. value .. "</string>")
        or ("<key>" .. key .. "</key><real>" .. value .. "</real>")
end
plist[#plist + 1] = "</dict></plist>\n"
local file = host.write("fountain.plist", table.concat(plist))

local quad = keep(cc.ParticleSystemQuad:create(file))
check.eq({tolua.type(quad), quad:getTotalParticles(), quad:getResourceFile()}, {"cc.ParticleSystemQuad", 30, file},
    "create with a particle file")
local fromTable = keep(cc.ParticleSystemQuad:create(dictionary))
check.eq({fromTable:getTotalParticles(), fromTable:getResourceFile()}, {30, ""}, "create with a dictionary")
local default = cc.ParticleSystemQuad:create()
check.eq(default:getTotalParticles(), 150, "create(): 150 particles")
check.eq(failure(cc.ParticleSystemQuad.create, cc.ParticleSystemQuad, file, 1),
    "cc.ParticleSystemQuad:create has wrong number of arguments: 2, was expecting 1", "two arguments")
local plain = cc.ParticleSystem:create(file)
check.eq({tolua.type(plain), plain:getTotalParticles()}, {"cc.ParticleSystem", 30}, "cc.ParticleSystem:create")
local other = cc.ParticleSystemQuad:new()
check.eq({other:initWithDictionary(dictionary, folder), other:getTotalParticles()}, {true, 30}, "dictionary and folder")
check.eq(other:initWithDictionary(dictionary), true, "dictionary alone")
check.eq(other:initWithFile(file), true, "initWithFile")

local empty = cc.ParticleSystem:createWithTotalParticles(50)
check.eq({empty:getTotalParticles(), empty:isActive(), empty:getEmitterMode(), empty:getPositionType(), empty:getBlendFunc(),
    empty:isAutoRemoveOnFinish(), empty:getParticleCount()}, {50, true, 0, 0, {src = 1, dst = 771}, false, 0},
    "an empty system's start values")
check.cases("addParticles is clamped to the free slots", {
    {10, want = 10}, {1000, want = 50}, {2147483647, want = 50}, {-5, want = 45}, {-2147483648, want = 0},
}, function(case) return empty:addParticles(case[1]):getParticleCount() end)
check.eq(empty:addParticles(50):isFull(), true, "full")
local unset = keep(cc.ParticleSystemQuad:new())
check.eq({unset:getTotalParticles(), unset:addParticles(20):getParticleCount()}, {0, 0}, "no particle store: nothing added")
unset:updateWithNoTime()
check.eq({unset:init(), unset:getTotalParticles()}, {true, 150}, "init() from cc.Node sets up 150")
check.eq(unset:initWithTotalParticles(-1), false, "a negative count")
check.eq(unset:initWithTotalParticles(70000), false, "more than the store takes")
check.eq(unset:addParticles(5):getParticleCount(), 5, "the store made by init")

check.cases("stored values", {
    {"EmitterMode", 7}, {"PositionType", 9}, {"Duration", 2.5}, {"Life", 3}, {"LifeVar", 1}, {"Angle", 45},
    {"AngleVar", 5}, {"StartSize", 6}, {"StartSizeVar", 1}, {"EndSize", 2}, {"EndSizeVar", 1}, {"StartSpin", 10},
    {"StartSpinVar", 2}, {"EndSpin", 20}, {"EndSpinVar", 3}, {"EmissionRate", 12}, {"AtlasIndex", 4}, {"Speed", 8},
    {"SpeedVar", 2}, {"TangentialAccel", 1}, {"TangentialAccelVar", 0.5}, {"RadialAccel", -1}, {"RadialAccelVar", 2},
    {"StartRadius", 30}, {"StartRadiusVar", 3}, {"EndRadius", 10}, {"EndRadiusVar", 1}, {"RotatePerSecond", 90},
    {"RotatePerSecondVar", 9}, {"TotalParticles", 20},
    {"SourcePosition", {x = 1, y = 2}}, {"PosVar", {x = 3, y = 4}}, {"Gravity", {x = 0, y = -9}},
    {"StartColor", {r = 1, g = 0, b = 0, a = 1}}, {"StartColorVar", {r = 0, g = 0, b = 0, a = 0}},
    {"EndColor", {r = 0, g = 1, b = 0, a = 1}}, {"EndColorVar", {r = 0.5, g = 0, b = 0, a = 0}},
}, function(case)
    case.want = case[2]
    unset["set" .. case[1]](unset, case[2])
    return unset["get" .. case[1]](unset)
end)
unset:setAutoRemoveOnFinish(false):setRotationIsDir(true):setSourcePositionCompatible(false):setBlendAdditive(true)
check.eq({unset:getRotationIsDir(), unset:isSourcePositionCompatible(), unset:isBlendAdditive()}, {true, false, true},
    "flags")
unset:pauseEmissions()
check.eq(unset:isPaused(), true, "paused")
unset:resumeEmissions():stopSystem()
check.eq(unset:isActive(), false, "stopped")
unset:resetSystem():start()
check.eq(unset:isActive(), true, "started")
unset:stop():updateParticleQuads():postStep()
unset:setTextureWithRect(texture, {x = 0, y = 0, width = 4, height = 4}):setTexture(texture):setDisplayFrame(nil)
unset:listenRendererRecreated(nil)
check.truthy(rawequal(unset:getTexture(), texture), "the texture")
host.tick(3)

-- Batch node.
check.eq(cc.ParticleBatchNode:create(spot):getTextureAtlas(), nil, "no atlas class reaches scripts")
local batch = keep(cc.ParticleBatchNode:createWithTexture(texture))
check.truthy(rawequal(batch:getTexture(), texture), "createWithTexture")
check.eq(batch:getBlendFunc(), {src = 1, dst = 771}, "blend")
local child = cc.ParticleSystemQuad:createWithTotalParticles(10)
child:setTexture(texture)
batch:addChild(child)
check.truthy(rawequal(child:getBatchNode(), batch), "a child draws in the batch")
child:addParticles(10)
host.tick(2)
check.cases("batch node indices are checked", {
    {function() batch:disableParticle(-1) end}, {function() batch:disableParticle(10) end},
    {function() batch:disableParticle(2147483647) end}, {function() batch:insertChild(child, -1) end},
    {function() batch:insertChild(child, 11) end}, {function() batch:removeChildAtIndex(1, true) end},
    {function() batch:removeChildAtIndex(-1, false) end}, {function() batch:insertChild(nil, 0) end},
}, function(case)
    case.want = true
    return host.capture(case[1]) ~= ""
end)
check.truthy(rawequal(child:getParent(), batch), "the child stays")
check.truthy(host.capture(function() batch:setTextureAtlas(nil) end) ~= "", "setTextureAtlas(nil) is refused")
-- A batch the system is not in cannot be set from a script; nil while it is.
local loose = keep(cc.ParticleSystemQuad:createWithTotalParticles(5))
check.truthy(host.capture(function() loose:setBatchNode(batch) end):find("ignored", 1, true), "choosing a batch")
check.eq(loose:getBatchNode(), nil, "refused")
check.truthy(host.capture(function() child:setBatchNode(nil) end):find("ignored", 1, true), "leaving one")
check.truthy(rawequal(child:getBatchNode(), batch), "refused too")
check.eq(host.capture(function() child:setBatchNode(batch) end), "", "restating it does nothing")
-- A system something else holds outlives its batch node and draws by itself.
local survivor = cc.ParticleSystemQuad:createWithTotalParticles(10)
survivor:setTexture(texture)
survivor:retain()
local doomed = cc.ParticleBatchNode:createWithTexture(texture)
doomed:addChild(survivor)
survivor:addParticles(5)
doomed = nil
host.drain()
check.eq(survivor:getBatchNode(), nil, "the dead batch node is forgotten")
keep(survivor)
survivor:release()
host.tick(2)
child:retain()
check.eq({batch:removeChildAtIndex(0, true):getChildrenCount(), child:getBatchNode()}, {0, nil}, "removeChildAtIndex")
child:release()
batch:removeAllChildrenWithCleanup(true):setTexture(texture):setBlendFunc({src = 770, dst = 1})
check.eq(batch:getBlendFunc(), {src = 770, dst = 1}, "setBlendFunc")
local made = keep(cc.ParticleBatchNode:new())
check.eq({made:initWithTexture(texture, 100), made:initWithFile(spot, 20)}, {true, true}, "init forms")
check.eq(made:initWithFile("missing.png", 20), false, "a missing image")
check.cases("batch node errors", {
    {function() return failure(made.initWithTexture, made, texture) end,
        want = "cc.ParticleBatchNode:initWithTexture has wrong number of arguments: 1, was expecting 2 \n"},
    {function() return failure(cc.ParticleBatchNode.create, cc.ParticleBatchNode) end,
        want = "cc.ParticleBatchNode:create has wrong number of arguments: 0, was expecting 1\n "},
    {function() return failure(cc.ParticleBatchNode.new, cc.ParticleBatchNode, 1) end,
        want = "cc.ParticleBatchNode:ParticleBatchNode has wrong number of arguments: 1, was expecting 0 \n"},
}, function(case) return case[1]() end)

-- Presets and the running scene's list.
local defaults = {Fire = 250, Fireworks = 1500, Sun = 350, Galaxy = 200, Flower = 250, Meteor = 150, Spiral = 500,
    Explosion = 700, Smoke = 200, Snow = 700, Rain = 1000}
for name, count in pairs(defaults) do
    local class = cc["Particle" .. name]
    check.eq({tolua.type(class:create()), class:create():getTotalParticles(), class:createWithTotalParticles(50):getTotalParticles()},
        {"cc.Particle" .. name, count, 50}, name .. ": create and createWithTotalParticles")
    local fresh = class:new()
    check.eq({fresh:getTotalParticles(), fresh:init(), fresh:getTotalParticles()}, {0, true, count}, name .. ": new, then init")
    check.eq({fresh:initWithTotalParticles(12), fresh:getTotalParticles()}, {true, 12}, name .. ": initWithTotalParticles")
    check.eq(failure(class.create, class, 1), "cc.Particle" .. name .. ":create has wrong number of arguments: 1, was expecting 0\n ",
        name .. ": create error")
end
check.eq({rawget(cc.ParticleFire, "init"), rawget(cc.ParticleFire, "initWithTotalParticles")}, {nil, nil},
    "the fire preset binds no init of its own")
keep(cc.ParticleFire:create())
cc.ParticleSmoke:create()
local listed = {}
for _, system in ipairs(cc.ParticleSystem:getAllParticleSystems()) do listed[tolua.type(system)] = true end
check.eq({listed["cc.ParticleSystemQuad"], listed["cc.ParticleFire"], listed["cc.ParticleSmoke"]}, {true, true, nil},
    "systems in the running scene, under their own types")
host.tick(2)
