-- "cc.TextureCache": a cache of the script's own and the Director's.
local check = require "check"

local failure = check.failure

local TILES = "view/data/tiles.png"
local cache = cc.TextureCache:new()
check.eq(tolua.type(cache), "cc.TextureCache", "new makes a cache")
check.truthy(not rawequal(cache, cc.Director:getInstance():getTextureCache()), "of its own, not the Director's")
check.eq(cache:getCachedTextureKeys(), {}, "an empty cache has no keys")
check.eq(cache:getTextureForKey("nothing"), nil, "no texture under a key it does not hold")
check.eq({cache:getCachedTextureMemSize(), cache:getCachedFontTextureMemSize()}, {0, 0}, "nothing held")
check.eq(type(cache:getDescription()), "string", "description")

-- Files and keys.
local texture = cache:addImage(TILES)
check.eq(tolua.type(texture), "cc.Texture2D", "addImage with a file name loads it")
check.truthy(rawequal(cache:addImage(TILES), texture), "the same file gives the cached texture")
local keys = cache:getCachedTextureKeys()
check.eq(#keys, 1, "one key")
check.truthy(keys[1]:find("tiles.png", 1, true), "the key is the file's full path: " .. keys[1])
check.eq(cache:getTextureFilePath(texture), keys[1], "getTextureFilePath gives the key")
check.eq(cache:getTextureFilePath(cc.Texture2D:new()), "", "a texture the cache does not hold: empty")
check.truthy(rawequal(cache:getTextureForKey(keys[1]), texture), "getTextureForKey")
check.eq(cache:checkFullPath(TILES), keys[1], "checkFullPath resolves the name")
-- 16 x 16 RGBA: 1 KiB, in megabytes.
check.eq(cache:getCachedTextureMemSize(), 1024 / 1048576, "memory in megabytes")
check.truthy(cache:getCachedTextureInfo():find("tiles.png", 1, true), "the text report lists it")
check.eq(type(cache:getCachedFontTextureInfo()), "string", "font report")
check.eq(cache:reloadTexture(TILES), true, "reloadTexture of a cached file")
check.eq(cache:reloadTexture("view/data/missing.png"), false, "of a missing file")
check.eq(cache:addImage("view/data/missing.png"), nil, "a file that cannot be loaded gives nil")
local missing = host.capture(function() check.eq(cache:get404Texture(), nil, "no placeholder image in the bundle: nil") end)
check.truthy(missing:find("res/img/placeholder.png", 1, true), "the placeholder's file name: " .. missing)

-- Renaming and removing.
cache:renameTextureWithKey(keys[1], "view/data/tiles.png")
cache:removeTextureForKey("not a key")
check.eq(#cache:getCachedTextureKeys(), 1, "removing a key the cache does not hold changes nothing")
cache:removeTexture(texture)
cache:removeTexture(nil)
check.eq(cache:getCachedTextureKeys(), {}, "removeTexture")
local again = cache:addImage(TILES)
cache:removeTextureForKey(cache:getCachedTextureKeys()[1])
check.eq(cache:getCachedTextureKeys(), {}, "removeTextureForKey")
again = cache:addImage(TILES)
check.truthy(rawequal(cache:removeAllTextures(), cache), "removeAllTextures returns the cache")
check.eq(cache:getCachedTextureKeys(), {}, "emptied")

-- Purges: the counts and the defaults passed.
cache:addImage(TILES)
check.eq(cache:removeUnusedTextures(), 1, "a texture only the cache holds is unused")
cache:addImage(TILES)
check.eq({cache:removeLongTimeUnusedTextures(), cache:removeLongTimeUnusedTextures(1), cache:removeLongTimeUnusedTextures(1, -1)},
    {0, 0, 1}, "long-time unused: 600 s by default, then a limit and an age")

-- Asynchronous requests and the loader threads.
check.truthy(rawequal(cache:unbindImageAsync("nothing"), cache), "unbindImageAsync")
check.truthy(rawequal(cache:unbindAllImageAsync(), cache), "unbindAllImageAsync")
check.truthy(rawequal(cache:waitForQuit(), cache), "waitForQuit")

-- The alpha-file suffix is one setting of the class.
local suffix = cc.TextureCache:getETC1AlphaFileSuffix()
check.truthy(rawequal(cc.TextureCache:setETC1AlphaFileSuffix("@a"), cc.TextureCache), "set on the class table")
check.eq(cc.TextureCache:getETC1AlphaFileSuffix(), "@a", "read back")
cc.TextureCache:setETC1AlphaFileSuffix(suffix)

check.cases("cache errors", {
    {cache.addImage, {cache}, want = "cc.TextureCache:addImage has wrong number of arguments: 0, was expecting 1 \n"},
    {cache.addImage, {cache, texture}, want = "cc.TextureCache:addImage has wrong number of arguments: 1, was expecting 1 \n"},
    {cache.addImage, {cache, TILES, "key", 3}, want = "cc.TextureCache:addImage has wrong number of arguments: 3, was expecting 1 \n"},
    {cache.removeUnusedTextures, {cache, {}}, want = "invalid arguments in function 'lua_tessera_TextureCache_removeUnusedTextures'"},
    {cache.removeLongTimeUnusedTextures, {cache, 1, 2, 3}, want = "cc.TextureCache:removeLongTimeUnusedTextures has wrong number of arguments: 3, was expecting 0 \n"},
    {cache.renameTextureWithKey, {cache, "a"}, want = "cc.TextureCache:renameTextureWithKey has wrong number of arguments: 1, was expecting 2 \n"},
    {cache.getTextureFilePath, {cache, cache}, want = "invalid arguments in function 'lua_tessera_TextureCache_getTextureFilePath'"},
    {cc.TextureCache.new, {cc.TextureCache, 1}, want = "cc.TextureCache:TextureCache has wrong number of arguments: 1, was expecting 0 \n"},
    {cc.TextureCache.setETC1AlphaFileSuffix, {cc.TextureCache}, want = "cc.TextureCache:setETC1AlphaFileSuffix has wrong number of arguments: 0, was expecting 1\n "},
}, function(case) return failure(case[1], unpack(case[2])) end)

-- The Director's cache answers the same functions.
local shared = cc.Director:getInstance():getTextureCache()
check.eq(tolua.type(shared), "cc.TextureCache", "the Director's cache")
check.truthy(rawequal(shared:addImage(TILES), shared:getTextureForKey(shared:checkFullPath(TILES))), "shared keys")
