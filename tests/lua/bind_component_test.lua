-- "cc.ComponentLua": script files as node components, made by new and create.
local check = require "check"

local failure = check.failure

host.write("comp/plain.lua", "return {name = 'plain', onEnter = function() end}")
host.write("comp/none.lua", "local x = 1")
host.write("comp/compiled.luac", "return {name = 'compiled'}")

-- new before any create: the registry table of script components is made.
check.eq(debug.getregistry().component, nil, "no script component yet")
local plain = cc.ComponentLua:new("comp/plain.lua")
check.eq(tolua.type(plain), "cc.ComponentLua", "new loads the script")
check.eq(type(debug.getregistry().component), "table", "the registry table is there")
local object = plain:getScriptObject()
check.eq({type(object), object and object.name}, {"table", "plain"}, "the table the script returned")
check.truthy(rawequal(plain:getScriptObject(), object), "the same table every time")
check.eq(type(cc.ComponentLua.onEnter), "function", "the script's members are copied into the class")
check.truthy(rawequal(plain:update(0.5), plain), "update without an update function of the script")

-- From a coroutine the table comes back on the coroutine's own stack.
local fromThread = coroutine.wrap(function() return plain:getScriptObject() end)()
check.truthy(rawequal(fromThread, object), "getScriptObject in a coroutine")

-- A script without a table gives a component without one.
local logged, none
logged = host.capture(function() none = cc.ComponentLua:new("comp/none.lua") end)
check.eq(tolua.type(none), "cc.ComponentLua", "still a component")
check.eq(none:getScriptObject(), nil, "no table: nil")
check.truthy(logged:find("should return a table", 1, true), "logged: " .. logged)

-- create tries the other ending; new does not.
local created = cc.ComponentLua:create("comp/compiled.lua")
check.eq(created:getScriptObject().name, "compiled", "create finds the .luac file")
logged = host.capture(function() none = cc.ComponentLua:new("comp/compiled.lua") end)
check.eq(none:getScriptObject(), nil, "new does not")
check.truthy(logged:find("ComponentLua::loadAndExecuteScript: comp/compiled.lua can not be read\n", 1, true), "and says so")

-- A script's update is called by the engine's update with the component and the step.
host.write("comp/counter.lua", "local t = {steps = {}} function t.update(self, dt) t.steps[#t.steps + 1] = dt t.self = self end return t")
local counter = cc.ComponentLua:create("comp/counter.lua")
local state = counter:getScriptObject()
local node = cc.Node:create()
node:addComponent(counter)
node:update(0.25)
check.eq(state.steps, {0.25}, "the node's update reaches the script")
check.truthy(rawequal(state.self, counter), "with the component")

check.cases("component errors", {
    {cc.ComponentLua.new, {cc.ComponentLua}, want = "cc.ComponentLua:ComponentLua has wrong number of arguments: 0, was expecting 1 \n"},
    {cc.ComponentLua.new, {cc.ComponentLua, {}}, want = "invalid arguments in function 'lua_tessera_ComponentLua_constructor'"},
    {cc.ComponentLua.create, {cc.ComponentLua}, want = "cc.ComponentLua:create has wrong number of arguments: 0, was expecting 1\n "},
    {cc.ComponentLua.getScriptObject, {plain, 1}, want = "cc.ComponentLua:getScriptObject has wrong number of arguments: 1, was expecting 0 \n"},
    {cc.ComponentLua.getScriptObject, {cc.Node:create()}, want = "invalid 'self' in function 'lua_tessera_ComponentLua_getScriptObject': cc.ComponentLua expected, got cc.Node"},
}, function(case) return failure(case[1], unpack(case[2])) end)
