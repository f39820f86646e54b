-- Every member function of the material, texture-cache, platform, cache,
-- batch, parallax, tile-map and tile-atlas classes, on fresh objects (made by
-- new, from files, and after their maps were released), with nil, a negative
-- number, an empty string, an empty table, a huge number and engine objects of
-- other classes in every position at every count. Whatever each call answers,
-- the engine gets nothing it cannot take (run under the sanitizers).
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:setDirtyDrawEnable(false)
director:runWithScene(scene)
local TILES = "view/data/tiles.png"
local MAP = "view/data/map.tmx"
local texture = director:getTextureCache():addImage(TILES)
texture:retain()

local function released(layer)
    layer:releaseMap()
    return layer
end
local function layerOf(map, name)
    local layer = map:getLayer(name)
    return layer
end

-- Makers by class; each call gives a fresh object.
-- One loaded web view serves every call: each view that loads starts a web process of its
-- own, and a view per call would start hundreds at once beside the other test areas.
local sharedWebView
local function loadedWebView()
    if not sharedWebView then
        sharedWebView = ccexp.WebView:create():loadHTMLString("<p>odd</p>")
        sharedWebView:retain()
    end
    return sharedWebView
end
local makers = {
    ["cc.Material"] = {
        function() return cc.Material:createWithFilename("view/data/shaded.material") end,
        function() return cc.Material:createWithFilename("view/data/notechnique.material") end,
    },
    ["cc.Technique"] = {
        function() return cc.Material:createWithFilename("view/data/shaded.material"):getTechnique() end,
        function() return cc.Technique:create(nil) end,
    },
    ["cc.Pass"] = {
        function() return cc.Material:createWithFilename("view/data/shaded.material"):getTechnique():getPassByIndex(0) end,
        function() return cc.Pass:create(nil) end,
    },
    ["cc.RenderState"] = {function() return cc.Pass:create(nil) end},
    ["cc.TextureCache"] = {function() return cc.TextureCache:new() end},
    ["cc.AnimationCache"] = {function() return cc.AnimationCache:new() end},
    ["cc.SpriteFrameCache"] = {function() return cc.SpriteFrameCache:getInstance() end},
    ["cc.SpriteBatchNode"] = {
        function() return cc.SpriteBatchNode:new() end,
        function() return cc.SpriteBatchNode:create(TILES, 2) end,
    },
    ["cc.ParallaxNode"] = {function() return cc.ParallaxNode:create() end},
    ["cc.ComponentLua"] = {function() return cc.ComponentLua:create("view/data/missing.lua") end},
    ["cc.TMXObjectGroup"] = {
        function() return cc.TMXObjectGroup:new() end,
        function() return cc.TMXTiledMap:create(MAP):getObjectGroup("spawns") end,
    },
    ["cc.TMXLayerInfo"] = {function() return cc.TMXLayerInfo:new() end},
    ["cc.TMXTilesetInfo"] = {function() return cc.TMXTilesetInfo:new() end},
    ["cc.TMXMapInfo"] = {function() return cc.TMXMapInfo:new() end, function() return cc.TMXMapInfo:create(MAP) end},
    ["cc.TMXLayer"] = {
        function() return cc.TMXLayer:new() end,
        function() return layerOf(cc.TMXTiledMap:create(MAP), "ground") end,
        function() return released(layerOf(cc.TMXTiledMap:create(MAP), "top")) end,
    },
    ["cc.TMXTiledMap"] = {function() return cc.TMXTiledMap:new() end, function() return cc.TMXTiledMap:create(MAP) end},
    ["ccexp.TMXLayer"] = {
        function() return ccexp.TMXLayer:new() end,
        function() return layerOf(ccexp.TMXTiledMap:create(MAP), "ground") end,
    },
    ["ccexp.TMXTiledMap"] = {function() return ccexp.TMXTiledMap:create(MAP) end},
    -- The video player and web view: new (not initialised) and created, with a source.
    ["ccexp.VideoPlayer"] = {
        function() return ccexp.VideoPlayer:new() end,
        function() return ccexp.VideoPlayer:create():setFileName("view/data/missing.mp4") end,
    },
    ["ccexp.WebView"] = {
        function() return ccexp.WebView:new() end,
        function() return loadedWebView() end,
    },
    ["cc.TileMapAtlas"] = {
        function() return cc.TileMapAtlas:new() end,
        function() return cc.TileMapAtlas:create(TILES, "view/data/cells.tga", 8, 8) end,
        function() return released(cc.TileMapAtlas:create(TILES, "view/data/cells.tga", 8, 8)) end,
    },
}
-- Nodes are drawn between the calls, then dropped.
local holder = cc.Node:create()
scene:addChild(holder)
local registry = debug.getregistry()
local function isNode(object)
    local mt = getmetatable(object)
    return registry[mt] == "cc.Node" or (registry.tolua_super[mt] or {})["cc.Node"] == true
end

local others = {cc.Node:create(), texture, cc.TMXObjectGroup:new(), cc.TMXTilesetInfo:new()}
for _, o in ipairs(others) do o:retain() end
local values = {nil, -1, "", {}, 1e300, {x = 1e9, y = -1e9, width = -5, height = 1e12}, others[1], others[2], others[3],
    others[4]}

local tried = 0
for luaType, list in pairs(makers) do
    local module, name = luaType:match("^(%w+)%.(%w+)$")
    local class = _G[module][name]
    local functions = {}
    for key, value in pairs(class) do
        if type(key) == "string" and type(value) == "function" and key ~= "new" and not key:find("^[_.]") then
            functions[#functions + 1] = key
        end
    end
    table.sort(functions)
    for _, make in ipairs(list) do
        for _, fname in ipairs(functions) do
            for value = 1, #values + 1 do
                for argc = 0, 4 do
                    local object = make()
                    if object then
                        if isNode(object) and not object:getParent() then holder:addChild(object) end
                        local args = {}
                        for i = 1, argc do args[i] = values[value] end
                        -- Mixed: each position a different value.
                        if value == #values + 1 then
                            for i = 1, argc do args[i] = values[(i * 3) % #values + 1] end
                        end
                        pcall(class[fname], object, unpack(args, 1, argc))
                        tried = tried + 1
                    end
                end
            end
            host.tick(1)
            holder:removeAllChildren()
        end
    end
end
check.truthy(tried > 10000, "members were called with odd arguments (" .. tried .. " calls)")
for _, o in ipairs(others) do o:release() end
if sharedWebView then sharedWebView:release() end
texture:release()
scene:removeAllChildren()
host.tick(1)
