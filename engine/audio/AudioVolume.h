#pragma once

namespace tessera {
namespace audio {

// A volume as both engines take it: within [0, 1], and 1 for NaN (OpenAL refuses
// NaN, and a reused source would keep the gain of its last sound).
inline float clampVolume(float volume)
{
    if (!(volume <= 1.0f))
        return 1.0f;
    return volume < 0.0f ? 0.0f : volume;
}

} // namespace audio
} // namespace tessera
