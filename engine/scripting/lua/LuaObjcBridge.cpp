#include "scripting/lua/LuaObjcBridge.h"

#include <cstring>
#include <exception>
#include <vector>

#include <lua.hpp>

#include "core/Log.h"
#include "scripting/lua/LuaStateLifetime.h"

namespace tessera {

namespace {

// Scripts are outside input: nesting, cycles and size are bounded, so no
// table (t.self = t, or a chain of tables each held twice) can exhaust the C
// stack or the memory. What lies beyond a bound is skipped like other
// unconvertible values.
const int kMaxDepth = 32;
const int kMaxEntries = 65536;

struct Conversion
{
    std::vector<const void*> path; // tables being converted, outermost first
    int entries = 0;
};

bool convertTable(lua_State* L, int index, NativeDictionary& out, bool withFunctions, Conversion& conversion);

// The key at -2 as text, read from a copy so that a number key is not
// turned into a string in place (which would upset lua_next). False for keys
// that are neither strings nor numbers.
bool keyText(lua_State* L, std::string& key)
{
    lua_pushvalue(L, -2);
    size_t len = 0;
    const char* s =
        lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER ? lua_tolstring(L, -1, &len) : nullptr;
    if (s)
        key.assign(s, len);
    lua_pop(L, 1);
    return s != nullptr;
}

// The value on top, under the key on -2, into out.
void convertEntry(lua_State* L, NativeDictionary& out, bool withFunctions, Conversion& conversion)
{
    std::string key;
    if (!keyText(L, key))
        return;
    switch (lua_type(L, -1))
    {
    case LUA_TBOOLEAN:
        out[key] = NativeValue::fromBool(lua_toboolean(L, -1) != 0);
        break;
    case LUA_TNUMBER:
        out[key] = NativeValue::fromFloat(static_cast<float>(lua_tonumber(L, -1)));
        break;
    case LUA_TSTRING:
    {
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        out[key] = NativeValue::fromString(std::string(s, len));
        break;
    }
    case LUA_TTABLE:
    {
        NativeDictionary nested;
        if (convertTable(L, lua_gettop(L), nested, false, conversion))
            out[key] = NativeValue::fromDictionary(std::move(nested));
        break;
    }
    case LUA_TFUNCTION:
        if (withFunctions)
            out[key] = NativeValue::fromInt(LuaBridge::retainLuaFunction(L, -1, nullptr));
        break;
    default:
        break;
    }
}

// False when the table is skipped (too deep, or already being converted).
bool convertTable(lua_State* L, int index, NativeDictionary& out, bool withFunctions, Conversion& conversion)
{
    const void* self = lua_topointer(L, index);
    if (static_cast<int>(conversion.path.size()) >= kMaxDepth || !lua_checkstack(L, 4))
        return false;
    for (const void* p : conversion.path)
        if (p == self)
            return false;
    conversion.path.push_back(self);
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        if (++conversion.entries <= kMaxEntries)
            convertEntry(L, out, withFunctions, conversion);
        lua_pop(L, 1);
    }
    conversion.path.pop_back();
    return true;
}

int fail(lua_State* L, int code)
{
    lua_pushboolean(L, 0);
    lua_pushinteger(L, code);
    return 2;
}

} // namespace

int LuaObjcBridge::luaopen_luaoc(lua_State* L)
{
    s_luaState = L;
    s_luaStateAlive = luaStateAliveFlag(L);
    lua_newtable(L);
    lua_pushstring(L, "callStaticMethod");
    lua_pushcfunction(L, callObjcStaticMethod);
    lua_rawset(L, -3);
    lua_pushstring(L, "LuaObjcBridge");
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
    return 1;
}

int LuaObjcBridge::callObjcStaticMethod(lua_State* L)
{
    if (lua_gettop(L) != 3 || !lua_isstring(L, 1) || !lua_isstring(L, 2))
        return fail(L, -1);

    size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    const std::string className(s, len);
    NativeClassRegistry* registry = NativeClassRegistry::getInstance();
    if (!registry->hasClass(className))
        return fail(L, -2);

    s = lua_tolstring(L, 2, &len);
    std::string selector(s, len);
    // No selector is made of an empty name or one holding a zero byte.
    if (selector.empty() || std::memchr(s, 0, len))
        return fail(L, -3);
    const bool withArguments = lua_istable(L, 3);
    if (withArguments)
        selector += ':';
    const NativeMethod* found = registry->findClassMethod(className, selector);
    if (!found)
        return fail(L, -5);
    // A copy: the method may change the registry while it runs.
    const NativeMethod method = *found;

    NativeDictionary arguments;
    if (withArguments)
    {
        Conversion conversion;
        convertTable(L, 3, arguments, true, conversion);
    }

    NativeResult result;
    try
    {
        result = method(withArguments ? &arguments : nullptr);
    }
    catch (const std::exception& e)
    {
        log("EXCEPTION THROW: %s", e.what());
        return fail(L, -4);
    }

    lua_pushboolean(L, 1);
    const std::string& type = result.returnType;
    if (type.empty())
        lua_pushnil(L);
    else if (type == "@")
        pushValue(L, result.value);
    else if (type == "i")
        lua_pushinteger(L, result.value.asInt());
    else if (type == "f")
        lua_pushnumber(L, result.value.asFloat());
    else if (type == "B")
        lua_pushboolean(L, result.value.asBool());
    else
    {
        log("not support return type = %s", type.c_str());
        lua_pushnil(L);
    }
    return 2;
}

void LuaObjcBridge::pushValue(lua_State* L, const NativeValue& value)
{
    switch (value.getType())
    {
    case NativeValue::Type::NIL:
        lua_pushnil(L);
        break;
    case NativeValue::Type::NUMBER:
        if (value.getEncoding() == "i")
            lua_pushinteger(L, value.asInt());
        else if (value.getEncoding() == "B")
            lua_pushboolean(L, value.asBool());
        else
            lua_pushnumber(L, value.asFloat());
        break;
    case NativeValue::Type::STRING:
    case NativeValue::Type::OBJECT:
        lua_pushlstring(L, value.asString().data(), value.asString().size());
        break;
    case NativeValue::Type::DICTIONARY:
        if (!lua_checkstack(L, 3))
        {
            lua_pushnil(L);
            break;
        }
        lua_newtable(L);
        for (const auto& entry : value.asDictionary())
        {
            lua_pushlstring(L, entry.first.data(), entry.first.size());
            pushValue(L, entry.second);
            lua_rawset(L, -3);
        }
        break;
    }
}

void luaTableToObjcDictionary(lua_State* L, NativeDictionary& parent, const std::string& key)
{
    NativeDictionary dictionary;
    Conversion conversion;
    if (convertTable(L, lua_gettop(L), dictionary, false, conversion))
        parent[key] = NativeValue::fromDictionary(std::move(dictionary));
}

} // namespace tessera
