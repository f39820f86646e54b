// Start-up in this process: what prepareUpdate sets up for the updater and what the restart leaves
// for the game (the search paths exactly, the flat-path mode decided once), with a real hot update
// against the patch server in front of the restart.

#include <lua.hpp>

#include "PatchServer.h"
#include "ShellTestSupport.h"
#include "app/AppDelegate.h"
#include "app/AssetsManagerEx.h"
#include "app/ClientDump.h"
#include "core/Director.h"
#include "core/ScriptSupport.h"
#include "platform/FileUtils.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"

using namespace tessera;
using namespace shell_test;

namespace {

// The one application object of this test program (an application lives as long as the process).
AppDelegate& app()
{
    // Allocated on the first call and never deleted, so one delegate serves every test in the
    // process.
    static AppDelegate* application = new AppDelegate();
    return *application;
}

// Each test starts from fresh folders with the headless view set, the flat-path flag off and the
// Director animating; TearDown lets a pending assets manager clear, empties the scene stack and
// the script engine, and stops the patch server.
class StartupTest : public ShellFoldersTest
{
protected:
    void SetUp() override
    {
        ShellFoldersTest::SetUp();
        // An ASSERT in SetUp ends the test before its body when no view can be made.
        ASSERT_NE(headlessEaglView(), nullptr);
        app();
        // isFlatPath is a static shared by all tests, so it is cleared both here and in TearDown.
        LuaEngine::isFlatPath = false;
        Director::getInstance()->setDirtyDrawEnable(false);
        Director::getInstance()->startAnimation();
    }

    void TearDown() override
    {
        // Gives a manager the test left behind up to 2 s of frames to clear
        // AppDelegate::assetsManager; the result is ignored.
        pumpUntil([] { return !AppDelegate::assetsManager; }, 2000);
        Director::getInstance()->popToSceneStackLevel(0);
        frame();
        // Removing the script engine drops the Lua state, so the next test's prepareUpdate finds
        // none of this test's globals.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        LuaEngine::isFlatPath = false;
        resetClientDump();
        if (server)
            server->stop();
        ShellFoldersTest::TearDown();
    }

    // Advances the Director by one fixed 1/60 s step, whatever the real time.
    static void frame() { Director::getInstance()->mainLoop(1.0f / 60); }

    // done is checked before each frame, so a condition already true runs no frame; otherwise
    // frames run with a 1 ms sleep between them until done holds, or false is returned after ms
    // milliseconds (20 s by default).
    static bool pumpUntil(const std::function<bool()>& done, int ms = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // A global of the current script state as text.
    static std::string global(const char* name)
    {
        // name is looked up as one key in the globals table, dots included. Strings and numbers
        // come back as text (lua_isstring accepts numbers), booleans as "true" or "false", nil as
        // "nil" and anything else as "?"; the pop keeps the stack balanced.
        lua_State* L = LuaEngine::getInstance()->getLuaStack()->getLuaState();
        lua_getglobal(L, name);
        std::string text = lua_isstring(L, -1)    ? lua_tostring(L, -1)
                           : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                           : lua_isnil(L, -1)     ? "nil"
                                                  : "?";
        lua_pop(L, 1);
        return text;
    }

    void startPatchServer()
    {
        // The server serves from serverRoot. A failed start records a fatal failure but returns
        // only from this helper, not from the calling test.
        patchserver::PatchServer::Options options;
        options.root = serverRoot.path();
        server = std::make_unique<patchserver::PatchServer>(options);
        ASSERT_TRUE(server->start());
    }

    tessera_test::TempDir serverRoot;
    std::unique_ptr<patchserver::PatchServer> server;
};

} // namespace

// The bundle holds the sample's updater and framework plus a module found only under updater, and
// the server's patch 1 replaces src/which.lua; after the update and restart, the game must see the
// patch folder followed by exactly the saved search paths.
TEST_F(StartupTest, SearchPathsAfterTheRestartAreTheSavedOnesThePatchesFrameworkAndSrc)
{
    startPatchServer();
    // The sample's updater drives the update; the game records what it sees.
    copyTree(TESSERA_SAMPLES_DIR "/demo/updater", bundle.path() + "updater");
    copyTree(TESSERA_SAMPLES_DIR "/demo/framework", bundle.path() + "framework");
    // only_here.lua exists only under updater, so the game can tell whether "updater" is still on
    // its package path.
    bundle.write("updater/only_here.lua", "return 'updater module'\n");
    // The bundle is at patch 0 and the server carries patch 1; both use the same app_version and
    // the server's version URL.
    bundle.write("res/version.plist", plist({{"app_version", "1.0.0"},
                                             {"patch", integerEntry(0)},
                                             {"versionUrl", server->versionUrl()},
                                             {"reportUrl", ""}}));
    bundle.write("src/which.lua", "return 'bundle'\n");
    // Each global records what the game sees: its package path, which copy of which.lua loads, and
    // whether requiring the updater-only module and a framework module succeeds; tostring takes
    // pcall's first result.
    bundle.write("src/main.lua", R"(
        gamePath = package.path
        which = require "which"
        updaterModule = tostring(pcall(require, "only_here"))
        frameworkModule = tostring((pcall(require, "globals")))
    )");
    serverRoot.write("1/src/which.lua", "return 'patch 1'\n");
    serverRoot.write("1/res/version.plist", plist({{"app_version", "1.0.0"},
                                                   {"patch", integerEntry(1)},
                                                   {"versionUrl", server->versionUrl()},
                                                   {"reportUrl", ""}}));
    std::string error;
    ASSERT_EQ(patchserver::makeDiff(serverRoot.path(), 1, "1.0.0", "{base}/", &error), 2) << error;

    // The search paths before start-up: prepareUpdate must save exactly these, and the game must
    // get them back behind the patch folder.
    const std::vector<std::string> before = FileUtils::getInstance()->getSearchPaths();
    const std::string logged = captureLog([&] {
        app().prepareUpdate();
        EXPECT_EQ(app().getStage(), AppDelegate::Stage::UPDATER);
        EXPECT_EQ(app().getSavedSearchPaths(), before);
        EXPECT_EQ(global("package.path"), "nil");
        lua_State* L = LuaEngine::getInstance()->getLuaStack()->getLuaState();
        luaL_dostring(L, "updaterPath = package.path");
        // The updater's package path holds only framework and updater, in that order.
        EXPECT_EQ(global("updaterPath"), ";framework/?.lua;updater/?.lua");
        ASSERT_NE(AppDelegate::assetsManager, nullptr);
        EXPECT_EQ(AppDelegate::assetsManager->getStoragePath(), writable.path() + "patch/");
        AppDelegate::assetsManager->update();
        // The update runs during frames, and pumpUntil allows up to 20 s to reach the game stage;
        // all of this runs inside captureLog so the install message can be checked afterwards.
        EXPECT_TRUE(pumpUntil([] { return app().getStage() == AppDelegate::Stage::GAME; }));
    });
    EXPECT_NE(logged.find("update: installed patch 1"), std::string::npos) << logged;

    // The installed folder patch/1/ goes in front of the saved paths, and nothing else is added.
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths()[0], writable.path() + "patch/1/");
    std::vector<std::string> expected = {writable.path() + "patch/1/"};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), expected);
    EXPECT_EQ(global("gamePath"), ";framework/?.lua;src/?.lua");
    EXPECT_EQ(global("which"), "patch 1") << "the patch folder is searched first";
    EXPECT_EQ(global("updaterModule"), "false") << "\"updater\" is no longer searched";
    EXPECT_EQ(global("frameworkModule"), "true") << "\"framework\" is searched";
    EXPECT_EQ(global("updaterPath"), "nil") << "nothing of the updater's state is left";
    // The reported user info carries the installed patch number as text.
    EXPECT_EQ(getUserInfo().at("patch"), "1");
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr) << "the updater's scene is gone";
}

// For each layout of the updater's main script, the flag read right after prepareUpdate must match
// the table, it must stay the same after the restart, and the game must run the matching form of
// its own main.
TEST_F(StartupTest, FlatPathModeIsDecidedBeforeTheUpdaterAndKeptForTheGame)
{
    struct Case
    {
        const char* label;
        bool plain;    // updater/main.lua
        bool flat;     // updater/main
        bool expected; // flat-path mode
    };
    // As the table shows, the mode is on only when updater/main exists without updater/main.lua;
    // when both exist, the .lua form wins.
    const Case cases[] = {
        {"only the form without extension", false, true, true},
        {"both forms", true, true, false},
        {"only the .lua form", true, false, false},
    };
    // The updater reports success at once; the game notes which of its forms ran.
    const std::string updater = "cc.AssetsManagerEx:getInstance():onLuaSuccess()\nupdaterRan = true\n";
    for (const Case& c : cases)
    {
        // Both forms are deleted every round so a file from the previous case cannot change the
        // outcome; std::remove on a missing file simply fails.
        std::remove(bundle.file("updater/main.lua").c_str());
        std::remove(bundle.file("updater/main").c_str());
        if (c.plain)
            bundle.write("updater/main.lua", updater);
        if (c.flat)
            bundle.write("updater/main", updater);
        // Both game forms exist in every case, so gameForm shows which one the flag selected.
        bundle.write("src/main", "gameForm = 'without extension'\n");
        bundle.write("src/main.lua", "gameForm = 'main.lua'\n");
        // As a new process: no script engine yet, the mode not decided.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        // Cached file lookups are purged so entries from the previous case cannot hide the files
        // just removed or written.
        FileUtils::getInstance()->purgeCachedEntries();
        LuaEngine::isFlatPath = false;
        bool flatForUpdater = false;
        std::string updaterRan;
        bool gameStarted = false;
        const std::string logged = captureLog([&] {
            app().prepareUpdate();
            // Read right after prepareUpdate and before any frame, so this is the value the
            // updater started with.
            flatForUpdater = LuaEngine::isFlatPath;
            updaterRan = global("updaterRan");
            gameStarted = pumpUntil([] { return app().getStage() == AppDelegate::Stage::GAME; });
        });
        EXPECT_EQ(flatForUpdater, c.expected) << c.label;
        EXPECT_EQ(updaterRan, "true") << c.label << "\n" << logged;
        EXPECT_TRUE(gameStarted) << c.label;
        EXPECT_EQ(LuaEngine::isFlatPath, c.expected) << c.label << ": kept after the restart";
        EXPECT_EQ(global("gameForm"), c.expected ? "without extension" : "main.lua") << c.label;
        // Lets the finished manager clear before the next case starts.
        pumpUntil([] { return !AppDelegate::assetsManager; }, 2000);
    }
}

// The bundle has no updater script; prepareUpdate still makes the manager, which then never hears
// from the updater. The test releases it and clears the static itself, or TearDown would spend its
// full 2 s waiting.
TEST_F(StartupTest, MissingUpdaterLeavesFlatPathOffAndTheRequireFails)
{
    std::string logged = captureLog([] { app().prepareUpdate(); });
    EXPECT_FALSE(LuaEngine::isFlatPath);
    EXPECT_NE(logged.find("tessera: start-up: updater (flat path off)"), std::string::npos) << logged;
    EXPECT_NE(logged.find("module 'main' not found"), std::string::npos) << logged;
    ASSERT_NE(AppDelegate::assetsManager, nullptr) << "the manager waits; the updater never reports";
    AppDelegate::assetsManager->release();
    AppDelegate::assetsManager = nullptr;
}
