/*
 * Produces Mersenne Twister numbers. fill seeds the state words by repeated multiplication,
 * ReloadMT regenerates every word and returns the first tempered one, and RandomMT hands out the
 * rest tempered until _left runs out. SeedMT sets _left to 0 so the next draw reloads without
 * reseeding.
 */
#include "scripting/lua/RakNetRandom.h"

namespace tessera {

namespace {

const int M = 397;
const uint32_t K = 0x9908B0DFu;

uint32_t temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    return y ^ (y >> 18);
}

} // namespace

void RakNetRandom::fill(uint32_t seed)
{
    uint32_t x = seed | 1u;
    _state[0] = x;
    for (int i = 1; i < N; ++i)
    {
        x *= 69069u;
        _state[i] = x;
    }
}

void RakNetRandom::SeedMT(uint32_t seed)
{
    _left = 0;
    _count = 0;
    fill(seed);
}

uint32_t RakNetRandom::ReloadMT()
{
    // Only an unseeded generator gets here below -1: its _left starts at -1 and RandomMT's
    // decrement makes it -2, while after SeedMT it arrives as -1 and keeps its seeded state.
    if (_left < -1)
        fill(4357u);
    _left = N - 1;
    _next = 1;
    // In place, in order: later steps read the words earlier steps rewrote.
    for (int k = 0; k < N; ++k)
    {
        const uint32_t s1 = _state[(k + 1) % N];
        const uint32_t y = (_state[k] & 0x80000000u) | (s1 & 0x7FFFFFFFu);
        _state[k] = _state[(k + M) % N] ^ (y >> 1) ^ ((s1 & 1u) ? K : 0u);
    }
    return temper(_state[0]);
}

uint32_t RakNetRandom::RandomMT()
{
    ++_count;
    if (_left-- >= 1)
        return temper(_state[_next++]);
    return ReloadMT();
}

double RakNetRandom::FrandomMT() { return static_cast<double>(RandomMT()) / 4294967296.0; }

} // namespace tessera
