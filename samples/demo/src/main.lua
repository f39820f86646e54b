-- The game's main script: runs once the update has ended, in a fresh script engine (search paths:
-- the installed patch folders, "framework", "src"), so a patch's files replace the bundle's.
--
-- A title scene: the title, the app version and patch number, a ring of sprites placed by the
-- script, and, where the script bindings for them exist, a label, a menu and actions.

require "globals"
local build = require "build"
local titleText = require "title"
local director = cc.Director:getInstance()

-- The update manager still exists during this first frame of the game.
local manager = cc.AssetsManagerEx:getInstance()
local installed = manager and manager:getPatchVersion() or build.patch

local scene = cc.Scene:create()
scene:setName("title")
local size = director:getWinSize()

local function named(name, x, y, parent)
    local node = cc.Node:create()
    node:setName(name)
    node:setPosition(x, y)
    parent:addChild(node)
    return node
end

named("title: " .. titleText, size.width / 2, size.height * 0.8, scene)
named(string.format("version %s, patch %d (%s)", build.app, installed, build.note), size.width / 2,
    size.height * 0.7, scene)

-- The ring: the script places its members around the centre.
local ring = named("sprites", size.width / 2, size.height * 0.45, scene)
local count = 6
for i = 1, count do
    local angle = (i - 1) * 2 * math.pi / count
    named("sprite " .. i, math.cos(angle) * size.width * 0.2, math.sin(angle) * size.width * 0.2, ring)
end

-- Parts that need bindings not every build has yet: each is skipped, with a line, until they do.
local function optional(what, needs, build)
    for _, name in ipairs(needs) do
        if not cc[name] then
            print("game: " .. what .. ": waiting for the cc." .. name .. " binding")
            return
        end
    end
    local ok, err = pcall(build)
    if not ok then
        print("game: " .. what .. ": " .. tostring(err))
    end
end

optional("the label", {"Label"}, function()
    local label = cc.Label:createWithSystemFont(titleText, "DejaVu Sans", 24)
    label:setPosition(size.width / 2, size.height * 0.9)
    scene:addChild(label)
end)
optional("the moving sprites", {"Sprite", "RotateBy", "RepeatForever"}, function()
    for i = 1, count do
        local sprite = cc.Sprite:create("res/ball.png")
        if sprite then
            ring:getChildByName("sprite " .. i):addChild(sprite)
        end
    end
    ring:runAction(cc.RepeatForever:create(cc.RotateBy:create(4, 360)))
end)
optional("the menu", {"Menu", "MenuItemFont"}, function()
    local start = cc.MenuItemFont:create("Start")
    local menu = cc.Menu:create(start)
    menu:setPosition(size.width / 2, size.height * 0.15)
    scene:addChild(menu)
end)

director:setClearColor(build.background)
director:runWithScene(scene)
print(string.format("game: title scene \"%s\", app %s, patch %d, %d sprites placed", titleText, build.app,
    installed, ring:getChildrenCount()))
local names = {}
for _, child in ipairs(scene:getChildren()) do
    names[#names + 1] = child:getName()
end
print("game: scene " .. scene:getName() .. " holds: " .. table.concat(names, "; "))
