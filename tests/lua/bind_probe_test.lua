-- Forms of the generated family that the engine's first tables do not use,
-- through the test classes of tests/luahost/BindProbe.h (bound by
-- tests/luahost/bindings/probe.bind): static groups, arrays and their counts,
-- callables, expression rows, always-failing rows, plain classes owned by Lua.
local check = require "check"

local failure = check.failure

local Probe = bindtest.Probe
local probe = Probe:new()
check.eq(tolua.type(probe), "bindtest.Probe", "new makes a probe")

-- The three arity formats and the expected counts.
check.cases("arity formats", {
    {function() return failure(Probe.pick, Probe) end,
        want = "bindtest.Probe:pick has wrong number of arguments: 0, was expecting 2", input = "static group"},
    {function() return failure(Probe.pick, Probe, {}) end,
        want = "bindtest.Probe:pick has wrong number of arguments: 1, was expecting 2", input = "static group, no match"},
    {function() return failure(Probe.pickOne, Probe) end,
        want = "bindtest.Probe:pickOne has wrong number of arguments: 0, was expecting 1\n ", input = "static single"},
    {function() return failure(Probe.pickMember, Probe) end,
        want = "bindtest.Probe:pickMember has wrong number of arguments: 0, was expecting 5 \n", input = "format and expect fields"},
    {function() return failure(Probe.new, Probe, 1) end,
        want = "bindtest.Probe:Probe has wrong number of arguments: 1, was expecting 0 \n", input = "constructor"},
    {function() return failure(probe.take, probe) end,
        want = "bindtest.Probe:take has wrong number of arguments: 0, was expecting 1 \n", input = "member group"},
}, function(case) return case[1]() end)

check.cases("static group", {
    {{4}, want = 4}, {{4, 5}, want = 9}, {{"6"}, want = 6},
}, function(case) return Probe:pick(unpack(case[1])) end)

-- Overloads in table order: a numeric string takes the int form.
check.cases("overload order", {
    {3, want = "int 3"}, {"3", want = "int 3"}, {"x", want = "string x"}, {3.9, want = "int 3"},
}, function(case) return probe:take(case[1]) end)
check.eq(failure(probe.takeOne, probe, "x"), "invalid arguments in function 'lua_bindtest_Probe_takeOne'",
    "a single signature names its function")

-- Arrays: the count the engine reads never exceeds the points given.
local points = {{x = 1, y = 0}, {x = 2, y = 0}, {x = 4, y = 0}}
check.cases("sumX counts", {
    {{points, 3}, want = 7}, {{points, 2}, want = 3}, {{points, 0}, want = 0}, {{{}, 0}, want = 0},
    {{points, 4}, want = "invalid arguments in function 'lua_bindtest_Probe_sumX'"},
    {{points, -1}, want = "invalid arguments in function 'lua_bindtest_Probe_sumX'"},
    {{{}, 1}, want = "invalid arguments in function 'lua_bindtest_Probe_sumX'"},
    {{{{x = 1}, "not a point"}, 1}, want = "invalid arguments in function 'lua_bindtest_Probe_sumX'"},
    {{"points", 0}, want = "invalid arguments in function 'lua_bindtest_Probe_sumX'"},
}, function(case)
    local ok, result = pcall(probe.sumX, probe, unpack(case[1]))
    return ok and result or tostring(result)
end)
check.cases("countAll passes the length", {
    {points, want = 3}, {{}, want = 0}, {{{x = 1, y = 1}}, want = 1},
}, function(case) return probe:countAll(case[1]) end)
check.eq(failure(probe.countAll, probe, points, 3),
    "bindtest.Probe:countAll has wrong number of arguments: 2, was expecting 1 \n", "a length takes no argument")

-- Callables: the engine calls what it gets, so it gets a no-op (its result 0);
-- a slot that must not get one refuses the call.
check.cases("callables", {
    {function() return probe:callNow(function() return 9 end) end, want = 0},
    {function() return probe:callNow(nil) end, want = 0},
    {function() return failure(probe.keep, probe, function() end) end,
        want = "invalid arguments in function 'lua_bindtest_Probe_keep'"},
}, function(case) return case[1]() end)

-- Narrowing.
check.cases("byte", {{300, want = 44}, {255, want = 255}, {-1, want = 255}}, function(case) return probe:byte(case[1]) end)
check.cases("character", {{65, want = 65}, {200, want = -56}, {256 + 66, want = 66}},
    function(case) return probe:character(case[1]) end)

-- An expression row and rows that always fail.
check.eq(probe:twice(4), "int 8", "the expression runs with the converted arguments")
check.eq(failure(probe.twice, probe), "bindtest.Probe:twice has wrong number of arguments: 0, was expecting 1 \n",
    "its display name comes from name=")
check.cases("failing rows", {
    {function() return failure(probe.refused, probe, 1) end, want = "invalid arguments in function 'lua_bindtest_Probe_refused'"},
    {function() return failure(probe.refused, probe) end,
        want = "bindtest.Probe:refused has wrong number of arguments: 0, was expecting 1 \n"},
    {function() return failure(probe.group, probe, 1) end,
        want = "bindtest.Probe:group has wrong number of arguments: 1, was expecting 1 \n"},
    {function() return failure(probe.refused, 5, 1) end,
        want = "invalid 'self' in function 'lua_bindtest_Probe_refused': bindtest.Probe expected, got number"},
}, function(case) return case[1]() end)

-- Statics without result return the class table.
check.truthy(rawequal(Probe:setCounter(12), Probe), "a void static returns position 1")
check.eq(Probe:getCounter(), 12, "the static ran")

-- A plain class: Lua owns what new makes, and the collector deletes it.
local Box = bindtest.Box
local before = Box:alive()
local box = Box:new(5)
check.eq({box:get(), Box:alive()}, {5, before + 1}, "a box lives while referenced")
check.eq(failure(box.get, probe), "invalid 'self' in function 'lua_bindtest_Box_get': bindtest.Box expected, got bindtest.Probe",
    "a plain receiver is checked by class")
check.eq(failure(Box.get, 1), "invalid 'self' in function 'lua_bindtest_Box_get': bindtest.Box expected, got number",
    "and by type")
check.eq(failure(probe.take, box, 1), "invalid 'self' in function 'lua_bindtest_Probe_take': bindtest.Probe expected, got bindtest.Box",
    "a plain object is no engine object")
box = nil
collectgarbage()
collectgarbage()
check.eq(Box:alive(), before, "collected and deleted")
