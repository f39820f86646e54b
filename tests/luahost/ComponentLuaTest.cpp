// ComponentLua: the file-name rules of create, loading (the table kept in the
// registry table "component", its members copied into "cc.ComponentLua"), the
// failures that leave a component doing nothing, and the life cycle a node
// drives.

#include "EngineFixture.h"
#include "scene/Node.h"
#include "scripting/lua/ComponentLua.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "support/TempDir.h"

using namespace tessera;
using luahost_test::captureLog;

namespace {

// Points the bundle path and the single FileUtils search path at a temporary directory, so each
// test's scripts are found only there. It also resets the Lua events table that the scripts append
// to.
class ComponentLuaTest : public luahost_test::LuaEngineTest
{
protected:
    void SetUp() override
    {
        LuaEngineTest::SetUp();
        platform::setBundlePath(bundle.path());
        // The singleton is destroyed before getInstance so that a fresh FileUtils is built after
        // the bundle path has changed.
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setSearchPaths({bundle.path()});
        FileUtils::getInstance()->setPopupNotify(false);
        run("events = {}");
    }

    void TearDown() override
    {
        LuaEngineTest::TearDown();
        // Destroyed again so later tests do not inherit a search path to the removed temporary
        // directory.
        FileUtils::destroyInstance();
    }

    void write(const std::string& name, const std::string& text)
    {
        bundle.write(name, text);
        // Without the purge, FileUtils could answer from lookups cached before this file existed.
        FileUtils::getInstance()->purgeCachedEntries();
    }

    // Creates the component, returning it and what was logged.
    ComponentLua* create(const std::string& name, std::string* logged = nullptr)
    {
        ComponentLua* component = nullptr;
        const int top = lua_gettop(L);
        const std::string out = captureLog([&] { component = ComponentLua::create(name); });
        // Every create path, failing or not, must leave the Lua stack at the height it found.
        EXPECT_EQ(lua_gettop(L), top) << "create left the stack as it was: " << name;
        if (logged)
            *logged = out;
        return component;
    }

    // luaL_dostring leaves the joined string on the stack; settop clears it, and the table is
    // emptied for the next check.
    std::string events()
    {
        luaL_dostring(L, "return table.concat(events, ' ')");
        std::string text = lua_tostring(L, -1);
        lua_settop(L, 0);
        run("events = {}");
        return text;
    }

    // The type of component[key] in the registry.
    std::string registryEntry(const std::string& key)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, "component");
        if (!lua_istable(L, -1))
        {
            lua_settop(L, 0);
            return "no component table";
        }
        lua_getfield(L, -1, key.c_str());
        std::string type = luaL_typename(L, -1);
        lua_settop(L, 0);
        return type;
    }

    tessera_test::TempDir bundle;
};

const char* const kRecorder = R"(
local t = {}
function t.onEnter(self) events[#events + 1] = "enter:" .. tolua.type(self) end
function t.onExit(self) events[#events + 1] = "exit" end
function t.update(self, dt) events[#events + 1] = "update:" .. dt end
function t.greet(self) return "hello from " .. tolua.type(self) end
return t
)";

TEST_F(ComponentLuaTest, FileNameRules)
{
    write("present.lua", "return {}");
    write("compiled.lua", "return {}");
    write("abc", "return {}");
    const struct
    {
        const char* given;
        const char* used;
        bool loaded;
    } cases[] = {
        {"present.lua", "present.lua", true},
        {"missing.lua", "missing.luac", false},  // ".lua" missing: ".luac" tried
        {"compiled.luac", "compiled.lua", true}, // ".luac" missing: ".lua" tried
        {"nothere.luac", "nothere.lua", false},
        {"abcdef", "a.lua", false}, // any other name: its last five characters become ".lua"
        {"abc", "abc", true},       // present: kept
        {"xyz", "xyz", false},      // short and missing: nothing to replace
        {"", "", false},
    };
    for (const auto& c : cases)
    {
        std::string logged;
        ComponentLua* component = create(c.given, &logged);
        ASSERT_NE(component, nullptr) << c.given;
        EXPECT_EQ(component->getScriptFileName(), c.used) << c.given;
        EXPECT_EQ(component->isLoaded(), c.loaded) << c.given;
        if (!c.loaded)
        {
            // The log names the file name actually tried, not the one given.
            EXPECT_EQ(logged, "ComponentLua::loadAndExecuteScript: " + std::string(c.used) + " can not be read\n");
        }
    }
}

// A script that runs but returns no table still gives a component: it is not loaded, has an empty
// index key and ignores the life-cycle calls. An empty file is reported as unreadable.
TEST_F(ComponentLuaTest, ScriptsThatGiveNoTableLeaveADoNothingComponent)
{
    write("number.lua", "events[#events + 1] = 'ran' return 42");
    write("syntax.lua", "return {");
    write("raises.lua", "error('broken component')");
    write("raisestable.lua", "error({})");
    write("empty.lua", "");
    const struct
    {
        const char* name;
        const char* logged; // a prefix of the log
    } cases[] = {
        {"number.lua", "number.lua should return a table, or the script component can not work currectly\n"},
        {"syntax.lua", "ComponentLua::loadAndExecuteScript: "},
        {"raises.lua", "ComponentLua::loadAndExecuteScript: "},
        {"raisestable.lua", "ComponentLua::loadAndExecuteScript: (error object is a table value)\n"},
        {"empty.lua", "ComponentLua::loadAndExecuteScript: empty.lua can not be read\n"},
    };
    for (const auto& c : cases)
    {
        std::string logged;
        ComponentLua* component = create(c.name, &logged);
        ASSERT_NE(component, nullptr);
        EXPECT_FALSE(component->isLoaded()) << c.name;
        EXPECT_EQ(logged.compare(0, std::string(c.logged).size(), c.logged), 0) << c.name << ": " << logged;
        EXPECT_EQ(component->getIndexKey(), "") << c.name;
        component->onEnter();
        component->update(1);
        component->onExit();
    }
    EXPECT_EQ(events(), "ran") << "the script ran once; its component calls nothing";
    std::string logged;
    create("raises.lua", &logged);
    // For a string error, the script's own message is carried into the log.
    EXPECT_NE(logged.find("broken component"), std::string::npos) << logged;
}

TEST_F(ComponentLuaTest, NodeDrivesTheLifeCycle)
{
    write("recorder.lua", kRecorder);
    ComponentLua* component = create("recorder.lua");
    ASSERT_TRUE(component->isLoaded());
    component->setName("script");
    Node* node = Node::create();
    ASSERT_TRUE(node->addComponent(component));
    // The node forwards onEnter, update and onExit to the component, which calls the table's
    // functions with the component object as self.
    node->onEnter();
    node->update(0.5f);
    node->update(0.25f);
    node->onExit();
    EXPECT_EQ(events(), "enter:cc.ComponentLua update:0.5 update:0.25 exit");

    // The members are methods of every script component object.
    object_to_luaval<ComponentLua>(L, "cc.ComponentLua", component);
    lua_setglobal(L, "comp");
    lua_settop(L, 0);
    run("greeting = comp:greet()");
    lua_getglobal(L, "greeting");
    EXPECT_STREQ(lua_tostring(L, -1), "hello from cc.ComponentLua");
    lua_settop(L, 0);
    // Detaches the component before the test ends.
    node->removeAllComponents();
}

TEST_F(ComponentLuaTest, MissingMembersAreNotCalled)
{
    // update is a number here, not a function, so it must be skipped without a call and without
    // leaving anything on the stack.
    write("enteronly.lua", "return {onEnter = function() events[#events + 1] = 'enter' end, update = 5}");
    ComponentLua* component = create("enteronly.lua");
    ASSERT_TRUE(component->isLoaded());
    const int top = lua_gettop(L);
    component->update(1);
    component->onEnter();
    component->onExit();
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(events(), "enter");
}

TEST_F(ComponentLuaTest, EachComponentKeepsItsOwnTableUntilItDies)
{
    write("counter.lua", R"(
        local t = {n = 0}
        function t.update(self, dt) t.n = t.n + 1 events[#events + 1] = tostring(t.n) end
        return t
    )");
    ComponentLua* first = create("counter.lua");
    ComponentLua* second = create("counter.lua");
    first->retain();
    second->retain();
    ASSERT_TRUE(first->isLoaded() && second->isLoaded());
    // Index keys are decimal strings of consecutive integers, so the second component gets the
    // first one's key plus one.
    EXPECT_EQ(std::stoi(second->getIndexKey()), std::stoi(first->getIndexKey()) + 1);
    EXPECT_EQ(registryEntry(first->getIndexKey()), "table");
    EXPECT_EQ(registryEntry(second->getIndexKey()), "table");
    first->update(0);
    first->update(0);
    second->update(0);
    EXPECT_EQ(events(), "1 2 1") << "two separate tables";

    // getScriptObject leaves the "component" table and the component's table.
    lua_settop(L, 0);
    // The result is null, but the two tables stay pushed. Index 2 is the first component's own
    // table, where n is 2 after its two updates.
    EXPECT_EQ(first->getScriptObject(), nullptr);
    ASSERT_EQ(lua_gettop(L), 2);
    lua_getfield(L, 2, "n");
    EXPECT_EQ(lua_tointeger(L, -1), 2);
    lua_settop(L, 0);

    const std::string key = first->getIndexKey();
    first->release();
    // Clearing the pool lets the release above destroy the component, running the destructor that
    // removes its registry entry.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(registryEntry(key), "nil") << "the destructor removes the entry";
    EXPECT_EQ(registryEntry(second->getIndexKey()), "table");
    second->release();
}

TEST_F(ComponentLuaTest, AComponentOutlivingItsScriptEngineDoesNothing)
{
    write("recorder.lua", kRecorder);
    ComponentLua* component = create("recorder.lua");
    component->retain();
    ASSERT_TRUE(component->isLoaded());

    ScriptEngineManager::getInstance()->removeScriptEngine();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The fixture's engine and L are pointed at the new state so that the helpers and TearDown use
    // it. The fake classes and the events table are set up there again.
    engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    L = engine->getLuaStack()->getLuaState();
    luahost_test::registerFakeClasses(L);
    run("events = {}");

    // A component made in the new state gets a "component" table there.
    write("again.lua", "return {}");
    ComponentLua* again = create("again.lua");
    EXPECT_TRUE(again->isLoaded());
    EXPECT_EQ(registryEntry(again->getIndexKey()), "table");

    component->onEnter();
    component->update(1);
    component->onExit();
    // The old component's table lives in the closed state, so none of its calls reach the new
    // state's events table.
    EXPECT_EQ(events(), "");
    component->release();
}

} // namespace
