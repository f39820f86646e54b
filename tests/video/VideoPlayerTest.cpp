// The video player widget and its native wrapper: playback commands and their
// events, the end of the item on the main thread, sources, clones, teardown.

#include <atomic>
#include <fstream>
#include <iterator>
#include <cmath>
#include <limits>
#include <thread>

#include "HttpTestSupport.h"
#include "VideoTestSupport.h"
#include "platform/linux/AVPlayerViewController.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/NotificationCenter.h"
#include "ui/UITestSupport.h"
#include "ui/UIVideoViewWrapperIos.h"
#include "ui/VideoPlayer.h"

namespace {

using namespace tessera;
using tessera::experimental::ui::VideoPlayer;
using Event = VideoPlayer::EventType;
using video_test::fixtures;
using video_test::pumpUntil;

// Gives each event a readable name, so that a failed comparison of event lists prints words
// instead of numbers. Any value outside the four listed cases gives "?".
const char* eventName(Event event)
{
    switch (event)
    {
    case Event::PLAYING:
        return "PLAYING";
    case Event::PAUSED:
        return "PAUSED";
    case Event::STOPPED:
        return "STOPPED";
    case Event::COMPLETED:
        return "COMPLETED";
    }
    return "?";
}

// This fixture puts players into the running scene and records every event they raise. Each test
// reads `events` in order and checks that `offMainThread` stayed false.
class VideoPlayerTest : public ui_test::UITest
{
protected:
    // The fixture's setup runs first. A fatal failure from the fixtures check then stops the test
    // body from running when the script wrote no files.
    void SetUp() override
    {
        UITest::SetUp();
        VIDEO_FIXTURES_OR_SKIP();
    }

    // A player in the running scene that records its events as names.
    VideoPlayer* makePlayer(const Size& size = Size(64, 48), const Vec2& position = Vec2(100, 100))
    {
        // A zero anchor makes `position` the lower-left corner of the widget.
        auto* player = VideoPlayer::create();
        player->setAnchorPoint(Vec2::ZERO);
        player->setContentSize(size);
        player->setPosition(position);
        listen(player);
        scene->addChild(player);
        return player;
    }

    // Takes the id of the registering thread, the one the tests pump frames on. Any callback that
    // runs on another thread sets `offMainThread`, even if its name still lands in `events`.
    void listen(VideoPlayer* player)
    {
        const std::thread::id main = std::this_thread::get_id();
        player->addEventListener([this, main](Ref*, Event event) {
            events.push_back(eventName(event));
            if (std::this_thread::get_id() != main)
                offMainThread = true;
        });
    }

    static AVPlayerViewController* controller(VideoPlayer* player)
    {
        return player->getVideoView()->getPlayerController();
    }
    // This is nullptr while the widget has no source, as the first test expects.
    static AVPlayer* avplayer(VideoPlayer* player) { return controller(player)->player(); }

    // Pumps frames until the item leaves Unknown, then reports true only for ReadyToPlay. A failed
    // item, or no change within pumpUntil's 10 seconds, gives false.
    static bool ready(VideoPlayer* player)
    {
        return pumpUntil([&] { return avplayer(player)->itemSnapshot().status != AVPlayerItem::Status::Unknown; }) &&
               avplayer(player)->itemSnapshot().status == AVPlayerItem::Status::ReadyToPlay;
    }

    // Runs frames until the player shows a picture of `time` seconds.
    static bool showsTime(VideoPlayer* player, double time)
    {
        // Frame times are compared within 1e-6 seconds, so 2.0 matches a shown time of 2.0000001.
        return pumpUntil([&] { return std::fabs(avplayer(player)->shownFrameTime() - time) < 1e-6; });
    }

    std::vector<std::string> events;
    bool offMainThread = false;
};

using Names = std::vector<std::string>;

// With no source every command is dropped: no event, no playing state and no native player.
TEST_F(VideoPlayerTest, CommandsWithoutASourceDoNothing)
{
    VideoPlayer* player = makePlayer();
    player->play();
    player->pause();
    player->resume();
    player->stop();
    player->seekTo(1.0f);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(avplayer(player), nullptr);
}

// Each command is sent twice, and only the first one changes state. Play, pause, resume and stop
// therefore raise exactly four events, and the second stop raises none.
TEST_F(VideoPlayerTest, CommandsRaiseEachChangeOnce)
{
    VideoPlayer* player = makePlayer();
    player->setFileName(fixtures() + "colours.mkv");
    ASSERT_TRUE(ready(player));
    EXPECT_TRUE(events.empty()) << "a source does not start by itself";
    player->play();
    player->play();
    EXPECT_TRUE(player->isPlaying());
    player->pause();
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    player->resume();
    player->resume();
    // Waits until playback is past 0.3 s, so that stop's reset of the position to 0 can be seen.
    pumpUntil([&] { return avplayer(player)->currentSeconds() > 0.3; });
    player->stop();
    EXPECT_EQ(avplayer(player)->currentSeconds(), 0.0);
    EXPECT_EQ(avplayer(player)->rate(), 0.0f);
    player->stop();
    EXPECT_EQ(events, (Names{"PLAYING", "PAUSED", "PLAYING", "STOPPED"}));
    EXPECT_FALSE(offMainThread);
}

// A seek drops the fraction of a second. Negative and NaN times show 0, and infinity or 1e30 show
// 1.9, the last picture in this table for colours.mkv.
TEST_F(VideoPlayerTest, SeeksTruncateToWholeSecondsAndClampOddTimes)
{
    VideoPlayer* player = makePlayer();
    player->setFileName(fixtures() + "tone.mp4");
    ASSERT_TRUE(ready(player));
    // 2.9 seconds shows the picture at 2 s (blue in this file).
    player->seekTo(2.9f);
    ASSERT_TRUE(showsTime(player, 2.0));

    // A new source replaces the native player, so readiness is waited for again.
    player->setFileName(fixtures() + "colours.mkv");
    ASSERT_TRUE(ready(player));
    struct Case
    {
        float seconds;
        double shown;
    };
    const Case cases[] = {
        {1.99f, 1.0},
        {-3.0f, 0.0},
        {std::numeric_limits<float>::quiet_NaN(), 0.0},
        {1.0f, 1.0},
        {std::numeric_limits<float>::infinity(), 1.9},
        {0.5f, 0.0},
        {1.0e30f, 1.9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        player->seekTo(c.seconds);
        EXPECT_TRUE(showsTime(player, c.shown)) << "shows " << avplayer(player)->shownFrameTime();
    }
}

// truncated.mkv plays to its end within the limit. Without looping the item raises PLAYING then
// COMPLETED and stays paused at its end. With looping, each end is followed by a new PLAYING and
// the widget still reports playing.
TEST_F(VideoPlayerTest, TheEndOfTheItemIsReportedOnTheMainThread)
{
    struct Case
    {
        bool looping;
        Names expected;
    };
    const Case cases[] = {
        {false, {"PLAYING", "COMPLETED"}},
        {true, {"PLAYING", "COMPLETED", "PLAYING", "COMPLETED", "PLAYING"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.looping ? "looping" : "not looping");
        // Events are cleared per case, so each comparison sees only the events of this case's
        // player.
        events.clear();
        VideoPlayer* player = makePlayer();
        player->setLooping(c.looping);
        player->setFileName(fixtures() + "truncated.mkv");
        ASSERT_TRUE(ready(player));
        player->play();
        // Waits until at least the expected number of events has arrived. The equality check after
        // it then also catches extra events that came in the same update.
        ASSERT_TRUE(pumpUntil([&] { return events.size() >= c.expected.size(); })) << testing::PrintToString(events);
        EXPECT_EQ(events, c.expected);
        EXPECT_FALSE(offMainThread);
        EXPECT_EQ(player->isPlaying(), c.looping);
        if (!c.looping)
        {
            EXPECT_EQ(avplayer(player)->rate(), 0.0f) << "paused at the end";
            EXPECT_GT(avplayer(player)->currentSeconds(), 0.7);
        }
        // Removing the player lets the next case start on a fresh widget.
        player->removeFromParent();
    }
}

TEST_F(VideoPlayerTest, AnEndThatArrivesAfterTheWidgetDiedIsDropped)
{
    VideoPlayer* player = makePlayer();
    player->setFileName(fixtures() + "truncated.mkv");
    ASSERT_TRUE(ready(player));
    // This observer comes after the wrapper's: once it saw the end, the
    // wrapper's handler is queued for the main thread.
    const void* item = avplayer(player)->currentItem();
    // The observer may be called off the main thread while this loop reads the flag, hence the
    // atomic.
    std::atomic<bool> posted{false};
    const int token = platform::NotificationCenter::defaultCenter()->addObserver(
        AVPlayerItemDidPlayToEndTimeNotification, [&](const std::string&, void* object) {
            if (object == item)
                posted = true;
        });
    player->play();
    // The loop sleeps without pumping the scheduler, so the wrapper's queued handler cannot run
    // before the widget is gone.
    while (!posted)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    player->removeFromParent();
    clearPool();
    events.clear();
    // One update runs the queued end handler after the widget died, and it must raise nothing.
    director->getScheduler()->update(0.016f);
    EXPECT_TRUE(events.empty()) << testing::PrintToString(events);
    // The observer captures locals by reference, so it is removed before they go out of scope.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

// Setting a file on a playing widget raises STOPPED before the new source loads.
TEST_F(VideoPlayerTest, ANewSourceStopsTheOldOne)
{
    VideoPlayer* player = makePlayer();
    player->setFileName(fixtures() + "colours.mkv");
    ASSERT_TRUE(ready(player));
    player->play();
    player->setFileName(fixtures() + "tone.mp4");
    EXPECT_EQ(events, (Names{"PLAYING", "STOPPED"}));
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(ready(player));

    // A missing file: the old player goes (stopped, as it was not), and none
    // is made for the empty path.
    player->play();
    events.clear();
    // An unreadable path leaves the file name empty and no native player. A later play then raises
    // no new event.
    player->setFileName("no-such-video.mp4");
    EXPECT_EQ(events, (Names{"STOPPED"}));
    EXPECT_EQ(player->getFileName(), "");
    EXPECT_EQ(avplayer(player), nullptr);
    player->play();
    EXPECT_EQ(events, (Names{"STOPPED"}));
}

TEST_F(VideoPlayerTest, URLsPlayOnlyHttpAndHttps)
{
    // Reads the whole fixture as bytes, so the local server can send it as the body of the
    // response.
    const std::string video = [] {
        std::ifstream file(fixtures() + "colours.mkv", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    http_test::LocalServer server;
    server.server().Get("/colours.mkv", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(video, "video/x-matroska");
    });
    ASSERT_TRUE(server.start());
    VideoPlayer* player = makePlayer();
    player->setURL(server.url("/colours.mkv"));
    EXPECT_EQ(player->getSource(), VideoPlayer::Source::URL);
    ASSERT_TRUE(ready(player));
    player->seekTo(1.0f);
    EXPECT_TRUE(showsTime(player, 1.0));

    // A file URL and a bare path are both refused, so the widget never becomes ready to play.
    for (const std::string& refused : {"file://" + fixtures() + "colours.mkv", fixtures() + "colours.mkv"})
    {
        SCOPED_TRACE(refused);
        player->setURL(refused);
        EXPECT_FALSE(ready(player));
    }
}

// A clone copies the settings, the file name and the event callback. It makes its own native
// player, paused at the start even though the original is playing.
TEST_F(VideoPlayerTest, AClonePlaysItsOwnCopyOfTheSourceFromTheStart)
{
    VideoPlayer* player = makePlayer();
    player->setLooping(true);
    player->setKeepAspectRatioEnabled(true);
    player->setUserInputEnabled(true);
    player->setStyle(VideoPlayer::StyleType::DEFAULT);
    player->setFileName(fixtures() + "colours.mkv");
    ASSERT_TRUE(ready(player));
    player->play();

    auto* clone = dynamic_cast<VideoPlayer*>(player->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->isPlaying());
    EXPECT_TRUE(clone->isLooping());
    EXPECT_TRUE(clone->isKeepAspectRatioEnabled());
    EXPECT_TRUE(clone->isUserInputEnabled());
    EXPECT_EQ(clone->getStyle(), VideoPlayer::StyleType::DEFAULT);
    EXPECT_EQ(clone->getFileName(), player->getFileName());
    ASSERT_NE(avplayer(clone), nullptr) << "the clone's wrapper loads the source";
    EXPECT_NE(avplayer(clone), avplayer(player));
    // Keeping the aspect ratio maps to ResizeAspect gravity, and enabling user input maps to an
    // interactive view.
    EXPECT_EQ(controller(clone)->videoGravity(), AVLayerVideoGravityResizeAspect);
    EXPECT_TRUE(controller(clone)->view()->isUserInteractionEnabled());
    ASSERT_TRUE(ready(clone));
    EXPECT_EQ(avplayer(clone)->rate(), 0.0f);
    events.clear();
    clone->play();
    // The copied callback writes into this fixture's `events`, so the clone's play shows up here.
    EXPECT_EQ(events, (Names{"PLAYING"})) << "the clone keeps the event callback";
    EXPECT_TRUE(clone->isPlaying());
}

// Playback adds threads. Once the widget is removed and the pool is cleared, the count has to
// return to its earlier value within pumpUntil's limit.
TEST_F(VideoPlayerTest, TheWidgetGoesWithItsPlayersThreads)
{
    const int before = video_test::threadCount();
    {
        VideoPlayer* player = makePlayer();
        player->setFileName(fixtures() + "tone.mp4");
        ASSERT_TRUE(ready(player));
        player->play();
        pumpUntil([&] { return avplayer(player)->currentSeconds() > 0.1; });
        EXPECT_GT(video_test::threadCount(), before);
        player->removeFromParent();
        clearPool();
    }
    EXPECT_TRUE(pumpUntil([&] { return video_test::threadCount() == before; }))
        << video_test::threadCount() << " threads, " << before << " before";
}

} // namespace
