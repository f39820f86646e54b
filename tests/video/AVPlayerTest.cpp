// The media player stand-in over the decoder module: decoding, frame-accurate
// seeks, the end of the item, its own sound context, sources and teardown.
#include <AL/alc.h>

#include <atomic>
#include <memory>
#include <thread>

#include "HttpTestSupport.h"
#include "VideoTestSupport.h"
#include "audio/OpenALDevice.h"
#include "platform/linux/AVPlayer.h"
#include "platform/linux/NotificationCenter.h"

namespace {

using namespace tessera;
using namespace video_test;

// Opens a fixture by file URL and returns an owning pointer so a test can destroy the player at a
// chosen point.
std::unique_ptr<AVPlayer> openFile(const std::string& name)
{
    return std::make_unique<AVPlayer>(NSURL::fileURLWithPath(fixtures() + name));
}

bool waitReady(AVPlayer& player)
{
    // Pumps until the status leaves Unknown, then answers true only for ReadyToPlay; a timeout or
    // Failed gives false.
    return pumpUntil([&] { return player.itemSnapshot().status != AVPlayerItem::Status::Unknown; }) &&
           player.itemSnapshot().status == AVPlayerItem::Status::ReadyToPlay;
}

// Waits for the next picture; its centre pixel.
bool nextPicture(AVPlayer& player, Rgba* centre)
{
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Pumps until dueFrame hands back a picture, filling in its size; false if none comes before
    // pumpUntil gives up.
    if (!pumpUntil([&] { return (pixels = player.dueFrame(&width, &height)) != nullptr; }))
        return false;
    *centre = pixelAt(pixels, width, width / 2, height / 2);
    return true;
}

// Counts end notifications for one player and whether any came on the main thread.
struct EndWatch
{
    // Captures the item pointer so notifications for other players' items are ignored.
    explicit EndWatch(const AVPlayer& player)
    {
        const void* item = player.currentItem();
        token = platform::NotificationCenter::defaultCenter()->addObserver(
            AVPlayerItemDidPlayToEndTimeNotification, [this, item](const std::string&, void* object) {
                if (object != item)
                    return;
                if (std::this_thread::get_id() == mainThread)
                    onMain = true;
                ++count;
            });
    }
    // Removing the observer stops callbacks into this object once it is destroyed.
    ~EndWatch() { platform::NotificationCenter::defaultCenter()->removeObserver(token); }
    int token = 0;
    // Set on the constructing thread, which is the test's thread.
    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> count{0};
    std::atomic<bool> onMain{false};
};

TEST(AVPlayer, DecodesEachFormatToItsFirstPicture)
{
    VIDEO_FIXTURES_OR_SKIP();
    struct Case
    {
        const char* file;
        double duration;
        bool sound;
        Rgba colour;
        int tolerance;
    };
    // Tolerances of 8 and 12 allow for lossy colour in the compressed fixtures; colours.mkv must
    // match exactly.
    const Case cases[] = {
        {"colours.mkv", 2.0, false, frameColour(0), 0},
        {"tone.mp4", 3.0, true, {255, 0, 0, 255}, 8},
        {"yellow.webm", 1.0, false, {255, 255, 0, 255}, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        auto player = openFile(c.file);
        ASSERT_TRUE(waitReady(*player));
        const AVPlayerItem item = player->itemSnapshot();
        EXPECT_EQ(item.width, 64);
        EXPECT_EQ(item.height, 48);
        EXPECT_NEAR(item.duration, c.duration, 0.05);
        EXPECT_EQ(item.hasSound, c.sound);
        Rgba centre{};
        ASSERT_TRUE(nextPicture(*player, &centre));
        EXPECT_TRUE(near(centre, c.colour, c.tolerance))
            << "expected " << describe(c.colour) << ", got " << describe(centre);
        // The first picture shown is the one at time zero.
        EXPECT_EQ(player->shownFrameTime(), 0.0);
        EXPECT_EQ(player->rate(), 0.0f) << "a new player does not start by itself";
    }
}

TEST(AVPlayer, SeeksLandOnThePictureOfTheTimeAsked)
{
    VIDEO_FIXTURES_OR_SKIP();
    struct Case
    {
        const char* file;
        double seconds;
        double frameTime;
        Rgba colour;
        int tolerance;
    };
    // colours.mkv shows one picture per 0.1 s, so a seek to 1.55 lands on the picture at 1.5,
    // index 15, and one past the end on the last, at 1.9.
    const Case cases[] = {
        {"colours.mkv", 1.5, 1.5, frameColour(15), 0},
        {"colours.mkv", 1.55, 1.5, frameColour(15), 0},
        // Past the end: the last picture.
        {"colours.mkv", 7.0, 1.9, frameColour(19), 0},
        // One key frame at the start: decoded forward from it.
        {"tone.mp4", 2.0, 2.0, {0, 0, 255, 255}, 8},
        {"tone.mp4", 1.0, 1.0, {0, 255, 0, 255}, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.seconds));
        auto player = openFile(c.file);
        ASSERT_TRUE(waitReady(*player));
        Rgba centre{};
        // The first picture is taken before seeking, so the seek starts from a decoding player.
        ASSERT_TRUE(nextPicture(*player, &centre));
        // Seconds become milliseconds over a timescale of 1000, e.g. 1.5 becomes 1500/1000.
        player->seekToTime(CMTimeMake(int64_t(c.seconds * 1000), 1000));
        ASSERT_TRUE(nextPicture(*player, &centre));
        EXPECT_NEAR(player->shownFrameTime(), c.frameTime, 1e-6);
        EXPECT_TRUE(near(centre, c.colour, c.tolerance))
            << "expected " << describe(c.colour) << ", got " << describe(centre);
    }
}

TEST(AVPlayer, ACutOffFilePlaysWhatItHasAndPostsTheEndOnceOffTheMainThread)
{
    VIDEO_FIXTURES_OR_SKIP();
    auto player = openFile("truncated.mkv");
    ASSERT_TRUE(waitReady(*player));
    EndWatch watch(*player);
    player->play();
    int pictures = 0;
    double last = -1.0;
    ASSERT_TRUE(pumpUntil([&] {
        int width = 0;
        int height = 0;
        if (const uint8_t* pixels = player->dueFrame(&width, &height))
        {
            // Picture times are multiples of 0.1 s, so rounding time times ten gives the fixture's
            // frame index, e.g. 0.4 s gives 4.
            const int index = int(std::lround(player->shownFrameTime() * 10));
            EXPECT_EQ(pixelAt(pixels, width, 1, 1), frameColour(index)) << "frame " << index;
            ++pictures;
            last = player->shownFrameTime();
        }
        // Collects pictures until the first end notification for this item arrives.
        return watch.count > 0;
    }));
    // The player pauses at the end (its default action) and stays there.
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_GT(pictures, 3);
    EXPECT_GT(last, 0.4);
    EXPECT_LT(last, 1.0);
    const double end = player->currentSeconds();
    // The item ends one picture length past the last picture shown, e.g. last 0.6 gives about 0.7.
    EXPECT_NEAR(end, last + 0.1, 0.02);
    // After 100 ms the time has not moved and no second end notification has come.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(player->currentSeconds(), end);
    EXPECT_EQ(watch.count, 1);
    EXPECT_FALSE(watch.onMain);

    // Playing again from the end starts over.
    player->play();
    Rgba centre{};
    ASSERT_TRUE(nextPicture(*player, &centre));
    // A restart from the end shows an early picture again rather than holding the last one.
    EXPECT_LT(player->shownFrameTime(), 0.3);
}

TEST(AVPlayer, WithNothingToDoAtTheEndKeepsItsRateAndStaysAtTheEnd)
{
    VIDEO_FIXTURES_OR_SKIP();
    auto player = openFile("truncated.mkv");
    ASSERT_TRUE(waitReady(*player));
    player->setActionAtItemEnd(AVPlayerActionAtItemEnd::None);
    EndWatch watch(*player);
    player->play();
    ASSERT_TRUE(pumpUntil([&] {
        // Passing null sizes drives playback without reading pixels.
        player->dueFrame(nullptr, nullptr);
        return watch.count > 0;
    }));
    // With no action at the end the rate stays 1 although time stops advancing.
    EXPECT_EQ(player->rate(), 1.0f);
    const double end = player->currentSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(player->currentSeconds(), end);
    player->seekToTime(CMTimeMake(0, 1));
    ASSERT_TRUE(pumpUntil([&] { return watch.count > 1; })) << "after a seek back the end comes again";
}

TEST(AVPlayer, SoundPlaysOnItsOwnContextAndTimeStopsWhilePaused)
{
    VIDEO_FIXTURES_OR_SKIP();
    // Takes a user of the shared device so the test can check the player neither replaces the
    // current context nor keeps a user.
    ALCcontext* shared = audio::OpenALDevice::acquire();
    ASSERT_NE(shared, nullptr);
    {
        auto player = openFile("tone.mp4");
        ASSERT_TRUE(waitReady(*player));
        EXPECT_TRUE(player->hasSoundOutput());
        player->play();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(pumpUntil([&] {
            player->dueFrame(nullptr, nullptr);
            // Pumps for 400 ms of wall time, giving a playing time between 0.2 and 1.5 seconds.
            return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(400);
        }));
        const double playing = player->currentSeconds();
        EXPECT_GT(playing, 0.2);
        EXPECT_LT(playing, 1.5);
        EXPECT_EQ(alcGetCurrentContext(), shared) << "the engines' context stays current";
        player->pause();
        const double paused = player->currentSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Time must not advance while paused.
        EXPECT_EQ(player->currentSeconds(), paused);
    }
    EXPECT_EQ(alcGetCurrentContext(), shared);
    // The only user left is the test's own acquire, which release then balances.
    EXPECT_EQ(audio::OpenALDevice::users(), 1);
    audio::OpenALDevice::release();
}

TEST(AVPlayer, DestroyingThePlayerJoinsItsThreads)
{
    VIDEO_FIXTURES_OR_SKIP();
    // The director's worker pool starts with the director, which pumping the
    // scheduler may be first to make; it outlives every player.
    Director::getInstance();
    const int before = threadCount();
    for (const char* file : {"tone.mp4", "colours.mkv"})
    {
        auto player = openFile(file);
        ASSERT_TRUE(waitReady(*player));
        player->play();
        EXPECT_GT(threadCount(), before);
        // Destroying the player must bring the thread count back to the baseline.
        player.reset();
        EXPECT_TRUE(pumpUntil([&] { return threadCount() == before; }))
            << file << ": " << threadCount() << " threads, " << before << " before";
    }
}

TEST(AVPlayerSources, EachKindOfURLTakesOnlyItsOwnProtocols)
{
    VIDEO_FIXTURES_OR_SKIP();
    http_test::LocalServer server;
    std::atomic<int> requests{0};
    // Any request to this handler counts; the table below must make none.
    server.server().Get("/tone.mp4", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content("not a video", "video/mp4");
    });
    ASSERT_TRUE(server.start());
    const std::string path = fixtures() + "tone.mp4";
    struct Case
    {
        const char* what;
        NSURL url;
    };
    // Each URL is one the player refuses: a scheme it does not take, a file path that is really a
    // URL, or a file that does not exist.
    const Case cases[] = {
        {"a file URL given as text", NSURL::URLWithString("file://" + path)},
        {"a bare path given as text", NSURL::URLWithString(path)},
        {"another scheme", NSURL::URLWithString("ftp://127.0.0.1/tone.mp4")},
        {"a data URL", NSURL::URLWithString("data:video/mp4;base64,AAAA")},
        {"an http URL given as a file path", NSURL::fileURLWithPath(server.url("/tone.mp4"))},
        {"a missing file", NSURL::fileURLWithPath(fixtures() + "missing.mp4")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AVPlayer player(c.url);
        EXPECT_FALSE(waitReady(player));
        EXPECT_EQ(player.itemSnapshot().status, AVPlayerItem::Status::Failed);
        // Playing a failed item gives no picture.
        player.play();
        EXPECT_EQ(player.dueFrame(nullptr, nullptr), nullptr);
    }
    EXPECT_EQ(requests, 0);
}

std::string readFile(const std::string& path)
{
    // Returns an empty string when the file cannot be opened, which the callers' checks catch.
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

TEST(AVPlayerSources, StreamsOverHttpWithRangeRequests)
{
    VIDEO_FIXTURES_OR_SKIP();
    const std::string video = readFile(fixtures() + "tone.mp4");
    ASSERT_FALSE(video.empty());
    http_test::LocalServer server;
    std::mutex mutex;
    std::vector<std::string> ranges;
    // The handler records each Range header but always answers with the whole file.
    server.server().Get("/tone.mp4", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ranges.push_back(request.get_header_value("Range"));
        }
        response.set_content(video, "video/mp4");
    });
    ASSERT_TRUE(server.start());
    AVPlayer player(NSURL::URLWithString(server.url("/tone.mp4")));
    ASSERT_TRUE(waitReady(player));
    Rgba centre{};
    ASSERT_TRUE(nextPicture(player, &centre));
    // Seeking to 2 seconds must show tone.mp4's blue picture when read over http too.
    player.seekToTime(CMTimeMake(2, 1));
    ASSERT_TRUE(nextPicture(player, &centre));
    EXPECT_TRUE(near(centre, {0, 0, 255, 255}, 8)) << describe(centre);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(ranges.empty());
    // rfind from position 0 is a prefix test: the first request must ask for a byte range.
    EXPECT_EQ(ranges.front().rfind("bytes=", 0), 0u) << "got \"" << ranges.front() << "\"";
}

TEST(AVPlayerSources, HttpsChecksTheServerAgainstTheGivenAuthority)
{
    VIDEO_FIXTURES_OR_SKIP();
    const std::string video = readFile(fixtures() + "yellow.webm");
    http_test::TestCertificates certificates("IP:127.0.0.1,DNS:localhost");
    ASSERT_TRUE(certificates.isValid());
    tessera_test::TempDir dir;
    dir.write("ca.pem", certificates.caPem());
    http_test::LocalServer server(
        std::make_unique<httplib::SSLServer>(certificates.serverCertificate(), certificates.serverKey()));
    server.server().Get("/yellow.webm", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(video, "video/webm");
    });
    ASSERT_TRUE(server.start());
    const NSURL url = NSURL::URLWithString(server.url("/yellow.webm"));
    ASSERT_EQ(url.scheme(), "https");

    // Given the authority's file, the player accepts the server and decodes the yellow picture.
    AVPlayer trusted(url, dir.file("ca.pem"));
    ASSERT_TRUE(waitReady(trusted));
    Rgba centre{};
    ASSERT_TRUE(nextPicture(trusted, &centre));
    EXPECT_TRUE(near(centre, {255, 255, 0, 255}, 12)) << describe(centre);

    // Without the authority file the player cannot verify the server, so the item never becomes
    // ready.
    AVPlayer unknown(url);
    EXPECT_FALSE(waitReady(unknown)) << "the system store does not know the test authority";
}

} // namespace
