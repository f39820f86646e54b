/*
 * Keeps Lua functions alive for native callers under numeric ids, using two registry tables: one
 * maps each function to its id, the other maps each id to a retain count. retainLuaFunction gives
 * a function an id the first time it is seen and counts each later retain. pushLuaFunctionById
 * finds the function again by scanning the first table. releaseLuaFunctionById lowers the count
 * and removes both entries when the last retain goes. The id-based calls work on s_luaState only
 * while the flag s_luaStateAlive points to is true; otherwise they return 0 and touch nothing.
 */
#include "scripting/lua/LuaBridge.h"

#include <lua.hpp>

#include "core/Log.h"
#include "scripting/lua/LuaEngine.h"

namespace tessera {

lua_State* LuaBridge::s_luaState = nullptr;
std::shared_ptr<const bool> LuaBridge::s_luaStateAlive;
// Ids start at 1 and are never reused, so 0 can mean "no id" in every caller.
int LuaBridge::s_newFunctionId = 0;

namespace {

const char* const LUA_BRIDGE_REGISTRY_FUNCTION = "lua_bridge_function_id";
const char* const LUA_BRIDGE_REGISTRY_RETAIN = "lua_bridge_function_id_retain";

// Native code calls back outside any protected call: lua_getfield on the
// registry runs no collector step (pushing a string would, and a script's
// failing finalizer would then abort the process).
void pushRegistryTable(lua_State* L, const char* key) { lua_getfield(L, LUA_REGISTRYINDEX, key); }

// Pushes the registry table under key, made (empty) when missing.
void pushOrMakeRegistryTable(lua_State* L, const char* key)
{
    pushRegistryTable(L, key);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

} // namespace

LuaStack* LuaBridge::getStack() { return LuaEngine::getInstance()->getLuaStack(); }

// A missing or false alive flag yields null, so callers holding an id for a closed state do
// nothing.
lua_State* LuaBridge::getLuaState() { return s_luaStateAlive && *s_luaStateAlive ? s_luaState : nullptr; }

int LuaBridge::retainLuaFunction(lua_State* L, int functionIndex, int* retainCountReturn)
{
    // A relative position must become absolute before the two tables are pushed, which shift the
    // top. For example, with top 5, -1 becomes 5. Pseudo-indices such as the registry are left
    // alone.
    if (functionIndex < 0 && functionIndex > LUA_REGISTRYINDEX)
        functionIndex = lua_gettop(L) + functionIndex + 1;
    pushOrMakeRegistryTable(L, LUA_BRIDGE_REGISTRY_FUNCTION);
    pushOrMakeRegistryTable(L, LUA_BRIDGE_REGISTRY_RETAIN);
    // Both tables are now the top two entries, so the ids table sits just below the top.
    const int ids = lua_gettop(L) - 1;
    const int retains = ids + 1;

    int functionId = 0;
    lua_pushvalue(L, functionIndex);
    lua_rawget(L, ids);
    if (lua_isnumber(L, -1))
        functionId = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    if (functionId == 0)
    {
        // A function already in the table keeps its first id, so retaining it twice gives the same
        // id and only raises its count.
        functionId = ++s_newFunctionId;
        lua_pushvalue(L, functionIndex);
        lua_pushinteger(L, functionId);
        lua_rawset(L, ids);
    }

    // A stored count of 2 becomes 3; an id with no count starts at 1.
    int retainCount = 1;
    lua_pushinteger(L, functionId);
    lua_rawget(L, retains);
    if (lua_isnumber(L, -1))
        retainCount = static_cast<int>(lua_tointeger(L, -1)) + 1;
    lua_pop(L, 1);
    lua_pushinteger(L, functionId);
    lua_pushinteger(L, retainCount);
    lua_rawset(L, retains);

    // Pops the two registry tables, leaving the stack as the caller had it.
    lua_pop(L, 2);
    if (retainCountReturn)
        *retainCountReturn = retainCount;
    return functionId;
}

int LuaBridge::pushLuaFunctionById(int functionId)
{
    lua_State* L = getLuaState();
    if (!L)
        return 0;
    const int top = lua_gettop(L);
    pushRegistryTable(L, LUA_BRIDGE_REGISTRY_FUNCTION);
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return 0;
    }
    lua_pushnil(L);
    // The table is at -2 because the nil key is on top; after each value is popped, the key
    // returns to -1 for the next step.
    while (lua_next(L, -2) != 0)
    {
        // Only numbers here: a string id would be converted in place and upset lua_next.
        const int id = lua_type(L, -1) == LUA_TNUMBER ? static_cast<int>(lua_tointeger(L, -1)) : 0;
        lua_pop(L, 1);
        // On a match, the key left on the stack is the function itself, which is why the caller
        // gets it with no further lookup.
        if (id == functionId)
            return -1; // the table and the function stay
    }
    lua_settop(L, top);
    return 0;
}

int LuaBridge::releaseLuaFunctionById(int functionId)
{
    lua_State* L = getLuaState();
    if (!L)
        return 0;
    const int top = lua_gettop(L);
    pushRegistryTable(L, LUA_BRIDGE_REGISTRY_FUNCTION);
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        log("CCLuaBridge::releaseLuaFunctionById() - LUA_BRIDGE_REGISTRY_FUNCTION not exists");
        return 0;
    }
    pushRegistryTable(L, LUA_BRIDGE_REGISTRY_RETAIN);
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        log("CCLuaBridge::releaseLuaFunctionById() - LUA_BRIDGE_REGISTRY_RETAIN not exists");
        return 0;
    }
    const int ids = top + 1;
    const int retains = top + 2;

    lua_pushinteger(L, functionId);
    lua_rawget(L, retains);
    if (lua_type(L, -1) != LUA_TNUMBER)
    {
        lua_settop(L, top);
        log("CCLuaBridge::releaseLuaFunctionById() - function id %d not found", functionId);
        return 0;
    }
    int retainCount = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);

    // With a count of 3, this stores 2 and returns 2. A count of 1 falls through: both entries are
    // removed and 0 is returned, the same value as a failed lookup.
    if (retainCount > 1)
    {
        --retainCount;
        lua_pushinteger(L, functionId);
        lua_pushinteger(L, retainCount);
        lua_rawset(L, retains);
        lua_settop(L, top);
        log("CCLuaBridge::releaseLuaFunctionById() - function id %d retain count = %d", functionId, retainCount);
        return retainCount;
    }

    lua_pushinteger(L, functionId);
    lua_pushnil(L);
    lua_rawset(L, retains);

    lua_pushnil(L);
    // The function is the key, so finding it takes a linear scan over the values, which are the
    // ids.
    while (lua_next(L, ids) != 0)
    {
        const int id = lua_type(L, -1) == LUA_TNUMBER ? static_cast<int>(lua_tointeger(L, -1)) : 0;
        lua_pop(L, 1);
        if (id == functionId)
        {
            // The key stays on the stack for removal; the walk ends here.
            lua_pushnil(L);
            lua_rawset(L, ids);
            break;
        }
    }
    lua_settop(L, top);
    log("CCLuaBridge::releaseLuaFunctionById() - function id %d released", functionId);
    return 0;
}

} // namespace tessera
