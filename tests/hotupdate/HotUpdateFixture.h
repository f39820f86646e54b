#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PatchServer.h"
#include "app/AssetsManagerEx.h"
#include "app/Difflist.h"
#include "app/EventAssetsManagerEx.h"
#include "app/EventListenerAssetsManagerEx.h"
#include "app/VersionPlistInfo.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Scheduler.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/StandardUserDefaults.h"
#include "support/TempDir.h"

namespace hotupdate_test {

using namespace tessera;
using namespace tessera::extension;
using Code = EventAssetsManagerEx::EventCode;
using State = AssetsManagerEx::State;

// One event as a listener saw it.
struct Seen
{
    int code = -1;
    std::string assetId;
    std::string message;
    float percent = 0;
    float percentByFile = 0;
    int totalBytes = 0;
    int totalFiles = 0;
    int curle = 0;
    int curlm = 0;
};

// The manager with its steps and counters open to the tests.
class OpenManager : public AssetsManagerEx
{
public:
    using AssetsManagerEx::AssetsManagerEx;

    // Made like create(), without becoming the instance getInstance() returns.
    static OpenManager* make(const std::function<void()>& successCallback, const std::string& storagePath)
    {
        auto* manager = new OpenManager(storagePath);
        manager->_successCallback = successCallback;
        manager->autorelease();
        return manager;
    }

    using AssetsManagerEx::_bytesByFile;
    using AssetsManagerEx::_downloadUnits;
    using AssetsManagerEx::_failedUnits;
    using AssetsManagerEx::_runningTasks;
    using AssetsManagerEx::_stepRunning;
    using AssetsManagerEx::_tempStoragePath;
    using AssetsManagerEx::_totalBytes;
    using AssetsManagerEx::makeVersionUrl;
    using AssetsManagerEx::updateSucceed;
};

// The tests' managers are all made as OpenManager.
inline OpenManager* open(AssetsManagerEx* manager) { return static_cast<OpenManager*>(manager); }

// A version list in the property-list form the bundle and every patch carry.
struct VersionList
{
    std::string appVersion = "1.0.0";
    int patch = 3;
    std::string versionUrl;
    std::string reportUrl = "http://127.0.0.1:9/report";
    bool forShenhe = false;
    bool forOBB = false;

    std::string xml() const;
};

std::string channelXml(const std::string& channel, const std::string& tag);

// The Director's headless view, made once per process.
GLViewImpl* headlessView();

// The Director on a headless view, a fresh bundle, writable folder, saved settings and a
// running patch server per test.
class HotUpdateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // --- client side ---
    void writeBundle(const VersionList& list);
    VersionList bundleList() const;
    std::string storage() const { return writable.path() + "patch/"; }
    // Creates (and keeps) the manager over "patch/" of the writable folder, recording its events.
    AssetsManagerEx* makeManager(const std::function<void()>& successCallback = nullptr);
    // What a new process sees: the manager, file utilities and saved settings made again.
    AssetsManagerEx* restart(const std::function<void()>& successCallback = nullptr);
    void dropManager();

    // One frame of the main loop.
    void frame();
    bool pumpUntil(const std::function<bool()>& done, int ms = 15000);
    bool waitForCode(Code code, int ms = 15000);
    // Runs update() and pumps until an event that clears the running mark arrives.
    bool step(int ms = 15000);
    std::vector<int> codes() const;
    const Seen* last(Code code) const;
    int count(Code code) const;

    std::string savedString(const char* name) const;
    int savedInt(const char* name) const;

    // --- server side ---
    // A file in server folder `folder` ("4", "t3", "0/R1"); returns its diff entry.
    patchserver::DiffFile publishFile(const std::string& folder, int patch, const std::string& name,
                                      const std::string& bytes);
    // Files of patch `patch` in folder `patch`, its own res/version.plist included, and the diff
    // naming them all. Returns the entries.
    std::vector<patchserver::DiffFile> publishPatch(int patch, const std::map<std::string, std::string>& files,
                                                    const std::string& appVersion = "1.0.0");
    void publishDiff(int patch, const std::vector<patchserver::DiffFile>& files,
                     const std::string& appVersion = "1.0.0", const std::string& shenheVersion = "",
                     bool updateClose = false);
    std::string patchPath(const std::string& folder, const std::string& name) const
    {
        return "/" + folder + "/" + name;
    }

    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    tessera_test::TempDir caches;
    tessera_test::TempDir serverRoot;
    std::unique_ptr<patchserver::PatchServer> server;
    AssetsManagerEx* manager = nullptr;
    EventListenerAssetsManagerEx* listener = nullptr;
    std::vector<Seen> events;
    int successCalls = 0;
    std::vector<std::string> originalSearchPaths;

    static GLViewImpl* s_view;
};

inline GLViewImpl* HotUpdateTest::s_view = nullptr;

} // namespace hotupdate_test
