-- Grid objects and grid actions: creators and their forms, the values a grid
-- holds, sizes a mesh cannot take (refused, the old mesh kept), the capture
-- steps driven by hand, the effects' values, and tile operations before an
-- action has a grid.
local check = require "check"
local kit = require "actionkit"
local failure, member, static1, staticN, invalid = kit.failure, kit.member, kit.static1, kit.staticN, kit.invalid

local director = cc.Director:getInstance()
-- A texture of its own: capturing into a grid's texture overwrites it, and the
-- cache's "view/data/tiles.png" is drawn by later scripts.
local image = cc.Image:new()
image:initWithImageFile("view/data/tiles.png")
local texture = director:getTextureCache():addImage(image, "bind-grids-capture")
check.eq(tolua.type(texture), "cc.Texture2D", "a texture to capture into")
local size = {width = 4, height = 3}
local rect = {x = 0, y = 0, width = 64, height = 48}

-- ---- grid objects ----

check.cases("grid creators", {
    {cc.Grid3D, {size}, want = {"cc.Grid3D", size}},
    {cc.Grid3D, {size, rect}, want = {"cc.Grid3D", size}},
    {cc.Grid3D, {size, texture, false}, want = {"cc.Grid3D", size}},
    {cc.Grid3D, {size, texture, true, rect}, want = {"cc.Grid3D", size}},
    {cc.TiledGrid3D, {size}, want = {"cc.TiledGrid3D", size}},
    {cc.TiledGrid3D, {size, rect}, want = {"cc.TiledGrid3D", size}},
    {cc.TiledGrid3D, {size, texture, false}, want = {"cc.TiledGrid3D", size}},
    {cc.TiledGrid3D, {size, texture, true, rect}, want = {"cc.TiledGrid3D", size}},
    {cc.GridBase, {size}, want = {"cc.GridBase", size}},
    {cc.GridBase, {size, texture, true}, want = {"cc.GridBase", size}},
}, function(case)
    local grid = case[1]:create(unpack(case[2]))
    return {tolua.type(grid), grid and grid:getGridSize()}
end)

-- Sizes that are not whole, not at least 1 or too large for 16-bit indices
-- (a vertex grid has (w + 1) * (h + 1) points, a tiled grid 4 * w * h).
local refused = {
    {width = 0, height = 3}, {width = -1, height = 2}, {width = 2.5, height = 2}, {width = 2, height = 0.5},
    {width = 0 / 0, height = 2}, {width = 1 / 0, height = 2}, {width = 1e6, height = 1e6},
    {width = 300, height = 300}, {width = 65535, height = 1},
}
for _, case in ipairs(refused) do case.want = {nil, false} end
check.cases("vertex grid sizes refused", refused, function(case)
    return {cc.Grid3D:create(case), cc.Grid3D:new():initWithSize(case, rect)}
end)
check.cases("tiled grid sizes refused", {
    {{width = 0, height = 1}, want = {}}, {{width = 200, height = 200}, want = {}},
    {{width = 128, height = 129}, want = {}}, {{width = 3, height = -3}, want = {}},
}, function(case) return {cc.TiledGrid3D:create(case[1]), cc.TiledGrid3D:create(case[1], texture, false) or nil} end)
check.eq({tolua.type(cc.Grid3D:create({width = 255, height = 255})), tolua.type(cc.TiledGrid3D:create({width = 128,
    height = 128}))}, {"cc.Grid3D", "cc.TiledGrid3D"}, "the largest meshes 16-bit indices reach")

local grid = cc.Grid3D:create(size, texture, false)
check.eq({grid:isActive(), grid:getReuseGrid(), grid:isTextureFlipped(), grid:getNeedDepthTestForBlit()},
    {false, 0, false, false}, "a new grid's flags")
check.eq(kit.round(grid:getStep()), kit.round({x = texture:getContentSize().width / 4,
    y = texture:getContentSize().height / 3}), "the step fits the texture")
check.truthy(rawequal(grid:setStep({x = 2, y = 3}), grid), "setStep returns the grid")
check.eq(grid:getStep(), {x = 2, y = 3}, "setStep")
grid:setReuseGrid(-1)
check.eq(grid:getReuseGrid(), -1, "a negative reuse count is stored")
grid:setGridRect(rect)
check.eq(grid:getGridRect(), rect, "setGridRect")
grid:setNeedDepthTestForBlit(true)
check.eq(grid:getNeedDepthTestForBlit(), true, "setNeedDepthTestForBlit")
grid:setTextureFlipped(true)
check.eq(grid:isTextureFlipped(), true, "setTextureFlipped")

-- setGridSize rebuilds the mesh at the new size or keeps the old one: blit and
-- reuse never use a size the arrays do not have.
grid:setGridSize({width = 8, height = 8})
check.eq(grid:getGridSize(), {width = 8, height = 8}, "setGridSize")
for _, bad in ipairs(refused) do
    grid:setGridSize(bad)
end
check.eq(grid:getGridSize(), {width = 8, height = 8}, "sizes the mesh cannot take keep the old one")
grid:setGridSize({width = 2, height = 1})
grid:setReuseGrid(2)
grid:reuse()
check.eq({grid:getGridSize(), grid:getReuseGrid()}, {{width = 2, height = 1}, 1}, "a smaller mesh, reused")
grid:setGridSize({width = 30, height = 20})
grid:reuse()
grid:calculateVertexPoints()
grid:setActive(true)
check.eq(grid:isActive(), true, "setActive")
local node = cc.Node:create()
grid:beforeDraw()
check.truthy(rawequal(grid:afterDraw(node), grid), "a capture driven by hand, drawn through the larger mesh")
grid:beforeDraw()
grid:afterDraw(nil)
grid:setActive(false)
grid:blit()
local tiled = cc.TiledGrid3D:create(size, texture, false)
check.truthy(rawequal(tiled:beforeBlit(), tiled) and rawequal(tiled:afterBlit(), tiled), "tiled blit steps")
tiled:setGridSize({width = 16, height = 2})
tiled:setGridSize({width = 200, height = 200})
check.eq(tiled:getGridSize(), {width = 16, height = 2}, "a tiled grid keeps its size too")
tiled:setReuseGrid(1)
tiled:reuse()
tiled:blit()
-- A 2D projection set by hand stays until a capture's end restores the Director's.
tiled:set2DProjection()
grid:beforeDraw()
grid:afterDraw(node)

-- Grids made by new have no mesh: every step is safe and does nothing.
for _, empty in ipairs({cc.Grid3D:new(), cc.TiledGrid3D:new()}) do
    empty:setReuseGrid(3)
    empty:reuse()
    empty:blit()
    empty:calculateVertexPoints()
    empty:setGridSize({width = 2, height = 2})
    empty:beforeDraw()
    empty:afterDraw(node)
    check.eq({empty:isActive(), tolua.type(empty)}, {false, tolua.type(empty)}, "an empty grid's steps")
end

check.cases("grid errors", {
    {cc.GridBase.create, cc.GridBase, size, rect, want = staticN("cc.GridBase:create", 2, 3)},
    {cc.GridBase.create, cc.GridBase, want = staticN("cc.GridBase:create", 0, 3)},
    {grid.initWithSize, grid, size, rect, true, want = member("cc.GridBase:initWithSize", 3, 4)},
    {grid.initWithSize, grid, want = member("cc.GridBase:initWithSize", 0, 4)},
    {grid.initWithSize, grid, "4x3", want = member("cc.GridBase:initWithSize", 1, 4)},
    {cc.Grid3D.create, cc.Grid3D, size, texture, want = staticN("cc.Grid3D:create", 2, 4)},
    {cc.TiledGrid3D.create, cc.TiledGrid3D, size, node, false, want = staticN("cc.TiledGrid3D:create", 3, 4)},
    {grid.setGridSize, grid, want = member("cc.GridBase:setGridSize", 0, 1)},
    {grid.setGridSize, grid, 4, want = invalid("lua_tessera_GridBase_setGridSize")},
    {grid.setStep, grid, {x = 1}, want = "(no error)"},
    {cc.Grid3D.new, cc.Grid3D, 1, want = member("cc.Grid3D:Grid3D", 1, 0)},
    {grid.afterDraw, grid, texture, want = invalid("lua_tessera_GridBase_afterDraw")},
}, function(case) return failure(case[1], unpack(case, 2, table.maxn(case))) end)
check.eq(rawget(cc.GridBase, "new"), nil, "the base has no new")

-- ---- grid actions ----

local rated = {
    {"Waves3D", {1, size, 2, 5}}, {"Liquid", {1, size, 2, 5}}, {"Waves", {1, size, 2, 5, true, false}},
    {"Ripple3D", {1, size, {x = 1, y = 1}, 4, 2, 5}}, {"Twirl", {1, size, {x = 1, y = 1}, 2, 5}},
    {"WavesTiles3D", {1, size, 2, 5}}, {"JumpTiles3D", {1, size, 2, 5}},
}
for _, case in ipairs(rated) do case.want = {"cc." .. case[1], 0.1, 0.5, 1, 1} end
check.cases("effects with an amplitude", rated, function(case)
    local effect = cc[case[1]]:create(unpack(case[2]))
    effect:setAmplitude(0.1)
    local amplitude = effect:getAmplitude()
    effect:setAmplitudeRate(0.5)
    return {tolua.type(effect), amplitude ~= 0.1 and kit.round(amplitude), effect:getAmplitudeRate(),
        cc[case[1]]:create(unpack(case[2])):getAmplitudeRate(), effect:getDuration()}
end)

check.cases("other grid action creators", {
    {cc.FlipX3D:create(1), want = "cc.FlipX3D"}, {cc.FlipY3D:create(1), want = "cc.FlipY3D"},
    {cc.Lens3D:create(1, size, {x = 2, y = 2}, 5), want = "cc.Lens3D"},
    {cc.Shaky3D:create(1, size, 3, true), want = "cc.Shaky3D"}, {cc.PageTurn3D:create(1, size), want = "cc.PageTurn3D"},
    {cc.ShakyTiles3D:create(1, size, 3, false), want = "cc.ShakyTiles3D"},
    {cc.ShatteredTiles3D:create(1, size, 3, true), want = "cc.ShatteredTiles3D"},
    {cc.ShuffleTiles:create(1, size, 7), want = "cc.ShuffleTiles"},
    {cc.FadeOutTRTiles:create(1, size), want = "cc.FadeOutTRTiles"},
    {cc.FadeOutBLTiles:create(1, size), want = "cc.FadeOutBLTiles"},
    {cc.FadeOutUpTiles:create(1, size), want = "cc.FadeOutUpTiles"},
    {cc.FadeOutDownTiles:create(1, size), want = "cc.FadeOutDownTiles"},
    {cc.TurnOffTiles:create(1, size), want = "cc.TurnOffTiles"},
    {cc.TurnOffTiles:create(1, size, 5), want = "cc.TurnOffTiles"},
    {cc.SplitRows:create(1, 4), want = "cc.SplitRows"}, {cc.SplitCols:create(1, 4), want = "cc.SplitCols"},
    {cc.StopGrid:create(), want = "cc.StopGrid"}, {cc.ReuseGrid:create(2), want = "cc.ReuseGrid"},
}, function(case) return tolua.type(case[1]) end)
local flip = cc.FlipX3D:new()
check.eq({flip:initWithSize({width = 2, height = 1}, 1), flip:initWithSize({width = 1, height = 1}, 1),
    cc.FlipY3D:new():initWithDuration(2)}, {false, true, true}, "FlipX3D accepts only a 1 x 1 grid")
local lens = cc.Lens3D:create(1, size, {x = 2, y = 2}, 5)
check.truthy(lens:getLensEffect() ~= 0.7 and kit.round(lens:getLensEffect()) == 0.7, "the lens effect starts at 0.7")
lens:setLensEffect(0.25)
lens:setConcave(true)
lens:setPosition({x = 3, y = 4})
check.eq({lens:getLensEffect(), lens:getPosition()}, {0.25, {x = 3, y = 4}}, "lens setters")
local ripple = cc.Ripple3D:new()
check.eq(ripple:initWithDuration(2, size, {x = 1, y = 2}, 3, 4, 5), true, "Ripple3D initWithDuration")
ripple:setPosition({x = 7, y = 8})
check.eq({ripple:getPosition(), ripple:getAmplitude(), ripple:getDuration()}, {{x = 7, y = 8}, 5, 2}, "ripple values")
check.eq(cc.ReuseGrid:new():initWithTimes(3), true, "ReuseGrid initWithTimes")

-- Before an action runs on a node grid it has no grid: the tile operations do
-- nothing, at any position, and getDelta gives a zero size.
local fade = cc.FadeOutTRTiles:create(1, size)
local turn = cc.TurnOffTiles:create(1, size, 3)
local shuffle = cc.ShuffleTiles:create(1, size, 3)
local positions = {{x = 0, y = 0}, {x = 3, y = 2}, {x = 4, y = 3}, {x = -1, y = 0}, {x = 1e9, y = -1e9},
    {x = 0 / 0, y = 0}, {x = 2.5, y = 1}}
for _, at in ipairs(positions) do
    check.truthy(rawequal(fade:turnOnTile(at), fade) and rawequal(fade:turnOffTile(at), fade)
        and rawequal(fade:transformTile(at, 0.5), fade), "fade tile operations before the start")
    check.truthy(rawequal(turn:turnOnTile(at), turn) and rawequal(turn:turnOffTile(at), turn),
        "turn-off tile operations before the start")
    check.eq(shuffle:getDelta({width = at.x, height = at.y}), {width = 0, height = 0}, "getDelta before the start")
end
check.eq({fade:getGrid() ~= nil, cc.Waves3D:create(1, size, 1, 1):getGridRect()}, {true, {x = 0, y = 0, width = 0,
    height = 0}}, "getGrid makes a grid; getGridRect without a node grid is empty")
check.eq({tolua.type(fade:getGrid()), tolua.type(cc.Waves3D:create(1, size, 1, 1):getGrid()),
    tolua.type(cc.PageTurn3D:create(1, size):getGrid())}, {"cc.TiledGrid3D", "cc.Grid3D", "cc.Grid3D"},
    "getGrid's kinds")
check.eq(cc.PageTurn3D:create(1, size):getGrid():getNeedDepthTestForBlit(), true, "a page turn's grid tests depth")
check.eq(cc.Waves3D:new():getGrid(), nil, "an action without a grid size makes no grid")
-- Started on a plain node (no node grid) the operations still do nothing.
local plain = cc.Node:create()
fade:startWithTarget(plain)
fade:update(0.5)
fade:turnOffTile({x = 1, y = 1})
shuffle:startWithTarget(plain)
check.eq(shuffle:getDelta({width = 1, height = 1}) ~= nil, true, "getDelta on a plain node")

check.cases("the fade tests of each class", {
    {cc.FadeOutTRTiles:create(1, size), want = true}, {cc.FadeOutBLTiles:create(1, size), want = true},
    {cc.FadeOutUpTiles:create(1, size), want = true}, {cc.FadeOutDownTiles:create(1, size), want = true},
}, function(case) return type(case[1]:testFunc({width = 1, height = 1}, 0.5)) == "number" end)
local tr, up = cc.FadeOutTRTiles:create(1, size), cc.FadeOutUpTiles:create(1, size)
check.truthy(cc.FadeOutTRTiles.testFunc(up, {width = 3, height = 0}, 0.5) ~= tr:testFunc({width = 3, height = 0}, 0.5),
    "testFunc is virtual: an up-tiles object uses its own test")

check.cases("grid action errors", {
    {cc.PageTurn3D.create, cc.PageTurn3D, 1, size, 3, want = static1("cc.PageTurn3D:create", 3, 2)},
    {cc.TurnOffTiles.create, cc.TurnOffTiles, 1, want = staticN("cc.TurnOffTiles:create", 1, 2)},
    {cc.TurnOffTiles.create, cc.TurnOffTiles, 1, size, "seed", want = staticN("cc.TurnOffTiles:create", 3, 2)},
    {cc.Waves3D.create, cc.Waves3D, 1, size, 2, want = static1("cc.Waves3D:create", 3, 4)},
    {cc.Waves3D.create, cc.Waves3D, 1, 4, 2, 1, want = invalid("lua_tessera_Waves3D_create")},
    {fade.turnOnTile, fade, want = member("cc.FadeOutTRTiles:turnOnTile", 0, 1)},
    {fade.turnOffTile, fade, 1, want = invalid("lua_tessera_FadeOutTRTiles_turnOffTile")},
    {fade.transformTile, fade, {x = 0, y = 0}, want = member("cc.FadeOutTRTiles:transformTile", 1, 2)},
    {shuffle.getDelta, shuffle, want = member("cc.ShuffleTiles:getDelta", 0, 1)},
    {flip.initWithSize, flip, 1, want = member("cc.FlipX3D:initWithSize", 1, 2)},
    {cc.SplitRows.create, cc.SplitRows, 1, want = static1("cc.SplitRows:create", 1, 2)},
    {cc.StopGrid.create, cc.StopGrid, 1, want = static1("cc.StopGrid:create", 1, 0)},
    {cc.FadeOutTRTiles.turnOnTile, cc.Node:create(), {x = 0, y = 0},
        want = "invalid 'self' in function 'lua_tessera_FadeOutTRTiles_turnOnTile': cc.FadeOutTRTiles expected, got cc.Node"},
}, function(case) return failure(case[1], unpack(case, 2, table.maxn(case))) end)
check.eq({rawget(cc.PageTurn3D, "new"), type(cc.TiledGrid3DAction), rawget(cc.TiledGrid3DAction, "new")},
    {nil, "table"}, "PageTurn3D has no new; TiledGrid3DAction is a class without functions")

-- ---- grid actions on a node grid ----

local function started(action)
    local target = cc.NodeGrid:create()
    target:addChild(cc.Sprite:createWithTexture(texture))
    action:startWithTarget(target)
    return target
end
check.eq(started(cc.SplitRows:create(1, 4)):getGrid():getGridSize(), {width = 1, height = 4}, "SplitRows: 1 x rows")
check.eq(started(cc.SplitCols:create(1, 4)):getGrid():getGridSize(), {width = 4, height = 1}, "SplitCols: columns x 1")
local waves = cc.Waves3D:create(1, size, 2, 5)
local waved = started(waves)
local made = waves:getGrid()
check.eq({tolua.type(waved:getGrid()), tolua.type(made), rawequal(made, waved:getGrid()),
    rawequal(made, waves:getGrid())}, {"cc.Grid3D", "cc.Grid3D", false, false},
    "getGrid on a running effect makes a new grid each call and leaves the drawn one")
local shaky = cc.ShakyTiles3D:create(1, size, 2, false)
local shaken = started(shaky)
check.eq({tolua.type(shaky:getGrid()), rawequal(shaky:getGrid(), shaken:getGrid())}, {"cc.TiledGrid3D", false},
    "a tiled effect's getGrid")

-- The drawn grid's size changed under a running effect: the effect works on
-- the cells both have, smaller or larger (refused sizes keep the mesh).
for _, resize in ipairs({{width = 2, height = 1}, {width = 12, height = 9}, {width = 0, height = 0}}) do
    waved:getGrid():setGridSize(resize)
    shaken:getGrid():setGridSize(resize)
    waves:update(0.5)
    shaky:update(0.5)
end
check.eq({waved:getGrid():getGridSize(), shaken:getGrid():getGridSize()}, {{width = 12, height = 9},
    {width = 12, height = 9}}, "the grids keep the last size they could take")
waved:getGrid():setReuseGrid(1)
waved:getGrid():reuse()
waved:getGrid():blit()

-- Tile operations of running tile effects check the position.
local running = cc.FadeOutTRTiles:create(1, size)
started(running)
local turning = cc.TurnOffTiles:create(1, size, 3)
started(turning)
local shuffling = cc.ShuffleTiles:create(1, size, 3)
started(shuffling)
for _, at in ipairs(positions) do
    running:turnOffTile(at)
    running:turnOnTile(at)
    running:transformTile(at, 0.25)
    turning:turnOffTile(at)
    turning:turnOnTile(at)
end
running:update(0.5)
turning:update(0.5)
check.eq(shuffling:getDelta({width = 4, height = 0}), {width = 0, height = 0}, "getDelta outside the grid: zero")
local whole = true
for x = 0, 3 do
    for y = 0, 2 do
        local delta = shuffling:getDelta({width = x, height = y})
        whole = whole and delta.width == math.floor(delta.width) and x + delta.width >= 0 and x + delta.width < 4
            and y + delta.height >= 0 and y + delta.height < 3
    end
end
check.eq(whole, true, "getDelta in the grid: whole tiles that land in the grid")
