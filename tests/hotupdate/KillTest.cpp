// An update stopped at any point leaves the installed patch or the new one, whole.
//
// The updater runs in a child process (this program again, the child test below) over the
// parent's folders and patch server, and is killed: by itself at each named step of the commit,
// or by the parent while files download. The parent then starts as the next launch would and
// checks that every file resolves to one patch, then finishes the update.

#include "HotUpdateFixture.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "support/ChildProcess.h"

using namespace hotupdate_test;

namespace {

const char* env(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::map<std::string, std::string> oldFiles()
{
    return {{"res/a.txt", "a of patch 4"}, {"src/b.lua", "return 4"}, {"img/c.png", std::string(20000, '4')}};
}

std::map<std::string, std::string> newFiles()
{
    std::map<std::string, std::string> files = {{"res/a.txt", "a of patch 5"},
                                                {"src/b.lua", "return 5"},
                                                {"src/new.lua", "return 'new in 5'"},
                                                {"img/c.png", std::string(20000, '5')}};
    for (int i = 0; i < 12; ++i)
        files["big/" + std::to_string(i) + ".bin"] = std::string(60000, static_cast<char>('A' + i));
    return files;
}

class KillTest : public HotUpdateTest
{
protected:
    void SetUp() override
    {
        HotUpdateTest::SetUp();
        bundle.write("res/a.txt", "a of the bundle");
        bundle.write("src/b.lua", "return 3");
        bundle.write("big/0.bin", "bundle big 0");

        // Patch 4 is installed, patch 5 is published.
        publishPatch(4, oldFiles());
        ASSERT_NE(makeManager(), nullptr);
        ASSERT_TRUE(step());
        ASSERT_TRUE(step());
        ASSERT_EQ(manager->getState(), State::UP_TO_DATE);
        dropManager();
        publishPatch(5, newFiles());
        // A client at patch 5 has nothing more to fetch.
        patchserver::writeFile(serverRoot.path(), "version-5.diff",
                               patchserver::diffJson("{base}", "", "1.0.0", 5, false, {}));
    }

    tessera_test::ChildRun runChild(const std::string& killStep, int killAfter,
                                    const std::function<bool(const std::string&)>& killWhen = nullptr)
    {
        UserDefault::getInstance()->flush();
        std::vector<std::string> environment = {
            "HOTUPDATE_CHILD_BUNDLE=" + bundle.path(),           "HOTUPDATE_CHILD_WRITABLE=" + writable.path(),
            "HOTUPDATE_CHILD_CACHES=" + caches.path(),           "HOTUPDATE_KILL_STEP=" + killStep,
            "HOTUPDATE_KILL_AFTER=" + std::to_string(killAfter),
        };
        return tessera_test::runChildTest("HotUpdateKillChild.*", environment, 60000, killWhen);
    }

    // The next launch: every name resolves to the installed patch's copy (or the bundle's where
    // that patch has none), and the installed folder holds exactly what its diff list names.
    void expectOnePatchWhole(const std::string& when)
    {
        ASSERT_NE(restart(), nullptr) << when;
        manager->setLocalSearchPath(true);
        const int installed = getLocalVersion().patch;
        ASSERT_TRUE(installed == 4 || installed == 5) << when << ": patch " << installed;

        const auto want = installed == 4 ? oldFiles() : newFiles();
        std::map<std::string, std::string> expected = {
            {"res/a.txt", "a of the bundle"}, {"src/b.lua", "return 3"}, {"big/0.bin", "bundle big 0"}};
        for (const auto& file : want)
            expected[file.first] = file.second;
        for (const auto& file : newFiles())
            if (!expected.count(file.first))
                expected[file.first] = ""; // not there in patch 4
        FileUtils* files = FileUtils::getInstance();
        for (const auto& file : expected)
            EXPECT_EQ(files->getStringFromFile(file.first), file.second)
                << when << ": " << file.first << " under patch " << installed;

        DiffInfo diff;
        ASSERT_TRUE(parseDiff(files->getStringFromFile(storage() + std::to_string(installed) + "/version.diff"), &diff))
            << when;
        EXPECT_EQ(diff.patch, installed) << when;
        for (const PatchFileInfo& file : diff.files)
            EXPECT_TRUE(fileMatches(storage() + std::to_string(installed) + "/" + file.name,
                                    static_cast<float>(file.size), file.md5))
                << when << ": " << file.name;
    }

    // After any stop, the next launches finish the update.
    void expectTheUpdateFinishes(const std::string& when)
    {
        ASSERT_NE(restart(), nullptr) << when;
        manager->onLuaError();
        ASSERT_TRUE(pumpUntil([&] { return manager->getState() == State::UP_TO_DATE; }, 30000)) << when;
        expectOnePatchWhole(when + ", then finished");
        EXPECT_EQ(getLocalVersion().patch, 5) << when;
    }
};

} // namespace

// The child: runs the update over the parent's folders until it is killed or done.
TEST(HotUpdateKillChild, RunsTheUpdate)
{
    const char* bundlePath = env("HOTUPDATE_CHILD_BUNDLE");
    if (!bundlePath)
        GTEST_SKIP() << "runs only as the child of the kill tests";
    ASSERT_NE(headlessView(), nullptr);
    Director* director = Director::getInstance();
    director->setDirtyDrawEnable(false);
    director->startAnimation();
    FileUtils::destroyInstance();
    platform::setBundlePath(bundlePath);
    platform::setWritablePath(env("HOTUPDATE_CHILD_WRITABLE"));
    platform::setCachesPath(env("HOTUPDATE_CHILD_CACHES"));
    UserDefault::destroyInstance();
    platform::StandardUserDefaults::reset();
    FileUtils::getInstance()->setPopupNotify(false);

    const std::string killStep = env("HOTUPDATE_KILL_STEP") ? env("HOTUPDATE_KILL_STEP") : "";
    const int killAfter = env("HOTUPDATE_KILL_AFTER") ? std::atoi(env("HOTUPDATE_KILL_AFTER")) : 1;
    int reached = 0;
    AssetsManagerEx::setStepObserver([&](const char* step) {
        if (killStep == step && ++reached >= killAfter)
        {
            std::printf("KILL %s\n", step);
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    });

    AssetsManagerEx* manager = AssetsManagerEx::create(nullptr, platform::getWritablePath() + "patch/");
    ASSERT_NE(manager, nullptr);
    manager->retain();
    auto* listener = EventListenerAssetsManagerEx::create(manager, [](EventAssetsManagerEx* event) {
        std::printf("EVENT %d %s\n", static_cast<int>(event->getEventCode()), event->getAssetId().c_str());
        std::fflush(stdout);
    });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    manager->onLuaError();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (manager->getState() != AssetsManagerEx::State::UP_TO_DATE && std::chrono::steady_clock::now() < end)
    {
        director->mainLoop(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("DONE %d\n", static_cast<int>(manager->getState()));
    std::fflush(stdout);
    AssetsManagerEx::setStepObserver(nullptr);
    director->getEventDispatcher()->removeEventListener(listener);
    Director::getInstance()->getScheduler()->removeAllFunctionsToBePerformedInMainThread();
    manager->release();
}

struct KillCase
{
    const char* name;
    const char* step; // the child kills itself at this step...
    int after;        // ...the after-th time it is reached
    const char* line; // or the parent kills it once this output line has appeared...
    int lines;        // ...this many times
    bool staleFolder; // an earlier attempt left a folder 5/ that never became current
    int installed;    // the patch the next launch finds
    bool fetches;     // the launches after it fetch files again (others find them all in place)
};

class KillAtStep : public KillTest, public ::testing::WithParamInterface<KillCase>
{};

TEST_P(KillAtStep, LeavesOnePatchWholeAndTheNextLaunchesFinish)
{
    const KillCase& c = GetParam();
    if (c.staleFolder)
    {
        writable.write("patch/5/res/a.txt", "stale a");
        writable.write(
            "patch/5/version.diff",
            patchserver::diffJson("x", "", "1.0.0", 5, false, {{"res/a.txt", patchserver::md5Hex("stale a"), 7, 5}}));
    }
    // Slow bodies keep downloads in flight when the parent strikes.
    patchserver::Fault slow;
    slow.chunkDelayMs = 3;
    server->setFault("*", slow);

    // The parent strikes some time after the line appears, on a busy machine long after: one file
    // held back keeps the child from finishing the update before that.
    const std::string heldBack = patchPath("5", "big/11.bin");
    std::function<bool(const std::string&)> killWhen;
    if (c.line)
    {
        server->hold(heldBack);
        const std::string line = c.line;
        const int wanted = c.lines;
        killWhen = [line, wanted](const std::string& output) {
            int seen = 0;
            for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
                ++seen;
            return seen >= wanted;
        };
    }
    const tessera_test::ChildRun run = runChild(c.step ? c.step : "", c.after, killWhen);
    server->release(heldBack);
    const std::string tail = run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    ASSERT_TRUE(run.signaled && run.signal == SIGKILL) << tail;
    if (c.step)
    {
        ASSERT_NE(run.output.find(std::string("KILL ") + c.step), std::string::npos) << tail;
    }

    expectOnePatchWhole(std::string("killed: ") + c.name);
    EXPECT_EQ(getLocalVersion().patch, c.installed);
    server->resetCounters();
    expectTheUpdateFinishes(std::string("killed: ") + c.name);
    // A file verified before the stop is never fetched again; only the version query is asked.
    EXPECT_EQ(server->totalHits() > server->hits("/version"), c.fetches) << server->totalHits();
}

INSTANTIATE_TEST_SUITE_P(
    EverywhereItMatters, KillAtStep,
    ::testing::Values(KillCase{"while_checking", nullptr, 0, "EVENT 2 ", 1, false, 4, true},
                      KillCase{"first_file_done", nullptr, 0, "EVENT 6 ", 1, false, 4, true},
                      KillCase{"half_the_files_done", nullptr, 0, "EVENT 6 ", 8, false, 4, true},
                      KillCase{"third_file_verified", "file-verified", 3, nullptr, 0, false, 4, true},
                      KillCase{"between_verification_and_commit", "commit-begin", 1, nullptr, 0, true, 4, false},
                      KillCase{"temporary_folder_cleaned", "commit-cleaned", 1, nullptr, 0, false, 4, false},
                      KillCase{"stale_folder_removed", "commit-old-removed", 1, nullptr, 0, true, 4, false},
                      // The renamed folder is complete and verifies: the next launch adopts it.
                      KillCase{"folder_swapped", "commit-swapped", 1, nullptr, 0, false, 5, false},
                      KillCase{"before_the_settings_flush", "commit-before-flush", 1, nullptr, 0, false, 5, false},
                      KillCase{"after_the_settings_flush", "commit-flushed", 1, nullptr, 0, false, 5, false}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });
