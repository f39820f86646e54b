-- Number, boolean and string readers: truncation toward zero, saturation to the
-- target type, and the kinds each accepts.
local check = require "check"

local nan, inf = 0 / 0, 1 / 0
local FAIL = "fail"

-- Each case: input, then the value read or FAIL.
local function run(name, reader, cases)
    check.cases(name, cases, function(case)
        local ok, value = reader(case[1])
        if not ok then return FAIL end
        return value
    end)
end

run("int32", conv.int32, {
    {2147483648, want = -2147483648},
    {2147483648.75, want = -2147483648},
    {4294967296, want = 2147483647},
    {-2147483649, want = -2147483648},
    {2147483647, want = 2147483647},
    {3.9, want = 3},
    {-3.9, want = -3},
    {1e300, want = 2147483647},
    {-1e300, want = -2147483648},
    {inf, want = 2147483647},
    {nan, want = 0},
    {"42", want = 42},
    {" 0x10 ", want = 16},
    {"4.5", want = 4},
    {"abc", want = FAIL},
    {true, want = FAIL},
    {{}, want = FAIL},
})
check.eq({conv.int32(nil)}, {false, 0}, "int32 of nil")

run("uint32", conv.uint32, {
    {-1, want = 0},
    {-0.5, want = 0},
    {3.9, want = 3},
    {4294967295, want = 4294967295},
    {4294967296, want = 4294967295},
    {1e20, want = 4294967295},
    {nan, want = 0},
    {"7", want = 7},
    {"x", want = FAIL},
})

run("uint16", conv.uint16, {
    {70000, want = 4464},
    {-1, want = 65535},
    {65536, want = 0},
    {65535.9, want = 65535},
    {2147483648, want = 65535},
    {-2147483649, want = 0},
    {"70000", want = 4464},
    {false, want = FAIL},
})

for _, name in ipairs({"long", "ssize"}) do
    run(name, conv[name], {
        {2 ^ 53, want = 2 ^ 53},
        {-3.9, want = -3},
        {5000000000.5, want = 5000000000},
        {1e30, want = 2 ^ 63},
        {-1e30, want = -2 ^ 63},
        {nan, want = 0},
        {"12", want = 12},
        {{}, want = FAIL},
    })
end

run("number", conv.number, {
    {2.5, want = 2.5},
    {"-1e3", want = -1000},
    {"1e", want = FAIL},
    {print, want = FAIL},
})

run("boolean", conv.boolean, {
    {true, want = true},
    {false, want = false},
    {0, want = FAIL},
    {"true", want = FAIL},
    {{}, want = FAIL},
})
check.eq({conv.boolean(nil)}, {true, false}, "boolean of nil succeeds with false")

run("std_string", conv.std_string, {
    {"plain", want = "plain"},
    {"a\0b", want = "a\0b"},
    {12, want = "12"},
    {12.5, want = "12.5"},
    {-0.25, want = "-0.25"},
    {"", want = ""},
    {{}, want = FAIL},
    {true, want = FAIL},
    {print, want = FAIL},
})
check.eq({conv.std_string(nil)}, {true, ""}, "std_string of nil succeeds with the empty string")

-- Positions: relative ones count from the top; none outside the stack is read.
check.eq({conv.int32(7, -2)}, {true, 7}, "relative position")
check.eq({conv.int32(7, 3)}, {false, 0}, "position above the top")
check.eq({conv.int32(7, -3)}, {false, 0}, "position below the bottom")
check.eq({conv.int32(7, 0)}, {false, 0}, "position 0")
check.eq({conv.std_string(nil, 5)}, {false, "untouched"}, "a position above the top is not nil")
check.eq({conv.boolean(nil, 5)}, {false, true}, "boolean above the top")
check.eq({conv.vec2({x = 1}, 9)}, {false, {x = 9, y = 9}}, "record above the top")
