/*
 * Registers the generated simple audio bindings when the global table exists, restoring the stack
 * and returning 1.
 */
#include "scripting/bindings/manual/LuaModules.h"

#include <lua.hpp>

namespace tessera {

// The generated "cc.SimpleAudioEngine".
int register_all_tessera_simpleaudio(lua_State* tolua_S);

int register_simpleaudio_module(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1))
        register_all_tessera_simpleaudio(L);
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
