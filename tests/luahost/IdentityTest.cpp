#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaValue.h"
#include "scripting/lua/tolua_root.h"

using namespace tessera;
using luahost_test::captureLog;
using luahost_test::FakeNode;
using luahost_test::FakeSprite;
using luahost_test::FakeUnregistered;
using luahost_test::LuaEngineTest;
using luahost_test::luaTypeAt;

namespace {

using IdentityTest = LuaEngineTest;

// What a registry table holds under the id: the address, the type name, or "".
std::string recorded(lua_State* L, const char* table, int id)
{
    lua_getfield(L, LUA_REGISTRYINDEX, table);
    lua_rawgeti(L, -1, id);
    std::string value;
    if (lua_type(L, -1) == LUA_TLIGHTUSERDATA)
        value = std::to_string(reinterpret_cast<uintptr_t>(lua_touserdata(L, -1)));
    else if (lua_type(L, -1) == LUA_TSTRING)
        value = lua_tostring(L, -1);
    lua_pop(L, 2);
    return value;
}

std::string address(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

int push(lua_State* L, Ref* object, const char* type)
{
    return toluafix_pushusertype_ccobject(L, static_cast<int>(object->_objectID), &object->_luaID, object, type);
}

TEST_F(IdentityTest, OnePushRecordsTheObjectAndEveryPushGivesTheSameUserdata)
{
    auto* sprite = make<FakeSprite>("sprite");
    EXPECT_EQ(sprite->_luaID, 0);
    EXPECT_EQ(push(L, sprite, "cc.Node"), 0);
    const int id = static_cast<int>(sprite->_objectID);
    EXPECT_EQ(sprite->_luaID, id);
    EXPECT_EQ(recorded(L, TOLUA_REFID_PTR_MAPPING, id), address(sprite));
    EXPECT_EQ(recorded(L, TOLUA_REFID_TYPE_MAPPING, id), "cc.Sprite") << "the registered dynamic type";
    EXPECT_EQ(luaTypeAt(L, 1), "cc.Sprite");
    for (const char* type : {"cc.Ref", "cc.Node", "cc.Sprite", "cc.Touch"})
    {
        EXPECT_EQ(push(L, sprite, type), 0);
        EXPECT_TRUE(lua_rawequal(L, 1, -1)) << type;
        lua_pop(L, 1);
    }
    EXPECT_EQ(luaTypeAt(L, 1), "cc.Sprite");

    // An object whose class has no Lua type is recorded under the caller's
    // name; a later push under a derived name moves its userdata down.
    auto* plain = make<FakeUnregistered>("plain");
    EXPECT_EQ(push(L, plain, "cc.Node"), 0);
    EXPECT_EQ(push(L, plain, "cc.Sprite"), 0);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(luaTypeAt(L, -1), "cc.Sprite");
    EXPECT_EQ(push(L, plain, "cc.Ref"), 0);
    EXPECT_EQ(luaTypeAt(L, -1), "cc.Sprite") << "a base name keeps the derived class";
    EXPECT_EQ(recorded(L, TOLUA_REFID_TYPE_MAPPING, static_cast<int>(plain->_objectID)), "cc.Node")
        << "the type of the first push";
    lua_settop(L, 0);

    // Nothing to push: nil and -1, one value each.
    int refid = 0;
    EXPECT_EQ(toluafix_pushusertype_ccobject(L, 1, &refid, nullptr, "cc.Node"), -1);
    EXPECT_EQ(toluafix_pushusertype_ccobject(L, 1, nullptr, plain, "cc.Node"), -1);
    EXPECT_EQ(push(L, make<FakeUnregistered>("unknown"), "cc.NoSuchClass"), -1);
    EXPECT_EQ(lua_gettop(L), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(lua_isnil(L, i)) << i;
    lua_settop(L, 0);
}

TEST_F(IdentityTest, TheRootTableKeepsTheUserdataThroughCollections)
{
    auto* node = make<FakeNode>("node");
    push(L, node, "cc.Node");
    const void* first = lua_topointer(L, -1);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    push(L, node, "cc.Node");
    EXPECT_EQ(lua_topointer(L, -1), first);

    // Without the root the box table's weak reference lets it go (the -3 case).
    tolua_remove_value_from_root(L, node);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, node->_luaID), -3);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(IdentityTest, RemovalDetachesOnceAndReportsEachCase)
{
    auto* node = make<FakeNode>("node");
    push(L, node, "cc.Node");
    lua_setglobal(L, "held");
    run("held.peer_field = 1");
    const int id = node->_luaID;

    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, id), 0);
    EXPECT_EQ(recorded(L, TOLUA_REFID_PTR_MAPPING, id), "");
    EXPECT_EQ(recorded(L, TOLUA_REFID_TYPE_MAPPING, id), "");
    lua_getglobal(L, "held");
    EXPECT_EQ(tolua_tousertype(L, -1, nullptr), nullptr) << "the script's userdata holds null";
    lua_getfenv(L, -1);
    EXPECT_TRUE(lua_rawequal(L, -1, LUA_REGISTRYINDEX)) << "its peer table is dropped";
    lua_settop(L, 0);
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, id), -2) << "the second time";
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, 0), -1);
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, 987654), -2) << "never pushed here";

    // A record without its type.
    auto* broken = make<FakeNode>("broken");
    push(L, broken, "cc.Node");
    lua_settop(L, 0);
    lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_REFID_TYPE_MAPPING);
    lua_pushnil(L);
    lua_rawseti(L, -2, broken->_luaID);
    lua_settop(L, 0);
    const std::string out = captureLog([&] { EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, broken->_luaID), -1); });
    char expected[128];
    std::snprintf(expected, sizeof expected, "[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n",
                  broken->_luaID, static_cast<void*>(broken));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(IdentityTest, ADestroyedObjectReadsAsNullWithALuaError)
{
    auto* node = new FakeNode();
    object_to_luaval(L, "cc.Node", node);
    lua_setglobal(L, "held");
    run("copy = {held}");
    node->release(); // the engine destroys it while scripts hold it
    for (const char* code : {"return held:getReferenceCount()", "return copy[1]:getReferenceCount()"})
    {
        ASSERT_NE(luaL_dostring(L, code), 0) << code;
        EXPECT_NE(
            std::string(lua_tostring(L, -1)).find("invalid 'cobj' in function 'lua_tessera_Ref_getReferenceCount'"),
            std::string::npos)
            << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    Node* read = reinterpret_cast<Node*>(1);
    lua_getglobal(L, "held");
    const std::string out = captureLog([&] { EXPECT_TRUE(luaval_to_object(L, 1, "cc.Node", &read, "test")); });
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(out, "Warning: test argument 1 is invalid native object(nullptr)\n");
    lua_settop(L, 0);
}

// A node made where a destroyed one was (the allocator hands the address out
// again) gets a userdata of its own, made and boxed afresh; the old userdata
// stays detached, also for the node setters that take the short way.
TEST_F(IdentityTest, AnObjectMadeWhereADestroyedOneWasGetsItsOwnUserdata)
{
    auto* first = new FakeNode();
    const void* freed = first;
    push(L, first, "cc.Node");
    lua_setglobal(L, "old");
    first->release();
    // Blocks of one size come back most recent first: a few tries find it
    // (a sanitizer's quarantine holds it back; the rest still holds then).
    std::vector<FakeNode*> made;
    for (int i = 0; i < 16 && (made.empty() || made.back() != freed); ++i)
        made.push_back(new FakeNode());
    FakeNode* second = made.back();
    push(L, second, "cc.Node");
    lua_setglobal(L, "new");
    run("for i = 1, 300 do new:setPosition(i, 2) end "
        "ok, message = pcall(function() for i = 1, 300 do old:setPosition(i, 1) end end) "
        "okX, messageX = pcall(function() old:setPositionX(1) end) "
        "same = rawequal(old, new)");
    auto global = [&](const char* name) {
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : (lua_toboolean(L, -1) ? "true" : "");
        lua_pop(L, 1);
        return value;
    };
    EXPECT_EQ(global("same"), "") << "a different userdata";
    EXPECT_EQ(second->getPosition(), Vec2(300, 2));
    for (const char* name : {"message", "messageX"})
        EXPECT_NE(global(name).find("invalid 'cobj'"), std::string::npos) << global(name);
    EXPECT_EQ(recorded(L, TOLUA_REFID_PTR_MAPPING, static_cast<int>(second->_objectID)), address(second));
    lua_getglobal(L, "new");
    EXPECT_EQ(luaTypeAt(L, -1), "cc.Node");
    lua_settop(L, 0);
    for (FakeNode* node : made)
        node->release();
}

// The script engine is replaced (the hot-update restart): an object that kept
// its id from the first state is recorded in the second when pushed there, so
// its destruction detaches the new userdata too.
TEST_F(IdentityTest, AnObjectPushedAgainAfterARestartIsDetachedInTheNewState)
{
    auto* node = new FakeNode();
    push(L, node, "cc.Node");
    const int id = node->_luaID;
    lua_settop(L, 0);

    ScriptEngineManager::getInstance()->removeScriptEngine();
    PoolManager::getInstance()->getCurrentPool()->clear();
    engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    L = engine->getLuaStack()->getLuaState();
    luahost_test::registerFakeClasses(L);

    EXPECT_EQ(node->_luaID, id) << "the id outlives the state";
    EXPECT_EQ(push(L, node, "cc.Node"), 0);
    EXPECT_EQ(recorded(L, TOLUA_REFID_PTR_MAPPING, id), address(node));
    EXPECT_EQ(recorded(L, TOLUA_REFID_TYPE_MAPPING, id), "cc.Node");
    lua_setglobal(L, "held");

    node->release();
    lua_getglobal(L, "held");
    EXPECT_EQ(tolua_tousertype(L, -1, nullptr), nullptr);
    EXPECT_EQ(recorded(L, TOLUA_REFID_PTR_MAPPING, id), "");
    lua_settop(L, 0);
}

// Entries of a registry table (under its name) or of the shared box table.
int entries(lua_State* L, const char* table)
{
    lua_getfield(L, LUA_REGISTRYINDEX, table);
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

// What the host keeps for pushed objects: identity records, rooted userdata,
// boxed userdata, and the state's memory in KB after a full collection.
struct Bookkeeping
{
    int ptrs, types, roots, boxes, kb;
};

Bookkeeping bookkeeping(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return {entries(L, TOLUA_REFID_PTR_MAPPING), entries(L, TOLUA_REFID_TYPE_MAPPING), entries(L, TOLUA_VALUE_ROOT),
            entries(L, "tolua_ubox"), lua_gc(L, LUA_GCCOUNT, 0)};
}

// Rounds of objects made, given to the state (a script keeps the last round's
// userdata) and destroyed: nothing is kept for the destroyed ones, and every
// userdata a script still holds reads as a detached object.
void createPushReleaseRounds(lua_State* L, int rounds)
{
    for (int round = 0; round < rounds; ++round)
    {
        lua_createtable(L, 100, 0);
        std::vector<FakeNode*> nodes;
        for (int i = 0; i < 100; ++i)
        {
            nodes.push_back(new FakeNode());
            push(L, nodes.back(), "cc.Node");
            lua_rawseti(L, -2, i + 1);
        }
        lua_setglobal(L, "held");
        for (FakeNode* node : nodes)
            node->release();
    }
}

void expectHeldAreDetached(lua_State* L)
{
    ASSERT_NE(luaL_dostring(L, "for _, node in ipairs(held) do node:getReferenceCount() end"), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("invalid 'cobj' in function 'lua_tessera_Ref_getReferenceCount'"),
              std::string::npos)
        << lua_tostring(L, -1);
    lua_settop(L, 0);
}

TEST_F(IdentityTest, DestroyedObjectsLeaveNoRecordsBehind)
{
    createPushReleaseRounds(L, 2);
    const Bookkeeping before = bookkeeping(L);
    createPushReleaseRounds(L, 50);
    const Bookkeeping after = bookkeeping(L);
    expectHeldAreDetached(L);
    EXPECT_EQ(after.ptrs, before.ptrs);
    EXPECT_EQ(after.types, before.types);
    EXPECT_EQ(after.roots, before.roots);
    EXPECT_LE(after.boxes, before.boxes);
    EXPECT_LE(after.kb, before.kb + 64);
}

// A state that is not the registered engine's (a second LuaStack, or any state
// while no engine is registered) hears of its objects' destruction too: its
// userdata never point at freed objects and its records do not pile up.
TEST_F(IdentityTest, StatesBesideTheEngineDetachDestroyedObjects)
{
    for (bool engineRegistered : {true, false})
    {
        SCOPED_TRACE(engineRegistered ? "engine registered" : "no engine");
        if (!engineRegistered)
        {
            ScriptEngineManager::getInstance()->removeScriptEngine();
            L = nullptr;
        }
        LuaStack* others[2] = {LuaStack::create(), LuaStack::create()};
        std::vector<lua_State*> states;
        for (LuaStack* other : others)
        {
            ASSERT_NE(other, nullptr);
            other->retain();
            states.push_back(other->getLuaState());
            luahost_test::registerFakeClasses(states.back());
        }

        createPushReleaseRounds(states[0], 3);
        expectHeldAreDetached(states[0]);
        const Bookkeeping after = bookkeeping(states[0]);
        EXPECT_EQ(after.ptrs, 0);
        EXPECT_EQ(after.types, 0);
        EXPECT_EQ(after.roots, 0);

        // One object in every state: its destruction detaches every userdata.
        if (L)
            states.push_back(L);
        auto* node = new FakeNode();
        for (lua_State* state : states)
        {
            push(state, node, "cc.Node");
            lua_setglobal(state, "one");
        }
        node->release();
        for (lua_State* state : states)
        {
            lua_getglobal(state, "one");
            EXPECT_EQ(tolua_tousertype(state, -1, nullptr), nullptr);
            lua_settop(state, 0);
        }
        for (LuaStack* other : others)
            other->release();
    }
}

TEST_F(IdentityTest, FunctionReferencesCountUpAndStayIndependent)
{
    run("function twice(x) return x * 2 end");
    lua_getglobal(L, "twice");
    const int a = toluafix_ref_function(L, -1, 0);
    const int b = toluafix_ref_function(L, -1, 0);
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1) << "a second reference to one function is a new id";
    lua_pushnumber(L, 5);
    EXPECT_EQ(toluafix_ref_function(L, -1, 0), 0) << "not a function";
    EXPECT_EQ(toluafix_ref_function(L, -2, 7), 7) << "a given id is used as it is";
    lua_settop(L, 0);
    EXPECT_EQ(handlerFor("print"), b + 1) << "the given id moved no counter";

    toluafix_remove_function_by_refid(L, a);
    toluafix_get_function_by_refid(L, a);
    EXPECT_TRUE(lua_isnil(L, -1));
    toluafix_get_function_by_refid(L, b);
    EXPECT_TRUE(lua_isfunction(L, -1)) << "removing one id leaves the other";
    toluafix_get_function_by_refid(L, 7);
    EXPECT_TRUE(lua_isfunction(L, -1));
    toluafix_get_function_by_refid(L, 424242);
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_EQ(lua_gettop(L), 4) << "exactly one value per lookup";
    lua_settop(L, 0);
    stack->pushInt(21);
    EXPECT_EQ(stack->executeFunctionByHandler(b, 1), 42);

    // The ids are the process's: a new state goes on counting.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    L = engine->getLuaStack()->getLuaState();
    EXPECT_EQ(handlerFor("print"), b + 2);
}

TEST_F(IdentityTest, IsFunctionFillsTheErrorRecord)
{
    run("f = function() end");
    lua_getglobal(L, "f");
    lua_pushnumber(L, 1);
    struct Case
    {
        int index;
        int expected;
    };
    for (const Case& c : {Case{1, 1}, Case{-2, 1}, Case{2, 0}, Case{-1, 0}, Case{3, 0}, Case{-3, 0}})
    {
        tolua_Error err{99, 99, "untouched"};
        EXPECT_EQ(toluafix_isfunction(L, c.index, "LUA_FUNCTION", 0, &err), c.expected) << c.index;
        if (c.expected)
            EXPECT_EQ(err.index, 99) << c.index;
        else
        {
            EXPECT_EQ(err.index, c.index);
            EXPECT_EQ(err.array, 0);
            EXPECT_STREQ(err.type, "[not function]");
        }
    }
    lua_settop(L, 0);
}

// Engine-side work, over and over, while a script keeps making garbage with
// failing finalizers (make_trouble); then the engine is closed. Exits 0 after
// writing how many finalizer errors were logged.
void churnAndExit(LuaEngineTest& test, const std::string& makeTrouble)
{
    test.run(makeTrouble);
    auto* node = test.make<FakeNode>("node");
    test.listen(node, 0);
    const int trouble = test.handlerFor("function() make_trouble(20) end");
    LuaEngine* engine = test.engine;
    LuaStack* stack = test.stack;
    // Only engine calls from here on (the test's own helpers load chunks
    // unprotected).
    const std::string out = captureLog([&] {
        for (int i = 0; i < 800; ++i)
        {
            int action = 0;
            BasicScriptData data(node, &action);
            ScriptEvent event(ScriptEventType::NODE, &data);
            engine->sendEvent(&event);
            stack->executeFunctionByHandler(trouble, 0);
            stack->pushString("a string pushed from engine code, long enough to allocate");
            auto* passing = new FakeNode();
            stack->pushObject(passing, "cc.Node");
            LuaValueDict dict{{"k", LuaValue::stringValue("v")}};
            stack->pushLuaValueDict(dict);
            stack->clean();
            passing->release(); // detached while its userdata waits for the collector
            engine->executeGlobalFunction("missing", 1, 2);
            engine->executeString("local t = {} for i = 1, 10 do t[i] = {} end");
            stack->addSearchPath("p");
        }
        ScriptEngineManager::getInstance()->removeScriptEngine();
        PoolManager::getInstance()->getCurrentPool()->clear();
    });
    int reported = 0;
    for (size_t at = out.find("boom"); at != std::string::npos; at = out.find("boom", at + 1))
        ++reported;
    std::fprintf(stderr, "finalizer errors reported: %d\n", reported);
    std::exit(0);
}

// The usual roads to a finalizer (newproxy, ffi.gc, ffi.metatype,
// debug.setmetatable): their finalizers are guarded and never raise, not even
// beside metatype cdata made in compiled loops (where a raising finalizer can
// crash LuaJIT itself).
TEST_F(IdentityTest, FinalizersScriptsSetNeverRaise)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const std::string makeTrouble =
        "local ffi = require('ffi') "
        "ffi.cdef('typedef struct { int v; } boom_t;') "
        "local boomType = ffi.metatype('boom_t', {__gc = function() error('boom metatype') end}) "
        "local fineType = ffi.metatype(ffi.typeof('struct { int w; }'), {__gc = function() end}) "
        "function make_trouble(n) "
        "  for i = 1, n do "
        "    local p = newproxy(true) getmetatable(p).__gc = function() error('boom proxy') end "
        "    local q = newproxy(true) getmetatable(q).__gc = print getmetatable(q).__gc = 5 "
        "    ffi.gc(ffi.new('int[1]'), function() error('boom cdata') end) "
        "    local c = boomType() "
        "    local fine = fineType() "
        "    local u = newproxy(false) debug.setmetatable(u, {__gc = function() error('boom debug') end}) "
        "  end "
        "  local t = 0 for i = 1, 20000 do t = t + #{i} end "
        "end";
    EXPECT_EXIT(churnAndExit(*this, makeTrouble), ::testing::ExitedWithCode(0), "finalizer errors reported: [1-9]");
}

// A finalizer written straight into the real metatable (through the debug
// library) is not guarded: its errors reach whatever allocation ran the
// collector, and every engine path that allocates is protected. (With the JIT
// on, LuaJIT itself may crash when such an error is raised at a trace exit:
// what the guard is for. The JIT is off here to test the engine paths alone.)
TEST_F(IdentityTest, UnguardedFinalizerErrorsNeverEscapeEngineCalls)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const std::string makeTrouble = "jit.off() "
                                    "function make_trouble(n) "
                                    "  for i = 1, n do "
                                    "    local p = newproxy(true) "
                                    "    rawset(debug.getmetatable(p), '__gc', function() error('boom raw') end) "
                                    "  end "
                                    "  local t = 0 for i = 1, 20000 do t = t + #{i} end "
                                    "end";
    EXPECT_EXIT(churnAndExit(*this, makeTrouble), ::testing::ExitedWithCode(0), "finalizer errors reported: [1-9]");
}

// What the guard changes for scripts: nothing they can see but the wrapper.
TEST_F(IdentityTest, GuardedFinalizersStillRunAndReport)
{
    run("ran = {} "
        "local p = newproxy(true) getmetatable(p).__gc = function() ran[#ran + 1] = 'proxy' end "
        "local q = newproxy(true) getmetatable(q).__gc = function() error('boom q') end "
        "local r = newproxy(p) "
        "assert(getmetatable(r) == getmetatable(p)) "
        "local ffi = require('ffi') "
        "ffi.gc(ffi.new('int[1]'), function() ran[#ran + 1] = 'cdata' end) "
        "local mt = {__gc = function() ran[#ran + 1] = 'metatype' end, __index = {answer = function() return 42 end}} "
        "local T = ffi.metatype(ffi.typeof('struct { int z; }'), mt) "
        "assert(T():answer() == 42) "
        "p, q, r = nil, nil, nil");
    const std::string out = run("collectgarbage() collectgarbage() table.sort(ran) ran = table.concat(ran, ',')");
    lua_getglobal(L, "ran");
    EXPECT_STREQ(lua_tostring(L, -1), "cdata,metatype,proxy,proxy");
    lua_pop(L, 1);
    EXPECT_NE(out.find("[LUA ERROR] [string"), std::string::npos) << out;
    EXPECT_NE(out.find("boom q"), std::string::npos) << out;
}

} // namespace
