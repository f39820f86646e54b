-- cc.CSLoader: createNode's node function (the nodes it gets, when, and what
-- becomes of the function), createTimeline's forms, the loader a script makes
-- or shares, and the generated rows' forms and texts.
local check = require "check"

local failure = check.failure

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)
local files = cc.FileUtils:getInstance()
local searchPaths = files:getSearchPaths()
files:addSearchPath(host.fixture("studio"))
local TREE, WIDGETS = host.built("tree.csb"), host.built("widget_classes.csb")

-- Every node below the root, each under its own class, once it is in the tree, before createNode returns.
local seen = {}
local root = cc.CSLoader:createNode(WIDGETS, function(node)
    seen[#seen + 1] = {tolua.type(node), node:getName(), node:getParent() ~= nil}
end)
check.eq(seen, {{"ccui.Button", "button", true}, {"ccui.CheckBox", "checkBox", true},
    {"ccui.ImageView", "imageView", true}, {"ccui.LoadingBar", "loadingBar", true}, {"ccui.Slider", "slider", true}},
    "the widgets, in the file's order")
check.eq({tolua.type(root), root:getChildrenCount()}, {"cc.Node", 5}, "the root is not passed")

local order, given = {}, {}
local tree = cc.CSLoader:createNode(TREE, function(node)
    order[#order + 1] = node:getName()
    given[node:getName()] = node
end)
table.sort(order)
check.eq(order, {"first", "grandchild-1", "grandchild-2", "second", "third"}, "nested nodes too")
check.truthy(rawequal(given.second, tree:getChildByName("second"))
    and rawequal(given["grandchild-2"], tree:getChildByName("second"):getChildByName("grandchild-2")),
    "the values passed are the nodes of the tree")

-- The function lives as long as the root; with no root it goes at once.
host.drain()
local base = host.live()
local calls = 0
local function counting() calls = calls + 1 end
local kept = cc.CSLoader:createNode(TREE, counting)
kept:retain()
check.eq(host.live(), base + 1, "the function is kept with the root")
check.eq(tolua.type(cc.CSLoader:createNode(TREE)), "cc.Node", "a file only")
check.eq(calls, 5, "calls no function")
kept:release()
host.drain()
check.eq(host.live(), base, "and goes with the root")
check.cases("no root: nil, nothing called, the function gone", {
    {host.fixture("studio/ui_sample.json"), want = {0, 0}},
    {host.fixture("studio/tree.csd"), want = {0, 0}},
    {"missing.csb", want = {0, 0}},
    {host.fixture("studio/ui_sample.csb"), want = {0, 0}},
}, function(case)
    local before = calls
    local log = host.capture(function() check.eq(cc.CSLoader:createNode(case[1], counting), nil, case[1]) end)
    return {calls - before, host.live() - base}
end)
check.eq({tolua.type(cc.CSLoader:createNode(TREE, 5)), host.live() - base}, {"cc.Node", 0}, "a value that is no function")

-- What a function may do to the load: move the nodes, load again, drop the shared loader.
local emptied = cc.CSLoader:createNode(TREE, function(node) node:removeFromParent() end)
check.eq(emptied:getChildrenCount(), 0, "nodes taken out as they come")
local inner = {}
local outer = cc.CSLoader:createNode(TREE, function(node)
    if node:getName() == "first" then inner[#inner + 1] = cc.CSLoader:createNode(WIDGETS, counting) end
end)
check.eq({outer:getChildrenCount(), inner[1] and inner[1]:getChildrenCount()}, {3, 5}, "a load inside a load")
local shared = cc.CSLoader:getInstance()
local dropped = cc.CSLoader:createNode(TREE, function() cc.CSLoader:destroyInstance() end)
check.eq({dropped:getChildrenCount(), shared:getJsonPath()}, {3, ""}, "the loader is kept to the end of the load")
host.tick(1)
check.eq(failure(shared.getJsonPath, shared), "invalid 'cobj' in function 'lua_tessera_csloader_CSLoader_getJsonPath'",
    "and destroyed afterwards")
host.drain()
check.eq(host.live(), base, "functions of the roots above gone with them")

-- createTimeline: one string; any other value returns nothing.
check.cases("createTimeline", {
    {function() return select("#", cc.CSLoader:createTimeline(5)) end, want = 0},
    {function() return select("#", cc.CSLoader:createTimeline({})) end, want = 0},
    {function() return cc.CSLoader:createTimeline("tree.png") end, want = nil},
    {function() return failure(cc.CSLoader.createTimeline, cc.CSLoader) end,
        want = "cc.CSLoader:createTimeline has wrong number of arguments: 0, was expecting 1\n "},
    {function() return failure(cc.CSLoader.createTimeline, cc.CSLoader, TREE, 1) end,
        want = "cc.CSLoader:createTimeline has wrong number of arguments: 2, was expecting 1\n "},
}, function(case) return case[1]() end)
-- The timeline cache refuses a scene file without animation (tree.csb has none).
check.eq({tolua.type(cc.CSLoader:createTimeline(host.fixture("studio/timeline.csb"))), cc.CSLoader:createTimeline(TREE)},
    {"ccs.ActionTimeline", nil}, "a scene file's timeline; none for a file without animation")

-- createNode's and the generated rows' texts.
local own = cc.CSLoader:new()
check.cases("texts", {
    {{cc.CSLoader.createNode, cc.CSLoader}, want = "cc.CSLoader:createNode has wrong number of arguments: 0, was expecting 1"},
    {{cc.CSLoader.createNode, cc.CSLoader, {}, counting},
        want = "cc.CSLoader:createNode has wrong number of arguments: 2, was expecting 1"},
    {{cc.CSLoader.createNode, cc.CSLoader, TREE, counting, 1},
        want = "cc.CSLoader:createNode has wrong number of arguments: 3, was expecting 1"},
    {{cc.CSLoader.createNodeWithVisibleSize, cc.CSLoader},
        want = "cc.CSLoader:createNodeWithVisibleSize has wrong number of arguments: 0, was expecting 1"},
    {{cc.CSLoader.new, cc.CSLoader, 1}, want = "cc.CSLoader:CSLoader has wrong number of arguments: 1, was expecting 0 \n"},
    {{cc.CSLoader.getInstance, cc.CSLoader, 1},
        want = "cc.CSLoader:getInstance has wrong number of arguments: 1, was expecting 0\n "},
    {{own.bindCallback, own, "tap", "Click", nil, scene},
        want = "invalid arguments in function 'lua_tessera_csloader_CSLoader_bindCallback'"},
    {function() return failure(own.bindCallback, own, "tap", "Click", ccui.Button:create(), nil) end,
        want = "invalid arguments in function 'lua_tessera_csloader_CSLoader_bindCallback'"},
}, function(case)
    if type(case[1]) == "function" then return case[1]() end
    return failure(unpack(case[1]))
end)
local log = host.capture(function()
    check.eq(own:bindCallback("tap", "Click", ccui.Button:create(), scene), false, "a handler that has no callbacks")
end)
check.truthy(log:find("callBackName tap cannot be found", 1, true), "says so: " .. log)

-- createNodeWithVisibleSize never calls its second value.
local sizedCalls = 0
local sized = cc.CSLoader:createNodeWithVisibleSize(TREE, function() sizedCalls = sizedCalls + 1 end)
check.eq({sized:getContentSize(), sized:getChildrenCount(), sizedCalls}, {{width = 960, height = 640}, 3, 0},
    "the visible size; no call")

-- Loaders: the script's own goes with its value, the shared one never; the path and flag round-trip.
check.truthy(rawequal(own:setJsonPath("ui/hero/"):setRecordJsonPath(false), own), "setters chain")
check.eq({own:getJsonPath(), own:isRecordJsonPath(), cc.CSLoader:getInstance():isRecordJsonPath()},
    {"ui/hero/", false, true}, "an own loader's path and flag")
check.eq(tolua.type(own:createNodeWithFlatBuffersFile(TREE)), "cc.Node", "an own loader loads")
-- JSON node files: the folder is recorded while the flag is set.
local json = cc.CSLoader:new()
check.eq({tolua.type(json:init():createNodeFromJson("nodes/plain.json")), json:getJsonPath()}, {"cc.Sprite", "nodes/"},
    "a JSON node file and its folder")
check.eq({tolua.type(json:setRecordJsonPath(false):createNodeFromJson("nodes/plain.json")), json:getJsonPath()},
    {"cc.Sprite", ""}, "not recorded")
check.eq({tolua.type(json:loadNodeWithFile("nodes/plain.json")),
    tolua.type(json:loadNodeWithContent('{"nodeTree": {"classname": "Node", "options": {"name": "n"}}}')),
    json:loadNodeWithContent("{"), tolua.type(cc.CSLoader:createNode("nodes/plain.json"))},
    {"cc.Sprite", "cc.Node", nil, "cc.Sprite"}, "by file, by content, broken content; createNode by extension")
own = nil
collectgarbage()
collectgarbage()
cc.CSLoader:getInstance():setJsonPath("shared/")
local sharedValue = cc.CSLoader:getInstance()
check.truthy(rawequal(sharedValue, cc.CSLoader:getInstance()), "getInstance twice is one value")
sharedValue = nil
collectgarbage()
collectgarbage()
check.eq(cc.CSLoader:getInstance():getJsonPath(), "shared/", "collecting its value leaves the shared loader")
local before = cc.CSLoader:getInstance()
cc.CSLoader:destroyInstance()
check.eq(failure(before.setRecordJsonPath, before, true),
    "invalid 'cobj' in function 'lua_tessera_csloader_CSLoader_setRecordJsonPath'", "a value kept past destroyInstance")
check.eq(cc.CSLoader:getInstance():getJsonPath(), "", "a new shared loader")
scene:removeAllChildren()
host.tick(1)
-- The widgets' sheet and the search path are not left to the scripts that run later.
cc.SpriteFrameCache:getInstance():removeSpriteFramesFromFile("sheet.plist")
files:setSearchPaths(searchPaths)
