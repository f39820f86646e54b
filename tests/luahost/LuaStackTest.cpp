/*
 * Checks the LuaStack scripting host against a live Lua state, using the LuaHostTest fixture's
 * members L and stack and its helpers run, global, handlerFor and captureLog. The areas covered
 * are the start-up layout of package.path and package.loaders, calls by stack position, source
 * string, global name and handler id, conversion of results, routing of errors to __G__TRACKBACK__
 * or the log, pushes of plain values and engine objects, and restart. Most tests drive the stack
 * through its public methods and then inspect the raw Lua stack and registry with the C API. Most
 * also require lua_gettop to end at the height the caller left. The C functions reenter and
 * callNil are registered into the state so scripts can call back into the stack in the middle of a
 * call.
 */
#include <climits>
#include <string>
#include <vector>

#include "LuaHostFixture.h"
#include "core/LegacyArray.h"
#include "core/LegacyBoxes.h"
#include "core/LegacyString.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaLoader.h"
#include "scene/Node.h"

#include <tolua++.h>
#include <typeinfo>

using namespace tessera;
using luahost_test::captureLog;
using luahost_test::LuaHostTest;

namespace {

using LuaStackTest = LuaHostTest;

TEST_F(LuaStackTest, InitLeavesAnEmptyPathAndTheLoaderAtPositionTwo)
{
    EXPECT_EQ(lua_gettop(L), 0);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    EXPECT_STREQ(lua_tostring(L, -1), "");
    lua_pop(L, 1);
    lua_getfield(L, -1, "loaders");
    // The five loaders are preload at 1, the engine loader at 2, and three further searchers after
    // it (1 + 1 + 3 = 5).
    EXPECT_EQ(lua_objlen(L, -1), 5u) << "preload, ours, then LuaJIT's four searchers less preload";
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tocfunction(L, -1), &tessera_lua_loader);
    // Drops package, loaders and the fetched C function in one step, so the registry checks below
    // start from an empty stack.
    lua_settop(L, 0);

    // These registry tables must already exist as tables before any script runs, since later tests
    // read handler ids and pushed objects from them.
    for (const char* table :
         {"toluafix_refid_ptr_mapping", "toluafix_refid_type_mapping", "toluafix_refid_function_mapping"})
    {
        lua_getfield(L, LUA_REGISTRYINDEX, table);
        EXPECT_TRUE(lua_istable(L, -1)) << table;
        lua_pop(L, 1);
    }
    // run yields "" for a script that succeeds, so each library name must be loadable through
    // require.
    for (const char* lib : {"bit", "ffi", "jit", "string", "table", "math", "io", "os", "debug"})
        EXPECT_EQ(run(std::string("assert(require('") + lib + "'))"), "") << lib;
}

// Every entry gets a leading ';', the first one included. Starting from "", two adds give
// ";framework/?.lua;updater/?.lua", and resetSearchPath brings the path back to "".
TEST_F(LuaStackTest, SearchPathEntriesAlwaysFollowASeparator)
{
    stack->addSearchPath("framework");
    stack->addSearchPath("updater");
    run("p = package.path");
    EXPECT_EQ(global("p"), ";framework/?.lua;updater/?.lua");
    stack->resetSearchPath();
    run("p = package.path");
    EXPECT_EQ(global("p"), "");
}

// Each accepted loader is inserted at index 2, moving the engine loader to 3. The nullptr call
// adds nothing, so the count goes from 5 to 6, not 7.
TEST_F(LuaStackTest, AddLuaLoaderShiftsTheLaterSearchersUp)
{
    auto other = [](lua_State*) -> int { return 0; };
    stack->addLuaLoader(other);
    stack->addLuaLoader(nullptr);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    EXPECT_EQ(lua_objlen(L, -1), 6u);
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tocfunction(L, -1), static_cast<lua_CFunction>(other));
    lua_rawgeti(L, -2, 3);
    EXPECT_EQ(lua_tocfunction(L, -1), &tessera_lua_loader);
    lua_settop(L, 0);
}

// Expected int conversions for a single returned value. Numeric strings are parsed, including
// surrounding spaces and hex (' 0x10 ' gives 16). Booleans become 1 or 0. Floats are truncated
// toward zero (3.9 gives 3, -3.9 gives -3). Values beyond the int range clamp (1e300 gives
// INT_MAX, -1e300 gives INT_MIN). NaN, nil, tables, functions and non-numeric strings give 0. With
// two results only the first counts (7, 8 gives 7).
TEST_F(LuaStackTest, ExecuteFunctionConvertsTheOneResultToAnInt)
{
    struct Case
    {
        const char* result;
        int expected;
    };
    const Case cases[] = {
        {"'12'", 12}, {"true", 1},      {"false", 0}, {"{}", 0},          {"3.9", 3},
        {"-3.9", -3}, {"nil", 0},       {"'abc'", 0}, {"1e300", INT_MAX}, {"-1e300", INT_MIN},
        {"0/0", 0},   {"' 0x10 '", 16}, {"7, 8", 7},  {"print", 0},       {"2147483647", INT_MAX},
    };
    for (const Case& c : cases)
    {
        // Each case is compiled as the chunk "return <value>" and sits alone on the stack as the
        // function that executeFunction(0) calls.
        ASSERT_EQ(luaL_loadstring(L, (std::string("return ") + c.result).c_str()), 0);
        EXPECT_EQ(stack->executeFunction(0), c.expected) << c.result;
        // The function and its result must both be gone after the call.
        EXPECT_EQ(lua_gettop(L), 0) << c.result;
    }
}

TEST_F(LuaStackTest, ExecuteFunctionPassesItsArguments)
{
    // The arguments go above the function: a = 4 and b = 2.0, so 4 * 10 + 2 = 42.
    ASSERT_EQ(luaL_loadstring(L, "local a, b = ... return a * 10 + b"), 0);
    stack->pushInt(4);
    stack->pushFloat(2.0f);
    EXPECT_EQ(stack->executeFunction(2), 42);
    EXPECT_EQ(lua_gettop(L), 0);
}

// executeFunction looks for the function at index -(numArgs + 1). With four values pushed and two
// arguments that is -3, the string, so the call is refused. The string and both arguments are
// removed, and only the bottom value stays, leaving top 1.
TEST_F(LuaStackTest, ExecuteFunctionRefusesWhatIsNotAFunction)
{
    stack->pushInt(1); // stays below
    stack->pushString("not a function");
    stack->pushInt(2);
    stack->pushInt(3);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeFunction(2), 0); }), "value at stack [-3] is not function\n");
    EXPECT_EQ(lua_gettop(L), 1);

    // After clean the stack holds one value but three arguments are claimed, so index -4 is
    // reported. The stack still ends empty.
    stack->clean();
    stack->pushInt(2);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeFunction(3), 0); }), "value at stack [-4] is not function\n")
        << "fewer values than the arguments: nothing below the bottom is read";
    EXPECT_EQ(lua_gettop(L), 0);
}

// With no __G__TRACKBACK__ defined, the error message is logged after the "[LUA ERROR] " prefix.
// Once one is defined it receives the message and nothing is logged.
TEST_F(LuaStackTest, ScriptErrorsAreLoggedOrLeftToTheTracebackHandler)
{
    ASSERT_EQ(luaL_loadstring(L, "error('boom')"), 0);
    const std::string out = captureLog([&] { EXPECT_EQ(stack->executeFunction(0), 0); });
    EXPECT_EQ(out, "[LUA ERROR] [string \"error('boom')\"]:1: boom\n");
    EXPECT_EQ(lua_gettop(L), 0);

    // Level 0 in error() adds no position, so the handler receives exactly "again".
    run("function __G__TRACKBACK__(msg) reported = msg end");
    ASSERT_EQ(luaL_loadstring(L, "error('again', 0)"), 0);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeFunction(0), 0); }), "");
    EXPECT_EQ(global("reported"), "again");
    EXPECT_EQ(lua_gettop(L), 0);

    // A handler does not stay on the stack after a successful call either.
    ASSERT_EQ(luaL_loadstring(L, "return 5"), 0);
    EXPECT_EQ(stack->executeFunction(0), 5);
    EXPECT_EQ(lua_gettop(L), 0);

    // An error object that is not a string.
    run("__G__TRACKBACK__ = nil");
    // A table used as the error object is logged with a fixed text in place of a message.
    ASSERT_EQ(luaL_loadstring(L, "error({})"), 0);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeFunction(0), 0); }),
              "[LUA ERROR] (error object is not a string)\n");
}

// executeString compiles and then runs. Text that does not compile leaves no function at -1, so it
// hits the same refusal as executeFunction. executeGlobalFunction logs its own message for a name
// that is not a function and returns 0.
TEST_F(LuaStackTest, ExecuteStringAndGlobalFunctions)
{
    EXPECT_EQ(stack->executeString("answer = 42 return answer"), 42);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeString("this is not lua"), 0); }),
              "value at stack [-1] is not function\n");
    EXPECT_EQ(lua_gettop(L), 0);

    run("function seven() return 7 end");
    EXPECT_EQ(stack->executeGlobalFunction("seven"), 7);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeGlobalFunction("missing"), 0); }),
              "[LUA ERROR] name 'missing' does not represent a Lua function\n");
    EXPECT_EQ(lua_gettop(L), 0);
}

// Unlike executeFunction, a handler call also removes what the caller left below the arguments
// (the 99 here), so the stack ends empty. calls == "1" shows the function ran exactly once.
TEST_F(LuaStackTest, ExecuteFunctionByHandlerCallsAndEmptiesTheStack)
{
    const int handler = handlerFor("function(a, b) calls = (calls or 0) + 1 return a + b end");
    ASSERT_GT(handler, 0);
    stack->pushInt(99); // left by the caller below the arguments
    stack->pushInt(2);
    stack->pushInt(3);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeFunctionByHandler(handler, 2), 5); }), "");
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(global("calls"), "1");

    // No arguments.
    const int noArgs = handlerFor("function() return 11 end");
    EXPECT_EQ(stack->executeFunctionByHandler(noArgs, 0), 11);
}

// The traceback function is looked up again for each handler call, so replacing, removing or
// making it a non-function between calls changes where the next error goes.
TEST_F(LuaStackTest, HandlerCallErrorsGoToTheTracebackFunctionOfTheMoment)
{
    run("function failing(how) if how == 'table' then error({}) end error('boom ' .. tostring(how), 0) end");
    const int handler = handlerFor("failing");
    ASSERT_GT(handler, 0);
    struct Case
    {
        const char* traceback; // the script that sets "__G__TRACKBACK__" before the call
        const char* how;
        const char* log;
        const char* reported;
    };
    // A nil or table __G__TRACKBACK__ leads to logging, and so does one removed by rawset. A
    // function receives the message and nothing is logged.
    const Case cases[] = {
        {"__G__TRACKBACK__ = nil", "x", "[LUA ERROR] boom x\n", ""},
        {"__G__TRACKBACK__ = nil", "table", "[LUA ERROR] (error object is not a string)\n", ""},
        {"__G__TRACKBACK__ = {}", "y", "[LUA ERROR] boom y\n", ""},
        {"function __G__TRACKBACK__(msg) reported = 'first ' .. msg end", "z", "", "first boom z"},
        // Replaced between two calls: the second call reports to the new one.
        {"function __G__TRACKBACK__(msg) reported = 'second ' .. msg return 0 end", "w", "", "second boom w"},
        {"rawset(_G, '__G__TRACKBACK__', nil)", "v", "[LUA ERROR] boom v\n", ""},
    };
    for (const Case& c : cases)
    {
        // reported is cleared first so each case sees only its own call's report.
        run(std::string(c.traceback) + " reported = nil");
        stack->pushString(c.how);
        EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeFunctionByHandler(handler, 1), 0); }), c.log) << c.traceback;
        EXPECT_EQ(global("reported"), c.reported) << c.traceback;
        EXPECT_EQ(lua_gettop(L), 0);
    }

    // The traceback function sees the failing function right under it, as it
    // does for the other calls.
    run("function __G__TRACKBACK__(msg) trace = debug.traceback(msg, 2) end");
    stack->pushString("t");
    EXPECT_EQ(stack->executeFunctionByHandler(handler, 1), 0);
    const std::string byHandler = global("trace");
    lua_getglobal(L, "failing");
    stack->pushString("t");
    EXPECT_EQ(stack->executeFunction(1), 0);
    EXPECT_EQ(byHandler, global("trace"));
    EXPECT_NE(byHandler.find("in function 'error'"), std::string::npos) << byHandler;

    // And a call that works after all that.
    run("__G__TRACKBACK__ = nil");
    EXPECT_EQ(stack->executeFunctionByHandler(handlerFor("function() return 3 end"), 0), 3);
}

// reenter(id, x): the handler call of id with x made from inside a script
// call (on the stack's own state, as engine callbacks do); its result.
LuaStack* s_reentered = nullptr;
// Reads the id and the number, clears this C function's own frame, and pushes the number as the
// single argument of the nested handler call on s_reentered. The int result comes back to the
// calling script as one Lua value.
int reenter(lua_State* L)
{
    const int id = static_cast<int>(lua_tointeger(L, 1));
    const lua_Number x = lua_tonumber(L, 2);
    lua_settop(L, 0);
    // Narrowed from lua_Number to float for pushFloat. The tests pass 5 and 1, which stay exact.
    s_reentered->pushFloat(static_cast<float>(x));
    const int result = s_reentered->executeFunctionByHandler(id, 1);
    lua_pushinteger(L, result);
    return 1;
}

// A handler that changes its own entry of the function table, calls back in or
// runs inside a coroutine: each call finds the function of the moment.
TEST_F(LuaStackTest, HandlersChangedOrCalledAgainInsideTheirOwnCall)
{
    // Must be set before any script reaches reenter, which calls through this pointer.
    s_reentered = stack;
    lua_register(L, "reenter", reenter);
    // functions aliases the registry's handler table, so a case can overwrite its own entry
    // through self.
    run("functions = debug.getregistry().toluafix_refid_function_mapping "
        "double = function(x) return x * 2 end");
    const int doubler = handlerFor("double");
    struct Case
    {
        const char* function; // `self` is the handler's own id
        int first, second;
        const char* secondLog;
    };
    // In the first case the entry is swapped during the call, so call one returns 1 and call two
    // returns 2. When the entry is set to nil or 7, the second call logs the refid message and
    // returns 0. Calling back into doubler with 5 gives 10, or 11 with the +1, and this holds
    // inside coroutine.wrap and coroutine.resume as well.
    const Case cases[] = {
        {"function() functions[self] = function() return 2 end return 1 end", 1, 2, ""},
        {"function() functions[self] = nil return 3 end", 3, 0, "does not reference a Lua function"},
        {"function() functions[self] = 7 return 4 end", 4, 0, "does not reference a Lua function"},
        {"function(x) return reenter(doubler, x) + 1 end", 11, 11, ""},
        {"function(x) return coroutine.wrap(function() return reenter(doubler, x) end)() end", 10, 10, ""},
        {"function(x) return select(2, coroutine.resume(coroutine.create(function() "
         "coroutine.yield(reenter(doubler, x)) end))) end",
         10, 10, ""},
    };
    for (const Case& c : cases)
    {
        const int id = handlerFor(c.function);
        // Sets self to the case's own handler id and doubler to the doubling handler's id, for the
        // script to use.
        run("self, doubler = " + std::to_string(id) + ", " + std::to_string(doubler));
        // Two calls per case, so an entry changed during the first call is what the second call
        // finds.
        for (int call = 0; call < 2; ++call)
        {
            stack->pushInt(5);
            const std::string log = captureLog([&] {
                EXPECT_EQ(stack->executeFunctionByHandler(id, 1), call == 0 ? c.first : c.second) << c.function;
            });
            EXPECT_EQ(lua_gettop(L), 0) << c.function;
            const std::string wanted = call == 0 ? "" : c.secondLog;
            if (wanted.empty())
                EXPECT_EQ(log, "") << c.function;
            else
                EXPECT_NE(log.find(wanted), std::string::npos) << c.function << ": " << log;
        }
    }
    // The stack works on afterwards.
    stack->pushInt(21);
    // 21 * 2 = 42 shows the stack still works after every case.
    EXPECT_EQ(stack->executeFunctionByHandler(doubler, 1), 42);
}

// Handler calls read the function table through the registry's metatable and
// the error handler through its registry slot. A script that rewrites either
// never crashes a call; a handler working again after the restore.
TEST_F(LuaStackTest, HandlerCallsOutliveScriptsRewritingWhatTheyRead)
{
    // Before the cases run, the script scans the registry for errorSlot, a function with an
    // upvalue named 'unhandled', and for functionSlot, the numeric key holding the handler table.
    s_reentered = stack;
    lua_register(L, "reenter", reenter);
    run("registry = debug.getregistry() functions = registry.toluafix_refid_function_mapping "
        "for k, v in pairs(registry) do if type(v) == 'function' then for i = 1, 8 do "
        "if debug.getupvalue(v, i) == 'unhandled' then errorSlot, errorHandler = k, v end end end "
        "if v == functions and type(k) == 'number' then functionSlot = k end end "
        "function failing() error('boom', 0) end");
    // Both slots must be found, or the restore after each case could not put them back.
    ASSERT_NE(global("errorSlot"), "");
    ASSERT_NE(global("functionSlot"), "");
    // Replaces the global failing with that function's handler id, for use with reenter.
    run("failing = " + std::to_string(handlerFor("failing")));
    struct Case
    {
        const char* rewrite;
        const char* function;
        int result;
        const char* log; // a part of it; "" for none
    };
    // Dropping the registry metatable, making it raise, or overwriting the handler-table slot
    // alone still runs the handler. A metatable entry under self is used when it is a function (3)
    // and passed over when it is not (4). Only losing both the slot and the metatable refuses the
    // call. A bad error slot matters only once something fails, giving "error in error handling".
    // A nested failing call is reported and the outer call still adds 7 or 8.
    const Case cases[] = {
        {"debug.setmetatable(registry, nil)", "function() return 1 end", 1, ""},
        {"setmetatable(registry, {__index = function() error('read') end})", "function() return 2 end", 2, ""},
        // A table of the script's own there is read first.
        {"setmetatable(registry, {[self] = function() return 3 end})", "function() return 0 end", 3, ""},
        {"setmetatable(registry, {[self] = 5})", "function() return 4 end", 4, ""},
        {"registry[functionSlot] = 5", "function() return 5 end", 5, ""},
        {"registry[functionSlot] = 5 debug.setmetatable(registry, nil)", "function() return 0 end", 0,
         "does not reference a Lua function"},
        {"registry[errorSlot] = 5", "function() return 6 end", 6, ""},
        {"registry[errorSlot] = 5", "function() error('boom', 0) end", 0, "[LUA ERROR] error in error handling"},
        {"registry[errorSlot] = nil __G__TRACKBACK__ = nil", "function() error('boom', 0) end", 0,
         "[LUA ERROR] error in error handling"},
        // No error handler to tell a slot holding no function: the slot is asked after the call.
        {"registry[errorSlot] = 5 functions[self] = nil", "function() return 0 end", 0,
         "does not reference a Lua function"},
        // An error inside a nested call ends there; the outer call goes on.
        {"__G__TRACKBACK__ = nil", "function(x) return reenter(failing, x) + 7 end", 7, "[LUA ERROR] boom"},
        {"function __G__TRACKBACK__(msg) reported = msg end", "function(x) return reenter(failing, x) + 8 end", 8, ""},
    };
    for (const Case& c : cases)
    {
        const int id = handlerFor(c.function);
        // Each case records its own id as self and clears reported before applying its rewrite.
        run("self = " + std::to_string(id) + " reported = nil " + c.rewrite);
        stack->pushInt(1);
        const std::string log =
            captureLog([&] { EXPECT_EQ(stack->executeFunctionByHandler(id, 1), c.result) << c.rewrite; });
        if (*c.log)
            EXPECT_NE(log.find(c.log), std::string::npos) << c.rewrite << ": " << log;
        else
            EXPECT_EQ(log, "") << c.rewrite;
        EXPECT_EQ(lua_gettop(L), 0) << c.rewrite;
        // Puts back the registry metatable, the error handler and the handler-table slot, then
        // needs a fresh handler to return 9, so every case starts from an intact registry.
        run("setmetatable(registry, functions) registry[errorSlot] = errorHandler "
            "registry[functionSlot] = functions");
        EXPECT_EQ(stack->executeFunctionByHandler(handlerFor("function() return 9 end"), 0), 9) << c.rewrite;
    }
    // Only the last case defined a traceback function, and it received the nested call's "boom".
    EXPECT_EQ(global("reported"), "boom");
}

// When numArgs exceeds the stack height, or is negative, nothing is called, the mismatch is logged
// and the stack is emptied. calls stays unset.
TEST_F(LuaStackTest, ExecuteFunctionByHandlerWithTooFewArgumentsCallsNothing)
{
    const int handler = handlerFor("function() calls = (calls or 0) + 1 return 1 end");
    stack->pushInt(1);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeFunctionByHandler(handler, 2), 0); }),
              "execute lua args less, top 1 numArgs 2\n");
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(global("calls"), "");
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeFunctionByHandler(handler, -1), 0); }),
              "execute lua args less, top 0 numArgs -1\n");
    EXPECT_EQ(global("calls"), "");
}

// An id with no registered function logs the refid message and then a second line comparing the
// stack height with numArgs. It returns 0 with the stack emptied.
TEST_F(LuaStackTest, ExecuteFunctionByHandlerWithoutAFunction)
{
    stack->pushString("argument");
    const std::string out = captureLog([&] { EXPECT_EQ(stack->executeFunctionByHandler(424242, 1), 0); });
    EXPECT_EQ(out, "[LUA ERROR] function refid '424242' does not reference a Lua function\n"
                   "after lua executed, top 1 - numArgs 1 != 1\n");
    EXPECT_EQ(lua_gettop(L), 0);
}

// callNil(): calls nil from C, which fails with the same message as a handler
// call whose slot holds no function.
int callNil(lua_State* L)
{
    // lua_call here is unprotected, so "attempt to call a nil value" travels to whatever protected
    // call is running the script.
    lua_pushnil(L);
    lua_call(L, 0, 0);
    return 0;
}

// A handler call does not ask first whether the slot holds a function: one
// that holds none still calls nothing, not even the traceback function, while
// a function failing the same way inside is a script error as any other.
TEST_F(LuaStackTest, HandlerSlotsWithoutAFunctionAreToldFromFailuresInside)
{
    // A slot holding nil, a number, a string, a table or an object whose __call is not a function
    // gives exactly the two-line refusal, and the traceback function is not called. Functions that
    // fail inside go to the traceback function, even when the message reads like a refusal. A
    // nested refused call does not turn the outer failure into one. A table whose __call is a
    // function is accepted and returns 40 + 1 = 41.
    s_reentered = stack;
    lua_register(L, "reenter", reenter);
    lua_register(L, "callNil", callNil);
    run("functions = debug.getregistry().toluafix_refid_function_mapping "
        "function __G__TRACKBACK__(msg) reported = msg end "
        "missing = -12345");
    struct Case
    {
        const char* slot;     // the handler's entry of the function table
        const char* reported; // what the traceback function got; "" for no call
        bool noFunction;      // whether "does not reference" is logged
        int result;
    };
    const Case cases[] = {
        {"nil", "", true, 0},
        {"5", "", true, 0},
        {"'f'", "", true, 0},
        {"{}", "", true, 0},
        {"setmetatable({}, {__call = 5})", "", true, 0},
        {"function() local f; f() end", "attempt to call local 'f' (a nil value)", false, 0},
        {"function() callNil() end", "attempt to call a nil value", false, 0},
        {"function() error('attempt to call a nil value', 0) end", "attempt to call a nil value", false, 0},
        // A call inside that found no function does not make this one's failure look like it.
        {"function(x) reenter(missing, x) callNil() end", "attempt to call a nil value", false, 0},
        {"function(x) return reenter(missing, x) + 2 end", "", false, 2},
        // Not refused: only a script reaching into the function table puts one there.
        {"setmetatable({}, {__call = function(_, x) return 40 + x end})", "", false, 41},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh handler id and then overwrites that id's slot from script.
        const int id = handlerFor("function() end");
        run("reported = nil functions[" + std::to_string(id) + "] = " + c.slot);
        stack->pushInt(1);
        const std::string log =
            captureLog([&] { EXPECT_EQ(stack->executeFunctionByHandler(id, 1), c.result) << c.slot; });
        EXPECT_EQ(lua_gettop(L), 0) << c.slot;
        const std::string reported = global("reported");
        if (*c.reported)
            EXPECT_NE(reported.find(c.reported), std::string::npos) << c.slot << ": " << reported;
        else
            EXPECT_EQ(reported, "") << c.slot;
        // The exact log of a refused slot. In every other case the id must not appear in the log
        // at all.
        const std::string refused = "[LUA ERROR] function refid '" + std::to_string(id) +
                                    "' does not reference a Lua function\n"
                                    "after lua executed, top 1 - numArgs 1 != 1\n";
        if (c.noFunction)
            EXPECT_EQ(log, refused) << c.slot;
        else
            EXPECT_EQ(log.find("refid '" + std::to_string(id) + "'"), std::string::npos) << c.slot << ": " << log;
    }

    // With no traceback function the failure inside is logged.
    run("__G__TRACKBACK__ = nil");
    // With no traceback function, the failure inside is logged with the prefix.
    EXPECT_EQ(
        captureLog([&] { EXPECT_EQ(stack->executeFunctionByHandler(handlerFor("function() callNil() end"), 0), 0); }),
        "[LUA ERROR] attempt to call a nil value\n");
    EXPECT_EQ(lua_gettop(L), 0);
}

// The three results come back in reverse order: index 0 holds 'x', index 1 holds 2.5 * 1 = 2.5 as
// a __Double, and index 2 holds true as a __Bool.
TEST_F(LuaStackTest, ExecuteFunctionReturnArrayHoldsTheResultsLastFirst)
{
    __Array* array = __Array::create();
    const int handler = handlerFor("function(n) return true, 2.5 * n, 'x' end");
    stack->pushInt(1);
    EXPECT_TRUE(stack->executeFunctionReturnArray(handler, 1, 3, *array));
    ASSERT_EQ(array->count(), 3);
    auto* s = dynamic_cast<__String*>(array->getObjectAtIndex(0));
    auto* d = dynamic_cast<__Double*>(array->getObjectAtIndex(1));
    auto* b = dynamic_cast<__Bool*>(array->getObjectAtIndex(2));
    ASSERT_TRUE(s && d && b);
    EXPECT_STREQ(s->getCString(), "x");
    EXPECT_EQ(d->getValue(), 2.5);
    EXPECT_TRUE(b->getValue());
    EXPECT_EQ(lua_gettop(L), 0);
}

// With zero results asked the function still runs once, but the call returns false and the array
// stays empty.
TEST_F(LuaStackTest, ExecuteFunctionReturnArrayEdgeCases)
{
    const int counting = handlerFor("function() calls = (calls or 0) + 1 return 1 end");
    __Array* array = __Array::create();
    EXPECT_FALSE(stack->executeFunctionReturnArray(counting, 0, 0, *array)) << "no results asked";
    EXPECT_EQ(global("calls"), "1") << "the function still runs";
    EXPECT_EQ(array->count(), 0);

    // Results that are no engine value are skipped: the array never holds null.
    const int odd = handlerFor("function() return {}, io.stdout, print, nil, 'k' end");
    EXPECT_TRUE(stack->executeFunctionReturnArray(odd, 0, 5, *array));
    ASSERT_EQ(array->count(), 1);
    EXPECT_STREQ(dynamic_cast<__String*>(array->getObjectAtIndex(0))->getCString(), "k");

    // A script error logs the message and returns false.
    const int failing = handlerFor("function() error('bad', 0) end");
    EXPECT_EQ(captureLog([&] { EXPECT_FALSE(stack->executeFunctionReturnArray(failing, 0, 1, *array)); }),
              "[LUA ERROR] bad\n");

    // With an unknown id the refid message is logged, the call returns true, and the pushed
    // argument is still removed.
    stack->pushInt(1);
    EXPECT_EQ(captureLog([&] { EXPECT_TRUE(stack->executeFunctionReturnArray(777777, 1, 1, *array)); }),
              "[LUA ERROR] function refid '777777' does not reference a Lua function\n");
    EXPECT_EQ(lua_gettop(L), 0);

    // Three arguments claimed on an empty stack are refused before any call, so calls stays at 1.
    EXPECT_EQ(captureLog([&] { EXPECT_FALSE(stack->executeFunctionReturnArray(counting, 3, 1, *array)); }),
              "execute lua args less, top 0 numArgs 3\n");
    EXPECT_EQ(global("calls"), "1");
}

// The callback receives the state and the number of results, which sit on top as 21 and then 42.
// It pops them itself. The 0 pushed beneath the argument stays, so top is 1 and the call returns
// 1.
TEST_F(LuaStackTest, ExecuteFunctionWithCallbackHandsOverTheResults)
{
    const int handler = handlerFor("function(a) return a, a * 2 end");
    std::vector<double> seen;
    stack->pushInt(0); // the caller's own value survives
    stack->pushInt(21);
    EXPECT_EQ(stack->executeFunction(handler, 1, 2,
                                     [&](lua_State* state, int count) {
                                         for (int i = count; i >= 1; --i)
                                             seen.push_back(lua_tonumber(state, -i));
                                         lua_pop(state, count);
                                     }),
              1);
    EXPECT_EQ(seen, (std::vector<double>{21, 42}));
    EXPECT_EQ(lua_gettop(L), 1);

    // A callback that leaves its results behind does not disturb the stack.
    stack->pushInt(1);
    EXPECT_EQ(stack->executeFunction(handler, 1, 2, [](lua_State*, int) {}), 1);
    EXPECT_EQ(lua_gettop(L), 1);

    // An unknown id with no callback logs the refid message and still returns 1. A failing
    // function returns 0.
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeFunction(555555, 0, 1, nullptr), 1); }),
              "[LUA ERROR] function refid '555555' does not reference a Lua function\n");
    const int failing = handlerFor("function() error('no', 0) end");
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeFunction(failing, 0, 1, nullptr), 0); }), "[LUA ERROR] no\n");
    EXPECT_EQ(lua_gettop(L), 0) << "handlerFor empties the stack";
}

// handleAssert returns false when no script call is running. Inside one it raises a Lua error,
// "ASSERT FAILED ON LUA EXECUTE: " followed by the message or "unknown", which pcall catches into
// err.
TEST_F(LuaStackTest, HandleAssertRaisesOnlyInsideAScriptCall)
{
    EXPECT_FALSE(stack->handleAssert("outside"));

    // The stack travels as a light userdata upvalue so the C closure can reach it.
    lua_pushlightuserdata(L, stack);
    lua_pushcclosure(
        L,
        [](lua_State* state) -> int {
            auto* s = static_cast<LuaStack*>(lua_touserdata(state, lua_upvalueindex(1)));
            s->handleAssert(lua_tostring(state, 1));
            return 0;
        },
        1);
    lua_setglobal(L, "engine_assert");
    EXPECT_EQ(stack->executeString("local ok, err = pcall(engine_assert, 'broken') message = err"), 0);
    EXPECT_EQ(global("message"), "ASSERT FAILED ON LUA EXECUTE: broken");
    EXPECT_EQ(stack->executeString("local ok, err = pcall(engine_assert) message = err"), 0);
    EXPECT_EQ(global("message"), "ASSERT FAILED ON LUA EXECUTE: unknown");
    EXPECT_FALSE(stack->handleAssert("after the call"));
}

// reallocateScriptHandler returns a new, larger id for the same function, which keeps working
// after the first id is removed. Reallocating a removed id logs the refid message and returns -1.
TEST_F(LuaStackTest, ReallocatedHandlersAreIndependent)
{
    const int first = handlerFor("function() return 3 end");
    const int second = stack->reallocateScriptHandler(first);
    stack->clean();
    EXPECT_GT(second, first);
    stack->removeScriptHandler(first);
    EXPECT_EQ(stack->executeFunctionByHandler(second, 0), 3);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->reallocateScriptHandler(first), -1); }),
              "[LUA ERROR] function refid '" + std::to_string(first) + "' does not reference a Lua function\n");
}

TEST_F(LuaStackTest, PushesOfPlainValues)
{
    // 5000000000 is beyond int32 but exact as a Lua number. The length-given string keeps its
    // embedded zero (length 3), and a null C string is pushed as nil.
    stack->pushLong(5000000000L);
    stack->pushString("a\0b", 3);
    stack->pushString(nullptr);
    stack->pushBoolean(true);
    stack->pushNil();
    EXPECT_EQ(lua_tonumber(L, 1), 5000000000.0);
    size_t len = 0;
    lua_tolstring(L, 2, &len);
    EXPECT_EQ(len, 3u);
    EXPECT_TRUE(lua_isnil(L, 3));
    EXPECT_TRUE(lua_toboolean(L, 4));
    EXPECT_TRUE(lua_isnil(L, 5));
    stack->clean();
    EXPECT_EQ(lua_gettop(L), 0);
}

// A Ref-derived class registered with tolua++ under the given Lua type.
class Probe : public Ref
{};

// Registers luaType with tolua++ as a usertype and as a class in the global module, with an empty
// base name and no collector.
void registerClass(lua_State* L, const char* luaType)
{
    tolua_open(L);
    tolua_usertype(L, luaType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, luaType, luaType, "", nullptr);
    tolua_endmodule(L);
}

// Pushing the same object twice yields the same userdata, and _luaID takes the value of _objectID.
// The type table records "cc.Probe", the name g_luaType gives for typeid(Probe), rather than the
// "cc.Ref" passed in. The userdata holds the object pointer.
TEST_F(LuaStackTest, PushObjectGivesOneUserdataPerObjectAndDetachesIt)
{
    registerClass(L, "cc.Ref");
    registerClass(L, "cc.Probe");
    g_luaType[typeid(Probe).name()] = "cc.Probe";

    auto* probe = new Probe();
    stack->pushObject(probe, "cc.Ref");
    stack->pushObject(probe, "cc.Ref");
    EXPECT_TRUE(lua_rawequal(L, 1, 2)) << "the same userdata for every push";
    EXPECT_EQ(probe->_luaID, static_cast<int32_t>(probe->_objectID));
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_type_mapping");
    lua_rawgeti(L, -1, probe->_luaID);
    EXPECT_STREQ(lua_tostring(L, -1), "cc.Probe") << "recorded under the most-derived registered type";
    lua_pop(L, 2);
    EXPECT_EQ(*static_cast<void**>(lua_touserdata(L, 1)), probe);

    // After removal the userdata's pointer is null, so a script still holding it reaches no
    // object.
    stack->removeScriptObjectByObject(probe);
    EXPECT_EQ(*static_cast<void**>(lua_touserdata(L, 1)), nullptr) << "a script holding it sees no object";
    probe->_luaID = 0;
    delete probe;
    stack->clean();

    // An object of a type this state does not know is pushed as nil: one value, never none.
    g_luaType.clear();
    // With g_luaType cleared and "cc.Unknown" never registered, the push leaves exactly one nil.
    Probe other;
    stack->pushObject(&other, "cc.Unknown");
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_isnil(L, 1));
    other._luaID = 0;
    stack->clean();
}

// A strict _G, package and package.loaded raise on any unknown key. The handler call, the
// missing-global lookup, the path and loader edits and reload must all finish without raising and
// leave the stack empty.
TEST_F(LuaStackTest, MetatablesOfScriptsNeverRunOutsideACall)
{
    // A strict mode that raises on any unknown global or package field: engine
    // lookups are raw, so nothing raises outside a protected call (which would
    // abort the process).
    run("local function strict(t) return setmetatable(t, {__index = function(_, k) error('unknown ' .. tostring(k)) "
        "end, "
        "__newindex = function(_, k) error('assigning ' .. tostring(k)) end}) end "
        "strict(_G) strict(package) strict(package.loaded)");
    const int handler = handlerFor("function() return 4 end");
    EXPECT_EQ(stack->executeFunctionByHandler(handler, 0), 4);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeGlobalFunction("missing"), 0); }),
              "[LUA ERROR] name 'missing' does not represent a Lua function\n");
    stack->addSearchPath("src");
    stack->resetSearchPath();
    stack->addLuaLoader([](lua_State*) -> int { return 0; });
    captureLog([&] { stack->reload("absent"); });
    EXPECT_EQ(lua_gettop(L), 0);

    // Replaced or removed tables are skipped, not dereferenced.
    run("rawset(_G, 'package', 5)");
    stack->addSearchPath("src");
    stack->addLuaLoader([](lua_State*) -> int { return 0; });
    captureLog([&] { stack->reload("absent"); });
    EXPECT_EQ(lua_gettop(L), 0);
}

// Releases the stack and creates a new one. It expects the type map rebuilt, old globals and
// search paths gone, the engine loader back at index 2, the old handler id unknown, and new ids
// larger than it.
TEST_F(LuaStackTest, RestartGivesAFreshStateWithTheSameSetUp)
{
    stack->addSearchPath("framework");
    run("left_over = 1");
    const int oldHandler = handlerFor("function() return 1 end");
    // An entry the new state never registers, used to show that the map is rebuilt on restart.
    g_luaType["N7tessera4OldsE"] = "cc.Old";
    stack->release();
    stack = nullptr;

    LuaStack* second = LuaStack::create();
    ASSERT_NE(second, nullptr);
    // Retained because the fixture keeps using stack, and L is refetched since it belonged to the
    // released state.
    second->retain();
    stack = second;
    L = stack->getLuaState();

    EXPECT_EQ(g_luaType.count("N7tessera4OldsE"), 0u) << "the type map holds only the new state's registrations";
    EXPECT_EQ(g_luaType[typeid(Node).name()], "cc.Node") << "filled again by the generated registrations";
    EXPECT_EQ(global("left_over"), "");
    run("p = package.path");
    EXPECT_EQ(global("p"), "");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tocfunction(L, -1), &tessera_lua_loader);
    lua_settop(L, 0);

    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeFunctionByHandler(oldHandler, 0), 0); }),
              "[LUA ERROR] function refid '" + std::to_string(oldHandler) + "' does not reference a Lua function\n");
    EXPECT_GT(handlerFor("function() return 2 end"), oldHandler) << "ids are never reused across states";
    EXPECT_EQ(stack->executeString("return 40 + 2"), 42);
}

} // namespace
