// The whole update against the local patch server: query, diff list, check, download,
// verification, commit and the patch folders of the next start.

#include "HotUpdateFixture.h"

#include <sys/stat.h>

using namespace hotupdate_test;

namespace {

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::string readAll(const std::string& path)
{
    std::string bytes;
    patchserver::readFile(path, &bytes);
    return bytes;
}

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
    EXPECT_EQ(manager->getPatchVersion(), 3);
    EXPECT_EQ(manager->getPatchMinVersion(), 3);

    // Query, diff list and check: the check ends waiting for the script's go-ahead.
    ASSERT_TRUE(step());
    EXPECT_EQ(manager->getState(), State::CHECKING);
    ASSERT_EQ(codes(), (std::vector<int>{5, 2, 4, 4}));
    EXPECT_EQ(events[0].assetId, "@version");
    EXPECT_EQ(events[2].assetId, "");
    EXPECT_EQ(events[2].message, "4 files need be check.");
    EXPECT_EQ(events[3].assetId, "@check");
    EXPECT_EQ(events[3].message, "4 files need be download.");
    long long all = 0;
    for (const auto& f : files)
        all += f.size;
    EXPECT_EQ(events[3].totalBytes, all) << "the @check event carries the bytes still to download";
    EXPECT_EQ(events[3].totalFiles, 4);
    EXPECT_EQ(server->totalHits(), 1) << "nothing downloads before update()";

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
    EXPECT_EQ(savedString("morvek_version2"), "4");
    EXPECT_EQ(savedInt("morvek_version2"), 4);
    EXPECT_EQ(manager->getPatchVersion(), 4);

    // The next start maps the patched files over the bundle's.
    restart();
    manager->setLocalSearchPath(true);
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile("res/a.txt"), "new a");
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths().front(), storage() + "4/");
}
