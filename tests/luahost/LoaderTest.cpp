/*
 * Exercises how scripts are found and compiled through the engine's loader. It covers the
 * candidate files the package.loaders[2] searcher derives from package.path and the module name in
 * normal and flat mode, and what it logs and raises when none is found. It also checks
 * LuaStack::loadBuffer's handling of a leading mark, executeScriptFile and reload. LoaderTest runs
 * require in a protected call, then compares the FileUtils probes recorded during it and the log
 * it captured. The candidates depend on both package.path and LuaEngine::isFlatPath, so each case
 * sets them before requiring. ScriptFileTest checks return values and logs, and that the Lua stack
 * is left empty.
 */
#include <string>
#include <vector>

#include "LuaHostFixture.h"

using namespace tessera;
using luahost_test::captureLog;
using luahost_test::LuaHostTest;

namespace {

// The full three-byte mark. Tests below also use its first two bytes alone and with a wrong third
// byte.
const std::string kBom = "\xEF\xBB\xBF";

class LoaderTest : public LuaHostTest
{
protected:
    // Sets package.path exactly.
    void setPath(const std::string& path)
    {
        lua_getglobal(L, "package");
        lua_pushstring(L, path.c_str());
        lua_setfield(L, -2, "path");
        // Pops the package table so the stack is as it was before.
        lua_pop(L, 1);
    }

    // require(name) in a protected call: the log it wrote and the error, if any.
    std::string require(const std::string& name, std::string* error = nullptr)
    {
        // Cleared first so probes() returns only the files this require asked for.
        fu->probes.clear();
        return captureLog([&] {
            lua_getglobal(L, "require");
            lua_pushstring(L, name.c_str());
            // On failure the message is on top of the stack. It is copied out, then popped, so
            // each call leaves the stack balanced.
            if (lua_pcall(L, 1, 0, 0) != 0)
            {
                if (error)
                    *error = lua_tostring(L, -1);
                lua_pop(L, 1);
            }
        });
    }

    // The probes the loader made (LuaJIT's own searchers never ask FileUtils).
    std::vector<std::string> probes() const { return fu->probes; }
};

TEST_F(LoaderTest, NormalModeTriesEachPathEntryInOrder)
{
    bundle.write("src/app/models/user.lua", "loaded_as = debug.getinfo(1, 'S').source return 'user'");
    setPath(";framework/?.lua;src/?.lua");
    // The leading empty path entry yields the bare name as the first candidate, and the dots of
    // the name become slashes.
    EXPECT_EQ(require("app.models.user"), "");
    EXPECT_EQ(probes(), (std::vector<std::string>{"app/models/user.lua", "framework/app/models/user.lua",
                                                  "src/app/models/user.lua"}));
    EXPECT_EQ(global("loaded_as"), "src/app/models/user.lua") << "compiled under the relative path tried";
    EXPECT_EQ(stack->executeString("return package.loaded['app.models.user'] == 'user'"), 1);
}

TEST_F(LoaderTest, CandidatesOfEachMode)
{
    struct Case
    {
        bool flat;
        const char* path;
        const char* name;
        std::vector<std::string> candidates;
    };
    // In normal mode a name already ending in .lua is kept as is, and other names turn dots into
    // slashes and add .lua. An entry without ? has the file appended, so lib/ gives lib/m.lua and
    // other gives otherm.lua. A leading ./ is dropped, and an empty path still tries the name
    // alone. A trailing empty entry adds nothing, while an inner one tries the bare file. Only the
    // text before the first ? is used, so p/?.lua/?.lua gives p/m.lua.
    const std::vector<Case> cases = {
        {false, ";framework/?.lua;src/?.lua", "foo.lua", {"foo.lua", "framework/foo.lua", "src/foo.lua"}},
        {false, ";framework/?.lua", "framework.init", {"framework/init.lua", "framework/framework/init.lua"}},
        {true, ";framework/?.lua;src/?.lua", "framework.init", {"init", "framework/init", "src/init"}},
        {true,
         ";framework/?.lua;src/?.lua",
         "app.models.user",
         {"app.models.user", "framework/app.models.user", "src/app.models.user"}},
        {true, ";src/?.lua", "x.lua", {"x.lua", "src/x.lua"}},
        {false, "./scripts/?.lua", "m", {"scripts/m.lua"}},
        {false, "lib/;other", "m", {"lib/m.lua", "otherm.lua"}},
        {false, "", "a.b", {"a/b.lua"}},
        {true, "", "a.b", {"a.b"}},
        {false, "one/?.lua;", "m", {"one/m.lua"}},
        {false, "one/?.lua;;two/?.lua", "m", {"one/m.lua", "m.lua", "two/m.lua"}},
        {false, "p/?.lua/?.lua", "m", {"p/m.lua"}},
    };
    for (const Case& c : cases)
    {
        LuaEngine::isFlatPath = c.flat;
        setPath(c.path);
        std::string error;
        const std::string log = require(c.name, &error);
        EXPECT_EQ(probes(), c.candidates) << c.name << " in '" << c.path << "'";
        // Only the last candidate's miss is logged, once for the whole search.
        EXPECT_EQ(log, "can not get file data of " + c.candidates.back() + "\n") << c.name;
        EXPECT_NE(error.find("module '" + std::string(c.name) + "' not found"), std::string::npos) << error;
    }
}

TEST_F(LoaderTest, FlatModeLoadsFilesWithoutExtension)
{
    LuaEngine::isFlatPath = true;
    bundle.write("updater/main", "flat = 'updater/main'");
    bundle.write("updater/app.config", "dotted = true");
    // framework is searched before updater, yet main is found as updater/main because the bundle
    // holds no framework/main.
    stack->addSearchPath("framework");
    stack->addSearchPath("updater");
    EXPECT_EQ(require("main"), "");
    EXPECT_EQ(global("flat"), "updater/main");
    EXPECT_EQ(require("framework.app.config"), "") << "the framework prefix is dropped, the dots stay";
    EXPECT_EQ(stack->executeString("return dotted"), 1);
}

TEST_F(LoaderTest, TheMissingFileNoticeIsSilencedAndRestored)
{
    setPath(";src/?.lua");
    // Whichever popup setting it starts with, the loader still logs the final miss and leaves the
    // setting as it was.
    for (bool notify : {true, false})
    {
        fu->setPopupNotify(notify);
        const std::string log = require("nowhere");
        EXPECT_EQ(log, "can not get file data of src/nowhere.lua\n");
        EXPECT_EQ(fu->isPopupNotify(), notify);
    }
    bundle.write("src/found.lua", "");
    bundle.write("src/real.lua", "real = 1");
    fu->setPopupNotify(true);
    EXPECT_EQ(require("real"), "");
    EXPECT_TRUE(fu->isPopupNotify());
}

TEST_F(LoaderTest, AnEmptyFileEndsTheSearch)
{
    bundle.write("first/mod.lua", "");
    bundle.write("second/mod.lua", "reached = true");
    setPath("first/?.lua;second/?.lua");
    std::string error;
    // The empty first file counts as missing data and stops the search. second/mod.lua is never
    // probed, and require still fails.
    EXPECT_EQ(require("mod", &error), "can not get file data of first/mod.lua\n");
    EXPECT_EQ(probes(), (std::vector<std::string>{"first/mod.lua"}));
    EXPECT_EQ(global("reached"), "");
    EXPECT_FALSE(error.empty());
}

TEST_F(LoaderTest, CompileErrorsReachRequire)
{
    bundle.write("bad.lua", "local = 1");
    std::string error;
    // A compile failure is not logged. It comes back in require's error, with the chunk named
    // after the candidate file.
    EXPECT_EQ(require("bad", &error), "");
    // require reports a searcher's message within its not-found error.
    EXPECT_NE(error.find("module 'bad' not found"), std::string::npos) << error;
    EXPECT_NE(error.find("[string \"bad.lua\"]:1:"), std::string::npos) << error;
}

TEST_F(LoaderTest, ByteOrderMarkIsSkipped)
{
    bundle.write("marked.lua", kBom + "marked = 'yes'");
    // Only the first two bytes of kBom, so nothing is skipped.
    bundle.write("almost.lua", "\xEF\xBB"
                               "almost = 'yes'");
    EXPECT_EQ(require("marked"), "");
    EXPECT_EQ(global("marked"), "yes");
    EXPECT_EQ(require("almost"), "");
    EXPECT_EQ(global("almost"), "") << "EF BB without BF is compiled as it is: part of a name";
    EXPECT_EQ(global("\xEF\xBB"
                     "almost"),
              "yes");
}

TEST_F(LoaderTest, LoadBufferTreatsOnlyTheFullMarkSpecially)
{
    // LuaJIT reads bytes above 0x7F as name characters, so a partial mark
    // becomes part of the first name instead of being skipped.
    struct Case
    {
        std::string chunk;
        int status;
        bool setsV;
    };
    const std::vector<Case> cases = {
        {"v = 1", 0, true},
        {kBom + "v = 1", 0, true},
        {kBom, 0, false},
        {"", 0, false},
        {"\xEF\xBB", LUA_ERRSYNTAX, false},
        {"\xEF\xBB"
         "v = 1",
         0, false},
        {"\xEF\xBB\xBE"
         "v = 1",
         0, false},
        // LuaJIT's lexer skips one mark of its own: only ours skipping the first
        // lets it see the second.
        {kBom + kBom + "v = 1", 0, true},
        {kBom + kBom + kBom + "v = 1", 0, false},
        {kBom + "return +", LUA_ERRSYNTAX, false},
    };
    for (const Case& c : cases)
    {
        run("v = nil");
        const int status = LuaStack::loadBuffer(L, c.chunk.data(), static_cast<int>(c.chunk.size()), "chunk");
        EXPECT_EQ(status, c.status) << testing::PrintToString(c.chunk);
        // Only a chunk that loaded is run. A failed load leaves its message, which settop then
        // drops.
        EXPECT_EQ(status == 0 ? lua_pcall(L, 0, 0, 0) : 0, 0);
        EXPECT_EQ(global("v") == "1", c.setsV) << testing::PrintToString(c.chunk);
        lua_settop(L, 0);
    }
    // A null buffer with a nonzero size still gives status 0.
    EXPECT_EQ(LuaStack::loadBuffer(L, nullptr, 5, "null"), 0);
    lua_settop(L, 0);
}

TEST_F(LoaderTest, BadArgumentsRaiseLuaErrorsOnly)
{
    setPath(";src/?.lua");
    // Called directly, the searcher raises a catchable Lua error both for no name and for a table.
    EXPECT_EQ(stack->executeString("local ok, e = pcall(package.loaders[2]) return not ok and "
                                   "e:find('bad argument #1', 1, true) ~= nil"),
              1);
    EXPECT_EQ(stack->executeString("local ok, e = pcall(package.loaders[2], {}) return not ok"), 1);
    bundle.write("z.lua", "zero = 1");
    const std::string log = captureLog([&] {
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "loaders");
        lua_rawgeti(L, -1, 2);
        // The name is cut at the zero byte, so the log shows src/z. No value is returned, leaving
        // just the package and loaders tables.
        lua_pushlstring(L, "z\0x", 3);
        EXPECT_EQ(lua_pcall(L, 1, LUA_MULTRET, 0), 0);
        EXPECT_EQ(lua_gettop(L), 2) << "no value for a name holding a zero byte";
        lua_settop(L, 0);
    });
    EXPECT_EQ(log, std::string("can not get file data of src/z\n"));
    EXPECT_EQ(global("zero"), "") << "z.lua is not what z\\0x names";
}

using ScriptFileTest = LuaHostTest;

TEST_F(ScriptFileTest, NamesAreTriedWithDotLuaThenBare)
{
    struct Case
    {
        std::vector<std::string> files;
        const char* asked;
        const char* runs;
    };
    // The asked name is tried with .lua first and bare after. main finds main.lua, and main.lua
    // with only main present finds main. a/b.luac is tried as a/b.lua, then a/b. x.luac.lua and
    // c.luac find nothing, though those exact files exist.
    const std::vector<Case> cases = {
        {{"main.lua", "main"}, "main.lua", "main.lua"},
        {{"main.lua"}, "main", "main.lua"},
        {{"main"}, "main.lua", "main"},
        {{"a/b.lua", "a/b"}, "a/b.luac", "a/b.lua"},
        {{"a/b"}, "a/b.luac", "a/b"},
        {{"x.luac.lua"}, "x.luac.lua", "none"},
        {{"c.luac"}, "c.luac", "none"},
    };
    for (const Case& c : cases)
    {
        // A fresh directory for each case keeps earlier cases' files out of reach.
        tessera_test::TempDir dir;
        for (const std::string& f : c.files)
            dir.write(f, "ran = '" + f + "' return 3");
        fu->setSearchPaths({dir.path()});
        run("ran = 'none'");
        const int result = stack->executeScriptFile(c.asked);
        EXPECT_EQ(global("ran"), c.runs) << c.asked;
        EXPECT_EQ(result, std::string(c.runs) == "none" ? 0 : 3) << c.asked;
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(ScriptFileTest, ACompileErrorIsLogged)
{
    bundle.write("broken.lua", "function (");
    const std::string fullPath = fu->fullPathForFilename("broken.lua");
    const std::string log = captureLog([&] { EXPECT_EQ(stack->executeScriptFile("broken.lua"), 0); });
    // rfind from position 0 checks that the log starts with the compile error, its chunk named
    // after the full path.
    EXPECT_EQ(log.rfind("[LUA ERROR] [string \"" + fullPath + "\"]:1:", 0), 0u) << log;
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptFileTest, MissingAndEmptyFilesReturnZero)
{
    bundle.write("empty.lua", "");
    EXPECT_EQ(stack->executeScriptFile("empty.lua"), 0);
    fu->setPopupNotify(false);
    // With the popup notice off, a missing file logs nothing.
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->executeScriptFile("absent.lua"), 0); }), "");
    EXPECT_EQ(stack->executeScriptFile(nullptr), 0);
    bundle.write("marked.lua", kBom + "return 9");
    // The mark is skipped, and the chunk's return value comes back.
    EXPECT_EQ(stack->executeScriptFile("marked.lua"), 9);
}

TEST_F(ScriptFileTest, ReloadRequiresTheModuleAgain)
{
    bundle.write("counter.lua", "loads = (loads or 0) + 1 return {}");
    EXPECT_EQ(stack->executeString("require 'counter'"), 0);
    EXPECT_EQ(stack->executeString("first = package.loaded.counter"), 0);
    // reload requires the module anew: the chunk runs again and package.loaded holds a new table.
    EXPECT_EQ(stack->reload("counter"), 0);
    EXPECT_EQ(global("loads"), "2");
    EXPECT_EQ(stack->executeString("return package.loaded.counter ~= first"), 1);
    EXPECT_EQ(stack->reload("counter"), 0);
    EXPECT_EQ(global("loads"), "3");

    // An empty or null name returns 1 and logs the message as spelled here.
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->reload(""), 1); }), "moudulFileName is null\n");
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(stack->reload(nullptr), 1); }), "moudulFileName is null\n");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptFileTest, ReloadNeverRunsTheNameAsCode)
{
    // The name reaches require as a string and is never spliced into code. So injected stays
    // unset, and the whole name shows in the not-found error.
    const std::string log = captureLog([&] { EXPECT_EQ(stack->reload("x') injected = true --"), 0); });
    EXPECT_EQ(global("injected"), "");
    EXPECT_NE(log.find("[LUA ERROR] "), std::string::npos);
    EXPECT_NE(log.find("module 'x') injected = true --' not found"), std::string::npos) << log;
}

} // namespace
