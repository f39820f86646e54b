#pragma once

#include <string>
#include <vector>

#include "platform/Application.h"

namespace tessera {

namespace extension {
class AssetsManagerEx;
}

// The application: installs the run-time keys, starts crash reporting, creates the hot-update
// manager and the first script engine and runs the updater script ("require 'main'" over the search
// paths "framework" and "updater"). When the updater reports success the manager calls
// updateSuccessCallBack, which throws that script engine away and runs the game's main script in a
// fresh one (search paths: the saved ones, the patch folders, "framework" and "src").
// Main thread only.
class AppDelegate : public Application
{
public:
    // Builds the resource key and hands it to FileUtils; registers the SDK bridge.
    AppDelegate();
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;

    void prepareUpdate();
    void updateSuccessCallBack();

    // The hot-update manager made by prepareUpdate; null once the game runs.
    static extension::AssetsManagerEx* assetsManager;

    // Where the road is: the updater runs until the manager reports success, then the game.
    enum class Stage
    {
        STARTING,
        UPDATER,
        GAME,
    };
    Stage getStage() const { return _stage; }
    const std::vector<std::string>& getSavedSearchPaths() const { return _searchPaths; }

private:
    std::vector<std::string> _searchPaths;
    Stage _stage = Stage::STARTING;
};

} // namespace tessera
