/*
 * Checks how a LuaArmatureWrapper holds its script handler. The wrapper is created with a handler
 * and kept by an explicit retain. The handler is then registered under ARMATURE_EVENT for the
 * wrapper's address, and the async callback passes its progress value into the Lua function.
 * Releasing the last reference removes the map entry and the function's ref id. A wrapper whose
 * engine was replaced calls nothing in the new state.
 */
#include "EngineFixture.h"
#include "scripting/bindings/manual/LuaArmatureWrapper.h"
#include "scripting/lua/ScriptHandlerMgr.h"

using namespace tessera;
using luahost_test::LuaEngineTest;

namespace {

using ArmatureWrapperTest = LuaEngineTest;
constexpr auto kArmature = ScriptHandlerMgr::HandlerType::ARMATURE_EVENT;

// Pushes whatever the ref id resolves to and pops it again, so the stack is left as it was; true
// only while the function is still referenced.
bool isKept(lua_State* L, int id)
{
    toluafix_get_function_by_refid(L, id);
    const bool kept = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return kept;
}

// A wrapper is never pushed to a script, so nothing else forgets its handler: a later object at
// its address would find it.
TEST_F(ArmatureWrapperTest, AGoneWrapperTakesItsHandlerAlong)
{
    const int handler = handlerFor("function(p) progress = p end");
    LuaArmatureWrapper* wrapper = LuaArmatureWrapper::create(L, handler);
    ASSERT_NE(wrapper, nullptr);
    wrapper->retain();
    // Clearing the pool leaves the retain above as the wrapper's only hold, so the release below
    // is what destroys it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->getObjectHandler(wrapper, kArmature), handler);
    wrapper->addArmatureFileInfoAsyncCallback(0.5f);
    lua_getglobal(L, "progress");
    EXPECT_EQ(lua_tonumber(L, -1), 0.5);
    lua_pop(L, 1);
    // The address is saved before release only to look it up as a map key afterwards; it is never
    // dereferenced.
    const void* address = wrapper;
    wrapper->release();
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->getMapObjectHandlers().count(const_cast<void*>(address)), 0u);
    EXPECT_FALSE(isKept(L, handler));
}

// The engine restarted: the wrapper's state is closed and another one runs the scripts.
TEST_F(ArmatureWrapperTest, AWrapperOfAClosedStateRaisesNothing)
{
    LuaArmatureWrapper* wrapper = LuaArmatureWrapper::create(L, handlerFor("function(p) progress = p end"));
    ASSERT_NE(wrapper, nullptr);
    wrapper->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    LuaEngine* next = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(next);
    lua_State* L2 = next->getLuaStack()->getLuaState();
    wrapper->addArmatureFileInfoAsyncCallback(1.0f);
    lua_getglobal(L2, "progress");
    // A nil global in the new state shows the callback did not reach it.
    EXPECT_TRUE(lua_isnil(L2, -1));
    lua_pop(L2, 1);
    wrapper->release();
}

} // namespace
