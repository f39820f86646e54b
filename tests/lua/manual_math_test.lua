-- The math globals: matrices as 16 numbers (column-major), vectors as tables.
-- Bad arguments never raise: they give no results.
local check = require "check"

local I = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
local T123 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}
local S2 = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}

local function near(a, b)
    if type(a) == "number" then return math.abs(a - b) < 1e-5 end
    if type(a) ~= "table" or type(b) ~= "table" then return a == b end
    for k, v in pairs(b) do
        if not near(a[k], v) then return false end
    end
    for k in pairs(a) do
        if b[k] == nil then return false end
    end
    return true
end
local function nearly(actual, expected, label)
    check.truthy(near(actual, expected), label .. ": " .. check.show(actual))
end
local function count(...) return select("#", ...) end

nearly(mat4_getInversed(S2), {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1}, "getInversed")
nearly(mat4_translate(I, {x = 1, y = 2, z = 3}), T123, "translate the identity by (1, 2, 3)")
nearly(mat4_multiply(T123, S2), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}, "multiply: a x b")
nearly(mat4_setIdentity(S2), I, "setIdentity")
nearly(mat4_createTranslation({x = 1, y = 2, z = 3}), T123, "createTranslation from a vector")
nearly(mat4_createTranslation(1, 2, 3), T123, "createTranslation from numbers")
local c, s = math.cos(0.5), math.sin(0.5)
nearly(mat4_createRotationZ(I, 0.5), {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "createRotationZ")
nearly(mat4_createRotation({x = 0, y = 0, z = 1}, 0.5), {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    "createRotation about an axis")
nearly(mat4_createRotation({x = 0, y = 0, z = 0, w = 1}), I, "createRotation of the unit quaternion")
nearly(mat4_transformVector(T123, {x = 1, y = 1, z = 1, w = 1}), {x = 2, y = 3, z = 4, w = 1},
    "transformVector of a 4-vector")
nearly(mat4_transformVector(T123, {x = 1, y = 1, z = 1, w = 0}, "ignored"), {x = 1, y = 1, z = 1, w = 0},
    "a direction is not moved; a third value ignored")
nearly(mat4_transformVector(T123, 1, 1, 1, 1), {x = 2, y = 3, z = 4}, "transformVector of five numbers: a 3-vector")
nearly(mat4_transformVector(T123, 1, 1, 1, 1, "ignored"), {x = 2, y = 3, z = 4}, "a sixth value ignored")
nearly(vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}), {x = 0, y = 0, z = 1}, "vec3_cross")
nearly(vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}, {x = 9, y = 9, z = 9}), {x = 0, y = 0, z = 1},
    "vec3_cross with a placeholder")

-- decompose: nil says "not wanted", an absent argument counts as wanted.
local rotated = mat4_createRotationZ(I, 0.5)
local parts = mat4_decompose(rotated, nil, {x = 0, y = 0, z = 0, w = 1}, nil)
check.eq({parts.scale, parts.translation}, {nil, nil}, "decompose: only the rotation wanted")
nearly(parts.rotation, {x = 0, y = 0, z = math.sin(0.25), w = math.cos(0.25)}, "decompose: the rotation")
local all = mat4_decompose(mat4_multiply(T123, S2), {x = 0, y = 0, z = 0}, {x = 0, y = 0, z = 0, w = 1}, {x = 0, y = 0, z = 0})
nearly({all.scale, all.translation}, {{x = 2, y = 2, z = 2}, {x = 1, y = 2, z = 3}}, "decompose: scale and translation")
check.eq(count(mat4_decompose(rotated)), 0, "decompose with only the matrix: no results")
check.eq(count(mat4_decompose(rotated, nil, nil, nil)), 0, "nothing wanted: no results")

local hit, sp, tp = vec2_isLineIntersect({x = 0, y = 0}, {x = 2, y = 2}, {x = 0, y = 2}, {x = 2, y = 0})
check.eq({hit, sp, tp}, {true, 0.5, 0.5}, "isLineIntersect: crossing diagonals")
check.eq({vec2_isLineIntersect({x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}, {x = 1, y = 1})}, {false, 0, 0},
    "parallel lines")
check.eq({vec2_isLineIntersect({x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 1})}, {false, 0, 0}, "three points")

local badArguments = {
    {mat4_getInversed, {}}, {mat4_getInversed, {{1, 2, 3}}}, {mat4_getInversed, {"x"}},
    {mat4_transformVector, {I, 1, 2, 3}}, {mat4_transformVector, {I}}, {mat4_transformVector, {{}, {x = 1}}},
    {mat4_multiply, {I, 5}}, {mat4_translate, {I}}, {mat4_translate, {I, {x = 1}, 3}},
    {mat4_createRotationZ, {5, 0.5}}, {mat4_createRotationZ, {I}}, {mat4_setIdentity, {5}}, {mat4_setIdentity, {}},
    {mat4_createTranslation, {1, 2}}, {mat4_createTranslation, {"a", 2, 3}}, {mat4_createRotation, {}},
    {mat4_createRotation, {5}}, {vec3_cross, {{x = 1}}}, {vec3_cross, {{x = 1}, {y = 1}, 5}},
    {vec2_isLineIntersect, {{x = 0}, {x = 1}, {y = 1}, 5}}, {mat4_decompose, {I, 5, nil, nil}},
}
for i, case in ipairs(badArguments) do
    local fn, args = case[1], case[2]
    check.eq(count(fn(unpack(args, 1, table.maxn(args)))), 0, "bad arguments give no results, case " .. i)
end

local inRange = true
for _ = 1, 1000 do
    local r = cc_mathutils_random()
    if type(r) ~= "number" or r < 0 or r >= 1 then inRange = false end
end
check.truthy(inRange, "cc_mathutils_random gives numbers from 0 up to 1")
check.truthy(cc_mathutils_random() ~= cc_mathutils_random() or cc_mathutils_random() ~= cc_mathutils_random(),
    "and not the same one each time")
