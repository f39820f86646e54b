/*
 * Installs, once per Lua state, a Lua chunk that replaces ffi.gc, ffi.metatype, newproxy and
 * debug.setmetatable so that every finalizer passing through them is run under pcall. Errors from
 * those wrapped finalizers go to reportFinalizerError, which the chunk receives as its only
 * argument. Any failure to compile or run the chunk is logged, and the stack is left as it was.
 */
#include "scripting/lua/LuaFinalizerGuard.h"

#include <cstring>

#include <lua.hpp>

#include "core/Log.h"
#include "scripting/lua/LuaProtect.h"

namespace tessera {

namespace {

// Logs a finalizer's error; called from inside the collector, so it never raises.
int reportFinalizerError(lua_State* L)
{
    // Keeps only the first argument, the error value, on top for luaLogErrorAndPop; a call with no
    // arguments pads with nil, which logs as a non-string error.
    lua_settop(L, 1);
    luaLogErrorAndPop(L);
    return 0;
}

// Run once per state, before any script, with the reporter as its argument.
const char* const kGuardChunk = R"lua(
local report = ...
local pcall, type, next, rawget, rawset, setmetatable, getmetatable =
      pcall, type, next, rawget, rawset, setmetatable, getmetatable
local guarded = setmetatable({}, {__mode = "k"})

local function guard(gc)
    if gc == nil or guarded[gc] then return gc end
    local function safe(...)
        local ok, err = pcall(gc, ...)
        if not ok then report(err) end
    end
    guarded[safe] = true
    return safe
end

local ffi = require("ffi")
local ffigc, metatype = ffi.gc, ffi.metatype
ffi.gc = function(cdata, gc)
    return ffigc(cdata, guard(gc))
end
ffi.metatype = function(ct, mt)
    if type(mt) == "table" and rawget(mt, "__gc") ~= nil then
        -- LuaJIT keeps the metatable it is given (it must not change
        -- afterwards): it gets a copy the script cannot reach.
        local copy = {}
        for k, v in next, mt do copy[k] = v end
        copy.__gc = guard(rawget(mt, "__gc"))
        mt = copy
    end
    return metatype(ct, mt)
end

local proxy = newproxy
newproxy = function(arg)
    local p = proxy(arg)
    if arg == true then
        local real = getmetatable(p)
        local front = setmetatable({}, {
            __index = real,
            __newindex = function(_, k, v)
                if k == "__gc" then v = guard(v) end
                rawset(real, k, v)
            end,
        })
        rawset(real, "__metatable", front)
    end
    return p
end

local setmeta = debug.setmetatable
debug.setmetatable = function(value, mt)
    if type(value) == "userdata" and type(mt) == "table" and rawget(mt, "__gc") ~= nil then
        rawset(mt, "__gc", guard(rawget(mt, "__gc")))
    end
    return setmeta(value, mt)
end
)lua";

} // namespace

void luaGuardFinalizers(lua_State* L)
{
    const int top = lua_gettop(L);
    // If the chunk fails to compile, nothing is patched and finalizers set later stay unwrapped.
    if (luaL_loadbuffer(L, kGuardChunk, std::strlen(kGuardChunk), "=finalizer guard") != 0)
    {
        luaLogErrorAndPop(L);
        lua_settop(L, top);
        return;
    }
    // The reporter becomes the chunk's single argument, read by "local report = ...".
    lua_pushcfunction(L, reportFinalizerError);
    // Runs without a message handler. An error, for example from require("ffi"), is logged;
    // functions replaced before the error stay replaced.
    if (lua_pcall(L, 1, 0, 0) != 0)
        luaLogErrorAndPop(L);
    // Restores the caller's stack whichever branch was taken.
    lua_settop(L, top);
}

} // namespace tessera
