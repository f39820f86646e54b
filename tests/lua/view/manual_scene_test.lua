-- Hand-written functions of the sprite, polygon, properties, label, tile-map,
-- camera and view classes: their forms, results and error texts, and the
-- safety checks (tile arrays of the layer's own size, positions checked,
-- descendants not kept alive by the call).
local check = require "check"

local failure = check.failure

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)

local image = host.png("block.png", 16, 8, 0, 255, 0, 255)

-- ---- cc.Sprite:create ----
local plain = cc.Sprite:create()
check.eq({tolua.type(plain), plain:getContentSize()}, {"cc.Sprite", {width = 0, height = 0}}, "create() is empty")
local fromFile = cc.Sprite:create("block.png")
check.eq({tolua.type(fromFile), fromFile:getContentSize()}, {"cc.Sprite", {width = 16, height = 8}}, "create(file)")
local part = cc.Sprite:create(image, {x = 0, y = 0, width = 4, height = 2})
check.eq(part:getTextureRect(), {x = 0, y = 0, width = 4, height = 2}, "create(file, rect)")
check.eq(cc.Sprite:create("missing.png"), nil, "a missing file gives nil")
check.cases("cc.Sprite:create errors", {
    {{cc.Sprite, {}}, want = "cc.Sprite:create has wrong number of arguments: 1, was expecting 2"},
    {{cc.Sprite, 1, 2, 3}, want = "cc.Sprite:create has wrong number of arguments: 3, was expecting 2"},
    {{cc.Sprite, "block.png", 5}, want = "cc.Sprite:create has wrong number of arguments: 2, was expecting 2"},
    {{cc.Sprite, {}, {}}, want = "cc.Sprite:create has wrong number of arguments: 2, was expecting 2"},
    {{cc.Sprite, plain}, want = "cc.Sprite:create has wrong number of arguments: 1, was expecting 2"},
}, function(case) return failure(cc.Sprite.create, unpack(case[1], 1, table.maxn(case[1]))) end)

-- ---- polygon meshes ----
host.png("big.png", 64, 32, 0, 0, 255, 255)
local mesh = cc.AutoPolygon:generatePolygon("big.png")
check.eq(tolua.type(mesh), "cc.PolygonInfo", "generatePolygon gives a mesh")
check.truthy(mesh:getTrianglesCount() >= 2, "the mesh has triangles: " .. mesh:getTrianglesCount())
check.truthy(mesh.filename:find("big.png", 1, true), "filename variable: " .. tostring(mesh.filename))
local rect = mesh.rect
check.eq({rect.width, rect.height}, {64, 32}, "rect variable: the whole image")
mesh.rect = {x = 1, y = 2, width = 3, height = 4}
check.eq({mesh.rect, mesh:getRect()}, {{x = 1, y = 2, width = 3, height = 4}, {x = 1, y = 2, width = 3, height = 4}},
    "writing the rect variable")
mesh.rect = 5
check.eq(mesh.rect, {x = 0, y = 0, width = 0, height = 0}, "a number written to rect gives the zero rectangle")
mesh.filename = {}
check.eq(mesh.filename, "", "a table written to filename gives the empty string")
mesh.rect = {x = 0, y = 0, width = 64, height = 32}
mesh.filename = "big.png"
local meshSprite = cc.Sprite:create(mesh)
check.eq(tolua.type(meshSprite), "cc.Sprite", "create(mesh)")
check.eq(meshSprite:initWithPolygon(mesh), true, "initWithPolygon")
check.truthy(rawequal(meshSprite:setPolygonInfo(mesh), meshSprite), "setPolygonInfo returns the sprite")
local region = cc.AutoPolygon:generatePolygon("big.png", {x = 0, y = 0, width = 32, height = 32}, 1, 0.1)
check.eq(tolua.type(region), "cc.PolygonInfo", "generatePolygon with every argument")
check.cases("polygon errors", {
    {meshSprite.initWithPolygon, {meshSprite}, want = "cc.Sprite:initWithPolygon has wrong number of arguments: 0, was expecting 1 \n"},
    {meshSprite.initWithPolygon, {meshSprite, plain}, want = "invalid arguments in function 'lua_tessera_Sprite_initWithPolygon'"},
    {function() return meshSprite:initWithPolygon(nil) end, {}, want = "invalid arguments in function 'lua_tessera_Sprite_initWithPolygon'"},
    {meshSprite.setPolygonInfo, {meshSprite, "x"}, want = "invalid arguments in function 'lua_tessera_Sprite_setPolygonInfo'"},
    {meshSprite.setPolygonInfo, {meshSprite, mesh, 1}, want = "cc.Sprite:setPolygonInfo has wrong number of arguments: 2, was expecting 1 \n"},
    {meshSprite.setPolygonInfo, {mesh, mesh}, want = "invalid 'self' in function 'lua_tessera_Sprite_setPolygonInfo': cc.Sprite expected, got cc.PolygonInfo"},
    {cc.AutoPolygon.generatePolygon, {cc.AutoPolygon}, want = "cc.AutoPolygon:generatePolygon has wrong number of arguments: 0, was expecting 1\n "},
    {cc.AutoPolygon.generatePolygon, {cc.AutoPolygon, "a", {}, 1, 2, 3}, want = "cc.AutoPolygon:generatePolygon has wrong number of arguments: 5, was expecting 1\n "},
    {cc.AutoPolygon.generatePolygon, {cc.AutoPolygon, {}}, want = "invalid arguments in function 'lua_tessera_AutoPolygon_generatePolygon'"},
    {cc.AutoPolygon.generatePolygon, {cc.AutoPolygon, "block.png", 3}, want = "invalid arguments in function 'lua_tessera_AutoPolygon_generatePolygon'"},
}, function(case) return failure(case[1], unpack(case[2], 1, table.maxn(case[2]))) end)
-- Meshes belong to the script: dropping them frees each once (asan watches).
mesh, region = nil, nil
meshSprite = nil
collectgarbage()
collectgarbage()

-- ---- cc.Properties:createNonRefCounted ----
host.write("game.properties", "title = Blocks\nlevel = 3\n")
local props = cc.Properties:createNonRefCounted("game.properties")
check.eq(tolua.type(props), "cc.Properties", "createNonRefCounted")
check.eq({props:getString("title"), props:getInt("level")}, {"Blocks", 3}, "its values")
check.eq(cc.Properties:createNonRefCounted("missing.properties"), nil, "a missing file gives nil")
check.cases("properties errors", {
    {{cc.Properties}, want = "cc.Properties:createNonRefCounted has wrong number of arguments: 0, was expecting 1\n "},
    {{cc.Properties, {}}, want = "invalid arguments in function 'lua_tessera_Properties_createNonRefCounted'"},
}, function(case) return failure(cc.Properties.createNonRefCounted, unpack(case[1])) end)
props = nil
collectgarbage()

-- ---- cc.Label:createWithTTF ----
local font = host.boxfont("boxes.ttf")
local byFile = cc.Label:createWithTTF("Hi", font, 24)
check.eq({tolua.type(byFile), byFile:getString(), byFile:getTTFConfig().fontSize}, {"cc.Label", "Hi", 24},
    "the file form")
local aligned = cc.Label:createWithTTF("Hi", font, 20, {width = 100, height = 40}, 1, 2)
check.eq({aligned:getDimensions(), aligned:getHorizontalAlignment(), aligned:getVerticalAlignment()},
    {{width = 100, height = 40}, 1, 2}, "the file form with dimensions and alignments")
local byConfig = cc.Label:createWithTTF({fontFilePath = font, fontSize = 18}, "Yo")
check.eq({byConfig:getString(), byConfig:getTTFConfig().fontSize, byConfig:getHorizontalAlignment()}, {"Yo", 18, 1},
    "the configuration form (centred by default)")
local narrow = cc.Label:createWithTTF({fontFilePath = font, fontSize = 18}, "Yo", 2, 50)
check.eq({narrow:getHorizontalAlignment(), narrow:getMaxLineWidth()}, {2, 50}, "alignment and width")
check.eq(select("#", cc.Label:createWithTTF("Hi", font)), 0, "text and font only: neither form applies, no results")
check.eq(cc.Label:createWithTTF("Hi", "missing.ttf", 12), nil, "a missing font file gives nil")
check.cases("createWithTTF errors", {
    {{cc.Label, "a"}, want = "cc.Label:createWithTTF has wrong number of arguments: 1, was expecting 2\n "},
    {{cc.Label, {}, "a", 1, 2, 3}, want = "cc.Label:createWithTTF has wrong number of arguments: 5, was expecting 2\n "},
}, function(case) return failure(cc.Label.createWithTTF, unpack(case[1])) end)
-- Alignments a script gets wrong are held, never overflowing the conversion.
check.eq(select("#", cc.Label:createWithTTF({fontFilePath = font}, "x", 1e300, -1e300)), 1, "huge numbers: no fault")

-- ---- tile maps ----
local map = cc.TMXTiledMap:create("view/data/map.tmx")
scene:addChild(map)
local ground = map:getLayer("ground")
check.eq({ground:getTileGIDAt({x = 1, y = 0})}, {2, 0}, "getTileGIDAt with a position: the GID and 0")
ground:setTileGID(3, {x = 1, y = 0}, 0x80000000)
check.eq({ground:getTileGIDAt({x = 1, y = 0}, 0)}, {3, 0x80000000}, "with a second argument: the flags")
check.eq({ground:getTileGIDAt({x = 1, y = 0})}, {3, 0}, "without it the flags are 0")
for _, at in ipairs({{x = -1, y = 0}, {x = 4, y = 0}, {x = 0, y = 3}, {x = 0 / 0, y = 0}, {x = 1e30, y = 1e30}}) do
    check.eq({ground:getTileGIDAt(at, 0)}, {0, 0}, "outside the grid: 0 at " .. check.show(at))
end
check.eq(select("#", ground:getTileGIDAt(5)), 0, "a position that does not convert: no results")
check.eq(select("#", ground:getTileGIDAt({x = 0, y = 0}, "x")), 0, "a second argument that does not convert")
check.eq(map:getPropertiesForGID(2), {kind = "grass"}, "getPropertiesForGID")
check.eq(map:getPropertiesForGID(3), nil, "a GID without properties")
check.eq(select("#", map:getPropertiesForGID("x")), 0, "a GID that does not convert: no results")
local tiles = {}
for i = 1, 12 do tiles[i] = (i % 4) + 1 end
tiles[12] = nil
tiles[12] = 0x80000001
check.truthy(rawequal(ground:setTiles(tiles), ground), "setTiles returns the layer")
check.eq({{ground:getTileGIDAt({x = 0, y = 0}, 0)}, {ground:getTileGIDAt({x = 3, y = 2}, 0)}},
    {{2, 0}, {1, 0x80000000}}, "the new ids, row by row")
local odd = {}
for i = 1, 12 do odd[i] = ({-1, 4294967296 + 5, 1e300, 0 / 0})[(i - 1) % 4 + 1] end
ground:setTiles(odd)
check.eq({ground:getTileGIDAt({x = 0, y = 0}, 0)}, {0x1FFFFFFF, 0xE0000000}, "-1 wraps: every bit set")
check.eq({ground:getTileGIDAt({x = 1, y = 0})}, {5, 0}, "2^32 + 5 wraps to 5")
check.eq({{ground:getTileGIDAt({x = 2, y = 0}, 0)}, {ground:getTileGIDAt({x = 3, y = 0}, 0)}}, {{0, 0}, {0, 0}},
    "huge and NaN give 0")
check.cases("tile errors", {
    {ground.setTiles, {ground, {}}, want = "Table's len equal 0"},
    {ground.setTiles, {ground, 7}, want = "Table's len equal 0"},
    {ground.setTiles, {ground, {1, 2, 3}}, want = "lua_tessera_TMXLayer_setTiles: the layer has 12 tiles, the table holds 3"},
    {ground.setTiles, {ground, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}, want = "lua_tessera_TMXLayer_setTiles: the layer has 12 tiles, the table holds 13"},
    {ground.setTiles, {ground}, want = "cc.TMXLayer:setTiles has wrong number of arguments: 0, was expecting 1 \n"},
    {ground.getTileGIDAt, {ground}, want = "cc.TMXLayer:getTileGIDAt has wrong number of arguments: 0, was expecting 1 \n"},
    {ground.getTileGIDAt, {ground, 1, 2, 3}, want = "cc.TMXLayer:getTileGIDAt has wrong number of arguments: 3, was expecting 1 \n"},
    {map.getPropertiesForGID, {map}, want = "cc.TMXTiledMap:getPropertiesForGID has wrong number of arguments: 0, was expecting 1 \n"},
}, function(case) return failure(case[1], unpack(case[2])) end)
-- A layer made without a grid takes no tile array at all.
local bare = cc.TMXLayer:new()
check.eq(failure(bare.setTiles, bare, {1}), "lua_tessera_TMXLayer_setTiles: the layer has 0 tiles, the table holds 1",
    "a layer without a grid")
check.eq({bare:getTileGIDAt({x = 0, y = 0}, 0)}, {0, 0}, "and answers 0")
-- After releaseMap the layer takes an array of its grid's size again.
ground:releaseMap()
ground:setTiles(tiles)
check.eq({ground:getTileGIDAt({x = 0, y = 0})}, {2, 0}, "setTiles after releaseMap")
host.tick(1)

-- ---- batch descendants ----
local batch = cc.SpriteBatchNode:create("block.png")
scene:addChild(batch)
local a, b = cc.Sprite:create("block.png"), cc.Sprite:create("block.png")
batch:addChild(a)
a:addChild(b)
local descendants = batch:getDescendants()
check.eq(#descendants, 2, "both descendants")
check.truthy(rawequal(descendants[1], a) and rawequal(descendants[2], b), "in batch order, same identities")
local before = a:getReferenceCount()
batch:getDescendants()
check.eq(a:getReferenceCount(), before, "the call takes no reference of its own")
check.eq(#cc.SpriteBatchNode:create("block.png"):getDescendants(), 0, "an empty batch")
check.eq(failure(batch.getDescendants, batch, 1),
    "cc.SpriteBatchNode:getDescendants has wrong number of arguments: 1, was expecting 0 \n", "count error")

-- ---- view and camera ----
local view = director:getOpenGLView()
check.eq(view:getAllTouches(), {}, "no touches in progress")
check.eq(failure(view.getAllTouches, view, 1), "cc.GLView:getAllTouches has wrong number of arguments: 1, was expecting 0 \n",
    "getAllTouches count error")
if cc.Camera then
    local camera = scene:getDefaultCamera()
    local size = director:getWinSize()
    local centre = camera:unproject({x = size.width / 2, y = size.height / 2, z = 0})
    check.truthy(math.abs(centre.x - size.width / 2) < 1 and math.abs(centre.y - size.height / 2) < 1,
        "unproject of the centre: " .. check.show(centre))
    local out = camera:unproject(size, {x = 0, y = size.height, z = 0}, {x = 9, y = 9, z = 9})
    check.truthy(math.abs(out.x) < 1 and math.abs(out.y) < 1, "the three-argument form: " .. check.show(out))
    check.eq(select("#", camera:unproject(size, 1, {})), 0, "a failed conversion: no results")
    check.eq(failure(camera.unproject, camera, 1), "invalid arguments in function 'lua_tessera_Camera_unproject'",
        "a point that does not convert")
    check.eq(failure(camera.unproject, camera, 1, 2), "cc.Camera:unproject has wrong number of arguments: 2, was expecting 3 \n",
        "unproject count error")
end
