-- The script class "cc.WebSocket" against the local ws servers: the four
-- handlers, text and binary both ways, ready states, the forms of create,
-- closing, and the exact errors of wrong calls.
local check = require "check"

local WS = cc.WebSocket

-- A socket with a handler on each of the four events, recording them in order.
local function watched(...)
    local ws = WS:create(...)
    local events = {}
    local names = {[0] = "open", "message", "close", "error"}
    for number = 0, 3 do
        ws:registerScriptHandler(function(arg)
            events[#events + 1] = {names[number], arg}
        end, number)
    end
    return ws, events
end

local function count(events, name)
    local n = 0
    for _, event in ipairs(events) do
        if event[1] == name then n = n + 1 end
    end
    return n
end

-- A string after the URL is the CA file of a secure server; a table and a
-- string are both. (First, while no plain socket shares the service thread:
-- libwebsockets 4.1 leaks a CA store when a secure connection follows a plain
-- one in one context; see the closing note of the WebSocket client.)
local secure, secureEvents = watched(host.url("wss"), host.ca_file())
check.truthy(host.pump(function() return count(secureEvents, "open") == 1 end), "wss with the CA file opens")
secure:close()
local both, bothEvents = watched(host.url("wss"), {}, host.ca_file())
check.truthy(host.pump(function() return count(bothEvents, "open") == 1 end), "wss with table and CA file opens")
both:close()
local unchecked, uncheckedEvents = watched(host.url("wss"))
check.truthy(host.pump(function() return count(uncheckedEvents, "close") == 1 end), "wss without the CA closes")
check.eq(uncheckedEvents[1][1], "error", "wss without the CA: error first")

-- Open, exchange messages, close from this side.
host.ws_clear()
local url = host.url("ws", "/chat?room=1")
local ws, events = watched(url)
check.eq(ws:getReadyState(), 0, "connecting right after create")
check.eq({ws.url, ws.protocol}, {url, ""}, "url and protocol before opening")
check.truthy(host.pump(function() return count(events, "open") == 1 end), "open event")
check.eq(events[1], {"open", ""}, "the open handler gets the empty string")
check.eq(ws:getReadyState(), 1, "open")
check.eq(host.ws_handshakes()[1].path, "/chat", "connected to the path")

ws:sendString("hello")
ws:sendString("a\0b")
ws:sendString(12)
check.truthy(host.pump(function() return #host.ws_messages() == 3 end), "three messages reach the server")
local got = host.ws_messages()
check.eq(got, {{bytes = "hello", binary = false}, {bytes = "a\0b", binary = true}, {bytes = "12", binary = false}},
    "text, a string with a zero byte as binary, a number as text")

host.ws_send("hi", false)
host.ws_send("\1\2\255", true)
host.ws_send("", true)
check.truthy(host.pump(function() return count(events, "message") == 3 end), "three messages arrive")
check.eq({events[2], events[3], events[4]}, {{"message", "hi"}, {"message", {1, 2, 255}}, {"message", {}}},
    "text as a string, binary as a table of bytes")

ws:close()
check.eq(ws:getReadyState(), 2, "closing")
ws:close()
check.truthy(host.pump(function() return count(events, "close") == 1 end), "close event")
check.eq(ws:getReadyState(), 3, "closed")
host.pump(function() return false end, 0.2)
check.eq({count(events, "close"), count(events, "error")}, {1, 0}, "a second close does nothing")

-- Closed by the server.
local byServer, serverEvents = watched(host.url("ws"))
check.truthy(host.pump(function() return count(serverEvents, "open") == 1 end), "second socket opens")
host.ws_close_all()
check.truthy(host.pump(function() return count(serverEvents, "close") == 1 end), "closed by the server")
check.eq(byServer:getReadyState(), 3, "closed by the server: state 3")

-- A refused connection: error, then close.
local refused, refusedEvents = watched((host.url("closed", "/"):gsub("^http", "ws")))
check.truthy(host.pump(function() return count(refusedEvents, "close") == 1 end), "refused connection closes")
check.eq(refusedEvents, {{"error", ""}, {"close", ""}}, "error then close")
check.eq(refused:getReadyState(), 3, "refused: closed")

-- An empty URL gives a socket that never connects nor reports.
local empty, emptyEvents = watched("")
host.pump(function() return false end, 0.2)
check.eq({#emptyEvents, empty:getReadyState(), empty.url}, {0, 0, ""}, "empty URL: no events")

-- Sub-protocols: a table, one string, a table with a CA file; the chosen one is read back.
host.ws_clear()
local offered, offeredEvents = watched(host.url("ws"), {"alpha", 5, "beta"})
check.truthy(host.pump(function() return count(offeredEvents, "open") == 1 end), "opens with sub-protocols")
local handshake = host.ws_handshakes()[1]
check.eq(handshake.offered:gsub(" ", ""), "alpha,5,beta", "the table's strings offered in order")
check.eq(offered.protocol, handshake.protocol, "the protocol the server chose")
check.truthy(offered.protocol == "alpha" or offered.protocol == "beta", "one of those offered")
offered:close()
host.ws_clear()
local single = WS:createByAProtocol(host.url("ws"), "beta")
check.truthy(host.pump(function() return single:getReadyState() == 1 end), "createByAProtocol opens")
check.eq({host.ws_handshakes()[1].offered, single.protocol}, {"beta", "beta"}, "one sub-protocol")
single:close()

-- Handlers: a second registration replaces the first; unregistering stops it.
local swapped = WS:create(host.url("ws"))
local calls = {}
swapped:registerScriptHandler(function() calls[#calls + 1] = "first" end, 0)
swapped:registerScriptHandler(function() calls[#calls + 1] = "second" end, 0)
swapped:registerScriptHandler(function(m) calls[#calls + 1] = m end, 1)
swapped:registerScriptHandler(function() calls[#calls + 1] = "closed" end, 2)
check.truthy(host.pump(function() return #calls == 1 end), "opened")
host.ws_send("one", false)
check.truthy(host.pump(function() return #calls == 2 end), "message")
swapped:unregisterScriptHandler(1)
host.ws_send("two", false)
swapped:close()
check.truthy(host.pump(function() return #calls == 3 end), "closed")
check.eq(calls, {"second", "one", "closed"}, "replaced and removed handlers")

-- A socket ended by its collector (called early here) gets no handler call
-- for what was queued before, and its functions refuse it.
local early, earlyEvents = watched(host.url("ws"))
check.truthy(host.pump(function() return count(earlyEvents, "open") == 1 end), "opened before ending")
host.ws_send("late", false)
early[".collector"](early)
host.pump(function() return false end, 0.3)
check.eq(count(earlyEvents, "message"), 0, "no message handler after the collector")
check.eq(early:getReadyState(), -1, "an ended socket's state is -1")
early[".collector"](early)

-- Wrong calls.
local function errorOf(fn, ...)
    local ok, err = pcall(fn, ...)
    return ok and "no error" or err
end
local function argError(name, index, is, expected)
    return "error in function '" .. name .. "'.\n     argument #" .. index .. " is '" .. is .. "'; '" ..
        expected .. "' expected.\n"
end
local live = WS:create("")
local node = host.new("node")
local f = function() end
check.cases("error", {
    {function() return WS:create() end, want = argError("create", 2, "[no object]", "string")},
    {function() return WS.create("ws://x") end, want = argError("create", 1, "string", "cc.WebSocket")},
    {function() return WS:create({}) end, want = argError("create", 2, "table", "string")},
    {function() return WS:create("ws://x", true) end,
        want = "The second parameter should be a table contains protocols of string type or a string indicates " ..
            "ca certificate path!"},
    {function() return WS:create("ws://x", "ca", "x") end, want = argError("create", 3, "string", "table")},
    {function() return WS:create("ws://x", {}, {}) end, want = argError("create", 4, "table", "string")},
    {function() return WS:createByAProtocol("ws://x") end,
        want = argError("createByAProtocol", 3, "[no object]", "string")},
    {function() return WS:createByAProtocol("ws://x", "a", 1) end,
        want = argError("createByAProtocol", 4, "number", "[no object]")},
    {function() return WS:createByProtocolArray("ws://x", {"a"}) end,
        want = argError("createByProtocolArray", 3, "table", "CCArray")},
    {function() return live:getReadyState(1) end, want = argError("getReadyState", 2, "number", "[no object]")},
    {function() return WS.getReadyState() end, want = argError("getReadyState", 1, "[no object]", "cc.WebSocket")},
    {function() return WS.close(node) end, want = argError("close", 1, "cc.Node", "cc.WebSocket")},
    {function() return live:close(1) end, want = argError("close", 2, "number", "[no object]")},
    {function() return live:sendString() end, want = argError("sendString", 2, "[no object]", "string")},
    {function() return live:sendString({}) end, want = argError("sendString", 2, "table", "string")},
    {function() return WS.sendString(nil, "x") end, want = argError("sendString", 1, "nil", "cc.WebSocket")},
    {function() return live:registerScriptHandler("f", 1) end,
        want = argError("registerScriptHandler", 2, "string", "[not function]")},
    {function() return live:registerScriptHandler(f) end,
        want = argError("registerScriptHandler", 3, "[no object]", "number")},
    {function() return live:registerScriptHandler(f, 1, 2) end,
        want = argError("registerScriptHandler", 4, "number", "[no object]")},
    {function() return live:unregisterScriptHandler() end,
        want = argError("unregisterScriptHandler", 2, "[no object]", "number")},
    {function() return rawget(WS, ".get").url(5) end, want = argError("url", 1, "number", "cc.WebSocket")},
    {function() return live:registerScriptHandler(f, 1e300) end, want = "no error"},
    {function() return early:sendString("x") end, want = "invalid 'cobj' in function 'sendString'"},
    {function() return early:close() end, want = "invalid 'cobj' in function 'close'"},
    {function() return early.url end, want = "invalid 'cobj' in function 'url'"},
    {function() return early:registerScriptHandler(f, 0) end,
        want = "invalid 'cobj' in function 'registerScriptHandler'"},
}, function(case) return errorOf(case[1]) end)

-- Sockets left open end with the script's state.
WS:create(host.url("ws"))
