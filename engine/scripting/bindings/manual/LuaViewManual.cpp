/*
 * Adds two hand-written Lua methods. Camera:unproject picks its form by argument count and returns
 * a vec3, and GLView:getAllTouches returns the view's touches as a Lua array. Slot 1 is self in
 * both, so argument counts exclude it.
 */
#include <vector>

#include <lua.hpp>

#include "core/Touch.h"
#include "platform/GLView.h"
#include "scene/Camera.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaSceneManual.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace tessera {

int lua_tessera_Camera_unproject(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    const char* function = "lua_tessera_Camera_unproject";
    if (argc == 1)
    {
        auto* camera = bind::self<Camera>(L, "cc.Camera", function);
        Vec3 point;
        if (!luaval_to_vec3(L, 2, &point, function))
            return bind::invalidArguments(L, function);
        vec3_to_luaval(L, camera->unproject(point));
        return 1;
    }
    if (argc == 3)
    {
        auto* camera = bind::self<Camera>(L, "cc.Camera", function);
        Size viewport;
        Vec3 source;
        Vec3 destination;
        if (!luaval_to_size(L, 2, &viewport, function) || !luaval_to_vec3(L, 3, &source, function) ||
            !luaval_to_vec3(L, 4, &destination, function))
            return 0;
        // unproject writes into destination, so the value read from slot 4 only seeds it.
        camera->unproject(viewport, &source, &destination);
        vec3_to_luaval(L, destination);
        return 1;
    }
    // Any count other than 1 or 3 raises an arity error, which reports 3 as the expected count.
    return bind::arityError(L, bind::Format::Member, "cc.Camera:unproject", argc, 3);
}

int lua_tessera_GLView_getAllTouches(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bind::arityError(L, bind::Format::Member, "cc.GLView:getAllTouches", argc, 0);
    auto* view = bind::self<GLView>(L, "cc.GLView", "lua_tessera_GLView_getAllTouches");
    const std::vector<Touch*> touches = view->getAllTouches();
    lua_createtable(L, static_cast<int>(touches.size()), 0);
    int index = 1;
    for (Touch* touch : touches)
    {
        // Null touches are skipped and the index only advances on a push, so the array has no
        // holes.
        if (!touch)
            continue;
        object_to_luaval<Touch>(L, "cc.Touch", touch);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

} // namespace tessera
