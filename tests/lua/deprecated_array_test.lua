-- CCArray: an engine array of objects for older scripts; every call but
-- "capacity" logs the notice; indices outside the array never read or
-- write outside it.
local check = require "check"
local deprecated = require "deprecated"
local call, ferror = deprecated.call, deprecated.ferror
local notice = deprecated.notice("CCArray")

local function node(tag)
    local n = cc.Node:create()
    n:setTag(tag)
    return n
end

local function tags(array)
    local t = {}
    for i = 0, array:count() - 1 do t[#t + 1] = array:objectAtIndex(i):getTag() end
    return t
end

-- Making arrays.
local r = call(CCArray.create, CCArray)
check.eq({r.log, r.n, tolua.type(r[1])}, {notice, 1, "CCArray"}, "create")
local a = r[1]
check.eq(call(a.count, a), {log = notice, n = 1, 0}, "count logs the notice")
check.eq(call(a.capacity, a), {log = "", n = 1, 7}, "capacity logs nothing")
check.eq(CCArray:createWithCapacity(3):capacity(), 3, "createWithCapacity")
check.eq(CCArray:createWithCapacity(0):capacity(), 7, "a capacity of 0 takes the default")
check.eq({CCArray:createWithCapacity(-1), CCArray:createWithCapacity(1e12)}, {}, "refused capacities give nil")
local one = node(1)
check.eq(tags(CCArray:createWithObject(one)), {1}, "createWithObject")
check.eq(one:getReferenceCount(), 2, "the array retains its object")

-- Adding, reading and the results of absent objects. Scripts cannot retain
-- an array (its base is no cc.Ref): it lives until the end of the frame.
local n1, n2, n3 = node(1), node(2), node(3)
check.eq(call(a.addObject, a, n1), {log = notice, n = 0}, "addObject returns nothing")
a:addObject(n2)
a:insertObject(n3, 1)
check.eq(tags(a), {1, 3, 2}, "insertObject before an index")
a:insertObject(node(4), 3)
check.eq(tags(a), {1, 3, 2, 4}, "insertObject at the count appends")
check.truthy(rawequal(a:objectAtIndex(0), n1), "objectAtIndex gives the same userdata")
check.eq(tolua.type(a:objectAtIndex(0)), "cc.Node", "objects arrive as their own class")
check.eq({a:indexOfObject(n2), a:indexOfObject(node(9))}, {2, 4294967295}, "indexOfObject; absent: 4294967295")
check.eq({a:containsObject(n3), a:containsObject(node(9)), a:containsObject(nil)}, {true, false, false},
    "containsObject")
check.eq(a:lastObject():getTag(), 4, "lastObject")
local empty = CCArray:create()
check.eq({empty:lastObject(), empty:randomObject()}, {}, "an empty array has no last or random object")
check.eq(call(empty.lastObject, empty).n, 1, "nil is one result")
check.truthy(a:containsObject(a:randomObject()), "randomObject is one of the objects")

-- Indices outside the array: nil for reading, an error for changing.
check.cases("reads outside", {
    {4, want = true}, {100, want = true}, {-1, want = true}, {4294967296, want = false}, {0.5, want = false},
}, function(case) return a:objectAtIndex(case[1]) == nil end)
local function outside(func, index, count)
    return string.format("index %d is outside the %d objects of the array in function '%s'", index, count, func)
end
check.cases("changes outside", {
    {"insertObject", function() a:insertObject(node(5), 5) end, want = outside("insertObject", 5, 4)},
    {"removeObjectAtIndex", function() a:removeObjectAtIndex(4) end, want = outside("removeObjectAtIndex", 4, 4)},
    {"removeObjectAtIndex -1", function() a:removeObjectAtIndex(-1) end,
        want = outside("removeObjectAtIndex", 4294967295, 4)},
    {"fastRemoveObjectAtIndex", function() a:fastRemoveObjectAtIndex(7) end,
        want = outside("fastRemoveObjectAtIndex", 7, 4)},
    {"exchangeObjectAtIndex first", function() a:exchangeObjectAtIndex(4, 0) end,
        want = outside("exchangeObjectAtIndex", 4, 4)},
    {"exchangeObjectAtIndex second", function() a:exchangeObjectAtIndex(0, 1000) end,
        want = outside("exchangeObjectAtIndex", 1000, 4)},
    {"replaceObjectAtIndex", function() a:replaceObjectAtIndex(4, node(5)) end,
        want = outside("replaceObjectAtIndex", 4, 4)},
    {"empty removeObjectAtIndex", function() empty:removeObjectAtIndex(0) end,
        want = outside("removeObjectAtIndex", 0, 0)},
}, function(case) return call(case[2]).err end)
check.eq(tags(a), {1, 3, 2, 4}, "refused changes change nothing")

-- Reordering and removing.
a:exchangeObjectAtIndex(0, 3)
check.eq(tags(a), {4, 3, 2, 1}, "exchangeObjectAtIndex")
a:exchangeObject(n1, n3)
check.eq(tags(a), {4, 1, 2, 3}, "exchangeObject")
a:exchangeObject(n1, node(9))
check.eq(tags(a), {4, 1, 2, 3}, "exchangeObject with an absent object does nothing")
a:reverseObjects()
check.eq(tags(a), {3, 2, 1, 4}, "reverseObjects")
a:fastRemoveObjectAtIndex(0)
check.eq(tags(a), {4, 2, 1}, "fastRemoveObjectAtIndex: the last object takes the place")
a:fastRemoveObject(n2)
check.eq(tags(a), {4, 1}, "fastRemoveObject")
a:replaceObjectAtIndex(0, n2)
check.eq(tags(a), {2, 1}, "replaceObjectAtIndex")
a:removeObjectAtIndex(0)
check.eq(tags(a), {1}, "removeObjectAtIndex")

-- The release flag: removing releases unless told not to.
local held = node(7)
a:addObject(held)
check.eq(held:getReferenceCount(), 2, "held by the pool and the array")
a:removeObject(held)
check.eq(held:getReferenceCount(), 1, "removeObject releases")
a:addObject(held)
a:removeObject(held, nil)
check.eq(held:getReferenceCount(), 1, "a nil flag releases as an absent one")
held:retain()
a:addObject(held)
a:removeObject(held, false)
check.eq(held:getReferenceCount(), 3, "removeObject with false keeps the reference")
held:release()
held:release()
a:addObject(held)
a:removeLastObject(false)
check.eq(held:getReferenceCount(), 2, "removeLastObject with false")
held:release()
a:addObject(held)
a:removeLastObject()
check.eq({held:getReferenceCount(), tags(a)}, {1, {1}}, "removeLastObject releases")
a:addObject(held)
a:removeObjectAtIndex(1, true)
check.eq(held:getReferenceCount(), 1, "removeObjectAtIndex with true releases")

-- Whole arrays.
local b = CCArray:create()
b:addObject(n2)
b:addObject(n3)
a:addObjectsFromArray(b)
check.eq(tags(a), {1, 2, 3}, "addObjectsFromArray")
a:addObjectsFromArray(a)
check.eq(tags(a), {1, 2, 3, 1, 2, 3}, "an array added to itself is doubled once")
check.eq({a:isEqualToArray(b), b:isEqualToArray(a)}, {false, false}, "isEqualToArray")
local prefix = CCArray:createWithObject(n1)
check.eq(prefix:isEqualToArray(a), true, "equal over the receiver's count")
a:removeObjectsInArray(b)
check.eq(tags(a), {1, 1, 2, 3}, "removeObjectsInArray takes the first of each")
a:reduceMemoryFootprint()
check.eq(a:capacity(), a:count(), "reduceMemoryFootprint")
a:removeObjectsInArray(a)
check.eq(a:count(), 0, "an array removed from itself is empty")
a:addObject(n1)
a:removeAllObjects()
check.eq(a:count(), 0, "removeAllObjects")

-- Copies clone what can be cloned.
local strings = CCArray:create()
strings:addObject(CCString:create("x"))
strings:addObject(CCString:create("y"))
local copy = CCArray:createWithArray(strings)
check.eq({copy:count(), copy:objectAtIndex(0):getCString(), rawequal(copy:objectAtIndex(0), strings:objectAtIndex(0))},
    {2, "x", false}, "createWithArray clones the strings")
check.eq(tolua.type(copy:objectAtIndex(1)), "CCString", "taken out as CCString")

-- A property-list file: each value as a string.
host.write("list.plist", [[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><string>one</string><integer>2</integer><true/></array></plist>]])
local listed = CCArray:createWithContentsOfFile("list.plist")
local texts = {}
for i = 0, listed:count() - 1 do texts[#texts + 1] = listed:objectAtIndex(i):getCString() end
check.eq(texts, {"one", "2", "true"}, "createWithContentsOfFile")
check.eq(CCArray:createWithContentsOfFile("missing.plist"):count(), 0, "a missing file: an empty array")

-- Argument and receiver errors.
check.cases("errors", {
    {"a table as the object", function() a:addObject({}) end, want = ferror("addObject", 2, "table", "cc.Ref")},
    {"nil as the object", function() a:addObject(nil) end, want = ferror("addObject", 2, "nil", "cc.Ref")},
    {"an array as the object", function() a:addObject(b) end, want = ferror("addObject", 2, "CCArray", "cc.Ref")},
    {"nil as the inserted object", function() a:insertObject(nil, 0) end,
        want = ferror("insertObject", 2, "nil", "cc.Ref")},
    {"nil in createWithObject", function() CCArray:createWithObject(nil) end,
        want = ferror("createWithObject", 2, "nil", "cc.Ref")},
    {"nil in replaceObjectAtIndex", function() b:replaceObjectAtIndex(0, nil) end,
        want = ferror("replaceObjectAtIndex", 3, "nil", "cc.Ref")},
    {"nil in createWithArray", function() CCArray:createWithArray(nil) end,
        want = ferror("createWithArray", 2, "nil", "CCArray")},
    {"nil in addObjectsFromArray", function() a:addObjectsFromArray(nil) end,
        want = ferror("addObjectsFromArray", 2, "nil", "CCArray")},
    {"a string as the index", function() a:objectAtIndex("x") end, want = ferror("objectAtIndex", 2, "string", "number")},
    {"a missing index", function() a:objectAtIndex() end, want = ferror("objectAtIndex", 2, "[no object]", "number")},
    {"an extra argument", function() a:count(1) end, want = ferror("count", 2, "number", "[no object]")},
    {"a number as the flag", function() a:removeLastObject(1) end,
        want = ferror("removeLastObject", 2, "number", "boolean")},
    {"a dot call", function() a.count() end, want = ferror("count", 1, "[no object]", "CCArray")},
    {"create on an array", function() CCArray.create(a) end, want = ferror("create", 1, "CCArray", "CCArray")},
}, function(case) return call(case[2]).err end)
check.eq(call(a.addObject, a, {}).log, notice, "the notice comes before the test")

-- An array is gone at the end of the frame.
local gone = CCArray:create()
host.drain()
check.cases("gone receiver", {
    {"count", want = "invalid 'self' in function 'count'"},
    {"capacity", want = "invalid 'self' in function 'capacity'"},
    {"lastObject", want = "invalid 'self' in function 'lastObject'"},
    {"removeAllObjects", want = "invalid 'self' in function 'removeAllObjects'"},
}, function(case) return call(gone[case[1]], gone).err end)
check.eq(call(a.count, a).err, "invalid 'self' in function 'count'", "every array made before is gone")
local live = CCArray:create()
check.eq(call(live.isEqualToArray, live, gone).err, ferror("isEqualToArray", 2, "CCArray", "CCArray"),
    "a gone array as an argument")
check.eq(call(live.addObjectsFromArray, live, gone).err, ferror("addObjectsFromArray", 2, "CCArray", "CCArray"),
    "a gone array to add")

-- The class: base "CCObject", so no cc.Ref functions.
check.eq(rawget(CCArray, "retain"), nil, "no functions beyond its own")
local count = 0
for name, value in pairs(CCArray) do
    if type(value) == "function" and not name:find("^%.") and not name:find("^__") then count = count + 1 end
end
check.eq(count, 28, "28 functions")
