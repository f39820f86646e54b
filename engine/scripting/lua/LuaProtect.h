#pragma once

// Engine code that works on the Lua stack outside a script call has no
// protected call below it, and LuaJIT aborts the process on any error raised
// there. Such an error need not come from the engine's own calls: whatever
// allocates (a string, a table, a userdata) may run a collector step, and a
// step runs the __gc finalizers scripts set (newproxy, ffi.gc, ffi.metatype,
// debug.setmetatable) and re-raises their errors. Engine-side work that
// allocates therefore runs through these helpers, under lua_pcall.
//
// Calls that never allocate (reading numbers and existing strings, raw reads,
// lua_getfield/lua_setfield on tables without metatables, lua_pcall itself)
// run no collector step and need no protection. Main thread only.

#include <lua.hpp>

#include <type_traits>
#include <utility>

namespace tessera {

// Installs the trampoline the helpers call through in the state's registry.
// Idempotent; the helpers install it themselves when it is missing.
void luaProtectOpen(lua_State* L);

// Runs fn(L, ctx) under a protected call. The nargs values on top of the stack
// are its arguments: fn sees them at 1..nargs and nothing below. fn returns how
// many values on its top are its results; they replace the arguments, adjusted
// to nresults (LUA_MULTRET keeps them all). Returns 0, or on an error the
// lua_pcall status, after logging the message as "[LUA ERROR] %s" and taking
// the arguments off.
int luaProtectedCall(lua_State* L, int nargs, int nresults, int (*fn)(lua_State*, void*), void* ctx);

// The same with a callable: int fn(lua_State*).
template <typename Fn> int luaProtectedCall(lua_State* L, int nargs, int nresults, Fn&& fn)
{
    using F = std::remove_reference_t<Fn>;
    return luaProtectedCall(
        L, nargs, nresults, [](lua_State* state, void* ctx) { return (*static_cast<F*>(ctx))(state); },
        const_cast<void*>(static_cast<const void*>(&fn)));
}

// Pushes the values fn(L) pushes (it takes no arguments and returns their
// count) under a protected call. fn runs no script code (raw reads and writes
// only), so an error can only come from a finalizer: a failed attempt has used
// that finalizer up, and the push is tried again, a bounded number of times.
// Returns the number of values pushed, or -1 (nothing pushed) when every
// attempt failed.
template <typename Fn> int luaProtectedPush(lua_State* L, Fn&& fn)
{
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt)
    {
        const int base = lua_gettop(L);
        const int status = luaProtectedCall(L, 0, LUA_MULTRET, fn);
        if (status == 0)
            return lua_gettop(L) - base;
        if (status != LUA_ERRRUN)
            break;
    }
    return -1;
}

// Logs the error value on top of the stack as "[LUA ERROR] %s" and pops it.
// Reads without converting (a number is formatted here), so it never allocates.
void luaLogErrorAndPop(lua_State* L);

} // namespace tessera
