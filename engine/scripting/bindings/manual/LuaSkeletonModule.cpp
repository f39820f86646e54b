#include "scripting/bindings/manual/LuaModules.h"

#include <lua.hpp>

namespace tessera {

int register_skeleton_module(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1))
    {
        // The module's classes are registered here once its bindings exist.
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
