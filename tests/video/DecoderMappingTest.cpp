// FFmpeg is mapped only once a video player is made: a process that never
// makes one never loads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/linux/AVPlayer.h"
#include "support/ChildProcess.h"
#include "ui/Widget.h"

namespace {

using namespace tessera;

constexpr const char* kChildFlag = "TESSERA_VIDEO_MAPPING_CHILD";

bool mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos)
            return true;
    return false;
}

// Runs only in the child the test below starts, a fresh process.
TEST(DecoderMappingChild, MapsFFmpegOnlyForAPlayer)
{
    if (!std::getenv(kChildFlag))
        GTEST_SKIP() << "runs in the child process of DecoderMapping";
    {
        auto* widget = ui::Widget::create();
        ASSERT_NE(widget, nullptr);
        Director::getInstance()->getScheduler()->update(0.016f);
    }
    EXPECT_FALSE(mapped("libavcodec")) << "before any player";
    EXPECT_FALSE(mapped("libtessera_video_ffmpeg")) << "before any player";
    // The decoder opens with the player, whatever its source holds.
    AVPlayer player(NSURL::fileURLWithPath("/nonexistent/video.mkv"));
    EXPECT_TRUE(mapped("libavcodec")) << "with a player";
    std::printf("child checked the mappings\n");
}

TEST(DecoderMapping, AProcessWithoutAVideoPlayerNeverMapsFFmpeg)
{
    const tessera_test::ChildRun child =
        tessera_test::runChildTest("DecoderMappingChild.*", {std::string(kChildFlag) + "=1"}, 60000);
    ASSERT_TRUE(child.exited) << child.output;
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("child checked the mappings"), std::string::npos) << child.output;
}

} // namespace
