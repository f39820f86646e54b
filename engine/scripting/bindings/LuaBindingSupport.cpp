#include "scripting/bindings/LuaBindingSupport.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "ui/Widget.h"

namespace tessera {
namespace bind {

namespace {

// Lua type names of the registered classes derived from Ref: a userdata of one
// of them holds a Ref pointer. The same for every Lua state.
std::unordered_set<std::string>& refClasses()
{
    static std::unordered_set<std::string> classes;
    return classes;
}

// Lua type -> its Lua base ("" for none), for every class registered here.
std::unordered_map<std::string, std::string>& luaBases()
{
    static std::unordered_map<std::string, std::string> bases;
    return bases;
}

// Objects of plain classes that a script made with `new` and that the Lua
// collector has not freed yet.
std::unordered_set<const void*>& ownedObjects()
{
    static std::unordered_set<const void*> objects;
    return objects;
}

// Registry key of the table that keeps userdata alive through others (weak keys:
// an entry goes with its holder).
const char kKeepAliveKey = 0;

// What the value at index is, for the receiver error: the class of an engine
// object, else the Lua type.
const char* describe(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index))
    {
        lua_rawget(L, LUA_REGISTRYINDEX);
        // Left on the stack until the error is raised, so the text stays alive.
        if (lua_type(L, -1) == LUA_TSTRING)
            return lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    return lua_typename(L, lua_type(L, index));
}

} // namespace

int arityError(lua_State* L, Format format, const char* display, int argc, int expected)
{
    switch (format)
    {
    case Format::Static1:
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ", display, argc, expected);
    case Format::StaticN:
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", display, argc, expected);
    case Format::Member:
        break;
    }
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", display, argc, expected);
}

int invalidArguments(lua_State* L, const char* function)
{
    // tolua_error reads its message as a format; function names hold no '%'.
    // A fixed buffer: nothing is left to free when the error unwinds.
    char message[256];
    std::snprintf(message, sizeof(message), "invalid arguments in function '%s'", function);
    tolua_error(L, message, nullptr);
    return 0;
}

void destroyedSelf(lua_State* L, const char* function)
{
    luaL_error(L, "invalid 'cobj' in function '%s'", function);
    __builtin_unreachable();
}

void wrongSelf(lua_State* L, const char* luaType, const char* function)
{
    luaL_error(L, "invalid 'self' in function '%s': %s expected, got %s", function, luaType, describe(L, 1));
    __builtin_unreachable();
}

Ref* refSelfSlow(lua_State* L, const char* luaType, const char* function)
{
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) < sizeof(void*))
        wrongSelf(L, luaType, function);
    const int top = lua_gettop(L);
    bool ref = false;
    // tolua++ keeps registry[metatable] = class name.
    if (lua_getmetatable(L, 1))
    {
        lua_rawget(L, LUA_REGISTRYINDEX);
        ref = lua_type(L, -1) == LUA_TSTRING && isRefClass(lua_tostring(L, -1));
    }
    lua_settop(L, top);
    if (!ref)
        wrongSelf(L, luaType, function);
    auto* object = *static_cast<Ref**>(lua_touserdata(L, 1));
    if (!object)
        destroyedSelf(L, function);
    return object;
}

void* plainSelf(lua_State* L, const char* luaType, const char* function)
{
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) < sizeof(void*))
        wrongSelf(L, luaType, function);
    const int top = lua_gettop(L);
    bool ok = false;
    if (lua_getmetatable(L, 1)) // mt
    {
        luaL_getmetatable(L, luaType); // mt classmt
        ok = lua_rawequal(L, -1, -2) != 0;
        if (!ok)
        {
            // tolua++'s inheritance: registry.tolua_super[mt][luaType] == true.
            lua_pushstring(L, "tolua_super");
            lua_rawget(L, LUA_REGISTRYINDEX); // mt classmt super
            if (lua_istable(L, -1))
            {
                lua_pushvalue(L, top + 1);
                lua_rawget(L, -2); // mt classmt super super[mt]
                if (lua_istable(L, -1))
                {
                    lua_pushstring(L, luaType);
                    lua_rawget(L, -2);
                    ok = lua_toboolean(L, -1) != 0;
                }
            }
        }
    }
    lua_settop(L, top);
    if (!ok)
        wrongSelf(L, luaType, function);
    void* object = *static_cast<void**>(lua_touserdata(L, 1));
    if (!object)
        destroyedSelf(L, function);
    return object;
}

bool toPointArray(lua_State* L, int lo, PointArray* out, const char* funcName)
{
    Vec2* points = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(L, lo, &points, &count, funcName))
        return false;
    out->points().assign(points, points + (points ? count : 0));
    delete[] points;
    return true;
}

bool isOwned(const void* object) { return object && ownedObjects().count(object) != 0; }

void disown(const void* object) { ownedObjects().erase(object); }

void pushResourceData(lua_State* L, const ResourceData& data)
{
    lua_createtable(L, 0, 3);
    lua_pushinteger(L, data.type);
    lua_setfield(L, -2, "type");
    lua_pushlstring(L, data.file.data(), data.file.size());
    lua_setfield(L, -2, "file");
    lua_pushlstring(L, data.plist.data(), data.plist.size());
    lua_setfield(L, -2, "plist");
}

void keepAlive(lua_State* L, int holder, int held)
{
    if (holder < 0)
        holder = lua_gettop(L) + 1 + holder;
    if (held < 0)
        held = lua_gettop(L) + 1 + held;
    if (lua_type(L, holder) != LUA_TUSERDATA || lua_type(L, held) != LUA_TUSERDATA)
        return;
    tolua_push_weak_keyed_table(L, &kKeepAliveKey);
    lua_pushvalue(L, holder);
    lua_pushvalue(L, held);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool pushOwnedObject(lua_State* L, void* object, const char* luaType)
{
    luaL_getmetatable(L, luaType);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!object || !registered)
    {
        lua_pushnil(L);
        return false;
    }
    tolua_pushusertype(L, object, luaType);
    tolua_register_gc(L, lua_gettop(L));
    ownedObjects().insert(object);
    return true;
}

void registerClass(lua_State* L, const ClassInfo& info, const BoundFunction* functions, size_t count)
{
    tolua_usertype(L, info.luaType);
    tolua_cclass(L, info.name, info.luaType, info.base, info.collector);
    tolua_beginmodule(L, info.name);
    for (size_t i = 0; i < count; ++i)
        tolua_function(L, functions[i].name, functions[i].function);
    tolua_endmodule(L);
    g_luaType[info.rttiName] = info.luaType;
    g_typeCast[info.name] = info.luaType;
    if (info.ref)
        refClasses().insert(info.luaType);
    luaBases()[info.luaType] = info.base;
}

Ref* pushedObject(lua_State* L, const void* object)
{
    Ref* found = nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_VALUE_ROOT);
    if (lua_istable(L, -1))
    {
        lua_pushlightuserdata(L, const_cast<void*>(object));
        lua_rawget(L, -2);
        auto* box = static_cast<RefBox*>(lua_touserdata(L, -1));
        if (box && lua_objlen(L, -1) == sizeof(RefBox) && box->tag == &kRefBoxTag && box->object == object)
            found = static_cast<Ref*>(box->object);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}

bool isRefClass(const char* luaType) { return luaType && refClasses().count(luaType) != 0; }

bool luaClassAccepts(Ref* ref, const char* luaType)
{
    const char* registered = luaTypeNameForRtti(typeid(*ref).name(), nullptr);
    if (!registered || !luaType)
        return true;
    const auto& bases = luaBases();
    std::string type = registered;
    for (int depth = 0; depth < 64; ++depth)
    {
        if (type == luaType)
            return true;
        const auto base = bases.find(type);
        // A class registered by other code: nothing is known of its bases,
        // and C++ already says the object is one.
        if (base == bases.end())
            return true;
        if (base->second.empty())
            return false;
        type = base->second;
    }
    return false;
}

} // namespace bind
} // namespace tessera
