/*
 * Opens the studio module: only when the global table is a table, it registers the generated
 * studio and csloader classes, then their hand-written additions and the custom GUI reader. It
 * pops the global table it pushed, leaving the stack as it found it, and returns 1 either way.
 */
#include "scripting/bindings/manual/LuaModules.h"

#include <lua.hpp>

#include "scripting/bindings/LuaGeneratedModules.h"
#include "scripting/bindings/manual/LuaCustomGUIReader.h"
#include "scripting/bindings/manual/LuaManualModules.h"

namespace tessera {

int register_studio_module(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1))
    {
        // The generated classes first: the patches add to them.
        register_all_tessera_studio(L);
        register_all_tessera_csloader(L);
        register_all_tessera_studio_manual(L);
        register_all_tessera_csloader_manual(L);
        lua_register_tessera_studio_CustomGUIReader(L);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
