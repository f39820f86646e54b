-- Hand-written functions of the texture cache (asynchronous loads, cleaning
-- with a script predicate), files (text and bytes), saved settings, the
-- console and the application.
local check = require "check"

local failure = check.failure

local director = cc.Director:getInstance()
director:runWithScene(cc.Scene:create())
host.tick(1)
local cache = director:getTextureCache()

-- Frames until fn() is true (the loader works on its own thread), for up to 20 s.
local function tickUntil(fn)
    local deadline = cc.utils:gettime() + 20
    while cc.utils:gettime() < deadline do
        if fn() then return true end
        host.tick(1)
    end
    return fn()
end

-- ---- asynchronous loads ----
local first = host.png("async_a.png", 4, 2, 255, 0, 0, 255)
local results = {}
cache:addImageAsync(first, function(texture) results[#results + 1] = {"a1", texture} end)
cache:addImageAsync(first, function(texture) results[#results + 1] = {"a2", texture} end)
check.eq(#results, 0, "a file not yet cached: nothing before the loader ends")
check.truthy(tickUntil(function() return #results == 2 end), "both functions called")
check.eq({results[1][1], results[2][1]}, {"a1", "a2"}, "in order")
check.eq(tolua.type(results[1][2]), "cc.Texture2D", "with the texture")
check.truthy(rawequal(results[1][2], results[2][2]), "the same texture for both (loaded once)")
check.eq(results[1][2]:getPixelsWide(), 4, "of the file's size")

local cached = {}
cache:addImageAsync(first, function(texture) cached[#cached + 1] = texture end)
check.eq(#cached, 1, "a cached texture: called before addImageAsync returns")
check.truthy(rawequal(cached[1], results[1][2]), "with the cached texture")

local missing = {}
cache:addImageAsync("no_such_file.png", function(...) missing[#missing + 1] = {select("#", ...), (...)} end)
tickUntil(function() return #missing > 0 end)
check.eq(missing, {{1, nil}}, "a missing file: called once with nil")

-- A key of the script's own, dropped before the loader ends: never called.
local second = host.png("async_b.png", 2, 2, 0, 0, 255, 255)
local dropped = 0
cache:addImageAsync(second, function() dropped = dropped + 1 end, "mine")
check.truthy(rawequal(cache:unbindImageAsync("mine"), cache), "unbindImageAsync returns the cache")
local third = host.png("async_c.png", 2, 2, 0, 255, 0, 255)
local byPath = 0
cache:addImageAsync(third, function() byPath = byPath + 1 end)
cache:unbindImageAsync(third)
local later = 0
cache:addImageAsync(host.png("async_d.png", 2, 2, 9, 9, 9, 255), function() later = later + 1 end, "other", false)
tickUntil(function() return later == 1 end)
for _ = 1, 5 do host.tick(1) end
check.eq({dropped, byPath, later}, {0, 0, 1}, "unbound requests are not answered; the others are")
check.cases("texture cache errors", {
    {cache.addImageAsync, {cache, first}, want = "cc.TextureCache:addImageAsync function of TextureCache has wrong number of arguments: 1, was expecting 2\n"},
    {cache.addImageAsync, {cache, first, print, "k", true, 5}, want = "cc.TextureCache:addImageAsync function of TextureCache has wrong number of arguments: 5, was expecting 2\n"},
    {cache.unbindImageAsync, {cache, {}}, want = "invalid arguments in function 'lua_tessera_TextureCache_unbindImageAsync'"},
    {cache.unbindImageAsync, {cache}, want = "cc.TextureCache:unbindImageAsync has wrong number of arguments: 0, was expecting 1 \n"},
    {cache.removeLongTimeUnusedTexturesWithCallback, {cache}, want = "cc.TextureCache:removeLongTimeUnusedTexturesWithCallback has wrong number of arguments: 0, was expecting 1 \n"},
    {cache.removeLongTimeUnusedTexturesWithCallback, {cache, print, "x"}, want = "invalid arguments in function 'lua_tessera_TextureCache_removeLongTimeUnusedTexturesWithCallback'"},
}, function(case) return failure(case[1], unpack(case[2])) end)

-- ---- cleaning with a predicate ----
-- Textures no script has seen (a script's userdata keeps its texture alive):
-- sprites made and dropped leave them to the cache alone.
for i = 1, 3 do
    cc.Sprite:create(host.png("idle" .. i .. ".png", 2, 2, 10 * i, 0, 0, 255))
end
host.drain()
-- The cache counts idle time in whole seconds.
local idleFrom = cc.utils:gettime()
while cc.utils:gettime() - idleFrom < 1.2 do host.tick(1) end
local asked = {}
local removed = cache:removeLongTimeUnusedTexturesWithCallback(function(seconds, texture)
    asked[#asked + 1] = {type(seconds), tolua.type(texture)}
    return false
end, 0, 0)
check.eq(removed, 0, "a predicate that refuses removes nothing")
check.truthy(#asked >= 1, "it is asked about the idle textures: " .. #asked)
check.eq(asked[1], {"number", "cc.Texture2D"}, "with the idle time and the texture")
local before = #asked
local one = host.capture(function()
    return cache:removeLongTimeUnusedTexturesWithCallback(function() return 1 end, 1, 0)
end)
check.eq(cache:removeLongTimeUnusedTexturesWithCallback(function() return true end, 1, 1e9), 0,
    "nothing idle that long")
check.truthy(before >= 1 and one:find("removing long time unused texture", 1, true), "one removed, logged: " .. one)

-- ---- files ----
local bytes = "ab\0cd\0"
local binary = host.write("bytes.bin", bytes)
check.eq(cc.FileUtils:getInstance():getDataFromFile(binary), bytes, "getDataFromFile: every byte")
check.eq(cc.FileUtils:getInstance():getStringFromFile("bytes.bin"), "ab", "getStringFromFile: up to the first zero")
check.eq(cc.FileUtils:getInstance():getStringFromFile("missing.txt"), "", "a missing file: empty text")
check.eq(cc.FileUtils:getInstance():getDataFromFile("missing.bin"), nil, "a missing file: nil")
host.write("empty.bin", "")
check.eq(cc.FileUtils:getInstance():getDataFromFile("empty.bin"), nil, "an empty file: nil")
local files = cc.FileUtils:getInstance()
check.cases("file errors", {
    {files.getStringFromFile, {files}, want = "cc.FileUtils:getStringFromFile has wrong number of arguments: 0, was expecting 1\n"},
    {files.getStringFromFile, {files, 5}, want = "cc.FileUtils:getStringFromFile has wrong number of arguments: 1, was expecting 1\n"},
    {files.getDataFromFile, {files, {}}, want = "cc.FileUtils:getDataFromFile has wrong number of arguments: 1, was expecting 1\n"},
}, function(case) return failure(case[1], unpack(case[2])) end)

-- ---- saved settings ----
local settings = cc.UserDefault:getInstance()
check.eq(tolua.type(settings), "cc.UserDefault", "getInstance")
settings:setIntegerForKey("manual_resources", 7)
check.eq(cc.UserDefault:getInstance():getIntegerForKey("manual_resources"), 7, "the one instance")
check.eq(failure(cc.UserDefault.getInstance, cc.UserDefault, 1),
    "cc.UserDefault:getInstance has wrong number of arguments: 1, was expecting 0\n", "getInstance count error")

-- ---- application ----
local app = cc.Application:getInstance()
check.eq({app:isIOS64bit(), app:is64BitIOSDevice()}, {true, true}, "both queries answer true here")
check.eq(failure(app.isIOS64bit, app, 1), "cc.Application:isIOS64bit has wrong number of arguments: 1, was expecting 0 \n",
    "isIOS64bit count error")

-- ---- console ----
local console = director:getConsole()
local t0 = cc.utils:gettime()
console:wait(0)
console:wait(-3)
check.truthy(cc.utils:gettime() - t0 < 0.5, "wait with 0 or less returns at once")
check.eq(select("#", console:wait("x")), 0, "wait of a non-number: no results")
check.cases("console errors", {
    {console.wait, {console}, want = "cc.Console:wait has wrong number of arguments: 0, was expecting 1"},
    {console.send, {console, 1}, want = "cc.Console:send has wrong number of arguments: 1, was expecting 2"},
    {console.addCommand, {console, {}}, want = "cc.Console:addCommand has wrong number of arguments: 1, was expecting 2"},
}, function(case) return failure(case[1], unpack(case[2])) end)
check.truthy(rawequal(console:addCommand(5, print), console), "a command that is not a table: the console returned")

-- A predicate that empties the cache while it is asked: the remaining
-- candidates are skipped, nothing freed is touched (asan watches).
for i = 4, 6 do
    cc.Sprite:create(host.png("idle" .. i .. ".png", 2, 2, 10 * i, 0, 0, 255))
end
host.drain()
local emptyFrom = cc.utils:gettime()
while cc.utils:gettime() - emptyFrom < 1.2 do host.tick(1) end
local askedWhileEmptying = 0
cache:removeLongTimeUnusedTexturesWithCallback(function()
    askedWhileEmptying = askedWhileEmptying + 1
    cache:removeAllTextures()
    return true
end, 0, 0)
check.eq(askedWhileEmptying, 1, "asked once: the other candidates left the cache")
