// Runs every tests/lua/view/*.lua script in a fresh LuaEngine over the Director
// with its 960 x 640 headless view: scripts that build scenes and have the
// Director draw them, and the bindings that need a view. Scripts report through
// `host` (pass, fail), drive frames with host.tick(count, dt) and read the
// presented frame with host.pixel(x, y) -> r, g, b, a, and read what a call
// logs with host.capture(fn, ...) -> logged text, ok, error.

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include <lua.hpp>

#include "director/DirectorFixture.h"
#include "platform/FileUtils.h"
#include "platform/GLHeaders.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"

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

int host_pixel(lua_State* L)
{
    unsigned char rgba[4] = {};
    glReadPixels(static_cast<GLint>(luaL_checkinteger(L, 1)), static_cast<GLint>(luaL_checkinteger(L, 2)), 1, 1,
                 GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    for (unsigned char c : rgba)
        lua_pushinteger(L, c);
    return 4;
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

// fixture(name) -> the full path of tests/fixtures/<name>.
int host_fixture(lua_State* L)
{
    lua_pushstring(L, (std::string(TESSERA_FIXTURES_DIR) + "/" + luaL_checkstring(L, 1)).c_str());
    return 1;
}

const luaL_Reg kHost[] = {
    {"fail", host_fail},       {"pass", host_pass},       {"tick", host_tick}, {"pixel", host_pixel},
    {"fixture", host_fixture}, {"capture", host_capture}, {nullptr, nullptr},
};

std::vector<std::string> listScripts()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(TESSERA_LUA_VIEW_TESTS_DIR))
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

class ViewScripts : public DirectorTest, public ::testing::WithParamInterface<std::string>
{};

TEST(ViewScriptFiles, TheFolderHoldsScripts) { EXPECT_FALSE(listScripts().empty()) << TESSERA_LUA_VIEW_TESTS_DIR; }

TEST_P(ViewScripts, Run)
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
    FileUtils::getInstance()->addSearchPath(std::string(TESSERA_LUA_VIEW_TESTS_DIR) + "/../");
    stack->addSearchPath("support");

    const std::string path = std::string(TESSERA_LUA_VIEW_TESTS_DIR) + "/" + script;
    stack->executeScriptFile(path.c_str());
    EXPECT_GT(s_checks, 0) << script << " made no check";
    // Scenes leave before the engine goes: their exit events reach the script.
    director->popToSceneStackLevel(0);
    tick();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    ScriptHandlerMgr::destroyInstance();
    s_script = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Lua, ViewScripts, ::testing::ValuesIn(listScripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
