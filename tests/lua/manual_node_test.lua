-- The hand-written functions of "cc.Node": the patch itself, handlers and
-- their ids, the position, size, anchor and transform forms, enumerateChildren
-- and the exact texts of wrong calls.
local check = require "check"

local registry = debug.getregistry()

local failure = check.failure

-- Live function ids in the state (each handler id keeps one entry).
local function liveFunctions()
    local n = 0
    for _ in pairs(registry["toluafix_refid_function_mapping"]) do n = n + 1 end
    return n
end

-- The patch: the class table and every object reach the same functions.
local node = cc.Node:create()
check.eq(rawget(cc.Node, "registerScriptHandler") ~= nil, true, "patched into the class table itself")
check.eq(node.registerScriptHandler == cc.Node.registerScriptHandler, true, "objects find the class's function")
check.eq(cc.Scene:create().setContentSize == cc.Node.setContentSize, true, "subclasses inherit the patch")
local patched = {}
for name in pairs(host.manual()["cc.Node"]) do patched[#patched + 1] = name end
table.sort(patched)
check.eq(patched, {"enumerateChildren", "getPosition", "registerScriptHandler", "scheduleUpdateWithPriorityLua",
    "setAdditionalTransform", "setAnchorPoint", "setContentSize", "setRotationQuat", "unregisterScriptHandler",
    "unscheduleUpdate"}, "the node's functions")
for _, name in ipairs(patched) do
    check.eq(type(rawget(cc.Node, name)), "function", "installed: " .. name)
end

-- Node handler (kind 0): registering again replaces and releases the first id.
local calls = {}
node:registerScriptHandler(function(event) calls[#calls + 1] = "first " .. event end)
local first = host.handler(node, 0)
check.truthy(first > 0, "a handler id for the node")
local before = liveFunctions()
node:registerScriptHandler(function(event) calls[#calls + 1] = "second " .. event end)
local second = host.handler(node, 0)
check.eq({second ~= first, liveFunctions()}, {true, before}, "the second function replaces the first, whose id goes")
check.eq(host.capture(host.call, first), "[LUA ERROR] function refid '" .. first ..
    "' does not reference a Lua function\n", "the first id no longer names a function")
node:cleanup()
check.eq(calls, {"second cleanup"}, "cleanup reaches the second function only")
node:unregisterScriptHandler()
check.eq({host.handler(node, 0), liveFunctions()}, {0, before - 1}, "unregistered and released")
node:registerScriptHandler("not a function")
check.eq(host.handler(node, 0), 0, "a value that is no function registers id 0")
node:cleanup()
check.eq(#calls, 1, "and calls nothing")

-- Lua update: a priority that is no number schedules nothing and makes no id.
local updater = cc.Node:create()
before = liveFunctions()
updater:scheduleUpdateWithPriorityLua(function() end, "soon")
check.eq(liveFunctions(), before, "refused priority: no id made")
updater:scheduleUpdateWithPriorityLua(function() end, 3)
check.eq(liveFunctions(), before + 1, "scheduled: one id held by the node")
updater:scheduleUpdateWithPriorityLua(function() end, "4")
check.eq(liveFunctions(), before + 1, "scheduling again releases the earlier id")
updater:unscheduleUpdate()
check.eq(liveFunctions(), before, "unscheduleUpdate releases it")

-- Position, size and anchor forms.
node:setPosition(3, 4)
check.eq({node:getPosition()}, {3, 4}, "getPosition gives two numbers")
check.eq({node:getPosition(5)}, {3, 4}, "arguments are only starting values")
check.eq({node:getPosition(5, 6)}, {3, 4}, "both of them")
check.cases("setContentSize", {
    {{10, 20}, want = {true, {width = 10, height = 20}}},
    {{{width = 11, height = 21}}, want = {true, {width = 11, height = 21}}},
    {{"12", 22}, want = {true, {width = 12, height = 22}}},
    {{{}, 5}, want = {false, {width = 12, height = 22}}},
    {{"wide"}, want = {false, {width = 12, height = 22}}},
}, function(case)
    local result = node:setContentSize(unpack(case[1]))
    return {result == node, node:getContentSize()}
end)
check.cases("setAnchorPoint", {
    {{0.25, 0.75}, want = {true, {x = 0.25, y = 0.75}}},
    {{{x = 1, y = 0}}, want = {true, {x = 1, y = 0}}},
    {{0.5, {}}, want = {false, {x = 1, y = 0}}},
    {{7}, want = {false, {x = 1, y = 0}}},
}, function(case)
    local result = node:setAnchorPoint(unpack(case[1]))
    return {result == node, node:getAnchorPoint()}
end)

-- Additional transforms: an affine table first, else a 4 x 4 matrix.
local moved = cc.Node:create()
check.eq(moved:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 7, ty = 8}), moved, "affine form returns the node")
check.eq({moved:getNodeToParentTransform()[13], moved:getNodeToParentTransform()[14]}, {7, 8}, "affine applied")
local matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 20, 30, 0, 1}
check.eq(moved:setAdditionalTransform(matrix), moved, "matrix form returns the node")
check.eq({moved:getNodeToParentTransform()[13], moved:getNodeToParentTransform()[14]}, {20, 30}, "matrix applied")
check.eq(moved:setRotationQuat({x = 0, y = 0, z = 0, w = 1}), moved, "setRotationQuat returns the node")

-- enumerateChildren: Q (parent of R) and S, depth first, pre-order.
local root = cc.Node:create()
local q = cc.Node:create():setName("Q")
local r = cc.Node:create():setName("R")
local s = cc.Node:create():setName("S")
root:addChild(q)
q:addChild(r)
root:addChild(s)
local seen = {}
check.eq(root:enumerateChildren(true, function(child) seen[#seen + 1] = child:getName() end), root,
    "returns the receiver")
check.eq(seen, {"Q", "R", "S"}, "recursive walk in pre-order")
seen = {}
root:enumerateChildren(false, function(child) seen[#seen + 1] = child:getName() end)
check.eq(seen, {"Q", "S"}, "direct children only")
seen = {}
root:enumerateChildren(true, function(child)
    seen[#seen + 1] = child:getName()
    return child:getName() == "R"
end)
check.eq(seen, {"Q", "R"}, "true for R ends the whole walk")
seen = {}
root:enumerateChildren(true, function(child)
    seen[#seen + 1] = child:getName()
    if child:getName() == "Q" then return 1 end
end)
check.eq(seen, {"Q"}, "a non-zero number stops too")
seen = {}
root:enumerateChildren("//R", function(child) seen[#seen + 1] = child:getName() end)
check.eq(seen, {"R"}, "by name, anywhere below")
local numbered = cc.Node:create():setName("1.5")
root:addChild(numbered)
seen = {}
root:enumerateChildren(1.5, function(child) seen[#seen + 1] = child:getName() end)
check.eq(seen, {"1.5"}, "a number is a name")
before = liveFunctions()
root:enumerateChildren(nil, function() end)
check.eq(liveFunctions(), before, "the predicate's id is released after the walk")

-- A predicate that takes children out walks the children it started with.
local box = cc.Node:create()
local kids = {}
for i = 1, 4 do
    kids[i] = cc.Node:create():setName("k" .. i)
    box:addChild(kids[i])
end
kids[2]:addChild(cc.Node:create():setName("grandchild"))
seen = {}
box:enumerateChildren(true, function(child)
    seen[#seen + 1] = child:getName()
    box:removeAllChildren()
end)
check.eq({seen, box:getChildrenCount()}, {{"k1", "k2", "grandchild", "k3", "k4"}, 0},
    "every child of the start is visited though all were removed")
local holder = cc.Node:create()
local inner = cc.Node:create()
holder:addChild(inner)
for i = 1, 3 do inner:addChild(cc.Node:create():setName("n" .. i)) end
seen = {}
inner:enumerateChildren("n.*", function(child)
    seen[#seen + 1] = child:getName()
    holder:removeAllChildren() -- the receiver itself goes
    child:removeFromParent()
end)
check.eq(seen, {"n1", "n2", "n3"}, "the receiver may leave its parent during the walk")

-- Wrong calls: each function's own text (called straight from pcall, so no
-- script position stands before it).
local f = function() end
check.cases("wrong counts", {
    {node.registerScriptHandler, node,
        want = "cc.Node:registerScriptHandler has wrong number of arguments: 0, was expecting 1\n"},
    {node.unregisterScriptHandler, node, f,
        want = "cc.Node:unregisterScriptHandler has wrong number of arguments: 1, was expecting 0\n"},
    {node.scheduleUpdateWithPriorityLua, node, f,
        want = "cc.Node:scheduleUpdateWithPriorityLua has wrong number of arguments: 1, was expecting 2\n"},
    {node.unscheduleUpdate, node, 1,
        want = "cc.Node:unscheduleUpdate has wrong number of arguments: 1, was expecting 0\n"},
    {node.getPosition, node, 1, 2, 3,
        want = "cc.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0\n"},
    {node.setContentSize, node,
        want = "cc.Node:setContentSize has wrong number of arguments: 0, was expecting 1 \n"},
    {node.setAnchorPoint, node, 1, 2, 3,
        want = "cc.Node:setAnchorPoint has wrong number of arguments: 3, was expecting 1 \n"},
    {node.setAdditionalTransform, node,
        want = "cc.Node:setAdditionalTransform has wrong number of arguments: 0, was expecting 1 \n"},
    {node.setAdditionalTransform, node, {1, 2, 3},
        want = "cc.Node:setAdditionalTransform has wrong number of arguments: 1, was expecting 1 \n"},
    {node.setRotationQuat, node, 5,
        want = "cc.Node:setRotationQuat has wrong number of arguments: 1, was expecting 1 \n"},
    {node.enumerateChildren, node, "x",
        want = "enumerateChildren has wrong number of arguments: 1, was expecting 2 \n"},
    {node.enumerateChildren, node, {}, f,
        want = "enumerateChildren has wrong number of arguments: 2, was expecting 2 \n"},
}, function(case) return failure(unpack(case)) end)

-- Receivers are checked as in generated functions.
local dead, deadHandle = host.new("node")
host.destroy(deadHandle)
check.cases("receivers", {
    {cc.Node.registerScriptHandler, 5, f,
        want = "invalid 'self' in function 'tolua_tessera_Node_registerScriptHandler': cc.Node expected, got number"},
    {cc.Node.getPosition, {},
        want = "invalid 'self' in function 'tolua_tessera_Node_getPosition': cc.Node expected, got table"},
    {dead.setContentSize, dead, 1, 2,
        want = "invalid 'cobj' in function 'tolua_tessera_Node_setContentSize'"},
    {cc.Node.enumerateChildren, cc.Director:getInstance(), true, f,
        want = "invalid 'self' in function 'lua_tessera_Node_enumerateChildren': cc.Node expected, got cc.Director"},
    {dead.scheduleUpdateWithPriorityLua, dead, f, 1,
        want = "invalid 'cobj' in function 'tolua_Tessera_Node_scheduleUpdateWithPriorityLua'"},
}, function(case) return failure(unpack(case)) end)
