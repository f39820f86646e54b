-- CCPoint, CCRect and CCSize: constructors that log a notice and return plain tables.
local check = require "check"
local deprecated = require "deprecated"
local call, notice, ferror = deprecated.call, deprecated.notice, deprecated.ferror

local point, rect, size = notice("CCPoint"), notice("CCRect"), notice("CCSize")

check.cases("value constructors", {
    {"CCPoint()", function() return CCPoint() end, want = {log = point .. point, n = 1, {x = 0, y = 0}}},
    {"CCPoint(3, 4)", function() return CCPoint(3, 4) end, want = {log = point, n = 1, {x = 3, y = 4}}},
    {"CCPoint:new", function() return CCPoint:new(-1, 2.5) end, want = {log = point, n = 1, {x = -1, y = 2.5}}},
    {"CCPoint:new_local", function() return CCPoint:new_local(5, 6) end, want = {log = point, n = 1, {x = 5, y = 6}}},
    {"CCPoint numeric strings", function() return CCPoint("7", "8") end, want = {log = point, n = 1, {x = 7, y = 8}}},
    {"CCRect:new", function() return CCRect:new(1, 2, 3, 4) end,
        want = {log = rect, n = 1, {x = 1, y = 2, width = 3, height = 4}}},
    {"CCRect()", function() return CCRect() end, want = {log = rect .. rect, n = 1, {x = 0, y = 0, width = 0, height = 0}}},
    {"CCRect:new_local", function() return CCRect:new_local(0, 0, 10, 20) end,
        want = {log = rect, n = 1, {x = 0, y = 0, width = 10, height = 20}}},
    {"CCSize:new", function() return CCSize:new(30, 40) end, want = {log = size, n = 1, {width = 30, height = 40}}},
    {"CCSize()", function() return CCSize() end, want = {log = size .. size, n = 1, {width = 0, height = 0}}},
    -- Anything else: the empty form's test fails after both notices.
    {"CCSize one number", function() return CCSize:new(30) end,
        want = {log = size .. size, n = 0, err = ferror("new", 2, "number", "[no object]")}},
    {"CCPoint three numbers", function() return CCPoint(1, 2, 3) end,
        want = {log = point .. point, n = 0, err = ferror("new", 2, "number", "[no object]")}},
    {"CCRect a table", function() return CCRect:new({}) end,
        want = {log = rect .. rect, n = 0, err = ferror("new", 2, "table", "[no object]")}},
    {"CCPoint.new dot call", function() return CCPoint.new(1, 2) end,
        want = {log = point .. point, n = 0, err = ferror("new", 1, "number", "CCPoint")}},
    {"CCRect.new another class", function() return CCRect.new(CCSize, 1, 2, 3, 4) end,
        want = {log = rect .. rect, n = 0, err = ferror("new", 1, "class CCSize", "CCRect")}},
}, function(case)
    local r = call(case[2])
    return {log = r.log, n = r.n, err = r.err, r[1]}
end)

-- Numbers become single-precision floats.
local p = CCPoint(0.1, 1e40)
check.eq(p.x == 0.1, false, "0.1 is narrowed")
check.truthy(math.abs(p.x - 0.1) < 1e-7, "to the nearest float")
check.eq(p.y, math.huge, "beyond the float range: infinity")

-- Plain, independent tables.
local a, b = CCPoint(1, 2), CCPoint(1, 2)
a.x = 9
check.eq({a.x, b.x}, {9, 1}, "each call makes its own table")
check.eq({getmetatable(a), getmetatable(CCRect()), getmetatable(CCSize())}, {}, "no metatables")
check.truthy(not rawequal(CCSize(), CCSize()), "new tables each time")

-- The classes are tolua++ classes with the three constructors.
for _, name in ipairs({"CCPoint", "CCRect", "CCSize"}) do
    local class = _G[name]
    check.eq(type(class), "table", name .. " is a global class table")
    check.eq({type(rawget(class, "new")), type(rawget(class, "new_local")), type(rawget(class, ".call"))},
        {"function", "function", "function"}, name .. " constructors")
    check.truthy(rawequal(debug.getregistry()[name], class), name .. " is registered under its own name")
end
