/*
 * Checks the registry that ties an object and a handler kind to a Lua function reference id:
 * adding, replacing, looking up and removing handlers, the numbering of custom kinds, and the
 * clean-up when an object dies or the script engine is gone. Each object maps to an ordered
 * sequence of (kind, id) pairs, which pairsOf reads back. isKept asks the Lua registry whether an
 * id still names a function, which is how the tests see that a removed or replaced handler's
 * reference was released. All tests share the one registry instance and the fixture's Lua state L.
 */
#include <string>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "scripting/lua/LuaBasicConversions.h"

using namespace tessera;
using luahost_test::captureLog;
using luahost_test::LuaEngineTest;

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
using ScriptHandlerMgrTest = LuaEngineTest;

// The object's (kind, id) pairs in order.
std::vector<std::pair<int, int>> pairsOf(void* object)
{
    std::vector<std::pair<int, int>> out;
    const auto& all = ScriptHandlerMgr::getInstance()->getMapObjectHandlers();
    // An object with no entry gives an empty vector, the same as an entry whose sequence was
    // emptied; where the difference matters the tests use count on the map instead.
    const auto it = all.find(object);
    if (it != all.end())
        for (const auto& pair : it->second)
            out.emplace_back(static_cast<int>(pair.first), pair.second);
    return out;
}

bool isKept(lua_State* L, int id)
{
    // Pushes whatever the registry holds under the id; once the reference is released that slot no
    // longer holds a function. The pop leaves the stack as it was.
    toluafix_get_function_by_refid(L, id);
    const bool kept = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return kept;
}

TEST_F(ScriptHandlerMgrTest, AKindHoldsOneHandlerAndReplacingForgetsTheOld)
{
    ScriptHandlerMgr* mgr = ScriptHandlerMgr::getInstance();
    int object = 0;
    const int first = handlerFor("function() end");
    const int second = handlerFor("function() end");
    const int node = handlerFor("function() end");
    mgr->addObjectHandler(&object, first, HandlerType::EVENT_TOUCH_BEGAN);
    mgr->addObjectHandler(&object, node, HandlerType::NODE);
    // Re-adding EVENT_TOUCH_BEGAN drops the old pair and appends the new one rather than
    // overwriting in place: after adds of first (40), node (0) and second (40), the sequence reads
    // node, then second.
    mgr->addObjectHandler(&object, second, HandlerType::EVENT_TOUCH_BEGAN);
    EXPECT_EQ(pairsOf(&object), (std::vector<std::pair<int, int>>{{0, node}, {40, second}}));
    EXPECT_FALSE(isKept(L, first)) << "the replaced handler's function is forgotten";
    EXPECT_TRUE(isKept(L, second));
    EXPECT_EQ(mgr->getObjectHandler(&object, HandlerType::EVENT_TOUCH_BEGAN), second);
    EXPECT_EQ(mgr->getObjectHandler(&object, HandlerType::EVENT_TOUCH_MOVED), 0);
    // A null object and an object never registered both read as 0, the value that means no
    // handler.
    EXPECT_EQ(mgr->getObjectHandler(nullptr, HandlerType::NODE), 0);
    int other = 0;
    EXPECT_EQ(mgr->getObjectHandler(&other, HandlerType::NODE), 0);

    mgr->removeObjectHandler(&object, HandlerType::EVENT_TOUCH_MOVED);
    EXPECT_EQ(pairsOf(&object).size(), 2u) << "removing a kind the object lacks changes nothing";
    mgr->removeObjectHandler(&object, HandlerType::NODE);
    mgr->removeObjectHandler(&object, HandlerType::EVENT_TOUCH_BEGAN);
    EXPECT_TRUE(pairsOf(&object).empty());
    EXPECT_EQ(mgr->getMapObjectHandlers().count(&object), 1u) << "an emptied sequence keeps its entry";
    EXPECT_FALSE(isKept(L, node));
    EXPECT_FALSE(isKept(L, second));

    mgr->addObjectHandler(nullptr, first, HandlerType::NODE);
    EXPECT_EQ(mgr->getMapObjectHandlers().count(nullptr), 0u);
}

TEST_F(ScriptHandlerMgrTest, CustomKindsCountUpFromTenThousand)
{
    ScriptHandlerMgr* mgr = ScriptHandlerMgr::getInstance();
    int fresh = 0;
    // Custom kinds are numbered from 10000; for an object holding only custom pairs, each add
    // gives the next number.
    EXPECT_EQ(static_cast<int>(mgr->addCustomHandler(&fresh, 1)), 10000);
    EXPECT_EQ(static_cast<int>(mgr->addCustomHandler(&fresh, 2)), 10001);
    EXPECT_EQ(static_cast<int>(mgr->addCustomHandler(&fresh, 3)), 10002);

    int withNode = 0;
    mgr->addObjectHandler(&withNode, 4, HandlerType::NODE);
    EXPECT_EQ(static_cast<int>(mgr->addCustomHandler(&withNode, 5)), 10001) << "10000 + the count";

    // Removing an earlier custom kind never hands out a kind still held.
    int mixed = 0;
    // The rule these lines pin: the new kind is the larger of 10000 plus the number of pairs the
    // object holds and the last pair's kind plus one. For withNode above that is max(10000 + 1, 0
    // + 1) = 10001.
    mgr->addCustomHandler(&mixed, 6);                                     // 10000
    mgr->addCustomHandler(&mixed, 7);                                     // 10001
    mgr->removeObjectHandler(&mixed, static_cast<HandlerType>(10000));    // one pair left: 10001
    EXPECT_EQ(static_cast<int>(mgr->addCustomHandler(&mixed, 8)), 10002); // last + 1 beats 10000 + 1
    mgr->addObjectHandler(&mixed, 9, HandlerType::NODE);                  // appended after 10002
    EXPECT_EQ(static_cast<int>(mgr->addCustomHandler(&mixed, 10)), 10003) << "10000 + 3 pairs beats 0 + 1";
    // A custom kind is looked up like a built-in one, by casting its number to HandlerType.
    EXPECT_EQ(mgr->getObjectHandler(&mixed, static_cast<HandlerType>(10002)), 8);
}

TEST_F(ScriptHandlerMgrTest, ADestroyedObjectLosesItsHandlers)
{
    auto* node = new luahost_test::FakeNode();
    object_to_luaval(L, "cc.Node", node); // pushed: its destruction reaches the engine
    // Empties the stack left by the push before handlers are created.
    lua_settop(L, 0);
    const int a = handlerFor("function() end");
    const int b = handlerFor("function() end");
    ScriptHandlerMgr::getInstance()->addObjectHandler(node, a, HandlerType::NODE);
    ScriptHandlerMgr::getInstance()->addObjectHandler(node, b, HandlerType::EVENT_CUSTOM);
    // Releasing the node destroys it here; the checks that follow show the destruction erased its
    // map entry and released the references of both kinds.
    node->release();
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->getMapObjectHandlers().count(node), 0u);
    EXPECT_FALSE(isKept(L, a));
    EXPECT_FALSE(isKept(L, b));
}

// Without a script engine there is no Lua state and nothing to forget: the
// registry neither fails nor makes an engine to forget with.
TEST_F(ScriptHandlerMgrTest, RemovingWithoutAnEngineMakesNone)
{
    int object = 0;
    // 77 is a bare id with no function registered under it; only the map is inspected, so no Lua
    // function is needed.
    ScriptHandlerMgr::getInstance()->addObjectHandler(&object, 77, HandlerType::NODE);
    ScriptEngineManager::getInstance()->removeScriptEngine();
    ASSERT_EQ(LuaEngine::_defaultEngine, nullptr);
    // Unlike removeObjectHandler, removing all handlers erases the object's entry itself, which is
    // why the whole map ends up empty.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(&object);
    EXPECT_EQ(LuaEngine::_defaultEngine, nullptr);
    EXPECT_TRUE(ScriptHandlerMgr::getInstance()->getMapObjectHandlers().empty());
}

} // namespace
