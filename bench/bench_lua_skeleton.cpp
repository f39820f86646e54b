// bench_lua_skeleton: skeleton event notices delivered to a Lua handler.
//
// 1,000 event notices of a playing entry raised on a script-made node
// (sp.SkeletonAnimation:create) whose event handler a script registered
// (registerSkeletonEventHandler: the node's listener builds the notice's
// table, with its eventData, and calls the function), against 1,000
// LuaStack::executeFunctionByHandler calls of the same function with a
// prebuilt table of the same shape; same run, interleaved batches. Drawing is
// synchronous, so notices are delivered at once. Target ratio <= 1.5.

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "editor-support/skeleton/SkeletonMemory.h"
#include "editor-support/skeleton/SkeletonRuntime.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"
#include "scripting/bindings/manual/LuaSkeletonAnimation.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/tolua_fix.h"

using namespace tessera;

namespace {

// Notices per batch on each road; the printed microseconds are for a whole batch of this many, not
// for one notice.
constexpr int kNotices = 1000;

} // namespace

int main()
{
    // The final 0 keeps any EGL_PLATFORM already set in the environment, so this only chooses
    // surfaceless when nothing else was asked for.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_lua_skeleton", Rect(0, 0, 1, 1));
    if (!view)
    {
        std::fprintf(stderr, "bench_lua_skeleton: no GL view\n");
        return 1;
    }
    // An extra reference keeps the view alive across the autorelease pool clears made during setup
    // and teardown.
    view->retain();
    Director::getInstance()->setOpenGLView(view);

    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();

    // The fixture paths become the globals skeletonFile and atlasFile before the chunk that reads
    // them runs.
    const std::string fixtures = std::string(TESSERA_SOURCE_DIR) + "/tests/fixtures/skeleton/";
    lua_pushstring(L, (fixtures + "pulse.json").c_str());
    lua_setglobal(L, "skeletonFile");
    lua_pushstring(L, (fixtures + "pulse.atlas").c_str());
    lua_setglobal(L, "atlasFile");
    // The same function for both roads.
    stack->executeString("sum = 0\n"
                         "function onNotice(notice) sum = sum + notice.eventData.intValue + notice.loopCount end\n"
                         "node = sp.SkeletonAnimation:create(skeletonFile, atlasFile)\n"
                         "node:retain()\n"
                         "node:registerSkeletonEventHandler(onNotice, 5)\n"
                         "node:setAnimation(0, 'beat', true)\n"
                         "shaped = {type = 'event', trackIndex = 0, animation = 'beat', loopCount = 0,\n"
                         "    eventData = {name = 'tick', intValue = 7, floatValue = 0.25, stringValue = 'first'}}\n");
    lua_getglobal(L, "node");
    // tolua_tousertype yields the C++ node behind the script's node global, or null if it is
    // missing, which the check below catches.
    auto* node = static_cast<LuaSkeletonAnimation*>(tolua_tousertype(L, -1, nullptr));
    lua_getglobal(L, "onNotice");
    // The integer handle from toluafix_ref_function is what executeFunctionByHandler and
    // removeScriptHandler take.
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_getglobal(L, "shaped");
    // luaL_ref pops shaped into the registry, so every direct call pushes the same prebuilt table
    // instead of building one.
    const int shaped = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, 0);
    // The script's setAnimation(0, 'beat', true) makes track 0 current; a null entry or no "tick"
    // event means the fixture did not load, and the run exits with 1.
    spTrackEntry* entry = node ? node->getCurrent(0) : nullptr;
    spEventData* data = node ? spSkeletonData_findEvent(node->getSkeleton()->data, "tick") : nullptr;
    if (!entry || !data)
    {
        std::fprintf(stderr, "bench_lua_skeleton: the skeleton does not load\n");
        return 1;
    }
    // The event carries the values of shaped.eventData (7, 0.25, "first") so both roads give the
    // handler equal numbers.
    spEvent* event = spEvent_create(data, 0.5f);
    event->intValue = 7;
    event->floatValue = 0.25f;
    // sizeof("first") counts the terminator, so six bytes are allocated and copied.
    event->stringValue = static_cast<char*>(_spMalloc(sizeof("first"), __FILE__, __LINE__));
    std::copy_n("first", sizeof("first"), event->stringValue);
    // Setup leaves autoreleased objects behind; clearing them now keeps their release out of the
    // timed batches.
    PoolManager::getInstance()->getCurrentPool()->clear();

    // t holds one time per lambda in this order, in seconds as the 1e6 scaling below shows: t[0]
    // for notices, t[1] for direct calls.
    const std::vector<double> t = bestTimes({
                                                [&] {
                                                    for (int i = 0; i < kNotices; ++i)
                                                        node->onAnimationStateEvent(entry, SP_ANIMATION_EVENT, event);
                                                },
                                                [&] {
                                                    for (int i = 0; i < kNotices; ++i)
                                                    {
                                                        lua_rawgeti(L, LUA_REGISTRYINDEX, shaped);
                                                        // The 1 is the argument count: only the table pushed
                                                        // just above is passed.
                                                        stack->executeFunctionByHandler(handler, 1);
                                                    }
                                                },
                                            },
                                            40);
    // Each call adds intValue plus loopCount to sum, so a nonzero total shows the handler ran on
    // both roads.
    lua_getglobal(L, "sum");
    const double sum = lua_tonumber(L, -1);
    lua_settop(L, 0);
    std::printf("bench_lua_skeleton\n");
    std::printf("  %d event notices to a handler  %9.1f us   %d executeFunctionByHandler %9.1f us   ratio %.2f%s\n",
                kNotices, t[0] * 1e6, kNotices, t[1] * 1e6, t[0] / t[1], t[0] / t[1] <= 1.5 ? "" : "  (over 1.5)");
    std::printf("  (handler sum %.0f)\n", sum);

    // The event is freed and the registry references dropped before the script releases the node
    // and the pool is emptied, then the engine is removed last.
    spEvent_dispose(event);
    luaL_unref(L, LUA_REGISTRYINDEX, shaped);
    stack->removeScriptHandler(handler);
    stack->executeString("node:release() node = nil");
    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    return 0;
}
