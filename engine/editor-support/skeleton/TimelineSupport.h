#pragma once

// What the timeline sources share: frame search, rotation wrapping, set-up and tear-down.
#include <cmath>

#include "editor-support/skeleton/Animation.h"
#include "editor-support/skeleton/SkeletonInternal.h"

// Float index of the first frame whose time is above time; only for
// first frame time <= time < last frame time.
inline int _spCurveTimeline_binarySearch(const float* values, int valuesLength, int step, float time)
{
    int low = 0;
    int high = valuesLength / step - 2;
    if (high == 0)
        return step;
    // Keys are usually about evenly spaced: try the frame the time falls in by proportion first,
    // which costs one dependent read instead of a chain of them.
    const float first = values[0], span = values[(high + 1) * step] - first;
    const float guess = (time - first) / span * static_cast<float>(high + 1);
    if (guess >= 0 && guess < static_cast<float>(high + 1))
    {
        const int frame = static_cast<int>(guess);
        if (values[frame * step] <= time && values[(frame + 1) * step] > time)
            return (frame + 1) * step;
    }
    int current = high >> 1;
    for (;;)
    {
        if (values[(current + 1) * step] <= time)
            low = current + 1;
        else
            high = current;
        if (low == high)
            return (low + 1) * step;
        current = (low + high) >> 1;
    }
}

inline int _spCurveTimeline_binarySearch1(const float* values, int valuesLength, float time)
{
    return _spCurveTimeline_binarySearch(values, valuesLength, 1, time);
}

// Brings degrees into [-180, 180]: r / 360 in single precision, the subtraction from the constant
// in double precision, the product in integers. Angles too large for that come back unchanged.
inline float _spWrapRotation(float r)
{
    const double t = 16384.499999999996 - static_cast<double>(r / 360);
    if (!(t > -2147483648.0 && t < 2147483647.0))
        return r;
    const long long turns = 16384 - static_cast<long long>(static_cast<int>(t));
    return r - static_cast<float>(turns * 360);
}

// The operations table of a timeline; 0 when it cannot be allocated.
int _spTimeline_init(spTimeline* self, spTimelineType type, void (*dispose)(spTimeline*),
                     void (*apply)(const spTimeline*, spSkeleton*, float, float, spEvent**, int*, float, spMixPose,
                                   spMixDirection),
                     int (*getPropertyId)(const spTimeline*));
void _spTimeline_deinit(spTimeline* self);
// The curve table of framesCount frames (none for fewer than two); 0 when it cannot be allocated.
int _spCurveTimeline_init(spCurveTimeline* self, spTimelineType type, int framesCount, void (*dispose)(spTimeline*),
                          void (*apply)(const spTimeline*, spSkeleton*, float, float, spEvent**, int*, float, spMixPose,
                                        spMixDirection),
                          int (*getPropertyId)(const spTimeline*));
void _spCurveTimeline_deinit(spCurveTimeline* self);

// Property ids wrap like 32-bit integers.
inline int _spPropertyId(unsigned base, int index) { return static_cast<int>(base + static_cast<unsigned>(index)); }
