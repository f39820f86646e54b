/*
 * Builds the call-function actions that scripts create, and gives each clone its own handler id
 * for the same script function. copyScriptHandler reads the installed Lua engine's state inside a
 * protected call: it fetches the source function by its reference id and takes a fresh reference
 * to it. create and clone store the callback. clone then copies the source's call-func handler
 * from ScriptHandlerMgr and registers the copy under the new action. The destructor drops every
 * handler of the action.
 */
#include "scripting/lua/LuaCallFunc.h"

#include <new>

#include <lua.hpp>

#include "core/ScriptSupport.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaProtect.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

int copyScriptHandler(int handler)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // A handler of 0 means none, and only a Lua engine owns a state to copy from; either case
    // returns -1 before touching Lua.
    if (!handler || !engine || engine->getScriptType() != kScriptTypeLua)
        return -1;
    lua_State* L = static_cast<LuaEngine*>(engine)->getLuaStack()->getLuaState();
    int copy = -1;
    luaProtectedCall(L, 0, 0, [handler, &copy](lua_State* s) {
        toluafix_get_function_by_refid(s, handler);
        // When the reference id names no function, copy stays -1 and nothing is referenced.
        if (lua_isfunction(s, -1))
            copy = toluafix_ref_function(s, lua_gettop(s), 0);
        return 0;
    });
    return copy;
}

LuaCallFunc* LuaCallFunc::create(const Callback& func)
{
    // createWith receives a null pointer if nothrow allocation fails, and runs the lambda to
    // initialise the new action.
    return createWith(new (std::nothrow) LuaCallFunc(),
                      [&func](LuaCallFunc* action) { return action->initWithFunction(func); });
}

LuaCallFunc::~LuaCallFunc() { ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this); }

bool LuaCallFunc::initWithFunction(const Callback& func)
{
    _functionLua = func;
    return true;
}

void LuaCallFunc::execute()
{
    if (_functionLua)
        _functionLua(this, _target);
    else
        CallFuncN::execute();
}

LuaCallFunc* LuaCallFunc::clone() const
{
    auto* copy = new (std::nothrow) LuaCallFunc();
    if (!copy)
        return nullptr;
    copy->initWithFunction(_functionLua);
    copy->autorelease();

    auto* handlers = ScriptHandlerMgr::getInstance();
    const int handler =
        handlers->getObjectHandler(const_cast<LuaCallFunc*>(this), ScriptHandlerMgr::HandlerType::CALLFUNC);
    // A source with no handler gives a copy that only holds the callback.
    if (!handler)
        return copy;
    const int copyHandler = copyScriptHandler(handler);
    // A failed copy (-1) registers nothing, so the clone then has no handler.
    if (copyHandler > 0)
        handlers->addObjectHandler(copy, copyHandler, ScriptHandlerMgr::HandlerType::CALLFUNC);
    return copy;
}

} // namespace tessera
