/*
 * Tests the timeline cache: which loader a path reaches by its extension, how loaded actions are
 * cached and handed out as clones, the keyframes read from a binary scene file, what JSON exports
 * keep, and bytes that are no scene file. The fixture takes the cache singleton in SetUp. TearDown
 * destroys it and drains the autorelease pool, so nothing cached or created in one test reaches
 * the next. Inputs are written into a temporary folder, and stdout is captured wherever the cache
 * logs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Data.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "platform/FileUtils.h"
#include "support/TempDir.h"

using namespace tessera;
using namespace studio::timeline;

namespace {

std::string fixture(const std::string& name) { return std::string(TESSERA_TIMELINE_FIXTURES) + "/" + name; }

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The copy is skipped for an empty string, so the "empty" case gets a default-constructed Data.
Data dataOf(const std::string& bytes)
{
    Data data;
    if (!bytes.empty())
        data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    return data;
}

std::string captured(const std::function<void()>& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

// What a timeline animates, told by its first keyframe.
std::string kindOf(Timeline* timeline)
{
    if (timeline->getFrames().empty())
        return "empty";
    Frame* frame = timeline->getFrames().at(0);
    if (dynamic_cast<InnerActionFrame*>(frame))
        return "inner";
    if (dynamic_cast<AlphaFrame*>(frame))
        return "alpha";
    if (dynamic_cast<TextureFrame*>(frame))
        return "texture";
    if (dynamic_cast<EventFrame*>(frame))
        return "event";
    if (dynamic_cast<PositionFrame*>(frame))
        return "position";
    if (dynamic_cast<ScaleFrame*>(frame))
        return "scale";
    if (dynamic_cast<VisibleFrame*>(frame))
        return "visible";
    return "other";
}

class CacheTest : public ::testing::Test
{
protected:
    // A fresh cache per test: destroyInstance in TearDown ends the one taken here.
    void SetUp() override { cache = ActionTimelineCache::getInstance(); }
    void TearDown() override
    {
        ActionTimelineCache::destroyInstance();
        // Releases the autoreleased actions and timelines the test made before the next test
        // starts.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ActionTimelineCache* cache = nullptr;
    tessera_test::TempDir dir;
};

TEST_F(CacheTest, RoadsByExtension)
{
    const std::string json = R"({"action": {"duration": 12}})";
    dir.write("a.json", json);
    dir.write("a.ExportJson", json);
    dir.write("a.CSB", readAll(fixture("anim.csb")));
    dir.write("a.xml", "<x/>");
    struct Case
    {
        std::string name;
        bool made;
        int duration;
    };
    // The fixture's lowercase .csb loads with duration 30 and both JSON names with 12. The
    // upper-case .CSB copy of the same bytes and the .xml file give null, so the extension is
    // matched with its case.
    const Case cases[] = {{fixture("anim.csb"), true, 30},
                          {dir.file("a.json"), true, 12},
                          {dir.file("a.ExportJson"), true, 12},
                          {dir.file("a.CSB"), false, 0},
                          {dir.file("a.xml"), false, 0}};
    for (const Case& c : cases)
    {
        ActionTimeline* action = cache->createAction(c.name);
        EXPECT_EQ(action != nullptr, c.made) << c.name;
        if (action)
        {
            EXPECT_EQ(action->getDuration(), c.duration) << c.name;
        }
    }
}

TEST_F(CacheTest, OneReadTwoClones)
{
    dir.write("copy.csb", readAll(fixture("anim.csb")));
    // The file is deleted and FileUtils' cache purged before the second load, which still
    // succeeds. The parsed action is therefore kept by the cache, and each call returns a separate
    // clone.
    ActionTimeline* first = cache->createActionWithFlatBuffersFile(dir.file("copy.csb"));
    std::remove(dir.file("copy.csb").c_str());
    FileUtils::getInstance()->purgeCachedEntries();
    ActionTimeline* second = cache->createActionWithFlatBuffersFile(dir.file("copy.csb"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Clones do not share Timeline objects either.
    EXPECT_NE(first->getTimelines().at(0), second->getTimelines().at(0));
    EXPECT_FLOAT_EQ(first->getTimeSpeed(), 0.0f) << "no speed in the scene file";

    dir.write("nospeed.json", R"({"action": {"duration": 3}})");
    // A JSON export without a speed gives 1, unlike the scene file's 0.
    EXPECT_FLOAT_EQ(cache->createActionFromJson(dir.file("nospeed.json"))->getTimeSpeed(), 1.0f);
}

TEST_F(CacheTest, SceneTimelinesAndTheirKeyframes)
{
    // The master copy: clones list their timelines by action tag.
    ActionTimeline* action = nullptr;
    const std::string log =
        captured([&] { action = cache->loadAnimationActionWithFlatBuffersFile(fixture("anim.csb")); });
    ASSERT_NE(action, nullptr);
    // Two "Rotation" keyframes and an event keyframe without its name.
    size_t invalid = 0;
    // Each search starts one past the last match, so every occurrence is counted once.
    for (size_t at = log.find("frame is invalid.\n"); at != std::string::npos;
         at = log.find("frame is invalid.\n", at + 1))
        ++invalid;
    EXPECT_EQ(invalid, 3u) << log;
    std::vector<std::string> kinds;
    for (Timeline* timeline : action->getTimelines())
        kinds.push_back(kindOf(timeline));
    // By property: ActionValue, Alpha, FileData, FrameEvent, Position, Rotation, Scale, VisibleForFrame.
    EXPECT_EQ(kinds, (std::vector<std::string>{"inner", "alpha", "texture", "event", "position", "empty", "scale",
                                               "visible"}));
    EXPECT_TRUE(action->IsAnimationInfoExists("clip"));
    // The "clip" animation ends at frame 10.
    EXPECT_EQ(action->getAnimationInfo("clip").endIndex, 10);

    const auto& timelines = action->getTimelines();
    auto* alpha = static_cast<AlphaFrame*>(timelines.at(1)->getFrames().at(0));
    EXPECT_EQ(alpha->getTweenType(), tweenfunc::Linear) << "alpha keyframes take no easing";
    EXPECT_EQ(alpha->getAlpha(), 255) << "the low 8 bits of 511";
    EXPECT_EQ(static_cast<AlphaFrame*>(timelines.at(1)->getFrames().at(1))->getAlpha(), 0);
    // This texture keyframe has an empty texture name.
    EXPECT_EQ(static_cast<TextureFrame*>(timelines.at(2)->getFrames().at(0))->getTextureName(), "");
    EXPECT_EQ(static_cast<EventFrame*>(timelines.at(3)->getFrames().at(0))->getEvent(), "hit");
    auto* position = static_cast<PositionFrame*>(timelines.at(4)->getFrames().at(0));
    // A custom-eased keyframe carries its curve as four easing parameters.
    EXPECT_EQ(position->getTweenType(), tweenfunc::CUSTOM_EASING);
    EXPECT_EQ(position->getEasingParams(), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_TRUE(position->isTween());
    auto* scale = static_cast<ScaleFrame*>(timelines.at(6)->getFrames().at(1));
    EXPECT_FALSE(scale->isTween());
    // The second scale keyframe sits at frame 10 with tweening off.
    EXPECT_EQ(scale->getFrameIndex(), 10u);
    EXPECT_FLOAT_EQ(scale->getScaleY(), 3.0f);
    EXPECT_TRUE(static_cast<VisibleFrame*>(timelines.at(7)->getFrames().at(0))->isVisible());
    // Action tag 2 is what binds the first timeline to a node carrying that tag.
    EXPECT_EQ(timelines.at(0)->getActionTag(), 2);
}

TEST_F(CacheTest, JsonExportsKeepDurationAndSpeedOnly)
{
    ActionTimeline* action = cache->createActionFromContent(
        "three.json",
        R"({"action": {"duration": 5, "speed": 2, "timelines": [{"frameType": "PositionFrame"}, {}, {}]}})");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getTimelines().size(), 0);
    EXPECT_EQ(action->getDuration(), 5);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 2.0f);
    // A parse error is logged on one line that starts with "GetParseError ".
    EXPECT_EQ(captured([&] { cache->createActionFromContent("broken.json", "{"); }).rfind("GetParseError ", 0), 0u);

    // Cached until purged: a changed file is read again only then.
    dir.write("grow.json", R"({"action": {"duration": 1}})");
    EXPECT_EQ(cache->createActionFromJson(dir.file("grow.json"))->getDuration(), 1);
    dir.write("grow.json", R"({"action": {"duration": 2}})");
    FileUtils::getInstance()->purgeCachedEntries();
    // Still 1: purging FileUtils does not reach the action cache, which is keyed by file name.
    EXPECT_EQ(cache->createActionFromJson(dir.file("grow.json"))->getDuration(), 1);
    cache->purge();
    // Only the cache's own purge makes it read the changed file again.
    EXPECT_EQ(cache->createActionFromJson(dir.file("grow.json"))->getDuration(), 2);
}

TEST_F(CacheTest, BytesThatAreNoSceneFile)
{
    const std::string good = readAll(fixture("anim.csb"));
    ASSERT_FALSE(good.empty());
    struct Case
    {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no timelines", readAll(fixture("notimelines.csb"))},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"text", "not a scene file at all"},
    };
    for (const Case& c : cases)
    {
        ActionTimeline* action = nullptr;
        const std::string log =
            captured([&] { action = cache->createActionWithDataBuffer(dataOf(c.bytes), std::string("bad")); });
        EXPECT_EQ(action, nullptr) << c.label;
        // Each bad input gives null and exactly one log line with the name passed in.
        EXPECT_EQ(log, "tessera: ActionTimelineCache: bad is not a valid scene file\n") << c.label;
    }
    // Not cached: a second try reads again, and so does a missing file.
    EXPECT_NE(captured([&] { cache->createActionWithDataBuffer(Data(), "bad"); }), "");
    EXPECT_EQ(cache->createActionWithFlatBuffersFile(dir.file("missing.csb")), nullptr);

    // Every cut and every flipped byte: null or a timeline that plays.
    for (size_t length = 0; length < good.size(); length += 7)
    {
        captured([&] {
            if (ActionTimeline* action = cache->createActionWithDataBuffer(dataOf(good.substr(0, length))))
                action->step(0.1f);
        });
    }
    for (size_t i = 0; i < good.size(); ++i)
    {
        std::string flipped = good;
        // Each byte in turn is changed by the XOR mask; any action that still loads must survive a
        // goto, a step and a clone.
        flipped[i] = static_cast<char>(flipped[i] ^ 0xA5);
        captured([&] {
            if (ActionTimeline* action = cache->createActionWithDataBuffer(dataOf(flipped)))
            {
                action->gotoFrameAndPlay(0);
                action->step(0.1f);
                action->clone();
            }
        });
    }
}

} // namespace
