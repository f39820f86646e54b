#include "scripting/bindings/manual/LuaModules.h"

#include <lua.hpp>

#include "scripting/lua/LuaExtensions.h"

namespace tessera {

int register_network_module(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1))
    {
        // The preloaded modules first, then the network classes.
        luaopen_lua_extensions(L);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
