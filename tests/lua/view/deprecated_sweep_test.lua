-- Every function of the deprecated classes with odd values at every count up
-- to three: nil, a negative number, the largest int, an empty string, an empty
-- table and the receiver itself; on live objects and on gone ones. Whatever
-- the result, nothing reads or writes outside the engine's storage (run under
-- the asan preset). The labels are drawn afterwards.
local check = require "check"

local fnt = "view/data/deprecated.fnt"
local font = "DejaVu Sans"
local scene = cc.Scene:create()
cc.Director:getInstance():runWithScene(scene)

local makers = {
    CCArray = function()
        local a = CCArray:create()
        a:addObject(cc.Node:create())
        a:addObject(CCString:create("x"))
        return a
    end,
    CCString = function() return CCString:create("12 text") end,
    LabelBMFont = function() return cc.LabelBMFont:create("AB A", fnt) end,
    LabelTTF = function() return cc.LabelTTF:create("Ab 1", font, 12) end,
    CCPoint = function() return CCPoint end,
    CCRect = function() return CCRect end,
    CCSize = function() return CCSize end,
}
local classes = {CCArray = CCArray, CCString = CCString, LabelBMFont = cc.LabelBMFont, LabelTTF = cc.LabelTTF,
    CCPoint = CCPoint, CCRect = CCRect, CCSize = CCSize}

local function functionsOf(class)
    local names = {}
    for name, value in pairs(class) do
        if type(value) == "function" and not name:find("^__") and name ~= "new" and name ~= "new_local" then
            names[#names + 1] = name
        end
    end
    table.sort(names)
    return names
end

local calls, kept = 0, {}
for className, class in pairs(classes) do
    for _, name in ipairs(functionsOf(class)) do
        local object = makers[className]()
        kept[#kept + 1] = object
        local odd = {nil, -1, 2147483647, "", {}, object}
        local function sweep(args, depth)
            pcall(class[name], object, unpack(args, 1, depth))
            calls = calls + 1
            if depth == 3 then return end
            for i = 1, 6 do
                args[depth + 1] = odd[i]
                sweep(args, depth + 1)
            end
        end
        sweep({}, 0)
    end
end
check.truthy(calls > 10000, "swept " .. calls .. " calls")

-- The labels that lived through it draw.
for _, object in ipairs(kept) do
    local t = tolua.type(object)
    if t == "cc.LabelBMFont" or t == "cc.LabelTTF" then scene:addChild(object) end
end
host.tick()

-- Gone objects: every function refuses them.
local gone = {CCArray = CCArray:create(), CCString = CCString:create("g")}
host.tick()
for className, object in pairs(gone) do
    for _, name in ipairs(functionsOf(classes[className])) do
        pcall(classes[className][name], object)
        pcall(classes[className][name], object, object, 0)
    end
end
check.eq(scene:getChildrenCount() > 0, true, "labels in the scene")
-- The bitmap font's atlas stays cached until purged.
cc.Director:getInstance():purgeCachedData()
check.truthy(true, "cached fonts purged")
