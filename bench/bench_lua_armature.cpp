// bench_lua_armature: armature frame events delivered to a Lua handler.
//
// 1,000 frame events queued on an animation whose frame handler a script set
// (setFrameEventCallFunc: a wrapper under handler type 35, the script host's
// event dispatch) and delivered by one ArmatureAnimation::update, against
// 1,000 LuaStack::executeFunctionByHandler calls of the same function with the
// same four values (the bone, the event name, two frame indexes) pushed by
// hand; same run, interleaved batches. Target ratio <= 1.5.

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <lua.hpp>

#include "core/AutoreleasePool.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/Bone.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/tolua_fix.h"

using namespace tessera;

namespace {

constexpr int kEvents = 1000;

} // namespace

int main()
{
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();

    studio::Bone* bone = studio::Bone::create("foot");
    studio::ArmatureAnimation* animation = studio::ArmatureAnimation::create(nullptr);
    bone->retain();
    animation->retain();

    // The same function for both roads.
    stack->executeString("sum = 0 function onFrame(bone, name, origin, current) sum = sum + origin end");
    stack->pushObject(animation, "ccs.ArmatureAnimation");
    lua_setglobal(L, "animation");
    stack->executeString("animation:setFrameEventCallFunc(onFrame)");
    lua_getglobal(L, "onFrame");
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_settop(L, 0);
    PoolManager::getInstance()->getCurrentPool()->clear();

    const std::vector<double> t = bestTimes({
                                                [&] {
                                                    for (int i = 0; i < kEvents; ++i)
                                                        animation->frameEvent(bone, "step", 10, i);
                                                    animation->update(0);
                                                    PoolManager::getInstance()->getCurrentPool()->clear();
                                                },
                                                [&] {
                                                    for (int i = 0; i < kEvents; ++i)
                                                    {
                                                        stack->pushObject(bone, "ccs.Bone");
                                                        stack->pushString("step");
                                                        stack->pushInt(10);
                                                        stack->pushInt(i);
                                                        stack->executeFunctionByHandler(handler, 4);
                                                        stack->clean();
                                                    }
                                                },
                                            },
                                            40);
    lua_getglobal(L, "sum");
    const double sum = lua_tonumber(L, -1);
    lua_settop(L, 0);
    std::printf("bench_lua_armature\n");
    std::printf("  %d frame events by one update  %9.1f us   %d executeFunctionByHandler %9.1f us   ratio %.2f%s\n",
                kEvents, t[0] * 1e6, kEvents, t[1] * 1e6, t[0] / t[1], t[0] / t[1] <= 1.5 ? "" : "  (over 1.5)");
    std::printf("  (handler sum %.0f)\n", sum);

    stack->removeScriptHandler(handler);
    animation->release();
    bone->release();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    return 0;
}
