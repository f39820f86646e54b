-- The "ccs" skin, scene components, UI-file reader, scene reader and timeline
-- cache: what scripts read back, the forms picked by count and type with their
-- texts, UI files and a scene file in both attach modes, skins without bone or
-- armature, and singletons kept past destroyInstance.
local check = require "check"

local failure = check.failure

local function invalid(class, fname)
    return "invalid arguments in function 'lua_tessera_studio_" .. class .. "_" .. fname .. "'"
end

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)
local files = cc.FileUtils:getInstance()
files:addSearchPath(host.fixture("scenereader"))
files:addSearchPath(host.fixture("studio"))

local function functionCount(class)
    local n = 0
    for key, value in pairs(class) do
        if type(key) == "string" and type(value) == "function" and not key:find("^[_.]") then n = n + 1 end
    end
    return n
end
check.cases("functions per class", {
    {"Skin", want = 8}, {"ComAttribute", want = 11}, {"ComAudio", want = 30}, {"ComController", want = 3},
    {"ComRender", want = 4}, {"GUIReader", want = 7}, {"SceneReader", want = 7}, {"ActionTimelineCache", want = 13},
}, function(case) return functionCount(ccs[case[1]]) end)
check.eq({ccs.ComAudio["end"], ccs.SceneReader.retain, ccs.ActionTimelineCache.retain, ccs.Skin.setSpriteFrame ~= nil},
    {nil, nil, nil, true}, "no function named end; the singletons are no Ref; a skin is a sprite")

-- Forms and texts.
local audio = ccs.ComAudio:create()
local attributes = ccs.ComAttribute:create()
check.cases("forms by count and type", {
    {{ccs.Skin.create, ccs.Skin, "a.png", "b"}, want = "ccs.Skin:create has wrong number of arguments: 2, was expecting 0"},
    {{ccs.Skin.create, ccs.Skin, {}}, want = "ccs.Skin:create has wrong number of arguments: 1, was expecting 0"},
    {{ccs.Skin.new, ccs.Skin, 1}, want = "ccs.Skin:Skin has wrong number of arguments: 1, was expecting 0 \n"},
    {{ccs.ComController.new, ccs.ComController, 1},
        want = "ccs.ComController:ComController has wrong number of arguments: 1, was expecting 0 \n"},
    {{audio.stopBackgroundMusic, audio, 1},
        want = "ccs.ComAudio:stopBackgroundMusic has wrong number of arguments: 1, was expecting 1 \n"},
    {{audio.endToLua, audio, 1}, want = "ccs.ComAudio:end has wrong number of arguments: 1, was expecting 0 \n"},
    {{audio.playEffect, audio, "a", true, 1}, want = "ccs.ComAudio:playEffect has wrong number of arguments: 3, was expecting 0 \n"},
    {{ccs.ComRender.create, ccs.ComRender, cc.Node:create()},
        want = "ccs.ComRender:create has wrong number of arguments: 1, was expecting 0"},
    {{attributes.getInt, attributes}, want = "ccs.ComAttribute:getInt has wrong number of arguments: 0, was expecting 1 \n"},
    {{attributes.getInt, attributes, "hp", "x"}, want = invalid("ComAttribute", "getInt")},
    {{ccs.Skin:create().setBone, ccs.Skin:create(), cc.Node:create()}, want = invalid("Skin", "setBone")},
    {{ccs.SceneReader.createNodeWithSceneFile, ccs.SceneReader:getInstance()},
        want = "ccs.SceneReader:createNodeWithSceneFile has wrong number of arguments: 0, was expecting 1 \n"},
    {{ccs.SceneReader.getInstance, ccs.SceneReader, 1},
        want = "ccs.SceneReader:getInstance has wrong number of arguments: 1, was expecting 0\n "},
    {{ccs.ActionTimelineCache.getInstance, ccs.ActionTimelineCache, 1},
        want = "ccs.ActionTimelineCache:getInstance has wrong number of arguments: 1, was expecting 0\n "},
}, function(case) return failure(unpack(case[1])) end)

-- Components.
attributes:setInt("n", 3):setFloat("f", 1.5):setBool("b", true):setString("s", "text")
check.eq({attributes:getInt("n"), attributes:getFloat("f"), attributes:getBool("b"), attributes:getString("s"),
    attributes:getInt("none"), attributes:getFloat("none"), attributes:getBool("none"), attributes:getString("none"),
    attributes:getInt("none", 7), attributes:getString("none", "dflt")},
    {3, 1.5, true, "text", 0, 0, false, "", 7, "dflt"}, "attributes and their defaults")
check.eq({tolua.type(ccs.ComAttribute:createInstance()), tolua.type(ccs.ComAudio:createInstance()),
    tolua.type(ccs.ComController:createInstance()), tolua.type(ccs.ComRender:createInstance()),
    tolua.type(ccs.ComController:new())}, {"ccs.ComAttribute", "ccs.ComAudio", "ccs.ComController", "ccs.ComRender",
    "ccs.ComController"}, "createInstance gives the dynamic class")
audio:setFile("tone.wav"):setLoop(true)
check.eq({audio:getFile(), audio:isLoop(), type(audio:playEffect()), audio:endToLua() == audio}, {"tone.wav", true,
    "number", true}, "audio's file, loop, effect id, end")
local render = ccs.ComRender:create(nil, "look")
check.eq({tolua.type(render), render:getName()}, {"ccs.ComRender", "look"}, "a render component of a null node")

-- The UI-file reader.
local gui = ccs.GUIReader:getInstance()
local json = gui:widgetFromJsonFile("ui_v1600.json")
local compact = gui:widgetFromBinaryFile("ui_v1600.csb")
check.eq({tolua.type(gui), gui == ccs.GUIReader:getInstance(), tolua.type(json), #json:getChildren() > 0,
    tolua.type(compact), gui:widgetFromJsonFile("none.json"), gui:getVersionInteger("1.6.0.0"),
    gui:getVersionInteger("1.6")}, {"ccs.GUIReader", true, "ccui.Layout", true, "ccui.Layout", nil, 1600, 0},
    "UI files, JSON and compact, typed by their root widget; versions as numbers")
gui:setFilePath("ui/")
check.eq(gui:getFilePath(), "ui/", "the file path")
check.eq(failure(gui.getVersionInteger, gui, {}), invalid("GUIReader", "getVersionInteger"), "a table is no text")

-- The scene reader: both attach modes, the version, a target scripts cannot set.
local reader = ccs.SceneReader:getInstance()
check.eq({tolua.type(reader), ccs.SceneReader:sceneReaderVersion(), reader == ccs.SceneReader:getInstance()},
    {"ccs.SceneReader", "1.0.0.0", true}, "the reader")
reader:setTarget(function() error("never called") end)
local loaded = {}
for _, mode in ipairs({0, 1}) do
    -- Mode 0 by the file name alone.
    local root = mode == 0 and reader:createNodeWithSceneFile("scene.json") or reader:createNodeWithSceneFile("scene.json", mode)
    scene:addChild(root)
    local hero = reader:getNodeByTag(10)
    loaded[#loaded + 1] = {tolua.type(root), tolua.type(hero), hero:getComponent("look") ~= nil,
        tolua.type(hero:getComponent("CCComAttribute")), hero:getComponent("CCComAttribute"):getInt("hp"),
        reader:getAttachComponentType()}
    host.tick(1)
    scene:removeChild(root)
end
check.eq(loaded, {{"cc.Node", "cc.Node", true, "ccs.ComAttribute", 12, 0}, {"cc.Node", "cc.Sprite", false,
    "ccs.ComAttribute", 12, 0}}, "mode 0: the sprite under the object; mode 1: the sprite is the object")
check.eq(tolua.type(reader:createNodeWithSceneFile("scene.json", 7)), "cc.Node", "an attach type outside the list")

-- The timeline cache.
local cache = ccs.ActionTimelineCache:getInstance()
check.eq({tolua.type(cache), cache == ccs.ActionTimelineCache:getInstance(), cache:init() == cache,
    tolua.type(cache:createActionWithFlatBuffersFile("timeline.csb")),
    tolua.type(ccs.ActionTimelineCache:createAction("timeline.csb")), ccs.ActionTimelineCache:createAction("x.txt")},
    {"ccs.ActionTimelineCache", true, true, "ccs.ActionTimeline", "ccs.ActionTimeline", nil},
    "the cache: one value while referenced, init changes nothing, actions from files")

-- Skins: a bone that goes leaves a plain sprite.
local skin = ccs.Skin:create("box.png")
scene:addChild(skin)
check.eq({tolua.type(skin), skin:getDisplayName(), tolua.type(ccs.Skin:create()), #skin:getNodeToWorldTransformAR()},
    {"ccs.Skin", "box.png", "ccs.Skin", 16}, "skins by file and without")
do
    local armatureBone = ccs.Bone:create("b")
    skin:setBone(armatureBone)
    check.eq(skin:getBone() == armatureBone, true, "the bone set")
end
host.drain()
collectgarbage()
skin:updateArmatureTransform()
host.tick(2)
check.eq({skin:getBone(), #skin:getNodeToWorldTransformAR()}, {nil, 16}, "a gone bone reads nil; the skin still draws")

-- Singletons kept past destroyInstance: refused, never followed.
local keptReader, keptCache = ccs.SceneReader:getInstance(), ccs.ActionTimelineCache:getInstance()
local keptGui = ccs.GUIReader:getInstance()
ccs.SceneReader:destroyInstance()
ccs.ActionTimelineCache:destroyInstance()
ccs.GUIReader:destroyInstance()
check.cases("gone singletons", {
    {{keptReader.getNodeByTag, keptReader, 10}, want = "invalid 'cobj' in function 'lua_tessera_studio_SceneReader_getNodeByTag'"},
    {{keptReader.setTarget, keptReader, 1}, want = "invalid 'cobj' in function 'lua_tessera_studio_SceneReader_setTarget'"},
    {{keptGui.getFilePath, keptGui}, want = "invalid 'cobj' in function 'lua_tessera_studio_GUIReader_getFilePath'"},
    {{keptCache.purge, keptCache}, want = "invalid 'cobj' in function 'lua_tessera_studio_ActionTimelineCache_purge'"},
    {{keptCache.createActionFromJson, keptCache, "a.json"},
        want = "invalid 'cobj' in function 'lua_tessera_studio_ActionTimelineCache_createActionFromJson'"},
}, function(case) return failure(unpack(case[1])) end)

-- Odd arguments to every function of objects from new, create, files and the singletons, then to
-- the stale singletons.
local holder = cc.Node:create()
scene:addChild(holder)
local function sweepObjects()
    local root = ccs.SceneReader:getInstance():createNodeWithSceneFile("scene.json")
    holder:addChild(root)
    local hero = root:getChildByTag(10)
    return {
        {ccs.Skin, ccs.Skin:new()}, {ccs.Skin, ccs.Skin:create("box.png")}, {ccs.Skin, ccs.Skin:create()},
        {ccs.ComAttribute, ccs.ComAttribute:create()}, {ccs.ComAttribute, hero:getComponent("CCComAttribute")},
        {ccs.ComAudio, ccs.ComAudio:create()}, {ccs.ComController, ccs.ComController:new()},
        {ccs.ComController, hero:getComponent("CCComController")},
        {ccs.ComRender, ccs.ComRender:create()}, {ccs.ComRender, hero:getComponent("look")},
        {ccs.SceneReader, ccs.SceneReader:getInstance()}, {ccs.ActionTimelineCache, ccs.ActionTimelineCache:getInstance()},
        {ccs.GUIReader, ccs.GUIReader:getInstance()},
        {ccs.SceneReader, keptReader}, {ccs.ActionTimelineCache, keptCache}, {ccs.GUIReader, keptGui},
    }
end
local odd = {nil, -1, "", {}, 2 ^ 31 - 1, 0 / 0, cc.Node:create()}
odd[7]:retain()
local calls = check.sweep(sweepObjects(), odd, 3, {new = true, destroyInstance = true}, function() host.tick(1) end)
odd[7]:release()
holder:removeFromParent()
ccs.SceneReader:destroyInstance()
ccs.ActionTimelineCache:destroyInstance()
ccs.GUIReader:destroyInstance()
host.drain()
host.tick(2)
check.truthy(calls > 2000, "odd arguments were tried (" .. calls .. " calls)")
scene:removeAllChildren()
host.tick(2)
