-- The "ccexp" module: the fast tile maps, drawn by the Director. They share the
-- description classes of "cc"; their layers are plain nodes, not sprite batches.
local check = require "check"

local failure = check.failure

local MAP = "view/data/map.tmx"
local RED, GREEN, BLUE, WHITE, BLACK = {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255},
    {0, 0, 0, 255}
local registry = debug.getregistry()

-- The module and its two classes, both with cc.Node as their base.
check.eq(type(ccexp), "table", "the module")
for _, name in ipairs({"TMXTiledMap", "TMXLayer"}) do
    local class = ccexp[name]
    check.truthy(registry["ccexp." .. name] == class, "ccexp." .. name .. " is registered")
    check.truthy(registry.tolua_super[class]["cc.Node"], name .. " derives from cc.Node")
    check.eq(registry.tolua_super[class]["cc.SpriteBatchNode"], nil, name .. " is no sprite batch")
end
check.eq(rawget(ccexp.TMXTiledMap, "new"), nil, "no constructor for the fast map")
check.eq({ccexp.TMXLayer.releaseMap, ccexp.TMXLayer.initWithTilesetInfo, cc.TMXLayer.setupTileSprite}, {},
    "what one layer class has and the other has not")
check.eq(type(ccexp.TMXTiledMap.getPropertiesForGID), "function", "the fast map has getPropertiesForGID")

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:setDirtyDrawEnable(false)
director:runWithScene(scene)
director:setClearColor({r = 0, g = 0, b = 0, a = 1})

local map = ccexp.TMXTiledMap:create(MAP)
check.eq(tolua.type(map), "ccexp.TMXTiledMap", "a fast map")
check.eq({map:getMapSize(), map:getTileSize(), map:getMapOrientation()}, {{width = 4, height = 3}, {width = 8, height = 8}, 0},
    "its attributes")
check.eq({map:getProperty("title"), map:getProperty("x"), map:getProperties()}, {"meadow", nil, {title = "meadow", level = "3"}},
    "its properties")
check.eq({map:getPropertiesForGID(2), map:getPropertiesForGID(1)}, {{kind = "grass"}, nil}, "tile properties by GID")
local spawns = map:getObjectGroup("spawns")
check.eq({tolua.type(spawns), map:getObjectGroup("x"), #map:getObjectGroups()}, {"cc.TMXObjectGroup", nil, 2},
    "the shared object-group class")
map:setObjectGroups({})
check.eq(map:getObjectGroups(), {}, "setObjectGroups replaces")
local ground, top = map:getLayer("ground"), map:getLayer("top")
check.eq({tolua.type(ground), tolua.type(top), map:getLayer("none")}, {"ccexp.TMXLayer", "ccexp.TMXLayer", nil}, "layers")
local plain = cc.TMXTiledMap:create(MAP)
check.eq(tolua.type(plain:getLayer("ground")), "cc.TMXLayer", "a plain map's layers stay cc.TMXLayer")
check.eq(failure(cc.TMXLayer.releaseMap, ground), "invalid 'self' in function 'lua_tessera_TMXLayer_releaseMap': cc.TMXLayer expected, got ccexp.TMXLayer",
    "a fast layer is no cc.TMXLayer")
check.eq(failure(ccexp.TMXLayer.setupTiles, plain:getLayer("ground")),
    "invalid 'self' in function 'lua_tessera_experimental_TMXLayer_setupTiles': ccexp.TMXLayer expected, got cc.TMXLayer",
    "nor the other way round")
check.eq({ground:getLayerName(), ground:getLayerSize(), ground:getMapTileSize(), ground:getLayerOrientation()},
    {"ground", {width = 4, height = 3}, {width = 8, height = 8}, 0}, "layer attributes")
check.eq({ground:getProperty("depth"), ground:getProperty("none"), ground:getProperties()}, {"low", nil, {depth = "low"}},
    "layer properties")
check.eq(ground:getPositionAt({x = 3, y = 2}), {x = 24, y = 0}, "tile position")
check.eq(tolua.type(ground:getTileSet()), "cc.TMXTilesetInfo", "the shared tileset class")

map:setPosition(100, 100)
scene:addChild(map)
top:setVisible(false)
local function tile(c, r, dx)
    host.tick(1)
    return {host.pixel(100 + 8 * c + (dx or 4), 100 + 8 * (2 - r) + 4)}
end
check.eq({tile(0, 0), tile(1, 0), tile(2, 0), tile(3, 0, 2), tile(3, 0, 6)}, {RED, GREEN, BLUE, WHITE, BLACK},
    "drawn as the file gives it")
check.truthy(rawequal(ground:setTileGID(3, {x = 0, y = 0}), ground), "setTileGID returns the layer")
check.eq(tile(0, 0), BLUE, "a GID set")
ground:setTileGID(4, {x = 1, y = 1}, 0x80000000)
check.eq({tile(1, 1, 2), tile(1, 1, 6)}, {BLACK, WHITE}, "flipped horizontally")
ground:removeTileAt({x = 2, y = 0})
check.eq(tile(2, 0), BLACK, "removed")

-- Outside the cells the layer holds nothing happens, whatever size it is given.
ground:setLayerSize({width = 64, height = 64})
for _, at in ipairs({{x = -1, y = 0}, {x = 4, y = 0}, {x = 0, y = 3}, {x = 40, y = 40}, {x = 0 / 0, y = 1}}) do
    ground:setTileGID(2, at)
    ground:removeTileAt(at)
    check.eq(ground:getTileAt(at), nil, "no tile at " .. check.show(at))
end
ground:setLayerSize({width = 4, height = 3})
check.eq({tile(3, 2), tile(1, 0)}, {RED, GREEN}, "unchanged")

-- Without a tileset no GID is set.
local set = ground:getTileSet()
set:retain()
ground:setTileSet(nil)
check.eq(ground:getTileSet(), nil, "setTileSet(nil) leaves none")
check.eq(host.capture(ground.setTileGID, ground, 1, {x = 1, y = 0}), "tessera: FastTMX: setTileGID: layer 'ground' has no tileset\n",
    "refused with a log line")
ground:setTileSet(set)
set:release()
check.eq(tile(1, 0), GREEN, "the tile stayed")

check.cases("fast layer and map errors", {
    {ground.setTileGID, {ground, 1}, want = "ccexp.TMXLayer:setTileGID has wrong number of arguments: 1, was expecting 2 \n"},
    {ground.setTileGID, {ground, "x", {x = 0, y = 0}}, want = "ccexp.TMXLayer:setTileGID has wrong number of arguments: 2, was expecting 2 \n"},
    {ground.setupTileSprite, {ground, ground, {x = 0, y = 0}, 1}, want = "invalid arguments in function 'lua_tessera_experimental_TMXLayer_setupTileSprite'"},
    {ccexp.TMXLayer.new, {ccexp.TMXLayer, 1}, want = "ccexp.TMXLayer:TMXLayer has wrong number of arguments: 1, was expecting 0 \n"},
    {ccexp.TMXLayer.create, {ccexp.TMXLayer}, want = "ccexp.TMXLayer:create has wrong number of arguments: 0, was expecting 3\n "},
    {map.getPropertiesForGID, {map, {}}, want = "invalid arguments in function 'lua_tessera_experimental_TMXTiledMap_getPropertiesForGID'"},
    {ccexp.TMXTiledMap.create, {ccexp.TMXTiledMap}, want = "ccexp.TMXTiledMap:create has wrong number of arguments: 0, was expecting 1\n "},
}, function(case) return failure(case[1], unpack(case[2])) end)
check.eq(host.capture(ground.setupTileSprite, ground, nil, {x = 0, y = 0}, 1):find("invalid native object", 1, true) ~= nil,
    true, "a nil sprite is warned about and nothing is set up")

-- Layers made from records, and a layer made by new. A description has no
-- retain (no cc.Ref base): it is used within the frame.
local info = cc.TMXMapInfo:create(MAP)
local layer = ccexp.TMXLayer:create(info:getTilesets()[1], info:getLayers()[2], info)
check.eq(tolua.type(layer), "ccexp.TMXLayer", "create from the records")
check.eq(layer:getLayerName(), "top", "the second record")
check.eq(ccexp.TMXLayer:create(info:getTilesets()[1], nil, info), nil, "no layer record: nil")
-- Without a tileset the fast layer keeps its cells but has nothing to draw them with.
local bare = ccexp.TMXLayer:create(nil, info:getLayers()[1], info)
check.eq({tolua.type(bare), bare:getTileSet()}, {"ccexp.TMXLayer", nil}, "no tileset")
check.truthy(host.capture(bare.setTileGID, bare, 2, {x = 0, y = 0}):find("has no tileset", 1, true), "no GID set")
bare:setupTiles()
bare:setPosition(300, 300)
scene:addChild(bare)
host.tick(1)
check.eq({host.pixel(304, 316)}, BLACK, "and draws nothing")
local empty = ccexp.TMXLayer:new()
check.eq({tolua.type(empty), empty:getLayerSize(), empty:getTileAt({x = 0, y = 0}), empty:getTileSet()},
    {"ccexp.TMXLayer", {width = 0, height = 0}, nil, nil}, "new: a layer without cells")
empty:setupTiles()
empty:setTileGID(1, {x = 0, y = 0})
empty:removeTileAt({x = 0, y = 0})
scene:addChild(empty)
host.tick(1)

-- Broken text gives nil.
local logged = host.capture(function()
    check.eq(ccexp.TMXTiledMap:createWithXML("<map width=", "view/data"), nil, "createWithXML of broken text: nil")
    check.eq(ccexp.TMXTiledMap:createWithXML("", "view/data"), nil, "of no text: nil")
    check.eq(ccexp.TMXTiledMap:create("view/data/missing.tmx"), nil, "create of a missing file: nil")
end)
check.truthy(logged:find("tessera: FastTMX: createWithXML: the map text does not parse", 1, true), "logged: " .. logged)
local fromText = ccexp.TMXTiledMap:createWithXML(
    '<map version="1.0" orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8">' ..
    '<tileset firstgid="1" name="t" tilewidth="8" tileheight="8"><image source="tiles.png" width="16" height="16"/></tileset>' ..
    '<layer name="l" width="1" height="1"><data encoding="csv">2</data></layer></map>', "view/data")
check.eq(tolua.type(fromText), "ccexp.TMXTiledMap", "from text")
fromText:setPosition(600, 100)
scene:addChild(fromText)
host.tick(1)
check.eq({host.pixel(604, 104)}, GREEN, "drawn from the text")

scene:removeAllChildren()
host.tick(1)
