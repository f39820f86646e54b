-- Record, matrix, font and container readers: missing fields, wrong kinds, and
-- what each writes back through its writer.
local check = require "check"

local function read(reader, input)
    local ok, value = reader(input)
    return {ok = ok, value = value}
end

local function run(name, reader, cases)
    check.cases(name, cases, function(case) return read(reader, case[1]) end)
end

local untouched2 = {x = 9, y = 9}
run("vec2", conv.vec2, {
    {{x = 3}, want = {ok = true, value = {x = 3, y = 0}}},
    {{x = "2", y = "a"}, want = {ok = true, value = {x = 2, y = 0}}},
    {{x = true, y = {}}, want = {ok = true, value = {x = 0, y = 0}}},
    {{x = 1.5, y = -2.25, z = 7}, want = {ok = true, value = {x = 1.5, y = -2.25}}},
    {5, want = {ok = false, value = untouched2}},
    {"xy", want = {ok = false, value = untouched2}},
    {nil, want = {ok = false, value = untouched2}},
})
local proxy = setmetatable({}, {__index = function(_, k) return k == "y" and 4 or nil end})
check.eq(read(conv.vec2, proxy), {ok = true, value = {x = 0, y = 4}}, "fields are read through __index")

run("vec3", conv.vec3, {
    {{z = 1}, want = {ok = true, value = {x = 0, y = 0, z = 1}}},
    {false, want = {ok = false, value = {x = 9, y = 9, z = 9}}},
})
run("quaternion", conv.quaternion, {
    {{}, want = {ok = true, value = {x = 0, y = 0, z = 0, w = 0}}},
    {{w = 1}, want = {ok = true, value = {x = 0, y = 0, z = 0, w = 1}}},
})
run("size", conv.size, {
    {{width = 2}, want = {ok = true, value = {width = 2, height = 0}}},
    {{x = 1, y = 1}, want = {ok = true, value = {width = 0, height = 0}}},
    {1, want = {ok = false, value = {width = 9, height = 9}}},
})
run("rect", conv.rect, {
    {{x = 1, height = 4}, want = {ok = true, value = {x = 1, y = 0, width = 0, height = 4}}},
    {{}, want = {ok = true, value = {x = 0, y = 0, width = 0, height = 0}}},
})
run("color3b", conv.color3b, {
    {{r = 256, g = -1, b = 2.9}, want = {ok = true, value = {r = 0, g = 255, b = 2}}},
    {{r = 1e10}, want = {ok = true, value = {r = 255, g = 0, b = 0}}},
    {{r = "17"}, want = {ok = true, value = {r = 17, g = 0, b = 0}}},
    {"red", want = {ok = false, value = {r = 9, g = 9, b = 9}}},
})
run("color4b", conv.color4b, {
    {{r = 300, g = -1}, want = {ok = true, value = {r = 44, g = 255, b = 0, a = 255}}},
    {{a = 0}, want = {ok = true, value = {r = 0, g = 0, b = 0, a = 0}}},
    {{a = 511}, want = {ok = true, value = {r = 0, g = 0, b = 0, a = 255}}},
})
run("color4f", conv.color4f, {
    {{}, want = {ok = true, value = {r = 0, g = 0, b = 0, a = 0}}},
    {{r = 0.5, a = 2}, want = {ok = true, value = {r = 0.5, g = 0, b = 0, a = 2}}},
})
run("blendfunc", conv.blendfunc, {
    {{src = 770.9, dst = 771}, want = {ok = true, value = {src = 770, dst = 771}}},
    {{src = -1, dst = 1e20}, want = {ok = true, value = {src = 0, dst = 4294967295}}},
    {{}, want = {ok = true, value = {src = 0, dst = 0}}},
})

local nines = {a = 9, b = 9, c = 9, d = 9, tx = 9, ty = 9}
run("affinetransform", conv.affinetransform, {
    {{a = 1, b = 2, c = 3, d = 4, tx = 5, ty = 6}, want = {ok = true, value = {a = 1, b = 2, c = 3, d = 4, tx = 5, ty = 6}}},
    {{a = 1, b = 0, c = 0, d = 1, tx = 5}, want = {ok = false, value = {a = 1, b = 0, c = 0, d = 1, tx = 5, ty = 9}}},
    {{b = 1}, want = {ok = false, value = nines}},
    {{a = "x", b = 0, c = 0, d = 0, tx = 0, ty = 0}, want = {ok = true, value = {a = 0, b = 0, c = 0, d = 0, tx = 0, ty = 0}}},
    {7, want = {ok = false, value = nines}},
})

-- Matrices: exactly 16 entries.
local sixteen, nine16 = {}, {}
for i = 1, 16 do sixteen[i] = i; nine16[i] = 9 end
local mixed = {}
for i = 1, 16 do mixed[i] = i end
mixed[3], mixed[4], mixed[5] = "x", "2.5", true
run("mat4", conv.mat4, {
    {sixteen, want = {ok = true, value = sixteen}},
    {mixed, want = {ok = true, value = {1, 2, 0, 2.5, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}},
    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, want = {ok = false, value = nine16}},
    {"abcdefghijklmnop", want = {ok = false, value = nine16}},
    {{}, want = {ok = false, value = nine16}},
})
local seventeen = {}
for i = 1, 17 do seventeen[i] = 1 end
check.eq(read(conv.mat4, seventeen).ok, false, "mat4 of 17 entries")

-- Font definitions: defaults, and the shadow and stroke rules. The caller's
-- record starts with name "untouched", size 9, shadow blur 9, stroke size 9 and
-- stroke colour (9, 9, 9).
local function font(overrides)
    local value = {
        fontName = "Arial", fontSize = 32, fontAlignmentH = 0, fontAlignmentV = 0,
        fontFillColor = {r = 255, g = 255, b = 255}, fontDimensions = {width = 0, height = 0},
        shadowEnabled = false, shadowOffset = {width = 0, height = 0}, shadowBlur = 9, shadowOpacity = 0,
        strokeEnabled = false, strokeColor = {r = 9, g = 9, b = 9}, strokeSize = 9,
    }
    for k, v in pairs(overrides) do value[k] = v end
    return {ok = true, value = value}
end
run("fontdefinition", conv.fontdefinition, {
    {{}, want = font {}},
    {{shadowEnabled = true}, want = font {shadowEnabled = true, shadowOffset = {width = 5, height = 5}, shadowBlur = 1, shadowOpacity = 1}},
    {{shadowEnabled = true, shadowOffset = {width = 2}, shadowOpacity = 0.5},
     want = font {shadowEnabled = true, shadowOffset = {width = 2, height = 0}, shadowBlur = 1, shadowOpacity = 0.5}},
    {{shadowEnabled = false, shadowBlur = 3}, want = font {shadowBlur = 3}},
    {{shadowBlur = 3}, want = font {}},
    {{shadowEnabled = 1, shadowBlur = 2}, want = font {shadowBlur = 2}},
    {{strokeSize = 4}, want = font {}},
    {{strokeEnabled = false, strokeSize = 4}, want = font {}},
    {{strokeEnabled = true}, want = font {strokeEnabled = true, strokeColor = {r = 0, g = 0, b = 255}, strokeSize = 1}},
    {{strokeEnabled = true, strokeColor = {r = 1}, strokeSize = 2.5},
     want = font {strokeEnabled = true, strokeColor = {r = 1, g = 0, b = 0}, strokeSize = 2.5}},
    {{fontName = 12, fontSize = 20.7, fontAlignmentH = 2, fontAlignmentV = "1"},
     want = font {fontName = "12", fontSize = 20, fontAlignmentH = 2, fontAlignmentV = 1}},
    {{fontName = true, fontFillColor = {r = 1, g = 2, b = 3}, fontDimensions = {width = 5}},
     want = font {fontFillColor = {r = 1, g = 2, b = 3}, fontDimensions = {width = 5, height = 0}}},
    {{fontFillColor = "white"}, want = font {}},
})
check.eq(read(conv.fontdefinition, "x").ok, false, "fontdefinition of a string")

-- TTF configurations. The caller's record starts as ("untouched", 9, custom,
-- "untouched", distance field, outline 9).
local function ttf(overrides)
    local value = {fontFilePath = "", fontSize = 0, glyphs = 1, customGlyphs = "",
                   distanceFieldEnabled = false, outlineSize = 0}
    for k, v in pairs(overrides) do value[k] = v end
    return {ok = true, value = value}
end
run("ttfconfig", conv.ttfconfig, {
    {{}, want = ttf {}},
    {{fontSize = 12.7}, want = ttf {fontSize = 12}},
    {{fontFilePath = "f.ttf", glyphs = 3, customGlyphs = "abc", distanceFieldEnabled = true, outlineSize = 2.9},
     want = ttf {fontFilePath = "f.ttf", glyphs = 3, customGlyphs = "abc", distanceFieldEnabled = true, outlineSize = 2}},
    {{fontFilePath = 5, customGlyphs = 123}, want = ttf {fontFilePath = "5", customGlyphs = "123"}},
    {{customGlyphs = true, distanceFieldEnabled = 1, glyphs = "2", fontSize = {}}, want = ttf {glyphs = 2}},
    {7, want = {ok = false, value = {fontFilePath = "untouched", fontSize = 9, glyphs = 3, customGlyphs = "untouched",
                                     distanceFieldEnabled = true, outlineSize = 9}}},
})

-- Point arrays: every entry must be a table.
run("array_of_vec2", conv.array_of_vec2, {
    {{{x = 1, y = 2}, {y = 3}}, want = {ok = true, value = {{x = 1, y = 2}, {x = 0, y = 3}}}},
    {{{x = 1, y = 2}, 5}, want = {ok = false, value = "untouched"}},
    {{}, want = {ok = true, value = "untouched"}},
    {"points", want = {ok = false, value = "untouched"}},
})

run("std_vector_string", conv.std_vector_string, {
    {{"a", 1, true, {}, "b", 2.5}, want = {ok = true, value = {"a", "1", "b", "2.5"}}},
    {{}, want = {ok = true, value = {}}},
    {"a", want = {ok = false, value = {}}},
})
run("std_vector_int", conv.std_vector_int, {
    {{1, "2", "a", true, 3.5}, want = {ok = true, value = {1, 2, 3}}},
    {{2147483648, -1e20, -2.5}, want = {ok = true, value = {-2147483648, -2147483648, -2}}},
    {nil, want = {ok = false, value = {}}},
})
run("std_vector_float", conv.std_vector_float, {
    {{1.5, "2", "x", false}, want = {ok = true, value = {1.5, 2}}},
    {4, want = {ok = false, value = {}}},
})

run("std_map_string_string", conv.std_map_string_string, {
    {{[1] = "x", b = "y", c = {}, [true] = "z", d = 5, [2.5] = 0}, want = {ok = true, value = {["1"] = "x", b = "y", d = "5", ["2.5"] = "0"}}},
    {{}, want = {ok = true, value = {}}},
    {"map", want = {ok = false, value = {}}},
})
-- A long walk over number keys finishes and keeps every pair: the keys are
-- converted on copies, never in place.
local many, expected = {}, {}
for i = 1, 200 do many[i] = "v" .. i; expected[tostring(i)] = "v" .. i end
many.extra = 1
expected.extra = "1"
check.eq(read(conv.std_map_string_string, many), {ok = true, value = expected}, "200 number keys")

-- Timeline clips: fields through metamethods, odd kinds read as "" and 0, the stack
-- position given relative to the top.
local untouchedClip = {name = "untouched", startIndex = 9, endIndex = 9}
run("animationinfo", conv.animationinfo, {
    {{name = "idle"}, want = {ok = true, value = {name = "idle", startIndex = 0, endIndex = 0}}},
    {{name = 12, startIndex = "3", endIndex = 10.9}, want = {ok = true, value = {name = "12", startIndex = 3, endIndex = 10}}},
    {{name = {}, startIndex = true, endIndex = "x"}, want = {ok = true, value = {name = "", startIndex = 0, endIndex = 0}}},
    {{startIndex = -1e20, endIndex = 2147483648}, want = {ok = true, value = {name = "", startIndex = -2147483648,
        endIndex = -2147483648}}},
    {"idle", want = {ok = false, value = untouchedClip}},
    {nil, want = {ok = false, value = untouchedClip}},
})
local clipProxy = setmetatable({}, {__index = {name = "run", startIndex = 5, endIndex = 15}})
check.eq(read(conv.animationinfo, clipProxy), {ok = true, value = {name = "run", startIndex = 5, endIndex = 15}},
    "clip fields are read through an __index table")
local ok, value = conv.animationinfo({name = "walk", startIndex = 1, endIndex = 2}, -2)
check.eq({ok, value}, {true, {name = "walk", startIndex = 1, endIndex = 2}}, "a position relative to the top")
