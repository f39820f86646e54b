/*
 * Exercises the audio back end behind a loopback device: the pool of 24 sources, plays asked for
 * while decoding is held, failed decoding, finish callbacks, stop, loop and shutdown, and then the
 * audio-session and application notifications that detach and re-attach the OpenAL context. Each
 * test drives the engine from the main thread and pulls mixed samples with render. Effects that
 * the engine applies in an update only show after pumpOnce or pumpUntil, so the tests check state
 * both before and after a pump. The session tests compare captured log text in full, so the order
 * of the notifications they post is part of what is checked.
 */
#include "AudioTestSupport.h"

#include <AL/alc.h>

#include "platform/linux/AVAudioSession.h"
#include "platform/linux/UIApplication.h"

using namespace audio_test;

namespace {

// Each test gets a fresh short sound. _sound keeps the written samples so rendered output can be
// compared with them, and _short holds the path that the plays use.
class AudioBackEndTest : public LoopbackFixture
{
protected:
    void SetUp() override
    {
        LoopbackFixture::SetUp();
        // 4410 frames at the writer's default 44100 Hz is 0.1 s. That is short enough to finish
        // within the few thousand frames the tests render.
        _sound = audiowriter::ramp(4410);
        _short = writeSound("short.wav", _sound);
    }
    audiowriter::Sound _sound;
    std::string _short;
};

// Every looping play holds one source, so 24 plays use up the pool. A 25th is refused quietly, and
// stopping one play returns exactly one source, which the next play takes.
TEST_F(AudioBackEndTest, TwentyFourSourcesHeldThenOneRecycled)
{
    AudioEngineImpl* impl = EngineProbe::impl();
    std::vector<int> ids;
    for (int index = 0; index < 24; ++index)
    {
        const int id = impl->play2d(_short, true, 1.0f);
        ASSERT_GE(id, 0) << index;
        ids.push_back(id);
    }
    EXPECT_EQ(impl->getFreeSourceCount(), 0u);

    // Stdout is captured so the check below can show that running out of sources logs nothing.
    testing::internal::CaptureStdout();
    EXPECT_EQ(impl->play2d(_short, true, 1.0f), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The source is read while ids[7] still plays, so it can be compared with the source given to
    // the next play.
    const ALuint freed = impl->getSourceForTesting(ids[7]);
    impl->stop(ids[7]);
    EXPECT_EQ(impl->getFreeSourceCount(), 1u);
    const int again = impl->play2d(_short, true, 1.0f);
    ASSERT_GE(again, 0);
    EXPECT_EQ(impl->getSourceForTesting(again), freed);
    // stopAll returns every source, which brings the free count back to the full 24.
    impl->stopAll();
    EXPECT_EQ(impl->getFreeSourceCount(), 24u);
}

// With the gate closed, decoding cannot finish. Both plays still get ids at once but stay
// INITIALIZING, and a pump leaves the cache INITIAL.
TEST_F(AudioBackEndTest, PlaysAskedWhileDecodingStartWhenDecodingEnds)
{
    DecoderGate gate;
    gate.close();
    const int first = AudioEngine::play2d(_short);
    const int second = AudioEngine::play2d(_short);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    pumpOnce();
    EXPECT_EQ(cacheOf(_short)->getState(), AudioCache::State::INITIAL);
    EXPECT_EQ(AudioEngine::getState(first), AudioEngine::INITIALIZING);
    gate.open();
    ASSERT_TRUE(waitUntilPlaying(first));
    ASSERT_TRUE(waitUntilPlaying(second));
    // Both sources mix the same sound from its start.
    const std::vector<float> out = render(100);
    // out[20] is frame 10 of the first channel. Two sources mix the same 16-bit sample, so the
    // expected value is twice that sample divided by 32768.
    EXPECT_FLOAT_EQ(out[20], 2.0f * _sound.at(10, 0) / 32768.0f);
}

// 3000 bytes of 'x' cannot be opened as audio. The decoder logs its failure and the play logs that
// the cache is not ready, yet the id stays INITIALIZING until an update turns it to ERROR. The
// finish callback never runs, and no source stays taken.
TEST_F(AudioBackEndTest, AFileThatCannotBeDecodedLeavesItsIdUntilTheNextUpdate)
{
    const std::string path = _dir.file("noise.wav");
    _dir.write("noise.wav", std::string(3000, 'x'));
    bool called = false;
    testing::internal::CaptureStdout();
    const int id = AudioEngine::play2d(path);
    ASSERT_GE(id, 0);
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { called = true; });
    AudioCache* cache = cacheOf(path);
    // The deadline bounds the wait on the decoding thread, so a decoder that never finishes fails
    // the test instead of hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cache->_isLoadingFinished && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cache->getState(), AudioCache::State::FAILED);
    EXPECT_NE(log.find("E/AudioDecoder (65): (status != noErr) failed, message: ExtAudioFileOpenURL FAILED, Error = "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("D/AudioEngine-inl (472): AudioEngineImpl::_play2d, cache was destroyed or not ready!\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::INITIALIZING);
    EXPECT_TRUE(pumpUntil([&]() { return AudioEngine::getState(id) == AudioEngine::ERROR; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(EngineProbe::impl()->getFreeSourceCount(), 24u);
}

TEST_F(AudioBackEndTest, FinishCallbackGetsTheIdAndThePathAsPassed)
{
    // For example, "/d/short.wav" becomes "/d/./short.wav". The same file is reached, but the text
    // differs, so the callback can be seen to receive the path exactly as passed.
    const std::string relative = _short.substr(0, _short.rfind('/')) + "/./short.wav";
    const int id = AudioEngine::play2d(relative);
    ASSERT_TRUE(waitUntilPlaying(id));
    int calledId = -2;
    std::string calledPath;
    int stateInCallback = 99;
    AudioEngine::setFinishCallback(id, [&](int audioID, const std::string& path) {
        calledId = audioID;
        calledPath = path;
        stateInCallback = AudioEngine::getState(audioID);
    });
    // 2000 of the 4410 frames leaves the sound mid-way, so the callback must not have fired yet.
    // Another 2500 frames takes playback past the end.
    render(2000);
    pumpOnce();
    EXPECT_EQ(calledId, -2) << "still playing";
    render(2500);
    pumpOnce();
    EXPECT_EQ(calledId, id);
    EXPECT_EQ(calledPath, relative);
    // The state is already ERROR inside the callback, so the play's record is gone before the
    // callback runs.
    EXPECT_EQ(stateInCallback, AudioEngine::ERROR);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::ERROR);
}

// stop takes effect at once, with no pump needed: the state reads ERROR, no play is counted, all
// 24 sources are free and the rendered output is silent. Later updates do not run the finish
// callback.
TEST_F(AudioBackEndTest, StopRemovesTheRecordAtOnceWithoutTheCallback)
{
    const int id = AudioEngine::play2d(_short, true);
    ASSERT_TRUE(waitUntilPlaying(id));
    bool called = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { called = true; });
    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::ERROR);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(EngineProbe::impl()->getFreeSourceCount(), 24u);
    pumpOnce();
    EXPECT_FALSE(called);
    const std::vector<float> out = render(200);
    EXPECT_EQ(out[100], 0.0f);
}

// setLoop is called while decoding is held, so the flag has to be stored and applied when playback
// starts.
TEST_F(AudioBackEndTest, LoopSetBeforeTheStartIsKept)
{
    DecoderGate gate;
    gate.close();
    const int id = AudioEngine::play2d(_short);
    ASSERT_GE(id, 0);
    AudioEngine::setLoop(id, true);
    EXPECT_TRUE(AudioEngine::isLoop(id));
    gate.open();
    ASSERT_TRUE(waitUntilPlaying(id));
    // Three whole loops of 4410 frames plus 50 more crosses the loop point three times.
    // firstMismatch returning -1 means no differing sample was found.
    const std::vector<float> out = render(3 * 4410 + 50);
    EXPECT_EQ(firstMismatch(out, _sound, 0, 1.0f, true), -1);
    pumpOnce();
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::PLAYING);
}

// Both finish callbacks fire in the same update. Each one stops the looping play and uncaches its
// file, so doing this a second time must do no harm. Only the first call starts a new play of the
// finished path.
TEST_F(AudioBackEndTest, AFinishCallbackMayPlayStopAndUncache)
{
    const std::string other = writeSound("other.wav", audiowriter::ramp(3000));
    const int first = AudioEngine::play2d(_short);
    const int second = AudioEngine::play2d(_short);
    const int looping = AudioEngine::play2d(other, true);
    ASSERT_TRUE(waitUntilPlaying(first) && waitUntilPlaying(second) && waitUntilPlaying(looping));
    int next = -1;
    int calls = 0;
    auto chain = [&](int, const std::string& path) {
        ++calls;
        AudioEngine::stop(looping);
        AudioEngine::uncache(other);
        // The guard keeps the second callback from starting a second play.
        if (next < 0)
            next = AudioEngine::play2d(path);
    };
    AudioEngine::setFinishCallback(first, chain);
    AudioEngine::setFinishCallback(second, chain);
    render(4500);
    pumpOnce();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(AudioEngine::getState(looping), AudioEngine::ERROR);
    ASSERT_GE(next, 0);
    ASSERT_TRUE(waitUntilPlaying(next));
    // The play started from inside the callback renders the ramp from its first frame.
    EXPECT_EQ(firstMismatch(render(4410), _sound), -1);
}

// 300000 frames is above the size that the cache streams, so all 24 plays stream, and every other
// one loops. end must stop them all and release the device. After lazyInit, a new back end works
// and numbers its ids from 0.
TEST_F(AudioBackEndTest, EndWithTwentyFourStreamsRunning)
{
    const std::string path = writeSound("stream.wav", audiowriter::ramp(300000));
    for (int index = 0; index < 24; ++index)
        ASSERT_GE(AudioEngine::play2d(path, index % 2 == 0), 0) << index;
    ASSERT_TRUE(pumpUntil([]() {
        // Ids 0 to 23 are taken to be the 24 just handed out by the fresh engine.
        for (int id = 0; id < 24; ++id)
        {
            if (AudioEngine::getState(id) != AudioEngine::PLAYING)
                return false;
        }
        return true;
    }));
    render(5000);
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(audio::OpenALDevice::users(), 0);

    ASSERT_TRUE(AudioEngine::lazyInit());
    const int id = AudioEngine::play2d(_short);
    EXPECT_EQ(id, 0) << "a new back end counts from 0";
    ASSERT_TRUE(waitUntilPlaying(id));
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);
}

// TearDown puts the application back to active and resets the session before the base teardown, so
// no test inherits an interrupted or inactive state. lines builds the expected log by ending each
// text with a newline.
class SessionTest : public AudioBackEndTest
{
protected:
    void TearDown() override
    {
        platform::UIApplication::sharedApplication()->setApplicationState(platform::UIApplicationStateActive);
        platform::AVAudioSession::sharedInstance()->reset();
        AudioBackEndTest::TearDown();
    }
    static std::string lines(std::initializer_list<const char*> texts)
    {
        std::string all;
        for (const char* text : texts)
            all += std::string(text) + "\n";
        return all;
    }
};

// An interruption that begins while active keeps the context, because pauseOnResignActive is set.
// Resigning active detaches the context. Becoming active while the interruption is still on pauses
// the director, and the end of the interruption re-attaches the same context and resumes the
// director.
TEST_F(SessionTest, InterruptionOutlastingTheReturnPausesTheDirectorUntilItEnds)
{
    auto* session = platform::AVAudioSession::sharedInstance();
    auto* application = platform::UIApplication::sharedApplication();
    EXPECT_EQ(session->category(), platform::AVAudioSessionCategoryAmbient);
    // The current context is kept so that the checks below can show the same one is restored, not
    // a new one.
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);

    testing::internal::CaptureStdout();
    session->postInterruption(platform::AVAudioSessionInterruptionTypeBegan);
    EXPECT_EQ(alcGetCurrentContext(), context);
    application->resignActive();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    application->becomeActive();
    EXPECT_TRUE(Director::getInstance()->isPaused());
    session->postInterruption(platform::AVAudioSessionInterruptionTypeEnded);
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_FALSE(Director::getInstance()->isPaused());
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(
        log,
        lines({"D/AudioEngine-inl (147): AVAudioSessionInterruptionTypeBegan, application == "
               "UIApplicationStateActive, pauseOnResignActive = true",
               "D/AudioEngine-inl (182): UIApplicationWillResignActiveNotification",
               "D/AudioEngine-inl (186): UIApplicationWillResignActiveNotification, alcMakeContextCurrent(nullptr)",
               "D/AudioEngine-inl (192): UIApplicationDidBecomeActiveNotification",
               "D/AudioEngine-inl (212): Audio session is still interrupted, pause director!",
               "D/AudioEngine-inl (158): AVAudioSessionInterruptionTypeEnded, application == "
               "UIApplicationStateActive, alcMakeContextCurrent(s_ALContext)",
               "D/AudioEngine-inl (169): AVAudioSessionInterruptionTypeEnded, director was paused, try to "
               "resume it."}));
}

// The interruption ends while the application is inactive. The context stays detached and the
// resume waits for becoming active, which re-attaches the context without pausing the director.
TEST_F(SessionTest, InterruptionEndingWhileInactiveReattachesOnTheReturn)
{
    auto* session = platform::AVAudioSession::sharedInstance();
    auto* application = platform::UIApplication::sharedApplication();
    ALCcontext* context = alcGetCurrentContext();

    testing::internal::CaptureStdout();
    session->postInterruption(platform::AVAudioSessionInterruptionTypeBegan);
    application->resignActive();
    session->postInterruption(platform::AVAudioSessionInterruptionTypeEnded);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    application->becomeActive();
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_FALSE(Director::getInstance()->isPaused());
    EXPECT_EQ(log, lines({"D/AudioEngine-inl (147): AVAudioSessionInterruptionTypeBegan, application == "
                          "UIApplicationStateActive, pauseOnResignActive = true",
                          "D/AudioEngine-inl (182): UIApplicationWillResignActiveNotification",
                          "D/AudioEngine-inl (186): UIApplicationWillResignActiveNotification, "
                          "alcMakeContextCurrent(nullptr)",
                          "D/AudioEngine-inl (175): AVAudioSessionInterruptionTypeEnded, application != "
                          "UIApplicationStateActive, resumeOnBecomingActive = true",
                          "D/AudioEngine-inl (192): UIApplicationDidBecomeActiveNotification",
                          "D/AudioEngine-inl (196): UIApplicationDidBecomeActiveNotification, "
                          "alcMakeContextCurrent(s_ALContext)"}));
}

// A begin while inactive detaches the context at once. An end whose session activation fails logs
// the given error and leaves the context detached.
TEST_F(SessionTest, FailedActivationLeavesTheContextDetached)
{
    auto* session = platform::AVAudioSession::sharedInstance();
    auto* application = platform::UIApplication::sharedApplication();
    ALCcontext* context = alcGetCurrentContext();

    application->setApplicationState(platform::UIApplicationStateInactive);
    testing::internal::CaptureStdout();
    session->postInterruption(platform::AVAudioSessionInterruptionTypeBegan);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    application->setApplicationState(platform::UIApplicationStateActive);
    // The count of 1 makes only the next activation fail, so the later end succeeds.
    session->failNextActivations(1, 561017449);
    session->postInterruption(platform::AVAudioSessionInterruptionTypeEnded);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_NE(log.find("D/AudioEngine-inl (142): AVAudioSessionInterruptionTypeBegan, application != "
                       "UIApplicationStateActive, alcMakeContextCurrent(nullptr)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("E/AudioEngine-inl (162): AVAudioSessionInterruptionTypeEnded, AVAudioSession setActive "
                       "fail, 561017449\n"),
              std::string::npos)
        << log;
    // An end without a begin before it, now that activation works, re-attaches.
    session->postInterruption(platform::AVAudioSessionInterruptionTypeEnded);
    EXPECT_EQ(alcGetCurrentContext(), context);
}

} // namespace
