#include <lua.hpp>
#include <memory>

#include "app/AssetsManagerEx.h"
#include "app/EventAssetsManagerEx.h"
#include "app/EventListenerAssetsManagerEx.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaManualModules.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/LuaStateLifetime.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace {

using extension::AssetsManagerEx;
using extension::EventAssetsManagerEx;
using extension::EventListenerAssetsManagerEx;

// cc.EventListenerAssetsManagerEx:create(manager, function): a listener that hands each update event
// of the manager to the function as "cc.EventAssetsManagerEx". The function's id lives as long as
// the Lua state.
int lua_tessera_Extension_EventListenerAssetsManagerEx_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", "create", argc, 2);

    // Only a manager is read as one: any other value would have its bytes taken for a pointer.
    // Such a listener has no manager, so it is never registered and hears nothing.
    AssetsManagerEx* manager = nullptr;
    if (!bind::toObject(L, 2, "cc.AssetsManagerEx", &manager, "create"))
        manager = nullptr;
    const int handler = toluafix_ref_function(L, 3, 0);
    const std::shared_ptr<const bool> alive = luaStateAliveFlag(L);

    auto* listener = EventListenerAssetsManagerEx::create(manager, [L, handler, alive](EventAssetsManagerEx* event) {
        // The updater's state closes at the restart; the listener may outlive it.
        LuaEngine* engine = LuaEngine::_defaultEngine;
        if (!*alive || !engine || engine->getLuaStack()->getLuaState() != L)
            return;
        LuaStack* stack = engine->getLuaStack();
        if (event)
            stack->pushObject(event, "cc.EventAssetsManagerEx");
        else
            stack->pushNil();
        stack->executeFunctionByHandler(handler, 1);
    });
    object_to_luaval<EventListenerAssetsManagerEx>(L, "cc.EventListenerAssetsManagerEx", listener);
    return 1;
}

// The class metatable registered under the Lua type, pushed; false (nothing pushed) when absent.
bool pushClass(lua_State* L, const char* luaType)
{
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

} // namespace

int register_all_tessera_extension_manual(lua_State* L)
{
    // The control, scroll-view and table-view patches join this function with their classes.
    if (pushClass(L, "cc.Manifest"))
        lua_pop(L, 1);
    if (pushClass(L, "cc.EventListenerAssetsManagerEx"))
    {
        lua_pushstring(L, "create");
        lua_pushcfunction(L, lua_tessera_Extension_EventListenerAssetsManagerEx_create);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    return 0;
}

} // namespace tessera
