/*
 * Implements the three host functions as Lua C functions and installs them, through one luaL_Reg
 * array, into the existing global host table. Each function works only on the Lua stack it is
 * given; alsource also reads the current OpenAL context.
 */
#include "LuaAudioHost.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>

#include "scripting/bindings/manual/LuaModules.h"
#include "scripting/lua/tolua_fix.h"

namespace luahost_test {

namespace {

int host_live(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // Reference ids count up: a new one is past every id in use.
    const int newest = tessera::toluafix_ref_function(L, 1, 0);
    // The probe reference is released at once, so host.live does not leave fn referenced itself;
    // only the probe's id was needed, as the upper bound of the scan.
    tessera::toluafix_remove_function_by_refid(L, newest);
    bool live = false;
    // Stops at the first lower id whose stored value is the same function as argument 1; one push
    // and one pop per id keep the stack flat.
    for (int id = 1; id < newest && !live; ++id)
    {
        tessera::toluafix_get_function_by_refid(L, id);
        live = lua_rawequal(L, -1, 1) != 0;
        lua_pop(L, 1);
    }
    lua_pushboolean(L, live);
    return 1;
}

int host_open(lua_State* L)
{
    const char* module = luaL_checkstring(L, 1);
    const int top = lua_gettop(L);
    if (std::strcmp(module, "audioengine") == 0)
        tessera::register_audioengine_module(L);
    else if (std::strcmp(module, "simpleaudio") == 0)
        tessera::register_simpleaudio_module(L);
    else
        return luaL_error(L, "no opener %s", module);
    EXPECT_EQ(lua_gettop(L), top) << module << "'s opener left the stack changed";
    // Restoring the height even after a failed expectation keeps a faulty opener from shifting the
    // stack for the rest of the script.
    lua_settop(L, top);
    return 0;
}

int host_alsource(lua_State* L)
{
    const ALuint source = static_cast<ALuint>(luaL_checknumber(L, 1));
    float pitch = 0.0f, gain = 0.0f, position[3] = {0.0f, 0.0f, 0.0f};
    ALint looping = 0, state = 0;
    alGetSourcef(source, AL_PITCH, &pitch);
    alGetSourcef(source, AL_GAIN, &gain);
    alGetSourcefv(source, AL_POSITION, position);
    alGetSourcei(source, AL_LOOPING, &looping);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    lua_createtable(L, 0, 5);
    lua_pushnumber(L, pitch);
    lua_setfield(L, -2, "pitch");
    // pan is the x coordinate of the source position; y and z are read but not reported.
    lua_pushnumber(L, position[0]);
    lua_setfield(L, -2, "pan");
    lua_pushnumber(L, gain);
    lua_setfield(L, -2, "gain");
    lua_pushboolean(L, looping == AL_TRUE);
    lua_setfield(L, -2, "looping");
    lua_pushboolean(L, state == AL_PLAYING);
    lua_setfield(L, -2, "playing");
    return 1;
}

const luaL_Reg kAudioHost[] = {
    {"live", host_live},
    {"open", host_open},
    {"alsource", host_alsource},
    {nullptr, nullptr},
};

} // namespace

void registerAudioHost(lua_State* L)
{
    lua_getglobal(L, "host");
    // With a null library name luaL_register adds the entries to the table on top of the stack, so
    // host must already be a global table.
    luaL_register(L, nullptr, kAudioHost);
    lua_pop(L, 1);
}

} // namespace luahost_test
