#include "scripting/lua/LuaRandom.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include <lua.hpp>

#include "scripting/lua/LuaExtensions.h"
#include "scripting/lua/RakNetRandom.h"

namespace tessera {

namespace {

// One map for both kinds of key: a Lua state's address (the state's
// generator) and an id made by obj_new.
std::unordered_map<int64_t, std::unique_ptr<RakNetRandom>> mapRandom;
int64_t ObjectCounter = 1;

int64_t stateKey(lua_State* L) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(L)); }

RakNetRandom* find(int64_t key)
{
    auto it = mapRandom.find(key);
    return it == mapRandom.end() ? nullptr : it->second.get();
}

// An integer argument as lua_tointeger gives it (fraction dropped, 0 for a
// non-number), without leaning on an out-of-range float conversion.
int64_t integerArg(lua_State* L, int index)
{
    const lua_Number n = lua_tonumber(L, index);
    if (!(n > -9223372036854775808.0 && n < 9223372036854775808.0))
        return 0;
    return static_cast<int64_t>(n);
}

// m and n use the low 32 bits, unsigned.
uint32_t rangeArg(lua_State* L, int index) { return static_cast<uint32_t>(integerArg(L, index)); }

// Truncated toward zero and saturated: negative and NaN give 0.
uint32_t seedArg(lua_State* L, int index)
{
    const lua_Number n = lua_tonumber(L, index);
    if (!(n > 0))
        return 0;
    if (n >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(n);
}

// Remainder by 0 is r itself; all in unsigned 32 bits.
uint32_t remainder(uint32_t r, uint32_t d) { return d == 0 ? r : r % d; }

// argCount values from firstArg: none, m, or m and n.
int pushDraw(lua_State* L, RakNetRandom* gen, int argCount, int firstArg)
{
    if (argCount <= 0)
    {
        lua_pushnumber(L, gen->FrandomMT());
        return 1;
    }
    uint32_t result;
    if (argCount == 1)
    {
        result = remainder(gen->RandomMT(), rangeArg(L, firstArg)) + 1u;
    }
    else
    {
        const uint32_t m = rangeArg(L, firstArg);
        const uint32_t n = rangeArg(L, firstArg + 1);
        result = remainder(gen->RandomMT(), n - m + 1u) + m;
    }
    lua_pushnumber(L, static_cast<lua_Number>(result));
    return 1;
}

int randomseed(lua_State* L)
{
    if (RakNetRandom* gen = find(stateKey(L)))
        gen->SeedMT(seedArg(L, 1));
    return 0;
}

// A state without a generator (a coroutine, say) draws nothing.
int random(lua_State* L)
{
    RakNetRandom* gen = find(stateKey(L));
    if (!gen)
        return 0;
    return pushDraw(L, gen, lua_gettop(L), 1);
}

int randomcount(lua_State* L)
{
    RakNetRandom* gen = find(stateKey(L));
    if (!gen)
        return 0;
    lua_pushnumber(L, static_cast<int32_t>(gen->RandomCount()));
    return 1;
}

int obj_new(lua_State* L)
{
    int64_t id = ObjectCounter++;
    while (mapRandom.count(id))
    {
        id = ObjectCounter;
        ObjectCounter = id > 2147483645 ? 1 : id + 1;
    }
    mapRandom[id] = std::make_unique<RakNetRandom>();
    lua_pushnumber(L, static_cast<lua_Number>(id));
    return 1;
}

int obj_delete(lua_State* L)
{
    auto it = mapRandom.find(integerArg(L, 1));
    if (it != mapRandom.end())
        mapRandom.erase(it);
    return 0;
}

int obj_randomseed(lua_State* L)
{
    if (RakNetRandom* gen = find(integerArg(L, 1)))
        gen->SeedMT(seedArg(L, 2));
    return 0;
}

// An unknown id draws nothing.
int obj_random(lua_State* L)
{
    RakNetRandom* gen = find(integerArg(L, 1));
    if (!gen)
        return 0;
    const int top = lua_gettop(L);
    // Three or more arguments, or none at all, take m and n from positions 2 and 3.
    return pushDraw(L, gen, top == 1 ? 0 : top == 2 ? 1 : 2, 2);
}

int obj_randomcount(lua_State* L)
{
    RakNetRandom* gen = find(integerArg(L, 1));
    if (!gen)
        return 0;
    lua_pushnumber(L, static_cast<int32_t>(gen->RandomCount()));
    return 1;
}

const luaL_Reg kRandomFunctions[] = {
    {"randomseed", randomseed},   {"random", random},
    {"randomcount", randomcount}, {"obj_new", obj_new},
    {"obj_delete", obj_delete},   {"obj_randomseed", obj_randomseed},
    {"obj_random", obj_random},   {"obj_randomcount", obj_randomcount},
    {nullptr, nullptr},
};

} // namespace

int luaopen_random(lua_State* L)
{
    luax_openModule(L, "kxrand", kRandomFunctions, "LuaRandom 2.0");
    mapRandom[stateKey(L)] = std::make_unique<RakNetRandom>();
    return 1;
}

} // namespace tessera
