-- The table "cc.utils": child search, bounding boxes, digests, captures and
-- clocks. Bad arguments (a nil node above all) give no results, never a fault.
local check = require "check"

local director = cc.Director:getInstance()
director:setDirtyDrawEnable(false)
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)

local root = cc.Node:create()
scene:addChild(root)
local a = cc.Node:create()
a:setName("a")
a:setTag(5)
root:addChild(a)
local b = cc.Node:create()
b:setName("5")
b:setTag(7)
root:addChild(b)
local deep = cc.Node:create()
deep:setName("a")
deep:setTag(9)
a:addChild(deep)

check.cases("findChild", {
    {5, want = a}, {"5", want = b}, {7, want = b}, {9, want = deep}, {"a", want = a}, {5.9, want = a},
    {"nothing", want = nil}, {nil, want = nil}, {{}, want = nil}, {-1, want = nil},
}, function(case)
    local found = cc.utils:findChild(root, case[1])
    return found and (rawequal(found, case.want) and case.want or found) or nil
end)
local found = cc.utils:findChildren(root, "//a")
check.eq(#found, 2, "findChildren: every node named a")
check.truthy(rawequal(found[1], a) or rawequal(found[2], a), "among them the first a")
check.eq(cc.utils:findChildren(root), {}, "findChildren without a name finds nothing")

local sprite = cc.Sprite:create(host.png("square.png", 10, 10, 255, 0, 0, 255))
sprite:setAnchorPoint({x = 0, y = 0})
sprite:setPosition(20, 30)
root:addChild(sprite)
check.eq(cc.utils:getCascadeBoundingBox(sprite), {x = 20, y = 30, width = 10, height = 10}, "getCascadeBoundingBox")

local file = host.write("digest.bin", "abc")
check.eq(cc.utils:getFileMD5Hash(file), "900150983cd24fb0d6963f7d28e17f72", "getFileMD5Hash")
check.eq(cc.utils:getFileMD5Hash("missing.bin"), "", "a missing file: empty")
check.eq(cc.utils:getFileMD5Hash(), "", "no name: empty")

local image = cc.utils:captureNode(sprite)
check.eq(tolua.type(image), "cc.Image", "captureNode")
check.eq({image:getWidth(), image:getHeight()}, {10, 10}, "of the node's size")
image:release()
local copy = cc.utils:captureNodeSprite(sprite)
check.eq(tolua.type(copy), "cc.Sprite", "captureNodeSprite")
check.eq(copy:getContentSize(), {width = 10, height = 10}, "of the node's size")
local half = cc.utils:captureNodeSprite(sprite, 2, 0.5)
check.eq(half:getContentSize(), {width = 5, height = 5}, "scaled")
check.eq(cc.utils:captureNodeSprite(sprite, 17), nil, "a compressed format code: nil")
check.eq(cc.utils:captureNodeSprite(sprite, 1e300), nil, "a huge format code: nil")

-- Every function that takes a node refuses a missing or dead one.
local dead = cc.Node:create()
dead:retain()
dead:release()
host.drain()
for _, name in ipairs({"findChildren", "findChild", "getCascadeBoundingBox", "captureNode", "captureNodeSprite"}) do
    for i, bad in ipairs({{}, {nil, "a"}, {5}, {"a"}, {{}}, {dead}}) do
        check.eq(select("#", cc.utils[name](cc.utils, unpack(bad, 1, table.maxn(bad)))), 0,
            name .. " refuses bad node " .. i)
    end
end

local t, ms = cc.utils:gettime(), cc.utils:getTimeInMilliseconds()
check.truthy(t > 1.7e9 and math.abs(t * 1000 - ms) < 1000, "gettime and getTimeInMilliseconds agree: " .. t .. " " .. ms)

-- captureScreen calls its function once, on the main thread, after a frame.
local calls = {}
cc.utils:captureScreen(function(ok, path) calls[#calls + 1] = {ok, path} end, "shot.png")
check.eq(#calls, 0, "nothing before the frame")
local deadline = cc.utils:gettime() + 20
while #calls == 0 and cc.utils:gettime() < deadline do host.tick(1) end
for _ = 1, 3 do host.tick(1) end
check.eq(#calls, 1, "called once")
check.truthy(calls[1] and calls[1][1] == true and calls[1][2]:find("shot.png", 1, true), "with success and the path")
cc.utils:captureScreen(nil, "x.png")
cc.utils:captureScreen(5)
host.tick(1)
check.eq(#calls, 1, "no function: nothing captured or called")
