-- Engine objects in scripts: one userdata per object whatever type it is pushed
-- under, its class the most-derived registered one, and a dead object reads as
-- null with a Lua error, never as freed memory.
local check = require "check"

-- Pushes under base and derived names yield the first userdata.
local kinds = {
    {"sprite", first = "cc.Sprite", pushes = {"cc.Ref", "cc.Node", "cc.Sprite"}, after = "cc.Sprite"},
    {"node", first = "cc.Node", pushes = {"cc.Ref", "cc.Node"}, after = "cc.Node"},
    -- no Lua type of its own: the caller's name, moved down to a derived one when asked
    {"unregistered", first = "cc.Node", pushes = {"cc.Ref", "cc.Sprite"}, after = "cc.Sprite"},
}
for _, kind in ipairs(kinds) do
    local object = host.new(kind[1])
    check.eq(host.luatype(object), kind.first, kind[1] .. " first pushed as")
    for _, name in ipairs(kind.pushes) do
        check.truthy(rawequal(host.push(object, name), object), kind[1] .. " pushed as " .. name .. " is the same userdata")
    end
    check.eq(host.luatype(object), kind.after, kind[1] .. " class after the pushes")
end

-- While the object lives its userdata survives collections, peer fields included.
local node, handle = host.new("node")
node.note = "kept"
local address = tostring(node)
node = nil
collectgarbage()
collectgarbage()
local again = host.push(handle, "cc.Node")
check.eq(tostring(again), address, "the same userdata after collections")
check.eq(again.note, "kept", "its peer field too")
check.eq(again:getReferenceCount(), 1, "a live object answers")

-- A destroyed object: every copy reads as null and raises the binding's error.
local doomed = host.new("sprite")
doomed.peer = "field"
local copies = {doomed, {inner = doomed}}
host.destroy(doomed)
for i, value in ipairs({copies[1], copies[2].inner}) do
    local ok, err = pcall(value.getReferenceCount, value)
    check.eq(ok, false, "copy " .. i .. " of a destroyed object fails")
    check.truthy(tostring(err):find("invalid 'cobj' in function 'lua_tessera_Ref_getReferenceCount'", 1, true),
        "copy " .. i .. " raises the binding's error: " .. tostring(err))
end
check.eq(doomed.peer, nil, "the peer table went with the object")
local out, ok = host.capture(host.push, doomed, "cc.Node")
check.eq(ok, false, "a dead object is no object")
check.eq(out, "Warning: host argument 1 is invalid native object(nullptr)\n", "the reader's warning")
collectgarbage()
check.eq(host.luatype(doomed), "cc.Sprite", "the dead userdata keeps its class and stays safe to hold")
