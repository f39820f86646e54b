/*
 * Fetches _G and, only when it is a table, runs the generated and then the manual extension
 * registrations, popping _G afterwards.
 */
#include "scripting/bindings/manual/LuaModules.h"

#include <lua.hpp>

#include "scripting/bindings/LuaGeneratedModules.h"
#include "scripting/bindings/manual/LuaManualModules.h"

namespace tessera {

int register_extension_module(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1))
    {
        register_all_tessera_extension(L);
        register_all_tessera_extension_manual(L);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
