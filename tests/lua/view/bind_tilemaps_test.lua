-- The TMX bindings of "cc": the description classes, the sprite-batch map and
-- its layers, drawn by the Director. data/map.tmx is 4 x 3 tiles of 8 x 8
-- points over data/tiles.png: GID 1 red, 2 green, 3 blue, 4 white on its left
-- half and black on its right.
local check = require "check"

local failure = check.failure

local MAP = "view/data/map.tmx"
local RED, GREEN, BLUE, WHITE, BLACK = {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255},
    {0, 0, 0, 255}

-- ---- the description ----
local info = cc.TMXMapInfo:create(MAP)
check.eq(tolua.type(info), "cc.TMXMapInfo", "create parses the file")
check.eq(info.retain, nil, "no Lua base: the functions of cc.Ref are not found")
check.eq({info:getMapSize(), info:getTileSize(), info:getOrientation(), info:getHexSideLength()},
    {{width = 4, height = 3}, {width = 8, height = 8}, 0, 0}, "map attributes")
check.eq(info:getProperties(), {title = "meadow", level = "3"}, "map properties")
check.truthy(info:getTMXFileName():find("map.tmx", 1, true), "file name: " .. info:getTMXFileName())
local layers = info:getLayers()
check.eq(#layers, 2, "two layer records")
check.eq(tolua.type(layers[1]), "cc.TMXLayerInfo", "as cc.TMXLayerInfo")
check.eq(layers[1]:getProperties(), {depth = "low"}, "the first layer's properties")
local tilesets = info:getTilesets()
check.eq(#tilesets, 1, "one tileset")
-- The image's width is known once a layer has loaded it: until then one row.
check.cases("tile rectangles", {
    {1, want = {x = 0, y = 0, width = 8, height = 8}}, {2, want = {x = 8, y = 0, width = 8, height = 8}},
    {4, want = {x = 24, y = 0, width = 8, height = 8}},
}, function(case) return tilesets[1]:getRectForGID(case[1]) end)
local groups = info:getObjectGroups()
check.eq({#groups, groups[1]:getGroupName(), groups[2]:getGroupName()}, {2, "spawns", "empty"}, "object groups")
check.eq(info:getTileProperties(), {["2"] = {kind = "grass"}}, "tile properties by GID (keys as text)")
-- Getters copy: a changed table leaves the description as it was.
local copy = info:getProperties()
copy.title = "changed"
check.eq(info:getProperties().title, "meadow", "the properties table is a copy")
local groupCopy = info:getObjectGroups()
groupCopy[1] = nil
check.eq(#info:getObjectGroups(), 2, "the group array is a copy")
check.truthy(rawequal(info:getObjectGroups()[1], groups[1]), "holding the same objects")
-- Setters replace.
info:setProperties({only = "one"})
check.eq(info:getProperties(), {only = "one"}, "setProperties replaces")
info:setTileProperties({[7] = {a = "b"}})
check.eq(info:getTileProperties(), {["7"] = {a = "b"}}, "setTileProperties replaces")
info:setObjectGroups({groups[2]})
check.truthy(#info:getObjectGroups() == 1 and rawequal(info:getObjectGroups()[1], groups[2]), "setObjectGroups")
info:setLayers({})
check.eq(info:getLayers(), {}, "setLayers with an empty array")
info:setTilesets({tilesets[1], tilesets[1]})
check.eq(#info:getTilesets(), 2, "setTilesets")
for _, case in ipairs({
    {"setMapSize", "getMapSize", {width = 2, height = 5}}, {"setTileSize", "getTileSize", {width = 16, height = 4}},
    {"setOrientation", "getOrientation", 2}, {"setStaggerAxis", "getStaggerAxis", 0},
    {"setStaggerIndex", "getStaggerIndex", 1}, {"setHexSideLength", "getHexSideLength", 6},
    {"setParentElement", "getParentElement", 3}, {"setParentGID", "getParentGID", 9},
    {"setLayerAttribs", "getLayerAttribs", 16}, {"setStoringCharacters", "isStoringCharacters", true},
    {"setCurrentString", "getCurrentString", "chars"}, {"setTMXFileName", "getTMXFileName", "other.tmx"},
}) do
    check.truthy(rawequal(info[case[1]](info, case[3]), info), case[1] .. " returns the object")
    check.eq(info[case[2]](info), case[3], case[2] .. " after " .. case[1])
end
check.eq(info:getExternalTilesetFileName(), "", "no external tileset")
local fresh = cc.TMXMapInfo:new()
check.eq({fresh:getLayers(), fresh:getTilesets(), fresh:getObjectGroups(), fresh:getProperties()}, {{}, {}, {}, {}},
    "new: an empty description")
check.eq(fresh:parseXMLString("<map"), false, "text that does not parse")
check.eq(fresh:initWithXML("", ""), false, "no text")
check.eq(fresh:parseXMLFile(MAP), true, "parseXMLFile")
check.eq(#fresh:getLayers(), 2, "parsed into the description")
local logged = host.capture(function()
    check.eq(cc.TMXMapInfo:createWithXML("<map version=", "view/data"), nil, "createWithXML of broken text: nil")
    check.eq(cc.TMXMapInfo:create("view/data/missing.tmx"), nil, "create of a missing file: nil")
end)
check.truthy(#logged > 0, "the failures are logged")
check.cases("description errors", {
    {info.setLayers, {info, 5}, want = "invalid arguments in function 'lua_tessera_TMXMapInfo_setLayers'"},
    {info.initWithXML, {info, "a"}, want = "cc.TMXMapInfo:initWithXML has wrong number of arguments: 1, was expecting 2 \n"},
    {cc.TMXMapInfo.new, {cc.TMXMapInfo, 1}, want = "cc.TMXMapInfo:TMXMapInfo has wrong number of arguments: 1, was expecting 0 \n"},
    {cc.TMXMapInfo.createWithXML, {cc.TMXMapInfo, "x"}, want = "cc.TMXMapInfo:createWithXML has wrong number of arguments: 1, was expecting 2\n "},
}, function(case) return failure(case[1], unpack(case[2])) end)
check.eq(failure(layers[1].getProperties, layers[1]), "invalid 'cobj' in function 'lua_tessera_TMXLayerInfo_getProperties'",
    "records only the description held are gone with it")
local extra = cc.TMXLayerInfo:new()
info:setLayers({info, extra, "x", layers[2]})
check.truthy(#info:getLayers() == 1 and rawequal(info:getLayers()[1], extra), "elements of other types are left out")
check.eq(failure(tilesets[1].getRectForGID, info, 1),
    "invalid 'self' in function 'lua_tessera_TMXTilesetInfo_getRectForGID': cc.TMXTilesetInfo expected, got cc.TMXMapInfo",
    "a description is no tileset")

-- The records made by scripts.
local group = cc.TMXObjectGroup:new()
check.eq({group:getGroupName(), group:getPositionOffset(), group:getObjects(), group:getProperties()},
    {"", {x = 0, y = 0}, {}, {}}, "a new group")
group:setGroupName("g"):setPositionOffset({x = 3, y = 4})
group:setObjects({{name = "a", x = 1}, {name = "b"}, {name = "a", x = 2}})
group:setProperties({p = 5})
check.eq({group:getGroupName(), group:getPositionOffset(), #group:getObjects()}, {"g", {x = 3, y = 4}, 3}, "set")
check.eq(group:getObject("a"), {name = "a", x = 1}, "the first object of that name")
check.eq(group:getObject("none"), {}, "no object: an empty table")
check.eq({group:getProperty("p"), group:getProperty("q")}, {5, nil}, "a property, nil when absent")
local objects = group:getObjects()
objects[1].name = "changed"
check.eq(group:getObject("a").x, 1, "objects are copies")
local layerInfo = cc.TMXLayerInfo:new()
layerInfo:setProperties({k = "v"})
check.eq(layerInfo:getProperties(), {k = "v"}, "layer record properties")
check.eq(cc.TMXTilesetInfo:new():getRectForGID(1).width, 0, "a tileset of no size")
for _, name in ipairs({"TMXObjectGroup", "TMXLayerInfo", "TMXTilesetInfo", "TMXLayer", "TMXTiledMap"}) do
    check.eq(failure(cc[name].new, cc[name], 1),
        "cc." .. name .. ":" .. name .. " has wrong number of arguments: 1, was expecting 0 \n", "the constructor of " .. name)
    check.eq(tolua.type(cc[name]:new()), "cc." .. name, "new makes a " .. name)
end

-- ---- the map ----
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:setDirtyDrawEnable(false)
director:runWithScene(scene)
director:setClearColor({r = 0, g = 0, b = 0, a = 1})

local map = cc.TMXTiledMap:create(MAP)
check.eq(tolua.type(map), "cc.TMXTiledMap", "the map")
check.eq({map:getLayerNum(), map:getResourceFile(), map:getMapSize(), map:getTileSize(), map:getMapOrientation()},
    {2, MAP, {width = 4, height = 3}, {width = 8, height = 8}, 0}, "map attributes")
check.eq({map:getProperty("title"), map:getProperty("nothing")}, {"meadow", nil}, "map properties")
check.eq(map:getProperties(), {title = "meadow", level = "3"}, "all properties")
local spawns = map:getObjectGroup("spawns")
check.eq(tolua.type(spawns), "cc.TMXObjectGroup", "an object group")
check.eq(map:getObjectGroup("nothing"), nil, "no group of that name: nil")
check.eq(#map:getObjectGroups(), 2, "both groups")
check.eq({spawns:getProperty("team"), #spawns:getObjects(), spawns:getObject("start").name, spawns:getObject("goal").name},
    {"red", 3, "start", "goal"}, "group contents")
check.eq(map:getLayer("nothing"), nil, "no layer of that name: nil")
local ground, top = map:getLayer("ground"), map:getLayer("top")
check.eq({tolua.type(ground), tolua.type(top)}, {"cc.TMXLayer", "cc.TMXLayer"}, "the layers")
check.truthy(rawequal(map:getLayer("ground"), ground), "one identity")
check.eq({ground:getLayerName(), ground:getLayerSize(), ground:getMapTileSize(), ground:getLayerOrientation()},
    {"ground", {width = 4, height = 3}, {width = 8, height = 8}, 0}, "layer attributes")
check.eq({ground:getProperty("depth"), ground:getProperty("x"), ground:getProperties()}, {"low", nil, {depth = "low"}},
    "layer properties")
check.eq(tolua.type(ground:getTileSet()), "cc.TMXTilesetInfo", "its tileset")
check.cases("tile positions", {
    {{x = 0, y = 0}, want = {x = 0, y = 16}}, {{x = 3, y = 2}, want = {x = 24, y = 0}},
}, function(case) return ground:getPositionAt(case[1]) end)
map:setMapSize({width = 9, height = 9}):setTileSize({width = 2, height = 2}):setMapOrientation(2)
check.eq({map:getMapSize(), map:getTileSize(), map:getMapOrientation()}, {{width = 9, height = 9}, {width = 2, height = 2}, 2},
    "map setters")
map:setMapSize({width = 4, height = 3}):setTileSize({width = 8, height = 8}):setMapOrientation(0)
map:setProperties({a = "b"})
check.eq(map:getProperties(), {a = "b"}, "setProperties replaces")
map:setObjectGroups({spawns})
check.eq(#map:getObjectGroups(), 1, "setObjectGroups replaces")

-- Drawn at (100, 100): the tile (column c, row r) covers the points from
-- (100 + 8c, 100 + 8(2 - r)).
map:setPosition(100, 100)
scene:addChild(map)
top:setVisible(false)
local function tile(c, r, dx)
    host.tick(1)
    return {host.pixel(100 + 8 * c + (dx or 4), 100 + 8 * (2 - r) + 4)}
end
check.eq({tile(0, 0), tile(1, 0), tile(2, 0), tile(3, 0, 2), tile(3, 0, 6)}, {RED, GREEN, BLUE, WHITE, BLACK},
    "the first row as the file gives it")
check.truthy(rawequal(ground:setTileGID(2, {x = 0, y = 0}), ground), "setTileGID returns the layer")
check.eq(tile(0, 0), GREEN, "a GID set")
ground:setTileGID(4, {x = 0, y = 1}, 0x80000000)
check.eq({tile(0, 1, 2), tile(0, 1, 6)}, {BLACK, WHITE}, "with the horizontal flag the tile is mirrored")
ground:setTileGID(4, {x = 0, y = 1})
check.eq({tile(0, 1, 2), tile(0, 1, 6)}, {WHITE, BLACK}, "without flags it is not")
ground:removeTileAt({x = 1, y = 0})
check.eq(tile(1, 0), BLACK, "a removed tile shows the clear colour")

-- Coordinates the layer does not hold change nothing, whatever size a script
-- gives the layer.
local outside = {{x = -1, y = 0}, {x = 4, y = 0}, {x = 0, y = 3}, {x = 1e9, y = 1e9}, {x = 0 / 0, y = 0}, {x = -0.5, y = 0}}
ground:setLayerSize({width = 1000, height = 1000})
for _, at in ipairs(outside) do
    ground:setTileGID(1, at)
    ground:removeTileAt(at)
    check.eq(ground:getTileAt(at), nil, "no tile at " .. check.show(at))
end
ground:setTileGID(3, {x = 500, y = 500})
check.eq(ground:getLayerSize(), {width = 1000, height = 1000}, "the size a script set")
ground:setLayerSize({width = 4, height = 3})
check.eq({tile(2, 0), tile(3, 2)}, {BLUE, RED}, "the layer is unchanged")

-- Without a tileset a GID cannot be set.
local tileset = ground:getTileSet()
tileset:retain()
check.truthy(rawequal(ground:setTileSet(nil), ground), "setTileSet(nil)")
check.eq(ground:getTileSet(), nil, "no tileset")
local refused = host.capture(ground.setTileGID, ground, 1, {x = 2, y = 0})
check.eq(refused, "tessera: TMXLayer: setTileGID: layer 'ground' has no tileset\n", "refused with a log line")
check.eq(tile(2, 0), BLUE, "the tile stays")
ground:setTileSet(tileset)
tileset:release()
check.truthy(rawequal(ground:getTileSet(), tileset), "the tileset back")
ground:setTileGID(1, {x = 2, y = 0})
check.eq(tile(2, 0), RED, "and GIDs can be set again")

-- After releaseMap the cells are gone: tile functions do nothing, the quads stay.
ground:releaseMap()
for _, at in ipairs({{x = 0, y = 0}, {x = 3, y = 2}}) do
    ground:setTileGID(3, at)
    ground:removeTileAt(at)
    check.eq(ground:getTileAt(at), nil, "nothing after releaseMap at " .. check.show(at))
end
check.eq({tile(0, 0), tile(3, 2)}, {GREEN, RED}, "the drawn tiles stay")
ground:releaseMap()

check.cases("layer errors", {
    {ground.setTileGID, {ground, 1}, want = "cc.TMXLayer:setTileGID has wrong number of arguments: 1, was expecting 2 \n"},
    {ground.setTileGID, {ground, {}, {x = 0, y = 0}}, want = "cc.TMXLayer:setTileGID has wrong number of arguments: 2, was expecting 2 \n"},
    {ground.setTileGID, {ground, 1, {x = 0, y = 0}, "x"}, want = "cc.TMXLayer:setTileGID has wrong number of arguments: 3, was expecting 2 \n"},
    {ground.getTileAt, {ground, 5}, want = "invalid arguments in function 'lua_tessera_TMXLayer_getTileAt'"},
    {ground.setTileSet, {ground, map}, want = "invalid arguments in function 'lua_tessera_TMXLayer_setTileSet'"},
    {cc.TMXLayer.create, {cc.TMXLayer, ground, ground}, want = "cc.TMXLayer:create has wrong number of arguments: 2, was expecting 3\n "},
    {map.getLayer, {ground, "ground"}, want = "invalid 'self' in function 'lua_tessera_TMXTiledMap_getLayer': cc.TMXTiledMap expected, got cc.TMXLayer"},
}, function(case) return failure(case[1], unpack(case[2])) end)

-- Layers from records: the first takes the record's cells, a second made
-- from the same record has none.
local parsed = cc.TMXMapInfo:create(MAP)
local record, set = parsed:getLayers()[1], parsed:getTilesets()[1]
local first = cc.TMXLayer:create(set, record, parsed)
local second = cc.TMXLayer:create(set, record, parsed)
check.eq({tolua.type(first), tolua.type(second)}, {"cc.TMXLayer", "cc.TMXLayer"}, "two layers")
check.eq(cc.TMXLayer:create(nil, record, parsed), nil, "no tileset: nil")
check.truthy(rawequal(first:setupTiles(), first), "setupTiles makes the quads")
check.eq(first:getTileSet():getRectForGID(4), {x = 8, y = 8, width = 8, height = 8}, "the image loaded: two columns")
second:setupTiles()
first:setPosition(300, 100)
second:setPosition(400, 100)
scene:addChild(first)
scene:addChild(second)
host.tick(1)
check.eq({(host.pixel(304, 120)), (host.pixel(404, 120))}, {255, 0}, "the first has the cells, the second none")
second:setTileGID(2, {x = 0, y = 0})
check.eq(second:getTileAt({x = 0, y = 0}), nil, "nothing to set in the second")
check.eq(cc.TMXLayer:new():initWithTilesetInfo(nil, nil, nil), false, "initWithTilesetInfo without records")

-- Maps from text: broken text gives nil (or false), a fresh map stays empty.
logged = host.capture(function()
    check.eq(cc.TMXTiledMap:createWithXML("<map width=", "view/data"), nil, "createWithXML of broken text: nil")
    check.eq(cc.TMXTiledMap:createWithXML("", ""), nil, "of no text: nil")
    check.eq(cc.TMXTiledMap:create("view/data/missing.tmx"), nil, "create of a missing file: nil")
    local empty = cc.TMXTiledMap:new()
    check.eq(empty:initWithXML("<map", "view/data"), false, "initWithXML of broken text")
    check.eq(empty:initWithTMXFile("view/data/missing.tmx"), false, "initWithTMXFile of a missing file")
    check.eq({empty:getLayerNum(), empty:getLayer("ground"), empty:getObjectGroups()}, {0, nil, {}}, "the map stays empty")
end)
check.truthy(#logged > 0, "logged")
local fromText = cc.TMXTiledMap:createWithXML(
    '<map version="1.0" orientation="orthogonal" width="2" height="1" tilewidth="8" tileheight="8">' ..
    '<tileset firstgid="1" name="t" tilewidth="8" tileheight="8"><image source="tiles.png" width="16" height="16"/></tileset>' ..
    '<layer name="l" width="2" height="1"><data encoding="csv">3,1</data></layer></map>', "view/data")
check.eq(tolua.type(fromText), "cc.TMXTiledMap", "a map from text and a resource folder")
fromText:setPosition(500, 100)
scene:addChild(fromText)
host.tick(1)
check.eq({{host.pixel(504, 104)}, {host.pixel(512, 104)}}, {BLUE, RED}, "drawn from the text")

-- Made again from its file: the layers are those of the file.
check.eq(map:initWithTMXFile(MAP), true, "initWithTMXFile on a map")
check.eq({map:getLayerNum(), #map:getChildren()}, {2, 2}, "its layers, not the old ones beside them")

scene:removeAllChildren()
host.tick(1)
