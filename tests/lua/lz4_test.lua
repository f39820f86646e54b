-- The "lz4" module: bare blocks, round trips, and counts that the strings must hold.
local check = require "check"
local lz4 = require "lz4"

check.eq(lz4._VERSION, "LuaLZ4 1.0", "_VERSION")
check.eq(_G.lz4, lz4, "global lz4")

local function bytes(n, seed)
    local t = {}
    local x = seed
    for i = 1, n do
        x = (x * 1103515245 + 12345) % 2147483648
        t[i] = string.char(x % 256)
    end
    return table.concat(t)
end

-- Round trips: compress with the string's own length, decompress with the
-- original length and the block's length.
check.cases("round trip", {
    {"a", want = true},
    {"hello hello hello hello", want = true},
    {string.rep("\0", 70000), want = true},
    {string.rep("tessera ", 5000), want = true},
    {bytes(4096, 7), want = true},
    {"with\0zero\0bytes", want = true},
}, function(case)
    local s = case[1]
    local block = lz4.compress(s, #s)
    return lz4.decompress(#s, block, #block) == s
end)

local s = string.rep("abcdefgh", 1000)
local block = lz4.compress(s, #s)
check.truthy(#block < #s / 10, "repetitive text shrinks")
check.eq(lz4.compress(s, 8), lz4.compress("abcdefgh", 8), "count takes the first bytes")
check.eq(lz4.decompress(#s - 1, block, #block), nil, "stated length one byte short")
check.eq(lz4.decompress(#s + 100, block, #block), s, "a larger stated length is only a limit")
-- A lying length far beyond what the block can hold needs no such buffer.
check.eq(lz4.decompress(2147483647, block, #block), s, "huge stated length")
check.eq(lz4.decompress(#s, block, #block - 1), nil, "truncated block")
check.eq(lz4.decompress(100, "\255\255\255", 3), nil, "malformed block")

local empty = lz4.compress("", 0)
check.truthy(#empty > 0 and #empty <= 16, "empty input gives a short block")
check.eq(lz4.decompress(0, empty, #empty), nil, "zero decoded bytes read as nil")
check.eq(lz4.decompress(10, empty, #empty), nil, "an empty block decodes to nothing")
check.eq(lz4.compress(12345, 5), lz4.compress("12345", 5), "a number is taken as its text")

check.cases("compressBound", {
    {0, want = 16},
    {255, want = 272},
    {1000, want = 1019},
    {-1, want = 0},
    {2113929216, want = 2113929216 + 8289918 + 16},
    {2113929217, want = 0},
    {"300", want = 317},
    {"x", want = 16},
}, function(case) return lz4.compressBound(case[1]) end)

-- Counts outside the strings are refused with an argument error: no read past
-- the data, no allocation of the stated size.
-- Called by name so the messages name the function.
local callers = {
    compress = function(...)
        local r = lz4.compress(...)
        return r
    end,
    decompress = function(...)
        local r = lz4.decompress(...)
        return r
    end,
}
local function call(name, ...)
    local ok, e = pcall(callers[name], ...)
    if ok then return "no error" end
    return (e:gsub("^[^:]*:%d+: ", ""))
end

check.cases("bounds", {
    {"compress", {"abc", 4}, want = "bad argument #2 to 'compress' (count larger than the data)"},
    {"compress", {"abc", 1e12}, want = "bad argument #2 to 'compress' (count larger than the data)"},
    {"compress", {"abc", -1}, want = "bad argument #2 to 'compress' (negative count)"},
    {"compress", {"abc", -1e300}, want = "bad argument #2 to 'compress' (negative count)"},
    {"decompress", {10, block, #block + 1},
        want = "bad argument #3 to 'decompress' (compressed length larger than the data)"},
    {"decompress", {10, block, -5}, want = "bad argument #3 to 'decompress' (negative compressed length)"},
    {"decompress", {-1, block, #block}, want = "bad argument #1 to 'decompress' (negative length)"},
    {"decompress", {-2147483648, block, #block}, want = "bad argument #1 to 'decompress' (negative length)"},
}, function(case) return call(case[1], unpack(case[2])) end)

check.truthy(call("compress", {}, 1):find("bad argument #1 to 'compress'", 1, true), "table as data")
check.truthy(call("decompress", 10, nil, 0):find("bad argument #2 to 'decompress'", 1, true), "nil as block")
-- Non-numbers count as 0.
check.eq(lz4.decompress("x", block, #block), nil, "length that is no number reads as 0")
check.eq(lz4.decompress(#s, block, "x"), nil, "block length that is no number reads as 0")
