-- "cc.AtlasNode", "cc.ClippingNode", "cc.ClippingRectangleNode", "cc.DrawNode":
-- defaults, forms, error texts, and the counts a script cannot push past the
-- node's storage.
local check = require "check"

local failure = check.failure

local red = {r = 1, g = 0, b = 0, a = 1}
local tiles = host.png("tiles.png", 64, 32, 255, 255, 255, 255)

-- Tile atlas.
local fresh = cc.AtlasNode:new()
check.eq({fresh:getQuadsToDraw(), fresh:getTexture(), fresh:getTextureAtlas(), fresh:getBlendFunc()},
    {0, nil, nil, {src = 1, dst = 771}}, "a new atlas node has no atlas")
check.eq(fresh:setQuadsToDraw(10):getQuadsToDraw(), 0, "without an atlas nothing can be drawn")
local atlas = cc.AtlasNode:create(tiles, 16, 16, 4)
check.eq(tolua.type(atlas), "cc.AtlasNode", "create with a tile file")
check.eq(tolua.type(atlas:getTexture()), "cc.Texture2D", "its texture")
check.eq(atlas:getQuadsToDraw(), 4, "as many quads as items")
check.cases("setQuadsToDraw is kept within the atlas", {
    {2, want = 2}, {4, want = 4}, {5, want = 4}, {2 ^ 40, want = 4}, {-3, want = 0},
}, function(case) return atlas:setQuadsToDraw(case[1]):getQuadsToDraw() end)
check.eq(atlas:getTextureAtlas(), nil, "no atlas class reaches scripts")
local log = host.capture(function() atlas:setTextureAtlas(nil) end)
check.truthy(log:find("texture atlas must not be null", 1, true), "setTextureAtlas(nil) is refused: " .. log)
check.eq(atlas:setQuadsToDraw(3):getQuadsToDraw(), 3, "the atlas stays")
check.eq(failure(atlas.setTextureAtlas, atlas, atlas), "invalid arguments in function 'lua_tessera_AtlasNode_setTextureAtlas'",
    "nothing but nil converts to an atlas")
check.eq(atlas:initWithTileFile("missing.png", 16, 16, 4), false, "a missing tile file")
check.eq(atlas:initWithTexture(nil, 16, 16, 4), false, "no texture")
check.eq(atlas:initWithTexture(atlas:getTexture(), 0, 16, 4), false, "tiles of no width")
check.eq(cc.AtlasNode:create("missing.png", 16, 16, 4), nil, "create gives nil when the file is missing")
atlas:setBlendFunc({src = 770}):updateAtlasValues()
check.eq(atlas:getBlendFunc(), {src = 770, dst = 0}, "a blend table without dst")
check.cases("atlas node errors", {
    {function() return failure(cc.AtlasNode.create, cc.AtlasNode, tiles) end,
        want = "cc.AtlasNode:create has wrong number of arguments: 1, was expecting 4\n "},
    {function() return failure(cc.AtlasNode.new, cc.AtlasNode, 1) end,
        want = "cc.AtlasNode:AtlasNode has wrong number of arguments: 1, was expecting 0 \n"},
    {function() return failure(atlas.initWithTileFile, atlas, tiles, "x", 1, 1) end,
        want = "invalid arguments in function 'lua_tessera_AtlasNode_initWithTileFile'"},
}, function(case) return case[1]() end)

-- Clipping by a stencil.
local clip = cc.ClippingNode:create()
check.eq({clip:getStencil(), clip:hasContent(), clip:isInverted(), clip:getAlphaThreshold()}, {nil, false, false, 1},
    "a clipping node without stencil")
log = host.capture(function() clip = cc.ClippingNode:create(nil) end)
check.eq({tolua.type(clip), log}, {"cc.ClippingNode", "Warning: cc.ClippingNode:create argument 2 is invalid native object(nullptr)\n"},
    "create(nil) is the stencil form with no stencil")
local stencil = cc.DrawNode:create()
clip:setStencil(stencil)
check.truthy(rawequal(clip:getStencil(), stencil), "the stencil comes back as the same object")
check.eq(tolua.type(clip:getStencil()), "cc.DrawNode", "under its own class")
log = host.capture(function() clip:setStencil(nil) end)
check.eq({clip:getStencil(), log}, {nil, "Warning: cc.ClippingNode:setStencil argument 2 is invalid native object(nullptr)\n"},
    "setStencil(nil) clears it")
clip:addChild(cc.Node:create())
check.eq(clip:hasContent(), true, "children to clip")
check.eq({clip:setInverted(true):isInverted(), clip:setAlphaThreshold(0.25):getAlphaThreshold()}, {true, 0.25}, "settings")
check.eq(clip:init(stencil), true, "init with a stencil")
check.truthy(rawequal(clip:getStencil(), stencil), "init sets it")
check.eq(failure(cc.ClippingNode.create, cc.ClippingNode, 1, 2),
    "cc.ClippingNode:create has wrong number of arguments: 2, was expecting 0", "two forms: no line break")
check.eq(failure(cc.ClippingNode.create, cc.ClippingNode, 5),
    "cc.ClippingNode:create has wrong number of arguments: 1, was expecting 0", "a number is no stencil")

-- Clipping by a rectangle.
local rectangle = cc.ClippingRectangleNode:create()
check.eq(tolua.type(rectangle), "cc.ClippingRectangleNode", "create without a region")
rectangle = cc.ClippingRectangleNode:create({x = 1, y = 2, width = 30, height = 40})
local region = rectangle:getClippingRegion()
check.eq(region, {x = 1, y = 2, width = 30, height = 40}, "the region")
region.x = 99
check.eq(rectangle:getClippingRegion().x, 1, "the table is a copy")
check.eq(rectangle:setClippingRegion({width = 5}):getClippingRegion(), {x = 0, y = 0, width = 5, height = 0}, "set")
check.eq({rectangle:isClippingEnabled(), rectangle:setClippingEnabled(false):isClippingEnabled()}, {true, false}, "enabled")
check.eq(failure(cc.ClippingRectangleNode.create, cc.ClippingRectangleNode, {}, {}),
    "cc.ClippingRectangleNode:create has wrong number of arguments: 2, was expecting 1", "expects 1")

-- Draw node.
check.eq({cc.DrawNode:create():getLineWidth(), cc.DrawNode:new():getLineWidth(), cc.DrawNode:new(5):getLineWidth(),
    cc.DrawNode:create(3):getLineWidth()}, {2, 2, 5, 3}, "line width 2 unless given")
local draw = cc.DrawNode:create()
check.eq(draw:getBlendFunc(), {src = 1, dst = 771}, "premultiplied alpha blending")
check.eq(draw:setBlendFunc({src = 770}):getBlendFunc(), {src = 770, dst = 0}, "a blend table without dst")
check.eq({draw:isIsolated(), draw:setIsolated(true):isIsolated()}, {false, true}, "isolated")
check.cases("draw node errors", {
    {function() return failure(draw.drawCircle, draw, {}, 10, 0, 8, true, 1, red) end,
        want = "cc.DrawNode:drawCircle has wrong number of arguments: 7, was expecting 8 \n"},
    {function() return failure(draw.drawSolidCircle, draw, {}, 10, 0, 8, 5) end,
        want = "cc.DrawNode:drawSolidCircle has wrong number of arguments: 5, was expecting 7 \n"},
    {function() return failure(draw.drawRect, draw, {}, {}, {}, red) end,
        want = "cc.DrawNode:drawRect has wrong number of arguments: 4, was expecting 5 \n"},
    {function() return failure(draw.drawDot, draw, {}, "x", red) end,
        want = "invalid arguments in function 'lua_tessera_DrawNode_drawDot'"},
    {function() return failure(cc.DrawNode.new, cc.DrawNode, 1, 2) end,
        want = "cc.DrawNode:DrawNode has wrong number of arguments: 2, was expecting 0 \n"},
    {function() return failure(cc.DrawNode.create, cc.DrawNode, 1, 2) end,
        want = "cc.DrawNode:create has wrong number of arguments: 2, was expecting 0\n "},
}, function(case) return case[1]() end)

-- Every shape through the binding, drawn in a frame; then segment counts no
-- buffer can hold, refused with a log line and nothing added.
local scene = cc.Scene:create()
local shapes = cc.DrawNode:create()
scene:addChild(shapes)
shapes:drawLine({x = 0, y = 0}, {x = 10, y = 10}, red)
    :drawRect({x = 0, y = 0}, {x = 5, y = 5}, red)
    :drawRect({x = 0, y = 0}, {x = 5, y = 0}, {x = 5, y = 5}, {x = 0, y = 5}, red)
    :drawSolidCircle({x = 50, y = 50}, 10, 0, 16, 1, 2, red)
    :drawSolidCircle({x = 50, y = 50}, 10, 0, 16, red)
    :drawCircle({x = 50, y = 50}, 10, 0, 16, true, 2, 1, red)
    :drawCircle({x = 50, y = 50}, 10, 0, 16, false, red)
    :drawDot({x = 5, y = 5}, 3, red)
    :drawSegment({x = 0, y = 0}, {x = 20, y = 0}, 2, red)
    :drawQuadBezier({x = 0, y = 0}, {x = 5, y = 10}, {x = 10, y = 0}, 8, red)
    :drawCubicBezier({x = 0, y = 0}, {x = 3, y = 10}, {x = 6, y = 10}, {x = 10, y = 0}, 8, red)
    :drawTriangle({x = 0, y = 0}, {x = 10, y = 0}, {x = 5, y = 5}, red)
    :drawSolidRect({x = 100, y = 100}, {x = 120, y = 120}, red)
    :drawPoint({x = 1, y = 1}, 4, red)
shapes:setLineWidth(4)
check.eq(shapes:getLineWidth(), 4, "setLineWidth")
local director = cc.Director:getInstance()
director:setClearColor({r = 0, g = 0, b = 0, a = 1})
-- Every tick draws (no idle skipping): pixels are read after each.
director:setDirtyDrawEnable(false)
director:runWithScene(scene)
host.tick(2)
check.eq({host.pixel(110, 110)}, {255, 0, 0, 255}, "the solid rectangle is drawn")
local huge = 4294967295
check.cases("segment counts past the limit add nothing", {
    {function() shapes:drawCircle({x = 0, y = 0}, 5, 0, huge, true, red) end, want = "DrawNode::drawCircle"},
    {function() shapes:drawCircle({x = 0, y = 0}, 5, 0, huge, false, 1, 1, red) end, want = "DrawNode::drawCircle"},
    {function() shapes:drawSolidCircle({x = 0, y = 0}, 5, 0, huge, red) end, want = "DrawNode::drawSolidCircle"},
    {function() shapes:drawSolidCircle({x = 0, y = 0}, 5, 0, huge, 1, 1, red) end, want = "DrawNode::drawSolidCircle"},
    {function() shapes:drawQuadBezier({x = 0, y = 0}, {}, {x = 9, y = 9}, huge, red) end, want = "DrawNode::drawQuadBezier"},
    {function() shapes:drawCubicBezier({x = 0, y = 0}, {}, {}, {x = 9, y = 9}, huge, red) end, want = "DrawNode::drawCubicBezier"},
}, function(case)
    local out = host.capture(case[1])
    return out:find("exceed the limit", 1, true) and out:match("^(DrawNode::%a+)") or out
end)
check.eq(host.capture(function() shapes:drawCircle({x = 0, y = 0}, 5, 0, 0, true, red) end),
    "DrawNode::drawCircle : a circle needs at least one segment\n", "no segments")
host.tick(1)
check.eq({host.pixel(110, 110)}, {255, 0, 0, 255}, "what was drawn before is still drawn")
shapes:onDraw(shapes:getNodeToWorldTransform(), 0):onDrawGLLine(shapes:getNodeToWorldTransform(), 0)
    :onDrawGLPoint(shapes:getNodeToWorldTransform(), 0)
shapes:clear()
host.tick(1)
check.eq({host.pixel(110, 110)}, {0, 0, 0, 255}, "clear drops the shapes")
check.eq(shapes:getLineWidth(), 2, "and restores the line width")
-- A draw node made with new has no buffers yet: its shapes are collected and
-- its render callbacks do nothing.
local bare = cc.DrawNode:new()
bare:drawSolidRect({x = 0, y = 0}, {x = 10, y = 10}, red):onDraw(bare:getNodeToWorldTransform(), 0)
scene:addChild(bare)
host.tick(1)
check.eq(bare:init(), true, "init sets up the buffers afterwards")
host.tick(1)
