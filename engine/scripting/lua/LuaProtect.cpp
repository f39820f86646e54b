#include "scripting/lua/LuaProtect.h"

#include <cstdio>

#include "core/Log.h"

namespace tessera {

namespace {

// Registry key of the trampoline: a light key needs no string (no allocation).
char kTrampolineKey;

struct ProtectedWork
{
    int (*fn)(lua_State*, void*);
    void* ctx;
};

// Arguments at 1..n, the work description on top.
int trampoline(lua_State* L)
{
    const auto* work = static_cast<const ProtectedWork*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!work)
        return 0;
    return work->fn(L, work->ctx);
}

// Runs under lua_cpcall, so creating the closure is itself protected.
int install(lua_State* L)
{
    lua_pushlightuserdata(L, &kTrampolineKey);
    lua_pushcfunction(L, trampoline);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

// Pushes the trampoline; false (nothing pushed) when it cannot be installed.
bool pushTrampoline(lua_State* L)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        lua_pushlightuserdata(L, &kTrampolineKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_type(L, -1) == LUA_TFUNCTION)
            return true;
        lua_pop(L, 1);
        if (lua_cpcall(L, install, nullptr) != 0)
            luaLogErrorAndPop(L);
    }
    return false;
}

} // namespace

void luaProtectOpen(lua_State* L)
{
    if (pushTrampoline(L))
        lua_pop(L, 1);
}

int luaProtectedCall(lua_State* L, int nargs, int nresults, int (*fn)(lua_State*, void*), void* ctx)
{
    if (nargs < 0 || nargs > lua_gettop(L) || !lua_checkstack(L, 2))
        return LUA_ERRRUN;
    if (!pushTrampoline(L))
    {
        lua_pop(L, nargs);
        return LUA_ERRMEM;
    }
    lua_insert(L, -(nargs + 1));
    ProtectedWork work{fn, ctx};
    lua_pushlightuserdata(L, &work);
    const int status = lua_pcall(L, nargs + 1, nresults, 0);
    if (status != 0)
        luaLogErrorAndPop(L);
    return status;
}

void luaLogErrorAndPop(lua_State* L)
{
    switch (lua_type(L, -1))
    {
    case LUA_TSTRING:
        log("[LUA ERROR] %s", lua_tostring(L, -1));
        break;
    case LUA_TNUMBER:
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.14g", lua_tonumber(L, -1));
        log("[LUA ERROR] %s", text);
        break;
    }
    default:
        log("[LUA ERROR] %s", "(error object is not a string)");
        break;
    }
    lua_pop(L, 1);
}

} // namespace tessera
