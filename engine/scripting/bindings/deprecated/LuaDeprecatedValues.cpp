// CCPoint, CCRect and CCSize: constructors kept for older scripts that return
// plain tables, since points, rectangles and sizes are tables here.

#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "scripting/bindings/deprecated/LuaDeprecatedSupport.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace tessera {
namespace deprecated {

namespace {

struct PointClass
{
    static constexpr const char* name = "CCPoint";
    static constexpr int numbers = 2;
    static void push(lua_State* L, const float* v) { vec2_to_luaval(L, Vec2(v[0], v[1])); }
};

struct RectClass
{
    static constexpr const char* name = "CCRect";
    static constexpr int numbers = 4;
    static void push(lua_State* L, const float* v) { rect_to_luaval(L, Rect(v[0], v[1], v[2], v[3])); }
};

struct SizeClass
{
    static constexpr const char* name = "CCSize";
    static constexpr int numbers = 2;
    static void push(lua_State* L, const float* v) { size_to_luaval(L, Size(v[0], v[1])); }
};

// The form without arguments: the all-zero value.
template <class C> int newEmpty(lua_State* L)
{
    notice(C::name);
    tolua_Error err;
    if (!tolua_isusertable(L, 1, C::name, 0, &err) || !tolua_isnoobj(L, 2, &err))
        argumentError(L, "new", &err);
    const float zeros[4] = {0, 0, 0, 0};
    C::push(L, zeros);
    return 1;
}

// The full form, falling back to the empty one for any other argument list.
template <class C> int newFull(lua_State* L)
{
    notice(C::name);
    tolua_Error err;
    bool ok = tolua_isusertable(L, 1, C::name, 0, &err) != 0;
    for (int i = 0; ok && i < C::numbers; ++i)
        ok = tolua_isnumber(L, 2 + i, 0, &err) != 0;
    if (!ok || !tolua_isnoobj(L, 2 + C::numbers, &err))
        return newEmpty<C>(L);
    float values[4] = {0, 0, 0, 0};
    for (int i = 0; i < C::numbers; ++i)
        values[i] = static_cast<float>(tolua_tonumber(L, 2 + i, 0));
    C::push(L, values);
    return 1;
}

// No user value of these classes is ever made; the point's collector is kept
// as the class always had it.
int collectPoint(lua_State* L)
{
    delete static_cast<Vec2*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

template <class C> void registerValueClass(lua_State* L, lua_CFunction collector)
{
    tolua_usertype(L, C::name);
    tolua_cclass(L, C::name, C::name, "", collector);
    tolua_beginmodule(L, C::name);
    // "new" and "new_local" alike return a table; ".call" makes the class callable.
    tolua_function(L, "new", newFull<C>);
    tolua_function(L, "new_local", newFull<C>);
    tolua_function(L, ".call", newFull<C>);
    tolua_endmodule(L);
}

} // namespace

void registerValueClasses(lua_State* L)
{
    registerValueClass<PointClass>(L, collectPoint);
    registerValueClass<RectClass>(L, nullptr);
    registerValueClass<SizeClass>(L, nullptr);
}

} // namespace deprecated
} // namespace tessera
