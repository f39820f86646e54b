-- Helpers of the action binding tests: error texts in the family's formats,
-- and actions run on nodes without the Director.
local kit = {}

-- The error text of a call, or "(no error)".
function kit.failure(fn, ...)
    local ok, err = pcall(fn, ...)
    if ok then
        return "(no error)"
    end
    return tostring(err)
end

-- Arity errors in the three formats, and the invalid-arguments text.
function kit.member(display, argc, expected)
    return display .. " has wrong number of arguments: " .. argc .. ", was expecting " .. expected .. " \n"
end
function kit.static1(display, argc, expected)
    return display .. " has wrong number of arguments: " .. argc .. ", was expecting " .. expected .. "\n "
end
function kit.staticN(display, argc, expected)
    return display .. " has wrong number of arguments: " .. argc .. ", was expecting " .. expected
end
function kit.invalid(fname)
    return "invalid arguments in function '" .. fname .. "'"
end

-- A node at the origin with colour and opacity 0 (so byte results show plainly).
function kit.node()
    local node = cc.Node:create()
    node:setColor({r = 0, g = 0, b = 0})
    node:setOpacity(0)
    return node
end

-- The action started on node and updated to the time fraction t.
function kit.at(action, node, t)
    action:startWithTarget(node)
    action:update(t)
    return node
end

-- Numbers rounded to 1/1000, for values that went through single precision.
function kit.round(v)
    if type(v) == "number" then
        return math.floor(v * 1000 + 0.5) / 1000
    elseif type(v) == "table" then
        local r = {}
        for k, x in pairs(v) do r[k] = kit.round(x) end
        return r
    end
    return v
end

-- The Lua types a value's class derives from (its own included).
function kit.isA(object, luaType)
    local registry = debug.getregistry()
    local mt = getmetatable(object)
    return registry[mt] == luaType or (registry.tolua_super[mt] or {})[luaType] == true
end

return kit
