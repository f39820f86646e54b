// The whole update against the local patch server: query, diff list, check, download,
// verification, commit and the patch folders of the next start.

#include "HotUpdateFixture.h"

#include <cmath>
#include <sys/stat.h>

using namespace hotupdate_test;

namespace {

// True when stat succeeds, so it holds for files and folders alike.
bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Reads a whole file with the patch server's helper so installed contents can be compared.
std::string readAll(const std::string& path)
{
    std::string bytes;
    patchserver::readFile(path, &bytes);
    return bytes;
}

// Three files in three folders; the 3000-byte one makes the byte totals differ clearly from the
// file count.
std::map<std::string, std::string> threeFiles()
{
    return {{"res/a.txt", "new a"}, {"src/b.lua", "return 'b'"}, {"img/c.png", std::string(3000, 'c')}};
}

} // namespace

TEST_F(HotUpdateTest, WholeUpdateInstallsThePatchAndRecordsIt)
{
    bundle.write("res/a.txt", "old a");
    const auto files = publishPatch(4, threeFiles(), "1.0.5");
    ASSERT_NE(makeManager(), nullptr);
    // Before any update the bundle's patch, 3, serves as both the current and the minimum patch.
    EXPECT_EQ(manager->getPatchVersion(), 3);
    EXPECT_EQ(manager->getPatchMinVersion(), 3);

    // Query, diff list and check: the check ends waiting for the script's go-ahead.
    ASSERT_TRUE(step());
    EXPECT_EQ(manager->getState(), State::CHECKING);
    // The first step ends in CHECKING after four events. The counts say 4 files because the diff
    // list holds the three published files plus the version record that publishPatch adds, just as
    // forty files become 41 below.
    ASSERT_EQ(codes(), (std::vector<int>{5, 2, 4, 4}));
    EXPECT_EQ(events[0].assetId, "@version");
    EXPECT_EQ(events[2].assetId, "");
    EXPECT_EQ(events[2].message, "4 files need be check.");
    EXPECT_EQ(events[3].assetId, "@check");
    EXPECT_EQ(events[3].message, "4 files need be download.");
    // Sums the sizes of every entry publishPatch returned, version record included, to compare
    // with the @check total.
    long long all = 0;
    for (const auto& f : files)
        all += f.size;
    EXPECT_EQ(events[3].totalBytes, all) << "the @check event carries the bytes still to download";
    EXPECT_EQ(events[3].totalFiles, 4);
    // The only request so far is the /version query.
    EXPECT_EQ(server->totalHits(), 1) << "nothing downloads before update()";

    // The second step runs the downloads and the commit: all four files are updated and the last
    // event, code 8, reports every byte and 100 percent by file.
    ASSERT_TRUE(step());
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
    ASSERT_EQ(events.back().code, 8);
    EXPECT_EQ(count(Code::FILE_UPDATED), 4);
    EXPECT_EQ(events.back().totalBytes, all);
    EXPECT_FLOAT_EQ(events.back().percentByFile, 100.0f);
    const Seen* progress = last(Code::PROGRESS);
    ASSERT_NE(progress, nullptr);
    EXPECT_FLOAT_EQ(progress->percent, 100.0f);

    // The folder swap: the numbered folder holds the files and the diff list, no temporary folder.
    EXPECT_EQ(readAll(storage() + "4/res/a.txt"), "new a");
    EXPECT_EQ(readAll(storage() + "4/img/c.png"), std::string(3000, 'c'));
    EXPECT_TRUE(exists(storage() + "4/version.diff"));
    EXPECT_FALSE(exists(storage() + "_temp"));

    // Saved under the digest keys, the patch as text that reads back as the number.
    EXPECT_EQ(savedString("morvek_app1"), "1.0.5");
    // The patch number is stored as the text "4", yet it still reads back as the integer 4.
    EXPECT_EQ(savedString("morvek_version2"), "4");
    EXPECT_EQ(savedInt("morvek_version2"), 4);
    EXPECT_EQ(manager->getPatchVersion(), 4);

    // The next start maps the patched files over the bundle's.
    restart();
    manager->setLocalSearchPath(true);
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile("res/a.txt"), "new a");
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths().front(), storage() + "4/");
}

TEST_F(HotUpdateTest, NothingToFetchOrUpdatesClosedIsAlreadyUpToDate)
{
    struct Case
    {
        const char* what;
        bool withFiles;
        bool closed;
    } cases[] = {{"no files", false, false}, {"closed with files", true, true}};
    for (const Case& c : cases)
    {
        std::vector<patchserver::DiffFile> files;
        if (c.withFiles)
            files.push_back(publishFile("4", 4, "res/a.txt", "a"));
        publishDiff(4, files, "1.0.0", "", c.closed);
        ASSERT_NE(restart(), nullptr);
        // Counters are reset after the restart, so the single expected hit is the step's own
        // /version query.
        server->resetCounters();
        ASSERT_TRUE(step()) << c.what;
        EXPECT_EQ(manager->getState(), State::UP_TO_DATE) << c.what;
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().code, 3) << c.what;
        EXPECT_EQ(server->totalHits(), 1) << c.what;
        EXPECT_FALSE(exists(storage() + "_temp")) << c.what;
    }
}

TEST_F(HotUpdateTest, FilesComeFromNegativeAndZeroServerFolders)
{
    // A patch -3 file is fetched from folder "t3" and a patch 0 file from "0/" followed by the
    // name passed to publishDiff; both still install into folder 4.
    std::vector<patchserver::DiffFile> files = {
        publishFile("t3", -3, "neg.txt", "negative"),
        publishFile("0/R1", 0, "zero.txt", "zero"),
    };
    // The list is built by hand here, so the version record for patch 4 must be published
    // explicitly.
    VersionList list = bundleList();
    list.patch = 4;
    files.push_back(publishFile("4", 4, "res/version.plist", list.xml()));
    publishDiff(4, files, "1.0.0", "R1");
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());
    ASSERT_TRUE(step());
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
    EXPECT_EQ(server->hits("/t3/neg.txt"), 1);
    EXPECT_EQ(server->hits("/0/R1/zero.txt"), 1);
    EXPECT_EQ(readAll(storage() + "4/neg.txt"), "negative");
    EXPECT_EQ(readAll(storage() + "4/zero.txt"), "zero");
}

TEST_F(HotUpdateTest, FortyFilesRunThirtyTwoAtATime)
{
    std::map<std::string, std::string> files;
    for (int i = 0; i < 40; ++i)
        files["f/" + std::to_string(i) + ".bin"] = std::string(100 + i, static_cast<char>('a' + i % 26));
    const auto entries = publishPatch(4, files);
    // Every entry is held, so no download can finish until it is released.
    for (const auto& entry : entries)
        server->hold(patchPath("4", entry.name));
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());
    EXPECT_EQ(events.back().message, "41 files need be download.");

    manager->update();
    // With all files held the downloads pile up until 32 are running at once. Twenty more frames
    // start none beyond that, and the server has seen the query plus 32 file requests.
    ASSERT_TRUE(pumpUntil([&] { return server->inFlight() == 32; }));
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(server->inFlight(), 32);
    EXPECT_EQ(open(manager)->_runningTasks, 32);
    EXPECT_EQ(server->totalHits(), 1 + 32);

    // Each finished file starts one more.
    server->release(patchPath("4", entries[0].name));
    // Stops as soon as either the released file is reported or its replacement request arrives,
    // then waits for the 34th hit, keeping 32 tasks running.
    ASSERT_TRUE(pumpUntil([&] { return count(Code::FILE_UPDATED) == 1 || server->totalHits() == 34; }));
    ASSERT_TRUE(pumpUntil([&] { return server->totalHits() == 34; }));
    EXPECT_EQ(open(manager)->_runningTasks, 32);

    for (const auto& entry : entries)
        server->release(patchPath("4", entry.name));
    ASSERT_TRUE(waitForCode(Code::FINISHED));
    EXPECT_EQ(count(Code::FILE_UPDATED), 41);
    EXPECT_EQ(server->peakInFlight(), 32);
}

TEST_F(HotUpdateTest, VerificationFailureIsReportedAndRetriedByDownloadFailedAssets)
{
    const auto entries = publishPatch(4, threeFiles());
    patchserver::Fault wrong;
    wrong.wrongBytes = true;
    // The wrong bytes are served only once, so the retry later gets the real content.
    wrong.times = 1;
    server->setFault("/4/src/b.lua", wrong);
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());
    manager->update();
    ASSERT_TRUE(waitForCode(Code::UPDATE_FAILED));
    EXPECT_EQ(manager->getState(), State::FAILED);
    const Seen* error = last(Code::FILE_ERROR);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->assetId, "src/b.lua");
    EXPECT_EQ(error->message, "Asset file verification failed after downloaded");
    // A verification failure carries no transport error, so both downloader codes are 0.
    EXPECT_EQ(error->curle, 0);
    EXPECT_EQ(error->curlm, 0);
    EXPECT_EQ(count(Code::FILE_ERROR), 1);
    EXPECT_EQ(savedInt("morvek_version2"), 3);

    // Only the failed file is fetched again: b.lua is hit twice, a.txt once.
    manager->downloadFailedAssets();
    ASSERT_TRUE(waitForCode(Code::FINISHED));
    EXPECT_EQ(server->hits("/4/src/b.lua"), 2);
    EXPECT_EQ(server->hits("/4/res/a.txt"), 1);
    EXPECT_EQ(readAll(storage() + "4/src/b.lua"), "return 'b'");
}

TEST_F(HotUpdateTest, DownloadErrorCarriesTheDownloadersTextAndCodes)
{
    publishPatch(4, threeFiles());
    patchserver::Fault missing;
    missing.status = 404;
    server->setFault("/4/res/a.txt", missing);
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());
    manager->update();
    ASSERT_TRUE(waitForCode(Code::UPDATE_FAILED));
    const Seen* error = last(Code::FILE_ERROR);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->assetId, "res/a.txt");
    EXPECT_NE(error->message.find("status code (404)"), std::string::npos) << error->message;
    // The downloader's code is passed through unchanged in the error event.
    EXPECT_EQ(error->curle, -3);

    // update() in FAILED answers again instead of leaving the caller waiting.
    const size_t before = events.size();
    // One step in FAILED produces exactly one code 9 event and no new request.
    ASSERT_TRUE(step());
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_EQ(events.back().code, 9);
    EXPECT_EQ(server->hits("/4/res/a.txt"), 1);
}

TEST_F(HotUpdateTest, RetryWhileDownloadingKeepsTheFailedFiles)
{
    publishPatch(4, threeFiles());
    patchserver::Fault missing;
    missing.status = 404;
    server->setFault("/4/res/a.txt", missing);
    // Holding c.png keeps the download running after a.txt fails, so the retry request arrives in
    // the DOWNLOADING state.
    server->hold("/4/img/c.png");
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());
    manager->update();
    ASSERT_TRUE(waitForCode(Code::FILE_ERROR));
    EXPECT_EQ(manager->getState(), State::DOWNLOADING);
    manager->downloadFailedAssets();
    // A retry asked for while downloads still run keeps the failed file recorded instead of
    // dropping it.
    EXPECT_EQ(open(manager)->_failedUnits.count("res/a.txt"), 1u);
    server->release("/4/img/c.png");
    ASSERT_TRUE(pumpUntil([&] { return count(Code::UPDATE_FAILED) + count(Code::FINISHED) > 0; }));
    EXPECT_EQ(count(Code::FINISHED), 0) << "a patch without res/a.txt must not be installed";
    EXPECT_FALSE(exists(storage() + "4"));
    EXPECT_EQ(savedInt("morvek_version2"), 3);
}

TEST_F(HotUpdateTest, UnlistedFilesInTheTemporaryFolderDoNotReachThePatch)
{
    publishPatch(4, threeFiles());
    ASSERT_NE(makeManager(), nullptr);
    // Leftovers in the temporary folder that the diff list does not name, including nested folders
    // and a partial .tmp file, must not be moved into folder 4.
    writable.write("patch/_temp/junk.txt", "junk");
    writable.write("patch/_temp/old/deep/x.bin", "old");
    writable.write("patch/_temp/res/stale.txt", "stale");
    writable.write("patch/_temp/res/a.txt.tmp", "partial");
    ASSERT_TRUE(step());
    ASSERT_TRUE(step());
    ASSERT_EQ(manager->getState(), State::UP_TO_DATE);
    EXPECT_EQ(readAll(storage() + "4/res/a.txt"), "new a");
    for (const char* gone : {"4/junk.txt", "4/old", "4/res/stale.txt", "4/res/a.txt.tmp"})
        EXPECT_FALSE(exists(storage() + gone)) << gone;
}

TEST_F(HotUpdateTest, CompleteFilesInTheTemporaryFolderAreNotFetchedAgain)
{
    const auto entries = publishPatch(4, threeFiles());
    ASSERT_NE(makeManager(), nullptr);
    // Copies every published file, version record included, straight into the temporary folder, so
    // all of them already verify before any download.
    for (const auto& entry : entries)
        writable.write("patch/_temp/" + entry.name, readAll(serverRoot.file("4/" + entry.name)));
    ASSERT_TRUE(step());
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
    // Only the /version query reaches the server; a single step goes from the check to the commit
    // without an @check event.
    EXPECT_EQ(server->totalHits(), 1);
    for (const Seen& seen : events)
        EXPECT_NE(seen.assetId, "@check") << "straight from the check to the commit";
    EXPECT_EQ(events.back().code, 8);
}

TEST_F(HotUpdateTest, SizeZeroSkipsTheSizeCheckAndPercentagesStayFinite)
{
    auto entries = publishPatch(4, threeFiles());
    for (auto& entry : entries)
        entry.size = 0;
    publishDiff(4, entries);
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());
    ASSERT_TRUE(step());
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
    for (const Seen& seen : events)
    {
        // Even with zero byte totals, every percentage must stay finite and within 0 to 100.
        EXPECT_TRUE(std::isfinite(seen.percent) && seen.percent >= 0 && seen.percent <= 100) << seen.code;
        EXPECT_TRUE(std::isfinite(seen.percentByFile) && seen.percentByFile >= 0 && seen.percentByFile <= 100);
    }
    EXPECT_EQ(events.back().code, 8);
}

TEST_F(HotUpdateTest, MissingTemporaryFolderAtCommitIsAFailure)
{
    const auto entries = publishPatch(4, threeFiles());
    ASSERT_NE(makeManager(), nullptr);
    for (const auto& entry : entries)
        writable.write("patch/_temp/" + entry.name, readAll(serverRoot.file("4/" + entry.name)));
    const std::string temp = storage() + "_temp/";
    // The observer deletes the temporary folder just as the commit begins, so the commit finds
    // nothing to move.
    AssetsManagerEx::setStepObserver([&](const char* name) {
        if (std::string(name) == "commit-begin")
            FileUtils::getInstance()->removeDirectory(temp);
    });
    ASSERT_TRUE(step());
    EXPECT_EQ(manager->getState(), State::FAILED);
    EXPECT_EQ(events.back().code, 9);
    EXPECT_EQ(count(Code::FINISHED), 0);
    // A failed commit leaves both saved values as they were.
    EXPECT_EQ(savedInt("morvek_version2"), 3);
    EXPECT_EQ(savedString("morvek_app1"), "1.0.0");
}

TEST_F(HotUpdateTest, VersionRecordNamingAnotherPatchEndsInFailureNotALoop)
{
    std::vector<patchserver::DiffFile> files = {publishFile("4", 4, "res/a.txt", "a")};
    VersionList wrong = bundleList();
    wrong.patch = 12;
    // The version record inside patch 4 claims patch 12, so the installed patch never matches the
    // one requested.
    files.push_back(publishFile("4", 4, "res/version.plist", wrong.xml()));
    publishDiff(4, files);
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());
    manager->update();
    ASSERT_TRUE(pumpUntil([&] { return !open(manager)->_stepRunning; }));
    // Thirty extra frames after the step stops show that the check is not restarted again.
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(manager->getState(), State::FAILED);
    EXPECT_EQ(count(Code::NEW_VERSION), 2) << "one restart of the check, then the end";
    EXPECT_EQ(events.back().code, 9);
    EXPECT_FALSE(exists(storage() + "4"));
    EXPECT_EQ(savedInt("morvek_version2"), 3);
}

TEST_F(HotUpdateTest, ChangedAppVersionStartsAfreshAndRecreatesTheFolders)
{
    const std::string app = keyWithHash("morvek_app1");
    UserDefault::getInstance()->setStringForKey(app.c_str(), "0.9.0");
    const std::string patch = keyWithHash("morvek_version2");
    // The saved application version differs from the running "1.0.0", so startup deletes folder 7,
    // recreates the temporary folder and falls back to the bundle's patch 3.
    UserDefault::getInstance()->setStringForKey(patch.c_str(), "7");
    writable.write("patch/7/version.diff", "{}");
    writable.write("patch/7/res/a.txt", "from the old application");

    ASSERT_NE(makeManager(), nullptr);
    EXPECT_FALSE(exists(storage() + "7"));
    EXPECT_TRUE(exists(storage() + "_temp"));
    EXPECT_EQ(savedString("morvek_app1"), "1.0.0");
    EXPECT_EQ(savedString("morvek_version2"), "3");
    EXPECT_EQ(manager->getPatchVersion(), 3);

    publishPatch(4, threeFiles());
    ASSERT_TRUE(step());
    ASSERT_TRUE(step());
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);

    // Only the last component changed: the same application, its patch stays.
    UserDefault::getInstance()->setStringForKey(app.c_str(), "1.0.9");
    UserDefault::getInstance()->flush();
    ASSERT_NE(restart(), nullptr);
    EXPECT_TRUE(exists(storage() + "4/version.diff"));
    EXPECT_EQ(manager->getPatchVersion(), 4);
}

TEST_F(HotUpdateTest, UpdateWhileAStepRunsOnlyLogs)
{
    publishPatch(4, threeFiles());
    server->hold("/version");
    ASSERT_NE(makeManager(), nullptr);
    manager->update();
    // The held /version request keeps the first step running while the second update() is called.
    ASSERT_TRUE(pumpUntil([&] { return server->inFlight() == 1; }));
    ::testing::internal::CaptureStdout();
    manager->update();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("AssetsManagerEx::update, updateEntry isn't NONE"), std::string::npos) << out;
    EXPECT_EQ(manager->getState(), State::QUERYING);
    EXPECT_EQ(server->hits("/version"), 1);
    server->release("/version");
    ASSERT_TRUE(pumpUntil([&] { return !open(manager)->_stepRunning; }));
    ASSERT_TRUE(step());
    ASSERT_EQ(manager->getState(), State::UP_TO_DATE);

    const size_t before = events.size();
    // Once the state is UP_TO_DATE, update() adds no events and leaves no step running.
    manager->update();
    EXPECT_FALSE(open(manager)->_stepRunning) << "in UP_TO_DATE update() only clears the mark";
    EXPECT_EQ(events.size(), before);
}

TEST_F(HotUpdateTest, ScriptVerdictsFinishTheUpdate)
{
    publishPatch(4, threeFiles());
    patchserver::Fault once;
    once.status = 500;
    once.times = 1;
    // Exactly one 500 answer for a.txt, so the manager's own retry succeeds.
    server->setFault("/4/res/a.txt", once);
    ASSERT_NE(makeManager(), nullptr);

    // The script leaves everything to the manager: retries included, up to the success callback.
    manager->onLuaError();
    ASSERT_TRUE(pumpUntil([&] { return successCalls == 1; }));
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
    EXPECT_EQ(count(Code::FILE_ERROR), 1);
    EXPECT_EQ(count(Code::UPDATE_FAILED), 1);
    EXPECT_EQ(count(Code::FINISHED), 1);
    EXPECT_EQ(server->hits("/4/res/a.txt"), 2);
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(successCalls, 1) << "the loop ends with the success callback";

    // A manager made by a script has no callback: success just makes it up to date.
    auto* bare = new AssetsManagerEx(writable.path() + "other/");
    bare->onLuaSuccess();
    ASSERT_TRUE(pumpUntil([&] { return bare->getState() == State::UP_TO_DATE; }));
    // Waits until only the test's own reference is left before releasing it. The wait's result is
    // not checked.
    pumpUntil([&] { return bare->getReferenceCount() == 1; });
    bare->release();
}

TEST_F(HotUpdateTest, InstalledPatchesStackNewestFirstInTheSearchPaths)
{
    bundle.write("res/a.txt", "bundle a");
    bundle.write("res/only.txt", "bundle only");
    publishPatch(4, {{"res/a.txt", "a4"}, {"res/only.txt", "only4"}});
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());
    ASSERT_TRUE(step());
    ASSERT_EQ(manager->getState(), State::UP_TO_DATE);

    publishPatch(5, {{"res/a.txt", "a5"}});
    ASSERT_NE(restart(), nullptr);
    EXPECT_EQ(manager->getPatchVersion(), 4);
    ASSERT_TRUE(step());
    ASSERT_TRUE(step());
    ASSERT_EQ(manager->getState(), State::UP_TO_DATE);
    // The second query reports patch 4, the installed patch, as the client's current patch.
    EXPECT_EQ(server->queries().back().param("patch"), "4");

    ASSERT_NE(restart(), nullptr);
    manager->setLocalSearchPath(true);
    const std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths[0], storage() + "5/");
    EXPECT_EQ(paths[1], storage() + "4/");
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile("res/a.txt"), "a5");
    // Patch 5 does not list only.txt, so that file falls through to folder 4 rather than to the
    // bundle.
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile("res/only.txt"), "only4");
    EXPECT_EQ(getLocalVersion().patch, 5);
}

// A stop between the commit's rename and its settings flush leaves patch 4 complete in its folder
// while the saved number still says 3. The next start adopts the folder when everything in it
// verifies against its diff list, and then has nothing to fetch; otherwise it fetches again.
TEST_F(HotUpdateTest, AFolderLeftByAnInterruptedCommitIsAdoptedWhenItVerifies)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::string& folder)> damage;
        int adopted;
    };
    const Case cases[] = {
        {"whole", [](const std::string&) {}, 4},
        {"a file changed", [](const std::string& folder) { patchserver::writeFile(folder, "src/b.lua", "return 0"); },
         3},
        {"a file missing", [](const std::string& folder) { ::remove((folder + "img/c.png").c_str()); }, 3},
        {"no version record", [](const std::string& folder) { ::remove((folder + "res/version.plist").c_str()); }, 3},
    };
    publishPatch(4, threeFiles());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Wipes every patch folder so that each case starts from the bundle's patch 3.
        FileUtils::getInstance()->removeDirectory(storage());
        const std::string key = keyWithHash("morvek_version2");
        UserDefault::getInstance()->setStringForKey(key.c_str(), "3");
        UserDefault::getInstance()->flush();
        ASSERT_NE(restart(), nullptr);
        ASSERT_TRUE(step());
        ASSERT_TRUE(step());
        ASSERT_EQ(manager->getState(), State::UP_TO_DATE);
        ASSERT_EQ(savedInt("morvek_version2"), 4);

        // The kill: the folder is in place, the saved number is the old one.
        UserDefault::getInstance()->setStringForKey(key.c_str(), "3");
        UserDefault::getInstance()->flush();
        // Damages the installed folder after the saved number has been set back to 3.
        c.damage(storage() + "4/");

        ASSERT_NE(restart(), nullptr);
        EXPECT_EQ(savedInt("morvek_version2"), c.adopted);
        EXPECT_EQ(manager->getPatchVersion(), c.adopted);
        server->resetCounters();
        ASSERT_TRUE(step());
        ASSERT_TRUE(step());
        EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
        EXPECT_EQ(savedInt("morvek_version2"), 4);
        // True exactly when every request went to /version, which only the whole, adopted folder
        // should allow.
        EXPECT_EQ(server->totalHits() == server->hits("/version"), c.adopted == 4) << server->totalHits();
        // Whether the folder was adopted or fetched again, b.lua ends with the published content.
        EXPECT_EQ(readAll(storage() + "4/src/b.lua"), "return 'b'");
    }
}
