/*
 * Reads a phase and any number of {id, x, y} tables from the Lua stack into three parallel arrays,
 * then passes them together to the one GLView touch handler that the phase names. Each table's
 * array slots 1, 2 and 3 become id, x and y, and slots that hold no number read as 0. An unknown
 * phase raises a Lua error after every table has been read, so nothing is dispatched.
 */
#pragma once

// host.touch(phase, {id, x, y}...) for the script runners: touches in view
// coordinates (y down) through the Director's view; phase "began", "moved",
// "ended" or "cancelled".

#include <string>
#include <vector>

#include <lua.hpp>

#include "core/Director.h"
#include "platform/GLView.h"

namespace scriptview_test {

inline int host_touch(lua_State* L)
{
    const std::string phase = luaL_checkstring(L, 1);
    std::vector<intptr_t> ids;
    std::vector<float> xs, ys;
    for (int i = 2; i <= lua_gettop(L); ++i)
    {
        luaL_checktype(L, i, LUA_TTABLE);
        lua_rawgeti(L, i, 1);
        lua_rawgeti(L, i, 2);
        lua_rawgeti(L, i, 3);
        ids.push_back(static_cast<intptr_t>(lua_tointeger(L, -3)));
        xs.push_back(static_cast<float>(lua_tonumber(L, -2)));
        ys.push_back(static_cast<float>(lua_tonumber(L, -1)));
        lua_pop(L, 3);
    }
    tessera::GLView* view = tessera::Director::getInstance()->getOpenGLView();
    // With no tables n is 0, and the handler is still called.
    const int n = static_cast<int>(ids.size());
    if (phase == "began")
        view->handleTouchesBegin(n, ids.data(), xs.data(), ys.data());
    else if (phase == "moved")
        view->handleTouchesMove(n, ids.data(), xs.data(), ys.data());
    else if (phase == "ended")
        view->handleTouchesEnd(n, ids.data(), xs.data(), ys.data());
    else if (phase == "cancelled")
        view->handleTouchesCancel(n, ids.data(), xs.data(), ys.data());
    else
        return luaL_error(L, "host.touch: no phase %s", phase.c_str());
    return 0;
}

} // namespace scriptview_test
