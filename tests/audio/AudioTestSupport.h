#pragma once

#include <gtest/gtest.h>

#include <AL/al.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/AudioLoopback.h"
#include "support/TempDir.h"
#include "audio/AudioCache.h"
#include "audio/AudioEngine.h"
#include "audio/AudioEngineImpl.h"
#include "audio/OpenALDevice.h"
#include "audiowriter/AudioWriter.h"
#include "core/Director.h"
#include "core/Scheduler.h"

namespace audio_test {

using namespace tessera;
using namespace tessera::experimental;

// Reaches the facade's and back end's state the tests look at.
struct EngineProbe : AudioEngine
{
    static AudioEngineImpl* impl() { return _audioEngineImpl; }
    static size_t pathEntries() { return _audioPathIDMap.size(); }
    static bool hasPathEntry(const std::string& path) { return _audioPathIDMap.count(path) > 0; }
    static size_t namedProfiles() { return _audioPathProfileHelperMap.size(); }
    static void clearNamedProfiles() { _audioPathProfileHelperMap.clear(); }
    static ProfileHelper* namedHelper(const std::string& name)
    {
        auto it = _audioPathProfileHelperMap.find(name);
        return it != _audioPathProfileHelperMap.end() ? &it->second : nullptr;
    }
    static ProfileHelper* defaultHelper() { return _defaultProfileHelper; }
};

using audio_loopback::pumpUntil;

inline void pumpOnce() { Director::getInstance()->getScheduler()->update(0.05f); }

// Holds every decoding thread of the engine until released, so a cache stays undecoded meanwhile.
class DecoderGate
{
public:
    void close(int threads = 4)
    {
        for (int index = 0; index < threads; ++index)
        {
            AudioEngine::addTask([this]() {
                std::unique_lock<std::mutex> lock(_mutex);
                ++_held;
                _heldChanged.notify_all();
                _released.wait(lock, [this]() { return _open; });
                --_held;
                _heldChanged.notify_all();
            });
        }
        std::unique_lock<std::mutex> lock(_mutex);
        _heldChanged.wait(lock, [&]() { return _held == threads; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _released.notify_all();
    }
    // Waits for the released tasks to leave: woken, they still lock the
    // mutex and read the flag, which must outlive them.
    ~DecoderGate()
    {
        open();
        std::unique_lock<std::mutex> lock(_mutex);
        _heldChanged.wait(lock, [this]() { return _held == 0; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _released;
    std::condition_variable _heldChanged;
    int _held = 0;
    bool _open = false;
};

// The engine on the null output driver: a fresh back end per test, the facade's settings put back.
class AudioEngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        audio::OpenALDevice::setLoopback(false);
    }
    void TearDown() override
    {
        AudioEngine::end();
        AudioEngine::setEnabled(true);
        AudioEngine::setMaxAudioInstance(24);
        EngineProbe::clearNamedProfiles();
        Director::getInstance()->getScheduler()->removeAllFunctionsToBePerformedInMainThread();
        if (Director::getInstance()->isPaused())
            Director::getInstance()->resume();
    }

    std::string writeSound(const std::string& name, const audiowriter::Sound& sound,
                           audiowriter::Container container = audiowriter::Container::WAV)
    {
        const std::string path = _dir.file(name);
        EXPECT_TRUE(audiowriter::write(path, sound, container)) << path;
        return path;
    }
    AudioCache* cacheOf(const std::string& path)
    {
        return EngineProbe::impl() ? EngineProbe::impl()->preload(path, nullptr) : nullptr;
    }
    bool waitUntilPlaying(int id)
    {
        return pumpUntil([&]() { return AudioEngine::getState(id) == AudioEngine::PLAYING; });
    }

    tessera_test::TempDir _dir;
};

// The engine on a loopback device whose mix the test renders: a stereo 16-bit source at gain 1
// comes out as sample / 32768 exactly, from the first rendered frame.
class LoopbackFixture : public AudioEngineFixture
{
protected:
    void SetUp() override
    {
        AudioEngineFixture::SetUp();
        audio::OpenALDevice::setLoopback(true, 44100);
        ASSERT_TRUE(AudioEngine::lazyInit());
        ASSERT_TRUE(audio::OpenALDevice::renderSamples(nullptr, 0));
    }
    void TearDown() override
    {
        AudioEngineFixture::TearDown();
        audio::OpenALDevice::setLoopback(false);
    }

    static std::vector<float> render(int frames) { return audio_loopback::render(frames); }

    // Renders a streaming sound `frames` output frames, at most `step` at a time, letting its thread
    // refill the buffer OpenAL played before the next step (a device mixing in real time gives it
    // 0.1 s to do so). `soundFrames` (0 for a looping sound) is the file's length in output frames:
    // once the decoder has nothing left for the next chunk the thread ends and no refill comes.
    std::vector<float> renderStream(ALuint source, int frames, int step, size_t soundFrames = 0)
    {
        std::vector<float> out;
        out.reserve(static_cast<size_t>(frames) * 2);
        int done = 0;
        while (done < frames)
        {
            const int count = std::min(step, frames - done);
            const std::vector<float> part = render(count);
            out.insert(out.end(), part.begin(), part.end());
            done += count;
            AudioEngineImpl::myAlSourceNotificationCallback(source, AL_BUFFERS_PROCESSED, nullptr);
            if (soundFrames == 0 || static_cast<size_t>(done) + 2 * static_cast<size_t>(step) < soundFrames)
                waitForRefill(source);
        }
        return out;
    }

    static void waitForRefill(ALuint source) { audio_loopback::waitForRefill(source); }

    // Index of the first sample of `out` that is not sound.frames[first + i] × gain / 32768
    // (wrapping at the sound's end when `loop`); -1 when all match.
    static long firstMismatch(const std::vector<float>& out, const audiowriter::Sound& sound, size_t first = 0,
                              float gain = 1.0f, bool loop = false)
    {
        const size_t frames = out.size() / 2;
        for (size_t frame = 0; frame < frames; ++frame)
        {
            size_t source = first + frame;
            if (loop)
                source %= sound.frames();
            for (int channel = 0; channel < 2; ++channel)
            {
                float expected = 0.0f;
                if (source < sound.frames())
                    expected = sound.at(source, sound.channels == 1 ? 0 : channel) / 32768.0f * gain;
                if (out[frame * 2 + channel] != expected)
                    return static_cast<long>(frame * 2 + channel);
            }
        }
        return -1;
    }
};

} // namespace audio_test
