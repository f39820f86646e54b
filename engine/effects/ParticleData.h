#pragma once

#include <cstdint>

namespace tessera {

// The particles of one system, one array per property, so that every pass of
// the emitter walks a single array. Slot i of every array belongs to particle i.
// The arrays come from the engine allocator; `release` frees them (the
// destructor does too). Not copyable: the arrays have one owner.
struct ParticleData
{
    // The largest count `init` takes: 26 arrays and a quad per slot stay in the
    // tens of megabytes, and no size computation can overflow.
    static constexpr int MAX_COUNT = 65536;

    float* posx = nullptr;
    float* posy = nullptr;
    float* startPosX = nullptr;
    float* startPosY = nullptr;

    float* colorR = nullptr;
    float* colorG = nullptr;
    float* colorB = nullptr;
    float* colorA = nullptr;

    float* deltaColorR = nullptr;
    float* deltaColorG = nullptr;
    float* deltaColorB = nullptr;
    float* deltaColorA = nullptr;

    float* size = nullptr;
    float* deltaSize = nullptr;
    float* rotation = nullptr;
    float* deltaRotation = nullptr;
    float* timeToLive = nullptr;
    unsigned int* atlasIndex = nullptr;

    // Gravity mode.
    float* dirX = nullptr;
    float* dirY = nullptr;
    float* radialAccel = nullptr;
    float* tangentialAccel = nullptr;

    // Radius mode.
    float* angle = nullptr;
    float* degreesPerSecond = nullptr;
    float* radius = nullptr;
    float* deltaRadius = nullptr;

    int maxCount = 0;

    ParticleData() = default;
    ~ParticleData() { release(); }
    ParticleData(const ParticleData&) = delete;
    ParticleData& operator=(const ParticleData&) = delete;

    // Frees what is held, then allocates all 26 arrays for `count` slots (all
    // are tried even when one fails). True only when every array exists; a
    // negative count or one above MAX_COUNT is refused with a log line.
    bool init(int count);
    // Frees every array and nulls it; the count stays.
    void release();
    // Copies slot `from` over slot `to` in every array. Refused (false, one log
    // line) unless both are below the count and the arrays exist.
    bool copyParticle(int to, int from);

    // Exchanges arrays and counts (a new store is built aside, then swapped in).
    void swap(ParticleData& other);

    int getMaxCount() const { return maxCount; }
    // All 26 arrays are allocated.
    bool isAllocated() const;
};

} // namespace tessera
