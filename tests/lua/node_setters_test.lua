-- The node setters that compiled loops call without leaving LuaJIT answer
-- every call as the generated functions behind them do: the same receivers
-- refused with the same texts (other values, destroyed and retyped objects),
-- the same counts and conversions, the same results and node state.
local check = require "check"
local ffi = require "ffi"

local setters = {"setPosition", "setPositionX", "setPositionY", "setRotation", "setScaleX", "setScaleY"}

local function generatedOf(f)
    for i = 1, 16 do
        local name, value = debug.getupvalue(f, i)
        if name == nil then return nil end
        if name == "generated" then return value end
    end
end

local generated = {}
for _, name in ipairs(setters) do
    local f = cc.Node[name]
    generated[name] = generatedOf(f)
    check.eq({debug.getinfo(f, "S").what, generated[name] and debug.getinfo(generated[name], "S").what},
        {"Lua", "C"}, name .. " chooses between the direct call and the generated function")
end

-- The setters know a RefBox by its metatable only where the state tells
-- block lengths, which these receivers then go through.
local boxed
for i = 1, 8 do
    local name, value = debug.getupvalue(cc.Node.setPosition, i)
    if name == "boxed" then boxed = value end
end
local checked
for i = 1, 8 do
    local name, value = debug.getupvalue(boxed, i)
    if name == "checked" then checked = value end
end
check.eq(checked, true, "the state tells block lengths")

local registry = debug.getregistry()
local lightKey
for key in pairs(registry) do
    if type(key) == "userdata" then lightKey = key break end
end
check.eq(type(lightKey), "userdata", "a light userdata to pass")

-- Each kind makes a fresh receiver, so both calls start from the same state.
local kinds = {
    node = function() return cc.Node:create() end,
    sprite = function() return cc.Sprite:create() end,
    widget = function() return (host.new("widget")) end,
    destroyed = function() local node = host.new("node") host.destroy(node) return node end,
    retyped = function() return host.push(cc.Touch:new(), "cc.Node") end,
    dotted = function() return nil end,
    number = function() return 7 end,
    text = function() return "text" end,
    table = function() return {} end,
    classed = function() return setmetatable({}, getmetatable(cc.Node:create())) end,
    file = function() return io.stdout end,
    proxy = function() return newproxy(true) end,
    -- A block smaller than an engine object's, under a class metatable that
    -- engine objects have shown the setters before.
    small = function()
        local p = newproxy()
        debug.setmetatable(p, getmetatable(cc.Sprite:create()))
        return p
    end,
    light = function() return lightKey end,
    cdata = function() return ffi.new("void *[2]") end,
}
local kindNames = {}
for name in pairs(kinds) do kindNames[#kindNames + 1] = name end
table.sort(kindNames)

local argumentLists = {
    {n = 0}, {1, n = 1}, {1.5, -2, n = 2}, {1, 2, 3, n = 3}, {1, nil, n = 2}, {nil, 2, n = 2}, {"3", 4, n = 2},
    {"x", 1, n = 2}, {{x = 1, y = 2}, n = 1}, {0 / 0, 1, n = 2}, {math.huge, -math.huge, n = 2},
    {1e300, -1e300, n = 2}, {true, false, n = 2}, {2 ^ 53, -0.0, n = 2}, {"12", n = 1}, {nil, n = 1},
}

-- As text, so that NaN equals NaN.
local function state(object)
    local ok, s = pcall(function()
        return table.concat({object:getPositionX(), object:getPositionY(), object:getRotation(), object:getScaleX(),
            object:getScaleY()}, " ")
    end)
    return ok and s or "no state"
end

-- What a call gives: the error text, or whether it returned its receiver, and
-- the receiver's state afterwards.
local function outcome(f, receiver, args)
    local ok, result = pcall(f, receiver, unpack(args, 1, args.n))
    if not ok then return {"error", tostring(result)} end
    return {rawequal(result, receiver) and "self" or tostring(result), state(receiver)}
end

local function compare(name, kind, args, label)
    local direct = outcome(cc.Node[name], kinds[kind](), args)
    local expected = outcome(generated[name], kinds[kind](), args)
    check.eq(direct, expected, label)
end

if generated.setPosition then
    for _, name in ipairs(setters) do
        for _, kind in ipairs(kindNames) do
            for i, args in ipairs(argumentLists) do
                compare(name, kind, args, name .. " on " .. kind .. " with arguments " .. i)
            end
        end
        host.drain()
    end

    -- Random calls over the same receivers and values.
    math.randomseed(56)
    local pool = {0, 1, -3.25, "7", "x", true, {}, 0 / 0, 1e39, -0.0, false}
    for round = 1, 1500 do
        local args = {n = math.random(0, 3)}
        for j = 1, args.n do
            local v = pool[math.random(1, #pool + 2)]
            args[j] = v ~= nil and v or math.random() * 2000 - 1000
        end
        local name = setters[math.random(#setters)]
        local kind = kindNames[math.random(#kindNames)]
        compare(name, kind, args, "random call " .. round .. ": " .. name .. " on " .. kind .. " " .. check.show(args))
        if round % 100 == 0 then host.drain() end
    end
end

-- Light userdata share one metatable: given a class metatable the setters
-- have learnt, they still take the generated road.
if generated.setPosition then
    local classMt = getmetatable(cc.Sprite:create())
    debug.setmetatable(lightKey, classMt)
    for _, name in ipairs(setters) do
        for i, args in ipairs(argumentLists) do
            compare(name, "light", args, name .. " on a light userdata with a class metatable, arguments " .. i)
        end
    end
    debug.setmetatable(lightKey, nil)
end

-- A compiled loop: its receivers move, then one of them is destroyed or is
-- no node, and the loop raises what the generated function raises (with the
-- loop's line in front, as for any function it calls).
local moved = {}
for i = 1, 8 do
    moved[i] = cc.Node:create()
    moved[i]:retain()
end
local victim = host.new("node")
moved[9] = victim
local setPosition = cc.Node.setPosition
local function move(list, frame)
    for i = 1, #list do
        setPosition(list[i], frame + i, -frame)
        list[i]:setRotation(frame)
    end
end
for frame = 1, 300 do move(moved, frame) end
check.eq({moved[1]:getPositionX(), moved[9]:getPositionY(), moved[5]:getRotation()}, {301, -300, 300},
    "every receiver of the compiled loop moved")

local function raised(list, frame, expected, label)
    local message = select(2, pcall(move, list, frame))
    check.eq(type(message) == "string" and message:sub(-#expected), expected, label)
end
host.destroy(victim)
raised(moved, 301, "invalid 'cobj' in function 'lua_tessera_Node_setPosition'", "a receiver destroyed under the loop")
moved[9] = host.push(cc.Touch:new(), "cc.Node")
raised(moved, 302, select(2, pcall(generated.setPosition or setPosition, moved[9], 1, 2)),
    "a receiver of another class under the loop")
check.eq(moved[1]:getPositionX(), 303, "the loop moved what came before")
moved[9] = nil
for i = 1, 8 do moved[i]:release() end
