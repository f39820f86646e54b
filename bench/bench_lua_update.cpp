// bench_lua_update: one scheduler frame of 1,000 running nodes whose per-frame
// update is a Lua function (scheduleUpdateWithPriorityLua: the node's update
// sends a schedule event, the Lua engine pushes the delta time and calls the
// function by its handler id), against one frame of 1,000 nodes whose native
// `update` override does the same work (adds the delta time to a total).
// Prints both frame times, the cost per node and the ratio. The Lua figure is
// measured with the error handler "__G__TRACKBACK__" set, as in a game.
// Beside them, the script part's floor: the same 1,000 functions called by a
// bare loop of lua_pcall (each pushed from a registry reference, the delta time
// pushed, the result read); target: the engine's frame <= 1.5 x that floor plus
// the native frame (the scheduler's own walk).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <lua.hpp>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "core/ScriptSupport.h"
#include "scene/Node.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"

using namespace tessera;

namespace {

constexpr int kNodes = 1000;

// The native counterpart of the Lua function: the same sum in an override.
class SummingNode : public Node
{
public:
    static SummingNode* create() { return createWith(new SummingNode()); }
    void update(float delta) override { total += delta; }
    static inline double total = 0;
};

// Best seconds per call of each function, in interleaved rounds of ~20 ms so
// that load from elsewhere on the shared machine hits both alike.
std::vector<double> timePerCall(const std::vector<std::function<void()>>& fns, int rounds = 30)
{
    using clock = std::chrono::steady_clock;
    std::vector<int> perBatch(fns.size(), 1);
    for (size_t f = 0; f < fns.size(); ++f)
    {
        for (;;)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < perBatch[f]; ++i)
                fns[f]();
            if (std::chrono::duration<double>(clock::now() - t0).count() > 0.02)
                break;
            perBatch[f] *= 2;
        }
    }
    std::vector<double> best(fns.size(), 1e30);
    for (int round = 0; round < rounds; ++round)
        for (size_t f = 0; f < fns.size(); ++f)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < perBatch[f]; ++i)
                fns[f]();
            best[f] = std::min(best[f], std::chrono::duration<double>(clock::now() - t0).count() / perBatch[f]);
        }
    return best;
}

// A running parent holding kNodes children made by make().
Node* runningRoot(const std::function<Node*()>& make)
{
    Node* root = Node::create();
    root->retain();
    root->onEnter();
    for (int i = 0; i < kNodes; ++i)
        root->addChild(make());
    return root;
}

} // namespace

int main()
{
    LuaEngine* engine = LuaEngine::getInstance();
    if (!engine)
        return 1;
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    Scheduler* scheduler = Director::getInstance()->getScheduler();

    stack->executeString("function __G__TRACKBACK__(msg) print(msg) return msg end");

    // Lua: each child gets `function(dt) total = total + dt end` at priority 0.
    Node* luaRoot = runningRoot([] { return Node::create(); });
    object_to_luaval<Node>(L, "cc.Node", luaRoot);
    lua_setglobal(L, "root");
    stack->executeString("total = 0\n"
                         "for _, child in ipairs(root:getChildren()) do\n"
                         "    child:scheduleUpdateWithPriorityLua(function(dt) total = total + dt end, 0)\n"
                         "end\n");

    // The floor: the same functions, called with the error handler by a bare loop.
    std::vector<int> refs;
    for (Node* child : luaRoot->getChildren())
    {
        const int handler = child->getScriptUpdateHandler();
        lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
        lua_rawgeti(L, -1, handler);
        refs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
        lua_pop(L, 1);
    }
    const float dt = 1.0f / 60;
    const std::vector<double> both = timePerCall({[&] { scheduler->update(dt); },
                                                  [&] {
                                                      for (int ref : refs)
                                                      {
                                                          lua_getglobal(L, "__G__TRACKBACK__");
                                                          lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
                                                          lua_pushnumber(L, dt);
                                                          lua_pcall(L, 1, 1, -3);
                                                          lua_pop(L, 2);
                                                      }
                                                  }});
    const double luaFrame = both[0];
    const double bareFrame = both[1];
    for (int ref : refs)
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    lua_getglobal(L, "total");
    const double luaTotal = lua_tonumber(L, -1);
    lua_pop(L, 1);

    // Native: the same number of running nodes with an update override.
    luaRoot->onExit();
    luaRoot->removeAllChildren();
    Node* nativeRoot = runningRoot([] {
        Node* node = SummingNode::create();
        node->scheduleUpdate();
        return node;
    });
    const double nativeFrame = timePerCall({[&] { scheduler->update(dt); }})[0];

    std::printf("bench_lua_update (%d nodes, one scheduler frame)\n", kNodes);
    std::printf("  Lua update handlers   %9.1f us per frame  %7.1f ns per node\n", luaFrame * 1e6,
                luaFrame * 1e9 / kNodes);
    std::printf("  native update calls   %9.1f us per frame  %7.1f ns per node\n", nativeFrame * 1e6,
                nativeFrame * 1e9 / kNodes);
    std::printf("  ratio Lua / native    %9.1f\n", luaFrame / nativeFrame);
    std::printf("  bare lua_pcall loop   %9.1f us per frame  %7.1f ns per call\n", bareFrame * 1e6,
                bareFrame * 1e9 / kNodes);
    const double scriptPart = luaFrame - nativeFrame;
    std::printf("  Lua frame less the native one, per call %7.1f ns: ratio to the bare call %.2f (target <= 1.5: %s)\n",
                scriptPart * 1e9 / kNodes, scriptPart / bareFrame, scriptPart / bareFrame <= 1.5 ? "met" : "NOT met");
    if (luaTotal <= 0 || SummingNode::total <= 0)
        std::printf("  (no update ran: %g %g)\n", luaTotal, SummingNode::total);

    nativeRoot->onExit();
    nativeRoot->release();
    luaRoot->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    return 0;
}
