-- tolua.cast as older scripts use it: names with the "CC" prefix or without
-- their module; casts only to a class the object can be.
local check = require "check"
local deprecated = require "deprecated"
local call = deprecated.call

local function modular(name)
    return "Cast name " .. name .. " doesn't include modular name which it belongs to,please add the modular name\n"
end

local node = cc.Node:create()
local scene = cc.Scene:create()
local text = CCString:create("t")
local gone = cc.Node:create()
node:retain()
scene:retain()
text:retain()
host.drain()

-- {object, name, want = {log, count, Lua type of the result or "nil", same userdata}}
check.cases("tolua.cast", {
    {node, "cc.Node", want = {"", 1, "cc.Node", true}},
    {scene, "cc.Node", want = {"", 1, "cc.Scene", true}},
    {scene, "cc.Scene", want = {"", 1, "cc.Scene", true}},
    {scene, "cc.Ref", want = {"", 1, "cc.Scene", true}},
    {scene, "Scene", want = {modular("Scene"), 1, "cc.Scene", true}},
    {node, "Node", want = {modular("Node"), 1, "cc.Node", true}},
    -- A node is no scene: nil rather than a node dressed as one.
    {node, "cc.Scene", want = {"", 1, "nil", false}},
    {node, "Scene", want = {modular("Scene"), 1, "nil", false}},
    -- "CC" names lose the prefix; no class bears the short names: nil, one result.
    {node, "CCNode", want = {"", 1, "nil", false}},
    {scene, "CCScene", want = {"", 1, "nil", false}},
    {node, "CC", want = {"", 1, "nil", false}},
    -- Kept prefixes go the second way: "CCString" is a registered class.
    {text, "CCString", want = {"", 1, "CCString", true}},
    {node, "CCString", want = {"", 1, "nil", false}},
    {text, "CCArray", want = {"", 1, "nil", false}},
    {node, "CCPoint", want = {"", 1, "nil", false}},
    -- Names nothing registers, and values that are not names or objects.
    {node, "no.Such", want = {"", 1, "nil", false}},
    {node, {}, want = {"", 1, "nil", false}},
    {node, nil, want = {"", 1, "nil", false}},
    {node, 5, want = {"", 1, "nil", false}},
    {nil, "cc.Node", want = {"", 1, "nil", false}},
    {5, "cc.Node", want = {"", 1, "nil", false}},
    {"cc.Node", "cc.Node", want = {"", 1, "nil", false}},
    {{}, "cc.Node", want = {"", 1, "nil", false}},
    {gone, "cc.Node", want = {"", 1, "nil", false}},
}, function(case)
    local r = call(tolua.cast, case[1], case[2])
    local result = r[1]
    return {r.log, r.n, result == nil and "nil" or tolua.type(result), result ~= nil and rawequal(result, case[1])}
end)
check.eq(tolua.type(scene), "cc.Scene", "a cast does not retype an object")
check.eq(node:getTag(), node:getTag(), "the node still answers")

-- The patched cast replaced tolua++'s own.
check.eq(debug.getinfo(tolua.cast, "S").what, "C", "tolua.cast is a C function")

-- The older array-based creators are not installed on the short names.
local registry = debug.getregistry()
check.eq({registry.Animation, registry.Sequence, registry.Menu, registry.LayerMultiplex}, {},
    "no class is registered under the short names")
node:release()
scene:release()
text:release()
