-- Every function of every "ccui" class (its own and those of its "ccui" bases)
-- on fresh objects made by new (no init run: a button without renderers, a
-- nine-slice sprite without a sprite), by create and from images, with odd
-- values in every position at every count: nil, -1, 2^31, 1e300, NaN, a string,
-- a table, a foreign userdata and another widget. Whatever each call answers,
-- the objects are then drawn and touched; nothing reads or writes out of
-- bounds (run under the sanitizers).
local check = require "check"

local director = cc.Director:getInstance()
director:setDirtyDrawEnable(false)
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)

local image = host.png("sweep.png", 24, 24, 200, 100, 50, 255)
local font = host.boxfont("sweep-box.ttf")
local registry = debug.getregistry()

-- Objects from images, for the classes that load them.
local fromImages = {
    Button = function() return ccui.Button:create(image, image, image) end,
    CheckBox = function() return ccui.CheckBox:create(image, image, image, image, image) end,
    RadioButton = function() return ccui.RadioButton:create(image, image) end,
    ImageView = function() return ccui.ImageView:create(image) end,
    LoadingBar = function() return ccui.LoadingBar:create(image, 40) end,
    Slider = function()
        local slider = ccui.Slider:create(image, image)
        slider:loadProgressBarTexture(image)
        return slider
    end,
    Text = function() return ccui.Text:create("sweep", font, 12) end,
    TextAtlas = function() return ccui.TextAtlas:create("12", image, 8, 8, "0") end,
    Scale9Sprite = function() return ccui.Scale9Sprite:create(image) end,
    RichText = function()
        local rich = ccui.RichText:createWithXML("<font face='" .. font .. "' size='12'>a<b>b</b><a href='u'>c</a></font>" ..
            "<br/><img src='" .. image .. "' width='5' height='5'/>", {})
        rich:pushBackElement(ccui.RichElementCustomNode:create(1, {r = 9}, 255, cc.Node:create(), "u"))
        rich:pushBackElement(ccui.RichElementText:create(1, {r = 9}, 255, "text", font, 10, 16, "u"))
        return rich
    end,
    EditBox = function() return ccui.EditBox:create({width = 60, height = 20}, image, image, image) end,
    TabHeader = function() return ccui.TabHeader:create("tab", image, image) end,
    TabControl = function()
        local control = ccui.TabControl:create()
        control:insertTab(0, ccui.TabHeader:create("a", image, image), ccui.Layout:create())
        control:insertTab(1, ccui.TabHeader:create("b", image, image), ccui.Layout:create())
        return control
    end,
    LayoutComponent = function() return ccui.LayoutComponent:bindLayoutComponent(cc.Node:create()) end,
    RichElementText = function() return ccui.RichElementText:create(1, {r = 9}, 255, "text", font, 10) end,
    RichElementImage = function() return ccui.RichElementImage:create(1, {r = 9}, 255, image) end,
    RichElementCustomNode = function() return ccui.RichElementCustomNode:create(1, {r = 9}, 255, cc.Node:create()) end,
    RichElementNewLine = function() return ccui.RichElementNewLine:create(1) end,
    Layout = function()
        local layout = ccui.Layout:create()
        layout:setBackGroundImage(image)
        layout:setClippingEnabled(true)
        layout:addChild(ccui.Button:create(image))
        return layout
    end,
}

-- The functions of a class and of its "ccui" bases.
local function functionsOf(class)
    local names, seen = {}, {}
    local mt = class
    while mt and (registry[mt] or ""):find("^ccui%.") do
        for key, value in pairs(mt) do
            if type(key) == "string" and type(value) == "function" and not key:find("^[_.]") and key ~= "new"
                and not seen[key] then
                seen[key] = true
                names[#names + 1] = key
            end
        end
        mt = getmetatable(mt)
    end
    table.sort(names)
    return names
end

local other = ccui.Button:create(image)
other:retain()
local odd = {"nil", -1, 2 ^ 31, 1e300, 0 / 0, "x", {}, io.stdout, other}
local function argsFor(value, count)
    local args = {}
    for i = 1, count do
        if value ~= "nil" then args[i] = value end
    end
    return args
end

local names = {}
for name, class in pairs(ccui) do
    if type(class) == "table" and registry["ccui." .. name] == class and (rawget(class, "new") or fromImages[name]) then
        names[#names + 1] = name
    end
end
table.sort(names)

local calls, frames = 0, 0
for _, name in ipairs(names) do
    local class = ccui[name]
    local functions = functionsOf(class)
    local makers = {fromImages[name]}
    if rawget(class, "new") then makers[#makers + 1] = function() return class:new() end end
    -- Creators that take arguments have their makers above.
    if pcall(class.create, class) then makers[#makers + 1] = function() return class:create() end end
    for _, make in pairs(makers) do
        for _, value in ipairs(odd) do
            local object = make()
            check.truthy(object ~= nil, name .. " is made")
            for _, fname in ipairs(functions) do
                for count = 0, 4 do
                    pcall(class[fname], object, unpack(argsFor(value, count), 1, count))
                    calls = calls + 1
                end
            end
            -- Whatever state the calls left, the object is drawn and touched.
            if pcall(scene.addChild, scene, object) then
                host.tick(1)
                host.touch("began", {1, 10, 630})
                host.touch("ended", {1, 10, 630})
                frames = frames + 1
                pcall(scene.removeChild, scene, object, true)
            end
            host.drain()
        end
    end
end
check.truthy(calls > 100000, "functions called: " .. calls)
check.truthy(frames > 300, "frames drawn: " .. frames)
ccui.Widget:enableDpadNavigation(false)
other:release()
collectgarbage()
host.tick(1)
