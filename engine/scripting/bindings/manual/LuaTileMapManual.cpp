#include <cmath>
#include <cstdint>

#include <lua.hpp>

#include "core/QWAllocator.h"
#include "effects/TMXLayer.h"
#include "effects/TMXTiledMap.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaSceneManual.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace tessera {

namespace {

// A script number as a 32-bit tile id: truncated, wrapping as an integer
// would; NaN and values beyond the 64-bit range give 0 instead of an
// undefined conversion.
uint32_t gidOf(double value)
{
    if (!(value > -9.2e18 && value < 9.2e18))
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

} // namespace

int lua_tessera_TMXLayer_getTileGIDAt(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return bind::arityError(L, bind::Format::Member, "cc.TMXLayer:getTileGIDAt", argc, 1);
    auto* layer = bind::self<TMXLayer>(L, "cc.TMXLayer", "lua_tessera_TMXLayer_getTileGIDAt");
    Vec2 position;
    if (!luaval_to_vec2(L, 2, &position, "lua_tessera_TMXLayer_getTileGIDAt"))
        return 0;
    int unused = 0;
    if (argc == 2 && !luaval_to_int32(L, 3, &unused, "lua_tessera_TMXLayer_getTileGIDAt"))
        return 0;
    // The layer answers 0 for a position outside its grid (or a NaN).
    TMXTileFlags flags = TMXTileFlags(0);
    const uint32_t gid = layer->getTileGIDAt(position, argc == 2 ? &flags : nullptr);
    lua_pushnumber(L, gid);
    lua_pushnumber(L, static_cast<uint32_t>(flags));
    return 2;
}

int lua_tessera_TMXLayer_setTiles(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bind::arityError(L, bind::Format::Member, "cc.TMXLayer:setTiles", argc, 1);
    auto* layer = bind::self<TMXLayer>(L, "cc.TMXLayer", "lua_tessera_TMXLayer_setTiles");
    const size_t length = lua_istable(L, 2) ? lua_objlen(L, 2) : 0;
    if (length == 0)
        return luaL_error(L, "Table's len equal 0");
    // The layer reads one id per cell of its grid: a shorter table would be
    // read past its end, a longer one means the script has another grid in mind.
    const size_t cells = layer->getTileCount();
    if (length != cells)
        return luaL_error(L, "lua_tessera_TMXLayer_setTiles: the layer has %d tiles, the table holds %d",
                          static_cast<int>(cells > INT32_MAX ? INT32_MAX : cells),
                          static_cast<int>(length > INT32_MAX ? INT32_MAX : length));
    auto* tiles = static_cast<uint32_t*>(ccMalloc(length * sizeof(uint32_t)));
    if (!tiles)
        return luaL_error(L, "Allocate uint32_t array in the lua_tessera_TMXLayer_setTiles failed!");
    for (size_t k = 0; k < length; ++k)
    {
        lua_rawgeti(L, 2, static_cast<int>(k + 1));
        tiles[k] = lua_isnumber(L, -1) ? gidOf(lua_tonumber(L, -1)) : 0;
        lua_pop(L, 1);
    }
    layer->setTiles(tiles);
    lua_settop(L, 1);
    return 1;
}

int lua_tessera_TMXTiledMap_getPropertiesForGID(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bind::arityError(L, bind::Format::Member, "cc.TMXTiledMap:getPropertiesForGID", argc, 1);
    auto* map = bind::self<TMXTiledMap>(L, "cc.TMXTiledMap", "lua_tessera_TMXTiledMap_getPropertiesForGID");
    int gid = 0;
    if (!luaval_to_int32(L, 2, &gid, "lua_tessera_TMXTiledMap_getPropertiesForGID"))
        return 0;
    ccvalue_to_luaval(L, map->getPropertiesForGID(gid));
    return 1;
}

} // namespace tessera
