-- "cc.FileUtils": values, the groups and their arity errors, the asynchronous forms (the
-- work is done, the script function never called), the counted data parse, lists that
-- cannot be nil, the mapping functions, slim search paths and a stale singleton.
local check = require "check"

local failure = check.failure

-- Runs the Director's scheduler until done() or about a second.
local function pump(done)
    for _ = 1, 500 do
        host.update(0)
        if done() then return true end
        host.sleep(2)
    end
    return false
end

local fu = cc.FileUtils:getInstance()
check.eq(tolua.type(fu), "cc.FileUtils", "the singleton, as cc.FileUtils")
check.truthy(rawequal(fu, cc.FileUtils:getInstance()), "one userdata")
local w = fu:getWritablePath()
check.eq(w:sub(-1), "/", "the writable path ends with a slash")

-- Lookups and the caches.
check.eq(fu:getFullPathInCache("aes_test.lua"), "", "never looked up: not in the cache")
local found = fu:fullPathForFilename("aes_test.lua")
check.truthy(found:find("/aes_test.lua", 1, true), "a file under a search path: " .. found)
check.eq(fu:getFullPathInCache("aes_test.lua"), found, "now in the cache")
check.eq(fu:fullPathForFilename("b36-no-such-file"), "", "a missing file")
check.eq(fu:getRawPathInRepoCache("/x/y"), "/x/y", "no mapped lookup produced the path")
check.eq(fu:addFilenameLookup("b36same", "b36same"), fu, "addFilenameLookup returns its receiver")
check.eq(fu:isInLookupDictionary("b36same"), true, "a name looked up as itself is in the dictionary")
check.eq(fu:setFilenameLookupDictionary({b36old = "b36new"}), fu, "setFilenameLookupDictionary")
check.eq({fu:getNewFilename("b36old"), fu:isInLookupDictionary("b36same")}, {"b36new", false}, "the new dictionary")
fu:purgeCachedEntries()
check.eq(fu:getFullPathInCache("aes_test.lua"), "", "purged")

check.cases("names", {
    {function() return fu:getFileExtension("dir.d/A.PNG") end, want = ".png"},
    {function() return fu:getFileExtension("noext") end, want = ""},
    {function() return fu:getFileBasename("a/b\\c.txt") end, want = "c.txt"},
    {function() return fu:getSuitableFOpen("/tmp/x y") end, want = "/tmp/x y"},
    {function() return {fu:isAbsolutePath("/x"), fu:isAbsolutePath("x")} end, want = {true, false}},
}, function(case) return case[1]() end)
fu:setPopupNotify(false)
check.eq(fu:isPopupNotify(), false, "popup notification off")
fu:setPopupNotify(true)

-- Reading, writing, renaming, folders (the short forms run at once).
local text = w .. "b36.txt"
check.eq(fu:writeStringToFile("hello", text), true, "writeStringToFile")
check.eq({fu:getStringFromFile(text), fu:isFileExist(text), fu:getFileSize(text)}, {"hello", true, 5}, "read back")
check.eq(fu:renameFile(w, "b36.txt", "b36b.txt"), true, "renameFile in a folder (three strings)")
check.eq(fu:renameFile(w .. "b36b.txt", text), true, "renameFile with full paths")
check.eq(fu:createDirectory(w .. "b36dir"), true, "createDirectory")
check.eq(fu:isDirectoryExist(w .. "b36dir"), true, "isDirectoryExist")
fu:writeStringToFile("x", w .. "b36dir/inner.txt")
local listed = fu:listFiles(w .. "b36dir")
table.sort(listed)
check.eq(listed, {w .. "b36dir/../", w .. "b36dir/./", w .. "b36dir/inner.txt"}, "listFiles")
check.eq(fu:listFiles(w .. "b36-none"), {}, "listFiles of a missing folder")

-- Property lists.
check.eq(fu:writeToFile({a = 1, b = "two"}, w .. "b36.plist"), true, "writeToFile")
check.eq(fu:getValueMapFromFile(w .. "b36.plist"), {a = 1, b = "two"}, "getValueMapFromFile")
check.eq(fu:writeValueMapToFile({c = true}, w .. "b36m.plist"), true, "writeValueMapToFile")
check.eq(fu:writeValueVectorToFile({1, "x"}, w .. "b36v.plist"), true, "writeValueVectorToFile")
check.eq(fu:getValueVectorFromFile(w .. "b36v.plist"), {1, "x"}, "getValueVectorFromFile")
local plist = fu:getStringFromFile(w .. "b36.plist")
check.eq(fu:getValueMapFromData(plist, #plist), {a = 1, b = "two"}, "getValueMapFromData over the whole text")
check.eq(fu:getValueMapFromData(plist, 0), {}, "no bytes: an empty map")

check.cases("file errors", {
    -- The count may not pass the string's end (or be negative).
    {function() return failure(fu.getValueMapFromData, fu, plist, #plist + 1) end,
        want = "invalid arguments in function 'lua_tessera_FileUtils_getValueMapFromData'"},
    {function() return failure(fu.getValueMapFromData, fu, "ab", 1000000) end,
        want = "invalid arguments in function 'lua_tessera_FileUtils_getValueMapFromData'"},
    {function() return failure(fu.getValueMapFromData, fu, plist, -1) end,
        want = "invalid arguments in function 'lua_tessera_FileUtils_getValueMapFromData'"},
    -- Lists: nil is refused where one is written or read.
    {function() return failure(fu.listFilesRecursively, fu, w, {}) end,
        want = "invalid arguments in function 'lua_tessera_FileUtils_listFilesRecursively'"},
    {function() return failure(fu.listFilesRecursively, fu, w, nil) end,
        want = "invalid arguments in function 'lua_tessera_FileUtils_listFilesRecursively'"},
    {function() return failure(fu.listFilesRecursively, fu, w) end,
        want = "cc.FileUtils:listFilesRecursively has wrong number of arguments: 1, was expecting 2 \n"},
    {function() return failure(fu.writeToFile, fu, nil, w .. "b36n.plist") end,
        want = "invalid arguments in function 'lua_tessera_FileUtils_writeToFile'"},
    {function() return failure(fu.writeValueVectorToFile, fu, nil, w .. "b36n.plist") end,
        want = "cc.FileUtils:writeValueVectorToFile has wrong number of arguments: 2, was expecting 2 \n"},
    {function() return failure(fu.writeValueMapToFile, fu, nil, w .. "b36n.plist", print) end,
        want = "cc.FileUtils:writeValueMapToFile has wrong number of arguments: 3, was expecting 2 \n"},
    {function() return failure(fu.setSearchPaths, fu, nil) end,
        want = "invalid arguments in function 'lua_tessera_FileUtils_setSearchPaths'"},
    {function() return failure(fu.setFilenameLookupDictionary, fu, nil) end,
        want = "invalid arguments in function 'lua_tessera_FileUtils_setFilenameLookupDictionary'"},
    -- The renamed row and the groups' expected counts.
    {function() return failure(fu.loadFilenameLookup, fu) end,
        want = "cc.FileUtils:loadFilenameLookupDictionaryFromFile has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(fu.loadFilenameLookup, fu, {}) end,
        want = "invalid arguments in function 'lua_tessera_FileUtils_loadFilenameLookupDictionaryFromFile'"},
    -- getStringFromFile is the hand-written form (one name, its own wording).
    {function() return failure(fu.getStringFromFile, fu) end,
        want = "cc.FileUtils:getStringFromFile has wrong number of arguments: 0, was expecting 1\n"},
    {function() return failure(fu.getStringFromFile, fu, text, never) end,
        want = "cc.FileUtils:getStringFromFile has wrong number of arguments: 2, was expecting 1\n"},
    {function() return failure(fu.isFileExist, fu, {}) end,
        want = "cc.FileUtils:isFileExist has wrong number of arguments: 1, was expecting 1 \n"},
    {function() return failure(fu.createDirectory, fu, "a", "b", "c") end,
        want = "cc.FileUtils:createDirectory has wrong number of arguments: 3, was expecting 1 \n"},
    {function() return failure(fu.writeStringToFile, fu, "a") end,
        want = "cc.FileUtils:writeStringToFile has wrong number of arguments: 1, was expecting 2 \n"},
    {function() return failure(fu.renameFile, fu, "a") end,
        want = "cc.FileUtils:renameFile has wrong number of arguments: 1, was expecting 3 \n"},
    {function() return failure(fu.renameFile, fu, {}, "b") end,
        want = "cc.FileUtils:renameFile has wrong number of arguments: 2, was expecting 3 \n"},
    {function() return failure(fu.listFilesAsync, fu, {}, print) end,
        want = "invalid arguments in function 'lua_tessera_FileUtils_listFilesAsync'"},
    {function() return failure(fu.listFilesAsync, fu, w) end,
        want = "cc.FileUtils:listFilesAsync has wrong number of arguments: 1, was expecting 2 \n"},
    {function() return failure(fu.addSearchPath, fu, {}) end,
        want = "invalid arguments in function 'lua_tessera_FileUtils_addSearchPath'"},
    {function() return failure(fu.addSearchPath, fu) end,
        want = "cc.FileUtils:addSearchPath has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(cc.FileUtils.getInstance, cc.FileUtils, 1) end,
        want = "cc.FileUtils:getInstance has wrong number of arguments: 1, was expecting 0\n "},
}, function(case) return case[1]() end)

-- The asynchronous forms: the work is done on the file worker, the script function
-- (which the binding cannot carry) is never called, and the call returns the receiver.
local called = 0
local function never() called = called + 1 end
fu:writeStringToFile("async", w .. "b36x.txt")
local asyncCases = {
    {function() return fu:writeStringToFile("later", w .. "b36w.txt", never) end},
    {function() return fu:writeValueMapToFile({k = 1}, w .. "b36wm.plist", never) end},
    {function() return fu:writeValueVectorToFile({1}, w .. "b36wv.plist", never) end},
    {function() return fu:isFileExist(text, never) end},
    {function() return fu:isDirectoryExist(w, never) end},
    {function() return fu:getFileSize(text, never) end},
    {function() return fu:createDirectory(w .. "b36async", never) end},
    {function() return fu:removeFile(w .. "b36x.txt", never) end},
    -- Two paths and a function: the three-string rename fails on the function.
    {function() return fu:renameFile(w .. "b36dir/inner.txt", w .. "b36dir/moved.txt", never) end},
    {function() return fu:renameFile(w .. "b36dir/", "moved.txt", "again.txt", never) end},
    {function() return fu:listFilesAsync(w, never) end},
    {function() return fu:listFilesRecursivelyAsync(w, never) end},
    {function() return fu:removeDirectory(w .. "b36gone/", never) end},
}
for _, case in ipairs(asyncCases) do case.want = "receiver" end
check.cases("asynchronous forms return their receiver", asyncCases, function(case)
    local result = case[1]()
    return rawequal(result, fu) and "receiver" or tostring(result)
end)
local done = pump(function()
    return fu:isFileExist(w .. "b36dir/again.txt") and not fu:isFileExist(w .. "b36x.txt")
        and fu:getStringFromFile(w .. "b36w.txt") == "later" and fu:isDirectoryExist(w .. "b36async")
end)
check.eq(done, true, "the queued work was done")
pump(function() return false end)
check.eq(called, 0, "no script function was called")

-- The mapping table: a mapped name resolves to its target through the search paths,
-- and the name that produced the path is kept.
host.write("b36map/real.txt", "mapped")
check.eq(fu:addFileMapping("virtual/b36v.txt", "b36map/real.txt"), fu, "addFileMapping returns its receiver")
local mapped = fu:fullPathForFilename("virtual/b36v.txt")
check.truthy(mapped:find("/b36map/real.txt", 1, true), "a mapped name resolves to its target: " .. mapped)
check.eq(fu:getStringFromFile("virtual/b36v.txt"), "mapped", "and reads it")
check.eq(fu:getRawPathInRepoCache(mapped), "virtual/b36v.txt", "the name that produced the path")
check.eq(fu:addPatchFile("b36p.txt", w .. "b36map"), fu, "addPatchFile returns its receiver")
check.eq(fu:loadFileMappingFromFile("b36-missing.mapping"), false, "a missing mapping file")

-- Slim search paths: the lookup list alone changes (the default root stays in it).
host.write("b36only.txt", "scratch")
check.truthy(fu:fullPathForFilename("b36only.txt") ~= "", "a file only under the first search path")
local before = fu:getSearchPaths()
check.eq(fu:setSlimSearchPaths({"b36slim"}), fu, "setSlimSearchPaths")
check.eq(fu:getSearchPaths(), before, "getSearchPaths keeps the previous list")
check.eq(fu:getOriginalSearchPaths(), {"b36slim"}, "getOriginalSearchPaths gives the path as passed")
check.eq(fu:fullPathForFilename("b36only.txt"), "", "a file under a path left out is not found")

-- destroyInstance waits for the queued file work; a userdata kept from before is refused.
for i = 1, 20 do
    fu:writeStringToFile("n" .. i, w .. "b36q" .. i .. ".txt", never)
end
cc.FileUtils:destroyInstance()
check.eq(failure(fu.getWritablePath, fu), "invalid 'cobj' in function 'lua_tessera_FileUtils_getWritablePath'",
    "the destroyed singleton's userdata")
check.eq(failure(fu.isFileExist, fu, text), "invalid 'cobj' in function 'lua_tessera_FileUtils_isFileExist'",
    "the same in a group")
local fresh = cc.FileUtils:getInstance()
check.eq(fresh:getStringFromFile(w .. "b36q20.txt"), "n20", "the writes queued before destroyInstance were done")
pump(function() return false end)
check.eq(called, 0, "still no script function called")
