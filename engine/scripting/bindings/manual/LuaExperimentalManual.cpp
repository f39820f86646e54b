// The hand-written functions of the experimental classes: the fast tile
// layer's "getTileGIDAt" with the tile's flip flags.

#include "effects/FastTMXLayer.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaManualModules.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace tessera {

namespace {

// Called as layer:getTileGIDAt(coordinate[, n]). Slot 1 is the layer, so argc counts only the
// arguments after it.
int lua_tessera_experimental_TMXLayer_getTileGIDAt(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return bind::arityError(L, bind::Format::Member, "ccexp.TMXLayer:getTileGIDAt", argc, 1);
    auto* layer =
        bind::self<experimental::TMXLayer>(L, "ccexp.TMXLayer", "lua_tessera_experimental_TMXLayer_getTileGIDAt");
    Vec2 coordinate;
    if (!luaval_to_vec2(L, 2, &coordinate, "ccexp.TMXLayer:getTileGIDAt"))
        return 0;
    // The optional second argument must be a number, but its value is never used; only its
    // presence matters, because it decides whether the flags are reported.
    double unused = 0;
    if (argc == 2 && !luaval_to_number(L, 3, &unused, "ccexp.TMXLayer:getTileGIDAt"))
        return 0;
    // Outside the layer there is no tile to report.
    if (!layer->hasCellAt(coordinate))
    {
        lua_pushnil(L);
        return 1;
    }
    TMXTileFlags flags = static_cast<TMXTileFlags>(0);
    const uint32_t gid = layer->getTileGIDAt(coordinate, &flags);
    lua_pushnumber(L, gid);
    // Without the second argument the flags slot is always 0, yet two values are still returned.
    lua_pushnumber(L, argc == 2 ? static_cast<uint32_t>(flags) : 0u);
    return 2;
}

} // namespace

// Adds the method to the class table stored in the registry under "ccexp.TMXLayer". When no such
// table exists nothing is added, and the pop removes whatever the lookup pushed either way.
int register_all_tessera_experimental_manual(lua_State* L)
{
    if (!L)
        return 0;
    lua_pushstring(L, "ccexp.TMXLayer");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, "getTileGIDAt");
        lua_pushcfunction(L, lua_tessera_experimental_TMXLayer_getTileGIDAt);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    return 0;
}

} // namespace tessera
