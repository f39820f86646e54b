// tolua.cast for older scripts: names with the old "CC" prefix or without
// their module are still understood. A cast is only made to a class the
// object can be: a script's cast never hands engine code an object of a
// class it is not.

#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/Ref.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/deprecated/LuaDeprecatedSupport.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/tolua_root.h"

namespace tessera {
namespace deprecated {

namespace {

// Names that keep their "CC": classes registered under them.
const char* const kKeepPrefix[] = {"CCBAnimationManager", "CCString", "CCPoint", "CCRect", "CCSize", "CCArray"};

bool dropsPrefix(const char* name)
{
    if (std::strncmp(name, "CC", 2) != 0)
        return false;
    for (const char* keep : kKeepPrefix)
        if (std::strstr(name, keep))
            return false;
    return true;
}

bool isRegistered(lua_State* L, const char* type)
{
    lua_getfield(L, LUA_REGISTRYINDEX, type);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    return registered;
}

// Whether the userdata at index is of type or a class derived from it.
bool userdataIs(lua_State* L, int index, const char* type)
{
    tolua_Error err;
    return lua_type(L, index) == LUA_TUSERDATA && tolua_isusertype(L, index, type, 0, &err);
}

// Pushes the object at index 1 under type, or nil: for an unknown type, an
// address no script was given, a gone object, or a class the object is not.
void pushCast(lua_State* L, const char* type)
{
    if (!isRegistered(L, type))
    {
        lua_pushnil(L);
        return;
    }
    Ref* ref = nullptr;
    if (lua_islightuserdata(L, 1))
    {
        // Only the address of a live engine object that scripts already have.
        ref = bind::pushedObject(L, lua_touserdata(L, 1));
    }
    else if (lua_type(L, 1) == LUA_TUSERDATA)
    {
        ref = refAt(L, 1);
        if (!ref)
        {
            // Not an engine object: a value of a plain class is only seen as
            // its own class or one of its bases.
            void* object = tolua_tousertype(L, 1, nullptr);
            if (object && !bind::isRefClass(type) && userdataIs(L, 1, type))
                tolua_pushusertype(L, object, type);
            else
                lua_pushnil(L);
            return;
        }
    }
    if (ref && bind::isRefClass(type) && bind::luaClassAccepts(ref, type))
        tolua_pushusertype_and_addtoroot(L, ref, type);
    else
        lua_pushnil(L);
}

} // namespace

int tolua_bnd_cast_deprecated00(lua_State* L)
{
    const int nameType = lua_type(L, 2);
    if (nameType != LUA_TSTRING && nameType != LUA_TNUMBER)
    {
        lua_pushnil(L);
        return 1;
    }
    std::string type = lua_tostring(L, 2);
    if (dropsPrefix(type.c_str()))
    {
        type.erase(0, 2);
        if (type.empty())
        {
            lua_pushnil(L);
            return 1;
        }
    }
    else
    {
        const auto full = g_typeCast.find(type);
        if (full != g_typeCast.end())
        {
            log("Cast name %s doesn't include modular name which it belongs to,please add the modular name",
                type.c_str());
            type = full->second;
        }
    }
    pushCast(L, type.c_str());
    return 1;
}

} // namespace deprecated
} // namespace tessera
