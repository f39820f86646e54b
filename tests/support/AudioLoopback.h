#pragma once

#include <AL/al.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio/OpenALDevice.h"
#include "core/Director.h"
#include "core/Scheduler.h"

// Helpers of the tests that listen to the engine's mix: both audio engines play through the
// process's one OpenAL device, which the tests open as a loopback device and render themselves.
namespace audio_loopback {

// Runs main-thread scheduler updates (0.05 s each, the OpenAL engine's update interval) until
// done() or a time-out.
template <typename Pred> bool pumpUntil(Pred done, std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    tessera::Scheduler* scheduler = tessera::Director::getInstance()->getScheduler();
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        scheduler->update(0.05f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// `frames` stereo frames of the mix.
inline std::vector<float> render(int frames)
{
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    tessera::audio::OpenALDevice::renderSamples(out.data(), frames);
    return out;
}

// Waits (at most 5 s) until a streaming source has its `buffers` buffers queued and none played,
// or has stopped.
inline bool waitForRefill(ALuint source, int buffers = 3)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end)
    {
        ALint state = 0, processed = 0, queued = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        if (state == AL_STOPPED || (state == AL_PLAYING && processed == 0 && queued == buffers))
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

} // namespace audio_loopback
