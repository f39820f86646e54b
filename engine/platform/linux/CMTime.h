#pragma once

#include <cstdint>

namespace tessera {

// Stand-in for the device's media time: value / timescale seconds.
struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 1;

    double seconds() const { return timescale > 0 ? double(value) / timescale : 0.0; }
};

inline CMTime CMTimeMake(int64_t value, int32_t timescale) { return CMTime{value, timescale}; }

} // namespace tessera
