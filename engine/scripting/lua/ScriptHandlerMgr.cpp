/*
 * Keeps one process-wide registry from object addresses to lists of (kind, Lua function id) pairs
 * and exposes part of it to Lua through tolua++ bindings. Each path that drops a pair also
 * releases its function id through forgetHandler, which goes to the default Lua engine.
 * addObjectHandler replaces an earlier pair of the same kind, while addCustomHandler picks a fresh
 * kind from 10000 up. tolua_script_handler_mgr_open registers the script class and its four
 * functions.
 */
#include "scripting/lua/ScriptHandlerMgr.h"

#include <cmath>

#include <lua.hpp>
#include <tolua++.h>

#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

// Made lazily by getInstance and cleared by destroyInstance, so a getInstance after
// destroyInstance yields a new, empty registry.
ScriptHandlerMgr* ScriptHandlerMgr::_scriptHandlerMgr = nullptr;

namespace {

// Forgets the Lua function of a handler id. With no engine there is no Lua
// state and nothing to forget: the ids of a closed state are never reused.
void forgetHandler(int handler)
{
    if (LuaEngine* engine = LuaEngine::_defaultEngine)
        engine->removeScriptHandler(handler);
}

} // namespace

ScriptHandlerMgr* ScriptHandlerMgr::getInstance()
{
    if (!_scriptHandlerMgr)
        _scriptHandlerMgr = new ScriptHandlerMgr();
    return _scriptHandlerMgr;
}

void ScriptHandlerMgr::destroyInstance()
{
    // The default destructor drops the map without calling forgetHandler, so function ids still
    // stored are not released here.
    delete _scriptHandlerMgr;
    _scriptHandlerMgr = nullptr;
}

ScriptHandlerMgr::~ScriptHandlerMgr() = default;

void ScriptHandlerMgr::addObjectHandler(void* object, int handler, HandlerType handlerType)
{
    if (!object)
        return;
    // Removing first releases the old function id, and the new pair goes to the end of the list
    // rather than taking the old position.
    removeObjectHandler(object, handlerType);
    _mapObjectHandlers[object].emplace_back(handlerType, handler);
}

void ScriptHandlerMgr::removeObjectHandler(void* object, HandlerType handlerType)
{
    auto entry = _mapObjectHandlers.find(object);
    if (!object || entry == _mapObjectHandlers.end())
        return;
    VecHandlerPairs& pairs = entry->second;
    for (auto it = pairs.begin(); it != pairs.end(); ++it)
    {
        if (it->first == handlerType)
        {
            const int handler = it->second;
            // Erase happens before the release, and the loop returns at once, so the invalidated
            // iterator is never advanced.
            pairs.erase(it);
            forgetHandler(handler);
            return;
        }
    }
}

int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType handlerType)
{
    // 0 doubles as the answer for no handler, so a stored id of 0 cannot be told apart from none.
    if (!object || _mapObjectHandlers.empty())
        return 0;
    auto entry = _mapObjectHandlers.find(object);
    if (entry == _mapObjectHandlers.end())
        return 0;
    for (const HandlerPair& pair : entry->second)
    {
        if (pair.first == handlerType)
            return pair.second;
    }
    return 0;
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object)
{
    auto entry = _mapObjectHandlers.find(object);
    if (!object || entry == _mapObjectHandlers.end())
        return;
    // Taken out first: forgetting a function may run script finalizers that
    // reach the registry again.
    const VecHandlerPairs pairs = std::move(entry->second);
    _mapObjectHandlers.erase(entry);
    for (const HandlerPair& pair : pairs)
        forgetHandler(pair.second);
}

ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler)
{
    // operator[] creates an empty entry when the object has none, which yields kind 10000 below.
    VecHandlerPairs& pairs = _mapObjectHandlers[object];
    int type = static_cast<int>(HandlerType::EVENT_CUSTOM_BEGAN);
    if (!pairs.empty())
    {
        // Takes the larger of one past the last kind and 10000 plus the count. For example,
        // [10000, 10001] gives 10002, [NODE] gives 10001, and [10005] gives 10006.
        const int afterLast = static_cast<int>(pairs.back().first) + 1;
        const int byCount = static_cast<int>(HandlerType::EVENT_CUSTOM_BEGAN) + static_cast<int>(pairs.size());
        type = afterLast > byCount ? afterLast : byCount;
    }
    pairs.emplace_back(static_cast<HandlerType>(type), handler);
    return static_cast<HandlerType>(type);
}

// ---- the script class "ScriptHandlerMgr" ----

namespace {

// A script's kind number as an int: truncated and saturated, NaN as 0.
ScriptHandlerMgr::HandlerType handlerTypeAt(lua_State* L, int lo)
{
    const double d = tolua_tonumber(L, lo, 0);
    int type = 0;
    // Saturates before casting so out-of-range numbers stay defined. For example, 3.9 becomes 3,
    // 1e12 becomes 2147483647, and NaN becomes kind 0.
    if (std::isnan(d))
        type = 0;
    else if (d >= 2147483647.0)
        type = 2147483647;
    else if (d <= -2147483648.0)
        type = -2147483647 - 1;
    else
        type = static_cast<int>(d);
    return static_cast<ScriptHandlerMgr::HandlerType>(type);
}

int tolua_Tessera_ScriptHandlerMgr_getInstance00(lua_State* L)
{
    tolua_Error err;
    // Called as ScriptHandlerMgr:getInstance(), so argument 1 is the class table and nothing may
    // follow it.
    if (!tolua_isusertable(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isnoobj(L, 2, &err))
    {
        tolua_error(L, "#ferror in function 'getInstance'.", &err);
        return 0;
    }
    tolua_pushusertype(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
    return 1;
}

int tolua_Tessera_ScriptHandlerMgr_registerScriptHandler00(lua_State* L)
{
    tolua_Error err;
    // Expects exactly: the manager, a cc.Ref object, a Lua function and a number kind.
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "cc.Ref", 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 4, 0, &err) ||
        !tolua_isnoobj(L, 5, &err))
    {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    auto* mgr = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!mgr)
    {
        tolua_error(L,
                    "invalid 'scriptHanlderMgr' in function 'tolua_Tessera_ScriptHandlerMgr_registerScriptHandler00'\n",
                    nullptr);
        return 0;
    }
    void* object = tolua_tousertype(L, 2, nullptr);
    // A nil or dead object keeps no handler: its function is not kept either.
    if (object)
        mgr->addObjectHandler(object, toluafix_ref_function(L, 3, 0), handlerTypeAt(L, 4));
    return 0;
}

int tolua_Tessera_ScriptHandlerMgr_unregisterScriptHandler00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "cc.Ref", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
    {
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
        return 0;
    }
    auto* mgr = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!mgr)
    {
        tolua_error(
            L, "invalid 'scriptHanlderMgr' in function 'tolua_Tessera_ScriptHandlerMgr_unregisterScriptHandler00'\n",
            nullptr);
        return 0;
    }
    // A null object does nothing in removeObjectHandler; the kind is converted the same way as on
    // registration, so the two match.
    mgr->removeObjectHandler(tolua_tousertype(L, 2, nullptr), handlerTypeAt(L, 3));
    return 0;
}

int tolua_Tessera_ScriptHandlerMgr_removeObjectAllHandlers00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "cc.Ref", 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
    {
        tolua_error(L, "#ferror in function 'removeObjectAllHandlers'.", &err);
        return 0;
    }
    auto* mgr = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!mgr)
    {
        tolua_error(
            L, "invalid 'scriptHanlderMgr' in function 'tolua_Tessera_ScriptHandlerMgr_removeObjectAllHandlers00'\n",
            nullptr);
        return 0;
    }
    mgr->removeObjectAllHandlers(tolua_tousertype(L, 2, nullptr));
    return 0;
}

} // namespace

// The user types are registered before the class, which is created in the global module; each
// beginmodule is closed by one endmodule.
int tolua_script_handler_mgr_open(lua_State* tolua_S)
{
    tolua_open(tolua_S);
    tolua_usertype(tolua_S, "ScheduleHandlerDelegate");
    tolua_usertype(tolua_S, "ScriptHandlerMgr");
    tolua_module(tolua_S, nullptr, 0);
    tolua_beginmodule(tolua_S, nullptr);
    tolua_cclass(tolua_S, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    tolua_beginmodule(tolua_S, "ScriptHandlerMgr");
    tolua_function(tolua_S, "getInstance", tolua_Tessera_ScriptHandlerMgr_getInstance00);
    tolua_function(tolua_S, "registerScriptHandler", tolua_Tessera_ScriptHandlerMgr_registerScriptHandler00);
    tolua_function(tolua_S, "unregisterScriptHandler", tolua_Tessera_ScriptHandlerMgr_unregisterScriptHandler00);
    tolua_function(tolua_S, "removeObjectAllHandlers", tolua_Tessera_ScriptHandlerMgr_removeObjectAllHandlers00);
    tolua_endmodule(tolua_S);
    tolua_endmodule(tolua_S);
    return 1;
}

} // namespace tessera
