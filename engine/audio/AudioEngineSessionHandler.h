#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/NotificationCenter.h"

namespace tessera {
namespace experimental {

// Follows the audio session's interruptions and the application's active/inactive transitions for
// the OpenAL engine: detaches the shared OpenAL context while the session is taken away, attaches
// it again when the session comes back, and pauses the director while an interruption outlasts
// the application's return.
class AudioEngineSessionHandler
{
public:
    AudioEngineSessionHandler();
    ~AudioEngineSessionHandler();
    AudioEngineSessionHandler(const AudioEngineSessionHandler&) = delete;
    AudioEngineSessionHandler& operator=(const AudioEngineSessionHandler&) = delete;

    void handleInterruption(const std::string& name, void* object,
                            const platform::NotificationCenter::UserInfo* userInfo);

private:
    int _observerTokens[3] = {0, 0, 0};
};

// Listener of the older session interface (systems before version 6).
void AudioEngineInterruptionListenerCallback(void* userData, uint32_t interruptionState);

} // namespace experimental
} // namespace tessera
