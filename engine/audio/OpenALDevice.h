#pragma once

#include <AL/alc.h>

namespace tessera {
namespace audio {

// The one OpenAL device and context of the process. Both audio engines play through them: two
// contexts on one device would fight over which is current, and the loser's sources fall silent.
// The first acquire opens the default device (or, in tests, a loopback device) and makes a new
// context current; each acquire that succeeded is matched by one release, and the last release
// makes no context current, destroys the context and closes the device. Thread-safe.
class OpenALDevice
{
public:
    // The shared context, or null when no device opens or no context can be made on it (the device
    // is closed again then). A mixer rate above 0 asks that output frequency of the context; it
    // counts only when this call opens the device.
    static ALCcontext* acquire(int mixerRate = 0);
    static void release();

    static ALCdevice* device();
    static ALCcontext* context();
    static int users();

    // Tests: devices opened from now on are loopback devices (stereo float samples at `frequency`
    // unless an engine asks for its own rate, output limiter off), mixed only by renderSamples.
    static void setLoopback(bool enabled, int frequency = 44100);
    static bool isLoopback();
    // Mixes `frames` stereo frames of the loopback device into `out` (2 floats per frame); false
    // when no loopback device is open.
    static bool renderSamples(float* out, int frames);
    static int frequency();

private:
    OpenALDevice() = delete;
};

} // namespace audio
} // namespace tessera
