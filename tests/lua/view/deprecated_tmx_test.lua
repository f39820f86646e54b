-- ccexp.TMXLayer:getTileGIDAt as patched by hand: the tile id and, when a
-- second argument asks for them, the flip flags (the top three bits of the
-- tile word); nil outside the layer.
local check = require "check"

local failure = check.failure
local function pack(...) return {n = select("#", ...), ...} end

local H, V, D = 2147483648, 1073741824, 536870912
local map = ccexp.TMXTiledMap:create("view/data/deprecated_flips.tmx")
local layer = map:getLayer("flips")
check.eq(tolua.type(layer), "ccexp.TMXLayer", "the fast layer")

check.cases("getTileGIDAt", {
    {{x = 0, y = 0}, want = {n = 2, 1, 0}},
    {{x = 0, y = 0}, 0, want = {n = 2, 1, H}},
    {{x = 1, y = 0}, 1, want = {n = 2, 2, V}},
    {{x = 2, y = 0}, 1, want = {n = 2, 3, D}},
    {{x = 3, y = 0}, 1, want = {n = 2, 4, H + V + D}},
    {{x = 3, y = 0}, want = {n = 2, 4, 0}},
    {{x = 0, y = 1}, 1, want = {n = 2, 1, 0}},
    {{x = 1, y = 1}, 1, want = {n = 2, 0, 0}},
    {{x = 3.5, y = 1.9}, 1, want = {n = 2, 3, 0}},
    -- Outside the layer: nil, one result.
    {{x = 4, y = 0}, want = {n = 1}},
    {{x = 0, y = 2}, 1, want = {n = 1}},
    {{x = -1, y = 0}, want = {n = 1}},
    {{x = 0, y = -0.5}, 1, want = {n = 1}},
    {{x = 1e10, y = 1e10}, want = {n = 1}},
    {{x = 0 / 0, y = 0}, want = {n = 1}},
    -- Conversions that fail: no results.
    {5, want = {n = 0}},
    {{x = 0, y = 0}, "flags", want = {n = 0}},
}, function(case)
    if case[2] ~= nil then return pack(layer:getTileGIDAt(case[1], case[2])) end
    return pack(layer:getTileGIDAt(case[1]))
end)

-- A tile set with flags reads back with them.
layer:setTileGID(2, {x = 1, y = 1}, V)
check.eq(pack(layer:getTileGIDAt({x = 1, y = 1}, 1)), {n = 2, 2, V}, "set with a flag")

local count = "ccexp.TMXLayer:getTileGIDAt has wrong number of arguments: %d, was expecting 1 \n"
check.cases("errors", {
    {function() layer:getTileGIDAt() end, want = string.format(count, 0)},
    {function() layer:getTileGIDAt({x = 0, y = 0}, 1, 2) end, want = string.format(count, 3)},
    {function() layer.getTileGIDAt({x = 0, y = 0}) end, want = string.format(count, 0)},
    {function() layer.getTileGIDAt(5, {x = 0, y = 0}) end,
        want = "invalid 'self' in function 'lua_tessera_experimental_TMXLayer_getTileGIDAt': ccexp.TMXLayer expected, got number"},
    {function() layer.getTileGIDAt(cc.Node:create(), {x = 0, y = 0}) end,
        want = "invalid 'self' in function 'lua_tessera_experimental_TMXLayer_getTileGIDAt': ccexp.TMXLayer expected, got cc.Node"},
}, function(case) return (failure(case[1]):gsub("^%[string \"[^\"]*\"%]:%d+: ", "")) end)

-- A layer made without cells has no tile anywhere.
check.eq(pack(ccexp.TMXLayer:new():getTileGIDAt({x = 0, y = 0}, 1)), {n = 1}, "a layer without cells")
-- The sprite-batch layer of "cc" keeps its generated function.
check.truthy(cc.TMXLayer.getTileGIDAt ~= ccexp.TMXLayer.getTileGIDAt, "cc.TMXLayer is not patched")
