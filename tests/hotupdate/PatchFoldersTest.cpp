// Installed patch folders in the search paths, their registration and the stored patch number.

#include "HotUpdateFixture.h"

#include <chrono>

using namespace hotupdate_test;

namespace {

// Builds a diff list in the patch server's JSON format for already installed files: each entry
// carries the md5 of the file's name rather than of its content, size 1 and the given patch
// number. The tests here check folder registration, not file verification.
std::string installedDiff(int patch, const std::vector<std::string>& names)
{
    std::vector<patchserver::DiffFile> files;
    for (const std::string& name : names)
        files.push_back({name, patchserver::md5Hex(name), 1, patch});
    // The list's patch number comes from the caller, so a test can write a list whose number
    // differs from the folder it sits in.
    return patchserver::diffJson("http://h/", "", "1.0.0", patch, false, files);
}

// Runs fn while gtest captures stdout and returns what it printed, so tests can look for the
// manager's log lines.
std::string captured(const std::function<void()>& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

class PatchFoldersTest : public HotUpdateTest
{
protected:
    // Saves the application version "1.0.0" and the patch number under the hashed keys, as a
    // previous run would have left them. The patch is written as an integer here.
    void store(int patch)
    {
        const std::string app = keyWithHash("morvek_app1");
        UserDefault::getInstance()->setStringForKey(app.c_str(), "1.0.0");
        const std::string key = keyWithHash("morvek_version2");
        UserDefault::getInstance()->setIntegerForKey(key.c_str(), patch);
    }
    // Writes each file under patch/<folder>/ in writable storage, then that folder's version.diff
    // listing the same names with diffPatch as its patch number.
    void install(int folder, int diffPatch, const std::map<std::string, std::string>& files)
    {
        std::vector<std::string> names;
        for (const auto& file : files)
        {
            writable.write("patch/" + std::to_string(folder) + "/" + file.first, file.second);
            names.push_back(file.first);
        }
        writable.write("patch/" + std::to_string(folder) + "/version.diff", installedDiff(diffPatch, names));
    }
    // Returns the first n search paths, or all of them when fewer exist; std::min keeps resize
    // from padding the result with empty strings.
    std::vector<std::string> front(size_t n) const
    {
        auto paths = FileUtils::getInstance()->getSearchPaths();
        paths.resize(std::min(n, paths.size()));
        return paths;
    }
};

} // namespace

TEST_F(PatchFoldersTest, FoldersWithADiffListLeadTheSearchPathsNewestFirst)
{
    store(5);
    install(3, 3, {{"res/a.txt", "a3"}});
    install(5, 5, {{"res/a.txt", "a5"}});
    // Folder 4 has a file but no version.diff, so it must not appear between folders 5 and 3.
    writable.write("patch/4/res/a.txt", "no diff list: not installed");
    ASSERT_NE(makeManager(), nullptr);
    // Newest first: folder 5 shadows folder 3, which is why res/a.txt reads "a5" below.
    EXPECT_EQ(front(2), (std::vector<std::string>{storage() + "5/", storage() + "3/"}));
    EXPECT_EQ(savedInt("morvek_version2"), 5);
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile("res/a.txt"), "a5");
}

// Folder 5's list names patch 4, so it is rejected; folder 3 registers its two files and becomes
// the newest usable patch, which lowers the saved number from 5 to 3.
TEST_F(PatchFoldersTest, RegistrationSkipsADiffOfAnotherPatchAndLowersTheStoredNumber)
{
    store(5);
    install(3, 3, {{"res/a.txt", "a3"}, {"res/b.txt", "b3"}});
    install(5, 4, {{"res/a.txt", "a5"}});
    ASSERT_NE(makeManager(), nullptr);
    // The manager has already set the search paths while being made, as the first test shows; this
    // second registration runs with stdout captured so that its log lines can be checked.
    const std::string out = captured([&] { manager->setLocalSearchPath(true); });
    EXPECT_NE(out.find(storage() + "5/version.diff patch error"), std::string::npos) << out;
    EXPECT_NE(out.find("addPatchFile 2 in patch from " + storage() + "3/version.diff"), std::string::npos) << out;
    EXPECT_NE(out.find("5 local patch error, existed 3"), std::string::npos) << out;
    EXPECT_NE(out.find("patch " + storage() + "3/ search path ignore"), std::string::npos) << out;
    EXPECT_EQ(front(2), (std::vector<std::string>{storage() + "5/", storage() + "3/"}));
    EXPECT_EQ(savedInt("morvek_version2"), 3);
}

// res/b.txt also exists in the bundle, but folder 3 lists it and folder 5 does not, so it resolves
// to folder 3 rather than to the bundle.
TEST_F(PatchFoldersTest, ARegisteredFileResolvesToTheNewestFolderThatListsIt)
{
    bundle.write("res/b.txt", "bundle b");
    store(5);
    install(3, 3, {{"res/a.txt", "a3"}, {"res/b.txt", "b3"}});
    install(5, 5, {{"res/a.txt", "a5"}});
    ASSERT_NE(makeManager(), nullptr);
    manager->setLocalSearchPath(true);
    EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename("res/a.txt"), storage() + "5/res/a.txt");
    EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename("res/b.txt"), storage() + "3/res/b.txt");
    EXPECT_EQ(savedInt("morvek_version2"), 5);
}

TEST_F(PatchFoldersTest, UnreadableOrUnsafeDiffListsRegisterNothing)
{
    store(4);
    install(3, 3, {{"res/a.txt", "a3"}});
    // Overwrites the valid list that install wrote just above with text that is not JSON.
    writable.write("patch/3/version.diff", "not json");
    writable.write("patch/4/res/a.txt", "a4");
    // One entry climbs out of the patch folder with "../", and that alone makes the whole list
    // count as a data error.
    writable.write("patch/4/version.diff", installedDiff(4, {"res/a.txt", "../../outside.txt"}));
    ASSERT_NE(makeManager(), nullptr);
    const std::string out = captured([&] { manager->setLocalSearchPath(true); });
    EXPECT_NE(out.find(storage() + "3/version.diff data error"), std::string::npos) << out;
    EXPECT_NE(out.find(storage() + "4/version.diff data error"), std::string::npos) << out;
    EXPECT_EQ(out.find("addPatchFile"), std::string::npos) << out;
    EXPECT_EQ(savedInt("morvek_version2"), 3) << "nothing usable above the bundle's patch";
}

// The saved number is far above any folder. The two-second bound checks that startup does not try
// every number up to it, and the saved number drops to 9, the highest folder present.
TEST_F(PatchFoldersTest, OnlyExistingFoldersAreVisitedWhateverTheStoredNumber)
{
    store(2000000000);
    install(3, 3, {{"res/a.txt", "a3"}});
    install(9, 9, {{"res/a.txt", "a9"}});
    // A folder named "09" with an empty list must not show up among the first two search paths.
    writable.write("patch/09/version.diff", installedDiff(9, {}));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NE(makeManager(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(front(2), (std::vector<std::string>{storage() + "9/", storage() + "3/"}));
    EXPECT_EQ(savedInt("morvek_version2"), 9);
    EXPECT_EQ(manager->getPatchVersion(), 9);
}

// After a call with false and then a call with true, folder 3 appears exactly once and at the
// front, so repeated registration does not stack duplicate entries.
TEST_F(PatchFoldersTest, CalledAgainTheFoldersMoveToTheFrontOnce)
{
    store(3);
    install(3, 3, {{"res/a.txt", "a3"}});
    ASSERT_NE(makeManager(), nullptr);
    manager->setLocalSearchPath(false);
    manager->setLocalSearchPath(true);
    const auto paths = FileUtils::getInstance()->getSearchPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), storage() + "3/"), 1);
    EXPECT_EQ(paths.front(), storage() + "3/");
}
