-- ccs.CustomGUIReader: a widget class of the UI files written as script
-- functions. What a UI file naming it builds and hands the property function,
-- creation functions that give no widget, registrations of the same name again
-- (also from inside a load), and what becomes of readers and their functions.
local check = require "check"

local failure = check.failure

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
host.tick(1)
local files = cc.FileUtils:getInstance()
local searchPaths = files:getSearchPaths()
files:addSearchPath(host.fixture("studio"))

local function none() end
local function wrong(argc)
    return "ccs.CustomGUIReader:create has wrong number of arguments: " .. argc .. ", was expecting 3"
end
check.cases("create's texts", {
    {{ccs.CustomGUIReader.create, ccs.CustomGUIReader, "MyClass", none}, want = wrong(2)},
    {{ccs.CustomGUIReader.create, ccs.CustomGUIReader}, want = wrong(0)},
    {{ccs.CustomGUIReader.create, "MyClass", none, none}, want = wrong(2)},
    {{ccs.CustomGUIReader.create, ccs.CustomGUIReader, {}, none, none}, want = wrong(3)},
    {{ccs.CustomGUIReader.create, ccs.CustomGUIReader, "MyClass", none, none, none}, want = wrong(4)},
}, function(case) return failure(unpack(case[1])) end)

-- The script's widget with the common options, then the custom properties as compact JSON.
local made, props = {}, {}
local function making()
    local widget = ccui.Layout:create()
    made[#made + 1] = widget
    return widget
end
local function recording(name, widget, text) props[#props + 1] = {name, widget, text} end
local reader = ccs.CustomGUIReader:create("MyClass", making, recording)
check.eq({tolua.type(reader), type(reader.retain)}, {"ccs.CustomGUIReader", "function"}, "a reader, a cc.Ref")
for _, file in ipairs({"custom_ui.json", "custom_ui.csb"}) do
    made, props = {}, {}
    local root = host.uifile(file)
    local mine = root and root:getChildByName("mine")
    check.truthy(mine and rawequal(mine, made[1]), file .. ": the script's widget is in the tree")
    if mine then
        check.eq({#made, mine:getContentSize(), mine:getPositionX(), mine:getPositionY(), mine:getChildrenCount()},
            {1, {width = 40, height = 30}, 12, 34, 1}, file .. ": made once, its size and place read, its child added")
        check.eq({#props, props[1] and props[1][1], props[1] and rawequal(props[1][2], mine), props[1] and props[1][3]},
            {1, "MyClass", true, '{"a":1,"b":"x"}'}, file .. ": the property function's values")
    end
end

-- create's reference is the script's own.
reader:release()

-- Creation functions that give no live widget: the widget is left out, the rest is built.
local gone = ccui.Layout:create()
host.drain()
local giving = {
    {function() return 5 end},
    {function() return io.stdout end},
    {function() return nil end},
    {function() return cc.Node:create() end},
    {function() return gone end},
    {function() return ccs.ActionFrame:new() end},
}
for _, case in ipairs(giving) do case.want = {nil, true, 0, true} end
check.cases("no widget", giving, function(case)
    props = {}
    ccs.CustomGUIReader:create("MyClass", case[1], recording):release()
    local root
    local log = host.capture(function() root = host.uifile("custom_ui.json") end)
    return {root:getChildByName("mine"), root:getChildByName("after") ~= nil, #props,
        log:find("Widget or WidgetReader doesn't exists!!!  Please check your json file.", 1, true) ~= nil}
end)

-- A property handler that is no function is ignored; the latest registration of a name is used.
made, props = {}, {}
ccs.CustomGUIReader:create("MyClass", making, 5):release()
local root = host.uifile("custom_ui.json")
check.eq({rawequal(root:getChildByName("mine"), made[1]), #props}, {true, 0}, "no property function: no call")
local calls = {}
local function tracing(label)
    return function()
        calls[#calls + 1] = label
        return ccui.Layout:create()
    end
end
ccs.CustomGUIReader:create("MyClass", tracing("first"), tracing("first props")):release()
ccs.CustomGUIReader:create("MyClass", tracing("second"), tracing("second props")):release()
host.uifile("custom_ui.json")
check.eq(calls, {"second", "second props"}, "the second registration wins")

-- A reader lives while its name is registered, whatever the script did with its value, and
-- goes with its functions when the name is registered again.
host.drain()
local base = host.live()
local counted = ccs.CustomGUIReader:create("Counted", making, recording)
check.eq(host.live(), base + 2, "a reader holds its two functions")
counted:release()
host.drain()
check.eq(host.live(), base + 2, "and lives on for its registration")
ccs.CustomGUIReader:create("Counted", making, 5):release()
check.eq({host.live(), failure(counted.getReferenceCount, counted)},
    {base + 1, "invalid 'cobj' in function 'lua_tessera_Ref_getReferenceCount'"}, "replaced, it goes with its functions")

-- Registrations of the name again from inside a load: the running reader stays until it returns.
made, props = {}, {}
ccs.CustomGUIReader:create("MyClass", function()
    ccs.CustomGUIReader:create("MyClass", making, recording):release()
    return ccui.Layout:create()
end, recording):release()
root = host.uifile("custom_ui.json")
check.eq({root:getChildByName("mine") ~= nil, #made, #props}, {true, 0, 1},
    "replaced by its creation function: its widget, the new reader's properties")
ccs.CustomGUIReader:create("MyClass", making, function()
    ccs.CustomGUIReader:create("MyClass", making, recording):release()
end):release()
made, props = {}, {}
host.uifile("custom_ui.json")
host.uifile("custom_ui.json")
check.eq({#made, #props}, {2, 1}, "replaced by its property function: the next load uses the new one")
-- JSON node files test a custom class with one extra widget first: the script's, autoreleased, so
-- it is released with the pool, never deleted there.
made, props = {}, {}
ccs.CustomGUIReader:create("ProbeWidget", making, recording):release()
local nodes = cc.CSLoader:createNode("nodes/widgets.json")
local probe61, probe62 = nodes:getChildByTag(61), nodes:getChildByTag(62)
check.eq({#made, rawequal(probe61, made[2]), rawequal(probe62, made[4]), made[1]:getParent(), made[3]:getParent()},
    {4, true, true, nil, nil}, "two widgets of the class, each made twice: the second is in the tree")
check.eq({#props, props[1] and props[1][3], props[2] and props[2][3], props[1] and rawequal(props[1][2], probe61)},
    {2, '{"speed":3}', "null", true}, "their properties; none gives an empty document")
nodes:retain()
host.drain()
check.eq({nodes:getChildByTag(61) ~= nil, failure(made[1].getParent, made[1])},
    {true, "invalid 'cobj' in function 'lua_tessera_Node_getParent'"}, "the tested widgets went with the pool")
nodes:release()

-- The GUI reader dropped by a creation function: the load goes on with it, property function
-- included; the reader and the class go when the load returns, and getInstance makes a new one.
for _, file in ipairs({"custom_ui.json", "custom_ui.csb"}) do
    ccs.GUIReader:destroyInstance()
    host.drain()
    local live = host.live()
    local shared = ccs.GUIReader:getInstance()
    made, props = {}, {}
    ccs.CustomGUIReader:create("MyClass", function()
        ccs.GUIReader:destroyInstance()
        check.truthy(rawequal(ccs.GUIReader:getInstance(), shared), file .. ": the same reader while the load runs")
        return making()
    end, recording):release()
    root = host.uifile(file)
    check.eq({rawequal(root:getChildByName("mine"), made[1]), #props, props[1] and props[1][3], host.live()},
        {true, 1, '{"a":1,"b":"x"}', live}, file .. ": dropped by its creation function, the reader finished the load")
    check.eq(failure(shared.getFilePath, shared), "invalid 'cobj' in function 'lua_tessera_studio_GUIReader_getFilePath'",
        file .. ": the dropped reader is gone")
    local log = host.capture(function() root = host.uifile(file) end)
    check.eq({root:getChildByName("mine"), log:find("Widget or WidgetReader doesn't exists!!!", 1, true) ~= nil},
        {nil, true}, file .. ": the new reader has no custom class")
end

local sceneLoads = 0
ccs.CustomGUIReader:create("MyClass", function()
    sceneLoads = sceneLoads + 1
    cc.CSLoader:destroyInstance()
    return ccui.Layout:create()
end, none):release()
check.eq(host.uifile("custom_ui.json"):getChildByName("mine") ~= nil and sceneLoads, 1,
    "the shared scene loader dropped from a creation function")
host.tick(1)

scene:removeAllChildren()
host.tick(1)
files:setSearchPaths(searchPaths)
