// bench_lua_calls: the cost of the script host's calls against bare LuaJIT.
//
// 1. LuaStack::executeFunctionByHandler with one number argument against a bare
//    lua_pcall of the same function (pushed from a registry reference); target
//    ratio <= 1.3.
// 2. require of 200 modules through the engine's loader (FileUtils lookups along
//    ";framework/?.lua;src/?.lua") against LuaJIT's own file searcher over the
//    same three folders; target ratio <= 2. Each round forgets the 200 modules
//    (and, for the cold figure, FileUtils's path cache) and requires them again.
// 3. Pushing the same engine object again and again: toluafix_pushusertype_ccobject
//    (what the bindings call: type lookup in g_luaType, identity records, root
//    table) and LuaStack::pushObject (the same under a protected call) against
//    tolua_pushusertype alone; target ratio <= 2 for the first.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "core/AutoreleasePool.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "scripting/lua/LuaBasicConversions.h"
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

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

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
                t[1] * 1e9, t[0] / t[1], t[0] / t[1] <= 1.3 ? "" : "  (over 1.3)");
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

} // namespace

int main()
{
    char pattern[] = "/tmp/tessera-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
        return 1;
    const std::string root = std::string(made) + "/";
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
    handlerCalls(stack, true);
    handlerCalls(stack, false);
    objectPushes(stack);
    requires(stack, root);
    stack->release();
    PoolManager::getInstance()->getCurrentPool()->clear();

    FileUtils::destroyInstance();
    nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
