-- "cc.TileMapAtlas": a tile map read from a TGA image. data/cells.tga is 3 x 2
-- cells, bottom row first: (1,10,20) (0,0,0) (2,30,40) / (3,50,60) (0,0,0)
-- (4,70,80); the red value is the tile, 0 none. data/cells32.tga has 32 bits
-- a pixel, which the map refuses.
local check = require "check"

local failure = check.failure

local TILES, CELLS = "view/data/tiles.png", "view/data/cells.tga"
local BLACK = {r = 0, g = 0, b = 0}

local atlas = cc.TileMapAtlas:create(TILES, CELLS, 8, 8)
check.eq(tolua.type(atlas), "cc.TileMapAtlas", "create reads the map")
check.eq(atlas:getQuadsToDraw(), 4, "one quad a filled cell")
check.eq(atlas:getContentSize(), {width = 24, height = 16}, "cells times the tile size")
check.cases("cells", {
    {{x = 0, y = 0}, want = {r = 1, g = 10, b = 20}}, {{x = 1, y = 0}, want = BLACK},
    {{x = 2, y = 0}, want = {r = 2, g = 30, b = 40}}, {{x = 0, y = 1}, want = {r = 3, g = 50, b = 60}},
    {{x = 2, y = 1}, want = {r = 4, g = 70, b = 80}},
    -- Outside the image: black, never a read past it.
    {{x = -1, y = 0}, want = BLACK}, {{x = 3, y = 0}, want = BLACK}, {{x = 0, y = 2}, want = BLACK},
    {{x = 1e9, y = -1e9}, want = BLACK}, {{x = 0.5, y = 0}, want = {r = 1, g = 10, b = 20}},
}, function(case) return atlas:getTileAt(case[1]) end)

check.truthy(rawequal(atlas:setTile({r = 3, g = 1, b = 2}, {x = 2, y = 0}), atlas), "setTile returns the atlas")
check.eq(atlas:getTileAt({x = 2, y = 0}), {r = 3, g = 1, b = 2}, "a filled cell takes a new tile")
local logged = host.capture(function()
    for _, at in ipairs({{x = 1, y = 0}, {x = -1, y = 0}, {x = 3, y = 1}, {x = 1e12, y = 0}}) do
        atlas:setTile({r = 2, g = 2, b = 2}, at)
    end
end)
check.eq({atlas:getTileAt({x = 1, y = 0}), atlas:getQuadsToDraw()}, {BLACK, 4}, "empty and outside cells stay: " .. logged)

-- After releaseMap no cell is read or written; the quads stay.
atlas:releaseMap()
logged = host.capture(function() atlas:setTile({r = 1, g = 1, b = 1}, {x = 0, y = 0}) end)
check.eq({atlas:getTileAt({x = 0, y = 0}), atlas:getTileAt({x = 2, y = 1}), atlas:getQuadsToDraw()}, {BLACK, BLACK, 4},
    "nothing after releaseMap: " .. logged)
check.truthy(rawequal(atlas:releaseMap(), atlas), "releaseMap twice")

-- A new atlas has no map and no atlas of quads: every function is safe.
local bare = cc.TileMapAtlas:new()
check.eq(tolua.type(bare), "cc.TileMapAtlas", "new")
bare:setTile({r = 1, g = 1, b = 1}, {x = 0, y = 0}):releaseMap()
check.eq({bare:getTileAt({x = 0, y = 0}), bare:getQuadsToDraw()}, {BLACK, 0}, "a bare atlas")
check.eq(bare:initWithTileFile(TILES, CELLS, 8, 8), true, "initWithTileFile")
check.eq({bare:getTileAt({x = 2, y = 1}), bare:getQuadsToDraw()}, {{r = 4, g = 70, b = 80}, 4}, "initialised")

-- Maps that cannot be read, tile sizes that are not positive: nil or false.
host.capture(function()
    check.cases("refused maps", {
        {TILES, "view/data/none.tga", 8, 8}, {TILES, "view/data/cells32.tga", 8, 8}, {TILES, TILES, 8, 8},
        {"view/data/none.png", CELLS, 8, 8}, {TILES, CELLS, 0, 8}, {TILES, CELLS, 8, -4},
    }, function(case) return cc.TileMapAtlas:create(unpack(case)) end)
    check.eq(cc.TileMapAtlas:new():initWithTileFile(TILES, "view/data/cells32.tga", 8, 8), false, "init refuses too")
end)

check.cases("errors", {
    {cc.TileMapAtlas.new, {cc.TileMapAtlas, 1}, want = "cc.TileMapAtlas:TileMapAtlas has wrong number of arguments: 1, was expecting 0 \n"},
    {cc.TileMapAtlas.create, {cc.TileMapAtlas, TILES, CELLS, 8}, want = "cc.TileMapAtlas:create has wrong number of arguments: 3, was expecting 4\n "},
    {cc.TileMapAtlas.create, {cc.TileMapAtlas, TILES, CELLS, 8, "x"}, want = "invalid arguments in function 'lua_tessera_TileMapAtlas_create'"},
    {atlas.initWithTileFile, {atlas, TILES, CELLS}, want = "cc.TileMapAtlas:initWithTileFile has wrong number of arguments: 2, was expecting 4 \n"},
    {atlas.getTileAt, {atlas, 1}, want = "invalid arguments in function 'lua_tessera_TileMapAtlas_getTileAt'"},
    {atlas.setTile, {atlas, {x = 0, y = 0}}, want = "cc.TileMapAtlas:setTile has wrong number of arguments: 1, was expecting 2 \n"},
    {atlas.releaseMap, {cc.Node:create()}, want = "invalid 'self' in function 'lua_tessera_TileMapAtlas_releaseMap': cc.TileMapAtlas expected, got cc.Node"},
}, function(case) return failure(case[1], unpack(case[2])) end)

-- The atlas draws with the Director's frames, with and without its map.
local scene = cc.Scene:create()
scene:addChild(atlas)
scene:addChild(bare)
cc.Director:getInstance():runWithScene(scene)
host.tick(2)
scene:removeAllChildren()
host.tick(1)
