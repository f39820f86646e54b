// bench_lua_tableview: reloadData of a 10,000-cell table view (a 320 x 600 view,
// cells of 50 points) whose count, size and cell functions are Lua functions
// registered from a script, against the script part's floor: the same count
// function called once and the size function 10,000 times (the view and the
// index pushed, both results read) by a bare loop of lua_pcall, in the same run.
// Also prints the reload with a C++ data source. Target: the Lua reload <= 1.5 x
// the bare loop.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <lua.hpp>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/ScriptSupport.h"
#include "extension/TableView.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"

using namespace tessera;
using extension::TableView;
using extension::TableViewCell;
using extension::TableViewDataSource;

namespace {

constexpr int kCells = 10000;

// The C++ counterpart of the three script functions: the same 10,000 count, the 320 x 50 size and
// a reused or new cell. Its reload shows what the view costs without Lua.
class NativeSource : public TableViewDataSource
{
public:
    Size tableCellSizeForIndex(TableView*, ssize_t) override { return Size(320, 50); }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t) override
    {
        TableViewCell* cell = table->dequeueCell();
        return cell ? cell : TableViewCell::create();
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return kCells; }
};

// Best seconds per call of each function, in interleaved rounds of ~20 ms so
// that load from elsewhere on the shared machine hits all alike.
std::vector<double> timePerCall(const std::vector<std::function<void()>>& fns, int rounds = 20)
{
    using clock = std::chrono::steady_clock;
    // Each function's batch doubles until one batch runs longer than 20 ms. A 3 ms call, say, runs
    // batches of 1, 2, 4 and 8 and keeps 8. The rounds then time every function in turn and keep
    // each one's fastest per-call time.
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

// A registry reference to the function behind a handler id.
int functionRef(lua_State* L, int handler)
{
    // Handler ids index this registry table. The function found there gets its own registry
    // reference, which luaL_ref pops. Popping the mapping table then leaves the stack as it was.
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
    lua_rawgeti(L, -1, handler);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    return ref;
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
    PoolManager* pools = PoolManager::getInstance();

    // Defines the global message handler that the bare loop passes to lua_pcall. Also creates the
    // 320 x 600 view in the global `view` and registers the count, size and cell functions on it.
    stack->executeString("function __G__TRACKBACK__(msg) print(msg) return msg end\n"
                         "view = cc.TableView:create({width = 320, height = 600})\n"
                         "view:registerScriptHandler(function(table) return 10000 end, 8)\n"
                         "view:registerScriptHandler(function(table, idx) return 320, 50 end, 6)\n"
                         "view:registerScriptHandler(function(table, idx)\n"
                         "    return table:dequeueCell() or cc.TableViewCell:create()\n"
                         "end, 7)\n");
    TableView* luaTable = nullptr;
    lua_getglobal(L, "view");
    luaval_to_object(L, -1, "cc.TableView", &luaTable, "bench");
    // luaL_ref pops the view userdata and keeps it in the registry. The bare loop pushes it as the
    // table argument, as the view's own handler calls do.
    const int viewRef = luaL_ref(L, LUA_REGISTRYINDEX);
    if (!luaTable)
    {
        std::printf("bench_lua_tableview: no script table view\n");
        return 1;
    }
    // Retained so the pool clears cannot free the view; the release at the end balances it.
    luaTable->retain();
    // An untimed reload gives the shown-cell count and the content length for the heading. The
    // clear frees what the reload autoreleased.
    luaTable->reloadData();
    pools->getCurrentPool()->clear();
    const size_t luaShown = static_cast<size_t>(luaTable->getUsedCells().size());
    const float luaLength = luaTable->getContentSize().height;

    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    // The registered handler ids become registry references, so the bare loop calls the very
    // functions that reloadData calls.
    const int countRef =
        functionRef(L, handlers->getObjectHandler(luaTable, ScriptHandlerMgr::HandlerType::TABLEVIEW_NUMS_OF_CELLS));
    const int sizeRef =
        functionRef(L, handlers->getObjectHandler(luaTable, ScriptHandlerMgr::HandlerType::TABLECELL_SIZE_FOR_INDEX));

    NativeSource source;
    // The view keeps a pointer to `source`, a local of main. It is released before main returns
    // and `source` goes away.
    TableView* nativeTable = TableView::create(&source, Size(320, 600));
    nativeTable->retain();

    double bareSum = 0;
    // Index 0 is the Lua reload, 1 the bare loop and 2 the C++ reload, as the printouts read them.
    const std::vector<double> times = timePerCall({
        [&] {
            luaTable->reloadData();
            pools->getCurrentPool()->clear();
        },
        [&] {
            // The stack holds handler, function and view, so the handler sits at -3 for the call,
            // and the result and handler are popped after it. A failed call leaves the handler's
            // message, which lua_tonumber reads as 0, so no size calls follow.
            lua_getglobal(L, "__G__TRACKBACK__");
            lua_rawgeti(L, LUA_REGISTRYINDEX, countRef);
            lua_rawgeti(L, LUA_REGISTRYINDEX, viewRef);
            lua_pcall(L, 1, 1, -3);
            const int count = static_cast<int>(lua_tonumber(L, -1));
            lua_pop(L, 2);
            for (int i = 0; i < count; ++i)
            {
                // The handler sits at -4 under function, view and index. The two results and the
                // handler make the three slots popped. Each call adds 320 + 50, so one full run
                // adds 3,700,000 to bareSum.
                lua_getglobal(L, "__G__TRACKBACK__");
                lua_rawgeti(L, LUA_REGISTRYINDEX, sizeRef);
                lua_rawgeti(L, LUA_REGISTRYINDEX, viewRef);
                lua_pushnumber(L, i);
                lua_pcall(L, 2, 2, -4);
                bareSum += lua_tonumber(L, -2) + lua_tonumber(L, -1);
                lua_pop(L, 3);
            }
        },
        [&] {
            nativeTable->reloadData();
            pools->getCurrentPool()->clear();
        },
    });

    std::printf("bench_lua_tableview (reloadData of %d cells, %zu shown, content %.0f points)\n", kCells, luaShown,
                static_cast<double>(luaLength));
    std::printf("  Lua data source            %9.1f us per reload\n", times[0] * 1e6);
    std::printf("  bare lua_pcall loop        %9.1f us (one count and %d size calls)\n", times[1] * 1e6, kCells);
    std::printf("  C++ data source            %9.1f us per reload\n", times[2] * 1e6);
    std::printf("  ratio Lua / bare           %9.2f (target <= 1.5: %s)\n", times[0] / times[1],
                times[0] / times[1] <= 1.5 ? "met" : "NOT met");
    // Zero means no size result was read, as when the count came back 0 or not as a number.
    if (bareSum <= 0)
        std::printf("  (the bare loop read nothing)\n");

    luaL_unref(L, LUA_REGISTRYINDEX, countRef);
    luaL_unref(L, LUA_REGISTRYINDEX, sizeRef);
    luaL_unref(L, LUA_REGISTRYINDEX, viewRef);
    nativeTable->release();
    luaTable->release();
    pools->getCurrentPool()->clear();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    return 0;
}
