-- CCString: an engine string object for older scripts; every call logs the notice.
local check = require "check"
local deprecated = require "deprecated"
local call, ferror = deprecated.call, deprecated.ferror
local notice = deprecated.notice("CCString")

local r = call(CCString.create, CCString, "12.5abc")
check.eq({r.log, r.n, tolua.type(r[1])}, {notice, 1, "CCString"}, "create")
local s = r[1]
check.cases("values of \"12.5abc\"", {
    {"intValue", want = 12}, {"uintValue", want = 12}, {"floatValue", want = 12.5}, {"doubleValue", want = 12.5},
    {"boolValue", want = true}, {"getCString", want = "12.5abc"}, {"length", want = 7},
}, function(case)
    local out = call(s[case[1]], s)
    check.eq({out.log, out.n}, {notice, 1}, case[1] .. " logs the notice once")
    return out[1]
end)
check.cases("boolValue", {
    {"", want = false}, {"0", want = false}, {"false", want = false}, {"no", want = true}, {"00", want = true},
}, function(case) return CCString:create(case[1]):boolValue() end)
check.cases("numbers", {
    {"-3", "intValue", want = -3}, {"-3", "uintValue", want = 4294967293}, {"", "intValue", want = 0},
    {"0.1", "doubleValue", want = 0.1}, {"x", "floatValue", want = 0},
}, function(case) local v = CCString:create(case[1]); return v[case[2]](v) end)
check.eq({s:compare("12.5abc"), s:compare("2") < 0, s:compare("1") > 0}, {0, true, true}, "compare")
check.eq(CCString:create(42):getCString(), "42", "a number passes the string test and keeps its text")

-- Data with a length: cut at the first zero byte and at the data's end.
check.cases("createWithData", {
    {"abc", 3, want = "abc"}, {"abc", 2, want = "ab"}, {"ab\0cd", 5, want = "ab"}, {"abc", 100, want = "abc"},
    {"abc", 0, want = ""}, {"abc", -1, want = ""}, {"abc", 0 / 0, want = ""}, {"", 10, want = ""},
    {"abc", math.huge, want = "abc"},
}, function(case)
    local v = CCString:createWithData(case[1], case[2])
    return v:getCString()
end)
check.eq(CCString:createWithData("abcdef", 100):length(), 6, "an over-long length reads no further than the data")

host.write("text.txt", "file text\n")
check.eq(CCString:createWithContentsOfFile("text.txt"):getCString(), "file text\n", "createWithContentsOfFile")
check.eq(CCString:createWithContentsOfFile("missing.txt"):getCString(), "", "a missing file: empty text")

-- isEqual tests its argument as "const CCObject", which no class bears: only nil passes.
local other = CCString:create("12.5abc")
check.eq(call(s.isEqual, s, other).err, ferror("isEqual", 2, "CCString", "const CCObject"), "isEqual with a string")
check.eq(call(s.isEqual, s, nil), {log = notice, n = 1, false}, "isEqual with nil")

-- The base is cc.Ref.
check.eq(s:getReferenceCount(), 1, "cc.Ref's functions")
s:retain()

check.cases("errors", {
    {"create with a table", function() CCString:create({}) end, want = ferror("create", 2, "table", "string")},
    {"create as a dot call", function() CCString.create("x") end, want = ferror("create", 1, "string", "CCString")},
    {"length of a number", function() CCString.length(5) end, want = ferror("length", 1, "number", "const CCString")},
    {"compare with a table", function() s:compare({}) end, want = ferror("compare", 2, "table", "string")},
    {"compare with nothing", function() s:compare() end, want = ferror("compare", 2, "[no object]", "string")},
    {"createWithData without a length", function() CCString:createWithData("abc") end,
        want = ferror("createWithData", 3, "[no object]", "number")},
    {"intValue with an argument", function() s:intValue(1) end, want = ferror("intValue", 2, "number", "[no object]")},
    {"an array as the receiver", function() CCString.length(CCArray:create()) end,
        want = ferror("length", 1, "CCArray", "const CCString")},
}, function(case) return call(case[2]).err end)

local gone = CCString:create("gone")
host.drain()
check.cases("gone receiver", {
    {"length", want = "invalid 'self' in function 'length'"},
    {"getCString", want = "invalid 'self' in function 'getCString'"},
    {"compare", "x", want = "invalid 'self' in function 'compare'"},
}, function(case)
    if case[2] then return call(gone[case[1]], gone, case[2]).err end
    return call(gone[case[1]], gone).err
end)
check.eq(s:getCString(), "12.5abc", "a retained string lives on")
s:release()
