-- "cc.RenderTexture": the creation forms, render passes from a script (an end
-- without a begin does nothing), the saveToFile forms and the error texts.
local check = require "check"

local failure = check.failure

local RGBA8888, RGB565, DEPTH24_STENCIL8 = 2, 4, 0x88F0
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:setClearColor({r = 0, g = 0, b = 0, a = 1})
-- Every tick draws (no idle skipping): pixels are read after each.
director:setDirtyDrawEnable(false)
director:runWithScene(scene)
host.tick(1)
local function keep(node)
    scene:addChild(node)
    return node
end

-- Creation.
check.cases("create forms", {
    {{64, 32}}, {{64, 32, RGBA8888}}, {{64, 32, RGB565, DEPTH24_STENCIL8}},
}, function(case)
    local rt = cc.RenderTexture:create(unpack(case[1]))
    case.want = {"cc.RenderTexture", "cc.Sprite", {width = 64, height = 32}}
    return {tolua.type(rt), tolua.type(rt:getSprite()), rt:getSprite():getContentSize()}
end)
check.eq(cc.RenderTexture:create(0, 32), nil, "a size of 0 is refused")
local fresh = keep(cc.RenderTexture:new())
check.eq(fresh:getSprite(), nil, "new: no texture yet")
fresh:begin()
fresh:endToLua()
check.eq({fresh:initWithWidthAndHeight(16, 16, RGBA8888), fresh:initWithWidthAndHeight(16, 16, RGBA8888, DEPTH24_STENCIL8)},
    {true, true}, "initWithWidthAndHeight, three and four")
local holder = cc.Node:create()
check.eq({cc.RenderTexture:createWithNode(holder, 1, RGBA8888) ~= nil, cc.RenderTexture:createWithNode(nil, 1, RGBA8888)},
    {true, nil}, "createWithNode: a node of no size, and none")
check.cases("render texture errors", {
    {{cc.RenderTexture.create, cc.RenderTexture, 64}, want = "cc.RenderTexture:create has wrong number of arguments: 1, was expecting 2"},
    {{cc.RenderTexture.create, cc.RenderTexture, 64, 32, {}},
        want = "cc.RenderTexture:create has wrong number of arguments: 3, was expecting 2"},
    {{fresh.initWithWidthAndHeight, fresh, 16, 16}, want = "cc.RenderTexture:initWithWidthAndHeight has wrong number of arguments: 2, was expecting 3 \n"},
    {{fresh.beginWithClear, fresh, 1, 0, 0, 1, 1, 0, 9}, want = "cc.RenderTexture:beginWithClear has wrong number of arguments: 7, was expecting 6 \n"},
    {{fresh.beginWithClear, fresh, 1, 0, 0}, want = "cc.RenderTexture:beginWithClear has wrong number of arguments: 3, was expecting 6 \n"},
    {{fresh.endToLua, fresh, 1}, want = "cc.RenderTexture:end has wrong number of arguments: 1, was expecting 0 \n"},
    {{fresh.saveToFile, fresh}, want = "cc.RenderTexture:saveToFile has wrong number of arguments: 0, was expecting 1 \n"},
    {{fresh.saveToFile, fresh, "a.png", 1, true, 0, 0}, want = "cc.RenderTexture:saveToFile has wrong number of arguments: 5, was expecting 1 \n"},
    {{fresh.saveToFile, fresh, {}}, want = "cc.RenderTexture:saveToFile has wrong number of arguments: 1, was expecting 1 \n"},
    {{cc.RenderTexture.createWithNode, cc.RenderTexture, holder, 1}, want = "cc.RenderTexture:createWithNode has wrong number of arguments: 2, was expecting 3\n "},
    {{cc.RenderTexture.new, cc.RenderTexture, 1}, want = "cc.RenderTexture:RenderTexture has wrong number of arguments: 1, was expecting 0 \n"},
}, function(case) return failure(unpack(case[1])) end)
check.eq({rawget(cc.RenderTexture, "end"), type(rawget(cc.RenderTexture, "endToLua"))}, {nil, "function"},
    "scripts end a pass with endToLua")

-- Passes: an end without its begin pops nothing; every clear form draws.
local rt = keep(cc.RenderTexture:create(32, 32))
rt:setPosition(200, 200)
for _ = 1, 3 do rt:endToLua() end
rt:beginWithClear(1, 0, 0, 1)
rt:endToLua()
host.tick(1)
check.eq({host.pixel(210, 210)}, {255, 0, 0, 255}, "beginWithClear with four values")
check.eq(director:getRunningScene() ~= nil, true, "frames after unbalanced ends draw")
rt:beginWithClear(0, 1, 0, 1, 1)
rt:endToLua()
rt:beginWithClear(0, 0, 1, 1, 1, 0)
rt:endToLua()
host.tick(1)
check.eq({host.pixel(210, 210)}, {0, 0, 255, 255}, "five and six values")
rt:clear(0, 1, 0, 1)
host.tick(1)
check.eq({host.pixel(210, 210)}, {0, 255, 0, 255}, "clear")
local drawn = cc.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, 8, 8)
rt:begin()
drawn:visit()
rt:endToLua()
host.tick(1)
check.eq({{host.pixel(204, 204)}, {host.pixel(220, 220)}}, {{255, 255, 255, 255}, {0, 255, 0, 255}},
    "a node visited between begin and endToLua, over what was there")
rt:clearDepth(0.5)
rt:clearStencil(1)

-- A second begin before the end is refused (the pass would contain itself);
-- clears inside an open pass leave it open.
check.truthy(host.capture(function() rt:begin() rt:begin() end):find("already begun", 1, true), "begin twice")
rt:clear(1, 1, 0, 1)
rt:clearDepth(1)
rt:endToLua()
rt:endToLua()
host.tick(1)
check.eq({host.pixel(210, 210)}, {255, 255, 0, 255}, "the pass drew once")
-- A render texture that dies with commands no render has drawn yet takes them along.
local doomed = cc.RenderTexture:create(8, 8)
doomed:beginWithClear(1, 1, 1, 1)
doomed:endToLua()
doomed:saveToFile("doomed.png")
doomed = nil
check.truthy(host.capture(host.drain):find("the queued drawing is dropped", 1, true), "queued commands dropped")
host.tick(1)
check.eq({host.pixel(210, 210)}, {255, 255, 0, 255}, "the next frame draws")
-- A render texture without a frame buffer clears nothing.
local empty = keep(cc.RenderTexture:new())
empty:beginWithClear(1, 0, 1, 1)
empty:endToLua()
empty:clear(1, 0, 1, 1)
empty:clearDepth(0)
host.tick(1)
check.eq({host.pixel(500, 500)}, {0, 0, 0, 255}, "the window is not cleared instead")

-- Stored values.
rt:setClearColor({r = 0.5, g = 0.25, b = 0, a = 1}):setClearDepth(0.25):setClearStencil(3):setClearFlags(0x4000)
check.eq({rt:getClearColor(), rt:getClearDepth(), rt:getClearStencil(), rt:getClearFlags()},
    {{r = 0.5, g = 0.25, b = 0, a = 1}, 0.25, 3, 0x4000}, "clear values")
rt:setAutoDraw(true)
check.eq(rt:isAutoDraw(), true, "auto draw")
-- The sprite shows what the pass drew a frame later (it is visited first).
host.tick(2)
check.eq({host.pixel(210, 210)}, {128, 64, 0, 255}, "drawn with the clear colour each frame")
rt:setAutoDraw(false):setClearFlags(0):setKeepMatrix(true):setKeepMatrix(false):drawOnce():drawOnce(true)
rt:setAutoScale(2):setTargetSize(16, 16):setVirtualViewport({x = 0, y = 0}, {width = 32, height = 32}, {width = 32, height = 32})
check.eq(rt:getAutoScale(), 2, "auto scale")
local sprite = cc.Sprite:createWithTexture(rt:getSprite():getTexture())
rt:setSprite(sprite)
check.truthy(rawequal(rt:getSprite(), sprite), "setSprite")
host.tick(1)

-- Images handed to the script: reference count 1, not autoreleased.
local image = rt:newImage()
check.eq({tolua.type(image), image:getReferenceCount(), image:getWidth()}, {"cc.Image", 1, 32},
    "newImage: the script's image")
image:release()
local unflipped = rt:newImage(false)
check.eq(tolua.type(unflipped), "cc.Image", "without flipping")
unflipped:release()

-- saveToFile: the forms by count and type; files stay inside the writable folder.
check.cases("saveToFile forms", {
    {{"one.png"}, want = true}, {{"two.png", 1}, want = true}, {{"three.png", true}, want = true},
    {{"four.png", 1, false}, want = true}, {{"five.png", false, function() end}, want = true},
    {{"six.png", 1, true, "ignored"}, want = true}, {{"seven.png", 99}, want = true},
    {{"../outside.png"}, want = false}, {{"/tmp/outside.png", 1, true}, want = false},
}, function(case) return rt:saveToFile(unpack(case[1])) end)
host.tick(2)
