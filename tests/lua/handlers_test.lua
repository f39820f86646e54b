-- The script class "ScriptHandlerMgr": registration, replacement, removal, and
-- the exact errors of wrong calls.
local check = require "check"

local mgr = ScriptHandlerMgr:getInstance()
check.eq(host.luatype(mgr), "ScriptHandlerMgr", "getInstance gives the registry")

local node = host.new("node")
local calls = {}
local function recorder(name)
    return function(...) calls[#calls + 1] = {name, ...} return 7 end
end

mgr:registerScriptHandler(node, recorder("first"), 40)
local first = host.handler(node, 40)
check.truthy(first > 0, "registration keeps an id")
mgr:registerScriptHandler(node, recorder("second"), 40.9)
local second = host.handler(node, 40)
check.truthy(second > first, "a second registration of a kind replaces the first with a new id")
check.eq(host.call(second, "x"), 7, "the second function answers")
local out = host.capture(host.call, first)
check.eq(out, "[LUA ERROR] function refid '" .. first .. "' does not reference a Lua function\n",
    "the replaced function is forgotten")
check.eq(calls, {{"second", "x"}}, "only the second function ran")

mgr:registerScriptHandler(node, recorder("custom"), 10003)
mgr:unregisterScriptHandler(node, 41)
check.eq({host.handler(node, 40), host.handler(node, 10003)}, {second, host.handler(node, 10003)},
    "unregistering a kind the object lacks changes nothing")
mgr:unregisterScriptHandler(node, 40)
check.eq(host.handler(node, 40), 0, "unregistered")
local custom = host.handler(node, 10003)
check.truthy(custom > 0, "other kinds stay")
mgr:removeObjectAllHandlers(node)
check.eq(host.handler(node, 10003), 0, "all removed")
check.eq(host.capture(host.call, custom), "[LUA ERROR] function refid '" .. custom ..
    "' does not reference a Lua function\n", "and their functions forgotten")

-- A dead object keeps no handler.
local dead = host.new("node")
host.destroy(dead)
mgr:registerScriptHandler(dead, recorder("dead"), 0)

local function errorOf(fn, ...)
    local ok, err = pcall(fn, ...)
    return ok and "no error" or err
end
local f = function() end
local wrong = {
    {function() return mgr:registerScriptHandler(5, f, 1) end,
        want = "error in function 'registerScriptHandler'.\n     argument #2 is 'number'; 'cc.Ref' expected.\n"},
    {function() return mgr:registerScriptHandler(node, "f", 1) end,
        want = "error in function 'registerScriptHandler'.\n     argument #3 is 'string'; '[not function]' expected.\n"},
    {function() return mgr:registerScriptHandler(node, f) end,
        want = "error in function 'registerScriptHandler'.\n     argument #4 is '[no object]'; 'number' expected.\n"},
    {function() return mgr:registerScriptHandler(node, f, 1, 2) end,
        want = "error in function 'registerScriptHandler'.\n     argument #5 is 'number'; '[no object]' expected.\n"},
    {function() return ScriptHandlerMgr.registerScriptHandler(node, f, 1) end,
        want = "error in function 'registerScriptHandler'.\n     argument #1 is 'cc.Node'; 'ScriptHandlerMgr' expected.\n"},
    {function() return mgr:unregisterScriptHandler(node, "a") end,
        want = "error in function 'unregisterScriptHandler'.\n     argument #3 is 'string'; 'number' expected.\n"},
    {function() return mgr:removeObjectAllHandlers({}) end,
        want = "error in function 'removeObjectAllHandlers'.\n     argument #2 is 'table'; 'cc.Ref' expected.\n"},
    {function() return ScriptHandlerMgr.getInstance(5) end,
        want = "error in function 'getInstance'.\n     argument #1 is 'number'; 'ScriptHandlerMgr' expected.\n"},
}
check.cases("wrong calls", wrong, function(case) return errorOf(case[1]) end)
