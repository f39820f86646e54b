#include "scripting/bindings/deprecated/LuaDeprecatedSupport.h"
#include "scripting/bindings/manual/LuaManualModules.h"
#include "scripting/bindings/manual/LuaOpenGL.h"

namespace tessera {

int register_all_tessera_deprecated(lua_State* L)
{
    if (!L)
        return 0;
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    deprecated::registerValueClasses(L);
    deprecated::registerArrayClass(L);
    deprecated::registerStringClass(L);
    deprecated::registerLabelClasses(L);
    tolua_endmodule(L);
    registerMatrixGlobals(L);
    return 0;
}

int register_all_tessera_manual_deprecated(lua_State* L)
{
    if (!L)
        return 0;
    // The array-based creators of the older interface were meant for classes
    // under short names ("Animation", "Sequence", "Menu", "LayerMultiplex")
    // that are not registered: only the cast is patched.
    lua_getglobal(L, "_G");
    lua_getfield(L, -1, "tolua");
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, "cast");
        lua_pushcfunction(L, deprecated::tolua_bnd_cast_deprecated00);
        lua_rawset(L, -3);
    }
    lua_pop(L, 2);
    return 0;
}

} // namespace tessera
