#include "scripting/lua/LuaStateLifetime.h"

#include <new>

#include <lua.hpp>

namespace tessera {

namespace {

const char* const kFlagKey = "tessera.state_alive";
const char* const kFlagClass = "tessera.state_alive_flag";

using Flag = std::shared_ptr<bool>;

// The flag userdata at index, or null for any other value: the registry and
// the metatable are within a script's reach (debug.getregistry, getmetatable).
Flag* toFlag(lua_State* L, int index)
{
    void* p = lua_touserdata(L, index);
    if (!p || !lua_getmetatable(L, index))
        return nullptr;
    luaL_getmetatable(L, kFlagClass);
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return ours ? static_cast<Flag*>(p) : nullptr;
}

int closeFlag(lua_State* L)
{
    if (Flag* flag = toFlag(L, 1))
    {
        if (*flag)
            **flag = false;
        // Empty, not destroyed: a finalizer called again sees no flag.
        flag->reset();
    }
    return 0;
}

} // namespace

std::shared_ptr<const bool> luaStateAliveFlag(lua_State* L)
{
    lua_pushstring(L, kFlagKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    Flag* existing = toFlag(L, -1);
    Flag copy = existing ? *existing : Flag();
    lua_pop(L, 1);
    if (copy)
        return copy;

    if (luaL_newmetatable(L, kFlagClass))
    {
        lua_pushcfunction(L, closeFlag);
        lua_setfield(L, -2, "__gc");
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    auto* flag = static_cast<Flag*>(lua_newuserdata(L, sizeof(Flag)));
    new (flag) Flag(std::make_shared<bool>(true));
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    copy = *flag;
    lua_pushstring(L, kFlagKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return copy;
}

} // namespace tessera
