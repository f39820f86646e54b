// The native-call bridge: LuaObjcBridge.callStaticMethod over the native class
// registry (argument kinds, return kinds, the codes -1 to -5) and the function
// ids native code keeps (retain counts, push, release, a closed state).

#include <stdexcept>

#include "LuaHostFixture.h"
#include "scripting/lua/LuaObjcBridge.h"

using namespace tessera;
using luahost_test::captureLog;

namespace {

// Registers TestNative's class methods before each test and removes the class afterwards, so each
// test starts from the same registry. Selectors ending in a colon take a dictionary. echo: stores
// its argument in received and returns it, so a test can check both the native side and the script
// side. callback: calls the script function whose id it finds under listener, then releases that
// id.
class LuaObjcBridgeTest : public luahost_test::LuaHostTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the Lua state exists before any registered method can
        // reach LuaBridge.
        LuaHostTest::SetUp();
        auto* registry = NativeClassRegistry::getInstance();
        // A call without a dictionary leaves received empty instead of keeping an earlier call's
        // contents.
        registry->registerClassMethod("TestNative", "echo:", [this](const NativeDictionary* args) {
            received = args ? *args : NativeDictionary();
            return NativeResult::object(NativeValue::fromDictionary(received));
        });
        registry->registerClassMethod("TestNative", "answer",
                                      [](const NativeDictionary*) { return NativeResult::ofInt(42); });
        registry->registerClassMethod("TestNative", "ratio",
                                      [](const NativeDictionary*) { return NativeResult::ofFloat(0.1f); });
        registry->registerClassMethod("TestNative", "flag",
                                      [](const NativeDictionary*) { return NativeResult::ofBool(true); });
        // 2^40 does not fit in 32 bits; CodesAndReturnKinds expects the call to succeed with nil,
        // and the log test expects this return type to be reported as q.
        registry->registerClassMethod("TestNative", "big",
                                      [](const NativeDictionary*) { return NativeResult::ofLongLong(1LL << 40); });
        registry->registerClassMethod("TestNative", "nothing",
                                      [](const NativeDictionary*) { return NativeResult::none(); });
        registry->registerClassMethod("TestNative", "text", [](const NativeDictionary*) {
            // Non-ASCII bytes; the test expects them back unchanged as a Lua string.
            return NativeResult::object(NativeValue::fromString("caf\xc3\xa9"));
        });
        registry->registerClassMethod("TestNative", "null",
                                      [](const NativeDictionary*) { return NativeResult::object(NativeValue()); });
        registry->registerClassMethod("TestNative", "described", [](const NativeDictionary*) {
            // An object value reaches the script as its description string.
            return NativeResult::object(NativeValue::fromObject("<TestObject 0x1>"));
        });
        registry->registerClassMethod("TestNative", "device", [](const NativeDictionary*) {
            // Mixes int, bool, float, double and string values with a nested dictionary;
            // ReturnedDictionaryBecomesATable checks each field, including the double's lost
            // precision.
            NativeDictionary d;
            d["count"] = NativeValue::fromInt(3);
            d["ok"] = NativeValue::fromBool(false);
            d["scale"] = NativeValue::fromFloat(1.5f);
            d["wide"] = NativeValue::fromDouble(0.1);
            d["name"] = NativeValue::fromString("dev");
            NativeDictionary inner;
            inner["depth"] = NativeValue::fromInt(2);
            d["inner"] = NativeValue::fromDictionary(inner);
            return NativeResult::object(NativeValue::fromDictionary(d));
        });
        // The bridge catches this, logs EXCEPTION THROW with the message and returns code -4.
        registry->registerClassMethod("TestNative", "thrower:", [](const NativeDictionary*) -> NativeResult {
            throw std::runtime_error("boom");
        });
        // Removes its own class during the call and still returns 7, which the script receives.
        registry->registerClassMethod("TestNative", "selfRemoving", [](const NativeDictionary*) {
            NativeClassRegistry::getInstance()->removeClass("TestNative");
            return NativeResult::ofInt(7);
        });
        // Calls back into the script at once through a function id of its arguments.
        registry->registerClassMethod("TestNative", "callback:", [this](const NativeDictionary* args) {
            // Functions inside the arguments arrive as int ids (encoding i), as the argument-kinds
            // test shows.
            const int id = args->at("listener").asInt();
            // -1 means the function was pushed above the id table; 0 means nothing was pushed, so
            // the call is skipped.
            if (LuaBridge::pushLuaFunctionById(id) == -1)
            {
                lua_State* state = LuaBridge::getLuaState();
                lua_pushstring(state, "called back");
                // lua_call pops the function and its one argument, leaving only the id table for
                // the next line.
                lua_call(state, 1, 0);
                lua_pop(state, 1); // the id table
            }
            // The id is released whether or not the push worked, so
            // ScriptFunctionsInArgumentsCallBack finds nothing left retained.
            LuaBridge::releaseLuaFunctionById(id);
            return NativeResult::none();
        });
    }

    void TearDown() override
    {
        // The class is removed before the base tear-down, so no registration outlives the fixture.
        NativeClassRegistry::getInstance()->removeClass("TestNative");
        LuaHostTest::TearDown();
    }

    // The last dictionary passed to echo:, overwritten on each call.
    NativeDictionary received;
};

TEST_F(LuaObjcBridgeTest, CodesAndReturnKinds)
{
    // Each case is called with 3 arguments, or 4 when table.maxn finds a fourth, so a trailing nil
    // is passed explicitly. Case 1 is then redone with only two arguments, which unpack cannot
    // express.
    run(R"(
        local call = LuaObjcBridge.callStaticMethod
        local function show(...)
            local t = {}
            for i = 1, select("#", ...) do t[#t + 1] = tostring((select(i, ...))) end
            return table.concat(t, " ")
        end
        local cases = {
            {"TestNative", "answer"},                -- two arguments
            {"TestNative", "answer", nil, 4},        -- four
            {{}, "answer", nil},
            {"TestNative", true, nil},
            {"Missing", "answer", nil},
            {"TestNative", "", nil},
            {"TestNative", "ans\0wer", nil},
            {"TestNative", "answer", {}},            -- looked up as "answer:"
            {"TestNative", "echo", nil},             -- looked up as "echo"
            {"TestNative", "thrower", {}},
            {"TestNative", "answer", nil},
            {"TestNative", "answer", 5},             -- not a table: no colon, no argument
            {"TestNative", "ratio", nil},
            {"TestNative", "flag", nil},
            {"TestNative", "big", nil},
            {"TestNative", "nothing", nil},
            {"TestNative", "text", nil},
            {"TestNative", "null", nil},
            {"TestNative", "described", nil},
        }
        results = {}
        for i, c in ipairs(cases) do
            results[i] = show(call(unpack(c, 1, table.maxn(c) > 3 and 4 or 3)))
        end
        results[1] = show(call("TestNative", "answer"))
    )");
    // Expected text per case, in order. Cases 1 to 4 give -1: two arguments, four arguments, a
    // class that is not a string, a method that is not a string. Case 5, an unknown class, gives
    // -2. Cases 6 and 7, an empty name or one with a zero byte, give -3. Cases 8 and 9, a selector
    // not found after the colon rule, give -5. Case 10, a thrown exception, gives -4.
    const char* want[] = {
        "false -1",
        "false -1",
        "false -1",
        "false -1",
        "false -2",
        "false -3",
        "false -3",
        "false -5",
        "false -5",
        "false -4",
        "true 42",
        "true 42",
        "true 0.10000000149012",
        "true true",
        "true nil",
        "true nil",
        "true café",
        "true nil",
        "true <TestObject 0x1>",
    };
    lua_getglobal(L, "results");
    // The loop count comes from want, so extra script results are ignored and a missing one shows
    // as (none).
    for (int i = 0; i < static_cast<int>(sizeof(want) / sizeof(want[0])); ++i)
    {
        lua_rawgeti(L, -1, i + 1);
        const char* got = lua_tostring(L, -1);
        EXPECT_STREQ(got ? got : "(none)", want[i]) << "case " << i + 1;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    // 0.1 as a float, pushed as a number: the float's value, not the double's.
    run("r = select(2, LuaObjcBridge.callStaticMethod('TestNative', 'ratio', nil))");
    lua_getglobal(L, "r");
    // An exact comparison: 0.1f widened to double is 0.10000000149011612, which tostring showed
    // above with 14 significant digits as 0.10000000149012.
    EXPECT_EQ(lua_tonumber(L, -1), static_cast<double>(0.1f));
    lua_pop(L, 1);
}

TEST_F(LuaObjcBridgeTest, LogsUnsupportedReturnTypesAndExceptions)
{
    // run returns what was logged; the call to big succeeds, yet its long long result is logged as
    // an unsupported type.
    EXPECT_EQ(run("LuaObjcBridge.callStaticMethod('TestNative', 'big', nil)"), "not support return type = q\n");
    EXPECT_EQ(run("LuaObjcBridge.callStaticMethod('TestNative', 'thrower', {})"), "EXCEPTION THROW: boom\n");
}

TEST_F(LuaObjcBridgeTest, ArgumentKindsArriveAsTheDictionaryHoldsThem)
{
    // The table mixes every argument kind; the checks below show which entries reach received and
    // in what form.
    run(R"(
        local t = {x = 1}
        t.self = t                                  -- a cycle is cut, not followed
        fn = function() end
        ok, value = LuaObjcBridge.callStaticMethod("TestNative", "echo", {
            b = true, no = false, n = 16777217, s = "a\0b", neg = -2.5,
            nested = {u = 1, f = fn, deeper = {v = "w"}},
            f = fn, g = fn,
            [1] = "one", [2.5] = "two and a half",
            [true] = "boolean key", [{}] = "table key",
            cyc = t, co = coroutine.create(fn),
        })
    )");
    // The eleven are b, no, n, s, neg, nested, f, g, 1, 2.5 and cyc; the boolean key, the table
    // key and the coroutine value are dropped.
    ASSERT_EQ(received.size(), 11u) << "keys that are no string or number, and threads, are skipped";
    EXPECT_EQ(received["b"].getEncoding(), "B");
    EXPECT_TRUE(received["b"].asBool());
    EXPECT_FALSE(received["no"].asBool());
    EXPECT_EQ(received["n"].getEncoding(), "f");
    // 16777217 is 2^24 + 1, the first integer a 32-bit float cannot hold, so it rounds to
    // 16777216.
    EXPECT_EQ(received["n"].asFloat(), 16777216.0f) << "numbers travel as 32-bit floats";
    EXPECT_EQ(received["neg"].asFloat(), -2.5f);
    EXPECT_EQ(received["s"].asString(), std::string("a\0b", 3));
    // Number keys arrive as text: 1 as "1" and 2.5 as "2.5".
    EXPECT_EQ(received["1"].asString(), "one");
    EXPECT_EQ(received["2.5"].asString(), "two and a half");
    const NativeDictionary& nested = received["nested"].asDictionary();
    // u and deeper remain. At the top level a function becomes an id, but inside a nested table it
    // is dropped.
    ASSERT_EQ(nested.size(), 2u) << "functions inside nested tables are skipped";
    EXPECT_EQ(nested.at("u").asFloat(), 1.0f);
    EXPECT_EQ(nested.at("deeper").asDictionary().at("v").asString(), "w");
    EXPECT_EQ(received["f"].getEncoding(), "i");
    EXPECT_GT(received["f"].asInt(), 0);
    // f and g hold the same function value.
    EXPECT_EQ(received["g"].asInt(), received["f"].asInt()) << "one function, one id";
    const NativeDictionary& cyc = received["cyc"].asDictionary();
    // cyc is t = {x = 1, self = t}; the self entry that points back is cut, leaving only x.
    EXPECT_EQ(cyc.size(), 1u);
    EXPECT_EQ(cyc.at("x").asFloat(), 1.0f);

    // The echo comes back as a table: float numbers as numbers, bools as booleans.
    run(R"(
        assert(ok == true)
        assert(value.b == true and value.no == false and value.n == 16777216 and value.s == "a\0b")
        assert(value.nested.deeper.v == "w" and value["1"] == "one" and value.cyc.x == 1)
        assert(type(value.f) == "number")
    )");
}

TEST_F(LuaObjcBridgeTest, DeepAndWideTablesAreBounded)
{
    // shared has 41 levels, each holding the one below twice, so the call can finish only if the
    // walk is bounded instead of following all 2^40 paths.
    run(R"(
        local root = {}
        local t = root
        for i = 1, 200 do t.next = {}; t = t.next end
        -- Each level holds the one below twice: 2^40 paths if followed blindly.
        local shared = {leaf = true}
        for i = 1, 40 do shared = {a = shared, b = shared} end
        ok = LuaObjcBridge.callStaticMethod("TestNative", "echo", {shared = shared})
        assert(ok == true)
        ok = LuaObjcBridge.callStaticMethod("TestNative", "echo", {deep = root})
        assert(ok == true)
    )");
    // Counts the next links that survived from the 200-deep chain; more than 10 and fewer than 200
    // means conversion stops at some depth, without pinning its value.
    int depth = 0;
    const NativeDictionary* d = &received["deep"].asDictionary();
    while (d->count("next"))
    {
        d = &d->at("next").asDictionary();
        ++depth;
    }
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, 200);
}

TEST_F(LuaObjcBridgeTest, ReturnedDictionaryBecomesATable)
{
    // 0.1f differs from 0.1 by about 1.5e-9: inside the 1e-7 tolerance, yet not equal.
    run(R"(
        local ok, d = LuaObjcBridge.callStaticMethod("TestNative", "device", nil)
        assert(ok == true)
        assert(d.count == 3 and d.ok == false and d.scale == 1.5 and d.name == "dev")
        assert(d.inner.depth == 2)
        -- A double travels as its float value.
        assert(d.wide ~= 0.1 and math.abs(d.wide - 0.1) < 1e-7)
    )");
}

TEST_F(LuaObjcBridgeTest, MethodMayChangeTheRegistryWhileItRuns)
{
    run("ok, v = LuaObjcBridge.callStaticMethod('TestNative', 'selfRemoving', nil) assert(ok and v == 7)");
    // The removal made inside the call took effect.
    EXPECT_FALSE(NativeClassRegistry::getInstance()->hasClass("TestNative"));
}

TEST_F(LuaObjcBridgeTest, FunctionIdsAreRetainedAndReleased)
{
    // Two distinct functions, so the second retain gets a different id.
    run("f = function(x) last = x end g = function() end");
    lua_getglobal(L, "f");
    int count = 0;
    // The retain count comes back through the pointer. Index -1 here and index 1 on the next line
    // name the same slot, since f is the only value on the stack.
    const int id = LuaBridge::retainLuaFunction(L, -1, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(LuaBridge::retainLuaFunction(L, 1, &count), id) << "same function, same id";
    EXPECT_EQ(count, 2);
    EXPECT_EQ(lua_gettop(L), 1) << "the stack is left as it was";
    lua_getglobal(L, "g");
    const int other = LuaBridge::retainLuaFunction(L, -1, nullptr);
    // Ids are handed out in sequence, so g gets the next one.
    EXPECT_EQ(other, id + 1);
    lua_settop(L, 0);

    // -1 comes with two values pushed, the id table at 1 and the function at 2; calling the
    // function sets last.
    ASSERT_EQ(LuaBridge::pushLuaFunctionById(id), -1);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(lua_istable(L, 1));
    lua_pushstring(L, "hello");
    lua_call(L, 1, 0);
    lua_settop(L, 0);
    EXPECT_EQ(global("last"), "hello");
    // An unknown id returns 0 and pushes nothing.
    EXPECT_EQ(LuaBridge::pushLuaFunctionById(id + 100), 0);
    EXPECT_EQ(lua_gettop(L), 0);

    std::string logged;
    int left = -1;
    // The first release lowers the count from 2 to 1, and the log reports the remaining count.
    logged = captureLog([&] { left = LuaBridge::releaseLuaFunctionById(id); });
    EXPECT_EQ(left, 1);
    EXPECT_EQ(logged,
              "CCLuaBridge::releaseLuaFunctionById() - function id " + std::to_string(id) + " retain count = 1\n");
    ASSERT_EQ(LuaBridge::pushLuaFunctionById(id), -1) << "still kept after the first release";
    lua_settop(L, 0);
    // The second release reaches 0 and frees the id.
    logged = captureLog([&] { left = LuaBridge::releaseLuaFunctionById(id); });
    EXPECT_EQ(left, 0);
    EXPECT_EQ(logged, "CCLuaBridge::releaseLuaFunctionById() - function id " + std::to_string(id) + " released\n");
    EXPECT_EQ(LuaBridge::pushLuaFunctionById(id), 0);
    logged = captureLog([&] { left = LuaBridge::releaseLuaFunctionById(id); });
    EXPECT_EQ(logged, "CCLuaBridge::releaseLuaFunctionById() - function id " + std::to_string(id) + " not found\n");
    EXPECT_EQ(LuaBridge::pushLuaFunctionById(other), -1) << "the other function is untouched";
    lua_settop(L, 0);

    // Retaining again after the release hands out a new id.
    lua_getglobal(L, "f");
    // The freed id is not reused: the new retain gets an id above other, with its count starting
    // again at 1.
    EXPECT_GT(LuaBridge::retainLuaFunction(L, -1, &count), other);
    EXPECT_EQ(count, 1);
    lua_settop(L, 0);
}

TEST_F(LuaObjcBridgeTest, MissingTablesAreLogged)
{
    int left = -1;
    // On a fresh state neither registry table exists yet, so release logs the first missing table
    // and returns 0.
    EXPECT_EQ(captureLog([&] { left = LuaBridge::releaseLuaFunctionById(1); }),
              "CCLuaBridge::releaseLuaFunctionById() - LUA_BRIDGE_REGISTRY_FUNCTION not exists\n");
    EXPECT_EQ(left, 0);
    EXPECT_EQ(LuaBridge::pushLuaFunctionById(1), 0);
    // Creating only the function-id table moves the failure to the retain table, which shows
    // release looks up both tables in that order.
    run("debug.getregistry().lua_bridge_function_id = {}");
    EXPECT_EQ(captureLog([&] { left = LuaBridge::releaseLuaFunctionById(1); }),
              "CCLuaBridge::releaseLuaFunctionById() - LUA_BRIDGE_REGISTRY_RETAIN not exists\n");
    // The failed look-ups leave the stack empty.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaObjcBridgeTest, ScriptFunctionsInArgumentsCallBack)
{
    // The listener becomes an id inside the arguments; callback: pushes it, calls it with "called
    // back" and releases the id.
    run(R"(
        heard = nil
        ok = LuaObjcBridge.callStaticMethod("TestNative", "callback", {listener = function(x) heard = x end})
        assert(ok == true)
    )");
    EXPECT_EQ(global("heard"), "called back");
    // The method released the id it was given: nothing is left retained.
    lua_getfield(L, LUA_REGISTRYINDEX, "lua_bridge_function_id_retain");
    lua_pushnil(L);
    // lua_next returning 0 on its first step means the retain table is empty.
    EXPECT_EQ(lua_next(L, -2), 0);
    lua_settop(L, 0);
}

TEST_F(LuaObjcBridgeTest, TheNewestStateIsTheBridgesAndAClosedOneIsLeftAlone)
{
    lua_getglobal(L, "print");
    // print is retained in the fixture's state before a second state is made.
    const int oldId = LuaBridge::retainLuaFunction(L, -1, nullptr);
    lua_settop(L, 0);

    LuaStack* second = LuaStack::create();
    // retain keeps the new stack alive past autorelease until the release below.
    second->retain();
    EXPECT_EQ(LuaBridge::getLuaState(), second->getLuaState());
    // The new state has its own registry tables, so oldId from the first state is not found there.
    EXPECT_EQ(LuaBridge::pushLuaFunctionById(oldId), 0) << "ids of an earlier state are unknown";
    lua_State* S = second->getLuaState();
    lua_getglobal(S, "print");
    // The id counter is not kept per state: the new retain gets an id above oldId.
    EXPECT_GT(LuaBridge::retainLuaFunction(S, -1, nullptr), oldId) << "ids keep counting across states";
    lua_settop(S, 0);

    second->release();
    // Clearing the pool drops the last reference to second. After that the bridge holds no state,
    // and push and release with an id return 0.
    PoolManager::getInstance()->getCurrentPool()->clear(); // closes its state
    EXPECT_EQ(LuaBridge::getLuaState(), nullptr);
    EXPECT_EQ(LuaBridge::pushLuaFunctionById(oldId + 1), 0);
    EXPECT_EQ(LuaBridge::releaseLuaFunctionById(oldId + 1), 0);
}

} // namespace
