-- "cc.PolygonInfo", "cc.AutoPolygon", "cc.SpriteFrame", "cc.AnimationFrame" and
-- "cc.Animation": values, defaults, the groups' counts and formats, the rows that always
-- fail, and the two classes a script owns.
local check = require "check"

local failure = check.failure

local rect = {x = 1, y = 2, width = 30, height = 40}

-- ---- PolygonInfo and AutoPolygon (owned by the script, collected with their userdata) ----

local poly = cc.PolygonInfo:new()
check.eq(tolua.type(poly), "cc.PolygonInfo", "new makes a cc.PolygonInfo")
check.eq({poly:getFilename(), poly:getRect(), poly:getArea(), poly:getVertCount(), poly:getTrianglesCount()},
    {"", {x = 0, y = 0, width = 0, height = 0}, 0, 0, 0}, "an empty record")
check.eq(poly:setFilename("b36.png"), poly, "setFilename returns its receiver")
poly:setRect(rect)
check.eq({poly:getFilename(), poly:getRect()}, {"b36.png", rect}, "file name and rect read back")

local auto = cc.AutoPolygon:new(host.fixture("image/rgba.png"))
check.eq(tolua.type(auto), "cc.AutoPolygon", "new makes a cc.AutoPolygon")
check.eq(tolua.type(cc.AutoPolygon:new("b36-missing.png")), "cc.AutoPolygon", "a missing image gives an empty generator")

check.cases("polygon errors", {
    -- Quads and triangle lists have no script form.
    {function() return failure(poly.setQuad, poly, {}) end,
        want = "invalid arguments in function 'lua_tessera_PolygonInfo_setQuad'"},
    {function() return failure(poly.setQuad, poly, nil) end,
        want = "invalid arguments in function 'lua_tessera_PolygonInfo_setQuad'"},
    {function() return failure(poly.setTriangles, poly, {}) end,
        want = "invalid arguments in function 'lua_tessera_PolygonInfo_setTriangles'"},
    {function() return failure(poly.setQuads, poly, {}, 1) end,
        want = "invalid arguments in function 'lua_tessera_PolygonInfo_setQuads'"},
    {function() return failure(poly.setQuads, poly, {}) end,
        want = "cc.PolygonInfo:setQuads has wrong number of arguments: 1, was expecting 2 \n"},
    {function() return failure(poly.setRect, poly, "r") end,
        want = "invalid arguments in function 'lua_tessera_PolygonInfo_setRect'"},
    {function() return failure(cc.PolygonInfo.new, cc.PolygonInfo, 1) end,
        want = "cc.PolygonInfo:PolygonInfo has wrong number of arguments: 1, was expecting 0 \n"},
    {function() return failure(cc.AutoPolygon.new, cc.AutoPolygon) end,
        want = "cc.AutoPolygon:AutoPolygon has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(cc.AutoPolygon.new, cc.AutoPolygon, {}) end,
        want = "invalid arguments in function 'lua_tessera_AutoPolygon_constructor'"},
    -- A receiver of the other plain class.
    {function() return failure(poly.getArea, auto) end,
        want = "invalid 'self' in function 'lua_tessera_PolygonInfo_getArea': cc.PolygonInfo expected, got cc.AutoPolygon"},
}, function(case) return case[1]() end)
poly, auto = nil, nil
collectgarbage()
collectgarbage()

-- ---- SpriteFrame ----

local frame = cc.SpriteFrame:new()
check.eq(tolua.type(frame), "cc.SpriteFrame", "new makes a cc.SpriteFrame")
check.eq({frame:getTexture(), frame:isRotated(), frame:hasCenterRect(), frame:hasAnchorPoint()},
    {nil, false, false, false}, "an empty frame")
check.eq(frame:setRect(rect), frame, "setRect returns its receiver")
check.eq(frame:getRect(), rect, "the rect in points")
frame:setRotated(true)
frame:setOffset({x = 3, y = -4})
frame:setAnchorPoint({x = 0.25, y = 0.75})
frame:setCenterRectInPixels({x = 2, y = 2, width = 4, height = 4})
check.eq({frame:isRotated(), frame:getOffset(), frame:getAnchorPoint(), frame:hasAnchorPoint(), frame:hasCenterRect()},
    {true, {x = 3, y = -4}, {x = 0.25, y = 0.75}, true, true}, "setters read back")
frame:setOriginalSize({width = 8, height = 9})
frame:setOriginalSizeInPixels({width = 80, height = 90})
check.eq({frame:getOriginalSize(), frame:getOriginalSizeInPixels()}, {{width = 8, height = 9}, {width = 80, height = 90}},
    "the size in pixels leaves the size in points alone")
check.eq(tolua.type(frame:clone()), "cc.SpriteFrame", "clone")

local texture = cc.Texture2D:new()
local textured = cc.SpriteFrame:createWithTexture(texture, rect)
check.eq(tolua.type(textured), "cc.SpriteFrame", "createWithTexture")
check.truthy(rawequal(textured:getTexture(), texture), "the frame's texture")
check.eq(textured:getRect(), rect, "its rect")
local rotated = cc.SpriteFrame:createWithTexture(texture, rect, true, {x = 1, y = 1}, {width = 50, height = 60})
check.eq({rotated:isRotated(), rotated:getRectInPixels(), rotated:getOriginalSizeInPixels()},
    {true, rect, {width = 50, height = 60}}, "the five-argument form takes pixels")
check.eq(frame:initWithTexture(texture, rect), true, "initWithTexture")
check.eq(frame:initWithTextureFilename("b36-missing.png", rect, false, {x = 0, y = 0}, {width = 1, height = 1}), false,
    "initWithTextureFilename in pixels with a missing file")
check.eq(tolua.type(cc.SpriteFrame:create("b36-missing.png", rect)), "cc.SpriteFrame",
    "create with a missing file: an empty frame")
check.eq(cc.SpriteFrame:create("b36-missing.png", rect, false, {x = 0, y = 0}, {width = 1, height = 1}), nil,
    "the five-argument create with a missing file: nil")

check.cases("sprite frame errors", {
    {function() return failure(cc.SpriteFrame.create, cc.SpriteFrame, "a.png", "rect") end,
        want = "cc.SpriteFrame:create has wrong number of arguments: 2, was expecting 2"},
    {function() return failure(cc.SpriteFrame.create, cc.SpriteFrame, "a.png") end,
        want = "cc.SpriteFrame:create has wrong number of arguments: 1, was expecting 2"},
    {function() return failure(cc.SpriteFrame.createWithTexture, cc.SpriteFrame, texture, rect, true) end,
        want = "cc.SpriteFrame:createWithTexture has wrong number of arguments: 3, was expecting 2"},
    {function() return failure(cc.SpriteFrame.createWithTexture, cc.SpriteFrame, cc.Node:create(), rect) end,
        want = "cc.SpriteFrame:createWithTexture has wrong number of arguments: 2, was expecting 2"},
    {function() return failure(frame.initWithTexture, frame, "t", rect) end,
        want = "cc.SpriteFrame:initWithTexture has wrong number of arguments: 2, was expecting 2 \n"},
    {function() return failure(frame.initWithTextureFilename, frame, "a.png", rect, true) end,
        want = "cc.SpriteFrame:initWithTextureFilename has wrong number of arguments: 3, was expecting 2 \n"},
    {function() return failure(frame.setTexture, frame, cc.Node:create()) end,
        want = "invalid arguments in function 'lua_tessera_SpriteFrame_setTexture'"},
    {function() return failure(frame.setOffset, frame) end,
        want = "cc.SpriteFrame:setOffset has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(cc.SpriteFrame.new, cc.SpriteFrame, 1) end,
        want = "cc.SpriteFrame:SpriteFrame has wrong number of arguments: 1, was expecting 0 \n"},
}, function(case) return case[1]() end)

-- ---- AnimationFrame ----

local held = cc.SpriteFrame:createWithTexture(texture, rect)
local animationFrame = cc.AnimationFrame:create(held, 2, {})
check.eq(tolua.type(animationFrame), "cc.AnimationFrame", "create with an empty user table")
check.eq({animationFrame:getUserInfo(), animationFrame:getDelayUnits()}, {{}, 2}, "user information and delay")
check.truthy(rawequal(animationFrame:getSpriteFrame(), held), "its sprite frame")
animationFrame:setUserInfo({name = "step", n = 1})
animationFrame:setDelayUnits(0.5)
check.eq({animationFrame:getUserInfo(), animationFrame:getDelayUnits()}, {{name = "step", n = 1}, 0.5}, "setters")
check.eq(tolua.type(animationFrame:clone()), "cc.AnimationFrame", "clone")
check.eq(cc.AnimationFrame:new():initWithSpriteFrame(held, 1, {}), true, "initWithSpriteFrame")

-- Setting the frame it already holds keeps that frame alive.
animationFrame:retain()
held = nil
host.drain()
collectgarbage()
animationFrame:setSpriteFrame(animationFrame:getSpriteFrame())
check.eq(animationFrame:getSpriteFrame():getRect(), rect, "the held frame survives being set again")

check.cases("animation frame errors", {
    {function() return failure(cc.AnimationFrame.create, cc.AnimationFrame, frame, 1) end,
        want = "cc.AnimationFrame:create has wrong number of arguments: 2, was expecting 3\n "},
    {function() return failure(cc.AnimationFrame.create, cc.AnimationFrame, frame, 1, "info") end,
        want = "invalid arguments in function 'lua_tessera_AnimationFrame_create'"},
    {function() return failure(animationFrame.initWithSpriteFrame, animationFrame, frame) end,
        want = "cc.AnimationFrame:initWithSpriteFrame has wrong number of arguments: 1, was expecting 3 \n"},
    {function() return failure(animationFrame.setUserInfo, animationFrame, 5) end,
        want = "invalid arguments in function 'lua_tessera_AnimationFrame_setUserInfo'"},
}, function(case) return case[1]() end)

-- ---- Animation ----

local empty = cc.Animation:create()
check.eq({tolua.type(empty), empty:getFrames(), empty:getLoops()}, {"cc.Animation", {}, 1}, "an empty animation")
local f1 = cc.SpriteFrame:createWithTexture(texture, rect)
local f2 = cc.SpriteFrame:createWithTexture(texture, rect)
local fromFrames = cc.Animation:createWithSpriteFrames({f1, f2})
check.eq({fromFrames:getDelayPerUnit(), fromFrames:getLoops(), #fromFrames:getFrames(), fromFrames:getTotalDelayUnits()},
    {0, 1, 2, 2}, "sprite frames alone: delay 0, one loop")
local timed = cc.Animation:createWithSpriteFrames({f1, f2}, 0.25, 3)
check.eq({timed:getDelayPerUnit(), timed:getLoops(), timed:getDuration()}, {0.25, 3, 0.5}, "delay and loops")
local frames = timed:getFrames()
check.eq(tolua.type(frames[1]), "cc.AnimationFrame", "the frames are animation frames")
local byFrames = cc.Animation:create(frames, 0.5)
check.eq({byFrames:getLoops(), byFrames:getDelayPerUnit(), #byFrames:getFrames()}, {1, 0.5, 2}, "create without loops: 1")
check.eq(cc.Animation:create(frames, 0.5, 4):getLoops(), 4, "create with loops")
byFrames:setFrames({frames[1]})
check.eq(#byFrames:getFrames(), 1, "setFrames")
byFrames:addSpriteFrame(f1)
byFrames:addSpriteFrameWithTexture(texture, rect)
check.eq(#byFrames:getFrames(), 3, "frames added")
byFrames:setLoops(7)
byFrames:setDelayPerUnit(2)
byFrames:setRestoreOriginalFrame(true)
check.eq({byFrames:getLoops(), byFrames:getDelayPerUnit(), byFrames:getRestoreOriginalFrame()}, {7, 2, true}, "setters")
check.eq(tolua.type(byFrames:clone()), "cc.Animation", "clone")
check.eq(cc.Animation:new():init(), true, "init")
check.eq(cc.Animation:new():initWithSpriteFrames({f1}), true, "initWithSpriteFrames")
check.eq(cc.Animation:new():initWithAnimationFrames(frames, 1, 1), true, "initWithAnimationFrames")
-- Entries that are not frames are left out.
check.eq(#cc.Animation:createWithSpriteFrames({f1, "x", cc.Node:create(), f2}):getFrames(), 2, "only frames are read")

check.cases("animation errors", {
    {function() return failure(cc.Animation.create, cc.Animation, frames) end,
        want = "cc.Animation:create has wrong number of arguments: 1, was expecting 0"},
    {function() return failure(cc.Animation.create, cc.Animation, "frames", 1) end,
        want = "cc.Animation:create has wrong number of arguments: 2, was expecting 0"},
    {function() return failure(cc.Animation.createWithSpriteFrames, cc.Animation) end,
        want = "cc.Animation:createWithSpriteFrames has wrong number of arguments: 0, was expecting 1\n "},
    {function() return failure(cc.Animation.createWithSpriteFrames, cc.Animation, "x") end,
        want = "invalid arguments in function 'lua_tessera_Animation_createWithSpriteFrames'"},
    {function() return failure(cc.Animation.createWithSpriteFrames, cc.Animation, nil) end,
        want = "invalid arguments in function 'lua_tessera_Animation_createWithSpriteFrames'"},
    {function() return failure(empty.initWithAnimationFrames, empty, frames, 1) end,
        want = "cc.Animation:initWithAnimationFrames has wrong number of arguments: 2, was expecting 3 \n"},
    {function() return failure(empty.initWithSpriteFrames, empty) end,
        want = "cc.Animation:initWithSpriteFrames has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(empty.addSpriteFrameWithTexture, empty, texture) end,
        want = "cc.Animation:addSpriteFrameWithTexture has wrong number of arguments: 1, was expecting 2 \n"},
    {function() return failure(empty.setFrames, empty, nil) end,
        want = "invalid arguments in function 'lua_tessera_Animation_setFrames'"},
    {function() return failure(empty.setLoops, empty, {}) end,
        want = "invalid arguments in function 'lua_tessera_Animation_setLoops'"},
}, function(case) return case[1]() end)
animationFrame:release()
