/*
 * Checks the SimpleAudio facade that sits over the older audio stack. The fixture writes a short
 * effect ramp and a longer music ramp into the temporary directory and takes the facade singleton.
 * Each test drives the facade, then inspects the stack behind it through
 * CDAudioManager::existingManager and direct OpenAL queries on the returned source names. The
 * loopback subclass renders the device output and compares it sample for sample with a mix
 * computed from the written sounds.
 */
#include "SimpleAudioTestSupport.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "audio/sound/CDBufferManager.h"
#include "audio/sound/CDLongAudioSource.h"
#include "audio/sound/CDSoundSource.h"
#include "platform/linux/AVAudioPlayer.h"

using namespace simpleaudio_test;

namespace {

using Facade = SimpleAudio::SimpleAudioEngine;

// Fixture for the facade tests; the loopback flag is passed to SoundStackFixture so the mix
// subclass can render the output.
class SimpleAudioEngineTest : public SoundStackFixture
{
protected:
    explicit SimpleAudioEngineTest(bool loopback = false) : SoundStackFixture(loopback) {}
    void SetUp() override
    {
        SoundStackFixture::SetUp();
        // 4410 and 44100 frames, which at the 44100 Hz the fixture sets are 0.1 s and 1 s.
        _effect = write("effect.wav", audiowriter::ramp(4410));
        _music = write("music.wav", audiowriter::ramp(44100));
        // Getting the instance must not build the audio stack; the first test relies on that.
        _facade = Facade::getInstance();
        ASSERT_NE(_facade, nullptr);
    }
    // The audio stack behind the facade, when it exists.
    static CDAudioManager* stack() { return CDAudioManager::existingManager(); }

    Facade* _facade = nullptr;
    std::string _effect;
    std::string _music;
};

// Every call before preloadEffect takes no file path, and none of them creates the manager, the
// platform facade's manager or an OpenAL device user; while idle the getters report 0 and false.
TEST_F(SimpleAudioEngineTest, NothingIsMadeBeforeThePathTakingCalls)
{
    _facade->unloadEffect(_effect.c_str());
    _facade->setEffectsVolume(0.5f);
    _facade->setBackgroundMusicVolume(0.5f);
    _facade->stopBackgroundMusic(true);
    _facade->pauseAllEffects();
    _facade->stopEffect(3);
    EXPECT_EQ(_facade->getEffectsVolume(), 0.0f);
    EXPECT_EQ(_facade->getBackgroundMusicVolume(), 0.0f);
    EXPECT_FALSE(_facade->isBackgroundMusicPlaying());
    EXPECT_FALSE(_facade->willPlayBackgroundMusic());
    EXPECT_EQ(stack(), nullptr);
    EXPECT_EQ(tessera::SimpleAudioEngine::am, nullptr);
    EXPECT_EQ(audio::OpenALDevice::users(), 0) << "OpenAL not started";

    // The first path-taking call builds the stack; both volumes then read 1.0, so the 0.5 set
    // while idle was dropped rather than stored.
    _facade->preloadEffect(_effect.c_str());
    ASSERT_NE(stack(), nullptr);
    EXPECT_EQ(_facade->getEffectsVolume(), 1.0f) << "the volumes set before had no effect";
    EXPECT_EQ(_facade->getBackgroundMusicVolume(), 1.0f);
    EXPECT_TRUE(_facade->willPlayBackgroundMusic());
}

TEST_F(SimpleAudioEngineTest, VolumesAreClamped)
{
    // Preloading music builds the stack, so the setters below reach a real player.
    _facade->preloadBackgroundMusic(_music.c_str());
    // Above 1 clamps to 1 and below 0 clamps to 0; NaN is taken as 1.0, and in-range values pass
    // unchanged.
    const struct
    {
        float given, expected;
    } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {0.25f, 0.25f}};
    for (const auto& c : cases)
    {
        _facade->setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(_facade->getEffectsVolume(), c.expected) << c.given;
        _facade->setBackgroundMusicVolume(c.given);
        EXPECT_FLOAT_EQ(_facade->getBackgroundMusicVolume(), c.expected) << c.given;
    }
    // The last case leaves 0.25, and it must have reached the music player's own volume, not only
    // the facade's getter.
    EXPECT_FLOAT_EQ(stack()->backgroundMusic()->audioSourcePlayer()->volume(), 0.25f);
}

TEST_F(SimpleAudioEngineTest, EffectsDecodeOnceAndTakeTheNextSource)
{
    // The first play decodes the file into a buffer; kCDResultMuted and kCDResultNoSource both
    // mean nothing played.
    const unsigned first = _facade->playEffect(_effect.c_str());
    ASSERT_NE(first, kCDResultMuted);
    ASSERT_NE(first, kCDResultNoSource);
    // Decoded once: the second play needs the file no more.
    ASSERT_EQ(std::remove(_effect.c_str()), 0);
    // The arguments after the path are loop, pitch, pan and gain; looping and pitch 1.5 are read
    // back from the OpenAL source below.
    const unsigned second = _facade->playEffect(_effect.c_str(), true, 1.5f, 0.2f, 0.5f);
    EXPECT_NE(second, kCDResultMuted);
    // The first effect is still playing, so the second play takes another source.
    EXPECT_NE(second, first);
    // The returned id is the OpenAL source name, so it can be queried with al calls directly.
    EXPECT_EQ(sourceState(first), AL_PLAYING);
    ALint looping = 0;
    alGetSourcei(second, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);
    float pitch = 0.0f;
    alGetSourcef(second, AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(pitch, 1.5f);

    _facade->pauseEffect(second);
    EXPECT_EQ(sourceState(second), AL_PAUSED);
    _facade->resumeEffect(second);
    EXPECT_EQ(sourceState(second), AL_PLAYING);
    // Pausing and resuming all effects also reaches the first source, not only the one handled
    // last.
    _facade->pauseAllEffects();
    EXPECT_EQ(sourceState(first), AL_PAUSED);
    _facade->resumeAllEffects();
    EXPECT_EQ(sourceState(first), AL_PLAYING);
    _facade->stopEffect(first);
    EXPECT_EQ(sourceState(first), AL_STOPPED);
    _facade->stopAllEffects();
    EXPECT_EQ(sourceState(second), AL_STOPPED);

    // Unloaded, the file is decoded again: it is gone now.
    _facade->unloadEffect(_effect.c_str());
    testing::internal::CaptureStdout();
    // The deleted file can no longer be decoded, and a missing file and a null path fail the same
    // way, each returning kCDResultMuted; their log output is captured to keep it out of the test
    // output.
    EXPECT_EQ(_facade->playEffect(_effect.c_str()), kCDResultMuted);
    EXPECT_EQ(_facade->playEffect(_dir.file("missing.wav").c_str()), kCDResultMuted);
    EXPECT_EQ(_facade->playEffect(nullptr), kCDResultMuted);
    testing::internal::GetCapturedStdout();
}

TEST_F(SimpleAudioEngineTest, MusicStopsAlikeWithOrWithoutReleasingData)
{
    // Both stop modes run in turn on one stack; the player object stays the same either way, so
    // releasing data does not replace it.
    for (bool releaseData : {true, false})
    {
        _facade->playBackgroundMusic(_music.c_str(), true);
        ASSERT_TRUE(_facade->isBackgroundMusicPlaying()) << releaseData;
        platform::AVAudioPlayer* player = stack()->backgroundMusic()->audioSourcePlayer();
        _facade->stopBackgroundMusic(releaseData);
        EXPECT_FALSE(_facade->isBackgroundMusicPlaying()) << releaseData;
        EXPECT_EQ(stack()->backgroundMusic()->audioSourcePlayer(), player) << releaseData;
    }
    // After a stop, pause then resume leaves the music silent; rewind starts it again, and only
    // after that do pause and resume toggle it.
    _facade->pauseBackgroundMusic();
    _facade->resumeBackgroundMusic();
    EXPECT_FALSE(_facade->isBackgroundMusicPlaying()) << "stopped music does not resume";
    _facade->rewindBackgroundMusic();
    EXPECT_TRUE(_facade->isBackgroundMusicPlaying());
    _facade->pauseBackgroundMusic();
    EXPECT_FALSE(_facade->isBackgroundMusicPlaying());
    _facade->resumeBackgroundMusic();
    EXPECT_TRUE(_facade->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, EndTearsTheStackDownAndTheNextPlayBuildsANewOne)
{
    _facade->playBackgroundMusic(_music.c_str());
    CDAudioManager* first = stack();
    ASSERT_NE(first, nullptr);
    // end frees the manager, the platform facade's manager and buffer manager, and its OpenAL
    // device user.
    Facade::end();
    EXPECT_EQ(stack(), nullptr);
    EXPECT_EQ(tessera::SimpleAudioEngine::am, nullptr);
    EXPECT_EQ(tessera::SimpleAudioEngine::bufferManager, nullptr);
    EXPECT_EQ(audio::OpenALDevice::users(), 0);
    Facade::end(); // twice is harmless

    // After end, getInstance gives an idle facade again, and the next play builds a new stack.
    _facade = Facade::getInstance();
    EXPECT_EQ(_facade->getEffectsVolume(), 0.0f) << "idle again";
    _facade->playBackgroundMusic(_music.c_str(), true);
    ASSERT_NE(stack(), nullptr);
    EXPECT_TRUE(_facade->isBackgroundMusicPlaying()) << "mode 2 with no other audio plays";

    // And it plays as the audio manager's mode allows.
    Facade::end();
    // With the session reporting other audio, the mode TearDown configures (effects and music only
    // if no other audio) lets no music play on the rebuilt stack.
    platform::AVAudioSession::sharedInstance()->setOtherAudioPlaying(true);
    _facade = Facade::getInstance();
    _facade->playBackgroundMusic(_music.c_str(), true);
    EXPECT_FALSE(_facade->isBackgroundMusicPlaying());
    EXPECT_FALSE(_facade->willPlayBackgroundMusic());
}

TEST_F(SimpleAudioEngineTest, PlatformFacadeIsOneSharedObject)
{
    // sharedEngine always returns one object, and create refuses a second instance and logs the
    // message checked below.
    tessera::SimpleAudioEngine* platformFacade = tessera::SimpleAudioEngine::sharedEngine();
    ASSERT_NE(platformFacade, nullptr);
    EXPECT_EQ(tessera::SimpleAudioEngine::sharedEngine(), platformFacade);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tessera::SimpleAudioEngine::create(), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Attempted to allocate a second instance of a singleton."), std::string::npos) << log;

    // soundSourceForFile gives a playable source for a decodable file and null for a missing one.
    CDSoundSource* source = platformFacade->soundSourceForFile(_effect);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->play());
    testing::internal::CaptureStdout();
    EXPECT_EQ(platformFacade->soundSourceForFile(_dir.file("missing.wav")), nullptr);
    testing::internal::GetCapturedStdout();

    // Muting reaches both the manager and the sound engine; disabling stops the source that is
    // already playing and makes later plays return kCDResultMuted.
    platformFacade->setMute(true);
    EXPECT_TRUE(tessera::SimpleAudioEngine::am->mute());
    EXPECT_TRUE(tessera::SimpleAudioEngine::soundEngine->mute());
    platformFacade->setEnabled(false);
    EXPECT_FALSE(tessera::SimpleAudioEngine::am->enabled());
    EXPECT_FALSE(source->isPlaying()) << "disabling stops the effects";
    EXPECT_EQ(platformFacade->playEffect(_effect, false), kCDResultMuted);
}

// The facade's sounds in the rendered mix of a loopback device.
class SimpleAudioMixTest : public SimpleAudioEngineTest
{
protected:
    // Same fixture on a loopback device, so tests can render the mix and compare it.
    SimpleAudioMixTest() : SimpleAudioEngineTest(true) {}
};

TEST_F(SimpleAudioMixTest, EffectComesOutAsTheFileHoldsIt)
{
    const auto sound = audiowriter::ramp(5000);
    const std::string path = write("ramp.wav", sound);
    const unsigned id = _facade->playEffect(path.c_str());
    ASSERT_NE(id, kCDResultMuted);
    // Rendering 6000 frames after a 5000-frame effect checks the samples and also that the last
    // 1000 frames are silent, since expectedMix leaves frames past the sound at zero.
    const std::vector<float> out = audio_loopback::render(6000);
    EXPECT_EQ(firstDifference(out, expectedMix(sound, 0, 6000)), -1) << "silence after the sound too";
}

// A mono tone is played once through raw OpenAL with gain 0.7 at x position -0.6, then through the
// facade with pan -0.6 and gain 0.7; an exact match shows that pan becomes the x position and gain
// becomes the source gain.
TEST_F(SimpleAudioMixTest, PanAndGainMatchABareOpenALRender)
{
    const auto sound = audiowriter::tone(4000, 330.0, 20000.0, 1);
    const std::string path = write("mono.wav", sound);
    // Preloading builds the stack, so an OpenAL context is current for the bare al calls below.
    _facade->preloadEffect(path.c_str());

    std::vector<float> bare;
    {
        ALuint buffer = 0, source = 0;
        alGenBuffers(1, &buffer);
        // The byte size is two per 16-bit mono sample.
        alBufferData(buffer, AL_FORMAT_MONO16, sound.samples.data(), ALsizei(sound.samples.size() * 2), 44100);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcef(source, AL_GAIN, 0.7f);
        const float position[3] = {-0.6f, 0.0f, 0.0f};
        alSourcefv(source, AL_POSITION, position);
        alSourcePlay(source);
        bare = audio_loopback::render(4000);
        alSourceStop(source);
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
    }
    // The output is interleaved: indices 200 and 201 are the left and right samples of frame 100,
    // and they differ only if the pan took effect.
    ASSERT_GT(std::fabs(bare[200] - bare[201]), 0.0f) << "panned: the channels differ";

    ASSERT_NE(_facade->playEffect(path.c_str(), false, 1.0f, -0.6f, 0.7f), kCDResultMuted);
    EXPECT_EQ(firstDifference(audio_loopback::render(4000), bare), -1);
}

TEST_F(SimpleAudioMixTest, AudioEngineSoundAndEffectShareOneMix)
{
    const auto first = audiowriter::ramp(3000);
    const auto second = audiowriter::tone(3000, 440.0, 8000.0);
    const std::string firstPath = write("first.wav", first);
    const std::string secondPath = write("second.wav", second);

    // The AudioEngine sound and the facade effect play at once on one shared device, so users
    // counts 2 and the sound engine uses the device's context.
    const int id = experimental::AudioEngine::play2d(firstPath);
    ASSERT_GE(id, 0);
    // Wait until the AudioEngine sound is actually playing, so both sounds start in the same
    // render.
    ASSERT_TRUE(
        pumpUntil([&]() { return experimental::AudioEngine::getState(id) == experimental::AudioEngine::PLAYING; }));
    ASSERT_NE(_facade->playEffect(secondPath.c_str()), kCDResultMuted);
    EXPECT_EQ(audio::OpenALDevice::users(), 2) << "one device, one context for both engines";
    EXPECT_EQ(stack()->soundEngine()->openALContext(), audio::OpenALDevice::context());

    const std::vector<float> out = audio_loopback::render(3000);
    std::vector<float> expected = expectedMix(first, 0, 3000);
    const std::vector<float> effect = expectedMix(second, 0, 3000);
    // The expected output is the plain sum of the two sounds' samples.
    for (size_t index = 0; index < expected.size(); ++index)
        expected[index] += effect[index];
    EXPECT_EQ(firstDifference(out, expected), -1);
}

TEST_F(SimpleAudioMixTest, MusicStreamsTheFileSamples)
{
    const auto sound = audiowriter::ramp(30000);
    const std::string path = write("stream.wav", sound);
    // Music streams rather than decoding whole; ten 2205-frame chunks give 22050 frames, which
    // must match the start of the file.
    _facade->playBackgroundMusic(path.c_str(), false);
    ASSERT_TRUE(_facade->isBackgroundMusicPlaying());
    const ALuint source = stack()->backgroundMusic()->audioSourcePlayer()->source();
    // Wait for the first queue fill before rendering anything.
    ASSERT_TRUE(audio_loopback::waitForRefill(source));

    // The player queues 0.05 s (2,205 frames) at a time; render one buffer, let it refill, go on.
    std::vector<float> out;
    for (int chunk = 0; chunk < 10; ++chunk)
    {
        const std::vector<float> part = audio_loopback::render(2205);
        out.insert(out.end(), part.begin(), part.end());
        // Waiting for a refill after each chunk keeps the queue from running dry, which would
        // leave gaps in the rendered output.
        ASSERT_TRUE(audio_loopback::waitForRefill(source)) << chunk;
    }
    EXPECT_EQ(firstDifference(out, expectedMix(sound, 0, 22050)), -1);
}

} // namespace
