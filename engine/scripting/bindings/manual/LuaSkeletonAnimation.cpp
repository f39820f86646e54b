#include "scripting/bindings/manual/LuaSkeletonAnimation.h"

#include <lua.hpp>

#include <climits>
#include <cmath>
#include <cstring>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "editor-support/skeleton/BatchThreadPool.h"
#include "editor-support/skeleton/SkeletonRuntime.h"
#include "core/Log.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

using tessera::ScriptHandlerMgr;

LuaSkeletonAnimation* LuaSkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                           const std::string& atlasFile, float scale)
{
    auto* node = new LuaSkeletonAnimation();
    node->init();
    if (skeletonDataFile.find(".json") != std::string::npos)
        node->initWithJsonFile(skeletonDataFile, atlasFile, scale);
    else
        node->initWithBinaryFile(skeletonDataFile, atlasFile, scale);
    node->autorelease();
    return node;
}

LuaSkeletonAnimation::~LuaSkeletonAnimation()
{
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<tessera::Ref*>(this));
    setStartListener(nullptr);
    setInterruptListener(nullptr);
    setEndListener(nullptr);
    setDisposeListener(nullptr);
    setCompleteListener(nullptr);
    setEventListener(nullptr);
}

namespace tessera {

namespace {

// What a handler's table holds, copied out of the entry and event (which may be gone by the time
// a posted notice runs).
struct Notice
{
    int kind = 0;
    int trackIndex = 0;
    std::string animation;
    int loopCount = 0;
    bool hasEvent = false;
    std::string eventName;
    int intValue = 0;
    double floatValue = 0;
    std::string stringValue;
};

// Whole laps of the entry's animation; 0 for an animation without length.
int loopCountOf(const spTrackEntry* entry)
{
    if (!(entry->animationEnd > 0))
        return 0;
    const double laps = std::floor(static_cast<double>(entry->trackTime) / entry->animationEnd);
    if (!(laps > 0))
        return 0;
    return laps >= INT_MAX ? INT_MAX : static_cast<int>(laps);
}

Notice noticeOf(int kind, const spTrackEntry* entry, const spEvent* event)
{
    Notice notice;
    notice.kind = kind;
    if (entry)
    {
        notice.trackIndex = entry->trackIndex;
        if (entry->animation && entry->animation->name)
            notice.animation = entry->animation->name;
        notice.loopCount = loopCountOf(entry);
    }
    if (kind == SP_ANIMATION_EVENT && event)
    {
        notice.hasEvent = true;
        if (event->data && event->data->name)
            notice.eventName = event->data->name;
        notice.intValue = event->intValue;
        notice.floatValue = event->floatValue;
        if (event->stringValue)
            notice.stringValue = event->stringValue;
    }
    return notice;
}

// Builds a notice's table and calls the handler with it, in Lua: a table constructor there costs a
// fraction of the same table made field by field through the C API. Made once per state.
const char kBuilderSource[] =
    "local kinds = {[0] = 'start', 'interrupt', 'end', 'complete', 'dispose', 'event'}\n"
    "return function(f, kind, track, animation, loops, name, intValue, floatValue, stringValue)\n"
    "  if name then\n"
    "    return f({type = kinds[kind] or '', trackIndex = track, animation = animation, loopCount = loops,\n"
    "      eventData = {name = name, intValue = intValue, floatValue = floatValue, stringValue = stringValue}})\n"
    "  end\n"
    "  return f({type = kinds[kind] or '', trackIndex = track, animation = animation, loopCount = loops})\n"
    "end\n";
const char kBuilderKey = 0;

// Pushes the builder and the name of the error handler; false (nothing pushed) when the builder
// cannot be made.
bool pushBuilder(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kBuilderKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        if (luaL_loadbuffer(L, kBuilderSource, sizeof(kBuilderSource) - 1, "skeleton notice") != 0 ||
            lua_pcall(L, 0, 1, 0) != 0 || !lua_isfunction(L, -1))
        {
            log("[LUA ERROR] %s", lua_isstring(L, -1) ? lua_tostring(L, -1) : "skeleton notice builder");
            lua_pop(L, 1);
            return false;
        }
        lua_createtable(L, 2, 0);
        lua_insert(L, -2);
        lua_rawseti(L, -2, 1);
        lua_pushliteral(L, "__G__TRACKBACK__");
        lua_rawseti(L, -2, 2);
        lua_pushlightuserdata(L, const_cast<char*>(&kBuilderKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    lua_remove(L, -3);
    return true;
}

void pushString(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

// Calls the handler with the notice's table, as the host calls handlers (errors through
// "__G__TRACKBACK__", logged, never raised), and leaves the stack as it was: a notice may come in
// the middle of a binding. Returns the handler's first result as the host reads it.
int callWithNotice(lua_State* L, int handler, const Notice& notice)
{
    const int base = lua_gettop(L);
    if (!pushBuilder(L)) // builder, name
        return 0;
    lua_rawget(L, LUA_GLOBALSINDEX); // builder, traceback
    lua_insert(L, base + 1);         // traceback, builder
    toluafix_get_function_by_refid(L, handler);
    if (!lua_isfunction(L, -1))
    {
        log("[LUA ERROR] function refid '%d' does not reference a Lua function", handler);
        lua_settop(L, base);
        return 0;
    }
    lua_pushinteger(L, notice.kind);
    lua_pushinteger(L, notice.trackIndex);
    pushString(L, notice.animation);
    lua_pushinteger(L, notice.loopCount);
    if (notice.hasEvent)
    {
        pushString(L, notice.eventName);
        lua_pushinteger(L, notice.intValue);
        lua_pushnumber(L, notice.floatValue);
        pushString(L, notice.stringValue);
    }
    const int traceback = lua_isfunction(L, base + 1) ? base + 1 : 0;
    int ret = 0;
    if (lua_pcall(L, lua_gettop(L) - base - 2, 1, traceback) != 0)
    {
        if (!traceback)
            log("[LUA ERROR] %s", lua_tostring(L, -1));
    }
    else if (lua_isnumber(L, -1))
        ret = static_cast<int>(lua_tointeger(L, -1));
    else if (lua_isboolean(L, -1))
        ret = lua_toboolean(L, -1);
    lua_settop(L, base);
    return ret;
}

// The stack of the engine running the Lua state that registered a handler, while it still does.
LuaStack* stackFor(lua_State* mainState, const std::shared_ptr<const bool>& alive)
{
    if (!mainState || !alive || !*alive)
        return nullptr;
    LuaEngine* engine = manual::luaEngine();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack && stack->getLuaState() == mainState ? stack : nullptr;
}

const ScriptHandlerMgr::HandlerType kHandlerTypes[] = {
    ScriptHandlerMgr::HandlerType::SKELETON_START,   ScriptHandlerMgr::HandlerType::SKELETON_INTERRUPT,
    ScriptHandlerMgr::HandlerType::SKELETON_END,     ScriptHandlerMgr::HandlerType::SKELETON_COMPLETE,
    ScriptHandlerMgr::HandlerType::SKELETON_DISPOSE, ScriptHandlerMgr::HandlerType::SKELETON_EVENT,
};

bool onMainThread() { return skel::BatchThreadPool::currentThreadKey() == skel::BatchThreadPool::getMainThreadKey(); }

} // namespace

int executeSkeletonEvent(skel::SkeletonAnimation* node, int handler, int kind, spTrackEntry* entry, spEvent* event,
                         lua_State* mainState, const std::shared_ptr<const bool>& alive)
{
    // A node being destroyed hears nothing: its notices are neither sent nor kept.
    if (!node || handler == 0 || kind < 0 || kind > 5 || node->getReferenceCount() == 0)
        return 0;
    Notice notice = noticeOf(kind, entry, event);
    const bool main = onMainThread();
    if (!main || Director::getInstance()->isSkeletonThreadDrawEnabled())
    {
        // Reference counts are the main thread's: on a worker the drawing task's own hold keeps the
        // node until the function it posts after this one has run.
        if (main)
            node->retain();
        Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [node, retained = main, handler, notice = std::move(notice), mainState, alive] {
                LuaStack* stack = stackFor(mainState, alive);
                if (stack && node->isRunning() &&
                    ScriptHandlerMgr::getInstance()->getObjectHandler(static_cast<Ref*>(node),
                                                                      kHandlerTypes[notice.kind]) == handler)
                {
                    callWithNotice(stack->getLuaState(), handler, notice);
                }
                if (retained)
                    node->release();
            });
        return 0;
    }
    LuaStack* stack = stackFor(mainState, alive);
    if (!stack)
        return 0;
    return callWithNotice(stack->getLuaState(), handler, notice);
}

} // namespace tessera
