-- The "kxrand" module: MT19937 sequences under the module's seeding, ranges
-- in unsigned 32 bits, id-addressed generators and states without one.
local check = require "check"
local kxrand = require "kxrand"

check.eq(kxrand._VERSION, "LuaRandom 2.0", "_VERSION")
check.eq(_G.kxrand, kxrand, "global kxrand")

-- random(0) is the raw 32-bit number + 1 (0 for 4294967295).
local function raw() return kxrand.random(0) - 1 end
local function draws(n)
    local t = {}
    for i = 1, n do t[i] = raw() end
    return t
end

-- The state's generator is never seeded when the module opens: it draws as
-- if seeded with 4357.
check.eq(draws(5), {3510405877, 4290933890, 2191955339, 564929546, 152112058}, "unseeded")

-- Seeds whose lowest bit differs give the same numbers; positions 624 and
-- 1248 are the first of the second and third state reloads.
local function at(seed, positions)
    kxrand.randomseed(seed)
    local out, i = {}, 0
    for _, p in ipairs(positions) do
        while i < p do raw(); i = i + 1 end
        out[#out + 1] = raw()
        i = i + 1
    end
    return out
end
check.cases("sequences", {
    {4357, {0, 1, 2, 3, 4}, want = {3510405877, 4290933890, 2191955339, 564929546, 152112058}},
    {4356, {0, 1}, want = {3510405877, 4290933890}},
    {4357, {623, 624, 1247, 1248}, want = {730882493, 2222118351, 3705639611, 1244107692}},
    {1, {0, 1, 2, 3, 4}, want = {3796174982, 4182529786, 2180050607, 3809380472, 2960793660}},
    {0, {0, 1}, want = {3796174982, 4182529786}},
    {12345, {0, 1, 2}, want = {2505241820, 4267588480, 2524958330}},
    -- Seeds are truncated toward zero and saturated to unsigned 32 bits.
    {1.9, {0}, want = {3796174982}},
    {-7, {0}, want = {3796174982}},
    {0 / 0, {0}, want = {3796174982}},
    {"12345", {0}, want = {2505241820}},
}, function(case) return at(case[1], case[2]) end)

-- Each range case reseeds with 1, so r is 3796174982.
check.cases("ranges after seed 1", {
    {6, want = 3},
    {10, 20, want = 16},
    {0, want = 3796174983},
    {5, 5, want = 5},
    {1, 0, want = 3796174983},   -- range 0: the remainder is r itself, plus m
    {4294967296 + 6, want = 3},  -- only the low 32 bits count
    {6.9, want = 3},
    {"6", want = 3},
    {-5, 5, want = (3796174982 % 11 + 4294967291) % 4294967296},
    {3, 4, 5, want = 3796174982 % 2 + 3}, -- extra arguments are ignored
}, function(case)
    kxrand.randomseed(1)
    return kxrand.random(unpack(case))
end)
kxrand.randomseed(1)
local f = kxrand.random()
check.truthy(math.abs(f - 0.883865864481777) < 1e-12, "random() after seed 1: " .. f)

kxrand.randomseed(99)
local inRange, count = true, 0
for _ = 1, 2000 do
    local v = kxrand.random(-5, 5)
    if not ((v >= 0 and v <= 5) or (v >= 4294967291 and v <= 4294967295)) then inRange = false end
    if v == 5 then count = count + 1 end
end
check.truthy(inRange, "random(-5, 5) stays in its wrapped range")
for _ = 1, 1000 do
    local v = kxrand.random()
    if not (v >= 0 and v < 1) then inRange = false end
end
check.truthy(inRange, "random() in [0, 1)")

kxrand.randomseed(5)
check.eq(kxrand.randomcount(), 0, "count after seeding")
kxrand.random(3)
check.eq(kxrand.randomcount(), 1, "count after one draw")
kxrand.random()
kxrand.random(1, 2)
check.eq(kxrand.randomcount(), 3, "random() counts too")

-- Generators made by id: independent of the state's and of each other.
local a = kxrand.obj_new()
local b = kxrand.obj_new()
check.eq(b, a + 1, "ids count up")
kxrand.obj_randomseed(a, 1)
kxrand.randomseed(4357)
check.eq(kxrand.obj_random(a, 0), 3796174983, "id generator, seed 1")
check.eq(kxrand.obj_random(b, 0), 3510405878, "unseeded id generator draws as seed 4357")
check.eq(raw(), 3510405877, "the state's generator untouched")
check.eq(kxrand.obj_randomcount(a), 1, "obj count")
kxrand.obj_randomseed(a, 1)
check.eq(kxrand.obj_random(a, 10, 20), 16, "obj range m..n")
kxrand.obj_randomseed(a, 1)
check.eq(kxrand.obj_random(a, 10, 20, 99), 16, "extra arguments are ignored")
local g = kxrand.obj_random(b)
check.truthy(type(g) == "number" and g >= 0 and g < 1, "obj_random(id) in [0, 1)")
kxrand.obj_delete(a)
local c = kxrand.obj_new()
check.eq(c, b + 1, "a deleted id is not handed out again at once")
kxrand.obj_delete(b)
kxrand.obj_delete(c)

-- Unknown ids and states without a generator give nothing back at all.
local function count(...) return select("#", ...) end
check.cases("nothing returned", {
    {function() return kxrand.obj_random(a) end, want = 0},
    {function() return kxrand.obj_random(a, 6) end, want = 0},
    {function() return kxrand.obj_random() end, want = 0},
    {function() return kxrand.obj_randomcount(a) end, want = 0},
    {function() return kxrand.obj_randomseed(a, 1) end, want = 0},
    {function() return kxrand.obj_delete(a) end, want = 0},
    {function() return kxrand.randomseed(1) end, want = 0},
}, function(case) return count(case[1]()) end)

local co = coroutine.wrap(function()
    kxrand.randomseed(1)
    return count(kxrand.random()), count(kxrand.random(6)), count(kxrand.random(1, 2)), count(kxrand.randomcount())
end)
kxrand.randomseed(4357)
check.eq({co()}, {0, 0, 0, 0}, "a coroutine has no generator")
check.eq(raw(), 3510405877, "randomseed in a coroutine changed nothing")

-- Reopening makes the state a fresh, unseeded generator.
kxrand.randomseed(1)
package.loaded.kxrand = nil
local again = require "kxrand"
check.eq(again.random(0) - 1, 3510405877, "reopened: unseeded again")
