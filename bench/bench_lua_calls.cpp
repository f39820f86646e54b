// bench_lua_calls: the cost of the script host's calls against bare LuaJIT.
//
// 1. LuaStack::executeFunctionByHandler with one number argument against a bare
//    lua_pcall of the same function (pushed from a registry reference); target
//    ratio <= 1.5.
// 2. require of 200 modules through the engine's loader (FileUtils lookups along
//    ";framework/?.lua;src/?.lua") against LuaJIT's own file searcher over the
//    same three folders; target ratio <= 2. Each round forgets the 200 modules
//    (and, for the cold figure, FileUtils's path cache) and requires them again.
// 3. Pushing the same engine object again and again: toluafix_pushusertype_ccobject
//    (what the bindings call: type lookup in g_luaType, identity records, root
//    table) and LuaStack::pushObject (the same under a protected call) against
//    tolua_pushusertype alone; target ratio <= 2 for the first.
// 4. A generated member binding called from a Lua loop: node:setPosition(x, y)
//    10^7 times, less an empty loop of the same length, with the JIT on and off;
//    then the same over 1,000 nodes in turn (JIT on), where the method look-up
//    and the receiver check stay in the loop as in a frame of moved sprites.
//    Reference: a peer Lua engine's Transform:translate costs 23 ns on this
//    machine; target <= 23 ns. For a comparison at the same moment (the machine
//    is shared), the loop also calls a C function shaped like that peer's: a
//    tagged proxy checked against a type bit set, two luaL_checknumber, the
//    translation, the receiver returned.
// 5. Actions made and run from a script frame: per frame, the last frame's
//    actions dropped, then for each of 1,000 nodes a Sequence of two MoveBy made
//    (MoveBy:create twice, Sequence:new, initWithTwoActions) and added to an
//    action manager, the manager stepped once and the frame ended (autorelease
//    pool cleared); against the same frame written in C++.
//    `bench_lua_calls --actions N` runs only this case, N times in one process,
//    and prints after each run what the host keeps (identity records, rooted
//    userdata), the Lua state's memory and the process's resident size.
// 6. register_all_tessera into a fresh state (it runs again for every state the
//    host makes, so after every hot update): luaL_newstate, luaL_openlibs,
//    toluafix_open, the registration and lua_close, against the same state with
//    luaL_openlibs alone.
// 7. The ui module's opener (register_ui_module) into a fresh state that holds the
//    "cc" classes, per class it registers, against register_all_tessera's own cost
//    per class into a fresh state, in the same run (only the registrations timed,
//    best of 40); target ratio <= 1.2 (paid at every restart).
// 8. cc.CSLoader:createNode of a binary scene file of 1,000 plain nodes below its
//    root with a script function called for every node (each pushed under its own
//    class), against the same call without a function; the tree is dropped after
//    each load. Target ratio <= 1.5. `bench_lua_calls --csloader` runs only this case
//    (`--handlers` only case 1, `--setters` only case 4).
// 9. The same as 7 for the studio module's opener (register_studio_module: the "ccs"
//    classes and their hand-written patches); target ratio <= 1.2.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "BenchSupport.h"
#include "core/AutoreleasePool.h"
#include "editor-support/studio/FlatBuffersSerialize.h"
#include "effects/ActionManager.h"
#include "effects/ActionSequence.h"
#include "effects/ActionTransform.h"
#include "scene/Node.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "scripting/bindings/LuaGeneratedModules.h"
#include "scripting/bindings/manual/LuaModules.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/tolua_fix.h"

using namespace tessera;

namespace {

// Best time per call in seconds of each function, timed in interleaved batches
// of about 10 ms so that load from elsewhere on the machine hits all alike.
std::vector<double> timePerCall(const std::vector<std::function<void()>>& fns, int rounds = 25)
{
    using clock = std::chrono::steady_clock;
    std::vector<int> perBatch(fns.size(), 1);
    for (size_t f = 0; f < fns.size(); ++f)
    {
        fns[f]();
        for (;;)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < perBatch[f]; ++i)
                fns[f]();
            if (std::chrono::duration<double>(clock::now() - t0).count() > 0.01 || perBatch[f] > (1 << 22))
                break;
            perBatch[f] *= 2;
        }
    }
    std::vector<double> best(fns.size(), 1e30);
    for (int round = 0; round < rounds; ++round)
    {
        for (size_t f = 0; f < fns.size(); ++f)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < perBatch[f]; ++i)
                fns[f]();
            best[f] = std::min(best[f], std::chrono::duration<double>(clock::now() - t0).count() / perBatch[f]);
        }
    }
    return best;
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void handlerCalls(LuaStack* stack, bool withTraceback)
{
    lua_State* L = stack->getLuaState();
    if (withTraceback)
        stack->executeString("function __G__TRACKBACK__(msg) print(msg) end");
    else
        stack->executeString("__G__TRACKBACK__ = nil");
    luaL_dostring(L, "local n = 0 return function(x) n = n + x return n end");
    const int handler = toluafix_ref_function(L, -1, 0);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, 0);

    double sink = 0;
    const std::vector<double> t = timePerCall({
        [&] {
            stack->pushFloat(1.0f);
            sink += stack->executeFunctionByHandler(handler, 1);
        },
        [&] {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_pushnumber(L, 1.0);
            lua_pcall(L, 1, 1, 0);
            sink += lua_tonumber(L, -1);
            lua_pop(L, 1);
        },
    });
    std::printf("  %-34s %8.1f ns   bare lua_pcall %8.1f ns   ratio %.2f%s\n",
                withTraceback ? "executeFunctionByHandler (handler)" : "executeFunctionByHandler (none)", t[0] * 1e9,
                t[1] * 1e9, t[0] / t[1], t[0] / t[1] <= 1.5 ? "" : "  (over 1.5)");
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    stack->removeScriptHandler(handler);
    if (sink == 0.5)
        std::printf("unreachable\n");
}

// An engine class with a registered Lua type.
class BenchSprite : public Ref
{};

void objectPushes(LuaStack* stack)
{
    lua_State* L = stack->getLuaState();
    tolua_open(L);
    tolua_usertype(L, "cc.Ref");
    tolua_usertype(L, "cc.Sprite");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    tolua_cclass(L, "Ref", "cc.Ref", "", nullptr);
    tolua_cclass(L, "Sprite", "cc.Sprite", "cc.Ref", nullptr);
    tolua_endmodule(L);
    tolua_endmodule(L);
    g_luaType[typeid(BenchSprite).name()] = "cc.Sprite";

    auto* object = new BenchSprite();
    auto* plain = new BenchSprite(); // never seen by the identity tables
    // Its userdata is kept alive, as the root table keeps the other's: both
    // pushes find an existing userdata.
    tolua_pushusertype(L, plain, "cc.Sprite");
    const int plainRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, 0);
    const std::vector<double> t = timePerCall({
        [&] {
            toluafix_pushusertype_ccobject(L, static_cast<int>(object->_objectID), &object->_luaID, object, "cc.Ref");
            lua_settop(L, 0);
        },
        [&] {
            stack->pushObject(object, "cc.Ref");
            lua_settop(L, 0);
        },
        [&] {
            tolua_pushusertype(L, plain, "cc.Sprite");
            lua_settop(L, 0);
        },
    });
    std::printf("  toluafix_pushusertype_ccobject     %8.1f ns   tolua_pushusertype %8.1f ns   ratio %.2f%s\n",
                t[0] * 1e9, t[2] * 1e9, t[0] / t[2], t[0] / t[2] <= 2.0 ? "" : "  (over 2)");
    std::printf("  LuaStack::pushObject (protected)   %8.1f ns   ratio %.2f\n", t[1] * 1e9, t[1] / t[2]);
    luaL_unref(L, LUA_REGISTRYINDEX, plainRef);
    stack->removeScriptObjectByObject(object);
    delete object;
    delete plain;
}

// The peer engine's shape of a bound call: a proxy {type, object} whose type
// answers "is a" by bit set, numbers through luaL_checknumber, self returned.
struct PeerType
{
    uint64_t bits;
    bool isa(const PeerType& other) const { return (bits & other.bits) == other.bits; }
};
const PeerType kPeerObject{1};
const PeerType kPeerTransform{1 | 2};
struct PeerTransform
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    void translate(float x, float y)
    {
        m[12] += x * m[0] + y * m[4];
        m[13] += x * m[1] + y * m[5];
    }
};
struct PeerProxy
{
    const PeerType* type;
    PeerTransform* object;
};

int peerTranslate(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return luaL_typerror(L, 1, "Transform");
    auto* proxy = static_cast<PeerProxy*>(lua_touserdata(L, 1));
    if (!proxy->type || !proxy->type->isa(kPeerTransform) || !proxy->object)
        return luaL_typerror(L, 1, "Transform");
    const float x = static_cast<float>(luaL_checknumber(L, 2));
    const float y = static_cast<float>(luaL_checknumber(L, 3));
    proxy->object->translate(x, y);
    lua_pushvalue(L, 1);
    return 1;
}

// Best seconds per iteration of a Lua loop function called with (object, n),
// less the best of an empty loop of the same length.
double loopCost(lua_State* L, int loopRef, int emptyRef, int objectRef, int n)
{
    auto best = [&](int ref, bool withObject) {
        double result = 1e30;
        for (int round = 0; round < 7; ++round)
        {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            if (withObject)
                lua_rawgeti(L, LUA_REGISTRYINDEX, objectRef);
            else
                lua_pushnil(L);
            lua_pushinteger(L, n);
            const auto t0 = std::chrono::steady_clock::now();
            if (lua_pcall(L, 2, 0, 0) != 0)
            {
                std::printf("bench_lua_calls: %s\n", lua_tostring(L, -1));
                std::exit(1);
            }
            result = std::min(result, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return result;
    };
    return (best(loopRef, true) - best(emptyRef, false)) / n;
}

void boundCalls(LuaStack* stack)
{
    lua_State* L = stack->getLuaState();
    constexpr int kCalls = 10000000;

    Node* node = Node::create();
    node->retain();
    object_to_luaval(L, "cc.Node", node);
    const int nodeRef = luaL_ref(L, LUA_REGISTRYINDEX);

    PeerTransform transform;
    auto* proxy = static_cast<PeerProxy*>(lua_newuserdata(L, sizeof(PeerProxy)));
    proxy->type = &kPeerTransform;
    proxy->object = &transform;
    lua_createtable(L, 0, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, peerTranslate);
    lua_setfield(L, -2, "translate");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    const int proxyRef = luaL_ref(L, LUA_REGISTRYINDEX);

    auto chunk = [&](const char* code) {
        if (luaL_loadstring(L, code) != 0)
        {
            std::printf("bench_lua_calls: %s\n", lua_tostring(L, -1));
            std::exit(1);
        }
        return luaL_ref(L, LUA_REGISTRYINDEX);
    };
    const int bound = chunk("local node, n = ... for i = 1, n do node:setPosition(i, 2) end");
    const int peer = chunk("local t, n = ... for i = 1, n do t:translate(i, 2) end");
    const int empty = chunk("local _, n = ... local x = 0 for i = 1, n do x = x + i end return x");

    for (const bool jit : {true, false})
    {
        stack->executeString(jit ? "jit.on()" : "jit.off()");
        const double boundNs = loopCost(L, bound, empty, nodeRef, kCalls) * 1e9;
        const double peerNs = loopCost(L, peer, empty, proxyRef, kCalls) * 1e9;
        std::printf("  node:setPosition(x, y), JIT %-3s     %8.1f ns   peer-shaped call %8.1f ns   ratio %.2f   "
                    "reference 23 ns: %s\n",
                    jit ? "on" : "off", boundNs, peerNs, boundNs / peerNs, boundNs <= 23.0 ? "within" : "over");
    }
    stack->executeString("jit.on()");
    if (node->getPositionX() != static_cast<float>(kCalls) || transform.m[12] == 0.0f)
        std::printf("bench_lua_calls: the loops did not run\n");

    // The same call over 1,000 nodes in turn, as a frame moves its sprites: with one receiver
    // LuaJIT takes the method look-up and the receiver's box check out of the loop.
    constexpr int kNodes = 1000;
    std::vector<Node*> nodes;
    lua_createtable(L, kNodes, 0);
    for (int i = 0; i < kNodes; ++i)
    {
        nodes.push_back(Node::create());
        nodes.back()->retain();
        object_to_luaval(L, "cc.Node", nodes.back());
        lua_rawseti(L, -2, i + 1);
    }
    const int nodesRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const int many = chunk("local nodes, n = ... for r = 1, n / #nodes do for i = 1, #nodes do "
                           "nodes[i]:setPosition(i, r) end end");
    const int emptyMany = chunk("local _, n = ... local x = 0 for r = 1, n / 1000 do for i = 1, 1000 do "
                                "x = x + i end end return x");
    std::printf("  node:setPosition(x, y) over 1,000 nodes in turn, JIT on %8.1f ns\n",
                loopCost(L, many, emptyMany, nodesRef, kCalls) * 1e9);
    if (nodes.back()->getPositionY() != static_cast<float>(kCalls / kNodes))
        std::printf("bench_lua_calls: the loop over the nodes did not run\n");

    for (int ref : {bound, peer, empty, nodeRef, proxyRef, many, emptyMany, nodesRef})
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    node->release();
    for (Node* each : nodes)
        each->release();
}

void actionFrames(LuaStack* stack)
{
    constexpr int kNodes = 1000;
    lua_State* L = stack->getLuaState();
    PoolManager::getInstance()->getCurrentPool()->clear();

    // Each side runs its own manager over its own nodes.
    ActionManager* managers[2] = {new ActionManager(), new ActionManager()};
    std::vector<Node*> nodes[2];
    lua_createtable(L, kNodes, 0);
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < kNodes; ++i)
        {
            Node* node = Node::create();
            node->retain();
            nodes[side].push_back(node);
            if (side == 0)
            {
                object_to_luaval(L, "cc.Node", node);
                lua_rawseti(L, -2, i + 1);
            }
        }
    }
    const int nodesRef = luaL_ref(L, LUA_REGISTRYINDEX);
    object_to_luaval(L, "cc.ActionManager", managers[0]);
    const int managerRef = luaL_ref(L, LUA_REGISTRYINDEX);
    if (luaL_loadstring(L, "local manager, nodes = ... "
                           "local right, left = {x = 1, y = 0}, {x = -1, y = 0} "
                           "manager:removeAllActions() "
                           "for i = 1, #nodes do "
                           "  local sequence = cc.Sequence:new() "
                           "  sequence:initWithTwoActions(cc.MoveBy:create(0.5, right), cc.MoveBy:create(0.5, left)) "
                           "  manager:addAction(sequence, nodes[i], false) "
                           "end "
                           "manager:update(1 / 60)") != 0)
    {
        std::printf("bench_lua_calls: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
    const int frameRef = luaL_ref(L, LUA_REGISTRYINDEX);

    const std::vector<double> t =
        timePerCall({
                        [&] {
                            lua_rawgeti(L, LUA_REGISTRYINDEX, frameRef);
                            lua_rawgeti(L, LUA_REGISTRYINDEX, managerRef);
                            lua_rawgeti(L, LUA_REGISTRYINDEX, nodesRef);
                            if (lua_pcall(L, 2, 0, 0) != 0)
                            {
                                std::printf("bench_lua_calls: %s\n", lua_tostring(L, -1));
                                std::exit(1);
                            }
                            PoolManager::getInstance()->getCurrentPool()->clear();
                        },
                        [&] {
                            ActionManager* manager = managers[1];
                            manager->removeAllActions();
                            for (Node* node : nodes[1])
                            {
                                auto* sequence = Sequence::createWithTwoActions(MoveBy::create(0.5f, Vec3(1, 0, 0)),
                                                                                MoveBy::create(0.5f, Vec3(-1, 0, 0)));
                                manager->addAction(sequence, node, false);
                            }
                            manager->update(1.0f / 60);
                            PoolManager::getInstance()->getCurrentPool()->clear();
                        },
                    },
                    10);
    std::printf("  1,000 MoveBy+Sequence frame, Lua   %8.3f ms   C++ %8.3f ms   ratio %.2f\n", t[0] * 1e3, t[1] * 1e3,
                t[0] / t[1]);
    if (managers[0]->getNumberOfRunningActions() != kNodes || managers[1]->getNumberOfRunningActions() != kNodes)
        std::printf("bench_lua_calls: the two frames did not do the same\n");

    for (int ref : {frameRef, managerRef, nodesRef})
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    for (int side = 0; side < 2; ++side)
    {
        managers[side]->removeAllActions();
        managers[side]->release();
        for (Node* node : nodes[side])
            node->release();
    }
}

// Entries of the registry table under name.
int registryEntries(lua_State* L, const char* name)
{
    lua_getfield(L, LUA_REGISTRYINDEX, name);
    int n = 0;
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0)
        {
            ++n;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return n;
}

long residentKB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

void printBookkeeping(LuaStack* stack)
{
    lua_State* L = stack->getLuaState();
    lua_gc(L, LUA_GCCOLLECT, 0);
    std::printf("    kept: %d identity records, %d rooted userdata; Lua %d KB, resident %ld KB\n",
                registryEntries(L, TOLUA_REFID_PTR_MAPPING), registryEntries(L, "tolua_value_root"),
                lua_gc(L, LUA_GCCOUNT, 0), residentKB());
}

// Requires m000 .. m199 after forgetting them; the modules sit in src/.
const char* const kRequireAll = "for i = 0, 199 do local name = string.format('m%03d', i) "
                                "package.loaded[name] = nil require(name) end";

void requires(LuaStack* stack, const std::string& root)
{
    lua_State* L = stack->getLuaState();
    FileUtils* fu = FileUtils::getInstance();
    fu->setPopupNotify(false);

    // A second plain state with LuaJIT's own searchers over the same folders.
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    const std::string path = root + "?.lua;" + root + "framework/?.lua;" + root + "src/?.lua";
    lua_getglobal(plain, "package");
    lua_pushstring(plain, path.c_str());
    lua_setfield(plain, -2, "path");
    lua_pop(plain, 1);
    luaL_loadstring(plain, kRequireAll);
    const int plainRef = luaL_ref(plain, LUA_REGISTRYINDEX);

    stack->addSearchPath("framework");
    stack->addSearchPath("src");
    luaL_loadstring(L, kRequireAll);
    const int engineRef = luaL_ref(L, LUA_REGISTRYINDEX);

    auto run = [](lua_State* state, int ref) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, ref);
        if (lua_pcall(state, 0, 0, 0) != 0)
        {
            std::printf("bench_lua_calls: %s\n", lua_tostring(state, -1));
            std::exit(1);
        }
    };
    const std::vector<double> t = timePerCall({
                                                  [&] { run(L, engineRef); },
                                                  [&] {
                                                      fu->purgeCachedEntries();
                                                      run(L, engineRef);
                                                  },
                                                  [&] { run(plain, plainRef); },
                                              },
                                              10);
    std::printf("  require x200 through the loader    %8.1f us (path cache warm), %8.1f us (cache purged)\n",
                t[0] * 1e6, t[1] * 1e6);
    std::printf("  require x200, LuaJIT file searcher %8.1f us\n", t[2] * 1e6);
    std::printf("  ratio %.2f warm, %.2f purged%s\n", t[0] / t[2], t[1] / t[2],
                t[1] / t[2] <= 2.0 ? "" : "  (purged over 2)");
    lua_close(plain);
}

// The classes a module table ("cc", "ccui") holds after registration.
int registeredClasses(lua_State* L, const char* table = "cc")
{
    int classes = 0;
    lua_getglobal(L, table);
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        while (lua_next(L, -2))
        {
            if (lua_istable(L, -1))
                ++classes;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return classes;
}

void registration()
{
    int classes = 0;
    const std::vector<double> t = timePerCall({
                                                  [&] {
                                                      lua_State* L = luaL_newstate();
                                                      luaL_openlibs(L);
                                                      toluafix_open(L);
                                                      register_all_tessera(L);
                                                      classes = registeredClasses(L);
                                                      lua_close(L);
                                                  },
                                                  [] {
                                                      lua_State* L = luaL_newstate();
                                                      luaL_openlibs(L);
                                                      lua_close(L);
                                                  },
                                              },
                                              10);
    std::printf("  fresh state + register_all_tessera %8.1f us (%d classes)   luaL_openlibs alone %8.1f us   "
                "ratio %.1f\n",
                t[0] * 1e6, classes, t[1] * 1e6, t[0] / t[1]);
}

// Best seconds of `timed` over fresh states that `prepare` made (untimed).
double bestRegistration(const std::function<void(lua_State*)>& prepare, const std::function<void(lua_State*)>& timed,
                        int* classes, const char* table)
{
    double best = 1e30;
    for (int round = 0; round < 40; ++round)
    {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        toluafix_open(L);
        prepare(L);
        const auto t0 = std::chrono::steady_clock::now();
        timed(L);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        *classes = registeredClasses(L, table);
        lua_close(L);
    }
    return best;
}

// A module opener into a fresh state that holds the core classes (its bases), per class it
// registers, against the core registration per class into a state that holds nothing yet. Only
// the registrations are timed.
void moduleRegistration(const char* name, void (*open)(lua_State*), const char* table)
{
    int ccClasses = 0;
    int classes = 0;
    const double module = bestRegistration([](lua_State* L) { register_all_tessera(L); }, open, &classes, table);
    const double cc =
        bestRegistration([](lua_State*) {}, [](lua_State* L) { register_all_tessera(L); }, &ccClasses, "cc");
    const double perClass = module / std::max(classes, 1);
    const double ccPerClass = cc / std::max(ccClasses, 1);
    std::printf("  %-27s per class %8.2f us (%d classes)   register_all_tessera per class %8.2f us "
                "(%d)   ratio %.2f%s\n",
                name, perClass * 1e6, classes, ccPerClass * 1e6, ccClasses, perClass / ccPerClass,
                perClass / ccPerClass <= 1.2 ? "" : "  (over 1.2)");
}

// A scene document of 10 groups of 99 plain nodes: 1,000 nodes below the root.
std::string sceneDocument()
{
    std::string groups;
    int tag = 0;
    for (int g = 0; g < 10; ++g)
    {
        std::string children;
        for (int i = 0; i < 99; ++i, ++tag)
            children += "<AbstractNodeData Name=\"n" + std::to_string(tag) + "\" Tag=\"" + std::to_string(tag) +
                        "\" ctype=\"SingleNodeObjectData\"><Size X=\"4\" Y=\"4\" /><Position X=\"" + std::to_string(i) +
                        "\" Y=\"" + std::to_string(g) + "\" /></AbstractNodeData>";
        groups += "<AbstractNodeData Name=\"group" + std::to_string(g) +
                  "\" ctype=\"SingleNodeObjectData\"><Children>" + children + "</Children></AbstractNodeData>";
    }
    return "<GameFile><PropertyGroup Name=\"bench\" Type=\"Scene\" Version=\"3.10.0.0\" /><Content "
           "ctype=\"GameProjectContent\"><Content>"
           "<ObjectData Name=\"root\" ctype=\"GameNodeObjectData\"><Size X=\"960\" Y=\"640\" /><Children>" +
           groups + "</Children></ObjectData></Content></Content></GameFile>";
}

void csloaderCallbacks(const std::string& root)
{
    writeFile(root + "nodes.csd", sceneDocument());
    auto* serializer = studio::FlatBuffersSerialize::getInstance();
    flatbuffers::FlatBufferBuilder* builder = serializer->createFlatBuffersWithXMLFile(root + "nodes.csd");
    if (!builder)
    {
        std::printf("  createNode: the scene document did not convert\n");
        return;
    }
    writeFile(root + "nodes.csb",
              std::string(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize()));
    serializer->deleteFlatBufferBuilder(builder);

    // The host's engine, so that each root takes its function along when it goes.
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    stack->executeString(
        ("file = '" + root +
         "nodes.csb'\n"
         "seen = 0\n"
         "function withFunction() return cc.CSLoader:createNode(file, function(node) seen = seen + 1 end) end\n"
         "function without() return cc.CSLoader:createNode(file) end")
            .c_str());
    auto run = [&](const char* name) {
        lua_getglobal(L, name);
        lua_call(L, 0, 1);
        lua_settop(L, 0);
        PoolManager::getInstance()->getCurrentPool()->clear();
    };
    const std::vector<double> t = timePerCall({[&] { run("withFunction"); }, [&] { run("without"); }}, 15);
    lua_getglobal(L, "seen");
    const double seen = lua_tonumber(L, -1);
    lua_settop(L, 0);
    std::printf("  createNode, 1,000 nodes, function %8.1f us   without %8.1f us   ratio %.2f%s   (%.0f calls)\n",
                t[0] * 1e6, t[1] * 1e6, t[0] / t[1], t[0] / t[1] <= 1.5 ? "" : "  (over 1.5)", seen);
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

} // namespace

int main(int argc, char** argv)
{
    const int actionRuns = argc == 3 && std::string(argv[1]) == "--actions" ? std::atoi(argv[2]) : 0;
    const bool csloaderOnly = argc == 2 && std::string(argv[1]) == "--csloader";
    const bool handlersOnly = argc == 2 && std::string(argv[1]) == "--handlers";
    const bool settersOnly = argc == 2 && std::string(argv[1]) == "--setters";
    const std::string root = makeTempFolder("tessera-bench");
    if (root.empty())
        return 1;
    mkdir((root + "src").c_str(), 0755);
    mkdir((root + "framework").c_str(), 0755);
    for (int i = 0; i < 200; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "m%03d", i);
        writeFile(root + "src/" + name + ".lua", std::string("local M = {id = ") + std::to_string(i) +
                                                     "}\nfunction M.get() return M.id end\nreturn M\n");
    }
    platform::setBundlePath(root);
    platform::setWritablePath(root + "writable/");

    LuaStack* stack = LuaStack::create();
    stack->retain();
    std::printf("bench_lua_calls\n");
    if (actionRuns > 0)
    {
        for (int run = 0; run < actionRuns; ++run)
        {
            actionFrames(stack);
            printBookkeeping(stack);
        }
    }
    else if (csloaderOnly)
        csloaderCallbacks(root);
    else if (settersOnly)
        boundCalls(stack);
    else if (handlersOnly)
    {
        handlerCalls(stack, true);
        handlerCalls(stack, false);
    }
    else
    {
        handlerCalls(stack, true);
        handlerCalls(stack, false);
        objectPushes(stack);
        requires(stack, root);
        boundCalls(stack);
        actionFrames(stack);
        registration();
        moduleRegistration(
            "register_ui_module", [](lua_State* L) { register_ui_module(L); }, "ccui");
        moduleRegistration(
            "register_studio_module", [](lua_State* L) { register_studio_module(L); }, "ccs");
        csloaderCallbacks(root);
    }
    stack->release();
    PoolManager::getInstance()->getCurrentPool()->clear();

    FileUtils::destroyInstance();
    removeTempFolder(root);
    return 0;
}
