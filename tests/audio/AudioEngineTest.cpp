/*
 * Exercises the AudioEngine static facade on the null output driver: the engine and profile
 * instance limits, profile minimum delays, the default profile, volume clamping, queries on ids
 * that are initialising or unknown, disabling, missing files, uncache and end. Every test starts
 * from a 4410-frame ramp WAV written in SetUp. The base fixture's TearDown ends the engine and
 * restores the enabled flag, the 24-instance limit and the named profiles, so no test sees
 * another's state. A play only becomes PLAYING once the scheduler runs its posted change, so tests
 * that need PLAYING pump with waitUntilPlaying. Refusals are checked through the stdout lines
 * captured around the refused call.
 */
#include "AudioTestSupport.h"

#include <AL/alc.h>

#include <limits>

#include "core/Utils.h"

using namespace audio_test;

namespace {

class AudioFacadeTest : public AudioEngineFixture
{
protected:
    void SetUp() override
    {
        AudioEngineFixture::SetUp();
        // 4410 frames is the 0.1 s duration checked once an id is playing.
        _short = writeSound("short.wav", audiowriter::ramp(4410));
    }
    std::string _short;
};

// Looping plays cannot end on their own, so all 24 stay live while the limit is probed.
TEST_F(AudioFacadeTest, TwentyFourLiveIdsThenTheEngineLimitRefusesWithItsLogLine)
{
    std::vector<int> ids;
    for (int index = 0; index < 24; ++index)
    {
        const int id = AudioEngine::play2d(_short, true);
        ASSERT_GE(id, 0) << "play " << index;
        ids.push_back(id);
    }
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 24);

    // Capturing only around the 25th play keeps the log to that refusal's message.
    testing::internal::CaptureStdout();
    const int refused = AudioEngine::play2d(_short);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(refused, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_NE(log.find("Fail to play " + _short + " cause by limited max instance of AudioEngine\n"), std::string::npos)
        << log;

    // A stopped id is dropped and answers ERROR like an unknown id, and its slot takes a new play.
    AudioEngine::stop(ids[0]);
    EXPECT_EQ(AudioEngine::getState(ids[0]), AudioEngine::ERROR);
    EXPECT_GE(AudioEngine::play2d(_short), 0);
}

TEST_F(AudioFacadeTest, MaxAudioInstanceAcceptsOneToTwentyFour)
{
    const struct
    {
        int value;
        bool accepted;
        int limitAfter;
    } cases[] = {{25, false, 24}, {0, false, 24}, {-3, false, 24}, {24, true, 24}, {1, true, 1}};
    for (const auto& c : cases)
    {
        AudioEngine::setMaxAudioInstance(24);
        EXPECT_EQ(AudioEngine::setMaxAudioInstance(c.value), c.accepted) << c.value;
        EXPECT_EQ(AudioEngine::getMaxAudioInstance(), c.limitAfter) << c.value;
    }

    // With a limit of 1, the second looping play is refused.
    ASSERT_TRUE(AudioEngine::setMaxAudioInstance(1));
    EXPECT_GE(AudioEngine::play2d(_short, true), 0);
    EXPECT_EQ(AudioEngine::play2d(_short, true), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(AudioFacadeTest, ProfileInstanceLimitRefusesTheThirdPlay)
{
    AudioProfile profile;
    profile.name = "ui";
    profile.maxInstances = 2;
    EXPECT_GE(AudioEngine::play2d(_short, true, 1.0f, &profile), 0);
    EXPECT_GE(AudioEngine::play2d(_short, true, 1.0f, &profile), 0);

    testing::internal::CaptureStdout();
    const int third = AudioEngine::play2d(_short, true, 1.0f, &profile);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(third, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_NE(log.find("Fail to play " + _short + " cause by limited max instance of AudioProfile\n"),
              std::string::npos)
        << log;
    // Without the profile the engine still takes more.
    EXPECT_GE(AudioEngine::play2d(_short, true), 0);
    // The engine keeps a named entry for "ui" and reports its limit of 2.
    ASSERT_NE(AudioEngine::getProfile("ui"), nullptr);
    EXPECT_EQ(AudioEngine::getProfile("ui")->maxInstances, 2u);
}

TEST_F(AudioFacadeTest, ProfileMinimumDelayCountsFromTheLastAcceptedPlay)
{
    AudioProfile profile;
    profile.name = "steps";
    profile.minDelay = 0.5;
    // With no earlier play the delay check does not refuse, as the message says.
    ASSERT_GE(AudioEngine::play2d(_short, false, 1.0f, &profile), 0) << "last play time 0.0 does not count";
    // The per-name helper records when its last accepted play happened; the test moves that time
    // to fake elapsed time.
    auto* helper = EngineProbe::namedHelper("steps");
    ASSERT_NE(helper, nullptr);
    EXPECT_GT(helper->lastPlayTime, 0.0);

    // The clock is the wall clock: move the last play back instead of sleeping.
    helper->lastPlayTime = utils::gettime() - 0.2;
    // 0.2 s since the last play is less than the 0.5 s minimum, so this play is refused with its
    // log line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(AudioEngine::play2d(_short, false, 1.0f, &profile), AudioEngine::INVALID_AUDIO_ID);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Fail to play " + _short + " cause by limited minimum delay\n"), std::string::npos) << log;

    // 0.6 s is past the 0.5 s minimum, so this play is accepted.
    helper->lastPlayTime = utils::gettime() - 0.6;
    EXPECT_GE(AudioEngine::play2d(_short, false, 1.0f, &profile), 0);

    AudioProfile tiny;
    tiny.name = "tiny";
    tiny.minDelay = 0.0001;
    // Two plays issued back to back are expected to pass a 0.0001 s minimum delay.
    EXPECT_GE(AudioEngine::play2d(_short, false, 1.0f, &tiny), 0);
    EXPECT_GE(AudioEngine::play2d(_short, false, 1.0f, &tiny), 0);
}

TEST_F(AudioFacadeTest, TheDefaultProfileItselfMakesNoNamedEntry)
{
    // getDefaultProfile returns the same object on each call, with an empty name and no limits.
    AudioProfile* defaults = AudioEngine::getDefaultProfile();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults, AudioEngine::getDefaultProfile());
    EXPECT_TRUE(defaults->name.empty());
    EXPECT_EQ(defaults->maxInstances, 0u);
    EXPECT_EQ(defaults->minDelay, 0.0);

    defaults->maxInstances = 1;
    const int id = AudioEngine::play2d(_short, true, 1.0f, defaults);
    ASSERT_GE(id, 0);
    // Playing with the default profile creates no entry in the named map.
    EXPECT_EQ(EngineProbe::namedProfiles(), 0u);
    EXPECT_EQ(AudioEngine::getProfile(id), defaults);
    // Plays without a profile count against the default one once it exists.
    EXPECT_EQ(AudioEngine::play2d(_short, true), AudioEngine::INVALID_AUDIO_ID);

    // The copy has the same empty name and limit, but it gets its own named entry with its own
    // count, so its first play is accepted.
    AudioProfile named = *defaults;
    const int other = AudioEngine::play2d(_short, true, 1.0f, &named);
    ASSERT_GE(other, 0) << "a copy is a profile named \"\", not the default one";
    EXPECT_EQ(EngineProbe::namedProfiles(), 1u);
    EXPECT_NE(AudioEngine::getProfile(other), defaults);
}

TEST_F(AudioFacadeTest, VolumesAreClampedToZeroOne)
{
    const struct
    {
        float asked;
        float stored;
    } cases[] = {{3.0f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const auto& c : cases)
    {
        const int id = AudioEngine::play2d(_short, true, c.asked);
        ASSERT_GE(id, 0);
        EXPECT_EQ(AudioEngine::getVolume(id), c.stored) << c.asked;
        // Setting 0.5 first shows that setVolume clamps the asked value itself rather than leaving
        // the earlier volume.
        AudioEngine::setVolume(id, 0.5f);
        AudioEngine::setVolume(id, c.asked);
        EXPECT_EQ(AudioEngine::getVolume(id), c.stored) << c.asked;
    }
}

TEST_F(AudioFacadeTest, AnIdStillInitialisingAnswersTheDefaults)
{
    const int id = AudioEngine::play2d(_short, true);
    ASSERT_GE(id, 0);
    // The change to playing is posted to the main thread, which has not run yet.
    ASSERT_EQ(AudioEngine::getState(id), AudioEngine::INITIALIZING);
    // Pausing while still INITIALIZING changes nothing, and duration and position give their
    // defaults.
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::INITIALIZING);
    EXPECT_EQ(AudioEngine::getDuration(id), AudioEngine::TIME_UNKNOWN);
    EXPECT_EQ(AudioEngine::getCurrentTime(id), 0.0f);
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 0.01f));

    ASSERT_TRUE(waitUntilPlaying(id));
    // 4410 frames at 44100 Hz give 0.1 s.
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), 0.1f);
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::PAUSED);
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::PLAYING);
}

TEST_F(AudioFacadeTest, UnknownIdsAreIgnoredAndOnlyTwoQueriesLog)
{
    ASSERT_GE(AudioEngine::play2d(_short, true), 0);
    // No play returns 4242 in this test.
    const int unknown = 4242;
    testing::internal::CaptureStdout();
    AudioEngine::setLoop(unknown, true);
    AudioEngine::setVolume(unknown, 0.3f);
    AudioEngine::pause(unknown);
    AudioEngine::resume(unknown);
    AudioEngine::stop(unknown);
    AudioEngine::setFinishCallback(unknown, [](int, const std::string&) {});
    EXPECT_EQ(AudioEngine::getState(unknown), AudioEngine::ERROR);
    EXPECT_EQ(AudioEngine::getProfile(unknown), nullptr);
    EXPECT_EQ(AudioEngine::getDuration(unknown), AudioEngine::TIME_UNKNOWN);
    EXPECT_EQ(AudioEngine::getCurrentTime(unknown), 0.0f);
    EXPECT_FALSE(AudioEngine::setCurrentTime(unknown, 0.0f));
    EXPECT_FALSE(AudioEngine::isLoop(unknown));
    EXPECT_EQ(AudioEngine::getVolume(unknown), 0.0f);
    // Only isLoop and getVolume log an unknown id; every other call on it is silent.
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "AudioEngine::isLoop-->The audio instance 4242 is non-existent\n"
                   "AudioEngine::getVolume-->The audio instance 4242 is non-existent\n");
    // None of these calls touched the one real play.
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);
}

TEST_F(AudioFacadeTest, DisablingStopsEverythingAndRefusesPlaysAndPreloads)
{
    const int id = AudioEngine::play2d(_short, true);
    ASSERT_GE(id, 0);
    // Disabling stops every live id, so the earlier id answers ERROR and the count drops to 0.
    AudioEngine::setEnabled(false);
    EXPECT_FALSE(AudioEngine::isEnabled());
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::ERROR);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(AudioEngine::play2d(_short), AudioEngine::INVALID_AUDIO_ID);
    int answers = 0;
    bool result = true;
    // While disabled, preload calls back once with false before it returns, not through the
    // scheduler.
    AudioEngine::preload(_short, [&](bool ok) {
        ++answers;
        result = ok;
    });
    EXPECT_EQ(answers, 1) << "at once, not posted";
    EXPECT_FALSE(result);

    AudioEngine::setEnabled(true);
    EXPECT_GE(AudioEngine::play2d(_short), 0);
}

TEST_F(AudioFacadeTest, MissingFilesAreRefusedSilently)
{
    testing::internal::CaptureStdout();
    // A missing file gives INVALID_AUDIO_ID without any "Fail" line.
    EXPECT_EQ(AudioEngine::play2d(_dir.file("none.wav")), AudioEngine::INVALID_AUDIO_ID);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("Fail"), std::string::npos) << log;

    int answers = 0;
    // A false result adds 1 and a true result adds 10, so a total of 1 means exactly one call with
    // false.
    AudioEngine::preload(_dir.file("none.wav"), [&](bool ok) { answers += ok ? 10 : 1; });
    EXPECT_EQ(answers, 1);
}

TEST_F(AudioFacadeTest, CountIncludesPausedAndInitialisingIds)
{
    const int playing = AudioEngine::play2d(_short, true);
    const int paused = AudioEngine::play2d(_short, true);
    ASSERT_TRUE(waitUntilPlaying(playing));
    ASSERT_TRUE(waitUntilPlaying(paused));
    AudioEngine::pause(paused);
    // The third play is still INITIALIZING, yet the count of 3 includes it and the paused one.
    const int fresh = AudioEngine::play2d(_short, true);
    ASSERT_EQ(AudioEngine::getState(fresh), AudioEngine::INITIALIZING);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 3);
}

TEST_F(AudioFacadeTest, UncacheStopsEveryIdOfThePathAndDropsItsData)
{
    const std::string other = writeSound("other.wav", audiowriter::ramp(2000));
    const int first = AudioEngine::play2d(_short, true);
    const int second = AudioEngine::play2d(_short, true);
    const int kept = AudioEngine::play2d(other, true);
    ASSERT_TRUE(waitUntilPlaying(first) && waitUntilPlaying(second) && waitUntilPlaying(kept));
    // cacheOf asks the back end's preload for the path, which gives back the cache already in use;
    // its _id identifies that decode.
    AudioCache* before = cacheOf(_short);
    const unsigned int cacheId = before->_id;

    // Both ids of the short path stop and its path entry goes; the id of the other file keeps
    // playing.
    AudioEngine::uncache(_short);
    EXPECT_EQ(AudioEngine::getState(first), AudioEngine::ERROR);
    EXPECT_EQ(AudioEngine::getState(second), AudioEngine::ERROR);
    EXPECT_EQ(AudioEngine::getState(kept), AudioEngine::PLAYING);
    EXPECT_FALSE(EngineProbe::hasPathEntry(_short));
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);
    // The next play decodes the file again into a new cache.
    ASSERT_GE(AudioEngine::play2d(_short), 0);
    EXPECT_NE(cacheOf(_short)->_id, cacheId);
}

TEST_F(AudioFacadeTest, EndStopsEverythingSoANewBackEndStartsClean)
{
    for (int index = 0; index < 5; ++index)
        ASSERT_GE(AudioEngine::play2d(_short, true), 0);
    // end stops all five plays, deletes the back end and the default helper, and releases the
    // OpenAL device.
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(EngineProbe::impl(), nullptr);
    EXPECT_EQ(EngineProbe::defaultHelper(), nullptr);
    EXPECT_EQ(audio::OpenALDevice::users(), 0);

    // Ids start again at 0 with the new back end: nothing of the old one may answer for them.
    for (int index = 0; index < 24; ++index)
        ASSERT_GE(AudioEngine::play2d(_short, true), 0) << index;
}

} // namespace
