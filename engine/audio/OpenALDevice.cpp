/*
 * Keeps one OpenAL device and context for the whole process, counted by users, in a never-freed
 * Shared record that every call locks. acquire opens the device and context on first use and only
 * counts later users; release tears both down when the count reaches 0. Loopback settings apply at
 * the next open, and deviceIsLoopback records what the open device actually is, so renderSamples
 * works only on a device opened as loopback.
 */
#include "audio/OpenALDevice.h"

#include <AL/alext.h>

#include <mutex>

#include "core/Log.h"

namespace tessera {
namespace audio {

namespace {

struct Shared
{
    std::mutex mutex;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int users = 0;
    bool loopback = false;
    bool deviceIsLoopback = false;
    // Rate for loopback devices when acquire gets no mixer rate.
    int loopbackFrequency = 44100;
    // Output rate the context reports, 0 while nothing is open.
    int frequency = 0;
};

Shared& shared()
{
    static Shared* instance = new Shared();
    return *instance;
}

LPALCLOOPBACKOPENDEVICESOFT loopbackOpen()
{
    // Extension entry points, looked up once without a device.
    static auto function =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    return function;
}

LPALCRENDERSAMPLESSOFT loopbackRender()
{
    static auto function = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return function;
}

} // namespace

ALCcontext* OpenALDevice::acquire(int mixerRate)
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.context)
    {
        // The context already exists: only the count rises, and mixerRate is ignored.
        ++s.users;
        return s.context;
    }

    // Room for four name-value pairs and the 0 that ends the list.
    ALCint attributes[9] = {0};
    int count = 0;
    if (s.loopback)
    {
        TS_RETURN_IF(!loopbackOpen() || !loopbackRender(), nullptr,
                     "tessera: OpenAL: the loopback device is not available");
        s.device = loopbackOpen()(nullptr);
        attributes[count++] = ALC_FORMAT_CHANNELS_SOFT;
        attributes[count++] = ALC_STEREO_SOFT;
        attributes[count++] = ALC_FORMAT_TYPE_SOFT;
        attributes[count++] = ALC_FLOAT_SOFT;
        attributes[count++] = ALC_OUTPUT_LIMITER_SOFT;
        attributes[count++] = ALC_FALSE;
        attributes[count++] = ALC_FREQUENCY;
        // Example: mixerRate 48000 gives a 48000 Hz loopback device; mixerRate 0 falls back to the
        // rate set by setLoopback.
        attributes[count++] = mixerRate > 0 ? mixerRate : s.loopbackFrequency;
    }
    else
    {
        s.device = alcOpenDevice(nullptr);
        if (mixerRate > 0)
        {
            attributes[count++] = ALC_FREQUENCY;
            attributes[count++] = mixerRate;
        }
    }
    if (!s.device)
        return nullptr;
    s.deviceIsLoopback = s.loopback;

    // No attributes at all when no rate was asked.
    s.context = alcCreateContext(s.device, count > 0 ? attributes : nullptr);
    if (!s.context)
    {
        tessera::log("tessera: OpenAL: no context on the device (error 0x%x)", alcGetError(s.device));
        alcCloseDevice(s.device);
        s.device = nullptr;
        return nullptr;
    }
    alcMakeContextCurrent(s.context);
    ALCint frequency = 0;
    // The frequency actually granted, which may differ from the request.
    alcGetIntegerv(s.device, ALC_FREQUENCY, 1, &frequency);
    s.frequency = frequency;
    s.users = 1;
    return s.context;
}

void OpenALDevice::release()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A release with no users does nothing; otherwise only the last one goes past here.
    if (s.users == 0 || --s.users > 0)
        return;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    s.frequency = 0;
}

ALCdevice* OpenALDevice::device()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.device;
}

ALCcontext* OpenALDevice::context()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.context;
}

int OpenALDevice::users()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.users;
}

void OpenALDevice::setLoopback(bool enabled, int frequency)
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loopback = enabled;
    s.loopbackFrequency = frequency;
}

bool OpenALDevice::isLoopback()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.loopback;
}

bool OpenALDevice::renderSamples(float* out, int frames)
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A loopback setting turned on after a normal device opened does not count.
    if (!s.deviceIsLoopback || !s.device || frames < 0)
        return false;
    loopbackRender()(s.device, out, frames);
    return true;
}

int OpenALDevice::frequency()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.frequency;
}

} // namespace audio
} // namespace tessera
