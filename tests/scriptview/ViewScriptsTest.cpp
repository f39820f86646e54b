// Runs every tests/lua/view/*.lua script in a fresh LuaEngine over the Director
// with its 960 x 640 headless view: scripts that build scenes and have the
// Director draw them, and the bindings that need a view. Scripts report through
// `host` (pass, fail), drive frames with host.tick(count, dt), read the
// presented frame with host.pixel(x, y) -> r, g, b, a, capture the log with
// host.capture(fn, ...) -> log, ok, error, and make files in a scratch folder
// that FileUtils searches first: host.write(name, bytes), host.png(name, w, h,
// r, g, b, a) (one colour) and host.boxfont(name) (an outline font whose
// letters, digits and space are boxes), each returning the full path.
// host.drain() releases what only the autorelease pool holds; host.touch(phase,
// {id, x, y}...) injects touches in view coordinates (y down);
// host.element(e) -> the fields of a rich element as a table.

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include <lua.hpp>

#include "HostTouch.h"
#include "core/AutoreleasePool.h"
#include "director/DirectorFixture.h"
#include "fontwriter/FontWriter.h"
#include "platform/Image.h"
#include "support/TempDir.h"
#include "platform/FileUtils.h"
#include "scene/FontAtlasCache.h"
#include "platform/GLHeaders.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "ui/RichElement.h"

using namespace director_test;

namespace {

std::string* s_script = nullptr;
int s_checks = 0;
tessera_test::TempDir* s_scratch = nullptr;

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

void pushWritten(lua_State* L, const std::string& name, const std::string& bytes)
{
    s_scratch->write(name, bytes);
    FileUtils::getInstance()->purgeCachedEntries();
    lua_pushstring(L, s_scratch->file(name).c_str());
}

int host_write(lua_State* L)
{
    size_t len = 0;
    const char* bytes = luaL_checklstring(L, 2, &len);
    pushWritten(L, luaL_checkstring(L, 1), std::string(bytes, len));
    return 1;
}

int host_png(lua_State* L)
{
    const std::string name = luaL_checkstring(L, 1);
    const int w = static_cast<int>(luaL_checkinteger(L, 2));
    const int h = static_cast<int>(luaL_checkinteger(L, 3));
    luaL_argcheck(L, w > 0 && h > 0 && w <= 1024 && h <= 1024, 2, "size");
    std::vector<unsigned char> rgba;
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 4; ++c)
            rgba.push_back(static_cast<unsigned char>(luaL_optinteger(L, 4 + c, 255)));
    pushWritten(L, name, "");
    auto* image = new Image();
    const bool ok = image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), w, h, 8) &&
                    image->saveToFile(s_scratch->file(name), false);
    image->release();
    if (!ok)
        return luaL_error(L, "host.png: cannot write %s", name.c_str());
    return 1;
}

// Letters, digits and the space: boxes of 10 x 20 pixels at 64 pixels (the
// space 7 wide, empty), advancing their width plus one.
int host_boxfont(lua_State* L)
{
    constexpr int kUnits = 16; // font units per pixel at 64 px (1024 per em)
    fontwriter::FontSpec spec;
    fontwriter::Glyph notdef;
    notdef.advance = 512;
    spec.glyphs.push_back(notdef);
    auto add = [&](char32_t code, int w, int h) {
        fontwriter::Glyph glyph;
        if (h > 0)
            glyph.contours.push_back(fontwriter::rectangle(0, 0, w * kUnits, h * kUnits));
        glyph.advance = static_cast<uint16_t>((w + 1) * kUnits);
        spec.codes.push_back({code, static_cast<uint16_t>(spec.glyphs.size())});
        spec.glyphs.push_back(glyph);
    };
    add(U' ', 7, 0);
    for (char32_t c = U'0'; c <= U'9'; ++c)
        add(c, 10, 20);
    for (char32_t c = U'A'; c <= U'Z'; ++c)
        add(c, 10, 20);
    for (char32_t c = U'a'; c <= U'z'; ++c)
        add(c, 10, 20);
    pushWritten(L, luaL_checkstring(L, 1), fontwriter::writeFont(spec));
    return 1;
}

int host_drain(lua_State*)
{
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

// The fields of a rich element, as the layout reads them.
void pushElementFields(lua_State* L, ui::RichElement* e)
{
    lua_newtable(L);
    auto number = [&](const char* key, double value) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, key);
    };
    auto colour = [&](const char* key, const Color4B& c) {
        color4b_to_luaval(L, c);
        lua_setfield(L, -2, key);
    };
    auto text = [&](const char* key, const std::string& value) {
        lua_pushlstring(L, value.data(), value.size());
        lua_setfield(L, -2, key);
    };
    number("type", static_cast<int>(e->getType()));
    number("tag", e->getTag());
    colour("color", e->getColor());
    number("opacity", e->getOpacity());
    text("url", e->getUrl());
    vec2_to_luaval(L, e->getAnchorPoint());
    lua_setfield(L, -2, "anchor");
    if (auto* run = dynamic_cast<ui::RichElementText*>(e))
    {
        text("text", run->getText());
        text("font", run->getFontName());
        number("size", run->getFontSize());
        number("flags", run->getFlags());
        colour("outline", run->getOutlineColor());
        number("outlineSize", run->getOutlineSize());
        colour("shadow", run->getShadowColor());
        size_to_luaval(L, run->getShadowOffset());
        lua_setfield(L, -2, "shadowOffset");
        number("blur", run->getShadowBlurRadius());
        colour("glow", run->getGlowColor());
    }
    if (auto* image = dynamic_cast<ui::RichElementImage*>(e))
    {
        text("file", image->getFilePath());
        number("texture", static_cast<int>(image->getTextureType()));
        number("width", image->getWidth());
        number("height", image->getHeight());
    }
    if (auto* custom = dynamic_cast<ui::RichElementCustomNode*>(e))
        number("node", custom->getCustomNode() ? custom->getCustomNode()->getReferenceCount() : 0);
}

int host_element(lua_State* L)
{
    ui::RichElement* element = nullptr;
    if (!luaval_to_object(L, 1, "ccui.RichElement", &element, "host.element") || !element)
        return luaL_error(L, "host.element: not a rich element");
    pushElementFields(L, element);
    return 1;
}

const luaL_Reg kHost[] = {
    {"fail", host_fail},
    {"pass", host_pass},
    {"tick", host_tick},
    {"pixel", host_pixel},
    {"capture", host_capture},
    {"write", host_write},
    {"png", host_png},
    {"boxfont", host_boxfont},
    {"drain", host_drain},
    {"fixture", host_fixture},
    {"touch", scriptview_test::host_touch},
    {"element", host_element},
    {nullptr, nullptr},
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
    tessera_test::TempDir scratch;
    s_scratch = &scratch;
    const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
    FileUtils::getInstance()->addSearchPath(scratch.path(), true);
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
    FileUtils::getInstance()->setSearchPaths(searchPaths);
    FileUtils::getInstance()->purgeCachedEntries();
    // The cache keeps font atlases until purged: the next script starts without
    // this one's fonts (they lived in its scratch folder).
    FontAtlasCache::purgeCachedData();
    s_scratch = nullptr;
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
