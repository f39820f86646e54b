/*
 * Checks how the Linux platform layer drives the Director through CCDirectorCaller and a
 * DisplayLink. It covers when Application::run starts the driver, how an animation interval
 * becomes a whole number of display refreshes, fixed-step and real-time ticking, and pausing while
 * inactive. The fixture registers a per-frame scheduler callback that records each dt, so a test
 * can count frames and read their deltas after driving DisplayLink directly. SetUp and TearDown
 * destroy the shared caller so each case starts with no display link. The Application tests check
 * the locale-derived language code, reading the version from Info.plist, and openURL rejecting
 * malformed URLs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/Application.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/DisplayLink.h"
#include "support/TempDir.h"

using namespace tessera;

namespace {

class TestApplication : public Application
{
public:
    // launches is what applicationDidFinishLaunching returns, and launched counts how many times
    // it was called.
    explicit TestApplication(bool launches) : launches(launches) {}
    bool applicationDidFinishLaunching() override
    {
        ++launched;
        return launches;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    bool launches;
    int launched = 0;
};

// Records the dt of every main-loop pass through a per-frame scheduler entry.
class DirectorCallerTest : public ::testing::Test
{
protected:
    std::vector<float> frames;
    int target = 0;

    void SetUp() override
    {
        CCDirectorCaller::destroy();
        // The target address is only an identity for the scheduler entry. Priority 0 and not
        // paused means the entry runs on every frame the Director draws.
        Director::getInstance()->getScheduler()->schedulePerFrame([this](float dt) { frames.push_back(dt); }, &target,
                                                                  0, false);
    }
    void TearDown() override
    {
        Director::getInstance()->getScheduler()->unscheduleUpdate(&target);
        CCDirectorCaller::destroy();
    }
};

TEST_F(DirectorCallerTest, RunStartsTheDriverOnlyForALaunchedApplication)
{
    {
        TestApplication app(false);
        EXPECT_EQ(Application::getInstance(), &app);
        // run returns 0 whether or not launching succeeds. A failed launch leaves no display link,
        // so a fixed-step run advances zero frames.
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.launched, 1);
        EXPECT_EQ(DisplayLink::scheduled(), nullptr);
        EXPECT_EQ(DisplayLink::runFixedStep(3, 1.0 / 60), 0);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
    TestApplication app(true);
    EXPECT_EQ(app.run(), 0);
    ASSERT_NE(DisplayLink::scheduled(), nullptr);
    EXPECT_EQ(DisplayLink::scheduled(), CCDirectorCaller::sharedDirectorCaller()->getDisplayLink());
}

TEST_F(DirectorCallerTest, AnimationIntervalBecomesWholeRefreshes)
{
    struct Case
    {
        double seconds;
        int interval;
    };
    // The interval is seconds times 60 refreshes: 1/60 gives 1, 1/30 gives 2 and 0.25 gives 15.
    // The float 1/60 widened to double is slightly above 1/60, yet still maps to 1.
    const Case cases[] = {{1.0 / 60, 1}, {1.0 / 30, 2}, {0.25, 15}, {double(1.0f / 60.0f), 1}};
    for (const Case& c : cases)
    {
        CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(c.seconds);
        EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->interval(), c.interval) << c.seconds;
        ASSERT_NE(DisplayLink::scheduled(), nullptr);
        EXPECT_EQ(DisplayLink::scheduled()->getFrameInterval(), c.interval);
    }
}

TEST_F(DirectorCallerTest, FixedStepRunsFramesWithTheFixedDt)
{
    TestApplication app(true);
    app.run();
    app.setAnimationInterval(1.0f / 60);
    // runFixedStep returns the number of frames it drove, and each dt is the fixed step passed in,
    // not the animation interval.
    EXPECT_EQ(DisplayLink::runFixedStep(4, 0.02), 4);
    ASSERT_EQ(frames.size(), 4u);
    for (float dt : frames)
        EXPECT_NEAR(dt, 0.02f, 1e-6);
}

TEST_F(DirectorCallerTest, FirstFrameAfterReactivationMeasuresOneInterval)
{
    TestApplication app(true);
    app.run();
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    caller->appDidBecomeInactive();
    // The 30 inactive steps still advance DisplayLink, which reports all 30, but none reach the
    // Director.
    EXPECT_EQ(DisplayLink::runFixedStep(30, 1.0 / 60), 30);
    EXPECT_TRUE(frames.empty()) << "an inactive application gets no frames";
    caller->appDidBecomeActive();
    DisplayLink::runFixedStep(1, 1.0 / 60);
    ASSERT_EQ(frames.size(), 1u);
    // The first delta after reactivation is one interval, not the half second spent inactive.
    EXPECT_NEAR(frames[0], 1.0f / 60, 1e-4);
}

TEST_F(DirectorCallerTest, RealTimeLoopTicksAtTheInterval)
{
    TestApplication app(true);
    app.run();
    const double start = DisplayLink::now();
    DisplayLink::runLoop([this] { return frames.size() < 6; });
    const double elapsed = DisplayLink::now() - start;
    ASSERT_EQ(frames.size(), 6u);
    // Six ticks of 1/60 s: the first comes at once, the last five wait.
    EXPECT_GT(elapsed, 4.0 / 60);
    EXPECT_LT(elapsed, 2.0);
    // The middle delta, so one frame the machine kept us from does not count as the loop's pace.
    std::vector<double> deltas(frames.begin() + 1, frames.end());
    std::nth_element(deltas.begin(), deltas.begin() + deltas.size() / 2, deltas.end());
    EXPECT_NEAR(deltas[deltas.size() / 2], 1.0 / 60, 0.05);
}

TEST_F(DirectorCallerTest, AnIntervalChangeInsideAFrameRebuildsTheLink)
{
    TestApplication app(true);
    app.run();
    int ticks = 0;
    Director::getInstance()->getScheduler()->schedulePerFrame(
        [&ticks](float) {
            // Changing the interval during the first frame rebuilds the link while it is still
            // ticking. All three requested frames must still run, and the new link has 1/30 s = 2
            // refreshes.
            if (++ticks == 1)
                Application::getInstance()->setAnimationInterval(1.0f / 30);
        },
        &ticks, 1, false);
    EXPECT_EQ(DisplayLink::runFixedStep(3, 1.0 / 30), 3);
    Director::getInstance()->getScheduler()->unscheduleUpdate(&ticks);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(DisplayLink::scheduled()->getFrameInterval(), 2);
}

TEST(Application, LanguageCodeIsTheTwoLetterLanguage)
{
    struct Case
    {
        const char* language;
        const char* code;
        LanguageType type;
    };
    // The code is taken from the part before the first '_', '-', '.' or ':'. The "C" locale falls
    // back to English.
    const Case cases[] = {
        {"zh_CN.UTF-8", "zh", LanguageType::CHINESE},   {"pt-BR", "pt", LanguageType::PORTUGUESE},
        {"nb_NO:en_US", "nb", LanguageType::NORWEGIAN}, {"en_GB.UTF-8", "en", LanguageType::ENGLISH},
        {"C.UTF-8", "en", LanguageType::ENGLISH},
    };
    struct : Application
    {
        bool applicationDidFinishLaunching() override { return false; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } app;
    const char* saved = std::getenv("LANGUAGE");
    const std::string savedValue = saved ? saved : "";
    for (const Case& c : cases)
    {
        setenv("LANGUAGE", c.language, 1);
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code) << c.language;
        EXPECT_EQ(app.getCurrentLanguage(), c.type) << c.language;
    }
    if (saved)
        setenv("LANGUAGE", savedValue.c_str(), 1);
    else
        unsetenv("LANGUAGE");
    // This Linux build reports the OS_IPHONE platform.
    EXPECT_EQ(app.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPHONE);
}

TEST(Application, VersionComesFromTheBundleInformationList)
{
    struct : Application
    {
        bool applicationDidFinishLaunching() override { return false; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } app;
    tessera_test::TempDir bundle;
    const std::string savedBundle = platform::getBundlePath();
    platform::setBundlePath(bundle.path());
    // With no Info.plist in the bundle, the version is the empty string.
    EXPECT_EQ(app.getVersion(), "");
    bundle.write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\"><dict>"
                               "<key>CFBundleShortVersionString</key><string>2.3.1</string>"
                               "</dict></plist>\n");
    EXPECT_EQ(app.getVersion(), "2.3.1");
    // The version must be a string value. An integer under the same key gives the empty string.
    bundle.write("Info.plist", "<plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key>"
                               "<integer>7</integer></dict></plist>");
    EXPECT_EQ(app.getVersion(), "");
    // 2 << 20 is a 2 MiB file of 'x'. It yields an empty version rather than a parse result.
    bundle.write("Info.plist", std::string(2 << 20, 'x'));
    EXPECT_EQ(app.getVersion(), "");
    platform::setBundlePath(savedBundle);

    // Each URL lacks a scheme or has a malformed one: empty, no colon, nothing before the colon,
    // nothing after it, a space in the scheme, or a leading digit.
    for (const char* bad : {"", "no scheme", ":empty", "http:", "ht tp://x", "1http://x"})
        EXPECT_FALSE(app.openURL(bad)) << bad;
}

} // namespace
