// Runs every tests/lua/callbacks/*.lua script in a fresh LuaEngine over the
// Director with its 960 x 640 headless view: scripts that attach functions to
// nodes, layers, listeners, actions, menus and timers, and feed them input.
// Scripts report through `host` (pass, fail) and drive the engine with:
//   host.tick(count, dt)              display-link ticks (frames)
//   host.touch(phase, {id, x, y}...)  touches in view coordinates (y down);
//                                     phase "began", "moved", "ended", "cancelled"
//   host.key(code, pressed)           a key event through the dispatcher
//   host.accelerate(x, y, z, time)    a sample from the accelerometer stand-in
//   host.mouse(kind)                  a mouse event: "down", "up", "move", "scroll"
//   host.custom(name)                 a custom event
//   host.ime([text])                  text typed into the attached field, or (none) a delete backward
//   host.capture(fn, ...) -> log, ok, error
//   host.handler(object, kind) -> id  the handler id the registry keeps
//   host.live() -> count              function ids alive in the state
//   host.accelerometer([on]) -> on    the device accelerometer (switched when on is given)
//   host.drain()                      the current autorelease pool cleared
//   host.registered(listener) -> registered, fixed priority
//   host.fixture(name) -> path       the full path of tests/fixtures/<name>
//   host.opener() -> path            the desktop opener replaced by one that appends
//                                     each URL as a line to the file at path
//   host.type(text), host.textkey()  text typed into the text view being edited, and its return key
//   host.built(name) -> path         a binary scene file the build converted from tests/fixtures/studio
//   host.uifile(name) -> widget      the GUI reader's widget tree of a UI file (".json", else compact)
//   host.webview(view, kind, url)    the native web view reports kind "start" (answers "allow" or
//                                     "cancel"), "finish" or "fail" for url
//   host.videoend(player)            the native player reaches the end of its item

#include <dirent.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/AutoreleasePool.h"
#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/EventKeyboard.h"
#include "core/EventListener.h"
#include "core/EventMouse.h"
#include "core/IMEDispatcher.h"
#include "HostTouch.h"
#include "director/DirectorFixture.h"
#include "editor-support/studio/GUIReader.h"
#include "platform/FileUtils.h"
#include "platform/linux/AccelerometerDispatcher.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/UITextEditing.h"
#include "platform/GLHeaders.h"
#include "scripting/lua/GLNode.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "support/TempDir.h"
#include "ui/Widget.h"
#include "ui/UIVideoViewWrapperIos.h"
#include "ui/UIWebViewWrapper.h"
#include "ui/VideoPlayer.h"
#include "ui/WebView.h"
#include "ui/WebViewImpl.h"

using namespace director_test;

namespace {

std::string* s_script = nullptr;
int s_checks = 0;

int host_fail(lua_State* L)
{
    ADD_FAILURE() << *s_script << ": " << luaL_checkstring(L, 1);
    return 0;
}

int host_pass(lua_State*)
{
    ++s_checks;
    return 0;
}

int host_tick(lua_State* L)
{
    const int count = static_cast<int>(luaL_optinteger(L, 1, 1));
    const double dt = luaL_optnumber(L, 2, 1.0 / 60);
    lua_pushinteger(L, DisplayLink::runFixedStep(count, dt));
    return 1;
}

int host_key(lua_State* L)
{
    EventKeyboard event(static_cast<EventKeyboard::KeyCode>(luaL_checkinteger(L, 1)), lua_toboolean(L, 2) != 0);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    return 0;
}

int host_accelerate(lua_State* L)
{
    platform::AccelerometerSample sample;
    sample.x = luaL_checknumber(L, 1);
    sample.y = luaL_checknumber(L, 2);
    sample.z = luaL_checknumber(L, 3);
    sample.timestamp = luaL_checknumber(L, 4);
    platform::AccelerometerDispatcher::sharedAccelerometerDispatcher()->injectSample(sample);
    return 0;
}

int host_accelerometer(lua_State* L)
{
    if (lua_gettop(L) >= 1)
        platform::AccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerEnabled(
            lua_toboolean(L, 1));
    lua_pushboolean(L, platform::AccelerometerDispatcher::sharedAccelerometerDispatcher()->isAccelerometerEnabled());
    return 1;
}

int host_mouse(lua_State* L)
{
    const std::string kind = luaL_checkstring(L, 1);
    EventMouse::MouseEventType type = EventMouse::MouseEventType::MOUSE_NONE;
    if (kind == "down")
        type = EventMouse::MouseEventType::MOUSE_DOWN;
    else if (kind == "up")
        type = EventMouse::MouseEventType::MOUSE_UP;
    else if (kind == "move")
        type = EventMouse::MouseEventType::MOUSE_MOVE;
    else if (kind == "scroll")
        type = EventMouse::MouseEventType::MOUSE_SCROLL;
    EventMouse event(type);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    return 0;
}

int host_custom(lua_State* L)
{
    EventCustom event(luaL_checkstring(L, 1));
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    return 0;
}

int host_ime(lua_State* L)
{
    size_t len = 0;
    if (const char* text = lua_isstring(L, 1) ? lua_tolstring(L, 1, &len) : nullptr)
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text, len);
    else
        IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    return 0;
}

int host_capture(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const int args = lua_gettop(L) - 1;
    ::testing::internal::CaptureStdout();
    const int status = lua_pcall(L, args, 0, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    lua_pushlstring(L, out.data(), out.size());
    lua_pushboolean(L, status == 0);
    if (status != 0)
        lua_pushvalue(L, -3);
    else
        lua_pushnil(L);
    return 3;
}

Ref* refAt(lua_State* L, int index)
{
    Ref* object = nullptr;
    if (!luaval_to_object(L, index, "cc.Ref", &object, "host") || !object)
        luaL_error(L, "host: not a live engine object");
    return object;
}

int host_handler(lua_State* L)
{
    Ref* object = refAt(L, 1);
    const auto type = static_cast<ScriptHandlerMgr::HandlerType>(luaL_checkinteger(L, 2));
    lua_pushinteger(L, ScriptHandlerMgr::getInstance()->getObjectHandler(object, type));
    return 1;
}

int host_live(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, -2))
    {
        ++count;
        lua_pop(L, 1);
    }
    lua_pushinteger(L, count);
    return 1;
}

int host_drain(lua_State*)
{
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

int host_registered(lua_State* L)
{
    auto* listener = dynamic_cast<EventListener*>(refAt(L, 1));
    if (!listener)
        return luaL_error(L, "host.registered: not a listener");
    lua_pushboolean(L, listener->isRegistered());
    lua_pushinteger(L, listener->getFixedPriority());
    return 2;
}

int host_fixture(lua_State* L)
{
    lua_pushstring(L, (std::string(TESSERA_FIXTURES_DIR) + "/" + luaL_checkstring(L, 1)).c_str());
    return 1;
}

std::unique_ptr<tessera_test::TempDir> s_opener;
std::string s_path;

int host_opener(lua_State* L)
{
    if (!s_opener)
    {
        s_opener = std::make_unique<tessera_test::TempDir>();
        s_opener->write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + s_opener->file("opened") + "'\n");
        chmod(s_opener->file("xdg-open").c_str(), 0755);
        const char* path = getenv("PATH");
        s_path = path ? path : "";
        setenv("PATH", (s_opener->path() + ":" + s_path).c_str(), 1);
    }
    lua_pushstring(L, s_opener->file("opened").c_str());
    return 1;
}

CCEAGLView* eaglView() { return static_cast<CCEAGLView*>(Director::getInstance()->getOpenGLView()->getEAGLView()); }

int host_type(lua_State* L)
{
    eaglView()->insertText(luaL_checkstring(L, 1));
    return 0;
}

int host_textkey(lua_State*)
{
    eaglView()->textKey(UITextKey::RETURN);
    return 0;
}

int host_built(lua_State* L)
{
    lua_pushstring(L, (std::string(TESSERA_SCRIPT_CSB_DIR) + "/" + luaL_checkstring(L, 1)).c_str());
    return 1;
}

int host_uifile(lua_State* L)
{
    const std::string name = luaL_checkstring(L, 1);
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    const bool json = name.size() >= 5 && name.compare(name.size() - 5, 5, ".json") == 0;
    ui::Widget* widget = json ? reader->widgetFromJsonFile(name.c_str()) : reader->widgetFromBinaryFile(name.c_str());
    object_to_luaval<ui::Widget>(L, "ccui.Widget", widget);
    return 1;
}

int host_webview(lua_State* L)
{
    experimental::ui::WebView* view = nullptr;
    if (!luaval_to_object(L, 1, "ccexp.WebView", &view, "host") || !view)
        return luaL_error(L, "host.webview: not a web view");
    UIWebViewWrapper* wrapper = view->getImpl()->getWrapper();
    const std::string kind = luaL_checkstring(L, 2);
    const std::string url = luaL_checkstring(L, 3);
    if (kind == "start")
    {
        std::string answer = "none";
        wrapper->decidePolicyForNavigationAction(nullptr, url, [&](WKNavigationActionPolicy policy) {
            answer = policy == WKNavigationActionPolicy::Allow ? "allow" : "cancel";
        });
        lua_pushstring(L, answer.c_str());
        return 1;
    }
    if (kind == "finish")
        wrapper->didFinishLoading(url);
    else if (kind == "fail")
        wrapper->didFailLoading(url);
    else
        return luaL_error(L, "host.webview: no kind %s", kind.c_str());
    return 0;
}

int host_videoend(lua_State* L)
{
    experimental::ui::VideoPlayer* player = nullptr;
    if (!luaval_to_object(L, 1, "ccexp.VideoPlayer", &player, "host") || !player)
        return luaL_error(L, "host.videoend: not a video player");
    player->getVideoView()->videoFinished();
    return 0;
}

int traceback(lua_State* L)
{
    const char* message = lua_tostring(L, 1);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_pushstring(L, message ? message : "(error object is not a string)");
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    ADD_FAILURE() << *s_script << ": " << lua_tostring(L, -1);
    return 0;
}

const luaL_Reg kHost[] = {
    {"fail", host_fail},
    {"pass", host_pass},
    {"tick", host_tick},
    {"touch", scriptview_test::host_touch},
    {"key", host_key},
    {"accelerate", host_accelerate},
    {"accelerometer", host_accelerometer},
    {"mouse", host_mouse},
    {"custom", host_custom},
    {"ime", host_ime},
    {"capture", host_capture},
    {"handler", host_handler},
    {"live", host_live},
    {"drain", host_drain},
    {"registered", host_registered},
    {"fixture", host_fixture},
    {"opener", host_opener},
    {"type", host_type},
    {"textkey", host_textkey},
    {"built", host_built},
    {"uifile", host_uifile},
    {"webview", host_webview},
    {"videoend", host_videoend},
    {nullptr, nullptr},
};

std::string scriptsDir() { return std::string(TESSERA_LUA_VIEW_TESTS_DIR) + "/../callbacks"; }

std::vector<std::string> listScripts()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(scriptsDir().c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class CallbackScripts : public DirectorTest, public ::testing::WithParamInterface<std::string>
{};

TEST(CallbackScriptFiles, TheFolderHoldsScripts) { EXPECT_FALSE(listScripts().empty()) << scriptsDir(); }

TEST_P(CallbackScripts, Run)
{
    std::string script = GetParam();
    s_script = &script;
    s_checks = 0;
    LuaEngine* engine = LuaEngine::getInstance();
    ASSERT_NE(engine, nullptr);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    luaL_register(L, "host", kHost);
    lua_settop(L, 0);
    lua_register(L, "__G__TRACKBACK__", traceback);
    const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
    FileUtils::getInstance()->addSearchPath(std::string(TESSERA_LUA_VIEW_TESTS_DIR) + "/../");
    stack->addSearchPath("support");

    const std::string path = scriptsDir() + "/" + script;
    stack->executeScriptFile(path.c_str());
    EXPECT_GT(s_checks, 0) << script << " made no check";
    // Scenes leave before the engine goes: their exit events reach the script.
    director->popToSceneStackLevel(0);
    tick();
    // A script that stopped half way leaves no GL state to the next one.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    forgetEngineGLState();
    while (glGetError() != GL_NO_ERROR)
    {}
    ScriptEngineManager::getInstance()->removeScriptEngine();
    ScriptHandlerMgr::destroyInstance();
    platform::AccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerEnabled(false);
    FileUtils::getInstance()->setSearchPaths(searchPaths);
    if (s_opener)
    {
        setenv("PATH", s_path.c_str(), 1);
        s_opener.reset();
    }
    s_script = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Lua, CallbackScripts, ::testing::ValuesIn(listScripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
