/*
 * Registers the audio module's hand-written parts on top of the generated "ccexp" classes. It
 * first runs the generated registration, then adds the name, maxInstances and minDelay fields to
 * the "ccexp.AudioProfile" class table, and getProfile and setFinishCallback to the
 * "ccexp.AudioEngine" table. Every profile field accessor reaches its profile through
 * heldAudioProfile, so a profile the engine has already let go raises an error instead of being
 * read. setFinishCallback keeps the script function in one shared ScriptFunctionRef, which the
 * callback releases after its first run.
 */
#include <lua.hpp>
#include <tolua++.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "audio/AudioEngine.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaAudioEngineManual.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/bindings/manual/LuaModules.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/LuaStateLifetime.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

// The generated "ccexp.AudioProfile" and "ccexp.AudioEngine".
int register_all_tessera_audioengine(lua_State* tolua_S);

using experimental::AudioEngine;
using experimental::AudioProfile;

namespace manual {

AudioProfile* heldAudioProfile(lua_State* L, AudioProfile* profile, const char* function)
{
    // A null profile passes through unchecked. A non-null one must either be owned by the script
    // or still be held by AudioEngine; otherwise destroyedSelf raises the error.
    if (profile && !bind::isOwned(profile) && !AudioEngine::holdsProfile(profile))
        bind::destroyedSelf(L, function);
    return profile;
}

} // namespace manual

namespace {

const char* const kProfileType = "ccexp.AudioProfile";

// The profile of the variable's object (position 1), when it may be used.
AudioProfile* profileAt(lua_State* L, const char* function)
{
    auto* profile = bind::selfPlain<AudioProfile>(L, kProfileType, function);
    return manual::heldAudioProfile(L, profile, function);
}

// A variable's value as a number, 0 when it is not one.
double numberOr0(lua_State* L, int index)
{
    double value = 0.0;
    // NaN is mapped to 0 here because it fails both range comparisons in setMaxInstances and would
    // otherwise reach the unsigned cast.
    if (!luaval_to_number(L, index, &value, "ccexp.AudioProfile") || std::isnan(value))
        return 0.0;
    return value;
}

int getName(lua_State* L)
{
    const AudioProfile* profile = profileAt(L, "lua_tessera_get_AudioProfile_name");
    // The explicit length keeps any zero bytes inside the name.
    lua_pushlstring(L, profile->name.data(), profile->name.size());
    return 1;
}

int setName(lua_State* L)
{
    // Any count other than the object plus one value is ignored without an error.
    if (lua_gettop(L) != 2)
        return 0;
    AudioProfile* profile = profileAt(L, "lua_tessera_set_AudioProfile_name");
    std::string name;
    // A value that does not convert leaves the old name in place.
    if (luaval_to_std_string(L, 2, &name, "ccexp.AudioProfile"))
        profile->name = name;
    return 0;
}

int getMaxInstances(lua_State* L)
{
    const AudioProfile* profile = profileAt(L, "lua_tessera_get_AudioProfile_maxInstances");
    lua_pushnumber(L, static_cast<lua_Number>(profile->maxInstances));
    return 1;
}

int setMaxInstances(lua_State* L)
{
    if (lua_gettop(L) != 2)
        return 0;
    AudioProfile* profile = profileAt(L, "lua_tessera_set_AudioProfile_maxInstances");
    // Fraction dropped, below 0 is 0, past the range the largest count (NaN is 0).
    const double value = numberOr0(L, 2);
    // Worked cases: 3.7 gives 3, -2 gives 0, and 5e9 gives the largest unsigned int. Because of
    // the >= test, the cast only ever sees values below kLargest.
    constexpr double kLargest = std::numeric_limits<unsigned int>::max();
    profile->maxInstances = value <= 0.0        ? 0u
                            : value >= kLargest ? std::numeric_limits<unsigned int>::max()
                                                : static_cast<unsigned int>(value);
    return 0;
}

int getMinDelay(lua_State* L)
{
    const AudioProfile* profile = profileAt(L, "lua_tessera_get_AudioProfile_minDelay");
    lua_pushnumber(L, profile->minDelay);
    return 1;
}

int setMinDelay(lua_State* L)
{
    if (lua_gettop(L) != 2)
        return 0;
    AudioProfile* profile = profileAt(L, "lua_tessera_set_AudioProfile_minDelay");
    // Unlike name, a value that is not a number sets the delay to 0 rather than keeping the old
    // one.
    profile->minDelay = numberOr0(L, 2);
    return 0;
}

void pushProfile(lua_State* L, AudioProfile* profile)
{
    // Scripts receive nil when no profile matches.
    if (profile)
        tolua_pushusertype(L, profile, kProfileType);
    else
        lua_pushnil(L);
}

// A number selects the profile of that audio id, anything with a string form the profile of that
// name: by Lua type, so a profile named "7" is found by its name.
int lua_tessera_audioengine_AudioEngine_getProfile(lua_State* L)
{
    // The count leaves out position 1, which holds the class table of the static call.
    const int argc = lua_gettop(L) - 1;
    if (argc == 1)
    {
        // For example, getProfile(7) looks up audio id 7, while getProfile("7") looks up a profile
        // named "7".
        if (lua_type(L, 2) == LUA_TNUMBER)
        {
            int audioID = 0;
            if (bind::toInt32(L, 2, &audioID, "ccexp.AudioEngine:getProfile"))
            {
                pushProfile(L, AudioEngine::getProfile(audioID));
                return 1;
            }
        }
        else
        {
            std::string name;
            if (luaval_to_std_string(L, 2, &name, "ccexp.AudioEngine:getProfile"))
            {
                pushProfile(L, AudioEngine::getProfile(name));
                return 1;
            }
        }
    }
    // Also reached with a correct count when the argument did not convert, so the count message is
    // shown in that case too.
    return bind::arityError(L, bind::Format::StaticN, "ccexp.AudioEngine:getProfile", argc, 1);
}

int lua_tessera_audioengine_AudioEngine_setFinishCallback(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bind::arityError(L, bind::Format::Static1, "ccexp.AudioEngine:setFinishCallback", argc, 2);
    int audioID = 0;
    // Wrong argument types return nothing without raising, and no function reference is taken.
    if (!bind::toInt32(L, 2, &audioID, "ccexp.AudioEngine:setFinishCallback") || !lua_isfunction(L, 3))
        return 0;
    // A shared_ptr is used so every copy of the callable shares one reference. If the callback
    // never fires, the reference is freed when the last copy is destroyed.
    auto function = std::make_shared<manual::ScriptFunctionRef>(L, toluafix_ref_function(L, 3, 0));
    AudioEngine::setFinishCallback(audioID, [function](int id, const std::string& filePath) {
        LuaStack* stack = function->stack();
        // A closed state, or an engine now running another state, skips the call.
        if (!stack)
            return;
        stack->pushInt(id);
        stack->pushString(filePath.c_str(), static_cast<int>(filePath.size()));
        stack->executeFunctionByHandler(function->handler(), 2);
        // After this, handler() is 0, so any later call finds stack() null and returns early.
        function->release();
    });
    return 0;
}

} // namespace

int register_audioengine_module(lua_State* L)
{
    // Registration only happens when _G is a table. The final pop balances this getglobal.
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1))
    {
        register_all_tessera_audioengine(L);

        lua_pushstring(L, kProfileType);
        // The class tables are looked up in the registry under their type names. tolua_variable
        // and tolua_function add entries to the table on top of the stack.
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1))
        {
            tolua_variable(L, "name", getName, setName);
            tolua_variable(L, "maxInstances", getMaxInstances, setMaxInstances);
            tolua_variable(L, "minDelay", getMinDelay, setMinDelay);
        }
        lua_pop(L, 1);

        lua_pushstring(L, "ccexp.AudioEngine");
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1))
        {
            tolua_function(L, "getProfile", lua_tessera_audioengine_AudioEngine_getProfile);
            tolua_function(L, "setFinishCallback", lua_tessera_audioengine_AudioEngine_setFinishCallback);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
