#pragma once

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <string>
#include <vector>

#include "audio/AudioEngine.h"
#include "audio/OpenALDevice.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/sound/CDAudioManager.h"
#include "audio/sound/CDSoundEngine.h"
#include "audio/sound/SimpleAudioEngine.h"
#include "audiowriter/AudioWriter.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "platform/AppPaths.h"
#include "platform/linux/AVAudioSession.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/UIApplication.h"
#include "support/AudioLoopback.h"
#include "support/TempDir.h"

namespace simpleaudio_test {

using namespace tessera;
using audio_loopback::pumpUntil;

// The older audio stack on the null output driver (or, with `loopback`, on a loopback device the
// test renders); every shared object of it, and the session and application state, put back after.
class SoundStackFixture : public ::testing::Test
{
protected:
    explicit SoundStackFixture(bool loopback = false) : _loopback(loopback) {}

    void SetUp() override
    {
        Director::getInstance();
        _bundle = platform::getBundlePath();
        audio::OpenALDevice::setLoopback(_loopback, 44100);
    }
    void TearDown() override
    {
        drainAutoreleasePool();
        SimpleAudio::SimpleAudioEngine::end();
        tessera::SimpleAudioEngine::end();
        CDAudioManager::end();
        experimental::AudioEngine::end();
        CDAudioManager::configure(kCDModeEffectsAndMusicIfNoOtherAudio);
        CDSoundEngine::setMixerSampleRate(44100.0f);
        platform::AVAudioSession::sharedInstance()->reset();
        platform::UIApplication::sharedApplication()->setApplicationState(platform::UIApplicationStateActive);
        platform::setBundlePath(_bundle);
        audio::OpenALDevice::setLoopback(false);
        Director::getInstance()->getScheduler()->removeAllFunctionsToBePerformedInMainThread();
        EXPECT_EQ(audio::OpenALDevice::users(), 0) << "every engine gave the device back";
    }

    std::string write(const std::string& name, const audiowriter::Sound& sound,
                      audiowriter::Container container = audiowriter::Container::WAV, int bits = 16)
    {
        const std::string path = _dir.file(name);
        EXPECT_TRUE(audiowriter::write(path, sound, container, bits)) << path;
        return path;
    }

    // What the end of a frame does: autoreleased objects no one kept are released.
    static void drainAutoreleasePool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    static ALint sourceState(ALuint source)
    {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }

    tessera_test::TempDir _dir;
    bool _loopback;
    std::string _bundle;
};

// Index of the first sample of `out` that differs from `expected`; -1 when none does.
inline long firstDifference(const std::vector<float>& out, const std::vector<float>& expected)
{
    for (size_t index = 0; index < out.size() && index < expected.size(); ++index)
    {
        if (out[index] != expected[index])
            return static_cast<long>(index);
    }
    return out.size() == expected.size() ? -1 : static_cast<long>(std::min(out.size(), expected.size()));
}

// The mix a stereo 16-bit sound gives at gain `gain` from its frame `first` on.
inline std::vector<float> expectedMix(const audiowriter::Sound& sound, size_t first, size_t frames, float gain = 1.0f)
{
    std::vector<float> out(frames * 2, 0.0f);
    for (size_t frame = 0; frame < frames && first + frame < sound.frames(); ++frame)
    {
        out[frame * 2] = sound.at(first + frame, 0) / 32768.0f * gain;
        out[frame * 2 + 1] = sound.at(first + frame, 1) / 32768.0f * gain;
    }
    return out;
}

} // namespace simpleaudio_test
