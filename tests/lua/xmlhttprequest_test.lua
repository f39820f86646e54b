-- The script class "cc.XMLHttpRequest" against the local http server: ready
-- states, response types, status and header texts, request bodies and
-- headers, abort, exchanges in flight, properties, and the exact errors of
-- wrong calls.
local check = require "check"

local XHR = cc.XMLHttpRequest

-- A new object whose handler counts its calls and keeps the last arguments.
local function watched()
    local xhr = XHR:new()
    local seen = {calls = 0}
    xhr:registerScriptHandler(function(...)
        seen.calls = seen.calls + 1
        seen.args = {...}
    end)
    return xhr, seen
end

-- Waits until every exchange of xhr has been handled.
local function settled(xhr, label)
    check.truthy(host.pump(function() return host.xhr_references(xhr) == 1 end), label .. " settled")
end

-- open, send and wait for the answer; returns the object and its record.
local function exchange(method, path, body, prepare)
    local xhr, seen = watched()
    xhr:open(method, host.url("http", path))
    if prepare then prepare(xhr) end
    if body ~= nil then xhr:send(body) else xhr:send() end
    settled(xhr, method .. " " .. path)
    return xhr, seen
end

-- A fresh object.
local fresh = XHR:new()
check.eq({fresh.readyState, fresh.status, fresh.statusText, fresh.responseType, fresh.withCredentials,
    fresh.timeout, fresh.responseText, fresh.response}, {0, 0, "", 0, true, 0, "", ""}, "fresh object")
check.eq(host.luatype(fresh), "cc.XMLHttpRequest", "its type")
fresh:open("GET", host.url("http", "/text"))
check.eq({fresh.readyState, fresh.status}, {1, 0}, "open: ready state 1")

-- A text answer: ready state 4, texts, headers as stored (blank kept) and one
-- handler call with the empty string.
local text, seen = exchange("GET", "/text")
check.eq({text.readyState, text.status, text.statusText, text.responseText, text.response},
    {4, 200, "200 OK", "hello", "hello"}, "200 answer")
check.eq(seen.calls, 1, "handler called once")
check.eq(seen.args, {""}, "handler gets the empty string")
check.eq({text:getResponseHeader("X-One"), text:getResponseHeader("X-Two"), text:getResponseHeader("x-one"),
    text:getResponseHeader("X-None")}, {" 1", " two", nil, nil}, "single fields, names exact")
local lines = {}
for line in text:getAllResponseHeaders():gmatch("([^\n]*)\n") do lines[line] = true end
check.truthy(lines["X-One:  1"] and lines["X-Two:  two"], "all headers: name, ': ' and the stored value")
check.truthy(lines["Content-Type:  text/plain"], "all headers include the server's own fields")

-- Response types: JSON only once done, byte arrays as tables, text whatever the state.
local json = XHR:new()
json:open("GET", host.url("http", "/data.json"))
check.eq(json.responseType, 4, "a .json URL switches to JSON")
check.eq(json.response, nil, "JSON before the answer: nothing")
local jsonSeen = {calls = 0}
json:registerScriptHandler(function() jsonSeen.calls = jsonSeen.calls + 1 end)
json:send()
settled(json, ".json")
check.eq({json.readyState, json.response}, {4, '{"a":1}'}, "JSON after a 200")
json:open("GET", host.url("http", "/text"))
check.eq(json.responseType, 4, "open never resets the response type")

check.cases("byte array", {
    {"/bytes", want = {0, 1, 255}},
    {"/empty", want = {}},
    {"/status/404", want = "nothing"},
}, function(case)
    local xhr = exchange("GET", case[1], nil, function(x) x.responseType = 1 end)
    local response = xhr.response
    if response == nil then return "nothing" end
    return response
end)
local early = XHR:new()
early.responseType = 1
check.eq(early.response, nil, "byte array before an answer: nothing")

-- Error statuses keep ready state 1; the body and texts are there.
check.cases("status", {
    {"/status/404", want = {1, 404, "404 Not Found", "status 404"}},
    {"/status/500", want = {1, 500, "500 Internal Server Error", "status 500"}},
    {"/status/505", want = {1, 505, "505 HTTP Version Not Supported", "status 505"}},
}, function(case)
    local xhr = exchange("GET", case[1])
    return {xhr.readyState, xhr.status, xhr.statusText, xhr.responseText}
end)
local missing = exchange("GET", "/status/404", nil, function(x) x.responseType = 4 end)
check.eq({missing.response, missing.responseText}, {nil, "status 404"}, "JSON of a 404: nothing")

-- Methods and bodies as the server saw them: only exact POST and PUT send a body.
check.cases("method", {
    {"POST", "abc", want = "POST||abc"},
    {"post", "abc", want = "POST||abc"},
    {"PUT", "abc", want = "PUT||abc"},
    {"DELETE", nil, want = "DELETE||"},
    {"delete", nil, want = "DELETE||"},
    {"GET", "abc", want = "GET||"},
    {"Post", "abc", want = "GET||"}, -- mixed case: no method set, no body sent
    {"POST", 42, want = "POST||42"},
}, function(case)
    return (exchange(case[1], "/echo", case[2])).responseText
end)

-- Request headers: a second value of a name joins the first with ",".
local joined = exchange("GET", "/echo", nil, function(x)
    x:setRequestHeader("X-Test", "a")
    x:setRequestHeader("X-Test", "b")
end)
check.eq(joined.responseText, "GET|a,b|", "two values of one name")
local numbers = exchange("GET", "/echo", nil, function(x) x:setRequestHeader("X-Test", 7) end)
check.eq(numbers.responseText, "GET|7|", "a number as header value")

-- An empty body resends the data of the object's previous send.
local again, againSeen = watched()
again:open("POST", host.url("http", "/echo"))
again:send("first")
settled(again, "first send")
again:send("")
settled(again, "empty send")
check.eq({again.responseText, againSeen.calls}, {"POST||first", 2}, "empty send keeps the earlier data")
check.eq(exchange("POST", "/echo", "").responseText, "POST||", "no earlier data: no body")

-- A refused connection: handler once, status -1, ready state 1, no data.
local refused, refusedSeen = watched()
refused:open("GET", host.url("closed", "/x"))
refused:send()
settled(refused, "refused")
check.eq({refusedSeen.calls, refused.status, refused.readyState, refused.responseText, refused.statusText},
    {1, -1, 1, "", ""}, "refused connection")

-- Abort: the answer in flight changes nothing and calls nothing; a send
-- without a new open is ignored the same way; one sent before the abort
-- stays ignored after a new open.
local aborted, abortedSeen = watched()
aborted:open("GET", host.url("http", "/slow/200"))
aborted:send()
aborted:abort(1)
check.eq(aborted.readyState, 1, "abort with an argument does nothing")
aborted:abort()
check.eq(aborted.readyState, 0, "abort: ready state 0")
settled(aborted, "aborted exchange")
check.eq({abortedSeen.calls, aborted.status, aborted.responseText}, {0, 0, ""}, "aborted answer ignored")
aborted:send()
settled(aborted, "send after abort")
check.eq({abortedSeen.calls, aborted.readyState}, {0, 0}, "send after abort ignored")
aborted:open("GET", host.url("http", "/slow/300"))
aborted:send()
aborted:abort()
aborted:open("GET", host.url("http", "/text"))
aborted:send()
settled(aborted, "abort then open")
check.eq({abortedSeen.calls, aborted.responseText, aborted.readyState}, {1, "hello", 4},
    "only the exchange sent after the new open is handled")

-- Open and send while an exchange is in flight: each exchange keeps its own
-- request, both answers come, the later overwrites.
local busy, busySeen = watched()
local before = #host.http_seen()
busy:open("GET", host.url("http", "/slow/300"))
busy:send()
busy:open("GET", host.url("http", "/text"))
busy:send()
settled(busy, "two exchanges")
local seenPaths = {}
for i = before + 1, #host.http_seen() do seenPaths[host.http_seen()[i]] = true end
check.eq({busySeen.calls, seenPaths["GET /slow/300"], seenPaths["GET /text"]}, {2, true, true}, "both sent")
check.eq(busy.responseText, "slow 300", "the later answer overwrites")

-- A send without open: no method, empty URL, still one answer.
local bare, bareSeen = watched()
bare:send()
settled(bare, "send without open")
check.eq({bareSeen.calls, bare.status}, {1, -1}, "send without open fails as a connection")

-- The handler can be replaced and removed.
local replaced, firstSeen = watched()
local secondCalls = 0
replaced:registerScriptHandler(function() secondCalls = secondCalls + 1 end)
replaced:open("GET", host.url("http", "/text"))
replaced:send()
settled(replaced, "replaced handler")
check.eq({firstSeen.calls, secondCalls}, {0, 1}, "the second handler replaces the first")
replaced:unregisterScriptHandler()
replaced:send()
settled(replaced, "unregistered")
check.eq(secondCalls, 1, "no handler after unregistering")
replaced:registerScriptHandler("not a function")
replaced:send()
settled(replaced, "not a function")
check.eq(secondCalls, 1, "a value that is not a function registers nothing")

-- The object lives while its exchange is in flight, even when the script
-- dropped it.
local dropped = 0
do
    local xhr = XHR:new()
    xhr:registerScriptHandler(function() dropped = dropped + 1 end)
    xhr:open("GET", host.url("http", "/slow/100"))
    xhr:send()
end
collectgarbage()
collectgarbage()
check.truthy(host.pump(function() return dropped == 1 end), "a dropped object still gets its answer")

-- Properties.
local props = XHR:new()
check.cases("responseType", {{1.9, want = 1}, {-2.5, want = -2}, {"3", want = 3}, {"x", want = 0}, {{}, want = 0}},
    function(case)
        props.responseType = case[1]
        return props.responseType
    end)
check.cases("withCredentials", {{false, want = false}, {0, want = true}, {nil, want = false}, {"", want = true}},
    function(case)
        props.withCredentials = case[1]
        return props.withCredentials
    end)
check.cases("timeout", {{12.7, want = 12}, {-5, want = 0}, {1e12, want = 4294967295}, {"x", want = 0}},
    function(case)
        props.timeout = case[1]
        return props.timeout
    end)

-- Wrong calls.
local function errorOf(fn, ...)
    local ok, err = pcall(fn, ...)
    return ok and "no error" or err
end
local xhr = XHR:new()
local node = host.new("node")
local get = rawget(XHR, ".get")
check.cases("error", {
    {function() return XHR:new(1) end, want = "XMLHttpRequest has wrong number of arguments: 1, was expecting 0 \n"},
    {function() return XHR.new() end,
        want = "invalid 'self' in function 'new': cc.XMLHttpRequest expected, got no value"},
    {function() return xhr:open("GET") end,
        want = "'open' function of XMLHttpRequest wrong number of arguments: 1, was expecting 2\n"},
    {function() return xhr:setRequestHeader("a") end,
        want = "'setRequestHeader' function of XMLHttpRequest wrong number of arguments: 1, was expecting 2\n"},
    {function() return xhr:setRequestHeader("a", "b", "c") end,
        want = "'setRequestHeader' function of XMLHttpRequest wrong number of arguments: 3, was expecting 2\n"},
    {function() return xhr:getAllResponseHeaders(1) end,
        want = "'getAllResponseHeaders' function of XMLHttpRequest wrong number of arguments: 1, was expecting 0\n"},
    {function() return xhr:getResponseHeader() end,
        want = "'getResponseHeader' function of XMLHttpRequest wrong number of arguments: 0, was expecting 1\n"},
    {function() return xhr:registerScriptHandler() end,
        want = "'registerScriptHandler' function of XMLHttpRequest wrong number of arguments: 0, was expecting 1\n"},
    {function() return xhr:unregisterScriptHandler(1) end,
        want = "'unregisterScriptHandler' function of XMLHttpRequest wrong number of arguments: 1, was expecting 0\n"},
    {function() return xhr:send(1, 2, 3) end, want = "no error"},
    {function() return XHR.open("GET", "http://127.0.0.1/") end,
        want = "invalid 'self' in function 'open': cc.XMLHttpRequest expected, got string"},
    {function() return XHR.send() end,
        want = "invalid 'self' in function 'send': cc.XMLHttpRequest expected, got no value"},
    {function() return XHR.getAllResponseHeaders(node) end,
        want = "invalid 'self' in function 'getAllResponseHeaders': cc.XMLHttpRequest expected, got cc.Node"},
    {function() return XHR.abort(io.stdout) end,
        want = "invalid 'self' in function 'abort': cc.XMLHttpRequest expected, got userdata"},
    {function() return get.status({}) end,
        want = "invalid 'self' in function 'status': cc.XMLHttpRequest expected, got table"},
}, function(case) return errorOf(case[1]) end)

-- A collector a script calls early ends the object once; every later call
-- raises, none reaches the released object.
local ended = XHR:new()
ended:registerScriptHandler(function() end)
ended[".collector"](ended)
ended[".collector"](ended)
ended[".collector"](5)
check.cases("ended", {
    {function() return ended:open("GET", "x") end, want = "invalid 'cobj' in function 'open'"},
    {function() return ended.status end, want = "invalid 'cobj' in function 'status'"},
    {function() ended.timeout = 1 end, want = "invalid 'cobj' in function 'timeout'"},
}, function(case) return errorOf(case[1]) end)
collectgarbage()
collectgarbage()
check.eq(XHR:new().readyState, 0, "a new object after an early collector")

-- A class a script took out of the registry makes nothing (tolua++ would push nothing at all).
local registry = debug.getregistry()
local saved = registry["cc.XMLHttpRequest"]
registry["cc.XMLHttpRequest"] = nil
local orphan = XHR:new()
registry["cc.XMLHttpRequest"] = saved
check.eq(orphan, nil, "no class: nil")
