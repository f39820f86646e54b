/*
 * Hand-written action bindings. These create Sequence and Spawn from lists of actions, CallFunc
 * from a Lua function with an optional extra table, splines and Beziers from point tables, and
 * wrap reverse and the orbit camera's out-parameters. Each binding counts its arguments after
 * position 1, reports a wrong count through manual::wrongCount, and pushes the result with
 * object_to_luaval. CallFuncExtra and runCallFunc share one registry reference to the extra value.
 * Whichever comes first, the first run or the last callback copy going away, releases it, and only
 * while the state is still alive.
 */
#include "scripting/bindings/manual/LuaActionManual.h"

#include <memory>

#include "effects/ActionCamera.h"
#include "effects/ActionGrid.h"
#include "effects/ActionSequence.h"
#include "effects/ActionSpline.h"
#include "effects/ActionTransform.h"
#include "effects/PointArray.h"
#include "scene/Node.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/lua/LuaCallFunc.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaProtect.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/LuaStateLifetime.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Sequence and Spawn: one table of actions, or the actions one by one.
template <class T> int createFromActions(lua_State* L, const char* display, const char* luaType, const char* function)
{
    if (!L)
        return 0;
    // Position 1 is the class table and is not counted. For example, cc.Sequence:create(a, b)
    // leaves a top of 3, so argc is 2.
    const int argc = lua_gettop(L) - 1;
    if (argc < 1)
        return manual::wrongCount(L, display, argc, 1);
    Vector<FiniteTimeAction*> actions;
    // A single table argument is read as the list. Any other form reads positions 2 through argc+1
    // one by one.
    const bool asTable = argc == 1 && lua_istable(L, 2);
    // A value of another class (a node, say) is an argument error, never a cast.
    if (!manual::readObjects<FiniteTimeAction>(L, 2, argc + 1, asTable, "cc.FiniteTimeAction", &actions, function))
        return bind::invalidArguments(L, function);
    object_to_luaval<T>(L, luaType, T::create(actions));
    return 1;
}

// The table passed along to a call-func's first run, shared by its clones.
struct CallFuncExtra
{
    // The alive flag is taken at creation, so later code can tell whether this lua_State has since
    // been closed.
    CallFuncExtra(lua_State* state, int reference) : L(state), alive(luaStateAliveFlag(state)), ref(reference) {}
    // The first run releases the reference; an action that never ran releases
    // it with the last copy of its callback.
    ~CallFuncExtra()
    {
        // Once the reference has been consumed or the state is closed, nothing is left to release,
        // and a closed state must not be touched.
        if (consumed || !*alive)
            return;
        const int reference = ref;
        luaProtectedCall(L, 0, 0, [reference](lua_State* s) {
            luaL_unref(s, LUA_REGISTRYINDEX, reference);
            return 0;
        });
    }

    lua_State* L;
    std::shared_ptr<const bool> alive;
    int ref;
    // runCallFunc sets this after the first run, so the destructor does not release the reference
    // a second time.
    bool consumed = false;
};

void runCallFunc(const std::shared_ptr<CallFuncExtra>& extra, void* action, Node* target)
{
    // The handler is looked up by the action's address. With none registered, nothing runs and the
    // extra reference is kept.
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(action, HandlerType::CALLFUNC);
    if (!handler)
        return;
    LuaEngine* engine = manual::luaEngine();
    if (!engine)
        return;
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    const int top = lua_gettop(L);
    // The extra value goes only to the first run, and only in the state that created it while that
    // state is alive. Later runs pass just the target.
    const bool withExtra = extra && !extra->consumed && extra->L == L && *extra->alive;
    const int pushed = luaProtectedPush(L, [&](lua_State* s) {
        if (target)
            toluafix_pushusertype_ccobject(s, static_cast<int>(target->_objectID), &target->_luaID, target, "cc.Node");
        else
            lua_pushnil(s);
        if (!withExtra)
            return 1;
        lua_rawgeti(s, LUA_REGISTRYINDEX, extra->ref);
        // Position 3 of create accepts any value. A registry value that is not a table is popped,
        // and only the target is passed.
        if (lua_istable(s, -1))
            return 2;
        lua_pop(s, 1);
        return 1;
    });
    // A call function can run inside a binding (an action stepped or an action object updated
    // from a script): the binding's own values stay where they are.
    if (pushed > 0)
        manual::callHandler(L, handler, pushed);
    // The reference is released after the first run even when its value was not a table. consumed
    // is set before the release.
    if (withExtra && !extra->consumed)
    {
        extra->consumed = true;
        const int reference = extra->ref;
        luaProtectedCall(L, 0, 0, [reference](lua_State* s) {
            luaL_unref(s, LUA_REGISTRYINDEX, reference);
            return 0;
        });
    }
    // Restoring the top removes the pushed values and anything the handler left behind.
    lua_settop(L, top);
}

// The spline creators: duration, point table[, tension].
template <class Make>
int createSpline(lua_State* L, const char* display, const char* luaType, int expected, Make&& make)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        return manual::wrongCount(L, display, argc, expected);
    double duration = 0;
    if (!luaval_to_number(L, 2, &duration, display))
        return 0;
    Vec2* points = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(L, 3, &points, &count, display))
        return 0;
    // The point buffer is freed on every early return below.
    std::unique_ptr<Vec2[]> owned(points);
    double tension = 0;
    // Tension is read only for the three-argument form. The CatmullRom creators ignore it.
    if (expected == 3 && !luaval_to_number(L, 4, &tension, display))
        return 0;
    ActionInterval* action = nullptr;
    // An empty point table leaves action null, which is then reported as a wrong argument count.
    if (points && count > 0)
    {
        PointArray* array = PointArray::create(count);
        if (!array)
            return 0;
        for (int i = 0; i < count; ++i)
            array->addControlPoint(points[i]);
        // The buffer is freed once its points have been added to the PointArray.
        owned.reset();
        action = make(static_cast<float>(duration), array, static_cast<float>(tension));
    }
    if (!action)
        return manual::wrongCount(L, display, argc, expected);
    object_to_luaval<ActionInterval>(L, luaType, action);
    return 1;
}

template <class T> int createBezier(lua_State* L, const char* display, const char* luaType)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return manual::wrongCount(L, display, argc, 2);
    double duration = 0;
    if (!luaval_to_number(L, 2, &duration, display))
        return 0;
    Vec2* points = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(L, 3, &points, &count, display))
        return 0;
    std::unique_ptr<Vec2[]> owned(points);
    // Fewer than three points returns 0 without raising an error or pushing a value.
    if (!points || count < 3)
        return 0;
    ccBezierConfig config;
    // Only the first three points are used, in order: two control points and the end. A fourth
    // point would be ignored.
    config.controlPoint_1 = points[0];
    config.controlPoint_2 = points[1];
    config.endPosition = points[2];
    T* action = T::create(static_cast<float>(duration), config);
    if (!action)
        return manual::wrongCount(L, display, argc, 2);
    object_to_luaval<T>(L, luaType, action);
    return 1;
}

} // namespace

int tolua_tessera_Sequence_create(lua_State* L)
{
    return createFromActions<Sequence>(L, "cc.Sequence:create", "cc.Sequence", "tolua_tessera_Sequence_create");
}

int tolua_tessera_Spawn_create(lua_State* L)
{
    return createFromActions<Spawn>(L, "cc.Spawn:create", "cc.Spawn", "tolua_tessera_Spawn_create");
}

int tolua_tessera_CallFunc_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    // The function accepts one or two arguments, but the message reports 1 as the expected count.
    if (argc != 1 && argc != 2)
        return manual::wrongCount(L, "cc.CallFunc:create", argc, 1);
    std::shared_ptr<CallFuncExtra> extra;
    if (argc == 2)
    {
        lua_pushvalue(L, 3);
        // luaL_ref pops the copy of position 3 and returns the registry reference that
        // CallFuncExtra owns.
        extra = std::make_shared<CallFuncExtra>(L, luaL_ref(L, LUA_REGISTRYINDEX));
    }
    // The lambda holds the shared_ptr by value, so every copy of the callback, including copies in
    // clones, shares one CallFuncExtra.
    LuaCallFunc* action = LuaCallFunc::create([extra](void* self, Node* target) { runCallFunc(extra, self, target); });
    // When create fails, the lambda is destroyed, and the last shared_ptr's destructor releases
    // the registry reference.
    if (!action)
        return 0; // the extra reference goes with the callback
    // The function at position 2 is stored as this action's CALLFUNC handler. runCallFunc looks it
    // up by the same address.
    ScriptHandlerMgr::getInstance()->addObjectHandler(action, toluafix_ref_function(L, 2, 0), HandlerType::CALLFUNC);
    object_to_luaval<LuaCallFunc>(L, "cc.CallFunc", action);
    return 1;
}

int lua_tessera_CardinalSplineBy_create(lua_State* L)
{
    return createSpline(L, "cc.CardinalSplineBy:create", "cc.CardinalSplineBy", 3,
                        [](float duration, PointArray* points, float tension) -> ActionInterval* {
                            return CardinalSplineBy::create(duration, points, tension);
                        });
}

int tolua_tessera_CatmullRomBy_create(lua_State* L)
{
    return createSpline(L, "cc.CatmullRomBy:create", "cc.CatmullRomBy", 2,
                        [](float duration, PointArray* points, float) -> ActionInterval* {
                            return CatmullRomBy::create(duration, points);
                        });
}

int tolua_tessera_CatmullRomTo_create(lua_State* L)
{
    return createSpline(L, "cc.CatmullRomTo:create", "cc.CatmullRomTo", 2,
                        [](float duration, PointArray* points, float) -> ActionInterval* {
                            return CatmullRomTo::create(duration, points);
                        });
}

int tolua_tessera_BezierBy_create(lua_State* L)
{
    return createBezier<BezierBy>(L, "cc.BezierBy:create", "cc.BezierBy");
}

int tolua_tessera_BezierTo_create(lua_State* L)
{
    return createBezier<BezierTo>(L, "cc.BezierTo:create", "cc.BezierTo");
}

int tolua_tessera_ActionCamera_reverse(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCountBlank(L, "cc.ActionCamera:reverse", argc, 0);
    ActionCamera* action = bind::self<ActionCamera>(L, "cc.ActionCamera", "tolua_tessera_ActionCamera_reverse");
    // The reversed action is pushed under "cc.ActionCamera". GridAction's wrapper does the same
    // with its own name.
    object_to_luaval<ActionInterval>(L, "cc.ActionCamera", action->reverse());
    return 1;
}

int tolua_tessera_GridAction_reverse(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCountBlank(L, "cc.GridAction:reverse", argc, 0);
    GridAction* action = bind::self<GridAction>(L, "cc.GridAction", "tolua_tessera_GridAction_reverse");
    object_to_luaval<ActionInterval>(L, "cc.GridAction", action->reverse());
    return 1;
}

int lua_tessera_OrbitCamera_sphericalRadius(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return manual::wrongCountBlank(L, "cc.OrbitCamera:sphericalRadius", argc, 3);
    OrbitCamera* camera = bind::self<OrbitCamera>(L, "cc.OrbitCamera", "lua_tessera_OrbitCamera_sphericalRadius");
    // Starting values only: the camera overwrites all three.
    float radius = static_cast<float>(lua_tonumber(L, 2));
    float zenith = static_cast<float>(lua_tonumber(L, 3));
    float azimuth = static_cast<float>(lua_tonumber(L, 4));
    camera->sphericalRadius(&radius, &zenith, &azimuth);
    lua_pushnumber(L, radius);
    lua_pushnumber(L, zenith);
    lua_pushnumber(L, azimuth);
    return 3;
}

} // namespace tessera
