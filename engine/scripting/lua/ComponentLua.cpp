/*
 * Runs a script file as a node component. The script must return a table. That table is filed in
 * the state's registry table "component" under a key unique in the process, and its members are
 * copied onto the metatable of the component's script object. onEnter, onExit and update find
 * their function again through that key on each call. Each call runs only while the engine still
 * runs the state the script was loaded into, and that state's shared alive flag is still set. The
 * destructor removes the registry entry under the same conditions. Registry work runs under
 * luaProtectedCall, so a Lua error does not escape into engine code.
 */
#include "scripting/lua/ComponentLua.h"

#include <climits>
#include <new>

#include <lua.hpp>

#include "core/Data.h"
#include "core/Log.h"
#include "platform/FileUtils.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaProtect.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/LuaStateLifetime.h"

namespace tessera {

const std::string ComponentLua::ON_ENTER = "onEnter";
const std::string ComponentLua::ON_EXIT = "onExit";
const std::string ComponentLua::UPDATE = "update";
// Counts components that stored a table. It is never reset, so keys stay unique across engine
// restarts.
int ComponentLua::_index = 0;

namespace {

const char* const KEY_COMPONENT = "component";

bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The error value on top as text, without converting it in place.
std::string errorText(lua_State* L)
{
    if (lua_type(L, -1) == LUA_TSTRING)
        return lua_tostring(L, -1);
    // A table error object, for example, gives "(error object is a table value)".
    return std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
}

// Pushes the registry table "component", or nil.
void pushComponentTable(lua_State* L)
{
    // lua_getfield on the registry allocates nothing that runs a collector step.
    lua_getfield(L, LUA_REGISTRYINDEX, KEY_COMPONENT);
}

} // namespace

// For example, a missing "a.lua" becomes "a.luac", and a missing "b.luac" becomes "b.lua". Any
// other name of five or more characters also loses its last five characters and gains ".lua".
ComponentLua* ComponentLua::create(const std::string& scriptFileName)
{
    initClass();
    std::string name = scriptFileName;
    if (!FileUtils::getInstance()->isFileExist(name))
    {
        if (endsWith(name, ".lua"))
            name += "c";
        else if (name.size() >= 5)
            name = name.substr(0, name.size() - 5) + ".lua";
        // A shorter name has no ".luac" ending to replace: it stays as it is.
    }
    return createWith(new (std::nothrow) ComponentLua(name));
}

ComponentLua::ComponentLua(const std::string& scriptFileName) : _scriptFileName(scriptFileName)
{
    // The script runs during construction. Later calls check _succeedLoadingScript rather than
    // running it again.
    _succeedLoadingScript = loadAndExecuteScript();
}

ComponentLua::~ComponentLua()
{
    // Skips a component whose script failed, and a state that has already closed, whose registry
    // is gone.
    if (!_succeedLoadingScript || !_luaStateAlive || !*_luaStateAlive)
        return;
    luaProtectedCall(_luaState, 0, 0, [this](lua_State* L) {
        pushComponentTable(L);
        if (lua_istable(L, -1))
        {
            lua_pushstring(L, _strIndex.c_str());
            lua_pushnil(L);
            // Assigning nil removes the entry, so the script's table can be collected.
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
        return 0;
    });
}

void ComponentLua::initClass()
{
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    if (!stack)
        return;
    // Checked in each state: after a restart of the script engine the new
    // state needs its own table.
    luaProtectedCall(stack->getLuaState(), 0, 0, [](lua_State* L) {
        pushComponentTable(L);
        const bool present = lua_istable(L, -1);
        lua_pop(L, 1);
        if (!present)
        {
            lua_pushstring(L, KEY_COMPONENT);
            lua_newtable(L);
            lua_rawset(L, LUA_REGISTRYINDEX);
        }
        return 0;
    });
}

// Loads the file as one chunk and runs it for a single result. On every path the stack is cut back
// to its height on entry.
bool ComponentLua::loadAndExecuteScript()
{
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    if (!stack)
        return false;
    lua_State* L = stack->getLuaState();
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils->fullPathForFilename(_scriptFileName);
    const Data data = fullPath.empty() ? Data() : fileUtils->getDataFromFile(fullPath);
    // Nothing was compiled, so there is no message on the stack to report.
    if (data.isNull() || data.getSize() == 0 || data.getSize() > INT_MAX)
    {
        log("ComponentLua::loadAndExecuteScript: %s can not be read", _scriptFileName.c_str());
        return false;
    }

    const int top = lua_gettop(L);
    int status = LuaStack::loadBuffer(L, reinterpret_cast<const char*>(data.getBytes()),
                                      static_cast<int>(data.getSize()), fullPath.c_str());
    if (status == 0)
        status = lua_pcall(L, 0, 1, 0);
    if (status != 0)
    {
        log("ComponentLua::loadAndExecuteScript: %s", errorText(L).c_str());
        lua_settop(L, top);
        return false;
    }
    if (!lua_istable(L, -1))
    {
        log("%s should return a table, or the script component can not work currectly", _scriptFileName.c_str());
        lua_settop(L, top);
        return false;
    }
    // The table on top is passed as the protected call's one argument. A result of 0 means
    // storeLuaTable raised no error.
    const int stored = luaProtectedCall(L, 1, 0, [this](lua_State* S) {
        storeLuaTable(S);
        return 0;
    });
    lua_settop(L, top);
    return stored == 0;
}

// The table is stored in the registry under the component's key, for example "3" for the third
// stored component. Its members are then copied onto the metatable of the pushed component object.
void ComponentLua::storeLuaTable(lua_State* L)
{
    const int table = lua_gettop(L);
    _luaState = L;
    _luaStateAlive = luaStateAliveFlag(L);
    ++_index;
    _strIndex.append(std::to_string(_index));

    pushComponentTable(L);
    // Makes the registry table again if it is missing, so storing works even when initClass did
    // not run in this state.
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, KEY_COMPONENT);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushstring(L, _strIndex.c_str());
    lua_pushvalue(L, table);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    // Pushes the component as a "cc.ComponentLua" object. Its metatable is shared by every such
    // object, so members of a later script overwrite same-named members of an earlier one.
    object_to_luaval<ComponentLua>(L, "cc.ComponentLua", this);
    if (lua_getmetatable(L, -1))
    {
        const int metatable = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, table) != 0)
        {
            // The stack holds key, value. Copying the key and moving it below gives key, key,
            // value. rawset takes the top pair and leaves the key for lua_next.
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, metatable);
        }
        lua_pop(L, 1);
    }
    // Drops the script's table and everything pushed above it.
    lua_settop(L, table - 1);
}

void* ComponentLua::getScriptObject() const
{
    // Uses the state the script ran in while it is alive, else the engine's current state.
    lua_State* L = _luaStateAlive && *_luaStateAlive ? _luaState : nullptr;
    if (!L)
    {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        L = stack ? stack->getLuaState() : nullptr;
    }
    if (!L)
        return nullptr;
    pushComponentTable(L);
    if (lua_istable(L, -1))
        lua_getfield(L, -1, _strIndex.c_str());
    else
        lua_pushnil(L);
    return nullptr;
}

void ComponentLua::pushScriptObject(lua_State* L) const
{
    // Keys are never reused, so a table of another state never matches.
    pushComponentTable(L);
    // An empty key means no table was stored, so nil is pushed without a lookup.
    if (lua_istable(L, -1) && !_strIndex.empty())
    {
        lua_pushlstring(L, _strIndex.data(), _strIndex.size());
        lua_rawget(L, -2);
    }
    else
        lua_pushnil(L);
    // Removes the registry table, so the net effect is one pushed value.
    lua_remove(L, -2);
}

bool ComponentLua::getLuaFunction(lua_State* L, const std::string& functionName) const
{
    pushComponentTable(L);
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, _strIndex.c_str());
        lua_rawget(L, -2);
    }
    else
        lua_pushnil(L);
    if (lua_istable(L, -1))
    {
        // Raw: the script's table may carry a metatable of its own.
        lua_pushlstring(L, functionName.data(), functionName.size());
        lua_rawget(L, -2);
    }
    else
        lua_pushnil(L);
    // The member overwrites the registry table's slot, and the component's table is popped,
    // leaving one value.
    lua_replace(L, -3);
    lua_pop(L, 1);
    return lua_isfunction(L, -1);
}

LuaStack* ComponentLua::loadedStack() const
{
    if (!_succeedLoadingScript || !_luaStateAlive || !*_luaStateAlive)
        return nullptr;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    // A restarted engine whose new state differs from _luaState yields null.
    return stack && stack->getLuaState() == _luaState ? stack : nullptr;
}

void ComponentLua::callMember(const std::string& name, const float* delta)
{
    LuaStack* stack = loadedStack();
    if (!stack)
        return;
    luaProtectedCall(_luaState, 0, 0, [&](lua_State* L) {
        // A missing member is not an error. The nil left by getLuaFunction is popped.
        if (!getLuaFunction(L, name))
        {
            lua_pop(L, 1);
            return 0;
        }
        object_to_luaval<ComponentLua>(L, "cc.ComponentLua", this);
        if (delta)
            lua_pushnumber(L, *delta);
        // The function is called with the component, plus the delta for update: 2 arguments or 1.
        stack->executeFunction(delta ? 2 : 1);
        return 0;
    });
}

void ComponentLua::update(float delta) { callMember(UPDATE, &delta); }

void ComponentLua::onEnter() { callMember(ON_ENTER, nullptr); }

void ComponentLua::onExit() { callMember(ON_EXIT, nullptr); }

} // namespace tessera
