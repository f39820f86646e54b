-- Every function of the node classes bound here, on fresh objects (made with
-- new and with a creator), with odd values in every position at every count:
-- nil, a negative number, the largest int, an empty string, an empty table and
-- the object itself. Conversions fail or pass odd values on; the engine keeps
-- within its storage whatever the result, also when the objects are drawn
-- afterwards. Run under the asan preset this finds reads and writes out of bounds.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)

local image = host.png("sweep.png", 16, 16)
local font = host.boxfont("sweep.ttf")
local texture = cc.AtlasNode:create(image, 8, 8, 4):getTexture()
local function sprite() return cc.Sprite:createWithTexture(texture) end

local makers = {
    AtlasNode = function() return cc.AtlasNode:create(image, 8, 8, 4) end,
    ClippingNode = function() return cc.ClippingNode:create(cc.DrawNode:create()) end,
    ClippingRectangleNode = function() return cc.ClippingRectangleNode:create({width = 10, height = 10}) end,
    DrawNode = function() return cc.DrawNode:create() end,
    Label = function()
        local label = cc.Label:create()
        label:setTTFConfig({fontFilePath = font, fontSize = 16})
        label:setString("Ab 1")
        return label
    end,
    LabelAtlas = function() return cc.LabelAtlas:_create("12", image, 8, 8, 48) end,
    Layer = function() return cc.Layer:create() end,
    LayerColor = function() return cc.LayerColor:create({r = 255, a = 255}, 10, 10) end,
    LayerGradient = function() return cc.LayerGradient:create({r = 255, a = 255}, {b = 255, a = 255}) end,
    LayerRadialGradient = function() return cc.LayerRadialGradient:create({r = 255, a = 255}, {}, 10, {}, 0.5) end,
    LayerMultiplex = function()
        local m = cc.LayerMultiplex:new()
        m:initWithArray({cc.Layer:create(), cc.Layer:create()})
        return m
    end,
    Menu = function()
        local m = cc.Menu:new()
        m:initWithArray({cc.MenuItem:new(), cc.MenuItem:new()})
        return m
    end,
    MenuItem = function() return cc.MenuItem:new() end,
    MenuItemLabel = function()
        local item = cc.MenuItemLabel:new()
        item:initWithLabel(cc.Label:createWithSystemFont("x", "DejaVu Sans", 12), nil)
        return item
    end,
    MenuItemAtlasFont = function()
        local item = cc.MenuItemAtlasFont:new()
        item:initWithString("1", image, 8, 8, 48, nil)
        return item
    end,
    MenuItemFont = function()
        local item = cc.MenuItemFont:new()
        item:initWithString("x", nil)
        return item
    end,
    MenuItemSprite = function()
        local item = cc.MenuItemSprite:new()
        item:initWithNormalSprite(sprite(), sprite(), sprite(), nil)
        return item
    end,
    MenuItemImage = function()
        local item = cc.MenuItemImage:new()
        item:initWithNormalImage(image, image, image, nil)
        return item
    end,
    MenuItemToggle = function()
        local item = cc.MenuItemToggle:new()
        item:initWithItem(cc.MenuItem:new())
        item:addSubItem(cc.MenuItem:new())
        return item
    end,
    MotionStreak = function() return cc.MotionStreak:create(0.5, 1, 4, {r = 255}, texture) end,
    NodeGrid = function()
        local grid = cc.NodeGrid:create({width = 16, height = 16})
        local target = sprite()
        grid:addChild(target)
        grid:setTarget(target)
        return grid
    end,
    ParticleBatchNode = function()
        local batch = cc.ParticleBatchNode:createWithTexture(texture, 50)
        local system = cc.ParticleSystemQuad:createWithTotalParticles(10)
        system:setTexture(texture)
        batch:addChild(system)
        return batch
    end,
    ParticleSystem = function() return cc.ParticleSystem:createWithTotalParticles(20) end,
    ParticleSystemQuad = function() return cc.ParticleSystemQuad:createWithTotalParticles(20) end,
    ProgressTimer = function() return cc.ProgressTimer:create(sprite()) end,
    ProtectedNode = function()
        local node = cc.ProtectedNode:create()
        node:addProtectedChild(cc.Node:create(), 1, 5)
        return node
    end,
    RenderTexture = function() return cc.RenderTexture:create(16, 16) end,
    Sprite = sprite,
}
for _, preset in ipairs({"Fire", "Fireworks", "Sun", "Galaxy", "Flower", "Meteor", "Spiral", "Explosion", "Smoke", "Snow",
    "Rain"}) do
    makers["Particle" .. preset] = function() return cc["Particle" .. preset]:createWithTotalParticles(10) end
end

local odd = {"nil", -1, 2147483647, "", {}, "self"}
local function argsFor(value, object, count)
    local args = {}
    for i = 1, count do
        if value == "self" then args[i] = object elseif value ~= "nil" then args[i] = value end
    end
    return args
end

local calls, frames = 0, 0
local names = {}
for name in pairs(makers) do names[#names + 1] = name end
table.sort(names)
for _, name in ipairs(names) do
    local class = cc[name]
    local functions = {}
    for key, value in pairs(class) do
        if type(key) == "string" and type(value) == "function" and not key:find("^[_.]") and key ~= "new" then
            functions[#functions + 1] = key
        end
    end
    table.sort(functions)
    for _, make in ipairs({function() return class:new() end, makers[name]}) do
        for _, value in ipairs(odd) do
            local object = make()
            for _, fname in ipairs(functions) do
                for count = 0, 4 do
                    local ok, result = pcall(class[fname], object, unpack(argsFor(value, object, count), 1, count))
                    -- Images made for the caller are the script's to release.
                    if ok and fname == "newImage" and result then result:release() end
                    calls = calls + 1
                end
            end
            -- A grid node made its own target holds itself: the sweep lets go.
            if name == "NodeGrid" then object:setTarget(nil) end
            -- Whatever state the calls left, the object is drawn.
            if pcall(scene.addChild, scene, object) then
                host.tick(1)
                frames = frames + 1
                pcall(scene.removeChild, scene, object, true)
            end
            host.drain()
        end
    end
end
check.truthy(calls > 20000, "functions called: " .. calls)
check.truthy(frames > 200, "frames drawn: " .. frames)
collectgarbage()
host.tick(1)
