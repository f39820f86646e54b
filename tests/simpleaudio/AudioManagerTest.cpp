/*
 * Tests the shared audio manager against the platform layer's audio session, notification centre
 * and application: how the mode picks the session category and whether music may play,
 * background-music transport on channel 0 and a second long-sound channel 1, how volume, mute and
 * enable pass down, interruptions, resign behaviours, completion callbacks, singleton creation
 * including asynchronous start, buffer id reuse and interrupt target groups. Each test writes two
 * WAV ramps in SetUp and gets the manager through manager(mode). The session, notification centre
 * and application are shared by the whole process, so each test sets the state it depends on.
 */
#include "SimpleAudioTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "audio/sound/CDAudioInterruptTargetGroup.h"
#include "audio/sound/CDBufferManager.h"
#include "audio/sound/CDLongAudioSource.h"
#include "audio/sound/CDSoundSource.h"
#include "platform/linux/AVAudioPlayer.h"
#include "platform/linux/NotificationCenter.h"

using namespace simpleaudio_test;

namespace {

class AudioManagerTest : public SoundStackFixture
{
protected:
    void SetUp() override
    {
        SoundStackFixture::SetUp();
        _music = write("music.wav", audiowriter::ramp(44100));
        // The check on other.wav's duration (0.5 s for 22050) shows that ramp takes a sample count
        // at 44100 per second, so music.wav lasts 1 s.
        _other = write("other.wav", audiowriter::ramp(22050));
    }

    // The shared manager in `mode`.
    CDAudioManager* manager(int mode)
    {
        // configure runs before sharedManager so the mode is set when the manager is made; the
        // first test shows the mode a manager gets without this.
        CDAudioManager::configure(mode);
        return CDAudioManager::sharedManager();
    }

    std::string _music;
    std::string _other;
};

// Counts the background music's completions.
class CompletionListener : public Ref
{
public:
    void finished() { ++calls; }
    // Atomic, so the test can poll the count while pumping, whichever thread calls finished.
    std::atomic<int> calls{0};
};

TEST_F(AudioManagerTest, FirstManagerUsesModeTwoAndHoldsMusicBackWhileOtherAudioPlays)
{
    // Other audio is playing when the manager is first made, so the default mode must choose the
    // ambient category and hold music back.
    platform::AVAudioSession::sharedInstance()->setOtherAudioPlaying(true);
    int initialised = 0;
    // The observer is removed right after sharedManager, so initialised counts only the
    // notifications sent while the manager was made; exactly one is expected.
    const int token = platform::NotificationCenter::defaultCenter()->addObserver(
        kCDN_AudioManagerInitialised, [&](const std::string&, void*) { ++initialised; });
    CDAudioManager* am = CDAudioManager::sharedManager();
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
    ASSERT_NE(am, nullptr);
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerInitialised);
    EXPECT_EQ(am->mode(), kCDModeEffectsAndMusicIfNoOtherAudio);
    EXPECT_EQ(platform::AVAudioSession::sharedInstance()->category(), platform::AVAudioSessionCategoryAmbient);
    EXPECT_FALSE(am->willPlayBackgroundMusic());
    ASSERT_TRUE(am->soundEngine()->functioning());

    // The music is loaded and gets a player, but it does not start while music is barred.
    am->playBackgroundMusic(_music, true);
    CDLongAudioSource* music = am->backgroundMusic();
    EXPECT_EQ(music->state(), 1);
    ASSERT_NE(music->audioSourcePlayer(), nullptr) << "loaded";
    EXPECT_FALSE(am->isBackgroundMusicPlaying()) << "not started";

    // With no other audio, the same mode lets music play.
    platform::AVAudioSession::sharedInstance()->setOtherAudioPlaying(false);
    // setMode with the same mode makes the manager look again at whether other audio plays.
    am->setMode(kCDModeEffectsAndMusicIfNoOtherAudio);
    EXPECT_EQ(platform::AVAudioSession::sharedInstance()->category(), platform::AVAudioSessionCategorySoloAmbient);
    EXPECT_TRUE(am->willPlayBackgroundMusic());
}

TEST_F(AudioManagerTest, ModesChooseTheSessionCategory)
{
    CDAudioManager* am = manager(kCDModeEffectsOnly);
    ASSERT_NE(am, nullptr);
    const struct
    {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    } cases[] = {
        {kCDModeEffectsOnly, false, platform::AVAudioSessionCategoryAmbient, false},
        {kCDModeEffectsAndMusic, true, platform::AVAudioSessionCategorySoloAmbient, true},
        {kCDModeEffectsAndMusicIfNoOtherAudio, true, platform::AVAudioSessionCategoryAmbient, false},
        {kCDModeEffectsAndMusicIfNoOtherAudio, false, platform::AVAudioSessionCategorySoloAmbient, true},
        {kCDModeMediaPlayback, false, platform::AVAudioSessionCategoryPlayback, true},
        {kCDModePlayAndRecord, false, platform::AVAudioSessionCategoryPlayAndRecord, true},
        {17, true, platform::AVAudioSessionCategoryAmbient, false},
    };
    // Each row sets other audio before the mode; 17 is no listed mode and, per its row, gets the
    // ambient category and no music.
    for (const auto& c : cases)
    {
        platform::AVAudioSession::sharedInstance()->setOtherAudioPlaying(c.otherAudio);
        am->setMode(c.mode);
        EXPECT_EQ(platform::AVAudioSession::sharedInstance()->category(), c.category) << c.mode;
        EXPECT_EQ(am->willPlayBackgroundMusic(), c.music) << c.mode;
    }

    // An empty audio route counts as muted; a named route such as "Headphone" does not.
    platform::AVAudioSession::sharedInstance()->setAudioRoute("");
    EXPECT_TRUE(am->isDeviceMuted());
    platform::AVAudioSession::sharedInstance()->setAudioRoute("Headphone");
    EXPECT_FALSE(am->isDeviceMuted());
}

// In effects-only mode a play only loads the music and resume does nothing, while rewinding or
// replaying the same file does start playback.
TEST_F(AudioManagerTest, EffectsOnlyModeLoadsMusicButStartsItOnlyByRewindOrReload)
{
    CDAudioManager* am = manager(kCDModeEffectsOnly);
    ASSERT_NE(am, nullptr);
    am->playBackgroundMusic(_music, false);
    ASSERT_NE(am->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    am->pauseBackgroundMusic();
    am->resumeBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying()) << "resume does nothing in this mode";

    am->rewindBackgroundMusic();
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    am->stopBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());

    // The file already loaded: loading it again restarts it from the beginning.
    am->backgroundMusic()->audioSourcePlayer()->setCurrentTime(0.6);
    // The player was moved to 0.6 s; replaying the same path must bring it back below 0.3 s, so it
    // starts over rather than continuing.
    am->playBackgroundMusic(_music, false);
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    EXPECT_LT(am->backgroundMusic()->audioSourcePlayer()->currentTime(), 0.3);
}

TEST_F(AudioManagerTest, MusicTransportLoopsAndFileChanges)
{
    CDAudioManager* am = manager(kCDModeEffectsAndMusic);
    ASSERT_NE(am, nullptr);
    CDLongAudioSource* music = am->backgroundMusic();
    // Channel 0 is the background-music source; channel 1 is another long source that is not
    // flagged as background music.
    EXPECT_EQ(am->audioSourceForChannel(0), music);
    EXPECT_TRUE(music->backgroundMusic());
    EXPECT_FALSE(am->audioSourceForChannel(1)->backgroundMusic());
    EXPECT_FALSE(music->isPlaying()) << "nothing loaded";

    am->playBackgroundMusic(_music, true);
    // A looping play sets -1 loops on both the source and its player, and a non-looping play of
    // another file sets 0 on both.
    EXPECT_EQ(music->numberOfLoops(), -1);
    EXPECT_EQ(music->audioSourcePlayer()->numberOfLoops(), -1);
    EXPECT_TRUE(am->isBackgroundMusicPlaying());

    am->playBackgroundMusic(_other, false);
    EXPECT_EQ(music->numberOfLoops(), 0);
    EXPECT_EQ(music->audioSourcePlayer()->numberOfLoops(), 0);
    // Another path replaces the player, so the duration follows other.wav's 22050 samples, which
    // is 0.5 s.
    EXPECT_DOUBLE_EQ(music->audioSourcePlayer()->duration(), 0.5) << "a new file gets a new player";
    EXPECT_EQ(music->audioSourceFilePath(), _other);
    EXPECT_TRUE(am->isBackgroundMusicPlaying());

    // Resume goes on after a pause, not after a stop.
    am->stopBackgroundMusic();
    am->resumeBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    am->playBackgroundMusic(_other, false);
    am->pauseBackgroundMusic();
    EXPECT_TRUE(music->paused());
    am->resumeBackgroundMusic();
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    EXPECT_FALSE(music->paused());

    // A file the player cannot open leaves the channel loaded but silent.
    testing::internal::CaptureStdout();
    am->playBackgroundMusic(_dir.file("missing.ogg"), false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(music->state(), 1);
    EXPECT_EQ(music->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    am->rewindBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());

    testing::internal::CaptureStdout();
    // Only channels 0 and 1 exist: -1, 2 and 5 all give null, and the log names the valid range.
    EXPECT_EQ(am->audioSourceForChannel(2), nullptr);
    EXPECT_EQ(am->audioSourceForChannel(-1), nullptr);
    EXPECT_EQ(am->audioSourceLoad(_music, 5), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("no long-sound channel 2 (0 or 1)"), std::string::npos) << log;
}

TEST_F(AudioManagerTest, LongSourceVolumeMuteAndEnable)
{
    CDAudioManager* am = manager(kCDModeEffectsAndMusic);
    ASSERT_NE(am, nullptr);
    // Channel 1 is loaded directly and used to check mute against volume, and enable.
    CDLongAudioSource* channel = am->audioSourceLoad(_music, 1);
    ASSERT_NE(channel, nullptr);
    platform::AVAudioPlayer* player = channel->audioSourcePlayer();
    ASSERT_NE(player, nullptr);

    // While muted, the player's volume stays 0 and setVolume only stores 0.3; unmuting applies the
    // stored value.
    channel->setMute(true);
    EXPECT_EQ(player->volume(), 0.0f);
    channel->setVolume(0.3f);
    EXPECT_EQ(player->volume(), 0.0f) << "muted: only the stored volume changes";
    EXPECT_FLOAT_EQ(channel->volume(), 0.3f);
    channel->setMute(false);
    EXPECT_FLOAT_EQ(player->volume(), 0.3f);

    channel->play();
    ASSERT_TRUE(channel->isPlaying());
    player->setCurrentTime(0.5);
    // Disabling stops the channel and rewinds it to 0 without setting paused or stopped, and play
    // does nothing until it is enabled again.
    channel->setEnabled(false);
    EXPECT_FALSE(channel->isPlaying());
    EXPECT_EQ(player->currentTime(), 0.0);
    EXPECT_FALSE(channel->paused());
    EXPECT_FALSE(channel->stopped());
    channel->play();
    EXPECT_FALSE(channel->isPlaying()) << "disabled";
    channel->setEnabled(true);
    channel->play();
    EXPECT_TRUE(channel->isPlaying());

    // The manager passes mute and enable to the effects and to both channels.
    am->setMute(true);
    EXPECT_TRUE(am->soundEngine()->mute());
    EXPECT_TRUE(am->backgroundMusic()->mute());
    EXPECT_EQ(player->volume(), 0.0f);
    am->playBackgroundMusic(_other, false);
    EXPECT_FALSE(am->isBackgroundMusicPlaying()) << "muted: music does not start";
    am->setMute(false);
    EXPECT_FLOAT_EQ(player->volume(), 0.3f);
    // Disabling the manager reaches the engine and channel 1, and it stops the channel.
    am->setEnabled(false);
    EXPECT_FALSE(am->soundEngine()->enabled());
    EXPECT_FALSE(channel->enabled());
    EXPECT_FALSE(channel->isPlaying());
}

TEST_F(AudioManagerTest, InterruptionsDeactivateOnceAndRetryActivation)
{
    CDAudioManager* am = manager(kCDModeEffectsAndMusic);
    ASSERT_NE(am, nullptr);
    platform::AVAudioSession* session = platform::AVAudioSession::sharedInstance();
    // The engine's OpenAL context must be current and buffer 0 loaded before the interruptions
    // start.
    ALCcontext* context = am->soundEngine()->openALContext();
    ASSERT_EQ(alcGetCurrentContext(), context);
    ASSERT_TRUE(am->soundEngine()->loadBuffer(0, _other));

    // An end without a begin does nothing.
    const int activations = session->activationRequests();
    session->postInterruption(platform::AVAudioSessionInterruptionTypeEnded);
    EXPECT_EQ(session->activationRequests(), activations);

    const int deactivations = session->deactivationRequests();
    // Two begins in a row deactivate the session only once, and the current OpenAL context is
    // dropped.
    session->postInterruption(platform::AVAudioSessionInterruptionTypeBegan);
    session->postInterruption(platform::AVAudioSessionInterruptionTypeBegan);
    EXPECT_EQ(session->deactivationRequests(), deactivations + 1);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);

    // A play while the context is gone brings it back through the bad-context notice.
    session->failNextActivations(2, 561015905);
    EXPECT_EQ(am->soundEngine()->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDResultNoSource);
    EXPECT_EQ(session->activationRequests(), activations + 3) << "failed twice, then succeeded";
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(alcGetCurrentContext(), context);

    // Once the session is resumed, a later end requests no further activation.
    session->postInterruption(platform::AVAudioSessionInterruptionTypeEnded);
    EXPECT_EQ(session->activationRequests(), activations + 3) << "already resumed";

    // An interruption type of 7 matches no known type, so the handler takes its default branch and
    // logs it.
    platform::NotificationCenter::UserInfo odd = {{platform::AVAudioSessionInterruptionTypeKey, 7}};
    testing::internal::CaptureStdout();
    platform::NotificationCenter::defaultCenter()->postNotification(platform::AVAudioSessionInterruptionNotification,
                                                                    session, &odd);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Audio Session Interruption Notification case default."), std::string::npos) << log;
}

TEST_F(AudioManagerTest, ResignBehavioursFollowTheApplicationState)
{
    CDAudioManager* am = manager(kCDModeEffectsAndMusic);
    ASSERT_NE(am, nullptr);
    platform::UIApplication* application = platform::UIApplication::sharedApplication();
    CDLongAudioSource* music = am->backgroundMusic();

    // Without auto-handling nothing is observed.
    am->setResignBehavior(kCDResignStop, false);
    am->playBackgroundMusic(_music, true);
    application->resignActive();
    application->becomeActive();
    EXPECT_TRUE(am->isBackgroundMusicPlaying());

    // Pause behaviour: resigning switches to the ambient category, system-pauses the music and
    // keeps its position (0.25 s, within 0.2), and stops the unused channel 1; becoming active
    // restores solo ambient and resumes.
    am->setResignBehavior(kCDResignPause, true);
    music->audioSourcePlayer()->setCurrentTime(0.25);
    application->resignActive();
    EXPECT_EQ(platform::AVAudioSession::sharedInstance()->category(), platform::AVAudioSessionCategoryAmbient);
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    EXPECT_TRUE(music->systemPaused());
    EXPECT_NEAR(music->systemPauseLocation(), 0.25, 0.2);
    EXPECT_TRUE(am->audioSourceForChannel(1)->stopped()) << "the silent channel is stopped";
    application->becomeActive();
    EXPECT_EQ(platform::AVAudioSession::sharedInstance()->category(), platform::AVAudioSessionCategorySoloAmbient);
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    EXPECT_FALSE(music->systemPaused());

    // Becoming active again while music is barred leaves it paused.
    application->resignActive();
    // If the mode changes to effects only while the application is resigned, becoming active keeps
    // the music system-paused.
    am->setMode(kCDModeEffectsOnly);
    application->becomeActive();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    EXPECT_TRUE(music->systemPaused());

    am->setMode(kCDModeEffectsAndMusic);
    music->play();
    // Stop behaviour: resigning stops the music and becoming active does not restart it;
    // terminating also stops it.
    am->setResignBehavior(kCDResignStop, true);
    application->resignActive();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    EXPECT_TRUE(music->stopped());
    application->becomeActive();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());

    music->play();
    application->terminate();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, CompletionSelectorCalledWhenTheMusicEnds)
{
    CDAudioManager* am = manager(kCDModeEffectsAndMusic);
    ASSERT_NE(am, nullptr);
    CompletionListener listener;
    am->setBackgroundMusicCompletionListener(&listener, static_cast<SEL_CallFunc>(&CompletionListener::finished));
    // short.wav has 2205 samples, 0.05 s, so it ends during the pump. A non-looping play must call
    // the listener exactly once, and the listener is cleared before the local object goes away.
    am->playBackgroundMusic(write("short.wav", audiowriter::ramp(2205)), false);
    ASSERT_TRUE(am->isBackgroundMusicPlaying());
    EXPECT_TRUE(pumpUntil([&]() { return listener.calls.load() > 0; }));
    EXPECT_EQ(listener.calls.load(), 1);
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    am->setBackgroundMusicCompletionListener(nullptr, nullptr);
}

// Run in a fresh process, where the manager has never been made: 0 when initAsynchronously makes it
// on another thread in the mode asked, once; otherwise the number of the check that failed.
int startAsynchronously()
{
    // Atomic because the observer is meant to run on the initialising thread while this thread
    // reads the values.
    std::atomic<int> initialised{0};
    std::atomic<bool> offMainThread{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    const int token = platform::NotificationCenter::defaultCenter()->addObserver(
        kCDN_AudioManagerInitialised, [&](const std::string&, void*) {
            offMainThread = std::this_thread::get_id() != mainThread;
            ++initialised;
        });
    // Must run where no manager has ever been made, which is why the test runs it in a child
    // process through EXPECT_EXIT.
    if (CDAudioManager::sharedManagerState() != kCDManagerUninitialised)
        return 1;
    CDAudioManager::initAsynchronously(kCDModeEffectsOnly);
    CDAudioManager::initAsynchronously(kCDModeEffectsAndMusic); // ignored: already initialising
    if (!pumpUntil([&]() { return initialised.load() > 0; }))
        return 2;
    CDAudioManager* am = CDAudioManager::sharedManager();
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
    // The manager must be in the first call's mode, with a working sound engine.
    if (!am || am->mode() != kCDModeEffectsOnly || !am->soundEngine()->functioning())
        return 3;
    if (initialised.load() != 1 || !offMainThread.load())
        return 4;
    CDAudioManager::end();
    // After end, no OpenAL device user may remain; otherwise the result is 5.
    return audio::OpenALDevice::users() == 0 ? 0 : 5;
}

TEST_F(AudioManagerTest, OneSharedInstanceAndAsynchronousStart)
{
    // The threadsafe death-test style runs the test program again for the child instead of only
    // forking; std::exit turns startAsynchronously's check number into the exit code that is
    // compared with 0.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(startAsynchronously()), ::testing::ExitedWithCode(0), "");

    std::atomic<int> initialised{0};
    const int token = platform::NotificationCenter::defaultCenter()->addObserver(
        kCDN_AudioManagerInitialised, [&](const std::string&, void*) { ++initialised; });
    // In this process the manager is made synchronously, and it sends one notification.
    CDAudioManager* am = manager(kCDModeEffectsOnly);
    ASSERT_NE(am, nullptr);
    EXPECT_EQ(CDAudioManager::sharedManager(), am);
    EXPECT_EQ(initialised.load(), 1);

    testing::internal::CaptureStdout();
    // A second create while an instance exists logs the message and returns null.
    EXPECT_EQ(CDAudioManager::create(kCDModeEffectsOnly), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Attempted to allocate a second instance of a singleton."), std::string::npos) << log;

    // Ending lets the next one be made afresh; the state stays.
    CDAudioManager::end();
    // end removes the instance and every device user but leaves the state at initialised, so
    // initAsynchronously does nothing and sharedManager makes the next manager at once, which
    // sends the second notification.
    EXPECT_EQ(CDAudioManager::existingManager(), nullptr);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerInitialised);
    EXPECT_EQ(audio::OpenALDevice::users(), 0);
    CDAudioManager::initAsynchronously(kCDModeEffectsAndMusic); // only from the uninitialised state
    EXPECT_EQ(CDAudioManager::existingManager(), nullptr);
    EXPECT_NE(CDAudioManager::sharedManager(), nullptr);
    EXPECT_EQ(initialised.load(), 2);
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(AudioManagerTest, BufferManagerReusesReleasedIds)
{
    CDAudioManager* am = manager(kCDModeEffectsOnly);
    ASSERT_NE(am, nullptr);
    CDBufferManager* buffers = CDBufferManager::create(am->soundEngine());
    const std::string third = write("third.wav", audiowriter::ramp(100));

    // With create false an unknown file gives -1 and loads nothing; with create true ids are given
    // from 0 in order, and a known file returns its id even with create false.
    EXPECT_EQ(buffers->bufferForFile(_music, false), -1);
    EXPECT_FALSE(am->soundEngine()->validateBufferId(0)) << "create false loads nothing";
    EXPECT_EQ(buffers->bufferForFile(_music, true), 0);
    EXPECT_EQ(buffers->bufferForFile(_other, true), 1);
    EXPECT_EQ(buffers->bufferForFile(_music, false), 0);
    // Releasing frees buffer 0 in the engine, and the freed id 0 goes to the next new file.
    buffers->releaseBufferForFile(_music);
    EXPECT_FALSE(am->soundEngine()->validateBufferId(0));
    EXPECT_EQ(buffers->bufferForFile(third, true), 0);
    EXPECT_TRUE(am->soundEngine()->validateBufferId(0));

    // A file that cannot be loaded gives -1 and its id goes to the next file.
    testing::internal::CaptureStdout();
    // Ids 0 (third.wav) and 1 (other.wav) are taken, so the failing load tries 2 and returns -1,
    // and the re-requested _music then gets 2.
    EXPECT_EQ(buffers->bufferForFile(_dir.file("missing.wav"), true), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(buffers->bufferForFile(_music, true), 2);
    // Releasing a file that was never loaded only has to return; nothing is checked after it.
    buffers->releaseBufferForFile(_dir.file("never.wav"));
}

TEST_F(AudioManagerTest, InterruptTargetGroupsPassFlagsOn)
{
    CDAudioManager* am = manager(kCDModeEffectsOnly);
    ASSERT_NE(am, nullptr);
    CDAudioInterruptTargetGroup* group = CDAudioInterruptTargetGroup::create();
    CDAudioInterruptTargetGroup* inner = CDAudioInterruptTargetGroup::create();
    group->addAudioInterruptTarget(am->soundEngine());
    group->addAudioInterruptTarget(inner);

    // Mute passes to every target, including a nested group.
    group->setMute(true);
    EXPECT_TRUE(am->soundEngine()->mute());
    EXPECT_TRUE(inner->mute());
    CDLongAudioSource* channel = am->audioSourceForChannel(1);
    group->addAudioInterruptTarget(channel);
    EXPECT_TRUE(channel->mute()) << "a target added to a muted group starts muted";
    group->setMute(false);
    EXPECT_FALSE(am->soundEngine()->mute());
    EXPECT_FALSE(channel->mute());

    // A removed target no longer receives changes: disabling the group leaves the engine enabled
    // while the channel and the inner group are disabled.
    group->removeAudioInterruptTarget(am->soundEngine());
    group->setEnabled(false);
    EXPECT_TRUE(am->soundEngine()->enabled()) << "removed";
    EXPECT_FALSE(channel->enabled());
    EXPECT_FALSE(inner->enabled());
}

} // namespace
