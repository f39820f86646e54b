#pragma once

#include <cstdint>

namespace tessera {

// A Mersenne Twister (MT19937, 1998) whose state is filled by a linear
// congruential step from the seed: the same seed gives the same numbers on
// every machine. A generator never seeded draws as if seeded with 4357.
class RakNetRandom
{
public:
    RakNetRandom() = default;

    void SeedMT(uint32_t seed);
    // The next 32-bit number; counts one draw.
    uint32_t RandomMT();
    // The next number divided by 2^32: 0 <= result < 1; counts one draw.
    double FrandomMT();
    // Draws since the last seeding (wrapping).
    uint32_t RandomCount() const { return _count; }

private:
    static const int N = 624;

    void fill(uint32_t seed);
    uint32_t ReloadMT();

    // Word N is read by no step; it keeps the layout of the original state.
    uint32_t _state[N + 1] = {};
    int _next = 0;
    int32_t _left = -1; // -1: never seeded
    uint32_t _count = 0;
};

} // namespace tessera
