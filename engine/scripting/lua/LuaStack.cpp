#include "scripting/lua/LuaStack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "core/Data.h"
#include "core/LegacyArray.h"
#include "core/LegacyBoxes.h"
#include "core/LegacyString.h"
#include "core/Log.h"
#include "core/ScriptObjectHook.h"
#include "platform/FileUtils.h"
#include "scripting/bindings/LuaDirectSetters.h"
#include "scripting/bindings/LuaGeneratedModules.h"
#include "scripting/bindings/manual/LuaManualModules.h"
#include "scripting/bindings/manual/LuaModules.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaFinalizerGuard.h"
#include "scripting/lua/LuaLoader.h"
#include "scripting/lua/LuaObjcBridge.h"
#include "scripting/lua/LuaProtect.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fast_index.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

const std::string BYTECODE_FILE_EXT = ".luac";
const std::string NOT_BYTECODE_FILE_EXT = ".lua";

namespace {

// The arguments joined by tabs, each through the global tostring.
std::string get_string_for_print(lua_State* L)
{
    std::string out;
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i)
    {
        lua_pushvalue(L, -1); // tostring
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        if (!s)
            luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1)
            out += '\t';
        out.append(s, len);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
}

int lua_print(lua_State* L)
{
    const std::string text = get_string_for_print(L);
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    log("%02d:%02d:%02d %s", local.tm_hour, local.tm_min, local.tm_sec, text.c_str());
    return 0;
}

int lua_release_print(lua_State* L)
{
    const std::string text = get_string_for_print(L);
    log("%s", text.c_str());
    return 0;
}

// A script's number result as an int: truncated, saturated, NaN as 0.
int resultToInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return INT32_MAX;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int>(d);
}

// Engine-side lookups are raw: a metatable a script put on _G or package (a
// strict mode that raises on unknown names, say) never runs from engine-side
// work, which has no script call to report to.
void rawGetField(lua_State* L, int index, const char* key)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    lua_pushstring(L, key);
    lua_rawget(L, index);
}

// t[key] = value on top (popped), raw; t at an absolute index.
void rawSetField(lua_State* L, int index, const char* key)
{
    lua_pushstring(L, key);
    lua_insert(L, -2);
    lua_rawset(L, index);
}

// A script function's one result as an int: a number or numeric string
// (truncated, saturated), a boolean as 0 or 1, anything else 0. Inlined into
// the handler call, which reads one for every update and event.
inline int resultToInt(lua_State* L, int index)
{
    // A number other than 0 in one call; 0 is also what anything that is no
    // number reads as, so only then is the type asked.
    const lua_Number number = lua_tonumber(L, index);
    if (number != 0)
        return resultToInt(number);
    return lua_type(L, index) == LUA_TBOOLEAN && lua_toboolean(L, index) ? 1 : 0;
}

// Whether the userdata at index is of the class "cc.Ref" or one derived from
// it. Read without allocating: the results of a call are read outside any
// protected call, where a collector step could raise a script's finalizer error.
bool isEngineObject(lua_State* L, int index)
{
    if (!lua_getmetatable(L, index))
        return false;
    lua_getfield(L, LUA_REGISTRYINDEX, "cc.Ref"); // mt refmt
    bool is = lua_istable(L, -1) && lua_rawequal(L, -1, -2);
    lua_pop(L, 1);
    if (!is)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, "tolua_super"); // mt super
        if (lua_istable(L, -1))
        {
            lua_pushvalue(L, -2);
            lua_rawget(L, -2); // mt super bases
            if (lua_istable(L, -1))
            {
                lua_getfield(L, -1, "cc.Ref");
                is = lua_toboolean(L, -1) != 0;
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return is;
}

// Fixed text, the module name passed as an argument: a name never becomes code.
const char* const kRequireChunk = "require((...))";

// Every open stack: an object scripts were given is detached from all of them
// when it dies, the registered engine's and any other. Never freed, so objects
// dying at exit still find it.
std::vector<LuaStack*>& openStacks()
{
    static auto* stacks = new std::vector<LuaStack*>();
    return *stacks;
}

// A repeat for the engine's own stack finds no record and changes nothing;
// detaching neither allocates nor runs script code, so no stack opens or
// closes while this runs.
void detachFromEveryStack(Ref* object)
{
    for (LuaStack* stack : openStacks())
        stack->removeScriptObjectByObject(object);
}

} // namespace

LuaStack* LuaStack::create() { return createWith(new (std::nothrow) LuaStack()); }

template <typename Push> void LuaStack::pushOne(Push&& push)
{
    const int pushed = luaProtectedPush(_state, [&](lua_State* L) {
        push(L);
        return 1;
    });
    if (pushed != 1)
        lua_pushnil(_state);
}

LuaStack::~LuaStack()
{
    if (_state)
    {
        auto& stacks = openStacks();
        stacks.erase(std::remove(stacks.begin(), stacks.end(), this), stacks.end());
        lua_close(_state);
    }
}

namespace {

const char kErrorHandler[] = R"lua(
local getfenv, rawget, type, unhandled, calledNoFunction = getfenv, rawget, type, ...
return function(message)
    local none = calledNoFunction(message)
    if none then
        return none
    end
    local traceback = rawget(getfenv(0), "__G__TRACKBACK__")
    if type(traceback) == "function" then
        return traceback(message)
    end
    unhandled[1] = message
    return unhandled
end
)lua";

// What the error handler answers when a handler call failed only because its
// function slot held no function (see calledNoFunction).
char kNoFunction;

const unsigned long long kUncheckedCall = 1ull << 32;

// The handler call running on this thread when the common road made it
// without asking whether its function slot holds a function: kUncheckedCall
// and the handler id; 0 otherwise. Outside any object, so the error handler,
// which scripts can reach, reads no pointer they could replace.
__attribute__((tls_model("initial-exec"))) thread_local unsigned long long t_uncheckedCall = 0;

// The message LuaJIT raises when a call made from C finds no function in its
// slot: "attempt to call a <type> value", with no position in front.
bool isCallOfNoFunction(const char* message, size_t len)
{
    static const char prefix[] = "attempt to call a ";
    static const char suffix[] = " value";
    const size_t prefixLen = sizeof(prefix) - 1;
    const size_t suffixLen = sizeof(suffix) - 1;
    if (len <= prefixLen + suffixLen || std::memcmp(message, prefix, prefixLen) != 0 ||
        std::memcmp(message + len - suffixLen, suffix, suffixLen) != 0)
        return false;
    for (size_t i = prefixLen; i < len - suffixLen; ++i)
    {
        if (message[i] < 'a' || message[i] > 'z')
            return false;
    }
    return true;
}

// Whether the handler's slot of the function table (the registry's
// metatable, see init) holds no function; leaves the stack as it was.
bool slotHoldsNoFunction(lua_State* L, int nHandler)
{
    if (!lua_getmetatable(L, LUA_REGISTRYINDEX))
        return false;
    lua_rawgeti(L, -1, nHandler);
    const bool none = lua_type(L, -1) != LUA_TFUNCTION;
    lua_pop(L, 2);
    return none;
}

} // namespace

bool LuaStack::init()
{
    _state = luaL_newstate();
    if (!_state)
        return false;
    openStacks().push_back(this);
    setScriptObjectGoneHook(detachFromEveryStack);
    luaL_openlibs(_state);
    luaGuardFinalizers(_state);
    toluafix_open(_state);

    // Every call looks up the function table and the handler's name: integer
    // registry slots spare a string hash (and the name's allocation) per call.
    // They are taken before the registrations: the registry grows with those
    // and then holds these first integer keys in its array part, where a read
    // needs no hashing.
    lua_pushstring(_state, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawget(_state, LUA_REGISTRYINDEX);
    _functionTableRef = luaL_ref(_state, LUA_REGISTRYINDEX);
    lua_pushstring(_state, "__G__TRACKBACK__");
    _tracebackNameRef = luaL_ref(_state, LUA_REGISTRYINDEX);
    // Handler calls look "__G__TRACKBACK__" up only when their function fails:
    // their error handler fetches it then and tail-calls it (so a traceback
    // shows no frame of its own), or, when it is no function, answers with the
    // kept table holding the message, which the call then logs. First it asks
    // whether the call failed before any function ran, for want of one.
    lua_createtable(_state, 1, 0);
    lua_pushvalue(_state, -1);
    _unhandledRef = luaL_ref(_state, LUA_REGISTRYINDEX);
    if (luaL_loadstring(_state, kErrorHandler) == 0)
    {
        lua_insert(_state, -2);
        lua_pushcfunction(_state, calledNoFunction);
        lua_call(_state, 2, 1);
        _errorHandlerRef = luaL_ref(_state, LUA_REGISTRYINDEX);
    }
    // The function table is also the registry's metatable, where a handler
    // call reaches it in one call with no type check (see pushHandlerCall).
    lua_rawgeti(_state, LUA_REGISTRYINDEX, _functionTableRef);
    if (lua_istable(_state, -1))
        lua_setmetatable(_state, LUA_REGISTRYINDEX);
    else
        lua_pop(_state, 1);

    static const luaL_Reg globalFunctions[] = {
        {"print", lua_print},
        {"release_print", lua_release_print},
        {nullptr, nullptr},
    };
    luaL_register(_state, "_G", globalFunctions);
    lua_pop(_state, 1);

    g_luaType.clear();
    register_all_tessera(_state);
    tolua_opengl_open(_state);
    register_all_tessera_manual(_state);
    register_all_tessera_module_manual(_state);
    register_all_tessera_math_manual(_state);
    register_all_tessera_experimental(_state);
    register_all_tessera_experimental_manual(_state);
    register_glnode_manual(_state);
    LuaObjcBridge::luaopen_luaoc(_state);
    register_all_tessera_deprecated(_state);
    register_all_tessera_manual_deprecated(_state);
    tolua_script_handler_mgr_open(_state);
    lua_module_register(_state);
    // Last: every class is registered now.
    tolua_fast_index_open(_state);
    lua_direct_setters_open(_state);

    addLuaLoader(tessera_lua_loader);
    resetSearchPath();
    // The registrations leave nothing behind for the first call to trip over.
    lua_settop(_state, 0);
    return true;
}

// The engine-side work below allocates (strings, closures): it runs protected.

void LuaStack::resetSearchPath()
{
    luaProtectedCall(_state, 0, 0, [](lua_State* L) {
        rawGetField(L, LUA_GLOBALSINDEX, "package");
        if (lua_istable(L, -1))
        {
            lua_pushstring(L, "");
            rawSetField(L, lua_gettop(L) - 1, "path");
        }
        return 0;
    });
}

void LuaStack::addSearchPath(const char* path)
{
    if (!path)
        return;
    luaProtectedCall(_state, 0, 0, [path](lua_State* L) {
        rawGetField(L, LUA_GLOBALSINDEX, "package");
        if (lua_istable(L, -1))
        {
            const int package = lua_gettop(L);
            rawGetField(L, package, "path");
            size_t len = 0;
            const char* current = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &len) : "";
            const std::string updated = std::string(current, len) + ";" + path + "/?.lua";
            lua_pop(L, 1);
            lua_pushlstring(L, updated.data(), updated.size());
            rawSetField(L, package, "path");
        }
        return 0;
    });
}

void LuaStack::addLuaLoader(int (*func)(lua_State*))
{
    if (!func)
        return;
    luaProtectedCall(_state, 0, 0, [func](lua_State* L) {
        rawGetField(L, LUA_GLOBALSINDEX, "package");
        if (lua_istable(L, -1))
        {
            const int package = lua_gettop(L);
            rawGetField(L, -1, "loaders"); // package loaders
            if (lua_istable(L, -1))
            {
                const int n = static_cast<int>(lua_objlen(L, -1));
                for (int i = n; i >= 2; --i)
                {
                    lua_rawgeti(L, -1, i);
                    lua_rawseti(L, -2, i + 1);
                }
                lua_pushcfunction(L, func);
                lua_rawseti(L, -2, 2);
                rawSetField(L, package, "loaders");
            }
        }
        return 0;
    });
}

int LuaStack::reload(const char* moduleFileName)
{
    if (!moduleFileName || !*moduleFileName)
    {
        log("moudulFileName is null");
        return 1;
    }
    const int pushed = luaProtectedPush(_state, [moduleFileName](lua_State* L) {
        rawGetField(L, LUA_GLOBALSINDEX, "package");
        if (lua_istable(L, -1))
        {
            rawGetField(L, -1, "loaded");
            if (lua_istable(L, -1))
            {
                const int loaded = lua_gettop(L);
                rawGetField(L, loaded, moduleFileName);
                if (!lua_isnil(L, -1))
                {
                    lua_pushnil(L);
                    rawSetField(L, loaded, moduleFileName);
                }
            }
        }
        lua_settop(L, 0);
        luaL_loadstring(L, kRequireChunk);
        lua_pushstring(L, moduleFileName);
        return 2;
    });
    if (pushed != 2)
    {
        if (pushed > 0)
            lua_pop(_state, pushed);
        return 0;
    }
    return executeFunction(1);
}

void LuaStack::removeScriptObjectByObject(Ref* object)
{
    if (object)
        toluafix_remove_ccobject_by_refid(_state, object->_luaID);
}

void LuaStack::removeScriptHandler(int nHandler) { toluafix_remove_function_by_refid(_state, nHandler); }

int LuaStack::reallocateScriptHandler(int nHandler)
{
    if (!pushFunctionByHandler(nHandler))
        return -1;
    return toluafix_ref_function(_state, lua_gettop(_state), 0);
}

int LuaStack::executeString(const char* codes)
{
    // lua_load runs a collector step after its own protected parse.
    const int pushed = luaProtectedPush(_state, [codes](lua_State* L) {
        luaL_loadstring(L, codes ? codes : "");
        return 1;
    });
    if (pushed != 1)
        return 0;
    return executeFunction(0);
}

int LuaStack::executeScriptFile(const char* filename)
{
    if (!filename)
        return 0;
    std::string name = filename;
    const size_t luac = name.rfind(BYTECODE_FILE_EXT);
    if (luac != std::string::npos)
        name.resize(luac);
    else if (name.size() >= NOT_BYTECODE_FILE_EXT.size() &&
             name.compare(name.size() - NOT_BYTECODE_FILE_EXT.size(), std::string::npos, NOT_BYTECODE_FILE_EXT) == 0)
        name.resize(name.size() - NOT_BYTECODE_FILE_EXT.size());

    FileUtils* fu = FileUtils::getInstance();
    if (fu->isFileExist(name + NOT_BYTECODE_FILE_EXT))
        name += NOT_BYTECODE_FILE_EXT;

    const std::string fullPath = fu->fullPathForFilename(name);
    const Data data = fu->getDataFromFile(fullPath);
    if (data.isNull() || data.getSize() <= 0 || data.getSize() > INT32_MAX)
        return 0;

    int status = 0;
    const int pushed = luaProtectedPush(_state, [&](lua_State* L) {
        status = loadBuffer(L, reinterpret_cast<const char*>(data.getBytes()), static_cast<int>(data.getSize()),
                            fullPath.c_str());
        return 1;
    });
    if (pushed != 1)
        return 0;
    if (status != 0)
    {
        // A syntax error never fails silently.
        luaLogErrorAndPop(_state);
        return 0;
    }
    return executeFunction(0);
}

int LuaStack::executeGlobalFunction(const char* functionName)
{
    const char* name = functionName ? functionName : "";
    const int pushed = luaProtectedPush(_state, [name](lua_State* L) {
        rawGetField(L, LUA_GLOBALSINDEX, name);
        return 1;
    });
    if (pushed != 1 || !lua_isfunction(_state, -1))
    {
        log("[LUA ERROR] name '%s' does not represent a Lua function", name);
        if (pushed > 0)
            lua_pop(_state, pushed);
        return 0;
    }
    return executeFunction(0);
}

void LuaStack::clean() { lua_settop(_state, 0); }

void LuaStack::pushInt(int intValue) { lua_pushinteger(_state, intValue); }

void LuaStack::pushFloat(float floatValue) { lua_pushnumber(_state, floatValue); }

void LuaStack::pushLong(long longValue) { lua_pushnumber(_state, static_cast<double>(longValue)); }

void LuaStack::pushBoolean(bool boolValue) { lua_pushboolean(_state, boolValue); }

void LuaStack::pushString(const char* stringValue)
{
    pushOne([stringValue](lua_State* L) { lua_pushstring(L, stringValue); });
}

void LuaStack::pushString(const char* stringValue, int length)
{
    pushOne([stringValue, length](lua_State* L) {
        if (!stringValue || length < 0)
            lua_pushstring(L, stringValue ? stringValue : "");
        else
            lua_pushlstring(L, stringValue, static_cast<size_t>(length));
    });
}

void LuaStack::pushNil() { lua_pushnil(_state); }

void LuaStack::pushObject(Ref* objectValue, const char* typeName)
{
    if (!objectValue)
    {
        lua_pushnil(_state);
        return;
    }
    pushOne([objectValue, typeName](lua_State* L) {
        toluafix_pushusertype_ccobject(L, static_cast<int>(objectValue->_objectID), &objectValue->_luaID, objectValue,
                                       typeName);
    });
}

namespace {

bool pushLuaValueTo(lua_State* L, const LuaValue& value);

// Each nesting level holds a table, a key and a value.
bool roomForLevel(lua_State* L)
{
    if (lua_checkstack(L, 3))
        return true;
    log("[LUA ERROR] %s", "LuaValue nested too deeply to push");
    return false;
}

bool pushLuaValueDictTo(lua_State* L, const LuaValueDict& dict)
{
    if (!roomForLevel(L))
        return false;
    lua_newtable(L);
    for (const auto& entry : dict)
    {
        lua_pushstring(L, entry.first.c_str());
        if (pushLuaValueTo(L, entry.second))
            lua_rawset(L, -3);
        else
            lua_pop(L, 1);
    }
    return true;
}

bool pushLuaValueArrayTo(lua_State* L, const LuaValueArray& array)
{
    if (!roomForLevel(L))
        return false;
    lua_newtable(L);
    int index = 1;
    for (const LuaValue& value : array)
    {
        if (pushLuaValueTo(L, value))
            lua_rawseti(L, -2, index++);
    }
    return true;
}

bool pushLuaValueTo(lua_State* L, const LuaValue& value)
{
    switch (value.getType())
    {
    case LuaValueTypeInt:
        lua_pushinteger(L, value.intValue());
        return true;
    case LuaValueTypeFloat:
        lua_pushnumber(L, value.floatValue());
        return true;
    case LuaValueTypeBoolean:
        lua_pushboolean(L, value.booleanValue());
        return true;
    case LuaValueTypeString:
        lua_pushstring(L, value.stringValue().c_str());
        return true;
    case LuaValueTypeDict:
        return pushLuaValueDictTo(L, value.dictValue());
    case LuaValueTypeArray:
        return pushLuaValueArrayTo(L, value.arrayValue());
    case LuaValueTypeObject:
    {
        Ref* object = value.ccobjectValue();
        if (!object)
            lua_pushnil(L);
        else
            toluafix_pushusertype_ccobject(L, static_cast<int>(object->_objectID), &object->_luaID, object,
                                           value.getObjectTypename().c_str());
        return true;
    }
    }
    return false;
}

} // namespace

void LuaStack::pushLuaValue(const LuaValue& value)
{
    pushOne([&value](lua_State* L) {
        if (!pushLuaValueTo(L, value))
            lua_pushnil(L);
    });
}

void LuaStack::pushLuaValueDict(const LuaValueDict& dict)
{
    pushOne([&dict](lua_State* L) {
        if (!pushLuaValueDictTo(L, dict))
            lua_pushnil(L);
    });
}

void LuaStack::pushLuaValueArray(const LuaValueArray& array)
{
    pushOne([&array](lua_State* L) {
        if (!pushLuaValueArrayTo(L, array))
            lua_pushnil(L);
    });
}

bool LuaStack::pushFunctionByHandler(int nHandler)
{
    lua_rawgeti(_state, LUA_REGISTRYINDEX, _functionTableRef);
    if (lua_istable(_state, -1))
    {
        lua_rawgeti(_state, -1, nHandler);
        lua_replace(_state, -2);
    }
    if (!lua_isfunction(_state, -1))
    {
        log("[LUA ERROR] function refid '%d' does not reference a Lua function", nHandler);
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

int LuaStack::insertTraceback(int funcIndex)
{
    lua_rawgeti(_state, LUA_REGISTRYINDEX, _tracebackNameRef);
    lua_rawget(_state, LUA_GLOBALSINDEX);
    if (!lua_isfunction(_state, -1))
    {
        lua_pop(_state, 1);
        return 0;
    }
    lua_insert(_state, funcIndex);
    return funcIndex;
}

bool LuaStack::protectedCall(int numArgs, int numResults, int traceback)
{
    ++_callFromLua;
    const int error = lua_pcall(_state, numArgs, numResults, traceback);
    --_callFromLua;
    if (error == 0)
        return true;
    if (traceback)
        lua_pop(_state, 2); // the handler reported the error itself
    else
        luaLogErrorAndPop(_state);
    return false;
}

void LuaStack::reportUnhandled(int status)
{
    if (status == LUA_ERRMEM)
    {
        // The handler does not run for a memory error: whether there is one decides.
        lua_rawgeti(_state, LUA_REGISTRYINDEX, _tracebackNameRef);
        lua_rawget(_state, LUA_GLOBALSINDEX);
        const bool handled = lua_isfunction(_state, -1);
        lua_pop(_state, 1);
        if (!handled)
            luaLogErrorAndPop(_state);
        return;
    }
    lua_rawgeti(_state, LUA_REGISTRYINDEX, _unhandledRef);
    if (lua_rawequal(_state, -1, -2))
    {
        lua_rawgeti(_state, -1, 1);
        lua_pushnil(_state);
        lua_rawseti(_state, -3, 1);
        luaLogErrorAndPop(_state);
    }
}

int LuaStack::executeFunction(int numArgs)
{
    const int top = lua_gettop(_state);
    const int functionIndex = -(numArgs + 1);
    if (numArgs < 0 || top < numArgs + 1 || !lua_isfunction(_state, functionIndex))
    {
        log("value at stack [%d] is not function", functionIndex);
        if (numArgs >= 0)
            lua_settop(_state, top > numArgs + 1 ? top - (numArgs + 1) : 0);
        return 0;
    }

    const int traceback = insertTraceback(top - numArgs);
    if (!protectedCall(numArgs, 1, traceback))
        return 0;

    const int ret = resultToInt(_state, -1);
    lua_pop(_state, 1);
    if (traceback)
        lua_pop(_state, 1);
    return ret;
}

__attribute__((always_inline)) inline bool LuaStack::pushHandlerSlot(int nHandler)
{
    lua_State* L = _state;
    // The function table is also the registry's metatable (see init):
    // lua_getmetatable pushes a table or nothing, so no type check is needed
    // before reading it. The error handler is not checked either: lua_pcall
    // answers a message handler that is no function with LUA_ERRERR.
    if (!lua_getmetatable(L, LUA_REGISTRYINDEX))
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, _errorHandlerRef);
    lua_rawgeti(L, -2, nHandler);
    return true;
}

bool LuaStack::pushHandlerCall(int top, int nHandler)
{
    lua_State* L = _state;
    if (pushHandlerSlot(nHandler))
    {
        if (lua_type(L, -1) == LUA_TFUNCTION)
            return true;
        lua_settop(L, top);
    }
    // No function there (a removed handler, or a script gave the registry a
    // metatable of its own): the function table's own registry slot decides.
    lua_rawgeti(L, LUA_REGISTRYINDEX, _functionTableRef);
    if (!lua_istable(L, -1))
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, _errorHandlerRef);
    lua_rawgeti(L, -2, nHandler);
    return lua_type(L, -1) == LUA_TFUNCTION;
}

template <bool Checked> __attribute__((always_inline)) inline int LuaStack::callPushedHandler(int nHandler, int numArgs)
{
    // args functions handler f args: the arguments are copied above the
    // function (moving values with lua_insert costs more); nothing is taken
    // off, the stack is emptied below anyway. Relative indices are the
    // cheapest for LuaJIT to resolve.
    lua_State* L = _state;
    for (int i = 0; i < numArgs; ++i)
        lua_pushvalue(L, -(numArgs + 3));
    // For the error handler, which alone sees a failure while it happens. The
    // base call fails before anything runs, so a call made inside it, which
    // leaves 0 behind, cannot hide this call's own: no value need be restored.
    t_uncheckedCall = Checked ? 0 : kUncheckedCall | static_cast<unsigned>(nHandler);
    ++_callFromLua;
    const int status = lua_pcall(L, numArgs, 1, -(numArgs + 2));
    --_callFromLua;
    t_uncheckedCall = 0;
    if (status != 0)
        return Checked ? handlerCallFailed(status) : uncheckedCallFailed(status, nHandler, numArgs);
    const int ret = resultToInt(L, -1);
    lua_settop(L, 0);
    return ret;
}

int LuaStack::handlerCallFailed(int status)
{
    if (status == LUA_ERRERR && lua_type(_state, -2) != LUA_TFUNCTION)
        luaLogErrorAndPop(_state); // the error handler's registry slot was overwritten
    else
        reportUnhandled(status);
    lua_settop(_state, 0);
    return 0;
}

int LuaStack::uncheckedCallFailed(int status, int nHandler, int numArgs)
{
    // Left: args functions handler answer. The error handler recognised the
    // slot holding no function (and called no traceback); when it did not
    // finish (it is no function itself, or memory ran out) the slot is asked here.
    const int top = lua_gettop(_state) - 3;
    if ((status == LUA_ERRRUN && lua_touserdata(_state, -1) != &kNoFunction) || !slotHoldsNoFunction(_state, nHandler))
        return handlerCallFailed(status);
    // The arguments below were copied, not moved: the careful road finds them
    // as the caller left them and logs or falls back as it does for any call.
    lua_settop(_state, top);
    return executeHandlerCarefully(top, nHandler, numArgs);
}

int LuaStack::calledNoFunction(lua_State* L)
{
    // Scripts can reach this through the error handler's upvalues: it reads,
    // never writes, and allocates nothing.
    const unsigned long long call = t_uncheckedCall;
    if (!(call & kUncheckedCall) || lua_type(L, 1) != LUA_TSTRING)
        return 0;
    size_t len = 0;
    const char* message = lua_tolstring(L, 1, &len);
    // A function that ran and failed the same way is not confused with a slot
    // holding none: its slot holds a function, unless the function itself put
    // something else there.
    if (!isCallOfNoFunction(message, len) || !slotHoldsNoFunction(L, static_cast<int>(static_cast<unsigned>(call))))
        return 0;
    lua_pushlightuserdata(L, &kNoFunction);
    return 1;
}

int LuaStack::executeHandlerCarefully(int top, int nHandler, int numArgs)
{
    if (numArgs < 0 || top < numArgs)
    {
        // The call would take its function slot from below the stack bottom.
        log("execute lua args less, top %d numArgs %d", top, numArgs);
    }
    // A Lua stack never holds fewer than LUA_MINSTACK slots: small calls need no check.
    else if (top + numArgs + 3 > LUA_MINSTACK && !lua_checkstack(_state, numArgs + 3))
        log("[LUA ERROR] %s", "too many arguments for a script function");
    else if (pushHandlerCall(top, nHandler))
        return callPushedHandler<true>(nHandler, numArgs);
    else
    {
        log("[LUA ERROR] function refid '%d' does not reference a Lua function", nHandler);
        if (numArgs != 0)
            log("after lua executed, top %d - numArgs %d != %d", top, numArgs, top);
    }
    lua_settop(_state, 0);
    return 0;
}

int LuaStack::executeFunctionByHandler(int nHandler, int numArgs)
{
    lua_State* L = _state;
    const int top = lua_gettop(L);
    // The common call, in as few API calls as it takes: arguments the stack
    // holds (a negative count fails the unsigned test), room without a check
    // and the function table. Whether the handler's slot holds a function is
    // not asked: lua_pcall fails at once when it holds none, and the error
    // handler tells that apart (see uncheckedCallFailed). Anything else takes
    // the careful road from the stack as the caller left it.
    if (static_cast<unsigned>(numArgs) <= static_cast<unsigned>(top) && top + numArgs + 3 <= LUA_MINSTACK &&
        pushHandlerSlot(nHandler))
        return callPushedHandler<false>(nHandler, numArgs);
    return executeHandlerCarefully(top, nHandler, numArgs);
}

bool LuaStack::executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& resultArray)
{
    const int top = lua_gettop(_state);
    if (numArgs < 0 || top < numArgs)
    {
        log("execute lua args less, top %d numArgs %d", top, numArgs);
        return false;
    }
    const int base = top - numArgs; // the stack height once the arguments are consumed
    if (!pushFunctionByHandler(handler))
    {
        lua_settop(_state, base);
        return true;
    }
    lua_insert(_state, -(numArgs + 1));
    const int wanted = numResults > 0 ? numResults : 0;
    if (!lua_checkstack(_state, wanted + 1))
    {
        log("[LUA ERROR] %s", "too many results asked of a script function");
        lua_settop(_state, base);
        return false;
    }

    const int traceback = insertTraceback(base + 1);
    if (!protectedCall(numArgs, wanted, traceback))
    {
        lua_settop(_state, base);
        return false;
    }
    if (wanted < 1)
    {
        lua_settop(_state, base);
        return false;
    }

    for (int i = 0; i < wanted; ++i)
    {
        Ref* box = nullptr;
        switch (lua_type(_state, -1))
        {
        case LUA_TBOOLEAN:
            box = __Bool::create(lua_toboolean(_state, -1) != 0);
            break;
        case LUA_TNUMBER:
            box = __Double::create(lua_tonumber(_state, -1));
            break;
        case LUA_TSTRING:
            box = __String::create(lua_tostring(_state, -1));
            break;
        case LUA_TUSERDATA:
        {
            // Only a userdata of an engine class holds an engine object; any other
            // (a file handle, say) is skipped.
            if (isEngineObject(_state, lua_gettop(_state)))
                box = static_cast<Ref*>(tolua_tousertype(_state, -1, nullptr));
            break;
        }
        default:
            break;
        }
        if (box)
            resultArray.addObject(box);
        lua_pop(_state, 1);
    }
    lua_settop(_state, base);
    return true;
}

int LuaStack::executeFunction(int handler, int numArgs, int numResults,
                              const std::function<void(lua_State*, int)>& func)
{
    const int top = lua_gettop(_state);
    if (numArgs < 0 || top < numArgs)
    {
        log("execute lua args less, top %d numArgs %d", top, numArgs);
        return 0;
    }
    const int base = top - numArgs;
    if (!pushFunctionByHandler(handler))
        return 1;
    lua_insert(_state, -(numArgs + 1));
    const int wanted = numResults > 0 ? numResults : 0;
    if (!lua_checkstack(_state, wanted + 1))
    {
        log("[LUA ERROR] %s", "too many results asked of a script function");
        lua_settop(_state, base);
        return 0;
    }

    const int traceback = insertTraceback(base + 1);
    if (!protectedCall(numArgs, wanted, traceback))
    {
        lua_settop(_state, base);
        return 0;
    }
    if (wanted > 0 && func)
        func(_state, wanted);
    // Whatever the callback left, nothing of the call stays behind.
    lua_settop(_state, base);
    return 1;
}

bool LuaStack::handleAssert(const char* msg)
{
    if (_callFromLua == 0)
        return false;
    luaL_error(_state, "ASSERT FAILED ON LUA EXECUTE: %s", msg ? msg : "unknown");
    return true;
}

int LuaStack::loadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName)
{
    if (!chunk || chunkSize < 0)
        chunkSize = 0;
    if (chunkSize >= 3 && static_cast<unsigned char>(chunk[0]) == 0xEF &&
        static_cast<unsigned char>(chunk[1]) == 0xBB && static_cast<unsigned char>(chunk[2]) == 0xBF)
    {
        chunk += 3;
        chunkSize -= 3;
    }
    return luaL_loadbuffer(L, chunkSize > 0 ? chunk : "", static_cast<size_t>(chunkSize), chunkName ? chunkName : "");
}

} // namespace tessera
