/*
 * Starts the game in two stages, an updater script and then the game script. The constructor
 * installs the resource key and the SDK bridge. applicationDidFinishLaunching sets the frame rate
 * and texture key, fills the crash reporter's user information, then calls prepareUpdate and
 * starts the update. prepareUpdate creates the retained hot-update manager with
 * updateSuccessCallBack as its success callback, installs the Lua engine, loads the file mappings
 * and runs the updater's main script. updateSuccessCallBack swaps in the script engine again,
 * restores the search paths, runs the game's main script and lets the manager go. getStage moves
 * from STARTING to UPDATER to GAME along this path.
 */
#include "app/AppDelegate.h"

#include <cstdio>

#include "app/AssetsManagerEx.h"
#include "app/ClientDump.h"
#include "app/ResourceKey.h"
#include "app/SDKCommon.h"
#include "app/VersionPlistInfo.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/ScriptSupport.h"
#include "core/ZipUtils.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"

namespace tessera {

// Static, so one manager pointer is shared by every AppDelegate.
extension::AssetsManagerEx* AppDelegate::assetsManager = nullptr;

AppDelegate::AppDelegate()
{
    const std::string key = makeResourceKey();
    FileUtils::setResourceKey(key.data(), static_cast<int>(key.size()));
    SDKCommon::registerWithBridge();
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs()
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching()
{
    Director::getInstance()->setAnimationInterval(1.0f / 60);

    uint32_t parts[4];
    makeTextureKeyParts(parts);
    ZipUtils::setEncryptedPvrKeyParts(parts[0], parts[1], parts[2], parts[3]);

    const VersionPlistInfo info = getLocalVersion();
    InitClientDump(info.reportUrl);
    log("report url %s", info.reportUrl.c_str());
    log("%s %s %lu %lu %lu", "ios", "x64", 4ul, 8ul, 8ul);

    SetUserInfo("arch", "x64");
    char number[16];
    // A 16-byte buffer holds any int in decimal (at most 11 characters plus the terminator).
    std::snprintf(number, sizeof number, "%d", 1);
    SetUserInfo("platform_id", number);
    SetUserInfo("platform", "ios");
    SetUserInfo("version", info.version);
    std::snprintf(number, sizeof number, "%d", info.patch);
    SetUserInfo("patch", number);

    prepareUpdate();
    // Starts the manager's state machine. A manager made without a storage path answers with
    // NOT_INITIALIZED instead.
    if (assetsManager)
        assetsManager->update();
    return true;
}

void AppDelegate::applicationDidEnterBackground() { Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { Director::getInstance()->startAnimation(); }

void AppDelegate::prepareUpdate()
{
    FileUtils* fileUtils = FileUtils::getInstance();
    // Saves the search paths as they are before the manager is created, so updateSuccessCallBack
    // can restore them for the game.
    _searchPaths = fileUtils->getSearchPaths();
    const std::string storagePath = fileUtils->getWritablePath() + "patch/";
    assetsManager = extension::AssetsManagerEx::create([this] { updateSuccessCallBack(); }, storagePath);
    // create returns an autoreleased object; this retain keeps it alive, and the autorelease in
    // updateSuccessCallBack balances it.
    if (assetsManager)
        assetsManager->retain();

    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);

    fileUtils->loadFileMappingFromFile("repository/repo.mapping");
    const bool obbLoaded = fileUtils->loadFileMappingFromFile("repository/obb.repo.mapping");
    if (assetsManager)
        assetsManager->setObbMappingLoaded(obbLoaded);

    // With no engine the mappings are still loaded, but no script runs and the stage stays
    // STARTING.
    if (!engine)
        return;
    LuaStack* stack = engine->getLuaStack();
    stack->addSearchPath("framework");
    stack->addSearchPath("updater");

    // A mapped repository ships its scripts without extensions; the mode holds for the game too.
    const bool notify = fileUtils->isPopupNotify();
    // Notification is switched off during the probe so that looking up a missing file raises no
    // popup, then it is restored. For example, a repository with "updater/main" but no
    // "updater/main.lua" turns isFlatPath on.
    fileUtils->setPopupNotify(false);
    if (fileUtils->fullPathForFilename("updater/main.lua").empty() &&
        !fileUtils->fullPathForFilename("updater/main").empty())
        LuaEngine::isFlatPath = true;
    fileUtils->setPopupNotify(notify);

    log("tessera: start-up: updater (flat path %s)", LuaEngine::isFlatPath ? "on" : "off");
    _stage = Stage::UPDATER;
    engine->executeString("require 'main'");
}

void AppDelegate::updateSuccessCallBack()
{
    log("tessera: start-up: update finished, restarting the script engine for the game");
    ScriptEngineManager* engines = ScriptEngineManager::getInstance();
    // The current engine is removed, and LuaEngine::getInstance is then asked again and installed,
    // so the game runs in whatever engine that returns now.
    engines->removeScriptEngine();
    LuaEngine* engine = LuaEngine::getInstance();
    engines->setScriptEngine(engine);

    // The saved paths come back first; setLocalSearchPath(true) then adds the manager's patch
    // folders on top of them.
    FileUtils::getInstance()->setSearchPaths(_searchPaths);
    if (assetsManager)
        assetsManager->setLocalSearchPath(true);

    const VersionPlistInfo info = getLocalVersion();
    char number[16];
    std::snprintf(number, sizeof number, "%d", info.patch);
    SetUserInfo("patch", number);

    if (engine)
    {
        LuaStack* stack = engine->getLuaStack();
        stack->addSearchPath("framework");
        stack->addSearchPath("src");
    }
    Director::getInstance()->popToSceneStackLevel(0);
    // GAME is set before the game script runs, so the shell benchmark's after-draw listener counts
    // the next drawn frame as the game's.
    _stage = Stage::GAME;
    log("tessera: start-up: game (app %s, patch %d)", info.version.c_str(), info.patch);
    if (engine)
        engine->executeString("require 'main'");

    // The autorelease balances the retain from prepareUpdate. The manager is still touched
    // afterwards by onLuaSuccess's queued function, which holds its own retain until it finishes.
    if (assetsManager)
    {
        assetsManager->autorelease();
        assetsManager = nullptr;
    }
}

} // namespace tessera
