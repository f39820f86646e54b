-- The preloaded modules: loaders in package.preload from the start, nothing
-- opened until required, and LuaSocket's own modules working over its core.
local check = require "check"

local native = {"socket.core", "mime.core", "aes", "lz4", "kxrand", "kxdump", "kxasync"}
local scripts = {"ltn12", "mime", "socket.ftp", "socket.headers", "socket.http", "socket.mbox", "socket.smtp",
    "socket.tp", "socket.url", "socket"}

for _, name in ipairs(native) do
    check.eq(type(package.preload[name]), "function", "preload " .. name)
    check.eq(pcall(string.dump, package.preload[name]), false, name .. " is a native function")
end
for _, name in ipairs(scripts) do
    check.eq(type(package.preload[name]), "function", "preload " .. name)
    check.eq(pcall(string.dump, package.preload[name]), true, name .. " is a compiled chunk")
end
for _, name in ipairs(native) do check.eq(package.loaded[name], nil, name .. " not opened") end
for _, name in ipairs(scripts) do check.eq(package.loaded[name], nil, name .. " not opened") end
check.eq(rawget(_G, "kxrand"), nil, "no global before require")

-- Opening records the table in package.loaded and as the global of its name.
local kxrand = require "kxrand"
check.eq(package.loaded.kxrand, kxrand, "recorded in package.loaded")
check.eq(kxrand, _G.kxrand, "global kxrand")
check.eq(require "kxrand", kxrand, "a second require returns the same table")

local keys = {}
for k in pairs(require "lz4") do keys[#keys + 1] = k end
table.sort(keys)
check.eq(keys, {"_AUTHORS", "_COPYRIGHT", "_VERSION", "compress", "compressBound", "decompress"}, "lz4 fields")

-- An opener reuses a table already under the module's global name.
package.loaded.aes = nil
aes = {mine = true}
check.eq(require "aes", aes, "existing global table reused")
check.eq(aes.mine, true, "its fields kept")
check.eq(type(aes.encryptCBC), "function", "and the functions added")

local socket = require "socket"
check.eq(type(socket.gettime()), "number", "socket.gettime")
check.truthy(socket._VERSION:find("^LuaSocket"), "socket._VERSION " .. tostring(socket._VERSION))
check.eq(package.loaded["socket.core"], socket, "socket extends socket.core")
local mime = require "mime"
check.eq((mime.b64("tessera")), "dGVzc2VyYQ==", "mime.b64")
check.eq((mime.unb64("dGVzc2VyYQ==")), "tessera", "mime.unb64")
local url = require "socket.url"
check.eq(url.parse("http://127.0.0.1:8080/a/b?x=1").port, "8080", "socket.url.parse")
check.eq(url.escape("a b"), "a%20b", "socket.url.escape")
local http = require "socket.http"
check.eq(type(http.request), "function", "socket.http loads with its dependencies")
local ltn12 = require "ltn12"
local out = {}
ltn12.pump.all(ltn12.source.string("abc"), (ltn12.sink.table(out)))
check.eq(table.concat(out), "abc", "ltn12 pump")

-- A TCP round trip over the loopback interface.
local server = assert(socket.bind("127.0.0.1", 0))
local _, port = server:getsockname()
local client = assert(socket.connect("127.0.0.1", port))
local peer = assert(server:accept())
client:send("ping\n")
check.eq(peer:receive("*l"), "ping", "loopback TCP")
client:close()
peer:close()
server:close()
