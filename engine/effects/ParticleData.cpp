/*
 * Allocates, frees, swaps and copies the 26 per-property arrays of a particle store, handling them
 * all alike through one table of pointers to its pointer fields. arraysOf lists the fields in
 * storage order, and init, release, swap, isAllocated and copyParticle all walk that same list, so
 * they stay in step for every field on it. Each element is handled as 4 raw bytes, which the
 * static assertion ties to float and unsigned int.
 */
#include "effects/ParticleData.h"

#include <array>
#include <cstring>
#include <utility>

#include "core/Log.h"
#include "core/QWAllocator.h"

namespace tessera {

namespace {

// Every array of the record in storage order; each element is 4 bytes.
std::array<void**, 26> arraysOf(ParticleData& d)
{
    // The entries are addresses of the pointer fields, not of the arrays, so a caller can
    // allocate, free or exchange each array in place.
    return {reinterpret_cast<void**>(&d.posx),        reinterpret_cast<void**>(&d.posy),
            reinterpret_cast<void**>(&d.startPosX),   reinterpret_cast<void**>(&d.startPosY),
            reinterpret_cast<void**>(&d.colorR),      reinterpret_cast<void**>(&d.colorG),
            reinterpret_cast<void**>(&d.colorB),      reinterpret_cast<void**>(&d.colorA),
            reinterpret_cast<void**>(&d.deltaColorR), reinterpret_cast<void**>(&d.deltaColorG),
            reinterpret_cast<void**>(&d.deltaColorB), reinterpret_cast<void**>(&d.deltaColorA),
            reinterpret_cast<void**>(&d.size),        reinterpret_cast<void**>(&d.deltaSize),
            reinterpret_cast<void**>(&d.rotation),    reinterpret_cast<void**>(&d.deltaRotation),
            reinterpret_cast<void**>(&d.timeToLive),  reinterpret_cast<void**>(&d.atlasIndex),
            reinterpret_cast<void**>(&d.dirX),        reinterpret_cast<void**>(&d.dirY),
            reinterpret_cast<void**>(&d.radialAccel), reinterpret_cast<void**>(&d.tangentialAccel),
            reinterpret_cast<void**>(&d.angle),       reinterpret_cast<void**>(&d.degreesPerSecond),
            reinterpret_cast<void**>(&d.radius),      reinterpret_cast<void**>(&d.deltaRadius)};
}

static_assert(sizeof(float) == 4 && sizeof(unsigned int) == 4, "particle arrays hold 4-byte values");

} // namespace

bool ParticleData::init(int count)
{
    TS_RETURN_IF(count < 0 || count > MAX_COUNT, false, "tessera: ParticleData: count %d out of range (0 to %d)", count,
                 MAX_COUNT);
    // Releasing first makes a second init free the old arrays before replacing them; maxCount
    // takes the new count even if an allocation below then fails.
    release();
    maxCount = count;
    // A zero-slot store still gets real (minimal) blocks, so that "allocated"
    // keeps meaning "every array exists".
    const size_t bytes = static_cast<size_t>(count > 0 ? count : 1) * 4;
    // complete records a failure without stopping the loop, so after one failed block the rest are
    // still allocated and stay held until release or the destructor; isAllocated then reports
    // false. For count 100 each block is 400 bytes, for count 0 it is 4.
    bool complete = true;
    for (void** array : arraysOf(*this))
    {
        *array = ccMallocNoChunk(bytes);
        complete = complete && *array != nullptr;
    }
    return complete;
}

void ParticleData::release()
{
    for (void** array : arraysOf(*this))
    {
        // The null test lets release run on a partly built or already released store.
        if (*array)
        {
            ccFree(*array);
            *array = nullptr;
        }
    }
}

void ParticleData::swap(ParticleData& other)
{
    auto mine = arraysOf(*this);
    auto theirs = arraysOf(other);
    // Only the pointers change hands, no element is copied; equal positions in the two lists
    // always pair the same field.
    for (size_t i = 0; i < mine.size(); ++i)
        std::swap(*mine[i], *theirs[i]);
    std::swap(maxCount, other.maxCount);
}

bool ParticleData::isAllocated() const
{
    // arraysOf takes a non-const record; the pointers are only read here.
    for (void** array : arraysOf(const_cast<ParticleData&>(*this)))
    {
        if (!*array)
            return false;
    }
    return true;
}

bool ParticleData::copyParticle(int to, int from)
{
    // The isAllocated test keeps the copy out of null arrays; the log shows 0 slots in that case.
    TS_RETURN_IF(to < 0 || from < 0 || to >= maxCount || from >= maxCount || !isAllocated(), false,
                 "tessera: ParticleData: copyParticle(%d, %d) outside the %d allocated slots", to, from,
                 isAllocated() ? maxCount : 0);
    if (to == from)
        return true;
    for (void** array : arraysOf(*this))
    {
        auto* values = static_cast<unsigned char*>(*array);
        // For to 3 and from 7, bytes 12 to 15 of each array are overwritten by its bytes 28 to 31.
        std::memcpy(values + static_cast<size_t>(to) * 4, values + static_cast<size_t>(from) * 4, 4);
    }
    return true;
}

} // namespace tessera
