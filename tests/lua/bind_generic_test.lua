-- Generic checks over every function of every bound class (all tables, whatever
-- later issues add): each arity error is in one of the family's three formats
-- with the class's display name, and no member function accepts a receiver that
-- is not a live object of its class, whatever the argument count.
local check = require "check"

local registry = debug.getregistry()
local modules = {cc = "tessera", ccexp = "tessera_experimental", ccs = "tessera_studio", ccui = "tessera_ui",
    sp = "tessera_skeleton", bindtest = "bindtest"}
-- Classes of another module that fill "cc" name their functions with its part.
local extensionClasses = {}
for _, name in ipairs({"AssetsManagerEx", "Control", "ControlHuePicker", "TableViewCell", "ControlStepper",
    "ControlColourPicker", "ControlButton", "ControlSlider", "ControlSaturationBrightnessPicker", "ScrollView",
    "Manifest", "ControlPotentiometer", "EventAssetsManagerEx", "TableView", "EventListenerAssetsManagerEx",
    "ControlSwitch"}) do
    extensionClasses[name] = true
end
-- The audio classes, the scene-file loader, the video player and the web view name theirs with the parts of their own modules.
local audioParts = {["cc.SimpleAudioEngine"] = "tessera_simpleaudio", ["ccexp.AudioProfile"] = "tessera_audioengine",
    ["ccexp.AudioEngine"] = "tessera_audioengine", ["cc.CSLoader"] = "tessera_csloader",
    ["ccexp.VideoPlayer"] = "tessera_experimental_video", ["ccexp.WebView"] = "tessera_experimental_webview"}
-- Hand-written functions whose arity error names the function alone.
local bareNames = {["cc.EventListenerAssetsManagerEx.create"] = "create"}

-- Hand-written functions patched into the classes have wordings of their own
-- (checked by the manual_*_test.lua scripts): here they only take the odd
-- arguments of step 3 below.
local manual = host.manual()
-- The extension patch's functions (control events, view delegates, the table's
-- create), checked by callbacks/extension_views_test.lua.
for luaType, names in pairs({["cc.Control"] = {"registerControlEventHandler", "unregisterControlEventHandler"},
    ["cc.ScrollView"] = {"setDelegate", "registerScriptHandler", "unregisterScriptHandler"},
    ["cc.TableView"] = {"setDelegate", "setDataSource", "create", "registerScriptHandler", "unregisterScriptHandler"}}) do
    manual[luaType] = manual[luaType] or {}
    for _, name in ipairs(names) do manual[luaType][name] = true end
end
local manualMembers = {}
-- Classes registered the tolua++ way by hand ("error in function '...'."
-- texts, checked by their own scripts in tests/lua/callbacks/) likewise.
local toluaClasses = {["cc.GLNode"] = true}

-- Hand-written classes raise the texts of their own rows, not the generated family's
-- (their scripts in tests/lua/ check those and their receivers).
local handWritten = {["cc.XMLHttpRequest"] = true, ["cc.WebSocket"] = true}

local classes = {}
for module, cpart in pairs(modules) do
    for name, class in pairs(_G[module]) do
        local luaType = module .. "." .. name
        if type(class) == "table" and registry[luaType] == class and not handWritten[luaType] then
            local functions = {}
            for key, value in pairs(class) do
                if type(key) == "string" and type(value) == "function" and not key:find("^[_.]") then
                    if (manual[luaType] and manual[luaType][key]) or toluaClasses[luaType] then
                        manualMembers[#manualMembers + 1] = {c = {luaType = luaType, class = class}, fname = key}
                    else
                        functions[#functions + 1] = key
                    end
                end
            end
            table.sort(functions)
            if #functions > 0 then
                local part = audioParts[luaType] or ((module == "cc" and extensionClasses[name]) and "tessera_extension"
                    or cpart)
                classes[#classes + 1] = {luaType = luaType, class = class, name = name, cpart = part, functions = functions}
            end
        end
    end
end
table.sort(classes, function(a, b) return a.luaType < b.luaType end)

local formats = {
    {kind = "member", pattern = "^(.-) has wrong number of arguments: 20, was expecting (%d+) \n$"},
    {kind = "static1", pattern = "^(.-) has wrong number of arguments: 20, was expecting (%d+)\n $"},
    {kind = "staticN", pattern = "^(.-) has wrong number of arguments: 20, was expecting (%d+)$"},
}

local function kindOf(message)
    for _, format in ipairs(formats) do
        local display = message:match(format.pattern)
        if display then
            return format.kind, display
        end
    end
end

local nils = {}
for i = 1, 21 do nils[i] = nil end

-- 1. Arity: 21 values give the count 20, which no function accepts.
local seen = {member = 0, static1 = 0, staticN = 0}
local members = {}
local checked = 0
for _, c in ipairs(classes) do
    for _, fname in ipairs(c.functions) do
        local ok, err = pcall(c.class[fname], unpack(nils, 1, 21))
        local kind, display = kindOf(tostring(err))
        if ok or not kind then
            check.eq(tostring(err), "an arity error", c.luaType .. "." .. fname)
        elseif bareNames[c.luaType .. "." .. fname] then
            check.eq(display, bareNames[c.luaType .. "." .. fname], c.luaType .. "." .. fname .. " names itself")
            seen[kind] = seen[kind] + 1
        else
            check.truthy(display:sub(1, #c.luaType + 1) == c.luaType .. ":",
                c.luaType .. "." .. fname .. " names its class: " .. display)
            seen[kind] = seen[kind] + 1
            -- pickMember: a static row written in the member format.
            if kind == "member" and fname ~= "new" and fname ~= "pickMember" then
                members[#members + 1] = {c = c, fname = fname, display = display}
            end
        end
        checked = checked + 1
    end
end
check.truthy(checked >= 350, "every function of the first tables is checked (" .. checked .. ")")
check.truthy(seen.member > 0 and seen.static1 > 0 and seen.staticN > 0, "all three formats occur: " .. check.show(seen))

-- 2. Receivers: values that are no live object of the class, at every count.
local dead = host.new("node")
host.destroy(dead)
local someKey
for key in pairs(registry) do
    if type(key) == "userdata" then someKey = key break end
end
local engineObjects = {cc.Touch:new(), cc.Scene:create(), cc.Director:getInstance()}

local function isA(object, luaType)
    local mt = getmetatable(object)
    return registry[mt] == luaType or (registry.tolua_super[mt] or {})[luaType] == true
end

local function errorIsExpected(err, m, receiver)
    local bound = "lua_" .. m.c.cpart .. "_" .. m.c.name .. "_"
    if err:sub(1, #m.display) == m.display and err:find(" has wrong number of arguments: ", 1, true) then
        return true
    end
    if receiver == dead and err:sub(1, #("invalid 'cobj' in function '" .. bound)) == "invalid 'cobj' in function '" .. bound then
        return true
    end
    local prefix = "invalid 'self' in function '" .. bound
    return err:sub(1, #prefix) == prefix and err:find("': " .. m.c.luaType .. " expected, got ", 1, true) ~= nil
end

local calls = 0
for _, m in ipairs(members) do
    local receivers = {nil, 7, "text", {}, io.stdout, newproxy(true), someKey, dead}
    for _, object in ipairs(engineObjects) do
        if not isA(object, m.c.luaType) then receivers[#receivers + 1] = object end
    end
    for r = 1, 10 do
        local receiver = receivers[r]
        if r <= 8 or receiver ~= nil then
            for argc = 0, 6 do
                local ok, err = pcall(m.c.class[m.fname], receiver, unpack(nils, 1, argc))
                calls = calls + 1
                if ok or not errorIsExpected(tostring(err), m, receiver) then
                    check.eq(ok and "(accepted)" or tostring(err), "the arity or receiver error",
                        m.display .. " with receiver " .. r .. " and " .. argc .. " arguments")
                end
            end
        end
    end
end
check.truthy(calls > 2000, "receivers were tried (" .. calls .. " calls)")

-- 3. Arguments: every member function of the classes a script can make, on a
-- fresh object, with nil, a negative number, an empty string or an empty table
-- in every position at every count. Conversions fail or pass null and
-- defaults; the engine gets nothing it cannot take (no crash, whatever the result).
local makers = {
    ["cc.Node"] = function() return cc.Node:create() end,
    ["cc.Scene"] = function() return cc.Scene:create() end,
    ["cc.Touch"] = function() return cc.Touch:new() end,
    ["cc.Event"] = function() return cc.Event:new(0) end,
    ["cc.EventTouch"] = function() return cc.EventTouch:new() end,
    ["cc.EventKeyboard"] = function() return cc.EventKeyboard:new(6, true) end,
    ["cc.Component"] = function() return cc.Component:create() end,
    ["bindtest.Probe"] = function() return bindtest.Probe:new() end,
    -- Actions as new makes them: no init run, no node, no inner action.
    ["cc.Action"] = function() return cc.MoveBy:new() end,
    ["cc.FiniteTimeAction"] = function() return cc.Sequence:new() end,
    ["cc.ActionInterval"] = function() return cc.Repeat:new() end,
    ["cc.ActionEase"] = function() return cc.EaseSineIn:new() end,
    ["cc.EaseRateAction"] = function() return cc.EaseIn:new() end,
    ["cc.EaseElastic"] = function() return cc.EaseElasticOut:new() end,
    ["cc.ActionTween"] = function() return cc.ActionTween:create(1, "width", 0, 1) end,
    ["cc.Timer"] = function() return host.timer(0.1) end,
    ["cc.Scheduler"] = function() return cc.Scheduler:new() end,
    ["cc.AsyncTaskPool"] = function() return cc.AsyncTaskPool:getInstance() end,
    ["cc.Configuration"] = function() return cc.Configuration:getInstance() end,
    ["cc.Properties"] = function() return host.properties("generic-missing.properties") end,
    ["cc.UserDefault"] = function() return host.userdefault() end,
    ["cc.EventCustom"] = function() return cc.EventCustom:new("generic") end,
    ["cc.EventDispatcher"] = function() return cc.EventDispatcher:new() end,
    ["cc.EventMouse"] = function() return cc.EventMouse:new(1) end,
    ["cc.EventController"] = function() return cc.EventController:new(0, nil, true) end,
    ["cc.EventListenerAcceleration"] = function() return cc.EventListenerAcceleration:new() end,
    ["cc.EventListenerCustom"] = function() return cc.EventListenerCustom:new() end,
    ["cc.EventListenerFocus"] = function() return cc.EventListenerFocus:new() end,
    ["cc.EventListenerKeyboard"] = function() return cc.EventListenerKeyboard:new() end,
    ["cc.EventListenerMouse"] = function() return cc.EventListenerMouse:new() end,
    ["cc.EventListenerTouchOneByOne"] = function() return cc.EventListenerTouchOneByOne:new() end,
    ["cc.EventListenerTouchAllAtOnce"] = function() return cc.EventListenerTouchAllAtOnce:new() end,
    ["cc.Image"] = function() return cc.Image:new() end,
    ["cc.PolygonInfo"] = function() return cc.PolygonInfo:new() end,
    ["cc.SpriteFrame"] = function() return cc.SpriteFrame:new() end,
    ["cc.AnimationFrame"] = function() return cc.AnimationFrame:new() end,
    ["cc.Animation"] = function() return cc.Animation:new() end,
    -- Widgets, elements and components as new makes them (no init run).
    ["ccui.RichElement"] = function() return ccui.RichElement:new() end,
    ["ccui.RichElementText"] = function() return ccui.RichElementText:new() end,
    ["ccui.RichElementImage"] = function() return ccui.RichElementImage:new() end,
    ["ccui.RichElementCustomNode"] = function() return ccui.RichElementCustomNode:new() end,
    ["ccui.RichElementNewLine"] = function() return ccui.RichElementNewLine:new() end,
    ["ccui.RichText"] = function() return ccui.RichText:new() end,
    ["ccui.EditBox"] = function() return ccui.EditBox:new() end,
    ["ccui.LayoutComponent"] = function() return ccui.LayoutComponent:new() end,
    ["ccui.TabHeader"] = function() return ccui.TabHeader:create() end,
    ["ccui.TabControl"] = function() return ccui.TabControl:create() end,
    ["ccexp.VideoPlayer"] = function() return ccexp.VideoPlayer:new() end,
    ["ccexp.WebView"] = function() return ccexp.WebView:new() end,
}
for name, class in pairs(cc) do
    local luaType = "cc." .. name
    local action = (registry.tolua_super[class] or {})["cc.Action"]
    if not makers[luaType] and type(class) == "table" and registry[luaType] == class and rawget(class, "new")
        and (action or luaType == "cc.ActionManager") then
        makers[luaType] = function() return class:new() end
    end
end
-- The studio keyframes, action objects and data records as new makes them, and loaders.
for _, name in ipairs({"ActionFrame", "ActionMoveFrame", "ActionScaleFrame", "ActionRotationFrame", "ActionFadeFrame",
    "ActionTintFrame", "ActionObject", "BaseData", "DisplayData", "SpriteDisplayData", "ArmatureDisplayData",
    "ParticleDisplayData", "BoneData", "ArmatureData", "FrameData", "MovementBoneData", "MovementData", "AnimationData",
    "ContourData", "TextureData"}) do
    makers["ccs." .. name] = function() return ccs[name]:new() end
end
makers["ccs.ActionManagerEx"] = function() return ccs.ActionManagerEx:getInstance() end
makers["cc.CSLoader"] = function() return cc.CSLoader:new() end
local values = {nil, -1, "", {}}
local tried = 0
table.sort(manualMembers, function(a, b) return a.c.luaType .. a.fname < b.c.luaType .. b.fname end)
for _, m in ipairs(manualMembers) do
    if m.fname ~= "create" then members[#members + 1] = m end
end
for _, m in ipairs(members) do
    local make = makers[m.c.luaType]
    -- Releasing a fresh object would free what the autorelease pool still holds.
    if make and m.fname ~= "release" then
        for _, value in ipairs({1, 2, 3, 4}) do
            for argc = 0, 4 do
                local args = {}
                for i = 1, argc do args[i] = values[value] end
                pcall(m.c.class[m.fname], make(), unpack(args, 1, argc))
                tried = tried + 1
            end
        end
    end
end
check.truthy(tried > 1000, "members were called with odd arguments (" .. tried .. " calls)")
