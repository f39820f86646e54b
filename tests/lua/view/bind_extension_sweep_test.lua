-- Every function of the extension controls, the scroll view, the table view and
-- its cell, on fresh objects (made with new and with a creator), with odd values
-- in every position at every count: nil, a negative number, the largest int, an
-- empty string, an empty table and the object itself. The engine keeps within
-- its storage whatever the result, also when the objects are drawn afterwards.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)

local image = host.png("extension-sweep.png", 16, 16)
local function sprite() return cc.Sprite:create(image) end
local function label() return cc.Label:createWithSystemFont("x", "DejaVu Sans", 12) end

local makers = {
    Control = function() return cc.Control:create() end,
    ControlButton = function() return cc.ControlButton:create("title", "DejaVu Sans", 12) end,
    -- The pickers need the colour picker's sheet, which this folder has not: new objects stand in.
    ControlHuePicker = function() return cc.ControlHuePicker:create(cc.Node:create(), {x = 0, y = 0}) or cc.ControlHuePicker:new() end,
    ControlSaturationBrightnessPicker = function()
        return cc.ControlSaturationBrightnessPicker:create(cc.Node:create(), {x = 0, y = 0})
            or cc.ControlSaturationBrightnessPicker:new()
    end,
    ControlColourPicker = function() return cc.ControlColourPicker:create() or cc.ControlColourPicker:new() end,
    ControlPotentiometer = function() return cc.ControlPotentiometer:create(image, image, image) end,
    ControlSlider = function() return cc.ControlSlider:create(sprite(), sprite(), sprite()) end,
    ControlStepper = function() return cc.ControlStepper:create(sprite(), sprite()) end,
    ControlSwitch = function() return cc.ControlSwitch:create(sprite(), sprite(), sprite(), sprite(), label(), label()) end,
    ScrollView = function()
        local view = cc.ScrollView:create({width = 50, height = 50})
        view:setContentSize({width = 200, height = 200})
        view:addChild(sprite())
        return view
    end,
    TableViewCell = function() return cc.TableViewCell:create() end,
    TableView = function()
        local view = cc.TableView:create({width = 50, height = 50})
        view:registerScriptHandler(function() return 20 end, 8)
        view:registerScriptHandler(function() return 50, 10 end, 6)
        view:registerScriptHandler(function(t) return t:dequeueCell() or cc.TableViewCell:create() end, 7)
        view:reloadData()
        return view
    end,
}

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
        -- The hand-written create is swept by its own script.
        if type(key) == "string" and type(value) == "function" and not key:find("^[.]") and key ~= "new" then
            functions[#functions + 1] = key
        end
    end
    table.sort(functions)
    for _, make in ipairs({function() return class:new() end, makers[name]}) do
        for _, value in ipairs(odd) do
            local object = make()
            check.truthy(object ~= nil, name .. " is made")
            for _, fname in ipairs(functions) do
                for count = 0, 4 do
                    pcall(class[fname], object, unpack(argsFor(value, object, count), 1, count))
                    calls = calls + 1
                end
            end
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
check.truthy(calls > 10000, "functions called: " .. calls)
check.truthy(frames > 100, "frames drawn: " .. frames)
collectgarbage()
host.tick(1)

host.pass()
