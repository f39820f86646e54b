-- Value readers: what each Lua value becomes, keys, sequences, nil, and the
-- tables that must be refused (cycles, runaway depth). Values are shown as
-- text: numbers plain (doubles), strings quoted, [vector], {map}, {#intkey}.
local check = require "check"

local function read(reader, ...)
    local ok, value = reader(...)
    return {ok = ok, value = value}
end

local function run(name, reader, cases)
    check.cases(name, cases, function(case) return read(reader, case[1]) end)
end

run("ccvalue", conv.ccvalue, {
    {{}, want = {ok = true, value = "{}"}},
    {{1, 2}, want = {ok = true, value = "[1, 2]"}},
    {{[2] = 5}, want = {ok = true, value = "{2: 5}"}},
    {{a = 1, b = {true, "x"}}, want = {ok = true, value = "{a: 1, b: [true, 'x']}"}},
    {"7", want = {ok = true, value = "'7'"}},
    {7, want = {ok = true, value = "7"}},
    {2.5, want = {ok = true, value = "2.5"}},
    {false, want = {ok = true, value = "false"}},
    {"a\0b", want = {ok = true, value = "'a\\0b'"}},
    -- no Value: the output keeps what it held
    {nil, want = {ok = true, value = "'untouched'"}},
    {print, want = {ok = true, value = "'untouched'"}},
})
check.eq(read(conv.ccvalue, nil, 5), {ok = true, value = "'untouched'"}, "ccvalue past the top")

-- The array test reads entry 1 through __index.
local proxied = setmetatable({}, {__index = function(_, k) return k == 1 and "one" or nil end})
check.eq(read(conv.ccvalue, proxied), {ok = true, value = "[]"}, "entry 1 through __index makes a vector")

run("ccvaluevector", conv.ccvaluevector, {
    {{1, print, 2}, want = {ok = true, value = "[1, 2]"}},
    {{{1}, {x = 2}}, want = {ok = true, value = "[[1], {x: 2}]"}},
    {{}, want = {ok = true, value = "[]"}},
    {"abc", want = {ok = false, value = "[]"}},
    {nil, want = {ok = false, value = "[]"}},
})

run("ccvaluemap", conv.ccvaluemap, {
    {{a = 1, [3] = true, [print] = 2}, want = {ok = true, value = "{3: true, a: 1}"}},
    {{[1.5] = "x", b = print}, want = {ok = true, value = "{1.5: 'x'}"}},
    {{1, 2}, want = {ok = true, value = "{1: 1, 2: 2}"}},
    {5, want = {ok = false, value = "{}"}},
})

check.cases("ccvaluemapintkey", {
    {{["10"] = "s"}, want = {ok = true, value = "{#10: 's'}"}},
    {{[7] = 1}, want = {ok = true, value = "{#7: 1}"}},
    {{["-5"] = true, [" 3"] = 1, zz = 2}, want = {ok = true, value = "{#-5: true, #0: 2, #3: 1}"}},
    -- keys past the int range saturate
    {{["99999999999999999999"] = 1, ["-99999999999999999999"] = 2},
     want = {ok = true, value = "{#-2147483648: 2, #2147483647: 1}"}},
    {"x", want = {ok = false, value = "{}"}},
}, function(case) return read(conv.ccvaluemapintkey, case[1]) end)
-- the keys "10" and "10x" give one entry, whichever pair came last
local both = read(conv.ccvaluemapintkey, {["10"] = "a", ["10x"] = "b"})
check.truthy(both.value == "{#10: 'a'}" or both.value == "{#10: 'b'}", "10 and 10x share the key 10: " .. both.value)

check.eq(read(conv.variadic, "self", 5, {x = 1}), {ok = true, value = "[5, {x: 1}]"}, "variadic after the receiver")
check.eq(read(conv.variadic, "self", nil, "a", print), {ok = true, value = "['a']"}, "variadic skips no-Value arguments")
check.eq(read(conv.variadic, "self"), {ok = false, value = "[]"}, "variadic with no argument")

-- Tables that contain themselves are refused at any depth; shared tables are not.
local selfish = {}
selfish.self = selfish
local deep = {inner = {list = {1, 2}}}
deep.inner.list[3] = deep
local shared = {1}
local cycles = {
    {"a table holding itself", conv.ccvalue, selfish},
    {"a cycle three levels down", conv.ccvalue, deep},
    {"a cycle inside a vector", conv.ccvaluevector, {1, deep}},
    {"a cycle inside a map", conv.ccvaluemap, {k = selfish}},
    {"a cycle inside an int-key map", conv.ccvaluemapintkey, {[1] = selfish}},
}
for _, case in ipairs(cycles) do
    check.eq(read(case[2], case[3]).ok, false, case[1])
end
check.eq(read(conv.variadic, "self", selfish).ok, false, "variadic refuses a cycle")
check.eq(read(conv.ccvalue, {a = shared, b = shared}), {ok = true, value = "{a: [1], b: [1]}"},
    "one table under two keys is no cycle")

-- Depth: 64 nested tables read, more are refused (never a stack overflow).
local function nest(n)
    local t = {}
    for _ = 2, n do t = {t} end
    return t
end
check.eq(read(conv.ccvalue, nest(64)).ok, true, "64 levels")
check.eq(read(conv.ccvalue, nest(65)).ok, false, "65 levels")
check.eq(read(conv.ccvalue, nest(100000)).ok, false, "100000 levels")
-- Entry 1 from __index only decides the kind: the reader does not descend into it.
local endless = {}
endless.mt = {__index = function() return setmetatable({}, endless.mt) end}
check.eq(read(conv.ccvalue, setmetatable({}, endless.mt)), {ok = true, value = "[]"}, "entry 1 made by __index")

-- What the writers push back for what was read.
check.eq(conv.roundtrip({1, "two", {three = 3}, false}), {1, "two", {three = 3}, false}, "roundtrip")
check.eq(conv.roundtrip({}), {}, "an empty table comes back as one")
check.eq(conv.roundtrip("a\0b"), "a", "a string is written up to its zero byte")
