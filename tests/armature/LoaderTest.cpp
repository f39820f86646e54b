#include <chrono>
#include <thread>

#include "ArmatureTestSupport.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "scene/SpriteFrameCache.h"

using namespace armature_test;
using namespace tessera;

namespace {

// Receives the loading progress of asynchronous requests.
class ProgressTarget : public Ref
{
public:
    void onProgress(float progress) { received.push_back(progress); }
    std::vector<float> received;
};

class LoaderTest : public ArmatureDataTest
{
protected:
    void SetUp() override
    {
        ArmatureDataTest::SetUp();
        for (const char* name : {"hero.ExportJson", "hero.xml", "hero.csb", "hero.plist", "hero.png"})
            bundle.write(std::string("a/b/") + name, readFile(fixture(name)));
        bundle.write("a/b/hero.txt", readFile(fixture("hero.xml")));
        bundle.write("a/b/copy.xml", readFile(fixture("hero.xml")));
        bundle.write("a/b/again.xml", readFile(fixture("hero.xml")));
    }

    // One frame of the main loop as far as the loader is concerned.
    void frame() { Director::getInstance()->getScheduler()->update(1.0f / 60); }

    // Frames until the target has heard once more (a freshly scheduled callback waits a frame).
    void frameUntilHeard(ProgressTarget* target)
    {
        const size_t heard = target->received.size();
        for (int i = 0; i < 4 && target->received.size() == heard; ++i)
            frame();
    }
    // Frames until no request is pending (bounded).
    void frameUntilDone()
    {
        for (int i = 0; i < 8 && DataReaderHelper::getInstance()->getPendingCount() > 0; ++i)
            frame();
    }

    // Waits (bounded) until the loader thread has handed back `count` results.
    bool waitForResults(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (DataReaderHelper::getInstance()->getResultCount() < count)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

TEST_F(LoaderTest, FormatByExtensionAndBaseFolder)
{
    manager->addArmatureFileInfo("a/b/hero.ExportJson");
    ASSERT_NE(nullptr, manager->getArmatureData("hero"));
    // The file's config_file_path sheet was found under the file's own folder.
    EXPECT_NE(nullptr, SpriteFrameCache::getInstance()->getSpriteFrameByName("body.png"));
    RelativeData* relative = manager->getRelativeData("a/b/hero.ExportJson");
    ASSERT_NE(nullptr, relative);
    EXPECT_EQ((std::vector<std::string>{"a/b/hero.plist"}), relative->plistFiles);
    EXPECT_EQ((std::vector<std::string>{"hero"}), relative->armatures);

    // Read once until forgotten.
    manager->removeArmatureData("hero");
    manager->addArmatureFileInfo("a/b/hero.ExportJson");
    EXPECT_EQ(nullptr, manager->getArmatureData("hero"));
    DataReaderHelper::getInstance()->removeConfigFile("a/b/hero.ExportJson");
    manager->addArmatureFileInfo("a/b/hero.ExportJson");
    EXPECT_NE(nullptr, manager->getArmatureData("hero"));

    // An unknown extension is not parsed on this road, but remembered.
    manager->addArmatureFileInfo("a/b/hero.txt");
    EXPECT_TRUE(manager->getRelativeData("a/b/hero.txt")->armatures.empty());
    const auto& list = DataReaderHelper::getConfigFileList();
    EXPECT_NE(list.end(), std::find(list.begin(), list.end(), "a/b/hero.txt"));
}

TEST_F(LoaderTest, ThreeRequestsReportOnThreeFrames)
{
    ProgressTarget* target = new ProgressTarget();
    manager->addArmatureFileInfoAsync("a/b/hero.ExportJson", target, CC_SCHEDULE_SELECTOR(ProgressTarget::onProgress));
    manager->addArmatureFileInfoAsync("a/b/hero.csb", target, CC_SCHEDULE_SELECTOR(ProgressTarget::onProgress));
    manager->addArmatureFileInfoAsync("a/b/hero.txt", target, CC_SCHEDULE_SELECTOR(ProgressTarget::onProgress));
    EXPECT_EQ(4u, target->getReferenceCount());
    EXPECT_EQ(3u, DataReaderHelper::getInstance()->getBatchCount());
    ASSERT_TRUE(waitForResults(3));
    EXPECT_EQ(nullptr, manager->getArmatureData("hero")); // nothing reaches the manager before a frame

    frameUntilHeard(target);
    ASSERT_EQ(1u, target->received.size());
    EXPECT_FLOAT_EQ(1.0f / 3, target->received[0]);
    EXPECT_NE(nullptr, manager->getArmatureData("hero"));
    frame();
    frame();
    ASSERT_EQ(3u, target->received.size());
    EXPECT_FLOAT_EQ(2.0f / 3, target->received[1]);
    EXPECT_FLOAT_EQ(1.0f, target->received[2]);
    EXPECT_EQ(0u, DataReaderHelper::getInstance()->getPendingCount());
    frame(); // unscheduled: no further call
    EXPECT_EQ(3u, target->received.size());
    EXPECT_EQ(0u, DataReaderHelper::getInstance()->getBatchCount());
    EXPECT_EQ(1u, target->getReferenceCount());
    // The unknown extension went to the XML parser on the thread.
    EXPECT_EQ((std::vector<std::string>{"hero"}), manager->getRelativeData("a/b/hero.txt")->armatures);

    // A path loaded before, no batch running: 1.0 at once.
    manager->addArmatureFileInfoAsync("a/b/hero.csb", target, CC_SCHEDULE_SELECTOR(ProgressTarget::onProgress));
    ASSERT_EQ(4u, target->received.size());
    EXPECT_FLOAT_EQ(1.0f, target->received[3]);
    target->release();
}

TEST_F(LoaderTest, LoadedPathReportsTheRunningBatch)
{
    ProgressTarget* target = new ProgressTarget();
    const auto progress = CC_SCHEDULE_SELECTOR(ProgressTarget::onProgress);
    for (const char* path : {"a/b/hero.xml", "a/b/copy.xml", "a/b/again.xml", "a/b/hero.csb"})
        manager->addArmatureFileInfoAsync(path, target, progress);
    ASSERT_TRUE(waitForResults(4));
    frameUntilHeard(target);
    frame();
    ASSERT_EQ(2u, target->received.size());
    manager->addArmatureFileInfoAsync("a/b/hero.xml", target, progress);
    ASSERT_EQ(3u, target->received.size());
    EXPECT_FLOAT_EQ(0.5f, target->received[2]);
    frame();
    frame();
    EXPECT_FLOAT_EQ(1.0f, target->received.back());
    target->release();
}

TEST_F(LoaderTest, RequestSheetComesBeforeTheFilesSheets)
{
    bundle.write("a/b/extra.plist", readFile(fixture("hero.plist")));
    bundle.write("a/b/extra.png", readFile(fixture("hero.png")));
    manager->addArmatureFileInfo("a/b/again.xml"); // automatic sheets on
    DataReaderHelper::getInstance()->addDataFromFileAsync("a/b/extra.png", "a/b/extra.plist", "a/b/hero.ExportJson",
                                                          nullptr, nullptr);
    ASSERT_TRUE(waitForResults(1));
    frameUntilDone();
    RelativeData* relative = manager->getRelativeData("a/b/hero.ExportJson");
    ASSERT_NE(nullptr, relative);
    EXPECT_EQ((std::vector<std::string>{"a/b/extra.plist", "a/b/hero.plist"}), relative->plistFiles);

    // With the sheet given to the manager, the file's own list is not read; the sheet is added at
    // once and again when the result comes back.
    manager->addArmatureFileInfoAsync("a/b/extra.png", "a/b/extra.plist", "a/b/hero.csb", nullptr, nullptr);
    ASSERT_TRUE(waitForResults(1));
    frameUntilDone();
    EXPECT_EQ((std::vector<std::string>{"a/b/extra.plist", "a/b/extra.plist"}),
              manager->getRelativeData("a/b/hero.csb")->plistFiles);
}

TEST_F(LoaderTest, DestroyingWithRequestsPending)
{
    ProgressTarget* target = new ProgressTarget();
    const auto progress = CC_SCHEDULE_SELECTOR(ProgressTarget::onProgress);
    manager->addArmatureFileInfoAsync("a/b/hero.xml", target, progress);
    manager->addArmatureFileInfoAsync("a/b/hero.csb", target, progress);
    manager->addArmatureFileInfoAsync("a/b/hero.ExportJson", target, progress);
    EXPECT_EQ(4u, target->getReferenceCount());
    ArmatureDataManager::destroyInstance();
    EXPECT_EQ(1u, target->getReferenceCount());
    EXPECT_TRUE(target->received.empty());
    frame(); // nothing is left scheduled for the destroyed loader
    EXPECT_TRUE(target->received.empty());
    target->release();
    manager = ArmatureDataManager::getInstance();
    EXPECT_EQ(0, manager->getArmatureDatas().size());
}

TEST_F(LoaderTest, ManagerRegistry)
{
    manager->addArmatureFileInfo("a/b/hero.xml");
    manager->addArmatureFileInfo("a/b/copy.xml");
    ArmatureData* second = manager->getArmatureData("hero");
    ASSERT_NE(nullptr, second);
    // The same name from a second file replaced the first; removing the first file removes it.
    manager->removeArmatureFileInfo("a/b/hero.xml");
    EXPECT_EQ(nullptr, manager->getArmatureData("hero"));
    EXPECT_EQ(nullptr, manager->getRelativeData("a/b/hero.xml"));
    // Forgotten by the loader too: it loads again.
    manager->addArmatureFileInfo("a/b/hero.xml");
    EXPECT_NE(nullptr, manager->getArmatureData("hero"));

    // A path never added: nothing removed, no entry left.
    manager->removeArmatureFileInfo("a/b/never.xml");
    EXPECT_EQ(nullptr, manager->getRelativeData("a/b/never.xml"));
    EXPECT_NE(nullptr, manager->getArmatureData("hero"));

    // An empty configuration path records under the empty path.
    ArmatureData* loose = ArmatureData::create();
    manager->addArmatureData("loose", loose);
    ASSERT_NE(nullptr, manager->getRelativeData(""));
    EXPECT_EQ((std::vector<std::string>{"loose"}), manager->getRelativeData("")->armatures);
    manager->removeArmatureData("loose");
    manager->removeArmatureData("loose");
    EXPECT_EQ(nullptr, manager->getArmatureData("loose"));

    // The same path twice parses nothing the second time, but sets the automatic flag again.
    manager->addArmatureFileInfo("a/b/hero.png", "a/b/hero.plist", "a/b/again.xml");
    EXPECT_FALSE(manager->isAutoLoadSpriteFile());
    manager->addArmatureFileInfo("a/b/again.xml");
    EXPECT_TRUE(manager->isAutoLoadSpriteFile());

    // A new manager reads files again.
    ArmatureDataManager::destroyInstance();
    manager = ArmatureDataManager::getInstance();
    EXPECT_EQ(nullptr, manager->getArmatureData("hero"));
    manager->addArmatureFileInfo("a/b/hero.xml");
    EXPECT_NE(nullptr, manager->getArmatureData("hero"));
}

} // namespace
