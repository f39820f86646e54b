// The timeline script classes where a script alone cannot show the fault: a frame
// of a class no script class names inside a timeline's list, and a frame event
// handler whose Lua state was closed by a restart of the script engine. The Lua
// side is in tests/lua/view/bind_studio_timeline_test.lua and
// tests/lua/callbacks/studio_timeline_test.lua.

#include <string>

#include "EngineFixture.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "scripting/lua/LuaBasicConversions.h"

using namespace tessera;
using luahost_test::LuaEngineTest;
namespace timeline = studio::timeline;

namespace {

using TimelineBindingsTest = LuaEngineTest;

// A frame kind of the game's own: no script class is registered for it.
class GameFrame : public timeline::VisibleFrame
{
public:
    static GameFrame* create()
    {
        auto* frame = new GameFrame();
        frame->autorelease();
        return frame;
    }
};

TEST_F(TimelineBindingsTest, FramesOfUnregisteredKindsLeaveNoGap)
{
    timeline::Timeline* line = timeline::Timeline::create();
    line->addFrame(timeline::VisibleFrame::create());
    line->addFrame(GameFrame::create());
    line->addFrame(timeline::PositionFrame::create());
    line->addFrame(GameFrame::create());
    object_to_luaval<timeline::Timeline>(L, "ccs.Timeline", line);
    lua_setglobal(L, "line");
    run(R"(
        local frames = line:getFrames()
        assert(#frames == 2 and frames[3] == nil, 'two frames, dense: ' .. #frames)
        assert(tolua.type(frames[1]) == 'ccs.VisibleFrame', tolua.type(frames[1]))
        assert(tolua.type(frames[2]) == 'ccs.PositionFrame', tolua.type(frames[2]))
    )");
}

// The restart of the application shell closes the state the handler lives in: stepping over the
// event frame afterwards calls nothing, in neither state, and dropping the timeline then touches
// the closed state no more.
TEST_F(TimelineBindingsTest, NothingReachesAClosedState)
{
    run(R"(
        calls = 0
        action = ccs.ActionTimeline:create()
        action:setDuration(20)
        local line = ccs.Timeline:create()
        local hit = ccs.EventFrame:create()
        hit:setFrameIndex(10)
        hit:setEvent('hit')
        line:addFrame(hit)
        action:addTimeline(line)
        action:setFrameEventCallFunc(function(frame) calls = calls + 1 end)
    )");
    lua_getglobal(L, "action");
    auto* action = static_cast<timeline::ActionTimeline*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(action, nullptr);
    action->retain();

    auto playOverTheEvent = [action] {
        action->gotoFrameAndPlay(0, 20, false);
        for (int i = 0; i < 15; ++i)
            action->step(1.0f / 60.0f);
    };
    playOverTheEvent();
    lua_getglobal(L, "calls");
    EXPECT_EQ(lua_tointeger(L, -1), 1) << "the handler runs while its state lives";
    lua_pop(L, 1);

    ScriptEngineManager::getInstance()->removeScriptEngine();
    PoolManager::getInstance()->getCurrentPool()->clear();
    LuaEngine* fresh = LuaEngine::getInstance();
    ASSERT_NE(fresh, nullptr);
    ScriptEngineManager::getInstance()->setScriptEngine(fresh);
    lua_State* state = fresh->getLuaStack()->getLuaState();
    ASSERT_EQ(luaL_dostring(state, "calls = 0"), 0);

    const std::string log = luahost_test::captureLog(playOverTheEvent);
    EXPECT_EQ(log.find("[LUA ERROR]"), std::string::npos) << log;
    lua_getglobal(state, "calls");
    EXPECT_EQ(lua_tointeger(state, -1), 0);
    lua_pop(state, 1);
    action->release();
}

} // namespace
