-- The instant action classes: creators and their texts, RemoveSelf's flag
-- and its default, flips, placing, CallFunc's target.
local check = require "check"
local kit = require "actionkit"
local failure, member, static1, invalid = kit.failure, kit.member, kit.static1, kit.invalid

check.cases("instant arity", {
    {cc.Show, "create", {1}, want = static1("cc.Show:create", 1, 0)},
    {cc.Hide, "create", {1, 2}, want = static1("cc.Hide:create", 2, 0)},
    {cc.ToggleVisibility, "create", {false}, want = static1("cc.ToggleVisibility:create", 1, 0)},
    {cc.RemoveSelf, "create", {true, true}, want = static1("cc.RemoveSelf:create", 2, 0)},
    {cc.FlipX, "create", {}, want = static1("cc.FlipX:create", 0, 1)},
    {cc.FlipY, "create", {true, 1}, want = static1("cc.FlipY:create", 2, 1)},
    {cc.Place, "create", {}, want = static1("cc.Place:create", 0, 1)},
    {cc.Show, "new", {1}, want = member("cc.Show:Show", 1, 0)},
    {cc.CallFunc, "new", {function() end}, want = member("cc.CallFunc:CallFunc", 1, 0)},
    {cc.RemoveSelf:new(), "init", {}, want = member("cc.RemoveSelf:init", 0, 1)},
    {cc.CallFunc:new(), "execute", {1}, want = member("cc.CallFunc:execute", 1, 0)},
    {cc.RemoveSelf, "create", {"x"}, want = invalid("lua_tessera_RemoveSelf_create")},
    {cc.FlipX, "create", {1}, want = invalid("lua_tessera_FlipX_create")},
    {cc.Place, "create", {5}, want = invalid("lua_tessera_Place_create")},
    {cc.CallFunc:new(), "setTargetCallback", {"x"}, want = invalid("lua_tessera_CallFunc_setTargetCallback")},
}, function(case) return failure(case[1][case[2]], case[1], unpack(case[3])) end)
-- No generated create: the one there is hand-written (a script function, with
-- its own count text).
check.eq(select(2, pcall(cc.CallFunc.create, cc.CallFunc)),
    "cc.CallFunc:create has wrong number of arguments: 0, was expecting 1\n", "CallFunc's create is the hand-written one")

-- Each class is an instant action; duration 0.
for _, name in ipairs({"Show", "Hide", "ToggleVisibility", "RemoveSelf", "FlipX", "FlipY", "Place", "CallFunc"}) do
    local action = cc[name]:new()
    check.truthy(kit.isA(action, "cc.ActionInstant"), name .. " is an ActionInstant")
    check.eq({host.luatype(action), action:getDuration()}, {"cc." .. name, 0}, name .. ":new")
end

-- Visibility and placing, run on a node.
local node = kit.node()
check.eq(kit.at(cc.Hide:create(), node, 1):isVisible(), false, "Hide")
check.eq(kit.at(cc.Show:create(), node, 1):isVisible(), true, "Show")
check.eq(kit.at(cc.ToggleVisibility:create(), node, 1):isVisible(), false, "ToggleVisibility")
check.eq(kit.at(cc.Place:create({x = 3, y = 4}), node, 1):getPosition3D(), {x = 3, y = 4, z = 0}, "Place")
local place = cc.Place:new()
check.eq(place:initWithPosition({x = 8, y = 9}), true, "initWithPosition")
check.eq(kit.at(place, node, 1):getPositionY(), 9, "places")

-- RemoveSelf: the flag says whether the removal also cleans the node up (its
-- actions stop). Left out it is true; an explicit nil is false.
local function removal(make)
    local parent, child = cc.Node:create(), cc.Node:create()
    parent:addChild(child)
    child:runAction(cc.DelayTime:create(5))
    kit.at(make(), child, 1)
    return {child:getParent() == nil, child:getNumberOfRunningActions()}
end
check.cases("RemoveSelf", {
    {function() return cc.RemoveSelf:create() end, want = {true, 0}, input = "create()"},
    {function() return cc.RemoveSelf:create(true) end, want = {true, 0}, input = "create(true)"},
    {function() return cc.RemoveSelf:create(false) end, want = {true, 1}, input = "create(false)"},
    {function() return cc.RemoveSelf:create(nil) end, want = {true, 1}, input = "create(nil)"},
    {function() local r = cc.RemoveSelf:new() check.eq(r:init(false), true, "init") return r end, want = {true, 1},
        input = "init(false)"},
    {function() return cc.RemoveSelf:new() end, want = {true, 0}, input = "new: cleans up"},
}, function(case) return removal(case[1]) end)

-- Flips: made and initialised (they flip sprites; on a plain node they only finish).
check.eq(cc.FlipX:new():initWithFlipX(true), true, "initWithFlipX")
check.eq(cc.FlipY:new():initWithFlipY(false), true, "initWithFlipY")
local flip = cc.FlipX:create(true)
check.eq(kit.at(flip, node, 1) ~= nil and flip:isDone(), true, "a flip on a node that is no sprite")

-- CallFunc: nothing to call; the target is held.
local call = cc.CallFunc:new()
check.eq({rawequal(call:execute(), call), call:getTargetCallback()}, {true, nil}, "a new CallFunc")
local target = cc.Node:create()
local count = target:getReferenceCount()
check.eq(rawequal(call:setTargetCallback(target), call), true, "setTargetCallback returns the action")
check.eq({rawequal(call:getTargetCallback(), target), target:getReferenceCount()}, {true, count + 1}, "held")
call:setTargetCallback(target)
check.eq(target:getReferenceCount(), count + 1, "the same target again: unchanged")
call:setTargetCallback(nil)
check.eq({call:getTargetCallback(), target:getReferenceCount()}, {nil, count}, "nil releases it")
check.eq(rawequal(kit.at(call, node, 1), node), true, "runs calling nothing")
