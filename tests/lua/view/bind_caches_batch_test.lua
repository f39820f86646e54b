-- "cc.AnimationCache", "cc.SpriteFrameCache", "cc.SpriteBatchNode" and
-- "cc.ParallaxNode".
local check = require "check"

local failure = check.failure

local TILES = "view/data/tiles.png"
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:setDirtyDrawEnable(false)
director:runWithScene(scene)
director:setClearColor({r = 0, g = 0, b = 0, a = 1})

-- ---- animation cache ----
local shared = cc.AnimationCache:getInstance()
check.eq(tolua.type(shared), "cc.AnimationCache", "the shared cache")
check.truthy(rawequal(cc.AnimationCache:getInstance(), shared), "one identity")
local own = cc.AnimationCache:new()
check.truthy(tolua.type(own) == "cc.AnimationCache" and not rawequal(own, shared), "new makes a cache of its own")
check.eq({own:init(), own:getAnimation("walk")}, {true, nil}, "init; no animation of that name: nil")
local logged = host.capture(function()
    own:addAnimation(nil, "none")
    own:addAnimations("view/data/missing.plist")
end)
check.eq(own:getAnimation("none"), nil, "a nil animation is not stored")
check.truthy(#logged > 0, "logged: " .. logged)
check.truthy(rawequal(own:addAnimationsWithDictionary({}, "x.plist"), own), "an empty dictionary")
check.truthy(rawequal(own:removeAnimation("none"), own), "removing a name it does not hold")
check.truthy(rawequal(cc.AnimationCache:destroyInstance(), cc.AnimationCache), "destroyInstance on the class table")
local fresh = cc.AnimationCache:getInstance()
check.eq(tolua.type(fresh), "cc.AnimationCache", "a new shared cache after destroyInstance")
check.eq(failure(shared.getAnimation, shared, "walk"), "invalid 'cobj' in function 'lua_tessera_AnimationCache_getAnimation'",
    "the destroyed one answers no more")
check.cases("animation cache errors", {
    {own.addAnimations, {own}, want = "cc.AnimationCache:addAnimationsWithFile has wrong number of arguments: 0, was expecting 1 \n"},
    {own.addAnimation, {own, own, "x"}, want = "invalid arguments in function 'lua_tessera_AnimationCache_addAnimation'"},
    {own.addAnimationsWithDictionary, {own, 5, "x"}, want = "invalid arguments in function 'lua_tessera_AnimationCache_addAnimationsWithDictionary'"},
    {cc.AnimationCache.new, {cc.AnimationCache, 1}, want = "cc.AnimationCache:AnimationCache has wrong number of arguments: 1, was expecting 0 \n"},
}, function(case) return failure(case[1], unpack(case[2])) end)

-- ---- sprite-frame cache ----
local frames = cc.SpriteFrameCache:getInstance()
check.eq(tolua.type(frames), "cc.SpriteFrameCache", "the frame cache")
check.eq(rawget(cc.SpriteFrameCache, "new"), nil, "no constructor")
check.truthy(rawequal(cc.SpriteFrameCache:getInstance(), frames), "one identity")
check.eq({frames:isSpriteFramesWithFileLoaded("view/data/sheet.plist"), frames:getSpriteFrame("red.png")}, {false, nil},
    "nothing loaded")
check.truthy(rawequal(frames:addSpriteFrames("view/data/sheet.plist"), frames), "the one-argument form")
check.eq(frames:isSpriteFramesWithFileLoaded("view/data/sheet.plist"), true, "loaded")
frames:removeSpriteFramesFromFile("view/data/sheet.plist")
check.eq(frames:isSpriteFramesWithFileLoaded("view/data/sheet.plist"), false, "removed")
frames:addSpriteFrames("view/data/sheet.plist", TILES)
check.eq(frames:isSpriteFramesWithFileLoaded("view/data/sheet.plist"), true, "with a texture file name")
frames:removeSpriteFrames()
local texture = director:getTextureCache():addImage(TILES)
frames:addSpriteFrames("view/data/sheet.plist", texture)
check.eq(frames:isSpriteFramesWithFileLoaded("view/data/sheet.plist"), true, "with a texture object (the third form)")
check.eq(frames:reloadTexture("view/data/sheet.plist"), true, "reloadTexture of a loaded sheet")
check.eq(frames:reloadTexture("view/data/missing.plist"), false, "of another")
frames:removeSpriteFramesFromTexture(texture)
frames:removeSpriteFramesFromTexture(nil)
frames:removeSpriteFrameByName("red.png")
frames:removeUnusedSpriteFrames()
frames:removeSpriteFrames()
check.eq(frames:isSpriteFramesWithFileLoaded("view/data/sheet.plist"), false, "all removed")
logged = host.capture(function()
    frames:addSpriteFrame(nil, "none")
    frames:addSpriteFramesWithFileContent("not a property list", texture)
    frames:addSpriteFramesWithFileContent("", nil)
    frames:removeSpriteFramesFromFileContent("not a property list")
end)
check.eq(frames:getSpriteFrame("none"), nil, "a nil frame is not stored")
check.eq(frames:init(), true, "init")
check.cases("frame cache errors", {
    {frames.addSpriteFrames, {frames}, want = "cc.SpriteFrameCache:addSpriteFramesWithFile has wrong number of arguments: 0, was expecting 2 \n"},
    {frames.addSpriteFrames, {frames, "a", 5, 6}, want = "cc.SpriteFrameCache:addSpriteFramesWithFile has wrong number of arguments: 3, was expecting 2 \n"},
    {frames.addSpriteFrames, {frames, "a", {}}, want = "cc.SpriteFrameCache:addSpriteFramesWithFile has wrong number of arguments: 2, was expecting 2 \n"},
    {frames.getSpriteFrame, {frames}, want = "cc.SpriteFrameCache:getSpriteFrameByName has wrong number of arguments: 0, was expecting 1 \n"},
    {frames.addSpriteFramesWithFileContent, {frames, "x", frames}, want = "invalid arguments in function 'lua_tessera_SpriteFrameCache_addSpriteFramesWithFileContent'"},
}, function(case) return failure(case[1], unpack(case[2])) end)

-- ---- sprite batch node ----
local function capacity(batch)
    -- The atlas grows by a third from its capacity, which the log line tells.
    local line = host.capture(batch.increaseAtlasCapacity, batch)
    return tonumber(line:match("from %[(%d+)%]"))
end
check.cases("capacities", {
    {function() return cc.SpriteBatchNode:create(TILES) end, want = 29},
    {function() return cc.SpriteBatchNode:create(TILES, 100) end, want = 100},
    {function() return cc.SpriteBatchNode:createWithTexture(texture) end, want = 29},
    {function() return cc.SpriteBatchNode:createWithTexture(texture, 7) end, want = 7},
    {function() local b = cc.SpriteBatchNode:new() b:initWithTexture(texture) return b end, want = 29},
    {function() local b = cc.SpriteBatchNode:new() b:initWithFile(TILES, 12) return b end, want = 12},
}, function(case) return capacity(case[1]()) end)
local batch = cc.SpriteBatchNode:create(TILES)
batch:retain() -- a frame passes below
check.eq(tolua.type(batch), "cc.SpriteBatchNode", "a batch")
check.truthy(rawequal(batch:getTexture(), texture), "its texture")
check.eq(batch:getBlendFunc(), {src = 1, dst = 771}, "premultiplied blending")
batch:setBlendFunc({src = 770, dst = 771})
check.eq(batch:getBlendFunc(), {src = 770, dst = 771}, "setBlendFunc")
check.eq(batch:getTextureAtlas(), nil, "no class for texture atlases: nil")
check.eq(failure(batch.setTextureAtlas, batch, nil), "invalid arguments in function 'lua_tessera_SpriteBatchNode_setTextureAtlas'",
    "setTextureAtlas(nil) is refused")
check.eq(failure(batch.setTextureAtlas, batch, batch), "invalid arguments in function 'lua_tessera_SpriteBatchNode_setTextureAtlas'",
    "and so is anything else")
batch:reserveCapacity(50)
check.eq(capacity(batch), 50, "reserveCapacity grows")
for _, n in ipairs({-1, 0, 10, -1e12}) do batch:reserveCapacity(n) end
check.eq(capacity(batch), 68, "never shrinks (the 50 grown by a third since)")
batch:reserveCapacity(1e12)
check.eq(host.capture(batch.increaseAtlasCapacity, batch),
    "tessera: SpriteBatchNode: the atlas cannot grow past 16384 quads, sprite refused\n", "at most 16384 quads")
logged = host.capture(function()
    for _, i in ipairs({-1, 0, 5, 1e9}) do batch:removeChildAtIndex(i, true) end
end)
check.truthy(logged:find("no child at -1", 1, true) and logged:find("no child at 0", 1, true), "removeChildAtIndex checks: " .. logged)
check.eq({batch:highestAtlasIndexInChild(nil), batch:lowestAtlasIndexInChild(nil), batch:atlasIndexForChild(nil, 0)},
    {-1, -1, -1}, "index functions without a sprite")
check.eq(batch:rebuildIndexInOrder(nil, 3), 3, "rebuildIndexInOrder without a sprite")
batch:appendChild(nil):removeSpriteFromAtlas(nil):insertQuadFromSprite(nil, 0)
check.eq(batch:addSpriteWithoutQuad(nil, 0, 0), nil, "addSpriteWithoutQuad without a sprite")
check.truthy(rawequal(batch:reorderBatch(true), batch), "reorderBatch")
check.truthy(rawequal(batch:removeAllChildrenWithCleanup(true), batch), "removeAllChildrenWithCleanup")
-- A batch made by new has no atlas until an init: nothing reaches one.
local bare = cc.SpriteBatchNode:new()
logged = host.capture(function()
    bare:reserveCapacity(10):increaseAtlasCapacity():removeChildAtIndex(0, false):insertQuadFromSprite(nil, 0)
    bare:setTexture(texture)
    bare:removeAllChildrenWithCleanup(false)
end)
check.eq({bare:getTexture(), bare:getTextureAtlas()}, {nil, nil}, "a new batch has neither texture nor atlas")
scene:addChild(bare)
host.tick(1)
-- Made again, a batch draws its new texture.
check.eq(batch:initWithTexture(texture, 3), true, "initWithTexture on a made batch")
check.eq(capacity(batch), 3, "the new capacity")
check.eq({batch:initWithFile("view/data/missing.png"), batch:initWithTexture(nil)}, {false, false}, "no texture: false")
check.cases("batch errors", {
    {batch.removeChildAtIndex, {batch, 1}, want = "cc.SpriteBatchNode:removeChildAtIndex has wrong number of arguments: 1, was expecting 2 \n"},
    {batch.reserveCapacity, {batch, "x"}, want = "invalid arguments in function 'lua_tessera_SpriteBatchNode_reserveCapacity'"},
    {batch.appendChild, {batch, batch}, want = "invalid arguments in function 'lua_tessera_SpriteBatchNode_appendChild'"},
    {batch.insertQuadFromSprite, {batch, 1}, want = "cc.SpriteBatchNode:insertQuadFromSprite has wrong number of arguments: 1, was expecting 2 \n"},
    {batch.addSpriteWithoutQuad, {batch, 1, 2}, want = "cc.SpriteBatchNode:addSpriteWithoutQuad has wrong number of arguments: 2, was expecting 3 \n"},
    {batch.initWithTexture, {batch}, want = "cc.SpriteBatchNode:initWithTexture has wrong number of arguments: 0, was expecting 1 \n"},
    {cc.SpriteBatchNode.create, {cc.SpriteBatchNode}, want = "cc.SpriteBatchNode:create has wrong number of arguments: 0, was expecting 1\n "},
    {cc.SpriteBatchNode.new, {cc.SpriteBatchNode, 1}, want = "cc.SpriteBatchNode:SpriteBatchNode has wrong number of arguments: 1, was expecting 0 \n"},
}, function(case) return failure(case[1], unpack(case[2])) end)
batch:release()

-- ---- parallax node ----
local parallax = cc.ParallaxNode:create()
check.eq(tolua.type(parallax), "cc.ParallaxNode", "create")
check.eq(tolua.type(cc.ParallaxNode:new()), "cc.ParallaxNode", "new")
local near, far = cc.Node:create(), cc.Node:create()
check.truthy(rawequal(parallax:addChild(near, 1, {x = 1, y = 1}, {x = 0, y = 0}), parallax), "addChild returns the node")
parallax:addChild(far, -1, {x = 0.5, y = 0}, {x = 10, y = 20})
check.eq(#parallax:getChildren(), 2, "both children")
scene:addChild(parallax)
parallax:setPosition(100, 40)
host.tick(1)
-- In the parallax node's own space the children move back by what their ratio leaves out.
check.eq({near:getPositionX(), near:getPositionY()}, {0, 0}, "ratio 1 follows the node's whole move")
check.eq({far:getPositionX(), far:getPositionY()}, {-40, -20}, "ratio (0.5, 0): half of x and none of y, plus the offset")
logged = host.capture(parallax.addChild, parallax, nil, 0, {x = 1, y = 1}, {x = 0, y = 0})
check.eq(#parallax:getChildren(), 2, "a nil child is not added")
check.cases("parallax errors", {
    {{near, 1}, want = "cc.ParallaxNode:addChild has wrong number of arguments: 2, was expecting 4 \n"},
    {{near, 1, {x = 0, y = 0}}, want = "cc.ParallaxNode:addChild has wrong number of arguments: 3, was expecting 4 \n"},
    {{near}, want = "cc.ParallaxNode:addChild has wrong number of arguments: 1, was expecting 4 \n"},
    {{near, "z", {x = 0, y = 0}, {x = 0, y = 0}}, want = "invalid arguments in function 'lua_tessera_ParallaxNode_addChild'"},
}, function(case) return failure(parallax.addChild, parallax, unpack(case[1])) end)
check.truthy(rawequal(parallax:removeAllChildrenWithCleanup(true), parallax), "removeAllChildrenWithCleanup")
check.eq(#parallax:getChildren(), 0, "no children")
host.tick(1)
scene:removeAllChildren()
host.tick(1)
